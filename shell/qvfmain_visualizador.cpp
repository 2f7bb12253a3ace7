// The viewer edition (Selvane): the main form without database, login, wizard,
// configuration dialog or task runner. Its creation asks for the package when the command
// line names none; its start-up opens the package and shows the result.
#include "shell/qvfmain.h"

#include "shell/qvfmain_inicio.h"
#include "core/qvfmensageiro.h"
#include "shell/qvfpaginasenha.h"
#include "core/qvucomponentes.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "platform/inifile.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/sinais.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

namespace {
void logInicio(const QString &t) { GravaLog(t, true, true); }
} // namespace

void TfrmLogoAppForm::FormCreateVisualizador()
{
    AjustaComponentesFormCreate(Componentes, false);
    logInicio(QStringLiteral("FormCreate - Inicio"));
    m_tituloProduto = QStringLiteral("OMBRIX Selvane");
    setWindowTitle(m_tituloProduto);
    m_paginaSenha->MostraPainelSenha(false);

    // Without a command line the package comes from the open dialog.
    if (ArgumentosPrograma().isEmpty()) {
        const QString escolhido = ombrix::askOpenFileName(this, QString(), ombrix::paths::programDir(),
                                                          QStringLiteral("OMBRIX Selvane (*.QVD)"));
        if (escolhido.isEmpty() || !EhPacoteVisualizador(escolhido)) {
            if (!escolhido.isEmpty())
                MostraMensagem(QStringLiteral("Não é um arquivo do OMBRIX Selvane"), windowTitle(), TTipoMensagem::Erro);
            m_fechando = true;
            return;
        }
        CaminhoPacote = escolhido;
    }

    AplicaLayoutCliente();
    EscolheArquivos();
    logInicio(QStringLiteral("Nome do arquivo de configuracao: ") + m_arquivoConfiguracao);
    logInicio(QStringLiteral("Nome do arquivo de conexao: ") + m_arquivoConexao);

    logInicio(QStringLiteral("FormCreate - Carrega as configurações iniciais"));
    LePreferencias();

    logInicio(QStringLiteral("FormCreate - Preparando a interface do OMBRIX BI"));
    Arquivo1->menuAction()->setVisible(false);
    mnConfiguracao->setVisible(false);
    pmSAC->setVisible(false);
    pmSAC->setProperty("tag", 0);
    QCoreApplication::processEvents();

    m_paginaSenha->MostraArquivoLog(QDir::toNativeSeparators(::PastaTemporaria()));
    ExecutaExtensoesFormCreate();
    logInicio(QStringLiteral("FormCreate - Fim"));
}

void TfrmLogoAppForm::InicieQuorviaVisualizador()
{
    const ombrix::IniFile ini(m_arquivoConfiguracao);
    logInicio(QStringLiteral("InicieQuorvia - Inicio"));
    CacheLocal = ini.ReadBool(QStringLiteral("GERAL"), QStringLiteral("CACHE_LOCAL"), false);
    logInicio(CacheLocal ? QStringLiteral("InicieQuorvia - CACHE_LOCAL ativado")
                         : QStringLiteral("InicieQuorvia - CACHE_LOCAL desativado"));
    QCoreApplication::processEvents();
    logInicio(QStringLiteral("InicieQuorvia - pn_QVServer.SendToBack "));
    Fundo->setCurrentWidget(PanelFundo);

    logInicio(QStringLiteral("InicieQuorvia - Inicializando variaveis"));
    m_loginAutomatico = false;
    m_captionSemArquivo = windowTitle();
    AjusteFormatosRegionais();
    m_pastaTemporaria = ::PastaTemporaria();
    m_pastaPrograma = ombrix::paths::programDir();
    for (QToolButton *b : {TbIniciar, tbNovo, tbEditar})
        b->hide();
    tbVoltar->setEnabled(false);
    for (QAction *a : {MnCancelarConsultas, MnTotaisColVirtual, MnDiferenciar, MenuVoltar})
        a->setEnabled(false);
    HabilitaBarra(false, false, false, true, false, false, false, false);
    imAjuda->setVisible(false);
    logInicio(QStringLiteral("InicieQuorvia - Variaveis inicializadas"));

    logInicio(QStringLiteral("InicieQuorvia - Tratando parametros de execucao"));
    // A package named on the command line is not tested for its extension: the reader
    // refuses what is no package.
    if (const QStringList argumentos = ArgumentosPrograma(); !argumentos.isEmpty())
        CaminhoPacote = argumentos.first();
    // The cache lives in the per-user cache folder on this platform.
    m_pastaCache = ombrix::paths::cacheDir() + QStringLiteral("CACHE");
    logInicio(QStringLiteral("InicieQuorvia - Definindo diretorio cache: ") + m_pastaCache);

    logInicio(QStringLiteral("InicieQuorvia - Inicializando variaveis e criando lista"));
    m_tituloMensagem = windowTitle();
    logInicio(QStringLiteral("InicieQuorvia - Criando listas"));
    logInicio(QStringLiteral("InicieQuorvia - Criando ComboBox de Contadores(Síntese)"));
    MudaPagina(TIdPagina::pgSenha);

    logInicio(QStringLiteral("InicieQuorvia - Execute LeFormato"));
    QString erro = QStringLiteral("Não foi possível abrir o arquivo \"") + CaminhoPacote + QStringLiteral("\".");
    if (!m_extensoes.AbridorPacote ||
        !m_extensoes.AbridorPacote(*this, CaminhoPacote, QFileInfo(CaminhoPacote).completeBaseName(), &erro)) {
        // Stopped by the system's end signal: the program ends without a box to answer.
        if (!erro.isEmpty() && !ombrix::EncerramentoPorSinalPedido())
            MensagemLocal(erro, TTipoMensagem::Erro);
        logInicio(QStringLiteral("InicieQuorvia - Erro"));
        m_fechando = true;
        return;
    }
    // The opener leaves the result grid in front, with the analysis's virtual columns and
    // the company name the package carried.
    logInicio(QStringLiteral("InicieQuorvia - Execute MudePagina"));
    logInicio(QStringLiteral("InicieQuorvia - Execute TrataComboFontes"));
    logInicio(QStringLiteral("InicieQuorvia - Execute TrateColunasVirtuais"));
    logInicio(QStringLiteral("InicieQuorvia - Fim"));
}
