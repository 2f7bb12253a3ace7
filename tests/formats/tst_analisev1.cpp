// A version-1 analysis carried into the XML format: per record kind (81 and 85 the result
// columns, 92 and 95 to 98 the cube, 22 the rule pairs), a crafted file is read, its record
// reaches the document, and the document written and read again as version 4 still holds
// it; the column widths and positions reach the column registry.
#include "core/qvupropcol.h"
#include "formats/qvfv1.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_aplica.h"
#include "formats/qvuanalise_grava.h"
#include "platform/erro.h"

#include <QTest>

namespace {

QByteArray arquivo(const QString &Versao, const QStringList &Registros)
{
    QStringList l{QStringLiteral("00;OMBRIX;1;") + Versao, QStringLiteral("10;PED"),
                  QStringLiteral("20;PED;NUMPED"), QStringLiteral("20;PED;VALTOT")};
    l << Registros;
    l << RegistroFinalV1(l);
    return l.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

TDocumentoAnalise leia(const QByteArray &Bytes)
{
    TDocumentoAnalise d;
    QString msg;
    if (LeiaAnalise(Bytes, {}, d, &msg) != ResultadoAnalise::Ok)
        qWarning() << msg;
    return d;
}

// The cube's single view as one line: summaries, widths, open columns, open rows, formulas.
QString cubo(const TDocumentoAnalise &D)
{
    if (!D.Cubo)
        return QStringLiteral("(sem cubo)");
    QStringList r;
    for (const TVisaoAnalise &v : D.Cubo->Visoes) {
        QStringList s;
        for (const TColunaCuboAnalise &c : v.Colunas)
            s << c.Tipo + u':' + c.Nome + u';' + c.Funcao + u';' + c.SubFuncao;
        QStringList f;
        for (const TExpressaoCuboAnalise &x : v.Expressoes.value_or(QList<TExpressaoCuboAnalise>()))
            f << x.Nome + u';' + x.Expressao + u';' + x.Mascara.value_or(QStringLiteral("-"));
        r << v.Nome + QStringLiteral(" | ") + s.join(u',') + QStringLiteral(" | ") + v.LarguraColunas
                 + QStringLiteral(" | ") + v.DimColunasAberta + QStringLiteral(" | ") + v.DimLinhasAberta
                 + QStringLiteral(" | ") + f.join(u',');
    }
    return r.join(u'\n');
}

} // namespace

class TstAnaliseV1 : public QObject
{
    Q_OBJECT
private slots:
    void cuboPorRegistro_data()
    {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QStringList>("registros");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("92 sumário visível") << "1" << QStringList{"92;PED.VALTOT;0;"}
                                             << "<SEM VISAO> | SUMARIO:PED.VALTOT;0; |  |  |  | ";
        QTest::newRow("92 na versão 0") << "0" << QStringList{"92;PED.VALTOT;0;"} << "(sem cubo)";
        QTest::newRow("95 larguras") << "1" << QStringList{"95;80;120;64"} << "<SEM VISAO> |  | 80;120;64 |  |  | ";
        QTest::newRow("96 colunas abertas") << "1" << QStringList{"96;+;PED.UF"} << "<SEM VISAO> |  |  | +;PED.UF |  | ";
        QTest::newRow("97 linhas abertas") << "1" << QStringList{"97;-;"} << "<SEM VISAO> |  |  |  | -; | ";
        QTest::newRow("98 fórmula") << "1" << QStringList{"98;Metade;[Valor]/2;#,##0.00"}
                                    << "<SEM VISAO> |  |  |  |  | Metade;[Valor]/2;#,##0.00";
        QTest::newRow("98 sem máscara") << "1" << QStringList{"98;Dobro;[Valor]*2;"}
                                        << "<SEM VISAO> |  |  |  |  | Dobro;[Valor]*2;-";
        QTest::newRow("todos") << "1"
                               << QStringList{"92;PED.VALTOT;0;", "92;PED.NUMPED;2;", "95;80", "96;+;", "97;-;",
                                              "98;Metade;[Valor]/2;#,##0.00"}
                               << "<SEM VISAO> | SUMARIO:PED.VALTOT;0;,SUMARIO:PED.NUMPED;2; | 80 | +; | -; | "
                                  "Metade;[Valor]/2;#,##0.00";
    }
    // Read from version 1, and still there in the version-4 file written from it.
    void cuboPorRegistro()
    {
        QFETCH(QString, versao);
        QFETCH(QStringList, registros);
        QFETCH(QString, esperado);
        const TDocumentoAnalise d = leia(arquivo(versao, registros));
        QCOMPARE(cubo(d), esperado);
        const TDocumentoAnalise v4 = leia(EscrevaAnaliseXml(d));
        QCOMPARE(v4.Cabecalho.Versao, 4);
        QCOMPARE(cubo(v4), esperado);
        QVERIFY(!v4.DoFormatoV1);
    }

    // Records 81 and 85: each named column of the result takes its width (a sixth, halves
    // to even) and its place; a name the result lacks is passed over.
    void colunasDoResultado()
    {
        const TDocumentoAnalise d =
            leia(arquivo(QStringLiteral("1"), {"81;COLUNA1;COLUNA9;COLUNA0", "85;90;60;51"}));
        QVERIFY(d.DoFormatoV1);
        QCOMPARE(d.CamposV1, (QStringList{"COLUNA1", "COLUNA9", "COLUNA0"}));
        TRegistroPropColuna r;
        for (const char *n : {"coluna0", "coluna1", "coluna2"}) {
            TPropriedadesColuna *p = r.Novo(QString::fromLatin1(n));
            p->PP_INDCOL = 7;
        }
        TAplicacaoAnalise op;
        AplicaPropriedadesAnalise(d, r, op);
        QCOMPARE(r.Find("coluna1")->PP_LARGURA, 15);
        QCOMPARE(r.Find("coluna1")->PP_INDCOL, 0);
        QCOMPARE(r.Find("coluna0")->PP_LARGURA, 8);
        QCOMPARE(r.Find("coluna0")->PP_INDCOL, 2);
        QCOMPARE(r.Find("coluna2")->PP_LARGURA, 0);
        QCOMPARE(r.Find("coluna2")->PP_INDCOL, 7);
        // A width that is no number is the conversion error.
        const TDocumentoAnalise ruim = leia(arquivo(QStringLiteral("1"), {"81;COLUNA0", "85;largo"}));
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, AplicaPropriedadesAnalise(ruim, r, op));
    }

    // Record 22: line k gives the rules 2k+1 and 2k+2; a dropped one is logged by that number.
    void regrasNumeradas()
    {
        const TDocumentoAnalise d =
            leia(arquivo(QStringLiteral("1"), {"22;PED.NUMPED;10;255;;", "22;PED.XYZ;5;255;50;65280"}));
        QCOMPARE(d.Regras.size(), 3);
        TRegistroPropColuna r;
        TPropriedadesColuna *p = r.Novo(QStringLiteral("COLUNA0"));
        p->CODTAB = QStringLiteral("PED");
        p->NOMCPO = QStringLiteral("NUMPED");
        QStringList linhas;
        const QList<TRegraAnalise> regras = RegrasAplicaveis(d, r, [&](const QString &l) { linhas << l; });
        QCOMPARE(regras.size(), 1);
        const QString obs = QStringLiteral(" do formato nao pode ser incluida porque uma coluna não foi encontrada. Obs: "
                                           "Cada linha do formato corresponde a duas regras.");
        QCOMPARE(linhas, (QStringList{QStringLiteral("_CarregueRegras - Regra 3") + obs,
                                      QStringLiteral("_CarregueRegras - Regra 4") + obs}));
    }
};

QTEST_MAIN(TstAnaliseV1)
#include "tst_analisev1.moc"
