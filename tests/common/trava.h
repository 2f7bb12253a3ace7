#pragma once
// Statements waiting on a lock on a test server: a session of the test's own that holds a
// lock (Trava), and the count of the statements of other sessions that wait on one
// (esperandoTrava), the same on PostgreSQL, MariaDB and Firebird.
#include "tests/common/testdb.h"

#include <QSqlDatabase>
#include <QString>

namespace ombrix::test {

// The test server that a connection goes to, by its driver.
Server servidorDaConexao(const QSqlDatabase &Db);

// Statements of sessions other than Observador's that wait on a lock, as Observador sees
// them (Sessao: only those of the session of that id, as the server numbers it):
//  - PostgreSQL: a lock not granted (pg_locks);
//  - MariaDB: a statement waiting on a table's lock, or one that has run for a second or
//    more (a row's lock: nothing of the sample takes that long);
//  - Firebird: a statement active for a second or more (a reader waits on a row WITH LOCK,
//    a writer on another's row).
// The same account sees the sessions of its own (the tests' connections, the programs they
// start). -1 when the count could not be read.
int esperandoTrava(QSqlDatabase &Observador, const QString &Sessao = {});

// A session of the test's own that holds what Sql locks until solta() or its end: a
// connection of its own, with Sql run in a transaction of its own (MariaDB's LOCK TABLES
// takes none, and is given back by UNLOCK TABLES), the transaction undone at the end.
class Trava
{
public:
    // On the sample database of S.
    Trava(Server S, const QString &Sql);
    // On a connection with the parameters of Modelo (a test that reaches its server
    // through a relay of its own, or a scratch database).
    Trava(const QSqlDatabase &Modelo, const QString &Sql);
    ~Trava();
    Trava(const Trava &) = delete;
    Trava &operator=(const Trava &) = delete;

    // The statement that locks a whole table against readers and writers: PostgreSQL
    // LOCK TABLE ... IN ACCESS EXCLUSIVE MODE, MariaDB LOCK TABLES ... WRITE. Firebird has
    // none (its readers never wait on a table): lock a row there with an UPDATE, and read
    // it WITH LOCK.
    static QString tabelaInteira(Server S, const QString &Tabela);

    // Empty while the lock is held; else why it could not be taken.
    QString erro() const { return m_erro; }
    // The statements that wait on a lock (see esperandoTrava), seen from a second session of
    // its own outside the lock's transaction (Firebird's monitoring tables hold still for
    // the length of a transaction).
    int esperando(const QString &Sessao = {});
    // Gives the lock back and closes the session (once; the end does it otherwise).
    void solta();
    // Commits what the session changed, which gives the lock back, and closes it; false
    // (the reason in erro()) when the commit failed.
    bool confirma();

private:
    void prende(QSqlDatabase Db, const QString &Sql);

    QString m_nome, m_observador, m_erro;
    bool m_tabelas = false; // MariaDB's LOCK TABLES
};

} // namespace ombrix::test
