#pragma once
// A TCP relay between a program and a test server, which the test can make fall silent:
// a host that stops answering (frozen, or cut off by the network) without closing a thing.
// It runs on a thread of its own, so a test that waits without an event loop (a process's
// waitForFinished) does not stop it.
#include <QSemaphore>
#include <QThread>

#include <atomic>

class QTcpSocket;

namespace ombrix::test {

class Repasse : public QThread
{
public:
    ~Repasse() override;
    // Listens on a free port of 127.0.0.1 (held while it lives) once this returns; the port,
    // 0 when none could be had.
    quint16 inicia();
    quint16 porta() const { return m_porta; }

    // The server's port the connections are relayed to. Without one (0: the server is down)
    // every new connection is counted and closed at once, as a stopped server's port
    // refuses it.
    void defineDestino(quint16 Porta);
    // Connections refused since the destination was last taken away.
    int recusadas() const { return m_recusadas; }

    // Silent: each new connection is taken and held, and nothing ever answers it (a hung
    // host); the ones relayed already go on.
    void defineSilencio(bool Silencio) { m_silencio = Silencio; }
    // Only the first N connections are relayed; the later ones are silent (-1: all).
    void relayApenas(int N) { m_restantes = N; }
    // Connections held silent so far.
    int silenciadas() const { return m_silenciadas; }

    // Mute: nothing passes any more on the connections relayed already either, in either
    // direction, and nothing is closed (a server frozen in the middle of a statement).
    // Off again, what came meanwhile passes.
    void defineMudo(bool Mudo);

protected:
    void run() override;

private:
    void liga(QTcpSocket *Cliente);

    QSemaphore m_pronto;
    quint16 m_porta = 0;
    std::atomic<quint16> m_destino{0};
    std::atomic<int> m_recusadas{0};
    std::atomic<bool> m_silencio{false};
    std::atomic<int> m_restantes{-1};
    std::atomic<int> m_silenciadas{0};
    std::atomic<bool> m_mudo{false};
    QObject *m_dono = nullptr; // lives on the relay's thread
};

} // namespace ombrix::test
