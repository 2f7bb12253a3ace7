#pragma once
// The main thread's waits on its own connection (the login, the tasks' records), and the
// query runner's statement on its worker's connection (the end signal alone cuts that
// one), are watched from a thread of their own, so that no wait on the database is without
// an end, even while the main thread and its event loop stand still:
//  - each watched wait has a time limit (LimiteEsperaBanco: "TEMPO_LIMITE_BANCO" of
//    section "GERAL" of the program's configuration file, in seconds, 30 by default);
//  - the system's end signal (SIGTERM, Ctrl+C) ends the wait that runs at once, and every
//    later watched wait (the run told interrupted, say) gets a few seconds only.
// When either comes, the watcher stops the wait: the statement that runs is cancelled on
// the server through a second connection of the same account (PostgreSQL
// pg_cancel_backend, MariaDB/MySQL KILL QUERY, Firebird DELETE FROM MON$STATEMENTS of the
// attachment), by the session id read when the connection was opened
// (MarqueConexaoAberta). When that does not end the wait within a few seconds, or the
// connection has no session yet (it is being opened, and the host does not answer), the
// connection's own sockets are shut down, so that the driver's call returns with an error.
// Once the end signal came, a server that does not take the cancel is given no more than
// a moment: a frozen server holds the program's end for seconds, not for its limits.
// The caller sees the statement (or the open) fail, as when the database goes away, and
// asks Interrompida() why.
//
// A watched wait is an object on the stack of the thread that waits (TEsperaBanco); waits
// may nest. The cancel's thread belongs to its wait: the wait's end joins it, so no thread
// of the watcher but its own outlives the wait that started it.
//
// ParaInstrucaoNoServidor is the one way the suite stops a statement on the server (the
// watcher, the query runner's Cancel): a connection of its own, watched in turn.
#include "core/qvufnger_dialeto.h"
#include "platform/erro.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

inline constexpr int LimiteEsperaBancoPadrao = 30;
// The setting's key in section "GERAL".
QString ChaveLimiteEsperaBanco();
// The limit, in seconds, of each watched wait.
int LimiteEsperaBanco();
// Sets the limit (a value below 1 gives the default).
void DefineLimiteEsperaBanco(int Segundos);
// Reads the limit from a configuration file (section "GERAL").
void LeLimiteEsperaBanco(const QString &ArquivoIni);

// The driver's options that limit the time of a connection's opening (PostgreSQL
// connect_timeout, MariaDB/MySQL MYSQL_OPT_CONNECT_TIMEOUT; Firebird has none: the watcher
// does it), for the given number of seconds; empty for other drivers.
QString OpcoesLimiteConexao(const QString &Driver, int Segundos);

class TEsperaBanco
{
public:
    enum class Tipo { Comando, Abertura };
    // A wait without a time limit that the end signal alone cuts (a query of the user's,
    // which may run as long as the server lets it).
    static constexpr int SoSinal = -1;
    // Watches Conexao from now on. Abertura: the connection is about to be opened (its
    // sockets are told from the ones open now). Limite: seconds (0: LimiteEsperaBanco();
    // SoSinal: none).
    explicit TEsperaBanco(const QSqlDatabase &Conexao, Tipo Modo = Tipo::Comando, int Limite = 0);
    ~TEsperaBanco();
    TEsperaBanco(const TEsperaBanco &) = delete;
    TEsperaBanco &operator=(const TEsperaBanco &) = delete;

    // True when the limit or an end signal cut the wait.
    bool Interrompida() const;
    // Why, as a log or a message tells it (empty when not interrupted).
    QString Motivo() const;

    struct Estado;
    const Estado &estado() const { return *m_estado; }

private:
    std::shared_ptr<Estado> m_estado;
};

// After Conexao was opened (under a TEsperaBanco of kind Abertura, or not): reads its
// session id and remembers it, with its sockets, on the connection's driver, for the
// watcher. False when the id could not be read (the connection is then watched by its
// sockets only).
bool MarqueConexaoAberta(QSqlDatabase &Conexao, const TEsperaBanco *Abertura = nullptr);
// The session id that MarqueConexaoAberta read for Conexao (empty when none).
QString IdSessaoMarcada(const QSqlDatabase &Conexao);

// Opens a connection whose parameters are set, under the watch of its opening (a limit,
// the end signal), remembers its session for the watcher and runs the dialect's session
// statements. False with the reason in Erro.
bool AbraConexaoVigiada(QSqlDatabase &Conexao, TCodigoDialeto Dialeto, QSqlError *Erro = nullptr);

// Runs Passos (given the wait) under a watched wait on Conexao: a row that someone else
// holds locked is waited for within the limit, and not past the program's end. A failure
// of a wait that the watcher cut is told with its reason before the server's error.
namespace ombrix {
template <typename F>
auto vigiado(const QSqlDatabase &Conexao, F &&Passos)
{
    TEsperaBanco espera(Conexao);
    try {
        return Passos(std::as_const(espera));
    } catch (const ombrix::Erro &e) {
        if (espera.Interrompida())
            throw ombrix::Erro(espera.Motivo() + QLatin1Char(' ') + e.mensagem(), ombrix::TipoErro::Cancelado);
        throw;
    }
}
} // namespace ombrix

// A session whose running statement is to be stopped: the parameters of its connection
// (the stop goes to the same server through a connection of its own; a kill-session
// account may stand in for the session's), the session's id as read when it was opened,
// and for Oracle the session's database account (the session is looked up under it).
struct TSessaoParada {
    QString Driver, Host, Banco, Usuario, Senha, Opcoes;
    int Porta = -1;
    TCodigoDialeto Dialeto = TCodigoDialeto::Outro;
    QString Id;
    QString UsuarioBanco;
};
// The session Id of Conexao (its parameters; on the connection's own thread).
TSessaoParada SessaoDaConexao(const QSqlDatabase &Conexao, TCodigoDialeto Dialeto, const QString &Id);

// Stops the statement that runs in Sessao on the server (PostgreSQL pg_cancel_backend,
// MariaDB/MySQL KILL QUERY, Firebird DELETE FROM MON$STATEMENTS of the attachment,
// SQL Server KILL, Oracle ALTER SYSTEM KILL SESSION of the session found under its
// account), through a connection of its own opened for it and closed after. Its opening and
// the stop's statement are one watched wait (Limite seconds; 0: LimiteEsperaBanco()), so a
// server gone silent holds the caller no longer. The stop's statement goes to the log
// before it runs. True when the server took it; false with the reason in Erro (the server's
// message, or "Processo não localizado!"), *SemConexao when the connection could not be
// opened. Antes, when given, runs on the open connection before the stop. Any thread.
bool ParaInstrucaoNoServidor(const TSessaoParada &Sessao, QString *Erro, bool *SemConexao = nullptr, int Limite = 0,
                             const std::function<void(QSqlDatabase &)> &Antes = {});
