/*
 * Checks the statements built for the column-definition table: the CREATE TABLE text with its 44
 * columns, the 11 index statements and names derived from a table name or a data file path, and
 * that all of them run unchanged on SQLite.
 */
#include "core/qvucolunas.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace ombrix::colunas;

class TestColunas : public QObject
{
    Q_OBJECT
private slots:
    void textoDaTabela()
    {
        const QString t = TextoCrieTabelaColunas(QStringLiteral("OX_COL"));
        QVERIFY(t.startsWith(QStringLiteral("CREATE TABLE \"OX_COL\" (\r\n       CODTAB        CHAR(004),\r\n")));
        QVERIFY(t.endsWith(QStringLiteral("       IS_ABC        CHAR(1))")));
        // 44 columns give 43 separators of comma plus CRLF, because the last column closes the
        // parenthesis instead.
        QCOMPARE(Colunas().size(), 44);
        QCOMPARE(t.count(QStringLiteral(",\r\n")), 43);
    }

    void indicesDeCaminho()
    {
        // A full path to a .DAT file gives indexes on the table named by the file's base name,
        // OX_COL.
        const QStringList i = TextosIndicesColunas(QStringLiteral("/pacote/dados/OX_COL.DAT"));
        QCOMPARE(i.size(), 11);
        QCOMPARE(i.first(), QStringLiteral("CREATE UNIQUE INDEX \"OX_COL_CODTAB_CAMPO\" ON \"OX_COL\" (CODTAB,CAMPO)"));
        QCOMPARE(i.at(8), QStringLiteral("CREATE INDEX \"OX_COL_IS_ORDEM\" ON \"OX_COL\" (IS_ORDEM,VIRTUAL)"));
        // A backslash path gives the same names; the last of the 11 is OX_COL_IS_ABC.
        QCOMPARE(NomesIndicesColunas(QStringLiteral("C:\\x\\OX_COL.DAT")).last(), QStringLiteral("OX_COL_IS_ABC"));
    }

    // The statements run unchanged on the local store, and the unique index refuses a
    // second row with the same CODTAB and CAMPO.
    void rodaNoArmazemLocal()
    {
        QTemporaryDir dir;
        {
            // A named connection, so it can be removed afterwards; the inner block ends db and q
            // first, because removeDatabase expects no live handles.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("oxcol"));
            db.setDatabaseName(dir.filePath(QStringLiteral("OX_COL.DAT")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY2(q.exec(TextoCrieTabelaColunas(QStringLiteral("OX_COL"))), qPrintable(q.lastError().text()));
            for (const QString &s : TextosIndicesColunas(QStringLiteral("OX_COL")))
                QVERIFY2(q.exec(s), qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO OX_COL (CODTAB, CAMPO) VALUES ('CLI', 'NOME')")));
            // The unique index refuses a second row with the same CODTAB and CAMPO.
            QVERIFY(!q.exec(QStringLiteral("INSERT INTO OX_COL (CODTAB, CAMPO) VALUES ('CLI', 'NOME')")));
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'")));
            QVERIFY(q.next());
            // Only the 11 created indexes are listed, so the table text itself declares no key
            // that would add one.
            QCOMPARE(q.value(0).toInt(), 11);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("oxcol"));
    }
};

QTEST_GUILESS_MAIN(TestColunas)
#include "tst_colunas.moc"
