/*
 * Copies the rows of a query into the OY_SAC table with one INSERT ... SELECT built as text.
 * ComandoSAC checks the column names and writes the statement for the dialect. Every caption and
 * the subject become positional parameters in Valores, in the same order as the placeholders in
 * that text. ExporteRelatorioSAC checks its inputs, builds the statement, then runs it inside a
 * transaction and reports through the context. It commits only when the insert succeeded and rolls
 * back otherwise.
 */
#include "output/qvuexpsac.h"

#include "core/qvufnger_log.h"
#include "platform/erro.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Names are pasted unquoted into the SQL, so only a letter or underscore followed by letters,
// digits, underscores or dollar signs passes: "VALOR$1" passes, "cod cli" throws. The message
// shows at most 60 characters of the name.
void verifiqueNome(const QString &nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!re.match(nome).hasMatch())
        throw ombrix::Erro(QStringLiteral("Nome de coluna inválido: \"%1\".").arg(nome.left(60)), ombrix::TipoErro::Banco);
}

// A bound text, typed where the server cannot guess a parameter's type in a select list.
QString parametro(TCodigoDialeto d)
{
    // Dialects not listed, MySQL among them, get a bare placeholder.
    switch (d) {
    case TCodigoDialeto::PostgreSQL: return QStringLiteral("CAST(? AS TEXT)");
    case TCodigoDialeto::InterBase: return QStringLiteral("CAST(? AS VARCHAR(8191))");
    case TCodigoDialeto::Oracle: return QStringLiteral("CAST(? AS VARCHAR2(4000))");
    case TCodigoDialeto::SQLServer: return QStringLiteral("CAST(? AS NVARCHAR(4000))");
    default: return QStringLiteral("?");
    }
}

// A column's value as text, NULL as empty text.
QString valor(TCodigoDialeto d, const QString &campo)
{
    // The default branch, Oracle and any dialect not listed, returns the column unchanged.
    switch (d) {
    case TCodigoDialeto::PostgreSQL: return QStringLiteral("COALESCE(CAST(%1 AS TEXT), '')").arg(campo);
    case TCodigoDialeto::InterBase: return QStringLiteral("COALESCE(CAST(%1 AS VARCHAR(8191)), '')").arg(campo);
    case TCodigoDialeto::MySQL: return QStringLiteral("COALESCE(CAST(%1 AS CHAR), '')").arg(campo);
    case TCodigoDialeto::SQLServer: return QStringLiteral("COALESCE(CAST(%1 AS NVARCHAR(4000)), '')").arg(campo);
    default: return campo;  // Oracle: || takes NULL as empty text
    }
}

} // namespace

TComandoSAC ComandoSAC(TCodigoDialeto Dialeto, const QString &SQLText, const QStringList &FieldNames,
                       const QStringList &Captions, const QStringList &KeyFields, const QString &Titulo)
{
    for (const QString &n : FieldNames)
        verifiqueNome(n);
    for (const QString &n : KeyFields)
        verifiqueNome(n);
    TComandoSAC c;
    // The message: each column's caption and " -> " (after a CR LF from the second on) as
    // one bound text, then the value.
    QStringList partes;
    for (int i = 0; i < FieldNames.size(); ++i) {
        partes << parametro(Dialeto) << valor(Dialeto, FieldNames.at(i));
        // Captions.value gives empty text past the end of Captions. For captions {"Nome","Valor"},
        // Valores becomes {"Nome -> ", "\r\nValor -> "}, matching the placeholders in partes: ?,
        // Nome, ?, Valor.
        c.Valores << QString((i > 0 ? QStringLiteral("\r\n") : QString()) + Captions.value(i) + QStringLiteral(" -> "));
    }
    QString mensagem;
    switch (Dialeto) {
    case TCodigoDialeto::MySQL:
    case TCodigoDialeto::SQLServer:
        mensagem = QStringLiteral("CONCAT(") + partes.join(QStringLiteral(", ")) + QLatin1Char(')');
        break;
    case TCodigoDialeto::InterBase:
        // A text BLOB from the start: the message has no length limit.
        mensagem = QStringLiteral("CAST('' AS BLOB SUB_TYPE TEXT) || ") + partes.join(QStringLiteral(" || "));
        break;
    default:
        mensagem = partes.join(QStringLiteral(" || "));
        break;
    }
    // Only exactly two keys fill the customer columns. Any other count writes just the message and
    // subject; ExporteRelatorioSAC turns away one or three keys before this point.
    const bool chaves = KeyFields.size() == 2;
    const QString colunas =
        chaves ? QStringLiteral("(filcli, codcli, desmsg, titulo)") : QStringLiteral("(desmsg, titulo)");
    // Key columns are selected bare and add no placeholder, so the subject is always the last
    // parameter and the last value.
    const QString selecao = (chaves ? KeyFields.at(0) + QStringLiteral(", ") + KeyFields.at(1) + QStringLiteral(", ")
                                    : QString()) +
                            mensagem + QStringLiteral(", ") + parametro(Dialeto);
    c.Valores << Titulo;
    // Oracle gets the SELECT in parentheses over an unnamed derived table; every other dialect
    // names it SAC_Q.
    if (Dialeto == TCodigoDialeto::Oracle)
        c.Sql = QStringLiteral("Insert into OY_SAC %1  (SELECT %2  FROM ( %3 ))").arg(colunas, selecao, SQLText);
    else
        c.Sql = QStringLiteral("INSERT INTO OY_SAC %1 SELECT %2 FROM ( %3 ) SAC_Q").arg(colunas, selecao, SQLText);
    return c;
}

bool ExporteRelatorioSAC(QSqlDatabase Database, const TContextoSessao &Contexto, const QString &SQLText,
                         const QStringList &FieldNames, const QStringList &Captions, const QStringList &KeyFields,
                         QString &Title)
{
    if (!Database.isValid() || !Database.isOpen() || SQLText.trimmed().isEmpty() || FieldNames.isEmpty() ||
        Title.trimmed().isEmpty()) {
        // Unattended, a task must not count an export that wrote nothing as done.
        if (Contexto.Edicao == TEdicao::Dravik)
            Contexto.Mensagem(TTipoMensagem::Aviso,
                              QStringLiteral("Exportação para o SAC não realizada: consulta, colunas ou assunto vazios."),
                              QStringLiteral("Aviso"));
        return false;
    }
    // One or three keys cannot name a branch and a code, so the export stops with a warning before
    // anything is logged or run.
    if (KeyFields.size() != 0 && KeyFields.size() != 2) {
        Contexto.Mensagem(TTipoMensagem::Aviso, QStringLiteral("É necessário informar 2 chaves para o cliente"),
                          QStringLiteral("Aviso"));
        return false;
    }
    GravaLog(QStringLiteral("ExporteRelatorioSAC - Inicio"));
    QString erro;
    try {
        // ComandoSAC throws ombrix::Erro on a bad name before any transaction starts, so the catch
        // below needs no rollback.
        const TComandoSAC c = ComandoSAC(Contexto.codigo(), SQLText, FieldNames, Captions, KeyFields, Title);
        GravaLog(c.Sql, false);
        // When no transaction could be started there is nothing to roll back: only the error text
        // is kept.
        if (!Database.transaction())
            erro = Database.lastError().text();
        else {
            QSqlQuery q(Database);
            bool ok = q.prepare(c.Sql);
            if (ok) {
                // Values are bound by position, and their order matches the order of the
                // placeholders that ComandoSAC wrote.
                for (int i = 0; i < c.Valores.size(); ++i)
                    q.bindValue(i, c.Valores.at(i));
                ok = q.exec();
            }
            // A commit that fails after a good exec also falls through to the rollback below.
            if (ok && Database.commit()) {
                Contexto.Mensagem(TTipoMensagem::Informacao, QStringLiteral("Exportação concluída com êxito!"),
                                  QStringLiteral("Aviso"));
                GravaLog(QStringLiteral("ExporteRelatorioSAC - Fim"));
                return true;
            }
            // The query's error is preferred; when the query ran but the commit failed, it has
            // none, so the connection's error is used.
            erro = q.lastError().isValid() ? q.lastError().text() : Database.lastError().text();
            Database.rollback();
        }
    } catch (const ombrix::Erro &e) {
        erro = e.mensagem();
    }
    // Every failure path after the checks, thrown or returned, ends here with one error message.
    Contexto.Mensagem(TTipoMensagem::Erro, QStringLiteral("Falha na Gravação. Erro: ") + erro, QStringLiteral("Erro"));
    GravaLog(QStringLiteral("ExporteRelatorioSAC - Fim"));
    return false;
}
