// The transaction guard keeps the work only when committed: leaving the scope by an error
// or without commit() rolls it back, on a database handle and on a local table alike.
#include "platform/dataset/localtable.h"
#include "platform/transactionguard.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

using namespace ombrix::dataset;
using ombrix::TransactionGuard;

namespace {

// The three ways the guarded scope ends. In each row only Commit is paired with one surviving row
// in T; the other two expect zero.
enum class Saida { Commit, SemCommit, Erro };

// Returns -1 when the count query fails or yields no row, a value no row expects, so a missing
// table fails the comparison instead of looking empty.
int linhasSql(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM T")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

Q_DECLARE_METATYPE(Saida)

class TstTransactionGuard : public QObject {
    Q_OBJECT
private slots:
    void banco_data() { saidas(); }
    void banco();
    void tabelaLocal_data() { saidas(); }
    void tabelaLocal();

private:
    // Both data functions share these rows, so the database and the local table are held to the
    // same three endings.
    static void saidas()
    {
        QTest::addColumn<Saida>("saida");
        QTest::addColumn<int>("linhas");
        QTest::newRow("commit") << Saida::Commit << 1;
        QTest::newRow("sem commit") << Saida::SemCommit << 0;
        QTest::newRow("erro") << Saida::Erro << 0;
    }
};

void TstTransactionGuard::banco()
{
    QFETCH(Saida, saida);
    QFETCH(int, linhas);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // The named connection stays apart from the default one. The inner block lets db and q be
        // destroyed before removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("guarda"));
        db.setDatabaseName(dir.filePath(QStringLiteral("banco.db")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (C INTEGER)")));
        try {
            // The guard is created after CREATE TABLE, so only the insert falls inside its
            // transaction. In the Erro row the insert is undone while the exception unwinds the
            // guard's scope.
            TransactionGuard transacao(db);
            QVERIFY(transacao.aberta());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO T VALUES (1)")));
            if (saida == Saida::Erro)
                throw std::runtime_error("falha no meio");
            if (saida == Saida::Commit)
                QVERIFY(transacao.commit());
        } catch (const std::runtime_error &) {
        }
        QCOMPARE(linhasSql(db), linhas);
        // The handle is free for the next transaction.
        QVERIFY(db.transaction());
        QVERIFY(db.rollback());
        // The query is released before closing, so nothing still uses the connection when it is
        // removed.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("guarda"));
}

void TstTransactionGuard::tabelaLocal()
{
    QFETCH(Saida, saida);
    QFETCH(int, linhas);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    LocalTable t;
    t.setDatabaseName(dir.path());
    t.setTableName(QStringLiteral("T"));
    t.fieldDefs = {Field(QStringLiteral("C"), FieldKind::Integer)};
    t.createTable();
    t.open();
    try {
        TransactionGuard transacao(t);
        t.appendRecord({1});
        if (saida == Saida::Erro)
            throw std::runtime_error("falha no meio");
        if (saida == Saida::Commit)
            QVERIFY(transacao.commit());
    } catch (const std::runtime_error &) {
    }
    // Closing and reopening means the count is taken from a freshly opened table rather than from
    // the one the guard worked on.
    t.close();
    t.open();
    QCOMPARE(t.recordCount(), linhas);
}

QTEST_GUILESS_MAIN(TstTransactionGuard)
#include "tst_transactionguard.moc"
