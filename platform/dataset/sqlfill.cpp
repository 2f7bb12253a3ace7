#include "platform/dataset/sqlfill.h"

#include <QStringDecoder>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace ombrix::dataset {

namespace {
// Whether a column that the driver hands as a double is an exact decimal on the server.
bool isExactDecimal(const QSqlField &f, const QString &driver)
{
    const int t = f.typeID();
    if (driver == u"QPSQL") return t == 1700;                       // NUMERIC
    if (driver == u"QMYSQL" || driver == u"QMARIADB") return t == 246 || t == 0;  // NEWDECIMAL, DECIMAL
    if (driver == u"QIBASE") {
        const int base = t & ~1;
        return (base == 500 || base == 496 || base == 580) && f.precision() > 0;  // scaled SHORT/LONG/INT64
    }
    return f.precision() > 0;
}
} // namespace

Field fieldFromSql(const QSqlField &f, const QString &driver)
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
        if (isExactDecimal(f, driver)) {
            out.kind = FieldKind::FMTBcd;
            out.size = len > 0 ? len : 0;
            out.decimals = prec > 0 ? prec : 0;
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

namespace {
// Firebird's text BLOBs (BLOB SUB_TYPE TEXT) reach us as bytes: the driver does not say
// which sub-type a column has. A BLOB column whose every value is UTF-8 text without NUL
// bytes is a text column and becomes a memo; pictures and other binary data never pass.
void textBlobsToMemo(Dataset &ds)
{
    for (int f = 0; f < ds.fieldCount(); ++f) {
        if (ds.field(f).kind != FieldKind::Blob)
            continue;
        QStringList texts;
        QList<bool> nulls;
        bool text = true;
        for (int r = 0; r < ds.rowCount() && text; ++r) {
            const bool isNull = ds.isNull(r, f);
            nulls << isNull;
            const QByteArray bytes = isNull ? QByteArray() : ds.value(r, f).toByteArray();
            QStringDecoder utf8(QStringDecoder::Utf8);
            QString s = utf8(bytes);
            text = !utf8.hasError() && !bytes.contains('\0');
            texts << s;
        }
        if (!text)
            continue;
        Field memo = ds.field(f);
        memo.kind = FieldKind::Memo;
        memo.size = 0;
        ds.removeField(memo.name);
        const int added = ds.addField(memo);
        for (int r = 0; r < ds.rowCount(); ++r)
            if (!nulls[r])
                ds.setValue(r, added, texts[r]);
        ds.moveField(added, f);
    }
}
} // namespace

void loadFromQuery(Dataset &ds, QSqlQuery &query, bool keepFields)
{
    QString driverName;
    if (const QSqlDriver *d = query.driver()) {
        switch (d->dbmsType()) {
        case QSqlDriver::PostgreSQL: driverName = QStringLiteral("QPSQL"); break;
        case QSqlDriver::MySqlServer: driverName = QStringLiteral("QMYSQL"); break;
        case QSqlDriver::Interbase: driverName = QStringLiteral("QIBASE"); break;
        default: break;
        }
    }
    if (!query.isActive()) throw DatasetError(QStringLiteral("Consulta não executada"));
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    ds.close();
    if (!keepFields) {
        ds.clearFields();
        for (int i = 0; i < n; ++i) {
            Field f = fieldFromSql(rec.field(i), driverName);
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
    {
        ControlsGuard quiet(ds);
        // Column by column appends; the fields that the query does not fill (and the
        // calculated ones) get their nulls when the rows are committed.
        std::vector<Column *> cols(size_t(n), nullptr);
        for (int i = 0; i < n; ++i)
            if (target[size_t(i)] >= 0) cols[size_t(i)] = &ds.storage(target[size_t(i)]);
        if (const int size = query.size(); size > 0) ds.reserveRows(size);
        QString err;
        while (query.next()) {
            for (int i = 0; i < n; ++i) {
                Column *col = cols[size_t(i)];
                if (!col) continue;
                const QVariant v = query.value(i);
                if (v.isNull()) {
                    col->appendNull();
                } else if (!col->append(v, &err)) {
                    ds.commitAppendedRows();
                    throw DatasetError(QStringLiteral("Campo '%1': %2").arg(ds.field(target[size_t(i)]).name, err));
                }
            }
        }
        ds.commitAppendedRows();
    }
    if (driverName == QLatin1String("QIBASE") && !keepFields)
        textBlobsToMemo(ds);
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
