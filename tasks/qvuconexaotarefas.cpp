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
