// The SQL script of a table's dictionary rows: its layout, and a script generated from a
// table whose texts hold quotes, backslashes, accents and line breaks, run on the other
// sample database of each server, writes the same rows there.
#include "platform/erro.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvuscript.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using ombrix::test::Server;

namespace {
const QString COD = QStringLiteral("TZS");
const int NUMSEQ = 990001;

QString prefixo(Server s) { return s == Server::Firebird ? QString() : QStringLiteral("ombrix."); }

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

void apaga(QSqlDatabase db, const QString &p)
{
    for (const char *t : {"OX_DOM WHERE CODARQ", "OX_LAY WHERE CODTAB", "OX_SQL WHERE CODORI", "OX_GRU WHERE CODTAB",
                          "OX_ARQ WHERE CODTAB"})
        executa(db, QStringLiteral("DELETE FROM ") + p + QLatin1String(t) + QStringLiteral(" = ?"), {COD});
}

// The fixture: every section, texts that break a naively quoted literal.
void semeia(QSqlDatabase db, const QString &p)
{
    executa(db,
            QStringLiteral("INSERT INTO ") + p +
                QStringLiteral("OX_ARQ (CODTAB, UNICO, CODFIS, NOMTAB, PATH, GERAL, FILBAS, APELID, DESCRI, ID_UNI, "
                               "FORMUL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {COD, 1, COD, QStringLiteral("Ação d'Água"), QStringLiteral("C:\\dados\\x"), QStringLiteral("T"),
             QStringLiteral("STATUS = 'A'\nAND TIPO <> '\\'"), QStringLiteral("it's"),
             QStringLiteral("São Paulo – ç\\n"), QStringLiteral("TZS.C1"), QStringLiteral("F")});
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
                                       "DESCPO, CODLIS, TIP_LGPD) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    executa(db, lay,
            {COD, QStringLiteral("01"), 10, 9, QStringLiteral("C1"), QStringLiteral("N"), 2, QStringLiteral("Código"),
             QStringLiteral("TZS.C1"), QStringLiteral("linha 1\nlinha 2 \\ fim"), QStringLiteral("X"), QStringLiteral("D")});
    executa(db, lay,
            {COD, QStringLiteral("01"), 20.5, 30, QStringLiteral("C2"), QStringLiteral("A"), QVariant(),
             QStringLiteral("Descrição"), QStringLiteral("UPPER(TZS.C2) || '\\''"), QVariant(), QVariant(),
             QStringLiteral("P")});
    const QString dom = QStringLiteral("INSERT INTO ") + p +
                        QStringLiteral("OX_DOM (CODARQ, NOMCPO, CODINT, CODCHR, CODSTR, DESDOM, SEQUEN) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?)");
    executa(db, dom, {COD, QStringLiteral("C2"), 0, QStringLiteral(" "), QStringLiteral("AB"), QStringLiteral("Alfa ' \\"), 1});
    executa(db, dom, {COD, QStringLiteral("C2"), 0, QStringLiteral(" "), QStringLiteral("é"), QStringLiteral("Ébano"), 2});
}

// The scripted columns of every section, each value as text (numbers as numbers; a
// missing text reads as the empty text the script writes for it).
QStringList linhas(QSqlDatabase db, const QString &p, bool nuloComoZero)
{
    const QList<QPair<QString, QString>> consultas{
        {"CODTAB,UNICO,CODFIS,NOMTAB,PATH,GERAL,FILBAS,APELID,DESCRI,PRIMAR,SECUN1,SECUN2,PALETA,FORMUL,OBSERV,ID_UNI,"
         "PARAME FROM %1OX_ARQ WHERE CODTAB = ?",
         "UNICO"},
        {"CODTAB, CODGRU, DESGRU FROM %1OX_GRU WHERE CODTAB = ? ORDER BY CODGRU", ""},
        {"NUMSEQ,CODDES,CODORI,RELDES,RELORI,RELNXN,FILTRO,REL_ON,PROPOR,RELON_DES FROM %1OX_SQL WHERE CODORI = ?",
         "NUMSEQ"},
        {"CODTAB,CODGRU,SEQUEN,TAMCPO,NOMCPO,TIPCPO,ARQLIS,NUMDEC,CODIGO,ORIGEM,OLDSEQ,NUMDOM,CLAFIL,DESLIS,TIPFIL,"
         "VELHO,TOTALIZADO,TIPDAD,QUORVI,NOMUSU,DESCPO,CODLIS,EXPRES,OUJOIN,TIP_LGPD FROM %1OX_LAY WHERE CODTAB = ? "
         "ORDER BY NOMCPO",
         "SEQUEN,TAMCPO,NUMDEC,CODIGO,OLDSEQ,NUMDOM"},
        {"CODARQ, NOMCPO, CODINT, CODCHR, DESDOM, SEQUEN, CODSTR FROM %1OX_DOM WHERE CODARQ = ? ORDER BY DESDOM",
         "CODINT,SEQUEN"}};
    QStringList r;
    for (const auto &c : consultas) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT ") + c.first.arg(p));
        q.addBindValue(COD);
        if (!q.exec())
            return {q.lastError().text()};
        const QStringList numericas = c.second.split(QLatin1Char(','));
        while (q.next()) {
            QStringList l;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                if (numericas.contains(q.record().fieldName(i).toUpper()))
                    l << (v.isNull() ? (nuloComoZero ? QStringLiteral("0") : QStringLiteral("<null>"))
                                     : QString::number(v.toDouble()));
                else
                    l << v.toString();
            }
            r << l.join(QLatin1Char('|'));
        }
    }
    return r;
}

// Runs a script: its statements end with a line ");" (";" where the SELECT stands bare).
void roda(QSqlDatabase db, const QStringList &script)
{
    QStringList comando;
    for (const QString &l : script) {
        if (l == QLatin1String(");") || l == QLatin1String(";")) {
            if (l.size() == 2)
                comando << QStringLiteral(")");
            executa(db, comando.join(QLatin1Char('\n')));
            comando.clear();
        } else {
            comando << l;
        }
    }
    QVERIFY(comando.isEmpty());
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
        QString erro;
        QSqlDatabase origem = ombrix::test::openServer(s, QStringLiteral("script_origem"), &erro);
        QVERIFY2(origem.isOpen(), qPrintable(erro));
        QSqlDatabase destino = ombrix::test::openServer(s, QStringLiteral("script_destino"), &erro, false,
                                                        ombrix::test::bancoFerramenta(s, true));
        QVERIFY2(destino.isOpen(), qPrintable(erro));
        // The script names the dictionary tables without a prefix; it runs where they are
        // found by their bare names.
        if (s == Server::PostgreSQL)
            executa(destino, QStringLiteral("SET search_path TO ombrix"));
        for (const QString &c : ComandosSessao(dialeto))
            executa(destino, c);
        const QString p = prefixo(s);
        apaga(origem, p);
        apaga(destino, QString());
        semeia(origem, p);

        QStringList script;
        try {
            script = GeraScript(origem, p, dialeto, QStringLiteral(" TZS "));
            QVERIFY(GeraScript(origem, p, dialeto, QStringLiteral("ZZ9")).isEmpty());
        } catch (const ombrix::Erro &e) {
            QFAIL(qPrintable(e.mensagem()));
        }
        // Five sections; "UNION ALL" only between rows (the table row's section has none).
        QCOMPARE(script.count(QStringLiteral("/*-- SEQ 0001 --*/")), 5);
        QCOMPARE(script.count(QStringLiteral("UNION ALL")), 3);
        QCOMPARE(script.mid(0, 3), (QStringList{"/*-- SEQ 0001 --*/", "INSERT INTO OX_ARQ",
                                               "(CODTAB,UNICO,CODFIS,NOMTAB,PATH,GERAL,FILBAS,APELID,DESCRI,PRIMAR,"
                                               "SECUN1,SECUN2,PALETA,FORMUL,OBSERV,ID_UNI,PARAME)"}));
        if (dialeto != TCodigoDialeto::InterBase)
            QCOMPARE(script.at(3), QStringLiteral("("));
        QVERIFY(script.contains(QStringLiteral("       1,")));
        // A group row on one line, its quotes doubled (Firebird's literals are typed).
        if (dialeto != TCodigoDialeto::InterBase)
            QVERIFY(script.contains(QStringLiteral("SELECT 'TZS','01','Identificação ''um''' FROM DUAL")));

        roda(destino, script);
        const bool zero = dialeto == TCodigoDialeto::MySQL;
        QCOMPARE(linhas(destino, QString(), zero), linhas(origem, p, zero));
        QCOMPARE(linhas(destino, QString(), zero).size(), 8);

        apaga(destino, QString());
        apaga(origem, p);
    }
};

QTEST_GUILESS_MAIN(TstScript)
#include "tst_script.moc"
