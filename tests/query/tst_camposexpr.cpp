// The virtual-column editor driven offscreen: a column typed with an empty list is
// created (no "Novo" needed), a caption of 18 characters is refused with its message,
// an expression in error stays listed with the syntax box, and "Excluir" of the only
// column empties the edits.

#include "core/qvufnger_alteracoes.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "query/qvfcpoex.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {
// The column registry of the query the cases build.
TRegistroPropColuna registroColunas;
} // namespace


using namespace ombrix::query;
using namespace ombrix::dataset;

class TestCamposExpr : public QObject
{
    Q_OBJECT

private slots:
    void editor()
    {
        Dataset ds;
        ds.setObjectName(QStringLiteral("qr_SQLGrid"));
        Field f(QStringLiteral("COLUNA0"), FieldKind::Float);
        f.displayLabel = QStringLiteral("Valor");
        ds.addField(f);
        ds.appendRow({1.5});
        ds.appendRow({4.0});
        ds.open();
        registroColunas.Clear();
        TColunasVirtuais cv;
        cv.Registro = &registroColunas;
        cv.SetValores(&ds);
        ombrix::TestResponder respostas;
        TfrmCamposExpr dlg(cv);
        TAlteracoes alteracoes;
        dlg.Alteracoes = &alteracoes;
        dlg.show();
        QCOMPARE(dlg.Estado(), 1);
        QVERIFY(!dlg.bt_Ok->isEnabled());
        // The builder's button in the expression edit is seen: its action has an icon.
        const QAction *montador = dlg.findChild<QAction *>(QStringLiteral("ac_MontaExpressao"));
        QVERIFY(montador);
        QVERIFY(!montador->icon().isNull());

        dlg.ed_Expressao->setText(QStringLiteral("\"Valor\" * 2"));
        dlg.ed_DisplayLabel->setText(QString(18, u'x'));
        QCOMPARE(dlg.Estado(), 2);
        dlg.bt_Ok->click();
        QCOMPARE(respostas.messages.last().text,
                 QStringLiteral("A descrição da coluna deve conter no máximo 17 caracteres!"));
        QCOMPARE(cv.Quantidade(), 0);

        dlg.ed_DisplayLabel->setText(QStringLiteral("Valor x 2"));
        dlg.bt_Ok->click();
        QCOMPARE(cv.Quantidade(), 1);
        QCOMPARE(dlg.Estado(), 1);
        QVERIFY(alteracoes.Resultado && alteracoes.Formato);
        QCOMPARE(dlg.lt_Expressao->count(), 1);
        QCOMPARE(ds.value(1, QStringLiteral("EXPRES1")).toDouble(), 8.0);

        // A second column in error: listed, with the syntax box, no field.
        dlg.bt_Novo->click();
        QCOMPARE(dlg.Estado(), 3);
        dlg.ed_Expressao->setText(QStringLiteral("\"Nada\" + 1"));
        dlg.ed_DisplayLabel->setText(QStringLiteral("Errada"));
        dlg.bt_Ok->click();
        QCOMPARE(respostas.messages.last().text,
                 QStringLiteral("Erro de sintaxe. Esta expressão não irá aparecer na consulta!"));
        QCOMPARE(cv.Quantidade(), 2);
        QCOMPARE(dlg.lt_Expressao->currentRow(), 1);
        QCOMPARE(ds.fieldCount(), 2);

        // "Excluir" of the last: the new last is selected; of the only one: edits emptied.
        dlg.bt_Excluir->click();
        QCOMPARE(dlg.lt_Expressao->currentRow(), 0);
        QCOMPARE(dlg.ed_DisplayLabel->text(), QStringLiteral("Valor x 2"));
        dlg.bt_Excluir->click();
        QCOMPARE(cv.Quantidade(), 0);
        QCOMPARE(ds.fieldCount(), 1);
        QVERIFY(dlg.ed_DisplayLabel->text().isEmpty());
        QCOMPARE(dlg.ed_QtdDecimal->text(), QStringLiteral("0"));
        QVERIFY(!registroColunas.Find(QStringLiteral("EXPRES1")));
    }
};

QTEST_MAIN(TestCamposExpr)
#include "tst_camposexpr.moc"

