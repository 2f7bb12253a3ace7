/*
 * Drives the multiple-choice combo, the other enhanced controls and the hint controller handed out
 * by Instancia through their public calls and through synthetic events. Item strings use a tab to
 * split the shown description from the stored value, and the mapping rows pin how lookups treat a
 * missing tab, a second tab and duplicates. Calls that open a modal dialog block inside its event
 * loop, so those tests first queue a lambda with noDialogo that finds the dialog, reads and edits
 * its children by object name, and then closes it. The hint tests call Tick by hand instead of
 * waiting on the timer.
 */
#include "core/qvcfnger.h"
#include "platform/erro.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs Acao on the modal dialog once it is up, then closes it if Acao left it open.
void noDialogo(std::function<void(QDialog *)> Acao, int Tentativas = 100)
{
    // The first attempt runs as soon as the event loop turns, which is the modal dialog's own loop
    // once the caller blocks in it; later attempts wait 10 ms each, so after 100 retries the
    // search stops silently and the test's own checks fail instead.
    QTimer::singleShot(Tentativas == 100 ? 0 : 10, [Acao, Tentativas] {
        // Only a QDialog counts: any other modal widget, or none yet, leads to a retry.
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d) {
            if (Tentativas > 0)
                noDialogo(Acao, Tentativas - 1);
            return;
        }
        Acao(d);
        // Acao may already have closed the dialog by clicking a button; reject runs only when it
        // did not, so the blocking call returns and the test cannot hang.
        if (d->isVisible())
            d->reject();
    });
}

void preenche(TComboMultiplaEscolha &c, const QStringList &itens)
{
    for (const QString &i : itens)
        c.addItem(i);
}

void moveSobre(QWidget *w)
{
    // Point (3, 3) lies inside every widget used here, and the global position is derived from it
    // so both agree; with no button held this is a plain hover.
    const QPointF local(3, 3);
    QMouseEvent ev(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Four items pair a description with a value after the tab; Gama has none, so it is both. Index
// order: Alfa 0, Beta 1, Gama 2, Delta 3, Épsilon 4.
const QStringList cincoItens{QStringLiteral("Alfa\tA"), QStringLiteral("Beta\tB"),
                             QStringLiteral("Gama"), QStringLiteral("Delta\tD"),
                             QStringLiteral("Épsilon\tE")};

} // namespace

class TestControles : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function so that a visible hint, running timer or recorded control left
    // by one test cannot change the next.
    void cleanup()
    {
        THintController::Instancia()->Reset();
    }

    // Values split at the first tab only, so "Oeste\tW\tx" yields "W\tx", and a tabless item
    // answers with its whole text. With duplicates ("O" at 3 and 4, "Sul" at 1 and 4) the lowest
    // index wins, and a value search never matches a description nor the reverse.
    void mapeamento_data()
    {
        QTest::addColumn<QString>("funcao");
        QTest::addColumn<QString>("argumento");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("valor com tab") << "ObtemValor" << "0" << "N";
        QTest::newRow("valor sem tab") << "ObtemValor" << "2" << "Leste";
        QTest::newRow("valor após o primeiro tab") << "ObtemValor" << "5" << "W\tx";
        QTest::newRow("descricao com tab") << "ObtemDescricao" << "0" << "Norte";
        QTest::newRow("descricao sem tab") << "ObtemDescricao" << "2" << "Leste";
        QTest::newRow("indice do valor") << "IndiceDoValor" << "S" << "1";
        QTest::newRow("indice do valor: primeiro") << "IndiceDoValor" << "O" << "3";
        QTest::newRow("indice do valor sem tab") << "IndiceDoValor" << "Leste" << "2";
        QTest::newRow("indice do valor ausente") << "IndiceDoValor" << "Norte" << "-1";
        QTest::newRow("indice da descricao: primeiro") << "IndiceDaDescricao" << "Sul" << "1";
        QTest::newRow("indice da descricao sem tab") << "IndiceDaDescricao" << "Leste" << "2";
        QTest::newRow("indice da descricao ausente") << "IndiceDaDescricao" << "N" << "-1";
    }
    void mapeamento()
    {
        QFETCH(QString, funcao);
        QFETCH(QString, argumento);
        QFETCH(QString, esperado);
        TComboMultiplaEscolha c;
        preenche(c, {"Norte\tN", "Sul\tS", "Leste", "Oeste\tO", "Sul\tO", "Oeste\tW\tx"});
        QString obtido;
        // Any name besides the first three falls to IndiceDaDescricao; indexes are turned into
        // text so one column holds every expectation.
        if (funcao == "ObtemValor")
            obtido = c.ObtemValor(argumento.toInt());
        else if (funcao == "ObtemDescricao")
            obtido = c.ObtemDescricao(argumento.toInt());
        else if (funcao == "IndiceDoValor")
            obtido = QString::number(c.IndiceDoValor(argumento));
        else
            obtido = QString::number(c.IndiceDaDescricao(argumento));
        QCOMPARE(obtido, esperado);
    }

    // Pins a fresh control's defaults: an editable, unsorted, mapped combo that drops down by
    // itself, with -1 meaning no saved index and no label.
    void criacao()
    {
        TMaisComboBox c;
        QCOMPARE(c.TipoCombo(), TQVTipoCombo::tcQVComboBox);
        QVERIFY(c.isEditable());
        QVERIFY(c.MapList());
        QVERIFY(!c.Sorted());
        QVERIFY(c.AutoDropDown());
        QCOMPARE(c.SalvaIndex, -1);
        QCOMPARE(c.IndiceLabel, -1);
        QVERIFY(c.ChkCampo.isNull());
        TMaisCheckBox k;
        QCOMPARE(k.Item.TagParent, 0);
        QVERIFY(!k.Item.Totaliza);
        QVERIFY(k.Filtro.isNull() && k.GrupoFiltro.isNull());
        TMaisMemo m;
        QVERIFY(m.SQL.isEmpty());
    }

    // The box shows its field and keeps the field's Checked in step with the tick.
    void caixaMostraItem()
    {
        TItemCampo i;
        i.Caption = QStringLiteral("P&D Total");
        i.Hint = QStringLiteral("Valor\r(Totalizável)");
        i.Enabled = false;
        i.Checked = true;
        TMaisCheckBox k;
        k.DefineItem(i);
        // DefineItem doubles the ampersand so "P&D" shows literally instead of making D a
        // mnemonic, and turns the hint's carriage return into a newline.
        QCOMPARE(k.text(), QStringLiteral("P&&D Total"));
        QCOMPARE(k.toolTip(), QStringLiteral("Valor\n(Totalizável)"));
        QVERIFY(!k.isEnabled());
        QVERIFY(k.isChecked());
        // Unticking the box is mirrored into k.Item.Checked.
        k.setChecked(false);
        QVERIFY(!k.Item.Checked);
    }

    void textoSelecaoNaOrdemDaLista()
    {
        TComboMultiplaEscolha c;
        preenche(c, cincoItens);
        // Assigning to Selecionados sets the selection without a dialog. The text maps each value
        // back to its description and joins them with "; " in the order of this list, D, A then
        // Gama, with Gama matched by its whole text.
        c.Selecionados() = QStringList{"D", "A", "Gama"};
        QCOMPARE(c.TextoSelecao(), QStringLiteral("Delta; Alfa; Gama"));
    }

    void tipoDialogRecusado_data()
    {
        QTest::addColumn<bool>("mapList");
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("mensagem");
        // MapList is checked before Sorted: with both wrong, only the MapList message comes.
        QTest::newRow("ordenado") << true << true
                                  << "O tipo Dialog só pode ser usado com a propriedade Sorted setada para False";
        QTest::newRow("sem map list") << false << false
                                      << "O tipo Dialog só pode ser usado com a propriedade MapList setada para True";
        QTest::newRow("ambos: map list primeiro") << false << true
                                                  << "O tipo Dialog só pode ser usado com a propriedade MapList setada para True";
    }
    void tipoDialogRecusado()
    {
        QFETCH(bool, mapList);
        QFETCH(bool, sorted);
        QFETCH(QString, mensagem);
        TComboMultiplaEscolha c;
        preenche(c, cincoItens);
        c.SetMapList(mapList);
        c.SetSorted(sorted);
        c.SetDropDownCount(5);
        c.setCurrentIndex(1);
        c.Selecionados() = QStringList{"A"};
        try {
            // The refusal is thrown as ombrix::Erro; reaching QFAIL means the switch went through.
            c.SetTipoCombo(TQVTipoCombo::tcQVDialog);
            QFAIL("no error raised");
        } catch (const ombrix::Erro &e) {
            QCOMPARE(e.mensagem(), mensagem);
        }
        // A refused switch leaves every combo-box setting as it was, including a count of 5 in
        // both the control and maxVisibleItems and the current item Beta, untouched by the
        // assigned selection.
        QCOMPARE(c.TipoCombo(), TQVTipoCombo::tcQVComboBox);
        QCOMPARE(c.EstiloBotao(), TEstiloBotaoCombo::Seta);
        QCOMPARE(c.DropDownCount(), 5);
        QCOMPARE(c.maxVisibleItems(), 5);
        QVERIFY(c.AutoDropDown());
        QVERIFY(!c.lineEdit()->isReadOnly());
        QVERIFY(!c.font().italic());
        QCOMPARE(c.currentText(), QStringLiteral("Beta"));
    }

    void tipoDialogIdaEVolta_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("largura");
        QTest::addColumn<int>("countVolta");
        QTest::addColumn<int>("larguraVolta");
        QTest::newRow("guardados") << 5 << 120 << 5 << 120;
        // A stored count comes back unchanged; a count of -1, the value the dialog type uses,
        // comes back as 8 and takes the width to 0 rather than the stored 120.
        QTest::newRow("count -1 volta 8, largura 0") << -1 << 120 << 8 << 0;
    }
    void tipoDialogIdaEVolta()
    {
        QFETCH(int, count);
        QFETCH(int, largura);
        QFETCH(int, countVolta);
        QFETCH(int, larguraVolta);
        TComboMultiplaEscolha c;
        preenche(c, cincoItens);
        c.SetDropDownCount(count);
        c.SetDropDownWidth(largura);
        c.setCurrentIndex(3);
        c.Selecionados() = QStringList{"E", "B"};

        // Dialog type shows the selected descriptions as italic read-only text behind an ellipsis
        // button, with count and width at -1 and no automatic drop-down.
        c.SetTipoCombo(TQVTipoCombo::tcQVDialog);
        QCOMPARE(c.TipoCombo(), TQVTipoCombo::tcQVDialog);
        QCOMPARE(c.EstiloBotao(), TEstiloBotaoCombo::Reticencias);
        QCOMPARE(c.DropDownCount(), -1);
        QCOMPARE(c.DropDownWidth(), -1);
        QVERIFY(!c.AutoDropDown());
        QVERIFY(c.lineEdit()->isReadOnly());
        QVERIFY(c.font().italic());
        // Épsilon; Beta follows the selection order E, B.
        QCOMPARE(c.currentText(), QStringLiteral("Épsilon; Beta"));
        QVERIFY(!c.grab().isNull()); // draws the ellipsis button

        // An index set while in dialog type is not kept: switching back restores index 3, set
        // before the first switch.
        c.setCurrentIndex(0);
        c.SetTipoCombo(TQVTipoCombo::tcQVComboBox);
        QCOMPARE(c.EstiloBotao(), TEstiloBotaoCombo::Seta);
        QCOMPARE(c.DropDownCount(), countVolta);
        QCOMPARE(c.maxVisibleItems(), countVolta);
        QCOMPARE(c.DropDownWidth(), larguraVolta);
        QCOMPARE(c.currentIndex(), 3);
        QCOMPARE(c.currentText(), QStringLiteral("Delta"));
        QVERIFY(c.AutoDropDown());
        QVERIFY(!c.lineEdit()->isReadOnly());
        QVERIFY(!c.font().italic());
    }

    void dialogo_data()
    {
        QTest::addColumn<QList<int>>("marcar");
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<QStringList>("valores");
        QTest::addColumn<QString>("texto");
        // Rows 4, 0 and 2 ticked in any order come back in list order as A, Gama, E; Cancel keeps
        // D, A even though the ticks changed.
        QTest::newRow("tres de cinco") << QList<int>{4, 0, 2} << true
                                       << QStringList{"A", "Gama", "E"} << "Alfa; Gama; Épsilon";
        QTest::newRow("nenhum") << QList<int>{} << true << QStringList{} << "";
        QTest::newRow("cancelar") << QList<int>{1, 3} << false << QStringList{"D", "A"}
                                  << "Delta; Alfa";
    }
    void dialogo()
    {
        QFETCH(QList<int>, marcar);
        QFETCH(bool, confirma);
        QFETCH(QStringList, valores);
        QFETCH(QString, texto);
        TComboMultiplaEscolha c;
        preenche(c, cincoItens);
        c.Selecionados() = QStringList{"D", "A"};
        c.SetTipoCombo(TQVTipoCombo::tcQVDialog);
        QCOMPARE(c.currentText(), QStringLiteral("Delta; Alfa"));

        QString titulo;
        QStringList listados;
        QList<int> marcados;
        bool abriu = false;
        // The list is read before being changed, so listados and marcados describe the dialog as
        // it opened; if the list is missing the lambda returns and noDialogo rejects the dialog.
        noDialogo([&](QDialog *d) {
            abriu = true;
            titulo = d->windowTitle();
            auto *lista = d->findChild<QListWidget *>(QStringLiteral("ckl_Selecao"));
            if (!lista)
                return;
            for (int i = 0; i < lista->count(); ++i) {
                listados << lista->item(i)->text();
                if (lista->item(i)->checkState() == Qt::Checked)
                    marcados << i;
                // Every row is set, so rows outside marcar lose the ticks they opened with.
                lista->item(i)->setCheckState(marcar.contains(i) ? Qt::Checked : Qt::Unchecked);
            }
            const char *botao = confirma ? "bt_OK" : "bt_Cancelar";
            if (auto *b = d->findChild<QPushButton *>(QLatin1String(botao)))
                b->click();
        });
        c.showPopup(); // the drop-down of the dialog type opens the check list
        QVERIFY(abriu);
        QCOMPARE(titulo, QStringLiteral("Seleção"));
        // The check list shows descriptions in list order, and rows 0 and 3 open ticked because
        // they hold the selected values A and D.
        QCOMPARE(listados, (QStringList{"Alfa", "Beta", "Gama", "Delta", "Épsilon"}));
        QCOMPARE(marcados, (QList<int>{0, 3}));
        QCOMPARE(c.Selecionados(), valores);
        QCOMPARE(c.currentText(), texto);
    }

    // The column choice made in one combo's dialog, even one closed by reject, is what another
    // combo's dialog opens with.
    void numeroDeColunasValeParaOProximoDialogo()
    {
        TComboMultiplaEscolha a, b;
        preenche(a, cincoItens);
        preenche(b, cincoItens);

        QString inicial;
        QStringList opcoes;
        noDialogo([&](QDialog *d) {
            auto *cb = d->findChild<QComboBox *>(QStringLiteral("cb_Colunas"));
            auto *rotulo = d->findChild<QLabel *>(QStringLiteral("lb_Colunas"));
            if (!cb || !rotulo)
                return;
            inicial = cb->currentText();
            for (int i = 0; i < cb->count(); ++i)
                opcoes << cb->itemText(i);
            // Prepending the label lets one comparison cover the caption and the four choices.
            opcoes.prepend(rotulo->text());
            cb->setCurrentIndex(2);
        });
        a.MostraSelecao();
        QCOMPARE(inicial, QStringLiteral("Na vertical"));
        QCOMPARE(opcoes, (QStringList{"Nº Colunas", "Na vertical", "1", "2", "3"}));

        QString depois;
        bool quebra = false;
        int larguraGrade = 0, larguraVisivel = 0;
        noDialogo([&](QDialog *d) {
            auto *cb = d->findChild<QComboBox *>(QStringLiteral("cb_Colunas"));
            auto *lista = d->findChild<QListWidget *>(QStringLiteral("ckl_Selecao"));
            if (!cb || !lista)
                return;
            depois = cb->currentText();
            quebra = lista->isWrapping();
            larguraGrade = lista->gridSize().width();
            larguraVisivel = lista->viewport()->width();
            // The choice is not tied to one combo, so it is set back to Na vertical before later
            // dialogs open.
            cb->setCurrentIndex(0); // back to the start-up choice for the other tests
        });
        b.MostraSelecao();
        QCOMPARE(depois, QStringLiteral("2"));
        QVERIFY(quebra);
        // Two columns make the list wrap with each grid cell half the visible width; integer
        // division drops an odd pixel.
        QCOMPARE(larguraGrade, larguraVisivel / 2);
    }

    void dica()
    {
        THintController *h = THintController::Instancia();
        // The delay is 400 ms, but each step below is driven by calling Tick directly.
        QCOMPARE(h->Temporizador().interval(), 400);
        QWidget tela;
        auto *cabe = new TComboMultiplaEscolha(&tela);
        // cabe is 300 px wide with a short text that fits; larga is 60 px with a text wider than
        // its field, so only larga should get a hint.
        cabe->setGeometry(0, 0, 300, 24);
        cabe->setEditText(QStringLiteral("curto"));
        auto *larga = new TComboMultiplaEscolha(&tela);
        larga->setGeometry(0, 30, 60, 24);
        const QString longo = QStringLiteral("um texto bem mais largo do que o controle");
        larga->setEditText(longo);
        tela.show();

        // A text that fits: the second tick asks, nothing shows, back to idle.
        moveSobre(cabe);
        // State 1 is the wait after a hover: the control is recorded and the timer started.
        QCOMPARE(h->Estado(), 1);
        QCOMPARE(h->Controle(), cabe);
        QVERIFY(h->Temporizador().isActive());
        // The first tick only waits; on the second, with the text fitting, the controller returns
        // to 0 without showing anything.
        h->Tick();
        h->Tick();
        QCOMPARE(h->Estado(), 0);
        QVERIFY(!h->isVisible());

        // A wider text shows on the second tick, not the first (the line edit inside counts
        // as the combo).
        moveSobre(larga->lineEdit());
        // A hover on the inner line edit is attributed to the combo that owns it.
        QCOMPARE(h->Controle(), larga);
        h->Tick();
        QCOMPARE(h->Estado(), 1);
        QVERIFY(!h->isVisible());
        h->Tick();
        QCOMPARE(h->Estado(), 2);
        QVERIFY(h->isVisible());
        QCOMPARE(h->text(), longo);

        // Moving on to another combo hides it and starts the delay again.
        moveSobre(cabe);
        // Hovering another combo hides the hint at once and restarts the wait with the tick count
        // back at 0.
        QVERIFY(!h->isVisible());
        QCOMPARE(h->Estado(), 1);
        QCOMPARE(h->Controle(), cabe);
        QCOMPARE(h->Contador(), 0);
    }

    void dicaEscondida_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("saida") << int(QEvent::Leave);
        QTest::newRow("tecla") << int(QEvent::KeyPress);
        QTest::newRow("botao") << int(QEvent::MouseButtonPress);
        QTest::newRow("foco") << int(QEvent::FocusOut);
        // -1 and -2 are not event types: -1 moves the mouse onto the hint window itself and -2
        // deletes the control under the hint.
        QTest::newRow("sobre a janela da dica") << -1;
        QTest::newRow("controle removido") << -2;
    }
    void dicaEscondida()
    {
        QFETCH(int, tipo);
        THintController *h = THintController::Instancia();
        QWidget tela;
        auto *larga = new TComboMultiplaEscolha(&tela);
        // 40 px is too narrow for the text, so two ticks show the hint.
        larga->setGeometry(0, 0, 40, 24);
        larga->setEditText(QStringLiteral("um texto que não cabe"));
        tela.show();
        moveSobre(larga);
        h->Tick();
        h->Tick();
        QVERIFY(h->isVisible());

        if (tipo == -1) {
            moveSobre(h);
        } else if (tipo == -2) {
            // Deleting the combo under the hint lowers the controller's registered count by one
            // and must also clear the hint.
            const int antes = h->Registrados();
            delete larga;
            QCOMPARE(h->Registrados(), antes - 1);
        } else if (tipo == QEvent::KeyPress) {
            // Key and focus events go to the line edit, where typing and focus happen; the mouse
            // press and Leave go to the combo itself.
            QKeyEvent ev(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(larga->lineEdit(), &ev);
        } else if (tipo == QEvent::MouseButtonPress) {
            QMouseEvent ev(QEvent::MouseButtonPress, QPointF(3, 3), larga->mapToGlobal(QPointF(3, 3)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(larga, &ev);
        } else if (tipo == QEvent::FocusOut) {
            QFocusEvent ev(QEvent::FocusOut);
            QApplication::sendEvent(larga->lineEdit(), &ev);
        } else {
            // Only the Leave row reaches this branch.
            QEvent ev(QEvent::Leave);
            QApplication::sendEvent(larga, &ev);
        }
        // Every route ends alike: hint hidden, state 0, no control recorded and the timer stopped.
        QVERIFY(!h->isVisible());
        QCOMPARE(h->Estado(), 0);
        QVERIFY(!h->Controle());
        QVERIFY(!h->Temporizador().isActive());
    }
};

// Unlike the GUI-less main, this one provides the QApplication that the widgets and dialogs need.
QTEST_MAIN(TestControles)
#include "tst_controles.moc"
