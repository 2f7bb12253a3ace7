/*
 * Runs a saved analysis file without the wizard. It fails early when the result has no grid query,
 * then clears the previous query and loads the dictionary if it is empty. It reads the file
 * against that dictionary and applies the file's state to the open analysis. It then runs the
 * analysis and, only on success, puts the result on the grid page.
 */
#include "editions/workstation/execucaoanalise.h"

#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/analiseviva.h"
#include "editions/workstation/consultafinal.h"
#include "editions/workstation/graficocubo.h"

#include "core/qvfservicosshell.h"
#include "core/qvuresultado.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_aplica.h"
#include "formats/qvuexecanalise.h"
#include "query/qvuassistente.h"

#include <QFileInfo>

bool ExecuteAnaliseNaEstacao(TServicosShell &Form, TAnalise &Analise, const QString &Formato, QString *Erro,
                             QString *Aviso)
{
    GravaLog(QStringLiteral("ExecuteAnaliseNaEstacao - ") + Formato);
    // The check comes before ComecaNovaConsulta, so a refused call leaves the previous query as it
    // was.
    if (!Analise.Resultado.qr_SQLGrid) {
        *Erro = QStringLiteral("O resultado não está disponível.");
        return false;
    }
    TAssistenteConsulta &a = *Analise.Assistente;
    // A new query: nothing of the analysis run before stays.
    Form.ComecaNovaConsulta();
    // The file is read against this dictionary. It is loaded only when it has no tables and a
    // source is set, so an already loaded dictionary is kept.
    if (a.Dicionario.Tabelas().isEmpty() && a.OrigemDicionario)
        a.CarregaDicionario(a.OrigemDicionario());
    TDocumentoAnalise doc;
    if (QString recusa; !LeiaAnaliseExecucao(Formato, &a.Dicionario, doc, &recusa)) {
        Form.MensagemLocal(recusa, TTipoMensagem::Erro);
        *Erro = QStringLiteral("Não foi possível abrir o formato \"") + Formato + QStringLiteral("\".");
        return false;
    }
    // The analysis is the file's from now on: its run applies it to the rows, and what the
    // screens take from it (cube views, key columns, export options) is there.
    AplicaEstadoAberto(Form.Contexto(), Analise, doc);
    AplicaPropriedadesConsultaAnalise(doc, Analise.Resultado.Propriedades.Consulta);
    Analise.GuardeArquivo(Formato, doc);
    LeiaGraficoCubo(Analise, doc);

    // The run is named by the file name alone: "C:/dados/vendas.qvf" gives "vendas.qvf", the same
    // name the no-rows message quotes.
    TEntradaExecucaoAnalise e = EntradaExecucaoEstacao(Form, Analise);
    e.Execucao.NomeConsulta = QFileInfo(Formato).fileName();
    const TAnaliseExecutada r = ExecuteAnalise(doc, e);
    // The run's temporary files join the result's extracted files before Ok is checked, so a
    // failed run's files are kept there too.
    Analise.Resultado.ArquivosExtraidos += r.ArquivosTemporarios;
    if (Aviso)
        *Aviso = r.AvisoColunas;
    if (!r.Ok) {
        *Erro = !r.Erro.isEmpty() ? r.Erro
                                  : QStringLiteral("A consulta do formato \"") + QFileInfo(Formato).fileName()
                                        + QStringLiteral("\" não retornou registros.");
        return false;
    }
    // Only a successful run moves the current page to the grid.
    Form.MudaPagina(Form.PaginaAtual(), TIdPagina::pgGrid);
    return true;
}
