// The ABC chart frame offscreen: one point per result row for each kind (read back from
// the chart's series and axes), the value caption on the value axis, a pie that leaves
// out negative values and says so, the defaults and the rules for saved records, and
// the settings through a saved analysis and back.
#include "core/oxspliter.h"
#include "cube/qvfgraficoabc.h"
#include "cube/qvfrotulosgrafico.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_grava.h"
#include "platform/dataset/dataset.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineSeries>
#include <QPieSeries>
#include <QValueAxis>
#include <QScrollArea>
#include <QChartView>
#include <QFontMetricsF>
#include <QtTest>
#include <algorithm>

using namespace ombrix::dataset;

using namespace ombrix::cube;

namespace {

// Builds three fields and opens the set: COLUNA0 (text, width 20) holds the name, COLUNA1 holds
// ten times the value, and PROPOR1 holds the value as given. For example, {"Norte", 50} becomes
// the row Norte, 500, 50. Tests that chart PROPOR1 therefore see the numbers passed in, and tests
// that chart COLUNA1 see them multiplied by ten.
void preenche(Dataset &ds, const QList<std::pair<QString, double>> &linhas)
{
    ds.addField(Field(QStringLiteral("COLUNA0"), FieldKind::String, 20));
    ds.addField(Field(QStringLiteral("COLUNA1"), FieldKind::Float));
    ds.addField(Field(QStringLiteral("PROPOR1"), FieldKind::Float));
    for (const auto &[r, v] : linhas)
        ds.appendRow({r, v * 10, v});
    ds.open();
}

// Series options with SemOpcoes set, so the frame uses its defaults whatever the other fields hold
// (padroesEMarcador checks this for the general options).
TGraficoOpcaoSerie semOpcoes()
{
    TGraficoOpcaoSerie s;
    s.SemOpcoes = true;
    return s;
}

// Left or right picks the chart's vertical axes and any other alignment picks the horizontal ones;
// it returns the first axis of that orientation, or null when there is none, without telling left
// from right.
QAbstractAxis *eixo(QChart *c, Qt::Alignment a)
{
    const auto l = c->axes(a == Qt::AlignLeft || a == Qt::AlignRight ? Qt::Vertical : Qt::Horizontal);
    return l.isEmpty() ? nullptr : l.first();
}

} // namespace

class TestGraficoABC : public QObject
{
    Q_OBJECT
private slots:
    void tipos_data();
    void tipos();
    void setoresComNegativos();
    void padroesEMarcador();
    void gravaERestaura();
    void rotulosComAMascara();
    void rotulosLongosEPainel();
    void rotulosAfinados_data();
    void rotulosAfinados();
};

void TestGraficoABC::tipos_data()
{
    QTest::addColumn<TTipoGrafico>("tipo");
    QTest::addColumn<QString>("classe");
    // A pie has no axes, so tipos checks only its slices for this row and returns early.
    QTest::newRow("setores") << TTipoGrafico::Pizza << "QPieSeries";
    // Each bar in its own colour: one stacked set per bar.
    QTest::newRow("barras verticais") << TTipoGrafico::BarrasVerticais << "QStackedBarSeries";
    QTest::newRow("barras horizontais") << TTipoGrafico::BarrasHorizontais << "QHorizontalStackedBarSeries";
    QTest::newRow("linhas") << TTipoGrafico::LinhasVerticais << "QLineSeries";
    QTest::newRow("area") << TTipoGrafico::AreasVerticais << "QAreaSeries";
}

// Four rows whose PROPOR1 values are 50, 30, 15 and 5, charted in each kind from tipos_data.
void TestGraficoABC::tipos()
{
    QFETCH(TTipoGrafico, tipo);
    QFETCH(QString, classe);
    Dataset ds;
    preenche(ds, {{"Norte", 50}, {"Sul", 30}, {"Leste", 15}, {"Oeste", 5}});
    TfrmGraficoABC f;
    f.resize(800, 500);
    f.show();
    TGraficoOpcaoGerais g;
    g.SemOpcoes = true;
    // Arguments in order: data, category field, general options, series options, chart title,
    // value caption and the value column. PROPOR1 is used here, so the points equal the numbers
    // given to preenche.
    f.PrepareGrafico(&ds, "COLUNA0", g, semOpcoes(), "Vendas - Curva ABC", "Participação", "PROPOR1");
    f.DefinaTipo(tipo);
    QCOMPARE(f.Tipo(), tipo);
    // The settings panel folds away behind its splitter.
    auto *divisor = f.findChild<ToxSplitter *>(QStringLiteral("oxSplitter1"));
    // The splitter's second widget is the settings panel; collapsing and expanding it must hide
    // and show just that widget.
    QVERIFY(divisor && divisor->widget(1)->objectName() == QLatin1String("ScrollBox"));
    divisor->Recolhe();
    // isVisibleTo checks visibility relative to the frame, so the result does not depend on the
    // window system.
    QVERIFY(!divisor->widget(1)->isVisibleTo(&f));
    divisor->Expande();
    QVERIFY(divisor->widget(1)->isVisibleTo(&f));
    // The pie's slices take the chart palette: shades of one colour, paler first.
    if (auto *pizza = qobject_cast<QPieSeries *>(f.ChartABC->chart()->series().value(0))) {
        QList<int> saturacoes;
        for (QPieSlice *s : pizza->slices())
            saturacoes << s->color().hsvSaturation();
        QCOMPARE(saturacoes.size(), 4);
        QVERIFY(std::is_sorted(saturacoes.begin(), saturacoes.end()) && saturacoes.first() < saturacoes.last());
        QCOMPARE(pizza->slices().last()->color(), QColor(255, 0, 0));
    }
    QChart *c = f.ChartABC->chart();
    QCOMPARE(c->series().size(), 1);
    QAbstractSeries *s = c->series().first();
    // OMBRIX_PNG_DIR=folder keeps a picture of each kind for a human look.
    if (const QString pasta = qEnvironmentVariable("OMBRIX_PNG_DIR"); !pasta.isEmpty()) {
        // Lets pending layout and paint events run so the saved picture shows the finished chart.
        QCoreApplication::processEvents();
        f.grab().save(QDir(pasta).filePath(QStringLiteral("abc_%1.png").arg(int(tipo))));
    }
    QCOMPARE(QString::fromLatin1(s->metaObject()->className()), classe);
    QCOMPARE(c->title(), QStringLiteral("Vendas - Curva ABC"));
    // The pie's first slice is Norte, whose PROPOR1 is 50.
    if (auto *p = qobject_cast<QPieSeries *>(s)) {
        QCOMPARE(p->count(), 4);
        QCOMPARE(p->slices().first()->value(), 50.0);
        return;
    }
    // Categories on the bottom axis, the value caption on the value axis; horizontal bars
    // swap them.
    auto *cat = qobject_cast<QBarCategoryAxis *>(eixo(c, tipo == TTipoGrafico::BarrasHorizontais ? Qt::AlignLeft : Qt::AlignBottom));
    auto *val = qobject_cast<QValueAxis *>(eixo(c, tipo == TTipoGrafico::BarrasHorizontais ? Qt::AlignBottom : Qt::AlignLeft));
    QVERIFY(cat && val);
    QCOMPARE(cat->categories(), (QStringList{"Norte", "Sul", "Leste", "Oeste"}));
    QCOMPARE(val->titleText(), QStringLiteral("Participação"));
    // Each row is its own stacked set, so there are 4 sets of 4 entries. Set 1 (Sul) holds 30 at
    // its own index and 0 at every other index, for example at Norte's index 0. This gives each
    // bar its own set and its own colour, and the four colours must all differ.
    if (auto *b = qobject_cast<QAbstractBarSeries *>(s)) {
        QCOMPARE(b->barSets().size(), 4);
        QCOMPARE(b->barSets().at(1)->count(), 4);
        QCOMPARE(b->barSets().at(1)->at(1), 30.0);
        QCOMPARE(b->barSets().at(1)->at(0), 0.0);
        QSet<QRgb> cores;
        for (QBarSet *c : b->barSets())
            cores.insert(c->color().rgb());
        QCOMPARE(cores.size(), 4);
    }
    // A line or area series has one point per row; only a QLineSeries is counted here.
    if (auto *l = qobject_cast<QLineSeries *>(s))
        QCOMPARE(l->count(), 4);
    // The chart follows the result's rows.
    ds.appendRow({QStringLiteral("Centro"), 20.0, 2.0});
    QTRY_COMPARE(qobject_cast<QBarCategoryAxis *>(eixo(f.ChartABC->chart(), tipo == TTipoGrafico::BarrasHorizontais ? Qt::AlignLeft : Qt::AlignBottom))
                     ->categories()
                     .size(),
                 5);
}

void TestGraficoABC::rotulosLongosEPainel()
{
    // Long category names stand upright, shortened at their end but never to nothing; the
    // settings panel shows whole beside the chart.
    Dataset ds;
    // The name is longer than 28 characters and its first 26 are "Distribuidora de Alimentos", so
    // the label must be shortened at its end.
    const QString longo = QStringLiteral("Distribuidora de Alimentos Bom Preço do Nordeste Ltda");
    // Width 80 instead of preenche's 20, so the dataset keeps the whole name and any shortening
    // comes from the chart.
    ds.addField(Field(QStringLiteral("COLUNA0"), FieldKind::String, 80));
    ds.addField(Field(QStringLiteral("COLUNA1"), FieldKind::Float));
    ds.addField(Field(QStringLiteral("PROPOR1"), FieldKind::Float));
    ds.appendRow({longo, 500.0, 50.0});
    ds.appendRow({QStringLiteral("Sul"), 300.0, 30.0});
    ds.open();
    TfrmGraficoABC f;
    f.resize(900, 500);
    f.show();
    TGraficoOpcaoGerais g;
    g.SemOpcoes = true;
    f.PrepareGrafico(&ds, "COLUNA0", g, semOpcoes(), "Clientes - Curva ABC", "Participação", "PROPOR1");
    f.DefinaTipo(TTipoGrafico::BarrasVerticais);
    auto *cat = qobject_cast<QBarCategoryAxis *>(eixo(f.ChartABC->chart(), Qt::AlignBottom));
    QVERIFY(cat);
    // The axis's own truncation is off; the category texts are shortened before they reach the
    // axis.
    QVERIFY(!cat->truncateLabels());
    // The value ticks with the decimals of the value column's mask (none set: two).
    auto *val = qobject_cast<QValueAxis *>(eixo(f.ChartABC->chart(), Qt::AlignLeft));
    QVERIFY(val);
    QCOMPARE(val->labelFormat(), QStringLiteral("%.2f"));
    const QString primeiro = cat->categories().first();
    // The label keeps its first 26 characters and is at most 28 long, so it is cut at the end and
    // not reduced to nothing.
    QVERIFY2(primeiro.startsWith(QStringLiteral("Distribuidora de Alimentos")) && primeiro.size() <= 28, qPrintable(primeiro));
    QCOMPARE(cat->categories().at(1), QStringLiteral("Sul"));
    // Lets the layout settle before the panel's sizes are read.
    QCoreApplication::processEvents();
    auto *caixa = f.findChild<QWidget *>(QStringLiteral("ScrollBox"));
    QVERIFY(caixa);
    auto *area = qobject_cast<QAbstractScrollArea *>(caixa);
    QVERIFY(area);
    QVERIFY(caixa->width() >= caixa->minimumWidth());
    QWidget *painel = static_cast<QScrollArea *>(caixa)->widget();
    // The panel is at least as wide as its minimum size hint, so it is shown whole and not
    // squeezed.
    QVERIFY2(painel->width() >= painel->minimumSizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(painel->width()).arg(painel->minimumSizeHint().width())));
    if (const QString pasta = qEnvironmentVariable("OMBRIX_PNG_DIR"); !pasta.isEmpty()) {
        QCoreApplication::processEvents();
        f.grab().save(QDir(pasta).filePath(QStringLiteral("abc_rotulos_longos.png")));
    }
}

void TestGraficoABC::rotulosAfinados_data()
{
    QTest::addColumn<int>("clientes");
    QTest::addColumn<TTipoGrafico>("tipo");
    QTest::addColumn<bool>("todos");
    // 55 categories are too close for upright labels in bars or lines, so labels are thinned; 5
    // categories all fit.
    QTest::newRow("55 em barras verticais") << 55 << TTipoGrafico::BarrasVerticais << false;
    QTest::newRow("55 em linhas") << 55 << TTipoGrafico::LinhasVerticais << false;
    QTest::newRow("5 em barras verticais") << 5 << TTipoGrafico::BarrasVerticais << true;
}

// Upright category labels closer than a label's line show one label in every few (the
// others blank), so that no two labels print over each other; few categories show every
// label.
void TestGraficoABC::rotulosAfinados()
{
    QFETCH(int, clientes);
    QFETCH(TTipoGrafico, tipo);
    QFETCH(bool, todos);
    Dataset ds;
    QList<std::pair<QString, double>> linhas;
    for (int i = 0; i < clientes; ++i)
        linhas.append({QStringLiteral("Cliente %1").arg(i + 1), double(clientes - i)});
    preenche(ds, linhas);
    TfrmGraficoABC f;
    f.resize(900, 500);
    f.show();
    TGraficoOpcaoGerais g;
    g.SemOpcoes = true;
    f.PrepareGrafico(&ds, "COLUNA0", g, semOpcoes(), "Clientes - Curva ABC", "Participação", "PROPOR1");
    f.DefinaTipo(tipo);
    // Lets the chart lay out its plot area before the labels it chose are read.
    QCoreApplication::processEvents();
    const QStringList mostrados = f.RotulosCategoriasMostrados();
    // One text per category, blanks included, so the count always equals the number of rows.
    QCOMPARE(mostrados.size(), clientes);
    QStringList visiveis;
    for (const QString &r : mostrados)
        if (!r.trimmed().remove(QChar(0x200B)).isEmpty())
            visiveis << r;
    QCOMPARE(visiveis.first(), QStringLiteral("Cliente 1"));
    if (const QString pasta = qEnvironmentVariable("OMBRIX_PNG_DIR"); !pasta.isEmpty())
        f.grab().save(QDir(pasta).filePath(QStringLiteral("abc_%1.png").arg(QString::fromUtf8(QTest::currentDataTag()))));
    if (todos) {
        QCOMPARE(visiveis.size(), clientes);
        return;
    }
    // Thinning must hide some labels yet keep more than one.
    QVERIFY2(visiveis.size() < clientes && visiveis.size() > 1, qPrintable(QString::number(visiveis.size())));
    // the labels shown have a line's room each
    const QRectF area = f.ChartABC->chart()->plotArea();
    const double linha = QFontMetricsF(QFont()).height();
    QVERIFY2(area.width() / visiveis.size() >= linha * 0.8,
             qPrintable(QStringLiteral("%1 rótulos em %2").arg(visiveis.size()).arg(area.width())));
}

void TestGraficoABC::setoresComNegativos()
{
    Dataset ds;
    // Charted from COLUNA1, these rows become 600, -100 and 400.
    preenche(ds, {{"A", 60}, {"B", -10}, {"C", 40}});
    TfrmGraficoABC f;
    TGraficoOpcaoSerie s = semOpcoes();
    TGraficoOpcaoGerais g;
    f.PrepareGrafico(&ds, "COLUNA0", g, s, "T", "V", "COLUNA1");
    f.DefinaTipo(TTipoGrafico::Pizza);
    auto *p = qobject_cast<QPieSeries *>(f.ChartABC->chart()->series().first());
    QVERIFY(p);
    // The pie leaves out the one negative row, and the warning gives that count.
    QCOMPARE(p->count(), 2);
    QVERIFY(f.Aviso().contains(QLatin1String("1 valor")));
    f.DefinaTipo(TTipoGrafico::BarrasVerticais);
    // Bars can show negatives, so the warning clears and all three rows get a bar set.
    QVERIFY(f.Aviso().isEmpty());
    QCOMPARE(qobject_cast<QAbstractBarSeries *>(f.ChartABC->chart()->series().first())->barSets().size(), 3);
}

void TestGraficoABC::padroesEMarcador()
{
    Dataset ds;
    preenche(ds, {{"A", 1}});
    TfrmGraficoABC f;
    TGraficoOpcaoSerie s;
    // Zero means the fields are read as saved instead of being replaced by defaults.
    s.SemOpcoes = 0;
    s.Tipo = 3;
    s.Largura = 0;
    s.EstiloBar = 2;
    TGraficoOpcaoGerais g;
    g.SemOpcoes = 0;
    g.LegLargura = 0;
    g.Zoom = 0;
    g.Rotacao = 0;
    g.Dimensao = 0;
    g.UsaLegenda = true;
    // A saved kind 3 comes back into the horizontal-bar record; zeros take their defaults.
    f.PrepareGrafico(&ds, "COLUNA0", g, s, "T", "V", "COLUNA1");
    QCOMPARE(f.Tipo(), TTipoGrafico::BarrasHorizontais);
    QCOMPARE(f.CbTipoGrafico->currentIndex(), 2);
    // The saved kind 3 fills record 2, which also matches the combo box index. Its zero width
    // becomes 70, while the bar style 2 is kept.
    QCOMPARE(f.OpcoesSerie()[2].Largura, 70);
    QCOMPARE(f.OpcoesSerie()[2].EstiloBar, s.EstiloBar);
    // Zero general values take defaults: legend width 10, zoom 100, rotation 360 and depth 15.
    QCOMPARE(f.OpcoesGerais().LegLargura, 10);
    QCOMPARE(f.OpcoesGerais().Zoom, 100);
    QCOMPARE(f.OpcoesGerais().Rotacao, 360);
    QCOMPARE(f.OpcoesGerais().Dimensao, 15);
    QVERIFY(f.ChartABC->chart()->legend()->isVisible());
    // The marker: defaults whatever the fields hold.
    g.SemOpcoes = true;
    f.PrepareGrafico(&ds, "COLUNA0", g, s, "T", "V", "COLUNA1");
    QCOMPARE(f.OpcoesGerais().UsaLegenda, false);
    QCOMPARE(f.OpcoesGerais().ParedeLateral, 0x00FFFF);
    QCOMPARE(int(f.OpcoesSerie()[2].EstiloBar), 0);
    QVERIFY(!f.ChartABC->chart()->legend()->isVisible());
}

void TestGraficoABC::gravaERestaura()
{
    Dataset ds;
    preenche(ds, {{"A", 1}, {"B", 2}});
    TfrmGraficoABC f;
    TGraficoOpcaoGerais g;
    g.SemOpcoes = true;
    f.PrepareGrafico(&ds, "COLUNA0", g, semOpcoes(), "T", "V", "COLUNA1");
    f.DefinaTipo(TTipoGrafico::AreasVerticais);
    // Area layout 2, chosen in the panel, must come back as DisposicaoArea 2.
    f.findChild<QComboBox *>("cmbAreaMultiArea")->setCurrentIndex(2);
    f.findChild<QCheckBox *>("ck_Legenda")->setChecked(true);
    // OpcoesGerais returns the frame's own record, so these assignments change the frame's state
    // directly.
    f.OpcoesGerais().Perpectiva = 40;  // kept, not drawn
    f.OpcoesGerais().Elevacao = 300;
    // Into a saved analysis and back.
    TGraficoOpcaoSerie s;
    TGraficoOpcaoGerais ge;
    // Copies the frame's current settings out into plain records for saving.
    f.ObtemConfiguracoes(s);
    f.ObtemConfiguracoesGerais(ge);
    QCOMPARE(int(s.Tipo), 5);   // saved under the ABC chart's own number
    QCOMPARE(int(s.DisposicaoArea), 2);
    TDocumentoAnalise d = NovaAnalise(TEdicaoFormato::Lumera);
    d.Abc.GraficoSerie = s.ValoresAbc();
    d.Abc.GraficoGeral = ge.ValoresAbc();
    d.Abc.TemGrafico = true;
    TDocumentoAnalise lida;
    QString mensagem;
    // Writes the analysis to XML and reads it back, and the read must report Ok.
    QCOMPARE(LeiaAnaliseXml(EscrevaAnaliseXml(d), {}, lida, &mensagem), ResultadoAnalise::Ok);
    QVERIFY(lida.Abc.TemGrafico);
    TGraficoOpcaoSerie s2;
    TGraficoOpcaoGerais g2;
    s2.LeiaValores(*lida.Abc.GraficoSerie);
    g2.LeiaValores(*lida.Abc.GraficoGeral);
    s2.SemOpcoes = g2.SemOpcoes = 0;  // read from a file: saved options
    // Resets this frame's records to their defaults; record 4 is the area record.
    f.BtConfigPadraoClick();
    QCOMPARE(int(f.OpcoesSerie()[4].DisposicaoArea), 0);
    TfrmGraficoABC outro;
    // A second frame restored from the read values gets the area kind, layout 2, the legend and
    // the untouched elevation and perspective.
    outro.PrepareGrafico(&ds, "COLUNA0", g2, s2, "T", "V", "COLUNA1");
    QCOMPARE(outro.Tipo(), TTipoGrafico::AreasVerticais);
    QCOMPARE(int(outro.OpcoesSerie()[4].DisposicaoArea), 2);
    QCOMPARE(outro.OpcoesGerais().UsaLegenda, true);
    QCOMPARE(outro.OpcoesGerais().Elevacao, 300);
    QCOMPARE(outro.OpcoesGerais().Perpectiva, 40);
    // Each frame keeps its own settings: the other one's restore leaves these as they were.
    QCOMPARE(int(f.OpcoesSerie()[4].DisposicaoArea), 0);
    QCOMPARE(outro.findChild<QComboBox *>("cmbAreaMultiArea")->currentIndex(), 2);
}

// With marks on, every bar gets its value written with the value column's mask.
void TestGraficoABC::rotulosComAMascara()
{
    Dataset ds;
    // COLUNA1 holds 47876.69 and 0.05, the given values times ten.
    preenche(ds, {{"Norte", 4787.669}, {"Sul", 0.005}});
    // Field 1 is COLUNA1. Its mask groups thousands with a dot and uses a comma for decimals,
    // which gives "47.876,69" and "0,05".
    ds.field(1).displayFormat = QStringLiteral("###,###,##0.00");
    TfrmGraficoABC f;
    f.resize(800, 500);
    f.show();
    TGraficoOpcaoGerais g;
    g.SemOpcoes = true;
    f.PrepareGrafico(&ds, "COLUNA0", g, semOpcoes(), "Vendas - Curva ABC", "Valor", "COLUNA1");
    f.OpcoesGerais().UsaMarca = true;
    f.DefinaTipo(TTipoGrafico::LinhasVerticais);
    // The marks are read after the kind changes to bars with UsaMarca already on, so the bar chart
    // is drawn with its marks.
    f.DefinaTipo(TTipoGrafico::BarrasVerticais);
    QStringList textos;
    for (const auto &r : f.Rotulos()->Rotulos())
        textos << r.Texto;
    QCOMPARE(textos, (QStringList{"47.876,69", "0,05"}));
    QVERIFY(f.Rotulos()->isVisible());
    f.OpcoesGerais().UsaMarca = false;
}

QTEST_MAIN(TestGraficoABC)
#include "tst_graficoabc.moc"
