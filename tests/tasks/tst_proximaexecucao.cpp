// Next run of a task: the date table (month ends, 29 February, weekdays Sunday first),
// runs on time and late, the end date, rows the editor never saves, a run time in a summer-time gap, and the
// update with its claim on each server.
#include "apoiotarefas.h"
#include "tasks/qvuproximaexecucao.h"
#include "tests/common/testdb.h"

#include "platform/erro.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QtTest>
#include <ctime>

using ombrix::test::Server;

// Registering both structs with the Qt meta-type system lets QTest::addColumn and QFETCH carry
// them as data-row columns; without it those templates do not compile for these types.
Q_DECLARE_METATYPE(TRepeticaoTarefa)
Q_DECLARE_METATYPE(TMomentoTarefa)

namespace {
// Weekdays as "DSTQQSS" (Sunday first), months as 12 flags.
TRepeticaoTarefa repeticao(int Agenda, int Repete, const QString &Dias, int TipMes, int DiaMes, int Semana,
                           int DiaSem, const QString &Meses)
{
    // Agenda and Repete are copied as given; the rows below use Agenda 0 as daily, 1 as weekly and
    // 2 as monthly, and Repete as the every-n count.
    TRepeticaoTarefa r;
    r.Agenda = Agenda;
    r.Repete = Repete;
    // DiaSemana is filled at indexes 1 to 7 from characters 0 to 6, so Dias[0] is Sunday and index
    // 0 is never written. Only an upper-case T sets a day, and a string shorter than seven leaves
    // the missing days false because mid then returns an empty string.
    for (int d = 1; d <= 7; ++d)
        r.DiaSemana[d] = Dias.mid(d - 1, 1) == QLatin1String("T");
    // TipMes 0 picks day DiaMes of the month; TipMes 1 picks weekday DiaSem (Sunday 1) in week
    // Semana, and the rows use Semana 9 for the last one, as the 31 July and 30 October results
    // show.
    r.TipMes = TipMes;
    r.DiaMes = DiaMes;
    r.Semana = Semana;
    r.DiaSem = DiaSem;
    // Mes is filled at indexes 1 to 12 the same way, so Meses[1] is February.
    for (int m = 1; m <= 12; ++m)
        r.Mes[m] = Meses.mid(m - 1, 1) == QLatin1String("T");
    return r;
}
// No month marked. Daily and weekly rows pass it and still get a date, while a monthly row with it
// is one of the invalid cases.
const QString nenhum = QStringLiteral("FFFFFFFFFFFF");
// m must be 1 to 12; soMes(2) gives F, T and ten F, the February-only mask.
QString soMes(int m) { QString s = nenhum; s[m - 1] = QLatin1Char('T'); return s; }
} // namespace

class TstProximaExecucao : public QObject
{
    Q_OBJECT

private slots:
    // tzset makes the C runtime read the new TZ, so local-time conversions in every later test use
    // the Berlin rules that put a gap on 31 March 2024.
    void initTestCase()
    {
        // The gap of 31 March 2024 02:00-03:00 must not matter.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void diaSemana()
    {
        // DiaSemanaTarefa counts Sunday as 1 and Saturday as 7, unlike QDate::dayOfWeek, where
        // Monday is 1 and Sunday 7.
        QCOMPARE(DiaSemanaTarefa(QDate(2026, 12, 13)), 1); // Sunday
        QCOMPARE(DiaSemanaTarefa(QDate(2026, 12, 14)), 2);
        QCOMPARE(DiaSemanaTarefa(QDate(2026, 12, 19)), 7); // Saturday
    }

    // Each row gives today's date, the repetition and the date ProximaDataTarefa must return;
    // today itself is not the answer, as the Sunday-only row asked on a Sunday shows.
    void proximaData_data()
    {
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<TRepeticaoTarefa>("r");
        QTest::addColumn<QDate>("esperada");
        const QString todos = QStringLiteral("TTTTTTTTTTTT");
        // Daily every 3: Sunday the 13th plus 3 days is the 16th.
        QTest::newRow("diária a cada 3") << QDate(2026, 12, 13) << repeticao(0, 3, "FFFFFFF", 0, 1, 1, 2, nenhum)
                                         << QDate(2026, 12, 16);
        // Monday and Thursday asked on Monday the 14th: today is skipped and the Thursday of the
        // same week, the 17th, is next.
        QTest::newRow("seg+qui numa segunda") << QDate(2026, 12, 14) << repeticao(1, 1, "FTFFTFF", 0, 1, 1, 2, nenhum)
                                              << QDate(2026, 12, 17);
        // From Thursday the 17th, the last marked day of its week, the Monday 21st is skipped for
        // the every-2 count and Monday the 28th is taken.
        QTest::newRow("seg+qui numa quinta, a cada 2") << QDate(2026, 12, 17)
                                                       << repeticao(1, 2, "FTFFTFF", 0, 1, 1, 2, nenhum)
                                                       << QDate(2026, 12, 28);
        // A single marked day equal to today moves a full week ahead, to the 20th.
        QTest::newRow("só domingo num domingo") << QDate(2026, 12, 13) << repeticao(1, 1, "TFFFFFF", 0, 1, 1, 2, nenhum)
                                                << QDate(2026, 12, 20);
        // Saturday the 19th lies in today's own week, so no week is skipped.
        QTest::newRow("sábado num domingo") << QDate(2026, 12, 13) << repeticao(1, 1, "FFFFFFT", 0, 1, 1, 2, nenhum)
                                            << QDate(2026, 12, 19);
        // Day 31 in a 28-day February falls back to the month's last day, 28 February 2027.
        QTest::newRow("dia 31, só fevereiro") << QDate(2026, 12, 13) << repeticao(2, 1, "FFFFFFF", 0, 31, 1, 2, soMes(2))
                                              << QDate(2027, 2, 28);
        // From December 2027 the next February is in the leap year 2028, so day 31 becomes the
        // 29th.
        QTest::newRow("dia 31, fevereiro bissexto") << QDate(2027, 12, 1)
                                                    << repeticao(2, 1, "FFFFFFF", 0, 31, 1, 2, soMes(2))
                                                    << QDate(2028, 2, 29);
        // Day 29 exists in February 2028 and is kept as it is.
        QTest::newRow("dia 29, fevereiro bissexto no ano") << QDate(2028, 1, 10)
                                                           << repeticao(2, 1, "FFFFFFF", 0, 29, 1, 2, soMes(2))
                                                           << QDate(2028, 2, 29);
        // Day 31 in April, which has 30 days, gives the 30th.
        QTest::newRow("dia 30 em abril") << QDate(2026, 3, 31) << repeticao(2, 1, "FFFFFFF", 0, 31, 1, 2, soMes(4))
                                         << QDate(2026, 4, 30);
        // Week 9 with weekday 6 (Friday, Sunday first): July 2026 ends on Friday the 31st, which
        // is itself the last Friday.
        QTest::newRow("última sexta num mês que acaba na sexta")
            << QDate(2026, 6, 15) << repeticao(2, 1, "FFFFFFF", 1, 1, 9, 6, soMes(7)) << QDate(2026, 7, 31);
        // October 2026 ends on a Saturday, so the last Friday is one day earlier, the 30th.
        QTest::newRow("última sexta num mês que acaba no sábado")
            << QDate(2026, 6, 15) << repeticao(2, 1, "FFFFFFF", 1, 1, 9, 6, soMes(10)) << QDate(2026, 10, 30);
        // March 2026 starts on a Sunday, so the first Sunday is the 1st and, in the next row, the
        // first Monday the 2nd.
        QTest::newRow("primeiro domingo, mês começa no domingo")
            << QDate(2026, 2, 10) << repeticao(2, 1, "FFFFFFF", 1, 1, 1, 1, soMes(3)) << QDate(2026, 3, 1);
        QTest::newRow("primeira segunda, mês começa no domingo")
            << QDate(2026, 2, 10) << repeticao(2, 1, "FFFFFFF", 1, 1, 1, 2, soMes(3)) << QDate(2026, 3, 2);
        // Every month marked, asked in December: the next day 1 is in January of the next year.
        QTest::newRow("todos os meses em dezembro") << QDate(2026, 12, 13) << repeticao(2, 1, "FFFFFFF", 0, 1, 1, 2, todos)
                                                    << QDate(2027, 1, 1);
        // Day 20 of December asked on 5 December: the 20th of this month is still ahead, yet the
        // result is a year later, so the current month is skipped even with its day to come.
        QTest::newRow("o mês corrente nunca") << QDate(2026, 12, 5) << repeticao(2, 1, "FFFFFFF", 0, 20, 1, 2, soMes(12))
                                              << QDate(2027, 12, 20);
    }
    void proximaData()
    {
        QFETCH(QDate, hoje);
        QFETCH(TRepeticaoTarefa, r);
        QFETCH(QDate, esperada);
        QCOMPARE(ProximaDataTarefa(hoje, r), esperada);
    }

    // Week 4 with weekday 2 (Monday, Sunday first) for each month of 2026: the fourth Monday lies
    // on days 22 to 28, since the first lies on 1 to 7. The check uses QDate::dayOfWeek, where
    // Monday is 1.
    void quartaSegundaEntre22e28()
    {
        for (int mes = 1; mes <= 12; ++mes) {
            const QDate d = ProximaDataTarefa(QDate(2025, 12, 31), repeticao(2, 1, "FFFFFFF", 1, 1, 4, 2, soMes(mes)));
            QVERIFY2(d.day() >= 22 && d.day() <= 28 && d.dayOfWeek() == 1, qPrintable(d.toString()));
        }
    }

    // Each row must make ProximaDataTarefa throw ombrix::Erro, whatever the date.
    void invalidas_data()
    {
        QTest::addColumn<TRepeticaoTarefa>("r");
        // Weekly with no weekday marked.
        QTest::newRow("semanal sem dia") << repeticao(1, 1, "FFFFFFF", 0, 1, 1, 2, nenhum);
        QTest::newRow("mensal sem mês") << repeticao(2, 1, "FFFFFFF", 0, 1, 1, 2, nenhum);
        // Agenda 5 is outside the kinds used above; all seven days marked do not make it valid.
        QTest::newRow("agenda desconhecida") << repeticao(5, 1, "TTTTTTT", 0, 1, 1, 2, nenhum);
        // Every 0 days.
        QTest::newRow("diária a cada 0") << repeticao(0, 0, "FFFFFFF", 0, 1, 1, 2, nenhum);
        // Week 5 on a monthly row with March marked, unlike weeks 1 to 4 and 9.
        QTest::newRow("semana 5") << repeticao(2, 1, "FFFFFFF", 1, 1, 5, 2, soMes(3));
    }
    void invalidas()
    {
        QFETCH(TRepeticaoTarefa, r);
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, ProximaDataTarefa(QDate(2026, 12, 13), r));
    }

    // The end date: the task is daily at 08:30 from the 13th, so its next run is 14 December
    // 08:30, and Suspende tells whether that run passes the end.
    void dataMaxima_data()
    {
        QTest::addColumn<TMomentoTarefa>("maxima");
        QTest::addColumn<bool>("suspende");
        // Next run: 2026-12-14 08:30.
        QTest::newRow("ontem") << TMomentoTarefa{QDate(2026, 12, 12), QTime(23, 0)} << true;
        // An end equal to the next run does not suspend, so the end is inclusive.
        QTest::newRow("igual à próxima") << TMomentoTarefa{QDate(2026, 12, 14), QTime(8, 30)} << false;
        // Midnight of the run's own day suspends, so the time is compared as well as the date.
        QTest::newRow("meia-noite do dia") << TMomentoTarefa{QDate(2026, 12, 14), QTime(0, 0)} << true;
        QTest::newRow("depois") << TMomentoTarefa{QDate(2026, 12, 31), QTime(0, 0)} << false;
    }
    void dataMaxima()
    {
        QFETCH(TMomentoTarefa, maxima);
        QFETCH(bool, suspende);
        // The overload that takes today's date and the run's time separately.
        const TProximaExecucao p = CalculaProximaExecucao(QDate(2026, 12, 13), QTime(8, 30),
                                                          repeticao(0, 1, "FFFFFFF", 0, 1, 1, 2, nenhum), maxima);
        // The next date is filled in even when the run is suspended.
        QCOMPARE(p.Momento.Data, QDate(2026, 12, 14));
        QCOMPARE(p.Suspende, suspende);
        // With no end date the task is not suspended.
        QVERIFY(!CalculaProximaExecucao(QDate(2026, 12, 13), QTime(8, 30), repeticao(0, 1, "FFFFFFF", 0, 1, 1, 2, nenhum),
                                        std::nullopt)
                     .Suspende);
    }

    // On time (due today) the next run is counted from today; late (due on an earlier day)
    // it is the first moment after the run that the repetition names, never a period ahead.
    void depoisDeAtraso_data()
    {
        // devida is the moment the run was due, agora the moment it runs, and esperada the next
        // run it must get.
        QTest::addColumn<TMomentoTarefa>("devida");
        QTest::addColumn<TMomentoTarefa>("agora");
        QTest::addColumn<TRepeticaoTarefa>("r");
        QTest::addColumn<TMomentoTarefa>("esperada");
        // Monthly on day 20 with all months marked, weekly on Monday, and daily, each every 1.
        const TRepeticaoTarefa mensal20 = repeticao(2, 1, "FFFFFFF", 0, 20, 1, 2, QStringLiteral("TTTTTTTTTTTT"));
        const TRepeticaoTarefa segunda = repeticao(1, 1, "FTFFFFF", 0, 1, 1, 2, nenhum);
        const TRepeticaoTarefa diaria = repeticao(0, 1, "FFFFFFF", 0, 1, 1, 2, nenhum);
        // 23:00 is the due time in most rows; 21:41 is a run time earlier on the day, so a late
        // run at that hour can still land today.
        const QTime onze(23, 0), atraso(21, 41);
        // 2026-12-14 is a Monday.
        QTest::newRow("mensal no dia") << TMomentoTarefa{QDate(2026, 12, 20), onze}
                                       << TMomentoTarefa{QDate(2026, 12, 20), QTime(23, 0, 5)} << mensal20
                                       << TMomentoTarefa{QDate(2027, 1, 20), onze};
        // Due 20 November, run 14 December: the next day 20 after the missed run is 20 December,
        // still ahead of now, so it is taken rather than a month counted from today.
        QTest::newRow("mensal atrasada, dezembro à frente")
            << TMomentoTarefa{QDate(2026, 11, 20), onze} << TMomentoTarefa{QDate(2026, 12, 14), atraso} << mensal20
            << TMomentoTarefa{QDate(2026, 12, 20), onze};
        // Only November marked: after the missed 20 November the next marked one is November 2027.
        QTest::newRow("mensal atrasada, dezembro não marcado")
            << TMomentoTarefa{QDate(2026, 11, 20), onze} << TMomentoTarefa{QDate(2026, 12, 14), atraso}
            << repeticao(2, 1, "FFFFFFF", 0, 20, 1, 2, soMes(11)) << TMomentoTarefa{QDate(2027, 11, 20), onze};
        // Run on 21 December, after the 20th: the first day 20 ahead is 20 January.
        QTest::newRow("mensal atrasada, dia já passou")
            << TMomentoTarefa{QDate(2026, 11, 20), onze} << TMomentoTarefa{QDate(2026, 12, 21), atraso} << mensal20
            << TMomentoTarefa{QDate(2027, 1, 20), onze};
        // On time on Monday the 14th: one week on, the 21st.
        QTest::newRow("semanal na hora") << TMomentoTarefa{QDate(2026, 12, 14), onze}
                                         << TMomentoTarefa{QDate(2026, 12, 14), QTime(23, 0, 5)} << segunda
                                         << TMomentoTarefa{QDate(2026, 12, 21), onze};
        // Due Monday the 7th, run Monday the 14th at 21:41: Monday the 14th at 23:00 is the first
        // named moment after the run and still ahead, so it is today, not the 21st.
        QTest::newRow("semanal atrasada na segunda")
            << TMomentoTarefa{QDate(2026, 12, 7), onze} << TMomentoTarefa{QDate(2026, 12, 14), atraso} << segunda
            << TMomentoTarefa{QDate(2026, 12, 14), onze};
        // Every n > 1 weeks: counted from today, never sooner than n weeks after the run.
        QTest::newRow("semanal atrasada, a cada 2")
            << TMomentoTarefa{QDate(2026, 12, 7), onze} << TMomentoTarefa{QDate(2026, 12, 15), atraso}
            << repeticao(1, 2, "FTFFFFF", 0, 1, 1, 2, nenhum) << TMomentoTarefa{QDate(2026, 12, 28), onze};
        // Tuesday every 2 weeks, due 1 December, run 15 December at 23:30: 23:00 on the 15th has
        // passed, so two weeks on, the 29th.
        QTest::newRow("semanal a cada 2 na terça, duas semanas atrasada")
            << TMomentoTarefa{QDate(2026, 12, 1), onze} << TMomentoTarefa{QDate(2026, 12, 15), QTime(23, 30)}
            << repeticao(1, 2, "FFTFFFF", 0, 1, 1, 2, nenhum) << TMomentoTarefa{QDate(2026, 12, 29), onze};
        // Three Mondays missed, run on Wednesday the 16th: the next Monday, the 21st, with none of
        // the missed runs repeated.
        QTest::newRow("semanal atrasada semanas, a cada 1")
            << TMomentoTarefa{QDate(2026, 11, 23), onze} << TMomentoTarefa{QDate(2026, 12, 16), atraso} << segunda
            << TMomentoTarefa{QDate(2026, 12, 21), onze};
        // On time: the next day, the 15th.
        QTest::newRow("diária na hora") << TMomentoTarefa{QDate(2026, 12, 14), onze}
                                        << TMomentoTarefa{QDate(2026, 12, 14), QTime(23, 0, 5)} << diaria
                                        << TMomentoTarefa{QDate(2026, 12, 15), onze};
        // A day late with 23:00 still ahead: today at 23:00.
        QTest::newRow("diária atrasada") << TMomentoTarefa{QDate(2026, 12, 13), onze}
                                         << TMomentoTarefa{QDate(2026, 12, 14), atraso} << diaria
                                         << TMomentoTarefa{QDate(2026, 12, 14), onze};
        // Weeks late: still today at 23:00, a single run for all the missed ones.
        QTest::newRow("diária atrasada semanas") << TMomentoTarefa{QDate(2026, 11, 20), onze}
                                                 << TMomentoTarefa{QDate(2026, 12, 14), atraso} << diaria
                                                 << TMomentoTarefa{QDate(2026, 12, 14), onze};
        // 08:30 has already passed today, so tomorrow at 08:30.
        QTest::newRow("diária atrasada, hora passada")
            << TMomentoTarefa{QDate(2026, 12, 10), QTime(8, 30)} << TMomentoTarefa{QDate(2026, 12, 14), atraso}
            << diaria << TMomentoTarefa{QDate(2026, 12, 15), QTime(8, 30)};
        // Every 3 days, 08:30 five days ago: today + 3 days at 08:30.
        QTest::newRow("a cada 3 dias, cinco dias atrasada")
            << TMomentoTarefa{QDate(2026, 12, 9), QTime(8, 30)} << TMomentoTarefa{QDate(2026, 12, 14), atraso}
            << repeticao(0, 3, "FFFFFFF", 0, 1, 1, 2, nenhum) << TMomentoTarefa{QDate(2026, 12, 17), QTime(8, 30)};
        // Due on the 11th, run on the 15th: never the next day (two days in a row).
        QTest::newRow("a cada 3 dias, hora ainda à frente")
            << TMomentoTarefa{QDate(2026, 12, 11), onze} << TMomentoTarefa{QDate(2026, 12, 15), QTime(9, 0)}
            << repeticao(0, 3, "FFFFFFF", 0, 1, 1, 2, nenhum) << TMomentoTarefa{QDate(2026, 12, 18), onze};
        // Due 20 October: 20 November, the first day 20 after the run, is already past, so 20
        // December.
        QTest::newRow("mensal atrasada semanas, dia à frente")
            << TMomentoTarefa{QDate(2026, 10, 20), onze} << TMomentoTarefa{QDate(2026, 12, 14), atraso} << mensal20
            << TMomentoTarefa{QDate(2026, 12, 20), onze};
        // Due 08:00 on the day it runs at 21:41: the same day counts as on time, so tomorrow at
        // 08:00.
        QTest::newRow("diária no dia, mais tarde") << TMomentoTarefa{QDate(2026, 12, 14), QTime(8, 0)}
                                                   << TMomentoTarefa{QDate(2026, 12, 14), atraso} << diaria
                                                   << TMomentoTarefa{QDate(2026, 12, 15), QTime(8, 0)};
    }
    void depoisDeAtraso()
    {
        QFETCH(TMomentoTarefa, devida);
        QFETCH(TMomentoTarefa, agora);
        QFETCH(TRepeticaoTarefa, r);
        QFETCH(TMomentoTarefa, esperada);
        // The moment overload takes now first, then the due moment.
        const TProximaExecucao p = CalculaProximaExecucao(agora, devida, r, std::nullopt);
        QCOMPARE(p.Momento.Data, esperada.Data);
        QCOMPARE(p.Momento.Hora, esperada.Hora);
        // With no end date none of these rows suspends.
        QVERIFY(!p.Suspende);
        // The end date counts against the earlier run too.
        QVERIFY(CalculaProximaExecucao(agora, devida, r, TMomentoTarefa{esperada.Data, QTime(0, 0)}).Suspende);
    }

    // A run at 02:30 on the day summer time starts (no such local time) keeps 02:30.
    void lacunaDeVerao()
    {
        // The gap is real in this zone: 02:30 that day is either invalid or moved, so the check
        // below is not met trivially.
        QVERIFY(!QDateTime(QDate(2024, 3, 31), QTime(2, 30)).isValid() ||
                QDateTime(QDate(2024, 3, 31), QTime(2, 30)).time() != QTime(2, 30));
        // Daily from 30 March at 02:30 keeps 02:30 on the 31st although that local time does not
        // exist.
        const TProximaExecucao p = CalculaProximaExecucao(QDate(2024, 3, 30), QTime(2, 30),
                                                          repeticao(0, 1, "FFFFFFF", 0, 1, 1, 2, nenhum), std::nullopt);
        QCOMPARE(p.Momento.Data, QDate(2024, 3, 31));
        QCOMPARE(p.Momento.Hora, QTime(2, 30));
        // Each dialect's literal, Outro included, must still hold 02:30 and day 31.
        for (TCodigoDialeto d : {TCodigoDialeto::PostgreSQL, TCodigoDialeto::MySQL, TCodigoDialeto::InterBase,
                                 TCodigoDialeto::Oracle, TCodigoDialeto::SQLServer, TCodigoDialeto::Outro}) {
            const QString t = LiteralMomentoTarefa(ContextoDoDialeto(d), p.Momento);
            QVERIFY2(t.contains(QStringLiteral("02:30")) && t.contains(QStringLiteral("31")), qPrintable(t));
        }
    }

    void comando()
    {
        // Schema is put before the table name as given, dot included.
        TContextoSessao ctx = ContextoDoDialeto(TCodigoDialeto::PostgreSQL);
        ctx.Schema = QStringLiteral("ombrix.");
        // A next run that is suspended.
        const TProximaExecucao p{{QDate(2026, 12, 14), QTime(8, 30)}, true};
        // Empty branch, sequence 7, no claim moment.
        const TComandoSQL c = ComandoProximaExecucao(ctx, p, QString(), 7);
        QVERIFY(c.Texto.startsWith(QStringLiteral("UPDATE ombrix.OX_TAR SET DATHOR = ")));
        // Suspension adds FLGEST = 1; the empty branch matches rows with no branch as well as the
        // empty one.
        QVERIFY(c.Texto.contains(QStringLiteral(", FLGEST = 1 WHERE (CODFIL = ? OR CODFIL IS NULL)   AND SEQUEN = ?")));
        // Parameters in order branch, then sequence; the empty branch is still bound, for the one
        // placeholder in the branch test.
        QCOMPARE(c.Parametros, (QVariantList{QString(), 7}));
        // With branch 01 and a claim moment, the row must match the branch exactly, be active and
        // be due no later than that moment.
        const TComandoSQL r = ComandoProximaExecucao(ctx, p, QStringLiteral("01"), 7,
                                                     TMomentoTarefa{QDate(2026, 12, 13), QTime(9, 0)});
        QVERIFY(r.Texto.contains(QStringLiteral("WHERE CODFIL = ?")));
        QVERIFY(r.Texto.contains(QStringLiteral("AND FLGEST = 0   AND DATHOR <= ")));
    }

    // One row per server, named after it.
    void noServidor_data()
    {
        QTest::addColumn<Server>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << s;
    }
    // The update moves DATHOR (a gap time included) and suspends; the claim takes a due
    // task once.
    void noServidor()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("proxima_") + ombrix::test::serverName(servidor));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        const QString titulo = tituloUnico(QStringLiteral("Próxima"));
        // Due 2 January 2026 at 08:30.
        const QVariant seq = insereTarefa(db, ctx, {{QStringLiteral("TITTAR"), titulo},
                                                    {QStringLiteral("DATHOR"), QDateTime(QDate(2026, 1, 2), QTime(8, 30))}});
        QVERIFY(seq.isValid());
        const TMomentoTarefa agora{QDate(2026, 1, 5), QTime(9, 0)};
        // The next run lies in the summer-time gap and before the stored one; no suspension.
        const TProximaExecucao p{{QDate(2024, 3, 31), QTime(2, 30)}, false};
        // Claimed at 5 January 09:00, after the stored 2 January 08:30, so the one row moves.
        QCOMPARE(GravaTarefa(db, ctx, ComandoProximaExecucao(ctx, p, QString(), seq, agora)), 1);
        // Already moved: a second server's claim changes nothing.
        QCOMPARE(GravaTarefa(db, ctx, ComandoProximaExecucao(ctx, {{QDate(2026, 1, 6), QTime(8, 30)}, false}, QString(),
                                                              seq, TMomentoTarefa{QDate(2024, 3, 31), QTime(2, 0)})),
                 0);
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("SELECT DATHOR, FLGEST FROM OX_TAR WHERE TITTAR = ?")));
        q.addBindValue(titulo);
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        const QDateTime lido = q.value(0).toDateTime();
        // The gap date is stored and read back; only the date is compared.
        QCOMPARE(lido.date(), QDate(2024, 3, 31));
        // The update did not suspend, so the task stays active.
        QCOMPARE(q.value(1).toInt(), 0);
        // Suspension.
        QCOMPARE(GravaTarefa(db, ctx, ComandoProximaExecucao(ctx, {{QDate(2026, 2, 1), QTime(8, 30)}, true}, QString(),
                                                              seq)),
                 1);
        QSqlQuery q2(db);
        QVERIFY(q2.prepare(QStringLiteral("SELECT DATHOR, FLGEST FROM OX_TAR WHERE TITTAR = ?")));
        q2.addBindValue(titulo);
        QVERIFY2(q2.exec() && q2.next(), qPrintable(q2.lastError().text()));
        // Without a claim moment the update applies whatever DATHOR holds, moving it and setting
        // FLGEST to 1.
        QCOMPARE(q2.value(0).toDateTime(), QDateTime(QDate(2026, 2, 1), QTime(8, 30)));
        QCOMPARE(q2.value(1).toInt(), 1);
        // The task row is deleted by its sequence.
        GravaTarefa(db, ctx, ComandoExcluiTarefa(ctx, QString(), seq));
    }

    void reservaNoServidor_data()
    {
        QTest::addColumn<Server>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << s;
    }
    // Two servers that read the same due moment (stored with a fraction of a second): the
    // first claim changes the row, the second none. A claim given back returns DATHOR to
    // the due moment, and a task the claim suspended is active again. A suspension, too,
    // changes the row once.
    void reservaNoServidor()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("reserva_") + ombrix::test::serverName(servidor));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        const QString titulo = tituloUnico(QStringLiteral("Reserva"));
        // The due moment in whole seconds.
        const TMomentoTarefa devida{QDate(2026, 1, 2), QTime(8, 30, 15)};
        // The stored value has 250 ms more than devida.
        const QVariant seq = insereTarefa(db, ctx, {{QStringLiteral("TITTAR"), titulo},
                                                    {QStringLiteral("DATHOR"),
                                                     QDateTime(devida.Data, QTime(8, 30, 15, 250))}});
        QVERIFY(seq.isValid());
        // Deletes the row on every exit, a failed check included.
        const auto exclui = qScopeGuard([&] { GravaTarefa(db, ctx, ComandoExcluiTarefa(ctx, QString(), seq)); });
        // Reads the row by its unique title; false when the query fails or finds no row.
        auto le = [&](QDateTime *DatHor, int *FlgEst) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT DATHOR, FLGEST FROM OX_TAR WHERE TITTAR = ?"));
            q.addBindValue(titulo);
            if (!q.exec() || !q.next())
                return false;
            *DatHor = q.value(0).toDateTime();
            *FlgEst = q.value(1).toInt();
            return true;
        };
        // Claimed to run next on 5 January at the same time, without suspension.
        const TProximaExecucao p{{QDate(2026, 1, 5), QTime(8, 30, 15)}, false};
        // The first claim matches the due row despite its 250 ms and moves it; the second finds
        // DATHOR no longer at devida and changes nothing.
        QCOMPARE(GravaTarefa(db, ctx, ComandoReservaTarefa(ctx, p, QString(), seq, devida)), 1);
        QCOMPARE(GravaTarefa(db, ctx, ComandoReservaTarefa(ctx, p, QString(), seq, devida)), 0);
        QDateTime lido;
        int estado = -1;
        QVERIFY(le(&lido, &estado));
        // DATHOR now holds the claimed moment exactly.
        QCOMPARE(lido, QDateTime(QDate(2026, 1, 5), QTime(8, 30, 15)));
        // Given back while the row still holds the claim; once only.
        QCOMPARE(GravaTarefa(db, ctx, ComandoDevolveTarefa(ctx, QString(), seq, p.Momento, false, devida)), 1);
        // Once given back DATHOR no longer holds the claim, so a second give-back changes nothing.
        QCOMPARE(GravaTarefa(db, ctx, ComandoDevolveTarefa(ctx, QString(), seq, p.Momento, false, devida)), 0);
        QVERIFY(le(&lido, &estado));
        // Restored to the whole-second due moment; the 250 ms are not kept.
        QCOMPARE(lido, QDateTime(devida.Data, devida.Hora));
        // A claim that suspends, given back.
        const TProximaExecucao fim{{QDate(2026, 1, 5), QTime(8, 30, 15)}, true};
        // A suspending claim sets FLGEST to 1.
        QCOMPARE(GravaTarefa(db, ctx, ComandoReservaTarefa(ctx, fim, QString(), seq, devida)), 1);
        QVERIFY(le(&lido, &estado));
        QCOMPARE(estado, 1);
        // Giving back with true turns FLGEST back to 0 and restores the due moment.
        QCOMPARE(GravaTarefa(db, ctx, ComandoDevolveTarefa(ctx, QString(), seq, fim.Momento, true, devida)), 1);
        QVERIFY(le(&lido, &estado));
        QCOMPARE(estado, 0);
        QCOMPARE(lido, QDateTime(devida.Data, devida.Hora));
        // Two servers suspend a task whose settings give no next run: one changes the row.
        QCOMPARE(GravaTarefa(db, ctx, ComandoSuspendeTarefa(ctx, QString(), seq, devida)), 1);
        QCOMPARE(GravaTarefa(db, ctx, ComandoSuspendeTarefa(ctx, QString(), seq, devida)), 0);
    }
};

// Runs the tests under a non-GUI application object.
QTEST_GUILESS_MAIN(TstProximaExecucao)
#include "tst_proximaexecucao.moc"
