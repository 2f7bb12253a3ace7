#include "core/qvufnger_msg.h"

#include "platform/machine.h"

#include <QCoreApplication>

bool ErroRegistrado = false;
QString ErrosAcumulados;

bool RegistraErro(int Tipo, const QString &Mensagem)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    if (Tipo == -1)
        return ErroRegistrado;
    if (Tipo == 0 || Tipo == 1) {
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

QString TextoDaMensagem(const QString &Mensagem)
{
    return Mensagem.size() > 501 ? Mensagem.left(496) + QStringLiteral("...") : Mensagem;
}

bool MostraMensagem(const QString &Mensagem, const QString &Titulo, int Tipo)
{
    using ombrix::MessageAnswer;
    using ombrix::MessageKind;
    const QString texto = TextoDaMensagem(Mensagem);
    MessageKind tipo = MessageKind::Plain;
    switch (Tipo) {
    case 0: tipo = MessageKind::Error; break;
    case 1: tipo = MessageKind::Warning; break;
    case 2: tipo = MessageKind::Information; break;
    case 3: tipo = MessageKind::YesNo; break;
    case 4: tipo = MessageKind::YesNoCancel; break;
    case 5: tipo = MessageKind::OkCancel; break;
    default: break;
    }
    if (Tipo == 0 || Tipo == 1)
        RegistraErro(Tipo, texto);
    const MessageAnswer r = ombrix::machine().ask(tipo, texto, Titulo);
    if (Tipo == 3 || Tipo == 4)
        return r == MessageAnswer::Yes;
    if (Tipo == 5)
        return r == MessageAnswer::Ok;
    return false;
}
