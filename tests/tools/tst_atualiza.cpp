// The catalogue import on each server, over a table of its own in a scratch
// schema/database: every column kind with its size and decimals, a name that needs quoting
// kept with a quoted expression, the columns already in the definition left out (letter
// case aside), the catalogue's order; the MySQL type parser; the Oracle and SQL Server
// statements as text.
#include "platform/erro.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvuatualiza.h"

#include <QtTest>

using ombrix::test::Server;

// Tests how each server's catalogue columns are imported into the dictionary's column list
// (OX_LAY). For each server, catalogo builds a scratch table DG_IMPORTA and a small OX_LAY, then
// checks that ColunasNovas returns the expected kind, size and decimals for each column. It skips
// the columns OX_LAY already lists for code IMP, and once every expected column has been inserted
// it returns nothing. The MySQL and SQL Server type mappers are checked as pure functions with
// fixed inputs, and the Oracle and SQL Server import statements are checked only as text.
Q_DECLARE_METATYPE(TColunaCatalogo)

namespace {
char *paraTexto(const TColunaCatalogo &c)
{
    // Prints the five fields as "Nomcpo|Expres|Tipcpo|Tamcpo|Numdec", so col("VALOR", "F", 10, 2)
    // gives "VALOR|VALOR|F|10|2". QTest::toString hands back a buffer that QTest frees.
    return QTest::toString(QStringLiteral("%1|%2|%3|%4|%5").arg(c.Nomcpo, c.Expres, c.Tipcpo).arg(c.Tamcpo).arg(c.Numdec));
}
} // namespace

namespace QTest {
// Gives QTest a printable form for a column, used when a comparison of columns fails.
template <> char *toString(const TColunaCatalogo &c) { return paraTexto(c); }
} // namespace QTest

namespace {
TColunaCatalogo col(const QString &nome, const QString &tipo, int tam, int dec, const QString &expres = {})
{
    // The fields go in the struct's order (name, expression, kind, size, decimals). The expression
    // defaults to the name, and only a name that needs quoting passes its quoted form, e.g.
    // "\"Nome Cliente\"".
    return {nome, expres.isEmpty() ? nome : expres, tipo, tam, dec};
}
} // namespace

class TstAtualiza : public QObject
{
    Q_OBJECT

private slots:
    void catalogo_data()
    {
        QTest::addColumn<int>("servidor");
        // One data row per server; catalogo turns the stored int back into a Server.
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }

    void catalogo()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("atual"));
        QVERIFY2(r.Aberto(), qPrintable(r.Erro));
        QString owner;
        QStringList ddl;
        QList<TColunaCatalogo> esperadas;
        switch (s) {
        case Server::PostgreSQL:
            // The catalogue view and CAPSLOCK of the company's schema. A text without a size is a
            // memo of 4000 characters, not the catalogue's -1.
            owner = r.Prefixo.chopped(1);
            ddl << QStringLiteral("SET search_path TO %1, ombrix").arg(owner)
                << "CREATE TABLE DG_IMPORTA (CODIGO INTEGER, VALOR NUMERIC(10,2), NOME VARCHAR(40), ATIVO VARCHAR(1), "
                   "OBS TEXT, CRIADO TIMESTAMP, DIA DATE, \"Nome Cliente\" VARCHAR(20), JA INTEGER, TOTAL NUMERIC(12))";
            // JA never appears in any expected list because OX_LAY already holds it for IMP. The
            // expected lists keep the order the columns were created in.
            esperadas = {col("CODIGO", "G", 4, 0),     col("VALOR", "F", 10, 2), col("NOME", "A", 40, 0),
                         col("ATIVO", "L", 1, 0),      col("OBS", "M", 4000, 0), col("CRIADO", "@", 8, 0),
                         col("DIA", "D", 4, 0),        col("Nome Cliente", "A", 20, 0, "\"Nome Cliente\""),
                         col("TOTAL", "S", 12, 0)};
            break;
        case Server::MariaDB:
            // The lower-case ja here must still match OX_LAY's 'JA', which shows the skip ignores
            // letter case.
            ddl << "CREATE TABLE DG_IMPORTA (CODIGO INT, VALOR DECIMAL(10,2), NOME VARCHAR(40), OBS TEXT, "
                   "CRIADO DATETIME, DIA DATE, `Nome Cliente` VARCHAR(20), ja INT, PEQUENO TINYINT, "
                   "SITUACAO ENUM('A','B'), LONGO LONGTEXT)";
            // MariaDB reports INT as size 11 and TINYINT as size 4. Types with no size give 0, and
            // ENUM gets a blank kind.
            esperadas = {col("CODIGO", "N", 11, 0),   col("VALOR", "F", 10, 2), col("NOME", "A", 40, 0),
                         col("OBS", "M", 0, 0),       col("CRIADO", "@", 0, 0), col("DIA", "D", 0, 0),
                         col("Nome Cliente", "A", 20, 0, "`Nome Cliente`"), col("PEQUENO", "S", 4, 0),
                         col("SITUACAO", " ", 0, 0),  col("LONGO", "M", 0, 0)};
            break;
        case Server::Firebird:
            ddl << "CREATE TABLE DG_IMPORTA (CODIGO INTEGER, VALOR NUMERIC(10,2), NOME VARCHAR(40), "
                   "OBS BLOB SUB_TYPE TEXT, CRIADO TIMESTAMP, DIA DATE, \"Nome Cliente\" VARCHAR(20), JA INTEGER, "
                   "PRECO DECIMAL(5,3), TAXA DOUBLE PRECISION)";
            // Firebird differs from PostgreSQL here: INTEGER is "S", DATE is "@" of size 4, and a
            // text blob gets a blank kind of size 8.
            esperadas = {col("CODIGO", "S", 4, 0),   col("VALOR", "F", 10, 2), col("NOME", "A", 40, 0),
                         col("OBS", " ", 8, 0),      col("CRIADO", "@", 8, 0), col("DIA", "@", 4, 0),
                         col("Nome Cliente", "A", 20, 0, "\"Nome Cliente\""), col("PRECO", "F", 5, 3),
                         col("TAXA", "F", 8, 0)};
            break;
        }
        // OUT's row at sequence 90 must neither raise IMP's largest sequence nor keep CODIGO out
        // of IMP's import.
        ddl << "CREATE TABLE OX_LAY (CODTAB VARCHAR(4) NOT NULL, SEQUEN INTEGER, NOMCPO VARCHAR(30))"
            << "INSERT INTO OX_LAY VALUES ('IMP', 30, 'JA')" << "INSERT INTO OX_LAY VALUES ('OUT', 90, 'CODIGO')";
        QVERIFY2(r.Roda(ddl), qPrintable(r.Erro));
        const TCodigoDialeto d = ombrix::test::dialectCode(s);
        try {
            // The code is passed with surrounding blanks and still finds IMP's 30, so it is
            // trimmed and OUT's 90 is not counted; a code with no rows gives 0.
            QCOMPARE(MaiorSequencia(r.Db, r.Prefixo, QStringLiteral(" IMP ")), 30);
            QCOMPARE(MaiorSequencia(r.Db, r.Prefixo, QStringLiteral("NAO")), 0);
            if (s == Server::PostgreSQL)
                QCOMPARE(DonosTabela(r.Db, QStringLiteral("dg_importa")), QStringList{owner});
            const QString path = QStringLiteral("DG_IMPORTA");
            // The owner goes in upper case and the full expected list still comes back.
            QCOMPARE(ColunasNovas(r.Db, d, r.Prefixo, QStringLiteral("IMP"), path, owner.toUpper()), esperadas);
            // Once they are in the definition, nothing more is added.
            QStringList insere;
            for (const TColunaCatalogo &c : esperadas)
                insere << QStringLiteral("INSERT INTO OX_LAY VALUES ('IMP', 40, %1)").arg(LiteralTextoSQL(c.Nomcpo));
            QVERIFY2(r.Roda(insere), qPrintable(r.Erro));
            QVERIFY(ColunasNovas(r.Db, d, r.Prefixo, QStringLiteral("IMP"), path, owner).isEmpty());
            // A table that is not in the catalogue gives an empty list rather than an error.
            QVERIFY(ColunasNovas(r.Db, d, r.Prefixo, QStringLiteral("IMP"), QStringLiteral("NENHUMA"), owner).isEmpty());
        } catch (const ombrix::Erro &e) {
            QFAIL(qPrintable(e.mensagem()));
        }
    }

    void tipoMySQL_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("tipcpo");
        QTest::addColumn<int>("tamcpo");
        QTest::addColumn<int>("numdec");
        // The size is read from the parentheses and is 0 without them. A trailing "unsigned" and
        // upper-case names are accepted, and tinyint(1) keeps size 1.
        QTest::newRow("decimal") << "decimal(10,2)" << "F" << 10 << 2;
        QTest::newRow("varchar") << "varchar(40)" << "A" << 40 << 0;
        QTest::newRow("date") << "date" << "D" << 0 << 0;
        QTest::newRow("int") << "int(11)" << "N" << 11 << 0;
        QTest::newRow("unsigned") << "int(10) unsigned" << "N" << 10 << 0;
        QTest::newRow("tinyint") << "tinyint(1)" << "S" << 1 << 0;
        QTest::newRow("mediumint") << "MEDIUMINT(8)" << "G" << 8 << 0;
        QTest::newRow("text") << "text" << "M" << 0 << 0;
        QTest::newRow("datetime") << "datetime" << "@" << 0 << 0;
        QTest::newRow("double precision") << "double precision" << "F" << 0 << 0;
        QTest::newRow("enum") << "enum('a','b')" << " " << 0 << 0;
        QTest::newRow("blob") << "blob" << " " << 0 << 0;
    }
    void tipoMySQL()
    {
        QFETCH(QString, type);
        const TColunaCatalogo c = TipoMySQL(type);
        QTEST(c.Tipcpo, "tipcpo");
        QTEST(c.Tamcpo, "tamcpo");
        QTEST(c.Numdec, "numdec");
    }

    void tipoSQLServer()
    {
        // The first argument is the catalogue's type id and the second its length; 167 with length
        // 4000 gives "4", while 231 with 80 gives "A".
        QCOMPARE(TipoSQLServer(56, 4), QStringLiteral("S"));
        QCOMPARE(TipoSQLServer(106, 9), QStringLiteral("F"));
        QCOMPARE(TipoSQLServer(61, 8), QStringLiteral("@"));
        QCOMPARE(TipoSQLServer(167, 4000), QStringLiteral("4"));
        QCOMPARE(TipoSQLServer(231, 80), QStringLiteral("A"));
        QCOMPARE(TipoSQLServer(35, 16), QStringLiteral("M"));
        QCOMPARE(TipoSQLServer(165, 8), QStringLiteral(" "));
    }

    // The statements of the servers read as text: values written as quoted literals.
    void textos()
    {
        // The table code has blanks around it and the table name contains a quote; the result is
        // split into lines on " \r\n".
        const QStringList ora = SqlAtualizaOracle(QStringLiteral("DIC."), QStringLiteral(" CLI "), QStringLiteral("01"),
                                                  QStringLiteral("30"), QStringLiteral("O'TAB"), QStringLiteral("DONO"))
                                    .split(QStringLiteral(" \r\n"));
        QCOMPARE(ora.size(), 35);
        QCOMPARE(ora.first(), QStringLiteral("INSERT INTO DIC.OX_LAY (CODTAB,CODGRU,SEQUEN,NOMCPO,TIPCPO,TAMCPO,NUMDEC,EXPRES,TIP_LGPD) ("));
        QVERIFY(ora.contains(QStringLiteral("       COLUMN_NAME EXPRES, 'D' AS TIP_LGPD")));
        // The code comes out trimmed to 'CLI', and each column's sequence is 30 plus ten times its
        // row number.
        QCOMPARE(ora.at(1), QStringLiteral("SELECT 'CLI' , '01' AS CODGRU,30 + ROWNUM*10, COLUMN_NAME AS NOMCPO,"));
        // The quote in O'TAB is doubled inside the literal.
        QVERIFY(ora.contains(QStringLiteral("  WHERE TABLE_NAME = 'O''TAB'")));
        QVERIFY(ora.contains(QStringLiteral("  and owner='DONO'")));
        QVERIFY(ora.contains(QStringLiteral("MINUS")));
        // With an empty prefix, the SQL Server statement still names the table as a quoted
        // literal.
        const QString mss = SqlAtualizaSQLServer(QString(), QStringLiteral("CLI"), QStringLiteral("CLIENTE"));
        QVERIFY(mss.startsWith(QStringLiteral("select 'CLI' as CODTAB, \r\n")));
        QVERIFY(mss.contains(QStringLiteral("CAST(col.name AS VARCHAR(128)) AS NOMCPO")));
        QVERIFY(mss.contains(QStringLiteral(" where tab.name = 'CLIENTE' \r\n")));
    }
};

QTEST_GUILESS_MAIN(TstAtualiza)
#include "tst_atualiza.moc"
