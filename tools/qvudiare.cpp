/*
 * Runs the dictionary diagnosis. Executa reads the OX_ARQ rows and, for each one, runs trial
 * statements built by the static Sql* methods, turning each failure into a report line from the
 * Linha* methods and passing it to Achado. Every trial and read goes through executa, under a
 * one-minute watch; testa turns a failing trial into false, while le lets dictionary errors escape
 * to the caller. The trials use a false condition (1 = 2, 0=1) or EXISTS, so the server checks
 * names and syntax without returning rows. Cancellation is asked between the steps of Executa.
 */
#include "tools/qvudiare.h"

#include "core/qvuesperabanco.h"
#include "platform/dataset/sqlfill.h"
#include "platform/erro.h"

#include <QRegularExpression>

namespace {

const QString FIM = QStringLiteral(" \r\n");

// A statement of the run: its rows (platform/dataset/sqlfill.h: one statement, in a
// read-only transaction of its own), watched: a stored text that runs for long is cut after
// a minute, and at once by the end signal (core/qvuesperabanco.h). Throws ombrix::Erro
// with the server's message.
void executa(ombrix::dataset::Dataset &d, QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    // Every statement of this file passes through here, so the watch applies to the dictionary
    // reads and the tests alike.
    ombrix::vigiado(db, [&] { ombrix::dataset::openQuery(d, db, sql, valores); }, {.Limite = 60, .SeEncerrado = {}});
}

// A dictionary query: its rows, each as the values of the named columns. Throws on error.
QList<QStringList> le(QSqlDatabase db, const QString &sql, const QStringList &colunas, const QVariantList &valores = {})
{
    ombrix::dataset::Dataset d;
    executa(d, db, sql, valores);
    // Column positions are looked up once; a name that the result lacks gives -1, and every row
    // then holds an empty text for it, as it does for a null.
    QList<int> campos;
    for (const QString &c : colunas)
        campos << d.fieldIndex(c);
    QList<QStringList> linhas;
    for (int r = 0; r < d.rowCount(); ++r) {
        QStringList l;
        for (const int f : std::as_const(campos))
            l << (f < 0 || d.isNull(r, f) ? QString() : d.value(r, f).toString());
        linhas << l;
    }
    return linhas;
}

} // namespace

TDiagnostico::TDiagnostico(QSqlDatabase Db, const QString &Prefixo, TCodigoDialeto Dialeto)
    : m_db(Db), m_prefixo(Prefixo), m_dialeto(Dialeto)
{
}

QString TDiagnostico::LinhaTabelaAusente(const QString &Path, const QString &Erro)
{
    return QStringLiteral("Tabela ") + Path + QStringLiteral(" não encontrada. (Mensagem Original:") + Erro +
           QStringLiteral(")") + FIM;
}

QString TDiagnostico::LinhaColunaInvalida(const QString &Nomcpo, const QString &Path)
{
    return QStringLiteral("Coluna ") + Nomcpo + QStringLiteral(" da tabela ") + Path.trimmed() +
           QStringLiteral(" não existe.") + FIM;
}

QString TDiagnostico::LinhaColunaNaoDocumentada(const QString &Coluna, const QString &Path)
{
    return QStringLiteral("Coluna ") + Coluna + QStringLiteral(" da tabela ") + Path.trimmed() +
           QStringLiteral(" não está documentada.") + FIM;
}

QString TDiagnostico::LinhaDestinoAusente(const QString &Destino, const QString &Path)
{
    return QStringLiteral("Tabela ") + Destino + QStringLiteral(" não encontrada na relacao com ") + Path + FIM;
}

QString TDiagnostico::LinhaRelacaoInvalida(const QString &Path, const QString &PathDestino, const QString &RelOn)
{
    // Starts with its own line break, so the failing condition sits on a line of its own between
    // two breaks.
    return FIM + QStringLiteral("Relacao entre ") + Path + QStringLiteral(" e ") + PathDestino +
           QStringLiteral(" não funciona: ") + FIM + RelOn + FIM;
}

QString TDiagnostico::SqlExistencia(const QString &Path)
{
    // EXISTS stops at the first row, so a large table is not read; an error here is taken as the
    // table being missing.
    return QStringLiteral("SELECT 1 FROM DUAL WHERE EXISTS(SELECT * FROM ") + Path + QStringLiteral(")");
}

QString TDiagnostico::SqlColunas(const QString &Prefixo)
{
    // Ordered by SEQUEN and then NOMCPO, so the column tests, and therefore their report lines,
    // follow the definition's order.
    return QStringLiteral("SELECT * FROM ") + Prefixo + QStringLiteral("OX_LAY WHERE CODTAB = ?\n ORDER BY SEQUEN, NOMCPO");
}

bool TDiagnostico::ExpressaoSimples(const QString &Expres, const QString &Codtab)
{
    const QString e = Expres.trimmed();
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    const QString prefixo = Codtab.trimmed() + QLatin1Char('.');
    // Example: with Codtab "CLI", "cli.FANTAS" passes the first test (case is ignored), while
    // "CLI.A+B" fails the identifier pattern and is then refused for its dot. With an empty Codtab
    // only the list of signs decides.
    if (!Codtab.trimmed().isEmpty() && e.startsWith(prefixo, Qt::CaseInsensitive) &&
        identificador.match(e.mid(prefixo.size())).hasMatch())
        return true;
    for (const char *p : {".", ",", ":", "TO_CHAR", "||", "QTDCONVERTIDA"})
        if (e.contains(QLatin1String(p)))
            return false;
    return true;
}

QString TDiagnostico::SqlExpressao(const QString &Expres, const QString &Path, const QString &Codtab)
{
    // The table gets its code as alias, so expressions written as CODE.COLUMN resolve; 1 = 2 lets
    // the server parse them without returning rows.
    return QStringLiteral("SELECT ") + Expres.trimmed() + QStringLiteral(" FROM  ") + Path.trimmed() + QLatin1Char(' ') +
           Codtab.trimmed() + QStringLiteral(" WHERE 1 = 2");
}

QString TDiagnostico::SqlDocumentacao(const QString &Path)
{
    return QStringLiteral("SELECT *   FROM ") + Path.trimmed() + QStringLiteral(" WHERE 0=1 ");
}

QString TDiagnostico::SqlRelacao(const QString &Path, const QString &Codtab, const QString &PathDestino,
                                 const QString &Destino, const QString &Codori, const QString &Coddes,
                                 const QString &RelOn, const Intermediaria &NxN)
{
    QString de;
    // Three shapes, for origin CLI on CLIENTES: destination PED on PEDIDOS gives "CLIENTES CLI,
    // PEDIDOS PED"; a different Coddes CLI2 on CLIENTES gives "CLIENTES CLI, CLIENTES CLI2"; the
    // same code gives only "CLIENTES CLI".
    if (Path.trimmed() != PathDestino.trimmed())
        de = Path + QLatin1Char(' ') + Codtab + QStringLiteral(", ") + PathDestino + QLatin1Char(' ') + Destino;
    else if (Coddes.trimmed() != Codori.trimmed())
        de = Path + QLatin1Char(' ') + Codtab + QStringLiteral(", ") + PathDestino + QLatin1Char(' ') + Coddes;
    else
        de = Path + QLatin1Char(' ') + Codtab;
    // A many-to-many relation joins through its intermediate table: the first condition
    // reaches it, the second leaves it.
    QString onde = RelOn;
    // The intermediate table joins only when it has a code; without its second condition, RelOn is
    // tested alone.
    if (!NxN.Codigo.trimmed().isEmpty()) {
        de += QStringLiteral(", ") + NxN.Path.trimmed() + QLatin1Char(' ') + NxN.Codigo.trimmed();
        if (!NxN.RelOnDes.trimmed().isEmpty())
            onde = QStringLiteral("(") + RelOn + QStringLiteral(") and (") + NxN.RelOnDes + QLatin1Char(')');
    }
    // 1=2 makes the result empty, so only whether the condition is valid is tested.
    return QStringLiteral("SELECT 1 FROM ") + de + QStringLiteral(" WHERE 1=2 and ") + onde;
}

int TDiagnostico::Total(const Opcoes &o) const
{
    const bool uma = !o.Tabela.trimmed().isEmpty();
    const auto r = le(m_db,
                      QStringLiteral("SELECT COUNT(*) AS TOTAL FROM ") + m_prefixo + QStringLiteral("OX_ARQ") +
                          (uma ? QStringLiteral(" WHERE PATH = ?") : QString()),
                      {QStringLiteral("TOTAL")}, uma ? QVariantList{o.Tabela.trimmed()} : QVariantList{});
    return r.isEmpty() ? 0 : r.first().first().toInt();
}

// Only ombrix::Erro is caught; the error text is trimmed and returned only when a place for it is
// given.
bool TDiagnostico::testa(const QString &sql, QString *erro)
{
    // The tested texts come from the dictionary: one statement each, read-only.
    try {
        ombrix::dataset::Dataset d;
        executa(d, m_db, sql);
        return true;
    } catch (const ombrix::Erro &e) {
        if (erro)
            *erro = e.mensagem().trimmed();
        return false;
    }
}

QStringList TDiagnostico::leOpcional(const QString &sql, const QString &coluna, const QVariantList &valores)
{
    QStringList l;
    try {
        // Any error, a missing TP_LAY included, yields an empty list, so those columns simply
        // count as undocumented.
        for (const QStringList &linha : le(m_db, sql, {coluna}, valores))
            l << linha.first().trimmed();
    } catch (const ombrix::Erro &) {
        // the table is optional
    }
    return l;
}

TDiagnostico::Fim TDiagnostico::Executa(const Opcoes &o, const std::function<void(const QString &)> &Achado,
                                        const std::function<void()> &Passo, const std::function<bool()> &Cancelado)
{
    // Without a Cancelado callback the run is never cancelled.
    const auto cancelado = [&] { return Cancelado && Cancelado(); };
    const QString tabela = o.Tabela.trimmed();

    // With a table given, only the dictionary rows on that physical name are read, with PATH
    // compared as stored; ordering by CODTAB makes the report follow the codes.
    const QList<QStringList> arquivos =
        le(m_db,
           QStringLiteral("SELECT CODTAB, PATH FROM ") + m_prefixo + QStringLiteral("OX_ARQ") +
               (tabela.isEmpty() ? QString() : QStringLiteral(" WHERE PATH = ?")) + QStringLiteral(" ORDER BY CODTAB"),
           {QStringLiteral("CODTAB"), QStringLiteral("PATH")},
           tabela.isEmpty() ? QVariantList{} : QVariantList{tabela});
    QStringList examinadas;  // physical tables already held against their documentation

    for (const QStringList &arq : arquivos) {
        // Asked both before and after Passo, since Passo processes the window's events and may be
        // where a cancel is clicked.
        if (cancelado())
            return Fim::Cancelado;
        if (Passo)
            Passo();
        if (cancelado())
            return Fim::Cancelado;
        const QString codtab = arq.at(0).trimmed();
        const QString path = arq.at(1);

        QString erro;
        // A missing table skips only the column tests; its relations below are still tested.
        if (!testa(SqlExistencia(path.trimmed()), &erro)) {
            Achado(LinhaTabelaAusente(path, erro));
        } else {
            if (cancelado())
                return Fim::Cancelado;
            QStringList documentadas;
            const auto colunas = le(m_db, SqlColunas(m_prefixo), {QStringLiteral("NOMCPO"), QStringLiteral("EXPRES")}, {codtab});
            for (const QStringList &c : colunas)
                documentadas << c.at(0).trimmed();
            // The installation's own columns, which the workstation reads beside OX_LAY.
            documentadas << leOpcional(QStringLiteral("SELECT NOMCPO FROM ") + m_prefixo + QStringLiteral("TP_LAY WHERE CODTAB = ?"),
                                       QStringLiteral("NOMCPO"), {codtab});
            for (const QStringList &c : colunas) {
                // Without ChecaExpressoes, expressions with dots, commas, colons, TO_CHAR or
                // concatenation are skipped rather than tested.
                if (!o.ChecaExpressoes && !ExpressaoSimples(c.at(1), codtab))
                    continue;
                if (cancelado())
                    return Fim::Cancelado;
                // The server's message is dropped; the line names only the column and the table.
                if (!testa(SqlExpressao(c.at(1), path, codtab)))
                    Achado(LinhaColunaInvalida(c.at(0), path));
            }
            if (cancelado())
                return Fim::Cancelado;
            // Several dictionary codes may share one physical table; its columns are held against
            // the documentation only once, using the documented names of the first code that
            // reaches it.
            if (!examinadas.contains(path.trimmed())) {
                examinadas << path.trimmed();
                ombrix::dataset::Dataset r;
                // This runs outside testa, so a failure here ends the run with an exception.
                executa(r, m_db, SqlDocumentacao(path));
                // Each result column name is compared, without regard to case, against the names
                // from OX_LAY and TP_LAY.
                for (int i = 0; i < r.fieldCount(); ++i)
                    if (!documentadas.contains(r.field(i).name, Qt::CaseInsensitive))
                        Achado(LinhaColunaNaoDocumentada(r.field(i).name, path));
            }
        }

        // SELECT * with the named columns picked by le; a column the table lacks reads as empty,
        // so a missing RELNXN means there is no intermediate table.
        const auto relacoes = le(m_db,
                                 QStringLiteral("SELECT * FROM ") + m_prefixo +
                                     QStringLiteral("OX_SQL WHERE CODORI = ? ORDER BY NUMSEQ"),
                                 {QStringLiteral("CODORI"), QStringLiteral("CODDES"), QStringLiteral("REL_ON"),
                                  QStringLiteral("RELNXN"), QStringLiteral("RELON_DES")},
                                 {codtab});
        for (const QStringList &rel : relacoes) {
            if (cancelado())
                return Fim::Cancelado;
            const QString codori = rel.at(0).trimmed(), coddes = rel.at(1).trimmed();
            // A relation whose destination is the table itself uses the origin code, which names
            // the same table.
            const QString destino = coddes != codtab ? coddes : codori;
            const auto pathDestino = le(m_db,
                                        QStringLiteral("SELECT PATH FROM ") + m_prefixo +
                                            QStringLiteral("OX_ARQ WHERE CODTAB = ?"),
                                        {QStringLiteral("PATH")}, {destino});
            // A destination absent from OX_ARQ is reported, and its condition is not tested.
            if (pathDestino.isEmpty()) {
                Achado(LinhaDestinoAusente(destino, path));
                continue;
            }
            const QString pd = pathDestino.first().first();
            Intermediaria nxn;
            nxn.Codigo = rel.at(3).trimmed();
            if (!nxn.Codigo.isEmpty()) {
                const auto pathNxN = le(m_db, QStringLiteral("SELECT PATH FROM ") + m_prefixo + QStringLiteral("OX_ARQ WHERE CODTAB = ?"),
                                        {QStringLiteral("PATH")}, {nxn.Codigo});
                // An intermediate code absent from OX_ARQ is likewise reported, with the
                // destination line, and the relation is skipped.
                if (pathNxN.isEmpty()) {
                    Achado(LinhaDestinoAusente(nxn.Codigo, path));
                    continue;
                }
                nxn.Path = pathNxN.first().first();
                nxn.RelOnDes = rel.at(4);
            }
            if (!testa(SqlRelacao(path.trimmed(), codtab, pd.trimmed(), destino, codori, coddes, rel.at(2), nxn)))
                Achado(LinhaRelacaoInvalida(path, pd, rel.at(2)));
        }
    }
    // Asked once more, so a cancel during the last test still gives Cancelado.
    return cancelado() ? Fim::Cancelado : Fim::Concluido;
}
