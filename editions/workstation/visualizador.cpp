#include "editions/workstation/visualizador.h"

#include "editions/workstation/criacao.h"
#include "editions/workstation/pacote.h"
#include "editions/workstation/paginas.h"

#include "core/qvfmain.h"
#include "core/qvfmain_visualizador.h"
#include "query/qvuassistente.h"

#include <QScreen>

void RegistraAbridorPacote()
{
    if (AbridorPacote())
        return;
    AbridorPacote() = [](TfrmLogoAppForm &Form, const QString &Caminho, const QString &Titulo, QString *Erro) {
        auto *a = Form.findChild<TAssistenteConsulta *>(QStringLiteral("AssistenteConsulta"), Qt::FindDirectChildrenOnly);
        if (!a) {
            *Erro = QStringLiteral("O assistente de consultas não está disponível.");
            return false;
        }
        return AbraPacoteAnalise(Form, *a, Caminho, Titulo, Erro);
    };
}

std::unique_ptr<TfrmLogoAppForm> IniciaVisualizador(int *CodigoSaida)
{
    *CodigoSaida = 0;
    RegistraPaginasEstacao();
    RegistraAbridorPacote();

    // 1. Default printer
    if (!ExisteImpressoraOuAvisa()) {
        *CodigoSaida = 1;
        return nullptr;
    }

    // 2. Data module and main form; a cancelled or refused open dialog ends the program.
    CriaRegistrado(QStringLiteral("TdmLogoAppForm"), nullptr);
    auto principal = std::make_unique<TfrmLogoAppForm>(nullptr, ModuloDoInicio());
    if (principal->Fechando())
        return nullptr;

    // 3. The forms of the result pages, then the start-up that opens the package.
    principal->hide();
    for (const char *classe : {"TfrmImage", "TfrmCamposExpr", "TfrmImpressao", "TfrmBusca", "TfrmDimensoesCUBO",
                               "TfrmRelatorioOLAP"})
        CriaRegistrado(QString::fromLatin1(classe), principal.get());
    principal->InicieQuorvia();
    if (principal->Fechando()) {
        *CodigoSaida = 1;
        return nullptr;
    }

    // 4. The window. Without a window manager "maximised" means nothing: take the screen.
    if (const QScreen *tela = principal->screen())
        principal->setGeometry(tela->availableGeometry());
    principal->showMaximized();
    return principal;
}
