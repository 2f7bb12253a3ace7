#pragma once
// The workstation's main window. One class for the whole workstation; its methods live
// in the folder of the subsystem that owns them (qvfmain.cpp start-up, qvfmain_ui.cpp
// component tree, qvfmain_login.cpp login page, later qvfmain_*.cpp of other folders).
// Every component carries its name as objectName.
#include "core/qvfmain_fecha.h"
#include "core/qvuautenticacaodb.h"
#include "core/qvucontexto.h"
#include "core/qvusessao.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;

class TfrmLogoAppForm : public QMainWindow
{
    Q_OBJECT
public:
    // Wizard pages, in the order of PagPassos.
    enum Pagina {
        pgSenha = 0, pgNovaOuExistente, pgExistente, pgNova, pgEscolheCampos, pgFiltros, pgOrder, pgGroup,
        pgGrid, pgMontaReport, pgPreview, pgReport, pgDecisor, pgAbreFormato, pgExecutaFormato, pgABC
    };

    explicit TfrmLogoAppForm(QWidget *parent = nullptr);
    ~TfrmLogoAppForm() override;

    // Start-up (the constructor runs FormCreate).
    void FormCreate();
    void InicieQuorvia();
    void FichaSenhaResize();
    static void AjusteFormatosRegionais();

    // Login page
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

    // Messages of the main form: its message title, and the no-dialog entries of the run tree.
    QString TituloMensagem() const { return m_tituloMensagem; }
    void MensagemLocal(const QString &Mensagem, TTipoMensagem Tipo);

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

    // Seams filled by the wizard: page change and the advance step. The defaults show the
    // page and, on the login page, run TrataSenha.
    std::function<void(int Pagina)> MudaPagina;
    std::function<void()> tbAvancarClick;
    // The schema prefix of the dictionary tables ("X." or empty).
    std::function<QString()> PrefixoSchema;
    // Steps that other parts of the workstation add to the main form's creation (their
    // components, such as the archive packer, the cube or the task editor's check-box
    // menu). They run in registration order at the end of FormCreate.
    static void RegistraExtensaoFormCreate(std::function<void(TfrmLogoAppForm &)> Extensao);

    // Called after a successful login (default: status bar, run tree and server panel).
    std::function<void()> AposLogin;

    // The session context of the running program: filled by the login, handed to the
    // statement builders, the cache, the query runner and the pages.
    TContextoSessao &Contexto() { return m_contexto; }
    const TContextoSessao &Contexto() const { return m_contexto; }

    // State read by other parts of the workstation.
    TSessaoBanco &Sessao() { return *m_sessao; }
    TPluginCliente &Plugin() { return *m_plugin; }
    const TDadosConexao &DadosConexao() const { return m_dadosConexao; }
    QString ArquivoConfiguracao() const { return m_arquivoConfiguracao; }
    QString ArquivoConexao() const { return m_arquivoConexao; }
    QString PastaPrograma() const { return m_pastaPrograma; }
    QString PastaTemporaria() const { return m_pastaTemporaria; }
    QString PastaCache() const { return m_pastaCache; }
    QString PastaFormatos() const { return m_pastaFormatos; }
    void DefinePastaFormatos(const QString &Pasta) { m_pastaFormatos = Pasta; }
    QString TituloProduto() const { return m_tituloProduto; }
    QString CaptionSemArquivo() const { return m_captionSemArquivo; }
    bool LoginAutomatico() const { return m_loginAutomatico; }
    bool PassagemAutomatica() const { return m_passagemAutomatica; }
    bool Fechando() const { return m_fechando; }
    void DefineFechando(bool f) { m_fechando = f; }
    QStringList ListaArquivosExtraidos;
    QString QuebraLinha = QStringLiteral("\r\n");
    bool WTS = false;
    bool USABTM = true;
    bool CacheLocal = false;

    // --- Components -----------------------------------------------------------------
    QStackedWidget *Fundo = nullptr; // holds pn_QVServer and PanelFundo, one in front
    QWidget *pn_QVServer = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableView *gd_TarefasAgendadas = nullptr;
    QTreeWidget *TreeViewServer = nullptr;
    QWidget *PanelFundo = nullptr;
    QWidget *PanelWizard = nullptr;
    QLabel *ImageWizard = nullptr;
    QStackedWidget *NotebookWizard = nullptr;
    QStackedWidget *PagPassos = nullptr;
    QWidget *FichaSenha = nullptr, *FichaNovaOuExistente = nullptr, *FichaExistente = nullptr, *FichaNova = nullptr,
            *FichaEscolheCampos = nullptr, *FichaFiltros = nullptr, *FichaOrder = nullptr, *FichaGroup = nullptr,
            *FichaGrid = nullptr, *FichaMontaReport = nullptr, *FichaPreview = nullptr, *FichaReport = nullptr,
            *FichaDecisor = nullptr, *FichaAbreFormato = nullptr, *FichaExecutaFormato = nullptr, *FichaABC = nullptr;
    QWidget *pn_VantroBI = nullptr;
    QTabWidget *PageArvore = nullptr;
    QPlainTextEdit *MemoABC = nullptr;

    // Login page
    QFrame *pn_Senha = nullptr;
    QLabel *im_SenhaQS = nullptr, *im_SenhaQV = nullptr;
    QLabel *lb_NomeUsuSis = nullptr, *lb_SenhaUsuSis = nullptr;
    QLineEdit *ed_NomeUsuSis = nullptr, *ed_SenhaUsuSis = nullptr;
    QLabel *lb_BancoDados = nullptr, *lb_Endereco = nullptr, *lb_NomeUsuDB = nullptr, *lb_SenhaUsuDB = nullptr;
    QComboBox *cb_BancoDados = nullptr;
    QLineEdit *ed_Endereco = nullptr, *ed_NomeUsuDB = nullptr, *ed_SenhaUsuDB = nullptr;
    QLabel *lb_AutenticaBD = nullptr, *lb_AutenticaBD2 = nullptr;
    QCheckBox *ck_AtivaLog = nullptr;
    QLabel *lb_AtivaLog = nullptr;
    QCheckBox *ck_Regra = nullptr;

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
    QMenu *mn_MenuImpressao = nullptr, *pm_SalvaFormato = nullptr, *pm_EnviaEmail = nullptr, *pm_Ordem = nullptr,
          *Opcoes = nullptr;
    QAction *pmSAC = nullptr, *mi_QuorviaServer = nullptr, *mi_Fechar = nullptr;
    QTimer *TimerServer = nullptr;
    QAction *ac_Busca = nullptr;

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CriaComponentes();
    void CriaPaginaSenha();
    void CriaMenus();
    void CriaBarras();
    void ConectaEventosLogin();
    void ConectaEventosFechamento();
    void AplicaLayoutServidor();
    void AplicaLayoutCliente();
    void EscolheArquivos();
    void MudaPaginaPadrao(int Pagina);
    void AposLoginPadrao();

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
    bool m_erroChaveMostrado = false;
};

// The main form of the running program (null before it exists).
extern TfrmLogoAppForm *frmLogoAppForm;
