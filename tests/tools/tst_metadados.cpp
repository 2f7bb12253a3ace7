// The exchange folder between real servers: a dictionary exported from PostgreSQL imports
// into MariaDB and back with the same rows (quotes and backslashes included), a failure
// while the dictionary is refilled leaves it unchanged, and bad folders are refused.
// Each run works in scratch schemas/databases copied from the sample dictionary.
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvumetadados.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;

namespace {

const QStringList kTabelas{QStringLiteral("OX_ARQ"), QStringLiteral("OX_SQL"), QStringLiteral("OX_LAY"),
                           QStringLiteral("OX_GRU"), QStringLiteral("OX_DOM"), QStringLiteral("OX_IDF"),
                           QStringLiteral("TP_LAY"), QStringLiteral("OY_ARQ"), QStringLiteral("OY_SQL"),
                           QStringLiteral("OY_LAY"), QStringLiteral("OY_GRU"), QStringLiteral("OY_DOM"),
                           QStringLiteral("OY_PLAY")};

// Runs one statement and returns whether it succeeded. When bind values are given, the statement
// is prepared and the values are bound positionally in list order, so `?` placeholders must match
// that order. On failure it logs the SQL and the driver's error, and returns false so the caller's
// QVERIFY fails.
bool roda(QSqlDatabase db, const QString &sql, const QVariantList &v = {})
{
    QSqlQuery q(db);
    if (!v.isEmpty()) {
        q.prepare(sql);
        for (const auto &x : v)
            q.addBindValue(x);
    }
    // The exec overload follows the same test as above: exec(sql) runs an unprepared statement,
    // and exec() runs the one prepared with its bindings.
    if (!(v.isEmpty() ? q.exec(sql) : q.exec())) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    return true;
}

// The rows of a dictionary table in a fixed order, values trimmed and "|"-joined.
QStringList linhas(QSqlDatabase db, const QString &tabela, const QString &ordem)
{
    QSqlQuery q(db);
    // Both arguments are pasted into the SQL verbatim, so a caller can append a WHERE clause to
    // the table name, as idaEVolta does with "OX_ARQ WHERE EXPQUO = 'T'". A failed query only logs
    // a warning and yields an empty list.
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(tabela, ordem)))
        qWarning() << q.lastError().text();
    QStringList l;
    while (q.next()) {
        QStringList c;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // Nulls become "<null>" so they differ from empty strings. Doubles go through
            // QString::number so both servers render a value alike; for example, 3.0 gives "3".
            // Other values are trimmed so padding that one server keeps and the other drops still
            // compares equal.
            c << (v.isNull() ? QStringLiteral("<null>")
                             : v.metaType().id() == QMetaType::Double ? QString::number(v.toDouble())
                                                                      : v.toString().trimmed());
        }
        l << c.join(QLatin1Char('|'));
    }
    return l;
}

// The ORDER BY columns for each compared table make row lists deterministic, so QCOMPARE between
// servers does not depend on storage order. Only these seven tables are compared; the OY_ tables
// are created but never checked.
const QList<std::pair<QString, QString>> kOrdens{{QStringLiteral("OX_ARQ"), QStringLiteral("CODTAB")},
                                                 {QStringLiteral("OX_SQL"), QStringLiteral("NUMSEQ")},
                                                 {QStringLiteral("OX_LAY"), QStringLiteral("CODTAB, NOMCPO")},
                                                 {QStringLiteral("OX_GRU"), QStringLiteral("CODTAB, CODGRU")},
                                                 {QStringLiteral("OX_DOM"), QStringLiteral("CODARQ, NOMCPO, CODINT, CODCHR, CODSTR")},
                                                 {QStringLiteral("OX_IDF"), QStringLiteral("VERMET")},
                                                 {QStringLiteral("TP_LAY"), QStringLiteral("CODTAB, NOMCPO")}};

// Maps each bare table name to its ordered rows. The prefix is the scratch schema or database plus
// its trailing dot.
QHash<QString, QStringList> dicionario(QSqlDatabase db, const QString &prefixo)
{
    QHash<QString, QStringList> d;
    for (const auto &[t, o] : kOrdens)
        d.insert(t, linhas(db, prefixo + t, o));
    return d;
}

// Runs one statement on an exchange file.
bool rodaNoArquivo(const QString &arquivo, const QString &sql)
{
    bool ok = false;
    {
        // Exchange files are opened as SQLite databases through a fixed connection name. That name
        // is reused on every call, so it is removed afterwards.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t_arquivo"));
        db.setDatabaseName(arquivo);
        ok = db.open() && QSqlQuery(db).exec(sql);
        db.close();
    }
    // The inner scope destroys the local QSqlDatabase handle before removeDatabase. Otherwise Qt
    // would see the connection still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("t_arquivo"));
    return ok;
}

// Copies each exchange file named by TabelasTroca() into another folder. Tests then damage only
// the copy and leave m_pasta intact for the slots that follow.
void copiaPasta(const QString &de, const QString &para)
{
    for (const QString &t : TabelasTroca())
        QFile::copy(de + QLatin1Char('/') + t + QStringLiteral(".dat"), para + QLatin1Char('/') + t + QStringLiteral(".dat"));
}

// The text holds a single quote, a backslash, double quotes, and a literal backslash followed by
// "n" (not a newline). Any escaping that a server or the exchange file reinterprets would
// therefore change it.
const QString kTexto = QStringLiteral("O'Brien \\ \"aspas\" \\n fim");


} // namespace

class TstMetadados : public QObject
{
    Q_OBJECT
    QSqlDatabase m_pg, m_my;
    // Each prefix ends with a dot, so prefix + table gives a qualified name, and chopped(1) gives
    // the schema or database name. The process-id suffix keeps concurrent runs apart.
    QString m_pgA, m_pgB, m_myA;  // scratch prefixes: PG source, PG target, MariaDB target
    // Filled once in initTestCase and deleted with the object. Later slots read it directly or
    // copy it.
    QTemporaryDir m_pasta;        // the export of the PG source

private slots:
    // Order matters here: create the scratch tables, fill the source, seed each target's version
    // row, then export the source. The export must see the edited descriptions.
    void initTestCase()
    {
        OMBRIX_SERVER_OR_SKIP(Server::PostgreSQL);
        OMBRIX_SERVER_OR_SKIP(Server::MariaDB);
        m_pg = ombrix::test::abreAdministrador(Server::PostgreSQL, false, QStringLiteral("t_meta_pg"));
        m_my = ombrix::test::abreAdministrador(Server::MariaDB, false, QStringLiteral("t_meta_my"));
        QVERIFY(m_pg.isOpen());
        QVERIFY(m_my.isOpen());
        const QString sufixo = QString::number(QCoreApplication::applicationPid());
        m_pgA = QStringLiteral("meta_a_") + sufixo + QLatin1Char('.');
        m_pgB = QStringLiteral("meta_b_") + sufixo + QLatin1Char('.');
        m_myA = QStringLiteral("meta_m_") + sufixo + QLatin1Char('.');
        for (const QString &s : {m_pgA, m_pgB}) {
            QVERIFY(roda(m_pg, QStringLiteral("CREATE SCHEMA ") + s.chopped(1)));
            for (const QString &t : kTabelas)
                QVERIFY(roda(m_pg, QStringLiteral("CREATE TABLE %1%2 (LIKE ombrix.%2 INCLUDING ALL)").arg(s, t)));
        }
        QVERIFY(roda(m_my, QStringLiteral("CREATE DATABASE ") + m_myA.chopped(1)));
        for (const QString &t : kTabelas)
            QVERIFY(roda(m_my, QStringLiteral("CREATE TABLE %1%2 LIKE ombrix.%2").arg(m_myA, t)));
        // The source: the sample dictionary plus a description with quotes and backslashes.
        for (const char *t : {"OX_ARQ", "OX_SQL", "OX_LAY", "OX_GRU", "OX_DOM", "OX_IDF", "TP_LAY"})
            QVERIFY(roda(m_pg, QStringLiteral("INSERT INTO %1%2 OVERRIDING SYSTEM VALUE SELECT * FROM ombrix.%2").arg(m_pgA, QLatin1String(t))));
        // The text is bound rather than spliced into the SQL, so its quotes and backslashes reach
        // the column unchanged. Only descriptions of tables marked EXPQUO = 'T' are changed, so
        // every exported OX_LAY row carries kTexto.
        QVERIFY(roda(m_pg, QStringLiteral("UPDATE %1OX_LAY SET DESCPO = ? WHERE CODTAB IN (SELECT CODTAB FROM %1OX_ARQ WHERE EXPQUO = 'T')").arg(m_pgA),
                     {kTexto}));
        // The targets hold their own version row, which the import updates.
        QVERIFY(roda(m_pg, QStringLiteral("INSERT INTO %1OX_IDF SELECT * FROM ombrix.OX_IDF").arg(m_pgB)));
        // The target's version is zeroed so the comparison of OX_IDF in idaEVolta can only pass if
        // the import overwrote it.
        QVERIFY(roda(m_pg, QStringLiteral("UPDATE %1OX_IDF SET VERMET = 0").arg(m_pgB)));
        QVERIFY(roda(m_my, QStringLiteral("INSERT INTO %1OX_IDF SELECT * FROM ombrix.OX_IDF").arg(m_myA)));
        QVERIFY(roda(m_my, QStringLiteral("UPDATE %1OX_IDF SET VERMET = 0").arg(m_myA)));
        QVERIFY(m_pasta.isValid());
        QString erro;
        // The source export that idaEVolta, and the copies in later slots, import from. On failure
        // erro carries the reason.
        QVERIFY2(ExportaMetadados(m_pg, m_pgA, m_pasta.path(), &erro), qPrintable(erro));
    }
    void cleanupTestCase()
    {
        // Only connections that opened get their drops. Results are ignored, and IF EXISTS
        // tolerates objects that were never created.
        if (m_pg.isOpen())
            for (const QString &s : {m_pgA, m_pgB})
                roda(m_pg, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(s.chopped(1)));
        if (m_my.isOpen())
            roda(m_my, QStringLiteral("DROP DATABASE IF EXISTS ") + m_myA.chopped(1));
    }

    // PostgreSQL -> MariaDB -> PostgreSQL: the exported part of the dictionary arrives
    // unchanged, and the identity of the relations continues after the imported numbers.
    void idaEVolta()
    {
        // The first leg, from the PostgreSQL export into the MariaDB scratch database.
        auto r = ImportaMetadados(m_my, TCodigoDialeto::MySQL, m_myA, m_pasta.path());
        QVERIFY2(r.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(r.Mensagem));
        // Only the start of the message is fixed; import notes may follow it.
        QVERIFY(r.Mensagem.startsWith(QStringLiteral("Metadados importado com sucesso!")));
        QTemporaryDir volta;
        QString erro;
        // The second leg: MariaDB's copy is exported and imported into the second PostgreSQL
        // schema.
        QVERIFY2(ExportaMetadados(m_my, m_myA, volta.path(), &erro), qPrintable(erro));
        r = ImportaMetadados(m_pg, TCodigoDialeto::PostgreSQL, m_pgB, volta.path());
        QVERIFY2(r.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(r.Mensagem));

        const auto origem = dicionario(m_pg, m_pgA);
        const auto mariadb = dicionario(m_my, m_myA);
        const auto destino = dicionario(m_pg, m_pgB);
        // Restricts source rows to tables marked for export. Unmarked tables never travel, so they
        // are left out of the expected rows.
        const QString exp = QStringLiteral(" WHERE CODTAB IN (SELECT CODTAB FROM %1OX_ARQ WHERE EXPQUO = 'T')").arg(m_pgA);
        // The target's OX_ARQ must equal exactly the marked source rows. This shows that unmarked
        // tables were not carried.
        QCOMPARE(destino.value(QStringLiteral("OX_ARQ")),
                 linhas(m_pg, m_pgA + QStringLiteral("OX_ARQ WHERE EXPQUO = 'T'"), QStringLiteral("CODTAB")));
        QCOMPARE(destino.value(QStringLiteral("OX_LAY")), linhas(m_pg, m_pgA + QStringLiteral("OX_LAY") + exp, QStringLiteral("CODTAB, NOMCPO")));
        QVERIFY(!destino.value(QStringLiteral("OX_LAY")).isEmpty());
        // Every exported OX_LAY row was given kTexto, so the first row after two servers and two
        // exchange folders must still hold it byte for byte.
        QVERIFY(destino.value(QStringLiteral("OX_LAY")).first().contains(kTexto));
        QCOMPARE(destino.value(QStringLiteral("OX_GRU")), linhas(m_pg, m_pgA + QStringLiteral("OX_GRU") + exp, QStringLiteral("CODTAB, CODGRU")));
        // The whole version row must match the source, including VERMET, which was zeroed in the
        // target.
        QCOMPARE(destino.value(QStringLiteral("OX_IDF")), origem.value(QStringLiteral("OX_IDF")));
        // The MariaDB stage holds as many rows per table as the final target, so nothing was lost
        // or added in the middle.
        for (const auto &[t, o] : kOrdens)
            QCOMPARE(mariadb.value(t).size(), destino.value(t).size());
        QCOMPARE(mariadb.value(QStringLiteral("OX_LAY")).first().contains(kTexto), true);

        // NUMSEQ is left to the column's generator. If the sequence still started at 1, the new
        // number would collide with an imported one and this insert would fail.
        QVERIFY(roda(m_pg, QStringLiteral("INSERT INTO %1OX_SQL (CODORI, CODDES) SELECT CODORI, CODDES FROM %1OX_SQL "
                                          "ORDER BY NUMSEQ LIMIT 1").arg(m_pgB)));
    }

    // A duplicate key met while the dictionary is refilled rolls everything back; an empty
    // exchange table imports.
    void falhaNoMeioEVazia()
    {
        QTemporaryDir pasta;
        // Works on a copy because the duplicate and the emptied files below must not reach other
        // slots.
        copiaPasta(m_pasta.path(), pasta.path());
        // The file table accepts a copy of its first row, so the duplicate only fails when the
        // server refills OX_LAY.
        QVERIFY(rodaNoArquivo(pasta.filePath(QStringLiteral("OX_LAY.dat")),
                              QStringLiteral("INSERT INTO OX_LAY SELECT * FROM OX_LAY LIMIT 1")));
        const auto antes = dicionario(m_my, m_myA);
        // m_myA already holds a dictionary here because idaEVolta, declared earlier, runs first
        // and imports into it.
        QVERIFY(!antes.value(QStringLiteral("OX_ARQ")).isEmpty());
        auto r = ImportaMetadados(m_my, TCodigoDialeto::MySQL, m_myA, pasta.path());
        QCOMPARE(r.Situacao, TResultadoImportacao::Estado::ErroUpgrade);
        QVERIFY(r.Mensagem.startsWith(QStringLiteral("Erro no Upgrade do MetaDados! ")));
        // The failed refill must be rolled back in full: every compared table is equal to its
        // state before the import.
        QCOMPARE(dicionario(m_my, m_myA), antes);

        // With OX_LAY and OX_DOM empty, the folder lacks columns the target describes. This import
        // has no answer callback, so it refuses and changes nothing.
        QVERIFY(rodaNoArquivo(pasta.filePath(QStringLiteral("OX_LAY.dat")), QStringLiteral("DELETE FROM OX_LAY")));
        QVERIFY(rodaNoArquivo(pasta.filePath(QStringLiteral("OX_DOM.dat")), QStringLiteral("DELETE FROM OX_DOM")));
        // The columns the folder lacks go only when the import is told so.
        r = ImportaMetadados(m_my, TCodigoDialeto::MySQL, m_myA, pasta.path());
        QCOMPARE(r.Situacao, TResultadoImportacao::Estado::Recusada);
        QCOMPARE(dicionario(m_my, m_myA), antes);
        // The sixth argument is asked before rows are removed. Returning true gives consent, and
        // the empty fifth argument keeps its default.
        r = ImportaMetadados(m_my, TCodigoDialeto::MySQL, m_myA, pasta.path(), {}, [](const QString &) { return true; });
        QVERIFY2(r.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(r.Mensagem));
        // An empty exchange table empties the target table instead of being skipped.
        QVERIFY(linhas(m_my, m_myA + QStringLiteral("OX_DOM"), QStringLiteral("CODARQ")).isEmpty());
        // OX_ARQ comes from the same export as before, so it is unchanged.
        QCOMPARE(linhas(m_my, m_myA + QStringLiteral("OX_ARQ"), QStringLiteral("CODTAB")), antes.value(QStringLiteral("OX_ARQ")));
    }

    // The whole sample dictionary from PostgreSQL into MariaDB's sample dictionary, each in
    // a scratch copy. Tables not marked for export would leave the target: the import lists
    // them and refuses unattended, stops when the answer is no, and with consent leaves no
    // row that names a missing table or column. Once every table is marked (as Mendrel
    // does), every dictionary table arrives row for row.
    void amostraCompleta()
    {
        // Two scratch copies, one per server, each loaded with its sample dictionary. Erro carries
        // the reason if either step fails.
        ombrix::test::Rascunho pg(Server::PostgreSQL, QStringLiteral("quiros"));
        QVERIFY2(pg.Aberto() && pg.CarregaDicionario(), qPrintable(pg.Erro));
        ombrix::test::Rascunho my(Server::MariaDB, QStringLiteral("tarnel"));
        QVERIFY2(my.Aberto() && my.CarregaDicionario(), qPrintable(my.Erro));
        // Reads the seven dictionary tables of a scratch copy through todasAsLinhas, using that
        // copy's prefix.
        const auto dicionarioDe = [](ombrix::test::Rascunho &r) {
            QHash<QString, QStringList> d;
            for (const char *t : {"OX_ARQ", "OX_SQL", "OX_LAY", "OX_GRU", "OX_DOM", "OX_IDF", "TP_LAY"})
                d.insert(QLatin1String(t), ombrix::test::todasAsLinhas(r.Db, r.Prefixo + QLatin1String(t)));
            return d;
        };
        // The source starts with no pending problems. This is the baseline for the same check on
        // MariaDB after the consented import.
        QVERIFY(PendenciasDicionario(pg.Db, pg.Prefixo).isEmpty());

        QTemporaryDir parcial;
        QString erro;
        // Only tables already marked EXPQUO = 'T' are exported. That leaves EST and MET, and MET's
        // own column, out of the folder.
        QVERIFY2(ExportaMetadados(pg.Db, pg.Prefixo, parcial.path(), &erro), qPrintable(erro));
        const auto antes = dicionarioDe(my);
        auto r = ImportaMetadados(my.Db, TCodigoDialeto::MySQL, my.Prefixo, parcial.path());
        QCOMPARE(r.Situacao, TResultadoImportacao::Estado::Recusada);
        // Each item that would leave the target must be named in the refusal message.
        for (const char *item : {"Tabela EST - Estoque", "Tabela MET - Metas de Venda", "Relação FIL - PRO (N x N por EST)",
                                 "Relação FIL - MET", "Coluna própria (TP_LAY) MET.VALMET"})
            QVERIFY2(r.Mensagem.contains(QString::fromUtf8(item)), qPrintable(r.Mensagem));
        QCOMPARE(dicionarioDe(my), antes);
        QString perguntado;
        // The callback records the list it is shown and answers no. The import stops with Desistiu
        // and leaves the dictionary untouched.
        r = ImportaMetadados(my.Db, TCodigoDialeto::MySQL, my.Prefixo, parcial.path(), {}, [&](const QString &lista) {
            perguntado = lista;
            return false;
        });
        QCOMPARE(r.Situacao, TResultadoImportacao::Estado::Desistiu);
        QVERIFY(perguntado.startsWith(QStringLiteral("A importação vai excluir do dicionário desta base:\r\n")));
        QCOMPARE(dicionarioDe(my), antes);
        // With consent, the listed tables and relations go. The check that follows proves no
        // remaining row names a missing table or column.
        r = ImportaMetadados(my.Db, TCodigoDialeto::MySQL, my.Prefixo, parcial.path(), {}, [](const QString &) { return true; });
        QVERIFY2(r.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(r.Mensagem));
        QVERIFY2(PendenciasDicionario(my.Db, my.Prefixo).isEmpty(), qPrintable(PendenciasDicionario(my.Db, my.Prefixo).join(u'\n')));
        QCOMPARE(ombrix::test::todasAsLinhas(my.Db, my.Prefixo + QStringLiteral("OX_ARQ"), QStringLiteral(" WHERE CODTAB IN ('EST', 'MET')")),
                 QStringList());
        // The installation's own columns of the tables that went (as listed) went with them;
        // those of the tables that stay are kept.
        QCOMPARE(ombrix::test::todasAsLinhas(my.Db, my.Prefixo + QStringLiteral("TP_LAY")),
                 ombrix::test::todasAsLinhas(pg.Db, pg.Prefixo + QStringLiteral("TP_LAY"), QStringLiteral(" WHERE CODTAB <> 'MET'")));
        // The installation describes its own table again, for the whole import below.
        {
            // Puts MET's TP_LAY rows back on MariaDB, because the consented import removed them
            // and the full import below rebuilds MET's OX_LAY rows from the target's TP_LAY. The
            // 13 columns are bound by index in the order of the SELECT list.
            QSqlQuery le(pg.Db), grava(my.Db);
            QVERIFY(le.exec(QStringLiteral("SELECT CODTAB, CODGRU, SEQUEN, NOMUSU, TAMCPO, NOMCPO, TIPCPO, NUMDEC, TIPFIL, OMBRIX, "
                                           "TIPDAD, PODNUL, DESCPO FROM ") +
                            pg.Prefixo + QStringLiteral("TP_LAY WHERE CODTAB = 'MET'")));
            QVERIFY(grava.prepare(QStringLiteral("INSERT INTO ") + my.Prefixo +
                                  QStringLiteral("TP_LAY (CODTAB, CODGRU, SEQUEN, NOMUSU, TAMCPO, NOMCPO, TIPCPO, NUMDEC, TIPFIL, "
                                                 "OMBRIX, TIPDAD, PODNUL, DESCPO) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")));
            while (le.next()) {
                for (int i = 0; i < 13; ++i)
                    grava.bindValue(i, le.value(i));
                QVERIFY2(grava.exec(), qPrintable(grava.lastError().text()));
            }
        }

        // Every table marked for export: the dictionary arrives whole.
        QSqlQuery marca(pg.Db);
        // Marks every table for export, so the next export carries the whole dictionary.
        QVERIFY(marca.exec(QStringLiteral("UPDATE ") + pg.Prefixo + QStringLiteral("OX_ARQ SET EXPQUO = 'T'")));
        QTemporaryDir inteira;
        QVERIFY2(ExportaMetadados(pg.Db, pg.Prefixo, inteira.path(), &erro), qPrintable(erro));
        r = ImportaMetadados(my.Db, TCodigoDialeto::MySQL, my.Prefixo, inteira.path());
        QVERIFY2(r.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(r.Mensagem));
        QVERIFY(r.Mensagem.startsWith(QStringLiteral("Metadados importado com sucesso!")));
        // No notice of skipped tables may appear once every table is marked.
        QVERIFY2(!r.Mensagem.contains(QStringLiteral("não serão importadas")), qPrintable(r.Mensagem));
        const auto origem = dicionarioDe(pg);
        const auto destino = dicionarioDe(my);
        // OX_LAY and OX_IDF are left out of this loop: OX_LAY is compared below without MET, and
        // OX_IDF only by VERMET.
        for (const char *t : {"OX_ARQ", "OX_SQL", "OX_GRU", "OX_DOM", "TP_LAY"})
            QCOMPARE(destino.value(QLatin1String(t)), origem.value(QLatin1String(t)));
        // The columns: those of the custom table (TP0001) are rebuilt from the target's
        // TP_LAY, as every import does; all others arrive as they are.
        const QString semProprias = QStringLiteral(" WHERE CODTAB <> 'MET'");
        QCOMPARE(ombrix::test::todasAsLinhas(my.Db, my.Prefixo + QStringLiteral("OX_LAY"), semProprias),
                 ombrix::test::todasAsLinhas(pg.Db, pg.Prefixo + QStringLiteral("OX_LAY"), semProprias));
        // The subquery is aliased X so it can stand where todasAsLinhas expects a table. MET's
        // OX_LAY column names must equal those in the target's TP_LAY.
        QCOMPARE(ombrix::test::todasAsLinhas(my.Db, QStringLiteral("(SELECT NOMCPO FROM %1OX_LAY WHERE CODTAB = 'MET') X").arg(my.Prefixo)),
                 ombrix::test::todasAsLinhas(my.Db, QStringLiteral("(SELECT NOMCPO FROM %1TP_LAY WHERE CODTAB = 'MET') X").arg(my.Prefixo)));
        QCOMPARE(ombrix::test::todasAsLinhas(my.Db, QStringLiteral("(SELECT VERMET FROM %1OX_IDF) X").arg(my.Prefixo)),
                 ombrix::test::todasAsLinhas(pg.Db, QStringLiteral("(SELECT VERMET FROM %1OX_IDF) X").arg(pg.Prefixo)));
        QVERIFY(PendenciasDicionario(my.Db, my.Prefixo).isEmpty());
    }

    // A text the file stores as a BLOB (valid UTF-8) arrives as the same text, also one of
    // more than 64 KB (the MariaDB column holds it).
    void textoEmBlob()
    {
        QTemporaryDir pasta;
        copiaPasta(m_pasta.path(), pasta.path());
        // Each repetition is 16 characters and 19 UTF-8 bytes, because "ç" and "ã" take two bytes
        // each. Over 5000 repetitions that gives 95,000 bytes, above 64 KB.
        const QString texto = QStringLiteral("Ação \\ 'ç'\r\nfim ").repeated(5000);
        QVERIFY(texto.toUtf8().size() > 70000);
        // Single quotes are doubled for the SQLite literal, and CAST … AS BLOB stores the text's
        // bytes with a BLOB type in the CLI row.
        QVERIFY(rodaNoArquivo(pasta.filePath(QStringLiteral("OX_ARQ.dat")),
                              QStringLiteral("UPDATE OX_ARQ SET OBSERV = CAST('%1' AS BLOB) WHERE CODTAB = 'CLI'")
                                  .arg(QString(texto).replace(QLatin1Char('\''), QStringLiteral("''")))));
        const auto r = ImportaMetadados(m_my, TCodigoDialeto::MySQL, m_myA, pasta.path());
        QVERIFY2(r.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(r.Mensagem));
        QSqlQuery q(m_my);
        QVERIFY(q.exec(QStringLiteral("SELECT OBSERV FROM %1OX_ARQ WHERE CODTAB = 'CLI'").arg(m_myA)) && q.next());
        // Compared untrimmed, so the trailing space, the CR LF and the backslashes must all
        // survive.
        QCOMPARE(q.value(0).toString(), texto);
    }

    void pastaRecusada_data()
    {
        // Each row names a damage to apply, the expected Estado as an int for QFETCH, and the
        // expected start of the message.
        QTest::addColumn<QString>("dano");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("inicio");
        using E = TResultadoImportacao::Estado;
        QTest::newRow("um arquivo faltando") << "falta1" << int(E::FaltaArquivo) << "O arquivo OX_IDF.dat não existe!";
        // With more than one file missing, the message switches to a list with one file per
        // CRLF-separated line.
        QTest::newRow("dois faltando") << "falta2" << int(E::FaltaArquivo)
                                       << "Os arquivos abaixo não foram encontrados:\r\nOX_GRU.dat\r\nOX_IDF.dat";
        // A file cut to 1000 bytes and one replaced by plain text must both fail while the file is
        // being opened, before the server is touched.
        QTest::newRow("truncado") << "truncado" << int(E::ErroArquivo) << "Erro na abertura de arquivo local! ";
        QTest::newRow("estranho") << "estranho" << int(E::ErroArquivo) << "Erro na abertura de arquivo local! ";
        // The row name says VERBAS = 99999 makes the folder look newer than the target, and the
        // import refuses it.
        QTest::newRow("versão mais nova") << "versao" << int(E::Recusada) << "Os metadados da pasta são de uma versão mais nova";
        // SQLite lets text sit in a numeric column, so the file opens; the error only appears when
        // the server receives the value.
        QTest::newRow("texto numa coluna de números") << "tipo" << int(E::ErroUpgrade) << "Erro no Upgrade do MetaDados! ";
        // "Clientes Ação" in Latin-1 bytes, in the table's first row.
        QTest::newRow("texto fora de UTF-8") << "latin1" << int(E::ErroArquivo)
                                             << "Erro na abertura de arquivo local! O arquivo OX_ARQ.dat tem um texto que não "
                                                "está em UTF-8 (linha 1, coluna NOMTAB). Nada foi alterado.";
        // The same bytes stored as a BLOB, in the second row.
        QTest::newRow("BLOB fora de UTF-8") << "latin1blob" << int(E::ErroArquivo)
                                            << "Erro na abertura de arquivo local! O arquivo OX_ARQ.dat tem um texto que não "
                                               "está em UTF-8 (linha 2, coluna OBSERV). Nada foi alterado.";
        QTest::newRow("NUL num texto") << "nul" << int(E::ErroArquivo)
                                       << "Erro na abertura de arquivo local! O arquivo OX_GRU.dat tem um texto com o caractere "
                                          "NUL (linha 1, coluna DESGRU). Nada foi alterado.";
        QTest::newRow("NUL num BLOB") << "nulblob" << int(E::ErroArquivo)
                                      << "Erro na abertura de arquivo local! O arquivo OX_LAY.dat tem um texto com o caractere "
                                         "NUL (linha 1, coluna DESCPO). Nada foi alterado.";
    }
    // Applies the damage named by dano to a copy of the export, imports it into m_myA, and checks
    // the state and the message prefix. It also checks that the compared dictionary is unchanged.
    void pastaRecusada()
    {
        QFETCH(QString, dano);
        QFETCH(int, estado);
        QFETCH(QString, inicio);
        QTemporaryDir pasta;
        copiaPasta(m_pasta.path(), pasta.path());
        const auto arq = [&](const char *t) { return pasta.filePath(QLatin1String(t) + QStringLiteral(".dat")); };
        // Both "falta" cases remove OX_IDF; "falta2" also removes OX_GRU.
        if (dano.startsWith(QLatin1String("falta")))
            QFile::remove(arq("OX_IDF"));
        if (dano == QLatin1String("falta2"))
            QFile::remove(arq("OX_GRU"));
        if (dano == QLatin1String("truncado"))
            QFile::resize(arq("OX_LAY"), 1000);
        if (dano == QLatin1String("estranho")) {
            QFile f(arq("OX_SQL"));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("CODORI;CODDES\nA;B\n");
        }
        if (dano == QLatin1String("tipo"))
            QVERIFY(rodaNoArquivo(arq("OX_SQL"), QStringLiteral("UPDATE OX_SQL SET NUMSEQ = 'abc' WHERE rowid = (SELECT MAX(rowid) FROM OX_SQL)")));
        if (dano == QLatin1String("latin1"))
            QVERIFY(rodaNoArquivo(arq("OX_ARQ"), QStringLiteral("UPDATE OX_ARQ SET NOMTAB = CAST(X'436C69656E7465732041E7E36F' AS "
                                                                "TEXT) WHERE rowid = (SELECT MIN(rowid) FROM OX_ARQ)")));
        if (dano == QLatin1String("latin1blob"))
            QVERIFY(rodaNoArquivo(arq("OX_ARQ"), QStringLiteral("UPDATE OX_ARQ SET OBSERV = X'436C69656E7465732041E7E36F' WHERE "
                                                                "rowid = (SELECT MIN(rowid) FROM OX_ARQ WHERE rowid > (SELECT "
                                                                "MIN(rowid) FROM OX_ARQ))")));
        if (dano == QLatin1String("nul"))
            QVERIFY(rodaNoArquivo(arq("OX_GRU"), QStringLiteral("UPDATE OX_GRU SET DESGRU = 'a' || char(0) || 'b' WHERE rowid = "
                                                                "(SELECT MIN(rowid) FROM OX_GRU)")));
        if (dano == QLatin1String("nulblob"))
            QVERIFY(rodaNoArquivo(arq("OX_LAY"), QStringLiteral("UPDATE OX_LAY SET DESCPO = X'410042' WHERE rowid = (SELECT "
                                                                "MIN(rowid) FROM OX_LAY)")));
        if (dano == QLatin1String("versao"))
            QVERIFY(rodaNoArquivo(arq("OX_IDF"), QStringLiteral("UPDATE OX_IDF SET VERBAS = 99999")));
        const auto antes = dicionario(m_my, m_myA);
        const auto r = ImportaMetadados(m_my, TCodigoDialeto::MySQL, m_myA, pasta.path());
        QCOMPARE(int(r.Situacao), estado);
        QVERIFY2(r.Mensagem.startsWith(inicio), qPrintable(r.Mensagem));
        // Every refusal or failure must leave the compared dictionary as it was.
        QCOMPARE(dicionario(m_my, m_myA), antes);
    }
};

QTEST_GUILESS_MAIN(TstMetadados)
#include "tst_metadados.moc"
