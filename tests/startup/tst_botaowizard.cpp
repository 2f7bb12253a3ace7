// The "Wizard" button of a saved analysis opened to run, on PostgreSQL, pressed as a user
// presses it: the analysis runs and the main form goes on to the page the analysis names
// (its WIZARD setting): the result grid, or the grid's listing in the preview (after the
// print options, answered "Visualiza"). The jump to the cube of an analysis that saved
// none stops at the cube's own message, on the grid.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "output/qvfimpr.h"
#include "platform/interaction.h"
#include "tests/common/componentes.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using ombrix::test::Server;

class TstBotaoWizard : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home, m_dados;

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void salto_data()
    {
        QTest::addColumn<QString>("alvo");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<bool>("opcoes");    // the print options are shown on the way
        QTest::addColumn<QString>("mensagem"); // the last message, when the jump stops
        QTest::newRow("Consulta") << QStringLiteral("Consulta") << int(TIdPagina::pgGrid) << false << QString();
        QTest::newRow("Relatório Consulta") << QStringLiteral("Relatório Consulta") << int(TIdPagina::pgPreview) << true
                                            << QString();
        QTest::newRow("Cubo sem cubo salvo") << QStringLiteral("Cubo") << int(TIdPagina::pgGrid) << false
                                            << QStringLiteral("Não foi possível apresentar o cubo");
    }

    void salto()
    {
        QFETCH(QString, alvo);
        QFETCH(int, pagina);
        QFETCH(bool, opcoes);
        QFETCH(QString, mensagem);
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);

        // The sample analysis with that target (the file's encoding is Latin-1).
        QFile origem(ombrix::test::analiseExemplo());
        QVERIFY(origem.open(QIODevice::ReadOnly));
        QByteArray texto = origem.readAll();
        QVERIFY(texto.contains("<WIZARD/>"));
        texto.replace("<WIZARD/>", "<WIZARD>" + alvo.toLatin1() + "</WIZARD>");
        const QString caminho = m_dados.filePath(QStringLiteral("Com salto.QVF"));
        QFile copia(caminho);
        QVERIFY(copia.open(QIODevice::WriteOnly));
        copia.write(texto);
        copia.close();

        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        ombrix::test::abreDaBiblioteca(form, resposta, caminho);
        if (QTest::currentTestFailed())
            return;
        auto *wizard = ombrix::test::componente<QToolButton>(form, "bt_Wizard");
        QVERIFY(wizard->isEnabled());

        // The run without a filter is confirmed; the print options, when the jump shows
        // them, are answered "Visualiza".
        resposta.messageAnswers << QMessageBox::Yes;
        bool viuOpcoes = false;
        QTimer modal;
        connect(&modal, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<TfrmImpressao *>(QApplication::activeModalWidget());
            if (!d)
                return;
            viuOpcoes = true;
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnVisualiza")), Qt::LeftButton);
        });
        modal.start(20);
        const qsizetype antes = resposta.messages.size();
        QVERIFY(ombrix::test::clique(wizard));
        modal.stop();

        QVERIFY2(int(form.PaginaAtual()) == pagina, qPrintable(ombrix::test::ultimaMensagem(resposta)));
        QCOMPARE(viuOpcoes, opcoes);
        QVERIFY(!form.Assistente.SaltoWizard);
        if (mensagem.isEmpty())
            QCOMPARE(resposta.messages.size(), antes + 1); // the filter question only
        else
            QVERIFY2(ombrix::test::ultimaMensagem(resposta).startsWith(mensagem),
                     qPrintable(ombrix::test::ultimaMensagem(resposta)));
    }
};

QTEST_MAIN(TstBotaoWizard)
#include "tst_botaowizard.moc"
