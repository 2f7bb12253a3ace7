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
#include "core/qvulogconsulta.h"
#include "tasks/qvuacoestarefa.h"
#include "tasks/qvuenviaemail.h"
#include "tasks/qvusinalvida.h"

#include "platform/erro.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;

// A task run as its start record holds it.
struct TExecucaoTarefa {
    QDateTime Inicio;
    QString Nome;   // the format's file name (NOMCON of the run log)
    QString Titulo; // TITTAR
    QString CodFil;
    QVariant Sequen;
    qint64 Processo = 0; // the program that ran it (its process id on the computer)
    // That process told from a later one with the same id (IdentidadeProcesso); empty in
    // the record of an older program.
    QString Instancia;
    // The claim: the due moment read and the next run stored for it (invalid: unknown, a
    // start record of an older program).
    TMomentoTarefa Devida, Proxima;
    bool Suspensa = false; // the claim also suspended the task (its end date passed)
    // The record of another computer or user: whose it is (empty: this program's own).
    QString Computador, FilialUsuario, CodigoUsuario;
    // Its last sign of life (see tasks/qvusinalvida.h); invalid in a record without one.
    QDateTime Sinal;
};

// What a start record keeps in SQLTXT ("PID <n>", the instance, then the claim), and read
// back (false for another text).
QString TextoProcessoExecucao(const TExecucaoTarefa &Execucao);
bool LeTextoProcessoExecucao(const QString &Texto, TExecucaoTarefa *Execucao);
// What tells a process of this computer from any other that had or will have its id: the
// system's boot and the process's start in it; empty when the process does not run.
QString IdentidadeProcesso(qint64 Processo);
// Whether the run of a start record may still be in progress in another program: its
// process runs, and it is that very process (its identity when the record has one; else a
// process of this program's name).
bool ExecucaoEmOutroProcesso(const TExecucaoTarefa &Execucao);

// The text of a start record ("Execução iniciada da tarefa <title> (<CODFIL>/<SEQUEN>)"),
// and the task read back from it (false for any other text).
QString TextoInicioExecucao(const TExecucaoTarefa &Execucao);
bool LeTextoInicioExecucao(const QString &Texto, TExecucaoTarefa *Execucao);
// What the run log, the run tree and the error mail say of a run that never ended: the
// program ended during it, or (Motivo) the database cut its end short; it runs again.
QString TextoExecucaoInterrompida(const TExecucaoTarefa &Execucao, const QString &Motivo = {});
// Why a run of another computer is told interrupted: its program gave no sign of life since
// Execucao.Sinal.
QString TextoExecucaoAbandonada(const TExecucaoTarefa &Execucao);
// A date-time column as the text "yyyy-MM-dd hh:mm:ss" of its stored parts (no local
// time on the way); empty for an unknown dialect.
QString TextoMomentoColuna(TCodigoDialeto Dialeto, const QString &Coluna);
// Whether a refused statement means that another session changed the row first (a
// concurrent update, a deadlock): the claim of a task that another server has.
bool RecusaPorConcorrencia(TCodigoDialeto Dialeto, const QSqlError &Erro);

// The step of a run's end that the database refused (ConcluiExecucao): the run's e-mails,
// its run-log row, or the removal of its start record; or (Assumida) the start record was
// gone: another server found the run's sign of life too old, told it interrupted and gave
// its claim back, so nothing of this end is kept (the task runs again there, its report
// queued once).
enum class TEtapaConclusao { Emails, Registro, Inicio, Assumida };
class TErroConclusao : public ombrix::Erro
{
public:
    TErroConclusao(const ombrix::Erro &Causa, TEtapaConclusao Etapa)
        : ombrix::Erro(Causa.mensagem(), Causa.tipo()), m_etapa(Etapa)
    {
    }
    TEtapaConclusao etapa() const { return m_etapa; }

private:
    TEtapaConclusao m_etapa;
};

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
// The number of result rows that marks a start record in the run log (OX_HND.QTDLIN).
inline constexpr int LinhasInicioExecucao = -1;

// Where the runner reads and writes its tasks.
class TBaseTarefas
{
public:
    virtual ~TBaseTarefas();
    // The active tasks (FLGEST 0) with their owner's data, ordered by DATHOR.
    virtual std::vector<TDadosAgenda> LeAgenda() = 0;
    // Stores the next run after a run, while the task is still active and due at Agora;
    // false when the row changed meanwhile (the editor moved or suspended it). Raises
    // ombrix::Erro on a database failure.
    virtual bool GravaProximaExecucao(const TDadosAgenda &Tarefa, const TProximaExecucao &Proxima,
                                      const TMomentoTarefa &Agora) = 0;
    // The start record of a run, written before the run works; raises on failure.
    virtual void RegistraInicio(const TExecucaoTarefa &Execucao) = 0;
    // The run ended (or was told interrupted): the start records of its process go; raises
    // on failure.
    virtual void RegistraFim(const TExecucaoTarefa &Execucao) = 0;
    // The start records of this server's runs that never ended (their program is gone).
    virtual std::vector<TExecucaoTarefa> LeInterrompidas() = 0;
    // The start records of the runs of other computers (or users) that give a sign of life,
    // whatever its age (their Sinal and whose they are filled); by default none.
    virtual std::vector<TExecucaoTarefa> LeExecucoesAlheias();
    // The start record of the claimed run is kept alive from IniciaSinalVida to
    // EncerraSinalVida; by default it is not.
    virtual void IniciaSinalVida(const TExecucaoTarefa &Execucao);
    virtual void EncerraSinalVida();
    // Suspends a task whose settings give no next run (FLGEST = 1) while it is still active
    // and due at the moment read; false when the row was not that one any more (another
    // server suspended it first).
    virtual bool SuspendeTarefa(const TDadosAgenda &Tarefa) = 0;
    // The run log (OX_HND) of a task run; raises on failure.
    virtual void GravaLogExecucao(const TLogConsulta &Log) = 0;
    // Queues an e-mail; false when it was lost (reported by the base), Motivo then says why.
    virtual bool EnfileiraEmail(const TEmailTarefa &Email, QString *Motivo) = 0;
    // The connection, asked before a step that needs it or after a failure: empty while it
    // answers, else why it does not. By default it always answers.
    virtual QString VerificaConexao();
    // Opens the connection again after a loss (under the limit and the end signal); false
    // with the reason in *Erro. By default it cannot.
    virtual bool ReabreConexao(QString *Erro);
    // Whether the start record of a run is still there (its end not written); by default
    // it is.
    virtual bool InicioPendente(const TExecucaoTarefa &Execucao);

    // Claims a due task for its run: its next run is stored only while it is still active
    // and its DATHOR is still Execucao.Devida, and the start record is written with it.
    // False when the row was not the one read (another server claimed it, the editor
    // changed it). Raises ombrix::Erro on a database failure, a refusal of the database
    // (a trigger, a right, a constraint) included; Cancelado when the limit or the end
    // signal cut its wait. By default the two steps above one after the other.
    virtual bool ReservaTarefa(const TDadosAgenda &Tarefa, const TProximaExecucao &Proxima,
                               const TExecucaoTarefa &Execucao);
    // The end of a run: the e-mails it made, its run-log row (none when Log is null) and
    // the removal of its start record, together: all are kept or none (TErroConclusao
    // naming the step refused, or ombrix::Erro, with the reason; Cancelado when the limit
    // or the end signal cut a wait, a locked mail queue say). By default one after the
    // other, a mail the queue refuses raising.
    virtual void ConcluiExecucao(const TLogConsulta *Log, const QList<TEmailTarefa> &Emails,
                                 const TExecucaoTarefa &Execucao);
    // A run cut short: its row in the run log, its claim given back, its start record gone,
    // together. False, with nothing written, when its start record was gone already
    // (another program told it first).
    virtual bool RegistraInterrompida(const TLogConsulta &Log, const TExecucaoTarefa &Execucao);
};

// The tasks of the company database: the agenda statement of the data module, the next
// run update, the run log and the mail queue of this folder. The start records are run-log
// rows (OX_HND) with QTDLIN -1 of this computer and logged user, their SQLTXT naming the
// process ("PID <n>" and its identity); a record whose very process still runs belongs to
// another instance and is left alone (a process that took its id later does not count).
class TBaseTarefasSQL : public TBaseTarefas
{
public:
    TBaseTarefasSQL(QSqlDatabase Conexao, const TContextoSessao &Contexto);
    std::vector<TDadosAgenda> LeAgenda() override;
    bool GravaProximaExecucao(const TDadosAgenda &Tarefa, const TProximaExecucao &Proxima,
                              const TMomentoTarefa &Agora) override;
    void RegistraInicio(const TExecucaoTarefa &Execucao) override;
    void RegistraFim(const TExecucaoTarefa &Execucao) override;
    std::vector<TExecucaoTarefa> LeInterrompidas() override;
    // Those of other computers or users whose start record has a sign (QTDMIN below 0).
    std::vector<TExecucaoTarefa> LeExecucoesAlheias() override;
    // A thread with a connection of its own refreshes the sign every IntervaloSinal seconds.
    void IniciaSinalVida(const TExecucaoTarefa &Execucao) override;
    void EncerraSinalVida() override;
    bool SuspendeTarefa(const TDadosAgenda &Tarefa) override;
    // Fills the user part of the record when it is empty (the identity below).
    void GravaLogExecucao(const TLogConsulta &Log) override;
    bool EnfileiraEmail(const TEmailTarefa &Email, QString *Motivo) override;
    // Through Verifica and Reabre (the session's; none: the defaults).
    QString VerificaConexao() override;
    bool ReabreConexao(QString *Erro) override;
    bool InicioPendente(const TExecucaoTarefa &Execucao) override;
    // One transaction each. A claim that the server refuses because another transaction
    // changed the row meanwhile (a snapshot's update conflict, a deadlock) reads the row
    // again: false when another claim moved it, else it is tried again; the third such
    // refusal in a row raises ombrix::Erro.
    bool ReservaTarefa(const TDadosAgenda &Tarefa, const TProximaExecucao &Proxima,
                       const TExecucaoTarefa &Execucao) override;
    void ConcluiExecucao(const TLogConsulta *Log, const QList<TEmailTarefa> &Emails,
                         const TExecucaoTarefa &Execucao) override;
    // The start record goes first: of two programs that find a run interrupted, one tells it.
    bool RegistraInterrompida(const TLogConsulta &Log, const TExecucaoTarefa &Execucao) override;

    // Whose runs these are: the computer's name and the logged user (branch and code).
    QString Computador, FilialUsuario, CodigoUsuario;
    // Seconds between two signs of life of a run (IntervaloSinalVida).
    int IntervaloSinal = 30;
    // Whether the run of a start record of this computer is still in progress in another
    // program (default: ExecucaoEmOutroProcesso).
    std::function<bool(const TExecucaoTarefa &Execucao)> ProcessoAtivo;
    // Why the connection does not answer (empty while it does), and its reopening (the
    // login's session: one connection for the runner, its copies included).
    std::function<QString()> Verifica;
    std::function<bool(QString *Erro)> Reabre;

private:
    // The statements of the steps above, run inside the caller's transaction.
    void insereLog(const TLogConsulta &Log);
    // The rows removed (on Consulta, whose error the caller reads).
    int removeInicio(const TExecucaoTarefa &Execucao);
    int removeInicio(const TExecucaoTarefa &Execucao, QSqlQuery &Consulta);
    // The start records of this program's computer and user, or (Alheios) those of the
    // others that have a sign of life.
    std::vector<TExecucaoTarefa> leInicios(bool Alheios);

    QSqlDatabase m_conexao;
    const TContextoSessao &m_contexto;
    std::unique_ptr<TSinalVidaExecucao> m_sinal;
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
    int mensagem(int No, const QString &Texto, int Imagem);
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
