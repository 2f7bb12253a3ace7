// Pellux, the user administration: reads "Pellux.Ini", shows the login and then its window; any login
// result but OK ends the program. The login values are written back on close.
#include "platform/interaction.h"
#include "platform/traducaoqt.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "tools/qvfusuario.h"
#include "tools/qvfsenha.h"
#include "tools/qvfprograma.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ombrix::installQtTranslations();
    QApplication::setApplicationName(QStringLiteral("OMBRIX Pellux"));
    InstalaEncerramentoFerramenta();
    TInicioFerramenta inicio(QStringLiteral("Pellux.Ini"), false);
    TSessaoFerramenta &sessao = inicio.Sessao;
    TfrmSenha senha(sessao, inicio.Config);
    if (senha.exec() != QDialog::Accepted)
        return 0;
    ReinstalaEncerramentoFerramenta();
    if (sessao.GeracaoNova()) {
        MostraMensagem(QStringLiteral("Banco de Dados configurado para Corvessa, acesse o cadastro de Usúario pelo Backoffice "
                                      "\"Principal >>> Usúario >>> Cadastro\""),
                       QString(), TTipoMensagem::Aviso);
        return 0;
    }
    TfrmUsuario janela(sessao);
    janela.exec();
    inicio.GravaLogin(senha);
    return 0;
}
