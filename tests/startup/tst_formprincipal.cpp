// The main form: component tree, the two editions' layouts, the remembered and the
// automatic login.
#include "shell/qvfmain.h"
#include "shell/qvfmain_bandeja.h"
#include "core/qvucomponentes.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_cripto.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/paginas.h"
#include "platform/inifile.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "tests/common/testdb.h"
#include "tests/common/componentes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <QWidget>
#include <QFrame>

// Qt Test runs every private slot below as a test function, calling init before each one; the four
// private helpers are not run as tests because they are not slots.
class TstFormPrincipal : public QObject
{
    Q_OBJECT
private slots:
    // Called by Qt Test before every test function, so each test builds its forms against an empty
    // home with no ini file, log or saved connection left by an earlier test.
    void init();
    void componentes();
    void layoutServidor();
    void layoutCliente();
    void rotuloEndereco();
    void loginLembradoEAutomatico();
    void loginAutomaticoCliente();
    void bancoRecusa();
    void componentesDeOutrosFormularios();
    void okSemAreaNotificacao_data();
    void okSemAreaNotificacao();

private:
    // Writes each pair as a key of section GERAL in the program ini; a QVERIFY failure here
    // returns only from this helper, so the calling test goes on after a failed write.
    void gravaIni(const QMap<QString, QString> &valores);
    // True only when the PostgreSQL test server is configured; the login tests skip on false, or
    // fail when serversRequired says servers are mandatory for this run.
    static bool servidorPronto();
    // Saves a PostgreSQL connection whose address is built as "host:port/database", e.g. host db,
    // port 5432 and database demo give "db:5432/demo"; the password is a parameter so bancoRecusa
    // can store a wrong one.
    static void gravaChave(const QString &senhaBanco);
    // Saves a PNG named after the case only when OMBRIX_SCREENSHOT_DIR is set; the result of save
    // is not checked, so a failed save never fails a test.
    static void foto(QWidget *w, const QString &nome);
    // Owned through a pointer so init can replace it; replacing it destroys the previous temporary
    // directory together with its files.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TstFormPrincipal::init()
{
    // Assigning the new directory releases the one from the previous test first.
    m_home = std::make_unique<QTemporaryDir>();
    // Must be set before any form is constructed, since the form reads its ini and paths during
    // construction.
    qputenv("OMBRIX_HOME", m_home->path().toUtf8());
    QDir().mkpath(m_home->filePath(QStringLiteral("config")));
}

void TstFormPrincipal::gravaIni(const QMap<QString, QString> &valores)
{
    ombrix::IniFile ini(ombrix::paths::programIniPath());
    for (auto it = valores.begin(); it != valores.end(); ++it)
        ini.WriteString(QStringLiteral("GERAL"), it.key(), it.value());
    QVERIFY(ini.UpdateFile());
}

bool TstFormPrincipal::servidorPronto() { return ombrix::test::serverConfigured(ombrix::test::Server::PostgreSQL); }

void TstFormPrincipal::gravaChave(const QString &senhaBanco)
{
    const auto p = ombrix::test::serverParams(ombrix::test::Server::PostgreSQL);
    TAutenticacaoDB::SalvaConexao(QStringLiteral("PostgreSQL"),
                                  QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database), p.user, senhaBanco);
}

void TstFormPrincipal::foto(QWidget *w, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("OMBRIX_SCREENSHOT_DIR");
    if (!pasta.isEmpty())
        w->grab().save(pasta + QLatin1Char('/') + nome + QStringLiteral(".png"));
}

// Checks the OmbrixBI form's structure: the creation hooks, the sixteen wizard pages in order,
// named widgets and actions, the grid-page shortcut, the database kinds and the tab order of the
// login page.
void TstFormPrincipal::componentes()
{
    DefineEdicao(TEdicao::OmbrixBI);
    ombrix::TestResponder r;
    int extensoes = 0;
    TExtensoesForm e = ExtensoesEstacao();
    // A creation hook appended to the station's own; it counts only when the page stack already
    // shows pgSenha, so the later check of 1 proves the hook ran once and after start-up.
    e.Criacao.append([&extensoes](TfrmLogoAppForm &f) {
        // Runs after the start-up routine: the login page is already set.
        if (ombrix::test::componente<QStackedWidget>(f, "PagPassos")->currentIndex() == int(TIdPagina::pgSenha))
            ++extensoes;
    });
    TfrmLogoAppForm f(nullptr, nullptr, e);
    QCOMPARE(extensoes, 1);
    const QStringList paginas{"FichaSenha", "FichaNovaOuExistente", "FichaExistente", "FichaNova", "FichaEscolheCampos",
                              "FichaFiltros", "FichaOrder", "FichaGroup", "FichaGrid", "FichaMontaReport", "FichaPreview",
                              "FichaReport", "FichaDecisor", "FichaAbreFormato", "FichaExecutaFormato", "FichaABC"};
    // The page stack's order is fixed: index i must hold the i-th name of the list, e.g. index 0
    // is FichaSenha and index 15 is FichaABC.
    QCOMPARE(ombrix::test::componente<QStackedWidget>(f, "PagPassos")->count(), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(ombrix::test::componente<QStackedWidget>(f, "PagPassos")->widget(i)->objectName(), paginas.at(i));
    // Each name must resolve to a QWidget child; QVERIFY2 reports the missing name as the failure
    // message.
    for (const char *n : {"pn_QVServer", "PageControl1", "gd_TarefasAgendadas", "TreeViewServer", "PanelFundo",
                          "PanelWizard", "NotebookWizard", "PagPassos", "pn_VantroBI", "pn_Senha", "im_SenhaQS",
                          "im_SenhaQV", "ed_NomeUsuSis", "ed_SenhaUsuSis", "cb_BancoDados", "lb_BancoDados", "ed_Endereco",
                          "lb_Endereco", "ed_NomeUsuDB", "ed_SenhaUsuDB", "lb_AutenticaBD", "lb_AutenticaBD2",
                          "ck_AtivaLog", "lb_AtivaLog", "StatusBar", "CoolBarBrowse", "ToolBar1", "tbAvancar",
                          "CoolBarServer", "bt_Ok", "bt_Sair", "bt_About", "GaugeServer", "paCancelaThread",
                          "mn_MainMenu", "PageArvore", "MemoABC"})
        QVERIFY2(f.findChild<QWidget *>(QLatin1String(n)), n);
    for (const char *n : {"MenuNovo", "MenuSair", "MenuAvanca", "MnCancelarConsultas", "mnConfiguracao", "imAjuda",
                          "HelpAboutItem", "pmSAC", "mi_QuorviaServer", "mi_Fechar", "ac_Busca"})
        QVERIFY2(f.findChild<QAction *>(QLatin1String(n)), n);
    // The grid page's own find action (its filter) takes Ctrl+F while that page is in front.
    QVERIFY(ombrix::test::componente<QAction>(f, "ac_Busca")->isEnabled());
    // Showing the grid page turns ac_Busca off, so the grid's own find action gets Ctrl+F; the
    // next step returns to the login page for the checks that follow.
    f.MudaPagina(TIdPagina::pgGrid);
    QVERIFY(!ombrix::test::componente<QAction>(f, "ac_Busca")->isEnabled());
    f.MudaPagina(TIdPagina::pgSenha);
    // Five database kinds are offered, the fourth (index 3) being "SQL Server".
    QCOMPARE(ombrix::test::componente<QComboBox>(f, "cb_BancoDados")->count(), 5);
    QCOMPARE(ombrix::test::componente<QComboBox>(f, "cb_BancoDados")->itemText(3), QStringLiteral("SQL Server"));
    QCOMPARE(ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuSis")->echoMode(), QLineEdit::Password);
    QCOMPARE(ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuDB")->echoMode(), QLineEdit::Password);
    QCOMPARE(ombrix::test::componente<QLabel>(f, "StatusPainel0")->width(), 150);
    // Tab order: system user, system password, kind, address, database user and password, log switch.
    QWidget *w = ombrix::test::componente<QLineEdit>(f, "ed_NomeUsuSis");
    // Each expected widget must be the next tab stop after the previous one, starting from
    // ed_NomeUsuSis; the inner walk skips widgets without Qt::TabFocus, as the Tab key would.
    for (QWidget *proximo : std::initializer_list<QWidget *>{ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuSis"), ombrix::test::componente<QComboBox>(f, "cb_BancoDados"), ombrix::test::componente<QLineEdit>(f, "ed_Endereco"),
                                                             ombrix::test::componente<QLineEdit>(f, "ed_NomeUsuDB"), ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuDB"), ombrix::test::componente<QCheckBox>(f, "ck_AtivaLog")}) {
        QWidget *seguinte = w->nextInFocusChain();
        while (!(seguinte->focusPolicy() & Qt::TabFocus))
            seguinte = seguinte->nextInFocusChain();
        QCOMPARE(seguinte, proximo);
        w = proximo;
    }
    // Split on newlines gives seven parts; a trailing newline would count as one more, empty part.
    QCOMPARE(ombrix::test::componente<QPlainTextEdit>(f, "MemoABC")->toPlainText().split(QLatin1Char('\n')).size(), 7);
    // On the login page the start button is off and the forward button is on.
    QVERIFY(!ombrix::test::componente<QToolButton>(f, "TbIniciar")->isEnabled());
    QVERIFY(ombrix::test::componente<QToolButton>(f, "tbAvancar")->isEnabled());
    QCOMPARE(ombrix::test::componente<QStackedWidget>(f, "PagPassos")->currentIndex(), int(TIdPagina::pgSenha));
}

// Checks the Dravik (server) edition's window: title, fixed size, which toolbars and images show,
// the log label and the log switch.
void TstFormPrincipal::layoutServidor()
{
    DefineEdicao(TEdicao::Dravik);
    ombrix::TestResponder r;
    TfrmLogoAppForm f(nullptr, nullptr, ExtensoesEstacao());
    // Shown first because isVisible is false for every child of a window that was never shown.
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("OMBRIX Dravik"));
    QCOMPARE(f.TituloMensagem(), QStringLiteral("OMBRIX Dravik"));
    // 370×445 is the login-page size that okSemAreaNotificacao later requires the window to
    // outgrow.
    QCOMPARE(f.size(), QSize(370, 445));
    QVERIFY(ombrix::test::componente<QToolBar>(f, "CoolBarServer")->isVisible());
    QVERIFY(!ombrix::test::componente<QToolBar>(f, "CoolBarBrowse")->isVisible());
    QVERIFY(!ombrix::test::componente<QMenu>(f, "Arquivo1")->menuAction()->isVisible());
    QVERIFY(!ombrix::test::componente<QAction>(f, "pmSAC")->isVisible());
    QVERIFY(ombrix::test::componente<QLabel>(f, "im_SenhaQS")->isVisible());
    QVERIFY(!ombrix::test::componente<QLabel>(f, "im_SenhaQV")->isVisible());
    QCOMPARE(ombrix::test::componente<QFrame>(f, "pn_Senha")->pos(), QPoint(3, 8));
    // The label carries the log file name in parentheses, so only its start and its ".lbi)" end
    // are compared.
    QVERIFY(ombrix::test::componente<QLabel>(f, "lb_AtivaLog")->text().startsWith(QStringLiteral("Ativar arquivo de log: (")));
    QVERIFY(ombrix::test::componente<QLabel>(f, "lb_AtivaLog")->text().endsWith(QStringLiteral(".lbi)")));
    // Checking the box must turn logging on at once; it is unchecked again before the screenshot.
    ombrix::test::componente<QCheckBox>(f, "ck_AtivaLog")->setChecked(true);
    QVERIFY(LogAtivo());
    ombrix::test::componente<QCheckBox>(f, "ck_AtivaLog")->setChecked(false);
    foto(&f, QStringLiteral("dravik-login"));
}

// Checks the OmbrixBI (client) edition: its toolbar and images, the formats folder, and the login
// panel centred in a large window.
void TstFormPrincipal::layoutCliente()
{
    DefineEdicao(TEdicao::OmbrixBI);
    ombrix::TestResponder r;
    TfrmLogoAppForm f(nullptr, nullptr, ExtensoesEstacao());
    // Sized before showing so the centring is measured on a page much wider than the panel.
    f.resize(1000, 700);
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("OMBRIX Lumera"));
    QVERIFY(ombrix::test::componente<QToolBar>(f, "CoolBarBrowse")->isVisible());
    QVERIFY(!ombrix::test::componente<QToolBar>(f, "CoolBarServer")->isVisible());
    QVERIFY(ombrix::test::componente<QAction>(f, "imAjuda")->isVisible());
    QVERIFY(ombrix::test::componente<QLabel>(f, "im_SenhaQV")->isVisible());
    QVERIFY(f.PastaFormatos().endsWith(QStringLiteral("Consultas")));
    // Centred on the login page.
    const QRect p = ombrix::test::componente<QFrame>(f, "pn_Senha")->geometry();
    // The panel's centre may differ by one pixel from half the page width, allowing for integer
    // halving of odd widths.
    QVERIFY(qAbs(p.center().x() - ombrix::test::componente<QWidget>(f, "FichaSenha")->width() / 2) <= 1);
    foto(&f, QStringLiteral("ombrixbi-login"));
}

void TstFormPrincipal::rotuloEndereco()
{
    DefineEdicao(TEdicao::OmbrixBI);
    ombrix::TestResponder r;
    TfrmLogoAppForm f(nullptr, nullptr, ExtensoesEstacao());
    // Each kind picked in the combo sets its own address caption; two kinds share
    // "Servidor/Database:".
    const QList<QPair<QString, QString>> casos{{"Oracle", "Servidor:"},
                                               {"MySQL", "Servidor:Database:"},
                                               {"PostgreSQL", "Servidor/Database:"},
                                               {"InterBase", "Servidor/Database:"}};
    for (const auto &[tipo, rotulo] : casos) {
        ombrix::test::componente<QComboBox>(f, "cb_BancoDados")->setCurrentText(tipo);
        QCOMPARE(ombrix::test::componente<QLabel>(f, "lb_Endereco")->text(), rotulo);
    }
}

// Two constructions of the form: the first proves the remembered user and password are filled
// without starting the automatic login; the second, with LOGAR_AUTOMATICAMENTE set, logs in on its
// own.
void TstFormPrincipal::loginLembradoEAutomatico()
{
    DefineEdicao(TEdicao::Dravik);
    ombrix::TestResponder r;
    // The password is stored encrypted, so the form must decrypt it to show "Ana#2026" in the
    // field.
    gravaIni({{"USER NAME", "ANA"},
              {"LEMBRAR_SENHA", "1"},
              {"PASSWORD", Criptograr(QStringLiteral("Ana#2026"))},
              {"LOGAR_AUTOMATICAMENTE", "0"}});
    {
        // Built in its own scope so this form is destroyed before the second one is created.
        TfrmLogoAppForm f(nullptr, nullptr, ExtensoesEstacao());
        QCOMPARE(ombrix::test::componente<QLineEdit>(f, "ed_NomeUsuSis")->text(), QStringLiteral("ANA"));
        QCOMPARE(ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuSis")->text(), QStringLiteral("Ana#2026"));
        QVERIFY(!f.LoginAutomatico()); // filled fields alone never start it
    }
    // Only this key is written now; the status panel later expects "Usuário: ANA", so the keys
    // written before must still be read.
    gravaIni({{"LOGAR_AUTOMATICAMENTE", "1"}});
    if (!servidorPronto()) {
        if (ombrix::test::serversRequired())
            QFAIL("servidor não configurado");
        QSKIP("servidor de teste não configurado");
    }
    // The right database password, so the automatic login can reach the server.
    gravaChave(ombrix::test::serverParams(ombrix::test::Server::PostgreSQL).password);
    // After the login the server edition runs the due tasks: the sample's wait, so that
    // their rows stay as the other tests read them.
    const ombrix::test::TarefasEmEspera espera(ombrix::test::Server::PostgreSQL);
    // The waiting tasks could not be set up; the message says why.
    QVERIFY2(espera.erro().isEmpty(), qPrintable(espera.erro()));
    TfrmLogoAppForm f(nullptr, nullptr, ExtensoesEstacao());
    // Both are decided at construction: automatic login on and the database fields hidden.
    QVERIFY(f.LoginAutomatico());
    QVERIFY(!f.CamposBancoVisiveis());
    f.show();
    // Performs the automatic login; any box it raised is caught by the responder and the first
    // one's text becomes the failure message.
    f.PulePrimeiraPagina();
    QVERIFY2(r.messages.isEmpty(), r.messages.isEmpty() ? "" : qPrintable(r.messages.first().text));
    QVERIFY(f.Sessao().Conectado());
    // After the server edition's login the wizard stands on pgAbreFormato while the background
    // shows pn_QVServer.
    QCOMPARE(ombrix::test::componente<QStackedWidget>(f, "PagPassos")->currentIndex(), int(TIdPagina::pgAbreFormato));
    QCOMPARE(ombrix::test::componente<QStackedWidget>(f, "Fundo")->currentWidget(), ombrix::test::componente<QWidget>(f, "pn_QVServer"));
    QCOMPARE(ombrix::test::componente<QLabel>(f, "StatusPainel0")->text(), QStringLiteral("Usuário: ANA"));
    QVERIFY(!f.PassagemAutomatica());
    // The server edition never reads the format library.
    QCOMPARE(ombrix::test::componente<QTreeWidget>(f, "AbreFormato")->topLevelItemCount(), 0);
    foto(&f, QStringLiteral("dravik-logado"));
}

// The client edition with remembered users but no remembered system password: the login page stays
// with the focus on the password, and Enter there logs in and reads the format library.
void TstFormPrincipal::loginAutomaticoCliente()
{
    // Checked before anything is written, so a skipped run leaves no ini or saved connection.
    if (!servidorPronto()) {
        if (ombrix::test::serversRequired())
            QFAIL("servidor não configurado");
        QSKIP("servidor de teste não configurado");
    }
    DefineEdicao(TEdicao::OmbrixBI);
    ombrix::TestResponder r;
    gravaIni({{"USER NAME", "ANA"}, {"LEMBRAR_SENHA", "1"}, {"PASSWORD", Criptograr(QStringLiteral("Ana#2026"))}});
    gravaChave(ombrix::test::serverParams(ombrix::test::Server::PostgreSQL).password);
    TfrmLogoAppForm f(nullptr, nullptr, ExtensoesEstacao());
    // Both users filled: the login page is passed; without the system password (never
    // remembered in this edition) it stays, silently, with the focus on the password.
    QCOMPARE(ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuSis")->text(), QString());
    QVERIFY(f.LoginAutomatico());
    f.show();
    // Made active so the focus set by the form is reported by QApplication::focusWidget.
    QApplication::setActiveWindow(&f);
    f.PulePrimeiraPagina();
    QVERIFY(r.messages.isEmpty());
    QCOMPARE(ombrix::test::componente<QStackedWidget>(f, "PagPassos")->currentIndex(), int(TIdPagina::pgSenha));
    // QTRY_COMPARE polls, since the focus may arrive only after queued events are processed.
    QTRY_COMPARE(QApplication::focusWidget(), ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuSis"));
    // Enter in the password field confirms the page.
    QTest::keyClicks(ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuSis"), QStringLiteral("Ana#2026"));
    QTest::keyClick(ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuSis"), Qt::Key_Return);
    QVERIFY2(r.messages.isEmpty(), r.messages.isEmpty() ? "" : qPrintable(r.messages.first().text));
    QCOMPARE(ombrix::test::componente<QStackedWidget>(f, "PagPassos")->currentIndex(), int(TIdPagina::pgAbreFormato));
    // The client edition's session carries the server flag "F".
    QCOMPARE(f.Sessao().FlagServidor(), QStringLiteral("F"));
    // Unlike the server edition, the background shows PanelFundo after the login.
    QCOMPARE(ombrix::test::componente<QStackedWidget>(f, "Fundo")->currentWidget(), ombrix::test::componente<QWidget>(f, "PanelFundo"));
    // The library is read on the way: ANA's stored folder is not a local absolute path, and
    // nothing stands beside the program, so a new per-user library gets the default folders;
    // ANA may schedule tasks.
    QCOMPARE(f.PastaFormatos(), ombrix::paths::dataDir() + QStringLiteral("Consultas"));
    const QTreeWidget *arvore = ombrix::test::componente<QTreeWidget>(f, "AbreFormato");
    QStringList pastas;
    // Only the top-level folders, in tree order; the first one must also be the current item.
    for (int i = 0; i < arvore->topLevelItemCount(); ++i)
        pastas << arvore->topLevelItem(i)->text(0);
    QCOMPARE(pastas, QStringList({"Administrativo", "Cadastro", "Financeiro", "Venda", "Tarefas agendadas"}));
    QCOMPARE(arvore->currentItem(), arvore->topLevelItem(0));
    foto(&f, QStringLiteral("ombrixbi-biblioteca"));
}

// A wrong database password: confirming the login page must fail with one warning box and reopen
// the database fields with the bad password selected.
void TstFormPrincipal::bancoRecusa()
{
    if (!servidorPronto()) {
        if (ombrix::test::serversRequired())
            QFAIL("servidor não configurado");
        QSKIP("servidor de teste não configurado");
    }
    DefineEdicao(TEdicao::OmbrixBI);
    ombrix::TestResponder r;
    // Saves the connection with a password the server will refuse.
    gravaChave(QStringLiteral("senha errada"));
    TfrmLogoAppForm f(nullptr, nullptr, ExtensoesEstacao());
    f.show();
    QApplication::setActiveWindow(&f);
    ombrix::test::componente<QLineEdit>(f, "ed_NomeUsuSis")->setText(QStringLiteral("ANA"));
    ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuSis")->setText(QStringLiteral("Ana#2026"));
    // TrataSenha returns false when the login is refused.
    QVERIFY(!f.TrataSenha());
    QCOMPARE(r.messages.size(), 1);
    QCOMPARE(r.messages.first().text, QStringLiteral("Dados de conexão incorretos. Verifique o usuário e senha do banco de dados."));
    QCOMPARE(r.messages.first().icon, QMessageBox::Warning);
    QVERIFY(f.CamposBancoVisiveis());
    // The focus lands on the database password with its whole text selected, so typing replaces
    // it.
    QTRY_COMPARE(QApplication::focusWidget(), ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuDB"));
    QCOMPARE(ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuDB")->selectedText(), QStringLiteral("senha errada"));
}

// What the creation and the login page set for forms that own them: the crash dialog's
// captions, the packer's progress window (off in the unattended edition), and the paper
// that Enter in a password field leaves in the print options.
void TstFormPrincipal::componentesDeOutrosFormularios()
{
    // Each edition gets its own responder and form inside the loop, so boxes and settings from one
    // edition never reach the other.
    for (const TEdicao edicao : {TEdicao::Dravik, TEdicao::OmbrixBI}) {
        DefineEdicao(edicao);
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, ExtensoesEstacao());
        const TTextosRelatorioFalha &t = f.Componentes.RelatorioFalha;
        QCOMPARE(t.Continuar, QStringLiteral("Continuar"));
        QCOMPARE(t.Reiniciar, QStringLiteral("Reiniciar"));
        QCOMPARE(t.Fechar, QStringLiteral("Fechar"));
        // The packer's progress window is on for every edition but Dravik.
        QCOMPARE(f.Componentes.ProgressoCompactacao, edicao != TEdicao::Dravik);

        // A login on a server kind without a driver here: one confirmation of the login
        // page is one refusal box, with no server asked.
        f.Componentes.PapelImpressao = QStringLiteral("Letter");
        f.show();
        QApplication::setActiveWindow(&f);
        // Shows the database fields so the kind, address and database user typed below are used by
        // the login.
        f.MostreCamposBanco(true);
        ombrix::test::componente<QLineEdit>(f, "ed_NomeUsuSis")->setText(QStringLiteral("ANA"));
        ombrix::test::componente<QComboBox>(f, "cb_BancoDados")->setCurrentText(QStringLiteral("Oracle"));
        ombrix::test::componente<QLineEdit>(f, "ed_Endereco")->setText(QStringLiteral("127.0.0.1/nenhum"));
        ombrix::test::componente<QLineEdit>(f, "ed_NomeUsuDB")->setText(QStringLiteral("OMBRIX"));
        ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuDB")->setText(QStringLiteral("x"));
        auto *senha = ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuSis");
        senha->setText(QStringLiteral("x"));
        senha->setFocus();
        // Counted before the key press, so exactly one new box must come from a single Enter.
        const qsizetype antes = r.messages.size();
        QTest::keyClick(senha, Qt::Key_Return);
        QCOMPARE(r.messages.size() - antes, qsizetype(1));
        QCOMPARE(f.Componentes.PapelImpressao, QStringLiteral("A4"));
    }
}

// Three cases: no notification area, an area with no icon, and an area with a visible icon; only
// the last hides the window, and it expects no log line.
void TstFormPrincipal::okSemAreaNotificacao_data()
{
    QTest::addColumn<bool>("area");
    QTest::addColumn<bool>("icone");
    QTest::addColumn<bool>("escondida");
    QTest::addColumn<QString>("linha");
    QTest::newRow("sem area") << false << false << false << "Área de notificação indisponível: janela minimizada";
    QTest::newRow("area sem icone") << true << false << false << "Ícone da área de notificação ausente: janela minimizada";
    QTest::newRow("area com icone") << true << true << true << "";
}

// "Ok" after the login steps the server window aside, grown to show its tasks; it stays
// reachable unless an icon in the notification area can bring it back.
void TstFormPrincipal::okSemAreaNotificacao()
{
    QFETCH(bool, area);
    QFETCH(bool, icone);
    QFETCH(bool, escondida);
    QFETCH(QString, linha);
    DefineEdicao(TEdicao::Dravik);
    ombrix::TestResponder r;
    // Restarts the log so this run's lines can be found in the file.
    ombrix::log::reiniciaParaTeste();
    TExtensoesForm e = ExtensoesEstacao();
    // Replaces the notification-area check with the case's value, independent of the desktop
    // running the test.
    e.AreaNotificacao = [area] { return area; };
    TfrmLogoAppForm f(nullptr, nullptr, e);
    // Only in the icon case: a visible tray icon with the form as parent, so it is deleted with
    // the form.
    if (icone) {
        QPixmap p(16, 16);
        p.fill(Qt::blue);
        auto *i = new QSystemTrayIcon(QIcon(p), &f);
        i->setVisible(true);
    }
    f.show();
    // Moves straight to pgAbreFormato without a login, as if the login steps were done.
    ombrix::test::componente<QStackedWidget>(f, "PagPassos")->setCurrentIndex(static_cast<int>(TIdPagina::pgAbreFormato));
    // A marker line; only the log text after its last occurrence is examined below.
    GravaLog(QStringLiteral("okSemAreaNotificacao - inicio"), true, true);
    ombrix::test::componente<QPushButton>(f, "bt_Ok")->click();
    // Hidden only in the "area com icone" case; in the other two the window must be minimized
    // instead.
    QCOMPARE(f.isHidden(), escondida);
    if (!escondida)
        QVERIFY(f.windowState() & Qt::WindowMinimized);
    // Brought back, it shows the task tabs whole: larger than the login page's 370×445.
    QVERIFY2(f.width() > 370 && f.height() > 445, qPrintable(QStringLiteral("%1x%2").arg(f.width()).arg(f.height())));
    QFile log(ArquivoLog());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    const QString depois = texto.mid(texto.lastIndexOf(QStringLiteral("okSemAreaNotificacao - inicio")));
    // An empty expected line means no "janela minimizada" line may follow the marker.
    if (linha.isEmpty())
        QVERIFY2(!depois.contains(QStringLiteral("janela minimizada")), qPrintable(depois));
    else
        QVERIFY2(depois.contains(linha), qPrintable(depois));
}

// Creates the application and runs the test functions; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstFormPrincipal)
#include "tst_formprincipal.moc"
