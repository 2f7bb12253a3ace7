// The main form's component tree.
#include "core/qvfmain.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Sets the object name and returns the same pointer, so creating and naming a widget fit in one
// expression.
template <typename T> T *nomeado(T *w, const char *nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// Adds an action with the given text to the menu and names it.
QAction *acao(QMenu *menu, const char *nome, const QString &texto)
{
    QAction *a = menu->addAction(texto);
    a->setObjectName(QString::fromLatin1(nome));
    return a;
}
} // namespace

// Builds the whole widget tree. The order matters: the sixteen step pages must exist before
// CriaPaginaSenha parents pn_Senha to FichaSenha, and Fundo shows pn_QVServer, its first page,
// until something switches it.
void TfrmLogoAppForm::CriaComponentes()
{
    Fundo = nomeado(new QStackedWidget(this), "Fundo");
    setCentralWidget(Fundo);

    // Server panel: scheduled and executed tasks.
    pn_QVServer = nomeado(new QWidget, "pn_QVServer");
    // Zero margins so the tab control fills the server panel edge to edge.
    auto *lServ = new QVBoxLayout(pn_QVServer);
    lServ->setContentsMargins(0, 0, 0, 0);
    PageControl1 = nomeado(new QTabWidget, "PageControl1");
    gd_TarefasAgendadas = nomeado(new QTableView, "gd_TarefasAgendadas");
    TreeViewServer = nomeado(new QTreeWidget, "TreeViewServer");
    TreeViewServer->setHeaderHidden(true);
    PageControl1->addTab(gd_TarefasAgendadas, QStringLiteral("Tarefas Agendadas"));
    PageControl1->addTab(TreeViewServer, QStringLiteral("Tarefas Executadas"));
    lServ->addWidget(PageControl1);

    // Background: wizard help strip, wizard pages, banner.
    PanelFundo = nomeado(new QWidget, "PanelFundo");
    auto *lFundo = new QHBoxLayout(PanelFundo);
    lFundo->setContentsMargins(0, 0, 0, 0);
    PanelWizard = nomeado(new QWidget, "PanelWizard");
    auto *lWiz = new QVBoxLayout(PanelWizard);
    ImageWizard = nomeado(new QLabel, "ImageWizard");
    NotebookWizard = nomeado(new QStackedWidget, "NotebookWizard");
    lWiz->addWidget(ImageWizard);
    lWiz->addWidget(NotebookWizard, 1);
    // Hidden at start; the help strip and the banner panel only take space once something shows
    // them.
    PanelWizard->hide();
    PagPassos = nomeado(new QStackedWidget, "PagPassos");
    pn_VantroBI = nomeado(new QWidget, "pn_VantroBI");
    pn_VantroBI->hide();
    lFundo->addWidget(PanelWizard);
    // Stretch 1 gives the step pages all the width the two side panels leave over.
    lFundo->addWidget(PagPassos, 1);
    lFundo->addWidget(pn_VantroBI);

    // The two arrays are parallel and in Pagina order, so PagPassos index i is page value i; for
    // example FichaAbreFormato lands at index 13, which is pgAbreFormato.
    QWidget **fichas[] = {&FichaSenha, &FichaNovaOuExistente, &FichaExistente, &FichaNova, &FichaEscolheCampos,
                          &FichaFiltros, &FichaOrder, &FichaGroup, &FichaGrid, &FichaMontaReport, &FichaPreview,
                          &FichaReport, &FichaDecisor, &FichaAbreFormato, &FichaExecutaFormato, &FichaABC};
    const char *nomes[] = {"FichaSenha", "FichaNovaOuExistente", "FichaExistente", "FichaNova", "FichaEscolheCampos",
                           "FichaFiltros", "FichaOrder", "FichaGroup", "FichaGrid", "FichaMontaReport", "FichaPreview",
                           "FichaReport", "FichaDecisor", "FichaAbreFormato", "FichaExecutaFormato", "FichaABC"};
    // The bound 16 must match both arrays and the Pagina enum; adding a page means changing all of
    // them.
    for (int i = 0; i < 16; ++i) {
        *fichas[i] = nomeado(new QWidget, nomes[i]);
        PagPassos->addWidget(*fichas[i]);
        // An unnamed blank page per step keeps NotebookWizard's page count equal to PagPassos's.
        NotebookWizard->addWidget(new QWidget);
    }
    // Format library: its page control (the library and the task editor fill it).
    auto *lAbre = new QVBoxLayout(FichaAbreFormato);
    PageArvore = nomeado(new QTabWidget, "PageArvore");
    lAbre->addWidget(PageArvore);
    // ABC page: help memo.
    auto *lAbc = new QVBoxLayout(FichaABC);
    MemoABC = nomeado(new QPlainTextEdit, "MemoABC");
    // Read-only because the memo only shows help text.
    MemoABC->setReadOnly(true);
    lAbc->addWidget(MemoABC);

    // Add order fixes the indexes: 0 is the server panel, 1 is the background with the wizard
    // pages.
    Fundo->addWidget(pn_QVServer);
    Fundo->addWidget(PanelFundo);

    // The login page needs FichaSenha from above; the bars and menus must exist before
    // ConectaEventosLogin connects their buttons and actions.
    CriaPaginaSenha();
    CriaBarras();
    CriaMenus();

    StatusBar = nomeado(new QStatusBar, "StatusBar");
    setStatusBar(StatusBar);
    StatusPainel0 = nomeado(new QLabel, "StatusPainel0");
    // The first panel keeps a fixed 150 px; the second takes the rest of the bar through stretch
    // 1.
    StatusPainel0->setFixedWidth(150);
    StatusPainel1 = nomeado(new QLabel, "StatusPainel1");
    StatusPainel1->setMinimumWidth(50);
    StatusBar->addWidget(StatusPainel0);
    StatusBar->addWidget(StatusPainel1, 1);

    // The interval is set to 6000 ms but the timer is not started here.
    TimerServer = nomeado(new QTimer(this), "TimerServer");
    TimerServer->setInterval(6000);
    ac_Busca = nomeado(new QAction(this), "ac_Busca");
    // Added to the window itself, so Ctrl+F works while the window is active even though the
    // action sits on no menu or bar.
    ac_Busca->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(ac_Busca);
}

// pn_Senha is a plain child of FichaSenha with no layout, so nothing here positions it; the event
// filter installed at the end lets the form react to FichaSenha's events.
void TfrmLogoAppForm::CriaPaginaSenha()
{
    pn_Senha = nomeado(new QFrame(FichaSenha), "pn_Senha");
    pn_Senha->setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(pn_Senha);
    g->setContentsMargins(16, 12, 16, 12);
    g->setVerticalSpacing(6);

    im_SenhaQS = nomeado(new QLabel(QStringLiteral("OMBRIX Dravik")), "im_SenhaQS");
    im_SenhaQV = nomeado(new QLabel(QStringLiteral("OMBRIX Lumera")), "im_SenhaQV");
    // Both banner labels get the same centred, bold style and a 48 px minimum height.
    for (QLabel *im : {im_SenhaQS, im_SenhaQV}) {
        im->setAlignment(Qt::AlignCenter);
        im->setMinimumHeight(48);
        im->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold; color: #1d4f91;"));
    }
    g->addWidget(im_SenhaQS, 0, 0, 1, 2);
    g->addWidget(im_SenhaQV, 1, 0, 1, 2);

    // Password fields mask their text; every field gets at least 180 px so long addresses stay
    // readable.
    auto edit = [](const char *nome, bool senha) {
        auto *e = nomeado(new QLineEdit, nome);
        if (senha)
            e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(180);
        return e;
    };
    auto rotulo = [](const char *nome, const QString &t) { return nomeado(new QLabel(t), nome); };

    lb_NomeUsuSis = rotulo("lb_NomeUsuSis", QStringLiteral("Usuário:"));
    ed_NomeUsuSis = edit("ed_NomeUsuSis", false);
    lb_SenhaUsuSis = rotulo("lb_SenhaUsuSis", QStringLiteral("Senha:"));
    ed_SenhaUsuSis = edit("ed_SenhaUsuSis", true);
    // Grid rows: 0 and 1 hold the banners across both columns, 2 and 3 the system login, 4 the
    // database heading, 5 to 8 the database fields, 9 the log check box row.
    g->addWidget(lb_NomeUsuSis, 2, 0);
    g->addWidget(ed_NomeUsuSis, 2, 1);
    g->addWidget(lb_SenhaUsuSis, 3, 0);
    g->addWidget(ed_SenhaUsuSis, 3, 1);

    lb_AutenticaBD = rotulo("lb_AutenticaBD", QStringLiteral("Autenticação"));
    lb_AutenticaBD2 = rotulo("lb_AutenticaBD2", QStringLiteral("Banco de Dados"));
    for (QLabel *l : {lb_AutenticaBD, lb_AutenticaBD2})
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    g->addWidget(lb_AutenticaBD, 4, 0);
    g->addWidget(lb_AutenticaBD2, 4, 1);

    lb_BancoDados = rotulo("lb_BancoDados", QStringLiteral("Tipo:"));
    cb_BancoDados = nomeado(new QComboBox, "cb_BancoDados");
    // Item order sets the indexes the login code reads back; index 0 is selected at start.
    cb_BancoDados->addItems({QStringLiteral("Oracle"), QStringLiteral("PostgreSQL"), QStringLiteral("InterBase"),
                             QStringLiteral("SQL Server"), QStringLiteral("MySQL")});
    cb_BancoDados->setCurrentIndex(0);
    lb_Endereco = rotulo("lb_Endereco", QStringLiteral("Servidor/Database:"));
    ed_Endereco = edit("ed_Endereco", false);
    ed_Endereco->setToolTip(QStringLiteral("servidor[:porta]/banco (no InterBase/Firebird o banco é o caminho ou o apelido)"));
    lb_NomeUsuDB = rotulo("lb_NomeUsuDB", QStringLiteral("Usuário:"));
    ed_NomeUsuDB = edit("ed_NomeUsuDB", false);
    lb_SenhaUsuDB = rotulo("lb_SenhaUsuDB", QStringLiteral("Senha:"));
    ed_SenhaUsuDB = edit("ed_SenhaUsuDB", true);
    g->addWidget(lb_BancoDados, 5, 0);
    g->addWidget(cb_BancoDados, 5, 1);
    g->addWidget(lb_Endereco, 6, 0);
    g->addWidget(ed_Endereco, 6, 1);
    g->addWidget(lb_NomeUsuDB, 7, 0);
    g->addWidget(ed_NomeUsuDB, 7, 1);
    g->addWidget(lb_SenhaUsuDB, 8, 0);
    g->addWidget(ed_SenhaUsuDB, 8, 1);

    ck_AtivaLog = nomeado(new QCheckBox, "ck_AtivaLog");
    // Created with empty text and word wrap, so the text set later can run over several lines
    // beside the check box.
    lb_AtivaLog = rotulo("lb_AtivaLog", QString());
    lb_AtivaLog->setWordWrap(true);
    auto *lLog = new QHBoxLayout;
    lLog->addWidget(ck_AtivaLog);
    lLog->addWidget(lb_AtivaLog, 1);
    g->addLayout(lLog, 9, 0, 1, 2);
    // Put in no layout here and hidden from the start.
    ck_Regra = nomeado(new QCheckBox(QStringLiteral("Busca por Regra")), "ck_Regra");
    ck_Regra->hide();

    // Tab order runs from the system user down through the database fields to the log check box.
    setTabOrder(ed_NomeUsuSis, ed_SenhaUsuSis);
    setTabOrder(ed_SenhaUsuSis, cb_BancoDados);
    setTabOrder(cb_BancoDados, ed_Endereco);
    setTabOrder(ed_Endereco, ed_NomeUsuDB);
    setTabOrder(ed_NomeUsuDB, ed_SenhaUsuDB);
    setTabOrder(ed_SenhaUsuDB, ck_AtivaLog);
    // With no layout to size it, adjustSize starts the panel at its size hint.
    pn_Senha->adjustSize();
    FichaSenha->installEventFilter(this);
}

void TfrmLogoAppForm::CriaBarras()
{
    // Fixed in place so the user cannot drag the bar elsewhere.
    CoolBarBrowse = nomeado(new QToolBar, "CoolBarBrowse");
    CoolBarBrowse->setMovable(false);
    ToolBar1 = nomeado(new QWidget, "ToolBar1");
    auto *l = new QHBoxLayout(ToolBar1);
    l->setContentsMargins(0, 0, 0, 0);
    // Each entry holds the member to fill, its object name and its caption; the loop creates,
    // names and lays out each button.
    struct B { QToolButton **b; const char *nome; QString texto; };
    const B botoes[] = {{&tb_Conexao, "tb_Conexao", QStringLiteral("Conexão")},
                        {&tbNovo, "tbNovo", QStringLiteral("Novo")},
                        {&tbEditar, "tbEditar", QStringLiteral("Abrir")},
                        {&tbSalvar, "tbSalvar", QStringLiteral("Salvar")},
                        {&tbEmail, "tbEmail", QStringLiteral("E-mail")},
                        {&TbIniciar, "TbIniciar", QStringLiteral("Início")},
                        {&tbVoltar, "tbVoltar", QStringLiteral("Voltar")},
                        {&bt_Wizard, "bt_Wizard", QStringLiteral("Wizard")},
                        {&tbAvancar, "tbAvancar", QStringLiteral("Avançar")},
                        {&tbImprimir, "tbImprimir", QStringLiteral("Imprimir")}};
    for (const B &b : botoes) {
        *b.b = nomeado(new QToolButton, b.nome);
        (*b.b)->setText(b.texto);
        (*b.b)->setToolButtonStyle(Qt::ToolButtonTextOnly);
        l->addWidget(*b.b);
    }
    // The stretch keeps the buttons packed to the left.
    l->addStretch(1);
    tb_Conexao->hide();
    CoolBarBrowse->addWidget(ToolBar1);
    addToolBar(Qt::TopToolBarArea, CoolBarBrowse);

    CoolBarServer = nomeado(new QToolBar, "CoolBarServer");
    CoolBarServer->setMovable(false);
    bt_Ok = nomeado(new QPushButton(QStringLiteral("Ok")), "bt_Ok");
    bt_Sair = nomeado(new QPushButton(QStringLiteral("Sair")), "bt_Sair");
    bt_About = nomeado(new QPushButton(QStringLiteral("Sobre...")), "bt_About");
    GaugeServer = nomeado(new QProgressBar, "GaugeServer");
    paCancelaThread = nomeado(new QWidget, "paCancelaThread");
    // An empty layout with no margins, ready for widgets added to this area later.
    new QHBoxLayout(paCancelaThread);
    paCancelaThread->layout()->setContentsMargins(0, 0, 0, 0);
    CoolBarServer->addWidget(bt_Ok);
    CoolBarServer->addWidget(bt_Sair);
    CoolBarServer->addWidget(bt_About);
    // Inside a tool bar a widget is shown or hidden through the action addWidget returns, so the
    // gauge is hidden through that action.
    QAction *aGauge = CoolBarServer->addWidget(GaugeServer);
    aGauge->setVisible(false); // the gauge shows while tasks run
    CoolBarServer->addWidget(paCancelaThread);
    addToolBar(Qt::TopToolBarArea, CoolBarServer);
    // The server bar starts hidden; only the browse bar shows until something shows this one.
    CoolBarServer->hide();
}

void TfrmLogoAppForm::CriaMenus()
{
    mn_MainMenu = nomeado(new QMenuBar, "mn_MainMenu");
    setMenuBar(mn_MainMenu);
    // Helper that adds a top-level menu to the bar and names it.
    auto menu = [this](const char *nome, const QString &t) {
        QMenu *m = mn_MainMenu->addMenu(t);
        m->setObjectName(QString::fromLatin1(nome));
        return m;
    };
    Arquivo1 = menu("Arquivo1", QStringLiteral("Arquivo"));
    MenuNovo = acao(Arquivo1, "MenuNovo", QStringLiteral("Novo"));
    MenuEditar = acao(Arquivo1, "MenuEditar", QStringLiteral("Abrir"));
    MenuSalvar = acao(Arquivo1, "MenuSalvar", QStringLiteral("Salvar..."));
    MenuSair = acao(Arquivo1, "MenuSair", QStringLiteral("Sair"));
    MenuPagina = menu("MenuPagina", QStringLiteral("Página"));
    MenuVoltar = acao(MenuPagina, "MenuVoltar", QStringLiteral("Voltar"));
    MenuAvanca = acao(MenuPagina, "MenuAvanca", QStringLiteral("Avançar"));
    MenuImprimir = acao(MenuPagina, "MenuImprimir", QStringLiteral("Imprimir"));
    MenuFechar = acao(MenuPagina, "MenuFechar", QStringLiteral("Sair"));
    Edit1 = menu("Edit1", QStringLiteral("Editar"));
    CutItem = acao(Edit1, "CutItem", QStringLiteral("Recortar"));
    CopyItem = acao(Edit1, "CopyItem", QStringLiteral("Copiar"));
    PasteItem = acao(Edit1, "PasteItem", QStringLiteral("Colar"));
    // Cut, copy and paste start disabled.
    for (QAction *a : {CutItem, CopyItem, PasteItem})
        a->setEnabled(false);
    mnPreferencias = menu("mnPreferencias", QStringLiteral("Preferências"));
    MnTotaisColVirtual = acao(mnPreferencias, "MnTotaisColVirtual", QStringLiteral("Ver totais em tela  (Colunas Virtuais)"));
    MnDiferenciar = acao(mnPreferencias, "MnDiferenciar", QStringLiteral("Diferenciar maiúscula de minúscula"));
    MnCancelarConsultas = acao(mnPreferencias, "MnCancelarConsultas", QStringLiteral("Permitir cancelamento de consultas"));
    // These three preferences are on/off toggles.
    for (QAction *a : {MnTotaisColVirtual, MnDiferenciar, MnCancelarConsultas})
        a->setCheckable(true);
    mnConfiguracao = acao(mnPreferencias, "mnConfiguracao", QStringLiteral("Configurações..."));
    MnUsuarioBanco = acao(mnPreferencias, "MnUsuarioBanco", QStringLiteral("Usuário no banco..."));
    // Created but hidden from the menu.
    MnUsuarioBanco->setVisible(false);
    Ajuda = menu("Ajuda", QStringLiteral("Ajuda"));
    imAjuda = acao(Ajuda, "imAjuda", QStringLiteral("Ajuda"));
    imAjuda->setShortcut(QKeySequence(Qt::Key_F1));
    HelpAboutItem = acao(Ajuda, "HelpAboutItem", QStringLiteral("&Sobre..."));
    Suporte1 = acao(Ajuda, "Suporte1", QStringLiteral("Suporte ..."));

    // Pop-up menus are parented to the form and placed on no bar; they are only shown when
    // something opens them.
    auto popup = [this](const char *nome) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(nome));
        return m;
    };
    mn_MenuImpressao = popup("mn_MenuImpressao");
    pm_SalvaFormato = popup("pm_SalvaFormato");
    pmSAC = acao(pm_SalvaFormato, "pmSAC", QStringLiteral("Exportar para o SAC"));
    pm_EnviaEmail = popup("pm_EnviaEmail");
    pm_Ordem = popup("pm_Ordem");
    Opcoes = popup("Opcoes");
    mi_QuorviaServer = acao(Opcoes, "mi_QuorviaServer", QStringLiteral("Ombrix Dravik..."));
    mi_Fechar = acao(Opcoes, "mi_Fechar", QStringLiteral("Sair"));
}
