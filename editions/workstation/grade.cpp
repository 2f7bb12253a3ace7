#include "editions/workstation/grade.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/cubo.h"
#include "editions/workstation/expressoes.h"
#include "editions/workstation/graficoabc.h"
#include "editions/workstation/relatorio.h"

#include "core/qvdmain.h"
#include "core/qvfmain.h"
#include "core/qvupropcol.h"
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

// The compiled rules of the analysis open in the form, found once per analysis: "Novo" and
// every opening bring a fresh analysis with its own rules.
class TRegrasDoForm
{
public:
    explicit TRegrasDoForm(TfrmLogoAppForm &Form) : m_form(Form) {}
    TAplicaRegras &operator()()
    {
        if (!m_analise)
            m_analise = &AnaliseDoForm(m_form);
        return m_analise->RegrasAplicadas;
    }

private:
    TfrmLogoAppForm &m_form;
    QPointer<TAnalise> m_analise;
};

} // namespace

TPaginaGrid *CriaPaginaGrid(TfrmLogoAppForm &Form)
{
    auto *g = CriaPaginaGridComCubo(Form);
    // The analysis' rules compiled once; they recompile by themselves when the list or the
    // result changes.
    auto regras = std::make_shared<TRegrasDoForm>(Form);
    g->EstiloRegras = [regras](const ombrix::dataset::Dataset &ds, int Linha, int Campo,
                               ombrix::dataset::CellStyle &Estilo) { (*regras)().EstiloCelula(ds, Linha, Campo, Estilo); };
    g->ExplicaRegra = [regras](const ombrix::dataset::Dataset &ds, int Linha, int Campo) {
        return (*regras)().ExplicacaoRegras(ds, Linha, Campo);
    };
    g->RegistroComRegra = [regras, g](int Linha) { return g->Dados() && (*regras)().RegistroComRegra(*g->Dados(), Linha); };
    g->MostraStatus = [&Form](const QString &Texto) { Form.MostraMensagemStatus(Texto); };
    g->AbrePropriedades = [regras, g, &Form] {
        TContextoPropriedades c;
        c.OxCol = dmLogoAppForm ? dmLogoAppForm->Cache.tb_TodosCampos : nullptr;
        c.Resultado = g->Dados();
        c.Geral = &puPropriedadesConsulta;
        c.Pai = g;
        if (ExecutePropriedadesConsulta(AnaliseDoForm(Form).Regras, g->bt_FiltroRegras, c)) {
            (*regras)().Invalida();
            g->TrataColunas();
            g->RedesenheGrid();
        }
    };
    // "Ver totais em tela  (Colunas Virtuais)": the tick of the main form's menu, also when
    // the saved preferences set it, decides whether the page totals its virtual columns.
    g->MnTotaisColVirtualClick(Form.TotaisColVirtual());
    QObject::connect(&Form, &TfrmLogoAppForm::TotaisColVirtualAlterado, g,
                     [g](bool Marcado) { g->MnTotaisColVirtualClick(Marcado); });
    InstalaRelatorio(Form, *g);
    LigueExpressoesGrid(Form, g);
    Form.GanchosAssistente.DeixaResultado = [&Form, g](bool Pacote) {
        RestauraGraficoABCPacote(Form, std::nullopt);
        if (g->Busca.LiberaListas)
            g->Busca.LiberaListas();
        if (auto *fontes = Form.Capacidade<TTextosFontes>(TIdPagina::pgNova); Pacote && fontes)
            fontes->DefinaTextosFontes({});
    };
    return g;
}

void MostreResultado(TfrmLogoAppForm &Form, const TConsultaMontada &Consulta, const QString &Selecionados)
{
    auto *g = Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
    if (!g)
        return;
    g->DefinaAgrupamento(Consulta.cGroupBy);
    g->DefinaDescricaoFiltros(Consulta.DescricaoFiltros.join(QStringLiteral("\r\n")));
    // A new result is dressed anew even when its field names are those of the last one.
    g->TrataColunas();
    g->DefinaTextoSelecionados(Selecionados);
    GuardeDiaMesAno(Form, Consulta.cSQLDiaMesAno);
}
