#pragma once
// The widget-free half of the interaction seams: the clock, the printer list and a
// question put to the person, for logic that must not depend on widgets. The window side
// (platform/interaction.h) derives from MachineResponder and installs itself as soon as
// it is part of a program, so a message from logic becomes the real box there, and tests
// answer it with their TestResponder. In a program without that side (a command-line
// tool) nobody is asked: a question gets its first answer (Ok, Yes) and the printer list
// holds only the one named by OMBRIX_DEFAULT_PRINTER.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ombrix {

// What a message asks of the person: its icon and its buttons.
enum class MessageKind { Error, Warning, Information, YesNo, YesNoCancel, OkCancel, Plain };
enum class MessageAnswer { None, Ok, Cancel, Yes, No };

class MachineResponder
{
public:
    virtual ~MachineResponder();
    // The default printer's name; empty when none is set. OMBRIX_DEFAULT_PRINTER names one
    // for machines without printers (servers producing files, CI, the demo).
    virtual QString defaultPrinterName();
    virtual QStringList printerNames();
    virtual QDateTime now();
    // Shows a message and answers the button chosen.
    virtual MessageAnswer ask(MessageKind kind, const QString &text, const QString &title);
};

// The responder in force.
MachineResponder &machine();
// Installs a responder (not owned); nullptr restores the widget-free default.
void setMachine(MachineResponder *responder);
QDateTime agora();

} // namespace ombrix
