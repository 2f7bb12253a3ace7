#include "platform/sinais.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The pipe from the handler to the event loop, the signals received so far, and what the
// program does with them: a signal handler can reach nothing but such globals.
int g_tubo[2] = {-1, -1};
volatile sig_atomic_t g_pedidos = 0;
std::function<void(int)> *g_aviso = nullptr;
std::atomic<bool> g_recebido{false};
// The immediate hooks, and their lock (never freed: the reading thread outlives main()).
std::mutex *g_mutexImediatos = new std::mutex;
std::vector<std::function<void(int)>> *g_imediatos = new std::vector<std::function<void(int)>>;

// The reading thread: each signal runs the immediate hooks here, then Aviso on the event
// loop of the application.
void leSinais()
{
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(g_tubo[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            return;
        g_recebido = true;
        {
            std::lock_guard<std::mutex> trava(*g_mutexImediatos);
            for (const auto &h : *g_imediatos)
                h(int(c));
        }
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [c] {
                    if (*g_aviso)
                        (*g_aviso)(int(c));
                },
                Qt::QueuedConnection);
    }
}

void aoSinal(int Sinal)
{
    if (g_pedidos++ > 0) {
        // The orderly end hangs: the default action ends the process.
        std::signal(Sinal, SIG_DFL);
        ::raise(Sinal);
        return;
    }
    const int salvo = errno;
    const char c = char(Sinal);
    [[maybe_unused]] const ssize_t n = ::write(g_tubo[1], &c, 1);
    errno = salvo;
}

void instala()
{
    struct sigaction a = {};
    a.sa_handler = aoSinal;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &a, nullptr);
    ::sigaction(SIGINT, &a, nullptr);
    // The terminal of a console run closed: the same orderly end.
    ::sigaction(SIGHUP, &a, nullptr);
}
} // namespace

namespace ombrix {
void InstalaEncerramentoPorSinal(std::function<void(int Sinal)> Aviso)
{
    if (!g_aviso) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_tubo) != 0)
            return;
        ::fcntl(g_tubo[1], F_SETFL, ::fcntl(g_tubo[1], F_GETFL) | O_NONBLOCK);
        g_aviso = new std::function<void(int)>();
        std::thread(leSinais).detach();
    }
    *g_aviso = std::move(Aviso);
    instala();
}

void ReinstalaEncerramentoPorSinal()
{
    if (g_aviso)
        instala();
}

void AcrescenteAvisoImediato(std::function<void(int Sinal)> Hook)
{
    std::lock_guard<std::mutex> trava(*g_mutexImediatos);
    g_imediatos->push_back(std::move(Hook));
}

bool EncerramentoPorSinalPedido() { return g_recebido || g_pedidos > 0; }

const char *NomeSinal(int Sinal)
{
    switch (Sinal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "sinal";
    }
}
} // namespace ombrix
