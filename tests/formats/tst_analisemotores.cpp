// What an analysis file hands to parts outside the grid: the options of the document
// export engines, and on Oracle the percent columns' saved properties, which go to the
// statement and come back from the column registry as the file stores them.
#include "core/qvucontexto.h"
#include "core/qvumensageiro.h"
#include "core/qvupropcol.h"
#include "formats/qvuexecanalise.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_aplica.h"
#include "platform/erro.h"

#include <QTest>

// Qt Test case for export-engine options and for percent-column properties of analysis files.
class TstAnaliseMotores : public QObject
{
    Q_OBJECT
private slots:
    // Each of the first three columns is the key/value group of one export format, as read from
    // the file. The rest are the expected options.
    void opcoesDosMotores_data()
    {
        QTest::addColumn<TValoresXml>("html");
        QTest::addColumn<TValoresXml>("jpeg");
        QTest::addColumn<TValoresXml>("bmp");
        QTest::addColumn<bool>("servidor");
        QTest::addColumn<bool>("arquivoUnico");
        QTest::addColumn<int>("qualidade");
        QTest::addColumn<bool>("progressivo");
        QTest::addColumn<bool>("monocromatico");
        auto v = [](const char *n, const char *x) { return qMakePair(QString::fromLatin1(n), QString::fromLatin1(x)); };
        // With no groups the options keep their defaults: quality 100, every flag false.
        QTest::newRow("sem grupos") << TValoresXml() << TValoresXml() << TValoresXml() << false << false << 100 << false << false;
        // "S" turns a flag on and QUALITY "75" gives 75.
        QTest::newRow("do arquivo") << TValoresXml{v("SINGLEFILE", "S")} << TValoresXml{v("PROGRESSIVEENCODING", "S"), v("QUALITY", "75")}
                                    << TValoresXml{v("MONOCHROME", "S")} << false << true << 75 << true << true;
        // "N" leaves a flag off, and a quality that is no number falls back to 100.
        QTest::newRow("qualidade que não é número") << TValoresXml{v("SINGLEFILE", "N")} << TValoresXml{v("QUALITY", "alta")}
                                                    << TValoresXml{v("MONOCHROME", "N")} << false << false << 100 << false << false;
        // With servidor true the HTML output is a single file, even though SINGLEFILE says "N".
        QTest::newRow("Dravik: um arquivo sempre") << TValoresXml{v("SINGLEFILE", "N")} << TValoresXml() << TValoresXml() << true
                                                   << true << 100 << false << false;
    }
    void opcoesDosMotores()
    {
        QFETCH(TValoresXml, html);
        QFETCH(TValoresXml, jpeg);
        QFETCH(TValoresXml, bmp);
        QFETCH(bool, servidor);
        TImpressaoAnalise im;
        // Only non-empty groups are added, so the first row has no Exportacao entries at all.
        if (!html.isEmpty())
            im.Exportacao << qMakePair(QStringLiteral("HTML"), html);
        if (!jpeg.isEmpty())
            im.Exportacao << qMakePair(QStringLiteral("JPEG"), jpeg);
        if (!bmp.isEmpty())
            im.Exportacao << qMakePair(QStringLiteral("BMP"), bmp);
        const ombrix::relatorio::TOpcoesDocumento o = OpcoesDocumentoAnalise(im, servidor);
        // QTEST compares against the data column of that name for the current row.
        QTEST(o.HtmlArquivoUnico, "arquivoUnico");
        QTEST(o.QualidadeJpeg, "qualidade");
        QTEST(o.JpegProgressivo, "progressivo");
        QTEST(o.Monocromatico, "monocromatico");
    }

    // A version-1 width that is no number is reported once a run: the application before
    // the run says it, the virtual columns' turn after it does not; the next run says it
    // again.
    void larguraV1InvalidaUmaVez()
    {
        TDocumentoAnalise d;
        d.DoFormatoV1 = true;
        d.CamposV1 = QStringList{QStringLiteral("COLUNA0"), QStringLiteral("COLUNA1")};
        // COLUNA0 gets a valid width of 60, while COLUNA1 gets "larga", which is no number.
        d.LargurasV1 = QStringList{QStringLiteral("60"), QStringLiteral("larga")};
        TRegistroPropColuna registro;
        registro.Novo(QStringLiteral("COLUNA0"));
        registro.Novo(QStringLiteral("COLUNA1"));
        TMensageiroGravador mensagens;
        TContextoSessao contexto;
        contexto.Mensagens = &mensagens;
        // Each run uses a new TAplicacaoAnalise and applies twice. The error count grows by one
        // per run (1, then 2), so the once-per-run rule follows op.
        for (int execucao = 1; execucao <= 2; ++execucao) {
            TAplicacaoAnalise op;
            for (int vez = 0; vez < 2; ++vez)
                AplicaPropriedadesSalvas(d, registro, op, contexto);
            // The check against the run number shows there is exactly one error per run, not per
            // call.
            QCOMPARE(mensagens.Textos(TTipoMensagem::Erro).size(), execucao);
        }
        QCOMPARE(mensagens.Textos(TTipoMensagem::Erro).value(0), QStringLiteral("'larga' não é um valor inteiro válido"));
        // The version-1 width is taken as a sixth: 60 / 6 = 10.
        QCOMPARE(registro.Find(QStringLiteral("COLUNA0"))->PP_LARGURA, 10);
    }

    // A percent column read from the file, given to a new percent column, and written back.
    void percentuaisIdaEVolta()
    {
        TDocumentoAnalise d;
        TColunaPercentualAnalise c;
        // Flags are kept as letters in the file ("T"/"F" and "S"/"N"), and numbers as text.
        c.NomeOrigem = QStringLiteral("VALTOT");
        c.Descricao = QStringLiteral("% do total");
        c.Alinhamento = QStringLiteral("D");
        c.CorFundo = QStringLiteral("255");
        c.Negrito = QStringLiteral("T");
        c.Italico = QStringLiteral("F");
        c.Largura = QStringLiteral("9");
        c.NumDec = QStringLiteral("1");
        c.Totalizavel = QStringLiteral("N");
        c.Visivel = QStringLiteral("S");
        c.TipFil = QStringLiteral("F");
        // Gets the "_PER" table, creating it if needed, and adds the percent column to it.
        d.TabelaOuNova(QStringLiteral("_PER")).Percentuais << c;
        const QList<TPropriedadesColunaQuebra> q = PropriedadesQuebraAnalise(d);
        QCOMPARE(q.size(), 1);
        // Cor was never set, so SemCor holds. CorFundo "255" parses to 255 and clears SemCorFundo.
        QVERIFY(q[0].SemCor);
        QVERIFY(!q[0].SemCorFundo);
        QCOMPARE(q[0].CORFUNDO, 255);
        // Here the width is not divided: "9" gives 9.
        QCOMPARE(int(q[0].LARGURA), 9);

        TRegistroPropColuna r;
        // The registry holds a base column COLUNA3 for PED.VALTOT and a percent column in table
        // "_PER"; only one entry must be written back.
        TPropriedadesColuna *base = r.Novo(QStringLiteral("COLUNA3"));
        base->CODTAB = QStringLiteral("PED");
        base->NOMCPO = QStringLiteral("VALTOT");
        TPropriedadesColuna *per = r.Novo(QStringLiteral("COLUNAPER3"));
        per->NOMCPO = QStringLiteral("COLUNAPER3");
        per->CODTAB = QStringLiteral("_PER");
        AplicaPropriedadesQuebra(*per, q[0]);
        const QList<TColunaPercentualAnalise> escritas = ColunasPercentuaisAnalise(r);
        QCOMPARE(escritas.size(), 1);
        const TColunaPercentualAnalise &e = escritas[0];
        QCOMPARE(e.NomeOrigem, c.NomeOrigem);
        QCOMPARE(e.Descricao, c.Descricao);
        // Neither side sets Cor, so both are empty.
        QCOMPARE(e.Cor, c.Cor);
        QCOMPARE(e.CorFundo, c.CorFundo);
        QCOMPARE(e.Largura, c.Largura);
        QCOMPARE(e.NumDec, c.NumDec);
        QCOMPARE(e.Negrito, c.Negrito);

        // A width that is no number is the conversion error.
        d.TabelaOuNova(QStringLiteral("_PER")).Percentuais[0].Largura = QStringLiteral("largo");
        // The width "largo" makes PropriedadesQuebraAnalise throw ombrix::Erro instead of giving a
        // value.
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, PropriedadesQuebraAnalise(d));
    }
};

// Runs the tests with a full application object.
QTEST_MAIN(TstAnaliseMotores)
#include "tst_analisemotores.moc"
