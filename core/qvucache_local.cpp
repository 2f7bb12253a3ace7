/*
 * Valor runs the SELECT through Abre and returns its first cell, or null when there is none.
 */
#include "core/qvucache_local.h"

QVariant TConsultaLocal::Valor(const QString &SQL, const QVariantList &Valores)
{
    ombrix::dataset::Dataset d;
    Abre(d, SQL, Valores);
    if (d.rowCount() == 0 || d.fieldCount() == 0)
        return {};
    return d.value(0, 0);
}
