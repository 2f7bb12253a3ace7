// The query log: one OX_HND row per record, written on each server and read back.
#include "core/qvulogconsulta.h"
#include "tasks/qvuexecutortarefas.h"
#include "tasks/qvugravalogconsulta.h"
#include "tests/common/testdb.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <ctime>

using ombrix::test::Server;

// Checks the OX_HND row built from a TLogConsulta, first as command values alone, then written and
// read back on each server.
class TstGravaLogConsulta : public QObject
{
    Q_OBJECT

private slots:
    // The values that the row takes from the record.
    void valores()
    {
        TLogConsulta log;
        log.Nome = QStringLiteral("  ");
        // 239999 ms gives 3 minutes at index 3: minutes are truncated, not rounded.
        log.Milissegundos = 3 * 60000 + 59999;
        // Of these 4010 characters, index 9 keeps only the last 4000, so the SQL is cut from the
        // front.
        log.Sql = QStringLiteral("x").repeated(10) + QStringLiteral("y").repeated(4000);
        log.Mensagens = QStringLiteral("a \"b\" 'c'");
        log.Servidor = true;
        const TComandoSQL c = ComandoLogConsulta(ContextoDoDialeto(TCodigoDialeto::PostgreSQL), log, QStringLiteral("01"));
        // Eleven bound values match eleven placeholders; the branch passed in, "01", comes first.
        QCOMPARE(c.Parametros.size(), 11);
        QCOMPARE(c.Texto.count(QLatin1Char('?')), 11);
        QCOMPARE(c.Parametros.at(0).toString(), QStringLiteral("01"));
        QCOMPARE(c.Parametros.at(2).toString(), QStringLiteral("SemNome"));
        QCOMPARE(c.Parametros.at(3).toLongLong(), 3);
        QCOMPARE(c.Parametros.at(7).toString(), QStringLiteral("T"));
        QCOMPARE(c.Parametros.at(9).toString(), QStringLiteral("y").repeated(4000));
        // Double quotes in the messages become apostrophes, and existing apostrophes stay.
        QCOMPARE(c.Parametros.at(10).toString(), QStringLiteral("a 'b' 'c'"));
    }

    void gravaNoServidor_data()
    {
        QTest::addColumn<Server>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << s;
    }
    // Written in a time zone other than the server's (UTC on the test servers): the row
    // holds the local time of the record, as it reads back.
    void gravaNoServidor()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("gravalog_") + ombrix::test::serverName(servidor));
        // Moves the process to another zone and calls tzset so the C library rereads TZ. The guard
        // restores the old value, or unsets TZ if there was none, on every exit including a failed
        // check.
        const QByteArray fuso = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
        const auto volta = qScopeGuard([&] {
            if (fuso.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", fuso);
            tzset();
        });
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        QString filial;
        {
            QSqlQuery q(db);
            // The row's CODFIL must match the branch in OX_IDF, since the log is written without
            // one.
            QVERIFY(q.exec(QStringLiteral("SELECT CODLOJ FROM OX_IDF")) && q.next());
            filial = q.value(0).toString().trimmed();
        }
        TLogConsulta log;
        // A unique name lets the row be found and deleted without touching other rows.
        const QString nome = QStringLiteral("Vendas ") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // 125000 ms is 2 minutes 5 seconds and reads back as 2 in QTDMIN; 17 is the row count.
        log.RegistraExecucao(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)), nome, 125000, 17,
                             QStringLiteral("select 'O''Brien' as X"));
        log.Mensagens = QStringLiteral("aviso \"um\"");
        log.FilialUsuario = QStringLiteral("02");
        log.CodigoUsuario = QStringLiteral("15");
        log.NomeComputador = QStringLiteral("estacao-1");
        GravaLogConsulta(db, ctx, log);

        QSqlQuery q(db);
        // TextoMomentoColuna renders DATHOR as text for the dialect; its first 19 characters must
        // be the local time given, not shifted to the server's zone.
        QVERIFY(q.prepare(QStringLiteral("SELECT CODFIL, ") + TextoMomentoColuna(ctx.codigo(), QStringLiteral("DATHOR")) +
                          QStringLiteral(", QTDMIN, QTDLIN, FILUSU, CODUSU, SERVER, NOMCOM, SQLTXT, LOGCON FROM OX_HND "
                                         "WHERE NOMCON = ?")));
        q.addBindValue(nome);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString().trimmed(), filial);
        QCOMPARE(q.value(1).toString().trimmed().left(19), QStringLiteral("2026-03-04 10:20:30"));
        QCOMPARE(q.value(2).toInt(), 2);
        QCOMPARE(q.value(3).toInt(), 17);
        QCOMPARE(q.value(4).toString().trimmed(), QStringLiteral("02"));
        QCOMPARE(q.value(5).toString().trimmed(), QStringLiteral("15"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("F"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("estacao-1"));
        // The SQL is stored as given, with its doubled apostrophe kept.
        QCOMPARE(q.value(8).toString(), QStringLiteral("select 'O''Brien' as X"));
        QCOMPARE(q.value(9).toString(), QStringLiteral("aviso 'um'"));
        QVERIFY(!q.next());
        // Releases the result set before the delete on the same connection.
        q.finish();
        // Removes the test row; this runs only when every check above has passed.
        QSqlQuery apaga(db);
        apaga.prepare(QStringLiteral("DELETE FROM OX_HND WHERE NOMCON = ?"));
        apaga.addBindValue(nome);
        QVERIFY(apaga.exec());
    }
};

// Standard Qt Test entry point that runs every private slot of the fixture.
QTEST_MAIN(TstGravaLogConsulta)
#include "tst_gravalogconsulta.moc"
