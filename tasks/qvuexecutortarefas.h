#pragma once
// The unattended task runner of the server edition (TimerServerTimer / InicializaServer),
// as logic: a pass over the due tasks in DATHOR order, the actions of each task carried
// out through TAcoesExecucao, the run tree through TArvoreExecucao, the database through
// TBaseTarefas. No dialog can appear: a task that fails is marked failed, its next run is
// stored, and the following tasks run.
//
// Before a task runs, its next run is stored with a claim (the update only applies while
// the task is still active and due), so two servers over one database never run a task
// twice: the one whose update changed no row leaves the task alone.
#include "core/qvulogconsulta.h"
#include "tasks/qvuacoestarefa.h"
#include "tasks/qvuenviaemail.h"

#include <QSet>
#include <QSqlDatabase>
#include <functional>
#include <vector>

// Where the runner reads and writes its tasks.
class TBaseTarefas
{
public:
    virtual ~TBaseTarefas();
    // The active tasks (FLGEST 0) with their owner's data, ordered by DATHOR.
    virtual std::vector<TDadosAgenda> LeAgenda() = 0;
    // Stores the next run while the task is still active and due at Agora; true when this
    // runner took the task. Raises ombrix::Erro on a database failure.
    virtual bool ReservaTarefa(const TDadosAgenda &Tarefa, const TProximaExecucao &Proxima,
                               const TMomentoTarefa &Agora) = 0;
    // Suspends a task whose settings give no next run (FLGEST = 1).
    virtual void SuspendeTarefa(const TDadosAgenda &Tarefa) = 0;
    // The run log (OX_HND) of a task run; raises on failure.
    virtual void GravaLogExecucao(const TLogConsulta &Log) = 0;
    // Queues an e-mail; false when it was lost (reported by the base).
    virtual bool EnfileiraEmail(const TEmailTarefa &Email) = 0;
};

// The tasks of the company database: the agenda statement of the data module, the next
// run update, the run log and the mail queue of this folder.
class TBaseTarefasSQL : public TBaseTarefas
{
public:
    TBaseTarefasSQL(QSqlDatabase Conexao, const TContextoSessao &Contexto);
    std::vector<TDadosAgenda> LeAgenda() override;
    bool ReservaTarefa(const TDadosAgenda &Tarefa, const TProximaExecucao &Proxima,
                       const TMomentoTarefa &Agora) override;
    void SuspendeTarefa(const TDadosAgenda &Tarefa) override;
    void GravaLogExecucao(const TLogConsulta &Log) override;
    bool EnfileiraEmail(const TEmailTarefa &Email) override;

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

    // One timer pass; answers the number of tasks run.
    int ExecutaPassagem();
    // One task (its node already in the tree); true when every action succeeded.
    bool InicializaServer(const TDadosAgenda &Tarefa, int No);

private:
    bool fechando() const { return Fechando && Fechando(); }
    bool executaTarefa(const TDadosAgenda &Tarefa, const TMomentoTarefa &Agora, QSet<QString> &DeLado);
    int mensagem(int No, const QString &Texto, int Imagem);
    void emailErro(const TDadosAgenda &Tarefa, const TTarefa &Acao, const QString &Erro);
    void salveArquivosEmail(const TTarefa &Acao, const QString &Link, const QStringList &Gerados,
                            const QStringList &Visoes, int Indice, QStringList &Anexos);

    TBaseTarefas &m_base;
    TAcoesExecucao m_acoes;
    TArvoreExecucao m_arvore;
    QStringList m_mensagens;
};
