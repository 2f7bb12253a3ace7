#pragma once
// One running instance per user and program. The first instance holds a lock file in the
// per-user runtime folder for its whole life and listens on a local socket beside it; a
// second instance finds the lock taken and asks the first, over the socket, to restore
// and raise its window. The socket accepts nothing but that request.
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QLocalServer;

namespace ombrix {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `name` names the lock and the socket ("OmbrixBI", "OmbrixQuorviaServer").
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance; it then holds the lock until it is
    // destroyed (a lock left by a process that died is taken over).
    bool tryLock();
    // The first instance starts answering requests. False when the socket cannot listen.
    bool listen();
    // A second instance asks the first to raise itself; true when the first answered.
    bool activateRunning(int timeoutMs = 3000);

    QString lockPath() const;
    QString socketPath() const;

signals:
    void activationRequested();

private:
    QString m_name;
    QString m_dir;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace ombrix
