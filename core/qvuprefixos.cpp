/*
 * Tests and swaps the prefixes of result field names without regard to case.
 */
#include "core/qvuprefixos.h"

#include "core/qvufnger_geral.h"

bool ComecaComPrefixo(const QString &Nome, const QString &Prefixo)
{
    // A name shorter than six characters never matches.
    return !Prefixo.isEmpty() && Nome.size() >= 6 && ComparaInicio(Nome, Prefixo, 6);
}

QString TrocaPrefixo(QString Nome, const QString &De, const QString &Para)
{
    if (De.isEmpty())
        return Nome;
    const qsizetype p = Nome.indexOf(De, 0, Qt::CaseInsensitive);
    if (p >= 0)
        Nome.replace(p, De.size(), Para);
    return Nome;
}
