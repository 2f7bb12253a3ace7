/*
 * Names the field kinds and sorts them into families. One table pairs each kind with its name, and
 * both fieldKindName and fieldKindFromName search it. The family predicates combine into
 * isNumericKind, which in turn decides the default alignment.
 */
#include "platform/dataset/field.h"

namespace ombrix::dataset {

namespace {
struct KindName {
    FieldKind kind;
    const char16_t *name;
};
// Every FieldKind value appears here once, so fieldKindName returns an empty text only for a value
// outside the enum; a new kind needs its own row here.
const KindName kNames[] = {
    {FieldKind::String, u"String"},     {FieldKind::Memo, u"Memo"},
    {FieldKind::SmallInt, u"SmallInt"}, {FieldKind::Integer, u"Integer"},
    {FieldKind::Word, u"Word"},         {FieldKind::LargeInt, u"LargeInt"},
    {FieldKind::AutoInc, u"AutoInc"},   {FieldKind::Boolean, u"Boolean"},
    {FieldKind::Float, u"Float"},       {FieldKind::Currency, u"Currency"},
    {FieldKind::BCD, u"BCD"},           {FieldKind::FMTBcd, u"FMTBcd"},
    {FieldKind::Date, u"Date"},         {FieldKind::Time, u"Time"},
    {FieldKind::DateTime, u"DateTime"}, {FieldKind::TimeStamp, u"TimeStamp"},
    {FieldKind::Blob, u"Blob"},
};
} // namespace

QString fieldKindName(FieldKind k)
{
    for (const KindName &n : kNames)
        if (n.kind == k) return QString::fromUtf16(n.name);
    return QString();
}

bool fieldKindFromName(const QString &name, FieldKind *k)
{
    for (const KindName &n : kNames) {
        // Case is ignored, so "bcd" and "FMTBCD" are both accepted; when nothing matches, *k is
        // left untouched and false is returned.
        if (name.compare(QString::fromUtf16(n.name), Qt::CaseInsensitive) == 0) {
            *k = n.kind;
            return true;
        }
    }
    return false;
}

bool isIntegerKind(FieldKind k)
{
    return k == FieldKind::SmallInt || k == FieldKind::Integer || k == FieldKind::Word
        || k == FieldKind::LargeInt || k == FieldKind::AutoInc;
}

bool isDecimalKind(FieldKind k) { return k == FieldKind::BCD || k == FieldKind::FMTBcd; }
bool isFloatKind(FieldKind k) { return k == FieldKind::Float || k == FieldKind::Currency; }

bool isNumericKind(FieldKind k)
{
    return isIntegerKind(k) || isDecimalKind(k) || isFloatKind(k);
}

bool isTextKind(FieldKind k) { return k == FieldKind::String || k == FieldKind::Memo; }

bool isDateTimeKind(FieldKind k)
{
    return k == FieldKind::Date || k == FieldKind::Time || k == FieldKind::DateTime
        || k == FieldKind::TimeStamp;
}

Qt::Alignment defaultAlignment(FieldKind k)
{
    // Boolean, text, date and Blob kinds are not numeric, so they align left; every kind is also
    // centred vertically.
    return (isNumericKind(k) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace ombrix::dataset
