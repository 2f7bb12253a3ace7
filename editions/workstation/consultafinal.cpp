#include "editions/workstation/consultafinal.h"
#include "editions/workstation/analise.h"
#include "editions/workstation/graficoabc.h"
#include "editions/workstation/grade.h"

#include "core/qvdmain.h"
#include "core/qvfmain.h"
#include "core/qvuresultado.h"
#include "core/qvfthred.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvulogconsulta.h"
#include "platform/erro.h"
#include "query/qvuabc.h"
#include "query/qvuexecucao.h"
#include "query/qvufragmentosql.h"
#include "query/qvumontaconsulta.h"
#include "query/qvuordem.h"
#include "tasks/qvugravalogconsulta.h"

#include <QAction>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>

using ombrix::dataset::Dataset;

namespace {

// How the program waits for the rows: the modal wait form with its Cancel in the
// interactive edition; in the server edition a Cancel on the tool bar's panel, with the
// exit button and menu item off meanwhile.
TAbreConsulta abertura(TfrmLogoAppForm &Form)
{
    if (!EhServidor())
        return [](Dataset &Destino, const TPedidoConsulta &Pedido) { return AbreQueryThread(Destino, Pedido); };
    return [&Form](Dataset &Destino, const TPedidoConsulta &Pedido) {
        auto habilita = [&Form](bool Sim) {
            Form.HabilitaSaida(Sim);
        };
        habilita(false);
        const QString r = AbreConsultaAguardando(Destino, Pedido, [&Form](TExecutorConsulta &Executor) {
            if (QWidget *painel = Form.PainelCancelamento())
                ColocaCancelarNoPainel(painel, &Executor);
            // The program asked to end, before the query started or while it runs: its
            // statement is stopped on the server (no question), so the task ends at once.
            auto cancela = [&Form, &Executor] {
                if (Form.Fechando())
                    Executor.encerra();
            };
            QObject::connect(&Executor, &TExecutorConsulta::iniciado, &Executor, cancela);
            QObject::connect(&Form, &TfrmLogoAppForm::EncerramentoPedido, &Executor, cancela);
        });
        habilita(true);
        return r;
    };
}

// Runs f; an exception it raises is shown as an error. False when one was raised.
template <typename F> bool semExcecao(TfrmLogoAppForm &Form, F &&f)
{
    try {
        f();
        return true;
    } catch (const ombrix::Erro &e) {
        Form.MensagemLocal(e.mensagem(), TTipoMensagem::Erro);
    } catch (const std::exception &e) {
        Form.MensagemLocal(QString::fromUtf8(e.what()), TTipoMensagem::Erro);
    }
    return false;
}

// The analyser's total, asked of the server before the participation statement and bound
// into it. A total of zero stops the run: the shares would divide by it.
bool totalABC(TfrmLogoAppForm &Form, TConsultaMontada &Montada)
{
    double total = 0;
    const bool ok = semExcecao(Form, [&] {
        GravaLog(QStringLiteral("FimGroups - Montando SQL total ABC"));
        GravaLog(Montada.SqlTotalABC.Literal(Form.Contexto()));
        QSqlQuery q(Form.DadosSessao().SQLConnection());
        ExecutaFragmento(q, Montada.SqlTotalABC);
        if (q.next())
            total = q.value(0).toDouble();
    });
    if (!ok)
        return false;
    if (total == 0) {
        GravaLog(QStringLiteral("Erro interno: Valor total do ABC é igual à zero."));
        Form.MensagemLocal(TextoTotalZeroABC(), TTipoMensagem::Erro);
        return false;
    }
    DefineTotalABC(Montada, total);
    return true;
}

} // namespace

TExecucaoConsulta ExecucaoDaEstacao(TfrmLogoAppForm &Form)
{
    TContextoSessao &ctx = Form.Contexto();
    TExecucaoConsulta e;
    e.Contexto = &ctx;
    e.Conexao = Form.DadosSessao().SQLConnection();
    TSessaoBanco &sessao = Form.Sessao();
    e.UsuarioBanco = sessao.UsuarioBancoSessao();
    e.UsuarioKill = puConfiguracoes.UsuarioKill;
    e.SenhaKill = puConfiguracoes.SenhaKill;
    e.PermiteCancelar = Form.CancelamentoPermitido();
    e.Alteracoes = &Form.Assistente.Alteracoes;
    // The worker's own connection sees the user in the session table as the main one does
    // (a failure there is only logged, as at login).
    const QString usuario = sessao.UsuarioLogado();
    const TCodigoDialeto dialeto = ctx.codigo();
    e.PreparaSessao = [usuario, dialeto](QSqlDatabase &Conexao, QString *) {
        QString erro;
        if (!usuario.isEmpty() && !TSessaoBanco::RegistraUsuarioTmpUID(Conexao, dialeto, usuario, &erro))
            GravaLog(QStringLiteral("FimGroups - Erro ao registrar usuário na tabela temporária (TMP_UID): ") + erro);
        return true;
    };
    e.Abre = abertura(Form);
    if (EhCliente())
        e.GravaLogConsulta = [&Form, &ctx] {
            TLogConsulta &log = LogConsulta();
            log.FilialUsuario = Form.Sessao().FILUSU();
            log.CodigoUsuario = Form.Sessao().CODUSU();
            log.Servidor = EhServidor();
            log.NomeComputador = Form.Sessao().NomeComputador();
            QSqlDatabase db = Form.DadosSessao().SQLConnection();
            GravaLogConsulta(db, ctx, log);
        };
    return e;
}

std::optional<TIdPagina> ExecuteConsultaFinal(TfrmLogoAppForm &Form, TAssistenteConsulta &Assistente,
                                              TOrdemConsulta &Ordem)
{
    TContextoSessao &ctx = Form.Contexto();
    const bool abc = Ordem.TamanhoLista(TListaColuna::ABC) > 0;
    std::optional<TConsultaMontada> montada;
    if (!semExcecao(Form, [&] { montada = MontaConsultaFinal(Assistente, Ordem, ctx, abc); }))
        return std::nullopt;
    if (!montada)
        return std::nullopt;
    AplicaConsultaMontada(*montada, Assistente, Ordem, Form.Resultado().Propriedades.Colunas);
    // The proportion columns show only with "Apresentar Proporção".
    Form.Resultado().OcultaProporcoes = !montada->MostraProporcao;
    if (abc && !totalABC(Form, *montada))
        return std::nullopt;
    TExecucaoConsulta e = ExecucaoDaEstacao(Form);
    e.Resultado = Form.Resultado().qr_SQLGrid;
    e.Sql = montada->Sql;
    const QString formato = Form.Assistente.NomeFormato;
    e.NomeConsulta = formato.isEmpty() ? montada->From.Identificacao : QFileInfo(formato).fileName();
    e.ABC = abc;
    if (!abc)
        e.CamposIgnorados = montada->CamposIgnorados;
    try {
        const TComandoSQL c = montada->Sql.Comando();
        Form.Resultado().qr_SqlEXP->SQL = c.Texto;
        Form.Resultado().qr_SqlEXP->Parametros = c.Parametros;
    } catch (const ombrix::Erro &) {
        // The run below reports why the statement cannot run.
    }

    // What follows a run with rows, before its closing log line.
    e.Conclui = [&](const TResultadoExecucao &Execucao) {
        Form.Assistente.Selecionados = Execucao.Selecionados;
        if (abc) {
            // The participation rows are in the result set: the classification replaces
            // them by the chosen classes.
            TResultadoABC classes;
            if (!semExcecao(Form, [&] { classes = ClassifiqueABC(*Form.Resultado().qr_SQLGrid, ParametrosABC(Ordem.Opcoes, montada->ColunasABC, Ordem.OrdemColunasABC(Form.Resultado().Propriedades.Colunas)), Form.ListaArquivosExtraidos); }))
                return false;
            if (!classes.Erro.isEmpty()) {
                Form.MensagemLocal(classes.Erro, TTipoMensagem::Erro);
                return false;
            }
        }
        GravaLog(QStringLiteral("FimGroups - Execute TrateColunasVirtuais"));
        GravaLog(QStringLiteral("FimGroups - Execute _CarregueRegras"));
        GravaLog(QStringLiteral("FimGroups - Dispara evento TotalizarAteCloseUp"));
        MostreResultado(Form, *montada, Execucao.Selecionados);
        MostreGraficoABC(Form, abc, Ordem);
        // The open analysis' virtual columns, column properties and rules.
        AplicaAnaliseAberta(Form);
        return true;
    };
    const TResultadoExecucao r = ExecuteConsulta(e);
    if (!r.Aberto && EhCliente()) {
        Form.HabilitaSalvarEEnviar();
    }
    if (!r.Ok)
        return std::nullopt;
    return TIdPagina::pgGrid;
}
