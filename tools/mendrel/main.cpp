// Mendrel, the dictionary editor: reads "Mendrel.Ini", shows the login and then the main
// window; any login result but OK ends the program.
#include "platform/interaction.h"
#include "platform/traducaoqt.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "core/qvusessao.h"
#include "tools/qvdconfi.h"
#include "tools/qvfconfi.h"
#include "tools/qvfprograma.h"
#include "tools/qvfsenha.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ombrix::installQtTranslations();
    QApplication::setApplicationName(QStringLiteral("OMBRIX Mendrel"));
    app.setProperty("helpFile", TfrmQuorviaConfig::ArquivoAjuda());
    const QString ini = ArquivoIniFerramenta(QStringLiteral("Mendrel.Ini"));
    const TConfigFerramenta config = LeConfigFerramenta(ini);

    TPluginCliente plugin;
    if (plugin.Carrega() == TPluginCliente::Estado::SemFuncao)
        MostraMensagem(QStringLiteral("Função GetUsuario não encontrada na biblioteca QVCustom.dll!"), QStringLiteral("Aviso"),
                       TTipoMensagem::Aviso);
    TSessaoFerramenta sessao;
    sessao.SetValores(config.Schema, true, &plugin);
    TdmQVConfig dados(sessao);
    TfrmQuorviaConfig janela(sessao, dados, ini);
    TfrmSenha senha(sessao, config);
    // The system's request to end closes the window as its close button does, unasked.
    InstalaEncerramentoFerramenta([&janela] { janela.EncerraSemPerguntar(); });
    janela.Login = [&] {
        const bool ok = senha.exec() == QDialog::Accepted;
        if (ok)
            ReinstalaEncerramentoFerramenta();
        return ok;
    };
    janela.CamposLogin = [&](QString &fonte, QString &usuario, QString &servidor) {
        fonte = senha.cb_FonteDados->currentText();
        usuario = senha.ed_Usuario->text();
        servidor = senha.ed_Servidor->text();
    };
    if (!janela.Login())
        return 0;
    janela.Owner();
    janela.showMaximized();
    return app.exec();
}
