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
    QCOMPARE(splitter->Align(), TAlinhamento::alRight);
    QCOMPARE(splitter->count(), 2);
    QWidget *fundo = pagina.findChild<QWidget *>(QStringLiteral("FundoGrid"));
    QWidget *painel = pagina.PainelGraficoABC();
    QVERIFY(fundo && painel);
    QCOMPARE(splitter->widget(0), fundo);
    QCOMPARE(splitter->widget(1), painel);
    QCOMPARE(painel->objectName(), QStringLiteral("pn_GraficoABC"));
    QVERIFY(pagina.findChild<ToxSplitterButton *>(QStringLiteral("sboxSpliterGraficoABC")));

    pagina.resize(600, 400);
    pagina.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pagina));
    // Closed: the grid fills the page, the panel and the splitter's bar are hidden.
    QVERIFY(painel->isHidden());
    QVERIFY(!splitter->Recolhido());
    QVERIFY(!splitter->AlcaBotao()->isVisible());
    QCOMPARE(fundo->width(), pagina.width());

    // Opened: grid | bar | panel, and the button folds the panel away and back.
    painel->show();
    QTRY_VERIFY(splitter->AlcaBotao()->isVisible());
    QTRY_VERIFY(fundo->width() < pagina.width());
    QTest::mouseClick(splitter->Botao(), Qt::LeftButton);
    QVERIFY(splitter->Recolhido());
    QVERIFY(painel->isHidden());
    QTest::mouseClick(splitter->Botao(), Qt::LeftButton);
    QVERIFY(!splitter->Recolhido());
    QVERIFY(!painel->isHidden());
    QVERIFY(pagina.GraficoABCVisivel());
}

QTEST_MAIN(TestPaginasSaida)
#include "tst_paginas_saida.moc"
