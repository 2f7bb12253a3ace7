#include "core/qvufnger_log.h"

#include "core/qvufnger_tipos.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace {
QString g_arquivoLog;
bool g_primeiraGravacao = true;
QString g_versaoWindows;

QString pastaDoLog()
{
    QString dir = ombrix::paths::privateTempDir();
    if (!dir.isEmpty())
        return dir;
    // No usable temporary folder: fall back to a private folder under the cache.
    const QString alt = ombrix::paths::cacheDir() + QStringLiteral("tmp");
    if (ombrix::paths::ensurePrivateDir(alt))
        return alt + QLatin1Char('/');
    return {};
}

QString nomeBase()
{
    QString n = ombrix::paths::programBaseName();
    return n.isEmpty() ? QStringLiteral("ombrix") : n;
}
} // namespace

QString VersaoSistema() { return QStringLiteral("3.3a - R3"); }

QString VersaoWindows()
{
    if (g_versaoWindows.isEmpty()) {
        QString plataforma = QSysInfo::kernelType();
        if (!plataforma.isEmpty())
            plataforma[0] = plataforma[0].toUpper();
        g_versaoWindows = plataforma + QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1Char(' ')
                          + QSysInfo::prettyProductName();
    }
    return g_versaoWindows;
}

QString ArquivoLog() { return g_arquivoLog; }

void GravaLog(const QString &Mensagem, bool Ordinaria, bool Forcada)
{
    if (Ordinaria && !Forcada && !puFlags.LogAtivo)
        return;
    if (g_arquivoLog.isEmpty()) {
        const QString dir = pastaDoLog();
        if (dir.isEmpty())
            return;
        g_arquivoLog = dir + nomeBase() + QStringLiteral(".lbi");
    }
    bool existe;
    if (g_primeiraGravacao) {
        g_primeiraGravacao = false;
        existe = false;
    } else {
        existe = QFileInfo::exists(g_arquivoLog);
    }
    QFile f(g_arquivoLog);
    const QIODevice::OpenMode modo = existe ? (QIODevice::WriteOnly | QIODevice::Append)
                                            : (QIODevice::WriteOnly | QIODevice::Truncate);
    if (!f.open(modo))
        return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray linhas;
    if (!existe)
        linhas += (QStringLiteral("Versao ") + VersaoSistema() + QLatin1Char(' ') + VersaoWindows()).toUtf8() + "\r\n";
    if (Ordinaria)
        linhas += QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss:zzz : ")).toUtf8();
    linhas += Mensagem.toUtf8();
    linhas += "\r\n";
    f.write(linhas); // write errors are ignored: the log never interrupts its caller
    f.close();
}

namespace ombrix::log {
void reiniciaParaTeste()
{
    g_arquivoLog.clear();
    g_primeiraGravacao = true;
}
} // namespace ombrix::log
