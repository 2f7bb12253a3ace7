// A new query walked as a user walks it, in the workstation's main form with its real
// pages, on each test server: log in, "Novo", the options page, the sources page (tables
// of the sample company picked in the combo, the diagram growing), the fields page, back
// one source at a time to the library, and "Novo" again.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_periodo.h"
#include "core/qvufnger_tipos.h"
#include "cube/qvfgraficoabc.h"
#include "output/qvfpaginas_saida.h"
#include "platform/dataset/datasetmodel.h"
#include <QLabel>
#include "platform/interaction.h"
#include "query/qvfpaginaabc.h"
#include "query/qvfpaginacampos.h"
#include "query/qvffiltros.h"
#include "query/qvfpaginafiltros.h"
#include "query/qvfpaginaordem.h"
#include "query/qvfpaginas_assistente.h"
#include "query/qvufiltros.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"
#include "tests/common/componentes.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QChart>
#include <QChartView>
#include <QPieSeries>
#include <QtTest>

using ombrix::test::Server;
using ombrix::test::ateCampos;
using ombrix::test::marcaCampos;

namespace {
// Selects the row of that caption in a grid, as a click does.
void selecionaCampo(TGradeColunas *Grade, const QString &Caption)
{
    // Searches the caption column (column 1) from row 0 for an exact DisplayRole match and keeps
    // at most one hit.
    const QModelIndexList achados = Grade->model()->match(Grade->model()->index(0, 1), Qt::DisplayRole, Caption, 1,
                                                          Qt::MatchExactly);
    // The failure message names the missing caption. The check only returns from this helper, so
    // the caller goes on.
    QVERIFY2(!achados.isEmpty(), qPrintable(Caption));
    // Selects the whole row and replaces any earlier selection, which is what the page's include
    // buttons act on.
    Grade->selectionModel()->select(achados.first(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// A click on a button that must be enabled.
void clica(QAbstractButton *b)
{
    // A disabled button would swallow the click silently, so its state is checked first.
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}
} // namespace

// Walks the wizard through the real pages on each test server. Every test logs in through
// EstacaoLogada and disconnects at its end.
class TstPasseioAssistente : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    // umaLinhaPorServidor supplies the int column "servidor" that each test fetches; the other
    // _data slots reuse it.
    void passeio_data() { ombrix::test::umaLinhaPorServidor(); }

    void passeio()
    {
        QFETCH(int, servidor);
        const auto s = Server(servidor);
        // Servers that are not reachable skip their row instead of failing it.
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        auto *fontes = dynamic_cast<TPaginaNova *>(form.Pagina(TIdPagina::pgNova));
        QVERIFY(fontes);

        // "Novo" opens the options page first, and "Avançar" from there reaches the sources page.
        clica(ombrix::test::componente<QToolButton>(form, "tbNovo"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgExistente);
        clica(ombrix::test::componente<QToolButton>(form, "tbAvancar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgNova);
        QVERIFY(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")->isVisibleTo(fontes));
        // Only the four starting tables of the sample dictionary are offered before a source is
        // chosen.
        QCOMPARE(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")->count(), 4);

        ombrix::test::escolheFonte(*fontes, QStringLiteral("Clientes (CLIENTES)"));
        ombrix::test::escolheFonte(*fontes, QStringLiteral("Pedidos de Venda (PEDIDOS)"));
        ombrix::test::escolheFonte(*fontes, QStringLiteral("Itens de Pedido (ITENS)"));
        // Each chosen source adds one shape to the diagram and one entry to the LbFontes list.
        QCOMPARE(ombrix::test::componentes<QLabel>(*fontes, "FONSHAPE").size(), 3);
        QCOMPARE(ombrix::test::componente<QListWidget>(*fontes, "LbFontes")->count(), 3);

        clica(ombrix::test::componente<QToolButton>(form, "tbAvancar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgEscolheCampos);
        // Coming back from the fields page keeps all three sources.
        clica(ombrix::test::componente<QToolButton>(form, "tbVoltar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgNova);
        QCOMPARE(ombrix::test::componentes<QLabel>(*fontes, "FONSHAPE").size(), 3);
        // back on the sources page removes the last source per click, then leaves
        for (int n = 2; n >= 0; --n) {
            clica(ombrix::test::componente<QToolButton>(form, "tbVoltar"));
            QCOMPARE(form.PaginaAtual(), TIdPagina::pgNova);
            QCOMPARE(ombrix::test::componentes<QLabel>(*fontes, "FONSHAPE").size(), n);
        }
        // With no source left, one more "Voltar" leaves the wizard for the library page.
        clica(ombrix::test::componente<QToolButton>(form, "tbVoltar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgAbreFormato);

        // and again: a new query starts from the starting list
        clica(ombrix::test::componente<QToolButton>(form, "tbNovo"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgExistente);
        clica(ombrix::test::componente<QToolButton>(form, "tbAvancar"));
        // The starting list comes back whole, with four tables, and not the list narrowed by
        // earlier choices.
        QCOMPARE(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")->count(), 4);
        ombrix::test::escolheFonte(*fontes, QStringLiteral("Produtos (PRODUTOS)"));
        QCOMPARE(ombrix::test::componentes<QLabel>(*fontes, "FONSHAPE").size(), 1);
        // "Início" walks back to the library
        clica(ombrix::test::componente<QToolButton>(form, "TbIniciar"));
        // "Início" also discards the chosen source, so no shape is left on the sources page.
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgAbreFormato);
        QCOMPARE(ombrix::test::componentes<QLabel>(*fontes, "FONSHAPE").size(), 0);
        // Any message at all fails the walk, and the first one is printed.
        QVERIFY2(resposta.messages.isEmpty(), qPrintable(resposta.messages.value(0).text));
        form.Sessao().Desconecta();
    }

    // The fields page shows a sheet per chosen table, in the order chosen; a ticked field
    // lets the wizard go on to the filters.
    void camposPorTabela_data() { passeio_data(); }

    void camposPorTabela()
    {
        QFETCH(int, servidor);
        const auto s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        auto *fontes = dynamic_cast<TPaginaNova *>(form.Pagina(TIdPagina::pgNova));
        auto *campos = dynamic_cast<TPaginaEscolheCampos *>(form.Pagina(TIdPagina::pgEscolheCampos));
        QVERIFY(fontes && campos);
        // ateCampos walks to the fields page with these sources. Its failures only return from the
        // helper, hence the currentTestFailed check.
        ateCampos(form, {QStringLiteral("Clientes (CLIENTES)"), QStringLiteral("Pedidos de Venda (PEDIDOS)")});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(ombrix::test::componente<QTabWidget>(*campos, "PageCampos")->count(), 2);
        QCOMPARE(ombrix::test::componente<QTabWidget>(*campos, "PageCampos")->tabText(0), QStringLiteral("Clientes"));
        QCOMPARE(ombrix::test::componente<QTabWidget>(*campos, "PageCampos")->tabText(1), QStringLiteral("Pedidos de Venda"));
        // Sheet 0 is the Clientes sheet; its first check box is the first field of that table.
        const auto &cli = campos->Fichas().at(0);
        QVERIFY(!cli.Caixas.isEmpty());
        QCOMPARE(cli.Caixas[0]->text(), QStringLiteral("Código do Cliente"));

        // nothing ticked: the page stays with its message
        QTest::mouseClick(ombrix::test::componente<QToolButton>(form, "tbAvancar"), Qt::LeftButton);
        // With nothing ticked, "Avançar" leaves the page where it is and produces exactly that one
        // message.
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgEscolheCampos);
        QCOMPARE(resposta.messages.size(), 1);
        QCOMPARE(resposta.messages[0].text, QStringLiteral("Escolha no mínimo um campo."));
        // Cleared so the later check for no messages only looks at what comes after.
        resposta.messages.clear();

        ombrix::test::componente<QTabWidget>(*campos, "PageCampos")->setCurrentIndex(0);
        // Ticking one field is enough for the wizard to move on to the filters.
        cli.Caixas[0]->click();
        QTest::mouseClick(ombrix::test::componente<QToolButton>(form, "tbAvancar"), Qt::LeftButton);
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgFiltros);
        QVERIFY2(resposta.messages.isEmpty(), qPrintable(resposta.messages.value(0).text));
        form.Sessao().Desconecta();
    }

    void ordemSinteseABC_data() { passeio_data(); }

    // Fields -> filters -> order -> synthesis -> ABC, and back to the filters and forward:
    // the choices made stay.
    void ordemSinteseABC()
    {
        QFETCH(int, servidor);
        const auto s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        auto *fontes = dynamic_cast<TPaginaNova *>(form.Pagina(TIdPagina::pgNova));
        auto *assistente = estacao.analise(form).Assistente;
        QVERIFY(fontes && assistente);
        // The pages' widgets, by name.
        using ombrix::test::componente;
        // The pages are taken as widgets, and their panels and editors are then found by object
        // name.
        QWidget &sintese = *form.Pagina(TIdPagina::pgGroup)->Widget(), &abc = *form.Pagina(TIdPagina::pgABC)->Widget();
        TPainelListas *ord = componente<TPainelListas>(*form.Pagina(TIdPagina::pgOrder)->Widget(), "OrdListas");
        TPainelListas *grp = componente<TPainelListas>(sintese, "GrpListas");
        TPainelListas *listasABC = componente<TPainelListas>(abc, "ABCListas");
        auto *contadores = componente<QComboBox>(sintese, "cb_Contadores");
        auto *analisarABC = componente<QComboBox>(abc, "cb_AnalisarABC");
        auto *faixaA = componente<QDoubleSpinBox>(abc, "ed_ABC_A");
        auto *ranking = componente<QSpinBox>(abc, "ed_Ranking");

        ateCampos(form, {QStringLiteral("Clientes (CLIENTES)")});
        if (QTest::currentTestFailed())
            return;
        // Ticks four Clientes fields on sheet 0, and these become the columns offered on the
        // following pages.
        marcaCampos(estacao.analise(form), 0, {"NOMCLI", "CIDADE", "UF", "LIMCRE"});
        clica(ombrix::test::componente<QToolButton>(form, "tbAvancar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgFiltros);
        clica(ombrix::test::componente<QToolButton>(form, "tbAvancar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgOrder);

        // All four ticked fields appear as origin rows. With an empty destination, "remove all" is
        // disabled.
        QCOMPARE(ord->GridOrigem->model()->rowCount(), 4);
        QVERIFY(!ord->ExcluiTodos->isEnabled());
        selecionaCampo(ord->GridOrigem, QStringLiteral("Nome do Cliente"));
        clica(ord->IncluiUm);
        QCOMPARE(ord->GridDestino->model()->rowCount(), 1);
        // A column added to the order gets "Crescente" in column 2 by default.
        QCOMPARE(ord->GridDestino->model()->index(0, 2).data().toString(), QStringLiteral("Crescente"));
        clica(ombrix::test::componente<QToolButton>(form, "tbAvancar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGroup);
        // The counters combo stays disabled until the synthesis has a grouping column.
        QVERIFY(!contadores->isEnabled());
        selecionaCampo(grp->GridOrigem, QStringLiteral("Cidade"));
        clica(grp->IncluiUm);
        QCOMPARE(grp->GridDestino->model()->rowCount(), 1);
        QVERIFY(contadores->isEnabled());
        clica(ombrix::test::componente<QToolButton>(form, "tbAvancar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgABC);
        // Only Limite de Crédito is offered as the column to analyse, with its table caption in
        // quotes.
        QCOMPARE(analisarABC->count(), 1);
        QCOMPARE(analisarABC->currentText(), QStringLiteral("\"Clientes\".Limite de Crédito"));
        // Three rows remain in the origin: the four ticked fields minus the analysed one.
        QCOMPARE(listasABC->GridOrigem->model()->rowCount(), 3);
        clica(listasABC->IncluiTodos);
        QCOMPARE(listasABC->GridDestino->model()->rowCount(), 3);
        // The default limit for class A is 70.
        QCOMPARE(faixaA->value(), 70.0);
        QVERIFY(!ranking->isEnabled());
        clica(ombrix::test::componente<QToolButton>(form, "tbAvancar"));
        // No filter was chosen: the question before the run, answered yes; then the classes
        // of every city by credit limit on the grid page.
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGrid);
        // The question is matched by its opening text; the responder answers it so the run goes
        // on.
        QVERIFY(std::any_of(resposta.messages.cbegin(), resposta.messages.cend(), [](const auto &m) {
            return m.text.startsWith(QStringLiteral("Você não escolheu nenhum filtro"));
        }));
        ombrix::dataset::Dataset &res = *estacao.analise(form).Resultado.qr_SQLGrid;
        QVERIFY(res.recordCount() > 0);
        // three classification columns: the analyser is the fourth, the share the fifth, the class the sixth
        const QString classe = form.Contexto().Prefixos.Coluna + QString::number(3 + 2);
        for (int p = 0; p < res.recordCount(); ++p)
            QVERIFY2(QStringList({"A", "B", "C"}).contains(res.value(res.rowAt(p), classe).toString()),
                     qPrintable(res.value(res.rowAt(p), classe).toString()));
        // the grid page shows those rows, dressed, with the run's count and time
        auto *grade = dynamic_cast<TPaginaGrid *>(form.Pagina(TIdPagina::pgGrid));
        QVERIFY(grade);
        QCOMPARE(grade->Modelo()->rowCount(), res.recordCount());
        // The label must start with "Selecionados", the record count and " em ", as the text it
        // shows after a run.
        QVERIFY2(grade->TextoRotulo().startsWith(QStringLiteral("Selecionados ") + QString::number(res.recordCount()) + " em "),
                 qPrintable(grade->TextoRotulo()));
        // simplified() collapses line breaks and extra spaces in the header before comparing it.
        QCOMPARE(grade->Modelo()->headerData(4, Qt::Horizontal).toString().simplified(), QStringLiteral("Participação"));
        // The ABC chart beside the grid: one series, one point per result row.
        QVERIFY(grade->GraficoABCVisivel());
        auto *graficoABC = grade->PainelGraficoABC()->findChild<TfrmGraficoABC *>(QStringLiteral("frmGraficoABC1"));
        QVERIFY(graficoABC);
        QCOMPARE(graficoABC->ChartABC->chart()->series().size(), 1);
        // Switching to a pie chart makes the single series a QPieSeries, with one slice per result
        // row.
        graficoABC->DefinaTipo(ombrix::cube::TTipoGrafico::Pizza);
        auto *setores = qobject_cast<QPieSeries *>(graficoABC->ChartABC->chart()->series().first());
        QVERIFY(setores);
        QCOMPARE(setores->count(), res.recordCount());
        // The message count is saved here; going back and starting again must not add a question.
        const qsizetype mensagens = resposta.messages.size();
        // "Voltar" from the result returns to the last wizard page, the ABC page.
        clica(ombrix::test::componente<QToolButton>(form, "tbVoltar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgABC);

        // Each further "Voltar" steps back exactly one page: synthesis, order, filters.
        for (TIdPagina atras : {TIdPagina::pgGroup, TIdPagina::pgOrder, TIdPagina::pgFiltros}) {
            clica(ombrix::test::componente<QToolButton>(form, "tbVoltar"));
            QCOMPARE(form.PaginaAtual(), atras);
        }
        clica(ombrix::test::componente<QToolButton>(form, "tbAvancar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgOrder);
        // The ordered column survives the trip; the origin now holds the three columns that were
        // not chosen.
        QCOMPARE(ord->GridDestino->model()->index(0, 1).data().toString(), QStringLiteral("Nome do Cliente"));
        QCOMPARE(ord->GridOrigem->model()->rowCount(), 3);
        // an ABC run groups by exactly the ABC columns
        QCOMPARE(grp->GridDestino->model()->rowCount(), 3);
        QCOMPARE(listasABC->GridDestino->model()->rowCount(), 3);
        // A value changed here must not survive a new query: after "Novo" it must read 70 again.
        faixaA->setValue(50);

        // a new query starts with no columns and the default options
        clica(ombrix::test::componente<QToolButton>(form, "TbIniciar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgAbreFormato);
        clica(ombrix::test::componente<QToolButton>(form, "tbNovo"));
        // A new query has no columns on either side of the order panel.
        QCOMPARE(ord->GridOrigem->model()->rowCount() + ord->GridDestino->model()->rowCount(), 0);
        QCOMPARE(faixaA->value(), 70.0);
        // going back from the result and starting anew asks nothing
        QCOMPARE(resposta.messages.size(), mensagens);
        form.Sessao().Desconecta();
    }

    void filtrosPedidos_data() { passeio_data(); }

    // The filter page of a new query on the orders: a domain filter and a date period set
    // through the sheet's widgets stay as they were when the wizard goes on and comes back.
    void filtrosPedidos()
    {
        QFETCH(int, servidor);
        const auto s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        // A fixed clock makes "Este Mês" resolve to one known month, so the saved filter text
        // below stays stable.
        resposta.clock = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        auto *fontes = dynamic_cast<TPaginaNova *>(form.Pagina(TIdPagina::pgNova));
        auto *filtros = dynamic_cast<TPaginaFiltros *>(form.Pagina(TIdPagina::pgFiltros));
        QVERIFY(fontes && filtros);
        ateCampos(form, {QStringLiteral("Pedidos de Venda (PEDIDOS)")});
        if (QTest::currentTestFailed())
            return;
        // The field page's own step is not what this walk is about.
        QVERIFY(form.MudaPagina(TIdPagina::pgFiltros));
        QCOMPARE(ombrix::test::componente<QTabWidget>(*filtros, "PageFiltros")->count(), 1);
        QCOMPARE(ombrix::test::componente<QTabWidget>(*filtros, "PageFiltros")->tabText(0), QStringLiteral("Pedidos de Venda"));
        // The page builds one sheet per source; with only Pedidos there is exactly one.
        TFichaFiltros &ficha = *filtros->findChildren<TFichaFiltros *>().first();
        // Returns the index of the filter line for a field, or -1. That index is used both in
        // Fonte().Filtros and in ficha.Linhas, so the two lists must stay in the same order.
        const auto linha = [&](const QString &NomCpo) {
            const QList<TLinhaFiltro> &f = ficha.Fonte().Filtros;
            for (int i = 0; i < f.size(); ++i)
                if (f.at(i).NomCpo == NomCpo)
                    return i;
            return -1;
        };
        const int status = linha(QStringLiteral("STATUS")), data = linha(QStringLiteral("DATPED"));
        QVERIFY(status >= 0 && data >= 0);

        // The status line's first editor is the multiple-choice combo, holding the three domain
        // values of STATUS.
        auto *situacao = qobject_cast<TComboMultiplaEscolha *>(ficha.Linhas.at(status).Editores.first());
        QCOMPARE(situacao->count(), 3);
        // Emitting activated works as a user's pick of operator 1 without a click, and that pick
        // enables the value editor.
        emit ficha.Linhas.at(status).Combo->activated(1);
        QVERIFY(situacao->isEnabled());
        // The value is chosen by its stored code through IndiceDoValor, not by its position.
        emit situacao->activated(situacao->IndiceDoValor(QStringLiteral("F")));
        emit ficha.Linhas.at(data).Combo->activated(cpEsteMes);
        const auto confere = [&] {
            // The saved text of each line must hold the chosen operator and value, with the period
            // turned into the first and last day of the clock's month.
            QCOMPARE(LinhaFiltroSalva(ficha.Fonte().Filtros.at(status)), QStringLiteral("30;PED;STATUS;1;F;"));
            QCOMPARE(LinhaFiltroSalva(ficha.Fonte().Filtros.at(data)),
                     QStringLiteral("30;PED;DATPED;6;01/03/2026;31/03/2026"));
            QCOMPARE(situacao->currentText(), QStringLiteral("Faturado"));
            QCOMPARE(ficha.Linhas.at(data).Combo->currentText(), QStringLiteral("Este Mês"));
        };
        confere();

        clica(ombrix::test::componente<QToolButton>(form, "tbAvancar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgOrder);
        clica(ombrix::test::componente<QToolButton>(form, "tbVoltar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgFiltros);
        QCOMPARE(filtros->findChildren<TFichaFiltros *>().size(), 1);
        // The same sheet object is kept after the round trip; it is not rebuilt.
        QCOMPARE(filtros->findChildren<TFichaFiltros *>().first(), &ficha);
        confere();
        // Going back to the fields and jumping straight to the filters again must still leave the
        // choices in place.
        clica(ombrix::test::componente<QToolButton>(form, "tbVoltar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgEscolheCampos);
        QVERIFY(form.MudaPagina(TIdPagina::pgFiltros));
        confere();
        QVERIFY2(resposta.messages.isEmpty(), qPrintable(resposta.messages.value(0).text));
        // Each test disconnects its session before the station goes away.
        form.Sessao().Desconecta();
    }
};

QTEST_MAIN(TstPasseioAssistente)
#include "tst_passeioassistente.moc"
