/*
 * Builds the crash text and report and installs the last-resort hooks. InstalaGanchosFalha copies
 * the expected log path into a fixed buffer and loads the unwinder ahead of time, then sets the
 * terminate and signal handlers. From then on the handlers only open, write and close using that
 * buffer. The report functions run in normal code and may allocate freely.
 */
#include "core/qvufalha.h"

#include "core/qvufnger_log.h"

#include <QFile>

#include <csignal>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Fixed buffers prepared before any crash: a signal handler may not allocate.
char g_caminhoLog[4096] = {0};

void escreve(int fd, const char *texto)
{
    if (fd >= 0)
        [[maybe_unused]] auto n = ::write(fd, texto, std::strlen(texto));
}

void notaMinima(const char *motivo)
{
    // The log is opened anew for each crash, with O_NOFOLLOW so a link planted at the path is not
    // followed; an empty buffer (never installed, or path too long) leaves standard error only.
    int fd = g_caminhoLog[0] ? ::open(g_caminhoLog, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC) : -1;
    // The same note goes to the log and to standard error; when the log failed to open its
    // descriptor is -1, and escreve and the check below skip it.
    for (int alvo : {fd, int(STDERR_FILENO)}) {
        escreve(alvo, "Erro: ");
        escreve(alvo, motivo);
        escreve(alvo, "\r\n");
        void *pilha[64];
        const int n = ::backtrace(pilha, 64);
        if (alvo >= 0)
            ::backtrace_symbols_fd(pilha, n, alvo);
    }
    if (fd >= 0)
        ::close(fd);
}

void aoSinal(int sinal)
{
    notaMinima(sinal == SIGSEGV ? "SIGSEGV" : "SIGABRT");
    // The default action is restored before raising, so the raised signal ends the process instead
    // of entering aoSinal again.
    std::signal(sinal, SIG_DFL);
    ::raise(sinal);
}

void aoTerminar()
{
    notaMinima("terminate");
    // abort raises SIGABRT; resetting it first keeps aoSinal from writing a second note.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}
} // namespace

QString TextoFalha(const QString &Mensagem) { return QStringLiteral("Erro: ") + Mensagem; }

QStringList LinhasRelatorioFalha(const QString &Mensagem, const QString &NomeConsulta)
{
    QStringList l{QStringLiteral("Versão: ") + VersaoSistema(), QStringLiteral("NomeConsulta: ") + NomeConsulta,
                  TextoFalha(Mensagem)};
    void *pilha[64];
    const int n = ::backtrace(pilha, 64);
    // backtrace_symbols returns one allocated block freed below; on null the report simply has no
    // trace lines.
    char **nomes = ::backtrace_symbols(pilha, n);
    if (nomes) {
        for (int i = 0; i < n; ++i)
            l << QString::fromLocal8Bit(nomes[i]);
        ::free(nomes);
    }
    return l;
}

void GravaRelatorioFalha(const QString &Mensagem, const QString &NomeConsulta)
{
    for (const QString &linha : LinhasRelatorioFalha(Mensagem, NomeConsulta))
        GravaLog(linha, true, true);
}

void InstalaGanchosFalha()
{
    const QByteArray caminho = QFile::encodeName(ArquivoLogPrevisto());
    // A path that does not fit with its terminator is not copied, so the crash notes then reach
    // standard error only.
    if (caminho.size() < int(sizeof g_caminhoLog))
        std::memcpy(g_caminhoLog, caminho.constData(), caminho.size() + 1);
    // The first backtrace() loads its unwinder, which may allocate: do it now, not inside
    // a signal handler.
    void *pilha[1];
    [[maybe_unused]] const int n = ::backtrace(pilha, 1);
    std::set_terminate(aoTerminar);
    std::signal(SIGSEGV, aoSinal);
    std::signal(SIGABRT, aoSinal);
}
