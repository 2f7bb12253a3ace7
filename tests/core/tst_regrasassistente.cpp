// The wizard's rules without a window: the ABC bands' sum, the Wizard button's texts and
// targets, and the safe path of a task's format.
#include "core/qvuregrasassistente.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstRegrasAssistente : public QObject
{
    Q_OBJECT

private slots:
    void faixas_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("c");
        QTest::addColumn<bool>("cem");
        QTest::newRow("70 20 9") << "70" << "20" << "9" << false;
        // Decimals use a comma. Three times 33,3 makes 99,9, which falls short of 100.
        QTest::newRow("terços arredondados") << "33,3" << "33,3" << "33,3" << false;
        // 33,4 + 33,3 + 33,3 makes exactly 100.
        QTest::newRow("33,4 33,3 33,3") << "33,4" << "33,3" << "33,3" << true;
        QTest::newRow("inteiros") << "80" << "15" << "5" << true;
        // Empty fields count as zero, so 100 alone is enough.
        QTest::newRow("vazio conta zero") << "100" << "" << "" << true;
        // A field that is not a number makes the sum fail.
        QTest::newRow("texto") << "cem" << "0" << "0" << false;
    }

    void faixas()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, c);
        QFETCH(bool, cem);
        QCOMPARE(FaixasSomamCem(a, b, c), cem);
    }

    void wizard_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<bool>("relatorioCubo");
        QTest::addColumn<bool>("graficoCubo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("destino");
        // Page 8 gives the same text whatever the two flags say.
        QTest::newRow("grade") << 8 << true << true << "Consulta" << 0;
        // On page 10 the report flag picks between the query's report and the cube's report.
        QTest::newRow("relatorio da consulta") << 10 << false << true << "Relatório Consulta" << 1;
        QTest::newRow("cubo") << 12 << true << false << "Cubo" << 2;
        // On page 12 the cube appears when the report flag is set, and the chart appears when only
        // the chart flag is set.
        QTest::newRow("grafico") << 12 << false << true << "Gráfico" << 3;
        QTest::newRow("relatorio do cubo") << 10 << true << false << "Relatório Cubo" << 4;
        // Any other page gives no text. DestinoWizard then gives no target, which value_or turns
        // into -1.
        QTest::newRow("outra pagina") << 14 << true << true << "" << -1;
    }

    void wizard()
    {
        QFETCH(int, pagina);
        QFETCH(bool, relatorioCubo);
        QFETCH(bool, graficoCubo);
        QFETCH(QString, texto);
        QFETCH(int, destino);
        QCOMPARE(TextoWizardPagina(pagina, relatorioCubo, graficoCubo), texto);
        // The target is read back from the text, so every text must lead to its own target.
        QCOMPARE(DestinoWizard(texto).value_or(-1), destino);
    }

    void arquivoTarefa()
    {
        QTemporaryDir d;
        const QString pasta = d.filePath(QStringLiteral("Consultas"));
        QVERIFY(QDir().mkpath(pasta + QStringLiteral("/Venda")));
        QVERIFY(QDir().mkpath(d.filePath(QStringLiteral("ConsultasOutras"))));
        // A.QVF lies inside. B.QVF lies in a sibling folder whose name only starts with Consultas.
        for (const QString &f : {pasta + QStringLiteral("/Venda/A.QVF"), d.filePath(QStringLiteral("ConsultasOutras/B.QVF"))}) {
            QFile arq(f);
            QVERIFY(arq.open(QIODevice::WriteOnly));
        }
        // A link inside the folder that leads to the file outside it.
        QVERIFY(QFile::link(d.filePath(QStringLiteral("ConsultasOutras/B.QVF")), pasta + QStringLiteral("/Venda/Elo.QVF")));
        // A file that is accepted comes back as its canonical path.
        const QString dentro = QFileInfo(pasta + QStringLiteral("/Venda/A.QVF")).canonicalFilePath();

        QCOMPARE(ArquivoTarefaSeguro(pasta + QStringLiteral("/Venda/A.QVF"), pasta), dentro);
        // Backslashes are taken as separators.
        QCOMPARE(ArquivoTarefaSeguro(QString(pasta + QStringLiteral("/Venda/A.QVF")).replace('/', '\\'), pasta), dentro);
        // A .. that stays inside the folder, and a trailing slash on the folder, are both
        // accepted.
        QCOMPARE(ArquivoTarefaSeguro(pasta + QStringLiteral("/Venda/../Venda/A.QVF"), pasta + QLatin1Char('/')), dentro);
        // Outside: up the tree, a folder that only starts with the same name, a link out,
        // the folder itself, a file that is not there.
        QVERIFY(ArquivoTarefaSeguro(pasta + QStringLiteral("/../ConsultasOutras/B.QVF"), pasta).isEmpty());
        QVERIFY(ArquivoTarefaSeguro(d.filePath(QStringLiteral("ConsultasOutras/B.QVF")), pasta).isEmpty());
        QVERIFY(ArquivoTarefaSeguro(pasta + QStringLiteral("/Venda/Elo.QVF"), pasta).isEmpty());
        QVERIFY(ArquivoTarefaSeguro(pasta + QStringLiteral("/Venda"), pasta).isEmpty());
        QVERIFY(ArquivoTarefaSeguro(pasta + QStringLiteral("/Venda/Nada.QVF"), pasta).isEmpty());
        // An empty folder accepts nothing, even a file that exists.
        QVERIFY(ArquivoTarefaSeguro(pasta + QStringLiteral("/Venda/A.QVF"), QString()).isEmpty());
    }
};

QTEST_MAIN(TstRegrasAssistente)
#include "tst_regrasassistente.moc"
