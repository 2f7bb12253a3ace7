#pragma once
// The run page of a saved format (FichaExecutaFormato): the page control PageFormato with
// the tabs "&Filtrar" (the run rows of every source on the scroll box ScrollFiltros),
// "&Totalizar", "&Ordenar" and "&Curva ABC". The last three hold the synthesis, order and
// ABC panels of pages 7, 6 and 15 while a format runs from here: the format reader moves
// them in (MovePaineisParaExecucao) and the filter page puts them back (DevolvaPaineis).
#include "query/qvfpaginas_assistente.h"
#include "query/qvufiltros.h"
#include "query/qvuordem.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QTabWidget;
class TFichaFiltros;
class TfrmBusca;

class TPaginaExecutaFormato : public TPaginaWidget
{
    Q_OBJECT
public:
    // Execucao: the run of the query once every check passed (its answer is the step's);
    // without one running is not available in this version, which is said.
    TPaginaExecutaFormato(const TAmbienteConsulta &Ambiente, TOrdemConsulta &Ordem,
                          TExecucaoFinal *Execucao = nullptr);
    ~TPaginaExecutaFormato() override;

    // Rebuilds the run rows from the sources of the query.
    void MostreFiltros();

    void Entra(TIdPagina De) override;
    // The ABC checks (when the ABC list has rows), the filter and parameter checks, a
    // unique search on with its records chosen, and the final statement; any error is
    // logged or said and the step stays.
    std::optional<TIdPagina> Avanca() override;
    // The tab that holds the panel of the synthesis, order or ABC page while a format runs
    // from here; null for another page.
    QWidget *AbaDoPainel(TIdPagina Pagina) const;

private:
    // The run rows, one block per source that has any, in the order of the sources.
    QList<TFichaFiltros *> Fichas;
    QTabWidget *PageFormato = nullptr;
    QWidget *TabFiltros = nullptr, *TabSintese = nullptr, *TabOrdem = nullptr, *TabABC = nullptr;
    QScrollArea *ScrollFiltros = nullptr;
    // "Não há filtros": below the last group of rows, or alone when there is none.
    QLabel *LabelSeparador = nullptr;
    TAmbienteConsulta m_ambiente;
    TOrdemConsulta &m_ordem;
    TExecucaoFinal *m_execucao = nullptr;
    // The search form of the unique searches, made on the first lookup.
    std::unique_ptr<TfrmBusca> m_busca;
};

// The final statement of the query, not available in this version: says so; none.
std::optional<TIdPagina> ExecucaoIndisponivel(const TAmbienteConsulta &Ambiente);

// Moves the panels of the order, synthesis and ABC pages under Raiz into the tabs of the
// run page under Raiz and marks the query as run from there (CaptionOrdemPai "VAZIO").
void MovePaineisParaExecucao(QWidget &Raiz, TEstadoAssistente *Estado);
// Puts the three panels back into their holders on pages 6, 7 and 15, at the left, and
// clears the mark.
void DevolvaPaineis(QWidget &Raiz, TEstadoAssistente *Estado);
