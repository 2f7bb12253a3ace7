#pragma once
// The cube chart (tab "Gráfico" of the cube page): the chart of the pivot with Qt Charts,
// the kind chooser, the charted summaries and the look controls. The chart holds the
// settings of the open analysis (Configuracao): they survive from one cube to the next,
// the analysis' reading and "Novo" replace them; what Qt Charts cannot draw (3-D, walls, bar depth, ...) is kept in them unchanged and
// drawn as its flat equivalent.
#include "cube/qvugraficocubo.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

class TRotulosGrafico;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QScrollBar;
class QToolButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QFormLayout;
class QTabWidget;
class QVBoxLayout;
class QTimer;
class QChart;
class QChartView;

namespace ombrix::cube {
class TGridInfo;
}

class TGraficoCubo : public QWidget
{
public:
    explicit TGraficoCubo(QWidget *Pai = nullptr);
    ~TGraficoCubo() override;

    void SetModelo(ombrix::cube::TGridInfo *Modelo) { m_modelo = Modelo; }
    // Builds the chart page from the pivot (summary list, data, series, look).
    void CarregaGrafico();
    // Rebuilds the series and applies the look (after a change of kind or data option).
    void CarregaChart();
    void AplicaConfiguracoes();
    // Restores the defaults ("Restaura as opções iniciais").
    void BtConfigPadraoClick();
    // Shows the settings in the controls.
    void AtualizePanel();
    void SetTipo(ombrix::cube::TTipoGrafico Tipo);
    ombrix::cube::TTipoGrafico Tipo() const;

    // The chart settings of the open analysis (written into its cube views on saving).
    ombrix::cube::TConfiguracaoGraficoCubo &Configuracao() { return m_config; }
    const ombrix::cube::TConfiguracaoGraficoCubo &Configuracao() const { return m_config; }

    // The current chart drawn offscreen at that size.
    QImage Imagem(const QSize &Tamanho);
    // The size the chart has on its tab (a usual size while the tab was never laid out).
    QSize TamanhoGrafico() const;
    // The set-up for a new cube (run by PrepareGrafico): the settings of the open analysis
    // shown in the controls, the chart emptied until it is next built.
    void FormCreate();
    // Empties the chart: its series, axes, value labels and data.
    void CanceleGrafico();

    QChart *Chart() const { return m_chart; }
    const TRotulosGrafico *Rotulos() const { return m_rotulos; }
    const ombrix::cube::TDadosGrafico &Dados() const { return m_dados; }
    // What the chart left out, as shown under it (empty: nothing).
    QString Aviso() const;
    // The value of the selected summary ("FIELD;function[;sub]").
    QString SumarioAtual() const;

    // Adds the selected summary to the charted ones; false (and the warning shown) at the
    // limit.
    bool AdicionaSumario();
    void RemoveSumario(int Posicao);

    QComboBox *CbTipoGrafico = nullptr;
    QComboBox *cb_Sumarios = nullptr;
    QComboBox *cb_EstiloSum = nullptr;   // style of the next summary added (0 to 9)
    QListWidget *lb_Sumarios = nullptr;
    QPushButton *bt_Sumarios = nullptr;
    QPushButton *BtConfigPadrao = nullptr;
    QComboBox *cb_ColunaGraficoSetor = nullptr;
    QComboBox *cb_Theme = nullptr, *cb_PaletaCor = nullptr;
    QCheckBox *ck_Legenda = nullptr, *Cb3dUsaMarca = nullptr, *ch_Titulo = nullptr, *ch_Descricao = nullptr;
    QCheckBox *CbFundoVis = nullptr, *ck_ExcluirLinhasGrade = nullptr, *ck_ExcluirNomeEixo = nullptr;
    QCheckBox *ck_ExcluirZero = nullptr, *ck_View3D = nullptr, *Cb3dOrtogonal = nullptr;
    QComboBox *Gb3DMarca = nullptr;
    // Drop-down image buttons: a click takes the next legend position / gradient
    // direction, the menu picks one.
    QToolButton *BtLegOr = nullptr, *CbFundoOrientacao = nullptr;
    // Colour panels: a click opens the colour dialog.
    QToolButton *pn_PaletaCor = nullptr, *SpFundoCorIni = nullptr, *SpFundoCorFim = nullptr;
    QToolButton *BtParedeEsq = nullptr, *btParedeInferior = nullptr, *btParedeFundo = nullptr, *pn_CorCont = nullptr;
    QCheckBox *cb_CorParedes = nullptr, *cb_HideWall = nullptr, *cb_ContLin = nullptr;
    // Several summaries at once; the pie and donut rotation and its speed.
    QCheckBox *ch_MultiSum = nullptr, *ch_AtvAni = nullptr;
    QScrollBar *sb_Animacao = nullptr;
    QGroupBox *gb_Animacao = nullptr;
    QLineEdit *ed_Titulo = nullptr, *ed_Descricao = nullptr;
    QSpinBox *ed_LegInfAngulo = nullptr;
    // The per-kind controls.
    QCheckBox *CbSetorCirculo = nullptr, *cb_MeioSetor = nullptr, *cbBarMargem = nullptr, *cbLineStairs = nullptr;
    QCheckBox *ck_Ponto = nullptr;
    QComboBox *cmbarDisposicao = nullptr, *cb_DispLin = nullptr, *cmbAreaMultiArea = nullptr, *cb_EstPonto = nullptr;
    QSpinBox *EdSetorExpandir = nullptr, *EdSetorRotacao = nullptr, *edBarLargura = nullptr, *ed_TraArea = nullptr;
    QSpinBox *ed_RoscaPer = nullptr, *ed_TamPonto = nullptr;

    // The warning box; tests replace it (never modal in tests).
    std::function<void(const QString &Titulo, const QString &Texto)> Avisa;
    // The diagnostic log (ordinary lines); the program's log unless replaced.
    std::function<void(const QString &Linha)> Log;
    // The result-column and proportion-column prefixes of the session (a remembered
    // summary of a result column is also looked for as its proportion column).
    QString PrefixoColuna = QStringLiteral("COLUNA"), PrefixoProporcao = QStringLiteral("PROPOR");
    // The outline colour of lines (kept in its panel only, not saved).
    QColor CorContorno() const { return m_corContorno; }
    bool Animando() const;

private:
    void montaControles(QWidget *Painel);
    void montaSumarios(QWidget *Painel, QVBoxLayout *v);
    void montaAbas(QWidget *Painel, QVBoxLayout *v);
    void montaPaginasTipo(QTabWidget *abas);
    void montaOpcoesGuardadas(QWidget *gerais, QFormLayout *fg);
    QFormLayout *formTipo(int Pagina) const;
    void ligaControles();
    void carregaSeries();
    void aplicaTema();
    void mostraAvisos();
    void controlesDoTipo();
    void carregueVetorDados();
    void montaGrafico();
    void layoutSumarios();
    void mostraBotoesImagem();
    void ajustaAnimacao();
    void log(const QString &Linha) const;
    template <class W, class F> void liga(W *w, F &&f);

    ombrix::cube::TGridInfo *m_modelo = nullptr;
    ombrix::cube::TDadosGrafico m_dados;
    QStringList m_avisosSeries;
    QChart *m_chart = nullptr;
    TRotulosGrafico *m_rotulos = nullptr;
    QChartView *m_view = nullptr;
    QLabel *m_aviso = nullptr;
    QWidget *m_paginasTipo[8] = {};
    QTabWidget *pg_Atributos = nullptr;  // the settings' tabs; the second is named after the kind
    QTimer *m_timer = nullptr;
    QBrush m_fundoTema;   // the background of the current theme
    std::vector<std::function<void()>> m_mostra;   // show the kept settings in their controls
    std::function<void()> m_habilita;              // enable what depends on a box
    QColor m_corContorno = Qt::black;
    ombrix::cube::TConfiguracaoGraficoCubo m_config;
    bool m_carregando = false;
};
