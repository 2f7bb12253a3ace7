#include "editions/workstation/paginas.h"

#include "core/qvfmain.h"
#include "cube/qvfpaginadecisor.h"
#include "formats/qvfpaginas_formatos.h"
#include "output/qvfpaginas_saida.h"
#include "query/qvfpaginaabc.h"
#include "query/qvfpaginas_assistente.h"
#include "tasks/qvfpainel_tarefas.h"

namespace {
template <typename P> void registra(TIdPagina Id)
{
    TfrmLogoAppForm::RegistraPagina(Id, [](TfrmLogoAppForm &) { return new P; });
}
} // namespace

void RegistraPaginasEstacao()
{
    registra<TPaginaNovaOuExistente>(TIdPagina::pgNovaOuExistente);
    registra<TPaginaExistente>(TIdPagina::pgExistente);
    registra<TPaginaNova>(TIdPagina::pgNova);
    registra<TPaginaEscolheCampos>(TIdPagina::pgEscolheCampos);
    registra<TPaginaFiltros>(TIdPagina::pgFiltros);
    registra<TPaginaOrdem>(TIdPagina::pgOrder);
    registra<TPaginaSintese>(TIdPagina::pgGroup);
    registra<TPaginaGrid>(TIdPagina::pgGrid);
    registra<TPaginaMontaRelatorio>(TIdPagina::pgMontaReport);
    registra<TPaginaPreview>(TIdPagina::pgPreview);
    registra<TPaginaRelatorio>(TIdPagina::pgReport);
    registra<TPaginaDecisor>(TIdPagina::pgDecisor);
    TfrmLogoAppForm::RegistraPagina(TIdPagina::pgAbreFormato,
                                    [](TfrmLogoAppForm &f) { return new TPaginaAbreFormato(&f); });
    registra<TPaginaExecutaFormato>(TIdPagina::pgExecutaFormato);
    registra<TPaginaABC>(TIdPagina::pgABC);
    TfrmLogoAppForm::RegistraPainelTarefas([](TfrmLogoAppForm &f) { return new TPainelTarefas(f); });
}
