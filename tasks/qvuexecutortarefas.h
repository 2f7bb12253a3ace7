#pragma once
// The unattended task runner of the server edition (TimerServerTimer / InicializaServer),
// as logic: a pass over the due tasks in DATHOR order, the actions of each task carried
// out through TAcoesExecucao, the run tree through TArvoreExecucao, the database through
// TBaseTarefas. No dialog can appear: a task that fails is marked failed, its next run is
// stored, and the following tasks run.
//
// A run is recorded in the run log before it works (a start record) and its next run is
// stored after it, so a run that a crash or a kill cut short is run again when the program
// is back, and the start record it left tells so (VerificaInterrompidas). The next run is
// stored only while the task is still active and due, so a change that the editor made
// during the run is kept.
#include "core/qvulogconsulta.h"
#include "tasks/qvuacoestarefa.h"
#include "tasks/qvuenviaemail.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <functional>
#include <vector>

// A task run as its start record holds it.
struct TExecucaoTarefa {
    QDateTime Inicio;
    QString Nome;   // the format's file name (NOMCON of the run log)
    QString Titulo; // TITTAR
    QString CodFil;
    QVariant Sequen;
    qint64 Processo = 0; // the program that ran it (its process id on the computer)
};

// The text of a start record ("Execução iniciada da tarefa <title> (<CODFIL>/<SEQUEN>)"),
// and the task read back from it (false for any other text).
QString TextoInicioExecucao(const TExecucaoTarefa &Execucao);
bool LeTextoInicioExecucao(const QString &Texto, TExecucaoTarefa *Execucao);
// What the run log, the run tree and the error mail say of a run that never ended.
QString TextoExecucaoInterrompida(const TExecucaoTarefa &Execucao);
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
    // Suspends a task whose settings give no next run (FLGEST = 1).
    virtual void SuspendeTarefa(const TDadosAgenda &Tarefa) = 0;
    // The run log (OX_HND) of a task run; raises on failure.
    virtual void GravaLogExecucao(const TLogConsulta &Log) = 0;
    // Queues an e-mail; false when it was lost (reported by the base).
    virtual bool EnfileiraEmail(const TEmailTarefa &Email) = 0;
};

// The tasks of the company database: the agenda statement of the data module, the next
// run update, the run log and the mail queue of this folder. The start records are run-log
// rows (OX_HND) with QTDLIN -1 of this computer and logged user, their SQLTXT naming the
// process ("PID <n>"); a record whose process still runs belongs to another instance and
// is left alone.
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
    void SuspendeTarefa(const TDadosAgenda &Tarefa) override;
    // Fills the user part of the record when it is empty (the identity below).
    void GravaLogExecucao(const TLogConsulta &Log) override;
    bool EnfileiraEmail(const TEmailTarefa &Email) override;

    // Whose runs these are: the computer's name and the logged user (branch and code).
    QString Computador, FilialUsuario, CodigoUsuario;
    // Whether a process of this computer still runs (default: asks the system).
    std::function<bool(qint64 Processo)> ProcessoAtivo;

private:
    QSqlDatabase m_conexao;
    const TContextoSessao &m_contexto;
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

    // One timer pass; answers the number of tasks run. A database failure that reading the
    // agenda, a start record or a next run meets ends the pass (ombrix::Erro).
    int ExecutaPassagem();
    // One task (its node already in the tree); true when every action succeeded. Every run
    // leaves its row in the run log: the query's record when it succeeded, a row of the
    // failure (no rows, the messages of the run tree) when it did not.
    bool InicializaServer(const TDadosAgenda &Tarefa, int No);
    // At start-up, before any run: each run that began and never ended is told in the log,
    // the run tree and the run log, and to the task's error address; its start record goes.
    // Answers how many there were; raises ombrix::Erro when the database fails.
    int VerificaInterrompidas();
    // Tasks of the passes so far that failed (an action, the missing analysis, settings).
    int Falhas() const { return m_falhas; }
    // The tasks this executor ran, by "CODFIL|SEQUEN": true when the task's last run failed.
    const QHash<QString, bool> &UltimasExecucoes() const { return m_ultimas; }

private:
    bool fechando() const { return Fechando && Fechando(); }
    bool executaTarefa(const TDadosAgenda &Tarefa, const TMomentoTarefa &Agora, QSet<QString> &DeLado);
    int mensagem(int No, const QString &Texto, int Imagem);
    // The task ends before any action (its analysis missing or unreadable, no output): the
    // failure in the tree and to the error address.
    bool falhaTarefa(const TDadosAgenda &Tarefa, int No, const QString &Texto);
    // The run log's row of a run; false when it could not be written (said under No).
    bool gravaLog(TLogConsulta Log, int No);
    // A run that ended before its end: told in the tree (under No, or a node of its own),
    // the run log and to the task's error address (when its task is known); its start
    // record goes. Raises ombrix::Erro when the database fails.
    void informaInterrompida(const TExecucaoTarefa &Execucao, const TDadosAgenda *Tarefa, int No);
    // An error mail to the task's error address (when it has one): the subject and the cause.
    void emailErro(const TDadosAgenda &Tarefa, const QString &Assunto, const QString &Causa);
    void salveArquivosEmail(const TTarefa &Acao, const QString &Link, const QStringList &Gerados,
                            const QStringList &Visoes, int Indice, QStringList &Anexos);

    QHash<QString, bool> m_ultimas;
    TBaseTarefas &m_base;
    TAcoesExecucao m_acoes;
    TArvoreExecucao m_arvore;
    QStringList m_mensagens;
    QString m_textoTarefa; // the task's node in the tree, the first line of its run log
    int m_falhas = 0;
};
