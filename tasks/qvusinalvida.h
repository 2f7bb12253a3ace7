#pragma once
// The sign of life of a run in progress. While a claimed run lasts, its start record in the
// run log (OX_HND, QTDLIN -1) is kept alive by a thread of its own, with a connection of
// its own (AbraConexaoVigiada), so that a long statement of the run on the main thread
// never holds it back: every few seconds (IntervaloSinalVida) it stores in the record when
// it last answered. A Dravik on any computer that shares the database takes over a run
// whose sign is older than TempoExecucaoAbandonada: its computer stopped (a crash, a kill,
// the power) during the run.
//
// The sign is kept in the start record's QTDMIN, which a start record never used (older
// programs wrote 0 there): -1 - the seconds from the run's start (its DATHOR, the local
// time of the program that ran it) to its last sign. A record with QTDMIN 0 is one of an
// older program, which has no sign.
#include "core/qvucomandosql.h"
#include "core/qvuesperabanco.h"

#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// The setting (section "GERAL" of the program's configuration file, seconds) after which a
// run without a sign of life counts as abandoned, its default, and its value read from
// a configuration file (a value below 1 gives the default).
inline constexpr int TempoExecucaoAbandonadaPadrao = 300;
QString ChaveTempoExecucaoAbandonada();
int LeTempoExecucaoAbandonada(const QString &ArquivoIni);

// How often, in seconds, a run gives its sign when runs are abandoned after Tempo seconds:
// every 30 s, more often for a shorter Tempo (a fifth of it, at least each second).
int IntervaloSinalVida(int Tempo);

// QTDMIN of a start record whose sign was given Segundos after its start, and the moment of
// the sign read back from a record that started at Inicio (invalid for a record without
// one: QTDMIN 0 or more).
int CodigoSinalVida(qint64 Segundos);
QDateTime MomentoSinalVida(const QDateTime &Inicio, qint64 QtdMin);

// Whether the run of a record whose last sign was given at Sinal (invalid: none) counts as
// abandoned at Agora, after Tempo seconds without one.
bool SinalVidaVencido(const QDateTime &Sinal, const QDateTime &Agora, int Tempo);

// The thread that keeps a start record alive, from its construction to its destruction
// (which waits for a refresh in progress). Its connection is a copy of the connection
// named Origem (of the Dialeto); Comando is the update of the record, its first "?" the
// QTDMIN of the sign; each refresh is one watched statement (the limit, the end signal),
// and a connection that failed is opened again.
class TSinalVidaExecucao
{
public:
    TSinalVidaExecucao(const QString &Origem, TCodigoDialeto Dialeto, TComandoSQL Comando, const QDateTime &Inicio,
                       int Intervalo);
    ~TSinalVidaExecucao();
    TSinalVidaExecucao(const TSinalVidaExecucao &) = delete;
    TSinalVidaExecucao &operator=(const TSinalVidaExecucao &) = delete;

    // Held while the program writes the end of the run: no refresh runs meanwhile (a
    // server that checks concurrent updates would refuse the end).
    std::unique_lock<std::mutex> Pausa() { return std::unique_lock<std::mutex>(m_escrita); }

private:
    void executa();
    // One refresh on the thread's connection (opened when needed); false with the reason.
    bool renova(QSqlDatabase &Conexao, QString *Erro);

    const QString m_origem;
    const TCodigoDialeto m_dialeto;
    const TComandoSQL m_comando;
    const QDateTime m_inicio;
    const int m_intervalo;
    const QString m_nome;
    std::mutex m_escrita;
    std::mutex m_estado;
    std::condition_variable m_aviso;
    bool m_fim = false;
    std::thread m_thread;
};
