#pragma once
// Fields of a dataset: name, kind and the display attributes that the grid,
// the reports and the exports read. See README.md in this folder.
#include "platform/erro.h"

#include <QString>
#include <QVariant>
#include <Qt>
#include <functional>
#include <stdexcept>

namespace ombrix::dataset {

class Dataset;

// The kinds a field can have. They follow the field types that the local
// tables, the exports and the result set speak of (string, memo, BCD, ...).
enum class FieldKind {
    String,    // text with a size (characters)
    Memo,      // long text
    SmallInt,  // 16-bit integer
    Integer,   // 32-bit integer
    Word,      // unsigned 16-bit integer
    LargeInt,  // 64-bit integer
    AutoInc,   // 32-bit automatic number
    Boolean,
    Float,     // double
    Currency,  // double shown as money
    BCD,       // exact decimal: size = precision, decimals = scale
    FMTBcd,    // exact decimal of a server NUMERIC/DECIMAL: size = precision, decimals = scale
    Date,
    Time,
    DateTime,
    TimeStamp,
    Blob,
};

QString fieldKindName(FieldKind k);                 // "String", "FMTBcd", ...
bool fieldKindFromName(const QString &name, FieldKind *k);
bool isNumericKind(FieldKind k);   // integers, word, float, currency, BCD, FMTBcd
bool isIntegerKind(FieldKind k);   // SmallInt, Integer, Word, LargeInt, AutoInc
bool isDecimalKind(FieldKind k);   // BCD, FMTBcd
bool isFloatKind(FieldKind k);     // Float, Currency
bool isTextKind(FieldKind k);      // String, Memo
bool isDateTimeKind(FieldKind k);  // Date, Time, DateTime, TimeStamp
// The alignment a field gets when none is set: numbers right, the rest left.
Qt::Alignment defaultAlignment(FieldKind k);

// Raised by dataset and local-table operations that cannot be done
// (unknown field, value that the field cannot take, a file that is not ours...).
class DatasetError : public ombrix::Erro {
public:
    explicit DatasetError(const QString &message) : ombrix::Erro(message, ombrix::TipoErro::Dados) {}
};

// Computes the value of a calculated field for one record (physical row). Throwing
// (any exception) or an empty value leaves the field empty on that record.
using FieldCalculator = std::function<QVariant(const Dataset &ds, int row)>;

struct Field {
    QString name;
    FieldKind kind = FieldKind::String;
    int size = 0;             // String: characters; BCD/FMTBcd: precision
    int decimals = 0;         // BCD/FMTBcd: scale
    QString displayLabel;     // caption; empty: the name
    int displayWidth = 0;     // characters; 0: chosen by the view
    QString displayFormat;    // number mask ("###,###,##0.00") or date mask
    Qt::Alignment alignment;  // empty: defaultAlignment(kind)
    bool visible = true;
    qintptr tag = 0;
    bool calculated = false;  // computed per record, not stored
    bool readOnly = false;
    FieldCalculator calculator;  // for calculated fields, used by the standard pass

    Field() = default;
    Field(const QString &n, FieldKind k, int sz = 0, int dec = 0)
        : name(n), kind(k), size(sz), decimals(dec) {}

    QString label() const { return displayLabel.isEmpty() ? name : displayLabel; }
    Qt::Alignment effectiveAlignment() const
    {
        return alignment ? alignment : defaultAlignment(kind);
    }
};

} // namespace ombrix::dataset
