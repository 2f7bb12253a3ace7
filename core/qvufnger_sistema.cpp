/*
 * Answers the computer's name, which the configuration file may override, and whether a printer is
 * available, through platform services.
 */
#include "core/qvufnger_sistema.h"

#include "core/qvufnger_textos.h"
#include "platform/inifile.h"
#include "platform/machine.h"
#include "platform/paths.h"

QString NomeComputador() { return AparaBrancos(ombrix::paths::computerName()); }

QString NomeComputador(const QString &ArquivoIni)
{
    const QString nome =
        AparaBrancos(ombrix::IniFile(ArquivoIni).ReadString(QStringLiteral("GERAL"), QStringLiteral("NOME_COMPUTADOR")));
    // A blank or absent setting trims to empty and falls back to the host name.
    return nome.isEmpty() ? NomeComputador() : nome;
}

bool ExisteImpressora()
{
    ombrix::MachineResponder &r = ombrix::machine();
    return !r.printerNames().isEmpty() && !r.defaultPrinterName().isEmpty();
}
