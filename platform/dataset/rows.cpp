/*
 * Gives the Rows base class default reads that derive null checks, numbers, integers, plain text
 * and masked display text from value() and its QVariant type. DatasetRows forwards each read to a
 * Dataset after turning a view position into a physical row through rowAt. MemoryRows owns its
 * Dataset through the private OwnedDataset base. That base is listed before DatasetRows, so the
 * dataset exists when DatasetRows binds its reference to it.
 */
#include "platform/dataset/rows.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/displayformat.h"
#include "platform/fmt/formatfloat.h"

#include <cmath>

namespace ombrix::dataset {

namespace {

// A value as a number: texts read with either decimal mark, dates and times as
// the date-time serial (days since 30/12/1899).
double numberOf(const QVariant &v)
{
    // Invalid and null both read as 0, the same null rule that asFloat and asInteger keep.
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().replace(u',', u'.').toDouble();
    case QMetaType::QDate: return fmt::DateToSerial(v.toDate());
    case QMetaType::QTime: return fmt::TimeToSerial(v.toTime());
    case QMetaType::QDateTime: return fmt::DateTimeToSerial(v.toDateTime());
    default: return v.toDouble();
    }
}

} // namespace

// ---- Rows: what a provider that only gives values gets ------------------------------

Rows::~Rows() = default;

bool Rows::isNull(qint64 row, int f) const
{
    const QVariant v = value(row, f);
    return !v.isValid() || v.isNull();
}

double Rows::asFloat(qint64 row, int f) const { return numberOf(value(row, f)); }

qint64 Rows::asInteger(qint64 row, int f) const
{
    const QVariant v = value(row, f);
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    // Text goes through toLongLong, so "12.5" does not parse and gives 0.
    case QMetaType::QString: return v.toString().toLongLong();
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case QMetaType::Double: case QMetaType::Float: return qint64(std::llround(v.toDouble()));
    default: return v.toLongLong();
    }
}

QString Rows::text(qint64 row, int f) const
{
    const QVariant v = value(row, f);
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    // Doubles go through plainNumber instead of QVariant::toString, so they keep the module's
    // plain number text.
    case QMetaType::Double: case QMetaType::Float: return plainNumber(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return plainDate(v.toDate());
    case QMetaType::QTime: return plainTime(v.toTime());
    case QMetaType::QDateTime: return plainDateTime(v.toDateTime().date(), v.toDateTime().time());
    case QMetaType::QByteArray: return QStringLiteral("(BLOB)");
    default: return v.toString();
    }
}

QString Rows::displayText(qint64 row, int f) const
{
    // An empty mask hands the cell to text(), so a field without a mask shows the same text as a
    // plain read.
    const QString &mask = field(f).displayFormat;
    if (mask.isEmpty())
        return text(row, f);
    const QVariant v = value(row, f);
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    // Every integer and floating kind reaches formatNumber as a double.
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
        return formatNumber(mask, v.toDouble());
    case QMetaType::QDate: return formatDateTime(mask, v.toDate(), QTime(0, 0));
    // A bare time is paired with 30/12/1899, the serial's day zero, so the mask sees only the time
    // of day.
    case QMetaType::QTime: return formatDateTime(mask, QDate(1899, 12, 30), v.toTime());
    case QMetaType::QDateTime: return formatDateTime(mask, v.toDateTime().date(), v.toDateTime().time());
    default: return text(row, f);
    }
}

// These defaults suit a provider that keeps no typed columns: no cell, no column, and a row is its
// own column row.
const Column *Rows::cell(qint64, int, int *) const { return nullptr; }
const Column *Rows::column(int) const { return nullptr; }
int Rows::columnRow(qint64 row) const { return int(row); }

int Rows::fieldIndex(const QString &name) const
{
    // Linear scan; with names that differ only in case, the lowest index wins.
    for (int f = 0; f < fieldCount(); ++f)
        if (field(f).name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return -1;
}

// ---- DatasetRows --------------------------------------------------------------------

int DatasetRows::physicalRow(qint64 row) const { return m_ds.rowAt(int(row)); }
int DatasetRows::fieldCount() const { return m_ds.fieldCount(); }
const Field &DatasetRows::field(int f) const { return m_ds.field(f); }
qint64 DatasetRows::rowCount() const { return m_ds.recordCount(); }
QVariant DatasetRows::value(qint64 row, int f) const { return m_ds.value(physicalRow(row), f); }
bool DatasetRows::isNull(qint64 row, int f) const { return m_ds.isNull(physicalRow(row), f); }
double DatasetRows::asFloat(qint64 row, int f) const
{
    // The dataset gives its storage numbers for dates (julian days, milliseconds).
    const int r = physicalRow(row);
    // Date and time kinds read the value through numberOf to get the date-time serial; other kinds
    // keep the dataset's own conversion.
    return isDateTimeKind(m_ds.field(f).kind) ? numberOf(m_ds.value(r, f)) : m_ds.asFloat(r, f);
}
qint64 DatasetRows::asInteger(qint64 row, int f) const { return m_ds.asInteger(physicalRow(row), f); }
QString DatasetRows::text(qint64 row, int f) const { return m_ds.text(physicalRow(row), f); }
QString DatasetRows::displayText(qint64 row, int f) const { return m_ds.displayText(physicalRow(row), f); }

const Column *DatasetRows::cell(qint64 row, int f, int *columnRow) const
{
    // The dataset always hands a reference here, so this override never returns null.
    return &m_ds.cell(physicalRow(row), f, columnRow);
}

const Column *DatasetRows::column(int f) const
{
    if (m_ds.field(f).calculated)
        return nullptr;
    int columnRow = 0;
    // Row 0 only serves to reach the column.
    return &m_ds.cell(0, f, &columnRow);   // a stored field's column, whatever the row
}

// ---- MemoryRows: a dataset in natural order, no filter ------------------------------

detail::OwnedDataset::OwnedDataset() : owned(std::make_unique<Dataset>()) { owned->open(); }
detail::OwnedDataset::~OwnedDataset() = default;

MemoryRows::MemoryRows() : DatasetRows(*owned) {}

int MemoryRows::addField(const Field &f) { return owned->addField(f); }
Field &MemoryRows::fieldRef(int f) { return owned->field(f); }

void MemoryRows::appendRow(const QVariantList &values)
{
    // Written whole and placed once; a value a field cannot take leaves no row behind.
    owned->appendRow(values);
}

// The row is a view position, mapped to the physical row before the write.
void MemoryRows::setValue(qint64 row, int f, const QVariant &v) { owned->setValue(physicalRow(row), f, v); }

} // namespace ombrix::dataset
