// The customer-service export on the three servers: messages with and without the key
// columns, a caption with an apostrophe and a NULL value, the refusals, the rollback; and
// the statement text of the servers that are checked as text.
#include "core/qvucontexto.h"
#include "output/qvuexpsac.h"
#include "tests/common/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using ombrix::test::Server;
Q_DECLARE_METATYPE(ombrix::test::Server)

namespace {
const QString Origem =
    QStringLiteral("SELECT FIL AS COLUNA1, COD AS COLUNA2, NOME AS COLUNA3 FROM TST_SAC_ORIGEM ORDER BY COD");
const QStringList Campos{QStringLiteral("COLUNA1"), QStringLiteral("COLUNA2"), QStringLiteral("COLUNA3")};
const QStringList Titulos{QStringLiteral("Filial"), QStringLiteral("Código"), QStringLiteral("Nome d'Ana")};

bool executa(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    return true;
}

// The rows of OY_SAC as "filcli|codcli|titulo|desmsg", NULL as "<null>", ordered by the message.
QStringList linhasSAC(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT FILCLI, CODCLI, TITULO, DESMSG FROM OY_SAC"));
    QStringList l;
    while (q.next()) {
        QStringList c;
        for (int i = 0; i < 4; ++i)
            c << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        l << c.join(QLatin1Char('|'));
    }
    l.sort();
    return l;
}
} // namespace

class TstExpSac : public QObject
{
    Q_OBJECT

    void servidores()
    {
        QTest::addColumn<Server>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << s;
    }
    bool prepara(QSqlDatabase &db)
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("DROP TABLE TST_SAC_ORIGEM"));
        return executa(db, QStringLiteral("CREATE TABLE TST_SAC_ORIGEM (FIL VARCHAR(10), COD INTEGER, NOME VARCHAR(40))")) &&
               executa(db, QStringLiteral("INSERT INTO TST_SAC_ORIGEM VALUES ('01', 7, 'Ana')")) &&
               executa(db, QStringLiteral("INSERT INTO TST_SAC_ORIGEM VALUES ('02', 8, NULL)")) &&
               executa(db, QStringLiteral("DELETE FROM OY_SAC"));
    }

private slots:
    // No keys: message and subject only; three columns give three lines; the apostrophe
    // of a caption and a NULL value do not break the message. Two keys: branch and code
    // from the chosen columns, in the order of choice.
    void exporta_data()
    {
        QTest::addColumn<Server>("servidor");
        QTest::addColumn<int>("primeiro");  // the first exported column
        QTest::addColumn<QStringList>("chaves");
        QTest::addColumn<QStringList>("esperado");
        for (Server s : ombrix::test::allServers()) {
            const QString n = ombrix::test::serverName(s);
            QTest::newRow(qPrintable(n + " sem chaves"))
                << s << 0 << QStringList{}
                << QStringList{"<null>|<null>|Relatório d'O teste|Filial -> 01\r\nCódigo -> 7\r\nNome d'Ana -> Ana",
                               "<null>|<null>|Relatório d'O teste|Filial -> 02\r\nCódigo -> 8\r\nNome d'Ana -> "};
            QTest::newRow(qPrintable(n + " duas chaves"))
                << s << 1 << QStringList{"COLUNA2", "COLUNA1"}
                << QStringList{"7|01|Relatório d'O teste|Código -> 7\r\nNome d'Ana -> Ana",
                               "8|02|Relatório d'O teste|Código -> 8\r\nNome d'Ana -> "};
        }
    }
    void exporta()
    {
        QFETCH(Server, servidor);
        QFETCH(int, primeiro);
        QFETCH(QStringList, chaves);
        QFETCH(QStringList, esperado);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("sac_") + ombrix::test::serverName(servidor));
        QVERIFY(prepara(db));
        TMensageiroGravador m;
        TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        ctx.Mensagens = &m;
        QString titulo = QStringLiteral("Relatório d'O teste");
        QVERIFY(ExporteRelatorioSAC(db, ctx, Origem, Campos.mid(primeiro), Titulos.mid(primeiro), chaves, titulo));
        QCOMPARE(m.Textos(TTipoMensagem::Informacao), QStringList{QStringLiteral("Exportação concluída com êxito!")});
        QCOMPARE(linhasSAC(db), esperado);
        // The sample database is shared with the other tests: leave OY_SAC empty.
        executa(db, QStringLiteral("DELETE FROM OY_SAC"));
        executa(db, QStringLiteral("DROP TABLE TST_SAC_ORIGEM"));
    }

    void recusas_data() { servidores(); }
    // One key, a missing subject, a statement the server refuses (rolled back, said so),
    // a name that is not a column name.
    void recusas()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("sac_recusas_") + ombrix::test::serverName(servidor));
        QVERIFY(prepara(db));
        TMensageiroGravador m;
        TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        ctx.Mensagens = &m;
        QString titulo = QStringLiteral("Vendas");
        QVERIFY(!ExporteRelatorioSAC(db, ctx, Origem, Campos, Titulos, {QStringLiteral("COLUNA1")}, titulo));
        QCOMPARE(m.Textos(TTipoMensagem::Aviso), QStringList{QStringLiteral("É necessário informar 2 chaves para o cliente")});
        QString branco = QStringLiteral("  ");
        QVERIFY(!ExporteRelatorioSAC(db, ctx, Origem, Campos, Titulos, {}, branco));
        QVERIFY(!ExporteRelatorioSAC(db, ctx, QStringLiteral(" "), Campos, Titulos, {}, titulo));
        QVERIFY(!ExporteRelatorioSAC(db, ctx, Origem, {}, {}, {}, titulo));
        QCOMPARE(m.Registros.size(), 1);

        QVERIFY(!ExporteRelatorioSAC(db, ctx, QStringLiteral("SELECT X AS COLUNA1 FROM TST_SAC_NAO_EXISTE"),
                                     {QStringLiteral("COLUNA1")}, {QStringLiteral("A")}, {}, titulo));
        QCOMPARE(m.Registros.size(), 2);
        QCOMPARE(m.Registros.last().Tipo, TTipoMensagem::Erro);
        QVERIFY(m.Registros.last().Texto.startsWith(QStringLiteral("Falha na Gravação. Erro: ")));
        QVERIFY(!ExporteRelatorioSAC(db, ctx, Origem, {QStringLiteral("COLUNA1); DELETE FROM OY_SAC; --")},
                                     {QStringLiteral("A")}, {}, titulo));
        QCOMPARE(m.Registros.size(), 3);
        QVERIFY(linhasSAC(db).isEmpty());
        // The connection is usable after the rollback.
        QVERIFY(ExporteRelatorioSAC(db, ctx, Origem, Campos, Titulos, {}, titulo));
        QCOMPARE(linhasSAC(db).size(), 2);
        // The sample database is shared with the other tests: leave OY_SAC empty.
        executa(db, QStringLiteral("DELETE FROM OY_SAC"));
        executa(db, QStringLiteral("DROP TABLE TST_SAC_ORIGEM"));
    }

    // Oracle and SQL Server: checked as text.
    void textoDoComando_data()
    {
        QTest::addColumn<int>("dialeto");
        QTest::addColumn<QString>("sql");
        QTest::newRow("Oracle") << int(TCodigoDialeto::Oracle)
                                << "Insert into OY_SAC (filcli, codcli, desmsg, titulo)  (SELECT K1, K2, "
                                   "CAST(? AS VARCHAR2(4000)) || F1 || CAST(? AS VARCHAR2(4000)) || F2, "
                                   "CAST(? AS VARCHAR2(4000))  FROM ( SELECT 1 FROM DUAL ))";
        QTest::newRow("SQL Server") << int(TCodigoDialeto::SQLServer)
                                    << "INSERT INTO OY_SAC (filcli, codcli, desmsg, titulo) SELECT K1, K2, "
                                       "CONCAT(CAST(? AS NVARCHAR(4000)), COALESCE(CAST(F1 AS NVARCHAR(4000)), ''), "
                                       "CAST(? AS NVARCHAR(4000)), COALESCE(CAST(F2 AS NVARCHAR(4000)), '')), "
                                       "CAST(? AS NVARCHAR(4000)) FROM ( SELECT 1 FROM DUAL ) SAC_Q";
    }
    void textoDoComando()
    {
        QFETCH(int, dialeto);
        QFETCH(QString, sql);
        const TComandoSAC c = ComandoSAC(CodigoDialeto(dialeto), QStringLiteral("SELECT 1 FROM DUAL"),
                                         {QStringLiteral("F1"), QStringLiteral("F2")},
                                         {QStringLiteral("A"), QStringLiteral("B")},
                                         {QStringLiteral("K1"), QStringLiteral("K2")}, QStringLiteral("T"));
        QCOMPARE(c.Sql, sql);
        QCOMPARE(c.Valores, (QVariantList{QStringLiteral("A -> "), QStringLiteral("\r\nB -> "), QStringLiteral("T")}));
    }
};

QTEST_GUILESS_MAIN(TstExpSac)
#include "tst_expsac.moc"
