// Quiros -> Tarnel of a dictionary holding MET, a table whose columns the installation keeps
// only in TP_LAY, on each server, between scratch copies of the sample dictionary. TP_LAY
// stays the installation's own: onto a database without MET's layout the import ends naming
// MET as left without columns (not a plain success); onto one with it, MET keeps its
// columns. Either way every exported table's rows arrive as they are.
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvumetadados.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;

namespace {
// Reads every row of the scratch dictionary's table named by its prefix plus tabela; callers pass
// onde as a whole clause with a leading space, such as " WHERE CODTAB = 'MET'".
QStringList linhas(ombrix::test::Rascunho &r, const char *tabela, const QString &onde = {})
{
    return ombrix::test::todasAsLinhas(r.Db, r.Prefixo + QLatin1String(tabela), onde);
}

// Wraps the SELECT of NOMCPO as a derived table aliased X, so the row reader lists only MET's
// column names from the given layout table.
QStringList colunasDeMet(ombrix::test::Rascunho &r, const char *tabela)
{
    return ombrix::test::todasAsLinhas(
        r.Db, QStringLiteral("(SELECT NOMCPO FROM %1%2 WHERE CODTAB = 'MET') X").arg(r.Prefixo, QLatin1String(tabela)));
}
} // namespace

class TstSemColunas : public QObject
{
    Q_OBJECT
private slots:
    void importa_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void importa()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        const TCodigoDialeto d = ombrix::test::dialectCode(s);
        // Both scratch copies are loaded with the sample dictionary: origem is exported, destino
        // is imported into.
        ombrix::test::Rascunho origem(s, QStringLiteral("semcol_o"));
        QVERIFY2(origem.Aberto() && origem.CarregaDicionario(), qPrintable(origem.Erro));
        ombrix::test::Rascunho destino(s, QStringLiteral("semcol_d"));
        QVERIFY2(destino.Aberto() && destino.CarregaDicionario(), qPrintable(destino.Erro));
        // The fixture: MET has no row in OX_LAY, its columns are in TP_LAY only.
        QCOMPARE(colunasDeMet(origem, "OX_LAY"), QStringList());
        // The fixture holds: MET has columns in TP_LAY, though none in OX_LAY.
        QVERIFY(!colunasDeMet(origem, "TP_LAY").isEmpty());
        // Every table row of the source gets EXPQUO = 'T' before the export, because the checks
        // below expect all tables' rows to arrive in the target.
        QVERIFY2(origem.Roda({QStringLiteral("UPDATE %1OX_ARQ SET EXPQUO = 'T'").arg(origem.Prefixo)}), qPrintable(origem.Erro));
        QTemporaryDir pasta;
        QString erro;
        QVERIFY2(ExportaMetadados(origem.Db, origem.Prefixo, pasta.path(), &erro), qPrintable(erro));

        // The target keeps no layout for MET.
        const QStringList layoutMet = linhas(destino, "TP_LAY", QStringLiteral(" WHERE CODTAB = 'MET'"));
        QVERIFY(!layoutMet.isEmpty());
        QVERIFY2(destino.Roda({QStringLiteral("DELETE FROM %1TP_LAY WHERE CODTAB = 'MET'").arg(destino.Prefixo)}),
                 qPrintable(destino.Erro));
        // Answers true to every text the import hands to it.
        const auto aceita = [](const QString &) { return true; };
        auto r = ImportaMetadados(destino.Db, d, destino.Prefixo, pasta.path(), {}, aceita);
        QVERIFY2(r.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(r.Mensagem));
        // The table left without columns is named with its description, and the same name reaches
        // the message and the dictionary's pending list.
        QCOMPARE(r.TabelasSemColunas, QStringList{QStringLiteral("Tabela MET - Metas de Venda")});
        QVERIFY2(!r.Mensagem.startsWith(QStringLiteral("Metadados importado com sucesso!")), qPrintable(r.Mensagem));
        QVERIFY2(r.Mensagem.startsWith(QStringLiteral("Metadados importado, mas as tabelas abaixo ficaram sem nenhuma coluna")) &&
                     r.Mensagem.contains(QStringLiteral("\r\nTabela MET - Metas de Venda\r\n")),
                 qPrintable(r.Mensagem));
        QCOMPARE(PendenciasDicionario(destino.Db, destino.Prefixo),
                 QStringList{QStringLiteral("OX_ARQ: Tabela MET - Metas de Venda sem nenhuma coluna")});
        // OX_LAY matches the source too, since the source has no MET rows there.
        for (const char *t : {"OX_ARQ", "OX_SQL", "OX_GRU", "OX_DOM", "OX_LAY"})
            QCOMPARE(linhas(destino, t), linhas(origem, t));
        // The target's TP_LAY equals the source's minus MET: the import never wrote the
        // installation's TP_LAY.
        QCOMPARE(linhas(destino, "TP_LAY"), linhas(origem, "TP_LAY", QStringLiteral(" WHERE CODTAB <> 'MET'")));

        // The layout back in place: MET keeps its columns, rebuilt from it.
        {
            // MET's layout is copied row by row from the source; the INSERT lists the 13 columns
            // in the SELECT's order, so index i binds the same column.
            QSqlQuery le(origem.Db), grava(destino.Db);
            QVERIFY(le.exec(QStringLiteral("SELECT CODTAB, CODGRU, SEQUEN, NOMUSU, TAMCPO, NOMCPO, TIPCPO, NUMDEC, TIPFIL, OMBRIX, "
                                           "TIPDAD, PODNUL, DESCPO FROM %1TP_LAY WHERE CODTAB = 'MET'")
                                .arg(origem.Prefixo)));
            QVERIFY(grava.prepare(QStringLiteral("INSERT INTO %1TP_LAY (CODTAB, CODGRU, SEQUEN, NOMUSU, TAMCPO, NOMCPO, TIPCPO, "
                                                 "NUMDEC, TIPFIL, OMBRIX, TIPDAD, PODNUL, DESCPO) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
                                      .arg(destino.Prefixo)));
            while (le.next()) {
                for (int i = 0; i < 13; ++i)
                    grava.bindValue(i, le.value(i));
                QVERIFY2(grava.exec(), qPrintable(grava.lastError().text()));
            }
        }
        QCOMPARE(linhas(destino, "TP_LAY", QStringLiteral(" WHERE CODTAB = 'MET'")), layoutMet);
        // A second import from the same folder runs into the target that already holds the first
        // import's rows.
        r = ImportaMetadados(destino.Db, d, destino.Prefixo, pasta.path(), {}, aceita);
        QVERIFY2(r.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(r.Mensagem));
        QVERIFY2(r.Mensagem.startsWith(QStringLiteral("Metadados importado com sucesso!")), qPrintable(r.Mensagem));
        QCOMPARE(r.TabelasSemColunas, QStringList());
        QCOMPARE(PendenciasDicionario(destino.Db, destino.Prefixo), QStringList());
        // MET's OX_LAY columns are rebuilt from TP_LAY: the same names, three of them in the
        // sample.
        QCOMPARE(colunasDeMet(destino, "OX_LAY"), colunasDeMet(destino, "TP_LAY"));
        QCOMPARE(colunasDeMet(destino, "OX_LAY").size(), 3);
        for (const char *t : {"OX_ARQ", "OX_SQL", "OX_GRU", "OX_DOM", "TP_LAY"})
            QCOMPARE(linhas(destino, t), linhas(origem, t));
        // MET is left out because the source has no OX_LAY rows for it, while the target now has
        // three.
        QCOMPARE(linhas(destino, "OX_LAY", QStringLiteral(" WHERE CODTAB <> 'MET'")),
                 linhas(origem, "OX_LAY", QStringLiteral(" WHERE CODTAB <> 'MET'")));
    }
};

QTEST_GUILESS_MAIN(TstSemColunas)
#include "tst_semcolunas.moc"
