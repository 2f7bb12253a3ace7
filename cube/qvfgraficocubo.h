#pragma once
// The cube chart (tab "Gráfico" of the cube page): the chart of the pivot with Qt Charts,
// the kind chooser, the charted summaries and the look controls. The settings live in one
// object for the program (ConfiguracaoGraficoCubo) and survive from one cube to the next;
// what Qt Charts cannot draw (3-D, walls, bar depth, ...) is kept in them unchanged and
// drawn as its flat equivalent.
#include "cube/qvugraficocubo.h"

#include <QBrush>
#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;
class QChart;
class QChartView;

namespace ombrix::cube {
class TGridInfo;
}

// The program's cube chart settings.
ombrix::cube::TConfiguracaoGraficoCubo &ConfiguracaoGraficoCubo();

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
    void SetTipo(int Tipo);
    int Tipo() const;

    // The current chart drawn offscreen at that size.
    QImage Imagem(const QSize &Tamanho);

    QChart *Chart() const { return m_chart; }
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
    QCheckBox *ck_ExcluirZero = nullptr, *ck_View3D = nullptr, *Cb3dOrtogonal = nullptr, *ck_Animacao = nullptr;
    QComboBox *cb_LegOrientacao = nullptr, *Gb3DMarca = nullptr, *CbFundoOrientacao = nullptr;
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

private:
    void montaControles(QWidget *Painel);
    void carregaSeries();
    void aplicaTema();
    void mostraAvisos();
    void controlesDoTipo();
    template <class W, class F> void liga(W *w, F &&f);

    ombrix::cube::TGridInfo *m_modelo = nullptr;
    ombrix::cube::TDadosGrafico m_dados;
    QStringList m_avisosSeries;
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
    QLabel *m_aviso = nullptr;
    QWidget *m_paginasTipo[8] = {};
    QTimer *m_timer = nullptr;
    QBrush m_fundoTema;   // the background of the current theme
    std::vector<std::function<void()>> m_mostra;   // show the kept settings in their controls
    bool m_carregando = false;
};
