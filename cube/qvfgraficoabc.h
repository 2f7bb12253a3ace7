#pragma once
// The ABC chart frame: one series drawn from two columns of the result (labels and
// values), one point per row in the result's order, beside the result grid. Five kinds:
// pie, vertical bars, horizontal bars, lines, area. The look settings (a general record
// and one record per kind) are program state shared by every query of a run; 3-D settings
// that the charts cannot draw are kept and saved unchanged.
#include "cube/qvugraficoopcoes.h"

#include <QString>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <array>
#include <vector>

class TRotulosGrafico;
class QAction;
class QBarCategoryAxis;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace ombrix::dataset {
class Dataset;
class Rows;
}

// The points of the chart: one per row; a pie leaves out what it cannot draw (values
// below zero and empty values) and counts it. Past MaxPontosGraficoABC points, the rows
// after the first MaxPontosGraficoABC - 1 are summed into one last point, "Demais", that
// counts them: no screen shows more bars than that, and the chart's cost stays bounded.
constexpr int MaxPontosGraficoABC = 1000;
struct TDadosGraficoABC {
    QStringList Rotulos;
    std::vector<double> Valores;
    int Omitidos = 0;
    qint64 Agrupados = 0; // rows summed into the last point
};
TDadosGraficoABC DadosGraficoABC(const ombrix::dataset::Rows &Linhas, const QString &CampoRotulo,
                                 const QString &CampoValor, bool Setores);

class TfrmGraficoABC : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmGraficoABC(QWidget *Pai = nullptr);
    ~TfrmGraficoABC() override;

    // Binds the frame to a result and draws it with the given settings (a record whose
    // no-saved-options marker is set gives the defaults).
    void PrepareGrafico(ombrix::dataset::Dataset *Dados, const QString &CampoRotulo, const ombrix::cube::TGraficoOpcaoGerais &Gerais,
                        const ombrix::cube::TGraficoOpcaoSerie &Serie, const QString &Titulo, const QString &LegendaValor,
                        const QString &CampoValor);
    // Empties the chart and disables the print shortcut.
    void LimpeGrafico();
    // The current settings (nothing while no result is bound).
    void ObtemConfiguracoes(ombrix::cube::TGraficoOpcaoSerie &Serie) const;
    void ObtemConfiguracoesGerais(ombrix::cube::TGraficoOpcaoGerais &Gerais) const;
    QString ObtemColunaValor() const { return m_campoValor; }

    // One of the kinds the ABC chart offers (TiposGraficoAbc).
    ombrix::cube::TTipoGrafico Tipo() const;
    void DefinaTipo(ombrix::cube::TTipoGrafico Tipo);
    void BtConfigPadraoClick();
    void CarregaConfiguracoes(const ombrix::cube::TGraficoOpcaoSerie &Serie);
    void CarregaConfiguracoesGerais(const ombrix::cube::TGraficoOpcaoGerais &Gerais);
    void AplicaConfiguracoes();
    // What the chart left out, for the user ("" when everything is drawn).
    QString Aviso() const { return m_aviso; }
    // The category labels as the axis shows them (blanks where labels were thinned out).
    QStringList RotulosCategoriasMostrados() const;
    // Prints the chart on the default printer.
    void Imprime();

    QChartView *ChartABC = nullptr;
    QComboBox *CbTipoGrafico = nullptr;
    QStackedWidget *nb_GraficoABC = nullptr;
    QAction *ActionF8 = nullptr;
    QToolButton *bt_Print = nullptr, *BtConfigPadrao = nullptr;
    QLabel *lb_Aviso = nullptr;
    // Called whenever a control changes the look (the open format is marked changed).
    std::function<void()> AoAlterar;

    // The settings of the frame's chart.
    ombrix::cube::TGraficoOpcaoGerais &OpcoesGerais() { return m_gerais; }
    const ombrix::cube::TGraficoOpcaoGerais &OpcoesGerais() const { return m_gerais; }
    std::array<ombrix::cube::TGraficoOpcaoSerie, 5> &OpcoesSerie() { return m_series; }
    const std::array<ombrix::cube::TGraficoOpcaoSerie, 5> &OpcoesSerie() const { return m_series; }

    // The value labels drawn over the chart.
    const TRotulosGrafico *Rotulos() const { return m_rotulos; }

private:
    // The settings record of a kind the ABC chart offers.
    ombrix::cube::TGraficoOpcaoSerie &serieAbc(ombrix::cube::TTipoGrafico Tipo);
    const ombrix::cube::TGraficoOpcaoSerie &serieAbc(ombrix::cube::TTipoGrafico Tipo) const;
    void montaPainel(QScrollArea *Caixa);
    void carregaChart();
    // The category labels that fit the plot: one in every k when the categories stand
    // closer than a label's line (the others left blank), all of them otherwise.
    void afineRotulosCategorias();
    void atualizaPainel();
    void alterou();
    QChart *chart() const;

    ombrix::dataset::Dataset *m_dados = nullptr;
    QString m_campoRotulo, m_campoValor, m_titulo, m_legendaValor, m_aviso;
    bool m_carregando = false;
    bool m_recarga = false;  // a refill is pending
    QList<std::function<void()>> m_atualiza;  // control refreshers
    TRotulosGrafico *m_rotulos = nullptr;
    // The category axis of the chart (bars and lines), its labels in full, whether the
    // categories run down the side (horizontal bars), and the step shown (1: every label).
    QPointer<QBarCategoryAxis> m_eixoCategorias;
    QStringList m_categorias;
    bool m_categoriasNoLado = false;
    int m_passoRotulos = 1;
    ombrix::cube::TGraficoOpcaoGerais m_gerais;
    std::array<ombrix::cube::TGraficoOpcaoSerie, 5> m_series;
    ombrix::cube::TTipoGrafico m_tipo = ombrix::cube::TTipoGrafico::BarrasVerticais;
};
