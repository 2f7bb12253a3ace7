// The SQL script of a table's dictionary rows: its layout, and the scripts of every table
// of a copy of the sample dictionary (plus a table whose texts hold quotes, backslashes,
// accents and line breaks), run on an empty dictionary of each server, give the same rows
// there, on which the dictionary editor adds a relation. Both dictionaries are scratch
// copies; the shared sample is not touched.
#include "platform/erro.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvdconfi.h"
#include "tools/qvuscript.h"
#include "tools/qvusenha.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

using ombrix::test::Server;

namespace {
const QString COD = QStringLiteral("TZS");
const int NUMSEQ = 990001;
// Empty and blank lines inside a text value, with quotes and a backslash around them.
const QString kComLinhasVazias = QStringLiteral("Linha 1\n\nLinha 3 'x'\n   \n(x);\n\\ fim\n\n");

void executa(QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    QSqlQuery q(db);
    bool ok = true;
    if (valores.isEmpty()) {
        ok = q.exec(sql);
    } else {
        q.prepare(sql);
        for (const QVariant &v : valores)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        QFAIL(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
}

// The fixture: every section, texts that break a naively quoted literal.
void semeia(QSqlDatabase db, const QString &p)
{
    executa(db,
            QStringLiteral("INSERT INTO ") + p +
                QStringLiteral("OX_ARQ (CODTAB, UNICO, CODFIS, NOMTAB, PATH, GERAL, FILBAS, APELID, DESCRI, ID_UNI, "
                               "FORMUL, EXPQUO, SUBSQL, PERSON, OBSERV, PARAME) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {COD, 1, COD, QStringLiteral("Ação d'Água"), QStringLiteral("C:\\dados\\x"), QStringLiteral("T"),
             QStringLiteral("STATUS = 'A'\nAND TIPO <> '\\'"), QStringLiteral("it's"),
             QStringLiteral("São Paulo – ç\\n"), QStringLiteral("TZS.C1"), QStringLiteral("F"), QStringLiteral("T"),
             QStringLiteral("SELECT 'x' FROM DUAL"), QStringLiteral("P"), kComLinhasVazias,
             QStringLiteral("p=1\n\n")});
    for (const auto &g : QList<QPair<QString, QString>>{{"--", "Sem grupo"}, {"01", "Identificação 'um'"}})
        executa(db, QStringLiteral("INSERT INTO ") + p + QStringLiteral("OX_GRU (CODTAB, CODGRU, DESGRU) VALUES (?, ?, ?)"),
                {COD, g.first, g.second});
    executa(db,
            QStringLiteral("INSERT INTO ") + p +
                QStringLiteral("OX_SQL (NUMSEQ, CODORI, RELORI, CODDES, RELDES, REL_ON) VALUES (?, ?, ?, ?, ?, ?)"),
            {NUMSEQ, COD, QStringLiteral("N"), QStringLiteral("CLI"), QStringLiteral("1"),
             QStringLiteral("TZS.C1 = CLI.CODCLI AND CLI.NOME <> 'O''Neil'")});
    const QString lay = QStringLiteral("INSERT INTO ") + p +
                        QStringLiteral("OX_LAY (CODTAB, CODGRU, SEQUEN, TAMCPO, NOMCPO, TIPCPO, NUMDEC, NOMUSU, EXPRES, "
                                       "DESCPO, CODLIS, TIP_LGPD, USOCPO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    executa(db, lay,
            {COD, QStringLiteral("01"), 10, 9, QStringLiteral("C1"), QStringLiteral("N"), 2, QStringLiteral("Código"),
             QStringLiteral("TZS.C1"), QStringLiteral("linha 1\n\nlinha 3 \\ fim"), QStringLiteral("X"), QStringLiteral("D"),
             QStringLiteral("uso")});
    executa(db, lay,
            {COD, QStringLiteral("01"), 20.5, 30, QStringLiteral("C2"), QStringLiteral("A"), QVariant(),
             QStringLiteral("Descrição"), QStringLiteral("UPPER(TZS.C2) || '\\''"), QVariant(), QVariant(),
             QStringLiteral("P"), QVariant()});
    executa(db,
            QStringLiteral("INSERT INTO ") + p +
                QStringLiteral("TP_LAY (CODTAB, CODGRU, SEQUEN, NOMUSU, TAMCPO, NOMCPO, TIPCPO, NUMDEC, TIPFIL, OMBRIX, "
                               "TIPDAD, PODNUL, DESCPO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {COD, QStringLiteral("01"), 40, QStringLiteral("Próprio 'x'"), 12, QStringLiteral("C9"), QStringLiteral("F"), 2,
             QStringLiteral("I"), QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("F"), QVariant()});
    const QString dom = QStringLiteral("INSERT INTO ") + p +
                        QStringLiteral("OX_DOM (CODARQ, NOMCPO, CODINT, CODCHR, CODSTR, DESDOM, SEQUEN, ESTREL) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    executa(db, dom, {COD, QStringLiteral("C2"), 0, QStringLiteral(" "), QStringLiteral("AB"), QStringLiteral("Alfa ' \\"), 1, QStringLiteral("F")});
    executa(db, dom, {COD, QStringLiteral("C2"), 0, QStringLiteral(" "), QStringLiteral("é"), QStringLiteral("Ébano"), 2, QStringLiteral("T")});
}

void roda(QSqlDatabase db, const QStringList &script)
{
    QString erro;
    QVERIFY2(ombrix::test::RodaScript(db, script, &erro), qPrintable(erro));
}
} // namespace

class TstScript : public QObject
{
    Q_OBJECT

private slots:
    void idaEVolta_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }

    void idaEVolta()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        const TCodigoDialeto dialeto = ombrix::test::dialectCode(s);
        ombrix::test::Rascunho origem(s, QStringLiteral("scr_o"));
        QVERIFY2(origem.Aberto() && origem.CarregaDicionario(), qPrintable(origem.Erro));
        ombrix::test::Rascunho destino(s, QStringLiteral("scr_d"));
        QVERIFY2(destino.Aberto() && destino.CarregaDicionario(false), qPrintable(destino.Erro));
        // The script names the dictionary tables without a prefix; it runs where they are
        // found by their bare names, as the sessions of the suite run.
        for (const QString &c : ComandosSessao(dialeto))
            executa(destino.Db, c);
        semeia(origem.Db, origem.Prefixo);

        QStringList script;
        try {
            script = GeraScript(origem.Db, origem.Prefixo, dialeto, QStringLiteral(" TZS "));
            QVERIFY(GeraScript(origem.Db, origem.Prefixo, dialeto, QStringLiteral("ZZ9")).isEmpty());
        } catch (const ombrix::Erro &e) {
            QFAIL(qPrintable(e.mensagem()));
        }
        // Six sections; "UNION ALL" only between rows (the table row's section has none).
        QCOMPARE(script.count(QStringLiteral("/*-- SEQ 0001 --*/")), 6);
        QCOMPARE(script.count(QStringLiteral("UNION ALL")), 3);
        // The script's first lines set the client's session (none on Firebird).
        const int cab = int(CabecalhoScript(dialeto).size());
        QCOMPARE(script.mid(0, cab), CabecalhoScript(dialeto));
        QCOMPARE(script.mid(cab, 3), (QStringList{"/*-- SEQ 0001 --*/", "INSERT INTO OX_ARQ",
                                               "(CODTAB,UNICO,CODFIS,NOMTAB,PATH,GERAL,FILBAS,APELID,DESCRI,PRIMAR,"
                                               "SECUN1,SECUN2,PALETA,FORMUL,OBSERV,ID_UNI,PARAME,EXPQUO,SUBSQL,PERSON)"}));
        QVERIFY(script.contains(QStringLiteral("(CODARQ, NOMCPO, CODINT, CODCHR, DESDOM, SEQUEN, CODSTR, ESTREL)")));
        if (dialeto != TCodigoDialeto::InterBase)
            QCOMPARE(script.at(cab + 3), QStringLiteral("("));
        QVERIFY(script.contains(QStringLiteral("       1,")));
        // A group row on one line, its quotes doubled (Firebird's literals are typed).
        if (dialeto != TCodigoDialeto::InterBase)
            QVERIFY(script.contains(QStringLiteral("SELECT 'TZS','01','Identificação ''um''' FROM DUAL")));

        // "Generate all": one file per table; run into the empty dictionary they give the
        // source's rows back, every column, the installation's own columns included.
        QTemporaryDir pasta;
        QStringList arquivos;
        try {
            arquivos = GeraScriptTodas(origem.Db, origem.Prefixo, dialeto, pasta.path() + QLatin1Char('/'));
        } catch (const ombrix::Erro &e) {
            QFAIL(qPrintable(e.mensagem()));
        }
        QCOMPARE(arquivos.size(), ombrix::test::todasAsLinhas(origem.Db, origem.Prefixo + QStringLiteral("OX_ARQ")).size());
        for (const QString &a : arquivos) {
            QFile f(a);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Read as written: the empty lines inside values are part of them.
            QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            QCOMPARE(linhas.takeLast(), QString());
            roda(destino.Db, linhas);
        }
        for (const char *t : {"OX_ARQ", "OX_GRU", "OX_SQL", "OX_LAY", "OX_DOM", "TP_LAY"})
            QCOMPARE(ombrix::test::todasAsLinhas(destino.Db, destino.Prefixo + QLatin1String(t)),
                     ombrix::test::todasAsLinhas(origem.Db, origem.Prefixo + QLatin1String(t)));
        // The texts with empty lines, byte for byte.
        for (const auto &[coluna, tabela, esperado] :
             std::initializer_list<std::tuple<const char *, const char *, QString>>{
                 {"OBSERV", "OX_ARQ WHERE CODTAB = 'TZS'", kComLinhasVazias},
                 {"PARAME", "OX_ARQ WHERE CODTAB = 'TZS'", QStringLiteral("p=1\n\n")},
                 {"DESCPO", "OX_LAY WHERE CODTAB = 'TZS' AND NOMCPO = 'C1'", QStringLiteral("linha 1\n\nlinha 3 \\ fim")}}) {
            QSqlQuery t(destino.Db);
            QVERIFY2(t.exec(QStringLiteral("SELECT %1 FROM %2%3").arg(QLatin1String(coluna), destino.Prefixo, QLatin1String(tabela))) &&
                         t.next(),
                     qPrintable(t.lastError().text()));
            QCOMPARE(t.value(0).toString().toUtf8(), esperado.toUtf8());
        }

        // The dictionary editor adds a relation to the loaded dictionary: it gets a number
        // after the scripted ones.
        TSessaoFerramenta sessao(QStringLiteral("t_script_editor"));
        sessao.SetValores(destino.Prefixo, true);
        QCOMPARE(sessao.Entra(destino.Entrada()), TResultadoSenha::Ok);
        TdmQVConfig d(sessao);
        QSqlQuery q(destino.Db);
        QVERIFY(q.exec(QStringLiteral("SELECT MAX(NUMSEQ) FROM ") + destino.Prefixo + QStringLiteral("OX_SQL")) && q.next());
        const qint64 maior = q.value(0).toLongLong();
        QVERIFY(maior >= NUMSEQ);
        q.finish();
        try {
            d.AbreTabela(QStringLiteral("PRO"));
            const int pos = d.qrSQL.append();
            for (auto [c, v] : std::initializer_list<std::pair<const char *, QString>>{
                     {"RELORI", "1"}, {"CODDES", "EST"}, {"RELDES", "0N"}, {"REL_ON", "PRO.CODPRO = EST.CODPRO"}})
                d.qrSQL.setValue(pos, QLatin1String(c), v);
            d.Salva();
        } catch (const ombrix::Erro &e) {
            QFAIL(qPrintable(e.mensagem()));
        }
        QVERIFY(q.exec(QStringLiteral("SELECT NUMSEQ FROM ") + destino.Prefixo +
                       QStringLiteral("OX_SQL WHERE CODORI = 'PRO' AND CODDES = 'EST'")) &&
                q.next());
        QVERIFY2(q.value(0).toLongLong() > maior, qPrintable(q.value(0).toString()));
        q.finish();
        d.Fecha();
    }

    // The scripts of every table, each run as written by the server's own command-line
    // client (psql, mariadb, isql-fb) into an empty dictionary, rebuild it byte for byte:
    // a text of 9,000 characters, backslashes (one before a closing quote), CR LF line ends,
    // and the codes "Z-1" and "Z1", each in a file of its own.
    void clientes_data() { idaEVolta_data(); }

    void clientes()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        const TCodigoDialeto dialeto = ombrix::test::dialectCode(s);
        ombrix::test::Rascunho origem(s, QStringLiteral("scc_o"));
        QVERIFY2(origem.Aberto() && origem.CarregaDicionario(), qPrintable(origem.Erro));
        ombrix::test::Rascunho destino(s, QStringLiteral("scc_d"));
        QVERIFY2(destino.Aberto() && destino.CarregaDicionario(false), qPrintable(destino.Erro));

        QString longo;
        const QString trecho = QStringLiteral("Ação 'x' C:\\dir\\ fim\r\nlinha;\r\n\r\n");
        while (longo.size() < 9000)
            longo += trecho;
        longo.truncate(9000);
        const QString filtro = QStringLiteral("Z.CAMINHO = 'C:\\dados\\'");
        const QString p = origem.Prefixo;
        const QString arq = QStringLiteral("INSERT INTO ") + p +
                            QStringLiteral("OX_ARQ (CODTAB, CODFIS, NOMTAB, PATH, GERAL, FILBAS, OBSERV, FORMUL, EXPQUO) "
                                           "VALUES (?, ?, ?, ?, 'F', ?, ?, 'T', 'T')");
        executa(origem.Db, arq, {QStringLiteral("Z-1"), QStringLiteral("Z-1"), QStringLiteral("Traço"), QStringLiteral("CLIENTES"),
                                 filtro, longo});
        executa(origem.Db, arq, {QStringLiteral("Z1"), QStringLiteral("Z1"), QStringLiteral("Um"), QStringLiteral("CLIENTES"),
                                 QStringLiteral("\\"), QStringLiteral("\r")});
        for (const char *c : {"Z-1", "Z1"})
            executa(origem.Db, QStringLiteral("INSERT INTO ") + p + QStringLiteral("OX_GRU (CODTAB, CODGRU, DESGRU) VALUES (?, '01', ?)"),
                    {QLatin1String(c), QStringLiteral("Grupo\r\n'") + QLatin1String(c) + QStringLiteral("'\\")});
        executa(origem.Db,
                QStringLiteral("INSERT INTO ") + p +
                    QStringLiteral("OX_LAY (CODTAB, CODGRU, SEQUEN, TAMCPO, NOMCPO, TIPCPO, NOMUSU, EXPRES, DESCPO, "
                                   "CLAFIL, TIP_LGPD) VALUES ('Z-1', '01', 1, 10, 'NOMCLI', 'A', 'Nome', 'Z.NOMCLI', ?, ?, 'D')"),
                {QStringLiteral("um\r\ndois\\\r\n"), longo.left(3990)});

        QTemporaryDir pasta;
        QStringList arquivos;
        try {
            arquivos = GeraScriptTodas(origem.Db, p, dialeto, pasta.path());
        } catch (const ombrix::Erro &e) {
            QFAIL(qPrintable(e.mensagem()));
        }
        // One file per table, each written once, and no other.
        const int tabelas = ombrix::test::todasAsLinhas(origem.Db, p + QStringLiteral("OX_ARQ")).size();
        QCOMPARE(arquivos.size(), tabelas);
        QCOMPARE(QDir(pasta.path()).entryList({QStringLiteral("*.sql")}, QDir::Files).size(), tabelas);
        QVERIFY(arquivos.contains(QDir(pasta.path()).filePath(QStringLiteral("MDZ-1.sql"))));
        QVERIFY(arquivos.contains(QDir(pasta.path()).filePath(QStringLiteral("MDZ1.sql"))));
        for (const QString &a : arquivos)
            QVERIFY2(destino.RodaCliente(a), qPrintable(a + QStringLiteral(": ") + destino.Erro));

        for (const char *t : {"OX_ARQ", "OX_GRU", "OX_SQL", "OX_LAY", "OX_DOM", "TP_LAY"})
            QCOMPARE(ombrix::test::todasAsLinhas(destino.Db, destino.Prefixo + QLatin1String(t)),
                     ombrix::test::todasAsLinhas(origem.Db, p + QLatin1String(t)));
        for (const auto &[sql, esperado] : std::initializer_list<std::pair<const char *, QString>>{
                 {"SELECT OBSERV FROM %1OX_ARQ WHERE CODTAB = 'Z-1'", longo},
                 {"SELECT FILBAS FROM %1OX_ARQ WHERE CODTAB = 'Z-1'", filtro},
                 {"SELECT OBSERV FROM %1OX_ARQ WHERE CODTAB = 'Z1'", QStringLiteral("\r")},
                 {"SELECT FILBAS FROM %1OX_ARQ WHERE CODTAB = 'Z1'", QStringLiteral("\\")},
                 {"SELECT DESGRU FROM %1OX_GRU WHERE CODTAB = 'Z1'", QStringLiteral("Grupo\r\n'Z1'\\")},
                 {"SELECT DESCPO FROM %1OX_LAY WHERE CODTAB = 'Z-1'", QStringLiteral("um\r\ndois\\\r\n")},
                 {"SELECT CLAFIL FROM %1OX_LAY WHERE CODTAB = 'Z-1'", longo.left(3990)}}) {
            QSqlQuery t(destino.Db);
            QVERIFY2(t.exec(QString::fromLatin1(sql).arg(destino.Prefixo)) && t.next(), qPrintable(t.lastError().text()));
            QCOMPARE(t.value(0).toString().toUtf8(), esperado.toUtf8());
        }
    }

    // Firebird's script run as "isql-fb -i" without "-ch UTF8" (the connection in another
    // character set) stops at its first statement, before any row is written; with it, the
    // same file loads.
    void firebirdSemUtf8()
    {
        OMBRIX_SERVER_OR_SKIP(Server::Firebird);
        ombrix::test::Rascunho origem(Server::Firebird, QStringLiteral("scu_o"));
        QVERIFY2(origem.Aberto() && origem.CarregaDicionario(), qPrintable(origem.Erro));
        ombrix::test::Rascunho destino(Server::Firebird, QStringLiteral("scu_d"));
        QVERIFY2(destino.Aberto() && destino.CarregaDicionario(false), qPrintable(destino.Erro));
        semeia(origem.Db, origem.Prefixo);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("MDTZS.sql"));
        try {
            SalvaScript(GeraScript(origem.Db, origem.Prefixo, TCodigoDialeto::InterBase, QStringLiteral("TZS")), arquivo);
        } catch (const ombrix::Erro &e) {
            QFAIL(qPrintable(e.mensagem()));
        }
        const auto linhas = [&destino] {
            QStringList r;
            for (const char *t : {"OX_ARQ", "OX_GRU", "OX_SQL", "OX_LAY", "OX_DOM", "TP_LAY"})
                r << ombrix::test::todasAsLinhas(destino.Db, destino.Prefixo + QLatin1String(t));
            return r;
        };
        const QStringList vazio = linhas();
        QVERIFY(!destino.RodaArquivo(arquivo, false));
        QVERIFY2(destino.Erro.contains(QStringLiteral("-ch UTF8")), qPrintable(destino.Erro));
        QCOMPARE(linhas(), vazio);
        QVERIFY2(destino.RodaArquivo(arquivo), qPrintable(destino.Erro));
        QVERIFY(linhas() != vazio);
    }

    // A read of rows that fails halfway (here TRATACARACTER refuses one value) stops the
    // script with an error naming the dictionary table and the code, never a section left
    // out as if it had no rows.
    void leituraFalha_data() { idaEVolta_data(); }

    void leituraFalha()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        const TCodigoDialeto dialeto = ombrix::test::dialectCode(s);
        ombrix::test::Rascunho origem(s, QStringLiteral("scf_o"));
        QVERIFY2(origem.Aberto() && origem.CarregaDicionario(false), qPrintable(origem.Erro));
        const QString p = origem.Prefixo;
        switch (s) {
        case Server::PostgreSQL:
            executa(origem.Db, QStringLiteral("CREATE OR REPLACE FUNCTION %1TRATACARACTER(TEXT) RETURNS TEXT AS $$ BEGIN IF $1 "
                                              "LIKE '#FALHA%' THEN RAISE EXCEPTION 'falha'; END IF; RETURN $1; END $$ "
                                              "LANGUAGE plpgsql")
                                   .arg(p));
            break;
        case Server::MariaDB:
            executa(origem.Db, QStringLiteral("DROP FUNCTION TRATACARACTER"));
            executa(origem.Db, QStringLiteral("CREATE FUNCTION TRATACARACTER(S LONGTEXT) RETURNS LONGTEXT BEGIN IF S LIKE "
                                              "'#FALHA%' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'falha'; END IF; "
                                              "RETURN S; END"));
            break;
        case Server::Firebird:
            // The text does not fit the function's result: the failure comes while rows are fetched.
            executa(origem.Db, QStringLiteral("ALTER FUNCTION TRATACARACTER (S VARCHAR(8000)) RETURNS VARCHAR(8000) AS BEGIN "
                                              "IF (S STARTING WITH '#FALHA') THEN RETURN CAST(S AS VARCHAR(3)); RETURN S; END"));
            break;
        }
        executa(origem.Db, QStringLiteral("INSERT INTO ") + p +
                               QStringLiteral("OX_ARQ (CODTAB, CODFIS, NOMTAB, PATH, GERAL, FORMUL) VALUES ('ZF', 'ZF', 'F', "
                                              "'CLIENTES', 'F', 'T')"));
        executa(origem.Db, QStringLiteral("INSERT INTO ") + p +
                               QStringLiteral("OX_GRU (CODTAB, CODGRU, DESGRU) VALUES ('ZF', '01', '#FALHA aqui')"));
        try {
            GeraScript(origem.Db, p, dialeto, QStringLiteral("ZF"));
            QFAIL("the script was made without the rows of OX_GRU");
        } catch (const ombrix::Erro &e) {
            QVERIFY2(e.mensagem().contains(QStringLiteral("OX_GRU")) && e.mensagem().contains(QStringLiteral("ZF")),
                     qPrintable(e.mensagem()));
        }
        // All tables: the error, and no file for the table.
        QTemporaryDir pasta;
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, GeraScriptTodas(origem.Db, p, dialeto, pasta.path()));
        QVERIFY(!QFile::exists(QDir(pasta.path()).filePath(QStringLiteral("MDZF.sql"))));
    }

    // Each code has a file name of its own.
    void nomesDeArquivo_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("nome");
        QTest::newRow("letras") << QStringLiteral("CLI ") << QStringLiteral("MDCLI.sql");
        QTest::newRow("traço") << QStringLiteral("Z-1") << QStringLiteral("MDZ-1.sql");
        QTest::newRow("sem traço") << QStringLiteral("Z1") << QStringLiteral("MDZ1.sql");
        QTest::newRow("barra") << QStringLiteral("A/B") << QStringLiteral("MDA~2FB.sql");
        QTest::newRow("ponto") << QStringLiteral("..") << QStringLiteral("MD~2E~2E.sql");
        QTest::newRow("til") << QStringLiteral("A~2F") << QStringLiteral("MDA~7E2F.sql");
        QTest::newRow("acento") << QStringLiteral("É") << QStringLiteral("MD~C3~89.sql");
    }
    void nomesDeArquivo()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, nome);
        QCOMPARE(NomeArquivoScript(codigo), nome);
    }

    // The row statements of the servers checked as text: the database writes each value
    // through TRATACARACTER, numbers through TO_CHAR on Oracle.
    void linhasComoTexto()
    {
        const QString ora = SqlLinhasScript(QStringLiteral("OX_ARQ"), QString(), TCodigoDialeto::Oracle);
        QVERIFY(ora.startsWith(QStringLiteral("SELECT 'SELECT ' || ")));
        QVERIFY(ora.contains(QStringLiteral("CASE WHEN UNICO IS NULL THEN 'TO_NUMBER(null)' ELSE TRATACARACTER(TO_CHAR(UNICO)) END")));
        // Quotes doubled, a CR spelt out.
        QVERIFY(ora.contains(QStringLiteral(
            "'''' || REPLACE(REPLACE(TRATACARACTER(NOMTAB), '''', ''''''), chr(13), ''' || chr(13) || ''') || ''''")));
        QVERIFY(ora.endsWith(QStringLiteral(" || ' FROM DUAL' AS LINHA\nFROM OX_ARQ\nWHERE CODTAB = ?\nORDER BY CODTAB")));
        const QString sqls = SqlLinhasScript(QStringLiteral("OX_GRU"), QStringLiteral("D."), TCodigoDialeto::SQLServer);
        QVERIFY(sqls.contains(QStringLiteral(" + ',' + ")));
        QVERIFY(sqls.contains(QStringLiteral("FROM D.OX_GRU")));
        QVERIFY(SqlLinhasScript(QStringLiteral("OX_XXX"), QString(), TCodigoDialeto::Oracle).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstScript)
#include "tst_script.moc"
