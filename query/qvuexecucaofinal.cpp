#include "query/qvuexecucaofinal.h"

#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "query/qvuabc.h"
#include "query/qvuassistente.h"
#include "query/qvuordem.h"


namespace {

// The analyser's total, asked of the server before the participation statement and bound
// into it. A total of zero stops the run: the shares would divide by it.
void totalABC(TConsultaMontada &Montada, const TExecucaoConsulta &E, const TContextoSessao &Ctx)
{
    GravaLog(QStringLiteral("FimGroups - Montando SQL total ABC"));
    GravaLog(Montada.SqlTotalABC.Literal(Ctx));
    ombrix::dataset::Dataset linhas;
    LeiaFragmento(linhas, E.Conexao, Montada.SqlTotalABC);
    const double total = linhas.rowCount() > 0 && linhas.fieldCount() > 0 ? linhas.value(0, 0).toDouble() : 0;
    if (total == 0) {
        GravaLog(QStringLiteral("Erro interno: Valor total do ABC é igual à zero."));
        throw ombrix::Erro(TextoTotalZeroABC());
    }
    DefineTotalABC(Montada, total);
}

// Runs f; the text of an exception it raises, or empty.
template <typename F> QString semExcecao(F &&f)
{
    try {
        f();
    } catch (const ombrix::Erro &e) {
        return e.mensagem();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

TConsultaFinalExecutada MonteEExecuteConsulta(const TEntradaConsultaFinal &E)
{
    static const TContextoSessao semSessao;
    const TContextoSessao &ctx = E.Execucao.Contexto ? *E.Execucao.Contexto : semSessao;
    TConsultaFinalExecutada r;
    auto falha = [&](const QString &Texto) {
        r.Erro = Texto;
        GravaLog(QStringLiteral("FimGroups - ") + Texto, true, true);
        ctx.Mensagem(TTipoMensagem::Erro, Texto);
    };
    if (!E.Assistente || !E.Ordem || !E.Registro) {
        falha(QStringLiteral("A consulta não está disponível."));
        return r;
    }
    TOrdemConsulta &ordem = *E.Ordem;
    r.ABC = ordem.TamanhoLista(TListaColuna::ABC) > 0;

    // The statement, its questions, and what the open query takes from it.
    QString erro = semExcecao([&] {
        r.Consulta = MontaConsultaFinal(*E.Assistente, ordem, ctx, r.ABC);
        if (!r.Consulta)
            return; // a question answered No
        AplicaConsultaMontada(*r.Consulta, *E.Assistente, ordem, *E.Registro);
        r.Montada = true;
        if (!E.Execucao.Conexao.isValid())
            return;
        if (r.ABC)
            totalABC(*r.Consulta, E.Execucao, ctx);
        if (E.Preparada)
            E.Preparada(*r.Consulta);
    });
    if (!erro.isEmpty()) {
        falha(erro);
        return r;
    }
    if (!r.Consulta || !E.Execucao.Conexao.isValid())
        return r;

    // The rows, the classes, the caller's conclusion.
    const TConsultaMontada &montada = *r.Consulta;
    TExecucaoConsulta x = E.Execucao;
    x.Contexto = &ctx;
    x.Sql = montada.Sql;
    if (x.NomeConsulta.isEmpty())
        x.NomeConsulta = montada.From.Identificacao;
    x.ABC = r.ABC;
    x.CamposIgnorados = r.ABC ? QStringList() : montada.CamposIgnorados;
    // The classes are chosen over all the rows: none is handed over before.
    if (r.ABC)
        x.Lotes = nullptr;
    x.Conclui = [&](const TResultadoExecucao &Execucao) {
        bool ok = true;
        const QString erroConclusao = semExcecao([&] {
            if (r.ABC) {
                QStringList semLista;
                const TResultadoABC classes = ClassifiqueABC(
                    *x.Resultado,
                    ParametrosABC(ordem.Opcoes, montada.ColunasABC, ordem.OrdemColunasABC(*E.Registro)),
                    E.ArquivosTemporarios ? *E.ArquivosTemporarios : semLista);
                if (!classes.Erro.isEmpty())
                    throw ombrix::Erro(classes.Erro);
            }
            ok = !E.Conclui || E.Conclui(montada, Execucao);
        });
        if (!erroConclusao.isEmpty()) {
            falha(erroConclusao);
            return false;
        }
        return ok;
    };
    r.Executada = true;
    r.Execucao = ExecuteConsulta(x);
    r.Ok = r.Execucao.Ok;
    if (!r.Ok && r.Erro.isEmpty())
        r.Erro = r.Execucao.Erro;
    return r;
}
