/*
 * Tests, on a small tree of Qt widgets, that HabilitaControles switches a container's controls off
 * and then brings back each one's earlier state, plus checks of CriaImagemHachurada, LarguraTexto
 * and ExisteImpressora. Each test builds its own Tela, so no widget state passes from one test to
 * the next. Enabled states are compared through Tela::estados, whose fixed order the expected
 * lists depend on.
 */
#include "core/qvfcontroles.h"
#include "core/qvufnger_geral.h"
#include "platform/interaction.h"

#include <QFont>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

#include <memory>

class TestGeralControles : public QObject
{
    Q_OBJECT

    // pn_Fundo
    //   bt_Um (enabled), bt_Dois (disabled), <unnamed> (enabled)
    //   pn_Sub: bt_Tres (enabled)
    //   pn_Sub2 (disabled): bt_Quatro (enabled)
    struct Tela {
        // Owns the whole tree: Qt deletes every child widget with its parent, so the raw pointers
        // below do not own anything.
        std::unique_ptr<QWidget> fundo = std::make_unique<QWidget>();
        QPushButton *um, *dois, *semNome, *tres, *quatro;
        QWidget *sub, *sub2;
        Tela()
        {
            fundo->setObjectName(QStringLiteral("pn_Fundo"));
            um = botao(fundo.get(), "bt_Um");
            dois = botao(fundo.get(), "bt_Dois");
            dois->setEnabled(false);
            semNome = botao(fundo.get(), "");
            sub = new QWidget(fundo.get());
            sub->setObjectName(QStringLiteral("pn_Sub"));
            tres = botao(sub, "bt_Tres");
            sub2 = new QWidget(fundo.get());
            sub2->setObjectName(QStringLiteral("pn_Sub2"));
            quatro = botao(sub2, "bt_Quatro");
            // sub2 is disabled after quatro is made, so quatro keeps its own flag on but is
            // effectively off.
            sub2->setEnabled(false);
        }
        static QPushButton *botao(QWidget *pai, const char *nome)
        {
            auto *b = new QPushButton(pai);
            b->setObjectName(QString::fromLatin1(nome));
            return b;
        }
        // Effective states, in a fixed order.
        QList<bool> estados() const
        {
            // isEnabled gives the effective state, which counts ancestors, so quatro reads false
            // here while its own flag is on.
            return {fundo->isEnabled(), um->isEnabled(), dois->isEnabled(), semNome->isEnabled(),
                    sub->isEnabled(), tres->isEnabled(), sub2->isEnabled(), quatro->isEnabled()};
        }
    };

private slots:
    void desabilitaEHabilitaRestaura()
    {
        Tela t;
        const QList<bool> antes = t.estados();
        // Index 2 is bt_Dois, off by its own flag, and index 7 is bt_Quatro, off only through
        // pn_Sub2.
        QCOMPARE(antes, (QList<bool>{true, true, false, true, true, true, false, false}));

        HabilitaControles(t.fundo.get(), false);
        // Eight entries, all off, one for each widget estados reports.
        QCOMPARE(t.estados(), QList<bool>(8, false));
        QVERIFY(!t.tres->isEnabledTo(t.sub)); // named descendants are switched off themselves
        QVERIFY(t.semNome->isEnabledTo(t.fundo.get())); // unnamed ones only follow their parent

        HabilitaControles(t.fundo.get(), true);
        // bt_Dois and pn_Sub2 must come back disabled: they were off before the disabling.
        QCOMPARE(t.estados(), antes);
        QVERIFY(t.quatro->isEnabledTo(t.sub2)); // untouched under its disabled panel
    }

    void segundaChamadaIgualNaoAge()
    {
        Tela t;
        const QList<bool> antes = t.estados();
        HabilitaControles(t.fundo.get(), false);
        // The second disabling must not record the already-off states, or the enabling would
        // restore everything as off.
        HabilitaControles(t.fundo.get(), false); // already disabled: nothing to remember anew
        HabilitaControles(t.fundo.get(), true);
        QCOMPARE(t.estados(), antes);
        HabilitaControles(t.fundo.get(), true); // already enabled: bt_Dois stays off
        QVERIFY(!t.dois->isEnabled());
    }

    void desabilitadoNoMeioVoltaHabilitado()
    {
        // Enabling restores the state from before the disabling; a change made while the
        // container was off does not count as "already disabled".
        Tela t;
        HabilitaControles(t.fundo.get(), false);
        // Turning bt_Um off while the container is off is not remembered, so the enabling below
        // turns it back on.
        t.um->setEnabled(false);
        HabilitaControles(t.fundo.get(), true);
        QVERIFY(t.um->isEnabled());
    }

    void doisContainersIndependentes()
    {
        Tela a, b;
        const QList<bool> antesA = a.estados();
        const QList<bool> antesB = b.estados();
        HabilitaControles(a.fundo.get(), false);
        // Enabling b's pn_Sub2 on its own changes what b's later disabling records, and must leave
        // a's record alone.
        HabilitaControles(b.sub2, true); // b's own disabled panel enabled on its own
        HabilitaControles(b.fundo.get(), false);
        HabilitaControles(a.fundo.get(), true);
        QCOMPARE(a.estados(), antesA);
        HabilitaControles(b.fundo.get(), true);
        QList<bool> esperadoB = antesB;
        // Indices 6 and 7 are pn_Sub2 and bt_Quatro, now on because pn_Sub2 was enabled before b
        // was disabled.
        esperadoB[6] = esperadoB[7] = true;
        QCOMPARE(b.estados(), esperadoB);
    }

    void containerDestruidoNaoDeixaRastro()
    {
        {
            Tela t;
            // t is destroyed while still disabled; a later container must not restore from t's
            // record.
            HabilitaControles(t.fundo.get(), false);
        }
        Tela n;
        HabilitaControles(n.fundo.get(), false);
        HabilitaControles(n.fundo.get(), true);
        QVERIFY(n.um->isEnabled());
        QVERIFY(!n.dois->isEnabled());
    }

    void imagemHachurada()
    {
        // The image takes only the rect's size, 20 by 10; the rect's corner at 5,5 does not shift
        // the pattern.
        const QImage img = CriaImagemHachurada(QRect(5, 5, 20, 10), Qt::red, Qt::white);
        QCOMPARE(img.size(), QSize(20, 10));
        const QRgb v = QColor(Qt::red).rgb();
        const QRgb b = QColor(Qt::white).rgb();
        // Lines x + y = 8k for k = 1, 2, 3 (8k <= 20 + 8).
        for (const QPoint &p : {QPoint(0, 8), QPoint(4, 4), QPoint(8, 0), QPoint(16, 0), QPoint(7, 9),
                                QPoint(19, 5), QPoint(15, 9)})
            QVERIFY2(img.pixel(p) == v, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // Points off the stripes: 0,0 sums to 0, so x + y = 0 draws no stripe, and 5,5 sums to 10.
        for (const QPoint &p : {QPoint(0, 0), QPoint(5, 5), QPoint(10, 9), QPoint(19, 9), QPoint(19, 0)})
            QVERIFY2(img.pixel(p) == b, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // A null rect gives a null image.
        QVERIFY(CriaImagemHachurada(QRect(), Qt::red, Qt::white).isNull());
    }

    void larguraTexto()
    {
        // Pixel size is fixed so that widths compare within one font and size.
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(12);
        const int um = LarguraTexto(f, QStringLiteral("M"));
        QVERIFY(um > 0);
        QVERIFY(LarguraTexto(f, QStringLiteral("MM")) > um);
        QCOMPARE(LarguraTexto(f, QString()), 0);
        QFont g = f;
        g.setPixelSize(24);
        QVERIFY(LarguraTexto(g, QStringLiteral("M")) > um);
    }

    void existeImpressora()
    {
        // The test changes the responder's printer and printers fields and expects
        // ExisteImpressora to follow them: false once printer is empty, and false again once
        // printers is emptied with printer set to "PDF".
        ombrix::TestResponder r;
        QVERIFY(ExisteImpressora());
        r.printer.clear();
        QVERIFY(!ExisteImpressora());
        r.printer = QStringLiteral("PDF");
        r.printers.clear();
        QVERIFY(!ExisteImpressora());
    }
};

// With QtWidgets included, QTEST_MAIN makes a QApplication, which the widgets need.
QTEST_MAIN(TestGeralControles)
#include "tst_geral_controles.moc"
