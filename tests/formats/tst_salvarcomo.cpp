// The save command's dispatch by page and extension, the save dialog's filter and the
// texts around it.
#include "formats/qvusalvarcomo.h"

#include <QtTest>

// Registering the enum lets TAcaoSalvar serve as a QTest data column.
Q_DECLARE_METATYPE(TAcaoSalvar)

class TstSalvarComo : public QObject
{
    Q_OBJECT
private slots:
    // Page 8 dispatches by extension without regard to case. Extensions it does not handle, such
    // as .ABC, .QVD, .PDF or .DB, fall back to saving the format, and .SQL gives the last SQL on
    // pages 8 and 14.
    void despacho_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("extensao");
        QTest::addColumn<TAcaoSalvar>("acao");
        QTest::newRow("grade QVF") << 8 << ".QVF" << TAcaoSalvar::Formato;
        QTest::newRow("grade qvf minúsculo") << 8 << ".qvf" << TAcaoSalvar::Formato;
        QTest::newRow("grade DBF") << 8 << ".DBF" << TAcaoSalvar::Grade;
        QTest::newRow("grade DAT") << 8 << ".DAT" << TAcaoSalvar::Grade;
        QTest::newRow("grade TXT") << 8 << ".txt" << TAcaoSalvar::Grade;
        QTest::newRow("grade XLS") << 8 << ".XLS" << TAcaoSalvar::Grade;
        QTest::newRow("grade HTM") << 8 << ".HTM" << TAcaoSalvar::Grade;
        QTest::newRow("grade XML") << 8 << ".XML" << TAcaoSalvar::Grade;
        QTest::newRow("grade SQL") << 8 << ".SQL" << TAcaoSalvar::UltimaSql;
        QTest::newRow("grade desconhecida") << 8 << ".ABC" << TAcaoSalvar::Formato;
        QTest::newRow("grade pacote") << 8 << ".QVD" << TAcaoSalvar::Formato;
        QTest::newRow("grade PDF") << 8 << ".PDF" << TAcaoSalvar::Formato;
        QTest::newRow("grade Paradox") << 8 << ".DB" << TAcaoSalvar::Formato;
        QTest::newRow("executa SQL") << 14 << ".SQL" << TAcaoSalvar::UltimaSql;
        // On page 10 only the report extensions give Relatorio, so .DBF there falls back to
        // Formato.
        QTest::newRow("relatório PDF") << 10 << ".PDF" << TAcaoSalvar::Relatorio;
        QTest::newRow("relatório XLS") << 10 << ".XLS" << TAcaoSalvar::Relatorio;
        QTest::newRow("relatório DBF") << 10 << ".DBF" << TAcaoSalvar::Formato;
        // On page 12 .XLS and .JPEG have actions of their own, and any other extension falls back
        // to Formato.
        QTest::newRow("cubo XLS") << 12 << ".XLS" << TAcaoSalvar::PlanilhaCubo;
        QTest::newRow("cubo JPEG") << 12 << ".JPEG" << TAcaoSalvar::GraficoCuboJpeg;
        QTest::newRow("cubo TXT") << 12 << ".TXT" << TAcaoSalvar::Formato;
    }
    void despacho()
    {
        QFETCH(int, pagina);
        QFETCH(QString, extensao);
        QFETCH(TAcaoSalvar, acao);
        QCOMPARE(AcaoSalvarComo(pagina, extensao), acao);
    }

    // Each row gives the number of dialog entries made from the filter, with the first and the
    // last. With a package open the analysis formats are dropped (8 entries become 6), and page 14
    // offers only the last-SQL entry, or none at all with a package open.
    void filtroDialogo_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<bool>("pacote");
        QTest::addColumn<QString>("extensao");
        QTest::addColumn<int>("entradas");
        QTest::addColumn<QString>("primeira");
        QTest::addColumn<QString>("ultima");
        QTest::newRow("grade QVF") << 8 << false << "QVF" << 8 << "OMBRIX BI Formato (*.QVF)"
                                   << "Arquivo SQL (*.SQL)";
        QTest::newRow("grade pacote aberto") << 8 << true << "XLS" << 6 << "dBase IV (*.DBF)" << "Arquivo SQL (*.SQL)";
        QTest::newRow("relatório GIF") << 10 << false << "GIF" << 12 << "OMBRIX BI Formato (*.QVF)"
                                       << "Arquivo SQL (*.SQL)";
        QTest::newRow("cubo JPEG") << 12 << false << "JPEG" << 5 << "OMBRIX BI Formato (*.QVF)" << "Arquivo SQL (*.SQL)";
        QTest::newRow("execução SQL") << 14 << false << "SQL" << 1 << "Última SQL (*.SQL)" << "Última SQL (*.SQL)";
        QTest::newRow("execução pacote aberto") << 14 << true << "SQL" << 0 << "" << "";
    }
    void filtroDialogo()
    {
        QFETCH(int, pagina);
        QFETCH(bool, pacote);
        QFETCH(QString, extensao);
        // FiltroSalvarFormato returns name|pattern pairs joined by "|", and EntradasFiltroDialogo
        // turns each pair into one "name (pattern)" entry.
        const QString filtro = FiltroSalvarFormato(pagina, QStringLiteral("Última SQL"), extensao, pacote);
        const QStringList e = EntradasFiltroDialogo(filtro);
        QTEST(int(e.size()), "entradas");
        QTEST(e.value(0), "primeira");
        // Calling last() on an empty list is undefined, so the empty case is compared as an empty
        // string.
        QTEST(e.isEmpty() ? QString() : e.last(), "ultima");
    }

    void filtroPagina_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<bool>("pacote");
        QTest::addColumn<QString>("filtro");
        // The analysis part ends with "|" so that it can be put directly in front of a page's own
        // list.
        const QString analise = QStringLiteral("OMBRIX BI Formato|*.QVF|OMBRIX Selvane|*.QVD|");
        const QString grade = QStringLiteral("dBase IV|*.DBF|Texto|*.TXT|Excel|*.XLS|XML|*.XML|Pagina Web|*.HTM|"
                                             "Arquivo SQL|*.SQL");
        const QString relatorio = QStringLiteral(
            "Excel|*.XLS|Windows Bitmap|*.BMP|JPEG|*.JPEG|Pagina Web|*.HTM|Rich Text|*.RTF|Acrobat|*.PDF|"
            "Gif Image File|*.GIF|Enhanced MetaFile|*.EMF|Windows Metafile|*.WMF|Arquivo SQL|*.SQL");
        const QString cubo = QStringLiteral("Excel|*.XLS|Imagem JPEG|*.JPEG|Arquivo SQL|*.SQL");
        QTest::newRow("grade") << 8 << false << analise + grade;
        QTest::newRow("grade pacote") << 8 << true << grade;
        QTest::newRow("relatório") << 10 << false << analise + relatorio;
        QTest::newRow("cubo") << 12 << false << analise + cubo;
        QTest::newRow("cubo pacote") << 12 << true << cubo;
        // On other pages the given name becomes the only entry, with the *.QVF pattern, and with a
        // package open there is no filter at all.
        QTest::newRow("outra") << 2 << false << QStringLiteral("Consulta|*.QVF");
        QTest::newRow("outra pacote") << 2 << true << QString();
    }
    void filtroPagina()
    {
        QFETCH(int, pagina);
        QFETCH(bool, pacote);
        QTEST(FiltroSalvarFormato(pagina, QStringLiteral("Consulta"), QStringLiteral("QVF"), pacote), "filtro");
    }

    void planilhaGrande()
    {
        // The question about a large spreadsheet starts at a count of 65540 and not at 65539.
        QVERIFY(!PerguntaPlanilhaGrande(65539));
        QVERIFY(PerguntaPlanilhaGrande(65540));
        QVERIFY(TextoPlanilhaGrande().startsWith(QStringLiteral("O Excel não suporta")));
    }

    void arquivoGerado_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("texto");
        QTest::newRow("formato") << "/tmp/a.QVF" << "Arquivo Gerado: /tmp/a.QVF";
        QTest::newRow("pdf") << "/tmp/a.PDF" << "Arquivo Gerado: /tmp/a.PDF";
        for (const char *e : {"BMP", "HTM", "JPEG", "GIF", "EMF", "WMF"})
            QTest::newRow(e) << QStringLiteral("/tmp/r.%1").arg(QLatin1String(e))
                             << QStringLiteral("Arquivo Gerado: /tmp/r????.%1").arg(QLatin1String(e));
    }
    void arquivoGerado()
    {
        QFETCH(QString, caminho);
        QFETCH(QString, texto);
        QCOMPARE(TextoArquivoGerado(caminho), texto);
    }
};

QTEST_GUILESS_MAIN(TstSalvarComo)
#include "tst_salvarcomo.moc"
