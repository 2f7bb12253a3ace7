// The grid page over a fixture result: the dressing reaches the grid (titles of several
// lines, footer totals, frozen columns, zebra and property colours), the model stays
// consistent under QAbstractItemModelTester while the page sorts and filters, the title
// menu drives the sort levels and their images, and the two record filters combine.
#include "core/qvufnger_alteracoes.h"
#include "core/qvufnger_tipos.h"
#include "output/qvfgrid.h"
#include "output/qvfpaginas_saida.h"
#include "tests/common/componentes.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace ombrix::dataset;
using ombrix::test::componente;

namespace {

// The analysis' rules as the page asks them: record 0 of COLUNA1 in blue, every record
// but "Norte" has a rule, and a cell's explanation names it.
class RegrasDeTeste : public TRegrasGrid
{
public:
    void EstiloCelula(const Dataset &, int linha, int campo, CellStyle &s) override
    {
        if (linha == 0 && campo == 0)
            s.foreground = Qt::blue;
    }
    QString Explicacao(const Dataset &d, int linha, int campo) override
    {
        return QStringLiteral("%1/%2").arg(d.text(linha, 0)).arg(campo);
    }
    bool RegistroComRegra(const Dataset &d, int linha) override { return d.text(linha, 0) != QLatin1String("Norte"); }
};

// A search form that confirms at once: values from 30, EXPRES1 = 1 over the calculated
// columns, "Centro" rejected by an evaluation error.
class BuscaDeTeste : public TBuscaFiltroGrid
{
public:
    QString Titulo, Compilada, Descricao = QStringLiteral("Valor >= 30");
    int Execucoes = 0, Liberados = 0;
    bool Resta = true;

    void DefinaTitulo(const QString &t) override { Titulo = t; }
    bool ExecuteFiltroConsulta() override { return ++Execucoes, true; }
    QString ObtemFiltro() override { return QStringLiteral("COLUNA2 >= 30"); }
    QString ObtemExpressaoFiltro() override { return QStringLiteral("[EXPRES1] = 1"); }
    QString DescricaoBusca() override { return Descricao; }
    bool RefacaFiltro() override { return Resta; }
    bool CompilaFiltroVirtual(const QString &e) override { return Compilada = e, true; }
    bool AvaliaFiltroVirtual(const Dataset &d, int linha, QString *erro) override
    {
        if (d.text(linha, 0) == QLatin1String("Centro"))
            *erro = QStringLiteral("divisão por zero");
        return d.asFloat(linha, 2) == 1;
    }
    void LiberaFiltroVirtual() override { ++Liberados; }
};

} // namespace

class TestGridPagina : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_propriedades.Colunas.Clear(); m_propriedades.Consulta = TPropriedadesConsulta(); }
    void vestimenta();
    void larguraPeloConteudo();
    void ordemPeloMenu();
    void filtros();
    void registroDeVolta();
    void avisosDaPagina();

private:
    std::unique_ptr<Dataset> m_d;
    TPropriedadesResultado m_propriedades;
};

void TestGridPagina::init()
{
    m_d = std::make_unique<Dataset>();
    Dataset &m_dados = *m_d;
    m_dados.addField(Field(QStringLiteral("COLUNA1"), FieldKind::String, 20));
    m_dados.addField(Field(QStringLiteral("COLUNA2"), FieldKind::Float));
    m_dados.addField(Field(QStringLiteral("EXPRES1"), FieldKind::Float));
    const char *regioes[] = {"Norte", "Sul", "Leste", "Oeste", "Centro", "Sul"};
    for (int i = 0; i < 6; ++i)
        m_dados.appendRow({QString::fromLatin1(regioes[i]), 10.0 * (i + 1), i % 2});
    m_dados.addAggregate(QStringLiteral("Agg_COLUNA2"), QStringLiteral("SUM(COLUNA2)"));
    m_dados.open();

    auto *c1 = m_propriedades.Colunas.Novo(QStringLiteral("COLUNA1"));
    c1->PP_NOMUSU = QStringLiteral("Região~Venda");
    c1->PP_VISIVEL = QStringLiteral("S");
    c1->PP_NEGRITO = QStringLiteral("T");
    c1->PP_CORFON = 0x0000ff;  // red
    c1->PP_CORFUNNULL = true;
    auto *c2 = m_propriedades.Colunas.Novo(QStringLiteral("COLUNA2"));
    c2->PP_NOMUSU = QStringLiteral("Valor");
    c2->PP_TOTAL = QStringLiteral("S");
    c2->MASCARA = QStringLiteral("#,##0.00");
    auto *e1 = m_propriedades.Colunas.Novo(QStringLiteral("EXPRES1"));
    e1->PP_NOMUSU = QStringLiteral("Meta");
    e1->PP_TOTAL = QStringLiteral("S");
    e1->MASCARA = QStringLiteral("#0");
    m_propriedades.Consulta.QTDCOLUNASCONGELADAS = 1;
    m_propriedades.Consulta.ZEBRADO = true;
    m_propriedades.Consulta.CORZEBRADO = 0x00ff00;
    m_propriedades.Consulta.TITULO = QStringLiteral("Vendas por região");
}

void TestGridPagina::vestimenta()
{
    Dataset &m_dados = *m_d;
    TPaginaGrid pagina(&m_dados, &m_propriedades);
    QAbstractItemModelTester tester(pagina.Modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    pagina.resize(700, 400);
    pagina.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pagina));
    pagina.Entra(TIdPagina::pgGroup);

    TGrid *g = componente<TGrid>(pagina, "Grid");
    QCOMPARE(g->Cabecalho()->TextoSecao(0), QStringLiteral("Região\nVenda"));
    QCOMPARE(g->Cabecalho()->Linhas(), 2);
    QCOMPARE(componente<QLabel>(pagina, "lb_Titulo")->text(), QStringLiteral("Vendas por região"));
    QCOMPARE(g->Congeladas(), 1);
    QVERIFY(g->VisaoCongelada()->isVisible());
    QVERIFY(g->VisaoCongelada()->isColumnHidden(1));
    QVERIFY(g->RodapeVisivel());
    QCOMPARE(g->TextoRodape(1), QStringLiteral("210,00"));
    QCOMPARE(g->TextoRodape(2), QStringLiteral("Não Calculado"));
    pagina.MnTotaisColVirtualClick(true);
    QCOMPARE(g->TextoRodape(2), QStringLiteral("3"));
    // The footer is seen: a row of its own under the rows, inside the grid, above the
    // scroll bar, whatever the table view did to its margins since.
    const auto rodapeVisto = [g] {
        const QWidget *rodape = g->findChild<QWidget *>(QStringLiteral("RodapeGrid"));
        QVERIFY(rodape && rodape->isVisible());
        QVERIFY(rodape->height() > 0);
        QVERIFY2(rodape->geometry().top() > g->viewport()->geometry().bottom(),
                 qPrintable(QStringLiteral("rodapé em %1, linhas até %2").arg(rodape->geometry().top())
                                .arg(g->viewport()->geometry().bottom())));
        QVERIFY2(g->rect().contains(rodape->geometry()),
                 qPrintable(QStringLiteral("rodapé %1,%2 %3x%4 na grade %5x%6, barra %7")
                                .arg(rodape->x()).arg(rodape->y()).arg(rodape->width()).arg(rodape->height())
                                .arg(g->width()).arg(g->height()).arg(g->horizontalScrollBar()->geometry().top())));
        if (g->horizontalScrollBar()->isVisible())
            QVERIFY2(rodape->geometry().bottom() < g->horizontalScrollBar()->mapTo(g, QPoint(0, 0)).y(),
                     qPrintable(QStringLiteral("rodapé %1..%2, barra %3").arg(rodape->y()).arg(rodape->geometry().bottom())
                                    .arg(g->horizontalScrollBar()->mapTo(g, QPoint(0, 0)).y())));
    };
    rodapeVisto();
    g->horizontalHeader()->resizeSection(1, 400);  // a scroll bar comes, the headers lay out again
    pagina.resize(500, 300);
    QTest::qWait(50);
    QVERIFY(g->horizontalScrollBar()->isVisible());
    rodapeVisto();

    // Zebra on records 2, 4, 6; the property colour and font of COLUNA1.
    QAbstractItemModel *m = pagina.Modelo();
    QCOMPARE(m->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));
    QVERIFY(!m->index(0, 1).data(Qt::BackgroundRole).value<QColor>().isValid());
    QCOMPARE(m->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    QVERIFY(m->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    // The title of COLUNA1 is written in its font colour; the others in the header's own.
    auto tituloVermelho = [g](int secao) {
        TCabecalhoGrid *c = g->Cabecalho();
        const QImage img =
            c->grab(QRect(c->sectionViewportPosition(secao), 0, c->sectionSize(secao), c->height())).toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor p = img.pixelColor(x, y);
                if (p.red() > 200 && p.green() < 60 && p.blue() < 60)
                    return true;
            }
        return false;
    };
    QVERIFY(tituloVermelho(0));
    QVERIFY(!tituloVermelho(1));
    // Rules paint over the properties.
    pagina.DefinaRegras(std::make_unique<RegrasDeTeste>());
    pagina.RedesenheGrid();
    QCOMPARE(m->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));

    // Ctrl+F on the page: a new dynamic filter from the search form.
    auto *busca = new BuscaDeTeste;
    pagina.DefinaBusca(std::unique_ptr<TBuscaFiltroGrid>(busca));
    g->setFocus();
    QTest::keySequence(g, QKeySequence::Find);
    QCOMPARE(busca->Execucoes, 1);
    QCOMPARE(busca->Titulo, QStringLiteral("OMBRIX BI: Filtro dinâmico da consulta"));
    QVERIFY(pagina.FiltroGrid().Dinamico);
}

// A column without a width of its own shows its title lines and its values in full; a
// width the user gave stays.
void TestGridPagina::larguraPeloConteudo()
{
    Dataset ds;
    Field data(QStringLiteral("COLUNA1"), FieldKind::String, 4);
    data.displayWidth = 4;
    ds.addField(data);
    Field limite(QStringLiteral("COLUNA2"), FieldKind::String, 4);
    limite.displayWidth = 4;
    ds.addField(limite);
    // A decimal with no width at all, as a package may bring it, and a long title.
    Field valor(QStringLiteral("COLUNA3"), FieldKind::FMTBcd, 15, 2);
    valor.displayLabel = QStringLiteral("Limite de Crédito Aprovado pela Gerência");
    ds.addField(valor);
    ds.appendRow({QStringLiteral("12/05/2024 10:30"), QStringLiteral("x"), QStringLiteral("1.00")});
    ds.open();
    m_propriedades.Colunas.Clear();
    m_propriedades.Colunas.Novo(QStringLiteral("COLUNA1"))->PP_NOMUSU = QStringLiteral("Data do Pedido~(Entrega)");
    TPropriedadesColuna *l = m_propriedades.Colunas.Novo(QStringLiteral("COLUNA2"));
    l->PP_NOMUSU = QStringLiteral("Limite de Crédito");
    l->PP_LARGURA = 4;
    l->PP_INDCOL = 1;
    TPaginaGrid pagina(&ds, &m_propriedades);
    pagina.resize(700, 400);
    pagina.show();
    pagina.TrataColunas();
    TGrid *g = componente<TGrid>(pagina, "Grid");
    const QFontMetrics titulo(g->Cabecalho()->font());
    QVERIFY(g->columnWidth(0) >= titulo.horizontalAdvance(QStringLiteral("Data do Pedido")));
    QVERIFY(g->columnWidth(0) >= g->fontMetrics().horizontalAdvance(QStringLiteral("12/05/2024 10:30")));
    QCOMPARE(g->columnWidth(1), g->PixelsDeCaracteres(4));
    QVERIFY(g->columnWidth(2) >= titulo.horizontalAdvance(QStringLiteral("Limite de Crédito Aprovado pela Gerência")));
}

void TestGridPagina::ordemPeloMenu()
{
    Dataset &m_dados = *m_d;
    TPaginaGrid pagina(&m_dados, &m_propriedades);
    QAbstractItemModelTester tester(pagina.Modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    pagina.TrataColunas();
    QMenu *menu = componente<QMenu>(pagina, "pm_Ordem");
    TGrid *grade = componente<TGrid>(pagina, "Grid");
    auto nomes = [menu] {
        QStringList l;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                l << a->text();
        return l;
    };
    auto primeira = [&m_dados] { return m_dados.text(m_dados.rowAt(0), 0); };

    pagina.GridTitleButtonClick(1, false);
    QCOMPARE(nomes(), (QStringList{"         Ordenação", "Incluir como Crescente", "Incluir como Decrescente"}));
    menu->findChild<QAction *>(QStringLiteral("COLUNA2_DescrGrid"))->trigger();
    QCOMPARE(primeira(), QStringLiteral("Sul"));  // 60
    QCOMPARE(m_dados.indexName(), QStringLiteral("D2"));
    pagina.GridTitleButtonClick(0, false);
    menu->findChild<QAction *>(QStringLiteral("COLUNA1_CrescGrid"))->trigger();
    pagina.GridTitleButtonClick(0, false);
    QCOMPARE(nomes(), (QStringList{"         Ordenação", "Alternar para Descrescente", "Remover \"Região Venda\"",
                                   "Limpar Ordenação", "Valor - Descr.", "Região Venda - Cresc."}));
    pagina.ExecuteItemOrdem(QStringLiteral("COLUNA2_RemoverOrdGrid"));
    QCOMPARE(m_propriedades.Colunas.Find("COLUNA1")->PP_ORDERBY, QStringLiteral("C1"));
    QCOMPARE(primeira(), QStringLiteral("Centro"));
    QVERIFY(!grade->Cabecalho()->ImagemSecao(0).isNull());
    QVERIFY(grade->Cabecalho()->ImagemSecao(1).isNull());

    // A virtual column offers no sort.
    menu->clear();
    pagina.GridTitleButtonClick(2, false);
    QVERIFY(menu->actions().isEmpty());

    pagina.ExecuteItemOrdem(QStringLiteral("COLUNA1_LimparOrdGrid"));
    QCOMPARE(primeira(), QStringLiteral("Norte"));
    QVERIFY(grade->Cabecalho()->ImagemSecao(0).isNull());
}

void TestGridPagina::filtros()
{
    Dataset &m_dados = *m_d;
    TPaginaGrid pagina(&m_dados, &m_propriedades);
    QAbstractItemModelTester tester(pagina.Modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    pagina.TrataColunas();
    pagina.DefinaDescricaoFiltros(QStringLiteral("Filtros da consulta"));
    pagina.DefinaRegras(std::make_unique<RegrasDeTeste>());
    auto *busca = new BuscaDeTeste;
    pagina.DefinaBusca(std::unique_ptr<TBuscaFiltroGrid>(busca));
    auto *regras = componente<QToolButton>(pagina, "bt_FiltroRegras");
    auto *novo = componente<QToolButton>(pagina, "bt_FiltroConsultaGrid");
    auto *aplicar = componente<QToolButton>(pagina, "bt_AplicarFiltro");
    auto *rotulo = componente<QLabel>(pagina, "LabelGrid");
    auto *memo = componente<QPlainTextEdit>(pagina, "me_Filtros");
    TGrid *grade = componente<TGrid>(pagina, "Grid");

    regras->setEnabled(true);
    regras->click();
    QVERIFY(pagina.FiltroGrid().SoRegras);
    QCOMPARE(m_dados.recordCount(), 5);
    const QString rodapeAntes = grade->TextoRodape(1);
    QCOMPARE(rodapeAntes, QStringLiteral("210,00"));  // the rules filter leaves the totals

    // Dynamic filter: values 30..60, EXPRES1 = 1 (rows 4 and 6), "Centro" rejected by its error.
    novo->click();
    QVERIFY(aplicar->isChecked());
    QCOMPARE(busca->Compilada, QStringLiteral("[EXPRES1] = 1"));
    QCOMPARE(m_dados.recordCount(), 2);
    QCOMPARE(rotulo->text(), QStringLiteral("Selecionados 2 registro(s)"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("Valor >= 30"));
    QCOMPARE(grade->TextoRodape(1), QStringLiteral("100,00"));
    QCOMPARE(aplicar->toolTip(), QStringLiteral("Desativar o Filtro"));

    // Off again: the rules filter stays.
    aplicar->click();
    QVERIFY(!pagina.FiltroGrid().Dinamico);
    QCOMPARE(busca->Liberados, 1);
    QCOMPARE(m_dados.recordCount(), 5);
    QCOMPARE(rotulo->text(), QStringLiteral("Selecionados 5 registro(s)"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("Filtros da consulta"));
    QCOMPARE(aplicar->toolTip(), QStringLiteral("Ativar o Filtro"));

    // The result's columns changed: the filter made again replaces the one applied, memo
    // included; when nothing is left of it, the filter goes off.
    pagina.RefacaFiltroDinamico();
    QVERIFY(!aplicar->isChecked());  // a filter switched off stays off
    novo->click();
    busca->Descricao = QStringLiteral("Valor >= 40");
    pagina.RefacaFiltroDinamico();
    QVERIFY(aplicar->isChecked());
    QCOMPARE(memo->toPlainText(), QStringLiteral("Valor >= 40"));
    busca->Resta = false;
    pagina.RefacaFiltroDinamico();
    QVERIFY(!aplicar->isChecked());
    QVERIFY(!pagina.FiltroGrid().Dinamico);
    QCOMPARE(m_dados.recordCount(), 5);
    QCOMPARE(memo->toPlainText(), QStringLiteral("Filtros da consulta"));

    regras->click();
    QVERIFY(!pagina.FiltroGrid().SoRegras);
    QCOMPARE(m_dados.recordCount(), 6);

    pagina.DefinaTextoSelecionados(QStringLiteral("Selecionados 6 em 00:00:01"));
    QCOMPARE(rotulo->text(), QStringLiteral("Selecionados 6 em 00:00:01"));
}

void TestGridPagina::registroDeVolta()
{
    Dataset &m_dados = *m_d;
    TPaginaGrid pagina(&m_dados, &m_propriedades);
    pagina.TrataColunas();
    TGrid *grade = componente<TGrid>(pagina, "Grid");
    grade->setColumnWidth(1, grade->PixelsDeCaracteres(17));
    m_propriedades.Colunas.Find("COLUNA2")->NUMDEC = 2; // a money column of the dictionary
    pagina.AtualizarPropriedadeConsultaMemoria();
    const TPropriedadesColuna *c2 = m_propriedades.Colunas.Find("COLUNA2");
    QCOMPARE(c2->PP_LARGURA, 17);
    QCOMPARE(c2->PP_INDCOL, 1);
    // Defaults for an entry without loaded properties.
    QCOMPARE(c2->PP_ALINHA, QStringLiteral("D"));
    QCOMPARE(c2->PP_TOTAL, QStringLiteral("S"));
    QCOMPARE(c2->PP_VISIVEL, QStringLiteral("S"));
    QVERIFY(c2->PP_CORFONNULL && c2->PP_CORFUNNULL);
    QCOMPARE(c2->PP_ITALICO, QStringLiteral("F"));
    // ... with the decimals it shows, so that the properties window ("P") and the saved
    // analysis keep its money mask.
    QCOMPARE(c2->PP_NUMDEC, 2);
    // An entry with properties keeps them.
    QCOMPARE(m_propriedades.Colunas.Find("COLUNA1")->PP_NEGRITO, QStringLiteral("T"));

    pagina.LimpePropriedadesColuna();
    QCOMPARE(m_propriedades.Colunas.Count(), 0);
    QVERIFY(!componente<QToolButton>(pagina, "bt_FiltroRegras")->isEnabled());
    // The grid keeps working without a registry.
    pagina.TrataColunas();
    QVERIFY(!grade->RodapeVisivel());
}

// What the page tells the rest of the workstation: the editors and the listing asked for,
// and the explanation of the current cell's rules for the status bar.
void TestGridPagina::avisosDaPagina()
{
    Dataset &m_dados = *m_d;
    TPaginaGrid pagina(&m_dados, &m_propriedades);
    pagina.TrataColunas();
    QSignalSpy propriedades(&pagina, &TPaginaGrid::PropriedadesPedidas);
    QSignalSpy virtuais(&pagina, &TPaginaGrid::ColunasVirtuaisPedidas);
    QSignalSpy status(&pagina, &TPaginaGrid::MensagemStatus);
    componente<QToolButton>(pagina, "bt_PropriedadeColuna")->click();
    QCOMPARE(propriedades.size(), 1);
    // the grid's widths reached the registry before the editor opens
    QCOMPARE(m_propriedades.Colunas.Find("COLUNA2")->PP_INDCOL, 1);
    componente<QToolButton>(pagina, "bt_ColunaVirtual")->click();
    QCOMPARE(virtuais.size(), 1);

    // Without anyone to print, "Imprimir" is not the page's.
    QVERIFY(!pagina.TrataAcao(TAcaoPagina::Imprimir));
    int impressoes = 0;
    QObject::connect(&pagina, &TPaginaGrid::ImpressaoPedida, &pagina, [&impressoes] { ++impressoes; });
    QVERIFY(pagina.TrataAcao(TAcaoPagina::Imprimir));
    QCOMPARE(impressoes, 1);

    // The current cell: its rules' explanation (none without rules).
    TGrid *grade = componente<TGrid>(pagina, "Grid");
    status.clear();
    grade->setCurrentIndex(pagina.Modelo()->index(1, 0));
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.last().at(0).toString(), QString());
    pagina.DefinaRegras(std::make_unique<RegrasDeTeste>());
    grade->setCurrentIndex(pagina.Modelo()->index(2, 0));
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("Leste/0"));
    QCOMPARE(pagina.TextoStatus(), QStringLiteral("Leste/0"));
    // The result dressed anew (another analysis run): no cell is current, and the
    // explanation of the cell before leaves the status bar.
    pagina.TrataColunas();
    QCOMPARE(pagina.TextoStatus(), QString());
    QCOMPARE(status.last().at(0).toString(), QString());
}

QTEST_MAIN(TestGridPagina)
#include "tst_grid_pagina.moc"
