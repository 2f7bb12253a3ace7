#include "editions/workstation/estacao.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/criacao.h"
#include "editions/workstation/paginas.h"
#include "editions/workstation/email.h"
#include "editions/workstation/sac.h"
#include "editions/workstation/tarefas.h"
#include "editions/workstation/visualizador.h"

#include "shell/qvfmain.h"
#include "core/qvdmain.h"
#include "core/qvfalha.h"
#include "core/qvfcfini.h"
#include "core/qvfimage.h"
#include "core/qvfmensageiro.h"
#include "shell/qvfmain_cache.h"
#include "shell/qvfmain_inicio.h"
#include "core/qvuconfig.h"
#include "core/qvufalha.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/dataset/datasetlog.h"
#include "platform/inifile.h"
#include "platform/xml/xmlpath.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "formats/qvupacote.h"
#include "output/qvuexporte.h"
#include "platform/singleinstance/singleinstance.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

namespace {
void logProjeto(const QString &t) { GravaLog(t, true, true); }
} // namespace

TNomesEdicao NomesEdicao()
{
    if (EhServidor())
        return {QStringLiteral("OmbrixQuorviaServer"), QStringLiteral("OMBRIXKELD.INI"), QStringLiteral("QuorviaServer"),
                QStringLiteral("Não foi possível carregar o Quorvia.\r\nFeche um ou mais aplicativos e tente novamente."),
                QStringLiteral("Quorvia"),
                {QStringLiteral("TdmLogoAppForm"), QStringLiteral("TfrmLogoAppForm"), QStringLiteral("TfrmImage"),
                 QStringLiteral("TdmTarefas"), QStringLiteral("TfrmImpressao"), QStringLiteral("TfrmBusca"),
                 QStringLiteral("TfrmCamposExpr"), QStringLiteral("TfrmDimensoesCUBO"), QStringLiteral("TfrmRelatorioOLAP"),
                 QStringLiteral("TfrmEMail"), QStringLiteral("TfrmSuporte")}};
    return {QStringLiteral("OmbrixBI"), QStringLiteral("OMBRIXBI.INI"), QStringLiteral("OmbrixBI"),
            QStringLiteral("Não foi possível carregar o Ombrix BI.\r\nFeche um ou mais aplicativos e tente novamente."),
            QStringLiteral("OmbrixBI"),
            {QStringLiteral("TdmLogoAppForm"), QStringLiteral("TfrmLogoAppForm"), QStringLiteral("TfrmImage"),
             QStringLiteral("TfrmCamposExpr"), QStringLiteral("TfrmDimensoesCUBO"), QStringLiteral("TfrmRelatorioOLAP"),
             QStringLiteral("TdmTarefas"), QStringLiteral("TfrmImpressao"), QStringLiteral("TfrmBusca")}};
}

QString LinhaLogCriacao(const QString &Classe)
{
    if (!EhCliente())
        return {};
    static const QHash<QString, QString> linhas{
        {QStringLiteral("TdmLogoAppForm"), QStringLiteral("Project - Criando DataModule")},
        {QStringLiteral("TfrmLogoAppForm"), QStringLiteral("Project - Criando Form principal")},
        {QStringLiteral("TfrmImage"), QStringLiteral("Project - Criando Repositorio de imagens")},
        {QStringLiteral("TfrmCamposExpr"), QStringLiteral("Project - Criando Form de colunas virtuais")},
        {QStringLiteral("TfrmDimensoesCUBO"), QStringLiteral("Project - Criando Form de colunas com a tela do cubo")},
        {QStringLiteral("TfrmRelatorioOLAP"), QStringLiteral("Project - Criando Form de preview do relatorio OLAP")},
        {QStringLiteral("TdmTarefas"), QStringLiteral("Project - Criando DataModule de Tarefas Agendadas")},
        {QStringLiteral("TfrmImpressao"), QStringLiteral("Project - Criando configuracao de impressao")},
        {QStringLiteral("TfrmBusca"), QStringLiteral("Project - Criando form de buscas")}};
    return linhas.value(Classe);
}

const TConfiguracaoInicial &ConfiguracaoInicial()
{
    static const TConfiguracaoInicial c{[] { return LeiaConfiguracoes(); },
                                  [](QWidget *principal) {
                                      TfrmConfigFileIni dialogo(principal);
                                      return dialogo.exec() == QDialog::Accepted;
                                  }};
    return c;
}

std::unique_ptr<TfrmLogoAppForm> IniciaEstacao(ombrix::SingleInstance &Instancia, const TExtensoesForm &Extensoes,
                                              int *CodigoSaida)
{
    const TNomesEdicao nomes = NomesEdicao();
    *CodigoSaida = 0;

    // 1. Default printer (the server edition's command-line run has no screen for a box)
    const bool semJanela = EhServidor() && TrataParametros(ArgumentosPrograma(Extensoes.Argumentos), true).Exit;
    if (!ExisteImpressoraOuAvisa(semJanela)) {
        *CodigoSaida = 1;
        return nullptr;
    }

    // 2-4. One instance per user
    ombrix::paths::ensurePrivateDir(ombrix::paths::configDir());
    const QString arquivoChave = ombrix::paths::configDir() + nomes.ChaveUsuario;
    if (!Instancia.tryLock()) {
        if (EhCliente())
            logProjeto(QStringLiteral("Project - Ombrix BI ja foi carregado em memoria"));
        // A command-line run of the server edition (EXT) has nobody to show a window to:
        // it says why it ran nothing and ends with a status of its own. It writes no log
        // line either, since the log belongs to the instance that runs.
        if (semJanela) {
            QTextStream(stderr) << MensagemOutraInstanciaServidor() << '\n';
            *CodigoSaida = CodigoSaidaOutraInstancia;
            return nullptr;
        }
        const int handle = ombrix::IniFile(arquivoChave).ReadInteger(nomes.Secao, QStringLiteral("Handle"), 0);
        // A lock held with nobody answering counts as no handle stored.
        if (handle == 0 || !Instancia.activateRunning())
            CaixaErroInicio(nomes.ErroInstancia, nomes.TituloErroInstancia);
        return nullptr;
    }
    Instancia.listen();

    // 5. Forms and data modules, in the edition's order
    // The data module comes before the main form, which it is handed to.
    std::unique_ptr<TfrmLogoAppForm> principal;
    TdmLogoAppForm *modulo = nullptr;
    for (const QString &classe : nomes.Ordem) {
        const bool ehPrincipal = classe == QLatin1String("TfrmLogoAppForm");
        const bool ehModulo = classe == QLatin1String("TdmLogoAppForm");
        if (ehModulo ? !Extensoes.Modulo : !ehPrincipal && !CriacaoRegistrada(Extensoes, classe))
            continue; // not part of this build yet
        const QString linha = LinhaLogCriacao(classe);
        if (!linha.isEmpty())
            logProjeto(linha);
        if (ehModulo) {
            modulo = Extensoes.Modulo();
        } else if (ehPrincipal) {
            principal = std::make_unique<TfrmLogoAppForm>(nullptr, modulo, Extensoes);
            QObject::connect(&Instancia, &ombrix::SingleInstance::activationRequested, principal.get(),
                             &TfrmLogoAppForm::RestaureJanela);
        } else {
            CriaRegistrado(Extensoes, classe, principal.get());
        }
    }

    // 6. Window handles in the per-user key
    {
        ombrix::IniFile chave(arquivoChave);
        chave.WriteInteger(nomes.Secao, QStringLiteral("Handle"), static_cast<int>(QCoreApplication::applicationPid()));
        chave.WriteString(nomes.Secao, QStringLiteral("Main"), QString::number(principal->winId()));
        chave.UpdateFile();
    }

    // 7. Configuration
    if (!ConfiguracaoInicial().Leia()) {
        if (EhCliente()) {
            logProjeto(QStringLiteral("Project - Criando form de configuracoes INI"));
            logProjeto(QStringLiteral("Project - ShowModal em form de configuracoes INI"));
        }
        if (!ConfiguracaoInicial().Dialogo(principal.get())) {
            if (EhCliente())
                logProjeto(QStringLiteral("Project - Cancelar configuracoes INI e fechar Ombrix BI"));
            return nullptr;
        }
    }

    if (EhCliente()) {
        // Without a window manager "maximised" means nothing: take the screen as well.
        if (const QScreen *tela = principal->screen())
            principal->setGeometry(tela->availableGeometry());
        principal->showMaximized();
    } else {
        principal->show();
    }

    // 8. Automatic login
    if (principal->LoginAutomatico())
        principal->PulePrimeiraPagina();
    return principal;
}

void PreparaEstacao()
{
    InstalaGanchosFalha();
    // The lower layers write their lines through the program's diagnostic log.
    ombrix::dataset::setDatasetLog([](const QString &m, bool ordinaria, bool forcada) { GravaLog(m, ordinaria, forcada); });
    DefinaLogCaminhosXml([](const QString &m) { GravaLog(m); });
    // Work folders that a killed run of any program left behind.
    ombrix::paths::removeAbandonedWorkFolders();
}

TExtensoesForm ExtensoesPrograma()
{
    TExtensoesForm e;
    // The data module, a child of the application: it outlives the main form.
    e.Modulo = [] { return new TdmLogoAppForm(qApp); };
    AcrescenteCacheMetadados(e);
    // The image holder is made in its turn of the creation order; the run tree and the main
    // form's tool bar take their pictures from it (it is built on first use, whoever asks).
    e.Criacoes.insert(QStringLiteral("TfrmImage"), [](QWidget *) { TfrmImage::Instancia(); });
    e.Criacao.append([](TfrmLogoAppForm &f) { ColocaImagensBarra(f.BotoesBarra()); });
    // The open analysis of the main form, which the pages and the glue are handed.
    const auto analises = std::make_shared<TAnalisesAbertas>();
    AcrescenteEmail(e);
    AcrescenteExportacaoSAC(e, analises);
    e.ExporteLinhaALinha = [](ombrix::dataset::Dataset &d, const QString &c) { ExecuteExporteParaTabelaLocal(d, c); };
    AcrescentePaginasEstacao(e, analises);
    return e;
}

void LigueGanchosFalha(TAplicacaoOmbrix &App, TfrmLogoAppForm &Principal)
{
    // The report names the open analysis by its file name (empty when none is open).
    App.NomeConsulta = [p = &Principal] {
        const auto *analise = p->findChild<TAnalise *>(QString(), Qt::FindDirectChildrenOnly);
        return analise ? QFileInfo(analise->Caminho).fileName() : QString();
    };
    App.TextosFalha = [p = &Principal] { return p->Componentes.RelatorioFalha; };
    // The unattended server edition only logs a crash once logged in.
    App.SemDialogo = [p = &Principal] { return EhServidor() && p->Sessao().Conectado(); };
}

int ExecutaEstacao(int argc, char *argv[])
{
    // The server edition's command-line run (EXT=T) is a scheduled job with nobody at a screen.
    if (EhServidor()) {
        QStringList argumentos;
        for (int i = 1; i < argc; ++i)
            argumentos << QString::fromLocal8Bit(argv[i]);
        if (TrataParametros(argumentos, true).Exit)
            EscolhaPlataformaSemJanela();
    }
    TAplicacaoOmbrix app(argc, argv);
    PreparaEstacao();
    const TExtensoesForm extensoes = ExtensoesPrograma();
    ombrix::SingleInstance instancia(NomesEdicao().Trava);
    int codigo = 0;
    // The viewer edition has no single instance: each run shows its own package.
    std::unique_ptr<TfrmLogoAppForm> principal =
        EhVisualizador() ? IniciaVisualizador(extensoes, &codigo) : IniciaEstacao(instancia, extensoes, &codigo);
    if (!principal)
        return codigo;
    LigueGanchosFalha(app, *principal);
    // 9. Message loop
    const int saida = app.exec();
    app.NomeConsulta = nullptr;
    app.TextosFalha = nullptr;
    app.SemDialogo = nullptr;
    // The server edition's command-line run ends with what its tasks did.
    return saida != 0 ? saida : CodigoSaidaTarefas(*principal);
}
