#pragma once
// The unattended task runner of the server edition (TimerServerTimer / InicializaServer),
// as logic: a pass over the due tasks in DATHOR order, the actions of each task carried
// out through TAcoesExecucao, the run tree through TArvoreExecucao, the database through
// TBaseTarefas. No dialog can appear: a task that fails is marked failed, its next run is
// stored, and the following tasks run.
//
// A due task is claimed before it runs: its next run is stored only while its DATHOR is
// still the due moment read (and it is active), together with a start record in the run
// log, in one transaction. Of two servers on one database exactly one claims it; the other
// changes no row and leaves the task alone. A run either ends (its run-log row written and
// its start record removed in one transaction) or is told interrupted: at once when the
// program closes during it, or at the next start from the start record a crash or a kill
// left (VerificaInterrompidas). An interrupted run gives its claim back (DATHOR returns to
// the due moment while nobody changed it since), so the task runs again. A run of another
// computer whose start record stopped giving its sign of life (tasks/qvusinalvida.h) is
// told the same way by any server of the database.
//
// The database connection may be lost during a run (a restart, a session that the server or
// an administrator ended): each action, the filing of attachments and the run's end find
// it answering or open it again first, so the end is written once. A run whose step the
// loss of any of its sessions cut (the main connection, or only the query's own or the
// filing's while the main one answers) is told interrupted with that cause and runs
// again; a run whose end cannot
// be written (the database away) keeps its start record and its cause, and is told when
// the connection is back. A claim that fails leaves its task aside, not the pass.
#include "tasks/qvubasetarefas.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

// Why a run that this program began never ended, kept until the run is told (the database
// may be away meanwhile): the text of the run log, and whether the task's error address
// hears of it (not when the mail queue itself held the run's end).
struct TInterrupcao {
    QString Motivo;
    bool Email = true;
};
// The runs of this program told interrupted later, by their start record's process text
// (TextoProcessoExecucao), and how often each task ("CODFIL|SEQUEN") lost its connection
// in a row.
struct TInterrupcoesPendentes {
    QHash<QString, TInterrupcao> Motivos;
    QHash<QString, int> PerdasSeguidas;
    bool Novas = false; // one was kept since the runs were last checked
};

// What the runner asks of the workstation. Every member may be left empty: an action that
// needs it then fails with "<what> não está disponível." in the run tree and the log, and
// the task goes on with its next action.
struct TAcoesExecucao {
    // The title of a saved format (its header), Padrao when it has none.
    std::function<QString(const QString &Formato, const QString &Padrao)> TituloFormato;
    // Why the saved format cannot be read (a truncated file, a character that XML does not
    // allow); empty when it can. Such a task ends before any action, as a missing one does.
    std::function<QString(const QString &Formato)> VerificaFormato;
    // Opens the saved format and runs it (the wizard's two "Next" presses).
    std::function<bool(const QString &Formato, QString *Erro)> AbreFormato;
    // What the run that AbreFormato just made warns of though it ran (the calculated columns
    // that failed on some records, their cells empty), already shown in the run tree;
    // empty when nothing. The runner puts it in the log, the run log and a mail to the
    // task's error address.
    std::function<QString()> AvisoFormato;
    // Brings the executed analysis to the page of an action.
    std::function<bool(TTipoPaginaTarefa Pagina, QString *Erro)> IrParaPagina;
    // The saved views of the cube that can be written (dimensions placed); the cube actions
    // make one pass per view.
    std::function<QStringList()> VisoesCubo;
    // Restores cube view Indice before a cube report is written.
    std::function<bool(int Indice, QString *Erro)> RestauraVisao;
    // Writes the page in front as Arquivo + "." + Extensao (GravaFormato); Gerados gets the
    // files a document engine wrote (pages of an image export), empty for one file.
    std::function<bool(const QString &Arquivo, const QString &Extensao, QStringList *Gerados, QString *Erro)> Salva;
    // Prints the report in front.
    std::function<bool(const QString &Impressora, int Copias, QString *Erro)> Imprime;
    // The customer-service export of the result.
    std::function<bool(QString *Erro)> ExportaSAC;
    // Files an e-mail attachment in the public folder (server file archive, "Emails",
    // dated folders, compressed) and answers its stored relative path; raises ombrix::Erro.
    std::function<QString(const QString &Arquivo)> ArquivaAnexo;
    // Removes a filed attachment (its stored relative path) whose mail was not queued.
    std::function<void(const QString &Guardado)> RemoveAnexo;
    // The query log of the run just made; empty, or a record without its end time: a record
    // with the task's format name, ended now.
    std::function<TLogConsulta()> LogConsulta;
};

// The run tree ("Tarefas Executadas") and the gauge.
struct TArvoreExecucao {
    // A top-level task node (image 28); answers its handle.
    std::function<int(const QString &Texto)> IncluiTarefa;
    // A message under a task node with an image (-1 none); answers its handle.
    std::function<int(int Tarefa, const QString &Texto, int Imagem)> IncluiMensagem;
    std::function<void(int No, int Imagem)> DefineImagem;
    // Replaces a node's text (an action that named its files before writing them).
    std::function<void(int No, const QString &Texto)> DefineTexto;
    // The gauge in percent; -1 hides it.
    std::function<void(int Percentual)> Progresso;
};

class TExecutorTarefas
{
public:
    TExecutorTarefas(TBaseTarefas &Base, TAcoesExecucao Acoes, TArvoreExecucao Arvore);

    QString PastaTemporaria;          // where the files for e-mail are written
    QString PastaFormatosServidor;    // the server's format folder (customer-service export)
    std::function<bool()> Fechando;   // the main form is closing: the run ends at once
    std::function<void()> AntesDaTarefa; // shows the window when a task starts
    // A task whose claim failed (refused by the database, its row held past the limit, a
    // row that another transaction changed at every try) is left aside for this pass and
    // told here ("CODFIL|SEQUEN", the message naming it), which logs it (none: the runner
    // logs it); the pass goes on with the other due tasks.
    std::function<void(const QString &Chave, const QString &Texto)> FalhaReserva;
    // A run that failed or was told interrupted, once per run: its task's title and the
    // cause (the run's first failure, or the text of the interruption).
    std::function<void(const QString &Titulo, const QString &Causa, bool Interrompida)> ExecucaoComFalha;
    // The runs of this program that are still to be told interrupted, kept from pass to
    // pass (none: each is told at once or left to the next start).
    TInterrupcoesPendentes *Pendentes = nullptr;
    // A task whose runs lost the connection this many times in a row fails instead of
    // running again.
    static constexpr int PerdasMaximas = 3;
    // Seconds without a sign of life after which a run of another computer (or user) is
    // taken over (TEMPO_EXECUCAO_ABANDONADA).
    int TempoAbandonada = TempoExecucaoAbandonadaPadrao;

    // One timer pass; answers the number of tasks run. A database failure that reading the
    // agenda, a start record or a next run meets ends the pass (ombrix::Erro).
    int ExecutaPassagem();
    // One task (its node already in the tree); true when every action succeeded. Every run
    // leaves its row in the run log: the query's record when it succeeded, a row of the
    // failure (no rows, the messages of the run tree) when it did not.
    bool InicializaServer(const TDadosAgenda &Tarefa, int No);
    // At start-up, before any run: each run that began and never ended is told in the log,
    // the run tree and the run log, and to the task's error address; its start record goes.
    // So is a run of another computer (or user) of a task of the agenda that gave no sign
    // of life for TempoAbandonada seconds. Answers how many there were; raises ombrix::Erro
    // when the database fails.
    int VerificaInterrompidas();
    // Tasks of the passes so far that failed (an action, the missing analysis, settings).
    int Falhas() const { return m_falhas; }
    // The tasks this executor ran, by "CODFIL|SEQUEN": true when the task's last run failed.
    const QHash<QString, bool> &UltimasExecucoes() const { return m_ultimas; }
    // The tasks this executor claimed, by "CODFIL|SEQUEN".
    const QSet<QString> &Reservadas() const { return m_reservadas; }

private:
    bool fechando() const { return Fechando && Fechando(); }
    bool executaTarefa(const TDadosAgenda &Tarefa, const TMomentoTarefa &Agora, QSet<QString> &DeLado);
    // The steps of a task's turn in the pass: a task whose settings give no next run told as
    // suspended; a claim that failed (raises ombrix::Erro when the database is away); and the
    // run's end told as interrupted, or its failure, when it did not end as it should.
    void informaSuspensa(const TDadosAgenda &Tarefa, const QString &Erro);
    void reservaFalhou(const TDadosAgenda &Tarefa, const ombrix::Erro &Causa);
    void informaFimExecucao(const TExecucaoTarefa &Execucao, const TDadosAgenda &Tarefa, int No, bool Certo);
    int mensagem(int No, const QString &Texto, int Imagem);
    // Why the task's analysis (formato) cannot run: not found, or unreadable; empty when it can.
    QString formatoInvalido(const TDadosAgenda &Tarefa, const QString &Formato) const;
    // What the actions of a run pass on from one to the next: the analysis open, and the
    // files for the next e-mail.
    struct TEstadoAcoes {
        QString Aberto;
        QStringList Anexos;
        // The file for the e-mail was not made, or was made but could not be filed or copied.
        bool FalhouSalvarEmail = false, FalhouAnexar = false, CuboSemDimensoes = false;
        // The attachments in hand were filed in the public folder (not copies under a link).
        bool AnexosArquivados = false;
    };
    // Action I of a run (its node NoAcao): its failure in Erro, the files it wrote in
    // Escritos; Avisado when the error address already heard of its failure. The saves (one
    // per cube view) and the send are steps of their own.
    void executaAcao(const TDadosAgenda &Tarefa, const std::vector<TTarefa> &Acoes, size_t I, int NoAcao,
                     TEstadoAcoes &Estado, QString &Erro, QStringList &Escritos, bool &Avisado);
    void salvaAcao(const std::vector<TTarefa> &Acoes, size_t I, TEstadoAcoes &Estado, QString &Erro,
                   QStringList &Escritos, const std::function<bool(TTipoPaginaTarefa)> &IrPara);
    void enviaEmailAcao(const TTarefa &Acao, int NoAcao, TEstadoAcoes &Estado, QString &Erro, bool &Avisado);
    // The task ends before any action (its analysis missing or unreadable, no output): the
    // failure in the tree and to the error address.
    bool falhaTarefa(const TDadosAgenda &Tarefa, int No, const QString &Texto);
    // The run log's row of a run (with the run's mails when it was claimed); false when it
    // could not be written or its mails not queued (said under No).
    bool gravaLog(TLogConsulta Log, int No);
    // The end of the claimed run in progress (its row, its mails, its start record gone), on
    // a live connection; false when something of it failed (said under No) or it could not
    // be written (the run is then interrupted).
    bool concluiExecucao(TLogConsulta Log, int No);
    // The steps of an end that the database refused in part. The queue refused the run's
    // mails (Causa): each send told failed under No, they go; answers the subject and the
    // causes of the error mail that goes on its own. The run-log row refused: told under
    // No, and to the error address (by ErroAParte when it goes on its own). The end not
    // written at all: told under No, kept in Pendentes to be told interrupted.
    std::pair<QString, QString> emailsRecusados(const ombrix::Erro &Causa, int No);
    void registroRecusado(const ombrix::Erro &Causa, int No, std::optional<std::pair<QString, QString>> &ErroAParte);
    void fimNaoGravado(const ombrix::Erro &Causa, int No);
    // Removes filed attachments whose mail was not queued (failures go to the log).
    void removeAnexos(const QStringList &Anexos);
    // A run that ended before its end: told in the tree (under No, or a node of its own),
    // the run log and (Interrupcao.Email) to the task's error address, when its task is
    // known; its start record goes and its claim is given back. False when another program
    // told it first. Raises ombrix::Erro when the database fails.
    bool informaInterrompida(const TExecucaoTarefa &Execucao, const TDadosAgenda *Tarefa, int No,
                             const TInterrupcao &Interrupcao = {});
    // The connection answers now, or was opened again (the loss and the return logged);
    // else false with the reason in *Causa.
    bool conexaoPronta(QString *Causa);
    // The run in progress lost its connection (Causa): it ends here, told interrupted, and
    // runs again; its filed attachments go.
    bool interrompePorPerda(const QString &Causa);
    void descartaPendentes();
    // An error mail to the task's error address (when it has one): the subject and the
    // cause. In a claimed run the failures make one mail, queued with the run's end (the
    // first failure's subject, each cause once); Agora: queued at once.
    void emailErro(const TDadosAgenda &Tarefa, const QString &Assunto, const QString &Causa, bool Agora = false);
    void salveArquivosEmail(const TTarefa &Acao, const QString &Link, const QStringList &Gerados,
                            const QStringList &Visoes, int Indice, QStringList &Anexos);

    QHash<QString, bool> m_ultimas;
    QSet<QString> m_reservadas;
    TBaseTarefas &m_base;
    TAcoesExecucao m_acoes;
    TArvoreExecucao m_arvore;
    QStringList m_mensagens;
    QString m_primeiraFalha; // the first failure told of the run in progress
    QString m_textoTarefa; // the task's node in the tree, the first line of its run log
    // The run in progress (its end goes with its run-log row), and whether it ended.
    const TExecucaoTarefa *m_execucao = nullptr;
    const TDadosAgenda *m_tarefa = nullptr;
    bool m_concluida = false;
    // The e-mails of the run in progress, queued with its run-log row at its end: a run cut
    // short before has sent none, so running it again mails once.
    struct TEmailPendente {
        TEmailTarefa Email;
        int No = -1;             // the send action's node
        QString Mensagem;        // the send action's text (the error mail's subject)
    };
    QList<TEmailPendente> m_pendentes;
    // The run's error mail, queued with its end; and the causes it holds.
    std::optional<TEmailTarefa> m_erroPendente;
    QStringList m_causasErro;
    // Why the run in progress did not end (the database cut its end short, its connection
    // was lost): it is told interrupted and runs again.
    std::optional<TInterrupcao> m_interrupcao;
    int m_falhas = 0;
};
