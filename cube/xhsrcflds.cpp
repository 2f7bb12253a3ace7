/*
 * Sorts TFieldType codes into the families the cube keys and sums by, and implements
 * TSourceFields, an owned list of field descriptions searched by name and type.
 */
#include "cube/xhsrcflds.h"

#include "cube/xhconsts.h"

namespace ombrix::cube {

bool isTextFieldType(TFieldType t)
{
    return t == ftString || t == ftMemo || t == ftFmtMemo || t == ftFixedChar || t == ftWideString;
}
bool isIntegerFieldType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftBoolean || t == ftAutoInc
        || t == ftLargeint;
}
bool isFloatFieldType(TFieldType t)
{
    return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}
bool isDateTimeFieldType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}
bool isSummableFieldType(TFieldType t)
{
    // Summable means numeric: every float type and every integer type except Boolean.
    return isFloatFieldType(t) || t == ftSmallint || t == ftInteger || t == ftWord
        || t == ftAutoInc || t == ftLargeint;
}

void TSourceFields::Add(const QString &fieldName, const QString &displayName, TFieldType type)
{
    // Each item is heap-owned, so a reference from Items() stays valid while more items are added,
    // until Clear.
    auto f = std::make_unique<TSourceField>();
    f->FieldName = fieldName;
    f->DisplayName = displayName;
    f->DataType = type;
    m_items.push_back(std::move(f));
}

int TSourceFields::IndexOf(const QString &fieldName, TFieldType type) const
{
    // Both type and name must match, so a name listed under two types is found only with the right
    // type.
    for (int i = 0; i < Count(); ++i)
        if (m_items[i]->DataType == type && textKeyEquals(m_items[i]->FieldName, fieldName))
            return i;
    return -1;
}

} // namespace ombrix::cube
