#pragma once
// The field page of the query wizard (FichaEscolheCampos): the fields of the chosen
// tables, one sheet per table.
#include "query/qvfpaginas_assistente.h"

class TPaginaEscolheCampos : public TPaginaWidget
{
    Q_OBJECT
public:
    explicit TPaginaEscolheCampos(const TAmbienteConsulta &Ambiente);

    // Needs at least one field checked.
    std::optional<TIdPagina> Avanca() override;

private:
    TAmbienteConsulta m_ambiente;
};
