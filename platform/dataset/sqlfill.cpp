#include "platform/dataset/sqlfill.h"

#include "platform/dataset/comandosql.h"
#include "platform/dataset/sqlfill_internal.h"

#include <QSqlResult>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libpq-fe.h>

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


namespace sqlfill {

QString driverNameOf(const QSqlDriver *d)
{
    if (!d) return {};
    switch (d->dbmsType()) {
    case QSqlDriver::PostgreSQL: return QStringLiteral("QPSQL");
    case QSqlDriver::MySqlServer: return QStringLiteral("QMYSQL");
    case QSqlDriver::Interbase: return QStringLiteral("QIBASE");
    default: return {};
    }
}

// The dataset's fields for a result (or, with keepFields, its rows emptied) and the
// column that each result column fills (null: a field that the dataset lacks).
std::vector<Column *> setUpColumns(Dataset &ds, const QList<QSqlField> &fields, const QString &driverName,
                                   bool keepFields)
{
    const int n = int(fields.size());
    ds.close();
    if (!keepFields) {
        ds.clearFields();
        for (const QSqlField &sf : fields) {
            Field f = fieldFromSql(sf, driverName);
            // duplicate names (a join without aliases) get a suffix, as the field list needs unique names
            QString base = f.name.isEmpty() ? QStringLiteral("COLUNA") : f.name;
            f.name = base;
            for (int k = 1; ds.fieldIndex(f.name) >= 0; ++k) f.name = base + u'_' + QString::number(k);
            ds.addField(f);
        }
    } else {
        ds.clearRows();
    }
    std::vector<Column *> cols(size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        int f = i;
        if (keepFields) {
            f = ds.fieldIndex(fields[i].name());
            if (f >= 0 && ds.field(f).calculated) f = -1;
        }
        if (f >= 0) cols[size_t(i)] = &ds.storage(f);
    }
    return cols;
}

[[noreturn]] void throwCellError(Dataset &ds, const Column *col, const QString &err)
{
    ds.commitAppendedRows();
    for (int f = 0; f < ds.fieldCount(); ++f)
        if (&ds.storage(f) == col) throw DatasetError(QStringLiteral("Campo '%1': %2").arg(ds.field(f).name, err));
    throw DatasetError(err);
}

void finishLoad(Dataset &ds, const QString &driverName, bool keepFields)
{
    if ((driverName == QLatin1String("QIBASE") || driverName == QLatin1String("QMYSQL")) && !keepFields)
        textBlobsToMemo(ds);
    ds.open();
}

} // namespace sqlfill

using namespace sqlfill;

namespace {

// PostgreSQL under the Qt driver: the driver's result is a PGresult (a row at a time in
// single-row mode), whose texts are read straight into the columns for the common types;
// anything else takes the driver's value.
class PgResultReader {
public:
    bool attach(QSqlQuery &query)
    {
        if (query.driver() == nullptr || query.driver()->dbmsType() != QSqlDriver::PostgreSQL) return false;
        m_query = &query;
        return current() != nullptr;
    }
    // After query.next(): the row that the driver holds now.
    bool next() { return current() != nullptr; }

    // Appends field i of the current row to col; false when the driver's value has to be used.
    bool append(Column &col, int i, QString *error, bool *failed)
    {
        if (PQgetisnull(m_result, m_row, i)) {
            col.appendNull();
            return true;
        }
        Wire w;
        switch (PQftype(m_result, i)) {
        case 21: case 23: case 20: w = Wire::Integer; break;
        case 1700: w = Wire::Decimal; break;
        case 25: case 1043: case 1042: w = Wire::Text; break;
        case 1082: w = Wire::Date; break;
        case 1114: w = Wire::Stamp; break;
        default: return false;
        }
        *failed = !m_cells.put(col, w, PQgetvalue(m_result, m_row, i), PQgetlength(m_result, m_row, i), error);
        return true;
    }

private:
    const PGresult *current()
    {
        const QSqlResult *res = m_query->result();
        const QVariant h = res ? res->handle() : QVariant();
        const char *type = h.isValid() ? h.metaType().name() : nullptr;
        m_result = type && (qstrcmp(type, "pg_result*") == 0 || qstrcmp(type, "PGresult*") == 0)
                       ? *static_cast<PGresult *const *>(h.constData())
                       : nullptr;
        m_row = m_query->isForwardOnly() ? 0 : std::max(0, m_query->at());
        return m_result;
    }

    QSqlQuery *m_query = nullptr;
    const PGresult *m_result = nullptr;
    int m_row = 0;
    CellReader m_cells;
};


void loadRows(Dataset &ds, QSqlQuery &query, bool keepFields, const RowBatches *batches)
{
    const QString driverName = driverNameOf(query.driver());
    if (!query.isActive()) throw DatasetError(QStringLiteral("Consulta não executada"));
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    QList<QSqlField> fields;
    for (int i = 0; i < n; ++i) fields << rec.field(i);
    std::vector<Column *> cols = setUpColumns(ds, fields, driverName, keepFields);
    // Firebird's scaled integers (NUMERIC, DECIMAL, their sums) come from the driver as the
    // integer times a power of ten in floating point, so 148512 at scale 2 reads
    // 1485.1200000000001: such a value is written back at the column's scale.
    std::vector<int> scale(size_t(n), -1);
    if (driverName == u"QIBASE")
        for (int i = 0; i < n; ++i)
            if (isExactDecimal(rec.field(i), driverName)) scale[size_t(i)] = rec.field(i).precision();
    {
        ControlsGuard quiet(ds);
        // Column by column appends; the fields that the query does not fill (and the
        // calculated ones) get their nulls when the rows are committed.
        BatchGate gate(ds, batches);
        if (const int size = query.size(); size > 0 && !batches) ds.reserveRows(size);
        QString err;
        PgResultReader pg;
        const bool direct = pg.attach(query);
        while (query.next()) {
            gate.row();
            const bool rowDirect = direct && pg.next();
            for (int i = 0; i < n; ++i) {
                Column *col = cols[size_t(i)];
                if (!col) continue;
                bool failed = false;
                if (rowDirect && pg.append(*col, i, &err, &failed)) {
                    if (failed) throwCellError(ds, col, err);
                    continue;
                }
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
                    throwCellError(ds, col, err);
                }
            }
        }
        // next() answers false for the end of the rows and for a row the server failed
        // to give (Firebird's numeric overflow while fetching): the latter is the error.
        if (query.lastError().isValid()) throw DatasetError(query.lastError().text());
        ds.commitAppendedRows();
    }
    finishLoad(ds, driverName, keepFields);
}
} // namespace

void loadFromQuery(Dataset &ds, QSqlQuery &query, bool keepFields)
{
    loadRows(ds, query, keepFields, nullptr);
}

void refuseReceiverBlockForTest(int n) { pgRefuseBlockForTest(n); }

namespace {
// A server's connection whose client library the reader cannot reach.
QString semBiblioteca(const QSqlDatabase &db)
{
    return db.isOpen() ? QStringLiteral("A conexão com o banco não dá acesso à biblioteca cliente do servidor; nada foi "
                                        "executado.")
                       : QStringLiteral("O banco de dados não está conectado.");
}
} // namespace

void openQuery(Dataset &ds, const QSqlDatabase &db, const QString &sql, const QVariantList &binds,
               bool keepFields, FetchPath *path, const RowBatches *batches)
{
    if (path) *path = FetchPath::ClientLibrary;
    const QSqlDriver *d = db.driver();
    const QSqlDriver::DbmsType kind = d ? d->dbmsType() : QSqlDriver::UnknownDbms;
    // PostgreSQL and Firebird: the server's client library only (one statement of the
    // extended protocol, one DSQL statement), in a read-only transaction.
    if (kind == QSqlDriver::PostgreSQL) {
        if (!pgFetch(ds, db, sql, binds, keepFields, batches)) throw DatasetError(semBiblioteca(db));
        return;
    }
    if (kind == QSqlDriver::Interbase) {
        if (!fbFetch(ds, db, sql, binds, keepFields, batches)) throw DatasetError(semBiblioteca(db));
        return;
    }
    // MariaDB: the connection takes one statement a text (DesligaVariosComandos); the
    // statement runs in a read-only transaction, through the connector or the driver.
    std::optional<MyReadOnly> readOnly;
    if (kind == QSqlDriver::MySqlServer) {
        readOnly.emplace(db);
        if (binds.isEmpty() ? myFetch(ds, db, sql, keepFields, batches)
                            : myStmtFetch(ds, db, sql, binds, keepFields, batches))
            return;
    }
    if (path) *path = FetchPath::Driver;
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw DatasetError(q.lastError().text());
    for (const QVariant &b : binds) q.addBindValue(b);
    if (!q.exec()) throw DatasetError(q.lastError().text());
    loadRows(ds, q, keepFields, batches);
}

} // namespace ombrix::dataset
