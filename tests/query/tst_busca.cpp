// The search form in its two modes, driven offscreen: the lookup of a table's records on
// PostgreSQL (rows of the first group with filterable columns, a statement with bound
// values, a large answer cut with a message, the chosen keys as bound values that run),
// and the dynamic filter of a result read from the same server (record filter over data
// columns, evaluator condition over a calculated column).

#include "core/qvufnger_alteracoes.h"
#include "core/qvupropcol.h"
#include "core/qvufnger_tipos.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/sqlfill.h"
#include "platform/interaction.h"
#include "core/qvcfnger.h"
#include "query/qvfbusca.h"
#include "query/qvucamposexpr.h"
#include "query/qvufiltros.h"
#include "query/qvufiltroresultado.h"
#include "query/qvumontaconsulta.h"
#include "tests/common/fragmento.h"
#include "tests/common/testdb.h"
#include "tests/query/montaconsultafixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <array>

using namespace ombrix::test;

namespace {

// Table CLI over a temporary table of 100,000 customers: group "00" has no filterable
// column, so the rows come from group "01". With Listas, group "01" also holds a domain
// column (SIT) and a value-list column (FAIXA).
TDicionario dicionarioClientes(bool Listas = false, bool Qualificadas = false)
{
    // PATH is the temporary table the server tests create, which the lookup's statement reads as
    // "tmp_busca_cli CLI".
    TDicionario d;
    TTabelaDicionario t;
    t.CODTAB = QStringLiteral("CLI");
    t.NOMTAB = QStringLiteral("Clientes");
    t.PATH = QStringLiteral("tmp_busca_cli");
    t.ID_UNI = QStringLiteral("CLI.CODIGO");
    d.Inclui(t);
    // Adds one column of table CLI; mais, when given, adjusts the column after the common fields
    // are set and before it is included, as SIT and FAIXA need.
    const auto coluna = [&d, Qualificadas](const char *gru, double seq, const char *nomcpo, const char *nomusu,
                                           const char *tipfil, const char *tipdad, const char *tipcpo,
                                           const std::function<void(TColunaDicionario &)> &mais = {}) {
        TColunaDicionario c;
        c.CODTAB = QStringLiteral("CLI");
        c.CODGRU = QString::fromLatin1(gru);
        c.SEQUEN = seq;
        // NOMCPO and EXPRES start alike; only Qualificadas turns the expression into CLI.name,
        // which the lookup then writes in its SELECT (CLI.CODIGO AS coluna0).
        c.NOMCPO = c.EXPRES = QString::fromLatin1(nomcpo);
        // As the sample's dictionary writes them: the column with its table's code.
        if (Qualificadas)
            c.EXPRES = QStringLiteral("CLI.") + c.NOMCPO;
        c.NOMUSU = QString::fromUtf8(nomusu);
        c.TIPFIL = QString::fromLatin1(tipfil);
        c.TIPDAD = QString::fromLatin1(tipdad);
        c.TIPCPO = QString::fromLatin1(tipcpo);
        // Every column is 40 wide unless mais overrides it, as SIT does with 2.
        c.TAMCPO = 40;
        if (mais)
            mais(c);
        d.Inclui(c);
    };
    // Of the five columns only the group 01 ones become rows, in SEQUEN order: consultaDaTabela
    // expects three with Código first, listasDaBusca five.
    coluna("00", 1, "OBS", "Observação", "", "A", "A");
    coluna("01", 1, "CODIGO", "Código", "I", "N", "I");
    coluna("01", 2, "NOME", "Nome", "L", "A", "A");
    coluna("01", 3, "CIDADE", "Cidade", "A", "A", "A");
    if (Listas) {
        // SIT's three domain entries, coded 0, 1 and 2, match the g % 3 values listasDaBusca
        // stores, so each code covers ten of its 30 records.
        coluna("01", 4, "SIT", "Situação", "D", "N", "N", [](TColunaDicionario &c) {
            c.TAMCPO = 2;
            c.NUMDOM = 3;
        });
        // FAIXA is a value list over FAI whose condition compares the customer's code with the
        // item's limit.
        coluna("01", 5, "FAIXA", "Faixa", "V", "A", "A", [](TColunaDicionario &c) {
            c.ARQLIS = QStringLiteral("FAI");
            c.CODLIS = QStringLiteral("CLI.CODIGO <= FAI.LIMITE");
        });
        const char *situacoes[] = {"Novo", "Ativo", "Inativo"};
        for (int i = 0; i < 3; ++i) {
            TDominioDicionario dom;
            dom.CODARQ = QStringLiteral("CLI");
            dom.NOMCPO = QStringLiteral("SIT");
            dom.CODINT = i;
            dom.DESDOM = QString::fromLatin1(situacoes[i]);
            dom.SEQUEN = i;
            d.Inclui(dom);
        }
        // Each item's name is built from its code: mid(1, 2) of "A10;" is "10", so the names are
        // "Até 10" and "Até 20"; choosing the second keeps codes 1 to 20 in listasDaBusca.
        for (const char *f : {"A10;", "A20;"}) {
            TItemListaDicionario it;
            it.ARQUIVO = QStringLiteral("FAI");
            it.NOME = QStringLiteral("Até ") + QString::fromLatin1(f).mid(1, 2);
            it.CODIGO = QString::fromLatin1(f);
            d.Inclui(it);
        }
    }
    // Conclui runs once, after every Inclui, before the dictionary is handed out.
    d.Conclui();
    return d;
}

// The lookup of table CLI on PostgreSQL, its rows built.
void prepareBuscaClientes(TfrmBusca &b, const TDicionario &Dicionario, const QSqlDatabase &Db)
{
    // All settings precede PrepareBuscaTabela, which builds the rows from them: the dialect shapes
    // the statement, the lower-case prefixes become its aliases (coluna0, coluna1), and Chaves
    // names the key a confirmed choice binds.
    b.Dicionario = &Dicionario;
    b.TabelaBusca = QStringLiteral("CLI");
    b.Contexto.DefineConexao(TCodigoDialeto::PostgreSQL, false, QString());
    b.Prefixos = {QStringLiteral("coluna"), QStringLiteral("expres"), QStringLiteral("propor")};
    b.Conexao = Db;
    b.Chaves = QStringList{QStringLiteral("CLI.CODIGO")};
    b.PrepareBuscaTabela();
}

// First row whose label has the caption, or -1; callers check the result.
int linhaDe(TfrmBusca &b, const QString &Rotulo)
{
    for (int i = 0; i < b.Linhas.size(); ++i)
        if (b.Linhas[i].Label->text() == Rotulo)
            return i;
    return -1;
}

void escolha(TfrmBusca &b, const QString &Rotulo, const QString &Operador, const QString &De, const QString &Ate = {})
{
    const int i = linhaDe(b, Rotulo);
    QVERIFY2(i >= 0, qPrintable(Rotulo));
    QComboBox *c = b.Linhas[i].Operador;
    // The operator is found by its visible text; a text the combo lacks fails the check.
    const int op = c->findText(Operador);
    QVERIFY2(op >= 0, qPrintable(Operador));
    c->setCurrentIndex(op);
    b.Linhas[i].De->setText(De);
    // Ate is always written, so its default empty value clears whatever a previous choice left
    // there.
    b.Linhas[i].Ate->setText(Ate);
}

// The column registry of the query whose result the cases filter.
TRegistroPropColuna registroColunas;

// The registry holds the result columns of table CLI alone, with their captions and filter
// kinds (a column without filter kind gets no row).
void registraColunas(const QStringList &Nomes, const QStringList &Titulos, const QStringList &TiposFiltro)
{
    // Clearing first makes each call replace, not extend, the columns left by an earlier case.
    registroColunas.Clear();
    for (int i = 0; i < Nomes.size(); ++i) {
        TPropriedadesColuna *p = registroColunas.Novo(Nomes[i]);
        p->FIELDNAME = Nomes[i];
        p->CODTAB = QStringLiteral("CLI");
        // QStringList::value gives an empty string past the list's end, so a short or empty list
        // of captions or kinds leaves those entries blank; filtroDoResultadoDatas passes no kinds
        // and lets the dictionary supply them.
        p->PP_NOMUSU = Titulos.value(i);
        p->PP_TIPFIL = TiposFiltro.value(i);
    }
}

// Table CLI with columns given as {NOMCPO, TIPFIL, TIPDAD}.
TDicionario dicionarioCli(const QList<std::array<const char *, 3>> &Colunas)
{
    TDicionario d;
    TTabelaDicionario t;
    t.CODTAB = QStringLiteral("CLI");
    d.Inclui(t);
    for (const auto &[nome, tipfil, tipdad] : Colunas) {
        TColunaDicionario c;
        c.CODTAB = QStringLiteral("CLI");
        // Name, expression and caption are the same text, and data kind and field kind are the
        // same too.
        c.NOMCPO = c.EXPRES = c.NOMUSU = QString::fromLatin1(nome);
        c.TIPFIL = QString::fromLatin1(tipfil);
        c.TIPDAD = c.TIPCPO = QString::fromLatin1(tipdad);
        d.Inclui(c);
    }
    d.Conclui();
    return d;
}

// The first column of the records of Ds that the result filter's expression accepts.
QStringList aceitosPelaExpressao(const ombrix::dataset::Dataset &Ds, const QString &Expressao)
{
    // The evaluator reads the result through TPSEvDadosResultado, whose row is moved before each
    // evaluation.
    ombrix::query::TPSEvDadosResultado fonte(Ds);
    ombrix::query::TPSEvDatasetList lista{&fonte};
    ombrix::query::TPSEvaluator av;
    av.Datasets = &lista;
    av.SetExpression(Expressao);
    QStringList aceitos;
    // Only the records visible in the dataset's current order are tried, so a record filter
    // already set narrows the list before the expression does.
    for (int v = 0; v < Ds.recordCount(); ++v) {
        fonte.SetRow(Ds.rowAt(v));
        const ombrix::query::TPSEvResult res = av.Evaluate();
        // A non-boolean result returns a single entry naming the expression, which fails the
        // caller's comparison with a readable message.
        if (res.Kind != ombrix::query::ekBoolean)
            return {QStringLiteral("não lógico: ") + Expressao};
        if (res.BoolValue)
            aceitos << Ds.text(Ds.rowAt(v), 0);
    }
    return aceitos;
}

// The result filter over Ds, its columns in the registry of the cases, its rows built as the
// grid builds them for a new result.
void ligueAoResultado(TfrmBusca &b, TAlteracoes &Alteracoes, ombrix::dataset::Dataset &Ds)
{
    b.Alteracoes = &Alteracoes;
    b.DataSet = &Ds;
    b.Colunas = &registroColunas;
    b.Prefixos = {QStringLiteral("coluna"), QStringLiteral("expres"), QStringLiteral("propor")};
    // Resultado is raised before PrepareFiltroConsulta; filtroDoResultado checks it is lowered
    // afterwards, so every rebuild in the tests raises it again.
    Alteracoes.Resultado = true;
    b.PrepareFiltroConsulta();
}

// The rows of Sql on the server, held as the grid holds its result (qr_SQLGrid).
void resultadoDoServidor(ombrix::dataset::Dataset &Ds, const QSqlDatabase &Db, const QString &Sql)
{
    Ds.setObjectName(QStringLiteral("qr_SQLGrid"));
    ombrix::dataset::openQuery(Ds, Db, Sql);
}

// Orders 35, 36 and 37 with their values (9.933,92, 6.000,00 and 3.006,27) read from the
// server; the registry names the columns COLUNA0 and COLUNA1, the value of filter kind "I".
void resultadoTresPedidos(ombrix::dataset::Dataset &Ds, const QSqlDatabase &Db)
{
    // Keys are cast to text and values to NUMERIC(12,2), so column 0 holds "35" to "37" and column
    // 1 the exact two-decimal amounts.
    resultadoDoServidor(Ds, Db,
                        QStringLiteral("SELECT CAST(n AS VARCHAR(5)) AS coluna0, CAST(v AS NUMERIC(12,2)) AS coluna1 "
                                       "FROM (VALUES (35, 9933.92), (36, 6000.00), (37, 3006.27)) t(n, v) "
                                       "ORDER BY n"));
    // Only coluna1 gets a filter kind, so the form shows a row for the value and none for the
    // order number.
    registraColunas({QStringLiteral("coluna0"), QStringLiteral("coluna1")},
                    {QStringLiteral("COLUNA0"), QStringLiteral("COLUNA1")}, {QString(), QStringLiteral("I")});
}

// The form's record filter applied to Ds.
void filtreResultado(const TfrmBusca &b, ombrix::dataset::Dataset &Ds)
{
    QString erro;
    // The form's filter text must be accepted by the dataset; on refusal the message carries both
    // the text and the parser's error. Filtering is switched on only after the text is set.
    QVERIFY2(Ds.setFilterText(b.ObtemFiltro(), &erro), qPrintable(b.ObtemFiltro() + " " + erro));
    Ds.setFiltered(true);
}

// The calculated columns get a filter kind, as the properties page sets it.
void filtraCalculadas(const QString &PrefixoExpressao, const QString &TipoFiltro = QStringLiteral("I"))
{
    // Entries are matched by key prefix, ignoring case, so data columns keep their kinds and every
    // calculated column present gets TipoFiltro.
    for (const auto &e : registroColunas)
        if (e.Chave.startsWith(PrefixoExpressao, Qt::CaseInsensitive))
            e.Objeto->PP_TIPFIL = TipoFiltro;
}

// A calculated column over the result, of filter kind TipoFiltro.
ombrix::query::TFieldVirtual colunaCalculada(ombrix::query::TColunasVirtuais &Cv, ombrix::dataset::Dataset &Ds,
                                             const QString &PrefixoExpressao, const QString &Descricao,
                                             const QString &Expressao, const QString &TipoFiltro = QStringLiteral("I"))
{
    // Prefix, registry and dataset are set before CrieColunaVirtual, which adds the field after
    // the existing ones: with two data columns the new one is EXPRES2, with three expres3.
    Cv.PrefixoExpressao = PrefixoExpressao;
    Cv.Registro = &registroColunas;
    Cv.SetValores(&Ds);
    ombrix::query::TFieldVirtual r;
    r.Descricao = Descricao;
    r.Expressao = Expressao;
    r.Estado = 3;
    Cv.CrieColunaVirtual(r);
    // The kind is set after creation, once the column's registry entry exists.
    filtraCalculadas(PrefixoExpressao, TipoFiltro);
    // The definition is returned so a test can create the same column again after removing it.
    return r;
}

// A calculated column "Dobro" (twice COLUNA1) over the result.
ombrix::query::TFieldVirtual colunaDobro(ombrix::query::TColunasVirtuais &Cv, ombrix::dataset::Dataset &Ds,
                                         const QString &PrefixoExpressao)
{
    // Each value doubles COLUNA1: in filtroDoResultado the values 10 to 60 become 20 to 120.
    return colunaCalculada(Cv, Ds, PrefixoExpressao, QStringLiteral("Dobro"), QStringLiteral("\"COLUNA1\" * 2"));
}

// The sample's orders as the final statement returns them on PostgreSQL: number, status
// (a domain, which the statement decodes into its description) and branch (a value list,
// which it joins for the branch's name). The dictionary holds the domain's rows and one
// list item per branch, read from the same server.
void resultadoPedidos(montagem::Consulta &c, const QSqlDatabase &Db, ombrix::dataset::Dataset &Ds)
{
    // The fixture's dictionary gains CODFIL as a value list over FIL, joined by branch code and
    // shown by branch name.
    TDicionario d = montagem::dicionario();
    montagem::coluna(d, "PED", "CODFIL", "Filial", "N", 9, 0, "V", 0, "FIL|FIL.CODFIL = PED.CODFIL|FIL.NOMFIL");
    QSqlQuery q(Db);
    // The status domain is copied from the server's OX_DOM rows, character codes included, so the
    // dictionary's descriptions are the ones the statement decodes into.
    QVERIFY2(q.exec(QStringLiteral("SELECT CODCHR, DESDOM, SEQUEN FROM OX_DOM WHERE CODARQ = 'PED' AND "
                                   "NOMCPO = 'STATUS' ORDER BY SEQUEN")),
             qPrintable(q.lastError().text()));
    while (q.next()) {
        TDominioDicionario dom;
        dom.CODARQ = QStringLiteral("PED");
        dom.NOMCPO = QStringLiteral("STATUS");
        dom.CODCHR = q.value(0).toString();
        dom.DESDOM = q.value(1).toString();
        dom.SEQUEN = q.value(2).toDouble();
        d.Inclui(dom);
    }
    QVERIFY2(q.exec(QStringLiteral("SELECT CODFIL, NOMFIL FROM FILIAIS ORDER BY CODFIL")), qPrintable(q.lastError().text()));
    while (q.next()) {
        TItemListaDicionario it;
        it.ARQUIVO = QStringLiteral("FIL");
        it.NOME = q.value(1).toString();
        // Each branch becomes one list item coded F, the branch number and a semicolon, named
        // after the branch.
        it.CODIGO = QLatin1Char('F') + q.value(0).toString() + QLatin1Char(';');
        d.Inclui(it);
    }
    d.Conclui();
    c.a.DefineDicionario(d);
    c.campo(QStringLiteral("PED"), QStringLiteral("NUMPED"));
    c.campo(QStringLiteral("PED"), QStringLiteral("STATUS"));
    c.campo(QStringLiteral("PED"), QStringLiteral("CODFIL"));
    // Columns are concluded before the order is listed by caption.
    c.conclui();
    c.lista(TListaColuna::Ordem, {QStringLiteral("Número do Pedido")});
    // A failed check inside lista only leaves that call, so the build stops here rather than
    // assemble a query from half a setup.
    if (QTest::currentTestFailed())
        return;
    // MontaConsultaFinal gives no value on failure; AplicaConsultaMontada then fills the shared
    // registry with the result's columns, which the form reads.
    const std::optional<TConsultaMontada> r = MontaConsultaFinal(c.a, c.t.o, c.t.contexto, false);
    QVERIFY(r);
    AplicaConsultaMontada(*r, c.a, c.t.o, registroColunas);
    QSqlQuery s(Db);
    try {
        ExecutaFragmento(s, r->Sql);
    } catch (const ombrix::Erro &e) {
        // On a server error the failure shows the message and the statement with its values
        // written in, so it can be run by hand.
        QFAIL(qPrintable(e.mensagem() + "\n" + r->Sql.Literal(c.t.contexto)));
    }
    // The rows are copied into Ds, whose status and branch columns hold descriptions rather than
    // codes.
    ombrix::dataset::loadFromQuery(Ds, s);
}

} // namespace

class TestBusca : public QObject
{
    Q_OBJECT

private slots:
    void consultaDaTabela()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("tst_busca_1"));
        QSqlQuery q(db);
        // 100,000 customers; odd codes live in Niterói, even ones in São Paulo, and every OBS is
        // empty.
        QVERIFY2(q.exec(QStringLiteral("CREATE TEMP TABLE tmp_busca_cli AS SELECT g AS codigo, 'Cliente ' || g AS nome, "
                                        "CASE WHEN g % 2 = 0 THEN 'São Paulo' ELSE 'Niterói' END AS cidade, "
                                        "'' AS obs FROM generate_series(1, 100000) g")),
                 qPrintable(q.lastError().text()));
        const TDicionario dic = dicionarioClientes();
        ombrix::TestResponder respostas;
        TfrmBusca b;
        prepareBuscaClientes(b, dic, db);
        // Three rows, one per filterable column of group 01, Código first.
        QCOMPARE(b.Linhas.size(), 3);
        QCOMPARE(b.Linhas[0].Label->text(), QStringLiteral("Código"));

        // Nothing chosen.
        QVERIFY(!b.Pesquise());
        // With every row on its default, Pesquise refuses and says so.
        QCOMPARE(respostas.messages.last().text, QStringLiteral("Escolha algum filtro."));

        // Many records: the grid lists the first ones and says so.
        escolha(b, QStringLiteral("Nome"), QStringLiteral("Só se Inicia com"), QStringLiteral("cliente 1"));
        // Typed in lower case, yet it must match enough "Cliente 1..." names (1, 10 to 19, 100 to
        // 199 and on) to fill the grid to its limit.
        QVERIFY(b.Pesquise());
        // The statement lists the columns under the lower-case aliases on CRLF-separated lines,
        // reads the table under its code and sorts by the second column, the name.
        QVERIFY(b.UltimaSQL.startsWith(QStringLiteral("SELECT DISTINCT CODIGO AS coluna0,\r\nNOME AS coluna1,")));
        QVERIFY2(b.UltimaSQL.contains(QStringLiteral("  FROM tmp_busca_cli CLI\r\n WHERE ")), qPrintable(b.UltimaSQL));
        QVERIFY(b.UltimaSQL.endsWith(QStringLiteral(" ORDER BY 2")));
        // The grid stops at LimiteRegistros rows and the notice label shows.
        QCOMPARE(b.GridBusca->model()->rowCount(), TfrmBusca::LimiteRegistros);
        QVERIFY(!b.lb_Limite->isHidden());

        // A value with a quote is bound, not pasted.
        escolha(b, QStringLiteral("Nome"), QStringLiteral("Só se Contém"), QStringLiteral("x' or '1'='1"));
        // Pasted into the SQL this text would make the condition true for every row; bound as one
        // value it matches no name, so the grid is empty and the no-data message appears.
        QVERIFY(b.Pesquise());
        QCOMPARE(b.GridBusca->model()->rowCount(), 0);
        QCOMPARE(respostas.messages.last().text, QStringLiteral("Esta pesquisa não encontrou dado algum."));

        // Two records chosen: their keys, bound, fix the query to them.
        escolha(b, QStringLiteral("Nome"), QStringLiteral("Todos"), QString());
        escolha(b, QStringLiteral("Código"), QStringLiteral("Somente Intervalo"), QStringLiteral("15"),
                QStringLiteral("27"));
        QVERIFY(b.Pesquise());
        QCOMPARE(b.GridBusca->model()->rowCount(), 13);
        QVERIFY(b.lb_Limite->isHidden());
        QItemSelectionModel *sel = b.GridBusca->selectionModel();
        // Finds the grid index whose first column holds the code, or an invalid index.
        const auto linha = [&](int codigo) {
            for (int r = 0; r < b.GridBusca->model()->rowCount(); ++r)
                if (b.GridBusca->model()->index(r, 0).data().toInt() == codigo)
                    return b.GridBusca->model()->index(r, 0);
            return QModelIndex();
        };
        // 27 is selected before 15, yet the condition below lists 15 first.
        sel->select(linha(27), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sel->select(linha(15), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(b.ConfirmeBusca());
        QCOMPARE(b.QuantidadeSelecionada(), 2);
        // Two bound values, one per key; CondicaoBusca is the readable form with the values
        // written in and each alternative on its own CRLF line, while DescricaoBusca shows each
        // record by name.
        QCOMPARE(b.CondicaoLigada.Valores.size(), 2);
        QCOMPARE(b.CondicaoBusca, QStringLiteral("(CLI.CODIGO = 15)\r\n or (CLI.CODIGO = 27)\r\n"));
        QCOMPARE(b.DescricaoBusca, QStringLiteral("Nome : Cliente 15\r\nNome : Cliente 27"));
        // The bound condition is wrapped in a count; Comando gives text with placeholders and the
        // values in order, added with addBindValue in that same order. Two of the 100,000 rows
        // match.
        const TFragmentoSQL sql = TFragmentoSQL(QStringLiteral("SELECT COUNT(*) FROM tmp_busca_cli CLI WHERE ("))
                                  + b.CondicaoLigada + TFragmentoSQL(QStringLiteral(")"));
        const TComandoSQL cmd = sql.Comando();
        QSqlQuery c(db);
        QVERIFY(c.prepare(cmd.Texto));
        for (const QVariant &v : cmd.Parametros)
            c.addBindValue(v);
        QVERIFY2(c.exec() && c.next(), qPrintable(c.lastError().text()));
        QCOMPARE(c.value(0).toInt(), 2);
    }

    // Expressions written with the table's code (as the sample's dictionary writes them,
    // "CLI.CODIGO"): the lookup lists the key and the plain columns and fixes the query to
    // the record chosen.
    void consultaComExpressoesQualificadas()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("tst_busca_4"));
        QSqlQuery q(db);
        // Thirty customers, all in one city.
        QVERIFY2(q.exec(QStringLiteral("CREATE TEMP TABLE tmp_busca_cli AS SELECT g AS codigo, 'Cliente ' || g AS nome, "
                                        "'Niterói' AS cidade, '' AS obs FROM generate_series(1, 30) g")),
                 qPrintable(q.lastError().text()));
        const TDicionario dic = dicionarioClientes(false, true);
        ombrix::TestResponder respostas;
        TfrmBusca b;
        prepareBuscaClientes(b, dic, db);
        escolha(b, QStringLiteral("Nome"), QStringLiteral("Só se Inicia com"), QStringLiteral("cliente 2"));
        QVERIFY2(b.Pesquise(), qPrintable(respostas.messages.isEmpty() ? b.UltimaSQL : respostas.messages.last().text));
        // The SELECT keeps the qualified expressions as written: CLI.CODIGO AS coluna0.
        QVERIFY2(b.UltimaSQL.startsWith(QStringLiteral("SELECT DISTINCT CLI.CODIGO AS coluna0,\r\nCLI.NOME AS coluna1,")),
                 qPrintable(b.UltimaSQL));
        QCOMPARE(b.GridBusca->model()->rowCount(), 11);  // 2, 20 .. 29
        // Selects the grid row of customer 23.
        for (int r = 0; r < b.GridBusca->model()->rowCount(); ++r)
            if (b.GridBusca->model()->index(r, 0).data().toInt() == 23)
                b.GridBusca->selectionModel()->select(b.GridBusca->model()->index(r, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(b.ConfirmeBusca());
        QCOMPARE(b.QuantidadeSelecionada(), 1);
        // The condition reads CLI.CODIGO here as it does with unqualified expressions.
        QCOMPARE(b.CondicaoBusca, QStringLiteral("(CLI.CODIGO = 23)\r\n"));
        const TComandoSQL cmd = (TFragmentoSQL(QStringLiteral("SELECT NOME FROM tmp_busca_cli CLI WHERE ("))
                                 + b.CondicaoLigada + TFragmentoSQL(QStringLiteral(")")))
                                    .Comando();
        QSqlQuery c(db);
        QVERIFY(c.prepare(cmd.Texto));
        for (const QVariant &v : cmd.Parametros)
            c.addBindValue(v);
        // Exactly one row comes back, named Cliente 23.
        QVERIFY2(c.exec() && c.next(), qPrintable(c.lastError().text()));
        QCOMPARE(c.value(0).toString(), QStringLiteral("Cliente 23"));
        QVERIFY(!c.next());
    }

    // Domain and value-list rows pick the code from a list of descriptions; the codes
    // chosen (one, or several in the multiple choice) filter the lookup.
    void listasDaBusca()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("tst_busca_3"));
        QSqlQuery q(db);
        // sit is g % 3: codes 3, 6 .. 30 hold 0, codes 1, 4 .. 28 hold 1 and codes 2, 5 .. 29 hold
        // 2, ten each.
        QVERIFY2(q.exec(QStringLiteral("CREATE TEMP TABLE tmp_busca_cli AS SELECT g AS codigo, 'Cliente ' || g AS nome, "
                                        "'Niterói' AS cidade, '' AS obs, g % 3 AS sit FROM generate_series(1, 30) g")),
                 qPrintable(q.lastError().text()));
        const TDicionario dic = dicionarioClientes(true);
        ombrix::TestResponder respostas;
        TfrmBusca b;
        prepareBuscaClientes(b, dic, db);
        // Five rows: the three plain columns plus SIT and FAIXA.
        QCOMPARE(b.Linhas.size(), 5);
        const int sit = linhaDe(b, QStringLiteral("Situação")), faixa = linhaDe(b, QStringLiteral("Faixa"));
        QVERIFY(sit >= 0 && faixa >= 0);
        // Only list rows carry a Lista combo, and it takes the place of the De and Ate boxes.
        TComboMultiplaEscolha *lista = b.Linhas[sit].Lista;
        QVERIFY(lista);
        QVERIFY(b.Linhas[sit].De->isHidden() && b.Linhas[sit].Ate->isHidden());
        QVERIFY(!b.Linhas[linhaDe(b, QStringLiteral("Nome"))].Lista);
        QCOMPARE(lista->count(), 3);
        QCOMPARE(lista->itemText(2), QStringLiteral("Inativo"));
        // The third item shows Inativo and holds code 2, its CODINT.
        QCOMPARE(lista->ObtemValor(2), QStringLiteral("2"));
        // A lookup row starts on its first operator ("Somente"), ready for a choice.
        QCOMPARE(b.Linhas[sit].Operador->currentText(), QStringLiteral("Somente"));
        QVERIFY(lista->isEnabled());

        // The grid's codes sorted numerically, since the grid itself is ordered by name.
        const auto codigos = [&b] {
            QList<int> r;
            for (int i = 0; i < b.GridBusca->model()->rowCount(); ++i)
                r << b.GridBusca->model()->index(i, 0).data().toInt();
            std::sort(r.begin(), r.end());
            return r;
        };
        // Picking Inativo filters SIT = 2: codes 2, 5, 8 .. 29, ten rows, with the code written as
        // a literal in the statement.
        lista->setCurrentIndex(2);
        QVERIFY(b.Pesquise());
        QCOMPARE(b.GridBusca->model()->rowCount(), 10);
        QCOMPARE(codigos().mid(0, 3), (QList<int>{2, 5, 8}));
        QVERIFY2(b.UltimaSQL.contains(QStringLiteral("CLI.SIT = 2")), qPrintable(b.UltimaSQL));

        // "Múltipla Inclusão": the check-list dialog's values.
        QComboBox *op = b.Linhas[sit].Operador;
        // This operator turns the combo into a dialog list; Selecionados is set as the dialog
        // would leave it, codes 0 and 1, so twenty rows and none with SIT 2.
        op->setCurrentIndex(op->findText(QStringLiteral("Múltipla Inclusão")));
        QCOMPARE(lista->TipoCombo(), TQVTipoCombo::tcQVDialog);
        lista->Selecionados() = QStringList{QStringLiteral("0"), QStringLiteral("1")};
        QVERIFY(b.Pesquise());
        QCOMPARE(b.GridBusca->model()->rowCount(), 20);
        QVERIFY(!codigos().contains(2));

        // "Todos" disables the list; the value list's item is its condition.
        op->setCurrentIndex(0);
        QVERIFY(!lista->isEnabled());
        TComboMultiplaEscolha *faixas = b.Linhas[faixa].Lista;
        QVERIFY(faixas);
        QCOMPARE(faixas->itemText(0), QStringLiteral("Até 10"));
        // Item 1, Até 20, keeps codes 1 to 20: twenty rows, 20 the largest.
        faixas->setCurrentIndex(1);
        QVERIFY(b.Pesquise());
        QCOMPARE(codigos().size(), 20);
        QCOMPARE(codigos().last(), 20);
    }

    // Result-filter rows of domain and value-list columns are the wizard's rows: its
    // operators and pick list. What they choose filters the records in memory, where the
    // columns hold descriptions: the same records as the codes select on the server. The
    // choice is kept in the column and made again when the rows are rebuilt.
    void filtroDoResultadoListas_data()
    {
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QStringList>("codigos");  // the codes of the items chosen
        QTest::addColumn<QString>("esperado");  // the same records on the server
        const QString situacao = QStringLiteral("Situação do Pedido"), filial = QStringLiteral("Filial");
        // Codes are the domain's character codes and, for branches, the branch numbers; esperado
        // is the WHERE clause that counts the same orders on PEDIDOS.
        QTest::newRow("domínio, Somente") << situacao << "Somente" << QStringList{"A"} << "STATUS = 'A'";
        QTest::newRow("domínio, Exceto") << situacao << "Exceto" << QStringList{"C"} << "STATUS <> 'C'";
        QTest::newRow("domínio, Múltipla Inclusão")
            << situacao << "Múltipla Inclusão" << QStringList{"A", "C"} << "STATUS IN ('A', 'C')";
        QTest::newRow("domínio, Múltipla Exclusão")
            << situacao << "Múltipla Exclusão" << QStringList{"F"} << "STATUS <> 'F'";
        QTest::newRow("lista, Somente") << filial << "Somente" << QStringList{"2"} << "CODFIL = 2";
        QTest::newRow("lista, Exceto") << filial << "Exceto" << QStringList{"1"} << "CODFIL <> 1";
        QTest::newRow("lista, Múltipla Exclusão")
            << filial << "Múltipla Exclusão" << QStringList{"1", "2"} << "CODFIL NOT IN (1, 2)";
    }

    void filtroDoResultadoListas()
    {
        QFETCH(QString, rotulo);
        QFETCH(QString, operador);
        QFETCH(QStringList, codigos);
        QFETCH(QString, esperado);
        // Each data row opens its own connection name, suffixed with the data tag.
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("tst_busca_4_") + QTest::currentDataTag());
        montagem::Consulta c(TCodigoDialeto::PostgreSQL);
        ombrix::dataset::Dataset ds;
        // resultadoPedidos also fills the shared registry; a failure inside it is already
        // recorded, so the test just stops.
        resultadoPedidos(c, db, ds);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ds.rowCount(), 150);

        ombrix::TestResponder respostas;
        TfrmBusca b;
        TAlteracoes alteracoes;
        // Unlike ligueAoResultado, the fixture's dictionary and context prefixes are passed, and
        // the list rows' items come from that dictionary.
        b.Alteracoes = &alteracoes;
        b.DataSet = &ds;
        b.Colunas = &registroColunas;
        b.Dicionario = &c.a.Dicionario;
        b.Prefixos = c.t.contexto.Prefixos;
        alteracoes.Resultado = true;
        b.PrepareFiltroConsulta();
        // Three rows: order number, status and branch.
        QCOMPARE(b.Linhas.size(), 3);
        const int i = linhaDe(b, rotulo);
        QVERIFY(i >= 0);
        TComboMultiplaEscolha *lista = b.Linhas[i].Lista;
        QVERIFY(lista);
        QVERIFY(b.Linhas[i].De->isHidden());
        QVERIFY(!b.Linhas[linhaDe(b, QStringLiteral("Número do Pedido"))].Lista);

        // The wizard's row of the column: the same operators and items.
        const TPropriedadesColuna *p = registroColunas.Find(b.Linhas[i].Campo);
        QVERIFY(p);
        // From the row's field back through the registry to the dictionary column, so the wizard's
        // row can be built for the same column.
        const TColunaDicionario *col = c.a.Dicionario.Coluna(p->CODTAB, p->NOMCPO);
        QVERIFY(col);
        const TLinhaFiltro assistente = CriaListaFiltros(c.a.Dicionario, *col, col->TIPDAD, QStringLiteral("99"), {});
        QComboBox *op = b.Linhas[i].Operador;
        QStringList operadores;
        for (int k = 0; k < op->count(); ++k)
            operadores << op->itemText(k);
        // Same operator texts in the same order, then the same item count and item values.
        QCOMPARE(operadores, TextosOperadores(assistente.Operadores));
        QCOMPARE(lista->count(), int(assistente.Itens.size()));
        for (int k = 0; k < lista->count(); ++k)
            QCOMPARE(lista->ObtemValor(k), ValorDoItem(assistente.Itens.at(k)));
        // Unlike the lookup form, the result filter starts on the first operator with its list
        // disabled; choosing an operator enables it.
        QCOMPARE(op->currentIndex(), 0);
        QVERIFY(!lista->isEnabled());

        op->setCurrentIndex(op->findText(operador));
        QVERIFY(lista->isEnabled());
        // The items of the codes: a domain item's value is its code, a list item's value
        // its condition over the code.
        QList<int> itens;
        // A domain item's value equals the code; a list item's value is a condition holding the
        // code in double quotes; the count check below needs one item per code.
        for (const QString &codigo : std::as_const(codigos))
            for (int k = 0; k < lista->count(); ++k)
                if (lista->ObtemValor(k) == codigo || lista->ObtemValor(k).contains(u'"' + codigo + u'"'))
                    itens << k;
        QCOMPARE(itens.size(), codigos.size());
        // Sorted into list order so captions and values line up with the items.
        std::sort(itens.begin(), itens.end());
        QStringList legendas, valores;
        for (int k : std::as_const(itens)) {
            legendas << lista->itemText(k);
            valores << lista->ObtemValor(k);
        }
        // The dialog kind takes every chosen value; the single-choice kind takes only the first
        // item.
        if (lista->TipoCombo() == TQVTipoCombo::tcQVDialog)
            lista->Selecionados() = valores;
        else
            lista->setCurrentIndex(itens.first());
        QVERIFY2(b.ConfirmeBusca(), qPrintable(respostas.messages.isEmpty() ? QString() : respostas.messages.last().text));

        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("SELECT COUNT(*) FROM PEDIDOS WHERE ") + esperado) && q.next(),
                 qPrintable(q.lastError().text()));
        const int registros = q.value(0).toInt();
        // The server count must lie strictly between 0 and 150, so the filter both keeps and drops
        // orders.
        QVERIFY(registros > 0 && registros < 150);
        filtreResultado(b, ds);
        // The record filter over the in-memory descriptions keeps exactly as many orders as the
        // codes select on the server.
        QCOMPARE(ds.recordCount(), registros);
        // Only data columns are filtered here, so no evaluator expression is made.
        QVERIFY(b.ObtemExpressaoFiltro().isEmpty());
        // The description starts with a blank, the row's caption and a colon, and names every
        // chosen item.
        QVERIFY2(b.DescricaoBusca.startsWith(QLatin1Char(' ') + rotulo + QStringLiteral(": ")), qPrintable(b.DescricaoBusca));
        for (const QString &l : std::as_const(legendas))
            QVERIFY2(b.DescricaoBusca.contains(l), qPrintable(b.DescricaoBusca));

        // Rebuilt (a saved analysis run, a new dynamic filter): the same choice.
        const QString filtro = b.ObtemFiltro();
        // Lists freed and rows rebuilt from what the column kept: the operator comes back, and
        // confirming yields the same filter text.
        b.LiberaListas();
        alteracoes.Resultado = true;
        b.PrepareFiltroConsulta();
        QCOMPARE(b.Linhas[linhaDe(b, rotulo)].Operador->currentText(), operador);
        QVERIFY(b.ConfirmeBusca());
        QCOMPARE(b.ObtemFiltro(), filtro);
        // The registry is shared, so it is cleared for the next data row.
        registroColunas.Clear();
    }

    // A calculated column removed from the result takes its condition and its line of the
    // description with it; the description keeps the query's own filters first. With no
    // condition left, nothing is filtered.
    void filtroAposExcluirColuna()
    {
        ombrix::dataset::Dataset ds;
        ds.setObjectName(QStringLiteral("qr_SQLGrid"));
        ds.addField(ombrix::dataset::Field(QStringLiteral("COLUNA0"), ombrix::dataset::FieldKind::String, 20));
        ds.addField(ombrix::dataset::Field(QStringLiteral("COLUNA1"), ombrix::dataset::FieldKind::Integer));
        // Cliente 1 to 4 with values 10 to 40, so Dobro runs 20 to 80.
        for (int i = 1; i <= 4; ++i)
            ds.appendRow({QStringLiteral("Cliente %1").arg(i), i * 10});
        ds.open();
        registraColunas({QStringLiteral("COLUNA0"), QStringLiteral("COLUNA1")},
                        {QStringLiteral("Nome"), QStringLiteral("Valor")}, {QStringLiteral("A"), QStringLiteral("I")});
        ombrix::query::TColunasVirtuais cv;
        // Two data columns, so the calculated field is EXPRES2.
        const ombrix::query::TFieldVirtual v = colunaDobro(cv, ds, QStringLiteral("EXPRES"));
        QVERIFY(ds.fieldIndex(QStringLiteral("EXPRES2")) >= 0);

        ombrix::TestResponder respostas;
        TfrmBusca b;
        TAlteracoes alteracoes;
        b.Alteracoes = &alteracoes;
        b.DataSet = &ds;
        b.Colunas = &registroColunas;
        // Stands for the description of the query's own filters, which must stay first.
        b.DescricaoConsulta = QStringLiteral(" Cidade: Vazio");
        // There is nothing to redo before a first PrepareFiltroConsulta.
        QVERIFY(!b.RefacaFiltroConsulta());  // no filter made yet
        alteracoes.Resultado = true;
        b.PrepareFiltroConsulta();
        // Nome, Valor and Dobro.
        QCOMPARE(b.Linhas.size(), 3);
        escolha(b, QStringLiteral("Nome"), QStringLiteral("Só se Contém"), QStringLiteral("cliente"));
        // Nome contains "cliente" and Dobro > 50, which keeps customers 3 and 4; the Dobro
        // condition goes to the evaluator expression.
        escolha(b, QStringLiteral("Dobro"), QStringLiteral("Maior que"), QStringLiteral("50"));
        QVERIFY(b.ConfirmeBusca());
        QVERIFY(b.DescricaoBusca.startsWith(QStringLiteral(" Cidade: Vazio\r\n")));
        QVERIFY(b.DescricaoBusca.contains(QStringLiteral("Dobro")));
        QVERIFY(!b.ObtemExpressaoFiltro().isEmpty());
        const QString filtro = b.ObtemFiltro();

        // Removing the calculated column drops its field.
        cv.ExcluaColuna(0);
        QCOMPARE(ds.fieldIndex(QStringLiteral("EXPRES2")), -1);
        alteracoes.Resultado = true;
        // Rebuilding returns true with two rows left; the record filter on Nome is unchanged,
        // while the expression and the Dobro line are gone.
        QVERIFY(b.RefacaFiltroConsulta());
        QCOMPARE(b.Linhas.size(), 2);
        QCOMPARE(b.ObtemFiltro(), filtro);
        QVERIFY(b.ObtemExpressaoFiltro().isEmpty());
        QVERIFY2(!b.DescricaoBusca.contains(QStringLiteral("Dobro")), qPrintable(b.DescricaoBusca));
        QVERIFY(b.DescricaoBusca.startsWith(QStringLiteral(" Cidade: Vazio\r\n Nome: ")));

        // The only condition on a calculated column: nothing is left of the filter.
        cv.CrieColunaVirtual(v);
        // The same definition recreated the column; its new registry entry gets its filter kind
        // again before the rows are rebuilt.
        filtraCalculadas(QStringLiteral("EXPRES"));
        alteracoes.Resultado = true;
        b.PrepareFiltroConsulta();
        escolha(b, QStringLiteral("Nome"), QStringLiteral("Todos"), QString());
        escolha(b, QStringLiteral("Dobro"), QStringLiteral("Maior que"), QStringLiteral("50"));
        QVERIFY(b.ConfirmeBusca());
        cv.ExcluaColuna(0);
        // With that column removed nothing is left: false, both filters empty, the description
        // back to the query's own and no message shown.
        QVERIFY(!b.RefacaFiltroConsulta());
        QVERIFY(b.ObtemFiltro().isEmpty() && b.ObtemExpressaoFiltro().isEmpty());
        QCOMPARE(b.DescricaoBusca, QStringLiteral(" Cidade: Vazio"));
        QVERIFY(respostas.messages.isEmpty());
        cv.LimpeColunasVirtuais();
        registroColunas.Clear();
    }

    // Which result fields get a row, and of which filter kind.
    void colunaDoFiltroResultado_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tipoDado");
        QTest::addColumn<QString>("codtab");     // the column's table ("" none)
        QTest::addColumn<QString>("ppTipfil");   // the properties' filter kind
        QTest::addColumn<QString>("esperado");   // the row's filter kind, "-" no row
        // The dictionary's kind decides for a table it holds: COLUNA0's "i" gives "I" though the
        // properties say "Y".
        QTest::newRow("dicionário") << "COLUNA0" << "A" << "CLI" << "Y" << "I";
        // A dictionary column without a kind gets no row whatever the properties say, and so does
        // a column the dictionary lacks.
        QTest::newRow("dicionário sem tipo de filtro") << "COLUNA1" << "A" << "CLI" << "A" << "-";
        QTest::newRow("dicionário sem a coluna") << "COLUNA2" << "N" << "CLI" << "I" << "-";
        // PED is not in the dictionary: the properties' kind decides ("AL" gives "L"), and without
        // one the data kind does: A gives A, L gives Y, N gives I.
        QTest::newRow("pacote: tipo das propriedades") << "COLUNA0" << "N" << "PED" << "AL" << "L";
        QTest::newRow("pacote: texto") << "COLUNA0" << "A" << "PED" << "" << "A";
        QTest::newRow("pacote: lógico") << "COLUNA0" << "L" << "PED" << "" << "Y";
        QTest::newRow("pacote: número") << "COLUNA0" << "N" << "PED" << "" << "I";
        // A calculated column, with no table, takes the properties' kind as is and gets no row
        // without one; a proportion column gets none even with a kind.
        QTest::newRow("calculada") << "EXPRES1" << "N" << "" << "I" << "I";
        QTest::newRow("calculada sem tipo de filtro") << "EXPRES1" << "N" << "" << "" << "-";
        QTest::newRow("proporção") << "PROPOR0" << "N" << "CLI" << "I" << "-";
    }
    void colunaDoFiltroResultado()
    {
        QFETCH(QString, campo);
        QFETCH(QString, tipoDado);
        QFETCH(QString, codtab);
        QFETCH(QString, ppTipfil);
        QFETCH(QString, esperado);
        // The dictionary holds COLUNA0 with the lower-case kind "i" and COLUNA1 with none.
        const TDicionario dic = dicionarioCli({{"COLUNA0", "i", "N"}, {"COLUNA1", "", "N"}});
        TPropriedadesColuna p;
        p.CODTAB = codtab;
        p.NOMCPO = campo;
        p.PP_TIPFIL = ppTipfil;
        const TPrefixosColuna prefixos{QStringLiteral("COLUNA"), QStringLiteral("EXPRES"), QStringLiteral("PROPOR")};
        const std::optional<TColunaDicionario> c = ColunaFiltroResultado(campo, tipoDado, prefixos, &p, &dic);
        QCOMPARE(c ? c->TIPFIL : QStringLiteral("-"), esperado);
        // Without properties no field gets a row.
        QVERIFY(!ColunaFiltroResultado(campo, tipoDado, prefixos, nullptr, &dic));
    }

    // A date column of the result offers the wizard's date operators, periods included,
    // numbered as the wizard numbers them; a column without filter kind gets no row.
    void filtroDoResultadoDatas()
    {
        ombrix::dataset::Dataset ds;
        ds.addField(ombrix::dataset::Field(QStringLiteral("COLUNA0"), ombrix::dataset::FieldKind::Date));
        ds.addField(ombrix::dataset::Field(QStringLiteral("COLUNA1"), ombrix::dataset::FieldKind::String, 20));
        // Ten dates, 1 to 10 January 2024.
        for (int i = 1; i <= 10; ++i)
            ds.appendRow({QDate(2024, 1, i), QStringLiteral("Pedido %1").arg(i)});
        ds.open();
        registraColunas({QStringLiteral("COLUNA0"), QStringLiteral("COLUNA1")},
                        {QStringLiteral("Data"), QStringLiteral("Obs")}, {});
        registroColunas.Find(QStringLiteral("COLUNA0"))->NOMCPO = QStringLiteral("DATA");
        registroColunas.Find(QStringLiteral("COLUNA1"))->NOMCPO = QStringLiteral("OBS");
        const TDicionario dic = dicionarioCli({{"DATA", "I", "D"}, {"OBS", "", "A"}});

        ombrix::TestResponder respostas;
        TfrmBusca b;
        TAlteracoes alteracoes;
        b.Alteracoes = &alteracoes;
        b.DataSet = &ds;
        b.Colunas = &registroColunas;
        b.Dicionario = &dic;
        alteracoes.Resultado = true;
        b.PrepareFiltroConsulta();
        QCOMPARE(b.Linhas.size(), 1);
        QComboBox *op = b.Linhas[0].Operador;
        QStringList itens;
        for (int k = 0; k < op->count(); ++k)
            itens << op->itemText(k);
        QCOMPARE(itens, ItensOperadores({QStringLiteral("I"), QStringLiteral("D")}));
        QVERIFY(itens.contains(QStringLiteral("Este Mês")));

        const auto filtrados = [&] {
            QString erro;
            if (!ds.setFilterText(b.ObtemFiltro(), &erro))
                return -1;
            ds.setFiltered(true);
            return ds.recordCount();
        };
        // "Menor que data": one date, typed; the column keeps the wizard's index.
        escolha(b, QStringLiteral("Data"), QStringLiteral("Menor que data"), QStringLiteral("05/01/2024"));
        // Before 5 January are days 1 to 4; the single date box stays and the second hides.
        QVERIFY(b.Linhas[0].De->isEnabled());
        QVERIFY(b.Linhas[0].Ate->isHidden());
        QVERIFY(b.ConfirmeBusca());
        QCOMPARE(filtrados(), 4);
        QCOMPARE(registroColunas.Find(QStringLiteral("COLUNA0"))->FILTROIDX, 37);

        // "Somente" takes the two dates.
        escolha(b, QStringLiteral("Data"), QStringLiteral("Somente"), QStringLiteral("03/01/2024"),
                QStringLiteral("06/01/2024"));
        // Two dates, 3 to 6 January inclusive: four records, and the second box shows.
        QVERIFY(!b.Linhas[0].Ate->isHidden());
        QVERIFY(b.ConfirmeBusca());
        QCOMPARE(filtrados(), 4);

        // A period fills the dates and leaves them to it.
        op->setCurrentIndex(op->findText(QStringLiteral("Esta Semana")));
        // A period fills both boxes and disables them; only the filter's shape is checked, as its
        // dates come from the period.
        QVERIFY(!b.Linhas[0].De->isEnabled());
        QVERIFY(!b.Linhas[0].De->text().isEmpty() && !b.Linhas[0].Ate->text().isEmpty());
        QVERIFY(b.ConfirmeBusca());
        QVERIFY(b.ObtemFiltro().contains(QStringLiteral("COLUNA0 >= '")));
        QVERIFY(respostas.messages.isEmpty());
        registroColunas.Clear();
    }

    void filtroDoResultado()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("tst_busca_2"));
        ombrix::dataset::Dataset ds;
        // Six customers with values 10 to 60 and dates 31 January to 5 February 2024.
        resultadoDoServidor(ds, db,
                            QStringLiteral("SELECT 'Cliente ' || g AS coluna0, g * 10 AS coluna1, "
                                           "DATE '2024-01-30' + g AS coluna2 FROM generate_series(1, 6) g"));
        QCOMPARE(ds.rowCount(), 6);
        const QStringList nomes{QStringLiteral("coluna0"), QStringLiteral("coluna1"), QStringLiteral("coluna2")};
        // Captions are the upper-case names (COLUNA0 to COLUNA2), and all three columns are
        // filterable.
        registraColunas(nomes, QStringList(nomes).replaceInStrings(QStringLiteral("coluna"), QStringLiteral("COLUNA")),
                        {QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("I")});
        ombrix::query::TColunasVirtuais cv;
        // Three data fields, so the calculated one is expres3, with Dobro from 20 to 120.
        colunaDobro(cv, ds, QStringLiteral("expres"));
        QCOMPARE(ds.fieldIndex(QStringLiteral("expres3")), 3);

        ombrix::TestResponder respostas;
        TfrmBusca b;
        TAlteracoes alteracoes;
        ligueAoResultado(b, alteracoes, ds);
        QCOMPARE(b.Linhas.size(), 4);
        // PrepareFiltroConsulta lowered the flag.
        QVERIFY(!alteracoes.Resultado);
        // "te 3" is part of "Cliente 3" only.
        escolha(b, QStringLiteral("COLUNA0"), QStringLiteral("Não Contém"), QStringLiteral("te 3"));
        escolha(b, QStringLiteral("COLUNA2"), QStringLiteral("Somente"), QStringLiteral("01/02/2024"),
                QStringLiteral("04/02/2024"));
        // Dobro > 50 keeps customers 3 to 6; of the records 2, 4 and 5 that the record filter
        // leaves, the expression drops 2, whose Dobro is 40.
        escolha(b, QStringLiteral("Dobro"), QStringLiteral("Maior que"), QStringLiteral("50"));
        QVERIFY(b.ConfirmeBusca());
        filtreResultado(b, ds);
        // 31/01 .. 05/02 in the interval 01/02 .. 04/02: records 2 to 5, less "Cliente 3".
        QCOMPARE(ds.recordCount(), 3);
        QCOMPARE(aceitosPelaExpressao(ds, b.ObtemExpressaoFiltro()),
                 (QStringList{QStringLiteral("Cliente 4"), QStringLiteral("Cliente 5")}));
        QVERIFY(b.DescricaoBusca.contains(QStringLiteral(" Dobro: Maior que 50")));
        // The typed value is kept in the column's properties, which the saved-analysis path below
        // reads.
        QCOMPARE(registroColunas.Find(QStringLiteral("coluna0"))->FILTRODE, QStringLiteral("te 3"));

        // The run of a saved analysis makes the same filter from the columns' kept filters,
        // without the form; the form shown again starts from them.
        const QString filtro = b.ObtemFiltro(), expressao = b.ObtemExpressaoFiltro();
        QString erro2;
        // Rebuilt from the registry alone, with no dictionary and the form's case setting; it must
        // report a choice and give the same filter and expression.
        const TFiltroResultado guardado = FiltroGuardadoResultado(ds, registroColunas, b.Prefixos, nullptr,
                                                                  b.Contexto.DiferenciarMaiusculas, &erro2);
        QVERIFY2(erro2.isEmpty(), qPrintable(erro2));
        QVERIFY(guardado.Escolheu);
        QCOMPARE(guardado.Filtro, filtro);
        QCOMPARE(guardado.Expressao, expressao);
        // TCondicaoCalculadas compiles the saved expression against the dataset; a record counts
        // only when it is accepted and no error text is set.
        TCondicaoCalculadas condicao;
        QVERIFY(condicao.Compile(ds, guardado.Expressao));
        QStringList aceitos;
        for (int i = 0; i < ds.recordCount(); ++i)
            if (QString e; condicao.Avalie(ds.rowAt(i), &e) && e.isEmpty())
                aceitos << ds.text(ds.rowAt(i), 0);
        QCOMPARE(aceitos, (QStringList{QStringLiteral("Cliente 4"), QStringLiteral("Cliente 5")}));
        // The form rebuilt from the kept filters shows COLUNA2's end date, leaves it editable, and
        // confirming gives the same two filters.
        b.LiberaListas();
        alteracoes.Resultado = true;
        b.PrepareFiltroConsulta();
        QCOMPARE(b.Linhas.size(), 4);
        QCOMPARE(b.Linhas[linhaDe(b, QStringLiteral("COLUNA2"))].Ate->text(), QStringLiteral("04/02/2024"));
        QVERIFY(b.Linhas[linhaDe(b, QStringLiteral("COLUNA2"))].Ate->isEnabled());
        QVERIFY(b.ConfirmeBusca());
        QCOMPARE(b.ObtemFiltro(), filtro);
        QCOMPARE(b.ObtemExpressaoFiltro(), expressao);
        cv.LimpeColunasVirtuais();
    }

    // The grid's "F": a row whose operator takes a value left with an empty box is refused
    // with the filter page's message, whether another row is filled or not; nothing is
    // filtered. Ends typed in reverse order filter as in ascending order, and the filter's
    // line shows the values as typed.
    void filtroDoResultadoValorAusente()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("tst_busca_5"));
        ombrix::dataset::Dataset ds;
        // Values g × 4.455,16: 4.455,16, 8.910,32, 13.365,48 and on.
        resultadoDoServidor(ds, db,
                            QStringLiteral("SELECT 'Cliente ' || g AS coluna0, CAST(g * 4455.16 AS NUMERIC(12,2)) "
                                           "AS coluna1 FROM generate_series(1, 6) g"));
        registraColunas({QStringLiteral("coluna0"), QStringLiteral("coluna1")},
                        {QStringLiteral("Cliente"), QStringLiteral("Valor")}, {QStringLiteral("A"), QStringLiteral("I")});
        registroColunas.Find(QStringLiteral("coluna1"))->TIPCPO = QStringLiteral("F");
        ombrix::TestResponder respostas;
        TfrmBusca b;
        TAlteracoes alteracoes;
        ligueAoResultado(b, alteracoes, ds);
        for (const bool outra : {true, false}) {
            escolha(b, QStringLiteral("Cliente"), outra ? QStringLiteral("Só se Contém") : QStringLiteral("Todos"),
                    outra ? QStringLiteral("te") : QString());
            escolha(b, QStringLiteral("Valor"), QStringLiteral("Somente"), QString());
            QVERIFY(!b.ConfirmeBusca());
            QVERIFY2(respostas.messages.last().text.startsWith(QStringLiteral("Valor ausente para \"Somente\" em \"Valor\"")),
                     qPrintable(respostas.messages.last().text));
            QVERIFY(b.ObtemFiltro().isEmpty());
        }
        // Ends typed largest first still match records 1 to 3, and the description gives the range
        // from the smaller end.
        escolha(b, QStringLiteral("Valor"), QStringLiteral("Somente Intervalo"), QStringLiteral("13.365,48"),
                QStringLiteral("4.455,16"));
        QVERIFY(b.ConfirmeBusca());
        filtreResultado(b, ds);
        QCOMPARE(ds.recordCount(), 3);
        QVERIFY2(b.DescricaoBusca.contains(QStringLiteral("4.455,16 a 13.365,48")), qPrintable(b.DescricaoBusca));
    }

    // A calculated column holds the value it shows, rounded to its decimals on the decimal
    // digits: 9.933,92 × 0,1 is 993,39 and 3.006,27 / 2 is 1.503,14 (not 1.503,13 of the
    // double just below the half), and the result's filter finds the rows by those values.
    void calculadaArredondada_data()
    {
        QTest::addColumn<QString>("expressao");
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("ate");
        QTest::addColumn<QStringList>("pedidos");
        const QString dez = QStringLiteral("\"COLUNA1\" * 0.1"), metade = QStringLiteral("\"COLUNA1\" / 2");
        // Ten percent gives 993,39, 600,00 and 300,63 (from 300,627): the interval 529,93 to
        // 993,39 keeps 35 and 36, Somente 993,39 only 35, the excluded interval only 37.
        QTest::newRow("dez por cento, intervalo") << dez << "Somente Intervalo" << "529,93" << "993,39"
                                                  << QStringList{"35", "36"};
        QTest::newRow("dez por cento, somente") << dez << "Somente" << "993,39" << "" << QStringList{"35"};
        QTest::newRow("dez por cento, exceto") << dez << "Exceto Intervalo" << "529,93" << "993,39"
                                               << QStringList{"37"};
        // Half of 3.006,27 is 1.503,135, held as 1.503,14, so Somente 1503,14 finds order 37.
        QTest::newRow("metade, somente") << metade << "Somente" << "1503,14" << "" << QStringList{"37"};
        // Negative values (losses, refunds) filter as positive ones, typed in either number
        // form, the grid's own ("-1.503,14") included.
        const QString negativa = QStringLiteral("0 - \"COLUNA1\" / 2");
        // Negated halves are -4.966,96, -3.000,00 and -1.503,14; the three typings of -1.503,14
        // all find 37.
        QTest::newRow("negativa, somente, como a grade") << negativa << "Somente" << "-1.503,14" << ""
                                                         << QStringList{"37"};
        QTest::newRow("negativa, somente, vírgula") << negativa << "Somente" << "-1503,14" << "" << QStringList{"37"};
        QTest::newRow("negativa, somente, ponto") << negativa << "Somente" << "-1503.14" << "" << QStringList{"37"};
        // Excluding -4.966,96 keeps 36 and 37; below -2000 are 35 and 36; above -3.000,00 only 37,
        // as -3.000,00 is not greater than itself.
        QTest::newRow("negativa, exceto") << negativa << "Exceto" << "-4.966,96" << "" << QStringList{"36", "37"};
        QTest::newRow("negativa, menor que") << negativa << "Menor que" << "-2000" << "" << QStringList{"35", "36"};
        QTest::newRow("negativa, maior que") << negativa << "Maior que" << "-3.000,00" << "" << QStringList{"37"};
        // -5.000 to -3.000 holds 35 and 36; outside -3.000,5 to -1.503,14 lies only 35.
        QTest::newRow("negativa, intervalo") << negativa << "Somente Intervalo" << "-5.000,00" << "-3000.00"
                                             << QStringList{"35", "36"};
        QTest::newRow("negativa, fora do intervalo") << negativa << "Exceto Intervalo" << "-3.000,5" << "-1503,14"
                                                     << QStringList{"35"};
    }
    void calculadaArredondada()
    {
        QFETCH(QString, expressao);
        QFETCH(QString, operador);
        QFETCH(QString, de);
        QFETCH(QString, ate);
        QFETCH(QStringList, pedidos);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("tst_busca_4"));
        ombrix::dataset::Dataset ds;
        resultadoTresPedidos(ds, db);
        ombrix::query::TColunasVirtuais cv;
        cv.PrefixoExpressao = QStringLiteral("expres");
        cv.Registro = &registroColunas;
        cv.SetValores(&ds);
        ombrix::query::TFieldVirtual r;
        r.Descricao = QStringLiteral("Calculada");
        r.Expressao = expressao;
        // Two decimals: the value stored is rounded to them.
        r.Decimais = 2;
        r.Estado = 3;
        cv.CrieColunaVirtual(r);
        filtraCalculadas(QStringLiteral("expres"));
        // The value held is the one shown.
        const int campo = ds.fieldIndex(QStringLiteral("expres2"));
        QVERIFY(campo >= 0);
        for (int l = 0; l < ds.rowCount(); ++l) {
            const double v = ds.value(l, campo).toDouble();
            // The double's shortest form must equal its two-decimal form with trailing zeros cut:
            // 993.39, not 993.392.
            QCOMPARE(QString::number(v, 'g', QLocale::FloatingPointShortest), QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$"))));
        }
        // The row shown depends on the expression: a leading 0 marks the negative half, a slash
        // the half, otherwise ten percent.
        if (expressao.startsWith(u'0'))
            QCOMPARE(ds.displayText(2, campo), QStringLiteral("-1.503,14"));
        else if (expressao.contains(u'/'))
            QCOMPARE(ds.displayText(2, campo), QStringLiteral("1.503,14"));
        else
            QCOMPARE(ds.displayText(0, campo), QStringLiteral("993,39"));

        ombrix::TestResponder respostas;
        TfrmBusca b;
        TAlteracoes alteracoes;
        ligueAoResultado(b, alteracoes, ds);
        // The row is found by the column's caption, Calculada; no record filter is applied, only
        // the evaluator expression.
        escolha(b, QStringLiteral("Calculada"), operador, de, ate);
        QVERIFY2(b.ConfirmeBusca(), qPrintable(respostas.messages.isEmpty() ? QString() : respostas.messages.last().text));
        // A calculated column is filtered by the evaluator's expression.
        QCOMPARE(aceitosPelaExpressao(ds, b.ObtemExpressaoFiltro()), pedidos);
        cv.LimpeColunasVirtuais();
    }

    // A number typed for a data column of the result reaches the record filter as a plain
    // number, whichever form README accepts it in.
    void colunaDoResultadoNumeros_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QStringList>("pedidos");
        // 9.933,92 in the grid's form finds 35, 6000.00 with a point finds 36, below 6000,5 lie 36
        // and 37, above -1.000,00 all three.
        QTest::newRow("como a grade") << "Somente" << "9.933,92" << QStringList{"35"};
        QTest::newRow("ponto decimal") << "Somente" << "6000.00" << QStringList{"36"};
        QTest::newRow("vírgula") << "Menor que" << "6000,5" << QStringList{"36", "37"};
        QTest::newRow("negativo") << "Maior que" << "-1.000,00" << QStringList{"35", "36", "37"};
    }
    void colunaDoResultadoNumeros()
    {
        QFETCH(QString, operador);
        QFETCH(QString, de);
        QFETCH(QStringList, pedidos);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("tst_busca_5"));
        ombrix::dataset::Dataset ds;
        resultadoTresPedidos(ds, db);
        ombrix::TestResponder respostas;
        TfrmBusca b;
        TAlteracoes alteracoes;
        ligueAoResultado(b, alteracoes, ds);
        // COLUNA1 is the value column's caption and the only data row.
        escolha(b, QStringLiteral("COLUNA1"), operador, de);
        QVERIFY2(b.ConfirmeBusca(), qPrintable(respostas.messages.isEmpty() ? QString() : respostas.messages.last().text));
        filtreResultado(b, ds);
        QStringList aceitos;
        for (int i = 0; i < ds.recordCount(); ++i)
            aceitos << ds.text(ds.rowAt(i), 0);
        QCOMPARE(aceitos, pedidos);
    }

    void filtroDoResultadoMaiusculas_data()
    {
        QTest::addColumn<bool>("diferenciar");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QStringList>("aceitos");
        const QStringList todos{QStringLiteral("Cliente a"), QStringLiteral("CLIENTE B"), QStringLiteral("cliente c")};
        // Case kept: "cliente" matches only "cliente c" and "CLIENTE" only "CLIENTE B"; without it
        // both match all three names.
        QTest::newRow("dados, diferencia") << true << QStringLiteral("Nome") << QStringLiteral("cliente")
                                           << QStringList{QStringLiteral("cliente c")};
        QTest::newRow("dados, maiúsculas") << false << QStringLiteral("Nome") << QStringLiteral("cliente") << todos;
        QTest::newRow("calculada, diferencia") << true << QStringLiteral("Cópia") << QStringLiteral("CLIENTE")
                                               << QStringList{QStringLiteral("CLIENTE B")};
        QTest::newRow("calculada, maiúsculas") << false << QStringLiteral("Cópia") << QStringLiteral("CLIENTE") << todos;
    }
    // "Só se Contém" in the result filter, on a data column (the dataset's filter) and on a
    // calculated text column (the evaluator): as typed with "Diferenciar maiúscula de
    // minúscula", upper-cased without it.
    void filtroDoResultadoMaiusculas()
    {
        QFETCH(bool, diferenciar);
        QFETCH(QString, coluna);
        QFETCH(QString, valor);
        QFETCH(QStringList, aceitos);
        ombrix::dataset::Dataset ds;
        ds.setObjectName(QStringLiteral("qr_SQLGrid"));
        ds.addField(ombrix::dataset::Field(QStringLiteral("COLUNA0"), ombrix::dataset::FieldKind::String, 20));
        // Three names that differ only in case.
        for (const char *n : {"Cliente a", "CLIENTE B", "cliente c"})
            ds.appendRow({QString::fromUtf8(n)});
        ds.open();
        registraColunas({QStringLiteral("COLUNA0")}, {QStringLiteral("Nome")}, {QStringLiteral("A")});
        ombrix::query::TColunasVirtuais cv;
        // Cópia copies COLUNA0 as a text column of kind A, so it is filtered through the
        // evaluator.
        colunaCalculada(cv, ds, QStringLiteral("EXPRES"), QStringLiteral("Cópia"), QStringLiteral("\"COLUNA0\""),
                        QStringLiteral("A"));

        ombrix::TestResponder respostas;
        TfrmBusca b;
        TAlteracoes alteracoes;
        b.Alteracoes = &alteracoes;
        b.DataSet = &ds;
        b.Colunas = &registroColunas;
        b.Contexto.DiferenciarMaiusculas = diferenciar;
        alteracoes.Resultado = true;
        b.PrepareFiltroConsulta();
        // Nome and Cópia.
        QCOMPARE(b.Linhas.size(), 2);
        escolha(b, coluna, QStringLiteral("Só se Contém"), valor);
        QVERIFY(b.ConfirmeBusca());
        filtreResultado(b, ds);
        ombrix::query::TPSEvDadosResultado fonte(ds);
        ombrix::query::TPSEvDatasetList lista{&fonte};
        ombrix::query::TPSEvaluator av;
        av.Datasets = &lista;
        // A data-column case leaves no expression, and then every record the record filter kept is
        // accepted.
        if (!b.ObtemExpressaoFiltro().isEmpty())
            av.SetExpression(b.ObtemExpressaoFiltro());
        QStringList r;
        for (int v = 0; v < ds.recordCount(); ++v) {
            fonte.SetRow(ds.rowAt(v));
            if (b.ObtemExpressaoFiltro().isEmpty() || av.Evaluate().BoolValue)
                r << ds.text(ds.rowAt(v), 0);
        }
        QCOMPARE(r, aceitos);
        cv.LimpeColunasVirtuais();
        registroColunas.Clear();
    }
};

// QTEST_MAIN, as the form builds widgets.
QTEST_MAIN(TestBusca)
#include "tst_busca.moc"
