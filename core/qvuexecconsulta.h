#pragma once
// The asynchronous query runner: TExecutorConsulta opens a result dataset through a worker
// thread and reports the end by signal. It shows nothing and never waits in an event loop
// of its own: the caller starts it and goes on in the finished/failed slot. Wait forms and
// Cancel buttons (core/qvfthred.h) only observe a runner.
//
// How it works:
//  - Qt binds a connection to the thread that opened it, so the worker never touches the
//    caller's connection: it clones its parameters and opens a connection of its own
//    through the session family's one opening (core/qvuesperabanco.h: the dialect's
//    session statements, the caller's extra set-up, its session id marked), runs the
//    statement and fetches every row into a dataset of its own. When it ends, the runner
//    (on the thread that started it) moves those rows into the target dataset and opens it
//    there, so the dataset's after-open handler runs once, on that thread; without a target
//    the worker's dataset itself is handed over in the result. The caller's connection
//    stays usable all the time; the worker's connection is dropped when it ends.
//  - The worker's statement is a watched wait without a limit (TEsperaBanco::SoSinal).
//    cancel() cuts it (TEsperaBanco::Interrompa) and returns at once: the watcher stops
//    exactly the worker's statement on a thread of its own, by the session id read when
//    the worker connected, through a second connection: Oracle "ALTER SYSTEM KILL SESSION"
//    (SERIAL# read from V$SESSION for that SID) and SQL Server "KILL" with the
//    kill-session account; PostgreSQL pg_cancel_backend(pid) and MariaDB/MySQL
//    "KILL QUERY id" with the session's own account (a user may stop its own statements;
//    a kill-session account named in the request is used instead). The blocked statement
//    then ends, and the query comes back as a TipoErro::Cancelado error with the text "A
//    consulta ao banco de dados foi cancelada!", also when the server let the statement
//    end with rows (MariaDB's interrupted SLEEP). Only a cancel that really reached the
//    server (or found it out of reach: the worker's connection is then shut down) is
//    reported so; any other error comes back as the server's message (TipoErro::Banco).
//    Asking the user first is the UI's business, not the runner's.
//  - A cancel that the server refuses (kill account refused, session not found, kill
//    refused) is logged and told to the session's message sink as a warning, and the
//    query goes on.
//  - Oracle, SQL Server, PostgreSQL and MariaDB/MySQL offer Cancel; Firebird does not.
//    TModoCancelamento::Nenhum runs a query without Cancel (the user turned it off).
//  - PostgreSQL, MariaDB/MySQL and Firebird stop the statement that runs, not the session:
//    a cancel that reaches the session between two steps of the fetch stops nothing. The
//    watcher's one retry policy sends it again while the statement still runs, and at
//    last shuts the worker's connection down; never after the worker's statement ended.
//  - encerra() is the program's end (SIGTERM, Ctrl+C while a task runs): the statement is
//    stopped wherever the server allows it, Firebird included (its monitoring table:
//    DELETE FROM MON$STATEMENTS of the worker's attachment), and also when the user turned
//    Cancel off: a statement left waiting on the server would hold its locks and its
//    session after the program is gone. The end signal cuts the worker's wait by itself: a
//    server that stopped answering, even to the stop, has the worker's connection shut
//    down within seconds, and the query fails as cancelled (TipoErro::Cancelado), the
//    watcher's reason logged.
#include "core/qvucontexto.h"
#include "core/qvuesperabanco.h"
#include "core/qvusessaotextos.h"
#include "platform/erro.h"

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>
#include <functional>
#include <memory>

namespace ombrix::dataset {
class Dataset;
struct RowBatches;
}

// The result text after a cancel.
QString TextoConsultaCancelada();

class TConexaoAntecipada;

// One query for the runner.
struct TPedidoConsulta {
    // The connection whose parameters the worker clones (it is never used by the worker).
    QSqlDatabase Conexao;
    QString Sql;
    QVariantList Parametros; // values bound to the statement, in order
    // The session the query runs for: its dialect picks the session statements and the
    // kill; its message sink hears of a cancel that could not be done.
    TContextoSessao Contexto;
    // The database user of the session (the kill account checks that the session to kill
    // belongs to it), and the kill-session account, in clear (it reaches neither log nor
    // message). Oracle and SQL Server need the account; PostgreSQL and MariaDB/MySQL
    // cancel with the session's own account when none is given.
    QString UsuarioBanco;
    QString UsuarioKill;
    QString SenhaKill;
    TModoCancelamento ModoCancelamento = TModoCancelamento::Padrao;
    // Extra set-up of the worker's own connection, run on the worker after the dialect's
    // session statements (the login's session table, for instance). It must touch nothing
    // but the connection it gets; false (with a message) ends the query with that message.
    std::function<bool(QSqlDatabase &Conexao, QString *Erro)> PreparaSessao;
    // A connection opened ahead for this query; the worker takes it when it was opened
    // with the parameters of `Conexao`.
    TConexaoAntecipada *Antecipada = nullptr;
    // The dataset that receives the rows (it must outlive the query); none: the worker's
    // dataset is handed over in the result.
    ombrix::dataset::Dataset *Destino = nullptr;
    // The name of the worker's dataset (the log names it); empty: the target's name.
    QString NomeDataSet;
    // Rows handed over in batches while the worker reads them, on the worker's thread
    // (platform/dataset/sqlfill.h); they do not reach the target, which gets the rows read
    // last. It must outlive the query.
    const ombrix::dataset::RowBatches *Lotes = nullptr;

    TCodigoDialeto dialeto() const { return Contexto.codigo(); }
};

struct TResultadoConsulta {
    // The opened dataset: the request's target, or the handed-over one (then owned by
    // Entregue).
    ombrix::dataset::Dataset *DataSet = nullptr;
    std::shared_ptr<ombrix::dataset::Dataset> Entregue;
};
Q_DECLARE_METATYPE(TResultadoConsulta)
Q_DECLARE_METATYPE(ombrix::Erro)

// Moves the fields and rows of a dataset that a worker read into `Destino` and opens it
// there, so that its open handlers run on the calling thread. On failure `Destino` is left
// closed and an ombrix::Erro of kind Dados is thrown.
void InstalaLinhasConsulta(ombrix::dataset::Dataset &Destino, ombrix::dataset::Dataset &Origem);

// ---------------------------------------------------------------------------------------

// The worker's connection opened ahead: while the caller still builds its statement, a
// thread of its own opens a connection with the parameters of `Origem` and runs the
// dialect's session statements (ComandosSessao), so the query that names it
// (TPedidoConsulta::Antecipada) finds its connection ready instead of opening one (the
// login of a new connection costs about as much as a short query). `PreparaSessao`, when
// given, stands for the query's own extra set-up (TPedidoConsulta::PreparaSessao): it
// runs there too, and the worker that takes the connection does not run the request's
// again. Only the first query takes it; a later one, one on a connection with other
// parameters, or a connection that failed to open goes the usual way (the worker opens
// its own and reports that failure). Lives on the thread that starts the queries; a
// connection not taken is closed at its end. Its opening, as the worker's own, is
// watched as the login's is (core/qvuesperabanco.h): a host that stops answering, or
// the program's end signal, cuts it, so that nothing waits on it without an end.
class TConexaoAntecipada
{
public:
    TConexaoAntecipada(const QSqlDatabase &Origem, TCodigoDialeto Dialeto,
                       std::function<bool(QSqlDatabase &Conexao, QString *Erro)> PreparaSessao = {});
    ~TConexaoAntecipada();
    TConexaoAntecipada(const TConexaoAntecipada &) = delete;
    TConexaoAntecipada &operator=(const TConexaoAntecipada &) = delete;

    struct Estado;
    // On the thread that starts a query on `Origem`: the connection opened ahead, kept for
    // that query's worker, when it was opened with the parameters of `Origem` and no query
    // took it before; null otherwise.
    std::shared_ptr<Estado> Reserva(const QSqlDatabase &Origem);
    // On the worker: waits until the reserved connection is ready and takes it to the
    // calling thread, named in *Nome (*Preparada: the extra set-up ran on it); invalid
    // when none was reserved or it failed to open.
    static QSqlDatabase Toma(const std::shared_ptr<Estado> &Reservada, QString *Nome, bool *Preparada);

private:
    std::shared_ptr<Estado> m_estado;
};

// ---------------------------------------------------------------------------------------

// The worker thread of one query. It keeps its error as a value; the runner turns it
// into a signal.
class TThreadQueryOpen : public QThread
{
    Q_OBJECT
public:
    TThreadQueryOpen(const TPedidoConsulta &Pedido, const QString &NomeDataSet, QObject *parent = nullptr);
    ~TThreadQueryOpen() override;

    // The worker's session id once it has connected (empty before).
    QString IdSessao() const;
    // Under the same lock as the id: when the worker has no session yet, remembers that
    // the statement must not run and answers true; otherwise answers false and gives the id.
    bool CancelaAntesDeConectar(QString *Id);
    bool CanceladoAntesDeConectar() const;
    // Cuts the wait of the worker's statement (TEsperaBanco::Interrompa: the stop with
    // Conta, Resposta on Contexto's thread); false when the statement runs no more.
    bool InterrompaConsulta(const TSessaoParada &Conta, QObject *Contexto,
                            std::function<void(bool Aceita, const QString &Erro)> Resposta);

    // After the worker ended: the error (empty message when the rows are there) and the rows.
    QString Erro() const { return m_erro; }
    // After the worker ended: the program's end signal cut its statement (see Erro).
    bool Interrompida() const { return m_interrompida; }
    std::unique_ptr<ombrix::dataset::Dataset> TomaLinhas();

signals:
    void Conectado(const QString &IdSessao);

protected:
    void run() override;

private:
    // Aberta: the connection came open from TConexaoAntecipada, its session statements run
    // (and Preparada: the extra set-up too).
    void executa(QSqlDatabase &db, bool Aberta, bool Preparada);

    TPedidoConsulta m_pedido;
    QString m_conexaoOrigem;
    std::shared_ptr<TConexaoAntecipada::Estado> m_antecipada;
    QString m_nomeDataSet;
    QThread *m_threadDestino;

    mutable QMutex m_mutex;
    QString m_id;
    bool m_conectou = false;
    bool m_canceladoAntes = false;
    bool m_executando = false;
    TEsperaBanco::Alca m_espera; // the statement's wait, while it runs

    QString m_erro;
    bool m_interrompida = false;
    std::unique_ptr<ombrix::dataset::Dataset> m_linhas;
};

// The runner. Lives on the thread that starts it (the GUI thread where a target dataset
// has views); one query at a time.
class TExecutorConsulta : public QObject
{
    Q_OBJECT
public:
    explicit TExecutorConsulta(QObject *parent = nullptr);
    // A running worker is asked to stop and awaited.
    ~TExecutorConsulta() override;

    // Starts the worker and returns at once. False (and nothing started) while a query runs.
    bool start(const TPedidoConsulta &Pedido);
    // Stops the worker's statement (no question asked) and returns at once: true when the
    // stop was asked (its outcome comes as failed or, when the server refuses it, as a
    // warning to the sink), or the statement had not started yet and will not run; false
    // when nothing runs, the dialect offers no Cancel, or a cancel is on its way already.
    bool cancel();
    // The program ends: as cancel(), wherever the server can stop the statement (see
    // ServidorCancelavelNoEncerramento), whatever the request's cancel mode. False when
    // nothing runs or the dialect cannot stop it.
    bool encerra();

    bool emExecucao() const { return m_thread != nullptr; }
    // True when the running (or last) request's dialect offers Cancel.
    bool cancelavel() const;
    // The worker's session id once it has connected.
    QString idSessao() const;
    const TPedidoConsulta &pedido() const { return m_pedido; }

signals:
    // A query was started (observers read cancelavel() here).
    void iniciado();
    // The worker has its session (id empty when the server did not tell it).
    void conectado(const QString &IdSessao);
    // The rows are in the target (opened, its after-open handler run once) or handed over.
    void finished(const TResultadoConsulta &Resultado);
    // The query failed (TipoErro::Banco with the server's message, TipoErro::Dados when the
    // rows could not be installed) or was cancelled (TipoErro::Cancelado).
    void failed(const ombrix::Erro &Erro);

private:
    void fimThread();
    void avisa(const QString &Texto);
    bool cancela(bool Encerramento);
    // The stop of session Id: the kill-session account, or for PostgreSQL, MariaDB/MySQL
    // and Firebird the session's own (no user named) when none is given.
    TSessaoParada paradaDaSessao(const QString &Id) const;
    // A server message with the kill account's name and password taken out.
    QString semSegredos(const QString &Texto) const;

    TPedidoConsulta m_pedido;
    TThreadQueryOpen *m_thread = nullptr;
    bool m_cancelou = false;
    bool m_cancelando = false;
};
