#include "tasks/qvuexecutortarefas.h"

#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "platform/machine.h"
#include "tasks/qvuconexaotarefas.h"
#include "tasks/qvuexecutortarefas_comum.h"

#include <QCoreApplication>

#include <utility>

using ombrix::Erro;
using ombrix::TipoErro;
using ombrix::tarefas::chave;
using ombrix::tarefas::ImagemFalha;

bool TExecutorTarefas::conexaoPronta(QString *Causa)
{
    const QString perda = m_base.VerificaConexao();
    if (perda.isEmpty())
        return true;
    GravaLog(QStringLiteral("TimerServerTimer - Conexão com o banco de dados perdida: ") + perda, true, true);
    QString erro;
    // Also at the program's end: the watcher then gives the opening a moment only, and none
    // to a server that took no cancel.
    if (m_base.ReabreConexao(&erro)) {
        GravaLog(QStringLiteral("TimerServerTimer - Conexão com o banco de dados restabelecida."), true, true);
        return true;
    }
    *Causa = QStringLiteral("A conexão com o banco de dados foi perdida (") + perda.trimmed() +
             QStringLiteral(") e não pôde ser restabelecida") +
             (erro.trimmed().isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + erro.trimmed());
    return false;
}

void TExecutorTarefas::descartaPendentes()
{
    for (const TEmailPendente &p : std::as_const(m_pendentes))
        if (!p.Email.ModoLink())
            removeAnexos(p.Email.Anexos.value_or(QStringList()));
    m_pendentes.clear();
    m_erroPendente.reset();
}

bool TExecutorTarefas::interrompePorPerda(const QString &Causa)
{
    GravaLog(QStringLiteral("TimerServerTimer - ") + Causa, true, true);
    descartaPendentes();
    m_interrupcao = TInterrupcao{Causa, true};
    if (Pendentes && m_tarefa)
        ++Pendentes->PerdasSeguidas[chave(*m_tarefa)];
    return false;
}

int TExecutorTarefas::VerificaInterrompidas()
{
    if (Pendentes)
        Pendentes->Novas = false;
    const std::vector<TExecucaoTarefa> interrompidas = m_base.LeInterrompidas();
    // The runs of other computers (or users) whose sign of life is too old: their program
    // stopped (its computer may be down for good), and nobody else tells them.
    std::vector<TExecucaoTarefa> abandonadas = m_base.LeExecucoesAlheias();
    const QDateTime agora = ombrix::agora();
    std::erase_if(abandonadas,
                  [&](const TExecucaoTarefa &e) { return !SinalVidaVencido(e.Sinal, agora, TempoAbandonada); });
    if (interrompidas.empty() && abandonadas.empty())
        return 0;
    const std::vector<TDadosAgenda> agenda = m_base.LeAgenda();
    const auto daAgenda = [&agenda](const TExecucaoTarefa &e) {
        const TDadosAgenda *tarefa = nullptr;
        for (const TDadosAgenda &t : agenda)
            if (t.CodFil == e.CodFil && t.Sequen.toString() == e.Sequen.toString())
                tarefa = &t;
        return tarefa;
    };
    int informadas = 0;
    for (const TExecucaoTarefa &e : interrompidas) {
        const TDadosAgenda *tarefa = daAgenda(e);
        // A run of this very program ended before its end for a reason it kept; one it
        // did not keep (none is expected) is told as such, not as a program that ended.
        const QString processo = TextoProcessoExecucao(e);
        TInterrupcao interrupcao;
        if (Pendentes && Pendentes->Motivos.contains(processo))
            interrupcao = Pendentes->Motivos.value(processo);
        else if (e.Processo == QCoreApplication::applicationPid() && e.Instancia == IdentidadeProcesso(e.Processo))
            interrupcao.Motivo = QStringLiteral("O fim da execução não pôde ser gravado no banco de dados.");
        if (informaInterrompida(e, tarefa, -1, interrupcao))
            ++informadas;
        if (Pendentes)
            Pendentes->Motivos.remove(processo);
    }
    // Only the runs of the tasks that this program could run (active ones of its agenda).
    for (const TExecucaoTarefa &e : abandonadas)
        if (const TDadosAgenda *tarefa = daAgenda(e);
            tarefa && informaInterrompida(e, tarefa, -1, TInterrupcao{TextoExecucaoAbandonada(e), true}))
            ++informadas;
    return informadas;
}

bool TExecutorTarefas::informaInterrompida(const TExecucaoTarefa &E, const TDadosAgenda *Tarefa, int No,
                                           const TInterrupcao &Interrupcao)
{
    const QString texto = TextoExecucaoInterrompida(E, Interrupcao.Motivo);
    TLogConsulta log;
    log.DataHora = ombrix::agora();
    log.Nome = E.Nome;
    log.Mensagens = texto;
    if (!m_base.RegistraInterrompida(log, E)) {
        GravaLog(QStringLiteral("TimerServerTimer - execução interrompida já informada por outro servidor: ") + E.Titulo);
        return false;
    }
    const int no = No >= 0 || !m_arvore.IncluiTarefa ? No : m_arvore.IncluiTarefa(E.Titulo);
    m_mensagens.clear();
    mensagem(no, texto, ImagemFalha);
    if (ExecucaoComFalha)
        ExecucaoComFalha(E.Titulo, texto, true);
    // The run's own failures are not mailed: it runs again. A queue that held the run's
    // mails past the limit would hold this one too: the run log tells it.
    if (Tarefa && Interrupcao.Email)
        emailErro(*Tarefa, QStringLiteral("Erro: Execução interrompida da tarefa ") + E.Titulo, texto, true);
    return true;
}

void TExecutorTarefas::removeAnexos(const QStringList &Anexos)
{
    if (!m_acoes.RemoveAnexo)
        return;
    for (const QString &g : Anexos) {
        try {
            m_acoes.RemoveAnexo(g);
        } catch (const std::exception &x) {
            GravaLog(QStringLiteral("InicializaServer - ") + QString::fromUtf8(x.what()), true, true);
        }
    }
}

bool TExecutorTarefas::gravaLog(TLogConsulta Log, int No)
{
    if (!Log.DataHora.isValid()) {
        // No query record of this run: the task's format, now.
        Log.DataHora = ombrix::agora();
        Log.Servidor = true;
    }
    // The task's node first: two tasks of one analysis are told apart.
    QStringList linhas = m_mensagens;
    if (!m_textoTarefa.isEmpty())
        linhas.prepend(m_textoTarefa);
    Log.Mensagens = linhas.join(QStringLiteral("\r\n"));
    // A run's row ends it: written with its mails and the removal of its start record, so
    // that it counts as done or, cut short before, as interrupted, never both.
    if (m_execucao && !m_concluida)
        return concluiExecucao(std::move(Log), No);
    try {
        m_base.GravaLogExecucao(Log);
        return true;
    } catch (const Erro &e) {
        mensagem(No, e.mensagem(), ImagemFalha);
        return false;
    }
}

bool TExecutorTarefas::concluiExecucao(TLogConsulta Log, int No)
{
    const auto textoLog = [this] {
        QStringList l = m_mensagens;
        if (!m_textoTarefa.isEmpty())
            l.prepend(m_textoTarefa);
        return l.join(QStringLiteral("\r\n"));
    };
    const auto emailsDaExecucao = [this] {
        QList<TEmailTarefa> l;
        for (const TEmailPendente &p : std::as_const(m_pendentes))
            l << p.Email;
        if (m_erroPendente)
            l << *m_erroPendente;
        return l;
    };
    bool certo = true, comEmails = true, comRegistro = true, reaberta = false;
    // The error mail that goes on its own once the end is written (the queue refused the
    // run's mails): its subject and causes.
    std::optional<std::pair<QString, QString>> erroAParte;
    for (;;) {
        // The end goes on a live connection: one lost meanwhile (a restart, a session that
        // the server or an administrator ended while the report was written) is opened
        // again first.
        QString causa;
        if (!conexaoPronta(&causa))
            return interrompePorPerda(causa);
        const QList<TEmailTarefa> emails = comEmails ? emailsDaExecucao() : QList<TEmailTarefa>();
        try {
            m_base.ConcluiExecucao(comRegistro ? &Log : nullptr, emails, *m_execucao);
            break;
        } catch (const Erro &e) {
            // The limit or the end signal cut the end short (a mail queue held locked by
            // someone else): nothing of it was kept, so the run did not end. It is told
            // interrupted and runs again, its mails then queued once.
            if (e.tipo() == TipoErro::Cancelado) {
                descartaPendentes();
                m_interrupcao = TInterrupcao{e.mensagem(), false};
                return false;
            }
            // The connection was lost during the end (the check finds it gone, or the
            // failure tells of it while a session answers again): once open again, the end
            // is written once (a commit whose answer was lost has written it already).
            if (!reaberta && (PareceConexaoPerdida(e.mensagem()) || !m_base.VerificaConexao().isEmpty())) {
                reaberta = true;
                if (!conexaoPronta(&causa))
                    return interrompePorPerda(causa);
                try {
                    if (!m_base.InicioPendente(*m_execucao))
                        break;
                } catch (const Erro &x) {
                    return interrompePorPerda(x.mensagem());
                }
                continue;
            }
            const auto *conclusao = dynamic_cast<const TErroConclusao *>(&e);
            const std::optional<TEtapaConclusao> etapa =
                conclusao ? std::optional<TEtapaConclusao>(conclusao->etapa()) : std::nullopt;
            if (etapa == TEtapaConclusao::Emails && comEmails && !emails.isEmpty()) {
                // The queue refused the mails: each send is told failed with the reason
                // (tree, run log, its filed attachments removed), the run ends without them,
                // and the error address hears it by a mail of its own.
                erroAParte.emplace(emailsRecusados(e, No));
                // A failed run's row: no rows, no statement of its own.
                Log.Mensagens = textoLog();
                Log.Linhas = 0;
                Log.Sql.clear();
                comEmails = false;
                certo = false;
                continue;
            }
            if (etapa == TEtapaConclusao::Assumida) {
                // Another server took the run over meanwhile: the end was rolled back whole,
                // so its report goes once, from the run there.
                GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
                mensagem(No, e.mensagem(), ImagemFalha);
                descartaPendentes();
                m_concluida = true;
                return false;
            }
            if (etapa == TEtapaConclusao::Registro && comRegistro) {
                // The run-log row refused (a trigger, a constraint): the run ends without
                // it, its report goes, and the failure is told in the tree and to the error
                // address.
                registroRecusado(e, No, erroAParte);
                comRegistro = false;
                certo = false;
                continue;
            }
            // The end could not be written: its start record stays, and the run is told
            // interrupted with this reason once the database takes it.
            fimNaoGravado(e, No);
            return false;
        }
    }
    m_pendentes.clear();
    m_erroPendente.reset();
    m_concluida = true;
    if (erroAParte && m_tarefa)
        emailErro(*m_tarefa, erroAParte->first.isEmpty() ? QStringLiteral("Erro: ") + m_tarefa->Titulo : erroAParte->first,
                  erroAParte->second, true);
    return certo;
}

std::pair<QString, QString> TExecutorTarefas::emailsRecusados(const Erro &e, int No)
{
    const QString texto = QStringLiteral("Erro ao enviar Email: ") + e.mensagem();
    for (const TEmailPendente &p : std::as_const(m_pendentes)) {
        mensagem(No, texto, ImagemFalha);
        if (m_arvore.DefineImagem)
            m_arvore.DefineImagem(p.No, ImagemFalha);
    }
    if (m_pendentes.isEmpty())
        mensagem(No, texto, ImagemFalha);
    const QString assunto = m_erroPendente          ? m_erroPendente->Assunto
                            : m_pendentes.isEmpty() ? QString()
                                                    : QStringLiteral("Erro: ") + m_pendentes.first().Mensagem;
    descartaPendentes();
    m_causasErro << texto;
    return {assunto, m_causasErro.join(QStringLiteral("\r\n"))};
}

void TExecutorTarefas::registroRecusado(const Erro &e, int No, std::optional<std::pair<QString, QString>> &erroAParte)
{
    const QString texto =
        QStringLiteral("Erro ao gravar o registro da execução no banco de dados: ") + e.mensagem();
    mensagem(No, texto, ImagemFalha);
    if (erroAParte)
        erroAParte->second += QStringLiteral("\r\n") + texto;
    else if (m_tarefa)
        emailErro(*m_tarefa, QStringLiteral("Erro: ") + m_tarefa->Titulo, texto);
}

void TExecutorTarefas::fimNaoGravado(const Erro &e, int No)
{
    const QString texto = QStringLiteral("O fim da execução não pôde ser gravado no banco de dados: ") +
                          e.mensagem();
    mensagem(No, texto, ImagemFalha);
    descartaPendentes();
    if (Pendentes) {
        Pendentes->Motivos.insert(TextoProcessoExecucao(*m_execucao), TInterrupcao{texto, true});
        Pendentes->Novas = true;
    }
}
