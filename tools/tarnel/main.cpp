// Tarnel, the metadata import tool: reads "Tarnel.Ini", shows the login and then its window; any login
// result but OK ends the program. The login values are written back on close.
#include "platform/interaction.h"
#include "platform/traducaoqt.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "tools/qvfmetadados.h"
#include "tools/qvfsenha.h"
#include "tools/qvfprograma.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ombrix::installQtTranslations();
    QApplication::setApplicationName(QStringLiteral("OMBRIX Tarnel"));

    InstalaEncerramentoFerramenta();
    TInicioFerramenta inicio(QStringLiteral("Tarnel.Ini"), true);
    TSessaoFerramenta &sessao = inicio.Sessao;
    TfrmSenha senha(sessao, inicio.Config);
    if (senha.exec() != QDialog::Accepted)
        return 0;
    ReinstalaEncerramentoFerramenta();
    TfrmImportacao janela(sessao);
    janela.exec();
    inicio.GravaLogin(senha);
    return 0;
}
