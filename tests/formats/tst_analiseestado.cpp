// What saved analyses take from the live screens: virtual-column expressions in their
// saved form and back, and a cube view of the cube field lists written as a VISAO that
// reads back into the same lists.
#include "core/qvupropcol.h"
#include "formats/qvuanalise_estado.h"

#include <QtTest>

// Qt Test case for the saved form of virtual-column expressions and for writing a cube view from
// cube field lists.
class TstAnaliseEstado : public QObject
{
    Q_OBJECT
    static QList<TCampoExpressao> campos()
    {
        // Each entry gives an internal column name, its qualified name and its proportion name.
        // COLUNA9 has no qualified name. EXPRES5 is also passed as a virtual name in expressao(),
        // and there it is written as EXPSAVE5 instead.
        return {{QStringLiteral("COLUNA3"), QStringLiteral("PEDI.VALOR"), QStringLiteral("PROPOR3")},
                {QStringLiteral("COLUNA12"), QStringLiteral("PEDI.QTD"), QString()},
                {QStringLiteral("COLUNA9"), QString(), QString()},
                {QStringLiteral("EXPRES5"), QStringLiteral("EXPRES5"), QString()}};
    }

private slots:
    void expressao_data()
    {
        QTest::addColumn<QString>("interna");
        QTest::addColumn<QString>("salva");
        // Internal names come padded with spaces. The saved form quotes the qualified name and
        // loses the padding, so " COLUNA3  * 2" becomes "\"PEDI.VALOR\" * 2".
        QTest::newRow("coluna") << " COLUNA3  * 2" << "\"PEDI.VALOR\" * 2";
        // A proportion name is saved as its column's qualified name with a leading '+' inside the
        // quotes.
        QTest::newRow("proporção") << " PROPOR3  + 1" << "\"+PEDI.VALOR\" + 1";
        // Both names share the "COLUNA" prefix, and each must still become its own qualified name.
        QTest::newRow("nome que começa igual") << " COLUNA12  -  COLUNA3 " << "\"PEDI.QTD\" - \"PEDI.VALOR\"";
        // EXPRES5 is in the virtual list given to ExpressaoVirtualParaGravar, so it is written
        // under its save name rather than its qualified entry.
        QTest::newRow("virtual anterior") << " EXPRES5  /  COLUNA12 " << "\"EXPSAVE5\" / \"PEDI.QTD\"";
        // With an empty qualified name the name stays as it is, and so does the expression,
        // spacing included.
        QTest::newRow("sem nome qualificado") << " COLUNA9  + 1" << " COLUNA9  + 1";
    }
    void expressao()
    {
        QFETCH(QString, interna);
        QFETCH(QString, salva);
        // The third argument lists the names that are written under their save names.
        const QString gravada = ExpressaoVirtualParaGravar(
            interna, campos(), {QStringLiteral("EXPRES5")});
        QCOMPARE(gravada, salva);
        // A new run may number the columns otherwise: the saved names find the new ones
        // (the saved virtual names are the editor's to translate).
        QString lida = ExpressaoVirtualParaAplicar(gravada, campos());
        lida.replace(QStringLiteral("\"EXPSAVE5\""), QStringLiteral(" EXPRES5 "));
        QCOMPARE(lida.simplified(), interna.simplified());
    }

    void visaoCubo()
    {
        // The view holds one column of each kind (COLUNA, LINHA, PAGINA, SUMARIO), so each field
        // list is filled once.
        TCuboAnalise cubo;
        TVisaoAnalise v;
        v.Nome = QStringLiteral("Por UF");
        TColunaCuboAnalise ano;
        ano.Nome = QStringLiteral("PEDI.ANO");
        ano.Tipo = QStringLiteral("COLUNA");
        ano.VerTotal = false;
        ano.Ordem = QStringLiteral("1");
        ano.MembrosInvisiveis = QStringList{QStringLiteral("2024")};
        TColunaCuboAnalise uf;
        uf.Nome = QStringLiteral("CLIE.UF");
        uf.Tipo = QStringLiteral("LINHA");
        uf.VerTotal = true;
        uf.Ordem = QStringLiteral("0");
        // Group "Sudeste" is hidden, has members SP and RJ, and RJ is also one of its invisible
        // members.
        uf.Grupos = QList<TGrupoCuboAnalise>{{QStringLiteral("Sudeste"), false,
                                              {QStringLiteral("SP"), QStringLiteral("RJ")},
                                              QStringList{QStringLiteral("RJ")}}};
        TColunaCuboAnalise calc;
        calc.Nome = QStringLiteral("EXPSAVE2");
        calc.Tipo = QStringLiteral("PAGINA");
        calc.Ordem = QStringLiteral("0");
        TColunaCuboAnalise soma;
        soma.Nome = QStringLiteral("PEDI.VALOR");
        soma.Tipo = QStringLiteral("SUMARIO");
        soma.Funcao = QStringLiteral("0");
        soma.SubFuncao = QStringLiteral("1");
        v.Colunas << ano << uf << calc << soma;
        v.LarguraColunas = QStringLiteral("80;64");
        v.DimColunasAberta = QStringLiteral("+;");
        v.DimLinhasAberta = QStringLiteral("-;000;");
        // A formula with no mask, which must read back as still having none.
        v.Expressoes = QList<TExpressaoCuboAnalise>{{QStringLiteral("Margem"), QStringLiteral("[1]/2"), std::nullopt}};
        cubo.Visoes << v;

        TListaCamposCubo l;
        QStringList sumarios;
        // Fills l from the cube and collects the summaries apart; those go back in through the
        // layout below.
        PreenchaListaCamposCubo(cubo, l, sumarios);
        // The layout carries what l does not hold. The formula is given as a
        // "Nome;Expressao;Mascara" text, with the mask part left empty.
        TLayoutVisaoCubo layout{v.Nome, v.LarguraColunas, v.DimColunasAberta, v.DimLinhasAberta, sumarios,
                                {QStringLiteral("Margem;[1]/2;")}};
        // 0 picks the first view of the lists.
        const TVisaoAnalise escrita = VisaoDaListaCamposCubo(l, 0, layout);
        QCOMPARE(escrita.Nome, v.Nome);
        QCOMPARE(escrita.Colunas.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const TColunaCuboAnalise &a = v.Colunas[i], &b = escrita.Colunas[i];
            QCOMPARE(b.Nome, a.Nome);
            QCOMPARE(b.Tipo, a.Tipo);
            QCOMPARE(b.VerTotal, a.VerTotal);
            QCOMPARE(b.Funcao, a.Funcao);
            QCOMPARE(b.SubFuncao, a.SubFuncao);
            QCOMPARE(b.MembrosInvisiveis, a.MembrosInvisiveis);
            QCOMPARE(b.MembrosVisiveis, a.MembrosVisiveis);
            QCOMPARE(b.Grupos.has_value(), a.Grupos.has_value());
            // Ordem is compared for every kind except SUMARIO.
            if (a.Tipo != QLatin1String("SUMARIO"))
                QCOMPARE(b.Ordem, a.Ordem);
        }
        const TGrupoCuboAnalise &g = escrita.Colunas[1].Grupos->first();
        QCOMPARE(g.Nome, QStringLiteral("Sudeste"));
        QVERIFY(!g.Visivel);
        QCOMPARE(g.Membros, (QStringList{QStringLiteral("SP"), QStringLiteral("RJ")}));
        QCOMPARE(g.MembrosInvisiveis, QStringList{QStringLiteral("RJ")});
        QCOMPARE(escrita.LarguraColunas, v.LarguraColunas);
        QCOMPARE(escrita.DimLinhasAberta, v.DimLinhasAberta);
        QCOMPARE(escrita.Expressoes->size(), 1);
        // The empty mask part of "Margem;[1]/2;" gives no mask, as in the original nullopt.
        QVERIFY(!escrita.Expressoes->first().Mascara);
        // a live virtual dimension is written under its save name
        TListaCamposCubo viva;
        // A fresh list holding only a lower-case virtual name "expres4" as a page field. The check
        // expects "EXPSAVE4", and with an empty layout there are no formulas at all.
        viva.CrieListasVisao(0);
        viva.Paginas[0] << QStringLiteral("expres4");
        QCOMPARE(VisaoDaListaCamposCubo(viva, 0, {}).Colunas.first().Nome, QStringLiteral("EXPSAVE4"));
        QVERIFY(!VisaoDaListaCamposCubo(viva, 0, {}).Expressoes);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstAnaliseEstado)
#include "tst_analiseestado.moc"
