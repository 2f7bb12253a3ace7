#include "editions/workstation/analiseaberta.h"

#include "core/qvfservicosshell.h"
#include "core/qvuresultado.h"
#include "core/qvutabelascache.h"
#include "cube/qvugraficocubo.h"
#include "output/qvfpaginas_saida.h"
#include "query/qvuassistente.h"
#include "query/qvuordem.h"

#include <QApplication>

TAnalise::TAnalise(TServicosShell &Form)
    : QObject(Form.Janela()), Resultado(*new TResultadoAnalise(Form.DadosSessao(), this)), m_form(Form),
      m_virtuais(std::make_unique<ombrix::query::TColunasVirtuais>())
{
    Cubo.Campos.NomesVisao.clear();
    Form.LigueAnalise(&Resultado, &Alteracoes);
}

TAnalise::~TAnalise() = default;

void TAnalise::GuardeArquivo(const QString &Arquivo, std::optional<TDocumentoAnalise> Doc)
{
    Caminho = Arquivo;
    Documento = std::move(Doc);
}

void TAnalise::Recomece()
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
    // A new query prints its listing in the grid's font.
    const auto *grade = m_form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
    Impressao = TOpcoesImpressao::Padrao(grade ? grade->FonteGrid() : QApplication::font());
    Cubo = TPreparaCubo();
    // The chart's look back to its defaults; the summaries charted and the notices of the
    // last reading were the previous analysis'.
    if (GraficoCubo) {
        GraficoCubo->Padrao();
        GraficoCubo->SumariosGrafico.clear();
        GraficoCubo->EstilosSumario.clear();
        GraficoCubo->AvisosLeitura.clear();
    }
    // What the form and the session keep for the open analysis starts over with it (the
    // "Wizard" button's target; the tables, which are no package's any more).
    m_form.NovaAnalise();
    Alteracoes.MarcaFormatoAlterado(false);
    Alteracoes.MarcaCuboAlterado(false);
    // Last, the result empties and the windows that show it hear so.
    Resultado.Recomece();
}

TAnalise &TAnalisesAbertas::De(TServicosShell &Form)
{
    QPointer<TAnalise> &a = m_analises[&Form];
    if (!a) {
        a = new TAnalise(Form);
        if (Prepara)
            Prepara(Form, *a);
    }
    return *a;
}
