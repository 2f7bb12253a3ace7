/*
 * Computes a scheduled task's next run from the repetition settings of its OX_TAR row, and builds
 * the statements that move, claim, check, suspend or give back that row. DoRegistro reads the
 * settings, ProximaDataTarefa validates them and picks the date, and the two
 * CalculaProximaExecucao overloads add the time of day, the late-run correction and the end-date
 * check. The Comando functions write moments as dialect literals and bind only the key through
 * CondicaoChaveTarefa. ExecutaComandoTarefa runs one of them in its own transaction and returns
 * the changed row count, which tells callers whether their condition on the row still held.
 */
#include "tasks/qvuproximaexecucao.h"

#include "core/qvuesperabanco.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "platform/transactionguard.h"

#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

using ombrix::Erro;
using ombrix::TipoErro;
using ombrix::vigiado;

namespace {
// Index 0 is an empty filler, so the index equals the task weekday number (1 Sunday ... 7
// Saturday), and for meses the month number; the texts are the flag columns DoRegistro reads.
const char *const diasSemana[] = {"", "DOMFEI", "SEGFEI", "TERFEI", "QUAFEI", "QUIFEI", "SEXFEI", "SABFEI"};
const char *const meses[] = {"",       "MESJAN", "MESFEV", "MESMAR", "MESABR", "MESMAI", "MESJUN",
                             "MESJUL", "MESAGO", "MESSET", "MESOUT", "MESNOV", "MESDEZ"};

// A null value, a missing column or text that does not parse after trimming gives padrao: " 3 "
// gives 3, "x" gives padrao.
int inteiro(const QSqlRecord &r, const char *nome, int padrao)
{
    const QVariant v = r.value(QLatin1String(nome));
    bool ok = false;
    const int n = v.isNull() ? padrao : v.toString().trimmed().toInt(&ok);
    return v.isNull() || !ok ? padrao : n;
}

// Only "T" after trimming counts; "t", "F" or null are false.
bool marcado(const QSqlRecord &r, const char *nome)
{
    return r.value(QLatin1String(nome)).toString().trimmed() == QLatin1String("T");
}

[[noreturn]] void invalida(const QString &motivo)
{
    throw Erro(QStringLiteral("Agendamento inválido: ") + motivo, TipoErro::Dados);
}

// The day of the month (cut to the month's end) that a monthly task takes.
int diaDoMes(int Ano, int Mes, const TRepeticaoTarefa &R)
{
    const int ultimo = QDate(Ano, Mes, 1).daysInMonth();
    if (R.TipMes == 0)
        return std::min(R.DiaMes, ultimo);
    // Finds the last such weekday by walking back from the month's end, at most six days. DiaSem
    // must be 1 to 7 or the walk leaves the month; ProximaDataTarefa checks that before either
    // caller reaches here.
    if (R.Semana == 9) {
        int dia = ultimo;
        while (DiaSemanaTarefa(QDate(Ano, Mes, dia)) != R.DiaSem)
            --dia;
        return dia;
    }
    const int v = DiaSemanaTarefa(QDate(Ano, Mes, 1));
    // Day of the first DiaSem: a month starting on Wednesday (v 4) with DiaSem 2 (Monday) gives 2
    // - 4 + 8 = 6, and Semana 3 then gives 6 + 14 = 20.
    const int primeiro = v <= R.DiaSem ? R.DiaSem - v + 1 : R.DiaSem - v + 8;
    return std::min(primeiro + (R.Semana - 1) * 7, ultimo);
}

// The end date is set and lies before the run (time of day included).
bool passaDaDataMaxima(const std::optional<TMomentoTarefa> &DataMaxima, const TMomentoTarefa &Momento)
{
    // No end date, or an invalid one, never suspends.
    return DataMaxima && DataMaxima->valido() && *DataMaxima < Momento;
}
} // namespace

const char *ColunaDiaSemana(int Dia) { return Dia >= 1 && Dia <= 7 ? diasSemana[Dia] : ""; }
const char *ColunaMes(int Mes) { return Mes >= 1 && Mes <= 12 ? meses[Mes] : ""; }

// Absent or unreadable columns take the defaults passed here, which match the member initializers:
// daily every day, monthly on day 1.
TRepeticaoTarefa TRepeticaoTarefa::DoRegistro(const QSqlRecord &Registro)
{
    TRepeticaoTarefa r;
    r.Agenda = inteiro(Registro, "AGENDA", 0);
    r.Repete = inteiro(Registro, "REPETE", 1);
    for (int d = 1; d <= 7; ++d)
        r.DiaSemana[d] = marcado(Registro, diasSemana[d]);
    r.TipMes = inteiro(Registro, "TIPMES", 0);
    r.DiaMes = inteiro(Registro, "DIAMES", 1);
    r.Semana = inteiro(Registro, "SEMANA", 1);
    r.DiaSem = inteiro(Registro, "DIASEM", 2);
    for (int m = 1; m <= 12; ++m)
        r.Mes[m] = marcado(Registro, meses[m]);
    return r;
}

// Qt numbers Monday 1 to Sunday 7; % 7 turns Sunday into 0, so + 1 gives Sunday 1, Monday 2,
// Saturday 7.
int DiaSemanaTarefa(const QDate &Data) { return Data.dayOfWeek() % 7 + 1; }

QDate ProximaDataTarefa(const QDate &Hoje, const TRepeticaoTarefa &R)
{
    switch (R.Agenda) {
    case 0:
        if (R.Repete < 1)
            invalida(QStringLiteral("repetição diária menor que 1."));
        // Counted from Hoje, not from the due date: every 3 days computed on the 10th gives the
        // 13th.
        return Hoje.addDays(R.Repete);
    case 1: {
        if (R.Repete < 1)
            invalida(QStringLiteral("repetição semanal menor que 1."));
        const int w = DiaSemanaTarefa(Hoje);
        int depois = 0, primeiro = 0;
        // Walking down from Saturday leaves primeiro at the earliest flagged weekday and depois at
        // the earliest flagged one after today's.
        for (int d = 7; d >= 1; --d) {
            if (!R.DiaSemana[d])
                continue;
            primeiro = d;
            if (d > w)
                depois = d;
        }
        if (!primeiro)
            invalida(QStringLiteral("nenhum dia da semana marcado."));
        // A flagged day later this week comes next whatever Repete is; Repete only stretches the
        // wrap into a later week. With Monday and Friday flagged, Hoje a Friday (w 6) and Repete
        // 2, no later day is flagged, so the result is 2 + 7 - 6 + 7 = 10 days ahead, the Monday
        // of the week after next.
        if (depois)
            return Hoje.addDays(depois - w);
        return Hoje.addDays(primeiro + 7 - w + (R.Repete - 1) * 7);
    }
    case 2: {
        if (R.TipMes == 0 ? (R.DiaMes < 1 || R.DiaMes > 31)
                          : (R.DiaSem < 1 || R.DiaSem > 7 || !((R.Semana >= 1 && R.Semana <= 4) || R.Semana == 9)))
            invalida(QStringLiteral("dia do mês fora dos limites."));
        int depois = 0, primeiro = 0;
        for (int m = 12; m >= 1; --m) {
            if (!R.Mes[m])
                continue;
            primeiro = m;
            // Strictly later, so the current month is never taken, even before its day. With no
            // later flagged month, the earliest flagged one of next year is used: Hoje in November
            // with March and November flagged gives March of next year.
            if (m > Hoje.month())
                depois = m;
        }
        if (!primeiro)
            invalida(QStringLiteral("nenhum mês marcado."));
        const int ano = depois ? Hoje.year() : Hoje.year() + 1;
        const int mes = depois ? depois : primeiro;
        return QDate(ano, mes, diaDoMes(ano, mes, R));
    }
    default:
        invalida(QStringLiteral("repetição desconhecida (") + QString::number(R.Agenda) + QStringLiteral(")."));
    }
}

TProximaExecucao CalculaProximaExecucao(const QDate &Hoje, const QTime &Hora, const TRepeticaoTarefa &Repeticao,
                                        const std::optional<TMomentoTarefa> &DataMaxima)
{
    TProximaExecucao p;
    // An invalid time of day becomes midnight.
    p.Momento = {ProximaDataTarefa(Hoje, Repeticao), Hora.isValid() ? Hora : QTime(0, 0)};
    p.Suspende = passaDaDataMaxima(DataMaxima, p.Momento);
    return p;
}

namespace {
// The first day from Agora's on, this month's day for a monthly task, whose run at Hora
// lies after Agora; invalid when none comes before the next period (the on-time answer
// then holds).
QDate primeiraOcorrenciaApos(const TMomentoTarefa &Agora, const QTime &Hora, const TRepeticaoTarefa &R)
{
    // Strictly after: a moment equal to Agora is not taken.
    auto depois = [&](const QDate &d) { return Agora < TMomentoTarefa{d, Hora}; };
    if (R.Agenda == 2) {
        const int ano = Agora.Data.year(), mes = Agora.Data.month();
        const QDate d(ano, mes, diaDoMes(ano, mes, R));
        // A monthly task looks only at the current month's day, and only when that month is
        // flagged.
        return R.Mes[mes] && depois(d) ? d : QDate();
    }
    // Eight days, today through the same weekday next week, reach each flagged weekday after
    // Agora; a daily task takes the first day whose run at Hora is still ahead.
    for (int i = 0; i <= 7; ++i) {
        const QDate d = Agora.Data.addDays(i);
        if ((R.Agenda == 0 || R.DiaSemana[DiaSemanaTarefa(d)]) && depois(d))
            return d;
    }
    return {};
}
} // namespace

TProximaExecucao CalculaProximaExecucao(const TMomentoTarefa &Agora, const TMomentoTarefa &Anterior,
                                        const TRepeticaoTarefa &Repeticao,
                                        const std::optional<TMomentoTarefa> &DataMaxima)
{
    // Computed first because it validates the settings, raising for bad ones, before
    // primeiraOcorrenciaApos calls diaDoMes, whose last-weekday walk needs DiaSem in range.
    TProximaExecucao p = CalculaProximaExecucao(Agora.Data, Anterior.Hora, Repeticao, DataMaxima);
    // An invalid Anterior, or one due today or later, is a run on time.
    if (!Anterior.valido() || !(Anterior.Data < Agora.Data))
        return p;
    // Only where it keeps the task's period: every day, every week, a month. A task of
    // every n > 1 days or weeks counts its n from today, so it never runs sooner than n
    // after its late run.
    if (Repeticao.Agenda != 2 && Repeticao.Repete != 1)
        return p;
    // Monthly on day 30 with every month flagged, due 30 Nov at 09:00 and run on 2 Dec at 08:00:
    // counted from today the next run is 30 Jan of next year, while this gives 30 Dec, which is
    // earlier and is taken. Daily, due Monday 09:00 and run Wednesday 08:00: Wednesday 09:00
    // replaces Thursday.
    const QDate antes = primeiraOcorrenciaApos(Agora, p.Momento.Hora, Repeticao);
    if (antes.isValid() && antes < p.Momento.Data) {
        p.Momento.Data = antes;
        // The end date is checked again because the moment moved.
        p.Suspende = passaDaDataMaxima(DataMaxima, p.Momento);
    }
    return p;
}

QString LiteralMomentoTarefa(const TContextoSessao &Contexto, const TMomentoTarefa &Momento)
{
    // A UTC value only carries the parts into the literal: it has no gaps.
    const QString t = GetFuncaoTO_DATE(Contexto, QDateTime(Momento.Data, Momento.Hora, Qt::UTC));
    // An empty literal would leave the SET or the condition without a value, so this raises before
    // any statement is built.
    if (t.trimmed().isEmpty())
        throw Erro(QStringLiteral("O tipo de banco de dados não permite gravar a próxima execução."), TipoErro::Banco);
    return t;
}

QString CondicaoChaveTarefa(const QString &CodFil, const QVariant &Sequen, QVariantList &Parametros)
{
    // Appends CodFil then Sequen in the order of its placeholders; callers insert the text where
    // its values fall, so values bound before or after stay aligned.
    QString t = CodFil.trimmed().isEmpty() ? QStringLiteral("(CODFIL = ? OR CODFIL IS NULL)")
                                           : QStringLiteral("CODFIL = ?");
    // An empty text, never a null one: a null binds NULL, which "=" never matches.
    Parametros << QVariant(CodFil.isNull() ? QString(QLatin1String("")) : CodFil) << Sequen;
    return t + QStringLiteral("   AND SEQUEN = ?");
}

TComandoSQL ComandoProximaExecucao(const TContextoSessao &Contexto, const TProximaExecucao &Proxima,
                                   const QString &CodFil, const QVariant &Sequen,
                                   const std::optional<TMomentoTarefa> &Vencida)
{
    TComandoSQL c;
    // Moments go in as literals, so the key's two values are the only bound parameters.
    c.Texto = QStringLiteral("UPDATE ") + Contexto.Schema + QStringLiteral("OX_TAR SET DATHOR = ") +
              LiteralMomentoTarefa(Contexto, Proxima.Momento);
    if (Proxima.Suspende)
        c.Texto += QStringLiteral(", FLGEST = 1");
    c.Texto += QStringLiteral(" WHERE ") + CondicaoChaveTarefa(CodFil, Sequen, c.Parametros);
    if (Vencida)
        c.Texto += QStringLiteral("   AND FLGEST = 0   AND DATHOR <= ") + LiteralMomentoTarefa(Contexto, *Vencida);
    return c;
}

namespace {
// "DATHOR >= <the whole second of M> AND DATHOR < <the second after>".
QString condicaoNoSegundo(const TContextoSessao &Contexto, const TMomentoTarefa &M)
{
    // Milliseconds are dropped and the window is [de, de + 1 s). At 23:59:59, addSecs would wrap
    // to 00:00:00 of the same date, so the end moves to midnight of the next day.
    const TMomentoTarefa de{M.Data, QTime(M.Hora.hour(), M.Hora.minute(), M.Hora.second())};
    const TMomentoTarefa ate = de.Hora == QTime(23, 59, 59) ? TMomentoTarefa{de.Data.addDays(1), QTime(0, 0)}
                                                            : TMomentoTarefa{de.Data, de.Hora.addSecs(1)};
    return QStringLiteral("   AND DATHOR >= ") + LiteralMomentoTarefa(Contexto, de) + QStringLiteral("   AND DATHOR < ") +
           LiteralMomentoTarefa(Contexto, ate);
}
} // namespace

TComandoSQL ComandoReservaTarefa(const TContextoSessao &Contexto, const TProximaExecucao &Proxima,
                                 const QString &CodFil, const QVariant &Sequen, const TMomentoTarefa &Devida)
{
    TComandoSQL c = ComandoProximaExecucao(Contexto, Proxima, CodFil, Sequen);
    // Matches only while FLGEST is 0 and DATHOR lies in the second of Devida; run through
    // ExecutaComandoTarefa, a count of 0 means no row still matched.
    c.Texto += QStringLiteral("   AND FLGEST = 0") + condicaoNoSegundo(Contexto, Devida);
    return c;
}

TComandoSQL ComandoTarefaDevida(const TContextoSessao &Contexto, const QString &CodFil, const QVariant &Sequen,
                                const TMomentoTarefa &Devida)
{
    TComandoSQL c;
    // Uses the same key and second window as the claim, so a count of 1 says the row still meets
    // what a claim needs.
    c.Texto = QStringLiteral("SELECT COUNT(*) FROM ") + Contexto.Schema + QStringLiteral("OX_TAR WHERE ") +
              CondicaoChaveTarefa(CodFil, Sequen, c.Parametros) + QStringLiteral("   AND FLGEST = 0") +
              condicaoNoSegundo(Contexto, Devida);
    return c;
}

TComandoSQL ComandoSuspendeTarefa(const TContextoSessao &Contexto, const QString &CodFil, const QVariant &Sequen,
                                  const TMomentoTarefa &Devida)
{
    TComandoSQL c;
    c.Texto = QStringLiteral("UPDATE ") + Contexto.Schema + QStringLiteral("OX_TAR SET FLGEST = 1 WHERE ") +
              CondicaoChaveTarefa(CodFil, Sequen, c.Parametros) + QStringLiteral("   AND FLGEST = 0");
    // Without a valid Devida, an active task is suspended whatever its DATHOR.
    if (Devida.valido())
        c.Texto += condicaoNoSegundo(Contexto, Devida);
    return c;
}

TComandoSQL ComandoDevolveTarefa(const TContextoSessao &Contexto, const QString &CodFil, const QVariant &Sequen,
                                 const TMomentoTarefa &Proxima, bool Suspensa, const TMomentoTarefa &Devida)
{
    TComandoSQL c;
    // The row is found by the claimed next run Proxima and by the FLGEST the claim left (1 when it
    // suspended, else 0); only then does DATHOR go back to Devida.
    c.Texto = QStringLiteral("UPDATE ") + Contexto.Schema + QStringLiteral("OX_TAR SET DATHOR = ") +
              LiteralMomentoTarefa(Contexto, Devida) + (Suspensa ? QStringLiteral(", FLGEST = 0") : QString()) +
              QStringLiteral(" WHERE ") + CondicaoChaveTarefa(CodFil, Sequen, c.Parametros) +
              (Suspensa ? QStringLiteral("   AND FLGEST = 1") : QStringLiteral("   AND FLGEST = 0")) +
              condicaoNoSegundo(Contexto, Proxima);
    return c;
}

QString TextoErroConsulta(const QSqlQuery &Consulta, const QString &Padrao)
{
    const QString t = Consulta.lastError().text().trimmed();
    if (!t.isEmpty())
        return t;
    // A query with no driver counts as not connected, like a closed one.
    if (!Consulta.driver() || !Consulta.driver()->isOpen())
        return QStringLiteral("O banco de dados não está conectado.");
    return Padrao;
}

void ExecutaComandoSQL(QSqlQuery &Consulta, const TComandoSQL &Comando)
{
    // A failed prepare skips binding and execution and reaches the same error.
    bool ok = Consulta.prepare(Comando.Texto);
    if (ok) {
        for (const QVariant &v : Comando.Parametros)
            Consulta.addBindValue(v);
        ok = Consulta.exec();
    }
    if (!ok)
        throw Erro(TextoErroConsulta(Consulta, QStringLiteral("Erro ao gravar a tarefa.")), TipoErro::Banco);
}

int ExecutaComandoTarefa(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TComandoSQL &Comando)
{
    // The statement is logged before it runs, so a failing one still appears in the log.
    GravaLog(TextoComandoLiteral(Comando, Contexto), false, true);
    // A row that someone else holds locked is waited for within the limit, and not past
    // the program's end (see core/qvuesperabanco.h).
    return vigiado(Conexao, [&](const TEsperaBanco &) {
        ombrix::TransactionGuard transacao(Conexao);
        QSqlQuery q(Conexao);
        ExecutaComandoSQL(q, Comando);
        // Read before the commit, on the query that ran; Qt gives -1 when the driver cannot tell.
        const int linhas = q.numRowsAffected();
        if (transacao.aberta() && !transacao.commit())
            throw Erro(Conexao.lastError().text().trimmed(), TipoErro::Banco);
        return linhas;
    });
}
