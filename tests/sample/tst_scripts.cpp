// The schema scripts as text: every server's script (Oracle and SQL Server
// included, which no test can run) defines every table of the dictionary and
// of the system with the same columns, and the database objects the programs
// call by name.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Each name is both a test row and a folder under the sample directory that holds that server's
// schema.sql.
const QStringList kServers = {"postgresql", "mariadb", "firebird", "oracle", "sqlserver"};

// Every server's script must define each of these tables, and the PostgreSQL script's column list
// for each one is the expected list.
const QStringList kTables = {"OX_ARQ", "OX_LAY", "OX_GRU", "OX_SQL", "OX_DOM", "OX_IDF", "OX_CFG", "TD_FIL",
                             "TP_LAY", "OY_ARQ", "OY_LAY", "OY_GRU", "OY_SQL", "OY_DOM", "OY_PLAY", "TD_SET",
                             "OX_TAR", "OX_HND", "OX_MAI", "OX_ANX", "OX_IMP", "OY_SAC", "OX_USU"};

// OMBRIX_TEST_DATA_DIR is fixed at build time, and the sample folder is found three levels above
// it.
QString sampleDir() { return QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../../sample")); }

QString readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty string, so tablesOf finds no tables and the test
    // fails on the first table it checks.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString schemaOf(const QString &server) { return readFile(sampleDir() + "/" + server + "/schema.sql"); }

// The whole sample script of one server and password generation.
QString builtScript(const QString &server, const QString &generation)
{
    QProcess py;
    // The system interpreter is used when present; otherwise python3 is looked up on PATH.
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    py.start(python, {sampleDir() + "/build_sql.py", "--server", server, "--generation", generation});
    // A run that takes longer than 30 seconds or exits non-zero gives an empty script, which
    // passwordGenerations reports as a failure. Only standard output becomes the script.
    if (!py.waitForFinished(30000) || py.exitCode() != 0)
        return {};
    return QString::fromUtf8(py.readAllStandardOutput());
}

// Splits a column list at the commas outside parentheses.
QStringList topLevelParts(const QString &body)
{
    QStringList parts;
    QString current;
    // Counting depth keeps the comma inside a type such as NUMERIC(15,2) from splitting a column.
    int depth = 0;
    for (const QChar c : body) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        // Newlines split at any depth, so "A INT,\n B NUMERIC(5,2)" gives "A INT", "" and " B
        // NUMERIC(5,2)". The empty part is dropped by the caller.
        if ((c == QLatin1Char(',') && depth == 0) || c == QLatin1Char('\n')) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

// Table name -> column names (upper case), from the CREATE TABLE statements.
QMap<QString, QStringList> tablesOf(const QString &script)
{
    QMap<QString, QStringList> tables;
    // The lazy body ends at the first ")" that is followed only by MariaDB table options or
    // Oracle's ON COMMIT clause and then a semicolon. A ")" that closes a column type does not end
    // it.
    static const QRegularExpression create(
        QStringLiteral(R"(CREATE\s+(?:GLOBAL\s+TEMPORARY\s+)?TABLE\s+(\w+)\s*\((.*?)\)\s*)"
                       R"((?:(?:ENGINE|DEFAULT\s+CHARSET|COLLATE)=\w+\s*)*(?:ON\s+COMMIT\s+PRESERVE\s+ROWS)?\s*;)"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression like(QStringLiteral(R"(^\s*LIKE\s+(\w+)\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // This is applied to a word that is already upper-cased, so it rejects words that start with a
    // quote or a digit, or that contain symbols.
    static const QRegularExpression name(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    for (auto it = create.globalMatch(script); it.hasNext();) {
        const auto m = it.next();
        const QString table = m.captured(1).toUpper();
        const QString body = m.captured(2);
        // A body that is only "LIKE OTHER" copies OTHER's columns. OTHER must be created earlier
        // in the script; otherwise the table gets an empty list.
        if (const auto l = like.match(body); l.hasMatch()) {
            tables[table] = tables.value(l.captured(1).toUpper());
            continue;
        }
        QStringList columns;
        for (const QString &part : topLevelParts(body)) {
            const QString t = part.trimmed();
            // Blank parts left by the newline split, and comment lines, are skipped.
            if (t.isEmpty() || t.startsWith(QLatin1String("--")))
                continue;
            const QString word = t.section(QLatin1Char(' '), 0, 0).toUpper();
            // These keywords begin table-level clauses, not columns.
            if (word == "CONSTRAINT" || word == "INDEX" || word == "UNIQUE" || word == "KEY" || word == "PRIMARY" || !name.match(word).hasMatch())
                continue;
            columns << word;
        }
        // A later CREATE of the same table replaces the earlier column list.
        tables[table] = columns;
    }
    // Columns added later by ALTER TABLE ... ADD are appended, with or without Oracle's
    // parenthesis. Only the first word after ADD is taken.
    static const QRegularExpression added(QStringLiteral(R"(ALTER\s+TABLE\s+(\w+)\s+ADD\s+\(?\s*(\w+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = added.globalMatch(script); it.hasNext();) {
        const auto m = it.next();
        tables[m.captured(1).toUpper()] << m.captured(2).toUpper();
    }
    return tables;
}

} // namespace

class TstScripts : public QObject
{
    Q_OBJECT

private slots:
    void everyTableEverywhere_data();
    void everyTableEverywhere();
    void passwordGenerations_data();
    void passwordGenerations();
    void objects_data();
    void objects();
};

void TstScripts::everyTableEverywhere_data()
{
    QTest::addColumn<QString>("server");
    for (const QString &s : kServers)
        QTest::newRow(qPrintable(s)) << s;
}

// The PostgreSQL script is the reference: the others have the same tables
// with the same columns.
void TstScripts::everyTableEverywhere()
{
    QFETCH(QString, server);
    // The reference is parsed again for each row. In the postgresql row it is compared with
    // itself.
    const auto reference = tablesOf(schemaOf(QStringLiteral("postgresql")));
    const auto tables = tablesOf(schemaOf(server));
    for (const QString &t : kTables) {
        QVERIFY2(tables.contains(t), qPrintable(server + ": falta a tabela " + t));
        // QStringList comparison is ordered, so the columns must also appear in the same order as
        // the reference.
        QCOMPARE(tables.value(t), reference.value(t));
    }
    // The fixed counts guard the reference itself, because a column lost from every script would
    // still pass the per-server comparison.
    QCOMPARE(reference.value("OX_LAY").size(), 26);
    QCOMPARE(reference.value("OX_TAR").size(), 46); // the 44 of the editor, SEQUEN, TXTMAI
    // OY_PLAY must have the same columns as TP_LAY.
    QCOMPARE(reference.value("OY_PLAY"), reference.value("TP_LAY"));
}

// This reuses the same rows, one per server.
void TstScripts::passwordGenerations_data() { everyTableEverywhere_data(); }

// The whole script of each generation: A adds SENHA to OX_USU, B CSENHA;
// nothing else differs, and the generated script still holds every table.
void TstScripts::passwordGenerations()
{
    QFETCH(QString, server);
    const QString a = builtScript(server, "A");
    const QString b = builtScript(server, "B");
    // Only the generator runs here, so the check covers Oracle and SQL Server too; it needs
    // python3 and build_sql.py.
    QVERIFY2(!a.isEmpty() && !b.isEmpty(), "build_sql.py falhou");
    const auto older = tablesOf(a);
    const auto newer = tablesOf(b);
    const QStringList base = {"FILUSU", "CODUSU", "APEUSU", "NOMUSU", "USAQVB", "EDIQVB", "AGEQVB", "USAQVC",
                              "PATQVB", "E_MAIL", "FILSUP", "CODSUP", "CODSET"};
    // The generation's password column comes last, after the 13 base columns.
    QCOMPARE(older.value("OX_USU"), base + QStringList{"SENHA"});
    QCOMPARE(newer.value("OX_USU"), base + QStringList{"CSENHA"});
    for (const QString &t : kTables)
        QVERIFY2(older.contains(t) && newer.contains(t), qPrintable(t));
    // The sample company and its rows, in both.
    for (const QString &t : QStringList{"FILIAIS", "CLIENTES", "PRODUTOS", "PEDIDOS", "ITENS", "ESTOQUE", "TP0001"})
        QVERIFY2(older.contains(t) && newer.contains(t), qPrintable(t));
    // Both generations insert the same number of rows, and generation B holds exactly 445 ITENS
    // rows.
    QCOMPARE(a.count(QStringLiteral("INSERT INTO ")), b.count(QStringLiteral("INSERT INTO ")));
    QVERIFY(b.count(QStringLiteral("INSERT INTO ITENS ")) == 445);
}

void TstScripts::objects_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("objects");
    // Each entry is the object kind and name as they follow CREATE in the script.
    const QStringList common = {"FUNCTION TRATACARACTER", "FUNCTION QUALDONO"};
    QTest::newRow("postgresql") << "postgresql"
                                << common + QStringList{"VIEW DUAL", "FUNCTION CAPSLOCK", "FUNCTION INSTR",
                                                        "FUNCTION TO_CHAR", "FUNCTION ARRAY_FIND",
                                                        "VIEW ALL_TAB_COLUMNS", "VIEW ALL_CONSTRAINTS",
                                                        "VIEW ALL_CONS_COLUMNS", "SEQUENCE SQMAI"};
    QTest::newRow("mariadb") << "mariadb" << common;
    QTest::newRow("firebird") << "firebird"
                              << common + QStringList{"VIEW DUAL", "VIEW USER_TABLES", "TABLE TMP_UID",
                                                      "FUNCTION STRLEN", "FUNCTION SUBSTR", "FUNCTION SUBSTRLEN",
                                                      "PROCEDURE POS", "SEQUENCE SQMAI"};
    QTest::newRow("oracle") << "oracle"
                            << QStringList{"FUNCTION TRATACARACTER", "FUNCTION QUALDONO", "FUNCTION CAPSLOCK",
                                           "TABLE TMP_UID", "SEQUENCE SQMAI", "ROLE QUORVIA_BASICO",
                                           "ROLE QUORVIA_AGENDA_TAREFAS", "ROLE QUORVIA_CONFIG_METADADOS"};
    // SQL Server functions carry the dbo schema. The dot is escaped later, so it matches only a
    // literal dot.
    QTest::newRow("sqlserver") << "sqlserver"
                               << QStringList{"FUNCTION dbo.TRATACARACTER", "FUNCTION dbo.QUALDONO", "VIEW DUAL",
                                              "VIEW USER_TABLES", "TABLE TMP_UID"};
}

void TstScripts::objects()
{
    QFETCH(QString, server);
    QFETCH(QStringList, objects);
    const QString script = schemaOf(server);
    const QString hook = readFile(sampleDir() + "/" + server + "/cargapersonalizado.sql");
    for (const QString &o : objects) {
        QStringList words;
        // Escaping keeps a dot literal, and joining with \s+ allows any whitespace between the
        // words.
        for (const QString &w : o.split(QLatin1Char(' ')))
            words << QRegularExpression::escape(w);
        // For example, "FUNCTION QUALDONO" becomes
        // CREATE\s+(OR\s+REPLACE\s+|GLOBAL\s+TEMPORARY\s+)?FUNCTION\s+QUALDONO\b. That matches
        // "create or replace function qualdono(" in any case, while \b refuses "QUALDONO2".
        const QRegularExpression re("CREATE\\s+(OR\\s+REPLACE\\s+|GLOBAL\\s+TEMPORARY\\s+)?"
                                        + words.join("\\s+") + "\\b",
                                    QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(re.match(script).hasMatch(), qPrintable(server + ": falta " + o));
    }
    // Each server's folder must also hold a cargapersonalizado.sql that mentions
    // CARGAPERSONALIZADO. An unreadable file reads as empty and fails this check.
    QVERIFY2(hook.contains(QLatin1String("CARGAPERSONALIZADO")), qPrintable(server));
}

// The tests only read files and run processes, so no GUI application is created.
QTEST_GUILESS_MAIN(TstScripts)
#include "tst_scripts.moc"
