// Pellux, the user administration: reads "Pellux.Ini", shows the login and then its window; any login
// result but OK ends the program. The login values are written back on close.
#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "core/qvusessao.h"
#include "tools/qvfusuario.h"
#include "tools/qvfsenha.h"
#include "tools/qvusenha.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OMBRIX Pellux"));
    const QString ini = ArquivoIniFerramenta(QStringLiteral("Pellux.Ini"));
    const TConfigFerramenta config = LeConfigFerramenta(ini, false);

    TPluginCliente plugin;
    if (plugin.Carrega() == TPluginCliente::Estado::SemFuncao)
        MostraMensagem(QStringLiteral("Função GetUsuario não encontrada na biblioteca QVCustom.dll!"), QStringLiteral("Aviso"),
                       TTipoMensagem::Aviso);
    TSessaoFerramenta sessao;
    sessao.SetValores(config.Schema, false, &plugin);
    TfrmSenha senha(sessao, config);
    if (senha.exec() != QDialog::Accepted)
        return 0;
    if (sessao.GeracaoNova()) {
        MostraMensagem(QStringLiteral("Banco de Dados configurado para Corvessa, acesse o cadastro de Usúario pelo Backoffice "
                                      "\"Principal >>> Usúario >>> Cadastro\""),
                       QString(), TTipoMensagem::Aviso);
        return 0;
    }
    TfrmUsuario janela(sessao);
    janela.exec();
    if (sessao.Conectado())
        GravaConfigFerramenta(ini, senha.cb_FonteDados->currentText(), senha.ed_Usuario->text(), senha.ed_Servidor->text());
    return 0;
}
