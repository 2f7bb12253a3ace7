/*
 * Builds the texts that read a connection's session id, cancel or kill what that session runs, and
 * count its lock waits, per server dialect. Every builder that splices an id into its text first
 * checks it with IdSessaoValido and returns empty when the check fails, so an empty result means
 * there is nothing to run. The Oracle session lookup binds its values as parameters instead.
 */
#include "core/qvusessaotextos.h"

namespace {
// The line break placed between the clauses of the Oracle lookup.
const QString CRLF = QStringLiteral("\r\n");
} // namespace

bool ServidorCancelavel(TCodigoDialeto TipoServidor, TModoCancelamento Modo)
{
    // Nenhum wins over any dialect. Otherwise only the four listed dialects report a user Cancel.
    if (Modo == TModoCancelamento::Nenhum)
        return false;
    switch (TipoServidor) {
    case TCodigoDialeto::Oracle:
    case TCodigoDialeto::SQLServer:
    case TCodigoDialeto::PostgreSQL:
    case TCodigoDialeto::MySQL: return true;
    default: return false;
    }
}

QString TextoIdSessao(TCodigoDialeto TipoServidor)
{
    switch (TipoServidor) {
    case TCodigoDialeto::Oracle: return QStringLiteral("SELECT SYS_CONTEXT('USERENV', 'SID') AS ID FROM DUAL");
    case TCodigoDialeto::InterBase: return QStringLiteral("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE");
    case TCodigoDialeto::SQLServer: return QStringLiteral("SELECT @@SPID AS 'ID'");
    case TCodigoDialeto::PostgreSQL: return QStringLiteral("SELECT pg_backend_pid() AS ID");
    case TCodigoDialeto::MySQL: return QStringLiteral("SELECT CONNECTION_ID() AS ID");
    default: return {};
    }
}

// At most 18 digits, so the value fits a 64-bit integer, since 999999999999999999 is below 2^63−1.
// There is no sign, space or empty text: "42" passes, while "-1" and "4 2" fail.
bool IdSessaoValido(const QString &Id)
{
    if (Id.isEmpty() || Id.size() > 18)
        return false;
    for (const QChar c : Id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

TComandoSQL TextoSessaoOracle(const QString &Sid, const QString &UsuarioBanco)
{
    TComandoSQL c;
    c.Texto = QStringLiteral("SELECT SID, SERIAL#, USERNAME") + CRLF + QStringLiteral("  FROM V$SESSION") + CRLF +
              QStringLiteral(" WHERE (SID = ?)") + CRLF + QStringLiteral("   AND (UPPER(USERNAME) = ?)");
    // toLongLong yields 0 for a Sid that is not numeric. The user name is upper-cased to match
    // UPPER(USERNAME).
    c.Parametros = {Sid.toLongLong(), UsuarioBanco.toUpper()};
    return c;
}

QString TextoKillOracle(const QString &Sid, const QString &Serial)
{
    if (!IdSessaoValido(Sid) || !IdSessaoValido(Serial))
        return {};
    // Sid and serial are joined as "12, 345" and passed through LiteralTextoSQL, so they form one
    // literal argument.
    return QStringLiteral("ALTER SYSTEM KILL SESSION ") + LiteralTextoSQL(Sid + QStringLiteral(", ") + Serial);
}

QString TextoKillSQLServer(const QString &Spid)
{
    if (!IdSessaoValido(Spid))
        return {};
    return QStringLiteral("KILL ") + Spid;
}

QString TextoCancelaPostgreSQL(const QString &Pid)
{
    if (!IdSessaoValido(Pid))
        return {};
    return QStringLiteral("SELECT pg_cancel_backend(") + Pid + QStringLiteral(")");
}

QString TextoCancelaMySQL(const QString &Id)
{
    if (!IdSessaoValido(Id))
        return {};
    return QStringLiteral("KILL QUERY ") + Id;
}

QString TextoCancelaFirebird(const QString &Id)
{
    if (!IdSessaoValido(Id))
        return {};
    return QStringLiteral("DELETE FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = ") + Id +
           QStringLiteral(" AND MON$STATE <> 0");
}

QStringList TextosEsperaTrava(TCodigoDialeto TipoServidor, const QString &Id)
{
    // The id is checked once before the dialect is looked at, so an invalid id gives no statements
    // even for a supported dialect.
    if (!IdSessaoValido(Id))
        return {};
    switch (TipoServidor) {
    case TCodigoDialeto::PostgreSQL:
        return {QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid = ") + Id + QStringLiteral(" AND NOT granted")};
    case TCodigoDialeto::MySQL:
        return {QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ") + Id +
                    QStringLiteral(" AND STATE LIKE 'Waiting for%lock%'"),
                QStringLiteral("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_mysql_thread_id = ") + Id +
                    QStringLiteral(" AND trx_state = 'LOCK WAIT'")};
    case TCodigoDialeto::InterBase:
        // Firebird tells no lock wait as such: a statement of the attachment still running
        // that waited on another's row (its record waits), or that has run for a second
        // without reading a page (it waits on a table that another transaction reserved).
        return {QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS S JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = "
                               "S.MON$STAT_ID JOIN MON$IO_STATS I ON I.MON$STAT_ID = S.MON$STAT_ID WHERE "
                               "S.MON$ATTACHMENT_ID = ") +
                Id +
                QStringLiteral(" AND S.MON$STATE = 1 AND (R.MON$RECORD_WAITS > 0 OR (I.MON$PAGE_FETCHES = 0 AND "
                               "S.MON$TIMESTAMP <= DATEADD(-1 SECOND TO CURRENT_TIMESTAMP)))")};
    default: return {};
    }
}

bool ServidorCancelavelNoEncerramento(TCodigoDialeto TipoServidor)
{
    // Firebird (the InterBase code) is added only here. For every other dialect this matches
    // ServidorCancelavel in its default mode.
    return TipoServidor == TCodigoDialeto::InterBase || ServidorCancelavel(TipoServidor);
}
