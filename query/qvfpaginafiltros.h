#pragma once
// The filter page of the query wizard (FichaFiltros): the filters of the chosen tables,
// one sheet per table.
#include "query/qvfpaginas_assistente.h"

#include <memory>

class QTabWidget;
class TFichaFiltros;
class TfrmBusca;

class TPaginaFiltros : public TPaginaWidget
{
    Q_OBJECT
public:
    explicit TPaginaFiltros(const TAmbienteConsulta &Ambiente);
    ~TPaginaFiltros() override;

    // Builds the work table of the order, synthesis and ABC choices from the checked
    // fields (the query's FimEscolhaFiltros); stays when that refuses, and when a row holds
    // a value its column cannot hold (its sheet shown, the message given).
    std::optional<TIdPagina> Avanca() override;
    // The order, synthesis and ABC panels go back to their own pages (a format run from
    // the run page had them in its tabs).
    void Entra(TIdPagina De) override;

    // The sheets follow the sources: a source added gets its sheet, the sheets of removed
    // sources go, last first.
    void AtualizeFichas();
    // The unique search of a source: the search form's lookup; false when cancelled.
    bool BusqueRegistros(TFonteConsulta &Fonte);

private:
    QTabWidget *PageFiltros = nullptr;
    // The sheets, one per source in the order of the sources (in the tabs "PageFiltros").
    QList<TFichaFiltros *> Fichas;
    TAmbienteConsulta m_ambiente;
    // The search form of the lookups, made on the first one and kept with its choices.
    std::unique_ptr<TfrmBusca> m_busca;
};

// The unique search of a source ("Busca único(a)" on its sheet, or on the run page): the
// search form's lookup of the table on the session's connection, over Pai; Busca is the
// form, made on the first lookup and kept with its choices. The records chosen fill the
// source's BuscaUnica; false when cancelled.
bool BusqueRegistrosUnicos(const TAmbienteConsulta &Ambiente, std::unique_ptr<TfrmBusca> &Busca, TFonteConsulta &Fonte,
                           QWidget *Pai);
