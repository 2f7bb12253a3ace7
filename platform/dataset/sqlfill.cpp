#include <algorithm>
#include "platform/dataset/sqlfill.h"

#include <QLibrary>
#include <QSqlResult>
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
    case QMetaType::QByteArray:
        // MariaDB flags the texts of a binary collation (utf8mb4_bin) as binary, and the
        // driver hands them as bytes: a CHAR or VARCHAR is still a text.
        if ((driver == u"QMYSQL" || driver == u"QMARIADB") && (f.typeID() == 253 || f.typeID() == 254 || f.typeID() == 15)
            && len > 0 && len <= 65535) {
            out.kind = FieldKind::String;
            out.size = len;
        } else {
            out.kind = FieldKind::Blob;
        }
        break;
    default:
        if (len > 0 && len <= 65535) {
            out.kind = FieldKind::String;
            // Firebird gives the length in bytes of the connection's character set; our
            // connections speak UTF-8, four bytes a character, so VARCHAR(254) is 254 wide
            // (not a 1,016-character text that would count as a memo).
            out.size = driver == u"QIBASE" ? std::max(1, len / 4) : len;
        } else {
            out.kind = FieldKind::Memo;
        }
    }
    out.alignment = Qt::Alignment();
    return out;
}

namespace {
// Firebird's text BLOBs (BLOB SUB_TYPE TEXT), and MariaDB's TEXT columns of a binary
// collation, reach us as bytes: the driver does not say which kind a column has. A BLOB column whose every value is UTF-8 text without NUL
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

// PostgreSQL hands every value as text in its result (PGresult). The driver turns each
// cell into a QVariant, parsing dates through the time-zone machinery; for the common
// types the texts are read here straight into the columns instead, with the same
// results. libpq is the library that the driver plugin has already loaded; anything
// unusual (another type, a date form other than the plain ISO one, a column of another
// kind) goes through the driver's value as before.
namespace {
class PgTextReader {
public:
    // Whether the reader can be used for this query (its driver's result is a PGresult).
    bool attach(QSqlQuery &query)
    {
        if (query.driver() == nullptr || query.driver()->dbmsType() != QSqlDriver::PostgreSQL) return false;
        if (!resolve()) return false;
        m_query = &query;
        return current() != nullptr;
    }

    // Appends field i of the current row to col; false when the driver's value has to be used.
    bool append(Column &col, int i)
    {
        const void *r = m_result;
        const int row = m_row;
        if (api().getisnull(r, row, i)) {
            col.appendNull();
            return true;
        }
        const char *v = api().getvalue(r, row, i);
        const int len = api().getlength(r, row, i);
        switch (api().ftype(r, i)) {
        case 21: case 23: case 20: {  // int2, int4, int8
            if (col.store() != Column::Store::Int32 && col.store() != Column::Store::Int64) return false;
            qint64 x = 0;
            if (!readInteger(v, len, &x)) return false;
            if (col.store() == Column::Store::Int32 && x != qint64(qint32(x))) return false;
            col.appendInt(x);
            return true;
        }
        case 1700:  // numeric
            if (col.store() != Column::Store::Decimal || len > 64) return false;
            return col.appendDecimal(latin1(v, len));
        case 25: case 1043: case 1042: {  // text, varchar, bpchar
            if (col.store() != Column::Store::Text) return false;
            if (len >= 3 && v[0] == '\xEF' && v[1] == '\xBB' && v[2] == '\xBF') return false;
            m_text.resize(len);
            QChar *end = m_utf8.appendToBuffer(m_text.data(), QByteArrayView(v, len));
            col.appendText(QStringView(m_text.constData(), end - m_text.constData()));
            return true;
        }
        case 1082: {  // date: yyyy-mm-dd
            QDate d;
            if (col.store() != Column::Store::Date || len != 10 || !readDate(v, &d)) return false;
            col.appendStamp(d.toJulianDay());
            return true;
        }
        case 1114: {  // timestamp without time zone: yyyy-mm-dd hh:mm:ss
            QDate d;
            int h = 0, m = 0, sec = 0;
            if (col.store() != Column::Store::Stamp || len != 19 || !readDate(v, &d) || v[10] != ' '
                || !digits(v + 11, 2, &h) || v[13] != ':' || !digits(v + 14, 2, &m) || v[16] != ':'
                || !digits(v + 17, 2, &sec) || !QTime::isValid(h, m, sec))
                return false;
            col.appendStamp(datetime::stamp(d, QTime(h, m, sec)));
            return true;
        }
        default: return false;
        }
    }

    // After query.next(): the row that the driver holds now.
    bool next() { return current() != nullptr; }

private:
    struct Api {
        int (*getisnull)(const void *, int, int) = nullptr;
        char *(*getvalue)(const void *, int, int) = nullptr;
        int (*getlength)(const void *, int, int) = nullptr;
        unsigned (*ftype)(const void *, int) = nullptr;
        bool ok = false;
    };
    static Api &api()
    {
        static Api a = [] {
            Api x;
            QLibrary pq(QStringLiteral("pq"), 5);
            x.getisnull = reinterpret_cast<decltype(x.getisnull)>(pq.resolve("PQgetisnull"));
            x.getvalue = reinterpret_cast<decltype(x.getvalue)>(pq.resolve("PQgetvalue"));
            x.getlength = reinterpret_cast<decltype(x.getlength)>(pq.resolve("PQgetlength"));
            x.ftype = reinterpret_cast<decltype(x.ftype)>(pq.resolve("PQftype"));
            x.ok = x.getisnull && x.getvalue && x.getlength && x.ftype;
            return x;
        }();
        return a;
    }
    static bool resolve() { return api().ok; }

    const void *current()
    {
        const QSqlResult *res = m_query->result();
        const QVariant h = res ? res->handle() : QVariant();
        const char *type = h.isValid() ? h.metaType().name() : nullptr;
        m_result = type && (qstrcmp(type, "pg_result*") == 0 || qstrcmp(type, "PGresult*") == 0)
                       ? *static_cast<const void *const *>(h.constData())
                       : nullptr;
        m_row = m_query->isForwardOnly() ? 0 : std::max(0, m_query->at());
        return m_result;
    }

    static bool digits(const char *v, int n, int *out)
    {
        int x = 0;
        for (int k = 0; k < n; ++k) {
            if (v[k] < '0' || v[k] > '9') return false;
            x = x * 10 + (v[k] - '0');
        }
        *out = x;
        return true;
    }
    static bool readDate(const char *v, QDate *d)
    {
        int y = 0, m = 0, day = 0;
        if (!digits(v, 4, &y) || v[4] != '-' || !digits(v + 5, 2, &m) || v[7] != '-' || !digits(v + 8, 2, &day))
            return false;
        *d = QDate(y, m, day);
        return d->isValid();
    }
    static bool readInteger(const char *v, int len, qint64 *out)
    {
        if (len <= 0 || len > 19) return false;
        int k = v[0] == '-' ? 1 : 0;
        if (k == len) return false;
        qint64 x = 0;
        for (; k < len; ++k) {
            if (v[k] < '0' || v[k] > '9') return false;
            x = x * 10 + (v[k] - '0');
        }
        *out = v[0] == '-' ? -x : x;
        return true;
    }
    QStringView latin1(const char *v, int len)
    {
        for (int k = 0; k < len; ++k) m_number[k] = char16_t(uchar(v[k]));
        return QStringView(m_number, len);
    }

    QSqlQuery *m_query = nullptr;
    const void *m_result = nullptr;
    int m_row = 0;
    QString m_text;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    char16_t m_number[64];
};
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
    // Firebird's scaled integers (NUMERIC, DECIMAL, their sums) come from the driver as the
    // integer times a power of ten in floating point, so 148512 at scale 2 reads
    // 1485.1200000000001: such a value is written back at the column's scale.
    std::vector<int> scale(size_t(n), -1);
    if (driverName == u"QIBASE")
        for (int i = 0; i < n; ++i)
            if (isExactDecimal(rec.field(i), driverName)) scale[size_t(i)] = rec.field(i).precision();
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
        PgTextReader pg;
        const bool direct = pg.attach(query);
        while (query.next()) {
            const bool rowDirect = direct && pg.next();
            for (int i = 0; i < n; ++i) {
                Column *col = cols[size_t(i)];
                if (!col) continue;
                if (rowDirect && pg.append(*col, i)) continue;
                QVariant v = query.value(i);
                if (const int k = scale[size_t(i)]; k >= 0 && !v.isNull()
                    && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::QString)) {
                    bool ok = false;
                    const double d = v.toDouble(&ok);
                    if (ok) v = QString::number(d, 'f', k);
                }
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
    if ((driverName == QLatin1String("QIBASE") || driverName == QLatin1String("QMYSQL")) && !keepFields)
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
