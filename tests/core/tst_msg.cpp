#include "core/qvfmensagem.h"
#include "core/qvufnger_tipos.h"
#include "platform/interaction.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

class TestMsg : public QObject
{
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void init()
    {
        qputenv("OMBRIX_HOME", home.path().toUtf8());
        RegistraErro(2, QString());
        DefineEdicao(TEdicao::Dravik);
    }

    void truncamento_data()
    {
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<int>("mostrado");
        QTest::newRow("501 inteiro") << 501 << 501;
        QTest::newRow("502 cortado") << 502 << 499;
        QTest::newRow("curto") << 10 << 10;
    }
    void truncamento()
    {
        QFETCH(int, tamanho);
        QFETCH(int, mostrado);
        ombrix::TestResponder r;
        MostraMensagem(QString(tamanho, QLatin1Char('x')), QStringLiteral("T"), 2);
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages[0].text.size(), mostrado);
        if (tamanho > 501)
            QVERIFY(r.messages[0].text.endsWith(QStringLiteral("xx...")));
    }

    void respostasPorTipo_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("botao");
        QTest::addColumn<bool>("resposta");
        QTest::newRow("3 sim") << 3 << int(QMessageBox::Yes) << true;
        QTest::newRow("3 nao") << 3 << int(QMessageBox::No) << false;
        QTest::newRow("4 cancel") << 4 << int(QMessageBox::Cancel) << false;
        QTest::newRow("5 ok") << 5 << int(QMessageBox::Ok) << true;
        QTest::newRow("2 ok") << 2 << int(QMessageBox::Ok) << false;
    }
    void respostasPorTipo()
    {
        QFETCH(int, tipo);
        QFETCH(int, botao);
        QFETCH(bool, resposta);
        ombrix::TestResponder r;
        r.messageAnswers << static_cast<QMessageBox::StandardButton>(botao);
        QCOMPARE(MostraMensagem(QStringLiteral("?"), QStringLiteral("T"), tipo), resposta);
        QCOMPARE(r.messages[0].title, QStringLiteral("T"));
    }

    void errosAcumulados()
    {
        ombrix::TestResponder r;
        MostraMensagem(QStringLiteral("um"), QStringLiteral("T"), 0);
        MostraMensagem(QStringLiteral("dois"), QStringLiteral("T"), 1);
        MostraMensagem(QStringLiteral("info"), QStringLiteral("T"), 2);
        QVERIFY(ErroRegistrado);
        QCOMPARE(ErrosAcumulados, QStringLiteral("um\r\ndois"));
        QVERIFY(RegistraErro(-1, QString()));
        QVERIFY(!RegistraErro(2, QString()));
        QVERIFY(ErrosAcumulados.isEmpty());
    }

    void modoSemDialogo()
    {
        ombrix::TestResponder r;
        QTreeWidget arvore;
        IncluiMsgLog(0, QStringLiteral("Tarefa 1"), &arvore, true);
        QVERIFY(MostraMensagem(QStringLiteral("antes do grupo"), QStringLiteral("T"), 2, &arvore, false));
        IncluiMsgLog(-1, QStringLiteral("Grupo"), &arvore, false);
        QVERIFY(MostraMensagem(QStringLiteral("Continuar?"), QStringLiteral("T"), 3, &arvore, false));
        QVERIFY(MostraMensagem(QStringLiteral("Falhou"), QStringLiteral("T"), 0, &arvore, false));
        QVERIFY(r.messages.isEmpty());
        QCOMPARE(arvore.topLevelItemCount(), 2); // root, plus the message before any group
        QCOMPARE(arvore.topLevelItem(1)->text(0), QStringLiteral("antes do grupo (Ok)"));
        QTreeWidgetItem *grupo = arvore.topLevelItem(0)->child(0);
        QCOMPARE(grupo->text(0), QStringLiteral("Grupo"));
        QCOMPARE(grupo->childCount(), 2);
        QCOMPARE(grupo->child(0)->text(0), QStringLiteral("Continuar? (Sim)"));
        QCOMPARE(grupo->child(0)->data(0, RoleImagemArvore).toInt(), 27);
        QCOMPARE(grupo->child(1)->data(0, RoleImagemArvore).toInt(), 25);
        QCOMPARE(ErrosAcumulados, QStringLiteral("Falhou (Ok)"));
        // A new root keeps the old group current.
        IncluiMsgLog(0, QStringLiteral("Tarefa 2"), &arvore, true);
        MostraMensagem(QStringLiteral("ainda no grupo"), QStringLiteral("T"), 2, &arvore, false);
        QCOMPARE(grupo->childCount(), 3);
        // Without a tree nothing is collected.
        RegistraErro(2, QString());
        QVERIFY(MostraMensagem(QStringLiteral("x"), QStringLiteral("T"), 0, nullptr, false));
        QVERIFY(!ErroRegistrado);
    }

    void arvoreLimpaOuDestruida()
    {
        QTreeWidget arvore;
        IncluiMsgLog(0, QStringLiteral("Tarefa"), &arvore, true);
        IncluiMsgLog(-1, QStringLiteral("Grupo"), &arvore, false);
        arvore.clear();
        IncluiMsgLog(2, QStringLiteral("depois de limpar"), &arvore, false);
        QCOMPARE(arvore.topLevelItemCount(), 1);
        QCOMPARE(arvore.topLevelItem(0)->text(0), QStringLiteral("depois de limpar"));
        {
            QTreeWidget outra;
            IncluiMsgLog(0, QStringLiteral("Tarefa"), &outra, true);
            IncluiMsgLog(-1, QStringLiteral("Grupo"), &outra, false);
        }
        IncluiMsgLog(2, QStringLiteral("em outra arvore"), &arvore, false);
        QCOMPARE(arvore.topLevelItemCount(), 2);
    }

    void clienteSempreMostraCaixa()
    {
        DefineEdicao(TEdicao::OmbrixBI);
        ombrix::TestResponder r;
        r.messageAnswers << QMessageBox::No;
        QVERIFY(!MostraMensagem(QStringLiteral("?"), QStringLiteral("T"), 3, nullptr, false));
        QCOMPARE(r.messages.size(), 1);
    }
};

QTEST_MAIN(TestMsg)
#include "tst_msg.moc"
