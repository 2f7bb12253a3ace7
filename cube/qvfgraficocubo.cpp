/*
 * The cube chart page: a chart view and, behind a collapsible splitter, a panel whose controls
 * write into m_config (a general record plus one record per kind) and redraw. CarregaGrafico fills
 * the summary list from the model and keeps only the charted summaries it still offers.
 * carregueVetorDados turns the chosen summaries into m_dados, and montaGrafico then syncs the
 * kind's controls, builds series and axes through TMontagemSeries, applies the look and shows the
 * warnings. Changes that alter the data or the colours go through CarregaChart (a full rebuild);
 * look-only changes go through AplicaConfiguracoes. m_carregando is the shared guard: it is set
 * while code writes to controls, so that their handlers neither write back nor redraw.
 */
#include "cube/qvfgraficocubo.h"

#include "core/oxspliter.h"

#include "core/qvufnger_log.h"
#include "core/qvufnger_paleta.h"
#include "cube/qvfrotulosgrafico.h"
#include "cube/xhgridinfo.h"
#include "platform/dataset/displayformat.h"
#include "platform/interaction.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalPercentBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPercentBarSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

using namespace ombrix::cube;

namespace {

// True for the kinds that chart a single series, as the kind table says; those kinds hide the
// several-summaries box and use one chosen column of the data.
bool serieUnica(TTipoGrafico t) { return InfoTipoGrafico(t).SerieUnica; }

// Side in pixels of the image buttons' icons and of the pixmaps drawn for them, so the icons are
// 22 by 22.
constexpr int LadoIcone = 22;

// The controls of the settings panel, named for the tests and the saved layouts.
QCheckBox *caixa(QWidget *p, const QString &texto, const char *nome)
{
    auto *c = new QCheckBox(texto, p);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

QComboBox *lista(QWidget *p, const QStringList &itens, const char *nome)
{
    auto *c = new QComboBox(p);
    c->setObjectName(QString::fromLatin1(nome));
    c->addItems(itens);
    return c;
}

// setRange clamps the current value, so a box whose range starts above zero shows its minimum
// until AtualizePanel puts a setting in it.
QSpinBox *numero(QWidget *p, int de, int ate, int passo, const char *nome)
{
    auto *s = new QSpinBox(p);
    s->setObjectName(QString::fromLatin1(nome));
    s->setRange(de, ate);
    s->setSingleStep(passo);
    return s;
}

QToolButton *botaoCor(QWidget *p, const QString &texto, const QString &dica, const char *nome)
{
    auto *b = new QToolButton(p);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(texto);
    b->setToolTip(dica);
    // An empty text gives an icon-only button, just the swatch painted by pintaCor; a letter such
    // as "L" shows beside its swatch.
    b->setToolButtonStyle(texto.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    return b;
}

QToolButton *botaoMenu(QWidget *p, const char *nome, const char *menu)
{
    auto *b = new QToolButton(p);
    b->setObjectName(QString::fromLatin1(nome));
    // With MenuButtonPopup, a click on the main part emits clicked, which ligaMenu turns into
    // "next value". The arrow opens the menu, whose actions set a value directly.
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setIconSize(QSize(LadoIcone, LadoIcone));
    // The button owns its menu; ligaMenu adds the actions later through b->menu().
    auto *m = new QMenu(b);
    m->setObjectName(QString::fromLatin1(menu));
    b->setMenu(m);
    return b;
}

// Own colour tables for the palettes 1 to 9 (0 is the theme's).
QList<QColor> paleta(int n)
{
    // Row 0 is empty, so palette 0 yields no colours and the chart keeps its theme's. Each other
    // row holds six colour strings.
    static const char *const tabelas[10][6] = {
        {},
        {"#9999ff", "#993366", "#ffffcc", "#ccffff", "#660066", "#ff8080"},
        {"#800000", "#008000", "#000080", "#808000", "#800080", "#008080"},
        {"#a3c1ad", "#e6beae", "#b8a9c9", "#f2e394", "#9bc4e2", "#d5a6bd"},
        {"#ff0000", "#00a000", "#0000ff", "#ffc000", "#00c0c0", "#c000c0"},
        {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff", "#00ffff"},
        {"#336699", "#99ccff", "#cc6600", "#669933", "#cc3333", "#999999"},
        {"#2e4057", "#048ba8", "#16db93", "#efea5a", "#f29e4c", "#83a0a0"},
        {"#e81416", "#ffa500", "#faeb36", "#79c314", "#487de7", "#70369d"},
        {"#0058e6", "#3a8f3a", "#e69500", "#c33b3b", "#7a5cc2", "#3aa0b5"}};
    QList<QColor> r;
    // Any n outside 1 to 9, which includes 0 and the base-colour palette 10, returns an empty
    // list. Callers read an empty list as "keep the theme's colours" (corDe then gives an invalid
    // colour).
    if (n >= 1 && n <= 9)
        for (const char *c : tabelas[n])
            r << QColor(QString::fromLatin1(c));
    return r;
}

// Declared here because coresTema, just below, needs the theme of an index before tema is defined.
QChart::ChartTheme tema(int n);

// The base colours extended to n colours that can be told apart: the hues between them are
// filled in by the golden angle, a lighter or darker shade on every second round.
QList<QColor> coresDistintas(QList<QColor> Base, int n)
{
    // hueF is -1 for a grey, white or black colour, so such a first colour, like an empty base,
    // starts the hues at 0.6.
    double h = Base.isEmpty() ? 0.6 : Base.first().hueF();
    if (h < 0)
        h = 0.6;
    // Appends until the list holds n colours, with i counting the added ones. From hue 0.6, the
    // first added hue is 0.981966 and the second 0.363932 (1.363932 wrapped). Colours 1 to 6 added
    // are the light shade (s 0.65, v 0.9), colours 7 to 12 the dark one, and so on alternately.
    for (int i = 0; int(Base.size()) < n; ++i) {
        h = std::fmod(h + 0.381966, 1.0);
        const bool escuro = (i / 6) % 2 == 1;
        Base << QColor::fromHsvF(float(h), escuro ? 0.85f : 0.65f, escuro ? 0.65f : 0.9f);
    }
    // The base colours stay in front unchanged; when n is not above their count, the list is
    // returned as given.
    return Base;
}

// The series colours a theme gives (Qt Charts repeats them after the fifth).
QList<QColor> coresTema(int Tema)
{
    // A throw-away chart. Series take the theme's colours only once they are added to a themed
    // chart, so five line series are added and their colours read; the chart owns them and deletes
    // them when it goes out of scope.
    QChart c;
    c.setTheme(tema(Tema));
    QList<QColor> r;
    for (int i = 0; i < 5; ++i) {
        auto *s = new QLineSeries;
        c.addSeries(s);
        r << s->color();
    }
    return r;
}

QChart::ChartTheme tema(int n)
{
    // Seven themes, in the order of cb_Theme's items, so Gerais.Theme indexes this table directly.
    static const QChart::ChartTheme t[] = {QChart::ChartThemeLight,    QChart::ChartThemeQt,
                                           QChart::ChartThemeBrownSand, QChart::ChartThemeBlueNcs,
                                           QChart::ChartThemeHighContrast, QChart::ChartThemeBlueIcy,
                                           QChart::ChartThemeBlueCerulean};
    // A stored index outside 0 to 6 falls back to the first theme, as AtualizePanel does for the
    // combo.
    return t[n >= 0 && n <= 6 ? n : 0];
}

Qt::Alignment alinhamentoLegenda(int n)
{
    // 0 left, 2 top, 3 bottom; 1 and any other value give the right side, the same cases
    // iconeLegenda draws.
    switch (n) {
    case 0:
        return Qt::AlignLeft;
    case 2:
        return Qt::AlignTop;
    case 3:
        return Qt::AlignBottom;
    default:
        return Qt::AlignRight;
    }
}

QColor cor(TCorGrafico c) { return QColor::fromRgb(RgbDeCorGrafico(c)); }
// The mask drops the alpha byte, so stored colours carry only red, green and blue.
TCorGrafico corGrafico(const QColor &c) { return CorGraficoDeRgb(c.rgb() & 0xFFFFFFu); }

// The background gradient of a direction (0 top-bottom, 1 bottom-top, 2 left-right,
// 3 right-left, 4 from the centre, 5 from the top-left, 6 from the bottom-left), over
// whatever it fills.
QBrush gradienteFundo(int Direcao, const QColor &a, const QColor &b)
{
    // In ObjectBoundingMode the points run from 0 to 1 across whatever is filled, so one brush
    // spans the whole chart background and also the 22-pixel icon.
    auto linear = [&](QPointF de, QPointF ate) {
        QLinearGradient lg(de, ate);
        lg.setCoordinateMode(QGradient::ObjectBoundingMode);
        lg.setColorAt(0, a);
        lg.setColorAt(1, b);
        return QBrush(lg);
    };
    // Each case gives start and end in the unit box; for example case 5 runs from the top-left
    // corner (0,0) to the bottom-right (1,1), and case 6 from the bottom-left to the top-right.
    switch (Direcao) {
    case 0: return linear({0, 0}, {0, 1});
    case 1: return linear({0, 1}, {0, 0});
    case 2: return linear({0, 0}, {1, 0});
    case 3: return linear({1, 0}, {0, 0});
    case 5: return linear({0, 0}, {1, 1});
    case 6: return linear({0, 1}, {1, 0});
    // Direction 4 and any unknown value take the radial gradient.
    default: {
        // Centred at (0.5, 0.5) with radius 0.7, so the edge midpoints (0.5 away) are already near
        // the final colour, and the corners (about 0.707 away) lie at or past the end and get the
        // final colour.
        QRadialGradient rg(QPointF(0.5, 0.5), 0.7);
        rg.setCoordinateMode(QGradient::ObjectBoundingMode);
        rg.setColorAt(0, a);
        rg.setColorAt(1, b);
        return QBrush(rg);
    }
    }
}


// The image of a gradient direction: the gradient itself, dark blue to white.
QIcon iconeDirecao(int Direcao)
{
    QPixmap px(LadoIcone, LadoIcone);
    px.fill(Qt::white);
    QPainter p(&px);
    p.fillRect(px.rect(), gradienteFundo(Direcao, QColor(0, 0, 128), Qt::white));
    p.setPen(Qt::gray);
    // The rectangle is shrunk by one pixel on the right and bottom so the grey frame lies inside
    // the 22-pixel pixmap.
    p.drawRect(px.rect().adjusted(0, 0, -1, -1));
    return QIcon(px);
}

// The image of a legend position: a small bar chart with its legend on that side.
QIcon iconeLegenda(int Posicao)
{
    QPixmap px(LadoIcone, LadoIcone);
    px.fill(Qt::white);
    QPainter p(&px);
    p.setPen(Qt::gray);
    p.drawRect(px.rect().adjusted(0, 0, -1, -1));
    // A 2-pixel margin leaves an 18 by 18 area, x and y from 2 to 19, shared by the legend strip
    // and the mini chart.
    const QRect dentro = px.rect().adjusted(2, 2, -2, -2);
    // Top and bottom legends lay their colour boxes out in a row; left and right ones in a column.
    const bool deitada = Posicao == 2 || Posicao == 3;
    QRect legenda = dentro, grafico = dentro;
    // The legend takes a 5-pixel strip on its side and the chart keeps the rest past a 2-pixel
    // gap. For the left legend the strip is x 2 to 6 and the chart x 9 to 19, 11 pixels wide.
    switch (Posicao) {
    case 0: legenda.setWidth(5), grafico.setLeft(dentro.left() + 7); break;
    case 2: legenda.setHeight(5), grafico.setTop(dentro.top() + 7); break;
    case 3: legenda.setTop(dentro.bottom() - 4), grafico.setBottom(dentro.bottom() - 7); break;
    default: legenda.setLeft(dentro.right() - 4), grafico.setRight(dentro.right() - 7); break;
    }
    static const QColor cores[] = {QColor(220, 50, 50), QColor(50, 140, 50), QColor(50, 80, 200)};
    for (int i = 0; i < 3; ++i) {
        // The legend's colour boxes, then one bar per colour.
        const QRect caixa = deitada ? QRect(legenda.left() + 1 + i * (legenda.width() / 3), legenda.top() + 1, 3, 3)
                                    : QRect(legenda.left() + 1, legenda.top() + 2 + i * (legenda.height() / 3), 3, 3);
        p.fillRect(caixa, cores[i]);
        // Three slots across the chart part. With the left legend, 11 / 3 gives 3-pixel slots,
        // each bar 1 pixel wide after the 2-pixel gap.
        const int largura = grafico.width() / 3;
        // Bars rise by thirds of the chart's height; at the full 18 pixels (left or right legend)
        // they are 6, 12 and 18 pixels tall, drawn up from the bottom.
        const int altura = grafico.height() * (i + 1) / 3;
        p.fillRect(QRect(grafico.left() + i * largura + 1, grafico.bottom() - altura + 1, largura - 2, altura), cores[i]);
    }
    return QIcon(px);
}

// A colour panel shows its colour as a swatch beside its letter.
void pintaCor(QToolButton *b, const QColor &c)
{
    // A 14-pixel swatch with a grey frame becomes the button's icon.
    QPixmap px(14, 14);
    px.fill(c);
    QPainter p(&px);
    p.setPen(Qt::gray);
    p.drawRect(px.rect().adjusted(0, 0, -1, -1));
    p.end();
    b->setIcon(QIcon(px));
    // The colour is kept on the button as property "cor"; corGeral starts the colour dialog from
    // it.
    b->setProperty("cor", c);
}

// Lines and areas lying down: the value is the x of a point.

// Above this many categories the category axis labels only some of them.
constexpr int MaxRotulosCategoria = 60;

} // namespace

TGraficoCubo::TGraficoCubo(QWidget *Pai) : QWidget(Pai)
{
    // The objects' names let findChild and the tests reach them.
    setObjectName(QStringLiteral("frmGraficoCubo"));
    // The chart and, behind a collapsible splitter, its settings panel.
    auto *fora = new QHBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto *divisor = new ToxSplitter(this);
    divisor->setObjectName(QStringLiteral("oxSplitterGrafico"));
    divisor->DefinaAlign(TAlinhamento::alRight);
    fora->addWidget(divisor);
    auto *areaGrafico = new QWidget(divisor);
    auto *h = new QHBoxLayout(areaGrafico);
    h->setContentsMargins(0, 0, 0, 0);
    divisor->addWidget(areaGrafico);
    auto *esquerda = new QVBoxLayout;
    auto *topo = new QHBoxLayout;
    CbTipoGrafico = new QComboBox(this);
    CbTipoGrafico->setObjectName(QStringLiteral("CbTipoGrafico"));
    // Each row keeps its kind's enum value as item data. AtualizePanel, SetTipo and the combo's
    // handler find and read the kind through that data, so the row order need not match the enum.
    for (const TTipoGraficoInfo &t : TiposGrafico())
        CbTipoGrafico->addItem(QString::fromUtf8(t.Legenda), int(t.Tipo));
    topo->addWidget(new QLabel(QStringLiteral("Tipo:"), this));
    topo->addWidget(CbTipoGrafico);
    BtConfigPadrao = new QPushButton(QStringLiteral("Padrão"), this);
    BtConfigPadrao->setObjectName(QStringLiteral("BtConfigPadrao"));
    BtConfigPadrao->setToolTip(QStringLiteral("Restaura as opções iniciais"));
    topo->addWidget(BtConfigPadrao);
    cb_ColunaGraficoSetor = new QComboBox(this);
    cb_ColunaGraficoSetor->setObjectName(QStringLiteral("cb_ColunaGraficoSetor"));
    topo->addWidget(cb_ColunaGraficoSetor);
    topo->addStretch();
    esquerda->addLayout(topo);
    // Created without a parent; the QChartView below takes ownership of it.
    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    // Axis labels and marks in the program's number format (the grid's), not the C one;
    // the locale itself is taken when the series are built (the program sets it after
    // the pages are made).
    m_chart->setLocalizeNumbers(true);
    // The theme's background brush is kept so AplicaConfiguracoes can restore it when the gradient
    // background is turned off; aplicaTema refreshes it on a theme change.
    m_fundoTema = m_chart->backgroundBrush();
    // The value labels live over this chart; carregaSeries fills them and AplicaConfiguracoes
    // shows or hides them.
    m_rotulos = new TRotulosGrafico(m_chart);
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("ChartCubo"));
    m_view->setRenderHint(QPainter::Antialiasing);
    esquerda->addWidget(m_view, 1);
    // The warning line under the chart, hidden until mostraAvisos or Avisa gives it text.
    m_aviso = new QLabel(this);
    m_aviso->setObjectName(QStringLiteral("lb_AvisoGrafico"));
    // Plain text, so category or summary names holding < or & show as typed.
    m_aviso->setTextFormat(Qt::PlainText);
    m_aviso->setWordWrap(true);
    m_aviso->setStyleSheet(QStringLiteral("color: #a00000"));
    m_aviso->hide();
    esquerda->addWidget(m_aviso);
    h->addLayout(esquerda, 1);

    auto *painel = new QWidget(this);
    painel->setObjectName(QStringLiteral("pn_Atributos"));
    montaControles(painel);
    auto *rolagem = new QScrollArea(this);
    rolagem->setWidget(painel);
    rolagem->setWidgetResizable(true);
    // The settings panel stays between 280 and 340 pixels wide, whatever the splitter does.
    rolagem->setMinimumWidth(280);
    rolagem->setMaximumWidth(340);
    divisor->addWidget(rolagem);
    // Only the chart side stretches when the page grows; the panel keeps its width.
    divisor->setStretchFactor(0, 1);

    // The pie and donut rotation. Its interval and start or stop are set by ajustaAnimacao.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer"));
    // Each tick moves the stored rotation by the scroll bar's speed and only re-applies the look,
    // with no rebuild. A tick that comes while controls are being loaded is dropped.
    QObject::connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_carregando)
            return;
        AvancaAnimacao(m_config, sb_Animacao->value());
        AplicaConfiguracoes();
    });
    // Default warning sink: the title is ignored and the text replaces the warning line's content.
    // Callers of AdicionaSumario check Avisa for emptiness, so it may be replaced or cleared.
    Avisa = [this](const QString &, const QString &t) {
        m_aviso->setText(t);
        m_aviso->show();
    };
    // Default log sink, the program log; log() below does nothing once Log is cleared.
    Log = [](const QString &Linha) { GravaLog(Linha); };
    // The controls show m_config's initial state; no chart is built until CarregaGrafico.
    AtualizePanel();
}

TGraficoCubo::~TGraficoCubo() = default;

void TGraficoCubo::log(const QString &Linha) const
{
    // An empty Log silences the CarregaGrafico and FormCreate trace lines.
    if (Log)
        Log(Linha);
}

// Binds one control to one setting. The handler gets the whole configuration, writes its field,
// then re-applies the look only, with no rebuild. It returns at once while m_carregando is set, so
// AtualizePanel's writes to the controls never write back into m_config.
template <class W, class F> void TGraficoCubo::liga(W *w, F &&f)
{
    // f is copied into the handler, so the lambdas passed in may be temporaries.
    auto aplica = [this, f] {
        if (m_carregando)
            return;
        f(m_config);
        AplicaConfiguracoes();
    };
    // The signal is chosen by widget type at compile time. Any other type is taken to be a
    // QLineEdit and bound on editingFinished (return or focus lost), so typing does not redraw on
    // each key.
    if constexpr (std::is_same_v<W, QCheckBox>)
        QObject::connect(w, &QCheckBox::toggled, this, aplica);
    else if constexpr (std::is_same_v<W, QComboBox>)
        QObject::connect(w, &QComboBox::currentIndexChanged, this, aplica);
    else if constexpr (std::is_same_v<W, QSpinBox>)
        QObject::connect(w, &QSpinBox::valueChanged, this, aplica);
    else
        QObject::connect(w, &QLineEdit::editingFinished, this, aplica);
}

// The order matters: the summary panel and the tabs must create every control before ligaControles
// connects them and before the refreshers in m_mostra run.
void TGraficoCubo::montaControles(QWidget *Painel)
{
    // The summaries and the animation on top, the settings tabs under them, then the
    // handlers that put each control's value into the settings.
    auto *v = new QVBoxLayout(Painel);
    // Summaries and animation first, so they sit above the settings tabs in the same column.
    montaSumarios(Painel, v);
    montaAbas(Painel, v);
    ligaControles();
}

// Builds the summary chooser with its add/remove list and the animation group, and connects their
// handlers, which keep m_config's summary lists and the list widget in the same order.
void TGraficoCubo::montaSumarios(QWidget *Painel, QVBoxLayout *v)
{
    // The charted summaries.
    auto *sum = new QWidget(Painel);
    auto *fs = new QVBoxLayout(sum);
    fs->setContentsMargins(0, 0, 0, 0);
    fs->addWidget(new QLabel(QStringLiteral("Sumários"), sum));
    cb_Sumarios = new QComboBox(sum);
    cb_Sumarios->setObjectName(QStringLiteral("cb_Sumarios"));
    fs->addWidget(cb_Sumarios);
    ch_MultiSum = new QCheckBox(QStringLiteral("Múltiplos sumários"), sum);
    ch_MultiSum->setObjectName(QStringLiteral("ch_MultiSum"));
    ch_MultiSum->setToolTip(QStringLiteral("Habilita a inclusão de até 5 sumários no mesmo gráfico"));
    fs->addWidget(ch_MultiSum);
    cb_EstiloSum = new QComboBox(sum);
    cb_EstiloSum->setObjectName(QStringLiteral("cb_EstiloSum"));
    cb_EstiloSum->addItems({QStringLiteral("Padrão"), QStringLiteral("Retângulo"), QStringLiteral("Pirâmide"),
                            QStringLiteral("Pirâmide Inversa"), QStringLiteral("Cilindro"), QStringLiteral("Elipse"),
                            QStringLiteral("Seta"), QStringLiteral("Retângulo Gradiente"), QStringLiteral("Ponto"),
                            QStringLiteral("Linha Horizontal")});
    cb_EstiloSum->setToolTip(QStringLiteral("Estilo do sumário nas barras verticais"));
    fs->addWidget(cb_EstiloSum);
    bt_Sumarios = new QPushButton(QStringLiteral("Adicionar sumário"), sum);
    bt_Sumarios->setObjectName(QStringLiteral("bt_Sumarios"));
    fs->addWidget(bt_Sumarios);
    lb_Sumarios = new QListWidget(sum);
    lb_Sumarios->setObjectName(QStringLiteral("lb_Sumarios"));
    lb_Sumarios->setMaximumHeight(90);
    lb_Sumarios->setToolTip(QStringLiteral("Clique duas vezes para retirar o sumário do gráfico"));
    fs->addWidget(lb_Sumarios);
    v->addWidget(sum);
    // A new selection is charted at once only while at most one summary is listed; with two or
    // more, the chart draws the list, and the selection only changes the button's text.
    QObject::connect(cb_Sumarios, &QComboBox::currentIndexChanged, this, [this] {
        layoutSumarios();
        if (!m_carregando && lb_Sumarios->count() <= 1)
            CarregaChart();
    });
    // The button adds the selected summary, or removes it when it is charted already.
    QObject::connect(bt_Sumarios, &QPushButton::clicked, this, [this] {
        // The summary's key is the combo's item data; its position in the charted list decides
        // between removing and adding.
        const int at = int(m_config.SumariosGrafico.indexOf(SumarioAtual()));
        if (at >= 0)
            RemoveSumario(at);
        else
            AdicionaSumario();
    });
    QObject::connect(lb_Sumarios, &QListWidget::itemDoubleClicked, this,
                     [this](QListWidgetItem *i) { RemoveSumario(lb_Sumarios->row(i)); });
    // A click on a charted summary selects it (and its style) above.
    QObject::connect(lb_Sumarios, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) {
        // The combo and style are set with m_carregando raised, so the combo's own handler does
        // not rebuild the chart. The earlier value is restored so an outer load keeps its guard. A
        // style missing from EstilosSumario reads as 0.
        const TConfiguracaoGraficoCubo &c = m_config;
        const int r = lb_Sumarios->row(i);
        const bool antes = m_carregando;
        m_carregando = true;
        const int at = cb_Sumarios->findData(c.SumariosGrafico.value(r));
        if (at >= 0)
            cb_Sumarios->setCurrentIndex(at);
        cb_EstiloSum->setCurrentIndex(c.EstilosSumario.value(r).toInt());
        m_carregando = antes;
        layoutSumarios();
    });
    // Unchecking clears the charted lists and the list widget even while m_carregando is set. So
    // when carregueVetorDados or AtualizePanel unchecks the box, the charted summaries are dropped
    // too.
    QObject::connect(ch_MultiSum, &QCheckBox::toggled, this, [this](bool Marcado) {
        TConfiguracaoGraficoCubo &c = m_config;
        if (!Marcado) {
            // Back to one summary: the first of the list.
            c.SumariosGrafico.clear();
            c.EstilosSumario.clear();
            lb_Sumarios->clear();
            if (cb_Sumarios->count() > 0) {
                // Signals are blocked so moving the combo to its first summary does not start a
                // rebuild of its own; this handler rebuilds once below.
                const QSignalBlocker b(cb_Sumarios);
                cb_Sumarios->setCurrentIndex(0);
            }
        }
        // The button, list and style combo follow the box in every case, while loading too.
        layoutSumarios();
        if (m_carregando)
            return;
        // Only a user's toggle writes the flag and rebuilds; loads set MultSumarios themselves.
        c.Gerais.MultSumarios = Marcado;
        CarregaChart();
    });

    // The rotation of the pie and the donut.
    gb_Animacao = new QGroupBox(QStringLiteral("Animação do Gráfico"), Painel);
    gb_Animacao->setObjectName(QStringLiteral("gb_Animacao"));
    auto *fa = new QHBoxLayout(gb_Animacao);
    ch_AtvAni = new QCheckBox(QStringLiteral("Ativar"), gb_Animacao);
    ch_AtvAni->setObjectName(QStringLiteral("ch_AtvAni"));
    sb_Animacao = new QScrollBar(Qt::Horizontal, gb_Animacao);
    sb_Animacao->setObjectName(QStringLiteral("sb_Animacao"));
    sb_Animacao->setToolTip(QStringLiteral("Velocidade"));
    // Speeds 1 to 5 in steps of one; the bar stays disabled until ajustaAnimacao finds the
    // animation running.
    sb_Animacao->setRange(1, 5);
    sb_Animacao->setPageStep(1);
    sb_Animacao->setEnabled(false);
    fa->addWidget(ch_AtvAni);
    fa->addWidget(sb_Animacao, 1);
    v->addWidget(gb_Animacao);
    // The record's Animacao is written only for a pie or donut and only on a user's toggle.
    // ajustaAnimacao runs every time, so loading the box also starts or stops the timer.
    QObject::connect(ch_AtvAni, &QCheckBox::toggled, this, [this](bool Marcado) {
        TConfiguracaoGraficoCubo &c = m_config;
        if (!m_carregando && GraficoSetorial(c.Tipo))
            c.SerieAtual().Animacao = Marcado;
        ajustaAnimacao();
    });
    QObject::connect(sb_Animacao, &QScrollBar::valueChanged, this, [this] { ajustaAnimacao(); });
}

// Builds the general tab and the per-kind pages. montaOpcoesGuardadas runs last because it adds
// rows both to the general form fg and to the kind pages made by montaPaginasTipo.
void TGraficoCubo::montaAbas(QWidget *Painel, QVBoxLayout *v)
{
    auto *abas = pg_Atributos = new QTabWidget(Painel);
    abas->setObjectName(QStringLiteral("pg_Atributos"));
    v->addWidget(abas, 1);
    auto *gerais = new QWidget(abas);
    gerais->setObjectName(QStringLiteral("ts_AtrGerais"));
    auto *fg = new QFormLayout(gerais);
    // The row index is stored as Gerais.Theme and mapped to a Qt Charts theme by tema().
    cb_Theme = lista(gerais,
                     {QStringLiteral("Padrão"), QStringLiteral("Microsoft Excel"), QStringLiteral("Clássico"),
                      QStringLiteral("Negócios"), QStringLiteral("Web"), QStringLiteral("Windows XP"),
                      QStringLiteral("Tons de Azul")},
                     "cb_Theme");
    fg->addRow(QStringLiteral("Temas"), cb_Theme);
    // Eleven rows: 0 the theme's colours, 1 to 9 the tables of paleta(), 10 the shades of a chosen
    // base colour, which pn_PaletaCor picks and m_habilita shows only then.
    cb_PaletaCor = lista(gerais,
                         {QStringLiteral("Padrão"), QStringLiteral("Excel"), QStringLiteral("Vitoriana"),
                          QStringLiteral("Suave"), QStringLiteral("Sólida"), QStringLiteral("Clássica"),
                          QStringLiteral("Web"), QStringLiteral("Moderna"), QStringLiteral("Arco Íris"),
                          QStringLiteral("Windows XP"), QStringLiteral("Escolher uma Cor")},
                         "cb_PaletaCor");
    // No text, so the button is only the colour swatch painted by its refresher in m_mostra.
    pn_PaletaCor = botaoCor(gerais, QString(), QStringLiteral("Cor base da paleta"), "pn_PaletaCor");
    auto *linhaPaleta = new QHBoxLayout;
    linhaPaleta->addWidget(cb_PaletaCor, 1);
    linhaPaleta->addWidget(pn_PaletaCor);
    fg->addRow(QStringLiteral("Paleta de Cores"), linhaPaleta);
    ck_Legenda = caixa(gerais, QStringLiteral("Legenda"), "ck_Legenda");
    BtLegOr = botaoMenu(gerais, "BtLegOr", "MenuLegenda");
    fg->addRow(ck_Legenda, BtLegOr);
    // Steps of 90 degrees from 0 to 360. AplicaConfiguracoes turns the horizontal axes' labels by
    // minus this value.
    ed_LegInfAngulo = numero(gerais, 0, 360, 90, "ed_LegInfAngulo");
    fg->addRow(QStringLiteral("Ângulo:"), ed_LegInfAngulo);
    Cb3dUsaMarca = caixa(gerais, QStringLiteral("Marcas"), "Cb3dUsaMarca");
    // Nine mark styles. For slices, AplicaConfiguracoes maps 1, 3, 6 and 7 to "name: percent", 2
    // and 5 to the name alone, and the rest to "name: value".
    Gb3DMarca = lista(gerais,
                      {QStringLiteral("Valor"), QStringLiteral("Percentual"), QStringLiteral("Texto"),
                       QStringLiteral("Texto e percentual"), QStringLiteral("Texto e valor"), QStringLiteral("Legenda"),
                       QStringLiteral("Percentual total"), QStringLiteral("Texto e percentual total"),
                       QStringLiteral("Posição")},
                      "Gb3DMarca");
    fg->addRow(Cb3dUsaMarca, Gb3DMarca);
    ch_Titulo = caixa(gerais, QStringLiteral("Título"), "ch_Titulo");
    ed_Titulo = new QLineEdit(gerais);
    ed_Titulo->setObjectName(QStringLiteral("ed_Titulo"));
    fg->addRow(ch_Titulo, ed_Titulo);
    ch_Descricao = caixa(gerais, QStringLiteral("Descrição"), "ch_Descricao");
    ed_Descricao = new QLineEdit(gerais);
    ed_Descricao->setObjectName(QStringLiteral("ed_Descricao"));
    fg->addRow(ch_Descricao, ed_Descricao);
    CbFundoVis = caixa(gerais, QStringLiteral("Fundo"), "CbFundoVis");
    SpFundoCorIni = botaoCor(gerais, QString(), QStringLiteral("Cor inicial"), "SpFundoCorIni");
    SpFundoCorFim = botaoCor(gerais, QString(), QStringLiteral("Cor final"), "SpFundoCorFim");
    CbFundoOrientacao = botaoMenu(gerais, "CbFundoOrientacao", "MenuMarcas");
    auto *linhaFundo = new QHBoxLayout;
    linhaFundo->addWidget(SpFundoCorIni);
    linhaFundo->addWidget(SpFundoCorFim);
    linhaFundo->addWidget(CbFundoOrientacao);
    linhaFundo->addStretch();
    fg->addRow(CbFundoVis, linhaFundo);
    ck_ExcluirLinhasGrade = caixa(gerais, QStringLiteral("Excluir linha de grade"), "ck_ExcluirLinhasGrade");
    ck_ExcluirNomeEixo = caixa(gerais, QStringLiteral("Excluir nome eixo"), "ck_ExcluirNomeEixo");
    ck_ExcluirZero = caixa(gerais, QStringLiteral("Excluir nulos"), "ck_ExcluirZero");
    ck_View3D = caixa(gerais, QStringLiteral("3D"), "ck_View3D");
    Cb3dOrtogonal = caixa(gerais, QStringLiteral("Ortogonal"), "Cb3dOrtogonal");
    fg->addRow(ck_ExcluirLinhasGrade);
    fg->addRow(ck_ExcluirNomeEixo);
    fg->addRow(ck_ExcluirZero);
    fg->addRow(ck_View3D, Cb3dOrtogonal);
    abas->addTab(gerais, QStringLiteral("Atributos Gerais"));
    montaPaginasTipo(abas);
    montaOpcoesGuardadas(gerais, fg);
}

// Every page got a QFormLayout in montaPaginasTipo, which the cast relies on; the page index must
// be 0 to 7.
QFormLayout *TGraficoCubo::formTipo(int Pagina) const
{
    return static_cast<QFormLayout *>(m_paginasTipo[Pagina]->layout());
}

// Builds the pages of the kind records; controlesDoTipo later shows the page of the current kind.
void TGraficoCubo::montaPaginasTipo(QTabWidget *abas)
{
    // One page per record of a kind.
    auto *tipo = new QStackedWidget(abas);
    tipo->setObjectName(QStringLiteral("nb_GraficoCubo"));
    // Eight pages, one per record index. controlesDoTipo sends index 2 to page 1 and index 5 to
    // page 0, so pages 2 and 5 get no controls and are never shown.
    for (int i = 0; i < 8; ++i) {
        m_paginasTipo[i] = new QWidget(tipo);
        new QFormLayout(m_paginasTipo[i]);
        tipo->addWidget(m_paginasTipo[i]);
    }
    // Shorthand used by every addRow below.
    auto form = [this](int i) { return formTipo(i); };
    CbSetorCirculo = caixa(m_paginasTipo[0], QStringLiteral("Gráfico circular"), "CbSetorCirculo");
    cb_MeioSetor = caixa(m_paginasTipo[0], QStringLiteral("Metade do tamanho"), "cb_MeioSetor");
    // 0 to 100 percent; setores() explodes the largest slice by this value over 100, so 25 gives a
    // factor of 0.25.
    EdSetorExpandir = numero(m_paginasTipo[0], 0, 100, 1, "EdSetorExpandir");
    EdSetorRotacao = numero(m_paginasTipo[0], 0, 360, 1, "EdSetorRotacao");
    form(0)->addRow(CbSetorCirculo);
    form(0)->addRow(cb_MeioSetor);
    form(0)->addRow(QStringLiteral("Explodir maior"), EdSetorExpandir);
    form(0)->addRow(QStringLiteral("Rotação"), EdSetorRotacao);
    // The four bar layouts: barras() treats 2 as stacked and 3 as stacked in percent, and any
    // other value as plain side-by-side bars.
    const QStringList disposicaoBar{QStringLiteral("Lado a lado"), QStringLiteral("Nenhum"), QStringLiteral("Sobreposto"),
                                    QStringLiteral("Sobreposto 100%")};
    cmbarDisposicao = lista(m_paginasTipo[1], disposicaoBar, "cmbarDisposicao");
    cbBarMargem = caixa(m_paginasTipo[1], QStringLiteral("Usar Margem"), "cbBarMargem");
    edBarLargura = numero(m_paginasTipo[1], 1, 100, 1, "edBarLargura");
    form(1)->addRow(QStringLiteral("Disposição das barras"), cmbarDisposicao);
    form(1)->addRow(cbBarMargem);
    form(1)->addRow(QStringLiteral("Largura da barra:"), edBarLargura);
    cb_DispLin = lista(m_paginasTipo[3], disposicaoBar, "cb_DispLin");
    cbLineStairs = caixa(m_paginasTipo[3], QStringLiteral("Em escada"), "cbLineStairs");
    ck_Ponto = caixa(m_paginasTipo[3], QStringLiteral("Pontos"), "ck_Ponto");
    form(3)->addRow(QStringLiteral("Disposição"), cb_DispLin);
    form(3)->addRow(cbLineStairs);
    form(3)->addRow(ck_Ponto);
    cmbAreaMultiArea = lista(m_paginasTipo[4],
                             {QStringLiteral("Lado a lado"), QStringLiteral("Sobreposto"),
                              QStringLiteral("Sobreposto 100%")},
                             "cmbAreaMultiArea");
    ed_TraArea = numero(m_paginasTipo[4], 0, 100, 5, "ed_TraArea");
    form(4)->addRow(QStringLiteral("Disposição"), cmbAreaMultiArea);
    form(4)->addRow(QStringLiteral("Transparência"), ed_TraArea);
    // The box itself allows -1000 to 1000; its handler in ligaControles pulls the value back into
    // 1 to 99.
    ed_RoscaPer = numero(m_paginasTipo[0], -1000, 1000, 1, "ed_RoscaPer");
    form(0)->addRow(QStringLiteral("Cavidade Interna"), ed_RoscaPer);
    // Ten rows whose stored codes come from the estilosPonto table in ligaControles, not from the
    // row index.
    cb_EstPonto = lista(m_paginasTipo[7],
                        {QStringLiteral("Quadrados"), QStringLiteral("Bola"), QStringLiteral("Asterisco"),
                         QStringLiteral("Losango"), QStringLiteral("Cruz"), QStringLiteral("Cruz Diagonal"),
                         QStringLiteral("Triângulo"), QStringLiteral("Triângulo Invertido"),
                         QStringLiteral("Triângulo à Esquerda"), QStringLiteral("Triângulo à Direita")},
                        "cb_EstPonto");
    // 1 to 100, the marker size that pontos() uses for point charts.
    ed_TamPonto = numero(m_paginasTipo[7], 1, 100, 1, "ed_TamPonto");
    form(7)->addRow(QStringLiteral("Estilo"), cb_EstPonto);
    form(7)->addRow(QStringLiteral("Tamanho"), ed_TamPonto);
    abas->addTab(tipo, QStringLiteral("Atributos"));
}

// Adds the kept settings. Each helper creates a control, places it, binds it with liga and pushes
// a refresher into m_mostra, which AtualizePanel runs. These fields therefore need no lines of
// their own in AtualizePanel. The pointer to member lets one helper serve any field of its type.
void TGraficoCubo::montaOpcoesGuardadas(QWidget *gerais, QFormLayout *fg)
{
    auto form = [this](int i) { return formTipo(i); };
    // The settings that are only kept (Qt Charts draws no 3-D, walls, depth, shading or
    // gradients of its own): a box or a number on a field, shown back by AtualizePanel.
    using S = TGraficoOpcaoSerie;
    using G = TGraficoOpcaoGerais;
    // SerieAtual() is read on each change and each refresh, so one box serves whichever record is
    // current.
    auto ckSerie = [&](int pag, const QString &texto, const char *nome, bool S::*campo) {
        QCheckBox *b = caixa(m_paginasTipo[pag], texto, nome);
        form(pag)->addRow(b);
        liga(b, [b, campo](TConfiguracaoGraficoCubo &c) { c.SerieAtual().*campo = b->isChecked(); });
        m_mostra.push_back([this, b, campo] { b->setChecked(m_config.SerieAtual().*campo); });
        return b;
    };
    // Numeric fields of the current kind's record, bound like the boxes.
    auto nuSerie = [&](int pag, const QString &texto, const char *nome, int de, int ate, int passo, qint32 S::*campo) {
        QSpinBox *n = numero(m_paginasTipo[pag], de, ate, passo, nome);
        form(pag)->addRow(texto, n);
        liga(n, [n, campo](TConfiguracaoGraficoCubo &c) { c.SerieAtual().*campo = n->value(); });
        m_mostra.push_back([this, n, campo] { n->setValue(m_config.SerieAtual().*campo); });
        return n;
    };
    auto lsSerie = [&](int pag, const QString &texto, const char *nome, const QStringList &itens, quint8 S::*campo) {
        QComboBox *l = lista(m_paginasTipo[pag], itens, nome);
        form(pag)->addRow(texto, l);
        // An empty combo's index -1 is stored as 0.
        liga(l, [l, campo](TConfiguracaoGraficoCubo &c) { c.SerieAtual().*campo = quint8(std::max(0, l->currentIndex())); });
        // A stored index past the list shows as the last item, for example 12 on a list of 11
        // shows row 10.
        m_mostra.push_back([this, l, campo] { l->setCurrentIndex(std::min<int>(m_config.SerieAtual().*campo, l->count() - 1)); });
        return l;
    };
    // Boxes of the general record, added to the general tab's form.
    auto ckGeral = [&](const QString &texto, const char *nome, bool G::*campo) {
        QCheckBox *b = caixa(gerais, texto, nome);
        fg->addRow(b);
        liga(b, [b, campo](TConfiguracaoGraficoCubo &c) { c.Gerais.*campo = b->isChecked(); });
        m_mostra.push_back([this, b, campo] { b->setChecked(m_config.Gerais.*campo); });
        return b;
    };
    auto nuGeral = [&](const QString &texto, const char *nome, int de, int ate, int passo, qint32 G::*campo) {
        QSpinBox *n = numero(gerais, de, ate, passo, nome);
        fg->addRow(texto, n);
        liga(n, [n, campo](TConfiguracaoGraficoCubo &c) { c.Gerais.*campo = n->value(); });
        m_mostra.push_back([this, n, campo] { n->setValue(m_config.Gerais.*campo); });
        return n;
    };
    // A colour panel of the general record: the dialog starts at its colour; a chosen
    // colour becomes the panel's and the field's, and the chart changes.
    auto corGeral = [&](QToolButton *b, TCorGrafico G::*campo, bool reconstroi) {
        // The dialog starts at the colour the button shows; a cancelled dialog returns an invalid
        // colour and changes nothing.
        QObject::connect(b, &QToolButton::clicked, this, [this, b, campo, reconstroi] {
            const QColor c = ombrix::askColor(this, b->property("cor").value<QColor>(), b->toolTip());
            if (!c.isValid() || m_carregando)
                return;
            pintaCor(b, c);
            m_config.Gerais.*campo = corGrafico(c);
            // The palette's base colour is used only when the series are built, so it rebuilds;
            // background and wall colours are read by AplicaConfiguracoes, so those only re-apply.
            if (reconstroi)
                CarregaChart();
            else
                AplicaConfiguracoes();
        });
        // The refresher repaints the swatch from the stored colour whenever AtualizePanel runs.
        m_mostra.push_back([this, b, campo] { pintaCor(b, cor(m_config.Gerais.*campo)); });
    };
    // The base colour of palette 10, the shades that TMontagemSeries spreads over the series or
    // categories.
    corGeral(pn_PaletaCor, &G::CorSeries, true);
    corGeral(SpFundoCorIni, &G::CorInicial, false);
    corGeral(SpFundoCorFim, &G::CorFinal, false);
    // The legend width stays enabled only while the legend box is checked (m_habilita).
    QSpinBox *larguraLegenda = nuGeral(QStringLiteral("Largura:"), "EdLegLarg", 0, 100, 1, &G::LegLargura);
    nuGeral(QStringLiteral("Profundidade:"), "Ed3dDimensao", 1, 100, 5, &G::Dimensao);
    nuGeral(QStringLiteral("Zoom"), "Sb3DZoom", 1, 500, 1, &G::Zoom);
    QSpinBox *rotacao3d = nuGeral(QStringLiteral("Rotação"), "Sb3DRotacao", 0, 360, 1, &G::Rotacao);
    // Elevation runs from 270 to 360 degrees.
    QSpinBox *elevacao3d = nuGeral(QStringLiteral("Elevação"), "Sb3DElevacao", 270, 360, 1, &G::Elevacao);
    QSpinBox *perspectiva3d = nuGeral(QStringLiteral("Perspectiva"), "Sb3DPerspectiva", 0, 100, 1, &G::Perpectiva);
    ckGeral(QStringLiteral("Paredes"), "ck_MostraParedes", &G::MostraParedes);
    cb_CorParedes = ckGeral(QStringLiteral("Cores"), "cb_CorParedes", &G::UsaCorParede);
    BtParedeEsq = botaoCor(gerais, QStringLiteral("L"), QStringLiteral("Altera a cor da parede lateral esquerda"),
                           "BtParedeEsq");
    btParedeInferior = botaoCor(gerais, QStringLiteral("I"), QStringLiteral("Altera a cor da parede inferior"),
                                "btParedeInferior");
    btParedeFundo = botaoCor(gerais, QStringLiteral("F"), QStringLiteral("Altera a cor da parede de fundo"),
                             "btParedeFundo");
    auto *linhaParedes = new QHBoxLayout;
    for (QToolButton *b : {BtParedeEsq, btParedeInferior, btParedeFundo})
        linhaParedes->addWidget(b);
    linhaParedes->addStretch();
    fg->addRow(linhaParedes);
    corGeral(BtParedeEsq, &G::ParedeEsquerda, false);
    corGeral(btParedeInferior, &G::ParedeInferior, false);
    corGeral(btParedeFundo, &G::ParedeDeFundo, false);
    // Not kept in the records: the walls that would hide while the chart turns. The flat
    // chart never turns, so the setting is only put on the chart.
    cb_HideWall = caixa(gerais, QStringLiteral("Auto-ocultar Paredes"), "cb_HideWall");
    fg->addRow(cb_HideWall);
    QObject::connect(cb_HideWall, &QCheckBox::toggled, this,
                     [this](bool v) { m_chart->setProperty("AutoOcultarParedes", v); });
    // Set once at start so the property exists before the box is ever toggled.
    m_chart->setProperty("AutoOcultarParedes", false);
    // The controls that depend on a box are enabled by it (also while the settings are
    // being shown).
    m_habilita = [this, larguraLegenda, rotacao3d, elevacao3d, perspectiva3d] {
        // Enables the dependent controls from the boxes' current states, not from m_config, so it
        // holds after a user's click and after AtualizePanel set the boxes.
        BtLegOr->setEnabled(ck_Legenda->isChecked());
        larguraLegenda->setEnabled(ck_Legenda->isChecked());
        for (QWidget *w : {static_cast<QWidget *>(SpFundoCorIni), static_cast<QWidget *>(SpFundoCorFim),
                           static_cast<QWidget *>(CbFundoOrientacao)})
            w->setEnabled(CbFundoVis->isChecked());
        for (QToolButton *b : {BtParedeEsq, btParedeInferior, btParedeFundo})
            b->setEnabled(cb_CorParedes->isChecked());
        for (QSpinBox *n : {rotacao3d, elevacao3d, perspectiva3d})
            n->setEnabled(!Cb3dOrtogonal->isChecked());
        cb_HideWall->setEnabled(OcultarParedesHabilitado(Tipo(), Cb3dOrtogonal->isChecked()));
        pn_PaletaCor->setVisible(cb_PaletaCor->currentIndex() == 10);
        Gb3DMarca->setEnabled(Cb3dUsaMarca->isChecked());
        ed_Titulo->setEnabled(ch_Titulo->isChecked());
        ed_Descricao->setEnabled(ch_Descricao->isChecked());
        // cb_ContLin is made later in this function, so a call before that finds it null and skips
        // the outline colour.
        if (cb_ContLin)
            pn_CorCont->setEnabled(cb_ContLin->isChecked());
    };
    // These toggles re-run the enabling as well as their own liga handlers.
    for (QCheckBox *b : {ck_Legenda, CbFundoVis, cb_CorParedes, Cb3dOrtogonal, Cb3dUsaMarca, ch_Titulo, ch_Descricao})
        QObject::connect(b, &QCheckBox::toggled, this, [this] { m_habilita(); });
    // The base-colour swatch appears only when row 10 is chosen.
    QObject::connect(cb_PaletaCor, &QComboBox::currentIndexChanged, this, [this] { m_habilita(); });

    // The drop-down image buttons: a click takes the next value, the menu any.
    auto ligaMenu = [this](QToolButton *b, quint8 G::*campo, int (*proxima)(int), const auto &itens,
                           QIcon (*icone)(int)) {
        // Stores the value, redraws the button's icon and tooltip, and re-applies; ignored while
        // loading.
        auto poe = [this, campo](int v) {
            if (m_carregando)
                return;
            m_config.Gerais.*campo = quint8(v);
            mostraBotoesImagem();
            AplicaConfiguracoes();
        };
        // A click reads the stored value and steps to the next one given by proxima, so repeated
        // clicks cycle through the positions or directions.
        QObject::connect(b, &QToolButton::clicked, this,
                         [this, poe, campo, proxima] { poe(proxima(m_config.Gerais.*campo)); });
        // One action per menu item, each with its own icon and fixed value.
        for (const TItemMenuGrafico &i : itens)
            QObject::connect(b->menu()->addAction(icone(i.Valor), QString::fromUtf8(i.Texto)), &QAction::triggered, this,
                             [poe, v = i.Valor] { poe(v); });
    };
    // The legend position, shown by an icon of a chart with its legend on that side.
    ligaMenu(BtLegOr, &G::LegOrientacao, ProximaPosicaoLegenda, MenuLegendaGrafico(), iconeLegenda);
    ligaMenu(CbFundoOrientacao, &G::Direcao, ProximaDirecaoFundo, MenuDirecaoFundo(), iconeDirecao);
    // These two fields share page 0 with the pie controls.
    QCheckBox *fundoComum = ckSerie(0, QStringLiteral("Cor de fundo comum"), "CbSetorCorFundo", &S::FundoComum);
    QCheckBox *gradiente = ckSerie(0, QStringLiteral("Gradiente"), "cb_SetorGra", &S::Gradiente);
    // A common background and a gradient exclude each other.
    QObject::connect(fundoComum, &QCheckBox::toggled, this, [gradiente](bool v) {
        // Unchecking the other box fires its own liga handler, so both fields in the record
        // change, not only the box.
        if (v)
            gradiente->setChecked(false);
    });
    QObject::connect(gradiente, &QCheckBox::toggled, this, [fundoComum](bool v) {
        if (v)
            fundoComum->setChecked(false);
    });
    ckSerie(0, QStringLiteral("Usar sombra"), "CbSetorSombra", &S::Sombra);
    ckSerie(0, QStringLiteral("Altura Variável"), "cb_SetorAltVar", &S::AlturaVar);
    lsSerie(1, QStringLiteral("Estilo"), "cmbBarEstilo",
            {QStringLiteral("Retângulo"), QStringLiteral("Pirâmide"), QStringLiteral("Pirâmide Inversa"),
             QStringLiteral("Cilindro"), QStringLiteral("Elipse"), QStringLiteral("Seta"),
             QStringLiteral("Retângulo Gradiente")},
            &S::EstiloBar);
    ckSerie(1, QStringLiteral("Mostrar Linhas"), "cb_MostraLin", &S::MostraLin);
    nuSerie(1, QStringLiteral("Profundidade"), "ed_ProfBar", 1, 100, 1, &S::ProfBar);
    ckSerie(1, QStringLiteral("Sombra"), "cb_BarSombra", &S::Sombra);
    ckSerie(3, QStringLiteral("Sombra"), "CbLineSombra", &S::Sombra);
    // Its ckSerie handler, connected first, writes Contorno and re-applies. The handler connected
    // below then rebuilds, and Qt calls the slots in connection order, so the rebuild already sees
    // the new value.
    cb_ContLin = ckSerie(3, QStringLiteral("Contorno"), "cb_ContLin", &S::Contorno);
    pn_CorCont = botaoCor(m_paginasTipo[3], QStringLiteral("C"), QStringLiteral("Altera a cor do contorno"), "pn_CorCont");
    // m_corContorno lives on the page, not in m_config, so BtConfigPadraoClick and a newly opened
    // analysis leave it as it is.
    pintaCor(pn_CorCont, m_corContorno);
    form(3)->addRow(pn_CorCont);
    // The outline is drawn beneath each line: the series are built again.
    QObject::connect(cb_ContLin, &QCheckBox::toggled, this, [this] {
        // Run here as well, since the outline's colour button depends on this box.
        m_habilita();
        if (!m_carregando)
            CarregaChart();
    });
    QObject::connect(pn_CorCont, &QToolButton::clicked, this, [this] {
        // The dialog opens even during a load, but the rebuild waits until loading ends.
        const QColor c = ombrix::askColor(this, m_corContorno, pn_CorCont->toolTip());
        if (!c.isValid())
            return;
        m_corContorno = c;
        pintaCor(pn_CorCont, c);
        if (!m_carregando)
            CarregaChart();
    });
    // Stored as the row index, which the line series do not read in this file.
    lsSerie(3, QStringLiteral("Ponto"), "cb_Ponto",
            {QStringLiteral("Quadrado"), QStringLiteral("Círculo"), QStringLiteral("Triângulo"),
             QStringLiteral("Triângulo Inv."), QStringLiteral("Cruz"), QStringLiteral("Estrela"),
             QStringLiteral("Diamante"), QStringLiteral("Ponto pequeno"), QStringLiteral("Nada"),
             QStringLiteral("Triangulo esquerdo"), QStringLiteral("Triangulo direito")},
            &S::EstiloPonto);
    // Page 4 holds the area controls.
    ckSerie(4, QStringLiteral("Degraus"), "cbAreaStairs", &S::Stair);
    ckSerie(4, QStringLiteral("Linhas divisórias"), "cb_LdArea", &S::Marcas);
    ckSerie(6, QStringLiteral("Ajustar Margem"), "cb_AjMarg", &S::Margem);
    ckSerie(6, QStringLiteral("Gradiente"), "cb_BolhaGra", &S::Gradiente);
    nuSerie(6, QStringLiteral("Transparência"), "ed_TransBolha", 0, 100, 5, &S::Transparencia);
    ckSerie(7, QStringLiteral("Gradiente"), "cb_GraPonto", &S::Gradiente);
    ckSerie(7, QStringLiteral("Bordas"), "cb_BorPonto", &S::Bordas);
    ckSerie(7, QStringLiteral("Sombra"), "cb_SomPonto", &S::Sombra);
    ckSerie(7, QStringLiteral("Ajustar Margem"), "cb_MarPonto", &S::Margem);
    // This box allows 0 to 360; pontos() clamps the transparency to 0 to 100 when drawing.
    nuSerie(7, QStringLiteral("Transparência"), "ed_TraPonto", 0, 360, 5, &S::Transparencia);
}

// Connects the controls built in montaSumarios and montaAbas; most go through liga, and the ones
// that change data or colours rebuild.
void TGraficoCubo::ligaControles()
{
    // The handlers: each sets its field and applies the look.
    using C = TConfiguracaoGraficoCubo;
    // Writes the theme index; AplicaConfiguracoes then calls aplicaTema, which rebuilds the series
    // when the theme differs.
    liga(cb_Theme, [this](C &c) { c.Gerais.Theme = cb_Theme->currentIndex(); });
    // Written through liga first; the second handler, connected below, then rebuilds so the new
    // colours are put on the series.
    liga(cb_PaletaCor, [this](C &c) { c.Gerais.PaletaCores = cb_PaletaCor->currentIndex(); });
    liga(ck_Legenda, [this](C &c) { c.Gerais.UsaLegenda = ck_Legenda->isChecked(); });
    liga(ed_LegInfAngulo, [this](C &c) { c.Gerais.LegInfAngulo = ed_LegInfAngulo->value(); });
    liga(Cb3dUsaMarca, [this](C &c) { c.Gerais.UsaMarca = Cb3dUsaMarca->isChecked(); });
    liga(Gb3DMarca, [this](C &c) { c.Gerais.EstiloMarca = quint8(Gb3DMarca->currentIndex()); });
    // Both the flag and the text are taken, so checking the box picks up text typed before
    // editingFinished fired.
    liga(ch_Titulo, [this](C &c) {
        c.Gerais.UsaTitulo = ch_Titulo->isChecked();
        c.Gerais.Titulo = ed_Titulo->text();
    });
    // The text alone, written when editing ends.
    liga(ed_Titulo, [this](C &c) { c.Gerais.Titulo = ed_Titulo->text(); });
    liga(ch_Descricao, [this](C &c) {
        c.Gerais.UsaDescricao = ch_Descricao->isChecked();
        c.Gerais.Descricao = ed_Descricao->text();
    });
    liga(ed_Descricao, [this](C &c) { c.Gerais.Descricao = ed_Descricao->text(); });
    // Turning the background off resets the direction to 2 (left to right) and redraws the button;
    // turning it on keeps the stored direction.
    liga(CbFundoVis, [this](C &c) {
        c.Gerais.Fundo = CbFundoVis->isChecked();
        if (!c.Gerais.Fundo) {
            c.Gerais.Direcao = 2;
            mostraBotoesImagem();
        }
    });
    liga(ck_ExcluirLinhasGrade, [this](C &c) { c.Gerais.ExcluirGrade = ck_ExcluirLinhasGrade->isChecked(); });
    liga(ck_ExcluirNomeEixo, [this](C &c) { c.Gerais.ExcluirEixo = ck_ExcluirNomeEixo->isChecked(); });
    liga(ck_View3D, [this](C &c) { c.Gerais.View3D = ck_View3D->isChecked(); });
    liga(Cb3dOrtogonal, [this](C &c) { c.Gerais.Ortogonal = Cb3dOrtogonal->isChecked(); });
    // Options that change the data rebuild the series first.
    QObject::connect(ck_ExcluirZero, &QCheckBox::toggled, this, [this](bool v) {
        // ExcluirNulo changes which points exist (temValor), so a toggle rebuilds rather than only
        // re-applying.
        if (m_carregando)
            return;
        m_config.Gerais.ExcluirNulo = v;
        CarregaChart();
    });
    // Colours are given when the series are built, so a palette change needs a rebuild.
    QObject::connect(cb_PaletaCor, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_carregando)
            CarregaChart();
    });
    liga(CbSetorCirculo, [this](C &c) { c.SerieAtual().GraficoCircular = CbSetorCirculo->isChecked(); });
    // One box serves both kinds: the donut writes MeiaRosca and any other kind MeioSetor, with 180
    // for half and 360 for whole. AtualizePanel shows it checked only at exactly 180.
    liga(cb_MeioSetor, [this](C &c) {
        (c.Tipo == TTipoGrafico::Rosca ? c.SerieAtual().MeiaRosca : c.SerieAtual().MeioSetor) = cb_MeioSetor->isChecked() ? 180 : 360;
    });
    liga(EdSetorExpandir, [this](C &c) { c.SerieAtual().Expandir = EdSetorExpandir->value(); });
    liga(EdSetorRotacao, [this](C &c) { c.SerieAtual().Rotacao = EdSetorRotacao->value(); });
    liga(cmbarDisposicao, [this](C &c) { c.SerieAtual().DisposicaoBar = quint8(cmbarDisposicao->currentIndex()); });
    liga(cbBarMargem, [this](C &c) { c.SerieAtual().Margem = cbBarMargem->isChecked(); });
    liga(edBarLargura, [this](C &c) { c.SerieAtual().Largura = edBarLargura->value(); });
    liga(cb_DispLin, [this](C &c) { c.SerieAtual().DisposicaoLin = quint8(cb_DispLin->currentIndex()); });
    liga(cbLineStairs, [this](C &c) { c.SerieAtual().Stair = cbLineStairs->isChecked(); });
    liga(ck_Ponto, [this](C &c) { c.SerieAtual().UsaPonto = ck_Ponto->isChecked(); });
    liga(cmbAreaMultiArea, [this](C &c) { c.SerieAtual().DisposicaoArea = quint8(cmbAreaMultiArea->currentIndex()); });
    liga(ed_TraArea, [this](C &c) { c.SerieAtual().Transparencia = ed_TraArea->value(); });
    // The value is clamped to 1 to 99. For example, 150 stores 99, and the box is set back to 99
    // with its signals blocked so the handler does not run again.
    liga(ed_RoscaPer, [this](C &c) {
        // The hole stays between 1 and 99.
        const int v = std::clamp(ed_RoscaPer->value(), 1, 99);
        if (v != ed_RoscaPer->value()) {
            const QSignalBlocker b(ed_RoscaPer);
            ed_RoscaPer->setValue(v);
        }
        c.SerieAtual().Percentual = v;
    });
    // Row to stored code: for example row 2 ("Asterisco") stores 6, which pontos() draws as a
    // star, and row 3 ("Losango") stores 7, a rotated square.
    static const int estilosPonto[] = {0, 1, 6, 7, 4, 5, 2, 3, 10, 11};
    liga(cb_EstPonto, [this](C &c) {
        c.SerieAtual().EstiloPonto = quint8(estilosPonto[std::max(0, cb_EstPonto->currentIndex())]);
    });
    liga(ed_TamPonto, [this](C &c) { c.SerieAtual().Tamanho = ed_TamPonto->value(); });
    // A user's kind change: the new kind is read from the item data, the panel reloads to show
    // that kind's record, and the chart is rebuilt.
    QObject::connect(CbTipoGrafico, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_carregando)
            return;
        TConfiguracaoGraficoCubo &c = m_config;
        c.Tipo = TTipoGrafico(CbTipoGrafico->itemData(i).toInt());
        // The pie and the donut chart one summary; bubbles are never orthogonal.
        if (GraficoSetorial(c.Tipo))
            c.Gerais.MultSumarios = false;
        // Bubbles always clear the orthogonal flag.
        if (c.Tipo == TTipoGrafico::Bolhas)
            c.Gerais.Ortogonal = false;
        // Shows the new kind's record before the rebuild reads it.
        AtualizePanel();
        CarregaChart();
    });
    // The data column drawn by a single-series kind, stored in that kind's record.
    QObject::connect(cb_ColunaGraficoSetor, &QComboBox::currentIndexChanged, this, [this](int i) {
        // clear() emits index -1, which is ignored; controlesDoTipo refills the combo while
        // loading.
        if (m_carregando || i < 0)
            return;
        m_config.SerieAtual().Coluna = i;
        CarregaChart();
    });
    // The same reset is reachable from code through BtConfigPadraoClick.
    QObject::connect(BtConfigPadrao, &QPushButton::clicked, this, [this] { BtConfigPadraoClick(); });
}

// Writes every control from m_config with m_carregando raised, so no handler writes back or
// redraws. Stored values outside a control's range are shown clamped or as a default row. The
// earlier guard value is restored at the end, so a call made inside another load keeps that load's
// guard.
void TGraficoCubo::AtualizePanel()
{
    const TConfiguracaoGraficoCubo &c = m_config;
    const TGraficoOpcaoGerais &g = c.Gerais;
    const TGraficoOpcaoSerie &s = c.Serie(c.Tipo);
    // The earlier value is kept so a call within CarregaGrafico or FormCreate does not end their
    // guarded section early.
    const bool antes = m_carregando;
    m_carregando = true;
    // Finds the row by the kind's item data; the combo's handler is silenced by the guard.
    CbTipoGrafico->setCurrentIndex(CbTipoGrafico->findData(int(c.Tipo)));
    // A stored theme outside 0 to 6 shows as row 0, matching tema()'s fallback.
    cb_Theme->setCurrentIndex(g.Theme >= 0 && g.Theme <= 6 ? g.Theme : 0);
    cb_PaletaCor->setCurrentIndex(g.PaletaCores >= 0 && g.PaletaCores <= 10 ? g.PaletaCores : 0);
    ck_Legenda->setChecked(g.UsaLegenda);
    ed_LegInfAngulo->setValue(g.LegInfAngulo);
    Cb3dUsaMarca->setChecked(g.UsaMarca);
    // A stored mark style above 8 shows as the last row.
    Gb3DMarca->setCurrentIndex(std::min<int>(g.EstiloMarca, 8));
    ch_Titulo->setChecked(g.UsaTitulo);
    ed_Titulo->setText(g.Titulo);
    ch_Descricao->setChecked(g.UsaDescricao);
    ed_Descricao->setText(g.Descricao);
    CbFundoVis->setChecked(g.Fundo);
    ck_ExcluirLinhasGrade->setChecked(g.ExcluirGrade);
    ck_ExcluirNomeEixo->setChecked(g.ExcluirEixo);
    ck_ExcluirZero->setChecked(g.ExcluirNulo);
    ck_View3D->setChecked(g.View3D);
    Cb3dOrtogonal->setChecked(g.Ortogonal);
    // If the stored flag is false and the box was checked, its handler still runs and clears the
    // charted summaries (that part is not guarded).
    ch_MultiSum->setChecked(g.MultSumarios);
    CbSetorCirculo->setChecked(s.GraficoCircular);
    // Checked only at exactly 180 in the current kind's field.
    cb_MeioSetor->setChecked((c.Tipo == TTipoGrafico::Rosca ? s.MeiaRosca : s.MeioSetor) == 180);
    ed_RoscaPer->setEnabled(c.Tipo == TTipoGrafico::Rosca);
    // The kept settings from montaOpcoesGuardadas, shown through their refreshers.
    for (const auto &mostra : m_mostra)
        mostra();
    EdSetorExpandir->setValue(s.Expandir);
    // Modulo 361, so 360 still shows as 360; for example 400 shows as 39.
    EdSetorRotacao->setValue(s.Rotacao % 361);
    cmbarDisposicao->setCurrentIndex(std::min<int>(s.DisposicaoBar, 3));
    cbBarMargem->setChecked(s.Margem);
    edBarLargura->setValue(s.Largura);
    cb_DispLin->setCurrentIndex(std::min<int>(s.DisposicaoLin, 3));
    cbLineStairs->setChecked(s.Stair);
    ck_Ponto->setChecked(s.UsaPonto);
    cmbAreaMultiArea->setCurrentIndex(std::min<int>(s.DisposicaoArea, 2));
    ed_TraArea->setValue(s.Transparencia);
    ed_RoscaPer->setValue(s.Percentual);
    static const int estilosPonto[] = {0, 1, 6, 7, 4, 5, 2, 3, 10, 11};
    // Row 0 when no row's code matches the stored style; otherwise the loop selects the matching
    // row.
    cb_EstPonto->setCurrentIndex(0);
    for (int i = 0; i < 10; ++i)
        if (estilosPonto[i] == s.EstiloPonto)
            cb_EstPonto->setCurrentIndex(i);
    ed_TamPonto->setValue(s.Tamanho);
    // The box is checked only on a pie or donut, whatever the other kinds' records hold.
    ch_AtvAni->setChecked(s.Animacao && GraficoSetorial(c.Tipo));
    mostraBotoesImagem();
    controlesDoTipo();
    // Run after all the boxes are set, so the enabling follows the loaded values.
    m_habilita();
    layoutSumarios();
    ajustaAnimacao();
    m_carregando = antes;
}

// Refreshes the two image buttons from the stored legend position and background direction.
void TGraficoCubo::mostraBotoesImagem()
{
    const TGraficoOpcaoGerais &g = m_config.Gerais;
    // The icon follows the stored value even when no menu item has that value.
    BtLegOr->setIcon(iconeLegenda(g.LegOrientacao));
    for (const TItemMenuGrafico &i : MenuLegendaGrafico())
        if (i.Valor == g.LegOrientacao)
            BtLegOr->setToolTip(QStringLiteral("Legenda: ") + QString::fromUtf8(i.Texto));
    CbFundoOrientacao->setIcon(iconeDirecao(g.Direcao));
    // The tooltip changes only when a menu item matches the stored direction; otherwise the
    // earlier tooltip stays.
    for (const TItemMenuGrafico &i : MenuDirecaoFundo())
        if (i.Valor == g.Direcao)
            CbFundoOrientacao->setToolTip(QString::fromUtf8(i.Texto));
}

// Shows and hides the summary controls for the current kind and state; it changes no settings.
void TGraficoCubo::layoutSumarios()
{
    const TTipoGrafico t = Tipo();
    const bool varios = ch_MultiSum->isChecked();
    // Several summaries only on the kinds that chart more than one series; the button
    // and the list while the box is checked; the style of a summary on vertical bars.
    ch_MultiSum->setVisible(!serieUnica(t));
    // The add/remove button only with several summaries; the list is then editable.
    bt_Sumarios->setVisible(varios);
    lb_Sumarios->setEnabled(varios);
    cb_EstiloSum->setVisible(t == TTipoGrafico::BarrasVerticais);
    // The button's text says what a click will do with the selected summary.
    const bool charted = m_config.SumariosGrafico.contains(SumarioAtual());
    bt_Sumarios->setText(charted ? QStringLiteral("Remover sumário") : QStringLiteral("Adicionar sumário"));
    bt_Sumarios->setToolTip(charted ? QStringLiteral("Remove da lista o sumário selecionado")
                                    : QStringLiteral("Adiciona sumário a lista de sumários"));
    // A charted summary keeps the style it was added with, so the style combo is locked while that
    // summary is selected.
    cb_EstiloSum->setEnabled(!charted);
    // The animation group only for a pie or donut.
    gb_Animacao->setVisible(GraficoSetorial(t));
}

// True while the rotation timer runs.
bool TGraficoCubo::Animando() const { return m_timer->isActive(); }

// Starts or stops the rotation from the box and the kind, and locks the rotation box while it
// turns.
void TGraficoCubo::ajustaAnimacao()
{
    const TTipoGrafico t = Tipo();
    const bool roda = ch_AtvAni->isChecked() && GraficoSetorial(t);
    // The speed is both the step in degrees and the tick in milliseconds; a tick is not
    // shorter than a screen frame, so that the speeds stay apart as they are drawn.
    m_timer->setInterval(std::max(16, sb_Animacao->value()));
    // A running timer is left alone, so repeated calls do not restart its phase.
    if (roda && !m_timer->isActive())
        m_timer->start();
    else if (!roda)
        m_timer->stop();
    // The speed is adjustable only while the chart turns.
    sb_Animacao->setEnabled(roda);
    // While it turns, the rotation is the animation's.
    EdSetorRotacao->setEnabled(!roda);
}

// Shows the page of the current kind's record, names the kind tab, and offers the column choice of
// a single-series kind. It is called with m_carregando set, so refilling the column combo does not
// write Coluna.
void TGraficoCubo::controlesDoTipo()
{
    const TTipoGrafico t = m_config.Tipo;
    // Record index 0 to 7, used to pick the page from the table below.
    const int i = IndiceRegistroSerie(t);
    // Horizontal bars use the vertical-bar controls on their own record; the donut the
    // pie page plus its hole.
    static const int pagina[] = {0, 1, 1, 3, 4, 0, 6, 7};
    // The stacked widget is reached as the parent of page 0.
    static_cast<QStackedWidget *>(m_paginasTipo[0]->parentWidget())->setCurrentIndex(pagina[i]);
    // Tab 1 is the kind page; its title becomes the kind's name.
    if (pg_Atributos)
        pg_Atributos->setTabText(1, QString::fromUtf8(InfoTipoGrafico(t).Legenda));
    // The column combo appears only for a single-series kind on data with one series per column.
    const bool unica = serieUnica(t) && m_dados.SeriePorColuna;
    cb_ColunaGraficoSetor->setVisible(unica);
    if (unica) {
        cb_ColunaGraficoSetor->clear();
        cb_ColunaGraficoSetor->addItems(m_dados.Series);
        // A stored column outside the current series shows as the first.
        const int col = m_config.SerieAtual().Coluna;
        cb_ColunaGraficoSetor->setCurrentIndex(col >= 0 && col < m_dados.Series.size() ? col : 0);
    }
}

TTipoGrafico TGraficoCubo::Tipo() const { return m_config.Tipo; }

// Setting the combo emits currentIndexChanged when the row changes; outside a load its handler
// already sets Tipo, reloads and rebuilds, so the check below finds the kind equal and does
// nothing. The check does the work when the combo already showed T or when a load silenced the
// handler.
void TGraficoCubo::SetTipo(TTipoGrafico T)
{
    CbTipoGrafico->setCurrentIndex(CbTipoGrafico->findData(int(T)));
    if (m_config.Tipo != T) {
        m_config.Tipo = T;
        AtualizePanel();
        CarregaChart();
    }
}

// The summary key of the selected row, empty when the combo has no selection.
QString TGraficoCubo::SumarioAtual() const { return cb_Sumarios->currentData().toString(); }

// Reloads the summaries the model offers, restores the remembered one, drops charted summaries
// that are gone, and rebuilds data and chart. It is the entry point after a new result or after
// the settings were replaced.
void TGraficoCubo::CarregaGrafico()
{
    log(QStringLiteral("CarregaGrafico - Inicio"));
    TConfiguracaoGraficoCubo &c = m_config;
    // The settings may have been replaced (an analysis opened): the controls show them.
    AtualizePanel();
    // The combo refill and the list rebuild below run with handlers silenced, so no rebuild starts
    // halfway.
    const bool antes = m_carregando;
    m_carregando = true;
    // The saved summary key, joined as column;function[;subfunction], for example "Venda;2" when
    // there is no subfunction. An empty column or "Erro_Interno" falls back to the current
    // selection.
    QString lembrado = c.Gerais.SumarioColuna.isEmpty() || c.Gerais.SumarioColuna == QLatin1String("Erro_Interno")
                           ? SumarioAtual()
                           : c.Gerais.SumarioColuna + QLatin1Char(';') + QString::number(c.Gerais.SumarioFuncao)
                                 + (c.Gerais.SumarioSubFuncao.isEmpty() ? QString()
                                                                        : QLatin1Char(';') + c.Gerais.SumarioSubFuncao);
    // Cleared so the saved key is used once; later loads remember the combo's own selection.
    c.Gerais.SumarioColuna.clear();
    log(QStringLiteral("CarregaGrafico - Carregando combo de sumarios"));
    cb_Sumarios->clear();
    QList<TSumarioGrafico> disponiveis;
    // No model gives an empty list, so the combo stays empty and every charted summary is dropped
    // below.
    if (m_modelo)
        disponiveis = SumariosDoGrafico(*m_modelo);
    QStringList valores;
    for (const TSumarioGrafico &s : disponiveis) {
        cb_Sumarios->addItem(s.Texto, s.Valor);
        valores << s.Valor;
    }
    // A summary of a result column may be charted as its proportion column now.
    const int at = PosicaoSumarioLembrado(valores, lembrado, PrefixoColuna, PrefixoProporcao);
    // Not found gives the first summary.
    cb_Sumarios->setCurrentIndex(at >= 0 ? at : 0);
    // When the remembered summary is gone, focus moves to the charted list if the user can act on
    // it.
    if (at < 0 && lb_Sumarios->isEnabled() && lb_Sumarios->isVisible())
        lb_Sumarios->setFocus();
    log(QStringLiteral("CarregaGrafico - Excluindo sumarios que nao estao mais no cubo"));
    // Backwards, so removing an entry does not shift the ones still to be checked; the style at
    // the same position goes too.
    for (int i = c.SumariosGrafico.size() - 1; i >= 0; --i)
        if (!valores.contains(c.SumariosGrafico[i])) {
            c.SumariosGrafico.removeAt(i);
            if (i < c.EstilosSumario.size())
                c.EstilosSumario.removeAt(i);
        }
    // The list is rebuilt from the kept keys, each shown with its combo text.
    lb_Sumarios->clear();
    for (const QString &v : c.SumariosGrafico)
        lb_Sumarios->addItem(cb_Sumarios->itemText(cb_Sumarios->findData(v)));
    layoutSumarios();
    // The guard is restored before the data load, since carregueVetorDados and montaGrafico manage
    // it themselves.
    m_carregando = antes;
    log(QStringLiteral("CarregaGrafico - Execute CarregueVetorDados"));
    carregueVetorDados();
    log(QStringLiteral("CarregaGrafico - Execute CbTipoGraficoChange"));
    montaGrafico();
    log(QStringLiteral("CarregaGrafico - Fim"));
}

// Adds the selected summary to the charted list and rebuilds. Returns false for an empty or
// duplicate key, or at MaxSumariosGrafico (with a warning).
bool TGraficoCubo::AdicionaSumario()
{
    TConfiguracaoGraficoCubo &c = m_config;
    const QString v = SumarioAtual();
    // No selection, or a summary already charted, adds nothing.
    if (v.isEmpty() || c.SumariosGrafico.contains(v))
        return false;
    if (c.SumariosGrafico.size() >= MaxSumariosGrafico) {
        if (Avisa)
            Avisa(QStringLiteral("Aviso"), QStringLiteral("Limite máximo de 5 sumários"));
        return false;
    }
    // Key, style and list text are appended together, keeping the three lists aligned by position.
    c.SumariosGrafico << v;
    // An empty style combo gives style 0.
    c.EstilosSumario << QString::number(std::max(0, cb_EstiloSum->currentIndex()));
    lb_Sumarios->addItem(cb_Sumarios->currentText());
    // Adding charts several summaries.
    if (!ch_MultiSum->isChecked()) {
        // The box is checked with the guard raised, so its handler only lays out; the flag is set
        // directly below.
        const bool antes = m_carregando;
        m_carregando = true;
        ch_MultiSum->setChecked(true);
        m_carregando = antes;
    }
    // Set even when the box was already checked, so the record agrees with the box.
    c.Gerais.MultSumarios = true;
    CarregaChart();
    return true;
}

// Removes the charted summary at Posicao from the three aligned lists and rebuilds; an
// out-of-range position does nothing.
void TGraficoCubo::RemoveSumario(int Posicao)
{
    TConfiguracaoGraficoCubo &c = m_config;
    if (Posicao < 0 || Posicao >= c.SumariosGrafico.size())
        return;
    c.SumariosGrafico.removeAt(Posicao);
    if (Posicao < c.EstilosSumario.size())
        c.EstilosSumario.removeAt(Posicao);
    // takeItem hands the item over, so it is deleted here.
    delete lb_Sumarios->takeItem(Posicao);
    // Removing the last one leaves the multi-summary mode.
    if (c.SumariosGrafico.isEmpty() && ch_MultiSum->isChecked())
        ch_MultiSum->setChecked(false);
    else
        CarregaChart();
}

// Data first, then the drawing, since montaGrafico reads m_dados.
void TGraficoCubo::CarregaChart()
{
    carregueVetorDados();
    montaGrafico();
}

// Builds m_dados from the chosen summaries; several summaries when the box and the data allow,
// else the selected one, and no data without a selection.
void TGraficoCubo::carregueVetorDados()
{
    TConfiguracaoGraficoCubo &c = m_config;
    // A lambda, since it may run twice when the data refuses several summaries.
    const auto dados = [&] {
        QStringList valores, textos;
        // Checking the box with an empty list starts the list from the selected summary, with its
        // style and text.
        if (ch_MultiSum->isChecked() && c.SumariosGrafico.isEmpty() && !SumarioAtual().isEmpty()) {
            // Several summaries start from the selected one.
            c.SumariosGrafico << SumarioAtual();
            c.EstilosSumario << QString::number(std::max(0, cb_EstiloSum->currentIndex()));
            lb_Sumarios->addItem(cb_Sumarios->currentText());
        }
        // The list is charted when it holds two or more, or one with the box checked. The texts
        // come from the list widget, in the same order as SumariosGrafico.
        if (c.SumariosGrafico.size() > 1 || (ch_MultiSum->isChecked() && c.SumariosGrafico.size() == 1)) {
            valores = c.SumariosGrafico;
            for (int i = 0; i < lb_Sumarios->count(); ++i)
                textos << lb_Sumarios->item(i)->text();
        } else if (!SumarioAtual().isEmpty()) {
            valores << SumarioAtual();
            textos << cb_Sumarios->currentText();
        }
        // No model gives empty data, and a warning is added below.
        m_dados = m_modelo ? CarregueVetorDados(*m_modelo, valores, textos) : TDadosGrafico{};
    };
    // First pass with the current choice.
    dados();
    // Several summaries need a pivot with rows or columns, not both: the box is left and
    // the selected summary charted alone.
    if (!m_dados.MultiSumarioPossivel && ch_MultiSum->isChecked()) {
        // Unchecking runs ch_MultiSum's handler, which empties the charted list and moves the
        // combo to its first summary with signals blocked, so the second pass charts that first
        // summary.
        const bool antes = m_carregando;
        m_carregando = true;
        ch_MultiSum->setChecked(false);
        m_carregando = antes;
        c.Gerais.MultSumarios = false;
        dados();
    }
    // The box stays disabled while the data cannot take several summaries.
    ch_MultiSum->setEnabled(m_dados.MultiSumarioPossivel);
    if (!m_modelo)
        m_dados.Avisos << QStringLiteral("Nenhum cubo para o gráfico.");
}

// The drawing steps after a data load. The controls are synced first under the guard, then the
// series are built, the look applied, the animation adjusted and the warnings shown.
void TGraficoCubo::montaGrafico()
{
    const bool antes = m_carregando;
    // controlesDoTipo refills the column combo; the guard keeps that from writing Coluna or
    // rebuilding.
    m_carregando = true;
    controlesDoTipo();
    layoutSumarios();
    m_carregando = antes;
    // Builds series, axes and value labels from m_dados and the current kind's record.
    carregaSeries();
    // After the build, because the labels, pie texts and axis pens it sets belong to the series
    // and axes just made.
    AplicaConfiguracoes();
    ajustaAnimacao();
    mostraAvisos();
}

// Joins the data warnings, the series warnings and any settings that could not be read into the
// line under the chart.
void TGraficoCubo::mostraAvisos()
{
    QStringList a = m_dados.Avisos + m_avisosSeries;
    TConfiguracaoGraficoCubo &c = m_config;
    // The read warnings are shown once and then cleared, so the next rebuild no longer repeats
    // them.
    if (!c.AvisosLeitura.isEmpty()) {
        a << QStringLiteral("Opções do gráfico ignoradas: ") + c.AvisosLeitura.join(QStringLiteral(", ")) + QLatin1Char('.');
        c.AvisosLeitura.clear();
    }
    // Joined with spaces; the line is hidden when there is nothing to say.
    m_aviso->setText(a.join(QLatin1Char(' ')));
    m_aviso->setVisible(!a.isEmpty());
}

// isHidden reflects an explicit hide, so the text is returned even while the page itself is not on
// screen.
QString TGraficoCubo::Aviso() const { return m_aviso->isHidden() ? QString() : m_aviso->text(); }

namespace {

// The series of one chart, built from the chart data and the settings of the current
// kind: one step per kind, sharing the categories, colours, axes, value range and the
// value labels collected on the way.
struct TMontagemSeries {
    // References to the configuration and data: the object lives only inside one carregaSeries
    // call.
    const TConfiguracaoGraficoCubo &c;
    const TTipoGrafico t;
    const TGraficoOpcaoSerie &op;
    const TDadosGrafico &d;
    QChart *chart;
    QStringList &avisos;
    QColor corContorno;
    // Rows of the data are categories, columns are series.
    int nCat = 0, nSer = 0;
    QStringList categorias;
    QList<QColor> cores;
    // Clamped in the constructor to the available series.
    int coluna = 0;   // the column of a single-series kind
    // Collected while building and handed to the labels object by carregaSeries.
    std::vector<TRotulosGrafico::TRotulo> rotulos;
    QAbstractAxis *eixoCat = nullptr;
    QValueAxis *eixoVal = nullptr;
    // Set by eixos(); horizontal bars put categories on the left and values at the bottom.
    bool horizontal = false;
    // The value range starts at 0 to 0, so amplia always keeps zero inside the axis.
    double minimo = 0, maximo = 0;

    // Derives the counts, escaped category names, the colour list and the single-series column;
    // the step for the kind is chosen afterwards by carregaSeries.
    TMontagemSeries(const TConfiguracaoGraficoCubo &Config, const TDadosGrafico &Dados, QChart *Chart,
                    QStringList &Avisos, const QColor &CorContorno)
        : c(Config), t(Config.Tipo), op(Config.Serie(Config.Tipo)), d(Dados), chart(Chart), avisos(Avisos),
          corContorno(CorContorno)
    {
        // Every row of d.Valores and d.Tem must hold at least nSer entries, since the accessors
        // below index them unchecked.
        nCat = int(d.Valores.size());
        // The series count is read from the first row; no rows give no series.
        nSer = d.Valores.empty() ? 0 : int(d.Valores[0].size());
        categorias = d.Categorias;
        // Names are padded with empty strings so categorias[k] exists for every row.
        while (categorias.size() < nCat)
            categorias << QString();
        // Qt Charts labels take rich text, so names are escaped to show & and < as typed.
        for (QString &s : categorias)
            s = s.toHtmlEscaped();
        // Palette 10: shades of the base colour, one per series or category.
        if (c.Gerais.PaletaCores == 10) {
            // One shade per series or per category, whichever is more; the shade count matches the
            // loop below.
            TGradiente gradiente(c.Gerais.CorSeries, std::max(nSer, nCat));
            for (int i = 0; i < std::max(nSer, nCat); ++i)
                cores << cor(gradiente.Proxima());
        } else {
            // The own tables of palettes 1 to 9; palette 0 gives an empty list here.
            cores = paleta(c.Gerais.PaletaCores);
            // More series (or slices) than the palette has colours: no two alike.
            const int precisa = std::max(nSer, nCat);
            // Palette 0 with more than five series or slices takes the theme's five colours as its
            // base. For example, 8 slices give 5 theme colours and 3 golden-angle ones. Five or
            // fewer stay empty and keep the theme.
            if (c.Gerais.PaletaCores == 0 && precisa > 5)
                cores = coresTema(c.Gerais.Theme);
            // The own tables hold six colours, so a seventh series on them extends the list
            // instead of repeating.
            if (!cores.isEmpty() && precisa > cores.size())
                cores = coresDistintas(cores, precisa);
        }
        // An out-of-range stored column draws the first one.
        if (serieUnica(t) && d.SeriePorColuna)
            coluna = op.Coluna >= 0 && op.Coluna < nSer ? op.Coluna : 0;
    }

    // The series' own name, or the values' title when there is no such entry, for example with an
    // empty Series list.
    QString tituloSerie(int s) const { return d.Series.value(s, d.TituloValores).toHtmlEscaped(); }
    bool temValor(int k, int s) const
    {
        // A point exists when the data has it, except a zero while ExcluirNulo is set.
        return d.Tem[size_t(k)][size_t(s)] && !(c.Gerais.ExcluirNulo && d.Valores[size_t(k)][size_t(s)] == 0);
    }
    double valor(int k, int s) const { return d.Valores[size_t(k)][size_t(s)]; }
    // The value as the pivot shows it: the mask of its column.
    QString texto(int s, double v) const
    {
        // An empty mask falls back to two decimals with thousands grouping.
        const QString m = d.Mascara(s);
        return ombrix::dataset::formatNumber(m.isEmpty() ? QStringLiteral("###,###,##0.00") : m, v);
    }
    // x is the category position, y where the label stands and v the value it prints; lying down
    // swaps the point to (y, x).
    void rotulo(QAbstractSeries *serie, double x, double y, double v, int s, bool deitado)
    {
        TRotulosGrafico::TRotulo r;
        r.Serie = serie;
        r.Ponto = deitado ? QPointF(y, x) : QPointF(x, y);
        r.Texto = texto(s, v);
        r.Horizontal = deitado;
        // Marked negative by the drawn position, not by the printed value.
        r.Negativo = y < 0;
        rotulos.push_back(r);
    }
    // Colours cycle when there are more series than colours. An empty list gives an invalid
    // colour, which callers read as "keep the theme's".
    QColor corDe(int i) const { return cores.isEmpty() ? QColor() : cores[i % cores.size()]; }
    void amplia(double v)
    {
        // Widens the value range to take v.
        minimo = std::min(minimo, v);
        maximo = std::max(maximo, v);
    }

    void setores();
    void eixos();
    void barras();
    void linhasEAreas();
    void pontos();
    void fechaEixos();
};

// One pie of the chosen column. Missing points are skipped; negative values are left out and
// counted in a warning; zeros stay unless ExcluirNulo removes them.
void TMontagemSeries::setores()
{
    // The only series for this kind; no axes are made for it.
    auto *p = new QPieSeries;
    p->setName(tituloSerie(coluna));
    int negativos = 0;
    QPieSlice *maior = nullptr;
    for (int k = 0; k < nCat; ++k) {
        // Skipped points leave no slice, so slice order follows the row order of the rest.
        if (!temValor(k, coluna))
            continue;
        // A slice cannot take a negative size.
        if (valor(k, coluna) < 0) {
            ++negativos;
            continue;
        }
        // Category name and formatted value are kept on the slice; AplicaConfiguracoes builds each
        // label from them.
        QPieSlice *s = p->append(categorias[k], valor(k, coluna));
        s->setProperty("categoria", categorias[k]);
        s->setProperty("texto", texto(coluna, valor(k, coluna)));
        if (corDe(k).isValid())
            s->setBrush(corDe(k));
        // The first of equal largest values wins, since only a strictly larger one replaces it.
        if (!maior || s->value() > maior->value())
            maior = s;
    }
    if (negativos)
        avisos << QStringLiteral("%1 valores negativos ficaram fora da pizza.").arg(negativos);
    // The largest slice is pushed out by Expandir percent of the radius; 0 leaves it in.
    if (maior && op.Expandir > 0) {
        maior->setExploded(true);
        maior->setExplodeDistanceFactor(op.Expandir / 100.0);
    }
    // A pie with a stored half-angle of 0 draws a full circle; the donut uses its own MeiaRosca.
    const int angulo = t == TTipoGrafico::Pizza ? (op.MeioSetor == 0 ? 360 : op.MeioSetor) : op.MeiaRosca;
    // AplicaConfiguracoes sets the angles again from the same fields, including the animated
    // rotation.
    p->setPieStartAngle(op.Rotacao % 360);
    p->setPieEndAngle(op.Rotacao % 360 + angulo);
    // The hole is 1 to 99 percent of 0.7; for example 50 gives 0.35.
    if (t == TTipoGrafico::Rosca)
        p->setHoleSize(std::clamp(op.Percentual, 1, 99) / 100.0 * 0.7);
    chart->addSeries(p);
}

// Makes the category and value axes for bars, lines, areas and points and places them by the
// kind's direction.
void TMontagemSeries::eixos()
{
    // Many categories: a label every few of them (one per category costs more than the
    // drawing and cannot be read).
    if (nCat <= MaxRotulosCategoria) {
        // Up to MaxRotulosCategoria categories: one label for each.
        auto *e = new QBarCategoryAxis;
        e->append(categorias);
        eixoCat = e;
    } else {
        // Above that, labels on chosen values only.
        auto *e = new QCategoryAxis;
        e->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // A ceiling division. For example, 150 categories give a step of 3 and labels at 0, 3,
        // ..., 147, which is 50 labels.
        const int passo = (nCat + MaxRotulosCategoria - 1) / MaxRotulosCategoria;
        for (int k = 0; k < nCat; k += passo)
            e->append(categorias[k], k);
        // Half a category on each side, so a point at k sits at a category's centre as on a bar
        // axis.
        e->setRange(-0.5, nCat - 0.5);
        eixoCat = e;
    }
    eixoVal = new QValueAxis;
    // Horizontal kinds put the categories on the left and the values at the bottom.
    horizontal = InfoTipoGrafico(t).Horizontal;
    chart->addAxis(eixoCat, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(eixoVal, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
}

// The bar series of every non-point summary in one bar series, plus point or line summaries on
// vertical bars. The value range and the label positions come out of the same pass.
void TMontagemSeries::barras()
{
    // Layout 2 is stacked, 3 is percent, and any other value gives plain bars.
    QAbstractBarSeries *b = nullptr;
    const int disp = op.DisposicaoBar;
    if (horizontal)
        b = disp == 2 ? static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries)
          : disp == 3 ? static_cast<QAbstractBarSeries *>(new QHorizontalPercentBarSeries)
                      : static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries);
    else
        b = disp == 2 ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
          : disp == 3 ? static_cast<QAbstractBarSeries *>(new QPercentBarSeries)
                      : static_cast<QAbstractBarSeries *>(new QBarSeries);
    // Width in percent of the category slot, clamped to 1 to 100; for example 80 gives 0.8.
    b->setBarWidth(std::clamp(op.Largura, 1, 100) / 100.0);
    // Stacked bars grow up with positives and down with negatives, so each side is summed apart.
    std::vector<double> soma(size_t(nCat), 0.0), somaNeg(size_t(nCat), 0.0);
    // Where each bar ends, for its label: side by side, stacked, or stacked in percent.
    std::vector<double> fimPos(size_t(nCat), 0.0), fimNeg(size_t(nCat), 0.0), totalCat(size_t(nCat), 0.0);
    // Bars counted apart from point or line summaries, for the side-by-side label slots.
    int nBarras = 0;
    // Several summaries on vertical bars: a summary of style 8 ("Ponto") is drawn as
    // points, of style 9 ("Linha Horizontal") as a line on a right axis of its own.
    const bool estilos = t == TTipoGrafico::BarrasVerticais && c.SumariosGrafico.size() > 1;
    // First pass: counts bar series and totals the absolute values per category, the base of the
    // percent labels.
    for (int s = 0; s < nSer; ++s) {
        // A summary without a stored style is a plain bar.
        const int estilo = estilos ? c.EstilosSumario.value(s).toInt() : 0;
        // Only bar summaries count.
        if (estilo != 8 && estilo != 9) {
            ++nBarras;
            for (int k = 0; k < nCat; ++k)
                totalCat[size_t(k)] += temValor(k, s) ? std::abs(valor(k, s)) : 0.0;
        }
    }
    int barra = 0;
    std::vector<size_t> rotulosBarra;  // their series is known once the bars are added
    QValueAxis *direito = nullptr;
    // Second pass: builds the series and the labels.
    for (int s = 0; s < nSer; ++s) {
        const int estilo = estilos ? c.EstilosSumario.value(s).toInt() : 0;
        // Style 8 gives a scatter, style 9 a line; both sit on the category axis.
        if (estilo == 8 || estilo == 9) {
            QXYSeries *x = estilo == 8 ? static_cast<QXYSeries *>(new QScatterSeries)
                                       : static_cast<QXYSeries *>(new QLineSeries);
            x->setName(tituloSerie(s));
            for (int k = 0; k < nCat; ++k)
                if (temValor(k, s)) {
                    x->append(k, valor(k, s));
                    rotulo(x, k, valor(k, s), valor(k, s), s, false);
                }
            chart->addSeries(x);
            x->attachAxis(eixoCat);
            // All line summaries share one right axis, made on first need.
            if (estilo == 9) {
                if (!direito) {
                    direito = new QValueAxis;
                    chart->addAxis(direito, Qt::AlignRight);
                }
                x->attachAxis(direito);
                // A summary named starting with "% de" is read as a percent, so its axis is fixed
                // at 0 to 100 with a tick every 10.
                if (d.Series.value(s).startsWith(QLatin1String("% de"))) {
                    direito->setRange(0, 100);
                    direito->setTickCount(11);
                } else {
                    direito->applyNiceNumbers();
                }
            } else {
                // Points share the bars' value axis and widen its range.
                x->attachAxis(eixoVal);
                for (int k = 0; k < nCat; ++k)
                    if (temValor(k, s))
                        amplia(valor(k, s));
            }
            // Point and line summaries add no bar set.
            continue;
        }
        // One bar set per summary, named like the series.
        auto *set = new QBarSet(tituloSerie(s));
        QList<qreal> vs;
        vs.reserve(nCat);
        for (int k = 0; k < nCat; ++k) {
            // A missing point becomes a zero bar, keeping each category's bars in their slots.
            const double v = temValor(k, s) ? valor(k, s) : 0.0;
            vs << v;
            // Stacked layouts widen the range from the sums afterwards, not from each piece.
            if (disp == 2)
                (v < 0 ? somaNeg : soma)[size_t(k)] += v;
            else
                amplia(v);
        }
        // The values are appended as one list.
        set->append(vs);
        if (corDe(s).isValid())
            set->setColor(corDe(s));
        b->append(set);
        // Read back from the series, so the width set above is used for the label slots.
        const double largura = b->barWidth();
        for (int k = 0; k < nCat; ++k) {
            if (!temValor(k, s))
                continue;
            const double v = valor(k, s);
            double x = k, y = v;
            // A stacked label sits in the middle of its piece. In percent mode, the values 30 and
            // 10 give pieces of 75 and 25, labels at 37.5 and 87.5.
            if (disp == 2 || disp == 3) {
                // Percent pieces use absolute values, so they are never negative and stack upward
                // only.
                const double parte = disp == 3 ? (totalCat[size_t(k)] > 0 ? std::abs(v) / totalCat[size_t(k)] * 100 : 0)
                                               : v;
                // Positive and negative pieces stack on separate ends.
                double &fim = parte < 0 ? fimNeg[size_t(k)] : fimPos[size_t(k)];
                // in the middle of its piece of the stack
                y = fim + parte / 2;
                // The end moves past this piece for the next series.
                fim += parte;
            } else {
                // Side by side, the group spans the bar width around k in nBarras slots. For
                // example, width 0.5 and two bars give labels at k - 0.125 and k + 0.125.
                x = k - largura / 2 + (barra + 0.5) * largura / std::max(1, nBarras);
            }
            // The positions of the labels still waiting for their series.
            rotulosBarra.push_back(rotulos.size());
            rotulo(nullptr, x, y, v, s, horizontal);
        }
        ++barra;
    }
    // A category of 5, -2 and 3 gives sums 8 and -2, so the range spans -2 to 8.
    if (disp == 2)
        for (int k = 0; k < nCat; ++k)
            amplia(soma[size_t(k)]), amplia(somaNeg[size_t(k)]);
    // Percent bars always span 0 to 100.
    if (disp == 3)
        minimo = 0, maximo = 100;
    // Added after all the sets, so the series goes in whole.
    chart->addSeries(b);
    b->attachAxis(eixoCat);
    b->attachAxis(eixoVal);
    for (size_t i : rotulosBarra)
        rotulos[i].Serie = b;
}

// One line or area series per summary, stacked or in percent as the layout says, with labels at
// the drawn positions and their own values.
void TMontagemSeries::linhasEAreas()
{
    // Areas and lines share this code.
    const bool area = FormaGrafico(t) == TFormaGrafico::Areas;
    const int disp = area ? op.DisposicaoArea : op.DisposicaoLin;
    // Lines stack from layout 2 and areas from layout 1, since the area list has no "Nenhum"
    // entry.
    const bool empilha = area ? disp >= 1 : disp >= 2;
    // Percent is line layout 3 and area layout 2.
    const bool cem = area ? disp == 2 : disp == 3;
    // base is where the next series stacks; total is the per-category sum for percent.
    std::vector<double> base(size_t(nCat), 0.0), total(size_t(nCat), 0.0);
    if (cem)
        for (int k = 0; k < nCat; ++k)
            for (int s = 0; s < nSer; ++s)
                total[size_t(k)] += temValor(k, s) ? std::abs(valor(k, s)) : 0.0;
    // The upper line of the previous series, used as the lower edge of the next stacked area.
    QLineSeries *anterior = nullptr;
    for (int s = 0; s < nSer; ++s) {
        auto *l = new QLineSeries;
        struct Ponto {
            int k;
            double y, v;
        };
        std::vector<Ponto> rotulosLinha;
        QList<QPointF> pts;
        for (int k = 0; k < nCat; ++k) {
            if (!temValor(k, s)) {
                // A missing value is no zero: a stacked area keeps the base there, a
                // single one leaves the point out.
                if (area && empilha)
                    pts << (horizontal ? QPointF(base[size_t(k)], k) : QPointF(k, base[size_t(k)]));
                continue;
            }
            double v = valor(k, s);
            // A category whose total is zero keeps its raw value.
            if (cem && total[size_t(k)] > 0)
                v = v / total[size_t(k)] * 100.0;
            // Stacked points sit on the running base.
            if (empilha)
                v += base[size_t(k)];
            const QPointF p = horizontal ? QPointF(v, k) : QPointF(k, v);
            // A stair adds a point at the previous category with the new value. For example, (0,5)
            // then (1,8) becomes (0,5), (0,8), (1,8).
            if (op.Stair && !pts.isEmpty())
                pts << (horizontal ? QPointF(v, pts.last().y()) : QPointF(pts.last().x(), v));
            pts << p;
            // The range follows the stacked or percent value.
            amplia(v);
            rotulosLinha.push_back({k, horizontal ? p.x() : p.y(), valor(k, s)});
        }
        // The whole point list is set at once.
        l->replace(pts);
        // The base is read from this series' points by their rounded category.
        if (empilha) {
            // The next series stacks on this one.
            for (const QPointF &p : pts) {
                // The category of a point is its rounded position on the category axis.
                const int k = int(std::lround(horizontal ? p.y() : p.x()));
                if (k >= 0 && k < nCat)
                    base[size_t(k)] = horizontal ? p.x() : p.y();
            }
        }
        QAbstractSeries *serie = l;
        if (area) {
            // No lower line lets the area series fill by its own default.
            QLineSeries *baixo = nullptr;
            // A stacked area fills between its line and a copy of the previous series' line.
            if (empilha && anterior) {
                baixo = new QLineSeries;
                baixo->replace(anterior->points());
            } else if (horizontal) {
                // Lying down, the area reaches to the value axis' zero.
                baixo = new QLineSeries;
                for (const QPointF &p : pts)
                    baixo->append(0, p.y());
            }
            // The area takes the upper line and any lower one.
            auto *a = new QAreaSeries(l, baixo);
            QColor cc = corDe(s);
            // Areas drawn over each other (not stacked) let the ones behind show through.
            const int transparencia = op.Transparencia > 0 || empilha || nSer < 2 ? op.Transparencia : 40;
            // Opacity is 1 minus the transparency; for example 40 gives alpha 0.6.
            if (cc.isValid()) {
                cc.setAlphaF(1.0 - std::clamp(transparencia, 0, 100) / 100.0);
                a->setBrush(cc);
                a->setPen(QPen(corDe(s).darker(120), 1.5));  // dividing lines off below
            } else if (transparencia > 0) {
                a->setProperty("transparencia", transparencia);
            }
            // Without dividing lines the area has no border.
            if (!op.Marcas)
                a->setPen(Qt::NoPen);
            serie = a;
        } else {
            // Lines keep the theme colour when the palette gives none.
            if (corDe(s).isValid())
                l->setColor(corDe(s));
            // Point markers on the line follow the record.
            l->setPointsVisible(op.UsaPonto);
            // The outline is a second line series, 6 pixels wide with round caps and joins, on the
            // same points.
            if (op.Contorno) {
                // The outline: the same line, wider and in the outline colour, beneath.
                auto *contorno = new QLineSeries;
                contorno->setName(tituloSerie(s));
                contorno->replace(pts);
                contorno->setPen(QPen(corContorno, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                // Marked so it can be told from the real line among the chart's series.
                contorno->setProperty("contorno", true);
                chart->addSeries(contorno);
                contorno->attachAxis(eixoCat);
                contorno->attachAxis(eixoVal);
                // Its legend entry is hidden, leaving one per summary.
                for (QLegendMarker *m : chart->legend()->markers(contorno))
                    m->setVisible(false);
            }
        }
        // Kept for the next series' lower edge.
        anterior = l;
        serie->setName(tituloSerie(s));
        chart->addSeries(serie);
        // The deferred transparency: the theme's colour is made see-through, and the border
        // darkened by 20 percent when dividing lines are on.
        if (auto *a = qobject_cast<QAreaSeries *>(serie); a && a->property("transparencia").isValid()) {
            // The theme's colour, made see-through once the chart gave it.
            QColor tema = a->color();
            tema.setAlphaF(1.0 - std::clamp(a->property("transparencia").toInt(), 0, 100) / 100.0);
            const QColor borda = a->color().darker(120);
            a->setBrush(tema);
            if (op.Marcas)
                a->setPen(QPen(borda, 1.5));
        }
        // Both axes were made by eixos() before this step.
        serie->attachAxis(eixoCat);
        serie->attachAxis(eixoVal);
        // Labels stand at the drawn (stacked or percent) position and print the raw value.
        for (const Ponto &p : rotulosLinha)
            rotulo(serie, p.k, p.y, p.v, s, horizontal);
    }
}

// Points and bubbles draw the chosen column as one scatter series on the category axis.
void TMontagemSeries::pontos()
{
    // Bubbles and points: one series, its points on the category axis.
    auto *sc = new QScatterSeries;
    sc->setName(tituloSerie(coluna));
    // The marker shape, size and border apply to point charts only.
    if (t == TTipoGrafico::Pontos) {
        // Codes from the estilosPonto table: 0 square, 2, 3, 10 and 11 triangle, 6 star, 7 rotated
        // square; other codes give a circle.
        switch (op.EstiloPonto) {
        case 0:
            sc->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
            break;
        case 2:
        case 3:
        case 10:
        case 11:
            sc->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
            break;
        case 6:
            sc->setMarkerShape(QScatterSeries::MarkerShapeStar);
            break;
        case 7:
            sc->setMarkerShape(QScatterSeries::MarkerShapeRotatedRectangle);
            break;
        default:
            sc->setMarkerShape(QScatterSeries::MarkerShapeCircle);
            break;
        }
        // The size is clamped to 1 to 100.
        sc->setMarkerSize(std::clamp(op.Tamanho, 1, 100));
        // Without borders the markers have no outline.
        if (!op.Bordas)
            sc->setPen(Qt::NoPen);
    }
    QList<QPointF> pts;
    // The largest absolute value, the scale of the bubble classes.
    double maiorAbs = 0;
    for (int k = 0; k < nCat; ++k)
        if (temValor(k, coluna)) {
            pts << QPointF(k, valor(k, coluna));
            rotulo(sc, k, valor(k, coluna), valor(k, coluna), coluna, false);
            amplia(valor(k, coluna));
            maiorAbs = std::max(maiorAbs, std::abs(valor(k, coluna)));
        }
    // All points go in at once.
    sc->replace(pts);
    // One colour for the whole column, made see-through by the record; for example 30 gives alpha
    // 0.7.
    QColor cc = corDe(0);
    if (cc.isValid()) {
        cc.setAlphaF(1.0 - std::clamp(op.Transparencia, 0, 100) / 100.0);
        sc->setColor(cc);
    }
    chart->addSeries(sc);
    sc->attachAxis(eixoCat);
    sc->attachAxis(eixoVal);
    // Bubbles are split into six classes after the series was added.
    if (t == TTipoGrafico::Bolhas) {
        // Bubbles: the size follows the value, in six classes of one series each
        // (the first keeps the legend entry).
        QList<QPointF> classes[6];
        // The class is round(5 * |value| / largest). With a largest of 100, the value 35 goes to
        // class 2 (size 24) and 100 to class 5 (size 48). All values zero stay in class 0.
        for (const QPointF &ponto : pts)
            classes[maiorAbs > 0 ? std::lround(5.0 * std::abs(ponto.y()) / maiorAbs) : 0] << ponto;
        // The first series keeps only class 0, at size 8.
        sc->replace(classes[0]);
        sc->setMarkerSize(8);
        for (int k = 1; k < 6; ++k) {
            if (classes[k].isEmpty())
                continue;
            auto *b = new QScatterSeries;
            b->setName(sc->name());
            b->replace(classes[k]);
            // Each class grows by 8 pixels: 16, 24, 32, 40, 48.
            b->setMarkerSize(8 + 8 * k);
            b->setColor(sc->color());
            chart->addSeries(b);
            b->attachAxis(eixoCat);
            b->attachAxis(eixoVal);
            // Only the first series keeps a legend entry.
            for (QLegendMarker *m : chart->legend()->markers(b))
                m->setVisible(false);
        }
    }
}

// Sets the value range, the label room, the tick format and the titles.
void TMontagemSeries::fechaEixos()
{
    // A flat range is opened by 1; for example all zeros span 0 to 1.
    if (maximo == minimo)
        maximo = minimo + 1;
    // Room beyond the longest bar or highest point for its value label.
    const bool cem = FormaGrafico(t) == TFormaGrafico::Barras && op.DisposicaoBar == 3;
    // Room is added only when value labels are on and exist, and never on percent bars.
    if (c.Gerais.UsaMarca && !rotulos.empty() && !cem) {
        // 12 percent of the span on each side beyond zero. For example, 0 to 50 grows to 0 to 56
        // before the nice numbers round it.
        const double folga = (maximo - minimo) * 0.12;
        if (maximo > 0)
            maximo += folga;
        if (minimo < 0)
            minimo -= folga;
    }
    // Set before applyNiceNumbers, which rounds this range outward.
    eixoVal->setRange(minimo, maximo);
    // The ticks fall on round numbers.
    eixoVal->applyNiceNumbers();
    // The ticks with the decimals of the values' masks (percent stacks in whole numbers).
    int decimais = 0;
    // At least once, so a chart with no series still reads the default mask.
    for (int s = 0; s < std::max(1, nSer); ++s) {
        const QString m = d.Mascara(s);
        decimais = std::max(decimais, DecimaisMascara(m.isEmpty() ? QStringLiteral("###,###,##0.00") : m));
    }
    // The largest decimal count of the masks, at most 6; percent stacks use whole numbers.
    eixoVal->setLabelFormat(QStringLiteral("%.") + QString::number(cem ? 0 : std::min(decimais, 6)) + QLatin1Char('f'));
    // Titles are escaped for the rich-text labels.
    eixoCat->setTitleText(d.TituloCategorias.toHtmlEscaped());
    eixoVal->setTitleText(d.TituloValores.toHtmlEscaped());
}

} // namespace

// Rebuilds the chart's series, axes and value labels from m_dados and the current kind's record;
// the look is left to AplicaConfiguracoes.
void TGraficoCubo::carregaSeries()
{
    // The series warnings are collected anew on each rebuild.
    m_avisosSeries.clear();
    m_rotulos->Limpe();
    // The locale is read here, at build time, so the program's setting made after the pages exist
    // is used.
    m_chart->setLocale(QLocale());
    // Deletes the old series.
    m_chart->removeAllSeries();
    // removeAxis hands each axis back, so it is deleted here.
    for (QAbstractAxis *a : m_chart->axes())
        m_chart->removeAxis(a), delete a;
    const TDadosGrafico &d = m_dados;
    // Data with no categories, series or values leaves the chart empty.
    if (d.Categorias.isEmpty() && d.Series.isEmpty() && d.Valores.empty())
        return;
    TMontagemSeries m(m_config, d, m_chart, m_avisosSeries, m_corContorno);
    // Pie and donut need no axes and no value labels of their own; their slice labels hold the
    // marks.
    if (GraficoSetorial(m.t)) {
        m.setores();
        return;
    }
    // Axes before the series, since every kind's step attaches to them.
    m.eixos();
    switch (FormaGrafico(m.t)) {
    case TFormaGrafico::Barras: m.barras(); break;
    case TFormaGrafico::Linhas:
    case TFormaGrafico::Areas: m.linhasEAreas(); break;
    default: m.pontos(); break;
    }
    // The range is known only once every series has widened it.
    m.fechaEixos();
    // Labels pass to the labels object; the builder is gone after return.
    m_rotulos->Defina(std::move(m.rotulos));
}

// Applies the theme only when it changes, since setTheme recolours every series and resets the
// axes' pens.
void TGraficoCubo::aplicaTema()
{
    const TGraficoOpcaoGerais &g = m_config.Gerais;
    const QChart::ChartTheme t = tema(g.Theme);
    // A theme equal to the current one leaves the series untouched.
    if (m_chart->theme() != t) {
        // A theme change recolours every series: the palette is put back after it.
        m_chart->setTheme(t);
        // The new background is kept for the gradient's off state.
        m_fundoTema = m_chart->backgroundBrush();
        // The axes got the theme's pens.
        for (QAbstractAxis *a : m_chart->axes())
            a->setProperty("penTema", QVariant());
        // The stronger themes draw a wider chart border.
        QPen borda = m_chart->backgroundPen();
        // Themes 3 to 6 get a 3-pixel border, the rest 1 pixel.
        borda.setWidth(g.Theme >= 3 && g.Theme <= 6 ? 3 : 1);
        m_chart->setBackgroundPen(borda);
        // (the series' own colours and see-through areas are made again too).
        carregaSeries();
    }
}

// Applies the look to the series and axes already built, from the general record and the current
// kind's record; the data stays as it is.
void TGraficoCubo::AplicaConfiguracoes()
{
    const TConfiguracaoGraficoCubo &c = m_config;
    const TGraficoOpcaoGerais &g = c.Gerais;
    // First, since a theme change rebuilds the series the rest of this function dresses.
    aplicaTema();
    // Legend.
    m_chart->legend()->setVisible(g.UsaLegenda);
    // Position from the stored value; 1 and unknown values go right.
    m_chart->legend()->setAlignment(alinhamentoLegenda(g.LegOrientacao));
    // Background gradient.
    if (g.Fundo) {
        // The gradient spans the whole chart background in the stored direction.
        m_chart->setBackgroundBrush(gradienteFundo(g.Direcao, cor(g.CorInicial), cor(g.CorFinal)));
    } else {
        // The theme's own background.
        m_chart->setBackgroundBrush(m_fundoTema);
    }
    // The walls, flat: the back wall is the plot area (its border shown by "Paredes"), the
    // left and bottom walls the lines of the left and bottom axes. The pie and the donut
    // have no back wall.
    const bool pizza = GraficoSetorial(c.Tipo);
    // The pie and donut draw no walls.
    const bool fundoParede = g.UsaCorParede && !pizza;
    // The plot area shows when walls are coloured or framed.
    m_chart->setPlotAreaBackgroundVisible(fundoParede || (g.MostraParedes && !pizza));
    m_chart->setPlotAreaBackgroundBrush(fundoParede ? QBrush(cor(g.ParedeDeFundo)) : QBrush(Qt::NoBrush));
    // The wall frame is a grey border around the plot area.
    m_chart->setPlotAreaBackgroundPen(g.MostraParedes ? QPen(QColor(128, 128, 128)) : QPen(Qt::NoPen));
    // Axes: walls, grid lines, titles, bottom label angle.
    for (QAbstractAxis *a : m_chart->axes()) {
        // An axis's first look is saved as its theme pen, so turning the wall colours off can
        // restore it.
        if (!a->property("penTema").isValid())
            a->setProperty("penTema", a->linePen());
        QPen linha = a->property("penTema").value<QPen>();
        // Coloured walls widen the left and bottom axis lines to 4 pixels in their wall colours.
        if (g.UsaCorParede && (a->alignment() == Qt::AlignLeft || a->alignment() == Qt::AlignBottom)) {
            linha.setColor(cor(a->alignment() == Qt::AlignLeft ? g.ParedeEsquerda : g.ParedeInferior));
            linha.setWidth(4);
        }
        a->setLinePen(linha);
        a->setGridLineVisible(!g.ExcluirGrade);
        // Horizontal labels turn counter-clockwise by the stored angle; for example 90 gives -90.
        if (a->orientation() == Qt::Horizontal)
            a->setLabelsAngle(-g.LegInfAngulo);
        // Only the vertical axes lose their titles when ExcluirEixo is set.
        a->setTitleVisible(!(g.ExcluirEixo && a->orientation() == Qt::Vertical));
    }
    // Marks.
    for (QAbstractSeries *s : m_chart->series()) {
        // Slice labels follow the mark style.
        if (auto *p = qobject_cast<QPieSeries *>(s)) {
            p->setLabelsVisible(g.UsaMarca);
            for (QPieSlice *sl : p->slices()) {
                // percentage() is a fraction, so 0.1234 shows as "12.3 %".
                const QString pct = QString::number(sl->percentage() * 100, 'f', 1) + QStringLiteral(" %");
                const QString val = sl->property("texto").toString();
                // The legend shows the slice labels: the category stays in front.
                const QString nome = sl->property("categoria").toString();
                // Styles 1, 3, 6 and 7 show the percent, 2 and 5 the name alone, and every other
                // style the value.
                switch (g.EstiloMarca) {
                case 1:
                case 3:
                case 6:
                case 7: sl->setLabel(nome + QStringLiteral(": ") + pct); break;
                case 2:
                case 5: sl->setLabel(nome); break;
                default: sl->setLabel(nome + QStringLiteral(": ") + val); break;
                }
            }
            // A circular pie fills 70 percent of the plot.
            if (c.Serie(c.Tipo).GraficoCircular)
                p->setPieSize(0.7);
            // The rotation (turned on by the animation).
            const TGraficoOpcaoSerie &op = c.Serie(c.Tipo);
            // The same angle rule as setores(); Rotacao may have been moved by the animation.
            const int angulo = c.Tipo == TTipoGrafico::Rosca ? op.MeiaRosca : (op.MeioSetor == 0 ? 360 : op.MeioSetor);
            // fmod keeps the start under 360 degrees.
            const qreal inicio = std::fmod(qreal(op.Rotacao), 360.0);
            p->setPieStartAngle(inicio);
            p->setPieEndAngle(inicio + angulo);
        } else if (auto *b = qobject_cast<QAbstractBarSeries *>(s)) {
            // Bars, lines and points have their marks drawn by the labels object, so Qt's own
            // labels stay off.
            b->setLabelsVisible(false);
        } else if (auto *x = qobject_cast<QXYSeries *>(s)) {
            x->setPointLabelsVisible(false);
        } else if (auto *a = qobject_cast<QAreaSeries *>(s)) {
            a->setPointLabelsVisible(false);
        }
    }
    // The value labels are drawn over the chart with the columns' masks (up to 200 per chart).
    m_rotulos->setVisible(g.UsaMarca && m_rotulos->Rotulos().size() <= 200 * size_t(std::max<qsizetype>(1, m_chart->series().size())));
    // Title and description (kept as plain text).
    m_chart->setTitle(g.UsaTitulo ? g.Titulo.toHtmlEscaped() : QString());
    // The description shows as a tooltip and, below, as small text under the title.
    m_chart->setToolTip(g.UsaDescricao ? g.Descricao : QString());
    // The description is added only when it has text.
    if (g.UsaDescricao && !g.Descricao.isEmpty())
        m_chart->setTitle(m_chart->title() + QStringLiteral("<br><small>") + g.Descricao.toHtmlEscaped()
                          + QStringLiteral("</small>"));
}

// Resets the configuration to defaults, reloads the panel and rebuilds.
void TGraficoCubo::BtConfigPadraoClick()
{
    // Padrao resets m_config; the outline colour on the page is left as it is.
    m_config.Padrao();
    AtualizePanel();
    CarregaChart();
}

// A size for exporting the chart.
QSize TGraficoCubo::TamanhoGrafico() const
{
    const QSize s = m_view->size();
    // A view smaller than 200 by 150, for example a page not yet shown at 0 by 0, gives 800 by
    // 600.
    return s.width() >= 200 && s.height() >= 150 ? s : QSize(800, 600);
}

// Empties the chart, the data and the warnings; the settings and the controls stay.
void TGraficoCubo::CanceleGrafico()
{
    m_rotulos->Limpe();
    m_chart->removeAllSeries();
    for (QAbstractAxis *a : m_chart->axes())
        m_chart->removeAxis(a), delete a;
    // Empty data, so a later AplicaConfiguracoes dresses an empty chart.
    m_dados = {};
    m_avisosSeries.clear();
    m_aviso->hide();
}

// Resets the page for the open analysis: panel scrolled up, controls reloaded, summary list
// emptied, chart cleared.
void TGraficoCubo::FormCreate()
{
    log(QStringLiteral("Cubo.FormCreate - Inicio"));
    // The settings panel scrolls back to its top.
    if (auto *rolagem = findChild<QScrollArea *>())
        rolagem->ensureVisible(0, 0);
    // The settings are those of the open analysis: its saved ones when it has them (taken
    // in when it was read), the defaults otherwise.
    log(QStringLiteral("Cubo.FormCreate - Carregando configuracoes"));
    // Raised around the reload and the list clearing, so no handler rebuilds.
    const bool antes = m_carregando;
    m_carregando = true;
    AtualizePanel();
    // Only the widget is cleared; the charted keys in m_config stay for CarregaGrafico.
    lb_Sumarios->clear();
    m_carregando = antes;
    log(QStringLiteral("Cubo.FormCreate - Execute CbTipoGraficoChange"));
    // No chart until CarregaGrafico builds one.
    CanceleGrafico();
    log(QStringLiteral("Cubo.FormCreate - Fim"));
}

// Renders the chart at the requested size into an image on white, then puts back its size,
// position and animation.
QImage TGraficoCubo::Imagem(const QSize &Tamanho)
{
    QImage img(Tamanho, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    // Drawn in place at the requested size, then given its size back: moving the chart to
    // another scene would take each of its items out and in again.
    const QSizeF antes = m_chart->size();
    // Kept to be restored after the drawing.
    const QPointF onde = m_chart->pos();
    const auto animacao = m_chart->animationOptions();
    // Animation off, so the image shows the final layout.
    m_chart->setAnimationOptions(QChart::NoAnimation);
    // At the scene origin, so the source and target rectangles match below.
    m_chart->setPos(0, 0);
    m_chart->resize(Tamanho);
    // The new size and any new series are laid out before the drawing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Series deleted by a rebuild are gone, and the new size is laid out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Any remaining layout work is done before the drawing.
    if (m_chart->layout())
        m_chart->layout()->activate();
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF alvo(QPointF(0, 0), QSizeF(Tamanho));
        // The scene region the chart covers, drawn at the same size.
        m_chart->scene()->render(&p, alvo, alvo);
    }
    // Back to the view's size and position, in that order.
    m_chart->resize(antes);
    m_chart->setPos(onde);
    m_chart->setAnimationOptions(animacao);
    return img;
}
