#pragma once
// One service answers every folder question of the suite.
//  - privateTempDir(): per-user private folder (0700, created on first use, refused when
//    another user owns it). Log, temporary files and tables, report spool files and
//    extracted package files go there.
//  - cacheDir(): per-user cache folder (metadata cache).
//  - configDir(): per-user configuration folder (the per-user "registry" key, and the
//    program's ini file when none stands beside the program).
//  - dataDir(): per-user data folder (the format library when none can live beside the
//    program).
//  - runtimeDir(): per-user runtime folder (single-instance socket).
// Tests and the demo can move everything with OMBRIX_HOME (a folder that then holds
// tmp/, cache/, config/, data/ and run/).
#include <QString>
#include <QStringList>
#include <memory>

namespace ombrix::paths {

// The private temporary folder, with a trailing separator; empty when it cannot be used
// (then `error` says why).
QString privateTempDir(QString *error = nullptr);
QString cacheDir();
QString configDir();
QString dataDir();
QString runtimeDir();

// Checks (and creates when missing) a per-user private folder: mode 0700, owned by us.
// Missing folders above it are created 0700 as well, whatever the umask.
bool ensurePrivateDir(const QString &dir, QString *error = nullptr);
// Creates the missing folders of `dir`, each owner-only (0700) whatever the umask; folders
// that exist keep their mode. True when `dir` is a folder afterwards.
bool makePrivatePath(const QString &dir);

// The folder of the running program (with a trailing separator) and its base name
// without extension ("OmbrixBI").
QString programDir();
QString programBaseName();

// The program's configuration file: "<base>.Ini" beside the program when it exists,
// otherwise in configDir().
QString programIniPath();

// A work folder of this run in the private temporary folder, named after its kind, the
// process and a random part ("pacote-4711-Ab12Cd"), mode 0700. The run holds a lock on it
// while it lives and removes it, with all it holds, when it goes. A folder whose run ended
// before it could clean up (killed, crashed) is held by nobody: the next program that
// starts removes it (removeAbandonedWorkFolders).
class WorkFolder
{
public:
    // Kind: one of workFolderKinds().
    explicit WorkFolder(const QString &Kind);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    bool isValid() const;
    QString path() const;
    QString filePath(const QString &Name) const;
    // "Não foi possível criar uma pasta temporária: ..."
    QString error() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// The kinds of work folders ("pacote-", "ox_col_", "arq-"): the sweep looks at these names
// alone.
const QStringList &workFolderKinds();

// Removes the work folders that runs of ended programs of this user left in the private
// temporary folder; the folders of running programs stay (they hold their lock). Every
// program calls it as it starts; a new work folder's run calls it too. Gives the number of
// folders removed.
int removeAbandonedWorkFolders();

// Folders held by the program that made them: a living program keeps a lock (flock) on its
// folder, so that a sweep tells what a killed one left from what is in use.
// Opens Folder (a link is not followed) and takes its lock without waiting, exclusive or
// shared; the descriptor that holds it (closing it lets go), or -1 when the folder is held
// the other way or cannot be opened.
int holdFolder(const QString &Folder, bool Shared = false);
// Removes the folders of Root whose names match Patterns (wildcards) that nobody holds and
// that were last changed at least MinimumAgeSeconds ago, with all they hold; links are left
// alone. With a Mark, only folders that hold a regular file of that name go (a folder a
// user named alike stays). Gives the number removed.
int removeUnheldFolders(const QString &Root, const QStringList &Patterns, int MinimumAgeSeconds = 0,
                        const QString &Mark = {});

// Creates a file that only the owner can read and write (secrets). True on success.
bool writePrivateFile(const QString &path, const QByteArray &data, QString *error = nullptr);

// A stored path may carry either separator: turn both into the platform's own.
QString fromStoredPath(const QString &stored);

// The login name of the system user and the computer's name.
QString systemUserName();
QString computerName();

} // namespace ombrix::paths
