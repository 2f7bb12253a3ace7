#include "core/qvfpagina.h"

QString NomePagina(TIdPagina Pagina)
{
    static const char *const nomes[NumeroPaginas] = {
        "FichaSenha", "FichaNovaOuExistente", "FichaExistente", "FichaNova", "FichaEscolheCampos", "FichaFiltros",
        "FichaOrder", "FichaGroup", "FichaGrid", "FichaMontaReport", "FichaPreview", "FichaReport",
        "FichaDecisor", "FichaAbreFormato", "FichaExecutaFormato", "FichaABC"};
    const int i = static_cast<int>(Pagina);
    return i >= 0 && i < NumeroPaginas ? QString::fromLatin1(nomes[i]) : QString();
}

TPagina::~TPagina() = default;

void TPagina::Entra(TIdPagina) {}

bool TPagina::Sai(TIdPagina) { return true; }

std::optional<TEstadoBarra> TPagina::EstadoBarra() const { return std::nullopt; }

bool TPagina::TrataAcao(TAcaoPagina) { return false; }

TPaginaWidget::TPaginaWidget(TIdPagina Id, QWidget *parent) : QWidget(parent), m_id(Id)
{
    setObjectName(NomePagina(Id));
}
