#pragma once
// Connections to the throwaway servers that scripts/test starts.
//
// scripts/test exports, per server, the port and the sample database:
//   OMBRIX_PG_PORT, OMBRIX_PG_DB            PostgreSQL 15  (QPSQL)
//   OMBRIX_MY_PORT, OMBRIX_MY_DB            MariaDB 10.11  (QMYSQL)
//   OMBRIX_FB_PORT, OMBRIX_FB_DB            Firebird 3     (QIBASE; OMBRIX_FB_DB is the database path)
//   OMBRIX_DB_USER, OMBRIX_DB_PASSWORD      the schema owner of the sample database, the same on all three
//   OMBRIX_DBA_USER, OMBRIX_DBA_PASSWORD    an administrator account (kill-session account in tests)
//   OMBRIX_SMTP_PORT, OMBRIX_SMTP_MAILDIR   the SMTP sink and the Maildir it writes
// With OMBRIX_REQUIRE_SERVERS=1 (set by scripts/test) a missing server is a failure;
// otherwise a test that needs one is skipped.
#include "core/qvufnger_dialeto.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <QTest>

namespace ombrix::test {

enum class Server { PostgreSQL, MariaDB, Firebird };

QString serverName(Server s);            // "PostgreSQL", "MariaDB", "Firebird"
QString loginKind(Server s);             // the login page's kind: "PostgreSQL", "MySQL", "InterBase"
QString driverName(Server s);            // "QPSQL", "QMYSQL", "QIBASE"
TCodigoDialeto dialectCode(Server s);    // PostgreSQL, MySQL (MariaDB), InterBase (Firebird)
bool serverConfigured(Server s);         // its environment is present
bool serversRequired();                  // OMBRIX_REQUIRE_SERVERS=1
QList<Server> allServers();

// For a _data slot: the column "servidor" (a Server as int) and one row per test server.
inline void umaLinhaPorServidor()
{
    QTest::addColumn<int>("servidor");
    for (Server s : allServers())
        QTest::newRow(qPrintable(serverName(s))) << int(s);
}

struct ServerParams {
    QString driver, host, database, user, password;
    int port = 0;
};
// The parameters for the sample database (admin=true: the administrator account).
ServerParams serverParams(Server s, bool admin = false);
// The options of ombrix_consulta that log in to the sample database as the sample's user
// ANA (its password from OMBRIX_SENHA).
QStringList consultaLogin(Server s);

// A new open connection (under connName) to the sample database (or to `database` of the
// same server); an invalid QSqlDatabase with `error` filled when the server is not there or
// refuses.
QSqlDatabase openServer(Server s, const QString &connName, QString *error = nullptr, bool admin = false,
                        const QString &database = {});

// The sample's active scheduled tasks held back (OX_TAR.FLGEST 1) while this lives, and
// active again at its end. A program the test drives that runs the due tasks (the server
// edition after its login) then runs none of them: their next runs, the run log and the
// mail queue stay as the other tests read them. Declared before what runs the tasks.
class TarefasEmEspera
{
public:
    explicit TarefasEmEspera(Server s);
    ~TarefasEmEspera();
    TarefasEmEspera(const TarefasEmEspera &) = delete;
    TarefasEmEspera &operator=(const TarefasEmEspera &) = delete;
    // Empty when the tasks wait; else why they could not be held back.
    QString erro() const { return m_erro; }

private:
    void marca(int flgest);
    QString m_conexao, m_erro;
    QList<QVariant> m_sequencias;
};

} // namespace ombrix::test

// In a QtTest slot: goes on when the server is configured, else skips (fails when servers
// are required).
#define OMBRIX_SERVER_OR_SKIP(server)                                                       \
    do {                                                                                    \
        if (!ombrix::test::serverConfigured(server)) {                                      \
            if (ombrix::test::serversRequired())                                            \
                QFAIL(qPrintable(ombrix::test::serverName(server) + " não configurado"));    \
            QSKIP("servidor de teste não configurado");                                     \
        }                                                                                   \
    } while (0)

// In a QtTest slot: opens the server or skips (fails when servers are required).
#define OMBRIX_OPEN_SERVER_OR_SKIP(db, server, connName)                                    \
    QSqlDatabase db;                                                                        \
    do {                                                                                    \
        if (!ombrix::test::serverConfigured(server)) {                                      \
            if (ombrix::test::serversRequired())                                            \
                QFAIL(qPrintable(ombrix::test::serverName(server) + " não configurado"));    \
            QSKIP("servidor de teste não configurado");                                     \
        }                                                                                   \
        QString err_;                                                                       \
        db = ombrix::test::openServer(server, connName, &err_);                             \
        if (!db.isOpen())                                                                   \
            QFAIL(qPrintable(err_));                                                        \
    } while (0)
