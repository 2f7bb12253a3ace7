#include "core/qvufnger_sistema.h"

#include "core/qvufnger_textos.h"
#include "platform/machine.h"
#include "platform/paths.h"

QString NomeComputador() { return AparaBrancos(ombrix::paths::computerName()); }

bool ExisteImpressora()
{
    ombrix::MachineResponder &r = ombrix::machine();
    return !r.printerNames().isEmpty() && !r.defaultPrinterName().isEmpty();
}
