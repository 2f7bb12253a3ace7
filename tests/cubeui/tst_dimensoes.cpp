// The dimensions dialog: the rules that keep a dimension row consistent, the choice
// checked on OK, and the saved view that pre-selects rows.
#include "cube/qvfdimen.h"

#include "platform/interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace ombrix::cube;

namespace {
// Qualificados lines up with Dimensoes by index, so CLI.UF names the second row, COLUNA2. Each
// caption starts as "Nome " plus the column name.
TTabelasDimensao tabelas()
{
    TTabelasDimensao t;
    for (const char *n : {"COLUNA1", "COLUNA2", "MES_COL3"}) {
        TLinhaDimensao l;
        l.NOMCOL = n;
        l.NOMUSU = QString("Nome %1").arg(n);
        t.Dimensoes.push_back(l);
    }
    t.Qualificados = {"CLI.CIDADE", "CLI.UF", "PED.DATA(MES)"};
    TLinhaSumario s;
    s.NOMCOL = "PROPOR4";
    s.NOMUSU = "Valor";
    t.Sumarios.push_back(s);
    return t;
}
} // namespace

class TstDimensoes : public QObject
{
    Q_OBJECT
private slots:
    void regras_data();
    void regras();
    void ok();
    void salvas();
    void dialogo();
    void larguras();
};

void TstDimensoes::regras_data()
{
    QTest::addColumn<QString>("acao");
    // Each state is CHECK, TOTAL and GRUPO separated by blanks, with T/F flags and "-" standing
    // for an empty area.
    QTest::addColumn<QString>("inicio");   // CHECK TOTAL GRUPO
    QTest::addColumn<QString>("fim");
    // Ticking a row turns its total on and puts it in the page area P. Choosing the column area
    // ticks an unticked row but leaves its total off. Switching the total on ticks the row and
    // gives it P, while switching it off keeps the area it had.
    QTest::newRow("tick") << "check+" << "F F -" << "T T P";
    QTest::newRow("untick") << "check-" << "T T C" << "F F -";
    QTest::newRow("column on unticked") << "grupoC" << "F F -" << "T F C";
    QTest::newRow("total without area") << "total+" << "F F -" << "T T P";
    QTest::newRow("total keeps the area") << "total-" << "T T L" << "T F L";
}

void TstDimensoes::regras()
{
    QFETCH(QString, acao);
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    const QStringList i = inicio.split(' ');
    TLinhaDimensao l;
    l.CHECK = i[0];
    l.TOTAL = i[1];
    // "-" becomes an empty GRUPO here and is turned back into "-" in the comparison below, so an
    // empty area can be written in the table.
    l.GRUPO = i[2] == "-" ? QString() : i[2];
    if (acao == "check+")
        MudaCheck(l, true);
    else if (acao == "check-")
        MudaCheck(l, false);
    else if (acao == "grupoC")
        MudaGrupo(l, "C");
    else
        MudaTotal(l, acao == "total+");
    QCOMPARE(QString("%1 %2 %3").arg(l.CHECK, l.TOTAL, l.GRUPO.isEmpty() ? "-" : l.GRUPO), fim);
}

void TstDimensoes::ok()
{
    TTabelasDimensao t = tabelas();
    // ValidaEscolha checks dimensions before summaries and returns an empty string only when both
    // have at least one ticked row.
    QCOMPARE(ValidaEscolha(t), QString("Escolha no mínimo uma dimensão."));
    MudaCheck(t.Dimensoes[0], true);
    QCOMPARE(ValidaEscolha(t), QString("Escolha no mínimo um sumário."));
    t.Sumarios[0].CHECK = "T";
    QCOMPARE(ValidaEscolha(t), QString());
}

void TstDimensoes::salvas()
{
    TTabelasDimensao t = tabelas();
    // B (UF) in columns, A (CIDADE) in rows, a summary's name in the pages: not a row.
    QCOMPARE(MarqueDimensoesSalvas(t, {"CLI.UF"}, {"CLI.CIDADE"}, {"PED.VALOR"}, {"cli.uf"}), 2);
    QCOMPARE(t.Dimensoes[0].GRUPO, QString("L"));
    QCOMPARE(t.Dimensoes[0].TOTAL, QString("F"));
    QCOMPARE(t.Dimensoes[1].GRUPO, QString("C"));
    QCOMPARE(t.Dimensoes[1].TOTAL, QString("T"));
    // The unmatched row stays unticked with INDEX 99999 and comes last in DimensoesPorIndice.
    QCOMPARE(t.Dimensoes[2].CHECK, QString("F"));
    QCOMPARE(t.Dimensoes[2].INDEX, 99999);
    const auto ordem = DimensoesPorIndice(t);
    QCOMPARE(ordem[0]->NOMCOL, QString("COLUNA1"));   // both at position 0: insertion order
    QCOMPARE(ordem[2]->NOMCOL, QString("MES_COL3"));
}

void TstDimensoes::dialogo()
{
    // TestResponder collects the messages the dialog raises, so they can be counted and read.
    ombrix::TestResponder resposta;
    TfrmDimensoesCUBO d;
    QCOMPARE(d.windowTitle(), QString("Dimensões"));
    QVERIFY(d.ck_RestauraLargura->isChecked() && d.ck_RestauraSituacao->isChecked());
    d.CarregaTabelas(tabelas());
    // OK with nothing chosen: only the dimension message, the dialog stays.
    d.btOkClick();
    QCOMPARE(resposta.messages.size(), qsizetype(1));
    QCOMPARE(resposta.messages.last().text, QString("Escolha no mínimo uma dimensão."));
    // A result of 0 means the failed OK left the dialog neither accepted nor closed.
    QCOMPARE(d.result(), 0);
    // Ticking a dimension: page area, total on.
    d.gd_Dimensao->item(0, 0)->setCheckState(Qt::Checked);
    QCOMPARE(d.Tabelas().Dimensoes[0].GRUPO, QString("P"));
    QCOMPARE(d.gd_Dimensao->item(0, 2)->checkState(), Qt::Checked);
    // "Coluna" for an unticked row ticks it.
    qobject_cast<QComboBox *>(d.gd_Dimensao->cellWidget(1, 3))->setCurrentIndex(3);
    QCOMPARE(d.Tabelas().Dimensoes[1].CHECK, QString("T"));
    QCOMPARE(d.Tabelas().Dimensoes[1].GRUPO, QString("C"));
    QCOMPARE(d.gd_Dimensao->item(1, 0)->checkState(), Qt::Checked);
    // An edited caption is kept.
    d.gd_Dimensao->item(2, 1)->setText("Mês do pedido");
    QCOMPARE(d.Tabelas().Dimensoes[2].NOMUSU, QString("Mês do pedido"));
    d.btOkClick();
    QCOMPARE(resposta.messages.last().text, QString("Escolha no mínimo um sumário."));
    d.gd_Sumario->item(0, 0)->setCheckState(Qt::Checked);
    d.btOkClick();
    QCOMPARE(d.result(), int(QDialog::Accepted));
}

// In the form's own size the names are readable: the check box, total and area columns
// take what their contents need, the name column the rest, and nothing scrolls sideways.
void TstDimensoes::larguras()
{
    TTabelasDimensao t = tabelas();
    t.Dimensoes[0].NOMUSU = "Data do pedido (Pedidos)";
    t.Dimensoes[1].NOMUSU = "Cidade do cliente";
    t.Sumarios[0].NOMUSU = "Valor total do pedido";
    TfrmDimensoesCUBO d;
    d.CarregaTabelas(t);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The form's size is fixed at 359 by 398, so the column checks below run at a known width.
    QCOMPARE(d.size(), QSize(359, 398));
    const auto confira = [](QTableWidget *g, int Nome) {
        // Pending events are processed first so that column widths reflect the current layout
        // before they are measured.
        QApplication::processEvents();
        const int util = g->viewport()->width();
        int soma = 0;
        for (int c = 0; c < g->columnCount(); ++c) {
            soma += g->columnWidth(c);
            if (c != Nome)
                QVERIFY2(g->columnWidth(c) < g->columnWidth(Nome), qPrintable(QString::number(c)));
        }
        // Summing every column width against the viewport width proves the columns fit without
        // horizontal scrolling.
        QVERIFY2(soma <= util, qPrintable(QString("%1 > %2").arg(soma).arg(util)));
        QVERIFY(!g->horizontalScrollBar()->isVisible());
        // The check box column may be at most twice the width of " X " plus 24 pixels, so it takes
        // only what its contents need.
        QVERIFY2(g->columnWidth(0) <= 2 * g->horizontalHeader()->fontMetrics().horizontalAdvance(" X ") + 24,
                 qPrintable(QString::number(g->columnWidth(0))));
        for (int r = 0; r < g->rowCount(); ++r) {
            const QString nome = g->item(r, Nome)->text();
            // Each name plus an 8-pixel margin must fit its column, so no caption is cut off.
            QVERIFY2(g->fontMetrics().horizontalAdvance(nome) + 8 <= g->columnWidth(Nome),
                     qPrintable(nome + QString(": %1").arg(g->columnWidth(Nome))));
        }
    };
    confira(d.gd_Dimensao, 1);
    // Switching to the summary tab makes its grid visible, so it is laid out at the form's size
    // before it is measured.
    d.PageControl->setCurrentIndex(1);
    confira(d.gd_Sumario, 1);
}

QTEST_MAIN(TstDimensoes)
#include "tst_dimensoes.moc"
