#include "editions/workstation/grade.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/cubo.h"
#include "editions/workstation/expressoes.h"
#include "editions/workstation/graficoabc.h"
#include "editions/workstation/relatorio.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvupropcol.h"
#include "core/qvuresultado.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvfpropriedade.h"
#include "output/qvuregras.h"
#include "query/qvfpaginas_assistente.h"
#include "query/qvumontaconsulta.h"

#include <QAction>
#include <QPointer>
#include <QListWidget>
#include <QStatusBar>
#include <QToolButton>
#include <memory>

namespace {

// The rules of the analysis open in the form, compiled for its result: "Novo" and every
// opening start the analysis's rules over, and they compile again.
class TRegrasDaAnalise : public TRegrasGrid
{
public:
    explicit TRegrasDaAnalise(TAnalise &Analise) : m_analise(Analise) {}
    TAplicaRegras &Aplicadas() { return m_analise.RegrasAplicadas; }
    void EstiloCelula(const ombrix::dataset::Dataset &Dados, int Linha, int Campo,
                      ombrix::dataset::CellStyle &Estilo) override
    {
        Aplicadas().EstiloCelula(Dados, Linha, Campo, Estilo);
    }
    QString Explicacao(const ombrix::dataset::Dataset &Dados, int Linha, int Campo) override
    {
        return Aplicadas().ExplicacaoRegras(Dados, Linha, Campo);
    }
    bool RegistroComRegra(const ombrix::dataset::Dataset &Dados, int Linha) override
    {
        return Aplicadas().RegistroComRegra(Dados, Linha);
    }

private:
    TAnalise &m_analise;
};

} // namespace

TPaginaGrid *CriaPaginaGrid(TfrmLogoAppForm &Form, TAnalise &Analise)
{
    auto *g = CriaPaginaGridComCubo(Form, Analise);
    g->DefinaAlteracoes(&Analise.Alteracoes);
    // The analysis' rules compiled once; they recompile by themselves when the list or the
    // result changes. The page owns them.
    auto *regras = new TRegrasDaAnalise(Analise);
    g->DefinaRegras(std::unique_ptr<TRegrasGrid>(regras));
    QObject::connect(g, &TPaginaGrid::MensagemStatus, &Form, [&Form](const QString &Texto) { Form.MostraMensagemStatus(Texto); });
    TAnalise *a = &Analise;
    QObject::connect(g, &TPaginaGrid::PropriedadesPedidas, g, [regras, g, &Form, a] {
        TContextoPropriedades c;
        c.OxCol = Form.TabelasCache().tb_TodosCampos;
        c.Resultado = g->Dados();
        c.Geral = &a->Resultado.Propriedades.Consulta;
        c.Colunas = &a->Resultado.Propriedades.Colunas;
        c.FormatoAlterado = [a] { a->Alteracoes.MarcaFormatoAlterado(true); };
        TAnalise &analise = *a;
        if (g->DialogoPropriedades().Execute(analise.Regras, nullptr, c)) {
            // The rules filter is there to press while the analysis has rules.
            g->HabilitaFiltroRegras(!analise.Regras.isEmpty());
            regras->Aplicadas().Invalida();
            // A column's filter kind ("Filtro" of a virtual column) may have changed: the
            // dynamic filter's form builds its rows anew.
            analise.Alteracoes.Resultado = true;
            g->TrataColunas();
            g->RedesenheGrid();
        }
    });
    // "Ver totais em tela  (Colunas Virtuais)": the tick of the main form's menu, also when
    // the saved preferences set it, decides whether the page totals its virtual columns.
    g->MnTotaisColVirtualClick(Form.TotaisColVirtual());
    QObject::connect(&Form, &TfrmLogoAppForm::TotaisColVirtualAlterado, g,
                     [g](bool Marcado) { g->MnTotaisColVirtualClick(Marcado); });
    TAnalise *analise = &Analise;
    QObject::connect(g, &TPaginaGrid::ImpressaoPedida, g, [&Form, analise] { Imprima(Form, *analise, nullptr, QString(), 0); });
    LigueExpressoesGrid(Form, Analise, g);
    QObject::connect(&Form, &TfrmLogoAppForm::ResultadoDeixado, g, [&Form, g, analise](bool Pacote) {
        RestauraGraficoABCPacote(Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid), *analise, std::nullopt);
        g->LiberaListasBusca();
        if (auto *fontes = Form.Capacidade<TTextosFontes>(TIdPagina::pgNova); Pacote && fontes)
            fontes->DefinaTextosFontes({});
    });
    return g;
}

void MostreResultado(TServicosShell &Form, TAnalise &Analise, const TConsultaMontada &Consulta)
{
    Analise.DiaMesAno = Consulta.cSQLDiaMesAno;
    auto *g = Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
    if (!g)
        return;
    g->DefinaAgrupamento(Consulta.cGroupBy);
    g->DefinaDescricaoFiltros(Consulta.DescricaoFiltros.join(QStringLiteral("\r\n")));
    // A new result is dressed anew even when its field names are those of the last one.
    g->TrataColunas();
    g->DefinaTextoSelecionados(Analise.Resultado.Selecionados);
}
