// Cached rows: named parameters become positional ones (repeats, literals and casts kept),
// pending changes apply as deletions, changes and insertions, and a cancel brings the
// rows back; the model passes Qt's model checks. Over a private SQLite file.
#include "platform/dataset/cachedrows.h"

#include <QAbstractItemModelTester>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::dataset::CachedRows;

// Every slot works over one SQLite connection named "cached", whose database file lives in the
// temporary directory m_dir; each query is built explicitly on m_db.
class TstCachedRows : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QSqlDatabase m_db;

    // Reads the whole of T in key order as "K=V" texts, so that one QCOMPARE checks every row;
    // right after initTestCase it gives a=1, b=2, c=3.
    QStringList tabela()
    {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("SELECT K, V FROM T ORDER BY K"));
        QStringList r;
        while (q.next())
            r << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return r;
    }

private slots:
    void initTestCase()
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cached"));
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("t.db")));
        QVERIFY(m_db.open());
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (K TEXT PRIMARY KEY, V TEXT)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO T VALUES ('a', '1'), ('b', '2'), ('c', '3')")));
    }

    void parametros()
    {
        QSqlQuery q(m_db);
        // Gives "x" for the name X and any other name back unchanged, so the result shows which
        // placeholders were replaced and with which name.
        const auto valor = [](const QString &n) { return QVariant(n == QLatin1String("X") ? QStringLiteral("x") : n); };
        // The expected "x:YxOLD_Z" traces as follows: both :X become "x", the ':Y' inside quotes
        // stays literal text, and :OLD_Z is passed to the callback whole as the name "OLD_Z".
        QVERIFY(ombrix::dataset::prepareNamed(
            q, QStringLiteral("SELECT :X || ':Y' || :X || :OLD_Z, CAST(1 AS TEXT)"), valor));
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toString(), QStringLiteral("x:YxOLD_Z"));
    }

    void aplicaECancela()
    {
        CachedRows r(QStringLiteral("T"));
        // With QtTest reporting, any inconsistency the tester finds in the model's signals or
        // answers during the steps below fails this test.
        QAbstractItemModelTester tester(&r, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The positional parameter "c" excludes key c, so only rows a and b are loaded.
        r.open(m_db, QStringLiteral("SELECT * FROM T WHERE K <> ? ORDER BY K"), {QStringLiteral("c")});
        QCOMPARE(r.count(), 2);
        QCOMPARE(r.fields(), (QStringList{"K", "V"}));
        // Update and delete find their row through :OLD_K, the key as it was read, because the
        // update may itself change K.
        const CachedRows::Statements st{QStringLiteral("INSERT INTO T (K, V) VALUES (:K, :V)"),
                                        QStringLiteral("UPDATE T SET K = :K, V = :V WHERE K = :OLD_K"),
                                        QStringLiteral("DELETE FROM T WHERE K = :OLD_K")};
        r.setValue(0, QStringLiteral("V"), QStringLiteral("10"));
        r.remove(1);
        const int n = r.append();
        // The insert of key b can only succeed if the deletion of the old b runs first, since K is
        // the PRIMARY KEY.
        r.setValue(n, QStringLiteral("K"), QStringLiteral("b"));  // the key just deleted
        r.setValue(n, QStringLiteral("V"), QStringLiteral("20"));
        QVERIFY(r.hasPendingUpdates());
        r.applyUpdates(m_db, st);
        // Writing happens in applyUpdates; only after commitUpdates does the test expect nothing
        // to be pending.
        r.commitUpdates();
        QVERIFY(!r.hasPendingUpdates());
        QCOMPARE(tabela(), (QStringList{"a=10", "b=20", "c=3"}));

        // A change back to the original values writes nothing; a cancel restores.
        r.setValue(0, QStringLiteral("V"), QStringLiteral("99"));
        // Setting V back to the value it was read with leaves no change to write for row 0.
        r.setValue(0, QStringLiteral("V"), QStringLiteral("10"));
        r.remove(1);
        r.cancelUpdates();
        QCOMPARE(r.count(), 2);
        QCOMPARE(r.text(1, QStringLiteral("V")), QStringLiteral("20"));

        // A row that another writer removed is not silently skipped.
        QSqlQuery(m_db).exec(QStringLiteral("DELETE FROM T WHERE K = 'a'"));
        // Row a no longer exists in T, so the update finds no row, applyUpdates throws, and the
        // change stays pending.
        r.setValue(0, QStringLiteral("V"), QStringLiteral("11"));
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, r.applyUpdates(m_db, st));
        QVERIFY(r.hasPendingUpdates());

        // The padded text " b " still selects the single row whose key is b.
        r.setFilter(QStringLiteral("K"), QStringLiteral(" b "));
        QCOMPARE(r.count(), 1);
        r.clearFilter();
        QCOMPARE(r.count(), 2);
    }
};

QTEST_MAIN(TstCachedRows)
#include "tst_cachedrows.moc"
