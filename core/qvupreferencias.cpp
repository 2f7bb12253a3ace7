/*
 * Reads and writes a user's three preference flags, each under a key named after its field. Both
 * directions get the section from SecaoPreferencias, so a write always lands where the next read
 * looks.
 */
#include "core/qvupreferencias.h"

#include "core/qvufnger_tipos.h"
#include "platform/inifile.h"

QString SecaoPreferencias(const QString &Usuario)
{
    // In the viewer every user shares one section, and the user name is ignored.
    if (EhVisualizador())
        return QStringLiteral("PREFERENCIAS");
    return QStringLiteral("PREFERENCIAS(") + Usuario + QStringLiteral(")");
}

TPreferenciasUsuario LePreferenciasUsuario(const ombrix::IniFile &Ini, const QString &Usuario)
{
    const QString s = SecaoPreferencias(Usuario);
    // Each field's starting value is passed as the fallback, so a missing key keeps the struct's
    // default.
    TPreferenciasUsuario p;
    p.MnCancelarConsultas = Ini.ReadBool(s, QStringLiteral("MnCancelarConsultas"), p.MnCancelarConsultas);
    p.MnTotaisColVirtual = Ini.ReadBool(s, QStringLiteral("MnTotaisColVirtual"), p.MnTotaisColVirtual);
    p.MnDiferenciar = Ini.ReadBool(s, QStringLiteral("MnDiferenciar"), p.MnDiferenciar);
    return p;
}

void GravaPreferenciasUsuario(ombrix::IniFile &Ini, const QString &Usuario, const TPreferenciasUsuario &P)
{
    const QString s = SecaoPreferencias(Usuario);
    Ini.WriteBool(s, QStringLiteral("MnCancelarConsultas"), P.MnCancelarConsultas);
    Ini.WriteBool(s, QStringLiteral("MnTotaisColVirtual"), P.MnTotaisColVirtual);
    Ini.WriteBool(s, QStringLiteral("MnDiferenciar"), P.MnDiferenciar);
}
