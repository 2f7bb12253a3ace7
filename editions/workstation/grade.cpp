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
#include "query/qvfpaginas_assistente.h"
#include "query/qvumontaconsulta.h"

#include <QAction>
#include <QListWidget>
#include <QStatusBar>
#include <QToolButton>
#include <memory>

TPaginaGrid *CriaPaginaGrid(TfrmLogoAppForm &Form)
{
    auto *g = CriaPaginaGridComCubo(Form);
    // One compiled form of the rule list per page; it recompiles by itself when the list
    // or the result changes.
    auto regras = std::make_shared<TAplicaRegras>(oRegras);
    g->EstiloRegras = [regras](const ombrix::dataset::Dataset &ds, int Linha, int Campo,
                               ombrix::dataset::CellStyle &Estilo) { regras->EstiloCelula(ds, Linha, Campo, Estilo); };
    g->ExplicaRegra = [regras](const ombrix::dataset::Dataset &ds, int Linha, int Campo) {
        return regras->ExplicacaoRegras(ds, Linha, Campo);
    };
    g->RegistroComRegra = [regras, g](int Linha) { return g->Dados() && regras->RegistroComRegra(*g->Dados(), Linha); };
    g->MostraStatus = [&Form](const QString &Texto) { Form.MostraMensagemStatus(Texto); };
    g->AbrePropriedades = [regras, g, &Form] {
        TContextoPropriedades c;
        c.OxCol = Form.TabelasCache().tb_TodosCampos;
        c.Resultado = g->Dados();
        c.Geral = &puPropriedadesConsulta;
        c.Pai = g;
        if (ExecutePropriedadesConsulta(oRegras, g->bt_FiltroRegras, c)) {
            regras->Invalida();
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
    QObject::connect(&Form, &TfrmLogoAppForm::ResultadoDeixado, g, [&Form, g](bool Pacote) {
        RestauraGraficoABCPacote(Form, std::nullopt);
        if (g->Busca.LiberaListas)
            g->Busca.LiberaListas();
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
