#include "editions/workstation/visualizador.h"

#include "editions/workstation/criacao.h"
#include "editions/workstation/pacote.h"
#include "editions/workstation/analiseaberta.h"

#include "shell/qvfmain.h"
#include "query/qvuassistente.h"
#include "core/qvufnger_log.h"
#include "platform/sinais.h"

#include <QCoreApplication>
#include <QScreen>

void AcrescenteAbridorPacote(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises)
{
    if (Extensoes.AbridorPacote)
        return;
    Extensoes.AbridorPacote = [Analises](TServicosShell &Form, const QString &Caminho, const QString &Titulo, QString *Erro) {
        return AbraPacoteAnalise(Form, Analises->De(Form), Caminho, Titulo, Erro);
    };
}

std::unique_ptr<TfrmLogoAppForm> IniciaVisualizador(TExtensoesForm Extensoes, int *CodigoSaida)
{
    *CodigoSaida = 0;

    // Asked to end by the system (SIGTERM, Ctrl+C), from the start: while the package is
    // read its reader stops at its next step and the program ends without a window, its
    // folders removed; once the window is up every event loop ends, as when the window is
    // closed but without asking, and the run's folder goes with the form. Exit status 0
    // either way, as for a closed window.
    ombrix::InstalaEncerramentoPorSinal([](int Sinal) {
        GravaLog(QStringLiteral("Encerramento pedido pelo sistema (") + QLatin1String(ombrix::NomeSinal(Sinal))
                     + QLatin1Char(')'),
                 true, true);
        QCoreApplication::exit(0);
    });

    // 1. Default printer
    if (!ExisteImpressoraOuAvisa()) {
        *CodigoSaida = 1;
        return nullptr;
    }

    // 2. Data module and main form; a cancelled or refused open dialog ends the program.
    TdmLogoAppForm *modulo = Extensoes.Modulo ? Extensoes.Modulo() : nullptr;
    auto principal = std::make_unique<TfrmLogoAppForm>(nullptr, modulo, Extensoes);
    if (principal->Fechando())
        return nullptr;

    // 3. The forms of the result pages, then the start-up that opens the package.
    principal->hide();
    for (const char *classe : {"TfrmImage", "TfrmCamposExpr", "TfrmImpressao", "TfrmBusca", "TfrmDimensoesCUBO",
                               "TfrmRelatorioOLAP"})
        CriaRegistrado(Extensoes, QString::fromLatin1(classe), principal.get());
    principal->InicieQuorvia();
    if (principal->Fechando()) {
        *CodigoSaida = ombrix::EncerramentoPorSinalPedido() ? 0 : 1;
        return nullptr;
    }

    // 4. The window. Without a window manager "maximised" means nothing: take the screen.
    if (const QScreen *tela = principal->screen())
        principal->setGeometry(tela->availableGeometry());
    principal->showMaximized();

    return principal;
}
