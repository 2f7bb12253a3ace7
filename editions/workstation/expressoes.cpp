#include "editions/workstation/expressoes.h"
#include "editions/workstation/analiseaberta.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "output/qvfpaginas_saida.h"
#include "query/qvfbusca.h"
#include "query/qvfcpoex.h"
#include "query/qvuassistente.h"
#include "query/qvucamposexpr.h"

#include <memory>

using namespace ombrix::query;

namespace {

// The dynamic filter of a grid page: the search form in its result-filter mode over the
// page's result, and the condition over the calculated columns, compiled once per filter.
class TBuscaDaGrade : public TBuscaFiltroGrid
{
public:
    TBuscaDaGrade(TServicosShell &Main, TAnalise &Analise, TPaginaGrid &Pagina) : m_main(Main), m_analise(Analise), m_pagina(Pagina) {}

    void DefinaTitulo(const QString &Titulo) override { form().setWindowTitle(Titulo); }
    void LiberaListas() override
    {
        if (m_form)
            m_form->LiberaListas();
    }
    // The form over this page's result; its rows are built with ExecuteFiltroConsulta.
    bool ExecuteFiltroConsulta() override { return busca().ExecuteFiltroConsulta(m_pagina.window()); }
    // After the run of a saved analysis the rows start from the saved filters; while the
    // run is under way (from the run page, or from the last wizard step of an analysis
    // opened to edit) the form stays hidden and its rows are confirmed as they are.
    bool ConfirmeFiltroSalvo() override
    {
        TfrmBusca &b = busca();
        b.ExecuteFiltroConsulta(m_pagina.window());
        return b.ConfirmeBusca();
    }
    bool RefacaFiltro() override { return busca().RefacaFiltroConsulta(); }
    QString ObtemFiltro() override { return form().ObtemFiltro(); }
    QString ObtemExpressaoFiltro() override { return form().ObtemExpressaoFiltro(); }
    QString DescricaoBusca() override { return form().DescricaoBusca; }

    bool CompilaFiltroVirtual(const QString &Expressao) override
    {
        m_avaliador.SetExpression(QString());
        if (Expressao.trimmed().isEmpty() || !m_pagina.Dados())
            return false;
        m_fonte = std::make_unique<TPSEvDadosResultado>(*m_pagina.Dados());
        m_lista = {m_fonte.get()};
        m_avaliador.Datasets = &m_lista;
        try {
            m_avaliador.SetExpression(Expressao);
        } catch (const ombrix::Erro &) {
            return false;
        }
        return m_avaliador.Compiled();
    }
    bool AvaliaFiltroVirtual(const ombrix::dataset::Dataset &, int Linha, QString *Erro) override
    {
        // A condition over a column removed since goes with it, as the dataset's own
        // filter drops a condition naming a removed field.
        if (!m_fonte || !m_fonte->CamposPresentes())
            return true;
        m_fonte->SetRow(Linha);
        TPSEvResult r;
        try {
            m_avaliador.Evaluate(r);
        } catch (const ombrix::Erro &e) {
            *Erro = e.mensagem();
            return false;
        }
        if (r.Kind != ekBoolean) {
            *Erro = QStringLiteral("Error in expression");
            return false;
        }
        return r.BoolValue;
    }
    void LiberaFiltroVirtual() override { m_fonte.reset(); }

private:
    // The page's search form, made on first use.
    TfrmBusca &form()
    {
        if (!m_form)
            m_form = std::make_unique<TfrmBusca>();
        return *m_form;
    }
    TfrmBusca &busca()
    {
        TfrmBusca &b = form();
        TServicosShell *main = &m_main;
        // The form shows over the result page alone: a run started from another page (the
        // run page, a wizard step) confirms the saved rows without it.
        b.PaginaExecucao = [main] { return main->PaginaAtual() != TIdPagina::pgGrid; };
        b.DataSet = m_pagina.Dados();
        b.Alteracoes = &m_analise.Alteracoes;
        b.Colunas = &m_pagina.Propriedades().Colunas;
        b.DescricaoConsulta = m_pagina.DescricaoDosFiltrosDaConsulta();
        b.Dicionario = &m_analise.Assistente->Dicionario;
        b.Prefixos = m_pagina.Prefixos();
        // Text rows compare as the menu toggle "Diferenciar maiúscula de minúscula" says.
        b.Contexto.DiferenciarMaiusculas = m_main.Contexto().DiferenciarMaiusculas;
        return b;
    }

    TServicosShell &m_main;
    TAnalise &m_analise;
    TPaginaGrid &m_pagina;
    std::unique_ptr<TfrmBusca> m_form;
    std::unique_ptr<TPSEvDadosResultado> m_fonte;
    TPSEvDatasetList m_lista;
    TPSEvaluator m_avaliador;
};

} // namespace

void LigueExpressoesGrid(TServicosShell &Main, TAnalise &Analise, TPaginaGrid *g)
{
    TServicosShell *main = &Main;
    TAnalise *analise = &Analise;
    QObject::connect(g, &TPaginaGrid::ColunasVirtuaisPedidas, g, [g, main, analise] {
        if (!g->Dados())
            return;
        TColunasVirtuais &cv = analise->ColunasVirtuais();
        cv.OxCol = main->TabelasCache().tb_TodosCampos;
        cv.Registro = &g->Propriedades().Colunas;
        cv.PrefixoExpressao = g->Prefixos().Expressao;
        cv.SetValores(g->Dados());
        TfrmCamposExpr f(cv, g->window());
        f.Alteracoes = &analise->Alteracoes;
        f.AposAlterar = [g] {
            g->TrataColunas();
            g->RefacaFiltroDinamico();
        };
        f.exec();
    });
    g->DefinaBusca(std::make_unique<TBuscaDaGrade>(Main, Analise, *g));
}
