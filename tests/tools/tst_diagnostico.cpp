// The dictionary's diagnosis on each server, over a broken dictionary of its own in a
// scratch schema/database: exactly the expected report lines, the simple-expression filter,
// one physical table shared by two definitions, "Única tabela", cancelling; and the texts
// of the relation test's three forms.
#include "platform/erro.h"
#include "platform/interaction.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvfdiare.h"
#include "tools/qvudiare.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using ombrix::test::Server;

namespace {

// Three physical tables and a dictionary with one fault of each kind: a missing physical
// table (SUM), a failing simple expression (FANTASIA), a column named through the table's
// code that the table lacks (CLI.FANTAS, always tested), an expression with a function
// tested only on request (COMPLEXA), an undocumented column (EXTRA; PROPRIA is documented in
// TP_LAY), a relation to a code missing from the dictionary (XXX), a failing join
// condition, and many-to-many relations: one that works, one whose second condition fails
// and one through a table missing from the dictionary (ZZZ). CLX shares CLI's table.
QStringList fixture()
{
    QStringList c{
        "CREATE TABLE OX_ARQ (CODTAB VARCHAR(4) NOT NULL, PATH VARCHAR(254))",
        "CREATE TABLE OX_LAY (CODTAB VARCHAR(4) NOT NULL, SEQUEN INTEGER, NOMCPO VARCHAR(30), EXPRES VARCHAR(254))",
        "CREATE TABLE TP_LAY (CODTAB VARCHAR(4) NOT NULL, NOMCPO VARCHAR(30))",
        "CREATE TABLE OX_SQL (NUMSEQ INTEGER NOT NULL, CODORI VARCHAR(4), CODDES VARCHAR(4), REL_ON VARCHAR(2000), "
        "RELNXN VARCHAR(4), RELON_DES VARCHAR(2000))",
        "CREATE TABLE DG_CLIENTE (CODCLI INTEGER, NOME VARCHAR(40), EXTRA INTEGER, PROPRIA INTEGER)",
        "CREATE TABLE DG_PEDIDO (NUMPED INTEGER, CODCLI INTEGER, VALOR NUMERIC(10,2))",
        "CREATE TABLE DG_ITEM (NUMPED INTEGER, CODPRO INTEGER)",
        "INSERT INTO OX_ARQ VALUES ('CLI', 'DG_CLIENTE')",
        "INSERT INTO OX_ARQ VALUES ('CLX', 'DG_CLIENTE')",
        "INSERT INTO OX_ARQ VALUES ('ITE', 'DG_ITEM')",
        "INSERT INTO OX_ARQ VALUES ('PED', 'DG_PEDIDO')",
        "INSERT INTO OX_ARQ VALUES ('SUM', 'DG_SUMIDA')",
        "INSERT INTO OX_LAY VALUES ('CLI', 10, 'CODCLI', 'CODCLI')",
        "INSERT INTO OX_LAY VALUES ('CLI', 20, 'NOME', 'NOME')",
        "INSERT INTO OX_LAY VALUES ('CLI', 30, 'FANTASIA', 'FANTASIA')",
        "INSERT INTO OX_LAY VALUES ('CLI', 35, 'FANTAS', 'CLI.FANTAS')",
        "INSERT INTO OX_LAY VALUES ('CLI', 38, 'NOME2', 'CLI.NOME')",
        "INSERT INTO OX_LAY VALUES ('CLI', 40, 'COMPLEXA', 'UPPER(CLI.NAOHA)')",
        "INSERT INTO TP_LAY VALUES ('CLI', 'PROPRIA')",
        "INSERT INTO OX_LAY VALUES ('CLX', 10, 'CODCLI', 'CODCLI')",
        "INSERT INTO OX_LAY VALUES ('ITE', 10, 'NUMPED', 'ITE.NUMPED')",
        "INSERT INTO OX_LAY VALUES ('ITE', 20, 'CODPRO', 'ITE.CODPRO')",
        "INSERT INTO OX_LAY VALUES ('PED', 10, 'NUMPED', 'NUMPED')",
        "INSERT INTO OX_LAY VALUES ('PED', 20, 'CODCLI', 'CODCLI')",
        "INSERT INTO OX_LAY VALUES ('PED', 30, 'VALOR', 'PED.VALOR * 2')",
        "INSERT INTO OX_LAY VALUES ('SUM', 10, 'X', 'X')",
        "INSERT INTO OX_SQL VALUES (1, 'CLI', 'PED', 'CLI.CODCLI = PED.CODCLI', NULL, NULL)",
        "INSERT INTO OX_SQL VALUES (2, 'CLI', 'CLI', 'CLI.CODCLI = CLI.CODCLI', NULL, NULL)",
        "INSERT INTO OX_SQL VALUES (3, 'CLX', 'CLI', 'CLX.CODCLI = CLI.CODCLI', NULL, NULL)",
        "INSERT INTO OX_SQL VALUES (4, 'PED', 'CLI', 'PED.CODCLI = CLI.NAOHA', NULL, NULL)",
        "INSERT INTO OX_SQL VALUES (5, 'PED', 'XXX', 'PED.CODCLI = XXX.CODCLI', NULL, NULL)",
        "INSERT INTO OX_SQL VALUES (6, 'CLI', 'ITE', 'CLI.CODCLI = PED.CODCLI', 'PED', 'PED.NUMPED = ITE.NUMPED')",
        "INSERT INTO OX_SQL VALUES (7, 'CLI', 'ITE', 'CLI.CODCLI = PED.CODCLI', 'PED', 'PED.NUMPED = ITE.NAOHA')",
        "INSERT INTO OX_SQL VALUES (8, 'CLI', 'ITE', 'CLI.CODCLI = ZZZ.CODCLI', 'ZZZ', 'ZZZ.NUMPED = ITE.NUMPED')",
    };
    return c;
}

struct Resultado {
    QStringList Linhas;
    TDiagnostico::Fim Fim = TDiagnostico::Fim::Concluido;
    int Passos = 0;
};

Resultado roda(ombrix::test::Rascunho &r, Server s, const TDiagnostico::Opcoes &o, int cancelaNoPasso = 0)
{
    Resultado res;
    TDiagnostico d(r.Db, r.Prefixo, ombrix::test::dialectCode(s));
    res.Fim = d.Executa(
        o, [&](const QString &l) { res.Linhas << l; }, [&] { ++res.Passos; },
        [&] { return cancelaNoPasso > 0 && res.Passos >= cancelaNoPasso; });
    return res;
}

} // namespace

class TstDiagnostico : public QObject
{
    Q_OBJECT

private slots:
    void relatorio_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }

    void relatorio()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("diag"));
        QVERIFY2(r.Aberto(), qPrintable(r.Erro));
        QVERIFY2(r.Roda(fixture()), qPrintable(r.Erro));
        // Field names come as the server folds unquoted names.
        const QString extra = s == Server::PostgreSQL ? QStringLiteral("extra") : QStringLiteral("EXTRA");
        const QString fim = QStringLiteral(" \r\n");

        try {
            TDiagnostico d(r.Db, r.Prefixo, ombrix::test::dialectCode(s));
            QCOMPARE(d.Total({}), 5);
            QCOMPARE(d.Total({QStringLiteral(" DG_PEDIDO "), false}), 1);

            // Every planted fault, once, and nothing else.
            Resultado todas = roda(r, s, {});
            QCOMPARE(todas.Fim, TDiagnostico::Fim::Concluido);
            QCOMPARE(todas.Passos, 5);
            QCOMPARE(todas.Linhas.size(), 8);
            QCOMPARE(todas.Linhas.mid(0, 7),
                     (QStringList{"Coluna FANTASIA da tabela DG_CLIENTE não existe." + fim,
                                  "Coluna FANTAS da tabela DG_CLIENTE não existe." + fim,
                                  "Coluna " + extra + " da tabela DG_CLIENTE não está documentada." + fim,
                                  fim + "Relacao entre DG_CLIENTE e DG_ITEM não funciona: " + fim + "CLI.CODCLI = PED.CODCLI" + fim,
                                  "Tabela ZZZ não encontrada na relacao com DG_CLIENTE" + fim,
                                  fim + "Relacao entre DG_PEDIDO e DG_CLIENTE não funciona: " + fim +
                                      "PED.CODCLI = CLI.NAOHA" + fim,
                                  "Tabela XXX não encontrada na relacao com DG_PEDIDO" + fim}));
            // The missing table comes last: on PostgreSQL the failures before it did not
            // spoil the tests after them.
            const QString ausente = todas.Linhas.at(7);
            QVERIFY2(ausente.startsWith(QStringLiteral("Tabela DG_SUMIDA não encontrada. (Mensagem Original:")), qPrintable(ausente));
            QVERIFY(ausente.endsWith(QStringLiteral(")") + fim));
            QVERIFY2(ausente.contains(QStringLiteral("DG_SUMIDA"), Qt::CaseInsensitive) && ausente.size() > 60, qPrintable(ausente));

            // Checar Expressões: the expression with a function is tested too, in its place;
            // the expressions that work through the table's code stay quiet.
            Resultado checa = roda(r, s, {QString(), true});
            QCOMPARE(checa.Linhas.size(), 9);
            QCOMPARE(checa.Linhas.at(2), "Coluna COMPLEXA da tabela DG_CLIENTE não existe." + fim);
            QCOMPARE(checa.Linhas.mid(0, 2), todas.Linhas.mid(0, 2));
            QCOMPARE(checa.Linhas.mid(3), todas.Linhas.mid(2));

            // One physical table: only the definitions on it.
            QCOMPARE(roda(r, s, {QStringLiteral("DG_PEDIDO"), false}).Linhas, todas.Linhas.mid(5, 2));
            const Resultado nenhuma = roda(r, s, {QStringLiteral("NENHUMA"), false});
            QVERIFY(nenhuma.Linhas.isEmpty());
            QCOMPARE(nenhuma.Passos, 0);

            // Cancelled during the first table: it stops at once, nothing more reported.
            const Resultado cancelada = roda(r, s, {}, 1);
            QCOMPARE(cancelada.Fim, TDiagnostico::Fim::Cancelado);
            QVERIFY(cancelada.Linhas.isEmpty());
            QCOMPARE(cancelada.Passos, 1);
        } catch (const ombrix::Erro &e) {
            QFAIL(qPrintable(e.mensagem()));
        }
        // The run left the connection usable and outside any transaction.
        QVERIFY(r.Roda({QStringLiteral("INSERT INTO OX_ARQ VALUES ('NOV', 'DG_PEDIDO')")}));
        QCOMPARE(TDiagnostico(r.Db, r.Prefixo, ombrix::test::dialectCode(s)).Total({}), 6);
    }

    // A dictionary query that fails ends the run with the server's error.
    void dicionarioAusente()
    {
        OMBRIX_SERVER_OR_SKIP(Server::PostgreSQL);
        ombrix::test::Rascunho r(Server::PostgreSQL, QStringLiteral("diagv"));
        QVERIFY2(r.Aberto(), qPrintable(r.Erro));
        TDiagnostico d(r.Db, r.Prefixo, TCodigoDialeto::PostgreSQL);
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, d.Executa({}, [](const QString &) {}));
    }

    void sqlRelacao_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("destinoPath");
        QTest::addColumn<QString>("codori");
        QTest::addColumn<QString>("coddes");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("tabelas diferentes") << "T1" << "T2" << "A" << "B" << "SELECT 1 FROM T1 A, T2 B WHERE 1=2 and X";
        QTest::newRow("mesma tabela, dois códigos") << "T1" << "T1" << "A" << "B" << "SELECT 1 FROM T1 A, T1 B WHERE 1=2 and X";
        QTest::newRow("mesma tabela e código") << "T1" << "T1" << "A" << "A" << "SELECT 1 FROM T1 A WHERE 1=2 and X";
    }
    void sqlRelacao()
    {
        QFETCH(QString, path);
        QFETCH(QString, destinoPath);
        QFETCH(QString, codori);
        QFETCH(QString, coddes);
        QFETCH(QString, esperado);
        const QString destino = coddes != codori ? coddes : codori;
        QCOMPARE(TDiagnostico::SqlRelacao(path, codori, destinoPath, destino, codori, coddes, QStringLiteral("X")), esperado);
        QCOMPARE(TDiagnostico::SqlExpressao(QStringLiteral(" A.NOME "), QStringLiteral("T1 "), QStringLiteral("A ")),
                 QStringLiteral("SELECT A.NOME FROM  T1 A WHERE 1 = 2"));
        // A many-to-many relation reaches its destination through the intermediate table.
        QCOMPARE(TDiagnostico::SqlRelacao(QStringLiteral("T1"), QStringLiteral("A"), QStringLiteral("T2"), QStringLiteral("B"),
                                          QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("X"),
                                          {QStringLiteral("T3"), QStringLiteral("C"), QStringLiteral("Y")}),
                 QStringLiteral("SELECT 1 FROM T1 A, T2 B, T3 C WHERE 1=2 and (X) and (Y)"));
    }

    void expressaoSimples_data()
    {
        QTest::addColumn<QString>("expressao");
        QTest::addColumn<bool>("simples");
        QTest::newRow("coluna") << " NOME " << true;
        QTest::newRow("coluna pelo código da tabela") << "CLI.FANTAS" << true;
        QTest::newRow("código em minúsculas") << "cli.fantas" << true;
        QTest::newRow("coluna de outra tabela") << "FIL.CODFIL" << false;
        QTest::newRow("função") << "UPPER(CLI.NOME)" << false;
        QTest::newRow("conta") << "CLI.A * CLI.B" << false;
        QTest::newRow("concatenação") << "A || B" << false;
        QTest::newRow("parâmetro") << ":DATA" << false;
        QTest::newRow("vírgula") << "COALESCE(A,B)" << false;
    }
    void expressaoSimples()
    {
        QFETCH(QString, expressao);
        QFETCH(bool, simples);
        QCOMPARE(TDiagnostico::ExpressaoSimples(expressao, QStringLiteral("CLI")), simples);
    }

    // The untouched sample dictionary holds against its database: no finding, whether or
    // not every expression is tested. The diagnosis only reads, so the shared sample serves.
    void amostraSemAchados_data() { relatorio_data(); }
    void amostraSemAchados()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        QString erro;
        QSqlDatabase db = ombrix::test::openServer(s, QStringLiteral("t_diag_amostra"), &erro);
        QVERIFY2(db.isOpen(), qPrintable(erro));
        const QString prefixo = s == Server::Firebird ? QString() : QStringLiteral("ombrix.");
        for (bool checa : {false, true}) {
            QStringList linhas;
            try {
                TDiagnostico d(db, prefixo, ombrix::test::dialectCode(s));
                QCOMPARE(d.Executa({QString(), checa}, [&](const QString &l) { linhas << l; }), TDiagnostico::Fim::Concluido);
            } catch (const ombrix::Erro &e) {
                QFAIL(qPrintable(e.mensagem()));
            }
            QVERIFY2(linhas.isEmpty(), qPrintable(linhas.join(QString())));
        }
    }

    // The window asks for the table before anything reaches the database.
    void informeATabela()
    {
        ombrix::TestResponder resp;
        TSessaoFerramenta sessao(QStringLiteral("t_diag_janela"));
        TfrmDiaRelacionamento w(sessao);
        QVERIFY(!w.edTab->isEnabled());
        w.chTab->click();
        QVERIFY(w.edTab->isEnabled());
        w.brInicia->click();
        QCOMPARE(resp.messages.size(), 1);
        QCOMPARE(resp.messages.first().text, QStringLiteral("Informe a tabela"));
        QCOMPARE(resp.messages.first().title, QStringLiteral("Aviso"));
    }
};

QTEST_MAIN(TstDiagnostico)
#include "tst_diagnostico.moc"
