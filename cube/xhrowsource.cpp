/*
 * Adapts generic row sources for the cube and provides MemoryRowSource, a column store that can be
 * filled cell by cell, row by row, or a whole column at a time. The free functions reach a
 * source's name and its open and close calls through a dynamic_cast to RowSourceControl. A source
 * without that interface therefore counts as open, nameless and needing no work. addColumn picks
 * one Store per column from its TFieldType. The setters grow the column with ensureRow, convert
 * the value to that store and write it, and the readers convert back on request. Texts are
 * interned: rows hold int32 codes into the column's distinct texts, and textCode builds the hash
 * index over them only when first asked.
 */
#include "cube/xhrowsource.h"

#include "cube/xhconsts.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

namespace ombrix::cube {

namespace {
// Julian day number that asFloat subtracts, so a date-time becomes a count of days from that day
// with the time of day as the fraction.
constexpr qint64 JulianDay18991230 = 2415019;
}

QString sourceName(const RowSource &src)
{
    const auto *control = dynamic_cast<const RowSourceControl *>(&src);
    return control ? control->sourceName() : QString();
}

bool isSourceOpen(const RowSource &src)
{
    const auto *control = dynamic_cast<const RowSourceControl *>(&src);
    // A source that is not a RowSourceControl has nothing to open, so it counts as open, and
    // openSource succeeds on it without doing anything.
    return !control || control->isOpen();
}

bool openSource(RowSource &src, QString *error)
{
    auto *control = dynamic_cast<RowSourceControl *>(&src);
    return !control || control->open(error);
}

void closeSource(RowSource &src)
{
    // Closing a source without the control interface does nothing.
    if (auto *control = dynamic_cast<RowSourceControl *>(&src))
        control->close();
}

int indexOfColumn(const RowSource &src, const QString &name)
{
    // Linear scan where the first match wins: if two fields compare equal under textKeyEquals, the
    // lower index is returned.
    for (int c = 0; c < src.fieldCount(); ++c)
        if (textKeyEquals(src.field(c).name, name))
            return c;
    return -1;
}

TFieldType fieldTypeOfKind(dataset::FieldKind kind)
{
    using dataset::FieldKind;
    // Each FieldKind listed has its own type; a value outside these cases falls through to
    // ftUnknown.
    switch (kind) {
    case FieldKind::String: return ftString;
    case FieldKind::Memo: return ftMemo;
    case FieldKind::SmallInt: return ftSmallint;
    case FieldKind::Integer: return ftInteger;
    case FieldKind::Word: return ftWord;
    case FieldKind::LargeInt: return ftLargeint;
    case FieldKind::AutoInc: return ftAutoInc;
    case FieldKind::Boolean: return ftBoolean;
    case FieldKind::Float: return ftFloat;
    case FieldKind::Currency: return ftCurrency;
    case FieldKind::BCD: return ftBCD;
    case FieldKind::FMTBcd: return ftFMTBcd;
    case FieldKind::Date: return ftDate;
    case FieldKind::Time: return ftTime;
    case FieldKind::DateTime: return ftDateTime;
    case FieldKind::TimeStamp: return ftTimeStamp;
    case FieldKind::Blob: return ftBlob;
    }
    return ftUnknown;
}

dataset::FieldKind fieldKindOfType(TFieldType type)
{
    using dataset::FieldKind;
    // Several types fold into one kind: both memo types to Memo, the binary types to Blob, and
    // every unlisted type (ftString, ftFixedChar, ftWideString, ftUnknown and the rest) to String.
    // So the round trip fieldTypeOfKind(fieldKindOfType(ftWideString)) gives ftString.
    switch (type) {
    case ftSmallint: return FieldKind::SmallInt;
    case ftInteger: return FieldKind::Integer;
    case ftWord: return FieldKind::Word;
    case ftLargeint: return FieldKind::LargeInt;
    case ftAutoInc: return FieldKind::AutoInc;
    case ftBoolean: return FieldKind::Boolean;
    case ftFloat: return FieldKind::Float;
    case ftCurrency: return FieldKind::Currency;
    case ftBCD: return FieldKind::BCD;
    case ftFMTBcd: return FieldKind::FMTBcd;
    case ftDate: return FieldKind::Date;
    case ftTime: return FieldKind::Time;
    case ftDateTime: return FieldKind::DateTime;
    case ftTimeStamp: return FieldKind::TimeStamp;
    case ftMemo: case ftFmtMemo: return FieldKind::Memo;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob:
        return FieldKind::Blob;
    default: return FieldKind::String;
    }
}

QString dateDisplayText(const QDate &d)
{
    // An invalid date gives an empty string rather than text.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString dateTimeDisplayText(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    // A date-time exactly at midnight shows as the date alone, so a date stored as a date-time
    // gains no time suffix. Any other time, even one millisecond past midnight, takes the full
    // form, which shows no milliseconds.
    if (dt.time() == QTime(0, 0))
        return dateDisplayText(dt.date());
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

int MemoryRowSource::addColumn(const QString &name, TFieldType type, const QString &label)
{
    // The store is chosen in this order: text types keep interned codes, integer types (Boolean
    // included) keep qint64, date and time types keep milliseconds in the same qint64 vector, and
    // float types keep doubles. Any other type, such as binaries or ftGuid, falls back to text.
    // The new column's vectors start empty and grow on write through ensureRow.
    Col c;
    c.field = dataset::Field(name, fieldKindOfType(type));
    c.field.displayLabel = label;
    c.type = type;
    if (isTextFieldType(type))
        c.store = Store::Text;
    else if (isIntegerFieldType(type))
        c.store = Store::Integer;
    else if (isDateTimeFieldType(type))
        c.store = Store::DateTime;
    else if (isFloatFieldType(type))
        c.store = Store::Number;
    else
        c.store = Store::Text;
    m_cols.push_back(std::move(c));
    return int(m_cols.size()) - 1;
}

// Reserves capacity only in the vectors the column's store uses, plus its null flags. No rows are
// added, m_rows is unchanged, and columns added later get no reservation.
void MemoryRowSource::reserve(qint64 rows)
{
    for (Col &c : m_cols) {
        c.null.reserve(size_t(rows));
        switch (c.store) {
        case Store::Number: c.d.reserve(size_t(rows)); break;
        case Store::Integer: case Store::DateTime: c.i.reserve(size_t(rows)); break;
        case Store::Text: c.code.reserve(size_t(rows)); break;
        }
    }
}

// Grows one column so that index `row` exists. New rows are null (flag 1) with a value of 0, or
// code -1 for text, so a cell never written reads as null. For example, a 3-row column written at
// row 5 gains rows 3 to 5, all null until the caller sets row 5. m_rows is raised to row + 1 when
// needed.
void MemoryRowSource::ensureRow(Col &c, qint64 row)
{
    const size_t need = size_t(row) + 1;
    if (c.null.size() < need) {
        c.null.resize(need, 1);
        switch (c.store) {
        case Store::Number: c.d.resize(need, 0.0); break;
        case Store::Integer: case Store::DateTime: c.i.resize(need, 0); break;
        case Store::Text: c.code.resize(need, -1); break;
        }
    }
    if (row + 1 > m_rows)
        m_rows = row + 1;
}

// Pads every column to `rows` (nothing when rows is 0 or less) and never shrinks: m_rows keeps the
// larger of the old and new counts.
void MemoryRowSource::resizeRows(qint64 rows)
{
    for (Col &c : m_cols)
        if (rows > 0)
            ensureRow(c, rows - 1);
    m_rows = std::max(m_rows, rows);
}

int MemoryRowSource::addIntegerColumn(const QString &name, std::vector<qint64> &&values,
                                      std::vector<std::uint8_t> &&null)
{
    const int col = addColumn(name, ftInteger);
    Col &c = m_cols[size_t(col)];
    c.i = std::move(values);
    c.null = std::move(null);
    // The moved vectors are taken as they are, and the row count grows to the length of `null`.
    m_rows = std::max(m_rows, qint64(c.null.size()));
    return col;
}

int MemoryRowSource::addNumberColumn(const QString &name, std::vector<double> &&values,
                                     std::vector<std::uint8_t> &&null)
{
    const int col = addColumn(name, ftFloat);
    Col &c = m_cols[size_t(col)];
    c.d = std::move(values);
    c.null = std::move(null);
    m_rows = std::max(m_rows, qint64(c.null.size()));
    return col;
}

int MemoryRowSource::addTextColumn(const QString &name, std::vector<std::int32_t> &&codes,
                                   std::vector<QString> &&texts, std::vector<std::uint8_t> &&null)
{
    const int col = addColumn(name, ftString);
    Col &c = m_cols[size_t(col)];
    // The code of every given text in the column's distinct texts. The index of
    // textCode() is made when first asked for: a filler that hands whole columns
    // over seldom needs it.
    std::unordered_map<std::u16string_view, std::int32_t> distinct;
    distinct.reserve(texts.size());
    std::vector<std::int32_t> codeOf(texts.size());
    // Stays true while each text lands at its own index, meaning `texts` held no duplicates. In
    // that case the given codes are already valid and are kept unchanged.
    bool same = true;
    for (size_t k = 0; k < texts.size(); ++k) {
        const QString &t = texts[k];
        // Keys are views into the strings of `texts`, which live through the loop. The offered
        // code is the next free index and is kept only when the text is new. For example, texts
        // {"a","b","a"} give c.texts {"a","b"} and codeOf {0,1,0}, so `same` turns false at k = 2
        // and a row code of 2 becomes 0.
        const auto [at, added] = distinct.try_emplace(
            std::u16string_view(reinterpret_cast<const char16_t *>(t.utf16()), size_t(t.size())),
            std::int32_t(c.texts.size()));
        if (added)
            c.texts.push_back(t);
        codeOf[k] = at->second;
        same = same && codeOf[k] == std::int32_t(k);
    }
    c.code = std::move(codes);
    c.null = std::move(null);
    // A null row's code is -1, as setNull leaves it.
    for (size_t r = 0; r < c.code.size(); ++r)
        c.code[r] = c.null[r] ? -1 : same ? c.code[r] : codeOf[size_t(c.code[r])];
    // A text column's length is also the length of its `null` vector.
    m_rows = std::max(m_rows, qint64(c.null.size()));
    return col;
}

void MemoryRowSource::setNull(qint64 row, int col)
{
    Col &c = m_cols[size_t(col)];
    ensureRow(c, row);
    c.null[size_t(row)] = 1;
}

// Converts the value to the column's store. Integers round to nearest with halves away from zero
// (2.5 gives 3), and text gets up to 15 significant digits. For a date or time column, the value
// is truncated to a qint64 and stored as the raw millisecond count.
void MemoryRowSource::setDouble(qint64 row, int col, double v)
{
    Col &c = m_cols[size_t(col)];
    ensureRow(c, row);
    c.null[size_t(row)] = 0;
    switch (c.store) {
    case Store::Number: c.d[size_t(row)] = v; break;
    case Store::Integer: c.i[size_t(row)] = qint64(std::llround(v)); break;
    case Store::Text: c.null[size_t(row)] = 1; setText(row, col, QString::number(v, 'g', 15)); break;
    case Store::DateTime: c.i[size_t(row)] = qint64(v); break;
    }
}

// An integer held in a number column goes through double(v), which loses precision past 2^53. A
// text column gets the decimal form through setText.
void MemoryRowSource::setInt(qint64 row, int col, qint64 v)
{
    Col &c = m_cols[size_t(col)];
    ensureRow(c, row);
    c.null[size_t(row)] = 0;
    switch (c.store) {
    case Store::Number: c.d[size_t(row)] = double(v); break;
    case Store::Integer: case Store::DateTime: c.i[size_t(row)] = v; break;
    case Store::Text: setText(row, col, QString::number(v)); break;
    }
}

// A non-text column parses the text as a number with ',' read as '.', so "3,5" becomes 3.5 and
// then goes through setDouble. Text that does not parse, such as "1,234.5" (which becomes
// "1.234.5"), makes the row null.
void MemoryRowSource::setText(qint64 row, int col, const QString &v)
{
    Col &c = m_cols[size_t(col)];
    ensureRow(c, row);
    if (c.store != Store::Text) {
        bool ok = false;
        // A copy is made because replace changes the string in place.
        const double d = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            setDouble(row, col, d);
        else
            c.null[size_t(row)] = 1;
        return;
    }
    c.null[size_t(row)] = 0;
    c.code[size_t(row)] = textCode(col, v);
}

// The hash index is rebuilt from `texts` whenever it holds fewer entries than there are texts,
// which happens after addTextColumn filled `texts` without touching the index. From then on, the
// index and `texts` grow together. Lookup is exact and case-sensitive.
std::int32_t MemoryRowSource::textCode(int col, const QString &v)
{
    Col &c = m_cols[size_t(col)];
    if (c.textIndex.size() < qsizetype(c.texts.size()))   // texts handed over whole
        for (size_t k = 0; k < c.texts.size(); ++k)
            c.textIndex.insert(c.texts[k], std::int32_t(k));
    auto it = c.textIndex.constFind(v);
    if (it != c.textIndex.constEnd())
        return it.value();
    const auto code = std::int32_t(c.texts.size());
    c.texts.push_back(v);
    c.textIndex.insert(v, code);
    return code;
}

// Stores `code` as given, without checking it against the column's texts. Later reads index
// `texts` by it, so it must come from textCode.
void MemoryRowSource::setTextCode(qint64 row, int col, std::int32_t code)
{
    Col &c = m_cols[size_t(col)];
    ensureRow(c, row);
    c.null[size_t(row)] = 0;
    c.code[size_t(row)] = code;
}

// A valid date is stored as its midnight in UTC; an invalid one makes the row null through
// setDateTime.
void MemoryRowSource::setDate(qint64 row, int col, const QDate &v)
{
    setDateTime(row, col, v.isValid() ? QDateTime(v, QTime(0, 0), Qt::UTC) : QDateTime());
}

// Date and time columns keep the date and clock time of `v` relabelled as UTC, so no zone shift
// happens: 10:00 stays 10:00 when utcDateTime reads it back. Other columns receive the display
// text. Text columns keep it as it is, while number and integer columns fail to parse dd/MM/yyyy
// and turn the row null.
void MemoryRowSource::setDateTime(qint64 row, int col, const QDateTime &v)
{
    Col &c = m_cols[size_t(col)];
    ensureRow(c, row);
    if (!v.isValid()) {
        c.null[size_t(row)] = 1;
        return;
    }
    c.null[size_t(row)] = 0;
    if (c.store == Store::DateTime)
        c.i[size_t(row)] = QDateTime(v.date(), v.time(), Qt::UTC).toMSecsSinceEpoch();
    else
        setText(row, col, dateTimeDisplayText(v));
}

// Writes row m_rows in every column; missing trailing values and null or invalid variants become
// null. A variant that is not a date, date-time, string, floating point or bool is read with
// toLongLong, which gives 0 when it does not convert.
void MemoryRowSource::appendRow(const QVariantList &values)
{
    const qint64 row = m_rows;
    for (int col = 0; col < fieldCount(); ++col) {
        const QVariant v = col < values.size() ? values.at(col) : QVariant();
        if (!v.isValid() || v.isNull()) {
            setNull(row, col);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::QDate: setDate(row, col, v.toDate()); break;
        case QMetaType::QDateTime: setDateTime(row, col, v.toDateTime()); break;
        case QMetaType::QString: setText(row, col, v.toString()); break;
        case QMetaType::Double: case QMetaType::Float: setDouble(row, col, v.toDouble()); break;
        case QMetaType::Bool: setInt(row, col, v.toBool() ? 1 : 0); break;
        default: setInt(row, col, v.toLongLong()); break;
        }
    }
    // Set here as well, so that a source with no columns still counts the appended row.
    m_rows = row + 1;
}

bool MemoryRowSource::isNull(qint64 row, int col) const
{
    return m_cols[size_t(col)].null[size_t(row)] != 0;
}

// Reverses setDateTime's storing: the millisecond count is read back as UTC.
static QDateTime utcDateTime(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

double MemoryRowSource::asFloat(qint64 row, int col) const
{
    const Col &c = m_cols[size_t(col)];
    if (c.null[size_t(row)])
        return 0.0;
    switch (c.store) {
    case Store::Number: return c.d[size_t(row)];
    case Store::Integer: return double(c.i[size_t(row)]);
    // Days counted from JulianDay18991230 plus the fraction of the day; for example, 18:00 adds
    // 64800000 / 86400000 = 0.75.
    case Store::DateTime: {
        const QDateTime dt = utcDateTime(c.i[size_t(row)]);
        return double(dt.date().toJulianDay() - JulianDay18991230)
            + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    // Parsed as setText does, with ',' read as '.'; text that is not a number gives 0.0.
    case Store::Text: {
        bool ok = false;
        const double d = QString(c.texts[size_t(c.code[size_t(row)])])
                             .replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? d : 0.0;
    }
    }
    return 0.0;
}

qint64 MemoryRowSource::asInteger(qint64 row, int col) const
{
    const Col &c = m_cols[size_t(col)];
    if (c.null[size_t(row)])
        return 0;
    switch (c.store) {
    case Store::Integer: return c.i[size_t(row)];
    case Store::Number: return qint64(std::nearbyint(c.d[size_t(row)]));
    default: return qint64(asFloat(row, col));
    }
}

QString MemoryRowSource::displayText(qint64 row, int col) const
{
    const Col &c = m_cols[size_t(col)];
    if (c.null[size_t(row)])
        return QString();
    switch (c.store) {
    case Store::Text: return c.texts[size_t(c.code[size_t(row)])];
    case Store::Integer: return QString::number(c.i[size_t(row)]);
    case Store::Number: return formatG(c.d[size_t(row)]);
    case Store::DateTime: {
        const QDateTime dt = utcDateTime(c.i[size_t(row)]);
        // The declared type chooses the form: ftDate shows the date, ftTime shows only HH:mm:ss,
        // and the other types show the date with its time unless that time is midnight.
        if (c.type == ftDate)
            return dateDisplayText(dt.date());
        if (c.type == ftTime)
            return dt.time().toString(QStringLiteral("HH:mm:ss"));
        return dateTimeDisplayText(dt);
    }
    }
    return QString();
}

// Returns pointers into the column's vectors, which stay valid only until the column is written
// again. It fails unless the column stores text and its vectors cover every row; they may not when
// other columns were written further.
bool MemoryRowSource::textCodes(int col, TextCodes &out) const
{
    const Col &c = m_cols[size_t(col)];
    if (c.store != Store::Text || qint64(c.code.size()) < m_rows || qint64(c.null.size()) < m_rows)
        return false;
    out = {c.code.data(), c.null.data(), c.texts.data(), std::int32_t(c.texts.size())};
    return true;
}

bool MemoryRowSource::numberColumn(int col, const double *&values, const std::uint8_t *&null) const
{
    const Col &c = m_cols[size_t(col)];
    // Same checks as textCodes, for a column that stores doubles.
    if (c.store != Store::Number || qint64(c.d.size()) < m_rows || qint64(c.null.size()) < m_rows)
        return false;
    values = c.d.data();
    null = c.null.data();
    return true;
}

QDateTime MemoryRowSource::asDateTime(qint64 row, int col) const
{
    const Col &c = m_cols[size_t(col)];
    // Only date and time columns answer; any other store gives an invalid QDateTime.
    if (c.null[size_t(row)] || c.store != Store::DateTime)
        return QDateTime();
    return utcDateTime(c.i[size_t(row)]);
}

QVariant MemoryRowSource::value(qint64 row, int col) const
{
    const Col &c = m_cols[size_t(col)];
    if (c.null[size_t(row)])
        return QVariant();
    // Typed by store: QString for text, qint64 for integers (Boolean columns included), double for
    // numbers, QDate for ftDate columns and QDateTime for the other date and time types.
    switch (c.store) {
    case Store::Text: return displayText(row, col);
    case Store::Integer: return c.i[size_t(row)];
    case Store::Number: return c.d[size_t(row)];
    case Store::DateTime: {
        const QDateTime dt = utcDateTime(c.i[size_t(row)]);
        return c.type == ftDate ? QVariant(dt.date()) : QVariant(dt);
    }
    }
    return QVariant();
}

} // namespace ombrix::cube
