#include "editions/workstation/execucaoanalise.h"

#include "editions/workstation/analise.h"
#include "editions/workstation/analiseviva.h"
#include "editions/workstation/consultafinal.h"
#include "editions/workstation/grade.h"
#include "editions/workstation/graficoabc.h"
#include "editions/workstation/graficocubo.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "output/qvfpaginas_saida.h"
#include "core/qvuresultado.h"
#include "core/qvufnger_log.h"
#include "core/qvupropcol.h"
#include "formats/qvuanalise.h"
#include "formats/qvuexecanalise.h"
#include "output/qvuregras.h"
#include "platform/dataset/dataset.h"
#include "platform/erro.h"
#include "query/qvuassistente.h"
#include "query/qvuordem.h"

#include <QFileInfo>

namespace {

// The result of the run becomes the open query's: the column registry, the rules and the
// display settings, the rows in the result set, the grid page dressed for them; then what
// follows every run of an opened analysis (virtual columns, saved properties and rules).
void mostre(TServicosShell &Form, TAnalise &Analise, const QString &Formato, const TDocumentoAnalise &Doc,
            TAnaliseExecutada &r)
{
    AplicaEstadoAberto(Form.Contexto(), Analise, Doc);
    Analise.GuardeArquivo(Formato, Doc);
    LeiaGraficoCubo(Analise, Doc);
    Analise.Resultado.Propriedades.Consulta = r.PropriedadesConsulta;
    Analise.Resultado.Propriedades.Colunas = std::move(*r.Propriedades);
    TListaRegras &regras = Analise.Regras;
    regras.Clear();
    for (const TRegraAnalise &g : r.Regras) {
        const TRegras regra = RegraDaAnalise(g);
        regras.Add(regra.ACAO_COLUNA, regra);
    }
    try {
        const TComandoSQL c = r.Consulta->Sql.Comando();
        Analise.Resultado.qr_SqlEXP->SQL = c.Texto;
        Analise.Resultado.qr_SqlEXP->Parametros = c.Parametros;
    } catch (const ombrix::Erro &) {
        // The statement ran: it has a text.
    }
    Analise.Resultado.qr_SQLGrid->close();
    Analise.Resultado.OcultaProporcoes = !r.Consulta->MostraProporcao;
    Analise.Resultado.qr_SQLGrid->takeData(*r.Dados);
    Analise.Resultado.qr_SQLGrid->open();
    Analise.Resultado.Selecionados = r.Selecionados;
    MostreResultado(Form, Analise, *r.Consulta);
    MostreGraficoABC(Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid), Analise, r.ABC);
    AplicaAnaliseAberta(Form, Analise);
    Form.MudaPagina(Form.PaginaAtual(), TIdPagina::pgGrid);
}

} // namespace

bool ExecuteAnaliseNaEstacao(TServicosShell &Form, TAnalise &Analise, const QString &Formato, QString *Erro)
{
    GravaLog(QStringLiteral("ExecuteAnaliseNaEstacao - ") + Formato);
    if (!Analise.Resultado.qr_SQLGrid) {
        *Erro = QStringLiteral("O resultado não está disponível.");
        return false;
    }
    TAssistenteConsulta &a = *Analise.Assistente;
    TOrdemConsulta &o = *Analise.Ordem;
    // A new query: nothing of the analysis run before stays.
    Form.ComecaNovaConsulta();
    if (a.Dicionario.Tabelas().isEmpty() && a.OrigemDicionario)
        a.CarregaDicionario(a.OrigemDicionario());
    OpcoesLeituraAnalise op;
    op.caminho = Formato;
    op.tabelaExiste = [&a](const QString &Codigo) { return a.Dicionario.Tabela(Codigo) != nullptr; };
    op.log = [](const QString &l) { GravaLog(l); };
    TDocumentoAnalise doc;
    QString recusa;
    if (LeiaArquivoAnalise(Formato, op, doc, &recusa) != ResultadoAnalise::Ok) {
        Form.MensagemLocal(recusa, TTipoMensagem::Erro);
        *Erro = QStringLiteral("Não foi possível abrir o formato \"") + Formato + QStringLiteral("\".");
        return false;
    }

    TEntradaExecucaoAnalise e;
    e.Contexto = &Form.Contexto();
    e.Dicionario = &a.Dicionario;
    e.Execucao = ExecucaoDaEstacao(Form);
    e.Execucao.NomeConsulta = QFileInfo(Formato).fileName();
    // The grid's own virtual columns are made on the rows once they are shown.
    e.ColunasVirtuais = false;
    e.Assistente = &a;
    e.Ordem = &o;
    TAnaliseExecutada r = ExecuteAnalise(doc, e);
    Analise.Resultado.ArquivosExtraidos += r.ArquivosTemporarios;
    if (!r.Ok) {
        *Erro = !r.Erro.isEmpty() ? r.Erro
                                  : QStringLiteral("A consulta do formato \"") + QFileInfo(Formato).fileName()
                                        + QStringLiteral("\" não retornou registros.");
        return false;
    }
    mostre(Form, Analise, Formato, doc, r);
    return true;
}
