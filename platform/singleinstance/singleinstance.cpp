/*
 * Keeps one running instance per user and name. The first instance calls tryLock to take a lock
 * file in the runtime folder, then listen to open a local socket beside it. A later instance finds
 * the lock taken and calls activateRunning, which sends one request line and waits for one reply
 * line. The server answers that line and emits activationRequested. listen refuses to start unless
 * tryLock succeeded first, and the destructor drops both the server and the lock.
 */
#include "platform/singleinstance/singleinstance.h"

#include "platform/paths.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace ombrix {

namespace {
// Both sides compare whole lines, newline included, so any extra or different bytes make the
// server or the client refuse.
const QByteArray Pedido = "activate\n";
const QByteArray Resposta = "ok\n";
} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), m_name(name), m_dir(paths::runtimeDir())
{
    // The separator is added once so that lockPath and socketPath can append the name directly.
    if (!m_dir.endsWith(QLatin1Char('/')))
        m_dir += QLatin1Char('/');
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleInstance::lockPath() const { return m_dir + m_name + QStringLiteral(".lock"); }
QString SingleInstance::socketPath() const { return m_dir + m_name + QStringLiteral(".sock"); }

bool SingleInstance::tryLock()
{
    paths::ensurePrivateDir(m_dir);
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Held for the program's life: never stale by age; a dead holder is still detected.
    m_lock->setStaleLockTime(0);
    // A timeout of 0 tries once without waiting. On failure m_lock is cleared, so listen will then
    // refuse.
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

bool SingleInstance::listen()
{
    if (!m_lock)
        return false;
    // A socket file left by a crashed first instance.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    // Only the same user may connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath()))
        return false;
    // One newConnection signal can stand for several pending sockets, so the loop drains them all.
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->bytesAvailable() > 64) { // not one of ours
                    s->abort();
                    return;
                }
                // readyRead may bring only part of the line; the next readyRead tries again.
                if (!s->canReadLine())
                    return;
                const QByteArray linha = s->readLine();
                if (linha == Pedido) {
                    s->write(Resposta);
                    s->flush();
                    emit activationRequested();
                }
                // Every line ends the exchange, matched or not; the disconnected connection then
                // deletes the socket.
                s->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::activateRunning(int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(socketPath());
    // Each wait gets the whole timeoutMs, so a slow server can take longer than that in total.
    if (!s.waitForConnected(timeoutMs))
        return false;
    s.write(Pedido);
    if (!s.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray r;
    // Reading stops at the first newline or when a wait times out. Only an exact "ok\n" counts as
    // an answer.
    while (!r.contains('\n') && s.waitForReadyRead(timeoutMs))
        r += s.readAll();
    return r == Resposta;
}

} // namespace ombrix
