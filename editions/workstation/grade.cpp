#include "editions/workstation/grade.h"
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
#include "query/qvfbusca.h"
#include "query/qvfpaginas_assistente.h"
#include "query/qvumontaconsulta.h"

#include <QAction>
#include <QListWidget>
#include <QStatusBar>
#include <QToolButton>
#include <memory>

namespace {

// The analysis' colouring rules, compiled once per page; the compiled form recompiles by
// itself when the list or the result changes.
class TRegrasDaAnalise : public TRegrasGrid
{
public:
    explicit TRegrasDaAnalise(std::shared_ptr<TAplicaRegras> Regras) : m_regras(std::move(Regras)) {}
    void EstiloCelula(const ombrix::dataset::Dataset &Dados, int Linha, int Campo,
                      ombrix::dataset::CellStyle &Estilo) override
    {
        m_regras->EstiloCelula(Dados, Linha, Campo, Estilo);
    }
    QString Explicacao(const ombrix::dataset::Dataset &Dados, int Linha, int Campo) override
    {
        return m_regras->ExplicacaoRegras(Dados, Linha, Campo);
    }
    bool RegistroComRegra(const ombrix::dataset::Dataset &Dados, int Linha) override
    {
        return m_regras->RegistroComRegra(Dados, Linha);
    }

private:
    std::shared_ptr<TAplicaRegras> m_regras;
};

} // namespace

TPaginaGrid *CriaPaginaGrid(TfrmLogoAppForm &Form)
{
    auto *g = CriaPaginaGridComCubo(Form);
    auto regras = std::make_shared<TAplicaRegras>(oRegras);
    g->DefinaRegras(std::make_unique<TRegrasDaAnalise>(regras));
    QObject::connect(g, &TPaginaGrid::MensagemStatus, &Form, [&Form](const QString &Texto) { Form.MostraMensagemStatus(Texto); });
    QObject::connect(g, &TPaginaGrid::PropriedadesPedidas, g, [regras, g, &Form] {
        TContextoPropriedades c;
        c.OxCol = Form.TabelasCache().tb_TodosCampos;
        c.Resultado = g->Dados();
        c.Geral = &puPropriedadesConsulta;
        c.Pai = g;
        if (ExecutePropriedadesConsulta(oRegras, nullptr, c)) {
            // The rules filter is there to press while the analysis has rules.
            g->HabilitaFiltroRegras(!oRegras.isEmpty());
            regras->Invalida();
            g->TrataColunas();
            g->RedesenheGrid();
        }
    });
    // "Ver totais em tela  (Colunas Virtuais)": the tick of the main form's menu, also when
    // the saved preferences set it, decides whether the page totals its virtual columns.
    g->MnTotaisColVirtualClick(Form.TotaisColVirtual());
    QObject::connect(&Form, &TfrmLogoAppForm::TotaisColVirtualAlterado, g,
                     [g](bool Marcado) { g->MnTotaisColVirtualClick(Marcado); });
    InstalaRelatorio(Form, *g);
    LigueExpressoesGrid(Form, g);
    QObject::connect(&Form, &TfrmLogoAppForm::ResultadoDeixado, g, [&Form, g](bool Pacote) {
        RestauraGraficoABCPacote(Form, std::nullopt);
        TfrmBusca::Instancia().LiberaListas();
        if (auto *fontes = Form.Capacidade<TTextosFontes>(TIdPagina::pgNova); Pacote && fontes)
            fontes->DefinaTextosFontes({});
    });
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
