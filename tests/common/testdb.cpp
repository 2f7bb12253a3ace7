/*
 * Builds each test server's parameters from environment variables (a per-server prefix for port
 * and database, shared variables for the accounts), opens QSqlDatabase connections with them, and
 * maps a Server to its names, Qt driver and dialect code. TarefasEmEspera opens its own named
 * connection, flags the active scheduled tasks in its constructor and restores them in its
 * destructor.
 */
#include "testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>

namespace ombrix::test {

namespace {
QString prefix(Server s)
{
    switch (s) {
    case Server::PostgreSQL: return QStringLiteral("OMBRIX_PG_");
    case Server::MariaDB: return QStringLiteral("OMBRIX_MY_");
    case Server::Firebird: return QStringLiteral("OMBRIX_FB_");
    }
    // Reached only for a value outside the enum; the empty prefix then reads names such as "PORT".
    return {};
}
QString env(const QString &name) { return qEnvironmentVariable(name.toUtf8().constData()); }
} // namespace

QString loginKind(Server s)
{
    switch (s) {
    case Server::PostgreSQL: return QStringLiteral("PostgreSQL");
    case Server::MariaDB: return QStringLiteral("MySQL");
    case Server::Firebird: return QStringLiteral("InterBase");
    }
    return {};
}

QStringList consultaLogin(Server s)
{
    const ServerParams p = serverParams(s);
    return {QStringLiteral("--tipo"),          loginKind(s),
            QStringLiteral("--endereco"),      QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database),
            QStringLiteral("--usuario-banco"), p.user,
            QStringLiteral("--senha-banco"),   p.password,
            QStringLiteral("--usuario"),       QStringLiteral("ANA")};
}

QString serverName(Server s)
{
    switch (s) {
    case Server::PostgreSQL: return QStringLiteral("PostgreSQL");
    case Server::MariaDB: return QStringLiteral("MariaDB");
    case Server::Firebird: return QStringLiteral("Firebird");
    }
    return {};
}

QString driverName(Server s)
{
    switch (s) {
    case Server::PostgreSQL: return QStringLiteral("QPSQL");
    case Server::MariaDB: return QStringLiteral("QMYSQL");
    case Server::Firebird: return QStringLiteral("QIBASE");
    }
    return {};
}

TCodigoDialeto dialectCode(Server s)
{
    switch (s) {
    case Server::PostgreSQL: return TCodigoDialeto::PostgreSQL;
    case Server::MariaDB: return TCodigoDialeto::MySQL;
    case Server::Firebird: return TCodigoDialeto::InterBase;
    }
    return TCodigoDialeto::Outro;
}

// Only the port variable is checked; the database name may still be empty.
bool serverConfigured(Server s) { return !env(prefix(s) + "PORT").isEmpty(); }

bool serversRequired() { return qEnvironmentVariable("OMBRIX_REQUIRE_SERVERS") == QLatin1String("1"); }

QList<Server> allServers() { return {Server::PostgreSQL, Server::MariaDB, Server::Firebird}; }

ServerParams serverParams(Server s, bool admin)
{
    ServerParams p;
    p.driver = driverName(s);
    p.host = QStringLiteral("127.0.0.1");
    p.port = env(prefix(s) + "PORT").toInt();
    p.database = env(prefix(s) + "DB");
    p.user = env(admin ? QStringLiteral("OMBRIX_DBA_USER") : QStringLiteral("OMBRIX_DB_USER"));
    p.password = env(admin ? QStringLiteral("OMBRIX_DBA_PASSWORD") : QStringLiteral("OMBRIX_DB_PASSWORD"));
    return p;
}

QSqlDatabase openServer(Server s, const QString &connName, QString *error, bool admin, const QString &database)
{
    if (!serverConfigured(s)) {
        if (error)
            *error = serverName(s) + QStringLiteral(": servidor de teste não configurado");
        return {};
    }
    const ServerParams p = serverParams(s, admin);
    QSqlDatabase db = QSqlDatabase::addDatabase(p.driver, connName);
    db.setHostName(p.host);
    db.setPort(p.port);
    // An empty database argument means the sample database from the environment, for Firebird a
    // file path.
    db.setDatabaseName(database.isEmpty() ? p.database : database);
    db.setUserName(p.user);
    db.setPassword(p.password);
    // Asks the Firebird client for UTF-8 text on this connection.
    if (s == Server::Firebird)
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        if (error)
            *error = serverName(s) + QStringLiteral(": ") + db.lastError().text();
        return {};
    }
    return db;
}

TarefasEmEspera::TarefasEmEspera(Server s)
{
    // Each instance gets its own connection name from the counter, e.g. the second is
    // "tarefas_em_espera_2", so two of them never share a connection.
    static int numero = 0;
    m_conexao = QStringLiteral("tarefas_em_espera_%1").arg(++numero);
    QSqlDatabase db = openServer(s, m_conexao, &m_erro);
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    // Only tasks active now (FLGEST 0) are recorded, so the destructor gives back exactly those
    // and leaves tasks already held back as they were.
    if (!q.exec(QStringLiteral("SELECT SEQUEN FROM OX_TAR WHERE FLGEST = 0"))) {
        m_erro = q.lastError().text();
        return;
    }
    while (q.next())
        m_sequencias << q.value(0);
    marca(1);
}

TarefasEmEspera::~TarefasEmEspera()
{
    marca(0);
    QSqlDatabase::removeDatabase(m_conexao);
}

// Runs one UPDATE per recorded sequence and keeps only the first error; when opening or the SELECT
// failed the list is empty and nothing runs.
void TarefasEmEspera::marca(int flgest)
{
    // false: only fetches the connection by name, without opening it again.
    QSqlDatabase db = QSqlDatabase::database(m_conexao, false);
    for (const QVariant &s : m_sequencias) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE OX_TAR SET FLGEST = ? WHERE SEQUEN = ?"));
        q.addBindValue(flgest);
        q.addBindValue(s);
        if (!q.exec() && m_erro.isEmpty())
            m_erro = q.lastError().text();
    }
}

} // namespace ombrix::test
