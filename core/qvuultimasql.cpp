/*
 * Keeps the last statement text in one global, with a mutex guarding both reading and writing.
 */
#include "core/qvuultimasql.h"

#include <QMutex>

namespace {
QMutex g_trava;
QString g_texto;
} // namespace

QString UltimaSQL::Texto()
{
    QMutexLocker l(&g_trava);
    return g_texto;
}

void UltimaSQL::Define(const QString &Sql)
{
    QMutexLocker l(&g_trava);
    g_texto = Sql;
}
