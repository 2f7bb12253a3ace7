/*
 * Runs a built statement into the result dataset and reports the outcome. ExecuteConsulta resets
 * the dataset, fills a TPedidoConsulta from the execution settings, and hands it to the caller's
 * Abre or to AbreConsultaAguardando. It then sorts the answer into failure, cancel, empty result
 * or rows. Only a run with rows writes the query-log record, marks the changes and calls Conclui
 * and then GravaLogConsulta, in that order.
 */
#include "query/qvuexecucao.h"

#include "core/qvufnger_log.h"
#include "core/qvufnger_alteracoes.h"
#include "core/qvufnger_tipos.h"
#include "core/qvulogconsulta.h"
#include "core/qvuultimasql.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/sqlfill.h"
#include "platform/erro.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTime>

using ombrix::dataset::Dataset;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The result dataset as a new run wants it: closed, unfiltered, in natural order, without
// fields, rows or aggregates (the runner brings the new fields and rows).
void limpaResultado(Dataset &ds)
{
    // Leaves no filter, index or aggregate of the previous run to act on the new fields and rows.
    ds.close();
    ds.setFiltered(false);
    ds.setFilterText(QString());
    ds.setIndexName(QString());
    for (const QString &a : ds.aggregateNames())
        ds.removeAggregate(a);
    ds.clearFields();
}

} // namespace

QString AbreConsultaAguardando(Dataset &Destino, const TPedidoConsulta &Pedido,
                               const std::function<void(TExecutorConsulta &)> &AoIniciar)
{
    // The request is copied so that Destino points at the dataset given here, whatever the caller
    // set.
    TPedidoConsulta p = Pedido;
    p.Destino = &Destino;
    TExecutorConsulta executor;
    QEventLoop loop;
    QString erro;
    // Both handlers are connected before AoIniciar and start, so the loop ends on whichever of
    // finished or failed the runner reports; a failure with no message gets the generic text.
    QObject::connect(&executor, &TExecutorConsulta::finished, &loop, [&](const TResultadoConsulta &) { loop.quit(); });
    QObject::connect(&executor, &TExecutorConsulta::failed, &loop, [&](const ombrix::Erro &e) {
        erro = e.mensagem().isEmpty() ? QStringLiteral("Erro ao abrir a consulta.") : e.mensagem();
        loop.quit();
    });
    if (AoIniciar)
        AoIniciar(executor);
    // A refused start returns at once without entering the loop; an empty return after the loop
    // means the runner ended through finished.
    if (!executor.start(p))
        return QStringLiteral("Erro ao abrir a consulta.");
    loop.exec();
    return erro;
}

QString TextoSelecionados(int Linhas, qint64 Milissegundos)
{
    // The time wraps at a day: 90061000 ms (25 h 1 min 1 s) shows as 01:01:01, and the remainder
    // stays below 86400000, so the int cast holds.
    return QStringLiteral("Selecionados ") + QString::number(Linhas) + QStringLiteral(" em ") +
           QTime(0, 0).addMSecs(int(Milissegundos % (24LL * 3600 * 1000))).toString(QStringLiteral("hh:mm:ss"));
}

QString TextoCamposIgnorados(const QStringList &Captions)
{
    if (Captions.isEmpty())
        return {};
    if (Captions.size() == 1)
        return QStringLiteral("O campo \"") + Captions.first() + QStringLiteral("\" foi selecionado mas não foi ") +
               QStringLiteral("usado no agrupamento e também não é totalizável.") +
               QStringLiteral("Este campo será ignorado.");
    // For two or more captions: the general sentence, a blank line, then the captions joined by
    // commas.
    return QStringLiteral("Há campos que foram selecionados mas não foram usados no agrupamento e também não são "
                          "totalizáveis. Estes campos serão ignorados. São eles: ") +
           CRLF + CRLF + Captions.join(QStringLiteral(", "));
}

TResultadoExecucao ExecuteConsulta(const TExecucaoConsulta &E)
{
    const TContextoSessao semSessao;
    const TContextoSessao &ctx = E.Contexto ? *E.Contexto : semSessao;
    TResultadoExecucao r;
    // Every failure goes through here: the prefixed text lands in r.Erro, the log and the sink as
    // an error, while r.Ok and r.Aberto stay false.
    auto falha = [&](const QString &mensagem) {
        r.Erro = QStringLiteral("Não foi possível buscar os dados:") + CRLF + mensagem;
        GravaLog(QStringLiteral("FimGroups - ") + r.Erro, true, true);
        ctx.Mensagem(TTipoMensagem::Erro, r.Erro);
    };
    if (!E.Resultado) {
        falha(QStringLiteral("Conjunto de resultado não encontrado."));
        return r;
    }
    Dataset &ds = *E.Resultado;
    GravaLog(QStringLiteral("FimGroups - Preparando para abrir querys"));
    QElapsedTimer relogio;
    try {
        GravaLog(QStringLiteral("FimGroups - Excluindo campos agregados"));
        GravaLog(QStringLiteral("FimGroups - Excluindo regras"));
        limpaResultado(ds);
        // Timing starts after the reset, so Milissegundos covers the literal text, the logging and
        // the run itself.
        relogio.start();
        GravaLog(QStringLiteral("FimGroups - Substituir os parâmetros pelos valores"));
        TPedidoConsulta pedido;
        DefineConsulta(pedido, E.Sql);
        r.SqlLiteral = E.Sql.Literal(ctx);
        UltimaSQL::Define(r.SqlLiteral);
        GravaLog(QStringLiteral("FimGroups - Limpando ListaRich"));
        GravaLog(E.ABC ? QStringLiteral("FimGroups - Abrindo query ABC") : QStringLiteral("FimGroups - Abrindo query principal"));
        GravaLog(r.SqlLiteral, false);

        pedido.Conexao = E.Conexao;
        pedido.Contexto = ctx;
        pedido.UsuarioBanco = E.UsuarioBanco;
        // The kill-session account serves the servers that need it; the others stop their
        // statements with the session's own account.
        const TCodigoDialeto tipo = ctx.codigo();
        // Only Oracle and SQL Server get the kill-session account; for any other dialect
        // UsuarioKill and SenhaKill stay empty in the request.
        const bool servidorMata = tipo == TCodigoDialeto::Oracle || tipo == TCodigoDialeto::SQLServer;
        if (servidorMata) {
            pedido.UsuarioKill = E.UsuarioKill;
            pedido.SenhaKill = E.SenhaKill;
        }
        if (!E.PermiteCancelar || !servidorMata)
            GravaLog(QStringLiteral("FimGroups - Criando objeto de campos da query principal")
                     + (E.ABC ? QStringLiteral(" - ABC") : QString()));
        pedido.ModoCancelamento = E.PermiteCancelar ? TModoCancelamento::Padrao : TModoCancelamento::Nenhum;
        pedido.PreparaSessao = E.PreparaSessao;
        pedido.Antecipada = E.Antecipada;
        pedido.Destino = &ds;
        // The rows handed over count among the run's rows (the worker's thread counts them;
        // the run's end is seen after it).
        int entregues = 0;
        ombrix::dataset::RowBatches lotes;
        if (E.Lotes) {
            lotes.rows = E.Lotes->rows;
            // n is read before take hands the batch over; a refused batch is not counted, and its
            // false goes back to the reader.
            lotes.take = [&entregues, &E](Dataset &Lote) {
                const int n = Lote.rowCount();
                if (!E.Lotes->take(Lote))
                    return false;
                entregues += n;
                return true;
            };
            pedido.Lotes = &lotes;
        }
        // Uses the caller's waiting when given, otherwise the local event loop; both answer empty,
        // the cancel text or an error.
        const QString erro = E.Abre ? E.Abre(ds, pedido) : AbreConsultaAguardando(ds, pedido);
        r.Milissegundos = relogio.elapsed();
        GravaLog(QStringLiteral("FimGroups - LimpeListaExpressao"));
        // An empty answer with the dataset still closed also counts as a failure, reported with
        // the generic text.
        if (!erro.isEmpty() || !ds.isActive()) {
            // A cancel is reported without the "Não foi possível" prefix and sets Cancelado;
            // Aberto stays false.
            if (erro == TextoConsultaCancelada()) {
                r.Cancelado = true;
                r.Erro = erro;
                GravaLog(QStringLiteral("FimGroups - ") + erro);
                ctx.Mensagem(TTipoMensagem::Erro, erro);
            } else {
                falha(erro.isEmpty() ? QStringLiteral("Erro ao abrir a consulta.") : erro);
            }
            GravaLog(QStringLiteral("FimGroups - FIM"));
            return r;
        }
        r.Aberto = true;
        // Rows handed over in batches plus those left in the dataset: three batches of 1000 and
        // 250 remaining give 3250.
        r.Linhas = entregues + ds.recordCount();
    } catch (const ombrix::Erro &e) {
        // Exceptions from the reset, the literal text or the waiting end the run as a failure
        // carrying their message.
        falha(e.mensagem());
        GravaLog(QStringLiteral("FimGroups - FIM"));
        return r;
    } catch (const std::exception &e) {
        falha(QString::fromUtf8(e.what()));
        GravaLog(QStringLiteral("FimGroups - FIM"));
        return r;
    }

    // An empty result is a warning, not an error: Aberto is true and Ok false, and neither the
    // query log nor the change marks are touched.
    if (r.Linhas == 0) {
        ctx.Mensagem(TTipoMensagem::Aviso, QStringLiteral("Esta pesquisa não encontrou dado algum."));
        GravaLog(QStringLiteral("FimGroups - FIM"));
        return r;
    }
    r.Ok = true;
    r.Selecionados = TextoSelecionados(r.Linhas, r.Milissegundos);
    LogConsulta().RegistraExecucao(QDateTime::currentDateTime(), E.NomeConsulta, r.Milissegundos, r.Linhas,
                                   r.SqlLiteral);
    // A new result (the grid shows it unfiltered: its page clears its record filter).
    if (E.Alteracoes)
        E.Alteracoes->Resultado = true;
    if (const QString ignorados = TextoCamposIgnorados(E.CamposIgnorados); !ignorados.isEmpty())
        ctx.Mensagem(TTipoMensagem::Informacao, ignorados);
    // A refused conclusion turns Ok off, yet the query-log record, the change mark and the
    // ignored-fields message have already happened.
    if (E.Conclui && !E.Conclui(r)) {
        r.Ok = false;
        GravaLog(QStringLiteral("FimGroups - FIM"));
        return r;
    }
    // Errors from the log writer are only logged; Ok stays true.
    if (E.GravaLogConsulta) {
        GravaLog(QStringLiteral("FimGroups - Gravando log de consulta"));
        try {
            E.GravaLogConsulta();
        } catch (const ombrix::Erro &e) {
            GravaLog(QStringLiteral("FimGroups - Erro ao gravar log de consulta: ") + e.mensagem(), true, true);
        } catch (const std::exception &e) {
            GravaLog(QStringLiteral("FimGroups - Erro ao gravar log de consulta: ") + QString::fromUtf8(e.what()),
                     true, true);
        }
    }
    GravaLog(QStringLiteral("FimGroups - FIM"));
    return r;
}
