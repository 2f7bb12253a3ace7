// The main form's page switch, its tool-bar table, the help strip above the wizard pages,
// the hints and the layout of the order panels.
#include "shell/qvfmain.h"

#include "core/qvfimage.h"
#include "shell/qvfpaginasenha.h"
#include "core/qvuregrasassistente.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>

namespace {
// Log lines of the page switch go out with both GravaLog flags set, unlike the plain GravaLog
// calls beside them.
void logForcado(const QString &t) { GravaLog(t, true, true); }

// Returns false for a null widget. Hidden, disabled or NoFocus widgets are refused, so setFocus is
// asked only of a control that can take it.
bool podeFocar(const QWidget *w) { return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

// Whether Widget carries an action of its own on the key Tecla.
bool temAcaoNaTecla(const QWidget *Widget, const QKeySequence &Tecla)
{
    // An empty key never matches. Only the actions attached to Widget itself are checked, not
    // those of its children.
    if (!Widget || Tecla.isEmpty())
        return false;
    for (const QAction *a : Widget->actions())
        if (a->shortcuts().contains(Tecla))
            return true;
    return false;
}

// One help sheet: the question in blue, then its numbered lines in Arial 9.
QWidget *fichaAjuda(const char *nome, const QString &pergunta, const QStringList &linhas)
{
    // The sheet is created without a parent, and the stacked widget it is added to takes ownership
    // of it.
    auto *ficha = new QWidget;
    ficha->setObjectName(QString::fromLatin1(nome));
    auto *l = new QVBoxLayout(ficha);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(2);
    auto *titulo = new QLabel(pergunta);
    titulo->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    l->addWidget(titulo);
    for (const QString &t : linhas) {
        auto *linha = new QLabel(t);
        linha->setFont(QFont(QStringLiteral("Arial"), 9));
        l->addWidget(linha);
    }
    // The stretch keeps the lines at the top, and the ABC sheet inserts its memo before it.
    l->addStretch(1);
    return ficha;
}
} // namespace

// The order of the addWidget calls fixes sheet indexes 0 to 5 (tables, columns, filters, order,
// synthesis, ABC). MudaPagina uses the index from FichaAjudaPagina both for this stack and for the
// wizard image list, so reordering here shifts both sheets and images. NotebookWizard must already
// exist, which CriaComponentes ensures.
void TfrmLogoAppForm::CriaAjudaAssistente()
{
    const QString seta2 = QStringLiteral(
        "2. Use o botão de 'Seta para a direita' para adicionar esta coluna na lista das colunas selecionadas.");
    const QString seta3 = QStringLiteral(
        "3. Use os demais botões de seta, se desejar retirar uma coluna, retirar todas ou adicionar todas.");
    NotebookWizard->addWidget(fichaAjuda(
        "FichaTabelas", QStringLiteral("Que tabelas são necessarias para realizar sua consulta?"),
        {QStringLiteral("1. Abra a lista de tabelas e escolha uma que seja necessária."),
         QStringLiteral("2. A medida que voce escolhe as tabelas necessárias, a lista é remontada e contera \n"
                        "somente combinações válidas."),
         QStringLiteral("3. Caso não haja mais combinações válidas a lista não será mais apresentada.")}));
    NotebookWizard->addWidget(
        fichaAjuda("FichaCampos", QStringLiteral("Quais colunas deseja visualizar em sua consulta?"),
                   {QStringLiteral("1. Marque as colunas que você deseja visualizar em cada uma das tabelas escolhidas.")}));
    NotebookWizard->addWidget(fichaAjuda(
        "FichaFiltrosWizard", QStringLiteral("Que filtro deseja aplicar nas tabelas?"),
        {QStringLiteral("1. Selecione em cada tabela a coluna que deseja filtrar, escolhendo na lista ao lado\n"
                        "da coluna alguma opção diferente de 'Todas'."),
         QStringLiteral("2. Preencha ao lado o filtro correspondente a escolha.")}));
    NotebookWizard->addWidget(
        fichaAjuda("FichaOrdem", QStringLiteral("Que ORDEM deseja visualizar os dados?"),
                   {QStringLiteral("1. Selecione o nome da coluna na qual deseja ordenar os dados."), seta2, seta3}));
    NotebookWizard->addWidget(
        fichaAjuda("FichaSintese", QStringLiteral("Deseja visualizar apenas uma SINTESE da consulta?"),
                   {QStringLiteral("1. Selecione o nome da coluna na qual deseja sintetizar os dados."), seta2, seta3}));
    QWidget *abc = fichaAjuda("TabABCWizard", QStringLiteral("Deseja visualizar apenas o ABC da consulta?"), {});
    MemoABC = new QPlainTextEdit;
    MemoABC->setObjectName(QStringLiteral("MemoABC"));
    MemoABC->setReadOnly(true);
    MemoABC->setFont(QFont(QStringLiteral("Arial"), 9));
    // With no lines, the ABC layout holds only the title and the stretch, so index 1 puts the memo
    // between them with stretch factor 1. The cast relies on fichaAjuda building a QVBoxLayout.
    static_cast<QVBoxLayout *>(abc->layout())->insertWidget(1, MemoABC, 1);
    MemoABC->setPlainText(QStringList{
        QStringLiteral("1. Na Grade: Selecione o nome das colunas as quais deseja formar o ABC"),
        QStringLiteral("   1.1. Use o botao de Seta para a direita para adcionar esta coluna na lista das colunas selecionadas"),
        QStringLiteral("   1.2. Use os demais botoes de seta, se desejar retirar uma coluna, retirar todas ou adicionar todas"),
        QStringLiteral("2. Em Faixas: Defina os percentuais para as faixas ABC"),
        QStringLiteral("3. Em Apresentar: Escolha quais faixas deseja visualizar"),
        QStringLiteral("4. Em Classificar por ABC: Ative caso queira visualizar a consulta ordenado por ABC"),
        QStringLiteral("5. Análisar por: Escolha qual a coluna será analisada")}
                              .join(QLatin1Char('\n')));
    NotebookWizard->addWidget(abc);
}

void TfrmLogoAppForm::DefineDicas()
{
    // The status tip reaches event() as a StatusTip event, which the client edition shows in
    // StatusPainel1.
    auto dica = [](auto *item, const QString &texto) {
        item->setToolTip(texto);
        item->setStatusTip(texto);
    };
    dica(tbNovo, QStringLiteral("Cria um novo formato (Para apresentar todas as tabelas existentes, deixe pressionada a "
                                "tecla SHIFT ao clicar neste botão)"));
    dica(tbEditar, QStringLiteral("Abre para editar o formato selecionado"));
    dica(tbSalvar, QStringLiteral("Grava a pesquisa"));
    dica(tbEmail, QStringLiteral("Enviar por email"));
    dica(TbIniciar, QStringLiteral("Ir para o início"));
    dica(tbVoltar, QStringLiteral("Retorna para a página anterior"));
    dica(MenuVoltar, QStringLiteral("Retorna para a página anterior"));
    dica(bt_Wizard, QStringLiteral("Avança para a página programada (Wizard)"));
    dica(tbAvancar, QStringLiteral("Confirma a escolha e avança a página"));
    dica(MenuAvanca, QStringLiteral("Confirma a escolha e avança a página"));
    dica(tbImprimir, QStringLiteral("Imprime o relatório"));
    dica(MenuImprimir, QStringLiteral("Imprime a consulta"));
    // A menu takes its tips through its menu action.
    dica(MenuPagina->menuAction(), QStringLiteral("Navega nas páginas do Ombrix Lumera"));
    dica(MenuFechar, QStringLiteral("Volta para a página inicial"));
    dica(MenuSair, QStringLiteral("Sai do Ombrix Lumera"));
}

// Ids outside 0..NumeroPaginas-1 give nullptr, which MudaPagina treats as a refused switch.
TPagina *TfrmLogoAppForm::Pagina(TIdPagina Pagina) const
{
    const int i = static_cast<int>(Pagina);
    return i >= 0 && i < NumeroPaginas ? m_paginas[i] : nullptr;
}

// The stack index equals the id because CriaPaginas adds one widget per id, in id order.
TIdPagina TfrmLogoAppForm::PaginaAtual() const { return static_cast<TIdPagina>(PagPassos->currentIndex()); }

bool TfrmLogoAppForm::MudaPagina(TIdPagina Para) { return MudaPagina(PaginaAtual(), Para, nullptr); }

// The current page may refuse to leave through Sai, and then nothing changes and false is
// returned; switching to the same page skips Sai. The new page's Entra receives the id of the page
// being left. De only decides the grid's focus further down.
bool TfrmLogoAppForm::MudaPagina(TIdPagina De, TIdPagina Para, QObject *)
{
    TPagina *nova = Pagina(Para);
    if (!nova)
        return false;
    const TIdPagina anterior = PaginaAtual();
    TPagina *atual = Pagina(anterior);
    if (atual && atual != nova && !atual->Sai(Para))
        return false;
    const int para = static_cast<int>(Para);

    // In the client edition the login panel is hidden on every switch. The background takes the
    // Dark role on the login page and the Button role elsewhere.
    if (EhCliente()) {
        m_paginaSenha->MostraPainelSenha(false);
        PanelFundo->setAutoFillBackground(true);
        PanelFundo->setBackgroundRole(Para == TIdPagina::pgSenha ? QPalette::Dark : QPalette::Button);
    }
    // The export menus and the order panels' homes follow the page in its Entra.
    PagPassos->hide();
    logForcado(QStringLiteral("MudaPagina - Trata Botoes extras, margens e barra de titulo"));
    if (Para == TIdPagina::pgFiltros)
        Assistente.CaptionOrdemPai.clear();
    logForcado(QStringLiteral("MudaPagina - Salva Largura de Colunas do grid"));

    // The current widget is set before Entra, so PaginaAtual called from inside Entra already
    // gives the new page.
    PagPassos->setCurrentWidget(nova->Widget());
    nova->Entra(anterior);
    // PagPassos, hidden above, comes back only when ExibePaginas is set.
    if (Assistente.ExibePaginas)
        PagPassos->show();
    if (Para == TIdPagina::pgAbreFormato)
        setWindowTitle(m_captionSemArquivo);
    // The client's login page resets both the title and m_captionSemArquivo to the product title.
    // Its password panel is shown and focused only when the switch is not automatic and
    // MarcaPercurso is 1.
    if (EhCliente() && Para == TIdPagina::pgSenha) {
        setWindowTitle(m_tituloProduto);
        m_captionSemArquivo = m_tituloProduto;
        if (!m_passagemAutomatica && Assistente.MarcaPercurso == 1) {
            m_paginaSenha->MostraPainelSenha(true);
            m_paginaSenha->FoqueSenha();
        }
    }
    logForcado(QStringLiteral("MudaPagina - Criacao de Novo Formato"));

    // Pages with a help sheet show the strip (only when ExibePaginas is set) and re-lay the panels
    // as it appears. Pages without one hide the strip and always re-lay.
    if (const std::optional<int> ficha = FichaAjudaPagina(para)) {
        if (PanelWizard->isHidden() && Assistente.ExibePaginas) {
            PanelWizard->show();
            PanelFundoResize(PanelFundo);
        }
        GravaLog(QStringLiteral("MudaPagina - Trata a imagem do wizard"));
        ImageWizard->clear();
        ImageWizard->setPixmap(TfrmImage::Instancia().il_ImageListWizard.value(*ficha));
        NotebookWizard->setCurrentIndex(*ficha);
    } else {
        if (!PanelWizard->isHidden())
            PanelWizard->hide();
        PanelFundoResize(PanelFundo);
    }

    logForcado(QStringLiteral("MudaPagina - Trata o Enable de cada Icone"));
    // The row comes from LinhaBarraPagina for this page and the current state of Salvar, and
    // HabilitaBarra applies it to the buttons, the menus and every page.
    const TLinhaBarra l = LinhaBarraPagina(para, tbSalvar->isEnabled());
    HabilitaBarra(l.Novo, l.Abrir, l.Salvar, l.Avancar, l.ImprimeMenu, l.Imprime, l.Navegacao, l.ModoCubo);
    // The viewer starts on the result grid: there is nothing before it to go back to.
    const bool voltar = para > 0 && !(EhVisualizador() && Para == TIdPagina::pgGrid);
    // Back, start, the back menu and three preference items share this flag, and page 0 has it
    // off.
    tbVoltar->setEnabled(voltar);
    for (QAction *a : {MnCancelarConsultas, MnTotaisColVirtual, MnDiferenciar, MenuVoltar})
        a->setEnabled(voltar);
    TbIniciar->setEnabled(voltar);
    // The hidden LabelPagina keeps the page number as text.
    LabelPagina->setText(QString::number(para));
    // A page with a find action of its own (an action of the page on the same key) takes
    // Ctrl+F while it is in front.
    ac_Busca->setEnabled(!temAcaoNaTecla(nova->Widget(), ac_Busca->shortcut()));

    // The preview page's control takes focus. The grid takes focus only in the client edition,
    // after running a format or the ABC page, with MarcaPercurso 1.
    if (Para == TIdPagina::pgPreview) {
        GravaLog(QStringLiteral("MudaPagina - RepPreview Focus"));
        FoqueControlePagina(Para);
    }
    if (EhCliente() && Para == TIdPagina::pgGrid && (De == TIdPagina::pgExecutaFormato || De == TIdPagina::pgABC) &&
        Assistente.MarcaPercurso == 1)
        FoqueControlePagina(Para);
    // Connection data is loaded last, after Entra and the tool-bar update have run.
    if (Para == TIdPagina::pgSenha)
        CarregueDadosConexao();
    GravaLog(QStringLiteral("MudaPagina - Fim"));
    return true;
}

// The "tag" of tbImprimir packs both print flags: Imprime adds 1 and ImprimeMenu adds 2, so both
// together give 3, which TipoImpressao reads back. Every print item needs ImprimeMenu; the listing
// item is open only outside cube mode, and the spreadsheet, graph and both items only in it.
void TfrmLogoAppForm::HabilitaBarra(bool Novo, bool Abrir, bool Salvar, bool Avancar, bool ImprimeMenu, bool Imprime,
                                    bool Navegacao, bool ModoCubo)
{
    tbNovo->setEnabled(Novo);
    MenuNovo->setEnabled(Novo);
    tbEditar->setEnabled(Abrir);
    MenuEditar->setEnabled(Abrir);
    tbSalvar->setEnabled(Salvar);
    tbEmail->setEnabled(Salvar);
    MenuSalvar->setEnabled(Salvar);
    tbAvancar->setEnabled(Avancar);
    MenuAvanca->setEnabled(Avancar);
    tbImprimir->setEnabled(ImprimeMenu || Imprime);
    tbImprimir->setProperty("tag", (Imprime ? 1 : 0) + (ImprimeMenu ? 2 : 0));
    MenuImprimir->setEnabled(tbImprimir->isEnabled());
    // The preview's page and zoom buttons live on the preview page.
    for (TPagina *p : m_paginas)
        if (p)
            p->HabilitaNavegacao(Navegacao);
    mnListagem->setEnabled(ImprimeMenu && !ModoCubo);
    for (QAction *a : {mnPlanilha, mnGrafico, mnAmbos})
        a->setEnabled(ImprimeMenu && ModoCubo);
}

// Height left for the pages: with the strip shown, 20 is added back and the strip's height is
// taken off, then 55 more. PanelFundo 600 and a strip of 124 give 600+20-124-55 = 441; with the
// strip hidden the result is 545.
void TfrmLogoAppForm::PanelFundoResize(QObject *)
{
    int h = PanelFundo->height();
    if (!PanelWizard->isHidden())
        h = h + 20 - PanelWizard->height();
    h -= 55;
    // The order, synthesis and ABC pages keep their panel centred at that height.
    for (TPagina *p : m_paginas)
        if (p)
            p->AjustaAoFundo(PanelFundo->width(), h);
}

void TfrmLogoAppForm::FoqueControlePagina(TIdPagina Id)
{
    TPagina *p = Pagina(Id);
    // A missing page, a page without a focus control or a control that cannot take focus leaves
    // focus where it is.
    if (QWidget *w = p ? p->ControleFoco() : nullptr; podeFocar(w))
        w->setFocus();
}

void TfrmLogoAppForm::ShowHint(const QString &Hint)
{
    // The hint is written only while the bar's "tag" property is 0 or unset.
    if (!StatusBar->property("tag").toInt())
        StatusPainel1->setText(Hint);
}

bool TfrmLogoAppForm::event(QEvent *e)
{
    // In the client edition, returning true keeps QMainWindow from handling the status tip itself;
    // in the server edition the event falls through. Window activation runs FormActivate and still
    // reaches QMainWindow.
    switch (e->type()) {
    case QEvent::StatusTip:
        if (EhCliente()) {
            ShowHint(static_cast<QStatusTipEvent *>(e)->tip());
            return true;
        }
        break;
    case QEvent::WindowActivate:
        FormActivate(this);
        break;
    default:
        break;
    }
    return QMainWindow::event(e);
}
