// The FROM list of a query's sources: golden texts in both forms on small dictionaries,
// the refusals, and the ANSI list run on the sample database of each test server.
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/erro.h"
#include "query/qvufrom.h"
#include "tests/common/testdb.h"
#include "tests/query/dicionariofixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;

namespace {

// Tables in the fixture's short form; relations separated by ";", each
// "ORI RELORI DES RELDES" optionally followed by "|REL_ON|RELNXN|RELON_DES|FILTRO"
// (REL_ON defaults to "ORI.ID = DES.ID").
TDicionario dicionario(const QString &Tabelas, const QString &Relacoes)
{
    TDicionario d = fixture::dicionario(Tabelas);
    for (const QString &linha : Relacoes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList campos = linha.split(QLatin1Char('|'));
        const QStringList p = campos[0].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        TRelacaoDicionario r;
        r.CODORI = p[0];
        r.RELORI = p[1];
        r.CODDES = p[2];
        r.RELDES = p[3];
        r.REL_ON = campos.value(1, p[0] + QStringLiteral(".ID = ") + p[2] + QStringLiteral(".ID"));
        r.RELNXN = campos.value(2);
        r.RELON_DES = campos.value(3);
        r.FILTRO = campos.value(4);
        d.Inclui(r);
    }
    return d;
}

QString lerLog()
{
    QFile f(ArquivoLog());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const QString NN = QStringLiteral("F=Fil P=Pro E=Est");
const QString NN_REL = QStringLiteral("F N P N|F.ID = E.F|E|E.P = P.ID");

} // namespace

class TstFrom : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        ombrix::log::reiniciaParaTeste();
    }

    void textos_data()
    {
        QTest::addColumn<QString>("tabelas");
        QTest::addColumn<QString>("relacoes");
        QTest::addColumn<QString>("fontes");
        QTest::addColumn<bool>("oracle");
        QTest::addColumn<bool>("bloquear");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("juncoes");
        QTest::addColumn<QString>("identificacao");

        const QString abc = QStringLiteral("A=Alfa B=Beta C=Gama");
        QTest::newRow("uma tabela ANSI") << abc << "" << "A" << false << true << "ALFA A   " << "" << "Alfa";
        QTest::newRow("uma tabela Oracle") << abc << "" << "A" << true << true << "\"ALFA\" A" << "" << "Alfa";
        // A call for A writes all three; those for B and C write nothing more. C hangs off
        // the optional B: an inner join would drop A's rows without B, so it is outer too.
        QTest::newRow("cadeia ANSI")
            << abc << "A 1 B 0N;B 1 C N" << "A B C" << false << true
            << "ALFA A   \r\n      left join BETA B    ON (A.ID = B.ID)\r\n      left join GAMA C    ON (B.ID = C.ID)"
            << "" << "Alfa X Beta X Gama";
        QTest::newRow("cadeia Oracle")
            << abc << "A 1 B 0N;B 1 C N" << "A B C" << true << true
            << "\"ALFA\" A,\r\n     \"BETA\" B,\r\n     \"GAMA\" C"
            << "(A.ID = B.ID(+))\r\n\r\n and (B.ID = C.ID(+))\r\n" << "Alfa X Beta X Gama";
        // An optional end gets Oracle's outer-join mark on its columns, either side.
        QTest::newRow("destino opcional, Oracle")
            << abc << "A 1 B 0N" << "B A" << true << true << "\"BETA\" B,\r\n     \"ALFA\" A"
            << "(A.ID = B.ID(+))\r\n" << "Beta X Alfa";
        QTest::newRow("origem opcional, Oracle")
            << abc << "A 01 B N" << "B A" << true << true << "\"BETA\" B,\r\n     \"ALFA\" A"
            << "(A.ID(+) = B.ID)\r\n" << "Beta X Alfa";
        QTest::newRow("destino opcional, a partir do destino")
            << abc << "A 1 B 0N" << "B A" << false << true << "BETA B   \r\n      right join ALFA A    ON (A.ID = B.ID)"
            << "" << "Beta X Alfa";
        QTest::newRow("origem opcional, a partir do destino")
            << abc << "A 01 B N" << "B A" << false << true << "BETA B   \r\n      left join ALFA A    ON (A.ID = B.ID)"
            << "" << "Beta X Alfa";
        QTest::newRow("(+) removido no ANSI")
            << abc << "A 1 B 01|A.ID = B.ID(+)" << "A B" << false << true
            << "ALFA A   \r\n      left join BETA B    ON (A.ID = B.ID)" << "" << "Alfa X Beta";
        QTest::newRow("(+) e linhas no Oracle")
            << abc << "A 1 B 01|A.ID = B.ID(+)\r\nand A.K = B.K(+)" << "A B" << true << true
            << "\"ALFA\" A,\r\n     \"BETA\" B" << "(A.ID = B.ID(+) and A.K = B.K(+))\r\n" << "Alfa X Beta";
        QTest::newRow("legenda") << "V=Vendas R=Recebimentos" << "V 1 R N" << "V R" << false << true
                                 << "VENDAS V   \r\n      inner join RECEBIMENTOS R    ON (V.ID = R.ID)" << ""
                                 << "Vendas X Recebimentos";
        QTest::newRow("sem relacionamento, Oracle") << abc << "" << "A B" << true << true
                                                    << "\"ALFA\" A,\r\n\"BETA\" B" << "" << "Alfa X Beta";
        QTest::newRow("sem relacionamento, ANSI sem bloqueio")
            << abc << "" << "A B" << false << false << "ALFA A   \r\n     cross join BETA B   " << "" << "Alfa X Beta";
        // From A (A's end "N"), B to C (C's end "N") is a cartesian product: from B it is not.
        QTest::newRow("cartesiano a partir de B")
            << abc << "A N B 1;B 1 C N" << "B A C" << false << true
            << "BETA B   \r\n      inner join ALFA A    ON (A.ID = B.ID)\r\n      inner join GAMA C    ON (B.ID = C.ID)"
            << "" << "Beta X Alfa X Gama";
        QTest::newRow("cartesiano sem bloqueio")
            << abc << "A N B 1;B 1 C N" << "A B C" << false << false
            << "ALFA A   \r\n      inner join BETA B    ON (A.ID = B.ID)\r\n      inner join GAMA C    ON (B.ID = C.ID)"
            << "" << "Alfa X Beta X Gama";
        // Many to many through E: the intermediate table joins with the parent's condition
        // and the destination with the condition of its own row with E.
        QTest::newRow("NxN ANSI")
            << NN << NN_REL + ";E N P 1|E.P = P.ID" << "F P" << false << true
            << "FIL F   \r\n      inner join  EST E ON (F.ID = E.F) inner join PRO P    ON (E.P = P.ID)" << "" << "Fil X Pro";
        // Without a row of its own between the destination and E, the relation's second
        // condition joins them, from either end.
        QTest::newRow("NxN ANSI sem a linha")
            << NN << NN_REL << "F P" << false << true
            << "FIL F   \r\n      inner join  EST E ON (F.ID = E.F) inner join PRO P    ON (E.P = P.ID)" << "" << "Fil X Pro";
        QTest::newRow("NxN ANSI sem a linha, a partir do destino")
            << NN << NN_REL << "P F" << false << true
            << "PRO P   \r\n      inner join  EST E ON (E.P = P.ID) inner join FIL F    ON (F.ID = E.F)" << "" << "Pro X Fil";
        QTest::newRow("NxN Oracle") << NN << NN_REL + ";E N P 1|E.P = P.ID" << "F P" << true << true
                                    << "\"FIL\" F,\r\n     \"EST\" E,\r\n     \"PRO\" P"
                                    << "(E.P = P.ID)\r\n and (F.ID = E.F) AND (E.P = P.ID)\r\n" << "Fil X Pro";
        QTest::newRow("NxN Oracle sem a linha") << NN << NN_REL << "F P" << true << true
                                                << "\"FIL\" F,\r\n     \"EST\" E,\r\n     \"PRO\" P"
                                                << "(F.ID = E.F) AND (E.P = P.ID)\r\n" << "Fil X Pro";
        // Two levels below the optional B, and a right join below it stays a right join.
        const QString abcd = abc + QStringLiteral(" D=Delta");
        QTest::newRow("cadeia longa ANSI")
            << abcd << "A 1 B 0N;B 1 C N;C 1 D N" << "A B C D" << false << true
            << "ALFA A   \r\n      left join BETA B    ON (A.ID = B.ID)\r\n      left join GAMA C    ON (B.ID = C.ID)"
               "\r\n      left join DELTA D    ON (C.ID = D.ID)"
            << "" << "Alfa X Beta X Gama X Delta";
        QTest::newRow("cadeia longa Oracle")
            << abcd << "A 1 B 0N;B 1 C N;C 1 D N" << "A B C D" << true << true
            << "\"ALFA\" A,\r\n     \"BETA\" B,\r\n     \"GAMA\" C,\r\n     \"DELTA\" D"
            << "(A.ID = B.ID(+))\r\n\r\n and (B.ID = C.ID(+))\r\n\r\n and (C.ID = D.ID(+))\r\n"
            << "Alfa X Beta X Gama X Delta";
        QTest::newRow("direita abaixo de opcional")
            << abc << "A 1 B 0N;B 01 C N" << "A B C" << false << true
            << "ALFA A   \r\n      left join BETA B    ON (A.ID = B.ID)\r\n      right join GAMA C    ON (B.ID = C.ID)"
            << "" << "Alfa X Beta X Gama";
        // The destination of an optional many-to-many relation: its intermediate table and
        // the destination are both outer joins.
        QTest::newRow("NxN opcional ANSI")
            << NN << "F N P 0N|F.ID = E.F|E|E.P = P.ID;E N P 1|E.P = P.ID" << "F P" << false << true
            << "FIL F   \r\n      left join  EST E ON (F.ID = E.F) left join PRO P    ON (E.P = P.ID)" << ""
            << "Fil X Pro";
    }

    void textos()
    {
        QFETCH(QString, tabelas);
        QFETCH(QString, relacoes);
        QFETCH(QString, fontes);
        QFETCH(bool, oracle);
        QFETCH(bool, bloquear);
        TDicionario d = dicionario(tabelas, relacoes);
        QVERIFY(d.Conclui().isEmpty());
        const TResultadoFrom r = MontaFrom(d, fontes.split(QLatin1Char(' ')),
                                           oracle ? TCodigoDialeto::Oracle : TCodigoDialeto::PostgreSQL, bloquear);
        QTEST(r.cFrom, "from");
        QTEST(r.cJuncoes, "juncoes");
        QTEST(r.Identificacao, "identificacao");
        QVERIFY(r.cFiltroBase.isEmpty());
    }

    void marcaJuncaoExterna_data()
    {
        QTest::addColumn<QString>("condicao");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("marcada");
        QTest::newRow("simples") << "CLI.CODCLI = PED.CODCLI" << "PED" << "CLI.CODCLI = PED.CODCLI(+)";
        QTest::newRow("duas colunas") << "A.X = B.X AND A.Y = B.Y" << "A" << "A.X(+) = B.X AND A.Y(+) = B.Y";
        QTest::newRow("já marcada") << "A.X = B.X (+) and A.Y = B.Y" << "B" << "A.X = B.X (+) and A.Y = B.Y(+)";
        QTest::newRow("caixa e prefixo") << "ped.codcli = XPED.CODCLI" << "PED" << "ped.codcli(+) = XPED.CODCLI";
        QTest::newRow("texto entre aspas") << "B.S = 'B.T' and B.T = A.T" << "B" << "B.S(+) = 'B.T' and B.T(+) = A.T";
        QTest::newRow("outra tabela") << "A.X = C.X" << "B" << "A.X = C.X";
    }
    void marcaJuncaoExterna()
    {
        QFETCH(QString, condicao);
        QFETCH(QString, tabela);
        QTEST(MarcaJuncaoExterna(condicao, tabela), "marcada");
    }

    // What the walk refuses in the ANSI form, named in the message.
    void recusas_data()
    {
        QTest::addColumn<QString>("tabelas");
        QTest::addColumn<QString>("relacoes");
        QTest::addColumn<QString>("fontes");
        QTest::addColumn<QStringList>("nomes");
        QTest::addColumn<QString>("log");

        QTest::newRow("sem relacionamento") << "A=Alfa B=Beta" << "" << "A B" << QStringList{"Beta (B)"} << "";
        QTest::newRow("cartesiano (1)") << "A=Alfa B=Beta C=Gama" << "A N B 1;B 1 C N" << "A B C"
                                        << QStringList{"Gama (C)"}
                                        << "MontaFrom - Produto cartesiano (1) entre: A - N - C - N - B";
        QTest::newRow("cartesiano (2)") << "A=Alfa B=Beta C=Gama" << "B 1 A N;C N B 1" << "A B C"
                                        << QStringList{"Gama (C)"}
                                        << "MontaFrom - Produto cartesiano (2) entre: A - N - B - N - C";
        QTest::newRow("NxN sem condição") << NN << "F N P N|F.ID = E.F|E" << "F P" << QStringList{"Pro (P)", "Est (E)"}
                                          << "";
    }

    void recusas()
    {
        QFETCH(QString, tabelas);
        QFETCH(QString, relacoes);
        QFETCH(QString, fontes);
        QFETCH(QStringList, nomes);
        QFETCH(QString, log);
        TDicionario d = dicionario(tabelas, relacoes);
        d.Conclui();
        DefineLogAtivo(false); // the cartesian line is forced
        try {
            MontaFrom(d, fontes.split(QLatin1Char(' ')), TCodigoDialeto::MySQL, true);
            QFAIL("recusa esperada");
        } catch (const ombrix::Erro &e) {
            for (const QString &n : nomes)
                QVERIFY2(e.mensagem().contains(n), qPrintable(e.mensagem()));
        }
        if (!log.isEmpty())
            QVERIFY2(lerLog().contains(log), qPrintable(lerLog().right(400)));
    }

    // Base filters of the joined tables and filters of the followed relations; a parameter
    // table is its sub-select with the first ":" marked by its code; a folder alias.
    void filtrosParametrosCaminho()
    {
        TDicionario d = dicionario(QStringLiteral("C=Gama"), QStringLiteral("A 1 B N;A 1 C N|A.ID = C.ID|||C.X <> 'C'"));
        TTabelaDicionario a;
        a.CODTAB = QStringLiteral("A");
        a.NOMTAB = QStringLiteral("Alfa");
        a.PATH = QStringLiteral("ALFA");
        a.APELID = QStringLiteral("C:\\DADOS");
        a.FILBAS = QStringLiteral("A.ATIVO = 'T'");
        d.Inclui(a);
        TTabelaDicionario b;
        b.CODTAB = QStringLiteral("B");
        b.NOMTAB = QStringLiteral("Beta");
        b.PATH = QStringLiteral("PARAMETROS");
        b.PARAME = QStringLiteral("select ID, X from V where D >= :INICIO and D <= :FIM");
        b.FILBAS = QStringLiteral("B.Y = 1"); // not applied to a parameter table
        d.Inclui(b);
        QVERIFY(d.Conclui().isEmpty());

        QCOMPARE(ObtemCaminhoTabela(d, QStringLiteral("A"), false), QStringLiteral("C:\\DADOS\\"));
        QCOMPARE(ObtemCaminhoTabela(d, QStringLiteral("A"), true), QStringLiteral("C:\\DADOS\\ALFA"));
        QCOMPARE(ObtemCaminhoTabela(d, QStringLiteral("C"), true), QStringLiteral("GAMA"));

        const TResultadoFrom r = MontaFrom(d, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                                           TCodigoDialeto::Oracle, true);
        QCOMPARE(r.cFrom, QStringLiteral("\"C:\\DADOS\\ALFA\" A,\r\n      (select ID, X from V where D >= !B!INICIO "
                                         "and D <= :FIM) B,\r\n     \"GAMA\" C"));
        QCOMPARE(r.cFiltroBase, QStringLiteral("(A.ATIVO = 'T') AND (C.X <> 'C')"));
    }

    // The filters of a table joined through its optional end go into its ON condition (the
    // condition in parentheses), so that the outer join keeps the rows without a partner;
    // that table and what hangs below it are optional, as are the tables before a right
    // join.
    void tabelaOpcional()
    {
        // A, B with a base filter, and C (with the filter C.X <> 'C' when ComFiltroC).
        const auto monta = [](bool ComFiltroC) {
            TDicionario d = dicionario(ComFiltroC ? QStringLiteral("A=Alfa") : QStringLiteral("A=Alfa C=Gama"),
                                       QStringLiteral("A 1 B 0N|A.ID = B.ID or A.K = B.K|||B.S <> 'C';B 1 C N"));
            const QStringList tabelas = ComFiltroC ? QStringList{"B Beta BETA B.ATIVO = 'T'", "C Gama GAMA C.X <> 'C'"}
                                                   : QStringList{"B Beta BETA B.ATIVO = 'T'"};
            for (const QString &linha : tabelas) {
                const QStringList p = linha.split(QLatin1Char(' '));
                TTabelaDicionario t;
                t.CODTAB = p[0];
                t.NOMTAB = p[1];
                t.PATH = p[2];
                t.FILBAS = p.mid(3).join(QLatin1Char(' '));
                d.Inclui(t);
            }
            return d;
        };
        TDicionario d = monta(false);
        QVERIFY(d.Conclui().isEmpty());
        const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

        const TResultadoFrom ansi = MontaFrom(d, abc, TCodigoDialeto::MySQL, true);
        QCOMPARE(ansi.cFrom, QStringLiteral("ALFA A   \r\n      left join BETA B    ON (A.ID = B.ID or A.K = B.K) AND "
                                            "(B.ATIVO = 'T') AND (B.S <> 'C')\r\n      left join GAMA C    ON (B.ID = C.ID)"));
        QCOMPARE(ansi.cFiltroBase, QString());
        QCOMPARE(ansi.cOpcionais, QStringLiteral("-B-C-"));
        QVERIFY(ansi.Opcional(QStringLiteral("C")) && !ansi.Opcional(QStringLiteral("A")));

        // Oracle keeps them in the WHERE clause, with the optional table's marks.
        const TResultadoFrom oracle = MontaFrom(d, abc, TCodigoDialeto::Oracle, true);
        QCOMPARE(oracle.cFiltroBase, QStringLiteral("(B.ATIVO(+) = 'T') AND (B.S(+) <> 'C')"));
        QCOMPARE(oracle.cOpcionais, QStringLiteral("-B-C-"));

        // From B, A joins by a right join: B (written before) may be missing, A not; B's
        // own filter and the relation's go into the right join's condition. C, hanging off
        // B that is optional now, joins by a left join with its filter in its condition.
        // Oracle keeps the filters in the WHERE clause, the optional tables' columns marked
        // (B's own filter too, written before the right join made B optional).
        d = monta(true);
        QVERIFY(d.Conclui().isEmpty());
        const QStringList bac{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")};
        const TResultadoFrom direita = MontaFrom(d, bac, TCodigoDialeto::MySQL, true);
        QCOMPARE(direita.cFrom, QStringLiteral("BETA B   \r\n      right join ALFA A    ON (A.ID = B.ID or A.K = B.K) "
                                               "AND (B.S <> 'C') AND (B.ATIVO = 'T')\r\n      left join GAMA C    "
                                               "ON (B.ID = C.ID) AND (C.X <> 'C')"));
        QCOMPARE(direita.cOpcionais, QStringLiteral("-B-C-"));
        QCOMPARE(direita.cFiltroBase, QString());
        const TResultadoFrom direitaOracle = MontaFrom(d, bac, TCodigoDialeto::Oracle, true);
        QCOMPARE(direitaOracle.cFiltroBase, QStringLiteral("(B.ATIVO(+) = 'T') AND (B.S(+) <> 'C') AND (C.X(+) <> 'C')"));

        // A filter Oracle cannot mark (an "or", an "in", a subquery) stays as written; a
        // quoted "or" is no reason.
        for (const auto &[filtro, esperado] : std::initializer_list<std::pair<QString, QString>>{
                 {QStringLiteral("B.X = 1 or B.Y = 2"), QStringLiteral("(B.X = 1 or B.Y = 2)")},
                 {QStringLiteral("B.X in (1, 2)"), QStringLiteral("(B.X in (1, 2))")},
                 {QStringLiteral("B.X = 'a or b'"), QStringLiteral("(B.X(+) = 'a or b')")}}) {
            TDicionario e = dicionario(QStringLiteral("A=Alfa"), QStringLiteral("A 1 B 0N"));
            TTabelaDicionario b;
            b.CODTAB = QStringLiteral("B");
            b.NOMTAB = QStringLiteral("Beta");
            b.PATH = QStringLiteral("BETA");
            b.FILBAS = filtro;
            e.Inclui(b);
            QVERIFY(e.Conclui().isEmpty());
            QCOMPARE(MontaFrom(e, {QStringLiteral("A"), QStringLiteral("B")}, TCodigoDialeto::Oracle, true).cFiltroBase,
                     esperado);
        }
    }

    // An older dictionary without RELON_DES: the placeholder reaches the Oracle conditions.
    void semRelonDes()
    {
        TDicionario d = dicionario(NN, NN_REL);
        d.DefineTemRelonDes(false);
        d.Conclui();
        const TResultadoFrom r = MontaFrom(d, {QStringLiteral("F"), QStringLiteral("P")}, TCodigoDialeto::Oracle, true);
        QCOMPARE(r.cJuncoes, QStringLiteral("(F.ID = E.F) AND (*** Coluna RELON_DES não foi encontrada!)\r\n"));
        QVERIFY(lerLog().contains(QStringLiteral("MontaFrom - Coluna RELON_DES nao encontrada!")));
    }

    // The ANSI list of the sample dictionary runs on each server.
    void servidores_data()
    {
        QTest::addColumn<int>("servidor");
        QTest::addColumn<QStringList>("fontes");
        for (Server s : ombrix::test::allServers()) {
            const QString n = ombrix::test::serverName(s);
            QTest::newRow(qPrintable(n + " CLI PED")) << int(s) << QStringList{"CLI", "PED"};
            QTest::newRow(qPrintable(n + " PED ITE PRO")) << int(s) << QStringList{"PED", "ITE", "PRO"};
            QTest::newRow(qPrintable(n + " FIL PRO")) << int(s) << QStringList{"FIL", "PRO"};
            QTest::newRow(qPrintable(n + " PRO FIL")) << int(s) << QStringList{"PRO", "FIL"};
        }
    }

    void servidores()
    {
        QFETCH(int, servidor);
        QFETCH(QStringList, fontes);
        const Server s = Server(servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("from"));
        TDicionario d;
        {
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("select CODTAB, NOMTAB, PATH, APELID, FILBAS, PARAME from OX_ARQ")),
                     qPrintable(q.lastError().text()));
            while (q.next()) {
                TTabelaDicionario t;
                t.CODTAB = q.value(0).toString().trimmed();
                t.NOMTAB = q.value(1).toString().trimmed();
                t.PATH = q.value(2).toString().trimmed();
                t.APELID = q.value(3).toString().trimmed();
                t.FILBAS = q.value(4).toString().trimmed();
                t.PARAME = q.value(5).toString();
                d.Inclui(t);
            }
            QVERIFY2(q.exec(QStringLiteral("select CODORI, RELORI, CODDES, RELDES, REL_ON, RELON_DES, RELNXN, FILTRO "
                                           "from OX_SQL")),
                     qPrintable(q.lastError().text()));
            while (q.next()) {
                TRelacaoDicionario r;
                r.CODORI = q.value(0).toString().trimmed();
                r.RELORI = q.value(1).toString().trimmed();
                r.CODDES = q.value(2).toString().trimmed();
                r.RELDES = q.value(3).toString().trimmed();
                r.REL_ON = q.value(4).toString();
                r.RELON_DES = q.value(5).toString();
                r.RELNXN = q.value(6).toString().trimmed();
                r.FILTRO = q.value(7).toString();
                d.Inclui(r);
            }
        }
        // The many-to-many relation FIL-PRO goes through EST: the sample's row alone carries
        // both conditions.
        QVERIFY(d.Conclui().isEmpty());

        const auto conta = [&db](const TResultadoFrom &r) {
            QString sql = QStringLiteral("select count(*) from ") + r.cFrom;
            QStringList condicoes;
            for (const QString &c : {r.cJuncoes, r.cFiltroBase})
                if (!c.isEmpty())
                    condicoes << c;
            if (!condicoes.isEmpty())
                sql += QStringLiteral(" where ") + condicoes.join(QStringLiteral(" and "));
            QSqlQuery q(db);
            if (!q.exec(sql) || !q.next())
                throw ombrix::Erro(q.lastError().text() + QStringLiteral("\n") + sql);
            return q.value(0).toInt();
        };
        const TResultadoFrom r = MontaFrom(d, fontes, ombrix::test::dialectCode(s), true);
        for (const QString &f : fontes)
            QVERIFY2(r.cProcessadas.contains(QLatin1Char('-') + f + QLatin1Char('-')), qPrintable(r.cFrom));
        int ansi = 0;
        QVERIFY_THROWS_NO_EXCEPTION(ansi = conta(r));
        QVERIFY2(ansi > 0, qPrintable(r.cFrom));
        // Firebird also reads the Oracle form (quoted upper-case names, the conditions in
        // the WHERE clause, the sample's second condition of the many-to-many relation)
        // once its outer-join marks are taken out: those inner joins give at most the rows
        // of the outer joins of the ANSI form.
        if (s == Server::Firebird) {
            int oracle = 0;
            TResultadoFrom o = MontaFrom(d, fontes, TCodigoDialeto::Oracle, true);
            o.cJuncoes.remove(QStringLiteral("(+)"));
            QVERIFY_THROWS_NO_EXCEPTION(oracle = conta(o));
            QVERIFY(oracle > 0 && oracle <= ansi);
        }
    }
};

QTEST_GUILESS_MAIN(TstFrom)
#include "tst_from.moc"
