// The collapsible splitter: the button named after the splitter, the arrow letters by
// alignment, collapsing and expanding the neighbour through the button, and the cases
// that leave the splitter as it was.
#include "core/oxspliter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

// Lets TAlinhamento be a column type in the data tables below; QTest::addColumn needs a registered
// meta type.
Q_DECLARE_METATYPE(TAlinhamento)

namespace {

// A window with a splitter between two sides ("Grade" and "Painel").
struct Janela {
    // Owns the whole window through Qt parenting: the layout, the splitter and, once added to it,
    // both sides; the three pointers below do not own.
    QWidget janela;
    ToxSplitter *splitter;
    QWidget *grade;
    QWidget *painel;

    // The alignment is set before the sides are added, and alRight is the default used by the
    // tests that take no argument.
    explicit Janela(TAlinhamento Align = TAlinhamento::alRight)
    {
        auto *layout = new QHBoxLayout(&janela);
        layout->setContentsMargins(0, 0, 0, 0);
        splitter = new ToxSplitter(&janela);
        // The button is found by "sb" followed by this name, so renaming the splitter must rename
        // the button too.
        splitter->setObjectName(QStringLiteral("oxSpliterTeste"));
        splitter->DefinaAlign(Align);
        grade = new QWidget;
        grade->setObjectName(QStringLiteral("Grade"));
        painel = new QWidget;
        painel->setObjectName(QStringLiteral("Painel"));
        splitter->addWidget(grade);
        splitter->addWidget(painel);
        layout->addWidget(splitter);
        // 400 wide: with an 8-pixel bar, 250 + 142 + 8 fills it exactly in
        // recolheEExpandePeloBotao.
        janela.resize(400, 300);
    }

    bool Mostra()
    {
        janela.show();
        // Returns false if the window is not exposed in time; sizes, positions and visibility are
        // only settled once it is shown.
        return QTest::qWaitForWindowExposed(&janela);
    }

    ToxSplitterButton *Botao() const
    {
        // findChild searches all descendants, so the button is found while it sits on a splitter
        // handle; null means the name no longer matches.
        return splitter->findChild<ToxSplitterButton *>(QStringLiteral("sb") + splitter->objectName());
    }

    void Clica()
    {
        QTest::mouseClick(Botao(), Qt::LeftButton);
        // Lets the collapse or expand and the relayout it causes finish before the checks run.
        QApplication::processEvents();
    }
};

} // namespace

class TestOxSpliter : public QObject
{
    Q_OBJECT
private slots:
    void criacao();
    void setas_data();
    void setas();
    void recolheEExpandePeloBotao_data();
    void recolheEExpandePeloBotao();
    void vizinhoIndisponivelNaoMuda_data();
    void vizinhoIndisponivelNaoMuda();
    void renomearMantemBotao();
    void reparentarLevaBotao();
    void vizinhoDestruidoRecolhido();
};

void TestOxSpliter::criacao()
{
    ToxSplitter s;
    // The bar is 8 pixels wide, and Qt's own collapse by dragging is off.
    QCOMPARE(s.handleWidth(), 8);
    QVERIFY(!s.childrenCollapsible());
    QVERIFY(!s.Recolhido());
    QCOMPARE(s.ControleOculto(), nullptr);
    QVERIFY(s.Botao());
    // With no splitter name the button is named just "sb".
    QCOMPARE(s.Botao()->objectName(), QStringLiteral("sb"));
    // The arrow captions are letters drawn with this font.
    QCOMPARE(s.Botao()->font().family(), QStringLiteral("Webdings"));
    QCOMPARE(s.Botao()->font().pointSize(), 10);
    QVERIFY(s.Botao()->autoRaise());
    // The button is not one of the splitter's sides.
    QCOMPARE(s.count(), 0);
    s.addWidget(new QWidget);
    QCOMPARE(s.count(), 1);
}

// Expanded and collapsed captions swap between the two ends of each axis; alNone and alClient show
// "n" and no arrow. Buttons are 12 by 11 on vertical splits, 11 by 12 on horizontal ones, and 12
// by 12 otherwise.
void TestOxSpliter::setas_data()
{
    QTest::addColumn<TAlinhamento>("align");
    QTest::addColumn<QString>("expandido");
    QTest::addColumn<QString>("recolhido");
    QTest::addColumn<Qt::ArrowType>("seta");
    QTest::addColumn<QSize>("tamanho");
    QTest::newRow("top") << TAlinhamento::alTop << "5" << "6" << Qt::UpArrow << QSize(12, 11);
    QTest::newRow("bottom") << TAlinhamento::alBottom << "6" << "5" << Qt::DownArrow << QSize(12, 11);
    QTest::newRow("left") << TAlinhamento::alLeft << "3" << "4" << Qt::LeftArrow << QSize(11, 12);
    QTest::newRow("right") << TAlinhamento::alRight << "4" << "3" << Qt::RightArrow << QSize(11, 12);
    QTest::newRow("none") << TAlinhamento::alNone << "n" << "n" << Qt::NoArrow << QSize(12, 12);
    QTest::newRow("client") << TAlinhamento::alClient << "n" << "n" << Qt::NoArrow << QSize(12, 12);
}

void TestOxSpliter::setas()
{
    QFETCH(TAlinhamento, align);
    QFETCH(QString, expandido);
    QFETCH(QString, recolhido);
    QFETCH(Qt::ArrowType, seta);
    QFETCH(QSize, tamanho);
    // The second argument selects the collapsed caption.
    QCOMPARE(ToxSplitter::CaptionSeta(align, false), expandido);
    QCOMPARE(ToxSplitter::CaptionSeta(align, true), recolhido);

    Janela j(align);
    QVERIFY(j.Mostra());
    ToxSplitterButton *b = j.Botao();
    QVERIFY(b);
    QCOMPARE(b->Caption(), expandido);
    QCOMPARE(b->arrowType(), seta);
    QVERIFY(b->Trazido());
    // Sized by the alignment and centred on the bar that carries it.
    QSplitterHandle *alca = j.splitter->AlcaBotao();
    QVERIFY(alca);
    QCOMPARE(b->parentWidget(), alca);
    QVERIFY(b->isVisible());
    QCOMPARE(b->size(), tamanho);
    // Centred with integer halves: on a bar 8 pixels wide with an 11-pixel button, x is 8/2 - 11/2
    // = 4 - 5 = -1.
    QCOMPARE(b->pos(), QPoint(alca->width() / 2 - tamanho.width() / 2, alca->height() / 2 - tamanho.height() / 2));
}

// Right and bottom collapse Painel, the second side; left and top collapse Grade, the first.
void TestOxSpliter::recolheEExpandePeloBotao_data()
{
    QTest::addColumn<TAlinhamento>("align");
    QTest::addColumn<QString>("lado"); // the side that collapses
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("depois");
    QTest::newRow("right") << TAlinhamento::alRight << "Painel" << "4" << "3";
    QTest::newRow("left") << TAlinhamento::alLeft << "Grade" << "3" << "4";
    QTest::newRow("bottom") << TAlinhamento::alBottom << "Painel" << "6" << "5";
    QTest::newRow("top") << TAlinhamento::alTop << "Grade" << "5" << "6";
}

void TestOxSpliter::recolheEExpandePeloBotao()
{
    QFETCH(TAlinhamento, align);
    QFETCH(QString, lado);
    QFETCH(QString, antes);
    QFETCH(QString, depois);

    Janela j(align);
    QVERIFY(j.Mostra());
    const bool vertical = align == TAlinhamento::alTop || align == TAlinhamento::alBottom;
    // Top and bottom stack the sides vertically; left and right place them side by side.
    QCOMPARE(j.splitter->orientation(), vertical ? Qt::Vertical : Qt::Horizontal);
    j.splitter->setSizes({250, 142});
    QApplication::processEvents();
    // Sizes are read back after the layout settles, since the splitter may fit them to its height;
    // the expand check compares against these values.
    const QList<int> tamanhos = j.splitter->sizes();
    QWidget *recolhe = lado == QLatin1String("Painel") ? j.painel : j.grade;
    QWidget *fica = recolhe == j.painel ? j.grade : j.painel;
    QCOMPARE(j.Botao()->Caption(), antes);

    j.Clica();
    QVERIFY(j.splitter->Recolhido());
    QVERIFY(recolhe->isHidden());
    QVERIFY(fica->isVisible());
    QCOMPARE(j.splitter->ControleOculto(), recolhe);
    QCOMPARE(j.Botao()->Caption(), depois);
    // The bar and its button stay, at the edge, so that the side can come back.
    QVERIFY(j.splitter->AlcaBotao()->isVisible());
    QVERIFY(j.Botao()->isVisible());
    const QRect alca = j.splitter->AlcaBotao()->geometry();
    const QRect resto = fica->geometry();
    // When collapsed, the bar sits at the edge on the collapsed side and does not overlap the side
    // that stays.
    if (align == TAlinhamento::alRight)
        QCOMPARE(alca.right(), j.splitter->width() - 1);
    if (align == TAlinhamento::alLeft)
        QCOMPARE(alca.left(), 0);
    QVERIFY(!alca.intersects(resto));

    j.Clica();
    QVERIFY(!j.splitter->Recolhido());
    QVERIFY(!recolhe->isHidden());
    QCOMPARE(j.splitter->ControleOculto(), nullptr);
    QCOMPARE(j.Botao()->Caption(), antes);
    // Expanding gives back exactly the sizes from before the collapse.
    QCOMPARE(j.splitter->sizes(), tamanhos);
    // The bar is back between the two sides, on the same side of the neighbour.
    const QRect a = j.splitter->AlcaBotao()->geometry();
    if (align == TAlinhamento::alRight)
        QCOMPARE(a.right() + 1, j.painel->geometry().left());
    if (align == TAlinhamento::alBottom)
        QCOMPARE(a.bottom() + 1, j.painel->geometry().top());
    if (align == TAlinhamento::alLeft)
        QCOMPARE(j.grade->geometry().right() + 1, a.left());
}

// A hidden or disabled neighbour cannot be collapsed; alNone and alClient have no neighbour to
// collapse.
void TestOxSpliter::vizinhoIndisponivelNaoMuda_data()
{
    QTest::addColumn<TAlinhamento>("align");
    QTest::addColumn<QString>("caso");
    QTest::newRow("right, hidden") << TAlinhamento::alRight << "oculto";
    QTest::newRow("right, disabled") << TAlinhamento::alRight << "desabilitado";
    QTest::newRow("left, disabled") << TAlinhamento::alLeft << "desabilitado";
    QTest::newRow("none") << TAlinhamento::alNone << "";
    QTest::newRow("client") << TAlinhamento::alClient << "";
}

void TestOxSpliter::vizinhoIndisponivelNaoMuda()
{
    QFETCH(TAlinhamento, align);
    QFETCH(QString, caso);
    Janela j(align);
    // The neighbour is Grade for alLeft and Painel otherwise; for alNone and alClient Painel is
    // only watched.
    QWidget *vizinho = align == TAlinhamento::alLeft ? j.grade : j.painel;
    if (caso == QLatin1String("oculto"))
        vizinho->hide();
    else if (caso == QLatin1String("desabilitado"))
        vizinho->setEnabled(false);
    // Shown only after the neighbour is changed, so the button starts in that state.
    QVERIFY(j.Mostra());
    const QString caption = j.Botao()->Caption();
    // The neighbour's hidden flag before the attempt, checked afterwards to prove it did not
    // change.
    const bool oculto = vizinho->isHidden();

    // Through the button when it can be reached, and directly in every case.
    if (j.Botao()->isVisible())
        j.Clica();
    j.splitter->Recolhe();
    QVERIFY(!j.splitter->Recolhido());
    QCOMPARE(j.splitter->ControleOculto(), nullptr);
    QCOMPARE(j.Botao()->Caption(), caption);
    QCOMPARE(vizinho->isHidden(), oculto);
    // Grade must not be hidden in its place.
    QVERIFY(!j.grade->isHidden());
    // Expanding what is not collapsed changes nothing either.
    j.splitter->Expande();
    QVERIFY(!j.splitter->Recolhido());
    QCOMPARE(vizinho->isHidden(), oculto);
}

void TestOxSpliter::renomearMantemBotao()
{
    Janela j;
    QVERIFY(j.Mostra());
    ToxSplitterButton *b = j.Botao();
    QCOMPARE(b->objectName(), QStringLiteral("sboxSpliterTeste"));
    // Renaming the splitter renames its button, so Botao still finds the same object.
    j.splitter->setObjectName(QStringLiteral("oxSpliterNovo"));
    QCOMPARE(b->objectName(), QStringLiteral("sboxSpliterNovo"));
    QCOMPARE(j.Botao(), b);
    // The button finds its splitter through its own name.
    QCOMPARE(b->Splitter(), j.splitter);
    j.Clica();
    QVERIFY(j.splitter->Recolhido());
    QVERIFY(j.painel->isHidden());

    // A button whose name no longer names its splitter finds nothing to do.
    b->setObjectName(QStringLiteral("sbOutro"));
    QCOMPARE(b->Splitter(), nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    // The click does nothing, so the splitter stays collapsed.
    QVERIFY(j.splitter->Recolhido());
}

void TestOxSpliter::reparentarLevaBotao()
{
    Janela j;
    QWidget outra;
    // The button moves with the splitter into the new window.
    j.splitter->setParent(&outra);
    QVERIFY(j.Botao());
    QCOMPARE(j.Botao()->window(), &outra);
    QVERIFY(outra.findChild<ToxSplitterButton *>(QStringLiteral("sboxSpliterTeste")));
    // No button is left behind in the old window.
    QVERIFY(!j.janela.findChild<ToxSplitterButton *>());
}

void TestOxSpliter::vizinhoDestruidoRecolhido()
{
    Janela j;
    QVERIFY(j.Mostra());
    j.Clica();
    QVERIFY(j.splitter->Recolhido());
    // The hidden neighbour is deleted while collapsed.
    delete j.painel;
    j.splitter->Expande();
    QVERIFY(!j.splitter->Recolhido());
    QCOMPARE(j.splitter->ControleOculto(), nullptr);
    // Expande clears the state without the neighbour, and the caption is back to the alRight
    // expanded letter.
    QCOMPARE(j.Botao()->Caption(), QStringLiteral("4"));
}

QTEST_MAIN(TestOxSpliter)
#include "tst_oxspliter.moc"
