#include "platform/dataset/sqlfill.h"

#include <QSqlError>
#include <QSqlRecord>

namespace ombrix::dataset {

Field fieldFromSql(const QSqlField &f)
{
    Field out;
    out.name = f.name();
    const int len = f.length();
    const int prec = f.precision();
    switch (f.metaType().id()) {
    case QMetaType::Bool: out.kind = FieldKind::Boolean; break;
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::SChar:
        out.kind = FieldKind::SmallInt;
        break;
    case QMetaType::Int: out.kind = FieldKind::Integer; break;
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long:
    case QMetaType::ULong:
        out.kind = FieldKind::LargeInt;
        break;
    case QMetaType::Double: case QMetaType::Float:
        // NUMERIC/DECIMAL report their scale; floating types report none
        if (prec > 0) {
            out.kind = FieldKind::FMTBcd;
            out.size = len > 0 ? len : 18;
            out.decimals = prec;
        } else {
            out.kind = FieldKind::Float;
        }
        break;
    case QMetaType::QDate: out.kind = FieldKind::Date; break;
    case QMetaType::QTime: out.kind = FieldKind::Time; break;
    case QMetaType::QDateTime: out.kind = FieldKind::DateTime; break;
    case QMetaType::QByteArray: out.kind = FieldKind::Blob; break;
    default:
        if (len > 0 && len <= 65535) {
            out.kind = FieldKind::String;
            out.size = len;
        } else {
            out.kind = FieldKind::Memo;
        }
    }
    out.alignment = Qt::Alignment();
    return out;
}

void loadFromQuery(Dataset &ds, QSqlQuery &query, bool keepFields)
{
    if (!query.isActive()) throw DatasetError(QStringLiteral("Consulta não executada"));
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    ds.close();
    if (!keepFields) {
        ds.clearFields();
        for (int i = 0; i < n; ++i) {
            Field f = fieldFromSql(rec.field(i));
            // duplicate names (a join without aliases) get a suffix, as the field list needs unique names
            QString base = f.name.isEmpty() ? QStringLiteral("COLUNA") : f.name;
            f.name = base;
            for (int k = 1; ds.fieldIndex(f.name) >= 0; ++k) f.name = base + u'_' + QString::number(k);
            ds.addField(f);
        }
    } else {
        ds.clearRows();
    }
    std::vector<int> target(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        if (!keepFields) {
            target[size_t(i)] = i;
        } else {
            int f = ds.fieldIndex(rec.fieldName(i));
            if (f >= 0 && !ds.field(f).calculated) target[size_t(i)] = f;
        }
    }
    ds.disableControls();
    try {
        std::vector<bool> seenValue(size_t(n), false);
        QString err;
        while (query.next()) {
            int row = ds.appendRow();
            for (int i = 0; i < n; ++i) {
                int f = target[size_t(i)];
                if (f < 0) continue;
                QVariant v = query.value(i);
                if (v.isNull()) continue;
                Column &c = ds.storage(f);
                // a floating field whose driver hands exact texts (HighPrecision on an
                // unconstrained NUMERIC) becomes an exact decimal at its first value
                if (!seenValue[size_t(i)] && c.store() == Column::Store::Float
                    && v.typeId() == QMetaType::QString && !keepFields) {
                    Field fd = ds.field(f);
                    fd.kind = FieldKind::FMTBcd;
                    fd.size = 0;
                    fd.decimals = 0;
                    ds.removeField(fd.name);
                    ds.addField(fd);
                    ds.moveField(ds.fieldCount() - 1, f);
                }
                seenValue[size_t(i)] = true;
                Column &col = ds.storage(f);
                if (!col.set(row, v, &err))
                    throw DatasetError(QStringLiteral("Campo '%1': %2").arg(ds.field(f).name, err));
            }
        }
    } catch (...) {
        ds.enableControls();
        throw;
    }
    ds.commitAppendedRows();
    ds.enableControls();
    ds.open();
}

void openQuery(Dataset &ds, const QSqlDatabase &db, const QString &sql, const QVariantList &binds,
               bool keepFields)
{
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw DatasetError(q.lastError().text());
    for (const QVariant &b : binds) q.addBindValue(b);
    if (!q.exec()) throw DatasetError(q.lastError().text());
    loadFromQuery(ds, q, keepFields);
}

} // namespace ombrix::dataset
