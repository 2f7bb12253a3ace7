#pragma once
// The user's preferences: the check marks of the three menu items of "Preferências",
// kept in the configuration file, section "PREFERENCIAS(" + logged user + ")"
// ("PREFERENCIAS" in the viewer), keys named after the menu items. The workstation reads
// them at login and writes them at close; the programs without windows read them after
// their login, so that a saved analysis runs there as in the user's workstation.
#include <QString>

namespace ombrix {
class IniFile;
}

struct TPreferenciasUsuario {
    bool MnCancelarConsultas = true;  // "Permitir cancelamento de consultas"
    bool MnTotaisColVirtual = false;  // "Ver totais em tela  (Colunas Virtuais)"
    bool MnDiferenciar = true;        // "Diferenciar maiúscula de minúscula"
};

// "PREFERENCIAS(" + user + ")"; "PREFERENCIAS" in the viewer edition.
QString SecaoPreferencias(const QString &Usuario);
// Reads the preferences of a user (the defaults for missing keys).
TPreferenciasUsuario LePreferenciasUsuario(const ombrix::IniFile &Ini, const QString &Usuario);
void GravaPreferenciasUsuario(ombrix::IniFile &Ini, const QString &Usuario, const TPreferenciasUsuario &P);
