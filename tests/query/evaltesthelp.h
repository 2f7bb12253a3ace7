#pragma once
// Shared by the evaluator tests: a value written as "<kind>:<value>".

#include "query/qvuexpre.h"

#include <QString>

inline QString describe(const ombrix::query::TPSEvResult &r)
{
    using namespace ombrix::query;
    switch (r.Kind) {
    case ekInteger: return QStringLiteral("I:") + QString::number(r.IntValue);
    case ekFloat: return QStringLiteral("F:") + QString::number(r.FloatValue, 'g', 15);
    case ekString: return QStringLiteral("S:") + r.StringValue;
    case ekBoolean: return r.BoolValue ? QStringLiteral("B:true") : QStringLiteral("B:false");
    default: return QStringLiteral("E");
    }
}
