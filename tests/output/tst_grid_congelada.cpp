// The grid's frozen columns over a long result: the frozen view holds only the rows on
// screen, yet shows at every height the row the grid shows there (scrolling by row and by
// pixel), follows the grid's selection and changes, and hands its clicks to the grid.
#include "output/qvfgrid.h"

#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

class TestGridCongelada : public QObject
{
    Q_OBJECT
private slots:
    void segueAGrade_data();
    void segueAGrade();
};

void TestGridCongelada::segueAGrade_data()
{
    QTest::addColumn<int>("modo");
    QTest::newRow("por linha") << int(QAbstractItemView::ScrollPerItem);
    QTest::newRow("por pixel") << int(QAbstractItemView::ScrollPerPixel);
}

void TestGridCongelada::segueAGrade()
{
    QFETCH(int, modo);
    QStandardItemModel m(1000, 3);
    for (int r = 0; r < m.rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            m.setItem(r, c, new QStandardItem(QStringLiteral("%1/%2").arg(r).arg(c)));
    TGrid g;
    g.setVerticalScrollMode(QAbstractItemView::ScrollMode(modo));
    g.setModel(&m);
    for (int c = 0; c < 3; ++c)
        g.setColumnWidth(c, 300);
    g.DefinaCongeladas(1);
    g.resize(500, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QTableView *f = g.VisaoCongelada();
    QVERIFY(f->isVisible());
    QVERIFY(f->model()->rowCount() > 0 && f->model()->rowCount() < 50);

    // The row at a height of the frozen view is the grid's row at that height.
    auto mesmasLinhas = [&] {
        const int passo = g.verticalHeader()->defaultSectionSize();
        for (int y = 1; y < g.viewport()->height() - 1; y += passo / 2) {
            const QModelIndex i = f->indexAt(QPoint(5, y));
            const int r = g.rowAt(y);
            if (r < 0)
                continue;
            if (!i.isValid() || i.data().toString() != m.index(r, 0).data().toString())
                return QStringLiteral("altura %1: grade %2, congelada %3").arg(y).arg(r).arg(i.data().toString());
        }
        return QString();
    };
    QCOMPARE(mesmasLinhas(), QString());
    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 2 + 7);
    QCOMPARE(mesmasLinhas(), QString());
    g.scrollToBottom();
    QCOMPARE(mesmasLinhas(), QString());
    const int topo = g.rowAt(g.verticalHeader()->defaultSectionSize() / 2);

    // The grid's selection shows in the frozen view.
    g.setCurrentIndex(m.index(topo + 2, 0));
    QCOMPARE(f->selectionModel()->currentIndex().data().toString(), m.index(topo + 2, 0).data().toString());
    QVERIFY(f->selectionModel()->isSelected(f->selectionModel()->currentIndex()));

    // A click on a frozen cell makes the grid's cell current (the grid scrolled sideways).
    const QModelIndex alvo = f->indexAt(QPoint(5, f->visualRect(f->model()->index(0, 0)).height() * 4 + 3));
    QVERIFY(alvo.isValid());
    const QString texto = alvo.data().toString();
    QTest::mouseClick(f->viewport(), Qt::LeftButton, {}, f->visualRect(alvo).center());
    QCOMPARE(g.currentIndex().data().toString(), texto);
    QCOMPARE(g.currentIndex().column(), 0);
    QVERIFY(g.horizontalScrollBar()->value() > 0);

    // Changes of the rows underneath reach it.
    m.setData(m.index(topo + 1, 0), QStringLiteral("novo"));
    QCOMPARE(mesmasLinhas(), QString());
    m.removeRows(0, 995);
    QCOMPARE(mesmasLinhas(), QString());
    QVERIFY(f->model()->rowCount() <= 5);
}

QTEST_MAIN(TestGridCongelada)
#include "tst_grid_congelada.moc"
