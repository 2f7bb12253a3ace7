/*
 * Keeps a run's start record alive from a background thread, and provides the helpers that encode,
 * decode and judge its sign of life. The constructor starts the thread at once. executa clones the
 * origin connection on that thread, then waits out each interval and calls renova, until the
 * destructor sets m_fim and wakes it. renova holds m_escrita around each update, so Pausa blocks
 * refreshes while the end is written.
 */
#include "tasks/qvusinalvida.h"

#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "platform/inifile.h"
#include "platform/machine.h"
#include "tasks/qvuproximaexecucao.h"

#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <limits>

QString ChaveTempoExecucaoAbandonada() { return QStringLiteral("TEMPO_EXECUCAO_ABANDONADA"); }

int LeTempoExecucaoAbandonada(const QString &ArquivoIni)
{
    const int t = ombrix::IniFile(ArquivoIni).ReadInteger(QStringLiteral("GERAL"), ChaveTempoExecucaoAbandonada(),
                                                          TempoExecucaoAbandonadaPadrao);
    // A zero or negative setting falls back to the default of 300.
    return t < 1 ? TempoExecucaoAbandonadaPadrao : t;
}

// Tempo 300 gives 60, clamped to 30; Tempo 20 gives 4; Tempo 3 gives 0, raised to 1.
int IntervaloSinalVida(int Tempo) { return std::clamp(Tempo / 5, 1, 30); }

int CodigoSinalVida(qint64 Segundos)
{
    // Segundos 45 gives -46 and negative Segundos give -1, so a sign is always at most -1. The
    // upper clamp keeps -1 - x within int.
    return int(-1 - std::clamp<qint64>(Segundos, 0, std::numeric_limits<int>::max() - 1));
}

QDateTime MomentoSinalVida(const QDateTime &Inicio, qint64 QtdMin)
{
    if (QtdMin >= 0 || !Inicio.isValid())
        return {};
    // Inverse of CodigoSinalVida: QtdMin -46 adds 45 seconds to Inicio.
    return Inicio.addSecs(-1 - QtdMin);
}

bool SinalVidaVencido(const QDateTime &Sinal, const QDateTime &Agora, int Tempo)
{
    // Strictly greater, so a sign exactly Tempo seconds old still counts as alive.
    return Sinal.isValid() && Agora.isValid() && Sinal.secsTo(Agora) > Tempo;
}

TSinalVidaExecucao::TSinalVidaExecucao(const QString &Origem, TCodigoDialeto Dialeto, TComandoSQL Comando,
                                       const QDateTime &Inicio, int Intervalo)
    : m_origem(Origem), m_dialeto(Dialeto), m_comando(std::move(Comando)), m_inicio(Inicio), m_intervalo(std::max(1, Intervalo)),
      m_nome(QStringLiteral("ombrix_sinal_vida_") + QUuid::createUuid().toString(QUuid::Id128))
{
    m_thread = std::thread([this] { executa(); });
}

TSinalVidaExecucao::~TSinalVidaExecucao()
{
    {
        std::lock_guard<std::mutex> l(m_estado);
        // Set under m_estado so the wait's predicate cannot miss it between its check and its
        // sleep.
        m_fim = true;
    }
    m_aviso.notify_all();
    m_thread.join();
}

void TSinalVidaExecucao::executa()
{
    {
        // Made on this thread, whose connection it is.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_origem, m_nome);
        // A fault is logged once while it lasts, and its end.
        QString falha;
        std::unique_lock<std::mutex> l(m_estado);
        // True only once m_fim is set; a timeout returns false and runs one refresh.
        while (!m_aviso.wait_for(l, std::chrono::seconds(m_intervalo), [this] { return m_fim; })) {
            // Released during the refresh so the destructor can set m_fim meanwhile; join then
            // waits for that refresh.
            l.unlock();
            QString erro;
            // A connection that the server ended meanwhile (an idle limit, an administrator)
            // is opened again at once.
            const bool aberta = db.isOpen();
            bool certo = renova(db, &erro);
            // A connection that was open but got closed by the failure is retried once in the same
            // round.
            if (!certo && aberta && !db.isOpen())
                certo = renova(db, &erro);
            if (!certo) {
                // Repeats of the same error are logged once.
                if (erro != falha)
                    GravaLog(QStringLiteral("TimerServerTimer - Sinal de vida da execução não gravado: ") + erro, true,
                             true);
                falha = erro;
            } else if (!falha.isEmpty()) {
                GravaLog(QStringLiteral("TimerServerTimer - Sinal de vida da execução gravado novamente."), true, true);
                falha.clear();
            }
            l.lock();
        }
        l.unlock();
        db.close();
    }
    // Runs after the inner block has destroyed db, so no handle to the named connection remains.
    QSqlDatabase::removeDatabase(m_nome);
}

bool TSinalVidaExecucao::renova(QSqlDatabase &Conexao, QString *Erro)
{
    if (!Conexao.isOpen()) {
        QSqlError e;
        if (!Conexao.isValid()) {
            *Erro = QStringLiteral("Conexão com o banco de dados não encontrada.");
            return false;
        }
        if (!AbraConexaoVigiada(Conexao, m_dialeto, &e)) {
            *Erro = e.text().trimmed();
            return false;
        }
    }
    const std::lock_guard<std::mutex> escrita(m_escrita);
    TComandoSQL c = m_comando;
    // Prepended so it binds to the command's first "?".
    c.Parametros.prepend(CodigoSinalVida(m_inicio.secsTo(ombrix::agora())));
    try {
        const int linhas = ombrix::vigiado(Conexao, [&](const TEsperaBanco &) {
            QSqlQuery q(Conexao);
            ExecutaComandoSQL(q, c);
            return q.numRowsAffected();
        });
        // The record is gone: the run's end was written, or another program told it
        // interrupted; nothing is kept alive any more.
        if (linhas == 0) {
            *Erro = QStringLiteral("o registro de início da execução não existe mais.");
            return false;
        }
        return true;
    } catch (const ombrix::Erro &e) {
        // Opened again at the next refresh.
        Conexao.close();
        *Erro = e.mensagem();
        return false;
    }
}
