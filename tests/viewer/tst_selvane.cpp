// Selvane's start-up: the package from the command line or from the open dialog, the
// extension test of the dialog, the hidden menu items, and the end of the program when
// there is no package to show. The package reader is replaced by a recorder.
#include "shell/qvfmain.h"
#include "shell/qvfmain_inicio.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/paginas.h"
#include "editions/workstation/visualizador.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "tests/common/componentes.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Runs IniciaVisualizador under the Selvane edition with a recording package reader and a
// TestResponder that captures file dialogs and message boxes, then checks the returned form, the
// exit code and what was recorded. init rebuilds m_extensoes before every test and installs a
// lambda as AbridorPacote that logs path and title, copies m_erro into the error output and
// returns m_abre. Each test adjusts these fields and the argument list before it calls
// IniciaVisualizador. initTestCase must run first, so that the home variable and the edition are
// set before any form is built.
class TstSelvane : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void pacoteNaLinhaDeComando();
    void dialogo_data();
    void dialogo();
    void pacoteRecusado();
    void arquivoQueNaoEPacote();

private:
    QTemporaryDir m_home;
    QStringList m_abertos; // path and title of each package opened
    // Result the recording reader returns; when true it also moves the form to the result grid,
    // which the command-line test relies on.
    bool m_abre = true;
    TExtensoesForm m_extensoes;
    // Copied into the reader's error output on every call, even on success, where it stays empty
    // unless a test sets it.
    QString m_erro;
};

void TstSelvane::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Points the home variable at the temporary directory, where the command-line and non-package
    // tests create their files.
    qputenv("OMBRIX_HOME", m_home.path().toUtf8());
    DefineEdicao(TEdicao::Selvane);
}

void TstSelvane::init()
{
    ombrix::log::reiniciaParaTeste();
    m_abertos.clear();
    m_abre = true;
    m_erro.clear();
    m_extensoes = ExtensoesEstacao();
    // The lambda captures this, so values that a test sets in m_abre and m_erro after init still
    // apply when IniciaVisualizador calls the reader.
    m_extensoes.AbridorPacote = [this](TServicosShell &Form, const QString &Caminho, const QString &Titulo, QString *Erro) {
        // Two entries per call, for example the path of "Vendas do mês.qvd" followed by the title
        // "Vendas do mês", the file name without its extension.
        m_abertos << Caminho << Titulo;
        *Erro = m_erro;
        // As the package reader does, an opened package leaves the result grid in front.
        if (m_abre)
            Form.MudaPagina(Form.PaginaAtual(), TIdPagina::pgGrid);
        return m_abre;
    };
}

void TstSelvane::pacoteNaLinhaDeComando()
{
    // No extension test for the command line: the reader decides.
    const QString pacote = m_home.filePath(QStringLiteral("Vendas do mês.qvd"));
    m_extensoes.Argumentos = QStringList{pacote};
    ombrix::TestResponder r;
    int codigo = -1;
    const std::unique_ptr<TfrmLogoAppForm> f = IniciaVisualizador(m_extensoes, &codigo);
    QVERIFY(f);
    // A package that opens yields a form and exit code 0, with no dialog and no message.
    QCOMPARE(codigo, 0);
    QVERIFY(r.fileRequests.isEmpty());
    QVERIFY(r.messages.isEmpty());
    QCOMPARE(m_abertos, (QStringList{pacote, QStringLiteral("Vendas do mês")}));
    QCOMPARE(f->CaminhoPacote, pacote);
    QCOMPARE(f->windowTitle(), QStringLiteral("OMBRIX Selvane"));
    QVERIFY(f->isVisible());
    // The menus and actions checked here must be hidden in the Selvane edition, while the form
    // itself stays visible.
    QVERIFY(!ombrix::test::componente<QMenu>(*f, "Arquivo1")->menuAction()->isVisible());
    QVERIFY(!ombrix::test::componente<QAction>(*f, "mnConfiguracao")->isVisible());
    QVERIFY(!ombrix::test::componente<QAction>(*f, "pmSAC")->isVisible());
    QVERIFY(!ombrix::test::componente<QAction>(*f, "imAjuda")->isVisible());
    for (QToolButton *b : {ombrix::test::componente<QToolButton>(*f, "TbIniciar"), ombrix::test::componente<QToolButton>(*f, "tbNovo"), ombrix::test::componente<QToolButton>(*f, "tbEditar")})
        QVERIFY2(b->isHidden(), qPrintable(b->objectName()));
    // The grid page is current only because the recording reader switched to it, as the real
    // reader does.
    QCOMPARE(f->PaginaAtual(), TIdPagina::pgGrid);
    // Nothing lies before the result grid: no way back, no cancelling, no new query.
    QVERIFY(!ombrix::test::componente<QToolButton>(*f, "tbVoltar")->isEnabled());
    for (QAction *a : {ombrix::test::componente<QAction>(*f, "MenuVoltar"), ombrix::test::componente<QAction>(*f, "MnCancelarConsultas"), ombrix::test::componente<QAction>(*f, "MnTotaisColVirtual"), ombrix::test::componente<QAction>(*f, "MnDiferenciar")})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!ombrix::test::componente<QToolButton>(*f, "tbNovo")->isEnabled());
    QVERIFY(!ombrix::test::componente<QAction>(*f, "MenuNovo")->isEnabled());
}

void TstSelvane::dialogo_data()
{
    QTest::addColumn<QString>("escolhido");
    QTest::addColumn<bool>("abre");
    QTest::addColumn<QString>("mensagem");
    // A cancelled dialog returns an empty path: no form, no message and the reader is never
    // called.
    QTest::newRow("cancelado") << QString() << false << QString();
    // The extension test is case-sensitive: ".qvd" is refused and only ".QVD", as in the dialog
    // filter, passes.
    QTest::newRow("minusculas") << QStringLiteral("/dados/vendas.qvd") << false
                                << QStringLiteral("Não é um arquivo do OMBRIX Selvane");
    QTest::newRow("outra extensao") << QStringLiteral("/dados/vendas.QVF") << false
                                    << QStringLiteral("Não é um arquivo do OMBRIX Selvane");
    // The name is "QVD" but it has no dotted extension, so it is refused as well.
    QTest::newRow("sem extensao") << QStringLiteral("/dados/QVD") << false
                                  << QStringLiteral("Não é um arquivo do OMBRIX Selvane");
    QTest::newRow("pacote") << QStringLiteral("/dados/vendas.QVD") << true << QString();
}

void TstSelvane::dialogo()
{
    QFETCH(QString, escolhido);
    QFETCH(bool, abre);
    QFETCH(QString, mensagem);
    m_extensoes.Argumentos = QStringList();
    ombrix::TestResponder r;
    r.fileAnswers << escolhido;
    int codigo = -1;
    const std::unique_ptr<TfrmLogoAppForm> f = IniciaVisualizador(m_extensoes, &codigo);
    // Every row expects exit code 0, so cancelling the dialog or refusing an extension ends
    // without the code 1 that a failing reader produces.
    QCOMPARE(bool(f), abre);
    QCOMPARE(codigo, 0);
    QCOMPARE(r.fileRequests.size(), 1);
    QCOMPARE(r.fileRequests.first().kind, ombrix::FileDialogRequest::Open);
    QCOMPARE(r.fileRequests.first().filter, QStringLiteral("OMBRIX Selvane (*.QVD)"));
    QCOMPARE(r.fileRequests.first().dir, ombrix::paths::programDir());
    if (mensagem.isEmpty()) {
        QVERIFY(r.messages.isEmpty());
    } else {
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages.first().text, mensagem);
        QCOMPARE(r.messages.first().title, QStringLiteral("OMBRIX Selvane"));
        QCOMPARE(r.messages.first().icon, QMessageBox::Critical);
    }
    // Only the "pacote" row reaches the reader, with the title "vendas" taken from
    // "/dados/vendas.QVD".
    QCOMPARE(m_abertos, (abre ? QStringList{escolhido, QStringLiteral("vendas")} : QStringList()));
}

void TstSelvane::pacoteRecusado()
{
    m_extensoes.Argumentos = QStringList{QStringLiteral("/dados/quebrado.QVD")};
    m_abre = false;
    m_erro = QStringLiteral("O arquivo não é um pacote.");
    ombrix::TestResponder r;
    int codigo = -1;
    // The reader returns false, so no form is returned. The single message shows the reader's own
    // text, and the exit code is 1.
    QVERIFY(!IniciaVisualizador(m_extensoes, &codigo));
    QCOMPARE(codigo, 1);
    QCOMPARE(r.messages.size(), 1);
    QCOMPARE(r.messages.first().text, m_erro);
    QFile log(ArquivoLog());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Besides the message, the failure must leave this marker in the log file.
    QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("InicieQuorvia - Erro")));
}

// The workstation's own reader refuses a file that is no package, with its message.
void TstSelvane::arquivoQueNaoEPacote()
{
    // The workstation's extensions as they come, with its package reader.
    m_extensoes = ExtensoesEstacao();
    const QString falso = m_home.filePath(QStringLiteral("falso.QVD"));
    QFile f(falso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Any bytes that are not a package will do. The test only needs the real reader to refuse them
    // with a non-empty message.
    f.write("isto não é um pacote");
    f.close();
    m_extensoes.Argumentos = QStringList{falso};
    ombrix::TestResponder r;
    int codigo = -1;
    QVERIFY(!IniciaVisualizador(m_extensoes, &codigo));
    QCOMPARE(codigo, 1);
    QCOMPARE(r.messages.size(), 1);
    QVERIFY(!r.messages.first().text.isEmpty());
}

QTEST_MAIN(TstSelvane)
#include "tst_selvane.moc"
