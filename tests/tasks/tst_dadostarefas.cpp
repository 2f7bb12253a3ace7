// Task storage on each server: insert with the SEQUEN the database assigns, record read
// back, update, delete, and the task list of the user's circle.
#include "apoiotarefas.h"
#include "platform/erro.h"
#include "tasks/qvuproximaexecucao.h"
#include "tests/common/testdb.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QtTest>

using ombrix::test::Server;

// Every data-driven slot takes its rows from servidores_data, so each test runs once per server
// that allServers() lists, and OMBRIX_OPEN_SERVER_OR_SKIP skips the row of a server it cannot
// open.
class TstDadosTarefas : public QObject
{
    Q_OBJECT

    static QStringList titulos(QSqlDatabase &db, const TComandoSQL &c)
    {
        // Collects TITTAR from each row of the command's result; a thrown ombrix::Erro becomes the
        // single entry "erro: <message>" rather than aborting, so the caller's comparison prints
        // the database's own message.
        QSqlQuery q(db);
        try {
            ExecutaComandoSQL(q, c);
        } catch (const ombrix::Erro &e) {
            return {QStringLiteral("erro: ") + e.mensagem()};
        }
        QStringList l;
        while (q.next())
            l << q.value(QStringLiteral("TITTAR")).toString();
        return l;
    }

private slots:
    void servidores_data()
    {
        QTest::addColumn<Server>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << s;
    }

    void gravaLeExclui_data() { servidores_data(); }
    void gravaLeExclui()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("dadostar_") + ombrix::test::serverName(servidor));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        // The apostrophe and backslash in the title, the backslash in NOMCON and the CR LF in
        // E_MAIL check that each value is stored and read back unchanged on every dialect.
        const QString titulo = tituloUnico(QStringLiteral("O'Brien \\ tarefa"));
        const QVariant seq = insereTarefa(
            db, ctx,
            {{"TITTAR", titulo}, {"NOMCON", "Vendas\\Dia.QVF"}, {"E_MAIL", "a@x\r\nb@x"}, {"AGENDA", 1}, {"SEXFEI", "T"},
             {"DATMAX", QDateTime(QDate(2027, 1, 31), QTime(23, 59, 59))}, {"FILUSU", "001"}, {"CODUSU", "002"}});
        // insereTarefa hands back the SEQUEN the database assigned; an invalid QVariant means no
        // row was inserted.
        QVERIFY(seq.isValid());

        // Reads one task by its SEQUEN; with no matching row it returns an empty QSqlRecord, which
        // the final check after the delete relies on.
        auto le = [&](const QVariant &s) {
            const TComandoSQL c = ComandoRegistroTarefa(ctx, QString(), s);
            QSqlQuery q(db);
            ExecutaComandoSQL(q, c);
            return q.next() ? q.record() : QSqlRecord();
        };
        QSqlRecord r = le(seq);
        QCOMPARE(r.value("TITTAR").toString(), titulo);
        QCOMPARE(r.value("NOMCON").toString(), QStringLiteral("Vendas\\Dia.QVF"));
        QCOMPARE(r.value("E_MAIL").toString(), QStringLiteral("a@x\r\nb@x"));
        QCOMPARE(r.value("SEXFEI").toString(), QStringLiteral("T"));
        QCOMPARE(r.value("DATMAX").toDateTime(), QDateTime(QDate(2027, 1, 31), QTime(23, 59, 59)));
        // DATHOR and FORSAL were not in the insert: DATHOR reads back as 2026-01-01 08:00 and
        // FORSAL stays null.
        QCOMPARE(r.value("DATHOR").toDateTime(), QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
        QVERIFY(r.value("FORSAL").isNull());

        // The update starts from every stored column as read back, so only the two changed values
        // differ; an invalid QVariant for DATMAX checks that a null is written over a date.
        QVariantMap v;
        for (const QString &n : ColunasGravadasTarefa())
            v[n] = r.value(n);
        v["TITTAR"] = titulo + QStringLiteral(" 2");
        v["DATMAX"] = QVariant();
        // GravaTarefa must report exactly one row affected, both here and for the delete.
        QCOMPARE(GravaTarefa(db, ctx, ComandoAtualizaTarefa(ctx, v, QString(), seq)), 1);
        r = le(seq);
        QCOMPARE(r.value("TITTAR").toString(), titulo + QStringLiteral(" 2"));
        QVERIFY(r.value("DATMAX").isNull());

        QCOMPARE(GravaTarefa(db, ctx, ComandoExcluiTarefa(ctx, QString(), seq)), 1);
        QVERIFY(le(seq).isEmpty());
    }

    // ANA (001/002, sector 1, boss OMBRIX) sees her own tasks, her sector's, those of
    // users without a sector, and her subordinates' (CARLA, sector 2); a grand-subordinate
    // in another sector only where the server walks the whole tree; a stranger of another
    // sector never.
    void circulo_data() { servidores_data(); }
    void circulo()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("circulo_") + ombrix::test::serverName(servidor));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        // A grand-subordinate of ANA (under BETO) in sector 2, made for this test.
        const QString cod = QUuid::createUuid().toString(QUuid::Id128).left(8);
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO OX_USU (FILUSU, CODUSU, APEUSU, FILSUP, CODSUP, CODSET) "
                                     "VALUES ('009', ?, 'NETO', '001', '003', 2)"));
            q.addBindValue(cod);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            // and a stranger in sector 2 with no boss.
            QSqlQuery e(db);
            e.prepare(QStringLiteral("INSERT INTO OX_USU (FILUSU, CODUSU, APEUSU, CODSET) VALUES ('008', ?, 'OUTRO', 2)"));
            e.addBindValue(cod);
            QVERIFY2(e.exec(), qPrintable(e.lastError().text()));
        }
        const QString base = tituloUnico(QStringLiteral("Círculo"));
        struct T { const char *dono; QString fil, cod; bool ve; };
        // Only PostgreSQL is expected to walk the whole tree and show the grand-subordinate's
        // task.
        const bool arvore = servidor == Server::PostgreSQL;
        // Each row gives the suffix of the task's title, the owner's FILUSU and CODUSU, and
        // whether ANA's grid must list it.
        const QList<T> donos = {{"propria", "001", "002", true},
                                {"setor", "001", "003", true},
                                {"sem setor", "001", "001", true},
                                {"subordinada de outro setor", "001", "004", true},
                                {"outro setor", "008", cod, false},
                                {"neto", "009", cod, arvore}};
        QList<QVariant> seqs;
        QStringList esperado;
        for (const T &t : donos) {
            const QString titulo = base + QLatin1Char(' ') + QLatin1String(t.dono);
            seqs << insereTarefa(db, ctx, {{"TITTAR", titulo}, {"FILUSU", t.fil}, {"CODUSU", t.cod}});
            if (t.ve)
                esperado << titulo;
        }
        QStringList vistos;
        // Other rows already on the server are filtered out by the prefix unique to this run; an
        // "erro" entry is kept so a failed query shows up in the comparison.
        for (const QString &t : titulos(db, ComandoGridTarefas(ctx, QStringLiteral("001"), QStringLiteral("002"))))
            if (t.startsWith(base) || t.startsWith(QLatin1String("erro")))
                vistos << t;
        // Only the expected list is sorted, so the comparison also requires the grid to return
        // these titles in ascending order.
        esperado.sort();
        QCOMPARE(vistos, esperado);
        for (const QVariant &s : seqs)
            GravaTarefa(db, ctx, ComandoExcluiTarefa(ctx, QString(), s));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM OX_USU WHERE FILUSU IN ('008', '009') AND CODUSU = ?"));
        q.addBindValue(cod);
        QVERIFY(q.exec());
    }
};

QTEST_GUILESS_MAIN(TstDadosTarefas)
#include "tst_dadostarefas.moc"
