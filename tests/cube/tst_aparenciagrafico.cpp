// What the cube chart's look controls set, without widgets: the steps of the legend and
// gradient buttons and their menus, the rotation tick, when the walls may hide, and the
// remembered summary found again as its proportion column.
#include "cube/qvugraficocubo.h"

#include <QtTest>

using namespace ombrix::cube;

class TstAparenciaGrafico : public QObject {
    Q_OBJECT
private slots:
    void botoesEMenus();
    void giro();
    void paredes_data();
    void paredes();
    void sumarioLembrado_data();
    void sumarioLembrado();
};

void TstAparenciaGrafico::botoesEMenus()
{
    // A click takes the next value and wraps; an unknown saved value starts over.
    QCOMPARE((QList<int>{ProximaPosicaoLegenda(0), ProximaPosicaoLegenda(1), ProximaPosicaoLegenda(2),
                         ProximaPosicaoLegenda(3), ProximaPosicaoLegenda(200)}),
             (QList<int>{1, 2, 3, 0, 0}));
    QList<int> direcoes;
    for (int d = 0; d <= 6; ++d)
        direcoes << ProximaDirecaoFundo(d);
    // Direction 6 wraps to 0, and the unknown 9 starts over at 0.
    direcoes << ProximaDirecaoFundo(9);
    QCOMPARE(direcoes, (QList<int>{1, 2, 3, 4, 5, 6, 0, 0}));
    // The menus: the numbers bind, whatever the texts say.
    QStringList legenda, fundo;
    for (const TItemMenuGrafico &i : MenuLegendaGrafico())
        legenda << QString::fromUtf8(i.Texto) + QLatin1Char('=') + QString::number(i.Valor);
    for (const TItemMenuGrafico &i : MenuDirecaoFundo())
        fundo << QString::fromUtf8(i.Texto) + QLatin1Char('=') + QString::number(i.Valor);
    // The menu order differs from the value order: Esquerda, second in the menu, carries 0.
    QCOMPARE(legenda, (QStringList{"Direita=1", "Esquerda=0", "Superior=2", "Inferior=3"}));
    // Values 6 and 5 appear in the menu in that order.
    QCOMPARE(fundo, (QStringList{"De cima para baixo=1", "De baixo para cima=0", "Da direita para a esquerda=2",
                                 "Da esquerda para a direita=3", "Do centro para as bordas=4",
                                 "De cima para a esquerda=6", "De baixo para a esquerda=5"}));
}

void TstAparenciaGrafico::giro()
{
    TConfiguracaoGraficoCubo c;
    c.Serie(TTipoGrafico::Pizza).Rotacao = 358;
    c.Serie(TTipoGrafico::Rosca).Rotacao = 10;
    const int barras = c.Serie(TTipoGrafico::BarrasVerticais).Rotacao;
    // A step of 5 takes the pie from 358 to 363 and the donut from 10 to 15.
    AvancaAnimacao(c, 5);
    // Both turn, past 360; no other record.
    QCOMPARE(c.Serie(TTipoGrafico::Pizza).Rotacao, 363);
    QCOMPARE(c.Serie(TTipoGrafico::Rosca).Rotacao, 15);
    QCOMPARE(c.Serie(TTipoGrafico::BarrasVerticais).Rotacao, barras);
}

void TstAparenciaGrafico::paredes_data()
{
    QTest::addColumn<TTipoGrafico>("tipo");
    QTest::addColumn<bool>("ortogonal");
    QTest::addColumn<bool>("habilitado");
    // Orthogonal bars disable the option. Plain bars, areas and points allow it. Pie, donut and
    // bubbles never allow it.
    QTest::newRow("barras, ortogonal") << TTipoGrafico::BarrasVerticais << true << false;
    QTest::newRow("barras") << TTipoGrafico::BarrasVerticais << false << true;
    QTest::newRow("areas horizontais") << TTipoGrafico::AreasHorizontais << false << true;
    QTest::newRow("pontos") << TTipoGrafico::Pontos << false << true;
    QTest::newRow("pizza") << TTipoGrafico::Pizza << false << false;
    QTest::newRow("rosca") << TTipoGrafico::Rosca << false << false;
    QTest::newRow("bolhas") << TTipoGrafico::Bolhas << false << false;
}

void TstAparenciaGrafico::paredes()
{
    QFETCH(TTipoGrafico, tipo);
    QFETCH(bool, ortogonal);
    QFETCH(bool, habilitado);
    QCOMPARE(OcultarParedesHabilitado(tipo, ortogonal), habilitado);
}

void TstAparenciaGrafico::sumarioLembrado_data()
{
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QString>("lembrado");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("proporcao");
    QTest::addColumn<int>("posicao");
    // The third value carries an extra sub-function part after the second semicolon.
    const QStringList v{"COLUNA2;0", "PROPOR1;0", "PROPOR1;0;%col"};
    QTest::newRow("achado") << v << "COLUNA2;0" << "COLUNA" << "PROPOR" << 0;
    // COLUNA1;0 is not in the list. With COLUNA replaced by PROPOR it becomes PROPOR1;0, found at
    // position 1.
    QTest::newRow("como proporção") << v << "COLUNA1;0" << "COLUNA" << "PROPOR" << 1;
    // The sub-function part is kept through the swap, so PROPOR1;0;%col is found at position 2.
    QTest::newRow("com a sub-função") << v << "COLUNA1;0;%col" << "COLUNA" << "PROPOR" << 2;
    // The prefix is matched in any case: Coluna1;0 is found as PROPOR1;0.
    QTest::newRow("prefixo em outra caixa") << v << "Coluna1;0" << "COLUNA" << "PROPOR" << 1;
    // The values use the lower-case PostgreSQL prefixes, and the remembered upper-case COLUNA1;0
    // still finds propor1;0.
    QTest::newRow("postgresql") << QStringList{"coluna2;0", "propor1;0"} << "COLUNA1;0" << "coluna" << "propor" << 1;
    // Only the first prefix is replaced.
    QTest::newRow("primeiro prefixo") << QStringList{"PROPOR1COLUNA;0"} << "COLUNA1COLUNA;0" << "COLUNA" << "PROPOR"
                                      << 0;
    // Neither COLUNA7;0 nor PROPOR7;0 is in the list.
    QTest::newRow("nem como proporção") << v << "COLUNA7;0" << "COLUNA" << "PROPOR" << -1;
    // Without the column prefix there is nothing to swap, so nothing is found.
    QTest::newRow("sem prefixo") << v << "VALOR;0" << "COLUNA" << "PROPOR" << -1;
    QTest::newRow("nada lembrado") << v << "" << "COLUNA" << "PROPOR" << -1;
}

void TstAparenciaGrafico::sumarioLembrado()
{
    QFETCH(QStringList, valores);
    QFETCH(QString, lembrado);
    QFETCH(QString, coluna);
    QFETCH(QString, proporcao);
    QFETCH(int, posicao);
    // The result is the index of the match within valores, or -1.
    QCOMPARE(PosicaoSumarioLembrado(valores, lembrado, coluna, proporcao), posicao);
}

QTEST_MAIN(TstAparenciaGrafico)
#include "tst_aparenciagrafico.moc"
