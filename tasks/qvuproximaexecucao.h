#pragma once
// Next run of a scheduled task (ProximaDataExecucao): the repetition settings of an OX_TAR
// row, the next date counted from today with the time of day of the previous run, and the
// statement that stores it. Dates are built from date and time parts only, never through
// a local time (a summer-time gap has no local time, but a task may still run at 02:30).
#include "core/qvucontexto.h"
#include "core/qvuexecconsulta.h"

#include <QDate>
#include <QSqlDatabase>
#include <QTime>
#include <QVariant>
#include <optional>

class QSqlQuery;
class QSqlRecord;

// A moment as the task table stores it: a date and a time of day, no time zone.
struct TMomentoTarefa {
    QDate Data;
    QTime Hora;
    bool valido() const { return Data.isValid(); }
    friend bool operator<(const TMomentoTarefa &a, const TMomentoTarefa &b)
    {
        return a.Data != b.Data ? a.Data < b.Data : a.Hora < b.Hora;
    }
    friend bool operator==(const TMomentoTarefa &a, const TMomentoTarefa &b)
    {
        return a.Data == b.Data && a.Hora == b.Hora;
    }
    // The parts of a value read from the database (or of the clock).
    static TMomentoTarefa De(const QDateTime &Valor) { return {Valor.date(), Valor.time()}; }
};

// The repetition of a task: AGENDA 0 daily, 1 weekly, 2 monthly.
struct TRepeticaoTarefa {
    int Agenda = 0;
    int Repete = 1;             // daily: every n days; weekly: every n weeks
    bool DiaSemana[8] = {};     // weekly: [1] Sunday (DOMFEI) ... [7] Saturday (SABFEI)
    int TipMes = 0;             // monthly: 0 day DIAMES, 1 the SEMANA-th DIASEM
    int DiaMes = 1;
    int Semana = 1;             // 1 to 4, 9 the last
    int DiaSem = 2;             // 1 Sunday ... 7 Saturday
    bool Mes[13] = {};          // [1] January (MESJAN) ... [12] December (MESDEZ)

    // The settings of a task row (the columns named above; a flag counts when it is "T").
    static TRepeticaoTarefa DoRegistro(const QSqlRecord &Registro);
};

// Column names of the weekday flags, index 1 Sunday to 7 Saturday, and of the month flags,
// index 1 January to 12 December.
const char *ColunaDiaSemana(int Dia);
const char *ColunaMes(int Mes);

// The weekday number of the task table: 1 Sunday ... 7 Saturday.
int DiaSemanaTarefa(const QDate &Data);

// The date of the next run counted from Hoje. Raises ombrix::Erro (Dados) for settings
// the editor never saves (unknown repetition, no weekday or month flagged, a value out of
// range): such a row could otherwise run on every pass.
QDate ProximaDataTarefa(const QDate &Hoje, const TRepeticaoTarefa &Repeticao);

struct TProximaExecucao {
    TMomentoTarefa Momento;
    bool Suspende = false; // DATMAX lies before the next run (time of day included)
};

// The next run: the date above with the time of day of the previous run; suspended when
// the end date is set and lies before it.
TProximaExecucao CalculaProximaExecucao(const QDate &Hoje, const QTime &Hora, const TRepeticaoTarefa &Repeticao,
                                        const std::optional<TMomentoTarefa> &DataMaxima);

// The next run of a run made at Agora whose due moment was Anterior. A run on time (due
// today) is counted from today as above. A late run (due on an earlier day: the program
// was down, the database away) takes the first moment after Agora that the repetition
// names, at Anterior's time of day, this day or this month included: counting from today
// would skip the period still ahead (December's report of a task missed in November).
// That holds for a daily or weekly task of every 1 day or week and for a monthly one; a
// task of every n > 1 days or weeks is counted from today as on time (today + n), so it
// keeps its period and never runs twice within n.
TProximaExecucao CalculaProximaExecucao(const TMomentoTarefa &Agora, const TMomentoTarefa &Anterior,
                                        const TRepeticaoTarefa &Repeticao,
                                        const std::optional<TMomentoTarefa> &DataMaxima);

// The literal of a task moment in the session's dialect (no local time involved). Raises
// ombrix::Erro when the dialect has none ("other").
QString LiteralMomentoTarefa(const TContextoSessao &Contexto, const TMomentoTarefa &Momento);

// The condition on a task's key, with CODFIL and SEQUEN bound: a blank CODFIL also matches
// NULL (the editor leaves it empty, and on Oracle an empty text is NULL).
QString CondicaoChaveTarefa(const QString &CodFil, const QVariant &Sequen, QVariantList &Parametros);

// The update that stores the next run ("UPDATE <schema>OX_TAR SET DATHOR = ...[, FLGEST = 1]
// WHERE <key>"). With Vencida the row is changed only while it is still active and due at
// that moment: a task that the editor moved or suspended during its run keeps the change.
TComandoSQL ComandoProximaExecucao(const TContextoSessao &Contexto, const TProximaExecucao &Proxima,
                                   const QString &CodFil, const QVariant &Sequen,
                                   const std::optional<TMomentoTarefa> &Vencida = std::nullopt);

// The claim of a due task before its run: DATHOR moves to the next run (and FLGEST to 1
// when it suspends) only while the task is active and DATHOR still holds Devida (compared
// by the whole second: a value read back loses what the clock gave beyond the
// millisecond). Of two servers that read the same due moment, one changes the row.
TComandoSQL ComandoReservaTarefa(const TContextoSessao &Contexto, const TProximaExecucao &Proxima,
                                 const QString &CodFil, const QVariant &Sequen, const TMomentoTarefa &Devida);
// The count (0 or 1) of the task's row while it is active and DATHOR still holds Devida (by
// the whole second, as the claim compares it): the row as it stands, after a claim that
// another transaction's change of the row refused.
TComandoSQL ComandoTarefaDevida(const TContextoSessao &Contexto, const QString &CodFil, const QVariant &Sequen,
                                const TMomentoTarefa &Devida);
// Suspends a task (FLGEST = 1) while it is active and DATHOR still holds Devida (when
// valid): of two servers that read it, one changes the row.
TComandoSQL ComandoSuspendeTarefa(const TContextoSessao &Contexto, const QString &CodFil, const QVariant &Sequen,
                                  const TMomentoTarefa &Devida);
// Gives a claim back (the run was cut short): DATHOR returns to Devida (and FLGEST to 0
// when the claim suspended the task) while the row still holds the claimed next run.
TComandoSQL ComandoDevolveTarefa(const TContextoSessao &Contexto, const QString &CodFil, const QVariant &Sequen,
                                 const TMomentoTarefa &Proxima, bool Suspensa, const TMomentoTarefa &Devida);

// The reason a statement on Consulta failed: the driver's message, or when it gave none
// "O banco de dados não está conectado." for a closed connection, else Padrao.
QString TextoErroConsulta(const QSqlQuery &Consulta, const QString &Padrao);

// Prepares the statement on the query, binds its values and runs it; raises ombrix::Erro
// (Banco) with the driver's message.
void ExecutaComandoSQL(QSqlQuery &Consulta, const TComandoSQL &Comando);

// Runs a statement in a transaction of its own and answers the rows it changed; the text
// goes to the log as a plain forced line. Raises ombrix::Erro (Banco) after rolling back;
// (Cancelado) when the limit or the end signal cut its wait (core/qvuesperabanco.h).
int ExecutaComandoTarefa(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TComandoSQL &Comando);
