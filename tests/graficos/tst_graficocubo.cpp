// The cube chart on the cube page, offscreen: the series and categories of every kind
// read back from the chart model, the look applied from the records, and bad input (no
// summary, negative pie values, too many categories, a saved look with unknown values).
#include "tests/graficos/paginagrafico.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPercentBarSeries>
#include <QPieSeries>
#include <QScatterSeries>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <QDir>
#include <QSet>
#include <QAbstractBarSeries>
#include <QValueAxis>

#include "cube/qvfrotulosgrafico.h"

using namespace ombrix::cube;
using namespace ombrix::cube::test;

namespace {

// Returns the count of the first QBarCategoryAxis among the chart's axes, or -1 when no axis is of
// that class, so a chart without a category axis fails the comparison instead of crashing.
int categoriasDoEixo(QChart &c)
{
    for (QAbstractAxis *a : c.axes())
        if (auto *b = qobject_cast<QBarCategoryAxis *>(a))
            return int(b->count());
    return -1;
}

} // namespace

// Each slot is a Qt Test case that builds its own Pagina; a slot ending in _data feeds the slot of
// the same name, which runs once per row.
class TstGraficoCubo : public QObject {
    Q_OBJECT
private slots:
    void tipos_data();
    void tipos();
    void disposicaoDasBarras();
    void colunaDaPizza();
    void variosSumarios();
    void segueOPivo();
    void aparencia();
    void semSumario();
    void pizzaNegativa();
    void zerosComoNulos();
    void muitasCategorias();
    void aparenciaSalvaRuim();
    void padraoMantemTemaETitulos();
    void imagem();
    void numerosNoFormatoDoPrograma();
    void dezSeries_data();
    void dezSeries();
    void rotulosComAMascara_data();
    void rotulosComAMascara();
};

// Each row gives the chart kind, the class name every series must have, the series count and the
// category count; pie kinds chart one month column, so one series with a slice per region, while
// lines and areas give one series per month.
void TstGraficoCubo::tipos_data()
{
    QTest::addColumn<TTipoGrafico>("tipo");
    QTest::addColumn<QString>("classe");
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("categorias");   // axis categories, or pie slices
    QTest::newRow("pizza") << TTipoGrafico::Pizza << "QPieSeries" << 1 << 3;
    QTest::newRow("barras verticais") << TTipoGrafico::BarrasVerticais << "QBarSeries" << 1 << 3;
    QTest::newRow("barras horizontais") << TTipoGrafico::BarrasHorizontais << "QHorizontalBarSeries" << 1 << 3;
    QTest::newRow("linhas verticais") << TTipoGrafico::LinhasVerticais << "QLineSeries" << 2 << 3;
    QTest::newRow("linhas horizontais") << TTipoGrafico::LinhasHorizontais << "QLineSeries" << 2 << 3;
    QTest::newRow("areas verticais") << TTipoGrafico::AreasVerticais << "QAreaSeries" << 2 << 3;
    QTest::newRow("areas horizontais") << TTipoGrafico::AreasHorizontais << "QAreaSeries" << 2 << 3;
    QTest::newRow("rosca") << TTipoGrafico::Rosca << "QPieSeries" << 1 << 3;
    QTest::newRow("bolhas") << TTipoGrafico::Bolhas << "QScatterSeries" << 3 << 3;   // one series per bubble size
    QTest::newRow("pontos") << TTipoGrafico::Pontos << "QScatterSeries" << 1 << 3;
}

void TstGraficoCubo::tipos()
{
    QFETCH(TTipoGrafico, tipo);
    QFETCH(QString, classe);
    QFETCH(int, series);
    QFETCH(int, categorias);
    Pagina p;
    p.g().SetTipo(tipo);
    QCOMPARE(p.g().Tipo(), tipo);
    // The combo index is the enum value minus one, which holds only while the combo lists the
    // kinds in enum order.
    QCOMPARE(p.g().CbTipoGrafico->currentIndex(), int(tipo) - 1);
    // Regions are the categories, the months the series.
    QCOMPARE(p.g().Dados().Categorias, (QStringList{"Norte", "Sul", "Leste"}));
    QCOMPARE(p.g().Dados().Series, (QStringList{"01", "02"}));
    // QCOMPARE returns from the test on failure, so ss[0] below is reached only when the count
    // matched, and every row expects at least one series.
    const QList<QAbstractSeries *> ss = p.c().series();
    QCOMPARE(ss.size(), series);
    for (QAbstractSeries *s : ss)
        QCOMPARE(QString::fromLatin1(s->metaObject()->className()), classe);
    // Pie kinds: the slice count stands for the categories, the donut is told apart only by a hole
    // size above zero, and the sum is month 01's column, 15 + 3 + 1 = 19.
    if (auto *pie = qobject_cast<QPieSeries *>(ss[0])) {
        QCOMPARE(int(pie->count()), categorias);
        QCOMPARE(pie->holeSize() > 0, tipo == TTipoGrafico::Rosca);
        QCOMPARE(pie->sum(), 15.0 + 3.0 + 1.0);   // month 01
    } else {
        // Other kinds must show the regions on a category axis; bar kinds also hold one bar set
        // per month, the second set's first value being Norte in month 02, 7 + 2 = 9.
        QCOMPARE(categoriasDoEixo(p.c()), categorias);
        if (auto *b = qobject_cast<QAbstractBarSeries *>(ss[0])) {
            QCOMPARE(int(b->count()), 2);
            QCOMPARE(b->barSets()[1]->at(0), 7.0 + 2.0);   // Norte, month 02
        }
        // Scatter points are summed over all series because bubbles spread the three regions over
        // three series, while points keep them in one series; either way the total is 3.
        int pontos = 0;
        for (QAbstractSeries *s : ss)
            if (auto *sc = qobject_cast<QScatterSeries *>(s))
                pontos += int(sc->count());
        if (qobject_cast<QScatterSeries *>(ss[0]))
            QCOMPARE(pontos, categorias);
    }
    // A clean chart leaves Aviso empty; the later tests fill it with the no-summary,
    // negative-value and dropped-category warnings.
    QVERIFY(p.g().Aviso().isEmpty());
}

// Combo index 2 is written to the bar record's DisposicaoBar and gives stacked bars after
// CarregaChart, index 3 percent bars; value(0) yields null on an empty series list, so the cast
// fails the check rather than crashing.
void TstGraficoCubo::disposicaoDasBarras()
{
    Pagina p;
    p.g().SetTipo(TTipoGrafico::BarrasVerticais);
    p.g().cmbarDisposicao->setCurrentIndex(2);
    QCOMPARE(p.g().Configuracao().Serie(TTipoGrafico::BarrasVerticais).DisposicaoBar, 2);
    p.g().CarregaChart();
    QVERIFY(qobject_cast<QStackedBarSeries *>(p.c().series().value(0)));
    p.g().cmbarDisposicao->setCurrentIndex(3);
    p.g().CarregaChart();
    QVERIFY(qobject_cast<QPercentBarSeries *>(p.c().series().value(0)));
}

void TstGraficoCubo::colunaDaPizza()
{
    Pagina p;
    p.g().SetTipo(TTipoGrafico::Pizza);
    QVERIFY(p.g().cb_ColunaGraficoSetor->isVisibleTo(&p.g()));
    // No CarregaChart call follows, so changing the column combo redraws the pie by itself; column
    // 1 is month 02, 9 + 4 + 8 = 21.
    p.g().cb_ColunaGraficoSetor->setCurrentIndex(1);
    QCOMPARE(p.g().Configuracao().Serie(TTipoGrafico::Pizza).Coluna, 1);
    auto *pie = qobject_cast<QPieSeries *>(p.c().series().value(0));
    QVERIFY(pie);
    QCOMPARE(pie->sum(), 9.0 + 4.0 + 8.0);   // month 02
    // A saved column beyond the series charts the first one.
    p.g().Configuracao().Serie(TTipoGrafico::Pizza).Coluna = 9;
    // Coluna 9 is past the two month columns, so the pie falls back to column 0 and sums month 01,
    // 19.
    p.g().CarregaChart();
    pie = qobject_cast<QPieSeries *>(p.c().series().value(0));
    QCOMPARE(pie->sum(), 19.0);
}

void TstGraficoCubo::variosSumarios()
{
    Pagina p;
    // Turning on the count and sub-function 4 of the sum, besides the visible sum, gives three
    // combo entries; the model is told of the change before the chart reloads its summary list.
    TSummaryInfo *s = p.pagina.Modelo().SummarySettings().Items(0);
    s->Functions[stCount].Sub[0].Visible = true;
    s->Functions[stSum].Sub[4].Visible = true;
    p.pagina.Modelo().SummariesChanged(false);
    p.g().CarregaGrafico();
    QCOMPARE(p.g().cb_Sumarios->count(), 3);
    // Item data is "field;function", with ";%col" added for the percent sub-function, as item 1
    // shows.
    QCOMPARE(p.g().cb_Sumarios->itemData(0).toString(), QStringLiteral("VALOR;0"));
    QCOMPARE(p.g().cb_Sumarios->itemText(1), QStringLiteral("% de Valor"));
    QCOMPARE(p.g().cb_Sumarios->itemData(1).toString(), QStringLiteral("VALOR;0;%col"));
    QCOMPARE(p.g().cb_Sumarios->itemText(2), QStringLiteral("Contador de Valor"));
    // Several summaries are the series: the months leave the columns for the page area.
    TGridInfo &m = p.pagina.Modelo();
    m.MoveDimension(m.ColumnDims()[0], dgPage, 0);
    p.g().SetTipo(TTipoGrafico::LinhasVerticais);
    // AdicionaSumario returns true for each accepted summary; once several are in the list
    // MultSumarios is set and each summary becomes a series.
    for (int i = 0; i < 3; ++i) {
        p.g().cb_Sumarios->setCurrentIndex(i);
        QVERIFY(p.g().AdicionaSumario());
    }
    QCOMPARE(p.g().lb_Sumarios->count(), 3);
    QVERIFY(p.g().Configuracao().Gerais.MultSumarios);
    QCOMPARE(p.c().series().size(), 3);
    QCOMPARE(p.g().Dados().Series, (QStringList{"Soma de Valor", "% de Valor", "Contador de Valor"}));
    // Norte has 4 sales over both months.
    QCOMPARE(p.g().Dados().Valores[0][2], 4.0);

    // On vertical bars a summary of style "Linha Horizontal" is a line on a right axis.
    p.g().RemoveSumario(2);
    p.g().cb_Sumarios->setCurrentIndex(2);
    p.g().cb_EstiloSum->setCurrentText(QStringLiteral("Linha Horizontal"));
    QVERIFY(p.g().AdicionaSumario());
    p.g().SetTipo(TTipoGrafico::BarrasVerticais);
    QCOMPARE(p.c().series().size(), 2);
    QLineSeries *linha = nullptr;
    QAbstractBarSeries *barras = nullptr;
    for (QAbstractSeries *s : p.c().series()) {
        linha = linha ? linha : qobject_cast<QLineSeries *>(s);
        barras = barras ? barras : qobject_cast<QAbstractBarSeries *>(s);
    }
    QVERIFY(linha && barras);
    QCOMPARE(linha->name(), QStringLiteral("Contador de Valor"));
    QCOMPARE(linha->attachedAxes().size(), 2);
    QCOMPARE(linha->attachedAxes()[1]->alignment(), Qt::AlignRight);
    QCOMPARE(barras->count(), 2);

    // The sixth summary is refused with the warning.
    QStringList avisos;
    // Avisa is swapped for a lambda that records "title|message", so the refusal is checked
    // without a dialog.
    p.g().Avisa = [&](const QString &t, const QString &m) { avisos << t + QLatin1Char('|') + m; };
    // The list held three summaries; dropping one and appending three leaves five, the limit, so
    // the next add is refused.
    p.g().Configuracao().SumariosGrafico.removeAt(0);
    p.g().Configuracao().SumariosGrafico << "A;0" << "B;0" << "C;0";
    p.g().cb_Sumarios->setCurrentIndex(0);
    QVERIFY(!p.g().AdicionaSumario());
    QCOMPARE(avisos, QStringList{"Aviso|Limite máximo de 5 sumários"});
}

void TstGraficoCubo::segueOPivo()
{
    Pagina p;
    p.g().SetTipo(TTipoGrafico::BarrasVerticais);
    QCOMPARE(categoriasDoEixo(p.c()), 3);
    // Products to the columns area: the regions stay, the products become the series.
    TGridInfo &m = p.pagina.Modelo();
    // Dados is read right after MoveDimension with no reload call, so the chart follows changes to
    // the pivot model on its own.
    m.MoveDimension(m.RowDims()[1], dgCol, 0);
    QCOMPARE(p.g().Dados().Series, (QStringList{"A", "B", "C"}));
    // No rows: the column members become the categories of one series.
    m.MoveDimension(m.RowDims()[0], dgPage, 0);
    QCOMPARE(p.g().Dados().Categorias, (QStringList{"A", "B", "C"}));
    QVERIFY(p.g().Dados().Series.isEmpty());
    QCOMPARE(categoriasDoEixo(p.c()), 3);
}

void TstGraficoCubo::aparencia()
{
    Pagina p;
    TGraficoOpcaoGerais g = TGraficoOpcaoGerais::PadraoCubo();
    // The title holds "<b>" and the chart shows it escaped as "&lt;b&gt;", so markup in a title is
    // displayed as text.
    g.Titulo = QStringLiteral("Vendas <b>"); 
    g.UsaLegenda = false;
    // As the checks below show, LegOrientacao 3 maps to bottom alignment and Theme 6 to the
    // BlueCerulean theme.
    g.LegOrientacao = 3;
    g.ExcluirGrade = true;
    g.Theme = 6;
    g.View3D = true;   // kept, drawn flat
    // The record is loaded with an empty summary list, then AtualizePanel and CarregaChart apply
    // it to the controls and the chart.
    p.g().Configuracao().CarregaConfiguracoesGerais(g, {});
    p.g().AtualizePanel();
    p.g().CarregaChart();
    QCOMPARE(p.c().title(), QStringLiteral("Vendas &lt;b&gt;"));
    QVERIFY(!p.c().legend()->isVisible());
    QCOMPARE(p.c().legend()->alignment(), Qt::AlignBottom);
    QCOMPARE(p.c().theme(), QChart::ChartThemeBlueCerulean);
    for (QAbstractAxis *a : p.c().axes())
        QVERIFY(!a->isGridLineVisible());
    QVERIFY(p.g().ck_View3D->isChecked());
    // Controls set the records: the donut hole is kept in 1 to 99; unchecking the
    // background sets the direction 2.
    p.g().SetTipo(TTipoGrafico::Rosca);
    // Values outside 1 to 99 are clamped before they reach the record: 150 becomes 99 and -5
    // becomes 1.
    p.g().ed_RoscaPer->setValue(150);
    QCOMPARE(p.g().Configuracao().Serie(TTipoGrafico::Rosca).Percentual, 99);
    p.g().ed_RoscaPer->setValue(-5);
    QCOMPARE(p.g().Configuracao().Serie(TTipoGrafico::Rosca).Percentual, 1);
    p.g().CbFundoVis->setChecked(true);
    // With the background on, menu action 5 stores direction 6; unchecking the background then
    // forces direction 2.
    p.g().CbFundoOrientacao->menu()->actions().at(5)->trigger();
    QCOMPARE(p.g().Configuracao().Gerais.Direcao, 6);
    p.g().CbFundoVis->setChecked(false);
    QCOMPARE(p.g().Configuracao().Gerais.Direcao, 2);
    // On the pie page a gradient clears the common background, and the reverse.
    p.g().SetTipo(TTipoGrafico::Pizza);
    // Both boxes are found by object name, so renaming them in the form breaks this test.
    auto *fundo = p.g().findChild<QCheckBox *>(QStringLiteral("CbSetorCorFundo"));
    auto *grad = p.g().findChild<QCheckBox *>(QStringLiteral("cb_SetorGra"));
    QVERIFY(fundo && grad);
    // The gradient and the common background exclude each other: checking the gradient clears the
    // other box and FundoComum, and checking the background again clears Gradiente.
    fundo->setChecked(true);
    grad->setChecked(true);
    QVERIFY(!fundo->isChecked());
    QVERIFY(p.g().Configuracao().Serie(TTipoGrafico::Pizza).Gradiente);
    QVERIFY(!p.g().Configuracao().Serie(TTipoGrafico::Pizza).FundoComum);
    fundo->setChecked(true);
    QVERIFY(!p.g().Configuracao().Serie(TTipoGrafico::Pizza).Gradiente);
    // "Asterisco" is style 6 and shows again as "Asterisco".
    p.g().SetTipo(TTipoGrafico::Pontos);
    p.g().cb_EstPonto->setCurrentText(QStringLiteral("Asterisco"));
    QCOMPARE(p.g().Configuracao().Serie(TTipoGrafico::Pontos).EstiloPonto, 6);
    // Switching away and back reloads the point style combo from the record, so the text makes the
    // round trip through the number 6.
    p.g().SetTipo(TTipoGrafico::Pizza);
    p.g().SetTipo(TTipoGrafico::Pontos);
    QCOMPARE(p.g().cb_EstPonto->currentText(), QStringLiteral("Asterisco"));
}

void TstGraficoCubo::semSumario()
{
    Pagina p;
    TSummaryInfo *s = p.pagina.Modelo().SummarySettings().Items(0);
    // Hiding the only summary leaves nothing to chart: no series and a "Nenhum sumário" warning.
    s->SetVisible(false);
    p.pagina.Modelo().SummariesChanged(false);
    p.g().CarregaGrafico();
    QVERIFY(p.c().series().isEmpty());
    QVERIFY(p.g().Aviso().contains(QStringLiteral("Nenhum sumário")));
}

void TstGraficoCubo::pizzaNegativa()
{
    // One extra row puts -6 for Oeste in month 01, the column the pie charts.
    Pagina p([](MemoryRowSource &f) {
        preencheVendas(f);
        f.appendRow({"Oeste", "A", "01", -6.0});
    });
    p.g().SetTipo(TTipoGrafico::Pizza);
    auto *pie = qobject_cast<QPieSeries *>(p.c().series().value(0));
    QVERIFY(pie);
    // The pie keeps its three slices, leaving out Oeste's negative value, and reports the one
    // value in the warning; the bars show Oeste as a fourth category with no warning.
    QCOMPARE(int(pie->count()), 3);
    QVERIFY(p.g().Aviso().contains(QStringLiteral("1 valores negativos")));
    // The bars show it.
    p.g().SetTipo(TTipoGrafico::BarrasVerticais);
    QCOMPARE(categoriasDoEixo(p.c()), 4);
    QVERIFY(p.g().Aviso().isEmpty());
}

void TstGraficoCubo::zerosComoNulos()
{
    // A zero for Oeste in month 01 makes it a fourth point on the first line.
    Pagina p([](MemoryRowSource &f) {
        preencheVendas(f);
        f.appendRow({"Oeste", "A", "01", 0.0});
    });
    p.g().SetTipo(TTipoGrafico::LinhasVerticais);
    // The first series is read afresh on each call, so it sees the chart after the checkbox has
    // redrawn it.
    auto pontos = [&] { return int(qobject_cast<QLineSeries *>(p.c().series().value(0))->count()); };
    QCOMPARE(pontos(), 4);
    // Checking the box sets ExcluirNulo and redraws: the zero point goes, 4 to 3, but Oeste keeps
    // its place on the axis.
    p.g().ck_ExcluirZero->setChecked(true);
    QVERIFY(p.g().Configuracao().Gerais.ExcluirNulo);
    // A gap in the line, not a missing category.
    QCOMPARE(pontos(), 3);
    QCOMPARE(categoriasDoEixo(p.c()), 4);
}

void TstGraficoCubo::muitasCategorias()
{
    Pagina p([](MemoryRowSource &f) {
        f.addColumn("REGIAO", ftString, "Região");
        f.addColumn("PRODUTO", ftString, "Produto");
        f.addColumn("MES", ftString, "Mês");
        f.addColumn("VALOR", ftFloat, "Valor");
        // Each row is its own region, zero-padded to six digits (42 becomes "R000042"), giving
        // 100000 categories in one month.
        for (int i = 0; i < 100000; ++i)
            f.appendRow({QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')), "A", "01", double(i)});
    });
    // Only LimiteCategoriasGrafico categories are kept and charted; the warning's 95000 is 100000
    // minus a limit of 5000.
    QCOMPARE(p.g().Dados().Categorias.size(), LimiteCategoriasGrafico);
    auto *b = qobject_cast<QAbstractBarSeries *>(p.c().series().value(0));
    QVERIFY(b);
    QCOMPARE(int(b->barSets()[0]->count()), LimiteCategoriasGrafico);
    QVERIFY(p.g().Aviso().contains(QStringLiteral("95000 ficaram de fora")));
}

void TstGraficoCubo::aparenciaSalvaRuim()
{
    TConfiguracaoGraficoCubo c;
    TGraficoOpcaoSerie s;
    // LeiaValores returns "KEY=value" for each pair it does not take, here LARGURA with a
    // non-number and the unknown BRILHO; TIPO 42 is read, and CarregaConfiguracoes then rejects it
    // and keeps BarrasVerticais.
    const QStringList lidos = s.LeiaValores({{"TIPO", "42"}, {"LARGURA", "x"}, {"BRILHO", "3"}});
    QCOMPARE(lidos, (QStringList{"LARGURA=x", "BRILHO=3"}));
    QCOMPARE(c.CarregaConfiguracoes(s), QStringList{"TIPO=42"});
    QCOMPARE(c.Tipo, TTipoGrafico::BarrasVerticais);
    // A valid record for horizontal bars: Largura 300 is reported and replaced by 70, while
    // DisposicaoBar 2 is kept and the kind is taken.
    TGraficoOpcaoSerie b = TGraficoOpcaoSerie::PadraoCubo(TTipoGrafico::BarrasHorizontais);
    b.Largura = 300;
    b.DisposicaoBar = 2;
    QCOMPARE(c.CarregaConfiguracoes(b), QStringList{"LARGURA=300"});
    QCOMPARE(c.Tipo, TTipoGrafico::BarrasHorizontais);
    QCOMPARE(c.Serie(TTipoGrafico::BarrasHorizontais).Largura, 70);
    QCOMPARE(c.Serie(TTipoGrafico::BarrasHorizontais).DisposicaoBar, 2);
    TGraficoOpcaoGerais g = c.Gerais;
    // Dimensao 0 is reported and becomes 15; ParedeEsquerda 0x123456 becomes CorAmarelaGrafico
    // without being reported.
    g.Dimensao = 0;
    g.ParedeEsquerda = 0x123456;
    // "PEDI.VALOR;10;0;%col" is stored without its third part, and ";0;0", with no field, is
    // reported as a SUMARIO entry.
    QCOMPARE(c.CarregaConfiguracoesGerais(g, {"PEDI.VALOR;10;0;%col", ";0;0"}),
             (QStringList{"DIMENSAO=0", "SUMARIO=;0;0"}));
    QCOMPARE(c.Gerais.Dimensao, 15);
    QCOMPARE(c.Gerais.ParedeEsquerda, CorAmarelaGrafico);
    QCOMPARE(c.SumariosGrafico, QStringList{"PEDI.VALOR;10;%col"});
    // Handed out again: the function 10 and the sub-function survive.
    TGraficoOpcaoGerais saida;
    saida.ParedeEsquerda = 0x654321;
    QStringList multi;
    // With MultSumarios on, the summary goes out again in the four-part form, and the output's
    // ParedeEsquerda keeps 0x654321 rather than taking the record's colour.
    c.ObtemConfiguracoesGerais(saida, multi, {});
    QCOMPARE(multi, QStringList{"PEDI.VALOR;10;0;%col"});
    QCOMPARE(saida.ParedeEsquerda, 0x654321);
    // With MultSumarios off and no current summary SumarioColuna becomes "Erro_Interno"; given
    // "PEDI.VALOR;10", the function 10 is read from the second part.
    c.Gerais.MultSumarios = false;
    c.ObtemConfiguracoesGerais(saida, multi, {});
    QCOMPARE(saida.SumarioColuna, QStringLiteral("Erro_Interno"));
    c.ObtemConfiguracoesGerais(saida, multi, QStringLiteral("PEDI.VALOR;10"));
    QCOMPARE(saida.SumarioFuncao, 10);

    // On the page: an unknown theme number still draws.
    Pagina p;
    // Theme 99 matches no theme, yet the chart still draws its one series.
    p.g().Configuracao().Gerais.Theme = 99;
    p.g().AtualizePanel();
    p.g().CarregaChart();
    QCOMPARE(p.c().series().size(), 1);
}

void TstGraficoCubo::padraoMantemTemaETitulos()
{
    Pagina p;
    TConfiguracaoGraficoCubo &c = p.g().Configuracao();
    c.Gerais.Theme = 4;
    c.Gerais.PaletaCores = 3;
    c.Gerais.Titulo = QStringLiteral("T");
    c.Gerais.ExcluirNulo = true;
    c.Gerais.LegLargura = 70;
    c.Serie(TTipoGrafico::BarrasVerticais).Largura = 20;
    c.Serie(TTipoGrafico::Pizza).Animacao = true;
    // The default button resets the records but keeps theme, palette, title, ExcluirNulo and the
    // pie's Animacao; LegLargura goes back to 25 and the bar Largura to 70.
    p.g().BtConfigPadraoClick();
    QCOMPARE(c.Gerais.Theme, 4);
    QCOMPARE(c.Gerais.PaletaCores, 3);
    QCOMPARE(c.Gerais.Titulo, QStringLiteral("T"));
    QVERIFY(c.Gerais.ExcluirNulo);
    QCOMPARE(c.Gerais.LegLargura, 25);
    QCOMPARE(c.Serie(TTipoGrafico::BarrasVerticais).Largura, 70);
    QVERIFY(c.Serie(TTipoGrafico::Pizza).Animacao);
}

void TstGraficoCubo::imagem()
{
    Pagina p;
    // The picture is taken before the optional loop, which changes the chart kind.
    const QImage img = p.g().Imagem(QSize(640, 400));
    // For a look at it: OMBRIX_GRAFICO_PNG=<folder> saves one picture per kind there.
    if (const QString pasta = qEnvironmentVariable("OMBRIX_GRAFICO_PNG"); !pasta.isEmpty())
        for (const TTipoGraficoInfo &t : TiposGrafico()) {
            p.g().SetTipo(t.Tipo);
            p.g().Imagem(QSize(640, 400)).save(QStringLiteral("%1/grafico-%2.png").arg(pasta).arg(int(t.Tipo)));
        }
    QCOMPARE(img.size(), QSize(640, 400));
    // Something besides the white background was drawn, and the chart is still shown.
    bool desenhou = false;
    // Every fourth pixel in both directions is sampled, 160 by 100 for 640 by 400, stopping at the
    // first pixel that is not white.
    for (int y = 0; y < img.height() && !desenhou; y += 4)
        for (int x = 0; x < img.width() && !desenhou; x += 4)
            desenhou = img.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(desenhou);
    // After rendering, the chart still holds its series and a scene.
    QCOMPARE(p.c().series().size(), 1);
    QVERIFY(p.c().scene());
}

void TstGraficoCubo::numerosNoFormatoDoPrograma()
{
    // The axis labels and the marks follow the program's locale (as the grid does), not the
    // machine's, also when the program sets its locale after the page was made.
    const QLocale antes;
    Pagina p;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The locale is set after the page exists, and CarregaGrafico must pick it up for the chart.
    p.g().CarregaGrafico();
    QVERIFY(p.c().localizeNumbers());
    QCOMPARE(p.c().locale(), QLocale(QLocale::Portuguese, QLocale::Brazil));
    QLocale::setDefault(antes);
}

// Ten months as ten series: each its own colour (in every palette), areas that let the
// ones behind show, and the value axis with the decimals of the summary's mask.
void TstGraficoCubo::dezSeries_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("paleta");
    QTest::newRow("linhas, paleta do tema") << int(TTipoGrafico::LinhasVerticais) << 0;
    QTest::newRow("áreas, paleta do tema") << int(TTipoGrafico::AreasVerticais) << 0;
    QTest::newRow("barras, paleta Excel") << int(TTipoGrafico::BarrasVerticais) << 1;
}

void TstGraficoCubo::dezSeries()
{
    QFETCH(int, tipo);
    QFETCH(int, paleta);
    // Three regions by ten months, values 1.25 * (r + 1) + m / 10; R0 in month 01 is 1.25 + 0.1 =
    // 1.35, so two decimals are needed.
    Pagina p([](MemoryRowSource &f) {
        f.addColumn("REGIAO", ftString, "Região");
        f.addColumn("PRODUTO", ftString, "Produto");
        f.addColumn("MES", ftString, "Mês");
        f.addColumn("VALOR", ftFloat, "Valor");
        for (int r = 0; r < 3; ++r)
            for (int m = 1; m <= 10; ++m)
                f.appendRow({QStringLiteral("R%1").arg(r), "A", QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')),
                             1.25 * (r + 1) + m / 10.0});
    });
    // The mask goes on every function and sub-function, so whichever summary is charted has two
    // decimals.
    for (auto &f : p.pagina.Modelo().SummarySettings().Items(0)->Functions)
        for (auto &sub : f.Sub)
            sub.FormatString = QStringLiteral("###,###,##0.00");
    p.g().Configuracao().Gerais.PaletaCores = paleta;
    p.g().Configuracao().Gerais.UsaMarca = true;
    p.g().SetTipo(TTipoGrafico(tipo));
    p.g().CarregaGrafico();
    QSet<QRgb> cores;
    int series = 0;
    // Bar kinds are counted per bar set, areas and lines per series; ten months must give ten
    // series in ten distinct colours.
    for (QAbstractSeries *s : p.c().series()) {
        if (auto *b = qobject_cast<QAbstractBarSeries *>(s)) {
            for (QBarSet *set : b->barSets())
                cores.insert(set->color().rgb()), ++series;
        } else if (auto *a = qobject_cast<QAreaSeries *>(s)) {
            cores.insert(a->brush().color().rgb());
            ++series;
            // An alpha below 0.9 lets the areas drawn first show through the ones drawn over them.
            QVERIFY2(a->brush().color().alphaF() < 0.9, "an area hides the ones behind it");
        } else if (auto *l = qobject_cast<QLineSeries *>(s)) {
            cores.insert(l->color().rgb());
            ++series;
        }
    }
    QCOMPARE(series, 10);
    QCOMPARE(int(cores.size()), 10);
    QValueAxis *eixo = nullptr;
    // The last QValueAxis found is kept; its format "%.2f" follows the two decimals of the mask.
    for (QAbstractAxis *a : p.c().axes())
        if (auto *v = qobject_cast<QValueAxis *>(a))
            eixo = v;
    QVERIFY(eixo);
    QCOMPARE(eixo->labelFormat(), QStringLiteral("%.2f"));
    // OMBRIX_PNG_DIR=folder keeps a picture of each case for a human look.
    if (const QString pasta = qEnvironmentVariable("OMBRIX_PNG_DIR"); !pasta.isEmpty())
        p.g().Imagem(QSize(900, 500)).save(QDir(pasta).filePath(QStringLiteral("dezseries_%1_%2.png").arg(tipo).arg(paleta)));
}

// The value labels: every value charted gets one, written with the mask of its summary
// (no rounding to six digits), drawn outside the bars; a missing month is no zero point.
void TstGraficoCubo::rotulosComAMascara_data()
{
    QTest::addColumn<TTipoGrafico>("tipo");
    QTest::addColumn<int>("pontosMes01");  // points of the first series (-1: not a line or area)
    QTest::newRow("barras verticais") << TTipoGrafico::BarrasVerticais << -1;
    QTest::newRow("barras horizontais") << TTipoGrafico::BarrasHorizontais << -1;
    QTest::newRow("linhas") << TTipoGrafico::LinhasVerticais << 3;
    QTest::newRow("areas") << TTipoGrafico::AreasVerticais << 3;
    QTest::newRow("pontos") << TTipoGrafico::Pontos << -1;
}

void TstGraficoCubo::rotulosComAMascara()
{
    QFETCH(TTipoGrafico, tipo);
    QFETCH(int, pontosMes01);
    // Oeste sold only in month 02.
    Pagina p([](MemoryRowSource &f) {
        preencheVendas(f);
        // Oeste sells only in month 02, 47876.69; the label keeps all digits, where six
        // significant digits would give 47876.7.
        f.appendRow({"Oeste", "A", "02", 47876.69});
    });
    TSummaryInfo *s = p.pagina.Modelo().SummarySettings().Items(0);
    for (auto &f : s->Functions)
        for (auto &sub : f.Sub)
            sub.FormatString = QStringLiteral("###,###,##0.00");
    p.g().Configuracao().Gerais.UsaMarca = true;
    p.g().SetTipo(tipo);
    p.g().CarregaGrafico();
    const TRotulosGrafico *r = p.g().Rotulos();
    QVERIFY(r && r->isVisible());
    QStringList textos;
    for (const auto &l : r->Rotulos())
        textos << l.Texto;
    // Points chart one series, month 01: Norte 15, Sul 3, Leste 1, and no label for Oeste.
    if (tipo == TTipoGrafico::Pontos) {
        // one series: the first month's, where Oeste has no value
        QCOMPARE(textos, (QStringList{"15,00", "3,00", "1,00"}));
    } else {
        QVERIFY2(textos.contains(QStringLiteral("47.876,69")), qPrintable(textos.join(u'|')));
        QVERIFY2(textos.contains(QStringLiteral("15,00")), qPrintable(textos.join(u'|')));  // Norte, month 01
        // Three regions in two months plus Oeste's month 02 make 7 labels.
        QCOMPARE(textos.size(), 7);  // the values the pivot has, and no label for Oeste's month 01
    }
    // For lines and areas the first series, month 01, has only three points; an area's points are
    // read from its upper line, and none may sit at x 3, the fourth category.
    if (pontosMes01 >= 0) {
        QAbstractSeries *primeira = p.c().series().value(0);
        const auto *linha = qobject_cast<QLineSeries *>(primeira);
        if (auto *a = qobject_cast<QAreaSeries *>(primeira))
            linha = a->upperSeries();
        QVERIFY(linha);
        QCOMPARE(int(linha->count()), pontosMes01);
        for (const QPointF &pt : linha->points())
            QVERIFY(pt.x() != 3);  // Oeste
    }
    // Drawn where they go: no two labels on each other.
    p.pagina.show();
    QCoreApplication::processEvents();
    std::vector<QRectF> caixas;
    for (const QRectF &c : r->Posicoes())
        if (!c.isEmpty())
            caixas.push_back(c);
    QVERIFY(!caixas.empty());
    for (size_t a = 0; a < caixas.size(); ++a)
        for (size_t b = a + 1; b < caixas.size(); ++b)
            QVERIFY(!caixas[a].intersects(caixas[b]));
}

QTEST_MAIN(TstGraficoCubo)
#include "tst_graficocubo.moc"
