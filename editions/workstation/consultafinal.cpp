#include "editions/workstation/consultafinal.h"
#include "editions/workstation/analise.h"
#include "editions/workstation/graficoabc.h"
#include "editions/workstation/grade.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "output/qvfpaginas_saida.h"
#include "core/qvuresultado.h"
#include "core/qvfthred.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvulogconsulta.h"
#include "platform/erro.h"
#include "query/qvuassistente.h"
#include "query/qvuexecucao.h"
#include "formats/qvuexecanalise.h"
#include "query/qvufragmentosql.h"
#include "query/qvumontaconsulta.h"
#include "query/qvuordem.h"
#include "tasks/qvugravalogconsulta.h"

#include <QAction>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>

using ombrix::dataset::Dataset;

namespace {

// How the program waits for the rows: the modal wait form with its Cancel in the
// interactive edition; in the server edition a Cancel on the tool bar's panel, with the
// exit button and menu item off meanwhile.
TAbreConsulta abertura(TServicosShell &Form)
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
            Form.AoEncerramentoPedido(&Executor, cancela);
        });
        habilita(true);
        return r;
    };
}

} // namespace

TExecucaoConsulta ExecucaoDaEstacao(TServicosShell &Form)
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
    e.Alteracoes = &Form.Alteracoes();
    // The worker's own connection sees the user in the session table as the main one does
    // (a failure there is only logged, as at login).
    e.PreparaSessao = sessao.PreparaSessaoTrabalho();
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

namespace {

// What the window shows of a run with rows, once the analysis applied to them.
void mostre(TServicosShell &Form, TAnalise &Analise, const TConsultaMontada &Montada, const TAnaliseExecutada &r)
{
    Analise.Resultado.Selecionados = r.Selecionados;
    GravaLog(QStringLiteral("FimGroups - Execute TrateColunasVirtuais"));
    GravaLog(QStringLiteral("FimGroups - Execute _CarregueRegras"));
    GravaLog(QStringLiteral("FimGroups - Dispara evento TotalizarAteCloseUp"));
    MostreResultado(Form, Analise, Montada);
    MostreGraficoABC(Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid), Analise, Montada.ABC);
    // The open analysis' virtual columns, rules, chart settings and record filter.
    MostreAnaliseAberta(Form, Analise, r);
}

} // namespace

TEntradaExecucaoAnalise EntradaExecucaoEstacao(TServicosShell &Form, TAnalise &Analise)
{
    TEntradaExecucaoAnalise e;
    e.Contexto = &Form.Contexto();
    e.Dicionario = &Analise.Assistente->Dicionario;
    e.Execucao = ExecucaoDaEstacao(Form);
    if (!Analise.Caminho.isEmpty())
        e.Execucao.NomeConsulta = QFileInfo(Analise.Caminho).fileName();
    e.Assistente = Analise.Assistente;
    e.Ordem = Analise.Ordem;
    e.Resultado = Analise.Resultado.qr_SQLGrid;
    e.Registro = &Analise.Resultado.Propriedades.Colunas;
    e.Virtuais = &Analise.ColunasVirtuais();
    e.AplicaFiltroSalvo = false;
    TServicosShell *form = &Form;
    TAnalise *analise = &Analise;
    e.Preparada = [analise](const TConsultaMontada &Montada) {
        // The proportion columns show only with "Apresentar Proporção".
        analise->Resultado.OcultaProporcoes = !Montada.MostraProporcao;
        try {
            const TComandoSQL c = Montada.Sql.Comando();
            analise->Resultado.qr_SqlEXP->SQL = c.Texto;
            analise->Resultado.qr_SqlEXP->Parametros = c.Parametros;
        } catch (const ombrix::Erro &) {
            // The run reports why the statement cannot run.
        }
    };
    e.Mostra = [form, analise](const TConsultaMontada &Montada, TAnaliseExecutada &r) {
        mostre(*form, *analise, Montada, r);
    };
    return e;
}

std::optional<TIdPagina> ExecuteConsultaFinal(TServicosShell &Form, TAnalise &Analise)
{
    // The open analysis (none for a query of the wizard alone) applies to the rows.
    const TEntradaExecucaoAnalise e = EntradaExecucaoEstacao(Form, Analise);
    TAnaliseExecutada r;
    ExecuteConsultaDaAnalise(Analise.DocumentoAberto(), e, *Analise.Assistente, *Analise.Ordem, r);
    Analise.Resultado.ArquivosExtraidos += r.ArquivosTemporarios;
    if (r.Executada && !r.Aberto && EhCliente())
        Form.HabilitaSalvarEEnviar();
    if (!r.Ok)
        return std::nullopt;
    return TIdPagina::pgGrid;
}
