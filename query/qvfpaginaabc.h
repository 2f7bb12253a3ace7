#pragma once
// The ABC page (FichaABC): the columns to classify, the bands, what to show (the help
// strip above the page says how). Its panel sits in a holder panel and can be moved
// elsewhere as it is; the page keeps its widgets to itself (they are found by name).
#include "query/qvfpaginas_assistente.h"
#include "query/qvuordem.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QSpinBox;
class TPainelListas;

class TPaginaABC : public TPaginaWidget, public TPainelEmprestado
{
    Q_OBJECT
public:
    // Execucao: the run of the query once the checks passed (its answer is the step's);
    // without one running is not available in this version, which is said.
    TPaginaABC(const TAmbienteConsulta &Ambiente, TOrdemConsulta &Ordem, TExecucaoFinal *Execucao = nullptr);

    void Entra(TIdPagina De) override;
    void AjustaAoFundo(int Largura, int Altura) override;
    QWidget *PainelEmprestado() const override { return PanelABC; }
    QWidget *CasaPainel() const override { return PanelABCPai; }
    // The filter and parameter checks, then the final statement.
    std::optional<TIdPagina> Avanca() override;

private:
    void atualiza();
    QWidget *PanelABCPai = nullptr, *PanelABC = nullptr;
    TPainelListas *Listas = nullptr;
    QComboBox *cb_AnalisarABC = nullptr;
    QGroupBox *gp_Faixa = nullptr, *gp_Apresentar = nullptr, *pn_Ranking = nullptr;
    QDoubleSpinBox *ed_ABC_A = nullptr, *ed_ABC_B = nullptr, *ed_ABC_C = nullptr;
    QCheckBox *ck_OrdemABC = nullptr;
    QCheckBox *ck_FiltroA = nullptr, *ck_FiltroB = nullptr, *ck_FiltroC = nullptr;
    QComboBox *cb_Ranking = nullptr;
    QSpinBox *ed_Ranking = nullptr;
    TAmbienteConsulta m_ambiente;
    TOrdemConsulta &m_ordem;
    TExecucaoFinal *m_execucao = nullptr;
};
