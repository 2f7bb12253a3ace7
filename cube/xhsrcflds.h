#pragma once
// The cube's list of the fields of its source dataset.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace ombrix::cube {

// Field type codes of the source datasets (the classic ordinals).
enum TFieldType : std::uint8_t {
    ftUnknown = 0, ftString = 1, ftSmallint = 2, ftInteger = 3, ftWord = 4, ftBoolean = 5,
    ftFloat = 6, ftCurrency = 7, ftBCD = 8, ftDate = 9, ftTime = 10, ftDateTime = 11,
    ftBytes = 12, ftVarBytes = 13, ftAutoInc = 14, ftBlob = 15, ftMemo = 16, ftGraphic = 17,
    ftFmtMemo = 18, ftParadoxOle = 19, ftDBaseOle = 20, ftTypedBinary = 21, ftCursor = 22,
    ftFixedChar = 23, ftWideString = 24, ftLargeint = 25, ftADT = 26, ftArray = 27,
    ftReference = 28, ftDataSet = 29, ftOraBlob = 30, ftOraClob = 31, ftVariant = 32,
    ftInterface = 33, ftIDispatch = 34, ftGuid = 35, ftTimeStamp = 36, ftFMTBcd = 37
};

bool isTextFieldType(TFieldType t);      // keyed by text, members merged case-insensitively
bool isIntegerFieldType(TFieldType t);   // keyed by a 64-bit integer
bool isFloatFieldType(TFieldType t);     // keyed by the exact value
bool isDateTimeFieldType(TFieldType t);  // keyed by the display text
bool isSummableFieldType(TFieldType t);

struct TSourceField {
    QString FieldName;
    QString DisplayName;
    TFieldType DataType = ftUnknown;
};

class TSourceFields {
public:
    void Add(const QString &fieldName, const QString &displayName, TFieldType type);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    // First item whose name equals `fieldName` regardless of case and whose type is `type`.
    int IndexOf(const QString &fieldName, TFieldType type) const;
    TSourceField &Items(int i) { return *m_items.at(i); }
    const TSourceField &Items(int i) const { return *m_items.at(i); }
private:
    std::vector<std::unique_ptr<TSourceField>> m_items;
};

} // namespace ombrix::cube
