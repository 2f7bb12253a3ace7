/*
 * Tests AtribuiMenuSelecao, which hooks a panel's check boxes, labels and containers. A right
 * click then records its panel in TDUMMY and pops up a menu to mark, unmark or invert boxes, or to
 * search. TDUMMY keeps static state shared by all tests: the current panel, the last searched text
 * and the menu. init clears the first two so no test inherits them. A search asks for a text
 * through the TestResponder and paints matching boxes and labels yellow. A click on a panel's
 * background clears its highlights. The last test drives the same search from the main form's
 * Ctrl+F action.
 */
#include "core/qvcmenuselecao.h"
#include "shell/qvfmain.h"
#include "platform/interaction.h"
#include "tests/common/componentes.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QCheckBox *caixa(QWidget *pai, const QString &texto)
{
    return new QCheckBox(texto, pai);
}

// A press as the window system delivers it: through the event filters of the widget.
void clica(QWidget *w, Qt::MouseButton botao)
{
    // Builds a press at local point (2, 2) with the matching global point. The same button is set
    // as both the trigger and the held buttons.
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), botao, botao, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    // The menu is hidden after each press so no popup stays open. Its actions remain on the menu
    // for itensVisiveis and escolhe to read.
    if (TDUMMY::Menu())
        TDUMMY::Menu()->hide();
}

QStringList itensVisiveis()
{
    QStringList r;
    if (TDUMMY::Menu())
        for (QAction *a : TDUMMY::Menu()->actions())
            if (a->isVisible())
                r << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return r;
}

// Triggers the first action whose text matches exactly, and fails the test with that text if none
// does.
void escolhe(const QString &item)
{
    QVERIFY(TDUMMY::Menu());
    for (QAction *a : TDUMMY::Menu()->actions())
        if (a->text() == item)
            return a->trigger();
    QFAIL(qPrintable(item));
}

// A highlight needs both an auto-filled background and a yellow window colour; a yellow palette
// alone does not count.
bool amarelo(const QWidget *w) { return w->autoFillBackground() && w->palette().color(QPalette::Window) == QColor(Qt::yellow); }

QList<bool> marcadas(const QList<QCheckBox *> &caixas)
{
    QList<bool> r;
    for (const QCheckBox *c : caixas)
        r << c->isChecked();
    return r;
}

} // namespace

class TestMenuSelecao : public QObject
{
    Q_OBJECT

    const QStringList todos{QStringLiteral("Marcar todos"), QStringLiteral("Desmarcar todos"),
                            QStringLiteral("Inverter seleção"), QStringLiteral("-"), QStringLiteral("Procurar")};

private slots:
    void init()
    {
        // TDUMMY's state outlives each test, so the panel and the searched text are reset before
        // every one.
        TDUMMY::DefinePainel(nullptr);
        TDUMMY::DefineTextoProcurado({});
    }

    // Which items a right click on a box of the panel shows, by what the panel holds.
    void itensDoMenu_data()
    {
        QTest::addColumn<int>("caixasProprias");
        QTest::addColumn<QList<int>>("subPaineis");   // boxes in each sub-panel
        QTest::addColumn<bool>("todosVisiveis");
        // Going by these rows, the three bulk items show when the panel's own boxes plus its
        // sub-panels that hold boxes add up to at least two. For example, {3} counts one, {1, 1}
        // counts two, and an own box beside an empty sub-panel counts one. "Procurar" always
        // shows.
        QTest::newRow("uma caixa") << 1 << QList<int>{} << false;
        QTest::newRow("duas caixas") << 2 << QList<int>{} << true;
        QTest::newRow("um sub-painel de caixas") << 0 << QList<int>{3} << false;
        QTest::newRow("dois sub-painéis") << 0 << QList<int>{1, 1} << true;
        QTest::newRow("caixa e sub-painel") << 1 << QList<int>{2} << true;
        QTest::newRow("sub-painel sem caixas") << 1 << QList<int>{0} << false;
    }
    void itensDoMenu()
    {
        QFETCH(int, caixasProprias);
        QFETCH(QList<int>, subPaineis);
        QFETCH(bool, todosVisiveis);
        QWidget painel;
        new QLabel(QStringLiteral("Campos"), &painel);
        QCheckBox *alvo = nullptr;
        for (int i = 0; i < caixasProprias; ++i)
            alvo = caixa(&painel, QStringLiteral("Própria %1").arg(i));
        for (int n : subPaineis) {
            auto *sub = new QGroupBox(&painel);
            new QLabel(QStringLiteral("Grupo"), sub);
            for (int i = 0; i < n; ++i)
                alvo = caixa(sub, QStringLiteral("Sub %1").arg(i));
        }
        QVERIFY(alvo);
        AtribuiMenuSelecao(&painel);

        // The panel recorded is the clicked box's direct parent, so for a box inside a sub-panel
        // it is that sub-panel.
        clica(alvo, Qt::RightButton);
        QCOMPARE(TDUMMY::Painel(), alvo->parentWidget());
        // The count is made on the panel that holds the clicked box.
        if (alvo->parentWidget() != &painel) {
            // Clicking the outer panel afterwards makes the menu reflect the outer panel before
            // the items are counted.
            clica(&painel, Qt::RightButton);
            QCOMPARE(TDUMMY::Painel(), &painel);
        }
        QCOMPARE(itensVisiveis(), todosVisiveis ? todos : QStringList{QStringLiteral("Procurar")});
    }

    // A panel of sub-panels acts on every box of them; a panel with boxes of its own acts
    // on those only.
    void acoesPorNivel_data()
    {
        QTest::addColumn<bool>("caixaPropria");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QList<bool>>("esperado");   // own box (if any), then sub-panel boxes
        // With sub-panels only, every box of them is affected: inverting {A checked} gives {false,
        // true, true}. With an own box, only that box changes: A keeps its check, and B and C stay
        // unchecked.
        QTest::newRow("sub-painéis: marcar") << false << QStringLiteral("Marcar todos") << QList<bool>{true, true, true};
        QTest::newRow("sub-painéis: desmarcar") << false << QStringLiteral("Desmarcar todos") << QList<bool>{false, false, false};
        QTest::newRow("sub-painéis: inverter") << false << QStringLiteral("Inverter seleção") << QList<bool>{false, true, true};
        QTest::newRow("misto: marcar") << true << QStringLiteral("Marcar todos") << QList<bool>{true, true, false, false};
        QTest::newRow("misto: inverter") << true << QStringLiteral("Inverter seleção") << QList<bool>{true, true, false, false};
    }
    void acoesPorNivel()
    {
        QFETCH(bool, caixaPropria);
        QFETCH(QString, item);
        QFETCH(QList<bool>, esperado);
        QWidget painel;
        QList<QCheckBox *> caixas;
        if (caixaPropria)
            caixas << caixa(&painel, QStringLiteral("Própria"));
        auto *sub1 = new QGroupBox(&painel);
        auto *sub2 = new QFrame(&painel);
        caixas << caixa(sub1, QStringLiteral("A")) << caixa(sub1, QStringLiteral("B")) << caixa(sub2, QStringLiteral("C"));
        // The first sub-panel box, A, starts checked. Its index is 1 when an own box leads the
        // list.
        caixas[caixaPropria ? 1 : 0]->setChecked(true);
        AtribuiMenuSelecao(&painel);

        clica(&painel, Qt::RightButton);
        escolhe(item);
        QCOMPARE(marcadas(caixas), esperado);
    }

    void procurarDestacaERepete()
    {
        // The responder answers text prompts from textAnswers in order and records each request.
        // When no answer is queued, the prompt counts as cancelled.
        ombrix::TestResponder respostas;
        QWidget painel;
        QCheckBox *cliente = caixa(&painel, QStringLiteral("Código do CLIENTE"));
        QCheckBox *produto = caixa(&painel, QStringLiteral("Produto"));
        QLabel *rotulo = new QLabel(QStringLiteral("Nome do cliente"), &painel);
        AtribuiMenuSelecao(&painel);

        // The answer is queued before choosing "Procurar", because the prompt is asked at once.
        respostas.textAnswers << QStringLiteral("cliente");
        // Labels are hooked too, so a right click on one records its panel.
        clica(rotulo, Qt::RightButton);
        QCOMPARE(TDUMMY::Painel(), &painel);
        escolhe(QStringLiteral("Procurar"));
        QCOMPARE(respostas.textRequests.size(), 1);
        QCOMPARE(respostas.textRequests[0].caption, QStringLiteral("Localizar"));
        QCOMPARE(respostas.textRequests[0].prompt, QStringLiteral("Expressão:"));
        QCOMPARE(respostas.textRequests[0].text, QString());
        QCOMPARE(TDUMMY::TextoProcurado(), QStringLiteral("cliente"));
        // The match ignores case and may fall anywhere in the text: "cliente" marks "Código do
        // CLIENTE" and "Nome do cliente" but not "Produto".
        QVERIFY(amarelo(cliente));
        QVERIFY(amarelo(rotulo));
        QVERIFY(!amarelo(produto));

        // Cancelled: the text offered is searched again.
        TDUMMY::Procurar();
        // With no answer queued, the prompt offers the last text and is cancelled, and that same
        // text is searched again.
        QCOMPARE(respostas.textRequests.last().text, QStringLiteral("cliente"));
        QCOMPARE(TDUMMY::TextoProcurado(), QStringLiteral("cliente"));
        QVERIFY(amarelo(cliente) && amarelo(rotulo));

        // An empty text gives every box and label its ordinary colour back.
        respostas.textAnswers << QString();
        TDUMMY::Procurar();
        for (QWidget *w : {static_cast<QWidget *>(cliente), static_cast<QWidget *>(produto), static_cast<QWidget *>(rotulo)}) {
            QVERIFY(!w->autoFillBackground());
            // Each widget must show the panel's own window colour again, meaning the highlight
            // palette was undone and not just repainted.
            QCOMPARE(w->palette().color(QPalette::Window), painel.palette().color(QPalette::Window));
        }
    }

    void cliqueNoFundoLimpaDestaques_data()
    {
        QTest::addColumn<Qt::MouseButton>("botao");
        QTest::newRow("esquerdo") << Qt::LeftButton;
        QTest::newRow("direito") << Qt::RightButton;
    }
    void cliqueNoFundoLimpaDestaques()
    {
        QFETCH(Qt::MouseButton, botao);
        ombrix::TestResponder respostas;
        QWidget outro;
        // outro needs a box of its own to count as a panel once hooked.
        caixa(&outro, QStringLiteral("x"));
        QWidget painel;
        QCheckBox *a = caixa(&painel, QStringLiteral("Alfa"));
        caixa(&painel, QStringLiteral("Beta"));
        AtribuiMenuSelecao(&painel);
        AtribuiMenuSelecao(&outro);

        TDUMMY::DefinePainel(&painel);
        respostas.textAnswers << QStringLiteral("alf");
        TDUMMY::Procurar();
        QVERIFY(amarelo(a));

        // With outro current, a press on painel's background makes painel current and clears its
        // highlights, whichever button is used.
        TDUMMY::DefinePainel(&outro);
        clica(&painel, botao);
        QCOMPARE(TDUMMY::Painel(), &painel);
        QVERIFY(!amarelo(a));
        QVERIFY(!a->autoFillBackground());
    }

    // Only boxes, labels and containers are hooked; a box keeps its left clicks. A press
    // that another control leaves untaken reaches its panel as a press on the panel.
    void soCaixasRotulosEContainers()
    {
        QWidget painel;
        auto *botao = new QPushButton(QStringLiteral("OK"), &painel);
        QCheckBox *c = caixa(&painel, QStringLiteral("C"));
        AtribuiMenuSelecao(botao);   // no children: nothing hooked
        QWidget solto;
        auto *botaoSolto = new QPushButton(QStringLiteral("OK"), &solto);
        AtribuiMenuSelecao(&solto);  // a container without boxes is hooked itself only

        // The unhooked push button leaves the press untaken, so it reaches solto and records it as
        // the panel.
        clica(botaoSolto, Qt::RightButton);
        QCOMPARE(TDUMMY::Painel(), &solto);
        TDUMMY::DefinePainel(nullptr);
        // botao's parent is not hooked yet at this point, so the press records nothing.
        clica(botao, Qt::RightButton);
        QCOMPARE(TDUMMY::Painel(), nullptr);

        AtribuiMenuSelecao(&painel);

        painel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&painel));
        // A real left click through the window system still toggles the box and records no panel.
        QTest::mouseClick(c, Qt::LeftButton);
        QVERIFY(c->isChecked());
        QCOMPARE(TDUMMY::Painel(), nullptr);
    }

    // A panel in a scroll box: the box's viewport is hooked too, and acts on the panel's boxes.
    void painelEmCaixaDeRolagem()
    {
        QScrollArea area;
        auto *painel = new QWidget;
        QCheckBox *a = caixa(painel, QStringLiteral("A"));
        QCheckBox *b = caixa(painel, QStringLiteral("B"));
        area.setWidget(painel);
        AtribuiMenuSelecao(painel);

        clica(area.viewport(), Qt::RightButton);
        QCOMPARE(TDUMMY::Painel(), area.viewport());
        escolhe(QStringLiteral("Marcar todos"));
        QVERIFY(a->isChecked() && b->isChecked());
    }

    void executaBuscaSoNumPainelQueTomaFoco()
    {
        ombrix::TestResponder respostas;
        QWidget painel;
        QCheckBox *a = caixa(&painel, QStringLiteral("Alfa"));
        TDUMMY::DefinePainel(&painel);

        TDUMMY::ExecutaBusca();   // hidden: cannot take the focus
        // Without the focus, ExecutaBusca asks for nothing.
        QVERIFY(respostas.textRequests.isEmpty());

        painel.show();
        respostas.textAnswers << QStringLiteral("ALFA");
        TDUMMY::ExecutaBusca();
        QCOMPARE(respostas.textRequests.size(), 1);
        QVERIFY(amarelo(a));

        TDUMMY::DefinePainel(nullptr);
        // With no current panel, ExecutaBusca asks for nothing, and the request count stays at 1.
        TDUMMY::ExecutaBusca();
        QCOMPARE(respostas.textRequests.size(), 1);
    }

    // Ctrl+F on the main form searches the panel last clicked, except on the preview page.
    void buscaDoFormularioPrincipal()
    {
        // The main form reads its settings under OMBRIX_HOME, so a fresh home with an empty config
        // folder is prepared first.
        QTemporaryDir casa;
        qputenv("OMBRIX_HOME", casa.path().toUtf8());
        QDir().mkpath(casa.filePath(QStringLiteral("config")));
        ombrix::TestResponder respostas;
        TfrmLogoAppForm f;
        QWidget painel;
        caixa(&painel, QStringLiteral("Alfa"));
        painel.show();
        TDUMMY::DefinePainel(&painel);

        // ac_Busca is bound to Ctrl+F, and triggering it asks for a search text on the current
        // panel.
        QCOMPARE(ombrix::test::componente<QAction>(f, "ac_Busca")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        ombrix::test::componente<QAction>(f, "ac_Busca")->trigger();
        QCOMPARE(respostas.textRequests.size(), 1);

        // On the preview page the same action asks for nothing, so the count stays at 1.
        ombrix::test::componente<QStackedWidget>(f, "PagPassos")->setCurrentIndex(int(TIdPagina::pgPreview));
        ombrix::test::componente<QAction>(f, "ac_Busca")->trigger();
        QCOMPARE(respostas.textRequests.size(), 1);
    }
};

// QTEST_MAIN creates a full application object, which the widgets, menus and main form here
// require.
QTEST_MAIN(TestMenuSelecao)
#include "tst_menuselecao.moc"
