#include "core/qvufnger_log.h"
#include "core/qvulogtamanho.h"

#include "core/qvufnger_geral.h"
#include "core/qvufnger_tipos.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QSysInfo>

#include <atomic>

#include <fcntl.h>
#include <unistd.h>

namespace {
QString g_arquivoLog;
bool g_primeiraGravacao = true;
std::atomic<bool> g_logAtivo{false};
std::atomic<bool> g_iniciado{false};
thread_local bool t_gravando = false; // this thread writes a line (see LogIniciado)
QMutex g_mutex; // the query worker thread also writes lines
qint64 g_tamanhoMaximo = TamanhoMaximoLog;

QString nomeBase()
{
    QString n = ombrix::paths::programBaseName();
    return n.isEmpty() ? QStringLiteral("ombrix") : n;
}
} // namespace

QString VersaoSistema() { return QStringLiteral("3.3a - R3"); }

QString VersaoWindows()
{
    static const QString versao = [] {
        QString plataforma = QSysInfo::kernelType();
        if (!plataforma.isEmpty())
            plataforma[0] = plataforma[0].toUpper();
        return plataforma + QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1Char(' ')
               + QSysInfo::prettyProductName();
    }();
    return versao;
}

bool LogAtivo() { return g_logAtivo.load(std::memory_order_relaxed); }

bool LogIniciado() { return g_iniciado.load() && !t_gravando; }

void DefineLogAtivo(bool Ativo) { g_logAtivo.store(Ativo, std::memory_order_relaxed); }

QString ArquivoLog() { return g_arquivoLog; }

QString ArquivoLogAnterior(const QString &Arquivo) { return Arquivo + QStringLiteral(".1"); }

QString ArquivoLogCheio(const QString &Arquivo) { return Arquivo + QStringLiteral(".2"); }

QString ArquivoLogPrevisto()
{
    QMutexLocker trava(&g_mutex);
    if (!g_arquivoLog.isEmpty())
        return g_arquivoLog;
    const QString dir = DiretorioTemporario();
    return dir.isEmpty() ? QString() : dir + nomeBase() + QStringLiteral(".lbi");
}

void GravaLog(const QString &Mensagem, bool Ordinaria, bool Forcada)
{
    if (Ordinaria && !Forcada && !LogAtivo())
        return;
    QMutexLocker trava(&g_mutex);
    t_gravando = true;
    const auto fim = qScopeGuard([] { t_gravando = false; });
    if (g_arquivoLog.isEmpty()) {
        const QString dir = DiretorioTemporario();
        if (dir.isEmpty())
            return;
        g_arquivoLog = dir + nomeBase() + QStringLiteral(".lbi");
    }
    bool existe;
    if (g_primeiraGravacao) {
        g_primeiraGravacao = false;
        existe = false;
        // The server edition keeps the log of its previous run beside the new one: after a
        // crash or a kill it tells what happened.
        if (EhServidor() && QFileInfo::exists(g_arquivoLog)) {
            const QString anterior = ArquivoLogAnterior(g_arquivoLog);
            QFile::remove(anterior);
            QFile::rename(g_arquivoLog, anterior);
        }
    } else {
        const QFileInfo atual(g_arquivoLog);
        existe = atual.exists();
        // A program that runs for months keeps its log to a size: the full one is set aside
        // (replacing the one set aside before), and the log starts anew. The previous
        // run's log stays: after a crash it may be the only account of it.
        if (existe && g_tamanhoMaximo > 0 && atual.size() >= g_tamanhoMaximo) {
            const QString cheio = ArquivoLogCheio(g_arquivoLog);
            QFile::remove(cheio);
            if (QFile::rename(g_arquivoLog, cheio))
                existe = false;
        }
    }
    // Never follow a link planted in place of the log; only the owner reads it.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (existe ? O_APPEND : O_TRUNC);
    const int fd = ::open(QFile::encodeName(g_arquivoLog).constData(), flags, 0600);
    if (fd < 0)
        return;
    QByteArray linhas;
    if (!existe)
        linhas += (QStringLiteral("Versao ") + VersaoSistema() + QLatin1Char(' ') + VersaoWindows()).toUtf8() + "\r\n";
    if (Ordinaria)
        linhas += QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss:zzz : ")).toUtf8();
    linhas += Mensagem.toUtf8();
    linhas += "\r\n";
    // Write errors are ignored: the log never interrupts its caller.
    const char *p = linhas.constData();
    qsizetype resta = linhas.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, size_t(resta));
        if (n <= 0)
            break;
        p += n;
        resta -= n;
    }
    ::close(fd);
    g_iniciado = true;
}

namespace ombrix::log {
void reiniciaParaTeste()
{
    QMutexLocker trava(&g_mutex);
    g_arquivoLog.clear();
    g_primeiraGravacao = true;
    g_iniciado = false;
    g_tamanhoMaximo = TamanhoMaximoLog;
}

void defineTamanhoMaximoParaTeste(qint64 Bytes)
{
    QMutexLocker trava(&g_mutex);
    g_tamanhoMaximo = Bytes;
}
} // namespace ombrix::log
