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

// The same with what the kinds alone do not show: an exact float as "D:" and its exact
// digits (no trailing zeros), a missing value (a null operand, a zero divisor, a result
// beyond the numbers) as "N", a null field's empty value with "~" after it.
inline QString describeExact(const ombrix::query::TPSEvResult &r)
{
    using namespace ombrix::query;
    if (r.Kind == ekError)
        return r.Null ? QStringLiteral("N") : QStringLiteral("E");
    QString t;
    if (r.Kind == ekFloat && r.Exact) {
        t = r.Decimal.ToText();
        if (t.contains(u'.')) {
            while (t.endsWith(u'0'))
                t.chop(1);
            if (t.endsWith(u'.'))
                t.chop(1);
        }
        t = QStringLiteral("D:") + t;
    } else {
        t = describe(r);
    }
    return r.Null ? t + u'~' : t;
}
