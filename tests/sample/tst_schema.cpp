// The sample database on the three real servers: the dictionary loads, and the
// statements the programs send at login, while building the cache, in the
// tools and in the task runner run on each server with the expected answers.
#include "tests/common/testdb.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using ombrix::test::Server;

// Registering Server with the meta-type system lets it serve as a QTest column type and be read
// back with QFETCH.
Q_DECLARE_METATYPE(ombrix::test::Server)

namespace {

// The password generation of a sample database: A keeps OX_USU.SENHA
// (scrambled), B keeps OX_USU.CSENHA (MD5).
enum class Generation { A, B };

// Returns the name of the environment variable that holds the generation-A database name for each
// server. A value outside the switch gives an empty name.
QString genADatabaseVar(Server s)
{
    switch (s) {
    case Server::PostgreSQL: return QStringLiteral("OMBRIX_PG_DB_A");
    case Server::MariaDB: return QStringLiteral("OMBRIX_MY_DB_A");
    case Server::Firebird: return QStringLiteral("OMBRIX_FB_DB_A");
    }
    return {};
}

// Schema prefix of the dictionary tables: the schema on PostgreSQL, the
// database on MariaDB, none on Firebird.
QString prefix(Server s, const QSqlDatabase &db)
{
    if (s == Server::Firebird)
        return {};
    if (s == Server::PostgreSQL)
        return QStringLiteral("ombrix.");
    // MariaDB qualifies tables by database, so a connection to database "x" yields "x.OX_ARQ".
    return db.databaseName() + QLatin1Char('.');
}

// Opens a connection and removes it again when the scope ends.
class Connection
{
public:
    // Generation B opens the server directly under name_. Generation A first opens a generation-B
    // probe to get the server, user and password settings, then clones it under name_ and points
    // it at the database named by the generation-A variable. If the probe fails, error_ keeps the
    // openServer message.
    Connection(Server s, Generation g, const QString &name) : name_(name)
    {
        if (g == Generation::B) {
            ombrix::test::openServer(s, name_, &error_);
            return;
        }
        // The older generation: the same server and account, another database.
        {
            const QString probe = name_ + QStringLiteral("_b");
            QSqlDatabase b = ombrix::test::openServer(s, probe, &error_);
            if (b.isOpen()) {
                QSqlDatabase a = QSqlDatabase::cloneDatabase(b, name_);
                a.setDatabaseName(qEnvironmentVariable(genADatabaseVar(s).toUtf8().constData()));
                if (!a.open())
                    error_ = ombrix::test::serverName(s) + QStringLiteral(": ") + a.lastError().text();
            }
        }
        // The probe is removed whether or not the clone opened, so only name_ stays registered.
        QSqlDatabase::removeDatabase(name_ + QStringLiteral("_b"));
    }
    // OPEN_OR_SKIP declares db after conn, so the caller's db handle is destroyed before this
    // removal runs.
    ~Connection() { QSqlDatabase::removeDatabase(name_); }
    // Passing false returns the registered connection without trying to open it again.
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    QString error() const { return error_; }

private:
    QString name_;
    QString error_;
};

// Runs one statement; on failure the server's message becomes the failure.
QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (binds.isEmpty()) {
        if (!q.exec(sql))
            qWarning().noquote() << "exec:" << q.lastError().text() << "\n" << sql;
        return q;
    }
    if (!q.prepare(sql))
        qWarning().noquote() << "prepare:" << q.lastError().text() << "\n" << sql;
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        qWarning().noquote() << "exec:" << q.lastError().text() << "\n" << sql;
    return q;
}

// Returns the first column of the first row. With no row, or a failed statement, it returns an
// invalid QVariant, so toInt() gives 0.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q = run(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

// Returns -1 when the statement failed, which keeps a failure apart from zero rows. Otherwise it
// counts rows by stepping through them, which works the same on every driver.
int rows(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q = run(db, sql, binds);
    if (!q.isActive())
        return -1;
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

// Hashes the Latin-1 bytes and returns 32 uppercase hex digits, the form CSENHA values are
// compared against.
QString md5Upper(const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex().toUpper());
}

// When a server is not configured, the test fails if servers are required and is skipped
// otherwise. When it is configured, the macro opens the connection, turns any open error into a
// failure, and leaves a QSqlDatabase named db in the caller's scope. Since QFAIL and QSKIP return
// from the test function, nothing after the macro runs on those paths.
#define OPEN_OR_SKIP(conn, server, gen, name)                                                \
    if (!ombrix::test::serverConfigured(server)) {                                           \
        if (ombrix::test::serversRequired())                                                 \
            QFAIL(qPrintable(ombrix::test::serverName(server) + " não configurado"));         \
        QSKIP("servidor de teste não configurado");                                          \
    }                                                                                        \
    Connection conn(server, gen, name);                                                      \
    if (!conn.error().isEmpty())                                                             \
        QFAIL(qPrintable(conn.error()));                                                     \
    QSqlDatabase db = conn.db()

} // namespace

class TstSchema : public QObject
{
    Q_OBJECT

private:
    // One data row per server, named after it; every *_data slot below shares it.
    void serverRows()
    {
        QTest::addColumn<Server>("server");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << s;
    }

private slots:
    void sampleCounts_data() { serverRows(); }
    void sampleCounts();
    void loginProbes_data() { serverRows(); }
    void loginProbes();
    void olderGeneration_data() { serverRows(); }
    void olderGeneration();
    void cacheStatements_data() { serverRows(); }
    void cacheStatements();
    void toolProbes_data() { serverRows(); }
    void toolProbes();
    void helperFunctions_data() { serverRows(); }
    void helperFunctions();
    void writesOfLaterParts_data() { serverRows(); }
    void writesOfLaterParts();
    // These three slots have no _data slot, so each runs once against its single server.
    void postgresCatalogue();
    void postgresTaskTree();
    void mariadbNameCase();
};

// The same rows on every server: the three scripts come from one source.
void TstSchema::sampleCounts()
{
    QFETCH(Server, server);
    OPEN_OR_SKIP(conn, server, Generation::B, QStringLiteral("counts"));
    const QString p = prefix(server, db);
    const QList<QPair<QString, int>> expected = {
        {QStringLiteral("FILIAIS"), 5},      {QStringLiteral("CLIENTES"), 60},
        {QStringLiteral("PRODUTOS"), 40},    {QStringLiteral("PEDIDOS"), 150},
        {QStringLiteral("ESTOQUE"), 200},    {QStringLiteral("TP0001"), 60},
        {p + "OX_ARQ", 7},                   {p + "OX_SQL", 12},
        {p + "OX_DOM", 18},                  {p + "OX_USU", 4},
        {p + "OX_IDF", 1},                   {p + "OX_CFG", 1},
        {p + "TP_LAY", 3},                   {p + "OX_TAR", 2},
    };
    // Company tables are named without a prefix, while dictionary tables carry prefix(). The same
    // counts must hold on all three servers.
    for (const auto &[table, count] : expected)
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM " + table).toInt(), count);
    // Items and order totals agree to the cent on every server.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM ITENS").toInt(), 445);
    // Scaling to cents before casting compares exact integers instead of floating sums, so 12.34
    // becomes 1234.
    QCOMPARE(scalar(db, "SELECT CAST(SUM(VALTOT) * 100 AS INTEGER) FROM PEDIDOS").toLongLong(),
             scalar(db, "SELECT CAST(SUM(VALTOT) * 100 AS INTEGER) FROM ITENS").toLongLong());
    QCOMPARE(scalar(db, "SELECT NOMCLI FROM CLIENTES WHERE CODCLI = 1").toString(),
             QStringLiteral("Elisa Almeida"));
    QCOMPARE(scalar(db, "SELECT DATPED FROM PEDIDOS WHERE NUMPED = 1").toDate(), QDate(2025, 1, 5));
    // Relations get their numbers from the database, 1 to 12 in script order.
    QCOMPARE(scalar(db, "SELECT MAX(NUMSEQ) FROM " + p + "OX_SQL").toInt(), 12);
    QCOMPARE(scalar(db, "SELECT CODDES FROM " + p + "OX_SQL WHERE NUMSEQ = 11").toString(),
             QStringLiteral("PRO"));
}

// What the workstation's login reads (newer generation, digests).
void TstSchema::loginProbes()
{
    QFETCH(Server, server);
    OPEN_OR_SKIP(conn, server, Generation::B, QStringLiteral("login"));
    const QString p = prefix(server, db);

    // The condition 1 = 0 returns no rows but still yields the column record, so column presence
    // is checked without reading data.
    QSqlQuery probe = run(db, "SELECT * FROM " + p + "OX_ARQ WHERE 1 = 0");
    QVERIFY(probe.isActive());
    QVERIFY(probe.record().indexOf(QStringLiteral("APELID")) >= 0);

    // No user has this name, so only the column set matters. CSENHA present and SENHA absent marks
    // generation B, the reverse of olderGeneration.
    QSqlQuery scheme = run(db, "SELECT * \r\n  FROM " + p + "OX_USU\r\n WHERE APEUSU = 'TESTE CAMPO SENHA'");
    QVERIFY(scheme.isActive());
    QCOMPARE(scheme.record().indexOf(QStringLiteral("SENHA")), -1);
    QVERIFY(scheme.record().indexOf(QStringLiteral("CSENHA")) >= 0);

    // The user is bound positionally. Fetching by column name keeps the checks independent of the
    // select order.
    QSqlQuery user = run(db, "SELECT USAQVB,EDIQVB,PATQVB,AGEQVB,FILUSU,CODUSU,CSENHA,QualDono() AS QUALDONO\r\n"
                             "  FROM " + p + "OX_USU\r\n WHERE APEUSU = ?",
                         {QStringLiteral("ANA")});
    QVERIFY(user.next());
    QCOMPARE(user.value(QStringLiteral("USAQVB")).toString(), QStringLiteral("T"));
    QCOMPARE(user.value(QStringLiteral("CODUSU")).toString(), QStringLiteral("002"));
    QCOMPARE(user.value(QStringLiteral("CSENHA")).toString(), md5Upper(QStringLiteral("Ana#2026")));
    // The schema owner is the database account the tests connect with.
    QCOMPARE(user.value(QStringLiteral("QUALDONO")).toString().toUpper(),
             ombrix::test::serverParams(server).user.toUpper());

    QSqlQuery limited = run(db, "SELECT USAQVB,EDIQVB,AGEQVB,CSENHA FROM " + p + "OX_USU WHERE APEUSU = ?",
                            {QStringLiteral("BETO")});
    QVERIFY(limited.next());
    // The three flag columns joined in select order; BETO has only the first set.
    QCOMPARE(limited.value(0).toString() + limited.value(1).toString() + limited.value(2).toString(),
             QStringLiteral("TFF"));
    QCOMPARE(limited.value(3).toString(), md5Upper(QStringLiteral("beto123")));

    // Version and company, as the cache check reads them in the digest scheme.
    QSqlQuery version = run(db, "SELECT IDF.VERMET, CFG.NOMEMP, IDF.DATCAR, DFIL.IMGFIL\r\n"
                                "  FROM " + p + "OX_IDF IDF \r\n"
                                "  LEFT JOIN " + p + "TD_FIL DFIL ON (IDF.CODLOJ = DFIL.CODFIL)\r\n"
                                "       ," + p + "OX_CFG CFG");
    QVERIFY(version.next());
    QCOMPARE(version.value(0).toDouble(), 1.0);
    QCOMPARE(version.value(1).toString(), QStringLiteral("Comercial Aurora Ltda."));
    QCOMPARE(version.value(2).toDateTime(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    QCOMPARE(scalar(db, "SELECT VERBAS FROM " + p + "OX_IDF").toInt(), 240);
}

// The older generation keeps scrambled passwords in SENHA.
void TstSchema::olderGeneration()
{
    QFETCH(Server, server);
    OPEN_OR_SKIP(conn, server, Generation::A, QStringLiteral("olderGeneration"));
    const QString p = prefix(server, db);
    // Generation A reverses the check in loginProbes: SENHA exists and CSENHA does not.
    QSqlQuery scheme = run(db, "SELECT * \r\n  FROM " + p + "OX_USU\r\n WHERE APEUSU = 'TESTE CAMPO SENHA'");
    QVERIFY(scheme.isActive());
    QVERIFY(scheme.record().indexOf(QStringLiteral("SENHA")) >= 0);
    QCOMPARE(scheme.record().indexOf(QStringLiteral("CSENHA")), -1);

    QSqlQuery users = run(db, "SELECT APEUSU, SENHA, USAQVC FROM " + p + "OX_USU ORDER BY CODUSU");
    // Requires at least three two-digit groups whose first digit is 0 to 6. The size check below
    // also needs whole six-digit groups: 12 digits pass, while 8 digits match the pattern but fail
    // the size test.
    const QRegularExpression scrambled(QStringLiteral("^(?:[0-6][0-9A-F]){3,}$"));
    QStringList names;
    while (users.next()) {
        names << users.value(0).toString();
        const QString senha = users.value(1).toString();
        // Six hexadecimal digits per two characters, each pair at most 63.
        QVERIFY2(scrambled.match(senha).hasMatch() && senha.size() % 6 == 0, qPrintable(senha));
    }
    // Ordering by CODUSU fixes the order of the four names.
    QCOMPARE(names, QStringList({"OMBRIX", "ANA", "BETO", "CARLA"}));
    // Same dictionary as the newer generation.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM " + p + "OX_LAY").toInt(), 41);
    // The import's optional hook exists only in the newer sample.
    QSqlQuery hook(db);
    // A plain QSqlQuery is used because the failure is expected, so run's warning is not printed.
    // The same call returns 0 in toolProbes on the newer sample.
    QVERIFY(!hook.exec(QStringLiteral("SELECT CARGAPERSONALIZADO() FROM DUAL")));
}

// Statements that fill the workstation's local metadata cache.
void TstSchema::cacheStatements()
{
    QFETCH(Server, server);
    OPEN_OR_SKIP(conn, server, Generation::B, QStringLiteral("cache"));
    const QString p = prefix(server, db);

    // Only non-emptiness is checked for these cache sources.
    for (const char *t : {"OX_ARQ", "OX_SQL", "OX_GRU"})
        QVERIFY(rows(db, "SELECT * FROM " + p + t) > 0);
    QCOMPARE(rows(db, "SELECT CODARQ,NOMCPO,CODINT,CODCHR,CODSTR,DESDOM,SEQUEN FROM " + p + "OX_DOM"), 18);
    // The product of two one-row tables is one row.
    QCOMPARE(rows(db, "SELECT IDF.VERMET, CFG.NOMEMP, IDF.DATCAR FROM " + p + "OX_IDF IDF, " + p + "OX_CFG CFG"),
             1);

    // Value lists of the dictionary.
    QSqlQuery lists = run(db, "SELECT LAY.CODTAB, LAY.NOMCPO, LAY.ARQLIS, LAY.DESLIS, LAY.CODLIS, ARQ.PATH, "
                              "LAY.TIPDAD, ARQ.FILBAS\r\n"
                              "  FROM " + p + "OX_LAY LAY, " + p + "OX_ARQ ARQ\r\n"
                              " WHERE ARQ.CODTAB = LAY.ARQLIS\r\n   AND TIPFIL = 'V'\r\n"
                              " ORDER BY LAY.ARQLIS,LAY.CODTAB");
    QStringList seen;
    // Each entry is ARQLIS/CODTAB/PATH. Trimming strips the padding of fixed-width codes, and
    // ORDER BY ARQLIS, CODTAB fixes the sequence.
    while (lists.next())
        seen << lists.value(2).toString().trimmed() + "/" + lists.value(0).toString().trimmed() + "/"
                    + lists.value(5).toString();
    QCOMPARE(seen, QStringList({"CLI/PED/CLIENTES", "FIL/CLI/FILIAIS", "FIL/PED/FILIAIS", "PRO/ITE/PRODUTOS"}));

    // One value-list statement per dialect: the key framed by ";".
    QString list;
    // The dialects differ: MariaDB concatenates with CONCAT and casts to CHAR, Firebird uses ||
    // without SUBSTR or a cast, and PostgreSQL casts to VARCHAR.
    if (server == Server::MariaDB)
        list = "select 'PRO' AS ARQUIVO, CAST(SUBSTR(DESPRO, 1, 254) AS CHAR(254)) as NOME, "
               "CONCAT(';',CODPRO,';') as CODIGO  from PRODUTOS where DESPRO > ' ' AND ATIVO = 'T'";
    else if (server == Server::Firebird)
        list = "select 'PRO' AS ARQUIVO, DESPRO as NOME, ';'||CODPRO||';' as CODIGO  "
               "from PRODUTOS where DESPRO > ' ' AND ATIVO = 'T'";
    else
        list = "select 'PRO' AS ARQUIVO, CAST(SUBSTR(DESPRO, 1, 254) AS VARCHAR(254)) as NOME, "
               "';'||CODPRO||';' as CODIGO  from PRODUTOS where DESPRO > ' ' AND ATIVO = 'T'";
    // ORDER BY 3 sorts by the framed code as text, so ";101;" comes first.
    QSqlQuery items = run(db, list + " ORDER BY 3");
    QVERIFY(items.next());
    QCOMPARE(items.value(2).toString(), QStringLiteral(";101;"));
    QCOMPARE(items.value(1).toString(), QStringLiteral("Arroz 5 kg"));
    // 36 of the 40 sample products are active with a non-blank description.
    QCOMPARE(rows(db, list), 36);
    QCOMPARE(rows(db, "select CAST('PRO' AS CHARACTER(4)) AS ARQUIVO, count(*) as QTDROW  from PRODUTOS "
                      "where DESPRO > ' ' AND ATIVO = 'T'"),
             1);
    // The statements used when no value list exists.
    QCOMPARE(rows(db, "select '    ' as ARQUIVO, ' ' as NOME, ' ' as CODIGO FROM DUAL "), 1);
    QCOMPARE(rows(db, "select ' ' as ARQUIVO, 0 as QTDROW FROM DUAL "), 1);

    // Columns: dictionary rows of every kind the code lists name.
    QCOMPARE(scalar(db, "SELECT COUNT(DISTINCT TIPCPO) FROM " + p + "OX_LAY").toInt(), 7);
    QCOMPARE(scalar(db, "SELECT COUNT(DISTINCT TIPFIL) FROM " + p + "OX_LAY").toInt(), 6);
    // QTDITE keeps three decimals, and VALBRU is computed from the expression on the next line.
    QCOMPARE(scalar(db, "SELECT NUMDEC FROM " + p + "OX_LAY WHERE CODTAB = 'ITE' AND NOMCPO = 'QTDITE'").toInt(), 3);
    QCOMPARE(scalar(db, "SELECT EXPRES FROM " + p + "OX_LAY WHERE CODTAB = 'ITE' AND NOMCPO = 'VALBRU'").toString(),
             QStringLiteral("ITE.QTDITE * ITE.VALUNI"));
    // The dictionary's own expressions run against the company tables.
    QVERIFY(run(db, "SELECT ITE.QTDITE * ITE.VALUNI FROM ITENS ITE WHERE 1 = 2").isActive());
}

// Statements of the administration tools.
void TstSchema::toolProbes()
{
    QFETCH(Server, server);
    OPEN_OR_SKIP(conn, server, Generation::B, QStringLiteral("tools"));
    const QString p = prefix(server, db);

    // OX_ARQ.GERAL holds exactly two distinct values in the sample.
    QCOMPARE(rows(db, "SELECT DISTINCT GERAL FROM " + p + "OX_ARQ"), 2);
    QCOMPARE(scalar(db, "SELECT QUALDONO() as QUALDONO  FROM DUAL      ").toString().toUpper(),
             ombrix::test::serverParams(server).user.toUpper());
    QCOMPARE(scalar(db, "SELECT 1 FROM DUAL WHERE EXISTS(SELECT * FROM CLIENTES)").toInt(), 1);
    QSqlQuery missing(db);
    // The missing table must raise an error, not return zero rows; a plain QSqlQuery keeps the
    // expected error out of the log.
    QVERIFY(!missing.exec(QStringLiteral("SELECT 1 FROM DUAL WHERE EXISTS(SELECT * FROM NAO_EXISTE)")));
    QCOMPARE(scalar(db, "SELECT CARGAPERSONALIZADO() FROM DUAL").toInt(), 0);

    // Long texts pass through TRATACARACTER unchanged.
    QSqlQuery longText = run(db, "SELECT TRATACARACTER(OBSERV), TRATACARACTER(ID_UNI), OBSERV FROM " + p
                                     + "OX_ARQ WHERE CODTAB = ?",
                             {QStringLiteral("PED")});
    QVERIFY(longText.next());
    QCOMPARE(longText.value(0).toString(), QStringLiteral("Pedidos de venda.\nUm pedido por cliente e filial."));
    QCOMPARE(longText.value(1).toString(), QStringLiteral("NUMPED"));
    // Comparing the raw column with the function result shows the function leaves the text
    // unchanged.
    QCOMPARE(longText.value(2).toString(), longText.value(0).toString());
    QCOMPARE(scalar(db, "SELECT TRATACARACTER(FILBAS) FROM " + p + "OX_ARQ WHERE CODTAB = 'PRO'").toString(),
             QStringLiteral("PRO.ATIVO = 'T'"));
    QVERIFY(scalar(db, "SELECT TRATACARACTER(REL_ON) FROM " + p + "OX_SQL WHERE NUMSEQ = 1").toString()
                .contains(QStringLiteral("CLI.CODCLI")));
    // A NULL argument gives NULL back, so COALESCE falls through to 'x'.
    QCOMPARE(scalar(db, "SELECT COALESCE(TRATACARACTER(NULL), 'x') FROM DUAL").toString(), QStringLiteral("x"));

    // Diagnosis: expression and relation tests against the company tables.
    QVERIFY(run(db, "SELECT CLI.NOMCLI FROM  CLIENTES CLI WHERE 1 = 2").isActive());
    QVERIFY(run(db, "SELECT 1 FROM PEDIDOS PED, ITENS ITE WHERE 1=2 and PED.NUMPED = ITE.NUMPED").isActive());
    QVERIFY(run(db, "SELECT *   FROM " + p + "OX_ARQ WHERE 0=1 ").isActive());

    // Domain rows keep the placeholders of the unused code columns; the
    // editor's update finds them again.
    db.transaction();
    QSqlQuery upd(db);
    // All six columns are compared, including the blank and zero placeholders. Exactly one row
    // matching shows the unused code columns hold ' ' and 0 rather than NULL, since NULL = ? never
    // matches.
    QVERIFY(upd.prepare("UPDATE " + p + "OX_DOM SET DESDOM = ? WHERE CODARQ = ? AND NOMCPO = ? AND CODINT = ? "
                                        "AND CODCHR = ? AND CODSTR = ?"));
    for (const QVariant &v : QVariantList{QStringLiteral("Bebidas e sucos"), QStringLiteral("PRO"),
                                          QStringLiteral("CATEGO"), 0, QStringLiteral(" "), QStringLiteral("BEB")})
        upd.addBindValue(v);
    QVERIFY2(upd.exec(), qPrintable(upd.lastError().text()));
    QCOMPARE(upd.numRowsAffected(), 1);
    // The statement is prepared again before binding a new set of values.
    QVERIFY(upd.prepare("UPDATE " + p + "OX_DOM SET DESDOM = ? WHERE CODARQ = ? AND NOMCPO = ? AND CODINT = ? "
                                        "AND CODCHR = ? AND CODSTR = ?"));
    // A SITUAC entry keyed by the integer code, with blank placeholders in both text columns.
    for (const QVariant &v : QVariantList{QStringLiteral("Ativo (teste)"), QStringLiteral("CLI"), QStringLiteral("SITUAC"),
                                          1, QStringLiteral(" "), QStringLiteral(" ")})
        upd.addBindValue(v);
    QVERIFY2(upd.exec(), qPrintable(upd.lastError().text()));
    QCOMPARE(upd.numRowsAffected(), 1);
    db.rollback();
}

// Helper functions that the statements of the workstation call by name.
void TstSchema::helperFunctions()
{
    QFETCH(Server, server);
    OPEN_OR_SKIP(conn, server, Generation::B, QStringLiteral("helpers"));
    switch (server) {
    case Server::PostgreSQL:
        // INSTR is 1-based: in "ITE.QTDITE:X" the ':' is the 11th character.
        QCOMPARE(scalar(db, "SELECT INSTR('ITE.QTDITE:X', ':') FROM DUAL").toInt(), 11);
        // The product is non-zero only when both ':' and '(' appear, and LEAST caps it at 1. For
        // "A(:B)" the positions are 3 and 2, giving 6, which becomes 1; "CLI.NOMCLI" has neither,
        // giving 0. postgresCatalogue uses this IS_FUNCAO formula.
        QCOMPARE(scalar(db, "SELECT LEAST(1, INSTR('A(:B)', ':') * INSTR('A(:B)', '(')) FROM DUAL").toInt(), 1);
        QCOMPARE(scalar(db, "SELECT LEAST(1, INSTR('CLI.NOMCLI', ':') * INSTR('CLI.NOMCLI', '(')) FROM DUAL").toInt(),
                 0);
        QCOMPARE(scalar(db, "SELECT TO_CHAR(12.5) || TO_CHAR('x') FROM DUAL").toString(), QStringLiteral("12.5x"));
        QCOMPARE(scalar(db, "SELECT CAPSLOCK('CLIENTES') FROM DUAL").toString(), QStringLiteral("clientes"));
        // ARRAY_FIND returns a 1-based position, and 7 is the third element.
        QCOMPARE(scalar(db, "SELECT ARRAY_FIND(ARRAY[3,5,7], 7) FROM DUAL").toInt(), 3);
        break;
    case Server::Firebird:
        // pos is called as a subselect, and 11 is the position of ':' as on the other servers.
        QCOMPARE(scalar(db, "SELECT (SELECT POS FROM pos(':','ITE.QTDITE:X')) FROM DUAL").toInt(), 11);
        // STRLEN gives 5, so 5 - 1 + 1 = 5, and one character from position 5 is "E".
        QCOMPARE(scalar(db, "SELECT SUBSTRLEN('ABCDE', STRLEN('ABCDE')-1+1, 1) FROM DUAL").toString(),
                 QStringLiteral("E"));
        QCOMPARE(scalar(db, "SELECT SUBSTR('ABCDE', 2, 3) FROM DUAL").toString(), QStringLiteral("BCD"));
        // The session table exists for each connection on its own.
        QCOMPARE(scalar(db, "SELECT COUNT(*) AS C FROM USER_TABLES WHERE TABLE_NAME = 'TMP_UID'").toInt(), 1);
        QVERIFY(run(db, "INSERT INTO TMP_UID (APEUSU) VALUES (?)", {QStringLiteral("ANA")}).isActive());
        // ASSINS is not inserted, so the column default 'T' comes back.
        QCOMPARE(scalar(db, "SELECT ASSINS FROM TMP_UID WHERE APEUSU = 'ANA'").toString(), QStringLiteral("T"));
        {
            // The second connection lives only in this block, so its destructor removes it before
            // the switch ends. Seeing 0 rows through it shows ANA's row stays with the first
            // connection.
            Connection other(server, Generation::B, QStringLiteral("helpers2"));
            QVERIFY(other.error().isEmpty());
            QCOMPARE(scalar(other.db(), "SELECT COUNT(*) FROM TMP_UID").toInt(), 0);
        }
        break;
    case Server::MariaDB:
        QCOMPARE(scalar(db, "SELECT INSTR('ITE.QTDITE:X', ':') FROM DUAL").toInt(), 11);
        break;
    }
    // The session table the workstation makes itself on PostgreSQL and MariaDB.
    if (server != Server::Firebird) {
        // IF NOT EXISTS lets the table be created again in one session, and ASSINS defaults to 'T'
        // as on Firebird.
        QVERIFY(run(db, "CREATE TEMPORARY TABLE IF NOT EXISTS TMP_UID (CODUID NUMERIC, APEUSU VARCHAR(10), "
                        "ASSINS VARCHAR(1) DEFAULT 'T' )")
                    .isActive());
        QVERIFY(run(db, "INSERT INTO TMP_UID (APEUSU) VALUES (?)", {QStringLiteral("ANA")}).isActive());
        QCOMPARE(scalar(db, "SELECT ASSINS FROM TMP_UID").toString(), QStringLiteral("T"));
    }
}

// Rows that the later subsystems write, inside a transaction that is rolled back.
void TstSchema::writesOfLaterParts()
{
    QFETCH(Server, server);
    OPEN_OR_SKIP(conn, server, Generation::B, QStringLiteral("writes"));
    const QString p = prefix(server, db);
    // Every write below happens inside this transaction and is undone at the rollback.
    QVERIFY(db.transaction());

    // A relation without a number gets a new one from the database (numbers
    // are not given back on rollback, so only "above the last" is certain).
    const int lastRelation = scalar(db, "SELECT MAX(NUMSEQ) FROM " + p + "OX_SQL").toInt();
    // NUMSEQ is left out so the database assigns it, and QVariant() binds NULL.
    QVERIFY(run(db, "insert into " + p + "OX_SQL (CODORI, RELORI, CODDES, RELDES, RELNXN, REL_ON, FILTRO, PROPOR, "
                                         "RELON_DES) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {"PRO", "1", "EST", "0N", QVariant(), "PRO.CODPRO = EST.CODPRO", QVariant(), QVariant(), QVariant()})
                .isActive());
    // Only "greater than the maximum" holds, since numbers drawn before a rollback stay used.
    QVERIFY(scalar(db, "SELECT NUMSEQ FROM " + p + "OX_SQL WHERE CODDES = 'EST'").toInt() > lastRelation);

    // A task without a sequence number gets one from the database.
    QVERIFY(run(db, "insert into " + p + "OX_TAR (CODFIL, TITTAR, NOMCON, DATHOR, FLGEST, AGENDA, REPETE, E_MAIL) "
                                         "values (?, ?, ?, ?, ?, ?, ?, ?)",
                {"", "Nova tarefa", "X.QVF", QDateTime(QDate(2026, 2, 1), QTime(8, 0)), 0, 0, 1,
                 "a@example.com\nb@example.com"})
                .isActive());
    // The sample holds two tasks, so a new sequence number must exceed 2.
    const int task = scalar(db, "SELECT SEQUEN FROM " + p + "OX_TAR WHERE TITTAR = 'Nova tarefa'").toInt();
    QVERIFY(task > 2);
    // The bound e-mail list with its embedded newline must come back intact.
    QCOMPARE(scalar(db, "SELECT E_MAIL FROM " + p + "OX_TAR WHERE CODFIL = '' AND SEQUEN = '" + QString::number(task)
                            + "'")
                 .toString(),
             QStringLiteral("a@example.com\nb@example.com"));

    // Printers, run log and mail queue.
    QVERIFY(run(db, "DELETE  FROM " + p + "OX_IMP").isActive());
    // The apostrophe travels as a bound value and is stored unchanged.
    QVERIFY(run(db, "INSERT INTO " + p + "OX_IMP (CODTAB,PATH)             VALUES (?, ?)", {0, "HP d'Escritório"})
                .isActive());
    QCOMPARE(scalar(db, "SELECT PATH FROM " + p + "OX_IMP WHERE CODTAB = 0").toString(),
             QStringLiteral("HP d'Escritório"));
    const QString longSql = QString(4000, QLatin1Char('x'));
    // QTDLIN is a literal '12' in the statement text, so there are ten placeholders for eleven
    // columns.
    QVERIFY(run(db, "INSERT INTO " + p + "OX_HND (CODFIL, DATHOR, NOMCON, QTDMIN, QTDLIN, FILUSU, CODUSU, SERVER, "
                                         "NOMCOM, SQLTXT, LOGCON) VALUES (?, ?, ?, ?, '12', ?, ?, ?, ?, ?, ?)",
                {"001", QDateTime(QDate(2026, 2, 1), QTime(8, 5)), "SemNome", 0, "001", "002", "T", "estacao",
                 longSql, "Consulta executada (Ok)"})
                .isActive());
    // (other tests write query-log rows of their own into the same table)
    QCOMPARE(scalar(db, "SELECT SQLTXT FROM " + p + "OX_HND WHERE NOMCON = 'SemNome'").toString().size(), 4000);

    // Each dialect gets the next mail number its own way: a PostgreSQL sequence, a Firebird
    // generator, or MariaDB's max + 1 over ox_mai.
    QString next;
    switch (server) {
    case Server::PostgreSQL:
        next = "SELECT NEXTVAL('" + p + "SQMAI') AS SEQUEN, CODLOJ AS CODFIL FROM " + p + "OX_IDF";
        break;
    case Server::Firebird:
        next = "SELECT " + p + "GEN_ID(SQMAI, 1) SEQUEN, CODLOJ CODFIL FROM " + p + "OX_IDF";
        break;
    case Server::MariaDB:
        next = "SELECT (select max(sequen)+1 from ox_mai) as SEQUEN, CODLOJ AS CODFIL FROM " + p + "OX_IDF";
        break;
    }
    QSqlQuery seq = run(db, next);
    QVERIFY(seq.next());
    QCOMPARE(seq.value(1).toString(), QStringLiteral("001"));
    // The MariaDB value is not checked; over an empty queue, max + 1 would be NULL.
    if (server != Server::MariaDB)
        QVERIFY(seq.value(0).toInt() >= 1);
    // Far above the numbers that the mail-queue tests draw in the same database (the key
    // of the MariaDB queue is unique).
    const QString padded = QStringLiteral("  90000042");
    QVERIFY(run(db, "INSERT INTO " + p + "OX_MAI (DATSOL, EXCLUI, MAI_TO, MAI_FR, ASSUNT, TEXTOS, CODFIL, TIPMSG, "
                                         "SEQUEN) VALUES (?, 'T', ?, ?, ?, ?, ?, 'H', ?)",
                {QDateTime(QDate(2026, 2, 1), QTime(8, 6)), "a@example.com;b@example.com", "ana@aurora.example",
                 "Vendas", "Segue(m) em anexo o(s) arquivo(s) gerado(s) via Agendador de Tarefas.", "001", padded})
                .isActive());
    // The attachment points to the mail row through the same padded SEQMAI.
    QVERIFY(run(db, "INSERT INTO " + p + "OX_ANX (CODFIL,SEQMAI,NOMANX,ANEXO) VALUES (?, ?, ?, ?)",
                {"001", padded, "Vendas.pdf", "Emails/2026/02/01/Vendas.pdf"})
                .isActive());
    // Other tests queue mail of their own in the same database: count this one only.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM " + p + "OX_MAI M, " + p + "OX_ANX A WHERE A.SEQMAI = M.SEQUEN"
                        " AND M.SEQUEN = '" + padded + "'")
                 .toInt(),
             1);
    if (server == Server::MariaDB)
        QVERIFY(scalar(db, "select max(sequen)+1 from ox_mai").toInt() >= 43);

    // Customer-service export target.
    // Firebird takes no parentheses around the SELECT of an INSERT.
    const QString open = server == Server::Firebird ? QString() : QStringLiteral("(");
    const QString close = server == Server::Firebird ? QString() : QStringLiteral(")");
    QVERIFY(run(db, "Insert into OY_SAC (filcli, codcli, desmsg, titulo)  " + open + "SELECT CODFIL, CODCLI, NOMCLI, "
                    "'Esquema de teste'  FROM ( SELECT CODFIL, CODCLI, NOMCLI FROM CLIENTES WHERE CODCLI < 4) TAB" + close)
                .isActive());
    // Only the three customers with CODCLI below 4 are copied.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM OY_SAC WHERE TITULO = 'Esquema de teste'").toInt(), 3);
    QVERIFY(db.rollback());
    // Once the rollback succeeds, the mail row inserted above is gone.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM " + p + "OX_MAI WHERE SEQUEN = '" + padded + "'").toInt(), 0);
}

// PostgreSQL: the Oracle-style catalogue views the dictionary editor reads.
void TstSchema::postgresCatalogue()
{
    OPEN_OR_SKIP(conn, Server::PostgreSQL, Generation::B, QStringLiteral("pgCatalogue"));
    // The table is matched by name in either case, and the owner comes back as the schema name.
    QCOMPARE(scalar(db, "SELECT OWNER \r\n  FROM ALL_TAB_COLUMNS \r\n WHERE UPPER(TABLE_NAME) = UPPER(?) \r\n"
                        " GROUP BY OWNER,TABLE_NAME",
                    {QStringLiteral("PEDIDOS")})
                 .toString(),
             QStringLiteral("ombrix"));

    // The catalogue import's type map over ALL_TAB_COLUMNS (numeric, integer,
    // varchar, timestamp, date) and the column case given by CAPSLOCK.
    QSqlQuery cols = run(db,
        "SELECT UPPER(COLUMN_NAME) AS NOMCPO,\r\n"
        "       CAST(CASE SUBSTR(DATA_TYPE,1,1) WHEN 'b' THEN 'A' WHEN 'i' THEN 'G' WHEN 'f' THEN 'F'\r\n"
        "         WHEN 't' THEN CASE DATA_LENGTH WHEN -1 THEN 'M' ELSE '@' END\r\n"
        "         WHEN 'v' THEN CASE DATA_LENGTH WHEN 4000 THEN 'M' WHEN 1 THEN 'L' ELSE 'A' END\r\n"
        "         WHEN 'n' THEN CASE COALESCE(DATA_SCALE,0) WHEN 0 THEN 'S' ELSE 'F' END\r\n"
        "         ELSE ' ' END AS CHAR(1)) AS TIPCPO,\r\n"
        "       CASE SUBSTR(DATA_TYPE,1,1) WHEN 'n' THEN COALESCE(DATA_PRECISION,12) ELSE DATA_LENGTH END AS TAMCPO,\r\n"
        "       COALESCE(DATA_SCALE,0) AS NUMDEC\r\n"
        "  FROM ALL_TAB_COLUMNS DETAL_COL LEFT JOIN OX_LAY LAY ON LAY.CODTAB = 'PED'\r\n"
        "                                        AND CAPSLOCK(LAY.NOMCPO) = DETAL_COL.COLUMN_NAME\r\n"
        " WHERE DETAL_COL.OWNER = 'ombrix'\r\n   AND DETAL_COL.TABLE_NAME = CAPSLOCK('PEDIDOS')\r\n"
        " ORDER BY COLUMN_ID");
    QStringList got;
    while (cols.next())
        got << cols.value(0).toString() + ":" + cols.value(1).toString().trimmed() + ":"
                   + cols.value(2).toString() + ":" + cols.value(3).toString();
    QCOMPARE(got, QStringList({"NUMPED:G:4:0", "CODCLI:G:4:0", "CODFIL:G:4:0", "DATPED::4:0", "DATENT:@:8:0",
                               "STATUS:A:1:0", "VALTOT:F:12:2", "OBSERV:A:200:0"}));

    // Parents and children of a table through the foreign keys.
    QSqlQuery parents = run(db,
        "SELECT CAST(Upper(PAI_TAB.TABLE_NAME  ||'.'|| PAI_COL.COLUMN_NAME) AS CHARACTER(71)) AS COLUNA_PAI,\r\n"
        "       CAST(Upper(FILHO_TAB.TABLE_NAME||'.'|| FILHO_COL.COLUMN_NAME) AS CHARACTER(71)) AS COLUNA_FILHA\r\n"
        "  FROM all_CONS_COLUMNS FILHO_COL,\r\n       all_CONS_COLUMNS PAI_COL,\r\n"
        "       all_CONSTRAINTS PAI_TAB,\r\n       all_CONSTRAINTS FILHO_TAB\r\n"
        " WHERE FILHO_TAB.R_CONSTRAINT_NAME = PAI_TAB.CONSTRAINT_NAME\r\n"
        "   AND PAI_TAB.CONSTRAINT_NAME = PAI_COL.CONSTRAINT_NAME\r\n"
        "   AND FILHO_TAB.CONSTRAINT_NAME = FILHO_COL.CONSTRAINT_NAME\r\n"
        "   AND PAI_COL.POSITION = FILHO_COL.POSITION\r\n"
        "   AND FILHO_TAB.CONSTRAINT_TYPE = 'r'\r\n"
        "   AND FILHO_TAB.TABLE_NAME = ?\r\n"
        "   and FILHO_COL.owner = ?\r\n   and PAI_COL.owner = ?\r\n"
        "   and PAI_TAB.owner = ?\r\n   and FILHO_TAB.owner = ?\r\n ORDER BY 1",
        {QStringLiteral("itens"), QStringLiteral("ombrix"), QStringLiteral("ombrix"), QStringLiteral("ombrix"),
         QStringLiteral("ombrix")});
    got.clear();
    while (parents.next())
        got << parents.value(0).toString().trimmed() + "<" + parents.value(1).toString().trimmed();
    QCOMPARE(got, QStringList({"PEDIDOS.NUMPED<ITENS.NUMPED", "PRODUTOS.CODPRO<ITENS.CODPRO"}));

    // This reads pg_constraint directly. array_find pairs each foreign-key column with the
    // referenced key column at the same position; PEDIDOS has one child column.
    QSqlQuery children = run(db,
        "SELECT cast(upper(tab.relname||'.'||col.attname) As varchar(71))as COLUNA_FILHA,\r\n"
        "       cast(upper(Rtab.relname||'.'||rcol.attname) As varchar(71))as COLUNA_PAI\r\n"
        "  FROM pg_constraint c\r\n"
        "       inner join pg_class tab      ON (tab.oid  = c.conrelid)\r\n"
        "       inner join pg_namespace scm  ON (scm.oid  = tab.relnamespace)\r\n"
        "       inner join pg_attribute col  ON (col.attrelid = c.conrelid  and col.attnum = any(c.conkey))\r\n"
        "       inner join pg_class rtab     ON (rtab.oid = c.confrelid)\r\n"
        "       inner join pg_attribute rcol ON (rcol.attrelid = rtab.oid)\r\n"
        "       inner join pg_constraint rc  ON (rc.conrelid = c.confrelid and rc.conkey = c.confkey and "
        "c.contype = 'f' and rc.contype in ('p','u'))\r\n"
        " WHERE has_table_privilege(tab.oid, 'select')\r\n"
        "   and scm.nspname = ?\r\n   and rtab.relname = ?\r\n   and c.contype = 'f'\r\n"
        "   and array_find(c.conkey, col.attnum)=array_find(rc.conkey, rcol.attnum) ORDER BY 1",
        {QStringLiteral("ombrix"), QStringLiteral("pedidos")});
    got.clear();
    while (children.next())
        got << children.value(0).toString();
    QCOMPARE(got, QStringList({"ITENS.NUMPED"}));

    // The workstation's column list: dictionary columns and the
    // installation's own columns of TP_LAY, with their name as expression.
    QSqlQuery lay = run(db,
        "SELECT CODTAB, CODGRU, CAST(SEQUEN AS NUMERIC(12,2)) AS SEQUEN, NOMUSU, CAST(NOMCPO AS VARCHAR(30)) AS NOMCPO,"
        " CAST(TIPCPO AS VARCHAR(1)) AS TIPCPO, CAST(ARQLIS AS CHAR(4)) AS ARQLIS,"
        " CAST(CLAFIL AS VARCHAR(4000)) AS CLAFIL, CAST(EXPRES AS VARCHAR(255)) AS EXPRES, DESCPO, IS_FUNCAO\r\n"
        "  FROM (SELECT LAY.CODTAB, LAY.CODGRU, LAY.SEQUEN, LAY.NOMUSU, LAY.NOMCPO, LAY.TIPCPO, LAY.ARQLIS, LAY.CLAFIL,"
        " LAY.EXPRES, LAY.DESCPO, LEAST(1,INSTR(LAY.EXPRES,':') * INSTR(LAY.EXPRES,'(')) AS IS_FUNCAO\r\n"
        "          FROM ombrix.OX_LAY LAY\r\n         UNION ALL\r\n"
        "        SELECT PLAY.CODTAB, PLAY.CODGRU, PLAY.SEQUEN, PLAY.NOMUSU, PLAY.NOMCPO, PLAY.TIPCPO, NULL, NULL,"
        " PLAY.NOMCPO, PLAY.DESCPO, 0\r\n          FROM ombrix.TP_LAY PLAY) TABAUX\r\n"
        " WHERE CODTAB = 'MET' ORDER BY SEQUEN");
    got.clear();
    while (lay.next())
        got << lay.value(QStringLiteral("NOMCPO")).toString() + "=" + lay.value(QStringLiteral("EXPRES")).toString();
    QCOMPARE(got, QStringList({"CODFIL=CODFIL", "ANOMES=ANOMES", "VALMET=VALMET"}));
}

// PostgreSQL: the task list of a user's circle through CONNECTBY.
void TstSchema::postgresTaskTree()
{
    OPEN_OR_SKIP(conn, Server::PostgreSQL, Generation::B, QStringLiteral("pgTasks"));
    // Builds the task query for one user, given a branch and code. It collects tasks of the user,
    // of users with no sector, and of users in the same sector, plus every descendant of
    // branch+code in the FILSUP/CODSUP tree. A synthetic 'NULL' root gives users without a
    // superior a parent, and that root is filtered out afterwards.
    auto circle = [&](const QString &branch, const QString &code) {
        return "SELECT CODFIL,SEQUEN,TITTAR,AGENDA,CODUSU   FROM ombrix.OX_TAR "
               " WHERE (FILUSU,CODUSU) IN (SELECT FILUSU,CODUSU FROM OX_USU A "
               " WHERE ((A.FILUSU = '" + branch + "') AND (A.CODUSU = '" + code + "')) OR "
               "       ((A.CODSET IS NULL) OR (A.CODSET = (SELECT CODSET FROM OX_USU B WHERE ((B.FILUSU = '"
               + branch + "') AND (B.CODUSU = '" + code + "'))))) "
               " UNION SELECT FILUSU,CODUSU   FROM CONNECTBY('(SELECT TO_CHAR(''NULL'') AS FILHO, "
               "                        TO_CHAR(NULL) AS PAI, "
               "                        0 AS ORDEM "
               "                 FROM DUAL "
               "                UNION ALL "
               "               SELECT TO_CHAR(FILUSU||CODUSU) AS FILHO, "
               "                      COALESCE(TO_CHAR(FILSUP||CODSUP),''NULL'') AS PAI, "
               "                      0 AS ORDEM "
               "                 FROM OX_USU INT) TAB', 'FILHO', 'PAI', 'ORDEM', '" + branch + code
               + "', 0, '~')     AS C (CONN_CODIGO VARCHAR, CONN_CODPAI VARCHAR, LEVEL INT, ARVORE TEXT, ORDEM INT)"
                 " INNER JOIN OX_USU T     ON C.CONN_CODIGO = (FILUSU||CODUSU) WHERE CONN_CODIGO <> 'NULL')"
                 " ORDER BY TITTAR";
    };
    // ANA (sector 1) sees her own task and the one of BETO, her subordinate.
    QSqlQuery q = run(db, circle(QStringLiteral("001"), QStringLiteral("002")));
    QStringList titles;
    while (q.next())
        titles << q.value(2).toString();
    // The two titles come back sorted by TITTAR, from the ORDER BY.
    QCOMPARE(titles, QStringList({"Estoque semanal", "Vendas do dia"}));
    // CARLA (sector 2, no subordinates) sees none of them.
    QCOMPARE(rows(db, circle(QStringLiteral("001"), QStringLiteral("004"))), 0);
}

// MariaDB: table names in either case (lower_case_table_names=1).
void TstSchema::mariadbNameCase()
{
    OPEN_OR_SKIP(conn, Server::MariaDB, Generation::B, QStringLiteral("myCase"));
    // With lower_case_table_names set, the lower-case and upper-case names reach the same seven
    // rows.
    QCOMPARE(rows(db, QStringLiteral("select codtab from ox_arq")), 7);
    QCOMPARE(rows(db, QStringLiteral("SELECT * FROM OX_ARQ")), 7);
    // Mixed-case table names work even with the database prefix; CLI has 11 layout rows.
    QCOMPARE(rows(db, QStringLiteral("SELECT * FROM ombrix.Ox_Lay WHERE CODTAB = 'CLI'")), 11);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
