// The key dialog of the customer-service export: moving captions between the lists, the
// buttons' states, and the two ways to confirm (0 or 2 keys only).
#include "output/qvfexpsa.h"
#include "platform/interaction.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Captions of a list widget, top to bottom, so the comparisons check order as well as content.
QStringList itens(const QListWidget *l)
{
    QStringList t;
    for (int i = 0; i < l->count(); ++i)
        t << l->item(i)->text();
    return t;
}
} // namespace

class TstHalvet : public QObject
{
    Q_OBJECT

private slots:
    void moveEBotoes()
    {
        TfrmHalvet d;
        d.SrcList->addItems({QStringLiteral("Nome"), QStringLiteral("Código"), QStringLiteral("Filial")});
        // The checks that follow expect the source list sorted, Include enabled and Exclude
        // disabled once the buttons are refreshed.
        d.AtualizeBotoes();
        QCOMPARE(itens(d.SrcList), (QStringList{"Código", "Filial", "Nome"}));  // sorted
        QVERIFY(d.IncludeBtn->isEnabled());
        QVERIFY(!d.ExcludeBtn->isEnabled());
        // Selected captions go to the keys in the order of the source list.
        d.SrcList->item(2)->setSelected(true);
        // Indices refer to the sorted list, where 2 is "Nome" and 1 is "Filial". Although "Nome"
        // is selected first, the keys read "Filial", "Nome".
        d.SrcList->item(1)->setSelected(true);
        d.IncludeBtn->click();
        QCOMPARE(itens(d.DstList), (QStringList{"Filial", "Nome"}));
        QCOMPARE(itens(d.SrcList), QStringList{"Código"});
        // The remaining "Código" is appended after the existing keys, not sorted among them.
        d.IncAllBtn->click();
        QCOMPARE(itens(d.DstList), (QStringList{"Filial", "Nome", "Código"}));
        // With the source list empty, both include buttons are disabled and only Exclude All stays
        // enabled.
        QVERIFY(!d.IncludeBtn->isEnabled());
        QVERIFY(!d.IncAllBtn->isEnabled());
        QVERIFY(d.ExAllBtn->isEnabled());
        d.ExAllBtn->click();
        QCOMPARE(d.DstList->count(), 0);
        QCOMPARE(d.SrcList->count(), 3);
        QVERIFY(!d.ExcludeBtn->isEnabled());
    }

    void confirma_data()
    {
        QTest::addColumn<int>("chaves");
        QTest::addColumn<bool>("aplica");
        QTest::addColumn<int>("resultado");
        // A result of -1 means finished() never fired, so the dialog stayed open after the
        // warning.
        QTest::newRow("uma chave: aviso, fica aberto") << 1 << false << -1;
        QTest::newRow("três chaves, Aplica: aviso") << 3 << true << -1;
        QTest::newRow("duas chaves, OK") << 2 << false << int(QDialog::Accepted);
        // Aplica is its own finish code, distinct from Accepted, and zero keys are allowed through
        // it.
        QTest::newRow("nenhuma, Aplica") << 0 << true << int(TfrmHalvet::Aplica);
    }
    void confirma()
    {
        QFETCH(int, chaves);
        QFETCH(bool, aplica);
        QFETCH(int, resultado);
        ombrix::TestResponder respostas;
        TfrmHalvet d;
        for (int i = 0; i < chaves; ++i)
            d.DstList->addItem(QStringLiteral("C%1").arg(i));
        // Stays -1 unless the dialog finishes.
        int fim = -1;
        connect(&d, &QDialog::finished, this, [&](int r) { fim = r; });
        // Shown so that isVisible() tells whether confirming closed it.
        d.show();
        (aplica ? d.btAplica : d.btOK)->click();
        QCOMPARE(fim, resultado);
        QCOMPARE(d.isVisible(), resultado == -1);
        // A refusal warns exactly once, and an accepted confirm shows no message.
        QCOMPARE(respostas.messages.size(), resultado == -1 ? 1 : 0);
        if (resultado == -1)
            QCOMPARE(respostas.messages.first().text, QStringLiteral("É necessário informar 2 chaves para o cliente"));
    }
};

QTEST_MAIN(TstHalvet)
#include "tst_halvet.moc"
