#include "query/qvfpaginafiltros.h"

TPaginaFiltros::TPaginaFiltros(const TAmbienteConsulta &Ambiente)
    : TPaginaWidget(TIdPagina::pgFiltros), m_ambiente(Ambiente)
{
}

std::optional<TIdPagina> TPaginaFiltros::Avanca()
{
    if (m_ambiente.Assistente->FimEscolhaFiltros && !m_ambiente.Assistente->FimEscolhaFiltros())
        return std::nullopt;
    return TIdPagina::pgOrder;
}
