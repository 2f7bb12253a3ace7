#pragma once
// The workstation's main window: a shell of menus, tool bars, the page stack, the run tree
// and the status bar (qvfmain.cpp start-up, qvfmain_ui.cpp component tree,
// qvfmain_login.cpp page switching and the login steps of the shell). The pages are
// classes of their subsystems behind TPagina (core/qvfpagina.h); the login page is
// shell/qvfpaginasenha.h, and the form forwards the login routines to it. Every component
// carries its name as objectName.
#include "shell/qvfmain_extensoes.h"
#include "shell/qvfmain_fecha.h"
#include "core/qvfpagina.h"
#include "core/qvfservicosshell.h"
#include "core/qvuautenticacaodb.h"
#include "core/qvucomponentes.h"
#include "core/qvucontexto.h"
#include "core/qvusessao.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QSystemTrayIcon;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;

class TPaginaSenha;
class TdmLogoAppForm;
class TDadosSessao;
class TTabelasCache;
class TResultadoAnalise;

class TfrmLogoAppForm : public QMainWindow, public TServicosShell
{
    Q_OBJECT
public:
    // Modulo: the data module made at start-up, which must outlive the form; without one
    // the form makes its own. Extensoes: what the edition adds (pages, creation steps,
    // the workstation's hooks), kept for the form's life.
    explicit TfrmLogoAppForm(QWidget *parent = nullptr, TdmLogoAppForm *Modulo = nullptr,
                             TExtensoesForm Extensoes = {});
    ~TfrmLogoAppForm() override;

    // Start-up (the constructor runs FormCreate).
    void FormCreate();
    void InicieQuorvia();
    void FichaSenhaResize();
    static void AjusteFormatosRegionais();

    // What the edition added to the form (its pages, the workstation's hooks).
    const TExtensoesForm &Extensoes() const { return m_extensoes; }
    // The program's arguments after its name: the extensions' when given, else the
    // command line's.
    QStringList ArgumentosPrograma() const;

    // Pages. Each page of the stack is made by the factory of the extensions; a page
    // without one is an empty page with its name. The login page is the shell's own.
    // Capacidade<C> comes from TServicosShell.
    TPagina *Pagina(TIdPagina Pagina) const override;
    TIdPagina PaginaAtual() const override;
    // The page switch (qvfmain_paginas.cpp) from page De to page Para: the leaving page
    // may refuse (false, nothing changes); then the new page is entered, the help strip
    // and the tool bar follow the page's row of the table. De only matters to the focus
    // of the grid. The one-argument form switches from the page in front.
    bool MudaPagina(TIdPagina De, TIdPagina Para, QObject *Sender = nullptr) override;
    bool MudaPagina(TIdPagina Para) override;
    // The tool bar, the menu items of the same commands, the print menu and the preview
    // buttons, from one row of the page table.
    void HabilitaBarra(bool Novo, bool Abrir, bool Salvar, bool Avancar, bool ImprimeMenu, bool Imprime,
                       bool Navegacao, bool ModoCubo);
    // A tool-bar or menu command: the wizard moves go to the handlers below, the others
    // to the page in front.
    void ExecutaAcao(TAcaoPagina Acao);
    // The main tool bar's buttons in the order of their images (ImagemAtiva: Conexao to
    // Imprimir), for ColocaImagensBarra.
    QList<QAbstractButton *> BotoesBarra() const
    {
        return {tb_Conexao, tbNovo, tbEditar, tbSalvar, tbEmail, TbIniciar, tbVoltar, bt_Wizard, tbAvancar, tbImprimir};
    }

    // The wizard moves (qvfmain_assistente.cpp).
    // "Avançar": the page's completion step decides whether the wizard goes on; the change
    // flags are held for the whole step.
    void tbAvancarClick(QObject *Sender = nullptr) override;
    // "Voltar": false when the step was refused (a question answered No, or the page
    // refused) and nothing changed.
    bool tbVoltarClick(QObject *Sender = nullptr);
    // Walks back without showing the pages, to the format library (or from it to the
    // login page).
    void VoltaPaginas(QObject *Sender = nullptr);
    // "Ir para o início".
    void TbIniciarClick(QObject *Sender = nullptr);
    // "Novo" and "Abrir" (a saved format for editing).
    void tbNovoClick(QObject *Sender = nullptr);
    void tbEditarClick(QObject *Sender = nullptr);
    // The "Wizard" button, and the menu item that stores the page in front as its target.
    void bt_WizardClick(QObject *Sender = nullptr);
    void pmWizardClick(QObject *Sender = nullptr);
    void FormActivate(QObject *Sender = nullptr);
    // Lays out the order, synthesis and ABC panels in the free height (the ones that exist).
    void PanelFundoResize(QObject *Sender = nullptr);
    // A hint for the status bar's second panel (unless the status bar's "tag" is set).
    void ShowHint(const QString &Hint);

    // Whether the system is of the Windows NT family, for the "CHECKNT" refusal of "Novo"
    // and "Abrir" (every platform this program runs on is; a test may say otherwise).
    void DefineFamiliaNT(bool Sim) { m_familiaNT = Sim; }
    // Opening a saved format is not available yet (the library page's own answer until
    // the saved analyses are installed): the edit move then asks for the format without
    // walking the wizard back first.
    void DefineLeituraProvisoria(bool Sim) override { m_leituraProvisoria = Sim; }

    // Login page (forwarded to it)
    void CarregueDadosConexao();
    void GraveDadosConexao();
    void MostreCamposBanco(bool Visivel);
    bool CamposBancoVisiveis() const;
    bool TrataSenha();
    void cb_BancoDadosChange();
    void bt_OkClick();
    void FoqueCampoLogin();
    void ed_SenhaUsuSisExit();
    // Passes the login page as if it had been confirmed (automatic login).
    void PulePrimeiraPagina();

    // The help menu: about box, support form and the help program (no error when missing).
    void bt_AboutClick();
    void Suporte1Click();
    void imAjudaClick();

    // Messages of the main form: its message title, and the no-dialog entries of the run tree.
    QString TituloMensagem() const { return m_tituloMensagem; }
    // The answer of a question (always yes in the server edition, which asks nobody).
    bool MensagemLocal(const QString &Mensagem, TTipoMensagem Tipo) override;

    // Brings the window back when a second start asks for it.
    void RestaureJanela();

    // Closing and preferences (qvfmain_fecha.cpp). Other parts of the workstation register
    // their clean-up steps in Fechamento.Passos.
    TFechamento Fechamento;
    bool FormCloseQuery();
    void MenuSairClick();
    void bt_SairClick();
    void MnCancelarConsultasClick();
    void MnDiferenciarClick();
    void ck_AtivaLogClick();
    void lb_AtivaLogClick();
    void mnConfiguracaoClick();
    void LePreferencias();

    // The schema prefix of the dictionary tables ("X." or empty): the configuration's.
    QString PrefixoSchema() const;

    // The session context of the running program: filled by the login, handed to the
    // statement builders, the cache, the query runner and the pages.
    TContextoSessao &Contexto() override { return m_contexto; }
    const TContextoSessao &Contexto() const { return m_contexto; }

    // The wizard's shared state (page flow, walk marker, the result page of "Wizard").
    TEstadoAssistente Assistente;
    TEstadoAssistente &EstadoAssistente() override { return Assistente; }
    // What the form's creation and its login give to forms built later (crash dialog
    // captions, the packer's progress window, the print options' paper).
    TComponentesPrincipais Componentes;
    // A new query starts ("Novo", a run from the library, a fresh analysis): NovaConsulta
    // is signalled, and every part resets what it keeps per query.
    void ComecaNovaConsulta() override;

    // The parts of the workstation's data module: the server side of the session and the
    // local tables of the metadata cache with the column work table.
    TDadosSessao &DadosSessao() const override;
    TTabelasCache &TabelasCache() const override;
    // The open analysis' result and change marks, as the analysis bound them (TemAnalise:
    // whether one did; the shell's own steps do without). The result is the shell's only
    // to close with the data module: null without an analysis.
    void LigueAnalise(TResultadoAnalise *Resultado, TAlteracoes *Alteracoes) override;
    TResultadoAnalise *ResultadoAberto() const { return m_resultado; }
    TAlteracoes &Alteracoes() const override;
    // The "Wizard" button's target (the wizard state's) and the tables' package mark (the
    // session's tables cache's: it picks the tables the query pages read) start over.
    void NovaAnalise() override;
    bool TemAnalise() const { return m_resultado && m_alteracoes; }

    // State read by other parts of the workstation.
    TSessaoBanco &Sessao() override { return *m_sessao; }
    TPluginCliente &Plugin() { return *m_plugin; }
    const TDadosConexao &DadosConexao() const { return m_dadosConexao; }
    QString ArquivoConfiguracao() const { return m_arquivoConfiguracao; }
    QString ArquivoConexao() const { return m_arquivoConexao; }
    QString PastaPrograma() const { return m_pastaPrograma; }
    QString PastaTemporaria() const { return m_pastaTemporaria; }
    QString PastaCache() const { return m_pastaCache; }
    QString PastaFormatos() const override { return m_pastaFormatos; }
    void DefinePastaFormatos(const QString &Pasta) { m_pastaFormatos = Pasta; }
    QString TituloProduto() const { return m_tituloProduto; }
    QString CaptionSemArquivo() const override { return m_captionSemArquivo; }
    bool LoginAutomatico() const { return m_loginAutomatico; }
    // The automatic login once more (the database was away at the last attempt), while
    // the login page is still the current one.
    void RepeteLoginAutomatico();
    bool PassagemAutomatica() const { return m_passagemAutomatica; }
    bool Fechando() const override { return m_fechando; }
    void DefineFechando(bool f) { m_fechando = f; }
    QWidget *Janela() override { return this; }
    void MostraNomeNoTitulo(const QString &Nome) override;
    bool ImpressaoPropria(TIdPagina Pagina, QObject *Sender, const QString &Impressora, int Copias) override;
    QMetaObject::Connection AoEncerramentoPedido(QObject *Contexto, std::function<void()> Faz) override;
    // The viewer edition's package (open dialog or first command-line argument).
    QString CaminhoPacote;
    QString QuebraLinha = QStringLiteral("\r\n");
    bool WTS = false;
    bool USABTM = true;
    bool CacheLocal = false;

    // --- What the workstation asks of the shell -------------------------------------
    // The components stay the shell's own; the rest of the workstation reaches them
    // through these named commands, state queries and signals.
    // A message in the status bar (a grid rule's explanation).
    void MostraMensagemStatus(const QString &Texto) override;
    // The cache's progress: the status bar's "Tag" and its second panel.
    void MostraEstadoCache(int Tag, const QString &Texto);
    // "Ver totais em tela  (Colunas Virtuais)" is ticked.
    bool TotaisColVirtual() const override;
    // "Permitir cancelamento de consultas" is ticked (true without that item).
    bool CancelamentoPermitido() const override;
    // What the print button offers on the page in front: 1 printing, 2 the print menu, 3
    // both (at least 1).
    int TipoImpressao() const override;
    // The cube report's layout asked by a print-menu item: 0 "Planilha", 2 "Gráfico", 1
    // "Ambos" or any other sender.
    int ModoImpressaoCubo(const QObject *Sender) const override;
    // The exit commands ("Sair" button and menu item) while a query runs.
    void HabilitaSaida(bool Sim) override;
    // The result can be saved and mailed (after a run).
    void HabilitaSalvarEEnviar() override;
    // The "Wizard" button of an analysis run with a jump target.
    void HabilitaWizard() override;
    // The server edition's "Ok" while its tasks run.
    void HabilitaOk(bool Sim);
    // The server edition's task gauge: shown at Percentual (0..100), hidden below 0.
    void MostraProgressoTarefas(int Percentual);
    // The server edition's task timer.
    void AtivaTimerTarefas(bool Ativo);
    // The run tree, where runs, tasks and messages are listed.
    QTreeWidget *ArvoreExecucao() const override { return TreeViewServer; }
    // The server edition's task pages (the extensions' PainelTarefas), null in the others.
    QWidget *PainelTarefas() const { return m_painelTarefas; }
    // The place of the cancel button of a running query in the server tool bar.
    QWidget *PainelCancelamento() const override { return paCancelaThread; }
    // The save and mail menus, which the export formats fill.
    QMenu *MenuExportacao(bool Email) const { return Email ? pm_EnviaEmail : pm_SalvaFormato; }
    // The shell's own items of the save menu ("Exportar para SAC", the wizard position):
    // they keep their own handlers.
    bool ItemProprioMenuSalvar(const QAction *Item) const;
    // Those items by their names ("pmWizard", "pmSAC"), for the export menus to keep.
    QHash<QString, QAction *> ItensPropriosMenuSalvar() const
    {
        return {{QStringLiteral("pmWizard"), pmWizard}, {QStringLiteral("pmSAC"), pmSAC}};
    }

signals:
    // A login succeeded (before the shell's own steps: the status bar, the run tree and the
    // server panel).
    void LoginConcluido();
    // A new query starts: each part resets what it keeps per query, in connection order
    // ("Novo" signals it after the permission checks, before page 2).
    void NovaConsulta();
    // The wizard walks back (VoltaPaginas: "Voltar" on the run page, "Início"): the open
    // analysis is no longer its file's, whose document no longer applies to the query
    // built next.
    void FormatoDeixado();
    // A saved format was chosen to be opened (to edit or to run, as Assistente.Situacao
    // says): Caminho is its file, Nome its name in the library.
    void FormatoPedido(const QString &Caminho, const QString &Nome);
    // The "Wizard" button's jump: 0 the grid, 1 its report, 2 the cube, 3 the cube's chart,
    // 4 the cube's report.
    void IrParaPagina(int Destino);
    // The server edition's login is done and its window stepped aside: the task runner
    // starts.
    void TarefasLiberadas();
    // The server edition's automatic login failed with nobody at the screen: Mensagem is
    // what the login would have shown (it went to the log instead of a box); SemBanco when
    // the database could not be reached, so that a later attempt may succeed.
    void LoginDesatendidoFalhou(const QString &Mensagem, bool SemBanco);
    // "Salvar..." or the save button on a page that does not handle them itself.
    void SalvarPedido();
    // The grid is left by its back step: the ABC chart is cleared and the search form's
    // rows freed; for a viewer package (Pacote) its list of sources is emptied too.
    void ResultadoDeixado(bool Pacote);
    // "Exportar para SAC" chosen in the save menu.
    void SACAcionado();
    // A cube item of the print menu chosen ("Planilha", "Gráfico", "Ambos").
    void ImpressaoCuboAcionada(QObject *Item);
    // "Ver totais em tela  (Colunas Virtuais)" ticked or cleared.
    void TotaisColVirtualAlterado(bool Marcado);
    // The server edition's task timer ran out.
    void TimerTarefasDisparou();
    // The system asked the program to end (SIGTERM, Ctrl+C): a query that runs for a task
    // is cancelled, so the run ends where it stands.
    void EncerramentoPedido();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *Obj, QEvent *Event) override;

private:
    friend class TPaginaSenha;

    // --- Components -----------------------------------------------------------------
    QStackedWidget *Fundo = nullptr; // holds pn_QVServer and PanelFundo, one in front
    QWidget *pn_QVServer = nullptr;   // the tasks panel (the extensions' PainelTarefas)
    QTreeWidget *TreeViewServer = nullptr; // the run tree
    QWidget *PanelFundo = nullptr;
    QWidget *PanelWizard = nullptr;
    QLabel *ImageWizard = nullptr;
    QStackedWidget *NotebookWizard = nullptr; // FichaTabelas ... TabABCWizard
    QPlainTextEdit *MemoABC = nullptr;
    QStackedWidget *PagPassos = nullptr;
    QLabel *LabelPagina = nullptr; // hidden: the number of the page in front
    QWidget *pn_VantroBI = nullptr;

    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPainel0 = nullptr, *StatusPainel1 = nullptr;

    QToolBar *CoolBarBrowse = nullptr;
    QWidget *ToolBar1 = nullptr;
    QToolButton *tb_Conexao = nullptr, *tbNovo = nullptr, *tbEditar = nullptr, *tbSalvar = nullptr,
                *tbEmail = nullptr, *TbIniciar = nullptr, *tbVoltar = nullptr, *bt_Wizard = nullptr,
                *tbAvancar = nullptr, *tbImprimir = nullptr;
    QToolBar *CoolBarServer = nullptr;
    QPushButton *bt_Ok = nullptr, *bt_Sair = nullptr, *bt_About = nullptr;
    QProgressBar *GaugeServer = nullptr;
    QWidget *paCancelaThread = nullptr;

    QMenuBar *mn_MainMenu = nullptr;
    QMenu *Arquivo1 = nullptr, *MenuPagina = nullptr, *Edit1 = nullptr, *mnPreferencias = nullptr, *Ajuda = nullptr;
    QAction *MenuNovo = nullptr, *MenuEditar = nullptr, *MenuSalvar = nullptr, *MenuSair = nullptr;
    QAction *MenuVoltar = nullptr, *MenuAvanca = nullptr, *MenuImprimir = nullptr, *MenuFechar = nullptr;
    QAction *CutItem = nullptr, *CopyItem = nullptr, *PasteItem = nullptr;
    QAction *MnTotaisColVirtual = nullptr, *MnDiferenciar = nullptr, *MnCancelarConsultas = nullptr,
            *mnConfiguracao = nullptr, *MnUsuarioBanco = nullptr;
    QAction *imAjuda = nullptr, *HelpAboutItem = nullptr, *Suporte1 = nullptr;
    QAction *mnListagem = nullptr, *mnPlanilha = nullptr, *mnGrafico = nullptr, *mnAmbos = nullptr, *pmWizard = nullptr;
    QMenu *mn_MenuImpressao = nullptr, *pm_SalvaFormato = nullptr, *pm_EnviaEmail = nullptr, *pm_Ordem = nullptr,
          *Opcoes = nullptr;
    QAction *pmSAC = nullptr, *mi_QuorviaServer = nullptr, *mi_Fechar = nullptr;
    QTimer *TimerServer = nullptr;
    QAction *ac_Busca = nullptr;
    QSystemTrayIcon *IconeBandeja = nullptr; // the server edition's, after the login

    void CriaComponentes();
    void CriaPaginas();
    void CriaMenus();
    void CriaBarras();
    void CriaAjudaAssistente();
    void DefineDicas();
    void ConectaEventosAssistente();
    bool FormKeyPress(QObject *Sender, QKeyEvent *Key);
    void AposLoginServidor();
    bool PerguntaAbandonaFormato();
    // The "CHECKNT" refusal of a new or edited format (the error shown): true when refused.
    bool RecusaForaDoNT();
    // The control that the page offers for the focus takes it, when it can.
    void FoqueControlePagina(TIdPagina Id);
    void ConectaEventosLogin();
    void ConectaEventosFechamento();
    void AplicaLayoutServidor();
    void AplicaLayoutCliente();
    void EscolheArquivos();
    void AposLoginPadrao();
    // The viewer edition's creation and start-up (qvfmain_visualizador.cpp); both end the
    // program (Fechando) when there is no package to show.
    void FormCreateVisualizador();
    void InicieQuorviaVisualizador();

    // The creation steps of the extensions, at the end of FormCreate.
    void ExecutaExtensoesFormCreate();

    TExtensoesForm m_extensoes;
    TdmLogoAppForm *m_modulo = nullptr;
    // The open analysis' (LigueAnalise); null without one.
    TResultadoAnalise *m_resultado = nullptr;
    TAlteracoes *m_alteracoes = nullptr;
    TPaginaSenha *m_paginaSenha = nullptr;
    TPagina *m_paginas[NumeroPaginas] = {};
    QWidget *m_painelTarefas = nullptr;

    TFlags m_flags;
    TContextoSessao m_contexto;
    std::unique_ptr<TMensageiro> m_mensageiro;  // the context's sink: boxes
    std::unique_ptr<TSessaoBanco> m_sessao;
    std::unique_ptr<TPluginCliente> m_plugin;
    TDadosConexao m_dadosConexao;
    QString m_arquivoConfiguracao, m_arquivoConexao;
    QString m_pastaPrograma, m_pastaTemporaria, m_pastaCache, m_pastaFormatos;
    QString m_tituloProduto, m_tituloMensagem, m_captionSemArquivo;
    bool m_loginAutomatico = false;
    bool m_passagemAutomatica = false;
    bool m_fechando = false;
    bool m_familiaNT = true;
    bool m_leituraProvisoria = false;
};

// The main form of the running program (null before it exists).
extern TfrmLogoAppForm *frmLogoAppForm;
