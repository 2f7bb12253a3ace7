#include "editions/workstation/paginas.h"

#include "editions/workstation/analise.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/consultafinal.h"
#include "editions/workstation/exportacao.h"
#include "editions/workstation/grade.h"
#include "editions/workstation/gravaformato.h"
#include "editions/workstation/tarefas.h"
#include "editions/workstation/relatorio.h"
#include "editions/workstation/relatoriocubo.h"
#include "editions/workstation/visualizador.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "shell/qvfmain_cache.h"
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
template <typename P> void registra(TExtensoesForm &E, TIdPagina Id)
{
    E.Paginas[Id] = [](TfrmLogoAppForm &) { return new P; };
}

using TAnalises = std::shared_ptr<TAnalisesAbertas>;

// The query being built and its order, synthesis and ABC choices of a form's analysis, over
// the form's session context and the metadata cache: the query starts from the dictionary
// in the cache, the order from the data module's OX_COL tables, and it completes the
// filter page.
void preparaAnalise(TServicosShell &Form, TAnalise &Analise)
{
    auto *a = new TAssistenteConsulta(&Analise);
    a->Contexto = &Form.Contexto();
    a->MostraTodasTabelas = &Form.EstadoAssistente().MostraTodasTabelas;
    const TTabelasCache *tabelas = &Form.TabelasCache();
    a->OrigemDicionario = [tabelas] { return TDicionario::DoCache(*tabelas); };
    a->CriaCampos = [a](TFonteConsulta &Fonte) { CriaCampos(a->Dicionario, Fonte); };
    InstalaCriaFiltros(*a);
    auto *o = new TOrdemConsulta(&Analise);
    o->Contexto = &Form.Contexto();
    o->Tabelas = TTabelasColunas::DoCache(Form.TabelasCache());
    a->FimEscolhaFiltros = [o, a] {
        return o->FimEscolhaFiltros(a->Modelo, a->Dicionario, [a] { return a->MonteFrom(); });
    };
    Analise.Assistente = a;
    Analise.Ordem = o;
}

TAmbienteConsulta ambienteConsulta(TServicosShell &Form, TAnalise &Analise)
{
    TServicosShell *f = &Form;
    return TAmbienteConsulta{Analise.Assistente, &Form.EstadoAssistente(),
                             [f](const QString &Mensagem, TTipoMensagem Tipo) { f->MensagemLocal(Mensagem, Tipo); },
                             &Form.DadosSessao()};
}

template <typename P> void registraOrdem(TExtensoesForm &E, TIdPagina Id, const TAnalises &Analises)
{
    E.Paginas[Id] = [Analises](TfrmLogoAppForm &f) {
        TAnalise &a = Analises->De(f);
        return new P(ambienteConsulta(f, a), *a.Ordem);
    };
}

// The workstation's run of the wizard's query, for a page that ends the wizard (a child
// of that page).
class TExecucaoEstacao : public QObject, public TExecucaoFinal
{
public:
    TExecucaoEstacao(TServicosShell &Form, TAnalise &Analise) : m_form(Form), m_analise(Analise) {}
    std::optional<TIdPagina> ConsultaFinal() override
    {
        const auto r = ExecuteConsultaFinal(m_form, m_analise);
        // A run leaves the open format unchanged, whatever its way out.
        m_analise.Alteracoes.MarcaFormatoAlterado(false);
        return r;
    }

private:
    TServicosShell &m_form;
    TAnalise &m_analise;
};

// The run page and the ABC page complete the query by running it.
template <typename P> void registraExecucao(TExtensoesForm &E, TIdPagina Id, const TAnalises &Analises)
{
    E.Paginas[Id] = [Analises](TfrmLogoAppForm &f) {
        TAnalise &a = Analises->De(f);
        auto *execucao = new TExecucaoEstacao(f, a);
        auto *p = new P(ambienteConsulta(f, a), *a.Ordem, execucao);
        execucao->setParent(p);
        return p;
    };
}

template <typename P> void registraConsulta(TExtensoesForm &E, TIdPagina Id, const TAnalises &Analises)
{
    E.Paginas[Id] = [Analises](TfrmLogoAppForm &f) { return new P(ambienteConsulta(f, Analises->De(f))); };
}
} // namespace

void AcrescentePaginasEstacao(TExtensoesForm &E, std::shared_ptr<TAnalisesAbertas> Analises)
{
    if (!Analises)
        Analises = std::make_shared<TAnalisesAbertas>();
    Analises->Prepara = preparaAnalise;
    const TAnalises &A = Analises;
    registra<TPaginaNovaOuExistente>(E, TIdPagina::pgNovaOuExistente);
    registraConsulta<TPaginaExistente>(E, TIdPagina::pgExistente, A);
    registraConsulta<TPaginaNova>(E, TIdPagina::pgNova, A);
    registraConsulta<TPaginaEscolheCampos>(E, TIdPagina::pgEscolheCampos, A);
    registraConsulta<TPaginaFiltros>(E, TIdPagina::pgFiltros, A);
    registraOrdem<TPaginaOrdem>(E, TIdPagina::pgOrder, A);
    registraOrdem<TPaginaSintese>(E, TIdPagina::pgGroup, A);
    E.Paginas[TIdPagina::pgGrid] = [A](TfrmLogoAppForm &f) { return CriaPaginaGrid(f, A->De(f)); };
    registra<TPaginaMontaRelatorio>(E, TIdPagina::pgMontaReport);
    E.Paginas[TIdPagina::pgPreview] = [A](TfrmLogoAppForm &f) { return CriaPaginaPreview(f, A->De(f)); };
    registra<TPaginaRelatorio>(E, TIdPagina::pgReport);
    E.Paginas[TIdPagina::pgDecisor] = [A](TfrmLogoAppForm &f) { return CriaPaginaDecisor(f, A->De(f)); };
    E.Paginas[TIdPagina::pgAbreFormato] = [A](TfrmLogoAppForm &f) {
        auto *p = new TPaginaAbreFormato(&f);
        InstalaAnalisesSalvas(f, A->De(f), *p);
        return p;
    };
    registraExecucao<TPaginaExecutaFormato>(E, TIdPagina::pgExecutaFormato, A);
    registraExecucao<TPaginaABC>(E, TIdPagina::pgABC, A);
    E.PainelTarefas = [](TServicosShell &f) { return new TPainelTarefas(f); };
    E.Criacao.append([A](TfrmLogoAppForm &f) {
        TAnalise *analise = &A->De(f);
        QObject::connect(&f, &TfrmLogoAppForm::IrParaPagina, &f, [&f, analise](int Destino) { SalteParaPagina(f, *analise, Destino); });
        // "Novo", a run from the library and every opening start the analysis over, all of
        // it in one place.
        QObject::connect(&f, &TfrmLogoAppForm::NovaConsulta, analise, [analise] { analise->Recomece(); });
        QObject::connect(&f, &TfrmLogoAppForm::FormatoDeixado, analise, [analise] { analise->DeixeArquivo(); });
    });
    AcrescenteExecutorTarefas(E, A);
    AcrescenteExportacoes(E, A);
    AcrescenteRelatorioCubo(E, A);
    AcrescenteAbridorPacote(E, A);
    // The report kinds of the save menus write the listing the preview page shows.
    E.Documentos[TIdPagina::pgPreview] = [](TServicosShell &f) -> const ombrix::relatorio::TDocumentoRelatorio * {
        auto *p = f.Capacidade<TVisorRelatorio>(TIdPagina::pgPreview);
        return p && p->Documento() ? p->Documento().get() : nullptr;
    };
    // The export items save the analysis of the form's query (the save-as dispatch).
    E.GravaFormato = [A](TfrmLogoAppForm &F, const QString &Legenda, const QString &Codigo, bool Email) {
        GravaFormato(F, A->De(F), Legenda, Codigo, Email);
    };
}

TExtensoesForm ExtensoesEstacao(std::shared_ptr<TAnalisesAbertas> Analises)
{
    TExtensoesForm e;
    AcrescenteCacheMetadados(e);
    AcrescentePaginasEstacao(e, std::move(Analises));
    return e;
}
