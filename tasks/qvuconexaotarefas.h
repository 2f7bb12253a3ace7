#pragma once
// The runner's hold on its database connection. The server edition runs unattended for
// weeks, and the database server may restart meanwhile: before each pass the connection is
// checked; a lost one is logged once with its cause and reopened at growing intervals
// (6 s, 12 s, 24 s ... at most one minute), and the passes wait until it is back.
#include <QDateTime>
#include <QString>
#include <algorithm>
#include <functional>

class TVigiaConexao
{
public:
    // Empty while the connection answers; else why it does not.
    std::function<QString()> Verifica;
    // Opens the connection again; false with the reason in *Erro.
    std::function<bool(QString *Erro)> Reabre;

    // True when the connection can be used now (it answers, or was just reopened).
    bool Pronta();
    // The connection was lost and is not back yet.
    bool Perdida() const { return m_perdida; }
    // Seconds until the next attempt while the connection is lost.
    int Espera() const { return m_espera; }
    // How many times a lost connection was opened again so far.
    int Reaberturas() const { return m_reaberturas; }

    static constexpr int EsperaInicial = 6;
    static constexpr int EsperaMaxima = 60;
    // The wait after Atual seconds (0: none yet): the first, then double, at most the maximum.
    static int EsperaSeguinte(int Atual) { return Atual == 0 ? EsperaInicial : std::min(Atual * 2, EsperaMaxima); }

private:
    bool reabre();

    bool m_perdida = false;
    int m_espera = 0;
    int m_reaberturas = 0;
    QDateTime m_proxima;
};

// Whether a message (a failed step's, as the run tree shows it) tells of a connection to
// the database that was lost: the server restarted or ended the session (an administrator,
// an idle limit), the client lost the socket. PostgreSQL, MariaDB/MySQL and Firebird texts.
bool PareceConexaoPerdida(const QString &Mensagem);
// The line of Mensagem that tells of the lost connection (empty when none does).
QString LinhaConexaoPerdida(const QString &Mensagem);
