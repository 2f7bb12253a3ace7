// Quiros, the metadata export tool: reads "Quiros.Ini", shows the login and then its window; any login
// result but OK ends the program. The login values are written back on close.
#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "core/qvusessao.h"
#include "tools/qvfmetadados.h"
#include "tools/qvfsenha.h"
#include "tools/qvusenha.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OMBRIX Quiros"));
    QApplication::setApplicationDisplayName(QStringLiteral("Exportação MetaDados"));
    const QString ini = ArquivoIniFerramenta(QStringLiteral("Quiros.Ini"));
    const TConfigFerramenta config = LeConfigFerramenta(ini);

    TPluginCliente plugin;
    if (plugin.Carrega() == TPluginCliente::Estado::SemFuncao)
        MostraMensagem(QStringLiteral("Função GetUsuario não encontrada na biblioteca QVCustom.dll!"), QStringLiteral("Aviso"),
                       TTipoMensagem::Aviso);
    TSessaoFerramenta sessao;
    sessao.SetValores(config.Schema, false, &plugin);
    TfrmExportacao janela(sessao);
    TfrmSenha senha(sessao, config);
    if (senha.exec() != QDialog::Accepted)
        return 0;
    janela.exec();
    if (sessao.Conectado())
        GravaConfigFerramenta(ini, senha.cb_FonteDados->currentText(), senha.ed_Usuario->text(), senha.ed_Servidor->text());
    return 0;
}
