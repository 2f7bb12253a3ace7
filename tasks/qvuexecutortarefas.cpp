#include "tasks/qvuexecutortarefas.h"

#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "platform/machine.h"
#include "tasks/qvuexecutortarefas_comum.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <utility>

using ombrix::Erro;
using ombrix::TipoErro;
using ombrix::tarefas::chave;
using ombrix::tarefas::ImagemFalha;

TExecutorTarefas::TExecutorTarefas(TBaseTarefas &Base, TAcoesExecucao Acoes, TArvoreExecucao Arvore)
    : m_base(Base), m_acoes(std::move(Acoes)), m_arvore(std::move(Arvore))
{
}

int TExecutorTarefas::mensagem(int No, const QString &Texto, int Imagem)
{
    m_mensagens << Texto;
    if (Imagem == ImagemFalha) {
        GravaLog(QStringLiteral("InicializaServer - ") + Texto, true, true);
        if (m_primeiraFalha.isEmpty())
            m_primeiraFalha = Texto;
    }
    return m_arvore.IncluiMensagem ? m_arvore.IncluiMensagem(No, Texto, Imagem) : -1;
}

int TExecutorTarefas::ExecutaPassagem()
{
    int executadas = 0;
    // Tasks this pass already handled without moving them (claimed by another server, or
    // a row the update does not reach): left alone until the next pass.
    QSet<QString> deLado;
    // The agenda is read, its due tasks run in DATHOR order, and it is read again until
    // nothing is due: each claim checks in the database that its task is still active and
    // due, so a change made meanwhile by the editor or another server is respected.
    while (!fechando()) {
        const TMomentoTarefa agora = TMomentoTarefa::De(ombrix::agora());
        std::vector<TDadosAgenda> vencidas;
        for (TDadosAgenda &t : m_base.LeAgenda()) {
            if (!t.DataHora.valido() || deLado.contains(chave(t)))
                continue;
            if (agora < t.DataHora)
                break;
            vencidas.push_back(std::move(t));
        }
        if (vencidas.empty())
            break;
        for (const TDadosAgenda &tarefa : vencidas) {
            if (fechando())
                break;
            if (executaTarefa(tarefa, agora, deLado))
                ++executadas;
        }
    }
    return executadas;
}

namespace {
// The start record of a claimed task's run that begins at Inicio.
TExecucaoTarefa execucaoDaTarefa(const TDadosAgenda &tarefa, const std::optional<TProximaExecucao> &seguinte,
                                 const QDateTime &inicio)
{
    TExecucaoTarefa execucao;
    execucao.Inicio = QDateTime(inicio.date(), QTime(inicio.time().hour(), inicio.time().minute(), inicio.time().second()));
    execucao.Nome = QFileInfo(CaminhoFormatoTarefa(tarefa.PastaFormatos, tarefa.NomCon)).fileName();
    if (execucao.Nome.isEmpty())
        execucao.Nome = TituloPadraoTarefa(tarefa.NomCon);
    execucao.Titulo = tarefa.Titulo;
    execucao.CodFil = tarefa.CodFil;
    execucao.Sequen = tarefa.Sequen;
    execucao.Processo = QCoreApplication::applicationPid();
    static const QString instancia = IdentidadeProcesso(execucao.Processo);
    execucao.Instancia = instancia;
    execucao.Devida = tarefa.DataHora;
    execucao.Proxima = seguinte->Momento;
    execucao.Suspensa = seguinte->Suspende;
    return execucao;
}
} // namespace

bool TExecutorTarefas::executaTarefa(const TDadosAgenda &tarefa, const TMomentoTarefa &agora, QSet<QString> &deLado)
{
    deLado.insert(chave(tarefa));
    m_primeiraFalha.clear();
    const int falhasAntes = m_falhas;
    // The task's last result, once it ran here (or failed before its run); a task that
    // another server claimed or changed keeps the result it had.
    auto resultado = qScopeGuard([&] { m_ultimas.insert(chave(tarefa), m_falhas > falhasAntes); });

    std::optional<TProximaExecucao> seguinte;
    QString erro;
    try {
        seguinte = CalculaProximaExecucao(agora, tarefa.DataHora, tarefa.Repeticao, tarefa.DataMaxima);
    } catch (const Erro &e) {
        erro = e.mensagem();
    }
    if (!seguinte) {
        // Settings the editor never saves: the task is suspended so it cannot run on every
        // pass, and told by the server whose suspension changed the row.
        try {
            if (!m_base.SuspendeTarefa(tarefa)) {
                resultado.dismiss();
                GravaLog(QStringLiteral("TimerServerTimer - tarefa já suspensa por outro servidor ou alterada, "
                                        "deixada de lado: ") +
                         tarefa.Titulo);
                return false;
            }
        } catch (const Erro &e) {
            GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
        }
        informaSuspensa(tarefa, erro);
        return false;
    }

    // The claim and the start record come first: of two servers one runs the task, and a
    // run that never ends leaves its start record behind.
    const QDateTime inicio = ombrix::agora();
    const TExecucaoTarefa execucao = execucaoDaTarefa(tarefa, seguinte, inicio);
    bool reservada = false;
    try {
        reservada = m_base.ReservaTarefa(tarefa, *seguinte, execucao);
    } catch (const Erro &e) {
        // The claim failed or its wait was cut (the task's row held by someone else, a
        // trigger or a constraint that refuses it, the program asked to end): nothing of
        // the run was written, and the task, still due, runs at a later pass or the next
        // start. It did not run now: a failure, named with the task.
        reservaFalhou(tarefa, e);
        return false;
    }
    if (!reservada) {
        resultado.dismiss();
        GravaLog(QStringLiteral("TimerServerTimer - tarefa já executada por outro servidor ou alterada, deixada de "
                                "lado: ") +
                 tarefa.Titulo);
        return false;
    }
    m_reservadas.insert(chave(tarefa));
    m_execucao = &execucao;
    m_tarefa = &tarefa;
    m_concluida = false;
    m_pendentes.clear();
    m_erroPendente.reset();
    m_causasErro.clear();
    m_interrupcao.reset();
    // Its start record gives a sign of life while the run lasts: a computer that stops
    // during it leaves the run to the others.
    m_base.IniciaSinalVida(execucao);
    struct Fim {
        TExecutorTarefas &e;
        ~Fim()
        {
            e.m_base.EncerraSinalVida();
            e.m_execucao = nullptr;
            e.m_tarefa = nullptr;
            e.m_pendentes.clear();
            e.m_erroPendente.reset();
            e.m_causasErro.clear();
            e.m_interrupcao.reset();
        }
    } fimExecucao{*this};

    if (AntesDaTarefa)
        AntesDaTarefa();
    m_textoTarefa =
        tarefa.Titulo + QStringLiteral(" (") + inicio.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char(')');
    const int no = m_arvore.IncluiTarefa ? m_arvore.IncluiTarefa(m_textoTarefa) : -1;
    bool certo = false;
    try {
        certo = InicializaServer(tarefa, no);
    } catch (const std::exception &e) {
        const QString m = QString::fromUtf8(e.what());
        GravaLog(QStringLiteral("TimerServerTimer - ") + m, true, true);
        mensagem(no, m, ImagemFalha);
        emailErro(tarefa, QStringLiteral("Erro: ") + tarefa.Titulo, m);
        // A run that an exception cut short is a failed run too.
        if (!fechando()) {
            TLogConsulta log;
            log.Nome = execucao.Nome;
            gravaLog(log, no);
        }
    }
    m_textoTarefa.clear();
    if (!certo)
        ++m_falhas;
    // The task's runs that lost their connection in a row: it fails after a few.
    if (Pendentes) {
        if (m_concluida)
            Pendentes->PerdasSeguidas.remove(chave(tarefa));
    }
    informaFimExecucao(execucao, tarefa, no, certo);
    return true;
}

void TExecutorTarefas::reservaFalhou(const TDadosAgenda &tarefa, const Erro &e)
{
    ++m_falhas;
    const Erro erro(QStringLiteral("Não foi possível reservar a tarefa ") + tarefa.Titulo +
                        QStringLiteral(" para a execução: ") + e.mensagem(),
                    e.tipo());
    if (fechando()) {
        GravaLog(QStringLiteral("TimerServerTimer - ") + erro.mensagem(), true, true);
        return;
    }
    // A database that went away (and does not come back at once) fails the pass: every
    // claim would fail alike (its caller logs it). A refused or held claim is this
    // task's own fault: it is left aside and the pass goes on with the other due tasks;
    // whoever hears FalhaReserva logs it (once while the same fault lasts), else the log
    // gets it here.
    QString causa;
    if (!conexaoPronta(&causa))
        throw Erro(erro.mensagem() + QLatin1Char(' ') + causa, TipoErro::Banco);
    if (FalhaReserva)
        FalhaReserva(chave(tarefa), erro.mensagem());
    else
        GravaLog(QStringLiteral("TimerServerTimer - ") + erro.mensagem(), true, true);
}

void TExecutorTarefas::informaSuspensa(const TDadosAgenda &tarefa, const QString &erro)
{
    ++m_falhas;
    const int no = m_arvore.IncluiTarefa ? m_arvore.IncluiTarefa(tarefa.Titulo) : -1;
    const QString texto = erro + QStringLiteral(" A tarefa foi suspensa.");
    m_mensagens.clear();
    m_textoTarefa = tarefa.Titulo;
    mensagem(no, texto, ImagemFalha);
    TLogConsulta log;
    log.Nome = TituloPadraoTarefa(tarefa.NomCon);
    gravaLog(log, no);
    m_textoTarefa.clear();
    emailErro(tarefa, QStringLiteral("Erro: ") + tarefa.Titulo, texto);
    if (ExecucaoComFalha)
        ExecucaoComFalha(tarefa.Titulo, texto, false);
}

void TExecutorTarefas::informaFimExecucao(const TExecucaoTarefa &execucao, const TDadosAgenda &tarefa, int no, bool certo)
{
    // A closing program ends the run where it stands, and a run whose end the database cut
    // short (its mails not queued: a locked queue past the limit; its connection lost) did
    // not end either: the run is told as interrupted now and gives its claim back (the task
    // runs again at a later pass or the next start), unless its end was already written.
    // When the database cannot take that now, the start record stays: a later check (the
    // connection back), or the next start, tells it with its cause.
    if ((fechando() || m_interrupcao) && !m_concluida) {
        const TInterrupcao interrupcao = m_interrupcao.value_or(TInterrupcao{});
        QString causa;
        try {
            if (conexaoPronta(&causa))
                informaInterrompida(execucao, &tarefa, no, interrupcao);
            else
                throw Erro(causa, TipoErro::Banco);
        } catch (const Erro &e) {
            GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
            if (Pendentes && m_interrupcao) {
                Pendentes->Motivos.insert(TextoProcessoExecucao(execucao), interrupcao);
                Pendentes->Novas = true;
            }
            // Not told in the database yet: told here all the same.
            if (ExecucaoComFalha)
                ExecucaoComFalha(tarefa.Titulo, TextoExecucaoInterrompida(execucao, interrupcao.Motivo), true);
        }
    } else if (!certo && ExecucaoComFalha) {
        ExecucaoComFalha(tarefa.Titulo, m_primeiraFalha.isEmpty() ? QStringLiteral("Erro desconhecido.") : m_primeiraFalha,
                         false);
    }
}
