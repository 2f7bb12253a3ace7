// "Avançar" and Enter on the format library page: the chosen format is opened to run and
// the wizard stays (the reader switches the page); the server edition opens its task's
// format only from inside the format folder.
#include "shell/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "formats/qvfpaginas_formatos.h"
#include "platform/interaction.h"
#include "tests/common/componentes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Walks every item, children included, in the iterator's depth-first order and collects column 0;
// the iterator takes a non-const tree, hence the cast.
QStringList linhasArvore(const QTreeWidget *t)
{
    QStringList l;
    for (QTreeWidgetItemIterator i(const_cast<QTreeWidget *>(t)); *i; ++i)
        l << (*i)->text(0);
    return l;
}
} // namespace

// Fixtures: m_home becomes OMBRIX_HOME; m_dados holds Consultas/Venda/Mensal.QVF and Fora.QVF,
// which sits outside the format folder.
class TstAbreFormato : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home, m_dados;
    // Set by the page factory each time a form builds its library page, so it always points at the
    // page of the latest form.
    TPaginaAbreFormato *m_pagina = nullptr;
    // Passed to every form so that its library page is made by the factory below.
    TExtensoesForm m_extensoes;
    QString m_pasta, m_formato;

    // The form on the library page, listing the folder of the one format; the formats
    // opened are noted as path and name.
    void naBiblioteca(TfrmLogoAppForm &f, QStringList &abertos)
    {
        f.DefinePastaFormatos(m_pasta);
        f.MudaPagina(TIdPagina::pgAbreFormato);
        // The lambda keeps abertos by reference; abertos and the form live in the same test
        // function, so the list outlives the connection.
        QObject::connect(m_pagina, &TPaginaAbreFormato::FormatoEscolhido, m_pagina,
                         [&abertos](const QString &c, const QString &n) { abertos << c << n; });
        // Lists the Venda folder, so the list holds the one format, Mensal, as the test checks.
        m_pagina->LeDiretorio(m_pasta + QStringLiteral("/Venda"));
    }

private slots:
    void initTestCase()
    {
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        m_extensoes.Paginas[TIdPagina::pgAbreFormato] = [this](TfrmLogoAppForm &f) {
            m_pagina = new TPaginaAbreFormato(&f);
            return m_pagina;
        };
        m_pasta = m_dados.filePath(QStringLiteral("Consultas"));
        QVERIFY(QDir().mkpath(m_pasta + QStringLiteral("/Venda")));
        // Empty files are enough; only where a file lies and whether it exists matter here.
        m_formato = m_pasta + QStringLiteral("/Venda/Mensal.QVF");
        QFile f(m_formato);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Fora.QVF exists, so the row that reaches it through .. fails on location, with the same
        // message as a missing file.
        QFile fora(m_dados.filePath(QStringLiteral("Fora.QVF")));
        QVERIFY(fora.open(QIODevice::WriteOnly));
    }

    void avancar_data()
    {
        QTest::addColumn<bool>("servidor");
        QTest::addColumn<bool>("selecao");
        QTest::addColumn<QString>("tarefa"); // relative to the data folder
        QTest::addColumn<QString>("aberto");  // relative to the data folder, empty for none
        QTest::addColumn<QString>("erro");
        QTest::newRow("cliente sem selecao") << false << false << "" << "" << "Escolha uma consulta!";
        QTest::newRow("cliente com selecao") << false << true << "" << "Consultas/Venda/Mensal.QVF" << "";
        QTest::newRow("servidor na pasta") << true << false << "Consultas/Venda/Mensal.QVF"
                                           << "Consultas/Venda/Mensal.QVF" << "";
        // The task path with backslashes opens the same file as with slashes.
        QTest::newRow("servidor barras invertidas") << true << false << "Consultas\\Venda\\Mensal.QVF"
                                                    << "Consultas/Venda/Mensal.QVF" << "";
        QTest::newRow("servidor fora da pasta") << true << false << "Consultas/../Fora.QVF" << ""
                                                << "Arquivo: %1/Consultas/../Fora.QVF não localizado!";
        QTest::newRow("servidor inexistente") << true << false << "Consultas/Nada.QVF" << ""
                                              << "Arquivo: %1/Consultas/Nada.QVF não localizado!";
    }

    void avancar()
    {
        QFETCH(bool, servidor);
        QFETCH(bool, selecao);
        QFETCH(QString, tarefa);
        QFETCH(QString, aberto);
        QFETCH(QString, erro);
        // The edition is set per row, since the server rows take the task file instead of the
        // selection.
        DefineEdicao(servidor ? TEdicao::Dravik : TEdicao::OmbrixBI);
        ombrix::TestResponder r;
        // Built with m_extensoes, so its library page is a TPaginaAbreFormato and m_pagina is
        // replaced.
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        QStringList abertos;
        naBiblioteca(f, abertos);
        QCOMPARE(ombrix::test::componente<QTreeWidget>(*m_pagina, "lt_Arquivos")->topLevelItemCount(), 1);
        if (selecao)
            ombrix::test::componente<QTreeWidget>(*m_pagina, "lt_Arquivos")->topLevelItem(0)->setSelected(true);
        if (!tarefa.isEmpty())
            f.Assistente.ArquivoTarefa = m_dados.path() + QLatin1Char('/') + tarefa;
        // The slot is called directly, with the button passed as the sender.
        f.tbAvancarClick(ombrix::test::componente<QToolButton>(f, "tbAvancar"));

        // In every row the wizard stays on the library page, even when a format opens.
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgAbreFormato);
        if (aberto.isEmpty()) {
            QVERIFY(abertos.isEmpty());
        } else {
            // Both paths are made canonical so that different spellings of the same file compare
            // equal.
            QCOMPARE(QFileInfo(abertos.value(0)).canonicalFilePath(), QFileInfo(m_dados.filePath(aberto)).canonicalFilePath());
            QCOMPARE(abertos.value(1), QStringLiteral("Mensal"));
            // The row expects Situacao 2 whenever a format was opened.
            QCOMPARE(f.Assistente.Situacao, 2);
        }
        const QString esperado = erro.contains(QLatin1String("%1")) ? erro.arg(m_dados.path()) : erro;
        // The server edition shows no message box; its error must appear in TreeViewServer as a
        // line starting with the message and a space.
        if (servidor) {
            QVERIFY(r.messages.isEmpty());
            const QStringList linhas = linhasArvore(ombrix::test::componente<QTreeWidget>(f, "TreeViewServer"));
            const bool naArvore = std::any_of(linhas.begin(), linhas.end(), [&](const QString &l) {
                return l.startsWith(esperado + QLatin1Char(' '));
            });
            QCOMPARE(naArvore, !erro.isEmpty());
        } else {
            // The client edition reports an error as exactly one message box and nothing
            // otherwise.
            QCOMPARE(r.messages.size(), erro.isEmpty() ? 0 : 1);
            if (!erro.isEmpty())
                QCOMPARE(r.messages.first().text, esperado);
        }
    }

    // Enter in the list runs the selected format and moves on like any Enter.
    void enterNaLista()
    {
        DefineEdicao(TEdicao::OmbrixBI);
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        QStringList abertos;
        naBiblioteca(f, abertos);
        f.show();
        QApplication::setActiveWindow(&f);
        ombrix::test::componente<QTreeWidget>(*m_pagina, "lt_Arquivos")->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), ombrix::test::componente<QTreeWidget>(*m_pagina, "lt_Arquivos"));
        QTest::keyClick(ombrix::test::componente<QTreeWidget>(*m_pagina, "lt_Arquivos"), Qt::Key_Return);
        // The list has no selection yet, so Enter opens nothing.
        QVERIFY(abertos.isEmpty()); // nothing selected: only the focus moves
        QVERIFY(f.PassagemAutomatica());
        QVERIFY(QApplication::focusWidget() != ombrix::test::componente<QTreeWidget>(*m_pagina, "lt_Arquivos"));

        ombrix::test::componente<QTreeWidget>(*m_pagina, "lt_Arquivos")->setFocus();
        ombrix::test::componente<QTreeWidget>(*m_pagina, "lt_Arquivos")->topLevelItem(0)->setSelected(true);
        QTest::keyClick(ombrix::test::componente<QTreeWidget>(*m_pagina, "lt_Arquivos"), Qt::Key_Return);
        QCOMPARE(abertos, (QStringList{m_formato, QStringLiteral("Mensal")}));
        QCOMPARE(f.Assistente.Situacao, 2);
        // Any other key pressed afterwards clears the automatic pass.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
        QVERIFY(!f.PassagemAutomatica());
        QVERIFY(r.messages.isEmpty());
    }

    // Until saved formats can be read, "Abrir" says so and leaves the user on the library
    // with the selection, instead of walking back to the login page first.
    void editarSemLeitor()
    {
        DefineEdicao(TEdicao::OmbrixBI);
        ombrix::TestResponder r;
        // Answers the first confirmation with Yes, so the open goes ahead as far as it can.
        r.messageAnswers = {QMessageBox::Yes};
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        f.Sessao().DefinePermissoes(true, false);
        f.DefinePastaFormatos(m_pasta);
        f.MudaPagina(TIdPagina::pgAbreFormato);
        m_pagina->LeDiretorio(m_pasta + QStringLiteral("/Venda"));
        ombrix::test::componente<QTreeWidget>(*m_pagina, "lt_Arquivos")->topLevelItem(0)->setSelected(true);
        QTest::mouseClick(ombrix::test::componente<QToolButton>(f, "tbEditar"), Qt::LeftButton);
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgAbreFormato);
        QCOMPARE(f.Assistente.Situacao, 0);
        // The confirmation, then the notice that opening saved formats is not yet available.
        QCOMPARE(r.messages.size(), 2);
        QCOMPARE(r.messages.at(0).text, QStringLiteral("Confirma abrir e editar este formato?"));
        QVERIFY(r.messages.at(1).text.contains(QStringLiteral("ainda não está disponível")));
        // The selection survives, so the user can pick again without browsing back.
        QVERIFY(ombrix::test::componente<QTreeWidget>(*m_pagina, "lt_Arquivos")->topLevelItem(0)->isSelected());
    }
};

QTEST_MAIN(TstAbreFormato)
#include "tst_abreformato.moc"
