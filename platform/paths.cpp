#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace ombrix::paths {

namespace {
QString withSlash(const QString &p) { return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/'); }

QString homeOverride() { return qEnvironmentVariable("OMBRIX_HOME"); }

QString appName()
{
    QString n = programBaseName();
    return n.isEmpty() ? QStringLiteral("ombrix") : n;
}
} // namespace

bool makePrivatePath(const QString &dir)
{
    // mkpath would create the missing parents with 0777 less the umask (0777 under umask
    // 000); each missing level is made here with 0700 instead, which no umask widens.
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    QStringList missing;
    for (QString p = clean; !p.isEmpty(); p = QFileInfo(p).path()) {
        struct stat st {};
        if (stat(QFile::encodeName(p).constData(), &st) == 0)
            break;
        missing.prepend(p);
        if (p == QFileInfo(p).path())
            break;
    }
    for (const QString &p : std::as_const(missing)) {
        const QByteArray native = QFile::encodeName(p);
        if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(clean).isDir();
}

bool ensurePrivateDir(const QString &dir, QString *error)
{
    const QByteArray native = QFile::encodeName(dir);
    if (!makePrivatePath(dir)) {
        if (error)
            *error = QStringLiteral("Não foi possível criar a pasta %1").arg(dir);
        return false;
    }
    struct stat st {};
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = QStringLiteral("A pasta %1 não é uma pasta").arg(dir);
        return false;
    }
    if (st.st_uid != geteuid()) {
        if (error)
            *error = QStringLiteral("A pasta %1 pertence a outro usuário").arg(dir);
        return false;
    }
    if ((st.st_mode & 0777) != 0700 && chmod(native.constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("Não foi possível proteger a pasta %1").arg(dir);
        return false;
    }
    if (access(native.constData(), W_OK | X_OK) != 0) {
        if (error)
            *error = QStringLiteral("Sem permissão de escrita na pasta %1").arg(dir);
        return false;
    }
    return true;
}

QString privateTempDir(QString *error)
{
    QString dir;
    const QString home = homeOverride();
    if (!home.isEmpty())
        dir = home + QStringLiteral("/tmp");
    else
        dir = QDir::tempPath() + QStringLiteral("/ombrix-") + QString::number(geteuid());
    if (!ensurePrivateDir(dir, error))
        return {};
    return withSlash(dir);
}

namespace {
// A per-user folder: <OMBRIX_HOME>/<sub> when the override is set, else the system's
// location of the kind (or the home folder's usual one) followed by "ombrix".
QString userDir(const char *sub, QStandardPaths::StandardLocation kind, const char *homeFallback)
{
    const QString home = homeOverride();
    if (!home.isEmpty())
        return withSlash(home + QLatin1Char('/') + QLatin1String(sub));
    QString base = QStandardPaths::writableLocation(kind);
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1Char('/') + QLatin1String(homeFallback);
    return withSlash(base + QStringLiteral("/ombrix"));
}
} // namespace

QString cacheDir() { return userDir("cache", QStandardPaths::GenericCacheLocation, ".cache"); }
QString configDir() { return userDir("config", QStandardPaths::GenericConfigLocation, ".config"); }
QString dataDir() { return userDir("data", QStandardPaths::GenericDataLocation, ".local/share"); }

QString runtimeDir()
{
    const QString home = homeOverride();
    if (!home.isEmpty())
        return withSlash(home + QStringLiteral("/run"));
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        return privateTempDir();
    return withSlash(base + QStringLiteral("/ombrix"));
}

QString programDir()
{
    if (!QCoreApplication::instance())
        return withSlash(QDir::currentPath());
    return withSlash(QCoreApplication::applicationDirPath());
}

QString programBaseName()
{
    if (!QCoreApplication::instance())
        return {};
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString programIniPath()
{
    const QString name = appName() + QStringLiteral(".Ini");
    const QString beside = programDir() + name;
    if (QFileInfo::exists(beside))
        return beside;
    return configDir() + name;
}

bool writePrivateFile(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(data);
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString fromStoredPath(const QString &stored)
{
    QString p = stored;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(p);
}

QString systemUserName()
{
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty())
        u = qEnvironmentVariable("LOGNAME");
    return u;
}

QString computerName() { return QSysInfo::machineHostName(); }

} // namespace ombrix::paths
