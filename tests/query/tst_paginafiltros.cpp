// The filter page offscreen: one sheet per source, a filter of each kind set through the
// widgets and read back from the model, bad input refused with a message.
#include "core/qvufnger_periodo.h"
#include "filtrosfixture.h"
#include "platform/interaction.h"
#include "core/qvcmenuselecao.h"
#include "query/qvffiltros.h"
#include "query/qvfpaginafiltros.h"
#include "query/qvufiltros.h"
#include "tests/common/componentes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The wizard's assistant over dictionary D, its filter rows made by Filtros (the wizard's
// own by default).
struct AssistenteDeFiltros {
    explicit AssistenteDeFiltros(const TDicionario &D,
                                 const std::function<void(TAssistenteConsulta &)> &Filtros = InstalaCriaFiltros)
    {
        a.DefineDicionario(D);
        Filtros(a);
    }
    TAssistenteConsulta a;
};

// The filter page of such an assistant, the messages it gives kept.
struct PaginaDoAssistente : AssistenteDeFiltros {
    explicit PaginaDoAssistente(const TDicionario &D = filtros::dicionario(),
                                const std::function<void(TAssistenteConsulta &)> &Filtros = InstalaCriaFiltros)
        : AssistenteDeFiltros(D, Filtros), ambiente{&a, nullptr, [this](const QString &m, TTipoMensagem) { mensagens << m; }}
    {
    }
    QStringList mensagens;
    TAmbienteConsulta ambiente;
    TPaginaFiltros pagina{ambiente};
    // The sheet of the first source.
    TFichaFiltros &ficha() { return *pagina.findChildren<TFichaFiltros *>().first(); }
};

class TstPaginaFiltros : public QObject
{
    Q_OBJECT

    TFichaFiltros::TLinhaWidgets linha(TFichaFiltros &Ficha, const QString &NomCpo, const QString &Filtro = {})
    {
        const auto &f = Ficha.Fonte().Filtros;
        for (int i = 0; i < f.size(); ++i)
            if (f.at(i).NomCpo == NomCpo && (Filtro.isEmpty() || f.at(i).Filtro == Filtro))
                return Ficha.Linhas.at(i);
        return {};
    }
    static void escolhe(TMaisComboBox *Combo, int Indice) { emit Combo->activated(Indice); }
    static void digita(QWidget *Editor, const QString &Texto)
    {
        auto *e = qobject_cast<QLineEdit *>(Editor);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, Texto);
        emit e->editingFinished();
    }
    static QString salva(TFichaFiltros &Ficha, const QString &NomCpo, const QString &Filtro = {})
    {
        for (const TLinhaFiltro &l : Ficha.Fonte().Filtros)
            if (l.NomCpo == NomCpo && (Filtro.isEmpty() || l.Filtro == Filtro))
                return LinhaFiltroSalva(l);
        return {};
    }

private slots:
    void filtroDeCadaTipo()
    {
        ombrix::TestResponder r;
        r.clock = QDateTime(QDate(2024, 5, 15), QTime(10, 0));
        PaginaDoAssistente t;
        t.pagina.resize(800, 600);
        t.pagina.show();
        QVERIFY(t.a.IncluaFonte(QStringLiteral("CLI")));
        QCOMPARE(ombrix::test::componente<QTabWidget>(t.pagina, "PageFiltros")->count(), 1);
        TFichaFiltros &ficha = t.ficha();
        QVERIFY(ficha.objectName().startsWith(QStringLiteral("FilSHEET")));
        QVERIFY(ficha.Box->objectName().startsWith(QStringLiteral("FilBOX")));
        QVERIFY(ficha.findChild<QGroupBox *>() && ficha.findChild<QGroupBox *>()->objectName().startsWith(u"GROUPFIL"));
        // The filter group carries the check-box selection menu: a click on its background
        // makes it the menu's target.
        QGroupBox *grupo = ficha.findChild<QGroupBox *>();
        TDUMMY::DefinePainel(nullptr);
        QTest::mouseClick(grupo, Qt::LeftButton, {}, QPoint(2, grupo->height() - 2));
        QCOMPARE(TDUMMY::Painel(), static_cast<QWidget *>(grupo));

        // Text: "Só se Contém" and a text typed.
        auto nome = linha(ficha, QStringLiteral("NOME"));
        QVERIFY(nome.Combo->objectName().startsWith(QStringLiteral("FILCOMBO")));
        QVERIFY(!nome.Editores.first()->isEnabled());
        escolhe(nome.Combo, 2);
        QVERIFY(nome.Editores.first()->isEnabled());
        digita(nome.Editores.first(), QStringLiteral("ABC"));
        QCOMPARE(salva(ficha, QStringLiteral("NOME")), QStringLiteral("30;CLI;NOME;2;ABC;"));

        // Date: a period fills both dates and leaves them disabled.
        auto data = linha(ficha, QStringLiteral("DATA"));
        escolhe(data.Combo, cpEstaSemana);
        QCOMPARE(qobject_cast<QLineEdit *>(data.Editores.at(0))->text(), QStringLiteral("12/05/2024"));
        QCOMPARE(qobject_cast<QLineEdit *>(data.Editores.at(1))->text(), QStringLiteral("18/05/2024"));
        QVERIFY(!data.Editores.at(0)->isEnabled());
        QCOMPARE(salva(ficha, QStringLiteral("DATA")), QStringLiteral("30;CLI;DATA;4;12/05/2024;18/05/2024"));
        // "Menor que data": one date, typed; no "Até".
        escolhe(data.Combo, cpMenorQueData);
        QVERIFY(data.Editores.at(0)->isEnabled());
        QVERIFY(!data.Ate->isVisibleTo(&ficha));
        QVERIFY(!data.Editores.at(1)->isVisibleTo(&ficha));

        // Number interval typed with a decimal comma; "Até" below "De" is kept as typed (the
        // condition takes the ends in ascending order); a number refused stays as typed.
        auto valor = linha(ficha, QStringLiteral("VALOR"));
        escolhe(valor.Combo, 3);
        digita(valor.Editores.at(0), QStringLiteral("10,5"));
        digita(valor.Editores.at(1), QStringLiteral("20"));
        QCOMPARE(salva(ficha, QStringLiteral("VALOR")), QStringLiteral("30;CLI;VALOR;3;10,5;20"));
        digita(valor.Editores.at(1), QStringLiteral("2"));
        QVERIFY(t.mensagens.isEmpty());
        QCOMPARE(salva(ficha, QStringLiteral("VALOR")), QStringLiteral("30;CLI;VALOR;3;10,5;2"));
        digita(valor.Editores.at(1), QStringLiteral("2x"));
        QCOMPARE(t.mensagens.value(0), QStringLiteral("Número inválido em \"Valor\" (CLI.VALOR): \"2x\""));
        // The refused text stays as typed, and the page does not go on until it is mended.
        QCOMPARE(qobject_cast<QLineEdit *>(valor.Editores.at(1))->text(), QStringLiteral("2x"));
        QVERIFY(!t.pagina.Avanca());
        QCOMPARE(t.mensagens.value(1), QStringLiteral("Número inválido em \"Valor\" (CLI.VALOR): \"2x\""));
        digita(valor.Editores.at(1), QStringLiteral("20"));
        QCOMPARE(salva(ficha, QStringLiteral("VALOR")), QStringLiteral("30;CLI;VALOR;3;10,5;20"));
        t.mensagens.clear();

        // Hour row: beyond 23:59 is refused and the value kept.
        auto hora = linha(ficha, QStringLiteral("DTHR"), QStringLiteral("H"));
        escolhe(linha(ficha, QStringLiteral("DTHR"), QStringLiteral("@")).Combo, 1);
        escolhe(hora.Combo, 3);
        digita(hora.Editores.at(0), QStringLiteral("0830"));
        digita(hora.Editores.at(1), QStringLiteral("2500"));
        QCOMPARE(t.mensagens.value(0), QStringLiteral("Hora inválida em \"Dthr\" (CLI.DTHR): \"25:00\""));
        QCOMPARE(salva(ficha, QStringLiteral("DTHR"), QStringLiteral("H")), QStringLiteral("30;CLI;DTHR;3;08:30;"));

        // Domain: "Múltipla Inclusão" makes the editor the "Seleção" dialog.
        auto sit = linha(ficha, QStringLiteral("SIT"));
        escolhe(sit.Combo, 7);
        auto *combo = qobject_cast<TComboMultiplaEscolha *>(sit.Editores.first());
        QCOMPARE(combo->TipoCombo(), TQVTipoCombo::tcQVDialog);
        QTimer::singleShot(0, this, [] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(d && d->windowTitle() == u"Seleção");
            auto *lista = d->findChild<QListWidget *>(QStringLiteral("ckl_Selecao"));
            lista->item(2)->setCheckState(Qt::Checked);
            lista->item(6)->setCheckState(Qt::Checked);
            d->findChild<QPushButton *>(QStringLiteral("bt_OK"))->click();
        });
        combo->showPopup();
        QCOMPARE(salva(ficha, QStringLiteral("SIT")), QStringLiteral("30;CLI;SIT;7;3,7;"));
        escolhe(sit.Combo, 1);
        QCOMPARE(combo->TipoCombo(), TQVTipoCombo::tcQVComboBox);
        emit combo->activated(1);
        QCOMPARE(salva(ficha, QStringLiteral("SIT")), QStringLiteral("30;CLI;SIT;1;2;"));

        // The function's parameters wait for the function.
        auto dia = linha(ficha, QStringLiteral("DIA"));
        QVERIFY(!dia.Combo->isEnabled());
        escolhe(linha(ficha, QStringLiteral("VENDAS")).Combo, 1);
        QVERIFY(dia.Combo->isEnabled());

        // Removing the source takes its sheet.
        QVERIFY(t.a.ExcluaFonte());
        QCOMPARE(ombrix::test::componente<QTabWidget>(t.pagina, "PageFiltros")->count(), 0);
        QVERIFY(t.pagina.findChildren<TFichaFiltros *>().isEmpty());
    }

    // A number typed that the column cannot hold: the message, then the page keeps the box
    // as typed and does not go on; mended, it goes on with the mended value.
    void numeroRecusadoFica_data()
    {
        QTest::addColumn<int>("operador");
        QTest::addColumn<QString>("texto");
        QTest::newRow("dois valores") << 1 << "8849,01;60"; // the edit holds ten characters
        QTest::newRow("separadores misturados") << 1 << "1,000.50";
        QTest::newRow("letras") << 5 << "12a";
    }
    void numeroRecusadoFica()
    {
        QFETCH(int, operador);
        QFETCH(QString, texto);
        ombrix::TestResponder r;
        PaginaDoAssistente t;
        QVERIFY(t.a.IncluaFonte(QStringLiteral("CLI")));
        TFichaFiltros &ficha = t.ficha();
        auto valor = linha(ficha, QStringLiteral("VALOR"));
        escolhe(valor.Combo, operador);
        auto *caixa = qobject_cast<QLineEdit *>(valor.Editores.at(0));
        digita(caixa, QStringLiteral("8849,01"));
        digita(caixa, texto);
        const QString erro = QStringLiteral("Número inválido em \"Valor\" (CLI.VALOR): \"%1\"").arg(texto);
        QCOMPARE(t.mensagens, QStringList{erro});
        QCOMPARE(caixa->text(), texto);
        QVERIFY(!t.pagina.Avanca());
        QCOMPARE(t.mensagens.value(1), erro);
        QCOMPARE(caixa->text(), texto);
        digita(caixa, QStringLiteral("8849,01"));
        QVERIFY(t.pagina.Avanca());
        QCOMPARE(salva(ficha, QStringLiteral("VALOR")), QStringLiteral("30;CLI;VALOR;%1;8849,01;").arg(operador));
    }

    // A table with a lookup column gets the unique search: "Único" locks the table's rows
    // and keeps their operators; the lookup fills the memo; "Remover buscas" empties it.
    void buscaUnica()
    {
        ombrix::TestResponder r;
        TDicionario d = filtros::dicionario();
        d.Inclui(filtros::coluna(QStringLiteral("APELIDO"), QStringLiteral("L"), QStringLiteral("A"), QStringLiteral("A")));
        PaginaDoAssistente t(d);
        QVERIFY(t.a.IncluaFonte(QStringLiteral("CLI")));
        TFichaFiltros &ficha = t.ficha();
        QVERIFY(ficha.Unico && ficha.Unico->objectName().startsWith(u"UNICO"));
        QVERIFY(ficha.ComboUnico->objectName().startsWith(u"COMBOUNICO"));
        QVERIFY(ficha.BuscaUnico->objectName().startsWith(u"BUSCAUNICO"));
        QVERIFY(ficha.NovaBusca->objectName().startsWith(u"NOVABUSCA"));
        QVERIFY(ficha.MemoUnico->objectName().startsWith(u"MEMOUNICO"));
        QCOMPARE(ficha.ComboUnico->itemText(1), QStringLiteral("Exceto: Único"));
        QVERIFY(!ficha.BuscaUnico->isEnabled());

        auto nome = linha(ficha, QStringLiteral("NOME"));
        escolhe(nome.Combo, 2);
        ficha.Unico->click();
        QVERIFY(t.a.Modelo.Fontes().first().BuscaUnica.Checked);
        QVERIFY(ficha.BuscaUnico->isEnabled());
        QVERIFY(!nome.Combo->isEnabled());
        QVERIFY(!nome.Editores.first()->isEnabled());
        QCOMPARE(nome.Combo->currentIndex(), 2);

        // The page hooks its lookup form to the sheet; without one, the button says so.
        QVERIFY(ficha.BuscaRegistros);
        ficha.BuscaRegistros = nullptr;
        ficha.BuscaUnico->click();
        QCOMPARE(t.mensagens.size(), 1);
        ficha.BuscaRegistros = [](TFonteConsulta &Fonte) {
            Fonte.BuscaUnica.Fragmento = QStringLiteral("CLI.ID = 7");
            Fonte.BuscaUnica.Descricao = QStringLiteral("Cliente 7");
            Fonte.BuscaUnica.Quantidade = 1;
            return true;
        };
        ficha.BuscaUnico->click();
        QCOMPARE(ficha.MemoUnico->toPlainText(), QStringLiteral("Cliente 7"));
        QCOMPARE(ficha.MemoUnico->SQL, QStringLiteral("CLI.ID = 7"));
        ficha.NovaBusca->click();
        QVERIFY(ficha.MemoUnico->toPlainText().isEmpty());
        QVERIFY(t.a.Modelo.Fontes().first().BuscaUnica.Fragmento.isEmpty());

        ficha.Unico->click();
        QVERIFY(nome.Combo->isEnabled());
        QVERIFY(nome.Editores.first()->isEnabled());
        QCOMPARE(nome.Combo->currentIndex(), 2);
    }

    // Every value typed on the page is read as a saved analysis and the command line read
    // theirs: the same forms accepted (README's number forms, the grid's own, negatives),
    // the same refused with the same message; a refused text, a date too, stays in its box
    // and keeps the page.
    void valorDigitado_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("operador");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("erro");
        const QString invalido = QStringLiteral("Número inválido em \"Valor\" (CLI.VALOR): \"%1\"");
        QTest::newRow("vírgula") << "VALOR" << 1 << "1000,5" << "";
        QTest::newRow("ponto decimal") << "VALOR" << 1 << "1000.5" << "";
        QTest::newRow("milhares e vírgula") << "VALOR" << 1 << "1.000,50" << "";
        QTest::newRow("forma da grade, negativa") << "VALOR" << 5 << "-1.503,14" << "";
        QTest::newRow("negativo") << "VALOR" << 1 << "-742,56" << "";
        QTest::newRow("negativo com ponto") << "VALOR" << 5 << "-5000.25" << "";
        QTest::newRow("vírgula de milhares") << "VALOR" << 1 << "1,000.50" << invalido.arg("1,000.50");
        QTest::newRow("grupo curto") << "VALOR" << 1 << "1.00,5" << invalido.arg("1.00,5");
        QTest::newRow("pontos sem vírgula") << "VALOR" << 1 << "12.345.678" << invalido.arg("12.345.678");
        QTest::newRow("dois pontos") << "VALOR" << 5 << "6054.53.1" << invalido.arg("6054.53.1");
        QTest::newRow("letras") << "VALOR" << 1 << "12a" << invalido.arg("12a");
        QTest::newRow("grande demais") << "VALOR" << 1 << "12345678901"
                                       << "Número grande demais (até 10 dígitos antes da vírgula) em \"Valor\" "
                                          "(CLI.VALOR): \"12345678901\"";
        QTest::newRow("data") << "DATA" << 1 << "15/03/2025" << "";
        QTest::newRow("data impossível") << "DATA" << 1 << "31/02/2025"
                                         << "Data inválida em \"Data\" (CLI.DATA): \"31/02/2025\"";
    }
    void valorDigitado()
    {
        QFETCH(QString, campo);
        QFETCH(int, operador);
        QFETCH(QString, texto);
        QFETCH(QString, erro);
        ombrix::TestResponder r;
        const TDicionario d = filtros::dicionario();
        PaginaDoAssistente t(d);
        QVERIFY(t.a.IncluaFonte(QStringLiteral("CLI")));
        TFichaFiltros &ficha = t.ficha();
        auto w = linha(ficha, campo);
        escolhe(w.Combo, operador);
        auto *caixa = qobject_cast<QLineEdit *>(w.Editores.at(0));
        const bool data = qobject_cast<TEditorDataNula *>(caixa) != nullptr;
        digita(caixa, data ? QString(texto).remove(u'/') : texto);
        QCOMPARE(caixa->text(), texto);

        // The command line and a saved analysis give the same text to the same reader.
        const TLinhaFiltro *l = nullptr;
        for (const TLinhaFiltro &f : ficha.Fonte().Filtros)
            if (f.NomCpo == campo)
                l = &f;
        QVERIFY(l);
        int op = operador;
        QString de = texto, ate;
        QCOMPARE(LeValoresFiltro(d, *d.Coluna(QStringLiteral("CLI"), campo), *l, op, de, ate), erro);

        if (erro.isEmpty()) {
            QVERIFY2(t.mensagens.isEmpty(), qPrintable(t.mensagens.join(u'\n')));
            QVERIFY(t.pagina.Avanca());
            QCOMPARE(salva(ficha, campo), QStringLiteral("30;CLI;%1;%2;%3;").arg(campo).arg(operador).arg(texto));
            return;
        }
        QCOMPARE(t.mensagens, QStringList{erro});
        QVERIFY(!t.pagina.Avanca());
        QCOMPARE(t.mensagens.value(1), erro);
        QCOMPARE(caixa->text(), texto);
        QCOMPARE(qobject_cast<QLineEdit *>(linha(ficha, campo).Editores.at(0))->text(), texto);
    }

    // An operator that takes a value, left without one, keeps the page with the command
    // line's message; "Vazio" and "Preenchido" take none.
    void valorAusente_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("operador");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("erro");
        QTest::newRow("somente") << "VALOR" << 1 << "" << "Valor ausente para \"Somente\" em \"Valor\" (CLI.VALOR)";
        QTest::newRow("menor que") << "VALOR" << 5 << " " << "Valor ausente para \"Menor que\" em \"Valor\" (CLI.VALOR)";
        QTest::newRow("intervalo sem até") << "VALOR" << 3 << "10"
                                           << "Valor ausente para \"Somente Intervalo\" em \"Valor\" (CLI.VALOR)";
        QTest::newRow("texto") << "NOME" << 2 << "" << "Valor ausente para \"Só se Contém\" em \"Nome\" (CLI.NOME)";
        QTest::newRow("data") << "DATA" << 37 << "" << "Valor ausente para \"Menor que data\" em \"Data\" (CLI.DATA)";
        QTest::newRow("domínio") << "SIT" << 1 << "" << "Valor ausente para \"Somente\" em \"Sit\" (CLI.SIT)";
        QTest::newRow("preenchido") << "VALOR" << 8 << "" << "";
        QTest::newRow("vazio") << "VALOR" << 9 << "" << "";
    }
    void valorAusente()
    {
        QFETCH(QString, campo);
        QFETCH(int, operador);
        QFETCH(QString, de);
        QFETCH(QString, erro);
        ombrix::TestResponder r;
        PaginaDoAssistente t;
        QVERIFY(t.a.IncluaFonte(QStringLiteral("CLI")));
        TFichaFiltros &ficha = t.ficha();
        auto w = linha(ficha, campo);
        escolhe(w.Combo, operador);
        if (!de.isEmpty())
            digita(w.Editores.at(0), de);
        QVERIFY(t.mensagens.isEmpty());
        QCOMPARE(bool(t.pagina.Avanca()), erro.isEmpty());
        QCOMPARE(t.mensagens, erro.isEmpty() ? QStringList() : QStringList{erro});
    }

    // A saved value the column cannot hold keeps the page until the row is mended: an
    // operator that takes no value (or a period that fills its own dates) mends it.
    void operadorLimpaErro_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("salvo");
        QTest::addColumn<int>("operador");
        QTest::newRow("data, este mês") << "DATA" << "30;CLI;DATA;1;31/02/2026;" << 6;
        QTest::newRow("data, preenchido") << "DATA" << "30;CLI;DATA;2;31/02/2026;01/03/2026" << 48;
        QTest::newRow("número, preenchido") << "VALOR" << "30;CLI;VALOR;1;1,000.50;" << 8;
        QTest::newRow("domínio, vazio") << "SIT" << "30;CLI;SIT;1;99;" << 5;
    }
    void operadorLimpaErro()
    {
        QFETCH(QString, campo);
        QFETCH(QString, salvo);
        QFETCH(int, operador);
        ombrix::TestResponder r;
        r.clock = QDateTime(QDate(2024, 5, 15), QTime(10, 0));
        TContextoFiltro ctx;
        ctx.Situacao = 1;
        PaginaDoAssistente t(filtros::dicionario(), [ctx, campo, salvo](TAssistenteConsulta &a) {
            a.CriaFiltros = [&a, ctx, campo, salvo](TFonteConsulta &Fonte) {
                CriaFiltrosFonte(a.Dicionario, Fonte, ctx, [campo, salvo](const TColunaDicionario &c) {
                    return c.NOMCPO == campo ? FiltroDaLinha(salvo) : std::nullopt;
                });
            };
        });
        QVERIFY(t.a.IncluaFonte(QStringLiteral("CLI")));
        TFichaFiltros &ficha = t.ficha();
        QVERIFY(!t.pagina.Avanca());
        QCOMPARE(t.mensagens.size(), 1);
        QVERIFY2(t.mensagens.first().contains(QStringLiteral("(CLI.") + campo + u')'), qPrintable(t.mensagens.first()));
        escolhe(linha(ficha, campo).Combo, operador);
        QVERIFY2(t.pagina.Avanca(), qPrintable(t.mensagens.join(u'\n')));
        QCOMPARE(t.mensagens.size(), 1);
    }
};

QTEST_MAIN(TstPaginaFiltros)
#include "tst_paginafiltros.moc"
