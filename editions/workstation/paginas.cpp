#include "editions/workstation/paginas.h"

#include "editions/workstation/analise.h"
#include "editions/workstation/consultafinal.h"
#include "editions/workstation/exportacao.h"
#include "editions/workstation/grade.h"
#include "editions/workstation/tarefas.h"
#include "editions/workstation/relatorio.h"
#include "editions/workstation/relatoriocubo.h"

#include "core/qvdmain.h"
#include "core/qvfmain.h"
#include "core/qvufnger_geral.h"
#include "core/qvuresultado.h"
#include "cube/qvfpaginadecisor.h"
#include "formats/qvfpaginas_formatos.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvfpreview.h"
#include "query/qvfpaginaabc.h"
#include "query/qvfpaginacampos.h"
#include "query/qvucampos.h"
#include "query/qvfpaginaexecuta.h"
#include "query/qvfpaginafiltros.h"
#include "query/qvfpaginaordem.h"
#include "query/qvfpaginas_assistente.h"
#include "query/qvufiltros.h"
#include "query/qvuordem.h"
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
        const TTabelasCache *tabelas = &Form.TabelasCache();
        a->OrigemDicionario = [tabelas] { return TDicionario::DoCache(*tabelas); };
        a->CriaCampos = [a](TFonteConsulta &Fonte) { CriaCampos(a->Dicionario, Fonte); };
        InstalaCriaFiltros(*a);
        QObject::connect(&Form, &TfrmLogoAppForm::NovaConsulta, a, [a] { a->NovaConsulta(); });
    }
    TfrmLogoAppForm *f = &Form;
    return TAmbienteConsulta{a, &Form.Assistente,
                             [f](const QString &Mensagem, TTipoMensagem Tipo) { f->MensagemLocal(Mensagem, Tipo); },
                             &Form.DadosSessao()};
}

// The order, synthesis and ABC choices of the query, one per main form, over the data
// module's OX_COL tables; it completes the filter page, and "Novo" restores its defaults
// and empties the work table.
TOrdemConsulta *ordemConsulta(TfrmLogoAppForm &Form)
{
    const QString nome = QStringLiteral("OrdemConsulta");
    auto *o = Form.findChild<TOrdemConsulta *>(nome, Qt::FindDirectChildrenOnly);
    if (!o) {
        o = new TOrdemConsulta(&Form);
        o->setObjectName(nome);
        o->Contexto = &Form.Contexto();
        o->Tabelas = TTabelasColunas::DoCache(Form.TabelasCache());
        TAssistenteConsulta *a = ambienteConsulta(Form).Assistente;
        a->FimEscolhaFiltros = [o, a] {
            return o->FimEscolhaFiltros(a->Modelo, a->Dicionario, [a] { return a->MonteFrom(); });
        };
        TfrmLogoAppForm *f = &Form;
        QObject::connect(&Form, &TfrmLogoAppForm::NovaConsulta, o, [o, f] {
            o->RestaureOpcoesPadrao();
            // The display settings of the query start over with the options.
            f->Resultado().Propriedades.Consulta = TPropriedadesConsulta{};
            if (o->Tabelas.Todos && o->Tabelas.Todos->exists())
                o->LimpeGridOrder();
        });
    }
    return o;
}

template <typename P> void registraOrdem(TIdPagina Id)
{
    TfrmLogoAppForm::RegistraPagina(Id,
                                    [](TfrmLogoAppForm &f) { return new P(ambienteConsulta(f), *ordemConsulta(f)); });
}

// The run page and the ABC page complete the query by running it.
template <typename P> void registraExecucao(TIdPagina Id)
{
    TfrmLogoAppForm::RegistraPagina(Id, [](TfrmLogoAppForm &f) {
        TAmbienteConsulta a = ambienteConsulta(f);
        TOrdemConsulta *o = ordemConsulta(f);
        auto *p = new P(a, *o);
        TAssistenteConsulta *assistente = a.Assistente;
        p->ConsultaFinal = [&f, assistente, o] {
            const auto r = ExecuteConsultaFinal(f, *assistente, *o);
            // A run leaves the open format unchanged, whatever its way out.
            f.Assistente.Alteracoes.MarcaFormatoAlterado(false);
            return r;
        };
        return p;
    });
}

template <typename P> void registraConsulta(TIdPagina Id)
{
    TfrmLogoAppForm::RegistraPagina(Id, [](TfrmLogoAppForm &f) { return new P(ambienteConsulta(f)); });
}
} // namespace

TAssistenteConsulta &AssistenteEstacao(TfrmLogoAppForm &Form) { return *ambienteConsulta(Form).Assistente; }

TOrdemConsulta &OrdemEstacao(TfrmLogoAppForm &Form) { return *ordemConsulta(Form); }

void RegistraPaginasEstacao()
{
    registra<TPaginaNovaOuExistente>(TIdPagina::pgNovaOuExistente);
    registraConsulta<TPaginaExistente>(TIdPagina::pgExistente);
    registraConsulta<TPaginaNova>(TIdPagina::pgNova);
    registraConsulta<TPaginaEscolheCampos>(TIdPagina::pgEscolheCampos);
    registraConsulta<TPaginaFiltros>(TIdPagina::pgFiltros);
    registraOrdem<TPaginaOrdem>(TIdPagina::pgOrder);
    registraOrdem<TPaginaSintese>(TIdPagina::pgGroup);
    TfrmLogoAppForm::RegistraPagina(TIdPagina::pgGrid, [](TfrmLogoAppForm &f) { return CriaPaginaGrid(f); });
    registra<TPaginaMontaRelatorio>(TIdPagina::pgMontaReport);
    TfrmLogoAppForm::RegistraPagina(TIdPagina::pgPreview, [](TfrmLogoAppForm &f) { return CriaPaginaPreview(f); });
    registra<TPaginaRelatorio>(TIdPagina::pgReport);
    TfrmLogoAppForm::RegistraPagina(TIdPagina::pgDecisor, [](TfrmLogoAppForm &f) { return CriaPaginaDecisor(f); });
    TfrmLogoAppForm::RegistraPagina(TIdPagina::pgAbreFormato, [](TfrmLogoAppForm &f) {
        auto *p = new TPaginaAbreFormato(&f);
        InstalaAnalisesSalvas(f, *ambienteConsulta(f).Assistente, *p);
        return p;
    });
    registraExecucao<TPaginaExecutaFormato>(TIdPagina::pgExecutaFormato);
    registraExecucao<TPaginaABC>(TIdPagina::pgABC);
    TfrmLogoAppForm::RegistraPainelTarefas([](TfrmLogoAppForm &f) { return new TPainelTarefas(f); });
    RegistraExecutorTarefas();
    RegistraExportacoes();
    RegistraRelatorioCubo();
    // The report kinds of the save menus write the listing the preview page shows.
    RegistraDocumentoExportacao(TIdPagina::pgPreview,
                                [](TfrmLogoAppForm &f) -> const ombrix::relatorio::TDocumentoRelatorio * {
                                    auto *p = f.Capacidade<TVisorRelatorio>(TIdPagina::pgPreview);
                                    return p && p->Documento() ? p->Documento().get() : nullptr;
                                });
}
