/*
 * Answers the suite's folder questions and keeps its private and work folders. Per-user folders
 * come from OMBRIX_HOME when set, else from the system's standard locations. The private temporary
 * folder is created and checked by ensurePrivateDir through makePrivatePath. WorkFolder and the
 * sweep share one protocol: a run keeps an exclusive flock, taken by holdFolder, on each folder it
 * made, and removeUnheldFolders removes only matching folders whose lock it can take itself.
 */
#include "platform/paths.h"

#include "platform/gravacao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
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
    // Walks up from the folder until a level exists, prepending each missing one so parents come
    // first: for /a/b/c with only /a present, missing becomes [/a/b, /a/b/c]. The root is its own
    // parent, which ends the walk.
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
        // EEXIST is tolerated, so a level another process made meanwhile does not fail the call;
        // the final isDir check decides.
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
    // lstat, not stat: a symbolic link standing where the folder should be is not a folder here
    // and is refused.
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
    // The mode is forced only when it differs from 0700; a chmod that fails refuses the folder.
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
    // Without a runtime location the private temporary folder is used, which is empty when that
    // folder cannot be made private.
    if (base.isEmpty())
        return privateTempDir();
    return withSlash(base + QStringLiteral("/ombrix"));
}

QString programDir()
{
    // Before the application object exists the current folder stands in for the program's folder.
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
    // For a program named OmbrixBI this looks for OmbrixBI.Ini beside it first, then in
    // configDir().
    const QString name = appName() + QStringLiteral(".Ini");
    const QString beside = programDir() + name;
    if (QFileInfo::exists(beside))
        return beside;
    return configDir() + name;
}

int holdFolder(const QString &Folder, bool Shared)
{
    // O_NOFOLLOW refuses a link and O_DIRECTORY anything but a folder; LOCK_NB makes a held folder
    // fail at once instead of waiting. The caller owns the returned descriptor.
    const int fd = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, (Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int removeUnheldFolders(const QString &Root, const QStringList &Patterns, int MinimumAgeSeconds, const QString &Mark)
{
    const QDateTime young = QDateTime::currentDateTimeUtc().addSecs(-MinimumAgeSeconds);
    int removed = 0;
    const QFileInfoList folders =
        QDir(Root).entryInfoList(Patterns, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &f : folders) {
        // With a positive age, a folder changed after now minus that age is skipped; zero turns
        // the test off.
        if (MinimumAgeSeconds > 0 && f.lastModified().toUTC() > young)
            continue;
        struct stat mark {};
        // The mark is checked with lstat, so a link of that name does not count.
        if (!Mark.isEmpty()
            && (::lstat(QFile::encodeName(f.absoluteFilePath() + QLatin1Char('/') + Mark).constData(), &mark) != 0
                || !S_ISREG(mark.st_mode)))
            continue;
        // The exclusive lock fails while any program holds the folder, shared or exclusive, and is
        // kept while the folder is removed.
        const int fd = holdFolder(f.absoluteFilePath());
        if (fd < 0)
            continue;  // a living program holds it
        if (QDir(f.absoluteFilePath()).removeRecursively())
            ++removed;
        ::close(fd);
    }
    return removed;
}

const QStringList &workFolderKinds()
{
    static const QStringList kinds{QStringLiteral("pacote-"), QStringLiteral("ox_col_"), QStringLiteral("arq-")};
    return kinds;
}

struct WorkFolder::Data {
    std::unique_ptr<QTemporaryDir> dir;
    int fd = -1;
    QString error;
};

WorkFolder::WorkFolder(const QString &Kind) : d(std::make_unique<Data>())
{
    removeAbandonedWorkFolders();
    const QString root = privateTempDir(&d->error);
    if (root.isEmpty())
        return;
    // Up to ten tries; a try whose lock fails or whose folder changed identity is dropped, its
    // QTemporaryDir removing that folder as it goes out of scope.
    for (int attempt = 0; attempt < 10 && d->fd < 0; ++attempt) {
        auto dir = std::make_unique<QTemporaryDir>(root + Kind + QString::number(QCoreApplication::applicationPid())
                                                   + QStringLiteral("-XXXXXX"));
        if (!dir->isValid()) {
            d->error = dir->errorString();
            return;
        }
        const int fd = holdFolder(dir->path());
        if (fd < 0)
            continue;  // another program's sweep holds it: take a new one
        // A sweep may have removed the folder between its creation and the lock.
        struct stat opened {}, now {};
        // Compares device and inode of the locked descriptor with what the path names now, so the
        // lock is known to be on the folder the path still leads to.
        if (::fstat(fd, &opened) != 0 || ::stat(QFile::encodeName(dir->path()).constData(), &now) != 0
            || opened.st_ino != now.st_ino || opened.st_dev != now.st_dev) {
            ::close(fd);
            continue;
        }
        d->fd = fd;
        d->dir = std::move(dir);
    }
    if (d->fd < 0 && d->error.isEmpty())
        d->error = QStringLiteral("pasta ocupada");
}

WorkFolder::~WorkFolder()
{
    d->dir.reset();  // removes the folder and all it holds
    // The descriptor, and so the lock, goes only after the folder is removed.
    if (d->fd >= 0)
        ::close(d->fd);
}

bool WorkFolder::isValid() const { return d->fd >= 0; }
QString WorkFolder::path() const { return d->dir ? d->dir->path() : QString(); }
QString WorkFolder::filePath(const QString &Name) const { return d->dir ? d->dir->filePath(Name) : QString(); }
QString WorkFolder::error() const { return QStringLiteral("Não foi possível criar uma pasta temporária: ") + d->error; }

int removeAbandonedWorkFolders()
{
    const QString root = privateTempDir();
    if (root.isEmpty())
        return 0;
    QStringList patterns;
    for (const QString &k : workFolderKinds())
        patterns << k + QLatin1Char('*');
    // Age zero and no mark: a matching folder nobody locks is removed whatever its age.
    return removeUnheldFolders(root, patterns);
}

bool writePrivateFile(const QString &path, const QByteArray &data, QString *error)
{
    return GraveArquivo(path, data, error, AcessoArquivo::Privado);
}

QString fromStoredPath(const QString &stored)
{
    QString p = stored;
    // Backslashes become slashes first, so "dados\\a.qvd" becomes "dados/a.qvd", then the
    // platform's separator is applied.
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
