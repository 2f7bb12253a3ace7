#include "editions/workstation/paginas.h"

#include "core/qvdmain.h"
#include "core/qvfmain.h"
#include "cube/qvfpaginadecisor.h"
#include "formats/qvfpaginas_formatos.h"
#include "output/qvfpaginas_saida.h"
#include "query/qvfpaginaabc.h"
#include "query/qvfpaginacampos.h"
#include "query/qvfpaginafiltros.h"
#include "query/qvfpaginaordem.h"
#include "query/qvfpaginas_assistente.h"
#include "query/qvufiltros.h"
#include "tasks/qvfpainel_tarefas.h"

namespace {
template <typename P> void registra(TIdPagina Id)
{
    TfrmLogoAppForm::RegistraPagina(Id, [](TfrmLogoAppForm &) { return new P; });
}

// The query being built, one per main form (a child of the form), shared by the query
// pages; "Novo" starts it anew from the dictionary in the cache.
TAmbienteConsulta ambienteConsulta(TfrmLogoAppForm &Form)
{
    const QString nome = QStringLiteral("AssistenteConsulta");
    auto *a = Form.findChild<TAssistenteConsulta *>(nome, Qt::FindDirectChildrenOnly);
    if (!a) {
        a = new TAssistenteConsulta(&Form);
        a->setObjectName(nome);
        a->Contexto = &Form.Contexto();
        a->MostraTodasTabelas = &Form.Assistente.MostraTodasTabelas;
        a->OrigemDicionario = [] {
            return dmLogoAppForm ? TDicionario::DoModulo(*dmLogoAppForm) : TDicionario::TOrigem{};
        };
        InstalaCriaFiltros(*a);
        Form.PassosNovaConsulta.append([a] { a->NovaConsulta(); });
    }
    TfrmLogoAppForm *f = &Form;
    return TAmbienteConsulta{a, &Form.Assistente,
                             [f](const QString &Mensagem, TTipoMensagem Tipo) { f->MensagemLocal(Mensagem, Tipo); }};
}

template <typename P> void registraConsulta(TIdPagina Id)
{
    TfrmLogoAppForm::RegistraPagina(Id, [](TfrmLogoAppForm &f) { return new P(ambienteConsulta(f)); });
}
} // namespace

void RegistraPaginasEstacao()
{
    registra<TPaginaNovaOuExistente>(TIdPagina::pgNovaOuExistente);
    registraConsulta<TPaginaExistente>(TIdPagina::pgExistente);
    registraConsulta<TPaginaNova>(TIdPagina::pgNova);
    registraConsulta<TPaginaEscolheCampos>(TIdPagina::pgEscolheCampos);
    registraConsulta<TPaginaFiltros>(TIdPagina::pgFiltros);
    registraConsulta<TPaginaOrdem>(TIdPagina::pgOrder);
    registraConsulta<TPaginaSintese>(TIdPagina::pgGroup);
    registra<TPaginaGrid>(TIdPagina::pgGrid);
    registra<TPaginaMontaRelatorio>(TIdPagina::pgMontaReport);
    registra<TPaginaPreview>(TIdPagina::pgPreview);
    registra<TPaginaRelatorio>(TIdPagina::pgReport);
    registra<TPaginaDecisor>(TIdPagina::pgDecisor);
    TfrmLogoAppForm::RegistraPagina(TIdPagina::pgAbreFormato,
                                    [](TfrmLogoAppForm &f) { return new TPaginaAbreFormato(&f); });
    registra<TPaginaExecutaFormato>(TIdPagina::pgExecutaFormato);
    registraConsulta<TPaginaABC>(TIdPagina::pgABC);
    TfrmLogoAppForm::RegistraPainelTarefas([](TfrmLogoAppForm &f) { return new TPainelTarefas(f); });
}
