/*
 * Writes one row of the query log into OX_HND. ComandoLogConsulta builds the INSERT and its bound
 * values. InsereLogConsulta reads the installation's branch from OX_IDF, logs the rendered
 * statement and runs it in whatever transaction the caller holds. GravaLogConsulta wraps that call
 * in a transaction of its own inside ombrix::vigiado. Every database failure becomes an Erro of
 * type Banco carrying the driver's message, or a fixed text when the driver gave none.
 */
#include "tasks/qvugravalogconsulta.h"

#include "core/qvuesperabanco.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "platform/transactionguard.h"

#include <QSqlError>
#include <QSqlQuery>

using ombrix::Erro;
using ombrix::TipoErro;

namespace {
// Cap on SQLTXT: Sql.right keeps the statement's last 4000 characters, so a 5000-character text
// loses its first 1000.
const int TamanhoSql = 4000;

// Prefers the driver's message and uses the caller's fixed text only when the driver's is blank;
// never returns.
[[noreturn]] void falha(const QSqlError &e, const QString &onde)
{
    const QString t = e.text().trimmed();
    throw Erro(t.isEmpty() ? onde : t, TipoErro::Banco);
}
} // namespace

TComandoSQL ComandoLogConsulta(const TContextoSessao &Contexto, const TLogConsulta &Log, const QString &Filial)
{
    // The moment is written as the local time it is, from its parts: a bound date-time
    // reaches PostgreSQL as UTC, which a column without time zone keeps as it came.
    const QDateTime momento = Log.DataHora;
    // Only whole seconds reach the literal, because the milliseconds of DataHora are dropped. When
    // the moment is invalid or the dialect gives no literal, DATHOR falls back to a placeholder
    // and DataHora itself is bound.
    const QString literal =
        momento.isValid()
            ? GetFuncaoTO_DATE(Contexto, QDateTime(momento.date(),
                                                   QTime(momento.time().hour(), momento.time().minute(),
                                                         momento.time().second()),
                                                   Qt::UTC))
            : QString();
    TComandoSQL c;
    c.Texto = QStringLiteral("INSERT INTO ") + Contexto.Schema +
              QStringLiteral("OX_HND (CODFIL, DATHOR, NOMCON, QTDMIN, QTDLIN, FILUSU, CODUSU, SERVER, NOMCOM, "
                             "SQLTXT, LOGCON)\r\n            VALUES (?, ") +
              (literal.trimmed().isEmpty() ? QStringLiteral("?") : literal) +
              QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString nome = Log.Nome.trimmed().isEmpty() ? QStringLiteral("SemNome") : Log.Nome;
    QString mensagens = Log.Mensagens;
    mensagens.replace(QLatin1Char('"'), QLatin1Char('\''));
    // Values follow the placeholders in order: the branch, then DataHora only when DATHOR took a
    // placeholder, then the nine other columns. Binding DataHora beside a literal would shift
    // every later value by one.
    c.Parametros = {Filial};
    if (literal.trimmed().isEmpty())
        c.Parametros << Log.DataHora;
    c.Parametros << QVariantList{nome,
                    Log.Minutos(),
                    Log.Linhas,
                    Log.FilialUsuario,
                    Log.CodigoUsuario,
                    Log.Servidor ? QStringLiteral("T") : QStringLiteral("F"),
                    Log.NomeComputador,
                    Log.Sql.right(TamanhoSql),
                    mensagens};
    return c;
}

void InsereLogConsulta(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TLogConsulta &Log)
{
    // Watched as every statement of the tasks' records (see core/qvuesperabanco.h).
    TEsperaBanco espera(Conexao);
    QString filial;
    {
        QSqlQuery q(Conexao);
        // Only the first row of OX_IDF counts; with no row the branch stays empty and the insert
        // still runs.
        if (!q.exec(QStringLiteral("SELECT CODLOJ AS CODFIL FROM ") + Contexto.Schema + QStringLiteral("OX_IDF")))
            falha(q.lastError(), QStringLiteral("Erro ao ler a filial."));
        if (q.next())
            filial = q.value(0).toString().trimmed();
    }
    const TComandoSQL c = ComandoLogConsulta(Contexto, Log, filial);
    // The rendered statement reaches the log before it runs, so a failed insert still leaves its
    // text there.
    GravaLog(TextoComandoLiteral(c, Contexto), false, true);
    QSqlQuery q(Conexao);
    if (!q.prepare(c.Texto))
        falha(q.lastError(), QStringLiteral("Erro ao gravar o log de consulta."));
    for (const QVariant &v : c.Parametros)
        q.addBindValue(v);
    if (!q.exec())
        falha(q.lastError(), QStringLiteral("Erro ao gravar o log de consulta."));
}

void GravaLogConsulta(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TLogConsulta &Log)
{
    // The transaction is opened inside the watched call; it is committed only when the guard
    // reports it open, and a failed commit becomes an Erro.
    ombrix::vigiado(Conexao, [&](const TEsperaBanco &) {
        ombrix::TransactionGuard transacao(Conexao);
        InsereLogConsulta(Conexao, Contexto, Log);
        if (transacao.aberta() && !transacao.commit())
            falha(Conexao.lastError(), QStringLiteral("Erro ao gravar o log de consulta."));
    });
}
