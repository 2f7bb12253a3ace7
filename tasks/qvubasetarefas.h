#pragma once
// Where the task runner reads and writes its tasks (TBaseTarefas), and the company
// database's (TBaseTarefasSQL): the agenda, the claims and their start records in the run
// log, a run's end, the sign of life of a run in progress and the texts of a start record.
// See tasks/qvuexecutortarefas.h for the runner.
#include "core/qvulogconsulta.h"
#include "tasks/qvuacoestarefa.h"
#include "tasks/qvuenviaemail.h"
#include "tasks/qvusinalvida.h"

#include "platform/erro.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <functional>
#include <memory>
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
