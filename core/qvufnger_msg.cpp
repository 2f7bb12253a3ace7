#include "core/qvufnger_msg.h"

#include <QCoreApplication>

bool ErroRegistrado = false;
QString ErrosAcumulados;

bool RegistraErro(TTipoMensagem Tipo, const QString &Mensagem)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    if (Tipo == TTipoMensagem::Grupo)
        return ErroRegistrado;
    if (EhErro(Tipo)) {
        ErroRegistrado = true;
        if (!ErrosAcumulados.isEmpty())
            ErrosAcumulados += QStringLiteral("\r\n");
        ErrosAcumulados += Mensagem;
    } else {
        ErroRegistrado = false;
        ErrosAcumulados.clear();
    }
    return ErroRegistrado;
}
