#include "editions/workstation/expressoes.h"
#include "editions/workstation/analiseaberta.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "output/qvfpaginas_saida.h"
#include "query/qvfbusca.h"
#include "query/qvfcpoex.h"
#include "query/qvuassistente.h"
#include "query/qvucamposexpr.h"
#include "query/qvufiltroresultado.h"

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
    // The filter the run of the open analysis made from the columns' kept filters: the
    // form's own, its rows built anew from the columns when it shows next.
    void DefinaFiltroSalvo(const QString &Filtro, const QString &Expressao, const QString &Descricao) override
    {
        TfrmBusca &b = busca();
        b.LiberaListas();
        b.FiltroRegistro = Filtro;
        b.FiltroExpressao = Expressao;
        b.DescricaoBusca = b.DescricaoConsulta;
        if (!b.DescricaoBusca.isEmpty() && !Descricao.isEmpty())
            b.DescricaoBusca += QStringLiteral("\r\n");
        b.DescricaoBusca += Descricao;
    }
    bool RefacaFiltro() override { return busca().RefacaFiltroConsulta(); }
    QString ObtemFiltro() override { return form().ObtemFiltro(); }
    QString ObtemExpressaoFiltro() override { return form().ObtemExpressaoFiltro(); }
    QString DescricaoBusca() override { return form().DescricaoBusca; }

    bool CompilaFiltroVirtual(const QString &Expressao) override
    {
        return m_pagina.Dados() && m_condicao.Compile(*m_pagina.Dados(), Expressao);
    }
    bool AvaliaFiltroVirtual(const ombrix::dataset::Dataset &, int Linha, QString *Erro) override
    {
        return m_condicao.Avalie(Linha, Erro);
    }
    void LiberaFiltroVirtual() override { m_condicao.Libere(); }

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
    TCondicaoCalculadas m_condicao;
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
