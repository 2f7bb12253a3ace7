#include "core/qvuesperabanco.h"

#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "platform/inifile.h"
#include "platform/sinais.h"

#include <QMetaObject>
#include <QObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
using Relogio = std::chrono::steady_clock;

// How long a stop's own connection may take to open before the server counts as not
// answering (a server that answers opens one in milliseconds), how long a stop sent on an
// open connection may take, before the watched connection is shut down; the pause between
// two stops of one wait and their number, and how long a wait may last once the program
// was asked to end.
constexpr auto PrazoAberturaParada = std::chrono::seconds(1);
constexpr auto PausaCancelamento = std::chrono::seconds(5);
constexpr auto PausaCancelamentoAposSinal = std::chrono::seconds(2);
constexpr auto PausaRepeticao = std::chrono::seconds(1);
constexpr int TentativasCancelamento = 10;
constexpr int LimiteAposSinal = 5;
// The opening's own limit comes first: its message tells more than a closed socket.
constexpr int FolgaAbertura = 5;

std::atomic<int> g_limite{LimiteEsperaBancoPadrao};

const char *PropriedadeSessao = "ombrixIdSessao";
const char *PropriedadeSockets = "ombrixSockets";

struct TSocket {
    int Fd = -1;
    quint64 Ino = 0;
};

// The peer of a socket: its TCP port (0 for none), or whether it is a local socket.
struct TPar {
    int Porta = 0;
    bool Local = false;
};
TPar parRemoto(int Fd)
{
    sockaddr_storage a{};
    socklen_t n = sizeof(a);
    if (::getpeername(Fd, reinterpret_cast<sockaddr *>(&a), &n) != 0)
        return {};
    if (a.ss_family == AF_INET)
        return {ntohs(reinterpret_cast<sockaddr_in *>(&a)->sin_port), false};
    if (a.ss_family == AF_INET6)
        return {ntohs(reinterpret_cast<sockaddr_in6 *>(&a)->sin6_port), false};
    return {0, a.ss_family == AF_UNIX};
}

// The process's sockets now.
std::vector<TSocket> socketsAbertos()
{
    std::vector<TSocket> l;
    DIR *d = ::opendir("/proc/self/fd");
    if (!d)
        return l;
    while (const dirent *e = ::readdir(d)) {
        char *fim = nullptr;
        const long fd = std::strtol(e->d_name, &fim, 10);
        struct stat st {};
        if (fim != e->d_name && *fim == '\0' && fd != ::dirfd(d) && ::fstat(int(fd), &st) == 0 && S_ISSOCK(st.st_mode))
            l.push_back({int(fd), quint64(st.st_ino)});
    }
    ::closedir(d);
    return l;
}

bool aindaAberto(const TSocket &S)
{
    struct stat st {};
    return ::fstat(S.Fd, &st) == 0 && S_ISSOCK(st.st_mode) && quint64(st.st_ino) == S.Ino;
}

TCodigoDialeto dialetoDoDriver(const QString &Driver)
{
    if (Driver == QLatin1String("QPSQL"))
        return TCodigoDialeto::PostgreSQL;
    if (Driver == QLatin1String("QMYSQL") || Driver == QLatin1String("QMARIADB"))
        return TCodigoDialeto::MySQL;
    if (Driver == QLatin1String("QIBASE"))
        return TCodigoDialeto::InterBase;
    return TCodigoDialeto::Outro;
}

// The server's port when the connection sets none.
int portaPadrao(TCodigoDialeto Dialeto)
{
    switch (Dialeto) {
    case TCodigoDialeto::PostgreSQL: return 5432;
    case TCodigoDialeto::MySQL: return 3306;
    case TCodigoDialeto::InterBase: return 3050;
    default: return 0;
    }
}

QString textoCancelamento(TCodigoDialeto Dialeto, const QString &Id)
{
    switch (Dialeto) {
    case TCodigoDialeto::PostgreSQL: return TextoCancelaPostgreSQL(Id);
    case TCodigoDialeto::MySQL: return TextoCancelaMySQL(Id);
    case TCodigoDialeto::InterBase: return TextoCancelaFirebird(Id);
    default: return {};
    }
}
} // namespace

struct TEsperaBanco::Estado {
    // Set on creation (main thread).
    TSessaoParada Alvo; // the connection's parameters and its session (when known)
    std::vector<TSocket> Sockets; // the connection's (a statement's wait)
    std::set<quint64> Antes;      // the process's before the opening
    bool Abertura = false;
    int Limite = 0;
    Relogio::time_point Prazo; // the wait's own end (max: none)

    // Under the watcher's lock.
    int Etapa = 0; // 0 waiting, 1 stopping, 2 sockets shut down
    Relogio::time_point Proxima;
    bool PorSinal = false;
    int Tentativas = 0;             // stops sent
    Relogio::time_point InicioCancel; // when the one in flight began
    Relogio::time_point PrimeiroCancel; // when the first one began
    std::thread Cancelamento;         // the stop's thread (the last one)
    // Cut by another thread (Interrompa): its account for the stop, and the answer it waits
    // for while the first stop is on its way.
    TSessaoParada Conta;
    bool PedidoDeFora = false;
    QObject *ContextoResposta = nullptr;
    std::function<void(bool, const QString &)> Resposta;
    // The wait of the stop's own connection while it lasts; in that one, the wait that asked
    // for the stop has ended (the stop is of no use any more).
    std::weak_ptr<Estado> Parada;
    bool DonoTerminou = false;

    // The stop's own thread.
    std::atomic<bool> CancelEmCurso{false};
    std::atomic<bool> ParadaAberta{false};     // its connection is open
    std::atomic<bool> CancelSemConexao{false}; // its connection could not be opened

    std::atomic<bool> Interrompida{false};
    std::atomic<bool> InterrompidaPorSinal{false};
    std::atomic<bool> InterrompidaDeFora{false};
    // The limit cut a wait on a lock that another session holds (found before the stop),
    // or the account may not see whether it did (MariaDB's InnoDB transactions need the
    // PROCESS right).
    std::atomic<bool> EsperaTrava{false};
    std::atomic<bool> TravaIncerta{false};
    // The stop is sent only while the wait lasts (its end joins the stop's thread, so no
    // later statement of the connection can meet it).
    std::atomic<bool> Ativa{true};

    // The sockets of the connection being opened: new since the start and to its server
    // (TCP to its port; a local socket only for a connection without a host, or to
    // "localhost", or to a folder), not those that other threads open meanwhile elsewhere.
    std::vector<TSocket> socketsNovos() const
    {
        const QString &host = Alvo.Host;
        const int porta = Alvo.Porta > 0 ? Alvo.Porta : portaPadrao(Alvo.Dialeto);
        const bool local = host.isEmpty() || host.startsWith(QLatin1Char('/')) ||
                           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
        std::vector<TSocket> l;
        for (const TSocket &s : socketsAbertos()) {
            if (Antes.count(s.Ino))
                continue;
            const TPar par = parRemoto(s.Fd);
            if (par.Local ? local : par.Porta > 0 && (porta <= 0 || par.Porta == porta))
                l.push_back(s);
        }
        return l;
    }
};

namespace {
// The watcher: its lock, its waits, its thread (started with the first wait, for the
// program's life; never freed, as it outlives main()).
struct TVigia {
    std::mutex Mutex;
    std::condition_variable Acorda;
    std::list<std::shared_ptr<TEsperaBanco::Estado>> Esperas;
    bool Sinal = false;
    // After the signal: the servers that took no cancel (frozen, or gone silent). Their
    // waits get no more time, and no cancel is tried on them again.
    std::set<QString> Silenciosos;
};
TVigia &vigia()
{
    static TVigia *v = new TVigia;
    return *v;
}

// On a stop's thread: the wait whose stop it runs (the stop's own wait belongs to it).
thread_local std::shared_ptr<TEsperaBanco::Estado> t_dono;

// The server of a watched connection, as the silent ones are told apart.
QString servidorDe(const TSessaoParada &A)
{
    return A.Driver + QLatin1Char('|') + A.Host + QLatin1Char('|') + QString::number(A.Porta);
}

// The answer to the thread that cut a wait (Interrompa), on its context's thread.
void entrega(std::function<void(bool, const QString &)> Resposta, QObject *Contexto, bool Aceita, const QString &Erro)
{
    if (Resposta && Contexto)
        QMetaObject::invokeMethod(
            Contexto, [f = std::move(Resposta), Aceita, Erro] { f(Aceita, Erro); }, Qt::QueuedConnection);
}
// The same, once, outside the watcher's lock.
void responde(TEsperaBanco::Estado &E, bool Aceita, const QString &Erro)
{
    std::function<void(bool, const QString &)> f;
    QObject *contexto = nullptr;
    {
        std::lock_guard<std::mutex> t(vigia().Mutex);
        f = std::exchange(E.Resposta, nullptr);
        contexto = std::exchange(E.ContextoResposta, nullptr);
    }
    entrega(std::move(f), contexto, Aceita, Erro);
}

// A stop can be sent to the session of E: a statement's wait whose session is known, on a
// server whose own account may stop it, or with the account that another thread gave.
bool cancelavel(const TEsperaBanco::Estado &E)
{
    return !E.Abertura && IdSessaoValido(E.Alvo.Id) &&
           (!textoCancelamento(E.Alvo.Dialeto, E.Alvo.Id).isEmpty() || !E.Conta.Usuario.isEmpty());
}

// The program ends and the server of E took no cancel: every wait on it (E's, its
// cancel's own opening, the later ones) is cut now by its sockets. Under the watcher's lock.
void silencia(TVigia &V, const TEsperaBanco::Estado &E, Relogio::time_point Agora)
{
    const QString servidor = servidorDe(E.Alvo);
    if (!V.Silenciosos.insert(servidor).second)
        return;
    GravaLog(QStringLiteral("EsperaBanco - O servidor do banco de dados não atende ao cancelamento; as esperas "
                            "nele terminam agora."),
             true, true);
    for (const auto &e : V.Esperas)
        if (e->Etapa < 2 && servidorDe(e->Alvo) == servidor) {
            if (e->Etapa == 0)
                e->PorSinal = e->InterrompidaPorSinal = true;
            e->CancelSemConexao = true;
            e->Proxima = Agora;
        }
    V.Acorda.notify_all();
}

// JaFechada: the sockets were shut down before (a later pass tells only of new ones).
void fechaSockets(TEsperaBanco::Estado &E, bool JaFechada)
{
    const std::vector<TSocket> l = E.Abertura ? E.socketsNovos() : E.Sockets;
    int n = 0;
    for (const TSocket &s : l)
        if (aindaAberto(s) && ::shutdown(s.Fd, SHUT_RDWR) == 0)
            ++n;
    if (n == 0 && JaFechada)
        return;
    GravaLog(QStringLiteral("EsperaBanco - Conexão com o banco de dados fechada (") + QString::number(n) +
                 QStringLiteral(" socket(s))."),
             true, true);
}

// The stop through a second connection, on a thread of its own (the watcher never waits
// on a server; the wait's end joins it). The stop is sent only while the wait lasts;
// Fecha: the connection's sockets are shut down after it (the last resort; the statement
// no longer waits on the server all the same). Under the watcher's lock.
void cancelaNoServidor(const std::shared_ptr<TEsperaBanco::Estado> &E, bool Fecha)
{
    if (E->Cancelamento.joinable())
        E->Cancelamento.join(); // it has ended (CancelEmCurso is its last step)
    TSessaoParada alvo = E->Alvo;
    if (!E->Conta.Usuario.isEmpty()) {
        alvo.Usuario = E->Conta.Usuario;
        alvo.Senha = E->Conta.Senha;
    }
    if (!E->Conta.UsuarioBanco.isEmpty())
        alvo.UsuarioBanco = E->Conta.UsuarioBanco;
    const bool deFora = E->PedidoDeFora;
    E->ParadaAberta = false;
    E->Cancelamento = std::thread([E, Fecha, alvo, deFora] {
        if (E->Ativa) {
            QString erro;
            bool semConexao = false, semResposta = false;
            // Past the limit, a wait on someone else's lock is named as such.
            const auto trava = [&E, deFora](QSqlDatabase &Db) {
                E->ParadaAberta = true;
                if (deFora || E->InterrompidaPorSinal || E->EsperaTrava)
                    return;
                bool incerta = false;
                for (const QString &sql : TextosEsperaTrava(E->Alvo.Dialeto, E->Alvo.Id)) {
                    QSqlQuery t(Db);
                    if (!t.exec(sql)) {
                        incerta = true;
                        continue;
                    }
                    if (t.next() && t.value(0).toInt() > 0) {
                        E->EsperaTrava = true;
                        break;
                    }
                }
                E->TravaIncerta = incerta && !E->EsperaTrava;
            };
            t_dono = E;
            const bool ok = ParaInstrucaoNoServidor(alvo, &erro, &semConexao, E->Limite, trava, &semResposta);
            t_dono.reset();
            if (!ok)
                GravaLog(QStringLiteral("EsperaBanco - Não foi possível cancelar a instrução: ") + erro, true, true);
            if (deFora) {
                // The first stop that another thread asked for: taken, or the server out of
                // reach (its connection is shut down next), cuts the wait; refused by the
                // server, the wait goes on as before.
                bool cortada = ok || semResposta;
                {
                    TVigia &v = vigia();
                    std::lock_guard<std::mutex> t(v.Mutex);
                    // Its connection was shut down meanwhile (the stop hung): cut all the same.
                    cortada = cortada || E->Etapa == 2;
                    E->PedidoDeFora = false;
                    if (cortada) {
                        E->Interrompida = true;
                        if (!ok) {
                            E->CancelSemConexao = true;
                            E->Proxima = Relogio::now();
                        }
                    } else {
                        E->Etapa = 0;
                        E->Tentativas = 0;
                        E->InterrompidaDeFora = false;
                        E->Conta = {};
                        E->Proxima = E->Prazo;
                        if (v.Sinal) {
                            E->PorSinal = E->InterrompidaPorSinal = true;
                            E->Proxima = Relogio::now();
                        }
                    }
                    v.Acorda.notify_all();
                }
                responde(*E, cortada, cortada ? QString() : erro);
            } else if (!ok) {
                E->CancelSemConexao = semConexao;
            }
            if (Fecha) {
                bool jaFechada = false;
                {
                    std::lock_guard<std::mutex> t(vigia().Mutex);
                    jaFechada = E->Etapa == 2;
                }
                fechaSockets(*E, jaFechada);
            }
        }
        // The database's client library may have taken the end signals over.
        ombrix::ReinstalaEncerramentoPorSinal();
        E->CancelEmCurso = false;
    });
}

// One step of an interrupted wait (under the watcher's lock). The statement that runs is
// stopped on the server, and again each second while the wait lasts (the caller may go
// on to another statement of the same wait); after TentativasCancelamento stops, or when
// the server cannot be reached for them, or one hangs, the connection is shut down.
void interrompe(const std::shared_ptr<TEsperaBanco::Estado> &E, Relogio::time_point Agora)
{
    if (E->PorSinal)
        E->InterrompidaPorSinal = true;
    // Cut by another thread, the wait counts as cut once the first stop was taken.
    if (!E->PedidoDeFora && !E->InterrompidaDeFora)
        E->Interrompida = true;
    if (E->Etapa == 0)
        GravaLog(QStringLiteral("EsperaBanco - Espera no banco de dados interrompida: ") +
                     (E->PorSinal          ? QStringLiteral("encerramento pedido pelo sistema.")
                      : E->DonoTerminou    ? QStringLiteral("a espera que pediu a parada terminou.")
                      : E->PedidoDeFora    ? QStringLiteral("cancelamento pedido.")
                                           : QStringLiteral("limite de ") + QString::number(E->Limite) +
                                              QStringLiteral(" s atingido (") + ChaveLimiteEsperaBanco() +
                                              QStringLiteral(").")),
                 true, true);
    const bool podeParar = cancelavel(*E);
    // Firebird takes the stop of a statement that waits on a lock, but the wait goes on
    // until its lock manager wakes (up to its deadlock timeout, ten seconds by default):
    // a wait that outlives its first stop by a moment is ended at its sockets.
    const bool paradaTardia = E->Alvo.Dialeto == TCodigoDialeto::InterBase && E->Tentativas > 0 &&
                              Agora - E->PrimeiroCancel >= PausaCancelamentoAposSinal;
    if (podeParar && E->Etapa < 2 && !E->CancelSemConexao && !paradaTardia) {
        if (!E->CancelEmCurso) {
            if (E->Tentativas == 0)
                E->PrimeiroCancel = Agora;
            const bool ultima = ++E->Tentativas >= TentativasCancelamento;
            E->CancelEmCurso = true;
            E->InicioCancel = Agora;
            cancelaNoServidor(E, ultima);
            E->Etapa = ultima ? 2 : 1;
            E->Proxima = ultima ? Relogio::time_point::max() : Agora + PausaRepeticao;
            return;
        }
        // A stop that hangs (the server stopped answering) does not hold the wait: one
        // whose connection does not open within a moment, or that hangs on it.
        const auto prazo = !E->ParadaAberta ? std::chrono::duration_cast<Relogio::duration>(PrazoAberturaParada)
                           : E->PorSinal    ? std::chrono::duration_cast<Relogio::duration>(PausaCancelamentoAposSinal)
                                            : std::chrono::duration_cast<Relogio::duration>(PausaCancelamento);
        if (Agora - E->InicioCancel < prazo) {
            E->Etapa = 1;
            E->Proxima = std::min(Agora + PausaRepeticao, E->InicioCancel + prazo);
            return;
        }
    }
    // The program ends, and the stop could not reach the server or hangs there.
    if (podeParar && E->Etapa < 2 && E->PorSinal && !paradaTardia)
        silencia(vigia(), *E, Agora);
    fechaSockets(*E, E->Etapa == 2);
    E->Etapa = 2;
    E->Interrompida = true;
    // A wait that another thread cut with no stop sent is answered now.
    if (E->PedidoDeFora && !E->CancelEmCurso) {
        E->PedidoDeFora = false;
        entrega(std::exchange(E->Resposta, nullptr), std::exchange(E->ContextoResposta, nullptr), true, QString());
    }
    // An opening may try again on a new socket (PostgreSQL without SSL after SSL, another
    // address of the host): those are shut down as well while it lasts.
    E->Proxima = E->Abertura ? Agora + PausaRepeticao : Relogio::time_point::max();
}

void executaVigia()
{
    TVigia &v = vigia();
    std::unique_lock<std::mutex> trava(v.Mutex);
    for (;;) {
        const Relogio::time_point agora = Relogio::now();
        Relogio::time_point proxima = Relogio::time_point::max();
        for (const auto &e : v.Esperas)
            if (e->Proxima <= agora)
                interrompe(e, agora);
        // A step may have brought another wait's forward (a silent server).
        for (const auto &e : v.Esperas)
            proxima = std::min(proxima, e->Proxima);
        if (proxima == Relogio::time_point::max())
            v.Acorda.wait(trava);
        else
            v.Acorda.wait_until(trava, proxima);
    }
}

// Once, outside the watcher's lock (the signal's hook takes it).
void iniciaVigia()
{
    static std::once_flag uma;
    std::call_once(uma, [] {
        ombrix::AcrescenteAvisoImediato([](int) {
            TVigia &w = vigia();
            std::lock_guard<std::mutex> t(w.Mutex);
            w.Sinal = true;
            const Relogio::time_point agora = Relogio::now();
            for (const auto &e : w.Esperas)
                if (e->Etapa == 0) {
                    e->PorSinal = true;
                    e->InterrompidaPorSinal = true;
                    e->Proxima = agora;
                }
            w.Acorda.notify_all();
        });
        std::thread(executaVigia).detach();
    });
}
} // namespace

QString ChaveLimiteEsperaBanco() { return QStringLiteral("TEMPO_LIMITE_BANCO"); }

int LimiteEsperaBanco() { return g_limite.load(); }

void DefineLimiteEsperaBanco(int Segundos) { g_limite = Segundos > 0 ? Segundos : LimiteEsperaBancoPadrao; }

void LeLimiteEsperaBanco(const QString &ArquivoIni)
{
    DefineLimiteEsperaBanco(
        ombrix::IniFile(ArquivoIni).ReadInteger(QStringLiteral("GERAL"), ChaveLimiteEsperaBanco(), LimiteEsperaBancoPadrao));
}

QString OpcoesLimiteConexao(const QString &Driver, int Segundos)
{
    switch (dialetoDoDriver(Driver)) {
    case TCodigoDialeto::PostgreSQL: return QStringLiteral("connect_timeout=") + QString::number(Segundos);
    case TCodigoDialeto::MySQL: return QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=") + QString::number(Segundos);
    default: return {};
    }
}

TEsperaBanco::TEsperaBanco(const QSqlDatabase &Conexao, Tipo Modo, int Limite)
    : m_estado(std::make_shared<Estado>())
{
    Estado &e = *m_estado;
    e.Alvo = SessaoDaConexao(Conexao, dialetoDoDriver(Conexao.driverName()), QString());
    e.Abertura = Modo == Tipo::Abertura;
    if (e.Abertura) {
        for (const TSocket &s : socketsAbertos())
            e.Antes.insert(s.Ino);
    } else if (const QSqlDriver *d = Conexao.driver()) {
        e.Alvo.Id = d->property(PropriedadeSessao).toString();
        for (const QVariant &v : d->property(PropriedadeSockets).toList()) {
            const QVariantList par = v.toList();
            if (par.size() == 2)
                e.Sockets.push_back({par[0].toInt(), par[1].toULongLong()});
        }
    }
    iniciaVigia();
    TVigia &v = vigia();
    std::lock_guard<std::mutex> trava(v.Mutex);
    // Without a limit of its own, the one of the stop's connection is the one after the signal.
    const bool soSinal = Limite == SoSinal;
    e.Limite = soSinal ? LimiteAposSinal : Limite > 0 ? Limite : LimiteEsperaBanco();
    if (v.Sinal)
        e.Limite = std::min(e.Limite, LimiteAposSinal);
    e.PorSinal = v.Sinal;
    // After the signal no driver's message on a silent host is waited for.
    const int folga = e.Abertura && !v.Sinal ? FolgaAbertura : 0;
    // A wait that the signal alone cuts, begun after it, is cut at once.
    e.Prazo = soSinal ? Relogio::time_point::max() : Relogio::now() + std::chrono::seconds(e.Limite + folga);
    e.Proxima = soSinal && v.Sinal ? Relogio::now() : e.Prazo;
    if (v.Sinal && v.Silenciosos.count(servidorDe(e.Alvo))) {
        e.CancelSemConexao = true;
        e.Proxima = Relogio::now();
    }
    // The wait of a stop's own connection belongs to the wait that asked for the stop, and
    // ends with it.
    if (t_dono) {
        t_dono->Parada = m_estado;
        if (!t_dono->Ativa) {
            e.DonoTerminou = true;
            e.CancelSemConexao = true;
            e.Proxima = Relogio::now();
        }
    }
    v.Esperas.push_back(m_estado);
    v.Acorda.notify_all();
}

TEsperaBanco::~TEsperaBanco()
{
    std::thread cancelamento;
    {
        TVigia &v = vigia();
        std::lock_guard<std::mutex> trava(v.Mutex);
        // No stop starts from now on; the one that runs sends nothing more, and its own
        // connection, of no use any more, is cut now: the join below does not wait on a
        // server that stopped answering.
        m_estado->Ativa = false;
        if (const std::shared_ptr<Estado> p = m_estado->Parada.lock()) {
            p->DonoTerminou = true;
            p->CancelSemConexao = true;
            p->Proxima = Relogio::now();
        }
        v.Esperas.remove(m_estado);
        cancelamento = std::move(m_estado->Cancelamento);
        v.Acorda.notify_all();
    }
    if (cancelamento.joinable())
        cancelamento.join();
    // A cut that another thread asked for, which no stop answered: the wait ended first.
    responde(*m_estado, false, QString());
}

bool TEsperaBanco::Interrompida() const { return m_estado->Interrompida; }

QString TEsperaBanco::Motivo() const
{
    if (!m_estado->Interrompida)
        return {};
    if (m_estado->InterrompidaPorSinal)
        return QStringLiteral("A espera no banco de dados foi interrompida pelo encerramento do programa.");
    if (m_estado->InterrompidaDeFora)
        return QStringLiteral("A espera no banco de dados foi cancelada.");
    if (m_estado->DonoTerminou)
        return QStringLiteral("A parada da instrução deixou de ser necessária.");
    if (m_estado->EsperaTrava)
        return QStringLiteral("Um registro ou tabela está bloqueado por outra sessão do banco de dados há mais de ") +
               QString::number(m_estado->Limite) + QStringLiteral(" s (limite ") + ChaveLimiteEsperaBanco() +
               QStringLiteral(" da configuração).");
    if (m_estado->TravaIncerta)
        return QStringLiteral("Um registro ou tabela está bloqueado por outra sessão do banco de dados, ou o banco "
                              "de dados não respondeu, há mais de ") +
               QString::number(m_estado->Limite) + QStringLiteral(" s (limite ") + ChaveLimiteEsperaBanco() +
               QStringLiteral(" da configuração).");
    return QStringLiteral("O banco de dados não respondeu em ") + QString::number(m_estado->Limite) +
           QStringLiteral(" s (limite ") + ChaveLimiteEsperaBanco() + QStringLiteral(" da configuração).");
}

bool TEsperaBanco::Interrompa(const Alca &Espera, const TSessaoParada &Conta, QObject *Contexto,
                              std::function<void(bool, const QString &)> Resposta)
{
    const std::shared_ptr<Estado> e = Espera.lock();
    if (!e)
        return false;
    TVigia &v = vigia();
    std::lock_guard<std::mutex> trava(v.Mutex);
    if (!e->Ativa || e->Etapa != 0 || e->PedidoDeFora) {
        // Cut already (its limit, the end signal): the account serves the stops to come.
        if (e->Ativa && !Conta.Usuario.isEmpty())
            e->Conta = Conta;
        return false;
    }
    e->Conta = Conta;
    e->PedidoDeFora = true;
    e->InterrompidaDeFora = true;
    e->ContextoResposta = Contexto;
    e->Resposta = std::move(Resposta);
    e->Proxima = Relogio::now();
    v.Acorda.notify_all();
    return true;
}

bool MarqueConexaoAberta(QSqlDatabase &Conexao, const TEsperaBanco *Abertura)
{
    QSqlDriver *d = Conexao.driver();
    if (!d)
        return false;
    QVariantList sockets;
    if (Abertura)
        for (const TSocket &s : Abertura->estado().socketsNovos())
            sockets << QVariant(QVariantList{s.Fd, s.Ino});
    d->setProperty(PropriedadeSockets, sockets);
    d->setProperty(PropriedadeSessao, QString());
    const QString sql = TextoIdSessao(dialetoDoDriver(Conexao.driverName()));
    if (sql.isEmpty())
        return false;
    QSqlQuery q(Conexao);
    if (!q.exec(sql) || !q.next())
        return false;
    const QString id = q.value(0).toString().trimmed();
    if (!IdSessaoValido(id))
        return false;
    d->setProperty(PropriedadeSessao, id);
    return true;
}

QString IdSessaoMarcada(const QSqlDatabase &Conexao)
{
    const QSqlDriver *d = Conexao.driver();
    return d ? d->property(PropriedadeSessao).toString() : QString();
}

TSessaoParada SessaoDaConexao(const QSqlDatabase &Conexao, TCodigoDialeto Dialeto, const QString &Id)
{
    TSessaoParada s;
    s.Driver = Conexao.driverName();
    s.Host = Conexao.hostName();
    s.Porta = Conexao.port();
    s.Banco = Conexao.databaseName();
    s.Usuario = Conexao.userName();
    s.Senha = Conexao.password();
    s.Opcoes = Conexao.connectOptions();
    s.Dialeto = Dialeto;
    s.Id = Id;
    return s;
}

