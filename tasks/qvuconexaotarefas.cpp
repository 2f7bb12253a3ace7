#include "tasks/qvuconexaotarefas.h"

#include "core/qvufnger_log.h"
#include "platform/machine.h"

bool TVigiaConexao::reabre()
{
    QString erro;
    if (Reabre && Reabre(&erro)) {
        GravaLog(QStringLiteral("TimerServerTimer - Conexão com o banco de dados restabelecida."), true, true);
        m_perdida = false;
        m_espera = 0;
        ++m_reaberturas;
        return true;
    }
    m_espera = EsperaSeguinte(m_espera);
    m_proxima = ombrix::agora().addSecs(m_espera);
    return false;
}

bool TVigiaConexao::Pronta()
{
    if (m_perdida) {
        // The clock may have gone back: an attempt is never put off beyond its interval.
        const QDateTime agora = ombrix::agora();
        if (agora < m_proxima && agora.secsTo(m_proxima) <= m_espera)
            return false;
        return reabre();
    }
    const QString causa = Verifica ? Verifica() : QString();
    if (causa.isEmpty())
        return true;
    // Logged once per loss; the attempts that follow are silent until one succeeds.
    GravaLog(QStringLiteral("TimerServerTimer - Conexão com o banco de dados perdida: ") + causa, true, true);
    m_perdida = true;
    m_espera = 0;
    return reabre();
}

QString LinhaConexaoPerdida(const QString &Mensagem)
{
    for (const QString &l : Mensagem.split(QLatin1Char('\n')))
        if (PareceConexaoPerdida(l))
            return l.trimmed();
    return {};
}

bool PareceConexaoPerdida(const QString &Mensagem)
{
    static const char *const Marcas[] = {
        // PostgreSQL (libpq and the server's FATAL messages)
        "terminating connection", "server closed the connection", "no connection to the server",
        "could not receive data from server", "could not send data to server", "connection to server was lost",
        "SSL connection has been closed", "the database system is shutting down",
        // MariaDB / MySQL client errors 2006, 2013, 4031 and the server's 1927
        "server has gone away", "Lost connection to", "Connection was killed", "client was disconnected",
        // Firebird
        "connection shutdown", "Error reading data from the connection", "Error writing data to the connection",
        "connection lost to database", "connection rejected by remote interface",
    };
    for (const char *m : Marcas)
        if (Mensagem.contains(QLatin1String(m), Qt::CaseInsensitive))
            return true;
    return false;
}
