// The main form: creation and the start-up routine.
#include "shell/qvfmain.h"

#include "core/qvdmain.h"
#include "shell/qvfmain_inicio.h"
#include "core/qvfmensageiro.h"
#include "shell/qvfpaginasenha.h"
#include "core/qvucomponentes.h"
#include "core/qvuconfig.h"
#include "core/qvufnger_cripto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/erro.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

// Set by the constructor and cleared by the destructor only while it still points at that form, so
// destroying an older form never wipes the pointer of a newer one.
TfrmLogoAppForm *frmLogoAppForm = nullptr;

namespace {
void logInicio(const QString &t) { GravaLog(t, true, true); }
} // namespace

// Called last in FormCreate, so each creation hook sees the finished layout, the chosen files and
// the filled login fields.
void TfrmLogoAppForm::ExecutaExtensoesFormCreate()
{
    // Hooks run in list order, and an empty std::function entry is skipped instead of being
    // called.
    for (const auto &extensao : std::as_const(m_extensoes.Criacao))
        if (extensao)
            extensao(*this);
}

// Hands the extensions' argument list to the free function of the same name, which picks between
// it and the command line.
QStringList TfrmLogoAppForm::ArgumentosPrograma() const { return ::ArgumentosPrograma(m_extensoes.Argumentos); }

TfrmLogoAppForm::TfrmLogoAppForm(QWidget *parent, TdmLogoAppForm *Modulo, TExtensoesForm Extensoes)
    : QMainWindow(parent), m_extensoes(std::move(Extensoes)), m_modulo(Modulo), m_mensageiro(std::make_unique<TMensageiroCaixa>()), m_sessao(std::make_unique<TSessaoBanco>()),
      m_plugin(std::make_unique<TPluginCliente>())
{
    setObjectName(QStringLiteral("frmLogoAppForm"));
    // Published before the components are built, so code run during creation can already reach the
    // form through the global.
    frmLogoAppForm = this;
    // The context is filled (edition, the form's own flags, the message-box sink) before the
    // session receives it in DefineContexto.
    m_contexto.Edicao = EdicaoAtual();
    m_contexto.Flags = &m_flags;
    m_contexto.Mensagens = m_mensageiro.get();
    m_sessao->DefineContexto(m_contexto);
    // A module of the form's own goes after the pages that show its datasets: it becomes
    // the form's last child once they exist.
    const bool proprio = !m_modulo;
    // A module passed in is never reparented, so its owner keeps it; only a module made here
    // becomes the form's child.
    if (proprio)
        m_modulo = new TdmLogoAppForm;
    // The components must exist before the event connections and FormCreate, which read and wire
    // them.
    CriaComponentes();
    ConectaEventosLogin();
    ConectaEventosAssistente();
    ConectaEventosFechamento();
    FormCreate();
    if (proprio)
        m_modulo->setParent(this);
}

// m_modulo is never null once the constructor has run, so both accessors simply forward to the
// module's parts.
TDadosSessao &TfrmLogoAppForm::DadosSessao() const { return m_modulo->Sessao; }
TTabelasCache &TfrmLogoAppForm::TabelasCache() const { return m_modulo->Cache; }

// Passing nulls unbinds the analysis; TemAnalise needs both pointers set.
void TfrmLogoAppForm::LigueAnalise(TResultadoAnalise *Resultado, TAlteracoes *Alteracoes)
{
    m_resultado = Resultado;
    m_alteracoes = Alteracoes;
}

TAlteracoes &TfrmLogoAppForm::Alteracoes() const
{
    // Without a bound analysis this throws instead of returning a null reference.
    if (!m_alteracoes)
        throw ombrix::Erro(QStringLiteral("Nenhuma análise aberta."));
    return *m_alteracoes;
}

void TfrmLogoAppForm::NovaAnalise()
{
    Assistente.WIZARD.clear();
    TabelasCache().PacoteVisualizador = false;
}

TfrmLogoAppForm::~TfrmLogoAppForm()
{
    // The plugin is freed first, while the form and its session still exist.
    m_plugin->Libera();
    if (frmLogoAppForm == this)
        frmLogoAppForm = nullptr;
}

QString TfrmLogoAppForm::PrefixoSchema() const { return puConfiguracoes.Schema; }

void TfrmLogoAppForm::EscolheArquivos()
{
    // Resets to the default configuration file first, so the per-user search below starts from the
    // default name each time.
    DefineArquivoConfiguracao(QString());
    const QString ini = ::ArquivoConfiguracao();
    m_arquivoConfiguracao = ini;
    m_arquivoConexao = TAutenticacaoDB::NomeArquivoConexao();
    if (EhCliente() || EhVisualizador()) {
        // Per-user files of the client and viewer editions, when they exist.
        const QString usuario = ObtemUsuarioWindows();
        const QString iniUsuario = NomeArquivoPorUsuario(QFileInfo(ini).fileName(), usuario);
        // The program folder is tried before the configuration folder; the first per-user file
        // found becomes the active configuration and the search stops.
        for (const QString &pasta : {ombrix::paths::programDir(), ombrix::paths::configDir()})
            if (QFileInfo::exists(pasta + iniUsuario)) {
                m_arquivoConfiguracao = pasta + iniUsuario;
                DefineArquivoConfiguracao(m_arquivoConfiguracao);
                break;
            }
        const QString chaveUsuario = NomeArquivoPorUsuario(TAutenticacaoDB::NomeBaseArquivo(), usuario);
        const QString caminho = TAutenticacaoDB::NomeArquivoConexao(chaveUsuario);
        // The connection file is replaced only when a per-user one exists; otherwise the default
        // name from above stays.
        if (QFileInfo::exists(caminho))
            m_arquivoConexao = caminho;
    }
}

void TfrmLogoAppForm::FormCreate()
{
    // The viewer edition has its own creation path and skips every step below.
    if (EhVisualizador()) {
        FormCreateVisualizador();
        return;
    }
    AjustaComponentesFormCreate(Componentes, EhServidor());
    logInicio(QStringLiteral("FormCreate - Inicio"));
    m_tituloProduto = QStringLiteral("OMBRIX Lumera");
    setWindowTitle(m_tituloProduto);
    FichaSenhaResize();

    // The files must be chosen before InicieQuorvia, which opens m_arquivoConfiguracao.
    EscolheArquivos();
    logInicio(QStringLiteral("Nome do arquivo de configuracao: ") + m_arquivoConfiguracao);
    logInicio(QStringLiteral("Nome do arquivo de conexao: ") + m_arquivoConexao);

    if (EhServidor())
        AplicaLayoutServidor();
    else
        AplicaLayoutCliente();

    logInicio(QStringLiteral("FormCreate - Interface concluida"));
    logInicio(QStringLiteral("FormCreate - Execute InicieQuorvia "));
    InicieQuorvia();
    // Runs after InicieQuorvia, because CarregueDadosConexao there loads the connection data this
    // change reads.
    cb_BancoDadosChange();
    // m_pastaTemporaria is only known once InicieQuorvia has run.
    m_paginaSenha->MostraArquivoLog(QDir::toNativeSeparators(m_pastaTemporaria));
    ExecutaExtensoesFormCreate();
    logInicio(QStringLiteral("FormCreate - Fim"));
}

void TfrmLogoAppForm::AplicaLayoutServidor()
{
    setWindowTitle(QStringLiteral("OMBRIX Dravik"));
    CoolBarBrowse->hide();
    CoolBarServer->show();
    for (QMenu *m : {Arquivo1, MenuPagina, Edit1})
        m->menuAction()->setVisible(false);
    pmSAC->setVisible(false);
    // The minimise, maximise and close buttons are removed and the title bar kept; the window then
    // stays at 370 by 445.
    setWindowFlags((windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)) |
                   Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(370, 445);
}

void TfrmLogoAppForm::AplicaLayoutCliente()
{
    CoolBarServer->hide();
    CoolBarBrowse->show();
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmLogoAppForm::AjusteFormatosRegionais()
{
    // Date separator "/", decimal ",", thousands ".", short date "dd/mm/yyyy".
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

bool TfrmLogoAppForm::MensagemLocal(const QString &Mensagem, TTipoMensagem Tipo)
{
    // Until InicieQuorvia sets m_tituloMensagem, messages take the window title in force at that
    // moment.
    return MostraMensagem(Mensagem, m_tituloMensagem.isEmpty() ? windowTitle() : m_tituloMensagem, Tipo, TreeViewServer, false);
}

void TfrmLogoAppForm::RestaureJanela()
{
    logInicio(QStringLiteral("RestaureJanela - Janela trazida para frente a pedido de outra execucao"));
    // A minimised window is restored, a hidden one shown; either way it is then raised and given
    // focus.
    if (isMinimized())
        showNormal();
    else if (!isVisible())
        show();
    raise();
    activateWindow();
}

void TfrmLogoAppForm::InicieQuorvia()
{
    if (EhVisualizador()) {
        InicieQuorviaVisualizador();
        return;
    }
    ombrix::IniFile ini(m_arquivoConfiguracao);
    const QString geral = QStringLiteral("GERAL");

    logInicio(QStringLiteral("InicieQuorvia - Inicio"));
    // Every setting read here comes from the GERAL section of the one configuration file chosen by
    // EscolheArquivos.
    CacheLocal = ini.ReadBool(geral, QStringLiteral("CACHE_LOCAL"), false);
    logInicio(CacheLocal ? QStringLiteral("InicieQuorvia - CACHE_LOCAL ativado")
                         : QStringLiteral("InicieQuorvia - CACHE_LOCAL desativado"));
    QCoreApplication::processEvents();

    // Customer plug-in
    switch (m_plugin->Carrega()) {
    case TPluginCliente::Estado::Pronto:
        logInicio(QStringLiteral("InicieQuorvia - QVCustom.dll carregada na memoria"));
        break;
    case TPluginCliente::Estado::SemFuncao:
        logInicio(QStringLiteral("InicieQuorvia - QVCustom.dll carregada na memoria"));
        MensagemLocal(QStringLiteral("Função GetUsuario não encontrado na biblioteca QVCustom.dll!"), TTipoMensagem::Informacao);
        break;
    default:
        break;
    }
    // The session receives the plugin whatever state the load ended in.
    m_sessao->DefinePlugin(m_plugin.get());

    logInicio(QStringLiteral("InicieQuorvia - pn_QVServer.SendToBack "));
    Fundo->setCurrentWidget(PanelFundo);

    logInicio(QStringLiteral("InicieQuorvia - Inicializando variaveis"));
    m_fechando = false;
    m_loginAutomatico = false;
    m_captionSemArquivo = windowTitle();

    AjusteFormatosRegionais();

    // The tool bar follows the page in front (MudaPagina below); the preferences wait
    // for the login.
    for (QAction *a : {MnCancelarConsultas, MnTotaisColVirtual, MnDiferenciar})
        a->setEnabled(false);

    m_pastaTemporaria = ::PastaTemporaria();
    imAjuda->setVisible(EhCliente());
    logInicio(QStringLiteral("InicieQuorvia - Variaveis inicializadas"));

    logInicio(QStringLiteral("InicieQuorvia - Tratando parametros de execucao"));
    m_pastaFormatos.clear();
    const TParametrosInicio par = TrataParametros(ArgumentosPrograma(), EhServidor());
    // Each invalid parameter is shown as its own error box, and start-up goes on.
    for (const QString &m : par.Invalidos)
        MensagemLocal(m, TTipoMensagem::Erro);
    if (EhServidor())
        m_contexto.Flags->EXIT = par.Exit;
    m_pastaFormatos = par.PastaFormatos;
    QCoreApplication::processEvents();

    // The metadata cache lives in the per-user cache folder on this platform.
    m_pastaCache = ombrix::paths::cacheDir() + QStringLiteral("CACHE");
    if (EhCliente())
        logInicio(QStringLiteral("InicieQuorvia - Definindo diretorio cache: ") + m_pastaCache);
    // A default formats folder is set only in the client edition and only when the parameters gave
    // none. For example, a program folder whose "Consultas" is missing or read-only gives
    // dataDir() + "Consultas".
    if (EhCliente() && m_pastaFormatos.isEmpty()) {
        // "Consultas" beside the program when it is there and writable (a system-wide
        // install is not), else in the per-user data folder.
        const QFileInfo consultas(ombrix::paths::programDir() + QStringLiteral("Consultas"));
        m_pastaFormatos = (consultas.isDir() && consultas.isWritable() ? ombrix::paths::programDir()
                                                                       : ombrix::paths::dataDir()) +
                          QStringLiteral("Consultas");
        logInicio(QStringLiteral("InicieQuorvia - Definindo diretorio consultas padrao: ") + m_pastaFormatos);
    }
    m_pastaPrograma = ombrix::paths::programDir();

    logInicio(QStringLiteral("InicieQuorvia - Inicializando variaveis e criando lista"));
    // Fixed now, after the layout has set the window title ("OMBRIX Dravik" in the server
    // edition).
    m_tituloMensagem = windowTitle();
    logInicio(QStringLiteral("InicieQuorvia - Execute MudaPagina"));
    // The login page comes to the front before its fields are filled below.
    MudaPagina(TIdPagina::pgSenha);
    logInicio(QStringLiteral("InicieQuorvia - Criando listas"));

    // Remembered login
    WTS = ini.ReadBool(geral, QStringLiteral("WTS"), false);
    USABTM = ini.ReadBool(geral, QStringLiteral("USABTM"), true);
    TLoginLembrado lembrado;
    lembrado.UserName = ini.ReadString(geral, QStringLiteral("USER NAME"));
    if (EhServidor()) {
        // Remembered passwords and automatic login exist only in the server edition.
        lembrado.LembrarSenha = ini.ReadBool(geral, QStringLiteral("LEMBRAR_SENHA"), false);
        lembrado.LogarAutomaticamente = ini.ReadBool(geral, QStringLiteral("LOGAR_AUTOMATICAMENTE"), false);
        if (lembrado.LembrarSenha) {
            try {
                lembrado.Password = Descriptograr(ini.ReadString(geral, QStringLiteral("PASSWORD")));
            } catch (const ECriptografia &) {
                // A stored password that fails to decrypt becomes empty instead of stopping
                // start-up.
                lembrado.Password.clear();
            }
        }
    }
    const TCamposLoginInicio campos = CamposLoginIniciais(par, lembrado, EhServidor());
    m_paginaSenha->PreencheLogin(campos.UsuarioSistema, campos.SenhaSistema);

    CarregueDadosConexao();
    // The server edition passes the login page when so configured; the client edition
    // when start-up found both the system user and the database user filled.
    m_loginAutomatico = EhServidor() ? campos.LoginAutomatico : m_paginaSenha->LoginPreenchido();
    logInicio(QStringLiteral("InicieQuorvia - Fim"));
}
