#pragma once
// Cancellable query: AbreQueryThread opens a result dataset through a worker thread while
// the wait form TfrmThreadQueryOpen ("Consultando banco de dados...") offers a Cancel.
//
// How it works here:
//  - Qt binds a connection to the thread that opened it, so the worker never touches the
//    caller's connection: it clones its parameters, opens a connection of its own, runs
//    the dialect's session statements (ComandosSessao) and the caller's extra set-up,
//    reads its own session id, runs the statement and fetches every row into a dataset
//    of its own. When it ends, the GUI thread moves those rows into the caller's dataset
//    and opens it there, so the dataset's after-open handler runs once, on the GUI
//    thread (callers do not run it again). The caller's connection stays usable all the
//    time; the worker's connection is dropped when it ends.
//  - Cancel asks "Confirma cancelar consulta?" and then, through a second connection made
//    with the kill-session account (dbGeralKill), kills exactly the worker's session, by
//    the id that the worker read when it connected: Oracle "ALTER SYSTEM KILL SESSION"
//    (SERIAL# read from V$SESSION for that SID), SQL Server "KILL". The blocked statement
//    then fails, and that failure comes back as "A consulta ao banco de dados foi
//    cancelada!". Only a failure that follows a cancel that really reached the server is
//    reported so; any other error comes back as the server's message.
//  - A cancel that cannot be done (kill account refused, session not found, kill refused)
//    is reported to the user (warning box; in the server edition the log and the run tree,
//    no box) and the query goes on; the program is not ended.
//  - Only Oracle and SQL Server offer Cancel. On the other servers the callers do not use
//    the thread; if they did, the Cancel button would be hidden. For tests, the caller may
//    choose TModoCancelamento::TestePostgreSQL: Cancel is then offered on PostgreSQL too
//    and cancels the worker's statement with pg_cancel_backend(pid). Users of the programs
//    never get that mode.
//
// Editions: without a panel (OmbrixBI) the wait form is shown modally; with a panel
// (Dravik's paCancelaThread on the server tool bar) the form stays hidden, its Cancel
// button is moved onto the panel and the call waits in a local event loop, so the
// program keeps painting and the Cancel works while the query runs.
#include "core/qvufnger_dialeto.h"
#include "core/qvumensageiro.h"

#include <QDialog>
#include <QMutex>
#include <QPointer>
#include <QRect>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QToolButton>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>

class QTreeWidget;

namespace ombrix::dataset {
class Dataset;
}

// The result text after a cancel.
QString TextoConsultaCancelada();

// How a cancel reaches the server.
enum class TModoCancelamento {
    Padrao,          // Oracle and SQL Server kill the worker's session; no Cancel elsewhere
    TestePostgreSQL, // tests only: PostgreSQL cancels the worker's statement as well
};

struct TOpcoesConsultaThread {
    QVariantList Parametros;  // values bound to the statement, in order
    TModoCancelamento ModoCancelamento = TModoCancelamento::Padrao;
    // Extra set-up of the worker's own connection, run on the worker after the dialect's
    // session statements (the login's session table, for instance). It must touch nothing
    // but the connection it gets; false (with a message) ends the call with that message.
    std::function<bool(QSqlDatabase &Conexao, QString *Erro)> PreparaSessao;
    // Run tree of the server edition's messages (none: log only).
    QTreeWidget *Arvore = nullptr;
};

// Opens `DataSet` with the rows of `Sql` run on a connection like `Conexao`.
// Returns (and puts in `Resultado`) an empty text when the dataset opened, the text of
// TextoConsultaCancelada() after a cancel, or the error message of a failed open (the
// dataset then stays closed). Nothing is thrown. TipoServidor is the dialect code
// (0 Oracle, 1 InterBase, 2 SQL Server, 3 PostgreSQL, 4 MySQL); Painel is none in
// OmbrixBI and paCancelaThread in Dravik. UsuarioBanco is the database user of the session
// (the kill account checks that the session to kill belongs to it); UsuarioKill and
// SenhaKill are the kill-session account, in clear (they reach neither log nor message).
QString AbreQueryThread(const QSqlDatabase &Conexao, ombrix::dataset::Dataset &DataSet, const QString &Sql,
                        const QString &UsuarioBanco, QString &Resultado, TCodigoDialeto TipoServidor, QWidget *Painel,
                        const QString &SenhaKill, const QString &UsuarioKill,
                        const TOpcoesConsultaThread &Opcoes = {});

// The result text of the last call (emptied at each call).
extern QString ResultadoQueryThread;

// ---------------------------------------------------------------------------------------
// Statement texts and geometry, without connections (the cancel step runs these).

// A statement and the values bound to its "?" placeholders.
struct TComandoSQL {
    QString Texto;
    QVariantList Parametros;
};

// True when the dialect offers Cancel in that mode.
bool ServidorCancelavel(TCodigoDialeto TipoServidor, TModoCancelamento Modo = TModoCancelamento::Padrao);
// The statement with which a new connection reads its own session id (column ID); empty
// for an unknown dialect.
QString TextoIdSessao(TCodigoDialeto TipoServidor);
// A session id as the servers give it: digits only (anything else is refused).
bool IdSessaoValido(const QString &Id);
// Oracle: the row of V$SESSION of one SID, for the session's database user.
TComandoSQL TextoSessaoOracle(const QString &Sid, const QString &UsuarioBanco);
// Oracle: "ALTER SYSTEM KILL SESSION 'sid, serial#'". Empty when an id is not valid.
QString TextoKillOracle(const QString &Sid, const QString &Serial);
// SQL Server: "KILL " + the session id. Empty when the id is not valid.
QString TextoKillSQLServer(const QString &Spid);
// PostgreSQL (tests): "SELECT pg_cancel_backend(pid)". Empty when the id is not valid.
QString TextoCancelaPostgreSQL(const QString &Pid);
// Where the Cancel button goes on a panel: top (panel - button) / 2, or top 2 and height
// panel - 4 when that is 2 or less; left 2, width panel - 4.
QRect GeometriaBotaoPainel(const QSize &Painel, int AlturaBotao);

// ---------------------------------------------------------------------------------------

class TThreadQueryOpen : public QThread
{
    Q_OBJECT
public:
    TThreadQueryOpen(const QString &ConexaoOrigem, TCodigoDialeto TipoServidor, const QString &Sql,
                     const TOpcoesConsultaThread &Opcoes, const QString &NomeDataSet, QObject *parent = nullptr);
    ~TThreadQueryOpen() override;

    // The worker's session id once it has connected (empty before).
    QString IdSessao() const;
    // Under the same lock as the id: when the worker has no session yet, remembers that
    // the statement must not run and answers true; otherwise answers false and gives the id.
    bool CancelaAntesDeConectar(QString *Id);
    bool CanceladoAntesDeConectar() const { return m_canceladoAntes; }

    // After the worker ended: the error (empty when the rows are there) and the rows.
    QString Erro() const { return m_erro; }
    std::unique_ptr<ombrix::dataset::Dataset> TomaLinhas();

signals:
    void Conectado(const QString &IdSessao);

protected:
    void run() override;

private:
    void executa(QSqlDatabase &db);

    QString m_conexaoOrigem;
    TCodigoDialeto m_tipo;
    QString m_sql;
    TOpcoesConsultaThread m_opcoes;
    QString m_nomeDataSet;
    QThread *m_threadDestino;

    mutable QMutex m_mutex;
    QString m_id;
    bool m_conectou = false;
    bool m_canceladoAntes = false;

    QString m_erro;
    std::unique_ptr<ombrix::dataset::Dataset> m_linhas;
};

class TfrmThreadQueryOpen : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmThreadQueryOpen(QWidget *parent = nullptr);
    ~TfrmThreadQueryOpen() override;

    QPointer<QToolButton> bt_Cancel;

    // The values of one call.
    QString ConexaoQuery;       // name of the caller's connection
    QString UsuarioBanco;
    TCodigoDialeto TipoServidor = TCodigoDialeto::Outro;
    QPointer<QWidget> Painel;
    QString UsuarioKill;
    QString SenhaKill;
    QString Sql;
    QString NomeDataSet;
    TOpcoesConsultaThread Opcoes;

    // Starts the worker (and hides Cancel where the server offers none).
    void FormShow();
    // The cancel step: question, kill through the kill-session account. True when the
    // cancel reached the server (or the statement had not started yet).
    bool CancelaConsulta();
    void bt_CancelClick();
    void MensagemLocal(const QString &Mensagem, TTipoMensagem Tipo, bool MostraDialogo);

    TThreadQueryOpen *Thread() const { return m_thread; }
    bool Terminou() const { return m_terminou; }
    bool Cancelou() const { return m_cancelou; }

signals:
    void Terminado();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void FimThread();
    void FormClose();
    // Opens the kill-session connection under `Nome`; false with `Erro` filled.
    bool ConectaKill(const QString &Nome, QString *Erro);
    // Runs the dialect's kill for the worker's session; false with `Erro` filled.
    bool MataSessao(const QString &Id, QString *Erro);
    // A server message with the kill account's name and password taken out.
    QString SemSegredos(const QString &Texto) const;

    TThreadQueryOpen *m_thread = nullptr;
    bool m_iniciado = false;
    bool m_terminou = false;
    bool m_cancelou = false;
    bool m_cancelando = false;
};

// The wait form of the running call (null when none runs).
extern TfrmThreadQueryOpen *frmThreadQueryOpen;
