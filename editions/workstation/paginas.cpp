#include "editions/workstation/paginas.h"

#include "editions/workstation/analise.h"
#include "editions/workstation/consultafinal.h"
#include "editions/workstation/exportacao.h"
#include "editions/workstation/grade.h"
#include "editions/workstation/gravaformato.h"
#include "editions/workstation/tarefas.h"
#include "editions/workstation/relatorio.h"
#include "editions/workstation/relatoriocubo.h"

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

template <typename P> void registraOrdem(TExtensoesForm &E, TIdPagina Id)
{
    E.Paginas[Id] = [](TfrmLogoAppForm &f) { return new P(ambienteConsulta(f), *ordemConsulta(f)); };
}

// The workstation's run of the wizard's query, for a page that ends the wizard (a child
// of that page).
class TExecucaoEstacao : public QObject, public TExecucaoFinal
{
public:
    TExecucaoEstacao(TfrmLogoAppForm &Form, TAssistenteConsulta &Assistente, TOrdemConsulta &Ordem)
        : m_form(Form), m_assistente(Assistente), m_ordem(Ordem)
    {
    }
    std::optional<TIdPagina> ConsultaFinal() override
    {
        const auto r = ExecuteConsultaFinal(m_form, m_assistente, m_ordem);
        // A run leaves the open format unchanged, whatever its way out.
        m_form.Assistente.Alteracoes.MarcaFormatoAlterado(false);
        return r;
    }

private:
    TfrmLogoAppForm &m_form;
    TAssistenteConsulta &m_assistente;
    TOrdemConsulta &m_ordem;
};

// The run page and the ABC page complete the query by running it.
template <typename P> void registraExecucao(TExtensoesForm &E, TIdPagina Id)
{
    E.Paginas[Id] = [](TfrmLogoAppForm &f) {
        TAmbienteConsulta a = ambienteConsulta(f);
        TOrdemConsulta *o = ordemConsulta(f);
        auto *execucao = new TExecucaoEstacao(f, *a.Assistente, *o);
        auto *p = new P(a, *o, execucao);
        execucao->setParent(p);
        return p;
    };
}

template <typename P> void registraConsulta(TExtensoesForm &E, TIdPagina Id)
{
    E.Paginas[Id] = [](TfrmLogoAppForm &f) { return new P(ambienteConsulta(f)); };
}
} // namespace

TAssistenteConsulta &AssistenteEstacao(TfrmLogoAppForm &Form) { return *ambienteConsulta(Form).Assistente; }

TOrdemConsulta &OrdemEstacao(TfrmLogoAppForm &Form) { return *ordemConsulta(Form); }

void AcrescentePaginasEstacao(TExtensoesForm &E)
{
    registra<TPaginaNovaOuExistente>(E, TIdPagina::pgNovaOuExistente);
    registraConsulta<TPaginaExistente>(E, TIdPagina::pgExistente);
    registraConsulta<TPaginaNova>(E, TIdPagina::pgNova);
    registraConsulta<TPaginaEscolheCampos>(E, TIdPagina::pgEscolheCampos);
    registraConsulta<TPaginaFiltros>(E, TIdPagina::pgFiltros);
    registraOrdem<TPaginaOrdem>(E, TIdPagina::pgOrder);
    registraOrdem<TPaginaSintese>(E, TIdPagina::pgGroup);
    E.Paginas[TIdPagina::pgGrid] = [](TfrmLogoAppForm &f) { return CriaPaginaGrid(f); };
    registra<TPaginaMontaRelatorio>(E, TIdPagina::pgMontaReport);
    E.Paginas[TIdPagina::pgPreview] = [](TfrmLogoAppForm &f) { return CriaPaginaPreview(f); };
    registra<TPaginaRelatorio>(E, TIdPagina::pgReport);
    E.Paginas[TIdPagina::pgDecisor] = [](TfrmLogoAppForm &f) { return CriaPaginaDecisor(f); };
    E.Paginas[TIdPagina::pgAbreFormato] = [](TfrmLogoAppForm &f) {
        auto *p = new TPaginaAbreFormato(&f);
        InstalaAnalisesSalvas(f, *ambienteConsulta(f).Assistente, *p);
        return p;
    };
    registraExecucao<TPaginaExecutaFormato>(E, TIdPagina::pgExecutaFormato);
    registraExecucao<TPaginaABC>(E, TIdPagina::pgABC);
    E.PainelTarefas = [](TfrmLogoAppForm &f) { return new TPainelTarefas(f); };
    E.Criacao.append([](TfrmLogoAppForm &f) {
        QObject::connect(&f, &TfrmLogoAppForm::IrParaPagina, &f, [&f](int Destino) { SalteParaPagina(f, Destino); });
    });
    AcrescenteExecutorTarefas(E);
    AcrescenteExportacoes(E);
    AcrescenteRelatorioCubo(E);
    // The report kinds of the save menus write the listing the preview page shows.
    E.Documentos[TIdPagina::pgPreview] = [](TfrmLogoAppForm &f) -> const ombrix::relatorio::TDocumentoRelatorio * {
        auto *p = f.Capacidade<TVisorRelatorio>(TIdPagina::pgPreview);
        return p && p->Documento() ? p->Documento().get() : nullptr;
    };
    // The export items save the analysis of the form's query (the save-as dispatch).
    E.GravaFormato = [](TfrmLogoAppForm &F, const QString &Legenda, const QString &Codigo, bool Email) {
        GravaFormato(F, *ambienteConsulta(F).Assistente, Legenda, Codigo, Email);
    };
}

TExtensoesForm ExtensoesEstacao()
{
    TExtensoesForm e;
    AcrescenteCacheMetadados(e);
    AcrescentePaginasEstacao(e);
    return e;
}
