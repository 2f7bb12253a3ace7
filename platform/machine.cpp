/*
 * Holds the responder in force: the one installed by setMachine, else a function-local default
 * that asks nobody, answering Yes to yes/no kinds and Ok to the rest.
 */
#include "platform/machine.h"

namespace ombrix {

namespace {
MachineResponder *g_machine = nullptr;

MachineResponder &defaultMachine()
{
    static MachineResponder r;
    return r;
}
} // namespace

MachineResponder::~MachineResponder() = default;

QString MachineResponder::defaultPrinterName() { return qEnvironmentVariable("OMBRIX_DEFAULT_PRINTER"); }

QStringList MachineResponder::printerNames()
{
    const QString forced = qEnvironmentVariable("OMBRIX_DEFAULT_PRINTER");
    return forced.isEmpty() ? QStringList() : QStringList{forced};
}

QDateTime MachineResponder::now() { return QDateTime::currentDateTime(); }

MessageAnswer MachineResponder::ask(MessageKind kind, const QString &, const QString &)
{
    switch (kind) {
    case MessageKind::YesNo:
    case MessageKind::YesNoCancel: return MessageAnswer::Yes;
    default: return MessageAnswer::Ok;
    }
}

// Read at each call, so an installed or cleared responder applies from the next call on, agora()
// included.
MachineResponder &machine() { return g_machine ? *g_machine : defaultMachine(); }

void setMachine(MachineResponder *responder) { g_machine = responder; }

QDateTime agora() { return machine().now(); }

} // namespace ombrix
