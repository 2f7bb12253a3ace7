/*
 * Draws a chart of a single value per dataset row (pie, bars, lines or areas), labelled by a
 * second column, and keeps a settings panel in step with the stored options. DadosGraficoABC turns
 * the rows into at most MaxPontosGraficoABC labelled values. carregaChart builds the series and
 * axes from those values, and AplicaConfiguracoes then styles what was built using OpcoesGerais()
 * and the current kind's series record. Each panel control writes straight into those records and
 * calls alterou, which reapplies the styles and calls AoAlterar; atualizaPainel copies the records
 * back into the controls. PrepareGrafico must run first: it binds the dataset, loads or resets the
 * options, and hooks reloads to the dataset's row signals, while m_carregando mutes the panel
 * handlers during loads.
 */
#include "cube/qvfgraficoabc.h"
#include "cube/qvugraficocubo.h"

#include "core/oxspliter.h"
#include "core/qvufnger_paleta.h"
#include "cube/qvfrotulosgrafico.h"
#include "platform/dataset/displayformat.h"
#include "platform/interaction.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/rows.h"

#include <QAction>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QFontMetricsF>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QStackedBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPieSeries>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

using namespace ombrix::cube;

namespace {

// A negative colour reference shows as white; any other goes through the chart palette's RGB
// conversion. paraRef drops the alpha byte before converting back.
QColor deRef(TCorGrafico c) { return c < 0 ? QColor(Qt::white) : QColor::fromRgb(RgbDeCorGrafico(c)); }
TCorGrafico paraRef(const QColor &c) { return CorGraficoDeRgb(c.rgb() & 0xFFFFFFu); }

// The index of each style is stored in EstiloMarca. For pies, AplicaConfiguracoes adds a
// percentage for 1 and 6, the formatted value for 0, and nothing but the label for the others.
const QStringList EstilosMarca{QStringLiteral("Valor"), QStringLiteral("Percentual"), QStringLiteral("Rótulo"),
                               QStringLiteral("Rótulo e percentual"), QStringLiteral("Rótulo e valor"),
                               QStringLiteral("Legenda"), QStringLiteral("Percentual do total"),
                               QStringLiteral("Rótulo e percentual do total"), QStringLiteral("Valor de X")};

// "##0.0# %" of a fraction given in percent.
QString percentual(double p)
{
    // Formats with two decimals, then drops a single trailing zero. For example, 12.5 gives
    // "12.50" and then "12,5 %", and 33.333 gives "33,33 %". Only one zero is ever dropped, so 10
    // gives "10,0 %".
    QString t = QString::number(p, 'f', 2);
    if (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    return t.replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" %");
}

// Each bar its own colour, around the colour wheel.
QColor corPonto(int i) { return QColor::fromHsv((i * 47) % 360, 170, 225); }

// Up to this many bars each get a colour of their own (one bar set per bar).
constexpr int MaxBarrasColoridas = 60;
// The longest category label shown whole (characters).
constexpr int MaxRotuloCategoria = 28;

} // namespace

// Pie charts leave out null, negative and non-finite values and count them in Omitidos; the other
// kinds draw null and non-finite values as 0. Rows that are left out do not count toward the point
// limit. Without the value column the result is empty.
TDadosGraficoABC DadosGraficoABC(const ombrix::dataset::Rows &Linhas, const QString &CampoRotulo,
                                 const QString &CampoValor, bool Setores)
{
    TDadosGraficoABC d;
    const int r = Linhas.fieldIndex(CampoRotulo), v = Linhas.fieldIndex(CampoValor);
    if (v < 0)
        return d;
    double demais = 0;
    for (qint64 i = 0; i < Linhas.rowCount(); ++i) {
        const double valor = Linhas.isNull(i, v) ? 0 : Linhas.asFloat(i, v);
        if (Setores && (Linhas.isNull(i, v) || valor < 0 || !std::isfinite(valor))) {
            ++d.Omitidos;
            continue;
        }
        const double ponto = std::isfinite(valor) ? valor : 0;
        // Once MaxPontosGraficoABC points are kept, each further row only adds its value to the
        // sum of the rest.
        if (d.Valores.size() >= size_t(MaxPontosGraficoABC)) {
            ++d.Agrupados;
            demais += ponto;
            continue;
        }
        // Without the label column, each point is named by its 1-based row number.
        d.Rotulos << (r >= 0 ? Linhas.displayText(i, r) : QString::number(i + 1));
        d.Valores.push_back(ponto);
    }
    if (d.Agrupados > 0) {
        // The last point makes room for the sum of the rest.
        ++d.Agrupados;
        // Example with a limit of M and M+3 rows: the first M rows are kept and 3 are grouped. The
        // count then becomes 4, the last kept value absorbs the three others, and its label reads
        // "Demais (4)". The result therefore never holds more than M points.
        demais += d.Valores.back();
        d.Valores.back() = demais;
        d.Rotulos.last() = QStringLiteral("Demais (%1)").arg(d.Agrupados);
    }
    return d;
}

// A kind outside the ABC list falls back to the record at position 0, so callers always get a
// reference into m_series.
TGraficoOpcaoSerie &TfrmGraficoABC::serieAbc(TTipoGrafico Tipo)
{
    return m_series[size_t(std::max(0, PosicaoGraficoAbc(Tipo)))];
}

const TGraficoOpcaoSerie &TfrmGraficoABC::serieAbc(TTipoGrafico Tipo) const
{
    return m_series[size_t(std::max(0, PosicaoGraficoAbc(Tipo)))];
}

TfrmGraficoABC::TfrmGraficoABC(QWidget *Pai) : QWidget(Pai)
{
    setObjectName(QStringLiteral("frmGraficoABC1"));
    ChartABC = new QChartView(new QChart);
    ChartABC->setObjectName(QStringLiteral("ChartABC"));
    ChartABC->setRenderHint(QPainter::Antialiasing);
    chart()->setTitle(QStringLiteral("Gráfico"));
    // Axis labels and marks in the program's number format, not the C one (the locale is
    // taken when the series are built).
    chart()->setLocalizeNumbers(true);
    chart()->legend()->hide();
    // Labels are thinned again whenever the plot changes size.
    connect(chart(), &QChart::plotAreaChanged, this, [this] { afineRotulosCategorias(); });
    // Value labels are drawn by this overlay, not by the series. AplicaConfiguracoes turns the
    // series' own labels off and shows the overlay according to UsaMarca.
    m_rotulos = new TRotulosGrafico(chart());
    // Shows the warnings from carregaChart about omitted or grouped rows under the chart, and
    // stays hidden when there are none.
    lb_Aviso = new QLabel;
    lb_Aviso->setObjectName(QStringLiteral("lb_Aviso"));
    lb_Aviso->setTextFormat(Qt::PlainText);
    lb_Aviso->setWordWrap(true);
    lb_Aviso->hide();
    auto *esquerda = new QWidget;
    auto *le = new QVBoxLayout(esquerda);
    le->setContentsMargins(0, 0, 0, 0);
    le->addWidget(ChartABC, 1);
    le->addWidget(lb_Aviso);
    // The settings panel sits behind a collapsible splitter, as on the grid page.
    auto *divisor = new ToxSplitter(this);
    divisor->setObjectName(QStringLiteral("oxSplitter1"));
    divisor->DefinaAlign(TAlinhamento::alRight);
    divisor->addWidget(esquerda);
    auto *caixa = new QScrollArea;
    caixa->setObjectName(QStringLiteral("ScrollBox"));
    caixa->setWidgetResizable(true);
    divisor->addWidget(caixa);
    divisor->setStretchFactor(0, 1);
    divisor->setStretchFactor(1, 0);
    divisor->setCollapsible(1, true);
    // These sizes are provisional; they are set again at the end, once the panel's minimum width
    // is known.
    divisor->setSizes({1000, 280});
    // The chart keeps a readable width; the settings show whole or scroll.
    ChartABC->setMinimumWidth(320);
    caixa->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(divisor);
    ActionF8 = new QAction(QStringLiteral("Imprimir gráfico"), this);
    ActionF8->setObjectName(QStringLiteral("ActionF8"));
    ActionF8->setShortcut(QKeySequence(QStringLiteral("Shift+Ctrl+F8")));
    ActionF8->setShortcutContext(Qt::WindowShortcut);
    // Printing is enabled only by PrepareGrafico and disabled again by LimpeGrafico.
    ActionF8->setEnabled(false);
    addAction(ActionF8);
    connect(ActionF8, &QAction::triggered, this, [this] { Imprime(); });
    auto *painel = new QWidget;
    caixa->setWidget(painel);
    // montaPainel builds into the scroll area's widget, so setWidget has to come first.
    montaPainel(caixa);
    // The settings panel is never narrower than its controls: it scrolls down, not across.
    painel->adjustSize();
    caixa->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width that fits the panel's widest control, plus the vertical scroll bar and both edges
    // of the frame.
    caixa->setMinimumWidth(painel->minimumSizeHint().width() + caixa->verticalScrollBar()->sizeHint().width() +
                           2 * caixa->frameWidth());
    divisor->setSizes({1000, caixa->minimumWidth()});
}

TfrmGraficoABC::~TfrmGraficoABC() = default;

QChart *TfrmGraficoABC::chart() const { return ChartABC->chart(); }

TTipoGrafico TfrmGraficoABC::Tipo() const { return m_tipo; }

void TfrmGraficoABC::DefinaTipo(TTipoGrafico Tipo)
{
    // Kinds outside the ABC list are ignored. Setting the combo fires its handler, which changes
    // m_tipo and rebuilds the chart unless a load is under way.
    if (PosicaoGraficoAbc(Tipo) >= 0)
        CbTipoGrafico->setCurrentIndex(PosicaoGraficoAbc(Tipo));
}

void TfrmGraficoABC::montaPainel(QScrollArea *Caixa)
{
    QWidget *painel = Caixa->widget();
    auto *form = new QFormLayout(painel);
    // Sets the object name and returns the widget so the casts below can use it in one expression.
    auto nomeia = [](QWidget *w, const char *n) {
        w->setObjectName(QString::fromLatin1(n));
        return w;
    };
    auto &G = OpcoesGerais();
    // Looks up the kind's record on every call, so bound controls write into m_series itself.
    auto S = [this](TTipoGrafico k) -> TGraficoOpcaoSerie & { return serieAbc(k); };

    // A check box bound to a flag; Guarda: inert while loading.
    auto marca = [&](const char *n, const QString &t, auto campo, QFormLayout *f) {
        auto *c = static_cast<QCheckBox *>(nomeia(new QCheckBox(t), n));
        f->addRow(c);
        connect(c, &QCheckBox::toggled, this, [this, campo](bool v) {
            if (m_carregando)
                return;
            campo() = v;
            alterou();
        });
        // The refresher writes the record into the control with its signals blocked, so
        // atualizaPainel neither stores the value back nor calls alterou. Every binding helper
        // here registers a refresher of this kind.
        m_atualiza << [c, campo] {
            QSignalBlocker b(c);
            c->setChecked(campo());
        };
        return c;
    };
    auto inteiro = [&](const char *n, const QString &t, int de, int ate, int passo, auto campo,
                       QFormLayout *f) {
        auto *s = static_cast<QSpinBox *>(nomeia(new QSpinBox, n));
        s->setRange(de, ate);
        s->setSingleStep(passo);
        f->addRow(t, s);
        // Each spin box is bound to an int field, with its range and step given per control.
        connect(s, &QSpinBox::valueChanged, this, [this, campo](int v) {
            if (m_carregando)
                return;
            campo() = v;
            alterou();
        });
        m_atualiza << [s, campo] {
            QSignalBlocker b(s);
            s->setValue(campo());
        };
        return s;
    };
    auto lista = [&](const char *n, const QString &t, const QStringList &itens, auto campo,
                     QFormLayout *f) {
        auto *c = static_cast<QComboBox *>(nomeia(new QComboBox, n));
        c->addItems(itens);
        f->addRow(t, c);
        connect(c, &QComboBox::currentIndexChanged, this, [this, campo](int v) {
            // A negative index, which happens when the combo is emptied, is not stored.
            if (m_carregando || v < 0)
                return;
            campo() = v;
            alterou();
        });
        m_atualiza << [c, campo] {
            QSignalBlocker b(c);
            c->setCurrentIndex(campo());
        };
        return c;
    };
    auto barra = [&](const char *n, const QString &t, int de, int ate, auto campo, QFormLayout *f) {
        auto *s = static_cast<QSlider *>(nomeia(new QSlider(Qt::Horizontal), n));
        s->setRange(de, ate);
        auto *rotulo = new QLabel;
        auto *linha = new QWidget;
        auto *hl = new QHBoxLayout(linha);
        hl->setContentsMargins(0, 0, 0, 0);
        hl->addWidget(s, 1);
        hl->addWidget(rotulo);
        f->addRow(t, linha);
        connect(s, &QSlider::valueChanged, this, [this, campo, rotulo](int v) {
            // The number beside the slider follows it even during a load; only storing the value
            // is muted.
            rotulo->setNum(v);
            if (m_carregando)
                return;
            campo() = v;
            alterou();
        });
        m_atualiza << [s, campo, rotulo] {
            QSignalBlocker b(s);
            s->setValue(campo());
            rotulo->setNum(s->value());
        };
        return s;
    };
    auto cor = [&](const char *n, const QString &t, const QString &dica, auto campo, QFormLayout *f) {
        auto *b = static_cast<QToolButton *>(nomeia(new QToolButton, n));
        b->setText(t);
        b->setToolTip(dica);
        f->addRow(b);
        connect(b, &QToolButton::clicked, this, [this, campo, b] {
            // A cancelled dialog returns an invalid colour and leaves the field as it was. After a
            // choice, the button shows the colour as its background.
            const QColor c = ombrix::askColor(this, deRef(campo()));
            if (!c.isValid())
                return;
            campo() = paraRef(c);
            b->setStyleSheet(QStringLiteral("background:%1").arg(c.name()));
            alterou();
        });
        m_atualiza << [b, campo] { b->setStyleSheet(QStringLiteral("background:%1").arg(deRef(campo()).name())); };
        return b;
    };

    CbTipoGrafico = static_cast<QComboBox *>(nomeia(new QComboBox, "CbTipoGrafico"));
    // Each item carries the kind's number as data, and the combo index equals the kind's position
    // in TiposGraficoAbc().
    for (TTipoGrafico t : TiposGraficoAbc())
        CbTipoGrafico->addItem(QString::fromUtf8(InfoTipoGrafico(t).LegendaAbc), int(t));
    form->addRow(QStringLiteral("Tipo de gráfico"), CbTipoGrafico);
    connect(CbTipoGrafico, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_carregando || i < 0)
            return;
        // The page index is taken to be the combo index, so the kind pages added below must follow
        // the order of TiposGraficoAbc(). The chart is rebuilt before AplicaConfiguracoes because
        // styles apply only to series that already exist.
        m_tipo = TiposGraficoAbc()[size_t(i)];
        carregaChart();
        nb_GraficoABC->setCurrentIndex(i);
        AplicaConfiguracoes();
    });

    // Walls.
    auto *paredes = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Paredes")));
    form->addRow(paredes);
    cor("BtParedeLateral", QStringLiteral("L"), QStringLiteral("Altera a cor da parede lateral"),
        [&G]() -> auto & { return G.ParedeLateral; }, paredes);
    cor("btParedeInferior", QStringLiteral("I"), QStringLiteral("Altera a cor da parede inferior"),
        [&G]() -> auto & { return G.ParedeInferior; }, paredes);
    cor("btParedeFundo", QStringLiteral("F"), QStringLiteral("Altera a cor da parede de fundo"),
        [&G]() -> auto & { return G.ParedeDeFundo; }, paredes);

    // 3-D: kept and saved; the charts draw flat.
    form->addRow(new QLabel(QStringLiteral("3D")));
    inteiro("Ed3dDimensao", QStringLiteral("Profundidade:"), 1, 100, 5, [&G]() -> auto & { return G.Dimensao; }, form);
    barra("Sb3DZoom", QStringLiteral("Zoom"), 1, 500, [&G]() -> auto & { return G.Zoom; }, form);
    auto *ortogonal = marca("Cb3dOrtogonal", QStringLiteral("Ortogonal"), [&G]() -> bool & { return G.Ortogonal; }, form);
    auto *rot = barra("Sb3DRotacao", QStringLiteral("Rotação"), 0, 360, [&G]() -> auto & { return G.Rotacao; }, form);
    auto *elev = barra("Sb3DElevacao", QStringLiteral("Elevação"), 270, 360, [&G]() -> auto & { return G.Elevacao; }, form);
    auto *persp = barra("Sb3DPerspectiva", QStringLiteral("Perspectiva"), 0, 100, [&G]() -> auto & { return G.Perpectiva; }, form);
    // The enable refreshers are appended after the controls they read, so they see the state the
    // earlier refreshers have just set. Because signals are blocked during a refresh, the toggled
    // handler below does not run then.
    m_atualiza << [ortogonal, rot, elev, persp] {
        for (QSlider *s : {rot, elev, persp})
            s->setEnabled(!ortogonal->isChecked());
    };
    connect(ortogonal, &QCheckBox::toggled, this, [rot, elev, persp](bool v) {
        for (QSlider *s : {rot, elev, persp})
            s->setEnabled(!v);
    });

    // Legend.
    form->addRow(new QLabel(QStringLiteral("Legenda")));
    auto *legenda = marca("ck_Legenda", QStringLiteral("Mostrar legenda"), [&G]() -> bool & { return G.UsaLegenda; }, form);
    auto *btLeg = static_cast<QToolButton *>(nomeia(new QToolButton, "BtLegOr"));
    auto *menuLeg = new QMenu(btLeg);
    menuLeg->setObjectName(QStringLiteral("MenuLegenda"));
    // The number stored for each side also indexes the legend alignments in AplicaConfiguracoes: 0
    // is left, 1 right, 2 top and 3 bottom.
    for (const auto &[texto, valor] : {std::pair{QStringLiteral("Direita"), 1}, std::pair{QStringLiteral("Esquerda"), 0},
                                       std::pair{QStringLiteral("Superior"), 2}, std::pair{QStringLiteral("Inferior"), 3}})
        connect(menuLeg->addAction(texto), &QAction::triggered, this, [this, valor = valor] {
            OpcoesGerais().LegOrientacao = valor;
            atualizaPainel();
            alterou();
        });
    btLeg->setMenu(menuLeg);
    btLeg->setPopupMode(QToolButton::MenuButtonPopup);
    connect(btLeg, &QToolButton::clicked, this, [this] {
        // Clicking the button itself moves to the next side, wrapping from 3 back to 0.
        OpcoesGerais().LegOrientacao = (OpcoesGerais().LegOrientacao + 1) % 4;
        atualizaPainel();
        alterou();
    });
    m_atualiza << [this, btLeg] {
        // The text is looked up by the stored value; a value outside 0 to 3 gives an empty text.
        btLeg->setText(QStringList{QStringLiteral("Esquerda"), QStringLiteral("Direita"), QStringLiteral("Superior"),
                                   QStringLiteral("Inferior")}
                           .value(OpcoesGerais().LegOrientacao));
    };
    form->addRow(QStringLiteral("Posição:"), btLeg);
    auto *largLeg = inteiro("EdLegLarg", QStringLiteral("Largura:"), 0, 100, 1, [&G]() -> auto & { return G.LegLargura; }, form);
    m_atualiza << [legenda, btLeg, largLeg] {
        btLeg->setEnabled(legenda->isChecked());
        largLeg->setEnabled(legenda->isChecked());
    };
    connect(legenda, &QCheckBox::toggled, this, [btLeg, largLeg](bool v) {
        btLeg->setEnabled(v);
        largLeg->setEnabled(v);
    });

    // Marks.
    form->addRow(new QLabel(QStringLiteral("Marcas")));
    auto *usaMarca = marca("Cb3dUsaMarca", QStringLiteral("Mostrar marcas"), [&G]() -> bool & { return G.UsaMarca; }, form);
    auto *estilo = lista("Gb3DMarca", QStringLiteral("Estilo:"), EstilosMarca, [&G]() -> auto & { return G.EstiloMarca; }, form);
    m_atualiza << [usaMarca, estilo] { estilo->setEnabled(usaMarca->isChecked()); };
    connect(usaMarca, &QCheckBox::toggled, estilo, &QWidget::setEnabled);

    // Background.
    form->addRow(new QLabel(QStringLiteral("Fundo")));
    auto *fundo = marca("CbFundoVis", QStringLiteral("Fundo com gradiente"), [&G]() -> bool & { return G.Fundo; }, form);
    auto *ini = cor("SpFundoCorIni", QStringLiteral("Cor inicial"), QString(), [&G]() -> auto & { return G.CorInicial; }, form);
    auto *fim = cor("SpFundoCorFim", QStringLiteral("Cor final"), QString(), [&G]() -> auto & { return G.CorFinal; }, form);
    auto *direcao = static_cast<QToolButton *>(nomeia(new QToolButton, "CbFundoOrientacao"));
    auto *menuDir = new QMenu(direcao);
    menuDir->setObjectName(QStringLiteral("MenuMarcas"));
    // The stored direction picks the gradient's two ends in AplicaConfiguracoes. A value of 4, or
    // any value not handled there, gives the gradient from the centre outwards.
    const std::pair<QString, int> direcoes[] = {
        {QStringLiteral("De cima para baixo"), 1},         {QStringLiteral("De baixo para cima"), 0},
        {QStringLiteral("Da direita para a esquerda"), 2}, {QStringLiteral("Da esquerda para a direita"), 3},
        {QStringLiteral("Do centro para as bordas"), 4},   {QStringLiteral("De cima para a esquerda"), 5},
        {QStringLiteral("De baixo para a esquerda"), 6}};
    for (const auto &[texto, valor] : direcoes)
        connect(menuDir->addAction(texto), &QAction::triggered, this, [this, valor = valor] {
            OpcoesGerais().Direcao = valor;
            atualizaPainel();
            alterou();
        });
    direcao->setMenu(menuDir);
    direcao->setPopupMode(QToolButton::MenuButtonPopup);
    connect(direcao, &QToolButton::clicked, this, [this] {
        if (m_carregando)
            return;
        // Steps through the seven directions, wrapping from 6 back to 0.
        OpcoesGerais().Direcao = (OpcoesGerais().Direcao + 1) % 7;
        atualizaPainel();
        alterou();
    });
    form->addRow(QStringLiteral("Direção:"), direcao);
    m_atualiza << [this, fundo, ini, fim, direcao] {
        // The button shows the direction as its number.
        direcao->setText(QString::number(OpcoesGerais().Direcao));
        for (QWidget *w : {static_cast<QWidget *>(ini), static_cast<QWidget *>(fim), static_cast<QWidget *>(direcao)})
            w->setEnabled(fundo->isChecked());
    };
    connect(fundo, &QCheckBox::toggled, this, [ini, fim, direcao](bool v) {
        for (QWidget *w : {static_cast<QWidget *>(ini), static_cast<QWidget *>(fim), static_cast<QWidget *>(direcao)})
            w->setEnabled(v);
    });

    BtConfigPadrao = static_cast<QToolButton *>(nomeia(new QToolButton, "BtConfigPadrao"));
    BtConfigPadrao->setText(QStringLiteral("Restaura as opções iniciais"));
    connect(BtConfigPadrao, &QToolButton::clicked, this, [this] { BtConfigPadraoClick(); });
    form->addRow(BtConfigPadrao);

    // The pages of the kinds.
    nb_GraficoABC = static_cast<QStackedWidget *>(nomeia(new QStackedWidget, "nb_GraficoABC"));
    form->addRow(nb_GraficoABC);
    // Each kind's page is a form in the stack, kept in the order added: pie, vertical bars,
    // horizontal bars, lines, areas.
    auto pagina = [&](const QString &titulo) {
        auto *w = new QWidget;
        auto *f = new QFormLayout(w);
        f->addRow(new QLabel(titulo));
        nb_GraficoABC->addWidget(w);
        return f;
    };
    QFormLayout *f = pagina(QStringLiteral("Gráfico de Setor"));
    marca("CbSetorCirculo", QStringLiteral("Gráfico circular"), [S]() -> bool & { return S(TTipoGrafico::Pizza).GraficoCircular; }, f);
    marca("CbSetorCorFundo", QStringLiteral("Cor de fundo comum"), [S]() -> bool & { return S(TTipoGrafico::Pizza).FundoComum; }, f);
    marca("CbSetorSombra", QStringLiteral("Usar sombra"), [S]() -> bool & { return S(TTipoGrafico::Pizza).Sombra; }, f);
    inteiro("EdSetorExpandir", QStringLiteral("Expandir porção:"), 0, 100, 1, [S]() -> auto & { return S(TTipoGrafico::Pizza).Expandir; }, f);
    inteiro("EdSetorRotacao", QStringLiteral("Rotação"), 0, 360, 10, [S]() -> auto & { return S(TTipoGrafico::Pizza).Rotacao; }, f);
    const QStringList estilosBarra{QStringLiteral("Retângulo"), QStringLiteral("Pirâmide"),
                                   QStringLiteral("Pirâmide invertida"), QStringLiteral("Cilindro"),
                                   QStringLiteral("Elipse"), QStringLiteral("Seta"), QStringLiteral("Gradiente")};
    const QStringList disposicoes{QStringLiteral("Nenhuma"), QStringLiteral("Lado a lado"), QStringLiteral("Empilhada"),
                                  QStringLiteral("Empilhada 100%")};
    // Both bar kinds get the same controls, each bound to its own record through k; only the
    // object names differ.
    for (TTipoGrafico k : {TTipoGrafico::BarrasVerticais, TTipoGrafico::BarrasHorizontais}) {
        const bool vertical = k == TTipoGrafico::BarrasVerticais;
        f = pagina(vertical ? QStringLiteral("Barras Verticais") : QStringLiteral("Barras Horizontais"));
        lista(vertical ? "cmbBarEstilo" : "CmbBarHorEstilo", QStringLiteral("Estilo:"), estilosBarra,
              [S, k]() -> auto & { return S(k).EstiloBar; }, f);
        lista(vertical ? "cmbarDisposicao" : "cmBarHorDisposicao", QStringLiteral("Disposição das barras"), disposicoes,
              [S, k]() -> auto & { return S(k).DisposicaoBar; }, f);
        marca(vertical ? "cbBarMargem" : "cbBarHorMargem", QStringLiteral("Usar Margem"),
              [S, k]() -> bool & { return S(k).Margem; }, f);
        inteiro(vertical ? "edBarLargura" : "EdBarHorLargura", QStringLiteral("Largura da barra:"), 1, 100, 5,
                [S, k]() -> auto & { return S(k).Largura; }, f);
    }
    f = pagina(QStringLiteral("Linhas"));
    // The lines page edits only the LinhasVerticais record, and the area page only the
    // AreasVerticais record.
    marca("cbLineStairs", QStringLiteral("Em escada"), [S]() -> bool & { return S(TTipoGrafico::LinhasVerticais).Stair; }, f);
    marca("CbLineSombra", QStringLiteral("Sombra"), [S]() -> bool & { return S(TTipoGrafico::LinhasVerticais).Sombra; }, f);
    f = pagina(QStringLiteral("Area"));
    lista("cmbAreaMultiArea", QStringLiteral("Disposição"),
          {QStringLiteral("Lado a lado"), QStringLiteral("Sobreposto"), QStringLiteral("Sobreposto 100%")},
          [S]() -> auto & { return S(TTipoGrafico::AreasVerticais).DisposicaoArea; }, f);
    marca("cbAreaStairs", QStringLiteral("Em escada"), [S]() -> bool & { return S(TTipoGrafico::AreasVerticais).Stair; }, f);

    bt_Print = static_cast<QToolButton *>(nomeia(new QToolButton, "bt_Print"));
    bt_Print->setText(QStringLiteral("Imprimir"));
    bt_Print->setToolTip(QStringLiteral("Imprime o gráfico na impressora padrão - Shift+Ctrl+F8"));
    connect(bt_Print, &QToolButton::clicked, this, [this] { Imprime(); });
    form->addRow(bt_Print);
}

void TfrmGraficoABC::atualizaPainel()
{
    // The flag is saved and restored rather than cleared, so a refresh made inside PrepareGrafico
    // keeps that load muted.
    const bool guarda = m_carregando;
    m_carregando = true;
    for (const auto &a : m_atualiza)
        a();
    {
        // The blocker keeps the combo's handler from rebuilding the chart while only the display
        // is being updated.
        QSignalBlocker b(CbTipoGrafico);
        CbTipoGrafico->setCurrentIndex(PosicaoGraficoAbc(m_tipo));
    }
    nb_GraficoABC->setCurrentIndex(PosicaoGraficoAbc(m_tipo));
    m_carregando = guarda;
}

void TfrmGraficoABC::alterou()
{
    AplicaConfiguracoes();
    if (AoAlterar)
        AoAlterar();
}

void TfrmGraficoABC::LimpeGrafico()
{
    chart()->removeAllSeries();
    for (QAbstractAxis *a : chart()->axes())
        chart()->removeAxis(a);
    ActionF8->setEnabled(false);
    // Cuts every connection from the old dataset to this widget, which stops the reloads that
    // PrepareGrafico hooked up.
    if (m_dados)
        disconnect(m_dados, nullptr, this, nullptr);
    m_dados = nullptr;
}

void TfrmGraficoABC::PrepareGrafico(ombrix::dataset::Dataset *Dados, const QString &CampoRotulo,
                                    const TGraficoOpcaoGerais &Gerais, const TGraficoOpcaoSerie &Serie,
                                    const QString &Titulo, const QString &LegendaValor, const QString &CampoValor)
{
    LimpeGrafico();
    m_carregando = true;
    m_dados = Dados;
    m_campoRotulo = CampoRotulo;
    m_campoValor = CampoValor;
    m_titulo = Titulo;
    m_legendaValor = LegendaValor;
    ActionF8->setEnabled(true);
    // If either record is marked SemOpcoes, all options go back to their defaults. Since
    // m_carregando is set, BtConfigPadraoClick does not call alterou here.
    if (Serie.SemOpcoes || Gerais.SemOpcoes) {
        BtConfigPadraoClick();
    } else {
        CarregaConfiguracoes(Serie);
        CarregaConfiguracoesGerais(Gerais);
    }
    m_carregando = false;
    // The chart follows the result's rows.
    if (m_dados) {
        // Row signals that arrive in one batch queue only one reload: the first signal sets
        // m_recarga, and the queued call clears it. For example, 500 rowInserted signals give one
        // rebuild. The queued call checks m_dados again because LimpeGrafico may have run in
        // between, and the timer's context object drops the call if the widget is gone.
        auto recarrega = [this] {
            if (m_recarga)
                return;
            m_recarga = true;
            QTimer::singleShot(0, this, [this] {
                m_recarga = false;
                if (m_dados) {
                    carregaChart();
                    AplicaConfiguracoes();
                }
            });
        };
        using ombrix::dataset::Dataset;
        connect(m_dados, &Dataset::viewReset, this, recarrega);
        connect(m_dados, &Dataset::rowChanged, this, recarrega);
        connect(m_dados, &Dataset::rowInserted, this, recarrega);
        connect(m_dados, &Dataset::rowRemoved, this, recarrega);
        connect(m_dados, &Dataset::rowMoved, this, recarrega);
    }
    // The panel is refreshed first so that CbTipoGrafico and the pages match m_tipo; then the
    // chart is built and styled.
    atualizaPainel();
    carregaChart();
    AplicaConfiguracoes();
}

void TfrmGraficoABC::carregaChart()
{
    QChart *c = chart();
    // Takes the current default locale on every build, so localized axis numbers follow it.
    c->setLocale(QLocale());
    c->removeAllSeries();
    for (QAbstractAxis *a : c->axes())
        c->removeAxis(a);
    m_eixoCategorias.clear();
    m_categorias.clear();
    m_passoRotulos = 1;
    m_aviso.clear();
    // Without a dataset the chart stays empty and any earlier warning is cleared.
    if (!m_dados)
        return;
    const TTipoGrafico tipo = m_tipo;
    const ombrix::dataset::DatasetRows linhas(*m_dados);
    // Pie kinds pass Setores so that negative and empty values are left out.
    const TDadosGraficoABC d = DadosGraficoABC(linhas, m_campoRotulo, m_campoValor, GraficoSetorial(tipo));
    const QString legenda = m_legendaValor.toHtmlEscaped();
    // The values as the grid shows them: the mask of the value column.
    QString mascara;
    // Without the value column, or when the column has no display format, values use
    // "###,###,##0.00".
    if (const int v = m_dados->fieldIndex(m_campoValor); v >= 0)
        mascara = m_dados->field(v).displayFormat;
    if (mascara.isEmpty())
        mascara = QStringLiteral("###,###,##0.00");
    std::vector<TRotulosGrafico::TRotulo> rotulos;
    // One overlay label per point, in chart coordinates. For horizontal bars the value lies on the
    // x axis, so the point is swapped. Negative marks values below zero.
    auto rotulo = [&](QAbstractSeries *serie, double i, double v, bool deitado) {
        TRotulosGrafico::TRotulo r;
        r.Serie = serie;
        r.Ponto = deitado ? QPointF(v, i) : QPointF(i, v);
        r.Texto = ombrix::dataset::formatNumber(mascara, v);
        r.Horizontal = deitado;
        r.Negativo = v < 0;
        rotulos.push_back(r);
    };
    // Category labels stand upright under the bars: a long one is shortened at its end
    // (never down to nothing), so that each can still be read.
    QStringList categorias;
    for (const QString &r : d.Rotulos) {
        const QString t = r.simplified();
        // Whitespace is collapsed first. A label over 28 characters then keeps its first 27 and
        // ends in an ellipsis, giving exactly 28, and escaping comes after the cut.
        categorias << (t.size() > MaxRotuloCategoria ? t.left(MaxRotuloCategoria - 1) + QChar(0x2026) : t).toHtmlEscaped();
    }
    if (GraficoSetorial(tipo)) {
        auto *s = new QPieSeries;
        // The formatted value is kept on the slice so that AplicaConfiguracoes can show it for
        // mark style 0.
        for (size_t i = 0; i < d.Valores.size(); ++i)
            s->append(categorias[int(i)], d.Valores[i])
                ->setProperty("texto", ombrix::dataset::formatNumber(mascara, d.Valores[i]));
        // Each slice a colour of the workstation's chart palette: shades of the series
        // colour, from pale to full.
        TGradiente gradiente(CorVermelhaGrafico, int(s->count()));
        for (QPieSlice *f : s->slices())
            f->setColor(QColor::fromRgb(RgbDeCorGrafico(gradiente.Proxima())));
        c->addSeries(s);
        if (d.Omitidos > 0)
            m_aviso = QStringLiteral("%1 valor(es) negativo(s) ou vazio(s) não aparece(m) no gráfico de setores.")
                          .arg(d.Omitidos);
    } else if (FormaGrafico(tipo) == TFormaGrafico::Barras) {
        // Each bar in its own colour: one stacked set per bar, holding only that bar's
        // value. Past MaxBarrasColoridas bars, one set in one colour.
        const bool horizontal = InfoTipoGrafico(tipo).Horizontal;
        const int n = int(d.Valores.size());
        QAbstractBarSeries *s = nullptr;
        // Example with 3 bars: set 0 holds {v0, 0, 0}, set 1 holds {0, v1, 0} and set 2 holds {0,
        // 0, v2}. Once stacked, each category shows a single bar in its set's colour. The sets
        // hold n times n values in all, which is why MaxBarrasColoridas limits this layout.
        if (n <= MaxBarrasColoridas) {
            s = !horizontal ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                            : static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries);
            for (int i = 0; i < n; ++i) {
                auto *conjunto = new QBarSet(categorias[i]);
                for (int k = 0; k < n; ++k)
                    *conjunto << (k == i ? d.Valores[size_t(i)] : 0.0);
                conjunto->setColor(corPonto(i));
                s->append(conjunto);
            }
        } else {
            // Past the limit, one plain series draws a single set named by the value legend.
            auto *conjunto = new QBarSet(legenda);
            for (double v : d.Valores)
                *conjunto << v;
            s = !horizontal ? static_cast<QAbstractBarSeries *>(new QBarSeries)
                            : static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries);
            s->append(conjunto);
        }
        c->addSeries(s);
        // Each label is placed at its category index on the category axis.
        for (int i = 0; i < n; ++i)
            rotulo(s, i, d.Valores[size_t(i)], horizontal);
        auto *cat = new QBarCategoryAxis;
        cat->append(categorias);
        auto *val = new QValueAxis;
        val->setTitleText(legenda);
        // The axis shows as many decimals as DecimaisMascara finds in the mask, at most 6; two
        // decimals give "%.2f".
        val->setLabelFormat(QStringLiteral("%.") + QString::number(std::min(DecimaisMascara(mascara), 6)) + QLatin1Char('f'));
        c->addAxis(cat, !horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        c->addAxis(val, !horizontal ? Qt::AlignLeft : Qt::AlignBottom);
        s->attachAxis(cat);
        s->attachAxis(val);
        // Under vertical bars the labels stand upright at -90 degrees, and beside horizontal bars
        // they stay level. Turning off truncation leaves the shortening to MaxRotuloCategoria.
        cat->setLabelsAngle(!horizontal ? -90 : 0);
        cat->setTruncateLabels(false);
        m_eixoCategorias = cat;
        m_categorias = categorias;
        // afineRotulosCategorias thins only labels under the chart, never labels on its side.
        m_categoriasNoLado = horizontal;
    } else {
        auto *linha = new QLineSeries;
        linha->setName(legenda);
        const bool escada = serieAbc(tipo).Stair;
        for (size_t i = 0; i < d.Valores.size(); ++i) {
            // In stair mode each point is preceded by one at the same x with the previous value.
            // Values 2 and 5 give (0,2), (1,2) and (1,5): a level step, then a rise.
            if (escada && i > 0)
                linha->append(double(i), d.Valores[i - 1]);
            linha->append(double(i), d.Valores[i]);
        }
        QAbstractSeries *s = linha;
        if (FormaGrafico(tipo) == TFormaGrafico::Areas) {
            // The area fills below the line series, which serves as its upper edge.
            auto *area = new QAreaSeries(linha);
            area->setName(legenda);
            s = area;
        }
        c->addSeries(s);
        for (size_t i = 0; i < d.Valores.size(); ++i)
            rotulo(s, double(i), d.Valores[i], false);
        // Lines and areas also use a category axis, where x value i falls on category i.
        auto *cat = new QBarCategoryAxis;
        cat->append(categorias);
        cat->setLabelsAngle(-90);
        cat->setTruncateLabels(false);
        auto *val = new QValueAxis;
        val->setTitleText(legenda);
        val->setLabelFormat(QStringLiteral("%.") + QString::number(std::min(DecimaisMascara(mascara), 6)) + QLatin1Char('f'));
        c->addAxis(cat, Qt::AlignBottom);
        c->addAxis(val, Qt::AlignLeft);
        s->attachAxis(cat);
        s->attachAxis(val);
        m_eixoCategorias = cat;
        m_categorias = categorias;
        m_categoriasNoLado = false;
    }
    if (d.Agrupados > 0) {
        // The count shown is MaxPontosGraficoABC - 1 because the last point holds the sum. This
        // note follows any pie warning, separated by a space.
        const QString demais = QStringLiteral("O gráfico mostra %1 linhas uma a uma; as outras %2 estão somadas em \"Demais\".")
                                   .arg(MaxPontosGraficoABC - 1)
                                   .arg(d.Agrupados);
        m_aviso = m_aviso.isEmpty() ? demais : m_aviso + QLatin1Char(' ') + demais;
    }
    // Thinned now for the current plot size; later resizes thin the labels again through
    // plotAreaChanged.
    afineRotulosCategorias();
    m_rotulos->Defina(std::move(rotulos));
    lb_Aviso->setText(m_aviso);
    lb_Aviso->setVisible(!m_aviso.isEmpty());
}

void TfrmGraficoABC::afineRotulosCategorias()
{
    QBarCategoryAxis *eixo = m_eixoCategorias;
    const int n = int(m_categorias.size());
    // Beside horizontal bars the axis itself leaves out a label that would overlap the one
    // before; under vertical bars the labels stand upright and would print over each other.
    if (!eixo || n == 0 || m_categoriasNoLado)
        return;
    // The room of one category along the axis, and the line an upright label takes.
    const QRectF area = chart()->plotArea();
    // Example: a 600 px wide plot with 100 categories gives 6 px each. With a 15 px line height
    // the step is ceil(2.5) = 3, so every third label shows. A width of zero or less keeps the
    // step at 1.
    const double espaco = area.width() / n;
    const double linha = QFontMetricsF(eixo->labelsFont()).height();
    const int passo = espaco <= 0 ? 1 : std::max(1, int(std::ceil(linha / espaco)));
    // Nothing is redone when the step is unchanged and the axis still holds one entry per
    // category, as right after carregaChart appends them with step 1.
    if (passo == m_passoRotulos && eixo->count() == n)
        return;
    m_passoRotulos = passo;
    // A label left out becomes a blank of its own (the axis takes each category once).
    QStringList mostradas;
    for (int i = 0; i < n; ++i)
        mostradas << (i % passo == 0 ? m_categorias[i] : QString(i + 1, QChar(0x200B)));
    eixo->setCategories(mostradas);
}

QStringList TfrmGraficoABC::RotulosCategoriasMostrados() const
{
    // The labels as the axis shows them, blanks included; an empty list when there is no category
    // axis.
    return m_eixoCategorias ? m_eixoCategorias->categories() : QStringList();
}

void TfrmGraficoABC::AplicaConfiguracoes()
{
    // Only styles the series that exist and never adds or removes one, so it can run after every
    // panel change without a rebuild.
    QChart *c = chart();
    const TGraficoOpcaoGerais &G = OpcoesGerais();
    const TTipoGrafico tipo = m_tipo;
    const TGraficoOpcaoSerie &S = serieAbc(tipo);
    for (QAbstractSeries *s : c->series()) {
        if (auto *p = qobject_cast<QPieSeries *>(s)) {
            p->setPieStartAngle(S.Rotacao);
            // The end is the start plus 360, so a rotation turns the whole circle and never cuts
            // it.
            p->setPieEndAngle(S.Rotacao + 360);
            QPieSlice *maior = nullptr;
            double total = p->sum();
            for (QPieSlice *f : p->slices()) {
                f->setExploded(false);
                // The strict test makes the first of several equal largest slices the one chosen.
                if (!maior || f->value() > maior->value())
                    maior = f;
                f->setLabelVisible(G.UsaMarca);
                // The slice's share of the sum in percent, with a zero sum giving 0. Slices of 30
                // and 10 give 75 and 25, shown as "75,0 %" and "25,0 %".
                const double pc = total != 0 ? f->value() * 100 / total : 0;
                // Text after a tab is a suffix added by an earlier call; cutting it off first
                // keeps repeated calls from stacking suffixes.
                const QString rotulo = f->label().section(QLatin1Char('\t'), 0, 0);
                f->setLabel(rotulo);
                if (G.UsaMarca)
                    f->setLabel(G.EstiloMarca == 1 || G.EstiloMarca == 6 ? rotulo + QLatin1Char('\t') + percentual(pc)
                                : G.EstiloMarca == 0 ? rotulo + QLatin1Char('\t') + f->property("texto").toString()
                                                     : rotulo);
                if (S.FundoComum)
                    f->setBrush(Qt::white);
            }
            if (maior && S.Expandir > 0) {
                maior->setExploded(true);
                // For example, Expandir 25 moves the largest slice out by a factor of 0.25.
                maior->setExplodeDistanceFactor(S.Expandir / 100.0);
            }
        } else if (auto *b = qobject_cast<QAbstractBarSeries *>(s)) {
            // The width is kept in percent of the category, so 70 gives 0.7; values outside 1 to
            // 100 are clamped.
            b->setBarWidth(std::clamp(S.Largura, 1, 100) / 100.0);
            // The series' own labels stay off because the overlay m_rotulos draws them.
            b->setLabelsVisible(false);
        } else if (auto *l = qobject_cast<QLineSeries *>(s)) {
            l->setPointLabelsVisible(false);
        } else if (auto *a = qobject_cast<QAreaSeries *>(s)) {
            a->setPointLabelsVisible(false);
            // Area layout 0 draws fully opaque; every other layout draws the areas at 0.8 opacity.
            a->setOpacity(S.DisposicaoArea == 0 ? 1.0 : 0.8);
        }
    }
    m_rotulos->setVisible(G.UsaMarca);
    c->legend()->setVisible(G.UsaLegenda);
    static const Qt::Alignment lados[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
    // The clamp makes any out-of-range value still pick a side; 5, for example, gives the bottom.
    c->legend()->setAlignment(lados[std::clamp(int(G.LegOrientacao), 0, 3)]);
    if (G.Fundo) {
        QLinearGradient g;
        // Gradient coordinates are fractions of the chart's bounds. Direction 0 runs bottom to
        // top, 1 top to bottom, 2 right to left, 3 left to right, 5 from top right to bottom left,
        // and 6 from bottom right to top left.
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        switch (G.Direcao) {
        case 0: g.setStart(0, 1); g.setFinalStop(0, 0); break;
        case 1: g.setStart(0, 0); g.setFinalStop(0, 1); break;
        case 2: g.setStart(1, 0); g.setFinalStop(0, 0); break;
        case 3: g.setStart(0, 0); g.setFinalStop(1, 0); break;
        case 5: g.setStart(1, 0); g.setFinalStop(0, 1); break;
        case 6: g.setStart(1, 1); g.setFinalStop(0, 0); break;
        default: g.setStart(0.5, 0.5); g.setFinalStop(0, 0); break;
        }
        g.setColorAt(0, deRef(G.CorInicial));
        g.setColorAt(1, deRef(G.CorFinal));
        c->setBackgroundBrush(g);
    } else {
        c->setBackgroundBrush(Qt::white);
    }
    // Pies have no plot background; for the other kinds the back-wall colour fills it.
    c->setPlotAreaBackgroundVisible(!GraficoSetorial(tipo));
    c->setPlotAreaBackgroundBrush(deRef(G.ParedeDeFundo));
    c->setTitle(m_titulo.toHtmlEscaped());
}

void TfrmGraficoABC::BtConfigPadraoClick()
{
    // Resets every ABC kind's record and the general options. The chart is reapplied and AoAlterar
    // called only outside a load.
    for (TTipoGrafico k : TiposGraficoAbc())
        serieAbc(k) = TGraficoOpcaoSerie::PadraoAbc(k);
    OpcoesGerais() = TGraficoOpcaoGerais::PadraoAbc();
    atualizaPainel();
    if (!m_carregando)
        alterou();
}

namespace {

// The fields of one kind that the ABC chart uses, from one record into another.
void copiaSerieAbc(TTipoGrafico Tipo, const TGraficoOpcaoSerie &De, TGraficoOpcaoSerie &Para)
{
    // Copies only the fields of the kind's shape; the other fields of Para keep their values, and
    // shapes not listed copy nothing.
    switch (FormaGrafico(Tipo)) {
    case TFormaGrafico::Setores:
        Para.GraficoCircular = De.GraficoCircular;
        Para.Expandir = De.Expandir;
        Para.FundoComum = De.FundoComum;
        Para.Sombra = De.Sombra;
        Para.Rotacao = De.Rotacao;
        break;
    case TFormaGrafico::Barras:
        Para.EstiloBar = De.EstiloBar;
        Para.DisposicaoBar = De.DisposicaoBar;
        Para.Sombra = De.Sombra;
        Para.Margem = De.Margem;
        Para.Largura = De.Largura;
        break;
    case TFormaGrafico::Linhas:
        Para.Stair = De.Stair;
        Para.Sombra = De.Sombra;
        break;
    case TFormaGrafico::Areas:
        Para.Stair = De.Stair;
        Para.DisposicaoArea = De.DisposicaoArea;
        break;
    default:
        break;
    }
}

// The general fields that the ABC chart uses.
void copiaGeraisAbc(const TGraficoOpcaoGerais &De, TGraficoOpcaoGerais &Para)
{
    // Only these general fields are copied; the rest of Para, SemOpcoes included, is left as it
    // was.
    Para.LegLargura = De.LegLargura;
    Para.LegOrientacao = De.LegOrientacao;
    Para.Fundo = De.Fundo;
    Para.CorInicial = De.CorInicial;
    Para.CorFinal = De.CorFinal;
    Para.Direcao = De.Direcao;
    Para.ParedeLateral = De.ParedeLateral;
    Para.ParedeInferior = De.ParedeInferior;
    Para.ParedeDeFundo = De.ParedeDeFundo;
    Para.Ortogonal = De.Ortogonal;
    Para.Dimensao = De.Dimensao;
    Para.Zoom = De.Zoom;
    Para.Rotacao = De.Rotacao;
    Para.Elevacao = De.Elevacao;
    Para.Perpectiva = De.Perpectiva;
    Para.UsaMarca = De.UsaMarca;
    Para.EstiloMarca = De.EstiloMarca;
    Para.UsaLegenda = De.UsaLegenda;
}

} // namespace

void TfrmGraficoABC::CarregaConfiguracoes(const TGraficoOpcaoSerie &Serie)
{
    // The record holds the kind under the ABC chart's saved number; a number outside
    // the chart's list shows the nearest end of the list, as the list shows it.
    const std::optional<TTipoGrafico> tipo = TipoGraficoDoCodigoAbc(Serie.Tipo);
    // An unknown code below 1 gives the first kind, and any other unknown code gives the last; no
    // record is loaded then, so that kind keeps its current options.
    m_tipo = tipo ? *tipo : Serie.Tipo < 1 ? TiposGraficoAbc().front() : TiposGraficoAbc().back();
    if (tipo) {
        TGraficoOpcaoSerie &s = serieAbc(*tipo);
        copiaSerieAbc(*tipo, Serie, s);
        // A saved bar width of zero becomes 70, so the bars never draw with no width.
        if (FormaGrafico(*tipo) == TFormaGrafico::Barras && s.Largura == 0)
            s.Largura = 70;
        // The record keeps the code exactly as it was read.
        s.Tipo = Serie.Tipo;
    }
    atualizaPainel();
}

void TfrmGraficoABC::CarregaConfiguracoesGerais(const TGraficoOpcaoGerais &Gerais)
{
    TGraficoOpcaoGerais &g = OpcoesGerais();
    copiaGeraisAbc(Gerais, g);
    // Zero values take defaults: legend width 10, zoom 100, rotation and elevation 360, depth 15.
    // A saved rotation of 0 therefore comes back as 360.
    if (g.LegLargura == 0)
        g.LegLargura = 10;
    if (g.Zoom == 0)
        g.Zoom = 100;
    if (g.Rotacao == 0)
        g.Rotacao = 360;
    if (g.Elevacao == 0)
        g.Elevacao = 360;
    if (g.Dimensao == 0)
        g.Dimensao = 15;
    atualizaPainel();
}

void TfrmGraficoABC::ObtemConfiguracoes(TGraficoOpcaoSerie &Serie) const
{
    const TTipoGrafico tipo = m_tipo;
    // Without data, or with a kind outside the list, Serie is left as the caller passed it.
    if (!m_dados || PosicaoGraficoAbc(tipo) < 0)
        return;
    Serie.Tipo = quint8(InfoTipoGrafico(tipo).CodigoAbc);
    copiaSerieAbc(tipo, serieAbc(tipo), Serie);
    // Cleared so that the next PrepareGrafico loads these options instead of resetting to the
    // defaults.
    Serie.SemOpcoes = 0;
}

void TfrmGraficoABC::ObtemConfiguracoesGerais(TGraficoOpcaoGerais &Gerais) const
{
    // Without data, the caller's record is left unchanged.
    if (m_dados)
        copiaGeraisAbc(OpcoesGerais(), Gerais);
}

void TfrmGraficoABC::Imprime()
{
    const QPrinterInfo padrao = QPrinterInfo::defaultPrinter();
    // With no default printer, or when the printer cannot be opened, nothing is printed and
    // nothing is reported.
    if (padrao.isNull())
        return;
    QPrinter impressora(padrao, QPrinter::HighResolution);
    QPainter p;
    if (!p.begin(&impressora))
        return;
    // With no target rectangle given, the view is drawn over the whole page, keeping its aspect
    // ratio.
    ChartABC->render(&p);
    p.end();
}
