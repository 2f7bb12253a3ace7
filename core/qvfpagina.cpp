/*
 * Names the pages of the wizard, gives TPagina its default behaviours, and holds the wizard's
 * fixed forward and back order. Both orders do arithmetic on the enum's numbering, so they depend
 * on the order of TIdPagina.
 */
#include "core/qvfpagina.h"

#include "core/qvuregrasassistente.h"

QString NomePagina(TIdPagina Pagina)
{
    // The entries must follow TIdPagina's order, one for each of its 16 values.
    static const char *const nomes[NumeroPaginas] = {
        "FichaSenha", "FichaNovaOuExistente", "FichaExistente", "FichaNova", "FichaEscolheCampos", "FichaFiltros",
        "FichaOrder", "FichaGroup", "FichaGrid", "FichaMontaReport", "FichaPreview", "FichaReport",
        "FichaDecisor", "FichaAbreFormato", "FichaExecutaFormato", "FichaABC"};
    const int i = static_cast<int>(Pagina);
    // A value outside 0 to 15 gives an empty name.
    return i >= 0 && i < NumeroPaginas ? QString::fromLatin1(nomes[i]) : QString();
}

TPagina::~TPagina() = default;

void TPagina::Entra(TIdPagina) {}

bool TPagina::Sai(TIdPagina) { return true; }

bool TPagina::TrataAcao(TAcaoPagina) { return false; }

// The default uses only the page's Id, so a page without a completion step follows the fixed
// order.
std::optional<TIdPagina> TPagina::Avanca() { return ProximaPagina(Id()); }

std::optional<TIdPagina> TPagina::Volta() { return PaginaAnterior(Id()); }

QWidget *TPagina::ControleFoco() { return nullptr; }

void TPagina::HabilitaNavegacao(bool) {}

QString TPagina::AlvoWizard() { return TextoWizardPagina(static_cast<int>(Id()), false, false); }

void TPagina::AjustaAoFundo(int, int) {}

// With no override, Capacidade of any type answers null.
void *TPagina::Oferta(std::type_index) { return nullptr; }

std::optional<TIdPagina> ProximaPagina(TIdPagina Pagina)
{
    switch (Pagina) {
    case TIdPagina::pgNovaOuExistente:
    case TIdPagina::pgExistente:
    case TIdPagina::pgNova:
    case TIdPagina::pgEscolheCampos:
    case TIdPagina::pgFiltros:
    case TIdPagina::pgOrder:
        // Pages 1 to 6 advance by one, for example pgFiltros (5) to pgOrder (6).
        return static_cast<TIdPagina>(static_cast<int>(Pagina) + 1);
    case TIdPagina::pgGroup:
        // The grouping page skips ahead to the ABC page (15) instead of the grid (8).
        return TIdPagina::pgABC;
    case TIdPagina::pgExecutaFormato:
    case TIdPagina::pgABC:
        return TIdPagina::pgGrid;
    default:
        // pgSenha, the grid, the report pages, the cube and pgAbreFormato have no fixed next page.
        return std::nullopt;
    }
}

std::optional<TIdPagina> PaginaAnterior(TIdPagina Pagina)
{
    switch (Pagina) {
    case TIdPagina::pgSenha:
        return std::nullopt;
    case TIdPagina::pgAbreFormato:
        return TIdPagina::pgSenha;
    case TIdPagina::pgABC:
        return TIdPagina::pgGroup;
    case TIdPagina::pgGrid:
        return TIdPagina::pgABC;
    case TIdPagina::pgDecisor:
        return TIdPagina::pgGrid;
    case TIdPagina::pgExistente:
    case TIdPagina::pgExecutaFormato:
        return TIdPagina::pgAbreFormato;
    default:
        // Every page not listed goes back one, for example pgReport (11) to pgPreview (10), and
        // pgNovaOuExistente (1) to pgSenha (0).
        return static_cast<TIdPagina>(static_cast<int>(Pagina) - 1);
    }
}

TPaginaWidget::TPaginaWidget(TIdPagina Id, QWidget *parent) : QWidget(parent), m_id(Id)
{
    // The objectName comes from the name table, so every subclass is named after its page.
    setObjectName(NomePagina(Id));
}
