#include "cube/qvfgraficocubo.h"

#include "core/qvufnger_paleta.h"
#include "cube/xhgridinfo.h"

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
#include <QPainter>
#include <QPercentBarSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

using namespace ombrix::cube;

ombrix::cube::TConfiguracaoGraficoCubo &ConfiguracaoGraficoCubo()
{
    static TConfiguracaoGraficoCubo c;
    return c;
}

namespace {

const QStringList &nomesTipos()
{
    static const QStringList n{QStringLiteral("Pizza"),           QStringLiteral("Barras Verticais"),
                               QStringLiteral("Barras Horizontais"), QStringLiteral("Linhas Verticais"),
                               QStringLiteral("Linhas Horizontais"), QStringLiteral("Areas Verticais"),
                               QStringLiteral("Areas Horizontais"), QStringLiteral("Rosca"),
                               QStringLiteral("Bolhas"),          QStringLiteral("Pontos")};
    return n;
}

bool serieUnica(int t)
{
    return t == GraficoPizza || t == GraficoRosca || t == GraficoBolhas || t == GraficoPontos;
}

// Own colour tables for the palettes 1 to 9 (0 is the theme's).
QList<QColor> paleta(int n)
{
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
    if (n >= 1 && n <= 9)
        for (const char *c : tabelas[n])
            r << QColor(QString::fromLatin1(c));
    return r;
}

QChart::ChartTheme tema(int n)
{
    static const QChart::ChartTheme t[] = {QChart::ChartThemeLight,    QChart::ChartThemeQt,
                                           QChart::ChartThemeBrownSand, QChart::ChartThemeBlueNcs,
                                           QChart::ChartThemeHighContrast, QChart::ChartThemeBlueIcy,
                                           QChart::ChartThemeBlueCerulean};
    return t[n >= 0 && n <= 6 ? n : 0];
}

Qt::Alignment alinhamentoLegenda(int n)
{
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

// Lines and areas lying down: the value is the x of a point.
bool horizontalXY(int t) { return t == GraficoLinhasHorizontais || t == GraficoAreasHorizontais; }

// Above this many categories the category axis labels only some of them.
constexpr int MaxRotulosCategoria = 60;

} // namespace

TGraficoCubo::TGraficoCubo(QWidget *Pai) : QWidget(Pai)
{
    setObjectName(QStringLiteral("frmGraficoCubo"));
    auto *h = new QHBoxLayout(this);
    auto *esquerda = new QVBoxLayout;
    auto *topo = new QHBoxLayout;
    CbTipoGrafico = new QComboBox(this);
    CbTipoGrafico->setObjectName(QStringLiteral("CbTipoGrafico"));
    CbTipoGrafico->addItems(nomesTipos());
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
    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    // Axis labels and marks in the program's number format (the grid's), not the C one;
    // the locale itself is taken when the series are built (the program sets it after
    // the pages are made).
    m_chart->setLocalizeNumbers(true);
    m_fundoTema = m_chart->backgroundBrush();
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("ChartCubo"));
    m_view->setRenderHint(QPainter::Antialiasing);
    esquerda->addWidget(m_view, 1);
    m_aviso = new QLabel(this);
    m_aviso->setObjectName(QStringLiteral("lb_AvisoGrafico"));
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
    rolagem->setMinimumWidth(280);
    rolagem->setMaximumWidth(340);
    h->addWidget(rolagem);

    m_timer = new QTimer(this);
    m_timer->setInterval(60);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] {
        TGraficoOpcaoSerie &s = ConfiguracaoGraficoCubo().SerieAtual();
        s.Rotacao += 3;
        for (QAbstractSeries *a : m_chart->series())
            if (auto *p = qobject_cast<QPieSeries *>(a)) {
                const qreal ini = s.Rotacao % 360;
                p->setPieStartAngle(ini);
                p->setPieEndAngle(ini + (ConfiguracaoGraficoCubo().Tipo == GraficoRosca ? s.MeiaRosca : s.MeioSetor));
            }
    });
    Avisa = [this](const QString &, const QString &t) {
        m_aviso->setText(t);
        m_aviso->show();
    };
    AtualizePanel();
}

TGraficoCubo::~TGraficoCubo() = default;

template <class W, class F> void TGraficoCubo::liga(W *w, F &&f)
{
    auto aplica = [this, f] {
        if (m_carregando)
            return;
        f(ConfiguracaoGraficoCubo());
        AplicaConfiguracoes();
    };
    if constexpr (std::is_same_v<W, QCheckBox>)
        QObject::connect(w, &QCheckBox::toggled, this, aplica);
    else if constexpr (std::is_same_v<W, QComboBox>)
        QObject::connect(w, &QComboBox::currentIndexChanged, this, aplica);
    else if constexpr (std::is_same_v<W, QSpinBox>)
        QObject::connect(w, &QSpinBox::valueChanged, this, aplica);
    else
        QObject::connect(w, &QLineEdit::editingFinished, this, aplica);
}

void TGraficoCubo::montaControles(QWidget *Painel)
{
    auto *v = new QVBoxLayout(Painel);
    // The charted summaries.
    auto *sum = new QWidget(Painel);
    auto *fs = new QVBoxLayout(sum);
    fs->setContentsMargins(0, 0, 0, 0);
    fs->addWidget(new QLabel(QStringLiteral("Sumários"), sum));
    cb_Sumarios = new QComboBox(sum);
    cb_Sumarios->setObjectName(QStringLiteral("cb_Sumarios"));
    fs->addWidget(cb_Sumarios);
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
    QObject::connect(cb_Sumarios, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_carregando && lb_Sumarios->count() <= 1)
            CarregaChart();
    });
    QObject::connect(bt_Sumarios, &QPushButton::clicked, this, [this] { AdicionaSumario(); });
    QObject::connect(lb_Sumarios, &QListWidget::itemDoubleClicked, this,
                     [this](QListWidgetItem *i) { RemoveSumario(lb_Sumarios->row(i)); });

    auto *abas = new QTabWidget(Painel);
    abas->setObjectName(QStringLiteral("pg_Atributos"));
    v->addWidget(abas, 1);
    auto *gerais = new QWidget(abas);
    gerais->setObjectName(QStringLiteral("ts_AtrGerais"));
    auto *fg = new QFormLayout(gerais);
    auto caixa = [](QWidget *p, const QString &texto, const char *nome) {
        auto *c = new QCheckBox(texto, p);
        c->setObjectName(QString::fromLatin1(nome));
        return c;
    };
    auto lista = [](QWidget *p, const QStringList &itens, const char *nome) {
        auto *c = new QComboBox(p);
        c->setObjectName(QString::fromLatin1(nome));
        c->addItems(itens);
        return c;
    };
    auto numero = [](QWidget *p, int de, int ate, int passo, const char *nome) {
        auto *s = new QSpinBox(p);
        s->setObjectName(QString::fromLatin1(nome));
        s->setRange(de, ate);
        s->setSingleStep(passo);
        return s;
    };
    cb_Theme = lista(gerais,
                     {QStringLiteral("Padrão"), QStringLiteral("Microsoft Excel"), QStringLiteral("Clássico"),
                      QStringLiteral("Negócios"), QStringLiteral("Web"), QStringLiteral("Windows XP"),
                      QStringLiteral("Tons de Azul")},
                     "cb_Theme");
    fg->addRow(QStringLiteral("Temas"), cb_Theme);
    cb_PaletaCor = lista(gerais,
                         {QStringLiteral("Padrão"), QStringLiteral("Excel"), QStringLiteral("Vitoriana"),
                          QStringLiteral("Suave"), QStringLiteral("Sólida"), QStringLiteral("Clássica"),
                          QStringLiteral("Web"), QStringLiteral("Moderna"), QStringLiteral("Arco Íris"),
                          QStringLiteral("Windows XP"), QStringLiteral("Escolher uma Cor")},
                         "cb_PaletaCor");
    fg->addRow(QStringLiteral("Paleta de Cores"), cb_PaletaCor);
    ck_Legenda = caixa(gerais, QStringLiteral("Legenda"), "ck_Legenda");
    cb_LegOrientacao = lista(gerais,
                             {QStringLiteral("Esquerda"), QStringLiteral("Direita"), QStringLiteral("Superior"),
                              QStringLiteral("Inferior")},
                             "BtLegOr");
    fg->addRow(ck_Legenda, cb_LegOrientacao);
    ed_LegInfAngulo = numero(gerais, 0, 360, 90, "ed_LegInfAngulo");
    fg->addRow(QStringLiteral("Ângulo:"), ed_LegInfAngulo);
    Cb3dUsaMarca = caixa(gerais, QStringLiteral("Marcas"), "Cb3dUsaMarca");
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
    CbFundoOrientacao = lista(gerais,
                              {QStringLiteral("De cima para baixo"), QStringLiteral("De baixo para cima"),
                               QStringLiteral("Da esquerda para a direita"),
                               QStringLiteral("Da direita para a esquerda"), QStringLiteral("Do centro para as bordas"),
                               QStringLiteral("De cima para a esquerda"), QStringLiteral("De baixo para a esquerda")},
                              "CbFundoOrientacao");
    fg->addRow(CbFundoVis, CbFundoOrientacao);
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

    // One page per record of a kind.
    auto *tipo = new QStackedWidget(abas);
    tipo->setObjectName(QStringLiteral("nb_GraficoCubo"));
    for (int i = 0; i < 8; ++i) {
        m_paginasTipo[i] = new QWidget(tipo);
        new QFormLayout(m_paginasTipo[i]);
        tipo->addWidget(m_paginasTipo[i]);
    }
    auto form = [this](int i) { return static_cast<QFormLayout *>(m_paginasTipo[i]->layout()); };
    CbSetorCirculo = caixa(m_paginasTipo[0], QStringLiteral("Gráfico circular"), "CbSetorCirculo");
    cb_MeioSetor = caixa(m_paginasTipo[0], QStringLiteral("Metade do tamanho"), "cb_MeioSetor");
    EdSetorExpandir = numero(m_paginasTipo[0], 0, 100, 1, "EdSetorExpandir");
    EdSetorRotacao = numero(m_paginasTipo[0], 0, 360, 1, "EdSetorRotacao");
    form(0)->addRow(CbSetorCirculo);
    form(0)->addRow(cb_MeioSetor);
    form(0)->addRow(QStringLiteral("Explodir maior"), EdSetorExpandir);
    form(0)->addRow(QStringLiteral("Rotação"), EdSetorRotacao);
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
    ed_RoscaPer = numero(m_paginasTipo[0], -1000, 1000, 1, "ed_RoscaPer");
    form(0)->addRow(QStringLiteral("Cavidade Interna"), ed_RoscaPer);
    cb_EstPonto = lista(m_paginasTipo[7],
                        {QStringLiteral("Quadrados"), QStringLiteral("Bola"), QStringLiteral("Asterisco"),
                         QStringLiteral("Losango"), QStringLiteral("Cruz"), QStringLiteral("Cruz Diagonal"),
                         QStringLiteral("Triângulo"), QStringLiteral("Triângulo Invertido"),
                         QStringLiteral("Triângulo à Esquerda"), QStringLiteral("Triângulo à Direita")},
                        "cb_EstPonto");
    ed_TamPonto = numero(m_paginasTipo[7], 1, 100, 1, "ed_TamPonto");
    form(7)->addRow(QStringLiteral("Estilo"), cb_EstPonto);
    form(7)->addRow(QStringLiteral("Tamanho"), ed_TamPonto);
    ck_Animacao = caixa(m_paginasTipo[0], QStringLiteral("Animação do Gráfico"), "ck_Animacao");
    form(0)->addRow(ck_Animacao);
    abas->addTab(tipo, QStringLiteral("Atributos"));

    // The settings that are only kept (Qt Charts draws no 3-D, walls, depth, shading or
    // gradients of its own): a box or a number on a field, shown back by AtualizePanel.
    using S = TGraficoOpcaoSerie;
    using G = TGraficoOpcaoGerais;
    auto ckSerie = [&](int pag, const QString &texto, const char *nome, bool S::*campo) {
        QCheckBox *b = caixa(m_paginasTipo[pag], texto, nome);
        form(pag)->addRow(b);
        liga(b, [b, campo](TConfiguracaoGraficoCubo &c) { c.SerieAtual().*campo = b->isChecked(); });
        m_mostra.push_back([b, campo] { b->setChecked(ConfiguracaoGraficoCubo().SerieAtual().*campo); });
        return b;
    };
    auto nuSerie = [&](int pag, const QString &texto, const char *nome, int de, int ate, int passo, qint32 S::*campo) {
        QSpinBox *n = numero(m_paginasTipo[pag], de, ate, passo, nome);
        form(pag)->addRow(texto, n);
        liga(n, [n, campo](TConfiguracaoGraficoCubo &c) { c.SerieAtual().*campo = n->value(); });
        m_mostra.push_back([n, campo] { n->setValue(ConfiguracaoGraficoCubo().SerieAtual().*campo); });
        return n;
    };
    auto lsSerie = [&](int pag, const QString &texto, const char *nome, const QStringList &itens, quint8 S::*campo) {
        QComboBox *l = lista(m_paginasTipo[pag], itens, nome);
        form(pag)->addRow(texto, l);
        liga(l, [l, campo](TConfiguracaoGraficoCubo &c) { c.SerieAtual().*campo = quint8(std::max(0, l->currentIndex())); });
        m_mostra.push_back([l, campo] { l->setCurrentIndex(std::min<int>(ConfiguracaoGraficoCubo().SerieAtual().*campo, l->count() - 1)); });
        return l;
    };
    auto ckGeral = [&](const QString &texto, const char *nome, bool G::*campo) {
        QCheckBox *b = caixa(gerais, texto, nome);
        fg->addRow(b);
        liga(b, [b, campo](TConfiguracaoGraficoCubo &c) { c.Gerais.*campo = b->isChecked(); });
        m_mostra.push_back([b, campo] { b->setChecked(ConfiguracaoGraficoCubo().Gerais.*campo); });
    };
    auto nuGeral = [&](const QString &texto, const char *nome, int de, int ate, int passo, qint32 G::*campo) {
        QSpinBox *n = numero(gerais, de, ate, passo, nome);
        fg->addRow(texto, n);
        liga(n, [n, campo](TConfiguracaoGraficoCubo &c) { c.Gerais.*campo = n->value(); });
        m_mostra.push_back([n, campo] { n->setValue(ConfiguracaoGraficoCubo().Gerais.*campo); });
    };
    nuGeral(QStringLiteral("Largura:"), "EdLegLarg", 0, 100, 1, &G::LegLargura);
    nuGeral(QStringLiteral("Profundidade:"), "Ed3dDimensao", 1, 100, 5, &G::Dimensao);
    nuGeral(QStringLiteral("Zoom"), "Sb3DZoom", 1, 500, 1, &G::Zoom);
    nuGeral(QStringLiteral("Rotação"), "Sb3DRotacao", 0, 360, 1, &G::Rotacao);
    nuGeral(QStringLiteral("Elevação"), "Sb3DElevacao", 270, 360, 1, &G::Elevacao);
    nuGeral(QStringLiteral("Perspectiva"), "Sb3DPerspectiva", 0, 100, 1, &G::Perpectiva);
    ckGeral(QStringLiteral("Paredes"), "ck_MostraParedes", &G::MostraParedes);
    ckGeral(QStringLiteral("Cores"), "cb_CorParedes", &G::UsaCorParede);
    QCheckBox *fundoComum = ckSerie(0, QStringLiteral("Cor de fundo comum"), "CbSetorCorFundo", &S::FundoComum);
    QCheckBox *gradiente = ckSerie(0, QStringLiteral("Gradiente"), "cb_SetorGra", &S::Gradiente);
    // A common background and a gradient exclude each other.
    QObject::connect(fundoComum, &QCheckBox::toggled, this, [gradiente](bool v) {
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
    ckSerie(3, QStringLiteral("Contorno"), "cb_ContLin", &S::Contorno);
    lsSerie(3, QStringLiteral("Ponto"), "cb_Ponto",
            {QStringLiteral("Quadrado"), QStringLiteral("Círculo"), QStringLiteral("Triângulo"),
             QStringLiteral("Triângulo Inv."), QStringLiteral("Cruz"), QStringLiteral("Estrela"),
             QStringLiteral("Diamante"), QStringLiteral("Ponto pequeno"), QStringLiteral("Nada"),
             QStringLiteral("Triangulo esquerdo"), QStringLiteral("Triangulo direito")},
            &S::EstiloPonto);
    ckSerie(4, QStringLiteral("Degraus"), "cbAreaStairs", &S::Stair);
    ckSerie(4, QStringLiteral("Linhas divisórias"), "cb_LdArea", &S::Marcas);
    ckSerie(6, QStringLiteral("Ajustar Margem"), "cb_AjMarg", &S::Margem);
    ckSerie(6, QStringLiteral("Gradiente"), "cb_BolhaGra", &S::Gradiente);
    nuSerie(6, QStringLiteral("Transparência"), "ed_TransBolha", 0, 100, 5, &S::Transparencia);
    ckSerie(7, QStringLiteral("Gradiente"), "cb_GraPonto", &S::Gradiente);
    ckSerie(7, QStringLiteral("Bordas"), "cb_BorPonto", &S::Bordas);
    ckSerie(7, QStringLiteral("Sombra"), "cb_SomPonto", &S::Sombra);
    ckSerie(7, QStringLiteral("Ajustar Margem"), "cb_MarPonto", &S::Margem);
    nuSerie(7, QStringLiteral("Transparência"), "ed_TraPonto", 0, 360, 5, &S::Transparencia);

    // The handlers: each sets its field and applies the look.
    using C = TConfiguracaoGraficoCubo;
    liga(cb_Theme, [this](C &c) { c.Gerais.Theme = cb_Theme->currentIndex(); });
    liga(cb_PaletaCor, [this](C &c) { c.Gerais.PaletaCores = cb_PaletaCor->currentIndex(); });
    liga(ck_Legenda, [this](C &c) { c.Gerais.UsaLegenda = ck_Legenda->isChecked(); });
    liga(cb_LegOrientacao, [this](C &c) { c.Gerais.LegOrientacao = quint8(cb_LegOrientacao->currentIndex()); });
    liga(ed_LegInfAngulo, [this](C &c) { c.Gerais.LegInfAngulo = ed_LegInfAngulo->value(); });
    liga(Cb3dUsaMarca, [this](C &c) { c.Gerais.UsaMarca = Cb3dUsaMarca->isChecked(); });
    liga(Gb3DMarca, [this](C &c) { c.Gerais.EstiloMarca = quint8(Gb3DMarca->currentIndex()); });
    liga(ch_Titulo, [this](C &c) {
        c.Gerais.UsaTitulo = ch_Titulo->isChecked();
        c.Gerais.Titulo = ed_Titulo->text();
    });
    liga(ed_Titulo, [this](C &c) { c.Gerais.Titulo = ed_Titulo->text(); });
    liga(ch_Descricao, [this](C &c) {
        c.Gerais.UsaDescricao = ch_Descricao->isChecked();
        c.Gerais.Descricao = ed_Descricao->text();
    });
    liga(ed_Descricao, [this](C &c) { c.Gerais.Descricao = ed_Descricao->text(); });
    liga(CbFundoVis, [this](C &c) {
        c.Gerais.Fundo = CbFundoVis->isChecked();
        if (!c.Gerais.Fundo) {
            c.Gerais.Direcao = 2;
            CbFundoOrientacao->setCurrentIndex(2);
        }
    });
    liga(CbFundoOrientacao, [this](C &c) { c.Gerais.Direcao = quint8(CbFundoOrientacao->currentIndex()); });
    liga(ck_ExcluirLinhasGrade, [this](C &c) { c.Gerais.ExcluirGrade = ck_ExcluirLinhasGrade->isChecked(); });
    liga(ck_ExcluirNomeEixo, [this](C &c) { c.Gerais.ExcluirEixo = ck_ExcluirNomeEixo->isChecked(); });
    liga(ck_View3D, [this](C &c) { c.Gerais.View3D = ck_View3D->isChecked(); });
    liga(Cb3dOrtogonal, [this](C &c) { c.Gerais.Ortogonal = Cb3dOrtogonal->isChecked(); });
    // Options that change the data rebuild the series first.
    QObject::connect(ck_ExcluirZero, &QCheckBox::toggled, this, [this](bool v) {
        if (m_carregando)
            return;
        ConfiguracaoGraficoCubo().Gerais.ExcluirNulo = v;
        CarregaChart();
    });
    QObject::connect(cb_PaletaCor, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_carregando)
            CarregaChart();
    });
    liga(CbSetorCirculo, [this](C &c) { c.SerieAtual().GraficoCircular = CbSetorCirculo->isChecked(); });
    liga(cb_MeioSetor, [this](C &c) {
        (c.Tipo == GraficoRosca ? c.SerieAtual().MeiaRosca : c.SerieAtual().MeioSetor) = cb_MeioSetor->isChecked() ? 180 : 360;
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
    liga(ed_RoscaPer, [this](C &c) {
        // The hole stays between 1 and 99.
        const int v = std::clamp(ed_RoscaPer->value(), 1, 99);
        if (v != ed_RoscaPer->value()) {
            const QSignalBlocker b(ed_RoscaPer);
            ed_RoscaPer->setValue(v);
        }
        c.SerieAtual().Percentual = v;
    });
    static const int estilosPonto[] = {0, 1, 6, 7, 4, 5, 2, 3, 10, 11};
    liga(cb_EstPonto, [this](C &c) {
        c.SerieAtual().EstiloPonto = quint8(estilosPonto[std::max(0, cb_EstPonto->currentIndex())]);
    });
    liga(ed_TamPonto, [this](C &c) { c.SerieAtual().Tamanho = ed_TamPonto->value(); });
    QObject::connect(ck_Animacao, &QCheckBox::toggled, this, [this](bool v) {
        if (!m_carregando)
            ConfiguracaoGraficoCubo().SerieAtual().Animacao = v;
        const int t = ConfiguracaoGraficoCubo().Tipo;
        if (v && (t == GraficoPizza || t == GraficoRosca))
            m_timer->start();
        else
            m_timer->stop();
    });
    QObject::connect(CbTipoGrafico, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_carregando)
            return;
        ConfiguracaoGraficoCubo().Tipo = i + 1;
        AtualizePanel();
        CarregaChart();
    });
    QObject::connect(cb_ColunaGraficoSetor, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_carregando || i < 0)
            return;
        ConfiguracaoGraficoCubo().SerieAtual().Coluna = i;
        CarregaChart();
    });
    QObject::connect(BtConfigPadrao, &QPushButton::clicked, this, [this] { BtConfigPadraoClick(); });
}

void TGraficoCubo::AtualizePanel()
{
    const TConfiguracaoGraficoCubo &c = ConfiguracaoGraficoCubo();
    const TGraficoOpcaoGerais &g = c.Gerais;
    const TGraficoOpcaoSerie &s = c.Serie(c.Tipo);
    const bool antes = m_carregando;
    m_carregando = true;
    CbTipoGrafico->setCurrentIndex(c.Tipo - 1);
    cb_Theme->setCurrentIndex(g.Theme >= 0 && g.Theme <= 6 ? g.Theme : 0);
    cb_PaletaCor->setCurrentIndex(g.PaletaCores >= 0 && g.PaletaCores <= 10 ? g.PaletaCores : 0);
    ck_Legenda->setChecked(g.UsaLegenda);
    cb_LegOrientacao->setCurrentIndex(std::min<int>(g.LegOrientacao, 3));
    ed_LegInfAngulo->setValue(g.LegInfAngulo);
    Cb3dUsaMarca->setChecked(g.UsaMarca);
    Gb3DMarca->setCurrentIndex(std::min<int>(g.EstiloMarca, 8));
    ch_Titulo->setChecked(g.UsaTitulo);
    ed_Titulo->setText(g.Titulo);
    ed_Titulo->setEnabled(g.UsaTitulo);
    ch_Descricao->setChecked(g.UsaDescricao);
    ed_Descricao->setText(g.Descricao);
    ed_Descricao->setEnabled(g.UsaDescricao);
    CbFundoVis->setChecked(g.Fundo);
    CbFundoOrientacao->setCurrentIndex(std::min<int>(g.Direcao, 6));
    CbFundoOrientacao->setEnabled(g.Fundo);
    ck_ExcluirLinhasGrade->setChecked(g.ExcluirGrade);
    ck_ExcluirNomeEixo->setChecked(g.ExcluirEixo);
    ck_ExcluirZero->setChecked(g.ExcluirNulo);
    ck_View3D->setChecked(g.View3D);
    Cb3dOrtogonal->setChecked(g.Ortogonal);
    Gb3DMarca->setEnabled(g.UsaMarca);
    cb_LegOrientacao->setEnabled(g.UsaLegenda);
    CbSetorCirculo->setChecked(s.GraficoCircular);
    cb_MeioSetor->setChecked((c.Tipo == GraficoRosca ? s.MeiaRosca : s.MeioSetor) == 180);
    ed_RoscaPer->setEnabled(c.Tipo == GraficoRosca);
    for (const auto &mostra : m_mostra)
        mostra();
    EdSetorExpandir->setValue(s.Expandir);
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
    cb_EstPonto->setCurrentIndex(0);
    for (int i = 0; i < 10; ++i)
        if (estilosPonto[i] == s.EstiloPonto)
            cb_EstPonto->setCurrentIndex(i);
    ed_TamPonto->setValue(s.Tamanho);
    ck_Animacao->setChecked(s.Animacao && (c.Tipo == GraficoPizza || c.Tipo == GraficoRosca));
    controlesDoTipo();
    m_carregando = antes;
}

void TGraficoCubo::controlesDoTipo()
{
    const int t = ConfiguracaoGraficoCubo().Tipo;
    const int i = IndiceRegistroSerie(t);
    // Horizontal bars use the vertical-bar controls on their own record; the donut the
    // pie page plus its hole.
    static const int pagina[] = {0, 1, 1, 3, 4, 0, 6, 7};
    if (i >= 0)
        static_cast<QStackedWidget *>(m_paginasTipo[0]->parentWidget())->setCurrentIndex(pagina[i]);
    if (auto *abas = findChild<QTabWidget *>(QStringLiteral("pg_Atributos")))
        abas->setTabText(1, nomesTipos().value(t - 1));
    const bool unica = serieUnica(t) && m_dados.SeriePorColuna;
    cb_ColunaGraficoSetor->setVisible(unica);
    if (unica) {
        cb_ColunaGraficoSetor->clear();
        cb_ColunaGraficoSetor->addItems(m_dados.Series);
        const int col = ConfiguracaoGraficoCubo().SerieAtual().Coluna;
        cb_ColunaGraficoSetor->setCurrentIndex(col >= 0 && col < m_dados.Series.size() ? col : 0);
    }
}

int TGraficoCubo::Tipo() const { return ConfiguracaoGraficoCubo().Tipo; }

void TGraficoCubo::SetTipo(int T)
{
    if (IndiceRegistroSerie(T) < 0)
        return;
    CbTipoGrafico->setCurrentIndex(T - 1);
    if (ConfiguracaoGraficoCubo().Tipo != T) {
        ConfiguracaoGraficoCubo().Tipo = T;
        AtualizePanel();
        CarregaChart();
    }
}

QString TGraficoCubo::SumarioAtual() const { return cb_Sumarios->currentData().toString(); }

void TGraficoCubo::CarregaGrafico()
{
    TConfiguracaoGraficoCubo &c = ConfiguracaoGraficoCubo();
    const bool antes = m_carregando;
    m_carregando = true;
    QString lembrado = c.Gerais.SumarioColuna.isEmpty() || c.Gerais.SumarioColuna == QLatin1String("Erro_Interno")
                           ? SumarioAtual()
                           : c.Gerais.SumarioColuna + QLatin1Char(';') + QString::number(c.Gerais.SumarioFuncao)
                                 + (c.Gerais.SumarioSubFuncao.isEmpty() ? QString()
                                                                        : QLatin1Char(';') + c.Gerais.SumarioSubFuncao);
    c.Gerais.SumarioColuna.clear();
    cb_Sumarios->clear();
    QList<TSumarioGrafico> disponiveis;
    if (m_modelo)
        disponiveis = SumariosDoGrafico(*m_modelo);
    QStringList valores;
    for (const TSumarioGrafico &s : disponiveis) {
        cb_Sumarios->addItem(s.Texto, s.Valor);
        valores << s.Valor;
    }
    int at = cb_Sumarios->findData(lembrado);
    cb_Sumarios->setCurrentIndex(at >= 0 ? at : 0);
    // Charted summaries no longer in the cube are dropped.
    for (int i = c.SumariosGrafico.size() - 1; i >= 0; --i)
        if (!valores.contains(c.SumariosGrafico[i])) {
            c.SumariosGrafico.removeAt(i);
            if (i < c.EstilosSumario.size())
                c.EstilosSumario.removeAt(i);
        }
    lb_Sumarios->clear();
    for (const QString &v : c.SumariosGrafico)
        lb_Sumarios->addItem(cb_Sumarios->itemText(cb_Sumarios->findData(v)));
    c.Gerais.MultSumarios = c.SumariosGrafico.size() > 1;
    m_carregando = antes;
    CarregaChart();
}

bool TGraficoCubo::AdicionaSumario()
{
    TConfiguracaoGraficoCubo &c = ConfiguracaoGraficoCubo();
    const QString v = SumarioAtual();
    if (v.isEmpty() || c.SumariosGrafico.contains(v))
        return false;
    if (c.SumariosGrafico.size() >= MaxSumariosGrafico) {
        if (Avisa)
            Avisa(QStringLiteral("Aviso"), QStringLiteral("Limite máximo de 5 sumários"));
        return false;
    }
    c.SumariosGrafico << v;
    c.EstilosSumario << QString::number(std::max(0, cb_EstiloSum->currentIndex()));
    lb_Sumarios->addItem(cb_Sumarios->currentText());
    c.Gerais.MultSumarios = c.SumariosGrafico.size() > 1;
    CarregaChart();
    return true;
}

void TGraficoCubo::RemoveSumario(int Posicao)
{
    TConfiguracaoGraficoCubo &c = ConfiguracaoGraficoCubo();
    if (Posicao < 0 || Posicao >= c.SumariosGrafico.size())
        return;
    c.SumariosGrafico.removeAt(Posicao);
    if (Posicao < c.EstilosSumario.size())
        c.EstilosSumario.removeAt(Posicao);
    delete lb_Sumarios->takeItem(Posicao);
    c.Gerais.MultSumarios = c.SumariosGrafico.size() > 1;
    CarregaChart();
}

void TGraficoCubo::CarregaChart()
{
    TConfiguracaoGraficoCubo &c = ConfiguracaoGraficoCubo();
    QStringList valores, textos;
    if (c.SumariosGrafico.size() > 1) {
        valores = c.SumariosGrafico;
        for (int i = 0; i < lb_Sumarios->count(); ++i)
            textos << lb_Sumarios->item(i)->text();
    } else if (!SumarioAtual().isEmpty()) {
        valores << SumarioAtual();
        textos << cb_Sumarios->currentText();
    }
    m_dados = m_modelo ? CarregueVetorDados(*m_modelo, valores, textos) : TDadosGrafico{};
    if (!m_modelo)
        m_dados.Avisos << QStringLiteral("Nenhum cubo para o gráfico.");
    const bool antes = m_carregando;
    m_carregando = true;
    controlesDoTipo();
    m_carregando = antes;
    carregaSeries();
    AplicaConfiguracoes();
    mostraAvisos();
}

void TGraficoCubo::mostraAvisos()
{
    QStringList a = m_dados.Avisos + m_avisosSeries;
    TConfiguracaoGraficoCubo &c = ConfiguracaoGraficoCubo();
    if (!c.AvisosLeitura.isEmpty()) {
        a << QStringLiteral("Opções do gráfico ignoradas: ") + c.AvisosLeitura.join(QStringLiteral(", ")) + QLatin1Char('.');
        c.AvisosLeitura.clear();
    }
    m_aviso->setText(a.join(QLatin1Char(' ')));
    m_aviso->setVisible(!a.isEmpty());
}

QString TGraficoCubo::Aviso() const { return m_aviso->isHidden() ? QString() : m_aviso->text(); }

void TGraficoCubo::carregaSeries()
{
    const TConfiguracaoGraficoCubo &c = ConfiguracaoGraficoCubo();
    const int t = c.Tipo;
    const TGraficoOpcaoSerie &op = c.Serie(t);
    m_avisosSeries.clear();
    m_chart->setLocale(QLocale());
    m_chart->removeAllSeries();
    for (QAbstractAxis *a : m_chart->axes())
        m_chart->removeAxis(a), delete a;
    m_timer->stop();
    const TDadosGrafico &d = m_dados;
    if (d.Categorias.isEmpty() && d.Series.isEmpty() && d.Valores.empty())
        return;
    const int nCat = int(d.Valores.size());
    const int nSer = d.Valores.empty() ? 0 : int(d.Valores[0].size());
    QStringList categorias = d.Categorias;
    while (categorias.size() < nCat)
        categorias << QString();
    for (QString &s : categorias)
        s = s.toHtmlEscaped();
    auto tituloSerie = [&](int s) { return d.Series.value(s, d.TituloValores).toHtmlEscaped(); };
    const bool nulos = c.Gerais.ExcluirNulo;
    auto temValor = [&](int k, int s) { return d.Tem[size_t(k)][size_t(s)] && !(nulos && d.Valores[size_t(k)][size_t(s)] == 0); };
    auto valor = [&](int k, int s) { return d.Valores[size_t(k)][size_t(s)]; };

    // Palette 10: shades of the base colour, one per series or category.
    QList<QColor> cores;
    if (c.Gerais.PaletaCores == 10) {
        IniciaGradiente(c.Gerais.CorSeries, std::max(nSer, nCat));
        for (int i = 0; i < std::max(nSer, nCat); ++i)
            cores << cor(ProximaCorGradiente());
    } else {
        cores = paleta(c.Gerais.PaletaCores);
    }
    auto corDe = [&](int i) { return cores.isEmpty() ? QColor() : cores[i % cores.size()]; };

    // The column of a single-series kind.
    int coluna = 0;
    if (serieUnica(t) && d.SeriePorColuna)
        coluna = op.Coluna >= 0 && op.Coluna < nSer ? op.Coluna : 0;

    if (t == GraficoPizza || t == GraficoRosca) {
        auto *p = new QPieSeries;
        p->setName(tituloSerie(coluna));
        int negativos = 0;
        QPieSlice *maior = nullptr;
        for (int k = 0; k < nCat; ++k) {
            if (!temValor(k, coluna))
                continue;
            if (valor(k, coluna) < 0) {
                ++negativos;
                continue;
            }
            QPieSlice *s = p->append(categorias[k], valor(k, coluna));
            s->setProperty("categoria", categorias[k]);
            if (corDe(k).isValid())
                s->setBrush(corDe(k));
            if (!maior || s->value() > maior->value())
                maior = s;
        }
        if (negativos)
            m_avisosSeries << QStringLiteral("%1 valores negativos ficaram fora da pizza.").arg(negativos);
        if (maior && op.Expandir > 0) {
            maior->setExploded(true);
            maior->setExplodeDistanceFactor(op.Expandir / 100.0);
        }
        const int angulo = t == GraficoPizza ? (op.MeioSetor == 0 ? 360 : op.MeioSetor) : op.MeiaRosca;
        p->setPieStartAngle(op.Rotacao % 360);
        p->setPieEndAngle(op.Rotacao % 360 + angulo);
        if (t == GraficoRosca)
            p->setHoleSize(std::clamp(op.Percentual, 1, 99) / 100.0 * 0.7);
        m_chart->addSeries(p);
        if (op.Animacao)
            m_timer->start();
        return;
    }

    // Many categories: a label every few of them (one per category costs more than the
    // drawing and cannot be read).
    QAbstractAxis *eixoCat = nullptr;
    if (nCat <= MaxRotulosCategoria) {
        auto *e = new QBarCategoryAxis;
        e->append(categorias);
        eixoCat = e;
    } else {
        auto *e = new QCategoryAxis;
        e->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        const int passo = (nCat + MaxRotulosCategoria - 1) / MaxRotulosCategoria;
        for (int k = 0; k < nCat; k += passo)
            e->append(categorias[k], k);
        e->setRange(-0.5, nCat - 0.5);
        eixoCat = e;
    }
    auto *eixoVal = new QValueAxis;
    const bool horizontal =
        t == GraficoBarrasHorizontais || t == GraficoLinhasHorizontais || t == GraficoAreasHorizontais;
    m_chart->addAxis(eixoCat, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    m_chart->addAxis(eixoVal, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    double minimo = 0, maximo = 0;
    auto amplia = [&](double v) {
        minimo = std::min(minimo, v);
        maximo = std::max(maximo, v);
    };

    if (t == GraficoBarrasVerticais || t == GraficoBarrasHorizontais) {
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
        b->setBarWidth(std::clamp(op.Largura, 1, 100) / 100.0);
        std::vector<double> soma(size_t(nCat), 0.0), somaNeg(size_t(nCat), 0.0);
        // Several summaries on vertical bars: a summary of style 8 ("Ponto") is drawn as
        // points, of style 9 ("Linha Horizontal") as a line on a right axis of its own.
        const bool estilos = t == GraficoBarrasVerticais && c.SumariosGrafico.size() > 1;
        QValueAxis *direito = nullptr;
        for (int s = 0; s < nSer; ++s) {
            const int estilo = estilos ? c.EstilosSumario.value(s).toInt() : 0;
            if (estilo == 8 || estilo == 9) {
                QXYSeries *x = estilo == 8 ? static_cast<QXYSeries *>(new QScatterSeries)
                                           : static_cast<QXYSeries *>(new QLineSeries);
                x->setName(tituloSerie(s));
                for (int k = 0; k < nCat; ++k)
                    if (temValor(k, s))
                        x->append(k, valor(k, s));
                m_chart->addSeries(x);
                x->attachAxis(eixoCat);
                if (estilo == 9) {
                    if (!direito) {
                        direito = new QValueAxis;
                        m_chart->addAxis(direito, Qt::AlignRight);
                    }
                    x->attachAxis(direito);
                    if (d.Series.value(s).startsWith(QLatin1String("% de"))) {
                        direito->setRange(0, 100);
                        direito->setTickCount(11);
                    } else {
                        direito->applyNiceNumbers();
                    }
                } else {
                    x->attachAxis(eixoVal);
                    for (int k = 0; k < nCat; ++k)
                        if (temValor(k, s))
                            amplia(valor(k, s));
                }
                continue;
            }
            auto *set = new QBarSet(tituloSerie(s));
            QList<qreal> vs;
            vs.reserve(nCat);
            for (int k = 0; k < nCat; ++k) {
                const double v = temValor(k, s) ? valor(k, s) : 0.0;
                vs << v;
                if (disp == 2)
                    (v < 0 ? somaNeg : soma)[size_t(k)] += v;
                else
                    amplia(v);
            }
            set->append(vs);
            if (corDe(s).isValid())
                set->setColor(corDe(s));
            b->append(set);
        }
        if (disp == 2)
            for (int k = 0; k < nCat; ++k)
                amplia(soma[size_t(k)]), amplia(somaNeg[size_t(k)]);
        if (disp == 3)
            minimo = 0, maximo = 100;
        m_chart->addSeries(b);
        b->attachAxis(eixoCat);
        b->attachAxis(eixoVal);
    } else if (t == GraficoLinhasVerticais || t == GraficoLinhasHorizontais || t == GraficoAreasVerticais
               || t == GraficoAreasHorizontais) {
        const bool area = t == GraficoAreasVerticais || t == GraficoAreasHorizontais;
        const int disp = area ? op.DisposicaoArea : op.DisposicaoLin;
        const bool empilha = area ? disp >= 1 : disp >= 2;
        const bool cem = area ? disp == 2 : disp == 3;
        std::vector<double> base(size_t(nCat), 0.0), total(size_t(nCat), 0.0);
        if (cem)
            for (int k = 0; k < nCat; ++k)
                for (int s = 0; s < nSer; ++s)
                    total[size_t(k)] += temValor(k, s) ? std::abs(valor(k, s)) : 0.0;
        QLineSeries *anterior = nullptr;
        for (int s = 0; s < nSer; ++s) {
            auto *l = new QLineSeries;
            QList<QPointF> pts;
            for (int k = 0; k < nCat; ++k) {
                if (!temValor(k, s)) {
                    if (area)
                        pts << (horizontal ? QPointF(base[size_t(k)], k) : QPointF(k, base[size_t(k)]));
                    continue;
                }
                double v = valor(k, s);
                if (cem && total[size_t(k)] > 0)
                    v = v / total[size_t(k)] * 100.0;
                if (empilha)
                    v += base[size_t(k)];
                const QPointF p = horizontal ? QPointF(v, k) : QPointF(k, v);
                if (op.Stair && !pts.isEmpty())
                    pts << (horizontal ? QPointF(v, pts.last().y()) : QPointF(pts.last().x(), v));
                pts << p;
                amplia(v);
            }
            l->replace(pts);
            if (empilha) {
                // The next series stacks on this one.
                for (const QPointF &p : pts) {
                    const int k = int(std::lround(horizontal ? p.y() : p.x()));
                    if (k >= 0 && k < nCat)
                        base[size_t(k)] = horizontal ? p.x() : p.y();
                }
            }
            QAbstractSeries *serie = l;
            if (area) {
                QLineSeries *baixo = nullptr;
                if (empilha && anterior) {
                    baixo = new QLineSeries;
                    baixo->replace(anterior->points());
                } else if (horizontal) {
                    // Lying down, the area reaches to the value axis' zero.
                    baixo = new QLineSeries;
                    for (const QPointF &p : pts)
                        baixo->append(0, p.y());
                }
                auto *a = new QAreaSeries(l, baixo);
                QColor cc = corDe(s);
                if (cc.isValid()) {
                    cc.setAlphaF(1.0 - std::clamp(op.Transparencia, 0, 100) / 100.0);
                    a->setBrush(cc);
                }
                if (!op.Marcas)
                    a->setPen(Qt::NoPen);
                serie = a;
            } else {
                if (corDe(s).isValid())
                    l->setColor(corDe(s));
                l->setPointsVisible(op.UsaPonto);
            }
            anterior = l;
            serie->setName(tituloSerie(s));
            m_chart->addSeries(serie);
            serie->attachAxis(eixoCat);
            serie->attachAxis(eixoVal);
        }
    } else {
        // Bubbles and points: one series, its points on the category axis.
        auto *sc = new QScatterSeries;
        sc->setName(tituloSerie(coluna));
        if (t == GraficoPontos) {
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
            sc->setMarkerSize(std::clamp(op.Tamanho, 1, 100));
            if (!op.Bordas)
                sc->setPen(Qt::NoPen);
        }
        QList<QPointF> pts;
        double maiorAbs = 0;
        for (int k = 0; k < nCat; ++k)
            if (temValor(k, coluna)) {
                pts << QPointF(k, valor(k, coluna));
                amplia(valor(k, coluna));
                maiorAbs = std::max(maiorAbs, std::abs(valor(k, coluna)));
            }
        sc->replace(pts);
        QColor cc = corDe(0);
        if (cc.isValid()) {
            cc.setAlphaF(1.0 - std::clamp(op.Transparencia, 0, 100) / 100.0);
            sc->setColor(cc);
        }
        m_chart->addSeries(sc);
        sc->attachAxis(eixoCat);
        sc->attachAxis(eixoVal);
        if (t == GraficoBolhas) {
            // Bubbles: the size follows the value, in six classes of one series each
            // (the first keeps the legend entry).
            QList<QPointF> classes[6];
            for (const QPointF &ponto : pts)
                classes[maiorAbs > 0 ? std::lround(5.0 * std::abs(ponto.y()) / maiorAbs) : 0] << ponto;
            sc->replace(classes[0]);
            sc->setMarkerSize(8);
            for (int k = 1; k < 6; ++k) {
                if (classes[k].isEmpty())
                    continue;
                auto *b = new QScatterSeries;
                b->setName(sc->name());
                b->replace(classes[k]);
                b->setMarkerSize(8 + 8 * k);
                b->setColor(sc->color());
                m_chart->addSeries(b);
                b->attachAxis(eixoCat);
                b->attachAxis(eixoVal);
                for (QLegendMarker *m : m_chart->legend()->markers(b))
                    m->setVisible(false);
            }
        }
    }
    if (maximo == minimo)
        maximo = minimo + 1;
    eixoVal->setRange(minimo, maximo);
    eixoVal->applyNiceNumbers();
    eixoCat->setTitleText(d.TituloCategorias.toHtmlEscaped());
    eixoVal->setTitleText(d.TituloValores.toHtmlEscaped());
}

void TGraficoCubo::aplicaTema()
{
    const TGraficoOpcaoGerais &g = ConfiguracaoGraficoCubo().Gerais;
    const QChart::ChartTheme t = tema(g.Theme);
    if (m_chart->theme() != t) {
        // A theme change recolours every series: the palette is put back after it.
        m_chart->setTheme(t);
        m_fundoTema = m_chart->backgroundBrush();
        // The stronger themes draw a wider chart border.
        QPen borda = m_chart->backgroundPen();
        borda.setWidth(g.Theme >= 3 && g.Theme <= 6 ? 3 : 1);
        m_chart->setBackgroundPen(borda);
        if (g.PaletaCores != 0)
            carregaSeries();
    }
}

void TGraficoCubo::AplicaConfiguracoes()
{
    const TConfiguracaoGraficoCubo &c = ConfiguracaoGraficoCubo();
    const TGraficoOpcaoGerais &g = c.Gerais;
    aplicaTema();
    // Legend.
    m_chart->legend()->setVisible(g.UsaLegenda);
    m_chart->legend()->setAlignment(alinhamentoLegenda(g.LegOrientacao));
    // Background gradient.
    if (g.Fundo) {
        const QColor a = cor(g.CorInicial), b = cor(g.CorFinal);
        QBrush fundo;
        const QRectF r(0, 0, 1, 1);
        auto linear = [&](QPointF de, QPointF ate) {
            QLinearGradient lg(de, ate);
            lg.setCoordinateMode(QGradient::ObjectBoundingMode);
            lg.setColorAt(0, a);
            lg.setColorAt(1, b);
            return QBrush(lg);
        };
        switch (g.Direcao) {
        case 0: fundo = linear({0, 0}, {0, 1}); break;
        case 1: fundo = linear({0, 1}, {0, 0}); break;
        case 2: fundo = linear({0, 0}, {1, 0}); break;
        case 3: fundo = linear({1, 0}, {0, 0}); break;
        case 5: fundo = linear({0, 0}, {1, 1}); break;
        case 6: fundo = linear({0, 1}, {1, 0}); break;
        default: {
            QRadialGradient rg(r.center(), 0.7);
            rg.setCoordinateMode(QGradient::ObjectBoundingMode);
            rg.setColorAt(0, a);
            rg.setColorAt(1, b);
            fundo = QBrush(rg);
        }
        }
        m_chart->setBackgroundBrush(fundo);
    } else {
        // The theme's own background.
        m_chart->setBackgroundBrush(m_fundoTema);
    }
    // Axes: grid lines, titles, bottom label angle.
    for (QAbstractAxis *a : m_chart->axes()) {
        a->setGridLineVisible(!g.ExcluirGrade);
        if (a->orientation() == Qt::Horizontal)
            a->setLabelsAngle(-g.LegInfAngulo);
        a->setTitleVisible(!(g.ExcluirEixo && a->orientation() == Qt::Vertical));
    }
    // Marks.
    for (QAbstractSeries *s : m_chart->series()) {
        if (auto *p = qobject_cast<QPieSeries *>(s)) {
            p->setLabelsVisible(g.UsaMarca);
            for (QPieSlice *sl : p->slices()) {
                const QString pct = QString::number(sl->percentage() * 100, 'f', 1) + QStringLiteral(" %");
                const QString val = QLocale().toString(sl->value(), 'f', 2);
                // The legend shows the slice labels: the category stays in front.
                const QString nome = sl->property("categoria").toString();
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
            if (c.Serie(c.Tipo).GraficoCircular)
                p->setPieSize(0.7);
        } else if (auto *b = qobject_cast<QAbstractBarSeries *>(s)) {
            b->setLabelsVisible(g.UsaMarca && b->barSets().value(0) && b->barSets()[0]->count() <= 200);
        } else if (auto *x = qobject_cast<QXYSeries *>(s)) {
            x->setPointLabelsVisible(g.UsaMarca && x->count() <= 200);
            x->setPointLabelsFormat(horizontalXY(c.Tipo) ? QStringLiteral("@xPoint") : QStringLiteral("@yPoint"));
        } else if (auto *a = qobject_cast<QAreaSeries *>(s)) {
            a->setPointLabelsVisible(g.UsaMarca && a->upperSeries()->count() <= 200);
            a->setPointLabelsFormat(horizontalXY(c.Tipo) ? QStringLiteral("@xPoint") : QStringLiteral("@yPoint"));
        }
    }
    // Title and description (kept as plain text).
    m_chart->setTitle(g.UsaTitulo ? g.Titulo.toHtmlEscaped() : QString());
    m_chart->setToolTip(g.UsaDescricao ? g.Descricao : QString());
    if (g.UsaDescricao && !g.Descricao.isEmpty())
        m_chart->setTitle(m_chart->title() + QStringLiteral("<br><small>") + g.Descricao.toHtmlEscaped()
                          + QStringLiteral("</small>"));
}

void TGraficoCubo::BtConfigPadraoClick()
{
    ConfiguracaoGraficoCubo().Padrao();
    AtualizePanel();
    CarregaChart();
}

QImage TGraficoCubo::Imagem(const QSize &Tamanho)
{
    QImage img(Tamanho, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    // Drawn in place at the requested size, then given its size back: moving the chart to
    // another scene would take each of its items out and in again.
    const QSizeF antes = m_chart->size();
    const QPointF onde = m_chart->pos();
    const auto animacao = m_chart->animationOptions();
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setPos(0, 0);
    m_chart->resize(Tamanho);
    // The new size and any new series are laid out before the drawing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (m_chart->layout())
        m_chart->layout()->activate();
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF alvo(QPointF(0, 0), QSizeF(Tamanho));
        m_chart->scene()->render(&p, alvo, alvo);
    }
    m_chart->resize(antes);
    m_chart->setPos(onde);
    m_chart->setAnimationOptions(animacao);
    return img;
}
