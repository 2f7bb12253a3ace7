// The cube chart's look controls, offscreen: each colour panel, image button, box and bar
// sets its option field and changes the chart at once; the settings survive saving and
// reopening the analysis; building the chart page writes its log lines and finds a
// remembered summary again as its proportion column.
#include "editions/workstation/graficocubo.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_grava.h"
#include "platform/interaction.h"
#include "tests/graficos/paginagrafico.h"

#include <QAbstractAxis>
#include <QAbstractBarSeries>
#include <QBarSet>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPieSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include "core/oxspliter.h"

#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::test;

namespace {

// Returns a reference into the chart's live configuration, so assignments through it (as in
// logEProporcao) change the settings that the next CarregaGrafico reads.
TGraficoOpcaoGerais &gerais(TGraficoCubo &g) { return g.Configuracao().Gerais; }

// Searches the chart widget's descendants by object name and yields null when no check box carries
// that name.
QCheckBox *caixa(TGraficoCubo &g, const QString &nome) { return g.findChild<QCheckBox *>(nome); }

// Reads back the colour that a wall setting gave to the axis line on one side of the chart. The
// colour panels' cases and salvaEReabre use it for the left and bottom walls.
QColor corDoEixo(QChart &c, Qt::Alignment lado)
{
    // The first axis whose alignment equals the side exactly wins; axes on other sides are
    // skipped.
    for (QAbstractAxis *a : c.axes())
        if (a->alignment() == lado)
            return a->linePen().color();
    // An invalid QColor when no axis sits on that side, which paineisDeCor rejects through
    // isValid.
    return {};
}

// A colour panel: the box that enables it, what it needs on, the field it sets (none:
// the panel keeps the colour) and the colour as the chart draws it.
struct CasoCor {
    // Used twice: as the QtTest row name and as the object name of the tool button looked up under
    // the chart.
    const char *nome;
    // Passed to SetTipo before the button is inspected. For example, the bottom wall is checked on
    // horizontal bars and the back wall on vertical lines.
    TTipoGrafico tipo;
    // An empty string means no enabling box: the panel is then hidden, not disabled, until prepara
    // runs.
    const char *caixa;
    // Puts the chart in the state where the panel becomes usable, for example palette index 10 or
    // the background box checked.
    std::function<void(TGraficoCubo &)> prepara;
    // Null for the contour panel, so paineisDeCor skips both field comparisons and relies on the
    // button's "cor" property and the drawing.
    std::function<TCorGrafico(TGraficoCubo &)> campo;
    // Reads the colour back from the QChart objects themselves, so the test proves the change
    // reached the drawing and not just the option struct.
    std::function<QColor(TGraficoCubo &)> noGrafico;
    bool exata;   // false: drawn in a shade of it (same hue)
};

// A function-local static built once on first use, so the index stored by paineisDeCor_data still
// names the same case when paineisDeCor runs.
const std::vector<CasoCor> &casosCor()
{
    static const std::vector<CasoCor> casos{
        {"pn_PaletaCor", TTipoGrafico::BarrasVerticais, "", [](TGraficoCubo &g) { g.cb_PaletaCor->setCurrentIndex(10); },
         [](TGraficoCubo &g) { return gerais(g).CorSeries; },
         [](TGraficoCubo &g) {
             // series().value(0) gives null on an empty list and qobject_cast gives null for a
             // non-bar series; either way the case returns an invalid colour.
             auto *b = qobject_cast<QAbstractBarSeries *>(g.Chart()->series().value(0));
             // Only the first bar set is read; its colour is a shade of the chosen one, which is
             // why this case is not exact.
             return b ? b->barSets().value(0)->color() : QColor();
         },
         false},
        {"SpFundoCorIni", TTipoGrafico::BarrasVerticais, "CbFundoVis", [](TGraficoCubo &g) { g.CbFundoVis->setChecked(true); },
         [](TGraficoCubo &g) { return gerais(g).CorInicial; },
         [](TGraficoCubo &g) { return g.Chart()->backgroundBrush().gradient()->stops().first().second; }, true},
        {"SpFundoCorFim", TTipoGrafico::BarrasVerticais, "CbFundoVis", [](TGraficoCubo &g) { g.CbFundoVis->setChecked(true); },
         [](TGraficoCubo &g) { return gerais(g).CorFinal; },
         [](TGraficoCubo &g) { return g.Chart()->backgroundBrush().gradient()->stops().last().second; }, true},
        {"BtParedeEsq", TTipoGrafico::BarrasVerticais, "cb_CorParedes",
         [](TGraficoCubo &g) { g.cb_CorParedes->setChecked(true); }, [](TGraficoCubo &g) { return gerais(g).ParedeEsquerda; },
         [](TGraficoCubo &g) { return corDoEixo(*g.Chart(), Qt::AlignLeft); }, true},
        {"btParedeInferior", TTipoGrafico::BarrasHorizontais, "cb_CorParedes",
         [](TGraficoCubo &g) { g.cb_CorParedes->setChecked(true); }, [](TGraficoCubo &g) { return gerais(g).ParedeInferior; },
         [](TGraficoCubo &g) { return corDoEixo(*g.Chart(), Qt::AlignBottom); }, true},
        {"btParedeFundo", TTipoGrafico::LinhasVerticais, "cb_CorParedes",
         [](TGraficoCubo &g) { g.cb_CorParedes->setChecked(true); }, [](TGraficoCubo &g) { return gerais(g).ParedeDeFundo; },
         [](TGraficoCubo &g) { return g.Chart()->plotAreaBackgroundBrush().color(); }, true},
        {"pn_CorCont", TTipoGrafico::LinhasVerticais, "cb_ContLin", [](TGraficoCubo &g) { g.cb_ContLin->setChecked(true); },
         nullptr,
         [](TGraficoCubo &g) {
             // The contour line series is found by its "contorno" dynamic property rather than by
             // position among the series.
             for (QAbstractSeries *s : g.Chart()->series())
                 if (s->property("contorno").toBool())
                     return static_cast<QLineSeries *>(s)->pen().color();
             // No flagged series yields an invalid colour, so the isValid check fails instead of
             // comparing hues of garbage.
             return QColor();
         },
         true},
    };
    return casos;
}

// Both sides of each icon comparison are rendered at the same 22x22 size, so QImage equality
// compares pixels of like-sized images.
QImage imagem(const QIcon &i) { return i.pixmap(22, 22).toImage(); }

// The image of the menu entry that sets the value.
QImage imagemDoMenu(QToolButton *b, int Valor, const std::array<TItemMenuGrafico, 4> &m4,
                    const std::array<TItemMenuGrafico, 7> &m7)
{
    // The legend button's menu uses the four-entry table; every other button is assumed to use the
    // seven-entry direction table.
    const bool legenda = b->objectName() == QLatin1String("BtLegOr");
    const int n = legenda ? 4 : 7;
    // Relies on the menu's actions being in the same order as the table, since index i into the
    // table is reused into actions().
    for (int i = 0; i < n; ++i)
        if ((legenda ? m4[size_t(i)].Valor : m7[size_t(i)].Valor) == Valor)
            return imagem(b->menu()->actions().at(i)->icon());
    // A null image when no entry carries the value, so the caller's comparison fails unless the
    // button's icon is also empty.
    return {};
}

} // namespace

// Every slot builds its own Pagina, so no chart, model or responder state carries from one slot to
// the next.
class TstControlesGrafico : public QObject {
    Q_OBJECT
private slots:
    void paineisDeCor_data();
    void paineisDeCor();
    void botoesDeImagem_data();
    void botoesDeImagem();
    void paredesAutoOcultas();
    void animacao();
    void variosSumarios();
    void logEProporcao();
    void salvaEReabre();
};

// One row per colour case, named after its panel and carrying only the index into casosCor.
void TstControlesGrafico::paineisDeCor_data()
{
    QTest::addColumn<int>("caso");
    for (size_t i = 0; i < casosCor().size(); ++i)
        QTest::newRow(casosCor()[i].nome) << int(i);
}

void TstControlesGrafico::paineisDeCor()
{
    QFETCH(int, caso);
    const CasoCor &k = casosCor()[size_t(caso)];
    // A fresh page per row, with the sales fixture and the chart tab current.
    Pagina p;
    p.g().SetTipo(k.tipo);
    // fromLatin1 because the case stores the name as a plain C string.
    auto *b = p.g().findChild<QToolButton *>(QString::fromLatin1(k.nome));
    QVERIFY(b);
    // The panel is usable only with its box checked (the palette's with "Escolher uma Cor").
    if (*k.caixa)
        QVERIFY(!b->isEnabled());
    else
        QVERIFY(!b->isVisibleTo(&p.g()));
    // After this the panel must be enabled, and the palette panel must also be visible.
    k.prepara(p.g());
    QVERIFY(b->isEnabled());
    if (!*k.caixa)
        QVERIFY(b->isVisibleTo(&p.g()));

    // The responder records each colour request and answers from colorAnswers. With nothing
    // queued, the request behaves as cancelled.
    ombrix::TestResponder r;
    // The panel's "cor" property is the colour the dialog must open with, checked against the
    // first request's initial value.
    const QColor antes = b->property("cor").value<QColor>();
    // Zero is only a placeholder when the case has no field; it is never compared then.
    const TCorGrafico campoAntes = k.campo ? k.campo(p.g()) : 0;
    // Nothing queued yet: one request is recorded, and the field must stay at its earlier value.
    b->click();   // cancelled
    QCOMPARE(r.colorRequests.size(), 1);
    QCOMPARE(r.colorRequests[0].initial, antes);
    if (k.campo)
        QCOMPARE(k.campo(p.g()), campoAntes);
    // Once answered, the field must hold CorGraficoDeRgb(0x20A040), the same red, green and blue
    // packed.
    const QColor nova(0x20, 0xA0, 0x40);
    r.colorAnswers << nova;
    b->click();
    QCOMPARE(b->property("cor").value<QColor>(), nova);
    if (k.campo)
        QCOMPARE(k.campo(p.g()), CorGraficoDeRgb(0x20A040));
    const QColor desenhada = k.noGrafico(p.g());
    QVERIFY(desenhada.isValid());
    // The hue is compared for every case, so a shaded palette colour still passes: 0x20A040 keeps
    // its hue when only lightened or darkened.
    QCOMPARE(desenhada.hsvHue(), nova.hsvHue());
    if (k.exata)
        QCOMPARE(desenhada.rgb(), nova.rgb());
}

// Each row gives a button, a number of plain clicks, a menu entry text and the option value
// expected afterwards.
void TstControlesGrafico::botoesDeImagem_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<int>("cliques");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("valor");
    // The legend starts on the right (1), the gradient left to right (2).
    QTest::newRow("legenda: um clique") << "BtLegOr" << 1 << "" << 2;
    // Clicks cycle through the four legend values from 1: 2, 3, then wrapping to 0 after three
    // clicks.
    QTest::newRow("legenda: volta à esquerda") << "BtLegOr" << 3 << "" << 0;
    // Rows with zero clicks set the value through the named menu entry instead: Esquerda gives 0
    // and Inferior gives 3.
    QTest::newRow("legenda: menu Esquerda") << "BtLegOr" << 0 << "Esquerda" << 0;
    QTest::newRow("legenda: menu Inferior") << "BtLegOr" << 0 << "Inferior" << 3;
    QTest::newRow("fundo: um clique") << "CbFundoOrientacao" << 1 << "" << 3;
    // The background starts at 2 and cycles through seven values: 3, 4, 5, 6, then 0 after five
    // clicks.
    QTest::newRow("fundo: volta ao início") << "CbFundoOrientacao" << 5 << "" << 0;
    QTest::newRow("fundo: menu De cima para baixo") << "CbFundoOrientacao" << 0 << "De cima para baixo" << 1;
    QTest::newRow("fundo: menu Do centro") << "CbFundoOrientacao" << 0 << "Do centro para as bordas" << 4;
    QTest::newRow("fundo: menu De cima para a esquerda") << "CbFundoOrientacao" << 0 << "De cima para a esquerda" << 6;
}

void TstControlesGrafico::botoesDeImagem()
{
    QFETCH(QString, botao);
    QFETCH(int, cliques);
    QFETCH(QString, menu);
    QFETCH(int, valor);
    Pagina p;
    const bool legenda = botao == QLatin1String("BtLegOr");
    auto *b = p.g().findChild<QToolButton *>(botao);
    // Both buttons must carry a drop-down menu, and each menu has its own object name.
    QVERIFY(b && b->menu());
    QCOMPARE(b->menu()->objectName(), legenda ? QStringLiteral("MenuLegenda") : QStringLiteral("MenuMarcas"));
    // The background is turned on for both rows because the direction button depends on it; the
    // legend button must already be enabled by default.
    p.g().CbFundoVis->setChecked(true);
    QVERIFY(b->isEnabled());
    for (int i = 0; i < cliques; ++i)
        b->click();
    // Triggers every action whose text equals the row's menu text.
    for (QAction *a : b->menu()->actions())
        if (a->text() == menu)
            a->trigger();
    // The option fields are quint8, so both are widened to int for the comparison.
    QCOMPARE(legenda ? int(gerais(p.g()).LegOrientacao) : int(gerais(p.g()).Direcao), valor);
    // The button shows the image of its value, the one its menu entry has.
    QCOMPARE(imagem(b->icon()), imagemDoMenu(b, valor, MenuLegendaGrafico(), MenuDirecaoFundo()));
    if (legenda) {
        // Indexed by the legend value: 0 left, 1 right, 2 top, 3 bottom. For example, Inferior
        // gives 3, which gives AlignBottom.
        static const Qt::Alignment lados[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
        QCOMPARE(p.c().legend()->alignment(), lados[valor]);
    } else {
        const QGradient *gr = p.c().backgroundBrush().gradient();
        QVERIFY(gr);
        // Only value 4, from the centre to the borders, gives a radial gradient; every other
        // direction must not.
        QCOMPARE(gr->type() == QGradient::RadialGradient, valor == 4);
        if (valor == 1) {
            // Bottom to top.
            const auto *l = static_cast<const QLinearGradient *>(gr);
            QCOMPARE(l->start(), QPointF(0, 1));
            QCOMPARE(l->finalStop(), QPointF(0, 0));
        }
    }
    // Without the legend the legend button is off; without the background the direction.
    (legenda ? p.g().ck_Legenda : p.g().CbFundoVis)->setChecked(false);
    // Switching off the box the button depends on must disable it again.
    QVERIFY(!b->isEnabled());
}

void TstControlesGrafico::paredesAutoOcultas()
{
    Pagina p;
    // The check box is reached both by its member and by its object name, and both must agree.
    QCheckBox *ocultar = p.g().cb_HideWall;
    QCOMPARE(ocultar->objectName(), QStringLiteral("cb_HideWall"));
    // Orthogonal by default: nothing turns, so nothing to hide.
    QVERIFY(!ocultar->isEnabled());
    // Perspective on makes the walls turn, which enables the hide option.
    p.g().Cb3dOrtogonal->setChecked(false);
    QVERIFY(ocultar->isEnabled());
    ocultar->setChecked(true);
    // The option lives as a dynamic property on the QChart, not in the option struct.
    QCOMPARE(p.c().property("AutoOcultarParedes").toBool(), true);
    // Not a saved setting.
    const TGraficoOpcaoGerais g = gerais(p.g());
    ocultar->setChecked(false);
    QCOMPARE(p.c().property("AutoOcultarParedes").toBool(), false);
    QCOMPARE(gerais(p.g()), g);
    // Pies have no walls, so the option is disabled again.
    p.g().SetTipo(TTipoGrafico::Pizza);
    QVERIFY(!ocultar->isEnabled());

    // The settings panel folds away behind its splitter and comes back.
    auto *divisor = p.g().findChild<ToxSplitter *>(QStringLiteral("oxSplitterGrafico"));
    QVERIFY(divisor);
    // Index 1 of the splitter is the settings side; it must contain the hide-walls box for the
    // fold test to mean anything.
    QWidget *painel = divisor->widget(1);
    QVERIFY(painel->isAncestorOf(ocultar));
    // Folding hides that side and unfolding shows it again. Visibility is judged relative to the
    // chart widget because the page is offscreen.
    divisor->Recolhe();
    QVERIFY(!painel->isVisibleTo(&p.g()));
    divisor->Expande();
    QVERIFY(painel->isVisibleTo(&p.g()));
}

void TstControlesGrafico::animacao()
{
    Pagina p;
    QGroupBox *grupo = p.g().gb_Animacao;
    // The animation group is hidden for the default bar chart and appears only for pies.
    QVERIFY(!grupo->isVisibleTo(&p.g()));
    p.g().SetTipo(TTipoGrafico::Pizza);
    QVERIFY(grupo->isVisibleTo(&p.g()));
    QVERIFY(!p.g().sb_Animacao->isEnabled());
    QCOMPARE(p.g().sb_Animacao->toolTip(), QStringLiteral("Velocidade"));
    // The donut is preset to 350 so that it visibly turns by the same amount as the pie from a
    // different start.
    p.g().Configuracao().Serie(TTipoGrafico::Rosca).Rotacao = 350;
    p.g().ch_AtvAni->setChecked(true);
    // Checking the box on the pie writes Animacao into the pie's own series options.
    QVERIFY(p.g().Configuracao().Serie(TTipoGrafico::Pizza).Animacao);
    QVERIFY(p.g().Animando());
    QVERIFY(p.g().sb_Animacao->isEnabled());
    // Manual rotation is locked while the chart turns and unlocked once it stops.
    QVERIFY(!p.g().EdSetorRotacao->isEnabled());
    p.g().sb_Animacao->setValue(4);
    // Each tick turns both the pie and the donut by the speed, past 360.
    QTRY_VERIFY(p.g().Configuracao().Serie(TTipoGrafico::Pizza).Rotacao >= 12);
    p.g().ch_AtvAni->setChecked(false);
    QVERIFY(!p.g().Animando());
    const int pizza = p.g().Configuracao().Serie(TTipoGrafico::Pizza).Rotacao;
    // The pie started at 0, so its rotation is a whole number of ticks of 4.
    QCOMPARE(pizza % 4, 0);
    // The donut moves by the same amount without wrapping: after three ticks the pie is at 12 and
    // the donut at 362.
    QCOMPARE(p.g().Configuracao().Serie(TTipoGrafico::Rosca).Rotacao, 350 + pizza);
    auto *pie = qobject_cast<QPieSeries *>(p.c().series().value(0));
    QVERIFY(pie);
    // Only the drawn start angle is wrapped into 0–359.
    QCOMPARE(pie->pieStartAngle(), qreal(pizza % 360));
    QVERIFY(p.g().EdSetorRotacao->isEnabled());
    // Other kinds do not turn.
    p.g().ch_AtvAni->setChecked(true);
    p.g().SetTipo(TTipoGrafico::BarrasVerticais);
    QVERIFY(!grupo->isVisibleTo(&p.g()));
    QVERIFY(!p.g().Animando());
    p.g().SetTipo(TTipoGrafico::Pizza);
    QVERIFY(p.g().Animando());
}

void TstControlesGrafico::variosSumarios()
{
    Pagina p;
    TSummaryInfo *s = p.pagina.Modelo().SummarySettings().Items(0);
    // Makes the count function visible, giving a second summary. SummariesChanged tells the model
    // the summary set changed.
    s->Functions[stCount].Sub[0].Visible = true;
    p.pagina.Modelo().SummariesChanged(false);
    QCheckBox *multi = p.g().ch_MultiSum;
    QCOMPARE(multi->toolTip(), QStringLiteral("Habilita a inclusão de até 5 sumários no mesmo gráfico"));
    // Regions on the rows and months on the columns: the series are the months.
    QVERIFY(!multi->isEnabled());
    TGridInfo &m = p.pagina.Modelo();
    // With the months moved to the page the series are no longer months, so several summaries can
    // be charted.
    m.MoveDimension(m.ColumnDims()[0], dgPage, 0);
    QVERIFY(multi->isEnabled());
    QVERIFY(!p.g().bt_Sumarios->isVisibleTo(&p.g()));
    QVERIFY(!p.g().lb_Sumarios->isEnabled());
    multi->setChecked(true);
    QVERIFY(gerais(p.g()).MultSumarios);
    QVERIFY(p.g().bt_Sumarios->isVisibleTo(&p.g()));
    QVERIFY(p.g().lb_Sumarios->isEnabled());
    // The selected summary is the first charted one; the button removes it.
    QCOMPARE(p.g().Configuracao().SumariosGrafico, QStringList{"VALOR;0"});
    QCOMPARE(p.g().bt_Sumarios->toolTip(), QStringLiteral("Remove da lista o sumário selecionado"));
    // Index 1 is a summary not yet in the list, so the button's tooltip switches from remove to
    // add.
    p.g().cb_Sumarios->setCurrentIndex(1);
    QCOMPARE(p.g().bt_Sumarios->toolTip(), QStringLiteral("Adiciona sumário a lista de sumários"));
    p.g().bt_Sumarios->click();
    // Each charted summary becomes one series named by its title.
    QCOMPARE(p.g().Dados().Series, (QStringList{"Soma de Valor", "Contador de Valor"}));
    TGraficoOpcaoGerais saida;
    QStringList lista;
    // ObtemConfiguracoesGerais writes the summary list in its saved form, one entry per charted
    // summary.
    p.g().Configuracao().ObtemConfiguracoesGerais(saida, lista, p.g().SumarioAtual());
    QCOMPARE(lista, (QStringList{"VALOR;0;0;", "VALOR;1;0;"}));
    // Unchecked: one summary again, the first of the list.
    multi->setChecked(false);
    QVERIFY(!gerais(p.g()).MultSumarios);
    // Unchecking clears both the stored list and the list widget, and resets the combo to its
    // first entry.
    QVERIFY(p.g().Configuracao().SumariosGrafico.isEmpty());
    QCOMPARE(p.g().lb_Sumarios->count(), 0);
    QCOMPARE(p.g().cb_Sumarios->currentIndex(), 0);
    QCOMPARE(p.g().Dados().TituloValores, QStringLiteral("Soma de Valor"));
    // Months back on the columns while several are charted: the box is left.
    multi->setChecked(true);
    p.g().cb_Sumarios->setCurrentIndex(1);
    p.g().bt_Sumarios->click();
    QCOMPARE(p.g().Configuracao().SumariosGrafico.size(), 2);
    // Months back on the columns cannot coexist with several summaries: the box is unchecked and
    // disabled, and the series become the months again.
    m.MoveDimension(m.PageDims()[0], dgCol, 0);
    QVERIFY(!multi->isChecked() && !multi->isEnabled());
    QVERIFY(!gerais(p.g()).MultSumarios);
    QCOMPARE(p.g().Dados().Series, (QStringList{"01", "02"}));
    // The pie charts one summary: no box.
    p.g().SetTipo(TTipoGrafico::Pizza);
    // Pies chart one summary only, so the box is hidden.
    QVERIFY(!multi->isVisibleTo(&p.g()));
}

void TstControlesGrafico::logEProporcao()
{
    // A query with proportion columns: the chart remembered the result column.
    Pagina p(
        [](MemoryRowSource &f) {
            // A proportion column named with the PROPOR prefix beside the value column.
            f.addColumn("REGIAO", ftString, "Região");
            f.addColumn("VALOR", ftFloat, "Valor");
            f.addColumn("PROPOR1", ftFloat, "Proporção");
            f.appendRow({"Norte", 10.0, 0.25});
            f.appendRow({"Sul", 30.0, 0.75});
        },
        [](TPivotCube &c, MemoryRowSource &f) {
            TPivotCubeOptions o;
            // The progress bar is turned off in the cube's options.
            o.ShowProgressBar = false;
            c.SetOptions(o);
            c.SetDataSet(&f);
            // The map is cleared and resynced from the data set before the fields are assigned.
            c.DimensionMap().Clear();
            c.SyncDimensionMap();
            c.SetFieldAsDimension("REGIAO", dgRow)->DisplayName = "Região";
            c.SetFieldAsSummary("VALOR")->DisplayName = "Valor";
            c.SetFieldAsSummary("PROPOR1")->DisplayName = "Proporção";
        });
    QStringList linhas;
    // The Log hook collects every line CarregaGrafico writes.
    p.g().Log = [&](const QString &l) { linhas << l; };
    struct Caso {
        QString coluna, prefixoColuna, prefixoProporcao, esperado;
    };
    // The remembered result column, the session's prefixes, the summary selected.
    const Caso casos[] = {
        {"COLUNA1", "COLUNA", "PROPOR", "PROPOR1;0"},
        {"Coluna1", "COLUNA", "PROPOR", "PROPOR1;0"},
        {"PROPOR1", "COLUNA", "PROPOR", "PROPOR1;0"},
        // Not there at all: the first summary.
        {"COLUNA7", "COLUNA", "PROPOR", "VALOR;0"},
    };
    // Expected results: the remembered COLUNA1 or Coluna1, with prefix COLUNA, selects PROPOR1,
    // and PROPOR1 itself is found directly. COLUNA7 matches no column, so the first summary,
    // VALOR;0, is selected.
    for (const Caso &k : casos) {
        // Reset before each load, so a match from the previous case cannot linger in the combo.
        p.g().cb_Sumarios->setCurrentIndex(0);
        p.g().PrefixoColuna = k.prefixoColuna;
        p.g().PrefixoProporcao = k.prefixoProporcao;
        gerais(p.g()).SumarioColuna = k.coluna;
        gerais(p.g()).SumarioFuncao = 0;
        // Cleared each pass, so the comparison after the loop sees only the last load's lines.
        linhas.clear();
        p.g().CarregaGrafico();
        QCOMPARE(p.g().SumarioAtual(), k.esperado);
    }
    // One load writes these six lines in this order; the check runs after the last case, where no
    // summary matched.
    QCOMPARE(linhas, (QStringList{"CarregaGrafico - Inicio", "CarregaGrafico - Carregando combo de sumarios",
                                  "CarregaGrafico - Excluindo sumarios que nao estao mais no cubo",
                                  "CarregaGrafico - Execute CarregueVetorDados",
                                  "CarregaGrafico - Execute CbTipoGraficoChange", "CarregaGrafico - Fim"}));
}

void TstControlesGrafico::salvaEReabre()
{
    Pagina p;
    TGridInfo &m = p.pagina.Modelo();
    TSummaryInfo *s = m.SummarySettings().Items(0);
    s->Functions[stCount].Sub[0].Visible = true;
    m.SummariesChanged(false);
    // The months are moved to the page before the look is set, because multiple summaries need
    // them off the columns.
    m.MoveDimension(m.ColumnDims()[0], dgPage, 0);
    TGraficoCubo &g = p.g();
    ombrix::TestResponder r;
    // The look, set through the controls.
    g.ck_Legenda->setChecked(true);
    for (QAction *a : g.BtLegOr->menu()->actions())
        if (a->text() == QLatin1String("Inferior"))
            a->trigger();
    g.CbFundoVis->setChecked(true);
    for (QAction *a : g.CbFundoOrientacao->menu()->actions())
        if (a->text() == QLatin1String("De baixo para a esquerda"))
            a->trigger();
    // Answered in click order: initial background 112233, back wall 445566, bottom wall 778899,
    // left wall AABBCC, palette 0080FF.
    r.colorAnswers << QColor(0x11, 0x22, 0x33) << QColor(0x44, 0x55, 0x66) << QColor(0x77, 0x88, 0x99)
                   << QColor(0xAA, 0xBB, 0xCC) << QColor(0x00, 0x80, 0xFF);
    g.SpFundoCorIni->click();
    g.cb_CorParedes->setChecked(true);
    g.btParedeFundo->click();
    g.btParedeInferior->click();
    g.BtParedeEsq->click();
    // Palette index 10 reveals the palette colour panel before it is clicked.
    g.cb_PaletaCor->setCurrentIndex(10);
    g.pn_PaletaCor->click();
    g.ch_MultiSum->setChecked(true);
    g.cb_Sumarios->setCurrentIndex(1);
    g.bt_Sumarios->click();
    // A copy of the configuration, so the reset below cannot change what is compared later.
    const TConfiguracaoGraficoCubo salva = g.Configuracao();

    TDocumentoAnalise doc = NovaAnalise(TEdicaoFormato::Lumera);
    GraveGraficoCubo(g.Configuracao(), doc, g.SumarioAtual());
    TDocumentoAnalise lido;
    QString mensagem;
    // The analysis is written to XML text and parsed again, so the check covers the file format,
    // not just the in-memory document.
    QCOMPARE(LeiaAnaliseXml(EscrevaAnaliseXml(doc), {}, lido, &mensagem), ResultadoAnalise::Ok);

    // Another look in between, then the analysis opened again.
    g.Configuracao() = TConfiguracaoGraficoCubo();
    // Defaults are pushed into the controls first, so the later checks cannot pass on leftover
    // control state.
    g.AtualizePanel();
    LeiaGraficoCubo(g.Configuracao(), lido);
    g.CarregaGrafico();
    const TGraficoOpcaoGerais &a = gerais(g);
    const TGraficoOpcaoGerais &b = salva.Gerais;
    // Inferior gives legend value 3, and "De baixo para a esquerda" gives direction value 5.
    QCOMPARE(a.LegOrientacao, quint8(3));
    QCOMPARE(a.Direcao, quint8(5));
    QCOMPARE(a.CorInicial, b.CorInicial);
    QCOMPARE(a.ParedeDeFundo, b.ParedeDeFundo);
    QCOMPARE(a.ParedeInferior, b.ParedeInferior);
    // The palette colour is the fifth answer, 0x0080FF.
    QCOMPARE(a.CorSeries, CorGraficoDeRgb(0x0080FF));
    QVERIFY(a.UsaCorParede && a.Fundo && a.MultSumarios);
    // The left wall is the chart's own: it is not taken from the analysis.
    QCOMPARE(a.ParedeEsquerda, CorAmarelaGrafico);
    // The list of charted summaries round-trips unchanged.
    QCOMPARE(g.Configuracao().SumariosGrafico, salva.SumariosGrafico);
    // The controls and the chart show it again.
    QVERIFY(g.ch_MultiSum->isChecked());
    QCOMPARE(g.lb_Sumarios->count(), 2);
    QCOMPARE(imagem(g.BtLegOr->icon()), imagemDoMenu(g.BtLegOr, 3, MenuLegendaGrafico(), MenuDirecaoFundo()));
    QCOMPARE(imagem(g.CbFundoOrientacao->icon()),
             imagemDoMenu(g.CbFundoOrientacao, 5, MenuLegendaGrafico(), MenuDirecaoFundo()));
    QCOMPARE(g.SpFundoCorIni->property("cor").value<QColor>(), QColor(0x11, 0x22, 0x33));
    QCOMPARE(g.btParedeFundo->property("cor").value<QColor>(), QColor(0x44, 0x55, 0x66));
    QVERIFY(g.pn_PaletaCor->isVisibleTo(&g));
    QCOMPARE(p.c().legend()->alignment(), Qt::AlignBottom);
    QCOMPARE(p.c().plotAreaBackgroundBrush().color(), QColor(0x44, 0x55, 0x66));
    // The bottom axis takes the third answer, given to the bottom wall.
    QCOMPARE(corDoEixo(p.c(), Qt::AlignBottom), QColor(0x77, 0x88, 0x99));
    QCOMPARE(p.g().Dados().Series, (QStringList{"Soma de Valor", "Contador de Valor"}));

    // "Múltiplos sumários" unchecked: back to one summary, the first of the list.
    g.cb_Sumarios->setCurrentIndex(1);
    // Combo index 1 is chosen first, to show that unchecking resets it to the first summary.
    g.ch_MultiSum->setChecked(false);
    QCOMPARE(g.cb_Sumarios->currentIndex(), 0);
    QCOMPARE(g.lb_Sumarios->count(), 0);
    QCOMPARE(p.g().Dados().TituloValores, QStringLiteral("Soma de Valor"));
}

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstControlesGrafico)
#include "tst_controlesgrafico.moc"
