/*
 * Records messages in the shared error state of the current operation.
 */
#include "core/qvufnger_msg.h"

#include "platform/errosregistrados.h"

#include <QCoreApplication>

bool RegistraErro(TTipoMensagem Tipo, const QString &Mensagem)
{
    // Pending events run first, and only when an application object exists.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    ombrix::ErrosRegistrados &estado = ombrix::errosRegistrados();
    if (EhErro(Tipo))
        estado.registra(Mensagem);
    else if (Tipo != TTipoMensagem::Grupo)
        estado.limpa();
    return estado.houve();
}
