/*
 * Deletes this process's report spool files and runs the main form's close. TFechamento asks for
 * confirmation, then runs the form's clean-up callbacks in a fixed order, with its own steps
 * (saving the settings, deleting temporary files) between them. The form's glue fills
 * TEstadoFechamento from its widgets and session, moves the open result's extracted files into the
 * closing list, and turns the close event into FormCloseQuery's answer. m_tentativa stays set when
 * a step throws, so the next close becomes a forced attempt.
 */
#include "shell/qvfmain_fecha.h"

#include "core/qvfcfini.h"
#include "shell/qvfmain.h"
#include "shell/qvfpaginasenha.h"
#include "core/qvuresultado.h"
#include "core/qvuconfig.h"
#include "core/qvufnger_cripto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "platform/inifile.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <utility>

namespace {

const QString CRLF = QStringLiteral("\r\n");

void logFecha(const QString &texto, bool forcado = true) { GravaLog(texto, true, forcado); }

} // namespace

// ---------------------------------------------------------------------------------------
// Spool files

QString PastaSpoolRelatorios()
{
    const QString temp = DiretorioTemporario();
    if (temp.isEmpty())
        return {};
    // With temporary folder T and process id 4321 the result is IncluiBarra(T) + "spool_4321/"; an
    // empty T gives an empty string, which ApagaArquivosSpool treats as nothing to delete.
    return IncluiBarra(temp) + QStringLiteral("spool_") + QString::number(QCoreApplication::applicationPid()) +
           QLatin1Char('/');
}

int ApagaArquivosSpool(const QString &Pasta)
{
    // QDir on an empty path means the current directory, so returning here keeps its files
    // untouched.
    if (Pasta.isEmpty())
        return 0;
    QDir d(Pasta);
    if (!d.exists())
        return 0;
    int apagados = 0;
    // Name filters of QDir compare without regard to case unless told otherwise.
    const QStringList arquivos =
        d.entryList({QStringLiteral("QRP*.TMP")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &arq : arquivos) {
        const QString caminho = d.filePath(arq);
        // Owner write permission is added first so read-only files can be removed too; only files
        // actually removed are counted.
        QFile::setPermissions(caminho, QFile::permissions(caminho) | QFile::WriteOwner);
        if (QFile::remove(caminho))
            ++apagados;
    }
    // rmdir fails on a folder that still holds anything (other names, files that resisted
    // removal), which keeps such a folder in place.
    d.rmdir(d.absolutePath()); // only when empty
    return apagados;
}

// ---------------------------------------------------------------------------------------
// Closing

QString TextoAbandonaFormato()
{
    return QStringLiteral("Deseja voltar a consulta e ABANDONAR as alterações feitas no formato?\r\n"
                          "As mudanças feitas nesta consulta serão perdidas.");
}

void TFechamento::passo(TPassoFechamento p)
{
    const auto it = Passos.find(p);
    // A step absent from the map, or holding an empty function, is skipped silently.
    if (it != Passos.end() && it->second)
        it->second();
}

bool TFechamento::FormCloseQuery(const TEstadoFechamento &e)
{
    logFecha(QStringLiteral("Fechamento - Pedindo confirmação de fechamento"));
    bool podeFechar = false;
    const QString titulo = e.TituloMensagem;
    try {
        // No question when the window is hidden, when a forced second attempt follows a failed
        // clean-up, or when the command line asked to exit.
        const bool semPergunta = e.JanelaOculta || m_tentativa || e.Sair;
        bool segue = true;
        if (!semPergunta) {
            const QString pergunta = EhServidor() ? QStringLiteral("Confirma sair do OMBRIX Dravik?")
                                                  : QStringLiteral("Confirma sair do ") + e.Caption + QStringLiteral("?");
            segue = MostraMensagem(pergunta, titulo, TTipoMensagem::SimNao);
            // Changes of the open analysis are given up only when the user says so; the
            // viewer saves nothing, so it has nothing to give up.
            if (segue && e.FormatoAlterado && !EhVisualizador())
                segue = MostraMensagem(TextoAbandonaFormato(), titulo, TTipoMensagem::SimNao);
        }
        if (segue) {
            // Runs before the forced-close question too, so the cube timer stops on either path
            // once the user agreed.
            passo(TPassoFechamento::DesativaTimerCubo);
            if (DefineFechando)
                DefineFechando(true);
            // Still true here only when the previous limpeza threw before its reset; yes closes
            // without running the clean-up again, no clears the flag so the next close starts from
            // the question.
            if (m_tentativa) {
                // Forced attempt: the first one stopped halfway.
                if (MostraMensagem(QStringLiteral("Ocorreu um erro na primeira tentativa de fechamento.") + CRLF +
                                       QStringLiteral("Deseja que o OMBRIX BI force o fechamento?"),
                                   titulo, TTipoMensagem::SimNao)) {
                    podeFechar = true;
                } else {
                    m_tentativa = false;
                    if (DefineFechando)
                        DefineFechando(false);
                }
            } else {
                // Set around limpeza: an exception skips the reset below and leaves it true for
                // the next attempt.
                m_tentativa = true;
                limpeza(e);
                podeFechar = true;
                m_tentativa = false;
            }
        }
    } catch (const std::exception &x) {
        // The clean-up stopped: the window stays open, the flag stays set.
        const QString msg = QString::fromUtf8(x.what());
        logFecha(QStringLiteral("Fechamento - Erro: ") + msg);
        if (DefineFechando)
            DefineFechando(false);
        MostraMensagem(msg, titulo, TTipoMensagem::Erro);
        podeFechar = false;
    } catch (...) {
        logFecha(QStringLiteral("Fechamento - Erro desconhecido"));
        if (DefineFechando)
            DefineFechando(false);
        MostraMensagem(QStringLiteral("Erro desconhecido ao fechar."), titulo, TTipoMensagem::Erro);
        podeFechar = false;
    }
    logFecha(QStringLiteral("Fechamento - Fim"));
    return podeFechar;
}

void TFechamento::limpeza(const TEstadoFechamento &e)
{
    // The steps run in the order of TPassoFechamento, with the settings saved before FechaTabelas
    // and the files deleted only after the tables are closed.
    passo(TPassoFechamento::FechaResultado);
    logFecha(QStringLiteral("Fechamento - Execute CanceleGrafico"), false);
    passo(TPassoFechamento::CanceleGrafico);
    logFecha(QStringLiteral("Fechamento - Cancelando Impressão pendente"));
    passo(TPassoFechamento::CancelaImpressao);
    logFecha(QStringLiteral("Fechamento - Destruindo os componentes"));
    passo(TPassoFechamento::DestroiComponentes);
    logFecha(QStringLiteral("Fechamento - Destruindo as biblioteca - FreeLibrary"));
    passo(TPassoFechamento::LiberaBiblioteca);
    logFecha(QStringLiteral("Fechamento - qr_SQLGrid.DisableControls"));
    passo(TPassoFechamento::DesligaControles);
    logFecha(QStringLiteral("Fechamento - Limpa report"));
    passo(TPassoFechamento::LimpaReport);
    logFecha(QStringLiteral("Fechamento - ListaQRRich.Free"));
    passo(TPassoFechamento::LiberaListaQRRich);

    // Closing from the login page or while disconnected leaves the configuration file as it was.
    if (e.Conectado && !e.PaginaLogin)
        salvaConfiguracoes(e);

    logFecha(QStringLiteral("Fechamento - Preparando tabelas temporárias para exclusão"));
    passo(TPassoFechamento::FechaTabelas);

    logFecha(QStringLiteral("Fechamento - Deletando arquivos temporários"));
    // A default-constructed PastaSpool is null and falls back to this process's folder; an
    // assigned empty string is not null, so it is kept and nothing is deleted.
    ApagaArquivosSpool(PastaSpool.isNull() ? PastaSpoolRelatorios() : PastaSpool);
    ApagaArquivosExtraidos(ArquivosExtraidos);

    passo(TPassoFechamento::RemoveIcone);

    logFecha(QStringLiteral("Fechamento - Execute LimpePropriedadesColuna"));
    passo(TPassoFechamento::LimpePropriedadesColuna);
    logFecha(QStringLiteral("Fechamento - ListaPropColuna.Free"));
    passo(TPassoFechamento::LiberaListaPropColuna);
    passo(TPassoFechamento::LiberaListasBusca);
}

void TFechamento::salvaConfiguracoes(const TEstadoFechamento &e)
{
    logFecha(QStringLiteral("Fechamento - Salvando INIs"));
    logFecha(QStringLiteral("Nome do arquivo de configuracao: ") + ArquivoIni);
    try {
        ombrix::IniFile ini(ArquivoIni);
        GravaPreferenciasUsuario(ini, e.Usuario, e.Preferencias);
        ini.WriteString(QString::fromLatin1(SecaoGeral), QString::fromLatin1(ChaveUserName), e.Usuario);
        if (EhServidor()) {
            const QString geral = QString::fromLatin1(SecaoGeral);
            const QString chave = QString::fromLatin1(ChavePassword);
            // The file's own key wins; puConfiguracoes.LembrarSenha is only the default when the
            // key is absent.
            if (ini.ReadBool(geral, QString::fromLatin1(ChaveLembrarSenha), puConfiguracoes.LembrarSenha)) {
                ini.setPrivate(true);
                bool ok = false;
                const QString senha = Criptograr(e.SenhaSistema, &ok);
                if (ok) {
                    ini.WriteString(geral, chave, senha);
                } else {
                    // When scrambling fails, any stored password is removed rather than left
                    // beside the new user name.
                    ini.DeleteKey(geral, chave);
                    logFecha(QStringLiteral("Erro ao salvar configuracoes iniciais: a senha não pode ser guardada"));
                }
            } else {
                ini.DeleteKey(geral, chave);
            }
        }
        QString erro;
        // A failed write is only logged, so the clean-up and the close go on.
        if (!ini.UpdateFile(&erro))
            logFecha(QStringLiteral("Erro ao salvar configuracoes iniciais: ") + erro);
    } catch (const std::exception &x) {
        // Exceptions of the INI layer are logged and swallowed here, so a failed save never stops
        // limpeza.
        logFecha(QStringLiteral("Erro ao salvar configuracoes iniciais: ") + QString::fromUtf8(x.what()));
    }
}

// ---------------------------------------------------------------------------------------
// The main form's side

void TfrmLogoAppForm::ConectaEventosFechamento()
{
    // "Sair" of the menu, of the server tool bar and of the notification-area menu.
    disconnect(MenuSair, &QAction::triggered, this, &QWidget::close);
    // disconnect does nothing when no such connection exists; when one does, it keeps the action
    // from closing alongside its handler.
    disconnect(mi_Fechar, &QAction::triggered, this, &QWidget::close);
    disconnect(bt_Sair, &QPushButton::clicked, this, &QWidget::close);
    connect(MenuSair, &QAction::triggered, this, [this] { MenuSairClick(); });
    connect(mi_Fechar, &QAction::triggered, this, [this] { bt_SairClick(); });
    connect(bt_Sair, &QPushButton::clicked, this, [this] { bt_SairClick(); });
    // The preference items are checkable actions: a click inverts the mark by itself.
    connect(mnConfiguracao, &QAction::triggered, this, [this] { mnConfiguracaoClick(); });
    m_sessao->Ganchos.LePreferencias = [this] { LePreferencias(); };

    Fechamento.DefineFechando = [this](bool f) { DefineFechando(f); };
    // Assigned rather than chained, so it replaces any step set earlier for LiberaBiblioteca.
    Fechamento.Passos[TPassoFechamento::LiberaBiblioteca] = [this] { m_plugin->Libera(); };
}

bool TfrmLogoAppForm::FormCloseQuery()
{
    TEstadoFechamento e;
    e.JanelaOculta = !isVisible();
    e.Sair = m_contexto.Flags->EXIT;
    e.Conectado = m_sessao->Conectado();
    e.PaginaLogin = PaginaAtual() == TIdPagina::pgSenha;
    e.Usuario = m_sessao->UsuarioLogado();
    e.SenhaSistema = m_paginaSenha->SenhaSistema();
    e.Preferencias.MnCancelarConsultas = MnCancelarConsultas->isChecked();
    e.Preferencias.MnTotaisColVirtual = MnTotaisColVirtual->isChecked();
    e.Preferencias.MnDiferenciar = MnDiferenciar->isChecked();
    e.Caption = windowTitle();
    e.TituloMensagem = m_tituloMensagem.isEmpty() ? windowTitle() : m_tituloMensagem;
    const TIdPagina pagina = PaginaAtual();
    // Unsaved changes count only on the pages that show the analysis; on any other page the close
    // never asks to give them up.
    e.FormatoAlterado = (pagina == TIdPagina::pgGrid || pagina == TIdPagina::pgPreview || pagina == TIdPagina::pgDecisor)
                        && m_alteracoes && m_alteracoes->FormatoAlterado();
    Fechamento.ArquivoIni = m_arquivoConfiguracao;
    // The temporary files of the open result go to the clean-up.
    if (m_resultado)
        Fechamento.ArquivosExtraidos += std::exchange(m_resultado->ArquivosExtraidos, {});
    return Fechamento.FormCloseQuery(e);
}

void TfrmLogoAppForm::closeEvent(QCloseEvent *event)
{
    // A refused close is ignored, so the window stays open with its state as the query left it.
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TfrmLogoAppForm::MenuSairClick() { close(); }

void TfrmLogoAppForm::bt_SairClick() { close(); }

void TfrmLogoAppForm::MnCancelarConsultasClick() { MnCancelarConsultas->toggle(); }

void TfrmLogoAppForm::MnDiferenciarClick() { MnDiferenciar->toggle(); }

void TfrmLogoAppForm::mnConfiguracaoClick()
{
    // Modal: returns once the configuration dialog is closed.
    TfrmConfigFileIni f(this);
    f.exec();
}

void TfrmLogoAppForm::LePreferencias()
{
    const ombrix::IniFile ini(m_arquivoConfiguracao);
    // Reads the logged user's preferences from the configuration file; the session calls this
    // through its LePreferencias hook.
    const TPreferenciasUsuario p = LePreferenciasUsuario(ini, m_sessao->UsuarioLogado());
    MnCancelarConsultas->setChecked(p.MnCancelarConsultas);
    MnTotaisColVirtual->setChecked(p.MnTotaisColVirtual);
    MnDiferenciar->setChecked(p.MnDiferenciar);
}
