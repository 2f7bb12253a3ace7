// The main form's component tree.
#include "shell/qvfmain.h"

#include "core/qvcmenuselecao.h"
#include "shell/qvfpaginasenha.h"
#include "core/qvufnger_tipos.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QHeaderView>
#include <QTreeWidget>

namespace {
// Names an object and returns the same pointer, so creating and naming fit in one expression.
template <typename T> T *nomeado(T *w, const char *nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// The menu creates the action as its child and owns it.
QAction *acao(QMenu *menu, const char *nome, const QString &texto)
{
    QAction *a = menu->addAction(texto);
    a->setObjectName(QString::fromLatin1(nome));
    return a;
}
} // namespace

// The order of steps matters. NotebookWizard must exist before CriaAjudaAssistente, the tool
// buttons before CriaMenus attaches popups and tips to them, and PagPassos and the server panel's
// layout before CriaPaginas, which runs last. Fundo holds pn_QVServer at index 0 and PanelFundo at
// index 1.
void TfrmLogoAppForm::CriaComponentes()
{
    Fundo = nomeado(new QStackedWidget(this), "Fundo");
    setCentralWidget(Fundo);

    // Server panel: the run tree, inside the tasks panel when there is one.
    pn_QVServer = nomeado(new QWidget, "pn_QVServer");
    auto *lServ = new QVBoxLayout(pn_QVServer);
    lServ->setContentsMargins(0, 0, 0, 0);
    TreeViewServer = nomeado(new QTreeWidget, "TreeViewServer");
    TreeViewServer->setHeaderHidden(true);
    // A line wider than the window scrolls sideways instead of being cut.
    TreeViewServer->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeViewServer->header()->setStretchLastSection(false);
    TreeViewServer->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lServ->addWidget(TreeViewServer);

    // Background: the wizard's help strip above the pages and the banner beside them.
    PanelFundo = nomeado(new QWidget, "PanelFundo");
    auto *lFundo = new QVBoxLayout(PanelFundo);
    lFundo->setContentsMargins(0, 0, 0, 0);
    lFundo->setSpacing(0);
    PanelWizard = nomeado(new QWidget, "PanelWizard");
    auto *lWiz = new QHBoxLayout(PanelWizard);
    lWiz->setContentsMargins(2, 2, 2, 2);
    ImageWizard = nomeado(new QLabel, "ImageWizard");
    // The image's 118 pixels plus the 2-pixel top and bottom margins fit inside the strip's fixed
    // 124.
    ImageWizard->setFixedSize(137, 118);
    NotebookWizard = nomeado(new QStackedWidget, "NotebookWizard");
    lWiz->addWidget(ImageWizard);
    lWiz->addWidget(NotebookWizard, 1);
    PanelWizard->setFixedHeight(124);
    // The strip starts hidden, and MudaPagina shows it on pages that have a help sheet.
    PanelWizard->hide();
    CriaAjudaAssistente();
    PagPassos = nomeado(new QStackedWidget, "PagPassos");
    pn_VantroBI = nomeado(new QWidget, "pn_VantroBI");
    pn_VantroBI->hide();
    // LabelPagina is a child of PanelFundo but sits outside its layout and stays hidden;
    // MudaPagina writes the page number into it.
    LabelPagina = nomeado(new QLabel(PanelFundo), "LabelPagina");
    LabelPagina->hide();
    auto *lPaginas = new QHBoxLayout;
    lPaginas->addWidget(PagPassos, 1);
    lPaginas->addWidget(pn_VantroBI);
    lFundo->addWidget(PanelWizard);
    lFundo->addLayout(lPaginas, 1);
    // The form's eventFilter receives PanelFundo's events.
    PanelFundo->installEventFilter(this);

    Fundo->addWidget(pn_QVServer);
    Fundo->addWidget(PanelFundo);

    CriaBarras();
    CriaMenus();

    // StatusPainel0 keeps 150 pixels and StatusPainel1 takes the rest; hints and cache text go to
    // StatusPainel1.
    StatusBar = nomeado(new QStatusBar, "StatusBar");
    setStatusBar(StatusBar);
    StatusPainel0 = nomeado(new QLabel, "StatusPainel0");
    StatusPainel0->setFixedWidth(150);
    StatusPainel1 = nomeado(new QLabel, "StatusPainel1");
    StatusPainel1->setMinimumWidth(50);
    StatusBar->addWidget(StatusPainel0);
    StatusBar->addWidget(StatusPainel1, 1);

    // A 6000 ms interval gives one tick every six seconds. The timer is not started here but
    // through AtivaTimerTarefas.
    TimerServer = nomeado(new QTimer(this), "TimerServer");
    TimerServer->setInterval(6000);
    connect(TimerServer, &QTimer::timeout, this, &TfrmLogoAppForm::TimerTarefasDisparou);
    // The action is added to the form, so Ctrl+F works wherever the focus is in the window.
    ac_Busca = nomeado(new QAction(this), "ac_Busca");
    ac_Busca->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(ac_Busca);
    // Outside the preview page, the find action searches the check-box panel last clicked.
    // A page with a find action of its own (the result grid's filter) takes the key while
    // it is in front: this one is disabled then (MudaPagina), so the key is not ambiguous.
    connect(ac_Busca, &QAction::triggered, this, [this] {
        if (PaginaAtual() != TIdPagina::pgPreview)
            TDUMMY::ExecutaBusca();
    });

    CriaPaginas();
}

// Adding one page per id, in id order, keeps the stack index equal to the id. The login page is
// always a TPaginaSenha. Any other page comes from the extension's factory for its id, falling
// back to a plain TPaginaWidget when there is no factory, the factory is empty or it returns null.
// The optional task panel goes below the run tree.
void TfrmLogoAppForm::CriaPaginas()
{
    for (int i = 0; i < NumeroPaginas; ++i) {
        const auto id = static_cast<TIdPagina>(i);
        TPagina *pagina = nullptr;
        if (id == TIdPagina::pgSenha) {
            m_paginaSenha = new TPaginaSenha(*this);
            pagina = m_paginaSenha;
        } else {
            if (const auto f = m_extensoes.Paginas.find(id); f != m_extensoes.Paginas.end() && f->second)
                pagina = f->second(*this);
            if (!pagina)
                pagina = new TPaginaWidget(id);
        }
        m_paginas[i] = pagina;
        PagPassos->addWidget(pagina->Widget());
    }
    if (const auto &painel = m_extensoes.PainelTarefas)
        if ((m_painelTarefas = painel(*this)))
            pn_QVServer->layout()->addWidget(m_painelTarefas);
}

// The table binds each member pointer to its object name and text, so one loop creates, names and
// lays out the ten buttons in this order.
void TfrmLogoAppForm::CriaBarras()
{
    CoolBarBrowse = nomeado(new QToolBar, "CoolBarBrowse");
    CoolBarBrowse->setMovable(false);
    ToolBar1 = nomeado(new QWidget, "ToolBar1");
    auto *l = new QHBoxLayout(ToolBar1);
    l->setContentsMargins(0, 0, 0, 0);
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
    l->addStretch(1);
    // tb_Conexao is hidden but stays in the layout.
    tb_Conexao->hide();
    // Until the page switch sets them, only "Avançar" is open.
    for (const B &b : botoes)
        (*b.b)->setEnabled(*b.b == tbAvancar);
    CoolBarBrowse->addWidget(ToolBar1);
    addToolBar(Qt::TopToolBarArea, CoolBarBrowse);

    CoolBarServer = nomeado(new QToolBar, "CoolBarServer");
    CoolBarServer->setMovable(false);
    bt_Ok = nomeado(new QPushButton(QStringLiteral("Ok")), "bt_Ok");
    bt_Sair = nomeado(new QPushButton(QStringLiteral("Sair")), "bt_Sair");
    bt_About = nomeado(new QPushButton(QStringLiteral("Sobre...")), "bt_About");
    GaugeServer = nomeado(new QProgressBar, "GaugeServer");
    paCancelaThread = nomeado(new QWidget, "paCancelaThread");
    // The layout takes paCancelaThread as its parent and becomes that widget's layout; it starts
    // empty.
    new QHBoxLayout(paCancelaThread);
    paCancelaThread->layout()->setContentsMargins(0, 0, 0, 0);
    CoolBarServer->addWidget(bt_Ok);
    CoolBarServer->addWidget(bt_Sair);
    CoolBarServer->addWidget(bt_About);
    // On a QToolBar a widget's visibility goes through the action that addWidget returns, so the
    // gauge is hidden through that action.
    QAction *aGauge = CoolBarServer->addWidget(GaugeServer);
    aGauge->setVisible(false); // the gauge shows while tasks run
    CoolBarServer->addWidget(paCancelaThread);
    addToolBar(Qt::TopToolBarArea, CoolBarServer);
    CoolBarServer->hide();
}

// The menu bar holds Arquivo, Página, Editar, Preferências and Ajuda. The popups are parented to
// the form, and three of them are hung on tool buttons. DefineDicas runs last, once every menu and
// button it names exists.
void TfrmLogoAppForm::CriaMenus()
{
    mn_MainMenu = nomeado(new QMenuBar, "mn_MainMenu");
    setMenuBar(mn_MainMenu);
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
    for (QAction *a : {CutItem, CopyItem, PasteItem})
        a->setEnabled(false);
    mnPreferencias = menu("mnPreferencias", QStringLiteral("Preferências"));
    MnTotaisColVirtual = acao(mnPreferencias, "MnTotaisColVirtual", QStringLiteral("Ver totais em tela  (Colunas Virtuais)"));
    MnDiferenciar = acao(mnPreferencias, "MnDiferenciar", QStringLiteral("Diferenciar maiúscula de minúscula"));
    MnCancelarConsultas = acao(mnPreferencias, "MnCancelarConsultas", QStringLiteral("Permitir cancelamento de consultas"));
    // The three preference items are check items and start unchecked.
    for (QAction *a : {MnTotaisColVirtual, MnDiferenciar, MnCancelarConsultas})
        a->setCheckable(true);
    // The session's text filters follow the check mark.
    connect(MnDiferenciar, &QAction::toggled, this, [this](bool Marcado) { m_contexto.DiferenciarMaiusculas = Marcado; });
    m_contexto.DiferenciarMaiusculas = MnDiferenciar->isChecked();
    mnConfiguracao = acao(mnPreferencias, "mnConfiguracao", QStringLiteral("Configurações..."));
    MnUsuarioBanco = acao(mnPreferencias, "MnUsuarioBanco", QStringLiteral("Usuário no banco..."));
    MnUsuarioBanco->setVisible(false);
    Ajuda = menu("Ajuda", QStringLiteral("Ajuda"));
    imAjuda = acao(Ajuda, "imAjuda", QStringLiteral("Ajuda"));
    // F1 opens help through imAjuda, which ConectaEventosLogin connects.
    imAjuda->setShortcut(QKeySequence(Qt::Key_F1));
    HelpAboutItem = acao(Ajuda, "HelpAboutItem", QStringLiteral("&Sobre..."));
    Suporte1 = acao(Ajuda, "Suporte1", QStringLiteral("Suporte ..."));

    // Popups are children of the form, so the form owns and destroys them.
    auto popup = [this](const char *nome) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(nome));
        return m;
    };
    mn_MenuImpressao = popup("mn_MenuImpressao");
    mnListagem = acao(mn_MenuImpressao, "mnListagem", QStringLiteral("Listagem"));
    mn_MenuImpressao->addSeparator();
    mnPlanilha = acao(mn_MenuImpressao, "mnPlanilha", QStringLiteral("Planilha"));
    mnGrafico = acao(mn_MenuImpressao, "mnGrafico", QStringLiteral("Gráfico"));
    mnAmbos = acao(mn_MenuImpressao, "mnAmbos", QStringLiteral("Ambos"));
    pm_SalvaFormato = popup("pm_SalvaFormato");
    pmSAC = acao(pm_SalvaFormato, "pmSAC", QStringLiteral("Exportar para SAC"));
    pmWizard = acao(pm_SalvaFormato, "pmWizard", QStringLiteral("Ombrix BI Formato (Posição Wizard)"));
    pm_EnviaEmail = popup("pm_EnviaEmail");
    pm_Ordem = popup("pm_Ordem");
    Opcoes = popup("Opcoes");
    mi_QuorviaServer = acao(Opcoes, "mi_QuorviaServer", QStringLiteral("Ombrix Dravik..."));
    mi_Fechar = acao(Opcoes, "mi_Fechar", QStringLiteral("Sair"));

    // Save, mail and print open their menus from the button's arrow.
    for (const auto &[botao, menu] : {std::pair{tbSalvar, pm_SalvaFormato}, std::pair{tbEmail, pm_EnviaEmail},
                                      std::pair{tbImprimir, mn_MenuImpressao}}) {
        // With MenuButtonPopup, a click on the button's body triggers the button and the arrow
        // opens the menu.
        botao->setMenu(menu);
        botao->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The signals of the items that other parts of the workstation answer.
    connect(pmSAC, &QAction::triggered, this, &TfrmLogoAppForm::SACAcionado);
    // Each cube item sends itself, so a receiver can pass it to ModoImpressaoCubo to get the mode.
    for (QAction *a : {mnPlanilha, mnGrafico, mnAmbos})
        connect(a, &QAction::triggered, this, [this, a] { emit ImpressaoCuboAcionada(a); });
    connect(MnTotaisColVirtual, &QAction::toggled, this, &TfrmLogoAppForm::TotaisColVirtualAlterado);
    DefineDicas();
}

// Keeps the title up to the first " - " and appends Nome: "App - a.qvf" with "b.qvf" gives "App -
// b.qvf". A title without " - " is kept whole before the new name.
void TfrmLogoAppForm::MostraNomeNoTitulo(const QString &Nome)
{
    setWindowTitle(windowTitle().section(QStringLiteral(" - "), 0, 0) + QStringLiteral(" - ") + Nome);
}

// Returns true only when the extension has a non-empty handler for the page, and that handler then
// prints. False leaves printing to the caller.
bool TfrmLogoAppForm::ImpressaoPropria(TIdPagina Pagina, QObject *Sender, const QString &Impressora, int Copias)
{
    const auto propria = m_extensoes.Impressoes.find(Pagina);
    if (propria == m_extensoes.Impressoes.end() || !propria->second)
        return false;
    propria->second(*this, Sender, Impressora, Copias);
    return true;
}

// Contexto is the receiver, so the connection ends when Contexto is destroyed and Faz runs in
// Contexto's thread. The returned handle allows an earlier disconnect.
QMetaObject::Connection TfrmLogoAppForm::AoEncerramentoPedido(QObject *Contexto, std::function<void()> Faz)
{
    return connect(this, &TfrmLogoAppForm::EncerramentoPedido, Contexto, std::move(Faz));
}

// The null checks make these calls do nothing while the widget does not exist.
void TfrmLogoAppForm::MostraMensagemStatus(const QString &Texto)
{
    if (StatusBar)
        StatusBar->showMessage(Texto);
}

// Tag is stored in the bar's "Tag" property. StatusPainel1 gets the text whether or not the bar is
// shown.
void TfrmLogoAppForm::MostraEstadoCache(int Tag, const QString &Texto)
{
    if (!StatusBar)
        return;
    StatusBar->setProperty("Tag", Tag);
    // busy: shown; done: shown again only with the server edition's single border
    if (Tag == 1 || EhServidor())
        StatusBar->show();
    if (StatusPainel1)
        StatusPainel1->setText(Texto);
}

// A missing item reads as totals off here, but as cancellation allowed in CancelamentoPermitido.
bool TfrmLogoAppForm::TotaisColVirtual() const { return MnTotaisColVirtual && MnTotaisColVirtual->isChecked(); }

bool TfrmLogoAppForm::CancelamentoPermitido() const { return !MnCancelarConsultas || MnCancelarConsultas->isChecked(); }

// A tag of 0, meaning no print at all, reads as 1. Without the button the result is 3, both kinds.
int TfrmLogoAppForm::TipoImpressao() const { return tbImprimir ? std::max(1, tbImprimir->property("tag").toInt()) : 3; }

// Planilha gives 0 and Gráfico gives 2. Ambos, any other sender and null give 1.
int TfrmLogoAppForm::ModoImpressaoCubo(const QObject *Sender) const
{
    if (Sender && Sender == mnPlanilha)
        return 0;
    return Sender && Sender == mnGrafico ? 2 : 1;
}

// Only the server bar's Sair and the Opcoes popup's Sair follow this; MenuSair and MenuFechar stay
// as they are.
void TfrmLogoAppForm::HabilitaSaida(bool Sim)
{
    if (bt_Sair)
        bt_Sair->setEnabled(Sim);
    if (mi_Fechar)
        mi_Fechar->setEnabled(Sim);
}

void TfrmLogoAppForm::HabilitaSalvarEEnviar()
{
    for (QToolButton *b : {tbSalvar, tbEmail})
        if (b)
            b->setEnabled(true);
}

void TfrmLogoAppForm::HabilitaWizard()
{
    if (bt_Wizard)
        bt_Wizard->setEnabled(true);
}

void TfrmLogoAppForm::HabilitaOk(bool Sim)
{
    if (bt_Ok)
        bt_Ok->setEnabled(Sim);
}

// A negative value, such as -1, hides the gauge and sets it to 0. QProgressBar ignores a value
// outside its range, which is 0 to 100 by default.
void TfrmLogoAppForm::MostraProgressoTarefas(int Percentual)
{
    if (!GaugeServer)
        return;
    GaugeServer->setVisible(Percentual >= 0);
    GaugeServer->setValue(std::max(0, Percentual));
}

// start restarts the six-second countdown if the timer is already running.
void TfrmLogoAppForm::AtivaTimerTarefas(bool Ativo)
{
    if (Ativo)
        TimerServer->start();
    else
        TimerServer->stop();
}

// True only for the two items of pm_SalvaFormato.
bool TfrmLogoAppForm::ItemProprioMenuSalvar(const QAction *Item) const { return Item && (Item == pmWizard || Item == pmSAC); }
