/*
 * Exercises MostraMensagem and the message sinks through a test responder that records dialogs
 * instead of showing them, and through QTreeWidget logs written in no-dialog mode. Before each
 * test, init points the home folder at a temporary directory, empties the registered error text
 * and selects the Dravik edition, so errors collected by one test do not show up in the next. The
 * tests cover the cut of long texts, the boolean answer each message type gives for each button,
 * how errors and warnings pile up in the shared errosRegistrados state, the tree layout of roots,
 * groups and messages, and the log-only and recording sinks.
 */
#include "core/qvfmensageiro.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/errosregistrados.h"
#include "platform/interaction.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

class TestMsg : public QObject
{
    Q_OBJECT
    QTemporaryDir home;

private slots:
    // QtTest calls this before every test function, so each test sees the same home folder, an
    // empty error list and the same edition.
    void init()
    {
        // Set before any message is shown, so whatever the message code writes under the home
        // folder goes to the temporary directory owned by this object.
        qputenv("OMBRIX_HOME", home.path().toUtf8());
        // An Informacao with empty text empties the collected error text (errosAcumulados checks
        // that it then reads as empty), so no test inherits errors.
        RegistraErro(TTipoMensagem::Informacao, QString());
        // The tests below rely on this edition; clienteSempreMostraCaixa switches to OmbrixBI,
        // where the same no-dialog call still opens a box.
        DefineEdicao(TEdicao::Dravik);
    }

    // The cut point is 501: 501 characters are shown whole, while 502 become 499, that is 496
    // characters followed by three dots.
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
        // The responder is alive for this call, so the box is recorded rather than shown and its
        // text can be measured.
        MostraMensagem(QString(tamanho, QLatin1Char('x')), QStringLiteral("T"), TTipoMensagem::Informacao);
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages[0].text.size(), mostrado);
        // Only cut texts end in the dots; the check on "xx..." shows the dots replace the tail
        // instead of being added after the full text.
        if (tamanho > 501)
            QVERIFY(r.messages[0].text.endsWith(QStringLiteral("xx...")));
    }

    // Yes on SimNao and Ok on OkCancela give true; No, Cancel on SimNaoCancela, and even Ok on a
    // plain Informacao give false.
    void respostasPorTipo_data()
    {
        QTest::addColumn<TTipoMensagem>("tipo");
        QTest::addColumn<int>("botao");
        QTest::addColumn<bool>("resposta");
        QTest::newRow("3 sim") << TTipoMensagem::SimNao << int(QMessageBox::Yes) << true;
        QTest::newRow("3 nao") << TTipoMensagem::SimNao << int(QMessageBox::No) << false;
        QTest::newRow("4 cancel") << TTipoMensagem::SimNaoCancela << int(QMessageBox::Cancel) << false;
        QTest::newRow("5 ok") << TTipoMensagem::OkCancela << int(QMessageBox::Ok) << true;
        QTest::newRow("2 ok") << TTipoMensagem::Informacao << int(QMessageBox::Ok) << false;
    }
    void respostasPorTipo()
    {
        QFETCH(TTipoMensagem, tipo);
        QFETCH(int, botao);
        QFETCH(bool, resposta);
        ombrix::TestResponder r;
        // The responder answers the next box with this button; the table carries the button as an
        // int, so it is cast back here.
        r.messageAnswers << static_cast<QMessageBox::StandardButton>(botao);
        QCOMPARE(MostraMensagem(QStringLiteral("?"), QStringLiteral("T"), tipo), resposta);
        QCOMPARE(r.messages[0].title, QStringLiteral("T"));
    }

    // Erro and Aviso texts are joined with CR LF in call order; the Informacao in between adds
    // nothing.
    void errosAcumulados()
    {
        ombrix::TestResponder r;
        MostraMensagem(QStringLiteral("um"), QStringLiteral("T"), TTipoMensagem::Erro);
        MostraMensagem(QStringLiteral("dois"), QStringLiteral("T"), TTipoMensagem::Aviso);
        MostraMensagem(QStringLiteral("info"), QStringLiteral("T"), TTipoMensagem::Informacao);
        QVERIFY(ombrix::errosRegistrados().houve());
        QCOMPARE(ombrix::errosRegistrados().texto(), QStringLiteral("um\r\ndois"));
        // With errors pending, RegistraErro for Grupo returns true, while the Informacao call
        // returns false and empties the text, which is what init relies on.
        QVERIFY(RegistraErro(TTipoMensagem::Grupo, QString()));
        QVERIFY(!RegistraErro(TTipoMensagem::Informacao, QString()));
        QVERIFY(ombrix::errosRegistrados().texto().isEmpty());
    }

    // A step run through the error state: what it registered comes back as one error; a
    // step without errors gives none, whatever was registered before it.
    void passoComErrosRegistrados()
    {
        ombrix::TestResponder r;
        ombrix::ErrosRegistrados &estado = ombrix::errosRegistrados();
        MostraMensagem(QStringLiteral("antes"), QStringLiteral("T"), TTipoMensagem::Erro);
        // durante gives an empty optional when the step registers nothing, even though "antes" is
        // still pending.
        QVERIFY(!estado.durante([] { MostraMensagem(QStringLiteral("ok"), QStringLiteral("T"), TTipoMensagem::Informacao); }));
        // The second argument becomes the type of the returned error; its message joins the step's
        // texts with CR LF, as errosAcumulados does.
        const std::optional<ombrix::Erro> e = estado.durante([] {
            MostraMensagem(QStringLiteral("um"), QStringLiteral("T"), TTipoMensagem::Erro);
            MostraMensagem(QStringLiteral("dois"), QStringLiteral("T"), TTipoMensagem::Aviso);
        }, ombrix::TipoErro::Banco);
        QVERIFY(e);
        QCOMPARE(e->mensagem(), QStringLiteral("um\r\ndois"));
        QCOMPARE(e->tipo(), ombrix::TipoErro::Banco);
    }

    // With a tree and false as the last argument, MostraMensagem writes into the tree instead of
    // opening a box, and answers true even for questions and errors.
    void modoSemDialogo()
    {
        ombrix::TestResponder r;
        QTreeWidget arvore;
        // True as the last argument starts a root item at the top level.
        IncluiMsgLog(TTipoMensagem::Erro, QStringLiteral("Tarefa 1"), &arvore, true);
        // No group exists yet, so this message lands at the top level beside the root, not under
        // it.
        QVERIFY(MostraMensagem(QStringLiteral("antes do grupo"), QStringLiteral("T"), TTipoMensagem::Informacao, &arvore, false));
        // The group goes under the current root and becomes the place for the next messages.
        IncluiMsgLog(TTipoMensagem::Grupo, QStringLiteral("Grupo"), &arvore, false);
        QVERIFY(MostraMensagem(QStringLiteral("Continuar?"), QStringLiteral("T"), TTipoMensagem::SimNao, &arvore, false));
        QVERIFY(MostraMensagem(QStringLiteral("Falhou"), QStringLiteral("T"), TTipoMensagem::Erro, &arvore, false));
        QVERIFY(r.messages.isEmpty());
        QCOMPARE(arvore.topLevelItemCount(), 2); // root, plus the message before any group
        // The item text gets the assumed answer in parentheses: "(Ok)" here, "(Sim)" for the
        // SimNao below.
        QCOMPARE(arvore.topLevelItem(1)->text(0), QStringLiteral("antes do grupo (Ok)"));
        QTreeWidgetItem *grupo = arvore.topLevelItem(0)->child(0);
        QCOMPARE(grupo->text(0), QStringLiteral("Grupo"));
        QCOMPARE(grupo->childCount(), 2);
        QCOMPARE(grupo->child(0)->text(0), QStringLiteral("Continuar? (Sim)"));
        // The image role depends on the type: 27 for the SimNao question, 25 for the Erro.
        QCOMPARE(grupo->child(0)->data(0, RoleImagemArvore).toInt(), 27);
        QCOMPARE(grupo->child(1)->data(0, RoleImagemArvore).toInt(), 25);
        // Errors in this mode are still collected, with the answer suffix included in the text.
        QCOMPARE(ombrix::errosRegistrados().texto(), QStringLiteral("Falhou (Ok)"));
        // A new root keeps the old group current.
        IncluiMsgLog(TTipoMensagem::Erro, QStringLiteral("Tarefa 2"), &arvore, true);
        MostraMensagem(QStringLiteral("ainda no grupo"), QStringLiteral("T"), TTipoMensagem::Informacao, &arvore, false);
        QCOMPARE(grupo->childCount(), 3);
        // Without a tree nothing is collected.
        RegistraErro(TTipoMensagem::Informacao, QString());
        // With no tree the call still answers true, and nothing is registered as an error.
        QVERIFY(MostraMensagem(QStringLiteral("x"), QStringLiteral("T"), TTipoMensagem::Erro, nullptr, false));
        QVERIFY(!ombrix::errosRegistrados().houve());
    }

    // The remembered root and group must not outlive the items or the tree they point to.
    void arvoreLimpaOuDestruida()
    {
        QTreeWidget arvore;
        IncluiMsgLog(TTipoMensagem::Erro, QStringLiteral("Tarefa"), &arvore, true);
        IncluiMsgLog(TTipoMensagem::Grupo, QStringLiteral("Grupo"), &arvore, false);
        // clear() deletes the root and group items; the next entry must not go into them.
        arvore.clear();
        IncluiMsgLog(TTipoMensagem::Informacao, QStringLiteral("depois de limpar"), &arvore, false);
        // Only the new item remains, at the top level, because no group is current after the
        // clear.
        QCOMPARE(arvore.topLevelItemCount(), 1);
        QCOMPARE(arvore.topLevelItem(0)->text(0), QStringLiteral("depois de limpar"));
        {
            // A second tree with its own root and group, destroyed at the end of the block.
            QTreeWidget outra;
            IncluiMsgLog(TTipoMensagem::Erro, QStringLiteral("Tarefa"), &outra, true);
            IncluiMsgLog(TTipoMensagem::Grupo, QStringLiteral("Grupo"), &outra, false);
        }
        IncluiMsgLog(TTipoMensagem::Informacao, QStringLiteral("em outra arvore"), &arvore, false);
        // The earlier item plus this one, both at the top level: the destroyed tree's group is not
        // used.
        QCOMPARE(arvore.topLevelItemCount(), 2);
    }

    // Each tree keeps its own current root and group: work on one tree does not move the
    // other's.
    void arvoresIndependentes()
    {
        QTreeWidget a, b;
        TMensageiroArvore *ma = TMensageiroArvore::DaArvore(&a);
        // DaArvore returns the same sink for the same tree on each call.
        QCOMPARE(TMensageiroArvore::DaArvore(&a), ma);
        TMensageiroArvore *mb = TMensageiroArvore::DaArvore(&b);
        ma->IncluiRaiz(QStringLiteral("Tarefa A"));
        ma->IncluiGrupo(QStringLiteral("Grupo A"));
        mb->IncluiRaiz(QStringLiteral("Tarefa B"));
        // IncluiMsgLog on b and mb share state: "Grupo B" is placed under "Tarefa B", and "em B"
        // under that group.
        IncluiMsgLog(TTipoMensagem::Grupo, QStringLiteral("Grupo B"), &b, false);
        // The sink's question is answered yes without a box, so the item gets the "(Sim)" suffix.
        QVERIFY(ma->Mensagem(TTipoMensagem::SimNaoCancela, QStringLiteral("Seguir?"), QStringLiteral("T")));
        IncluiMsgLog(TTipoMensagem::Informacao, QStringLiteral("em B"), &b, false);
        QCOMPARE(ma->GrupoAtual()->text(0), QStringLiteral("Grupo A"));
        QCOMPARE(ma->GrupoAtual()->child(0)->text(0), QStringLiteral("Seguir? (Sim)"));
        QCOMPARE(mb->RaizAtual()->child(0)->child(0)->text(0), QStringLiteral("em B"));
        QCOMPARE(a.topLevelItemCount(), 1);
        QCOMPARE(b.topLevelItemCount(), 1);
        // The same message through the sink and through MostraMensagem's no-dialog mode.
        ma->Mensagem(TTipoMensagem::Aviso, QString(600, QLatin1Char('y')));
        MostraMensagem(QString(600, QLatin1Char('y')), QStringLiteral("T"), TTipoMensagem::Aviso, &a, false);
        QTreeWidgetItem *g = ma->GrupoAtual();
        // "Seguir?" plus the two warnings.
        QCOMPARE(g->childCount(), 3);
        QCOMPARE(g->child(1)->text(0), g->child(2)->text(0));
        // 600 characters are cut to 496 plus "...", then " (Ok)" is added, by both routes alike.
        QCOMPARE(g->child(1)->text(0), QString(496, QLatin1Char('y')) + QStringLiteral("... (Ok)"));
        QCOMPARE(g->child(1)->data(0, RoleImagemArvore).toInt(), 25);
    }

    // The log-only sink: errors and warnings collected and logged, questions answered yes,
    // nothing shown.
    void mensageiroLog()
    {
        ombrix::TestResponder r;
        TMensageiroLog log;
        // Erro returns true and goes into the shared error text as well as the log.
        QVERIFY(log.Mensagem(TTipoMensagem::Erro, QStringLiteral("falhou um"), QStringLiteral("Tarefa")));
        QVERIFY(log.Mensagem(TTipoMensagem::Aviso, QStringLiteral("falhou dois")));
        QVERIFY(ombrix::errosRegistrados().houve());
        // The optional title is not part of the collected text; the two texts join with CR LF.
        QCOMPARE(ombrix::errosRegistrados().texto(), QStringLiteral("falhou um\r\nfalhou dois"));
        // Questions are answered yes, and the empty responder list shows no box was opened.
        QVERIFY(log.Mensagem(TTipoMensagem::SimNao, QStringLiteral("Continuar?")));
        QVERIFY(r.messages.isEmpty());
        QFile f(ArquivoLog());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // In the log file the title comes first, separated from the text by " - ".
        QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Tarefa - falhou um")));
    }

    void mensageiroGravador()
    {
        TMensageiroGravador g;
        // Queued answers are used in order; once they run out the answer is yes.
        g.Respostas << false;
        QVERIFY(!g.Mensagem(TTipoMensagem::SimNao, QStringLiteral("um?")));
        QVERIFY(g.Mensagem(TTipoMensagem::OkCancela, QStringLiteral("dois?")));  // no answer left: yes
        g.Mensagem(TTipoMensagem::Erro, QStringLiteral("erro"), QStringLiteral("T"));
        // Every call is recorded, questions and the error alike, with its type, text and title.
        QCOMPARE(g.Registros.size(), 3);
        // Textos keeps only the records of the given type.
        QCOMPARE(g.Textos(TTipoMensagem::Erro), QStringList{QStringLiteral("erro")});
        QCOMPARE(g.Registros[2].Titulo, QStringLiteral("T"));
        QVERIFY(!ombrix::errosRegistrados().houve());  // recording only
    }

    void clienteSempreMostraCaixa()
    {
        // In this edition the no-dialog flag without a tree does not stop the box.
        DefineEdicao(TEdicao::OmbrixBI);
        ombrix::TestResponder r;
        r.messageAnswers << QMessageBox::No;
        // The box is shown and the responder's No becomes false.
        QVERIFY(!MostraMensagem(QStringLiteral("?"), QStringLiteral("T"), TTipoMensagem::SimNao, nullptr, false));
        QCOMPARE(r.messages.size(), 1);
    }
};

QTEST_MAIN(TestMsg)
#include "tst_msg.moc"
