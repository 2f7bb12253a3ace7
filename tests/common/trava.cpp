/*
 * Holds a database lock from a connection of its own and counts, from a second connection, the
 * statements of other sessions that wait on one. Each constructor registers a uniquely named
 * connection and hands it to prende, which opens a transaction (except for LOCK TABLES) and runs
 * the locking statement; any failure is kept in m_erro and leaves nothing locked. esperando clones
 * that connection under a second unique name the first time it is called and counts through
 * esperandoTrava. confirma commits and then calls solta, which unlocks or rolls back, closes and
 * removes both named connections; the destructor calls solta once more.
 */
#include "tests/common/trava.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace ombrix::test {

namespace {
// Appends a fresh UUID as 32 hex digits, without braces or dashes, to the prefix, so the names of
// two Travas, or of a Trava and its observer, never clash in Qt's global connection registry.
QString nomeUnico(const char *Prefixo)
{
    return QLatin1String(Prefixo) + QUuid::createUuid().toString(QUuid::Id128);
}
} // namespace

// The MySQL and MariaDB drivers both give MariaDB and QIBASE gives Firebird; any other driver
// name, an invalid connection's empty one included, falls to PostgreSQL.
Server servidorDaConexao(const QSqlDatabase &Db)
{
    const QString d = Db.driverName();
    if (d == QLatin1String("QMYSQL") || d == QLatin1String("QMARIADB"))
        return Server::MariaDB;
    if (d == QLatin1String("QIBASE"))
        return Server::Firebird;
    return Server::PostgreSQL;
}

// Each statement leaves out the observer's own session. When Sessao is not empty it narrows the
// count to that session id, bound as a 64-bit number, so a non-numeric Sessao binds 0. The result
// is the count, or -1 when the statement cannot be prepared, cannot run or gives no row.
int esperandoTrava(QSqlDatabase &Observador, const QString &Sessao)
{
    QString sql;
    switch (servidorDaConexao(Observador)) {
    case Server::PostgreSQL:
        sql = QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND pid <> pg_backend_pid()");
        if (!Sessao.isEmpty())
            sql += QStringLiteral(" AND pid = ?");
        break;
    case Server::MariaDB:
        // Nothing here tells a row lock apart, so a running statement counts when its state names
        // a lock wait or it has run for 1000 ms or more.
        sql = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND "
                             "COMMAND IN ('Query', 'Execute') AND (STATE LIKE 'Waiting for%lock%' OR TIME_MS >= 1000)");
        if (!Sessao.isEmpty())
            sql += QStringLiteral(" AND ID = ?");
        break;
    case Server::Firebird:
        sql = QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> "
                             "CURRENT_CONNECTION AND MON$TIMESTAMP <= DATEADD(-1 SECOND TO CURRENT_TIMESTAMP)");
        if (!Sessao.isEmpty())
            sql += QStringLiteral(" AND MON$ATTACHMENT_ID = ?");
        break;
    }
    QSqlQuery q(Observador);
    if (!q.prepare(sql))
        return -1;
    if (!Sessao.isEmpty())
        q.addBindValue(Sessao.toLongLong());
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// When openServer fails, its message becomes the error and no statement is run.
Trava::Trava(Server S, const QString &Sql) : m_nome(nomeUnico("trava_"))
{
    QString erro;
    QSqlDatabase db = openServer(S, m_nome, &erro);
    if (!db.isOpen()) {
        m_erro = erro;
        return;
    }
    prende(db, Sql);
}

// A clone of Modelo's parameters under the unique name, so the lock is held in a session apart
// from Modelo's own.
Trava::Trava(const QSqlDatabase &Modelo, const QString &Sql) : m_nome(nomeUnico("trava_"))
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(Modelo, m_nome);
    if (!db.open()) {
        m_erro = db.lastError().text();
        return;
    }
    prende(db, Sql);
}

Trava::~Trava() { solta(); }

// Firebird gets an empty statement, which prende then refuses with "nada a travar".
QString Trava::tabelaInteira(Server S, const QString &Tabela)
{
    switch (S) {
    case Server::PostgreSQL: return QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(Tabela);
    case Server::MariaDB: return QStringLiteral("LOCK TABLES %1 WRITE").arg(Tabela);
    case Server::Firebird: break;
    }
    return {};
}

// The LOCK TABLES check runs first because that statement is given back by UNLOCK TABLES, not by a
// rollback. If the statement fails, the transaction stays open until solta rolls it back.
void Trava::prende(QSqlDatabase Db, const QString &Sql)
{
    if (Sql.isEmpty()) {
        m_erro = QStringLiteral("nada a travar");
        return;
    }
    m_tabelas = Sql.startsWith(QLatin1String("LOCK TABLES"), Qt::CaseInsensitive);
    if (!m_tabelas && !Db.transaction()) {
        m_erro = Db.lastError().text();
        return;
    }
    QSqlQuery q(Db);
    if (!q.exec(Sql))
        m_erro = q.lastError().text();
}

// -1 after solta has removed the lock's connection. The observer is cloned from that connection
// and opened on the first call only; later calls reuse it under the same name.
int Trava::esperando(const QString &Sessao)
{
    if (!QSqlDatabase::contains(m_nome))
        return -1;
    if (m_observador.isEmpty()) {
        m_observador = nomeUnico("trava_observa_");
        QSqlDatabase o = QSqlDatabase::cloneDatabase(QSqlDatabase::database(m_nome, false), m_observador);
        if (!o.open())
            return -1;
    }
    QSqlDatabase o = QSqlDatabase::database(m_observador, false);
    return esperandoTrava(o, Sessao);
}

// Only a transaction is committed; after LOCK TABLES the commit is skipped and solta's UNLOCK
// TABLES gives the lock back. A failed commit leaves the session open, and the destructor's solta
// rolls it back. The inner block lets go of the handle before solta removes the connection.
bool Trava::confirma()
{
    if (!QSqlDatabase::contains(m_nome))
        return false;
    {
        QSqlDatabase db = QSqlDatabase::database(m_nome, false);
        if (!m_tabelas && !db.commit()) {
            m_erro = db.lastError().text();
            return false;
        }
    }
    solta();
    return true;
}

// Visits the lock's connection, then the observer's. A name that is empty or already removed is
// skipped, so a second call, such as the destructor's after confirma, does nothing. Only the
// lock's connection is unlocked or rolled back. Each handle leaves its own block before
// removeDatabase, so no copy of the connection is still alive when it is removed.
void Trava::solta()
{
    for (const QString &nome : {m_nome, m_observador}) {
        if (nome.isEmpty() || !QSqlDatabase::contains(nome))
            continue;
        {
            QSqlDatabase db = QSqlDatabase::database(nome, false);
            if (nome == m_nome && db.isOpen()) {
                if (m_tabelas)
                    QSqlQuery(db).exec(QStringLiteral("UNLOCK TABLES"));
                else
                    db.rollback();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
    }
}

} // namespace ombrix::test
