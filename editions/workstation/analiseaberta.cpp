#include "editions/workstation/analiseaberta.h"

#include "shell/qvfmain.h"
#include "cube/qvugraficocubo.h"
#include "query/qvuassistente.h"
#include "query/qvuordem.h"

TAnalise::TAnalise(QObject *Pai) : QObject(Pai), m_virtuais(std::make_unique<ombrix::query::TColunasVirtuais>())
{
    Cubo.Campos.NomesVisao.clear();
}

TAnalise::~TAnalise() = default;

void TAnalise::Recomece(const QFont &FonteGrid)
{
    if (Assistente) {
        Assistente->NovaConsulta();
        Assistente->PropriedadesQuebra.clear();
    }
    if (Ordem) {
        Ordem->RestaureOpcoesPadrao();
        if (Ordem->Tabelas.Todos && Ordem->Tabelas.Todos->exists())
            Ordem->LimpeGridOrder();
    }
    Caminho.clear();
    Documento.reset();
    Regras.Clear();
    RegrasAplicadas.Invalida();
    m_virtuais = std::make_unique<ombrix::query::TColunasVirtuais>();
    VirtuaisAplicadas = false;
    ChavesSAC.clear();
    Impressao = TOpcoesImpressao::Padrao(FonteGrid);
    Cubo = TPreparaCubo();
    // The chart's look back to its defaults; the summaries charted and the notices of the
    // last reading were the previous analysis'.
    if (GraficoCubo) {
        GraficoCubo->Padrao();
        GraficoCubo->SumariosGrafico.clear();
        GraficoCubo->EstilosSumario.clear();
        GraficoCubo->AvisosLeitura.clear();
    }
}

TAnalise &TAnalisesAbertas::De(TServicosShell &Form)
{
    QPointer<TAnalise> &a = m_analises[&Form];
    if (!a) {
        a = new TAnalise(Form.Janela());
        if (Prepara)
            Prepara(Form, *a);
    }
    return *a;
}
