#include "editions/workstation/expressoes.h"

#include "core/qvdmain.h"
#include "core/qvfmain.h"
#include "output/qvfpaginas_saida.h"
#include "query/qvfbusca.h"
#include "query/qvfcpoex.h"
#include "query/qvuassistente.h"
#include "query/qvucamposexpr.h"

#include <memory>

using namespace ombrix::query;

namespace {

// The dynamic filter's condition over the calculated columns, compiled once per filter.
struct TFiltroVirtual {
    std::unique_ptr<TPSEvDadosResultado> Fonte;
    TPSEvDatasetList Lista;
    TPSEvaluator Avaliador;
};

} // namespace

void LigueExpressoesGrid(TfrmLogoAppForm &Main, TPaginaGrid *g)
{
    g->EditaColunasVirtuais = [g, &Main] {
        if (!g->Dados())
            return;
        TColunasVirtuais &cv = ColunasVirtuais();
        cv.OxCol = Main.TabelasCache().tb_TodosCampos;
        if (g->Dados() == Main.Resultado().qr_SQLGrid)
            cv.PrefixoExpressao = Main.Resultado().Contexto().Prefixos.Expressao;
        else
            cv.PrefixoExpressao = g->PrefixosProprios.Expressao;
        cv.SetValores(g->Dados());
        TfrmCamposExpr f(cv, g->window());
        f.AposAlterar = [g] {
            g->TrataColunas();
            g->RefacaFiltroDinamico();
        };
        f.exec();
    };

    auto filtro = std::make_shared<TFiltroVirtual>();
    g->CompilaFiltroVirtual = [g, filtro](const QString &Expressao) {
        filtro->Avaliador.SetExpression(QString());
        if (Expressao.trimmed().isEmpty() || !g->Dados())
            return false;
        filtro->Fonte = std::make_unique<TPSEvDadosResultado>(*g->Dados());
        filtro->Lista = {filtro->Fonte.get()};
        filtro->Avaliador.Datasets = &filtro->Lista;
        try {
            filtro->Avaliador.SetExpression(Expressao);
        } catch (const ombrix::Erro &) {
            return false;
        }
        return filtro->Avaliador.Compiled();
    };
    g->AvaliaFiltroVirtual = [filtro](const ombrix::dataset::Dataset &, int Linha, QString *Erro) {
        // A condition over a column removed since goes with it, as the dataset's own
        // filter drops a condition naming a removed field.
        if (!filtro->Fonte || !filtro->Fonte->CamposPresentes())
            return true;
        filtro->Fonte->SetRow(Linha);
        TPSEvResult r;
        try {
            filtro->Avaliador.Evaluate(r);
        } catch (const ombrix::Erro &e) {
            *Erro = e.mensagem();
            return false;
        }
        if (r.Kind != ekBoolean) {
            *Erro = QStringLiteral("Error in expression");
            return false;
        }
        return r.BoolValue;
    };
    g->LiberaFiltroVirtual = [filtro] { filtro->Fonte.reset(); };

    // The search form in its result-filter mode.
    g->Busca.DefineTitulo = [](const QString &Titulo) { TfrmBusca::Instancia().setWindowTitle(Titulo); };
    g->Busca.LiberaListas = [] { TfrmBusca::Instancia().LiberaListas(); };
    // The form over this page's result; its rows are built with ExecuteFiltroConsulta.
    auto busca = [g, &Main]() -> TfrmBusca & {
        TfrmBusca &b = TfrmBusca::Instancia();
        b.PaginaExecucao = [&Main] { return Main.PaginaAtual() == TIdPagina::pgExecutaFormato; };
        b.DataSet = g->Dados();
        b.DescricaoConsulta = g->DescricaoFiltrosConsulta;
        if (auto *a = Main.findChild<TAssistenteConsulta *>(QStringLiteral("AssistenteConsulta"), Qt::FindDirectChildrenOnly))
            b.Dicionario = &a->Dicionario;
        if (g->Dados() == Main.Resultado().qr_SQLGrid)
            b.Prefixos = Main.Resultado().Contexto().Prefixos;
        else
            b.Prefixos = g->PrefixosProprios;
        return b;
    };
    g->Busca.ExecuteFiltroConsulta = [g, busca] { return busca().ExecuteFiltroConsulta(g->window()); };
    // After the run of a saved analysis the rows start from the saved filters; on the run
    // page the form stays hidden and its rows are confirmed as they are.
    g->Busca.ConfirmeFiltroSalvo = [g, busca] {
        TfrmBusca &b = busca();
        b.ExecuteFiltroConsulta(g->window());
        return b.ConfirmeBusca();
    };
    g->Busca.RefacaFiltro = [busca] { return busca().RefacaFiltroConsulta(); };
    g->Busca.ObtemFiltro = [] { return TfrmBusca::Instancia().ObtemFiltro(); };
    g->Busca.ObtemExpressaoFiltro = [] { return TfrmBusca::Instancia().ObtemExpressaoFiltro(); };
    g->Busca.DescricaoBusca = [] { return TfrmBusca::Instancia().DescricaoBusca; };
    // Ctrl+F on the grid: a new dynamic filter of the result.
    g->ExecutaBusca = [g] { g->bt_FiltroConsultaGridClick(); };
}
