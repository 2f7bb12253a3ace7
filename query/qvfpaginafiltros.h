#pragma once
// The filter page of the query wizard (FichaFiltros): the filters of the chosen tables,
// one sheet per table.
#include "query/qvfpaginas_assistente.h"

class TPaginaFiltros : public TPaginaWidget
{
    Q_OBJECT
public:
    explicit TPaginaFiltros(const TAmbienteConsulta &Ambiente);

    // Builds the work table of the order, synthesis and ABC choices from the checked
    // fields (the query's FimEscolhaFiltros); stays when that refuses.
    std::optional<TIdPagina> Avanca() override;

private:
    TAmbienteConsulta m_ambiente;
};
