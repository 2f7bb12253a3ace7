#include "tests/common/repasse.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace ombrix::test {

Repasse::~Repasse()
{
    quit();
    wait();
}

quint16 Repasse::inicia()
{
    start();
    m_pronto.acquire();
    return m_porta;
}

void Repasse::defineDestino(quint16 Porta)
{
    if (Porta == 0)
        m_recusadas = 0;
    m_destino = Porta;
}

void Repasse::defineMudo(bool Mudo)
{
    m_mudo = Mudo;
    // What waits in the relay's buffers passes once it speaks again.
    if (!Mudo && m_dono)
        QMetaObject::invokeMethod(m_dono, [this] {
            for (QTcpSocket *s : m_dono->findChildren<QTcpSocket *>())
                emit s->readyRead();
        });
}

void Repasse::run()
{
    QObject dono;
    QTcpServer servidor(&dono);
    if (servidor.listen(QHostAddress::LocalHost, 0))
        m_porta = servidor.serverPort();
    QObject::connect(&servidor, &QTcpServer::newConnection, &servidor, [&servidor, this] {
        while (QTcpSocket *c = servidor.nextPendingConnection())
            liga(c);
    });
    m_dono = &dono;
    m_pronto.release();
    exec();
    m_dono = nullptr;
}

void Repasse::liga(QTcpSocket *c)
{
    c->setParent(m_dono);
    QObject::connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
    // A positive count is used up even by a connection silenced through m_silencio; -1 never
    // counts down, and with relayApenas(2) the third connection reads 0 and is held.
    const int restantes = m_restantes;
    if (restantes > 0)
        --m_restantes;
    if (m_silencio || restantes == 0) {
        ++m_silenciadas;
        return;
    }
    const quint16 destino = m_destino;
    if (destino == 0) {
        ++m_recusadas;
        c->abort();
        c->deleteLater();
        return;
    }
    auto *s = new QTcpSocket(c);
    // Muted or not yet connected, nothing is read, so the bytes wait in the source's buffer until
    // connected or defineMudo(false) passes them.
    auto passa = [this](QTcpSocket *de, QTcpSocket *para) {
        if (!m_mudo && para->state() == QAbstractSocket::ConnectedState)
            para->write(de->readAll());
    };
    QObject::connect(c, &QTcpSocket::readyRead, s, [=] { passa(c, s); });
    QObject::connect(s, &QTcpSocket::readyRead, c, [=] { passa(s, c); });
    QObject::connect(s, &QTcpSocket::connected, c, [=] { passa(c, s); });
    QObject::connect(c, &QTcpSocket::disconnected, s, [s] { s->disconnectFromHost(); });
    QObject::connect(s, &QTcpSocket::disconnected, c, [c] { c->disconnectFromHost(); });
    QObject::connect(s, &QTcpSocket::errorOccurred, c, [c, s](QAbstractSocket::SocketError) {
        if (s->state() != QAbstractSocket::ConnectedState)
            c->abort();
    });
    s->connectToHost(QHostAddress::LocalHost, destino);
}

} // namespace ombrix::test
