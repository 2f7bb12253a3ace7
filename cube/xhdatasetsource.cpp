#include "cube/xhdatasetsource.h"

#include "platform/dataset/column.h"
#include "platform/dataset/dataset.h"

namespace ombrix::cube {

using dataset::Column;
using dataset::FieldKind;

TFieldType fieldTypeOfKind(int datasetFieldKind)
{
    switch (FieldKind(datasetFieldKind)) {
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

QString DatasetRowSource::sourceName() const { return m_ds.name(); }
bool DatasetRowSource::isOpen() const { return m_ds.isActive(); }

bool DatasetRowSource::open(QString *error)
{
    try {
        m_ds.open();
    } catch (const dataset::DatasetError &e) {
        if (error)
            *error = e.mensagem();
        return false;
    }
    return m_ds.isActive();
}

void DatasetRowSource::close() { m_ds.close(); }
int DatasetRowSource::columnCount() const { return m_ds.fieldCount(); }

RowSourceColumn DatasetRowSource::column(int col) const
{
    const dataset::Field &f = m_ds.field(col);
    return {f.name, fieldTypeOfKind(int(f.kind)), f.label()};
}

qint64 DatasetRowSource::rowCount() const { return m_ds.recordCount(); }
int DatasetRowSource::physical(qint64 row) const { return m_ds.rowAt(int(row)); }
bool DatasetRowSource::isNull(qint64 row, int col) const { return m_ds.isNull(physical(row), col); }
double DatasetRowSource::asFloat(qint64 row, int col) const { return m_ds.asFloat(physical(row), col); }
qint64 DatasetRowSource::asInt64(qint64 row, int col) const { return m_ds.asInteger(physical(row), col); }
QString DatasetRowSource::displayText(qint64 row, int col) const { return m_ds.displayText(physical(row), col); }

QDateTime DatasetRowSource::asDateTime(qint64 row, int col) const
{
    const QVariant v = m_ds.value(physical(row), col);
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

bool DatasetRowSource::textView(qint64 row, int col, QStringView *out) const
{
    if (!m_ds.field(col).displayFormat.isEmpty())
        return false;
    int r = 0;
    const Column &c = m_ds.cell(physical(row), col, &r);
    if (c.store() != Column::Store::Text)
        return false;
    *out = c.isNull(r) ? QStringView() : c.textAt(r);
    return true;
}

} // namespace ombrix::cube
