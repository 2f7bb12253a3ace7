// The grid page: the grid area, the ABC chart panel and the collapsible splitter between
// them, with the panel closed as the page starts.
#include "core/oxspliter.h"
#include "output/qvfpaginas_saida.h"

#include <QTest>

class TestPaginasSaida : public QObject
{
    Q_OBJECT
private slots:
    void paginaGrid();
};

void TestPaginasSaida::paginaGrid()
{
    TPaginaGrid pagina;
    QCOMPARE(pagina.objectName(), QStringLiteral("FichaGrid"));
    auto *splitter = pagina.findChild<ToxSplitter *>(QStringLiteral("oxSpliterGraficoABC"));
    QVERIFY(splitter);
    QCOMPARE(splitter, pagina.oxSpliterGraficoABC);
    QCOMPARE(splitter->Align(), TAlinhamento::alRight);
    QCOMPARE(splitter->count(), 2);
    QCOMPARE(splitter->widget(0), pagina.findChild<QWidget *>(QStringLiteral("FundoGrid")));
    QCOMPARE(splitter->widget(1), pagina.findChild<QWidget *>(QStringLiteral("pn_GraficoABC")));
    QVERIFY(pagina.findChild<ToxSplitterButton *>(QStringLiteral("sboxSpliterGraficoABC")));

    pagina.resize(600, 400);
    pagina.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pagina));
    // Closed: the grid fills the page, the panel and the splitter's bar are hidden.
    QVERIFY(pagina.pn_GraficoABC->isHidden());
    QVERIFY(!splitter->Recolhido());
    QVERIFY(!splitter->AlcaBotao()->isVisible());
    QCOMPARE(pagina.FundoGrid->width(), pagina.width());

    // Opened: grid | bar | panel, and the button folds the panel away and back.
    pagina.pn_GraficoABC->show();
    QTRY_VERIFY(splitter->AlcaBotao()->isVisible());
    QTRY_VERIFY(pagina.FundoGrid->width() < pagina.width());
    QTest::mouseClick(splitter->Botao(), Qt::LeftButton);
    QVERIFY(splitter->Recolhido());
    QVERIFY(pagina.pn_GraficoABC->isHidden());
    QTest::mouseClick(splitter->Botao(), Qt::LeftButton);
    QVERIFY(!splitter->Recolhido());
    QVERIFY(!pagina.pn_GraficoABC->isHidden());
}

QTEST_MAIN(TestPaginasSaida)
#include "tst_paginas_saida.moc"
