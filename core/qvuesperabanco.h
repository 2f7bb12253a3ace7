#pragma once
// A server session's one home. Whoever talks to a database server (the login, the query
// runner, the tasks' records, the tools) opens its connection here and waits on it here:
//  - opening: AbraConexaoVigiada is the one routine that opens a connection to a server. In
//    one order: the opening under a watch of its own, the mark (MarqueConexaoAberta: the
//    session id and the sockets the watcher needs), one statement a text, the dialect's
//    session statements, and the caller's preparation hook (the session table, a stop's
//    own statements), all of it one watched wait;
//  - watching: a wait on the database is an object on the stack of the thread that waits
//    (TEsperaBanco), watched from a thread of its own, so that no wait is without an end,
//    even while the main thread and its event loop stand still:
//      - each watched wait has a time limit (LimiteEsperaBanco: "TEMPO_LIMITE_BANCO" of
//        section "GERAL" of the program's configuration file, in seconds, 30 by default),
//        or none (SoSinal: a user's query, which may run as long as the server lets it);
//      - the system's end signal (SIGTERM, Ctrl+C) ends the wait that runs at once, and
//        every later watched wait (the run told interrupted, say) gets a few seconds only;
//      - another thread may cut a wait (TEsperaBanco::Interrompa: the user's Cancel of the
//        query runner), with the account that may stop its statement;
//  - stopping: a wait that is cut has the statement that runs stopped on the server through
//    a connection of its own (ParaInstrucaoNoServidor, opened by the one routine above, with
//    the texts of core/qvusessaotextos.h: PostgreSQL pg_cancel_backend, MariaDB/MySQL KILL
//    QUERY, Firebird DELETE FROM MON$STATEMENTS of the attachment, SQL Server KILL, Oracle
//    ALTER SYSTEM KILL SESSION), by the session id read when its connection was opened.
//    The stop runs on a thread of the wait's own, never on the thread that cut the wait;
//  - one retry policy: a stop that reached the session between two steps of its work
//    stops nothing, so while the wait lasts the stop is sent again each second, ten times
//    at most; after that, or when the stop cannot reach the server, or its own connection
//    does not open within a second (a silent server), or it hangs on that connection for
//    five seconds (two once the program ends), the connection's own sockets are shut down, so
//    that the driver's call returns with an error. Once the end signal came, a server that
//    does not take the stop is given no more than a moment: a frozen server holds the
//    program's end for seconds, not for its limits.
// The caller sees the statement (or the opening) fail, as when the database goes away, and
// asks Interrompida() why. Waits may nest. The stop's thread belongs to its wait: the
// wait's end cuts the stop's own connection (it is of no use any more) and joins the
// thread, so no thread of the watcher but its own outlives the wait that started it, and
// no stop reaches a later statement of the connection.
#include "core/qvusessaotextos.h"
#include "platform/erro.h"
#include "platform/sinais.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QObject;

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

class TEsperaBanco
{
public:
    enum class Tipo { Comando, Abertura };
    // A wait without a time limit that the end signal (or another thread) alone cuts (a
    // query of the user's, which may run as long as the server lets it).
    static constexpr int SoSinal = -1;
    // Watches Conexao from now on. Abertura: the connection is about to be opened (its
    // sockets are told from the ones open now). Limite: seconds (0: LimiteEsperaBanco();
    // SoSinal: none).
    explicit TEsperaBanco(const QSqlDatabase &Conexao, Tipo Modo = Tipo::Comando, int Limite = 0);
    ~TEsperaBanco();
    TEsperaBanco(const TEsperaBanco &) = delete;
    TEsperaBanco &operator=(const TEsperaBanco &) = delete;

    // True when the limit, an end signal or another thread cut the wait.
    bool Interrompida() const;
    // Why, as a log or a message tells it (empty when not interrupted).
    QString Motivo() const;

    struct Estado;
    const Estado &estado() const { return *m_estado; }

    // A wait seen from another thread: it may have ended meanwhile.
    using Alca = std::weak_ptr<Estado>;
    Alca alca() const { return m_estado; }

    // Cuts the wait of Espera now, from any thread, as its limit would (the stop, its
    // retries and the last resort above). Conta, when it names a user, is the account the
    // stop connects with (a kill-session account; UsuarioBanco, for Oracle, the session's
    // database user). Resposta, when given with Contexto, runs once on the thread of Contexto
    // (which must outlive the wait) with the outcome of the first stop: true when the server took it,
    // or could not be reached for it (the connection is then shut down); false with the
    // server's reason when it refused it (the account, a session not found), and the wait
    // goes on as if nothing had been asked; false with no reason when the wait ended first.
    // False (and Resposta never run) when the wait has ended or was cut already.
    static bool Interrompa(const Alca &Espera, const TSessaoParada &Conta = {}, QObject *Contexto = nullptr,
                           std::function<void(bool Aceita, const QString &Erro)> Resposta = {});

private:
    std::shared_ptr<Estado> m_estado;
};

// After Conexao was opened (under a TEsperaBanco of kind Abertura, or not): reads its
// session id and remembers it, with its sockets, on the connection's driver, for the
// watcher. False when the id could not be read (the connection is then watched by its
// sockets only). AbraConexaoVigiada does it.
bool MarqueConexaoAberta(QSqlDatabase &Conexao, const TEsperaBanco *Abertura = nullptr);
// The session id that MarqueConexaoAberta read for Conexao (empty when none).
QString IdSessaoMarcada(const QSqlDatabase &Conexao);

// The caller's preparation of a connection just opened (on the connection's thread); false
// with the reason ends the opening.
using TPreparaConexao = std::function<bool(QSqlDatabase &Conexao, QString *Erro)>;

// Opens a connection whose parameters are set: the opening, its mark, one statement a
// text, the dialect's session statements and Prepara (when given), in that order, as one
// wait watched with a limit of Limite seconds (0: LimiteEsperaBanco()) and the end signal.
// False with the reason in Erro (the server's message, or the watcher's: see
// EsperaInterrompida), the connection closed. Any thread.
bool AbraConexaoVigiada(QSqlDatabase &Conexao, TCodigoDialeto Dialeto, QSqlError *Erro = nullptr,
                        const TPreparaConexao &Prepara = {}, int Limite = 0);
// True when the error is the watcher's: the wait was cut (no answer within its limit, the
// end signal), not a refusal of the server.
bool EsperaInterrompida(const QSqlError &Erro);

namespace ombrix {
// How a watched run (vigiado) goes besides its steps.
struct TModoVigiado {
    // Seconds of the wait (0: LimiteEsperaBanco(); TEsperaBanco::SoSinal: none).
    int Limite = 0;
    // When given: once the end signal came no step starts, and the run fails with this text.
    QString SeEncerrado;
};

// The error of a run that the watcher cut: the wait's reason before the step's error (the
// text of SeEncerrado alone when no step started), as a cancel.
struct ErroVigiado {
    Erro operator()(const QString &Motivo, const Erro *Passo) const
    {
        return Erro(Passo ? Motivo + QLatin1Char(' ') + Passo->mensagem() : Motivo, TipoErro::Cancelado);
    }
};

// Runs Passos (given the wait, or nothing) under a watched wait on Conexao, as Modo says: a
// row that someone else holds locked is waited for within the limit, and not past the
// program's end. A step's failure (an ombrix::Erro) on a wait that the watcher cut is told
// as Falha tells it (given the reason and the failure, or SeEncerrado and none): the error
// it answers is thrown as its own class, so a caller that catches its own errors keeps
// catching them. Any other failure goes on as it came. Answers what Passos answers.
template <typename F, typename G = ErroVigiado>
auto vigiado(const QSqlDatabase &Conexao, F &&Passos, const TModoVigiado &Modo = {}, G &&Falha = {})
{
    if (!Modo.SeEncerrado.isEmpty() && EncerramentoPorSinalPedido())
        throw Falha(Modo.SeEncerrado, static_cast<const Erro *>(nullptr));
    TEsperaBanco espera(Conexao, TEsperaBanco::Tipo::Comando, Modo.Limite);
    try {
        if constexpr (std::is_invocable_v<F &, const TEsperaBanco &>)
            return Passos(std::as_const(espera));
        else
            return Passos();
    } catch (const Erro &e) {
        if (espera.Interrompida())
            throw Falha(espera.Motivo(), &e);
        throw;
    }
}
} // namespace ombrix

// Stops the statement that runs in Sessao on the server, through a connection of its own
// opened for it (AbraConexaoVigiada, its stop statements as the preparation) and closed
// after. Its opening and the stop's statement are one watched wait (Limite seconds; 0:
// LimiteEsperaBanco()), so a server gone silent holds the caller no longer. The stop's
// statement goes to the log before it runs. True when the server took it; false with the
// reason in Erro (the server's message, "Processo não localizado!", or the watcher's),
// *SemConexao when the connection could not be opened, *SemResposta when the server did not
// answer within the limit. Antes, when given, runs on the open connection before the stop.
// Any thread.
bool ParaInstrucaoNoServidor(const TSessaoParada &Sessao, QString *Erro, bool *SemConexao = nullptr, int Limite = 0,
                             const std::function<void(QSqlDatabase &)> &Antes = {}, bool *SemResposta = nullptr);
