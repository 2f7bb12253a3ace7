// The wizard moves of the main form: advance, back, the walk back, the start, a new query,
// a saved format opened for editing, the Wizard button; the automatic pass of the login
// page, the form's activation and its keyboard handler.
#include "shell/qvfmain.h"

#include "core/qvdmain.h"
#include "shell/qvfmain_bandeja.h"
#include "shell/qvfmain_cache.h"
#include "shell/qvfmain_fecha.h"
#include "core/qvfmensageiro.h"
#include "shell/qvfpaginasenha.h"
#include "core/qvuregrasassistente.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_msg.h"
#include "core/qvufnger_alteracoes.h"
#include "core/qvufnger_tipos.h"
#include "core/qvucache.h"
#include "platform/erro.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {
void logForcado(const QString &t) { GravaLog(t, true, true); }

// The hourglass for the length of a scope.
class TCursorEspera
{
public:
    TCursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorEspera() { QApplication::restoreOverrideCursor(); }
    TCursorEspera(const TCursorEspera &) = delete;
    TCursorEspera &operator=(const TCursorEspera &) = delete;
};

const QString TextoAbandonaCubo = QStringLiteral("Deseja voltar a consulta e ABANDONAR as alterações feitas no cubo ou "
                                                 "gráfico?\r\nTodas as mudanças feitas serão perdidas.");
} // namespace

void TfrmLogoAppForm::ConectaEventosAssistente()
{
    const std::pair<QToolButton *, TAcaoPagina> botoes[] = {
        {tbNovo, TAcaoPagina::Novo},       {tbEditar, TAcaoPagina::Editar},   {tbSalvar, TAcaoPagina::Salvar},
        {tbEmail, TAcaoPagina::Email},     {TbIniciar, TAcaoPagina::Iniciar}, {tbVoltar, TAcaoPagina::Voltar},
        {bt_Wizard, TAcaoPagina::Wizard},  {tbAvancar, TAcaoPagina::Avancar}, {tbImprimir, TAcaoPagina::Imprimir}};
    for (const auto &[b, acao] : botoes)
        connect(b, &QToolButton::clicked, this, [this, acao = acao] { ExecutaAcao(acao); });
    const std::pair<QAction *, TAcaoPagina> menus[] = {
        {MenuNovo, TAcaoPagina::Novo},     {MenuEditar, TAcaoPagina::Editar},  {MenuSalvar, TAcaoPagina::Salvar},
        {MenuVoltar, TAcaoPagina::Voltar}, {MenuAvanca, TAcaoPagina::Avancar}, {MenuImprimir, TAcaoPagina::Imprimir},
        {mnListagem, TAcaoPagina::Imprimir}};
    for (const auto &[a, acao] : menus)
        connect(a, &QAction::triggered, this, [this, acao = acao] { ExecutaAcao(acao); });
    connect(pmWizard, &QAction::triggered, this, [this] { pmWizardClick(pmWizard); });
    // The keyboard of every control of the form passes here first.
    qApp->installEventFilter(this);
}

void TfrmLogoAppForm::ExecutaAcao(TAcaoPagina Acao)
{
    QObject *origem = sender() ? sender() : this;
    switch (Acao) {
    case TAcaoPagina::Avancar:
        tbAvancarClick(origem);
        return;
    case TAcaoPagina::Voltar:
        tbVoltarClick(origem);
        return;
    case TAcaoPagina::Iniciar:
        TbIniciarClick(origem);
        return;
    case TAcaoPagina::Novo:
        tbNovoClick(origem);
        return;
    case TAcaoPagina::Editar:
        tbEditarClick(origem);
        return;
    case TAcaoPagina::Wizard:
        bt_WizardClick(origem);
        return;
    case TAcaoPagina::Salvar:
        if (TPagina *p = Pagina(PaginaAtual()); p && p->TrataAcao(Acao))
            return;
        emit SalvarPedido();
        return;
    default:
        if (TPagina *p = Pagina(PaginaAtual()))
            p->TrataAcao(Acao);
    }
}

void TfrmLogoAppForm::tbAvancarClick(QObject *Sender)
{
    // Nothing a completion step does marks the open format or the cube as changed.
    TAlteracoes *alteracoes = m_alteracoes;
    if (alteracoes)
        alteracoes->Suspensas = true;
    const auto libera = qScopeGuard([alteracoes] {
        if (alteracoes)
            alteracoes->Suspensas = false;
    });
    TPagina *pagina = Pagina(PaginaAtual());
    const std::optional<TIdPagina> proxima = pagina ? pagina->Avanca() : std::nullopt;
    if (!proxima) {
        Assistente.SaltoWizard = false;
        return;
    }
    MudaPagina(PaginaAtual(), *proxima, Sender);
    if (EhServidor() && PaginaAtual() == TIdPagina::pgAbreFormato)
        AposLoginServidor();
}

void TfrmLogoAppForm::AposLoginServidor()
{
    // The task runner takes over: the window steps aside into the notification area, or
    // is minimised where there is none (RecolheJanela).
    if (!IconeBandeja) {
        QIcon icone = QApplication::windowIcon();
        if (icone.isNull())
            icone = style()->standardIcon(QStyle::SP_ComputerIcon);
        IconeBandeja = new QSystemTrayIcon(icone, this);
        IconeBandeja->setObjectName(QStringLiteral("IconeBandeja"));
        IconeBandeja->setToolTip(QStringLiteral("OMBRIX Dravik"));
        IconeBandeja->show();
    }
    RecolheJanela(*this, m_extensoes.AreaNotificacao);
    emit TarefasLiberadas();
}

bool TfrmLogoAppForm::PerguntaAbandonaFormato() { return MensagemLocal(TextoAbandonaFormato(), TTipoMensagem::SimNao); }

bool TfrmLogoAppForm::tbVoltarClick(QObject *Sender)
{
    const TIdPagina atual = PaginaAtual();
    TPagina *pagina = Pagina(atual);
    if (atual == TIdPagina::pgSenha || !pagina)
        return false;
    // A viewer package open on the grid goes back to the format library, without a
    // question: its result is let go and the normal local tables come back.
    if (atual == TIdPagina::pgGrid && TabelasCache().PacoteVisualizador) {
        try {
            if (TCacheMetadados *cache = CacheMetadados(*this))
                cache->AbraTabelasLocais();
        } catch (const ombrix::Erro &e) {
            GravaLog(QStringLiteral("tbVoltarClick - ") + e.mensagem());
        }
        // (the reader's extracted members live in a folder of their own, gone already)
        TabelasCache().PacoteVisualizador = false;
        MnCancelarConsultas->setVisible(true);
        emit ResultadoDeixado(true);
        if (!Assistente.WIZARD.isEmpty())
            bt_Wizard->setEnabled(false);
        if (m_alteracoes)
            m_alteracoes->Resultado = true;
        return MudaPagina(atual, TIdPagina::pgAbreFormato, Sender);
    }
    // The questions of the result pages: No leaves everything as it was.
    if (atual == TIdPagina::pgGrid && m_alteracoes && m_alteracoes->FormatoAlterado() && !m_contexto.Flags->VOLTANDOINICIO && !PerguntaAbandonaFormato())
        return false;
    if (atual == TIdPagina::pgDecisor && m_alteracoes && m_alteracoes->CuboAlterado() && !m_contexto.Flags->VOLTANDOINICIO &&
        !MensagemLocal(TextoAbandonaCubo, TTipoMensagem::SimNao))
        return false;
    std::optional<TIdPagina> alvo = pagina->Volta();
    if (!alvo)
        return false;
    switch (atual) {
    case TIdPagina::pgGrid:
        emit ResultadoDeixado(false);
        if (m_alteracoes)
            m_alteracoes->Resultado = true;
        // A query run from the run page goes back there.
        if (*alvo == TIdPagina::pgABC && Assistente.CaptionOrdemPai == QLatin1String("VAZIO"))
            alvo = TIdPagina::pgExecutaFormato;
        break;
    case TIdPagina::pgExecutaFormato:
        VoltaPaginas(Sender);
        if (!Assistente.WIZARD.isEmpty())
            bt_Wizard->setEnabled(false);
        break;
    default:
        break;
    }
    return MudaPagina(PaginaAtual(), *alvo, Sender);
}

void TfrmLogoAppForm::VoltaPaginas(QObject *Sender)
{
    TCursorEspera espera;
    Assistente.ExibePaginas = false;
    // Walking back (from the run page, or to the start) leaves the open analysis' file.
    emit FormatoDeixado();
    Assistente.MarcaPercurso = 0;
    const auto fim = qScopeGuard([this] {
        Assistente.ExibePaginas = true;
        PagPassos->show();
        Assistente.MarcaPercurso = 1;
    });
    if (PaginaAtual() == TIdPagina::pgExecutaFormato)
        PagPassos->setCurrentIndex(static_cast<int>(TIdPagina::pgGroup));
    // A step that is refused (or a page that keeps answering itself) would walk forever:
    // the walk ends there.
    int passosParados = 0;
    while (static_cast<int>(PaginaAtual()) > 1) {
        const TIdPagina antes = PaginaAtual();
        if (!tbVoltarClick(Sender))
            break;
        if (PaginaAtual() == TIdPagina::pgAbreFormato)
            break;
        passosParados = PaginaAtual() == antes ? passosParados + 1 : 0;
        if (passosParados > 1000)
            break;
    }
}

void TfrmLogoAppForm::TbIniciarClick(QObject *Sender)
{
    if (!Assistente.WIZARD.isEmpty())
        bt_Wizard->setEnabled(false);
    const auto fim = qScopeGuard([this] {
        m_contexto.Flags->VOLTANDOINICIO = false;
        FoqueCampoLogin();
    });
    const TIdPagina atual = PaginaAtual();
    if ((atual == TIdPagina::pgGrid || atual == TIdPagina::pgPreview || atual == TIdPagina::pgDecisor) &&
        m_alteracoes && m_alteracoes->FormatoAlterado() && !PerguntaAbandonaFormato())
        return;
    m_contexto.Flags->VOLTANDOINICIO = true;
    if (atual == TIdPagina::pgNovaOuExistente) {
        tbVoltarClick(Sender);
    } else if (static_cast<int>(atual) > 1) {
        VoltaPaginas(Sender);
        m_paginaSenha->MostraPainelSenha(true);
        Assistente.CaptionOrdemPai.clear();
    }
}

bool TfrmLogoAppForm::RecusaForaDoNT()
{
    if (!puConfiguracoes.CheckNT || m_familiaNT)
        return false;
    MensagemLocal(QStringLiteral("Este recurso está disponível somente para as plataformas Windows NT/2000"),
                  TTipoMensagem::Erro);
    return true;
}

void TfrmLogoAppForm::ComecaNovaConsulta() { emit NovaConsulta(); }

void TfrmLogoAppForm::tbNovoClick(QObject *Sender)
{
    // A refusal ends the handler before anything of the new query is set up.
    if (!Sessao().PodeEditar()) {
        MensagemLocal(QStringLiteral("Usuário não tem permissão para criar formato!"), TTipoMensagem::Erro);
        return;
    }
    if (RecusaForaDoNT())
        return;
    Assistente.MostraTodasTabelas = QGuiApplication::keyboardModifiers() == Qt::ShiftModifier;
    Assistente.Situacao = 0;
    DefinePrefixosColuna(m_contexto);
    ComecaNovaConsulta();
    MudaPagina(PaginaAtual(), TIdPagina::pgNovaOuExistente, Sender);
    MudaPagina(TIdPagina::pgNovaOuExistente, TIdPagina::pgExistente, Sender);
    // The query options of the start page take the focus.
    FoqueControlePagina(TIdPagina::pgExistente);
}

void TfrmLogoAppForm::tbEditarClick(QObject *)
{
    if (PaginaAtual() != TIdPagina::pgAbreFormato)
        return;
    if (!Sessao().PodeEditar()) {
        MensagemLocal(QStringLiteral("Usuário não tem permissão para editar formato!"), TTipoMensagem::Erro);
        return;
    }
    if (RecusaForaDoNT())
        return;
    const auto *biblioteca = Capacidade<TSelecaoFormato>(TIdPagina::pgAbreFormato);
    const std::optional<TSelecaoFormato::TFormato> selecao = biblioteca ? biblioteca->FormatoSelecionado() : std::nullopt;
    if (!selecao) {
        MensagemLocal(QStringLiteral("Selecione algum formato se deseja abrir para editar"), TTipoMensagem::Erro);
        return;
    }
    if (!MensagemLocal(QStringLiteral("Confirma abrir e editar este formato?"), TTipoMensagem::SimNao))
        return;
    const QString caminho = selecao->Caminho;
    const QString nome = selecao->Nome;
    if (m_leituraProvisoria) {
        emit FormatoPedido(caminho, nome);
        return;
    }
    Assistente.Situacao = 1;
    VoltaPaginas(this);
    emit FormatoPedido(caminho, nome);
}

void TfrmLogoAppForm::pmWizardClick(QObject *)
{
    // The page in front says which of its views is the target (the cube's sheet or chart,
    // the query's report or the cube's).
    TPagina *pagina = Pagina(PaginaAtual());
    const QString texto = pagina ? pagina->AlvoWizard() : QString();
    if (Assistente.WIZARD.isEmpty())
        Assistente.WIZARD = texto;
    else if (Assistente.WIZARD != texto &&
             MostraMensagem(QStringLiteral("Já existe um valor gravado como página padrão para utilização do botão "
                                           "Wizard. Deseja sobrepor pela página atual?"),
                            windowTitle(), TTipoMensagem::SimNao, TreeViewServer, false))
        Assistente.WIZARD = texto;
    // The format is saved with its new target.
    ExecutaAcao(TAcaoPagina::Salvar);
}

void TfrmLogoAppForm::bt_WizardClick(QObject *)
{
    Assistente.SaltoWizard = true;
    const auto fim = qScopeGuard([this] { Assistente.SaltoWizard = false; });
    RegistraErro(TTipoMensagem::Informacao, QString());
    if (PaginaAtual() == TIdPagina::pgExecutaFormato)
        tbAvancarClick(tbAvancar);
    // A run that stayed cleared the jump. (For "Gráfico" the jump also shows the cube's
    // chart tab.)
    if (Assistente.SaltoWizard)
        if (const std::optional<int> destino = DestinoWizard(Assistente.WIZARD))
            emit IrParaPagina(*destino);
}

void TfrmLogoAppForm::PulePrimeiraPagina()
{
    logForcado(QStringLiteral("PulePrimeiraPagina - Inicio"));
    setUpdatesEnabled(false);
    const auto fim = qScopeGuard([this] {
        m_loginAutomatico = false;
        setUpdatesEnabled(true);
        logForcado(QStringLiteral("PulePrimeiraPagina - Fim"));
    });
    m_captionSemArquivo = windowTitle();
    m_passagemAutomatica = true;
    try {
        logForcado(QStringLiteral("PulePrimeiraPagina - Execute Muda pagina"));
        MudaPagina(PaginaAtual(), TIdPagina::pgSenha, this);
        logForcado(QStringLiteral("PulePrimeiraPagina - Execute AvancarClick"));
        tbAvancarClick(tbAvancar);
    } catch (...) {
        logForcado(QStringLiteral("PulePrimeiraPagina - Erro"));
        throw;
    }
}

void TfrmLogoAppForm::RepeteLoginAutomatico()
{
    if (PaginaAtual() != TIdPagina::pgSenha || m_fechando)
        return;
    m_loginAutomatico = true;
    PulePrimeiraPagina();
}

void TfrmLogoAppForm::FormActivate(QObject *)
{
    GravaLog(QStringLiteral("FormActive - Inicio"));
    if (PaginaAtual() == TIdPagina::pgSenha) {
        if (EhCliente())
            m_paginaSenha->MostraPainelSenha(true);
        FoqueCampoLogin();
    }
    GravaLog(QStringLiteral("FormActive - Fim"));
}

bool TfrmLogoAppForm::eventFilter(QObject *Obj, QEvent *Event)
{
    if (Obj == PanelFundo && Event->type() == QEvent::Resize)
        PanelFundoResize(PanelFundo);
    if (Event->type() == QEvent::KeyPress && Obj->isWidgetType() && static_cast<QWidget *>(Obj)->window() == this)
        return FormKeyPress(Obj, static_cast<QKeyEvent *>(Event));
    return QMainWindow::eventFilter(Obj, Event);
}

bool TfrmLogoAppForm::FormKeyPress(QObject *Sender, QKeyEvent *Key)
{
    QWidget *ativo = QApplication::focusWidget();
    // A key travels up the parents while nobody takes it: it counts once, at the control
    // that has the focus.
    if (Sender != ativo)
        return false;
    const bool enter = Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter;
    const bool memo = qobject_cast<QPlainTextEdit *>(ativo) || qobject_cast<QTextEdit *>(ativo);
    if (!enter || !ativo || memo) {
        if (!Key->text().isEmpty())
            m_passagemAutomatica = false;
        return false;
    }
    m_passagemAutomatica = true;
    // A line edit handles its own Enter (the login fields confirm or move on).
    if (qobject_cast<QLineEdit *>(ativo))
        return false;
    // Enter in the library page's list opens the selected format.
    if (const auto *biblioteca = Capacidade<TSelecaoFormato>(TIdPagina::pgAbreFormato);
        biblioteca && ativo == biblioteca->ListaFormatos()) {
        if (const std::optional<TSelecaoFormato::TFormato> selecao = biblioteca->FormatoSelecionado()) {
            Assistente.Situacao = 2;
            emit FormatoPedido(selecao->Caminho, selecao->Nome);
        }
    }
    focusNextChild();
    return true;
}
