// The Firebird reader of platform/dataset/sqlfill.h: through the client library on the
// attachment the Qt driver holds, the statement prepared as one DSQL statement and run in a
// read-only transaction of its own (the driver's transactions can always write), its rows
// fetched straight into the columns. The fields and values are the ones the Qt driver
// gives (its texts, its integers, its scaled integers as exact texts at their scale).
#include "platform/dataset/comandosql.h"
#include "platform/dataset/sqlfill_internal.h"

#include <ibase.h>

#include <QSqlField>

namespace ombrix::dataset::sqlfill {

namespace {

// A failure's text as the Qt driver gives it: the server's message, then what failed.
QString fbError(const ISC_STATUS *status, const char *what)
{
    QString msg;
    char buf[512];
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!msg.isEmpty()) msg += QStringLiteral(" - ");
        msg += QString::fromUtf8(buf);
    }
    return msg + QLatin1Char(' ') + QLatin1String(what);
}

bool fbFailed(const ISC_STATUS *status) { return status[0] == 1 && status[1] > 0; }

// An XSQLDA of n variables.
struct FbArea {
    XSQLDA *d = nullptr;
    explicit FbArea(int n) { resize(n); }
    ~FbArea() { std::free(d); }
    FbArea(const FbArea &) = delete;
    FbArea &operator=(const FbArea &) = delete;
    void resize(int n)
    {
        std::free(d);
        n = std::max(n, 1);
        d = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
        if (!d) throw std::bad_alloc();
        d->version = SQLDA_VERSION1;
        d->sqln = short(n);
    }
};

// The Qt driver's value type of a column.
QMetaType fbType(const XSQLVAR &v)
{
    const bool scaled = v.sqlscale < 0;
    switch (v.sqltype & ~1) {
    case SQL_VARYING: case SQL_TEXT: return QMetaType(QMetaType::QString);
    case SQL_LONG: case SQL_SHORT: return QMetaType(scaled ? QMetaType::Double : QMetaType::Int);
    case SQL_INT64: return QMetaType(scaled ? QMetaType::Double : QMetaType::LongLong);
    case SQL_FLOAT: case SQL_DOUBLE: return QMetaType(QMetaType::Double);
    case SQL_TIMESTAMP: return QMetaType(QMetaType::QDateTime);
    case SQL_TYPE_TIME: return QMetaType(QMetaType::QTime);
    case SQL_TYPE_DATE: return QMetaType(QMetaType::QDate);
    case SQL_BLOB: return QMetaType(QMetaType::QByteArray);
    case SQL_BOOLEAN: return QMetaType(QMetaType::Bool);
    default: return QMetaType();
    }
}

// An integer at its scale as exact text (12345 at -2: "123.45").
QString fbScaled(qint64 x, int scale)
{
    const bool negative = x < 0;
    QString digits = QString::number(negative ? -static_cast<quint64>(x) : static_cast<quint64>(x));
    const int places = -scale;
    if (digits.size() <= places) digits = QString(places - digits.size() + 1, u'0') + digits;
    digits.insert(digits.size() - places, u'.');
    return negative ? QLatin1Char('-') + digits : digits;
}

QDate fbDate(ISC_DATE d) { return QDate(1858, 11, 17).addDays(d); }
QTime fbTime(ISC_TIME t) { return QTime(0, 0).addMSecs(int(t / 10)); }

// One DSQL statement on a transaction: prepared (a text of more than one statement is not
// one: the server refuses it), its "?" values bound as texts the server converts to the
// parameters' types, executed; then its rows one at a time.
class FbStatement {
public:
    FbStatement(isc_db_handle *db, isc_tr_handle *tr, const QByteArray &sql, const QVariantList &binds)
        : m_db(db), m_tr(tr), m_out(1), m_in(1)
    {
        if (isc_dsql_allocate_statement(m_status, m_db, &m_stmt)) fail("Could not allocate statement");
        if (isc_dsql_prepare(m_status, m_tr, &m_stmt, 0, sql.constData(), SQL_DIALECT_V6, m_out.d))
            fail("Could not prepare statement");
        if (m_out.d->sqld > m_out.d->sqln) {
            m_out.resize(m_out.d->sqld);
            if (isc_dsql_describe(m_status, &m_stmt, SQL_DIALECT_V6, m_out.d)) fail("Could not describe statement");
        }
        requireSelect();
        bind(binds);
        if (isc_dsql_execute(m_status, m_tr, &m_stmt, SQL_DIALECT_V6, m_in.d->sqld ? m_in.d : nullptr))
            fail("Unable to execute query");
        allocate();
    }
    ~FbStatement()
    {
        if (m_stmt) {
            ISC_STATUS_ARRAY s;
            isc_dsql_free_statement(s, &m_stmt, DSQL_drop);
        }
    }
    FbStatement(const FbStatement &) = delete;
    FbStatement &operator=(const FbStatement &) = delete;

    int columns() const { return m_out.d->sqld; }
    const XSQLVAR &var(int i) const { return m_out.d->sqlvar[i]; }

    // The next row; false at the end. A failure halfway (a stop, a lost connection) is thrown.
    bool fetch()
    {
        const ISC_STATUS r = isc_dsql_fetch(m_status, &m_stmt, SQL_DIALECT_V6, m_out.d);
        if (r == 100) return false;
        if (r != 0 || fbFailed(m_status)) fail("Could not fetch next item");
        return true;
    }
    bool isNull(int i) const { return (var(i).sqltype & 1) && *var(i).sqlind != 0; }
    // A text column's bytes (*len of them), or null for a column of another kind.
    const char *text(int i, int *len) const
    {
        const XSQLVAR &v = var(i);
        switch (v.sqltype & ~1) {
        case SQL_TEXT: *len = v.sqllen; return v.sqldata;
        case SQL_VARYING: *len = *reinterpret_cast<const short *>(v.sqldata); return v.sqldata + sizeof(short);
        default: return nullptr;
        }
    }
    // The value as the Qt driver gives it under high precision.
    QVariant value(int i)
    {
        const XSQLVAR &v = var(i);
        const char *buf = v.sqldata;
        int len = 0;
        if (const char *t = text(i, &len)) return QString::fromUtf8(t, len);
        switch (v.sqltype & ~1) {
        case SQL_INT64: {
            const qint64 x = *reinterpret_cast<const qint64 *>(buf);
            return v.sqlscale < 0 ? QVariant(fbScaled(x, v.sqlscale)) : QVariant(x);
        }
        case SQL_LONG: {
            const qint32 x = *reinterpret_cast<const qint32 *>(buf);
            return v.sqlscale < 0 ? QVariant(fbScaled(x, v.sqlscale)) : QVariant(x);
        }
        case SQL_SHORT: {
            const short x = *reinterpret_cast<const short *>(buf);
            return v.sqlscale < 0 ? QVariant(fbScaled(x, v.sqlscale)) : QVariant(int(x));
        }
        case SQL_FLOAT: return QVariant(double(*reinterpret_cast<const float *>(buf)));
        case SQL_DOUBLE: return QVariant(*reinterpret_cast<const double *>(buf));
        case SQL_TIMESTAMP: {
            const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(buf);
            return QVariant(QDateTime(fbDate(ts->timestamp_date), fbTime(ts->timestamp_time)));
        }
        case SQL_TYPE_DATE: return QVariant(fbDate(*reinterpret_cast<const ISC_DATE *>(buf)));
        case SQL_TYPE_TIME: return QVariant(fbTime(*reinterpret_cast<const ISC_TIME *>(buf)));
        case SQL_BOOLEAN: return QVariant(*reinterpret_cast<const FB_BOOLEAN *>(buf) != 0);
        case SQL_BLOB: return QVariant(blob(*reinterpret_cast<const ISC_QUAD *>(buf)));
        default: return QVariant();
        }
    }

private:
    [[noreturn]] void fail(const char *what) { throw DatasetError(fbError(m_status, what)); }

    // Only a statement that reads: a select (its rows) or a select for update.
    void requireSelect()
    {
        const char item[] = {isc_info_sql_stmt_type};
        char res[16] = {};
        if (isc_dsql_sql_info(m_status, &m_stmt, sizeof item, item, sizeof res, res)) fail("Could not get statement info");
        int type = -1;
        if (res[0] == isc_info_sql_stmt_type) {
            const short n = short(isc_vax_integer(res + 1, 2));
            type = int(isc_vax_integer(res + 3, n));
        }
        if (type != isc_info_sql_stmt_select && type != isc_info_sql_stmt_select_for_upd)
            throw DatasetError(QStringLiteral("O comando enviado ao banco não é uma consulta; nada foi executado."));
    }

    // The values of the "?" marks, each as a text (UTF-8) that the server converts to its
    // parameter's type; a BLOB parameter gets a BLOB of the value's bytes.
    void bind(const QVariantList &binds)
    {
        if (isc_dsql_describe_bind(m_status, &m_stmt, SQL_DIALECT_V6, m_in.d)) fail("Could not describe input statement");
        if (m_in.d->sqld > m_in.d->sqln) {
            m_in.resize(m_in.d->sqld);
            if (isc_dsql_describe_bind(m_status, &m_stmt, SQL_DIALECT_V6, m_in.d))
                fail("Could not describe input statement");
        }
        if (m_in.d->sqld != binds.size())
            throw DatasetError(QStringLiteral("O comando tem %1 marcas \"?\" e %2 valores; nada foi executado.")
                                   .arg(m_in.d->sqld)
                                   .arg(binds.size()));
        const int n = m_in.d->sqld;
        m_texts.assign(size_t(n), QByteArray());
        m_blobs.assign(size_t(n), ISC_QUAD());
        m_inNulls.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            XSQLVAR &v = m_in.d->sqlvar[i];
            const QVariant &b = binds[i];
            v.sqlind = &m_inNulls[size_t(i)];
            QByteArray &t = m_texts[size_t(i)];
            const bool blob = (v.sqltype & ~1) == SQL_BLOB;
            if (b.isNull() || !textOf(b, &t)) {
                m_inNulls[size_t(i)] = -1;
                v.sqltype = short((blob ? SQL_BLOB : SQL_TEXT) | 1);
                v.sqldata = blob ? reinterpret_cast<char *>(&m_blobs[size_t(i)]) : t.data();
                v.sqllen = 0;
                continue;
            }
            if (blob) {
                writeBlob(t, &m_blobs[size_t(i)]);
                v.sqltype = short(SQL_BLOB | 1);
                v.sqldata = reinterpret_cast<char *>(&m_blobs[size_t(i)]);
                continue;
            }
            const int base = v.sqltype & ~1;
            if (comoData(b, base, &t)) {
                v.sqltype = short(base | 1);
                v.sqlscale = 0;
                v.sqllen = short(t.size());
                v.sqldata = t.data();
                continue;
            }
            if (t.size() > 32765) throw DatasetError(QStringLiteral("Valor de parâmetro longo demais para o comando."));
            if (base != SQL_TEXT && base != SQL_VARYING) v.sqlsubtype = 4;  // UTF8
            v.sqltype = short(SQL_TEXT | 1);
            v.sqlscale = 0;
            v.sqllen = short(t.size());
            v.sqldata = t.data();
        }
    }

    // A date, time or time stamp bound to a parameter of one of those types, in the
    // server's own form (days from 1858-11-17, ten-thousandths of a second): the text of a
    // moment does not convert to a date, nor a date's to a time stamp's every form.
    static bool comoData(const QVariant &b, int Tipo, QByteArray *t)
    {
        const int k = b.typeId();
        if ((k != QMetaType::QDate && k != QMetaType::QDateTime && k != QMetaType::QTime) ||
            (Tipo != SQL_TYPE_DATE && Tipo != SQL_TYPE_TIME && Tipo != SQL_TIMESTAMP))
            return false;
        const QDateTime m = k == QMetaType::QDate   ? QDateTime(b.toDate(), QTime(0, 0))
                            : k == QMetaType::QTime ? QDateTime(QDate(1858, 11, 17), b.toTime())
                                                    : b.toDateTime().toLocalTime();
        const ISC_DATE dia = ISC_DATE(QDate(1858, 11, 17).daysTo(m.date()));
        const ISC_TIME hora = ISC_TIME(m.time().msecsSinceStartOfDay()) * 10;
        if (Tipo == SQL_TYPE_DATE)
            *t = QByteArray(reinterpret_cast<const char *>(&dia), sizeof dia);
        else if (Tipo == SQL_TYPE_TIME)
            *t = QByteArray(reinterpret_cast<const char *>(&hora), sizeof hora);
        else {
            ISC_TIMESTAMP ts{dia, hora};
            *t = QByteArray(reinterpret_cast<const char *>(&ts), sizeof ts);
        }
        return true;
    }

    // A bound value's text; false for an invalid date or time (bound as a null).
    static bool textOf(const QVariant &b, QByteArray *t)
    {
        switch (b.typeId()) {
        case QMetaType::QDate:
            if (!b.toDate().isValid()) return false;
            *t = b.toDate().toString(Qt::ISODate).toLatin1();
            return true;
        case QMetaType::QDateTime: {
            const QDateTime d = b.toDateTime().toLocalTime();
            if (!d.isValid()) return false;
            *t = d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
            return true;
        }
        case QMetaType::QTime:
            if (!b.toTime().isValid()) return false;
            *t = b.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
            return true;
        case QMetaType::Bool: *t = b.toBool() ? "TRUE" : "FALSE"; return true;
        case QMetaType::Double: case QMetaType::Float: *t = QByteArray::number(b.toDouble(), 'g', 17); return true;
        case QMetaType::QByteArray: *t = b.toByteArray(); return true;
        default: *t = b.toString().toUtf8(); return true;
        }
    }

    void writeBlob(const QByteArray &bytes, ISC_QUAD *id)
    {
        isc_blob_handle h = 0;
        if (isc_create_blob2(m_status, m_db, m_tr, &h, id, 0, nullptr)) fail("Unable to create BLOB");
        for (qsizetype k = 0; k < bytes.size(); k += 32000) {
            const auto n = static_cast<unsigned short>(std::min<qsizetype>(32000, bytes.size() - k));
            if (isc_put_segment(m_status, &h, n, bytes.constData() + k)) {
                ISC_STATUS_ARRAY s;
                isc_cancel_blob(s, &h);
                fail("Unable to write BLOB");
            }
        }
        if (isc_close_blob(m_status, &h)) fail("Unable to close BLOB");
    }

    QByteArray blob(const ISC_QUAD &id)
    {
        isc_blob_handle h = 0;
        ISC_QUAD q = id;
        if (isc_open_blob2(m_status, m_db, m_tr, &h, &q, 0, nullptr)) fail("Unable to open BLOB");
        QByteArray out;
        char chunk[32000];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS r = isc_get_segment(m_status, &h, &got, sizeof chunk, chunk);
            if (r == isc_segstr_eof) break;
            if (r != 0 && r != isc_segment) {
                ISC_STATUS_ARRAY s;
                isc_close_blob(s, &h);
                fail("Unable to read BLOB");
            }
            out.append(chunk, got);
        }
        isc_close_blob(m_status, &h);
        return out;
    }

    // Room for each column's value and its null mark.
    void allocate()
    {
        const int n = m_out.d->sqld;
        m_buffers.assign(size_t(n), QByteArray());
        m_nulls.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            XSQLVAR &v = m_out.d->sqlvar[i];
            const int base = v.sqltype & ~1;
            int size = v.sqllen;
            if (base == SQL_VARYING) size += int(sizeof(short));
            if (base == SQL_NULL) size = 1;
            m_buffers[size_t(i)] = QByteArray(std::max(size, 1) + 8, '\0');
            // an aligned place for the value
            char *p = m_buffers[size_t(i)].data();
            p += (8 - reinterpret_cast<quintptr>(p) % 8) % 8;
            v.sqldata = p;
            v.sqlind = &m_nulls[size_t(i)];
        }
    }

    ISC_STATUS_ARRAY m_status = {};
    isc_db_handle *m_db;
    isc_tr_handle *m_tr;
    isc_stmt_handle m_stmt = 0;
    FbArea m_out, m_in;
    std::vector<QByteArray> m_buffers, m_texts;
    std::vector<short> m_nulls, m_inNulls;
    std::vector<ISC_QUAD> m_blobs;
};

// The transaction of a read: read-only (a statement can change no row and move no
// generator), a snapshot, waiting on locks like the driver's; rolled back at the end.
class FbReadOnly {
public:
    explicit FbReadOnly(isc_db_handle *db)
    {
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
        ISC_STATUS_ARRAY s;
        if (isc_start_transaction(s, &m_tr, 1, db, short(sizeof tpb), tpb))
            throw DatasetError(fbError(s, "Could not start transaction"));
    }
    ~FbReadOnly()
    {
        ISC_STATUS_ARRAY s;
        if (m_tr) isc_rollback_transaction(s, &m_tr);
    }
    FbReadOnly(const FbReadOnly &) = delete;
    FbReadOnly &operator=(const FbReadOnly &) = delete;
    isc_tr_handle *handle() { return &m_tr; }

private:
    isc_tr_handle m_tr = 0;
};

// The field of a column as the Qt driver reports it: a scaled integer of a table's column
// takes that column's precision and scale from the catalog.
QSqlField fbField(isc_db_handle *db, isc_tr_handle *tr, const XSQLVAR &v)
{
    QSqlField f(QString::fromLatin1(v.aliasname, v.aliasname_length).simplified(), fbType(v),
                QString::fromLatin1(v.relname, v.relname_length));
    f.setLength(v.sqllen);
    f.setPrecision(qAbs(v.sqlscale));
    f.setRequiredStatus((v.sqltype & 1) == 0 ? QSqlField::Required : QSqlField::Optional);
    if (v.sqlscale < 0 && v.relname_length > 0) {
        FbStatement q(db, tr,
                      "SELECT b.RDB$FIELD_PRECISION, b.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS a, RDB$FIELDS b "
                      "WHERE b.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE AND a.RDB$RELATION_NAME = ? AND a.RDB$FIELD_NAME = ?",
                      {QString::fromLatin1(v.relname, v.relname_length), QString::fromLatin1(v.sqlname, v.sqlname_length)});
        if (q.fetch() && !q.isNull(0)) {
            f.setLength(q.value(0).toInt());
            f.setPrecision(qAbs(q.isNull(1) ? 0 : q.value(1).toInt()));
        }
    }
    f.setSqlType(v.sqltype);
    return f;
}

} // namespace

bool fbFetch(Dataset &ds, const QSqlDatabase &db, const QString &sql, const QVariantList &binds, bool keepFields,
             const RowBatches *batches)
{
    const QSqlDriver *d = db.driver();
    if (!d || !db.isOpen()) return false;
    const QVariant h = d->handle();
    if (h.metaType() != QMetaType::fromType<isc_db_handle>()) return false;
    isc_db_handle attachment = *static_cast<const isc_db_handle *>(h.constData());
    if (!attachment) return false;
    // A generator moves on outside every transaction, a read-only one too: a statement that
    // asks one for its next value is no read.
    if (const QString s = ProximoValorDeSequencia(VarreSQL(sql, RegrasSQL::Firebird), {QStringLiteral("GEN_ID")});
        !s.isEmpty())
        throw DatasetError(QStringLiteral("O comando enviado ao banco pede o próximo valor de uma sequência (%1), que uma "
                                          "consulta não move; nada foi executado.")
                               .arg(s));
    QByteArray text = sql.toUtf8();
    while (!text.isEmpty() && (text.back() == ';' || std::isspace(uchar(text.back())))) text.chop(1);
    FbReadOnly transaction(&attachment);
    FbStatement st(&attachment, transaction.handle(), text, binds);
    const int n = st.columns();
    QList<QSqlField> fields;
    for (int i = 0; i < n; ++i) fields << fbField(&attachment, transaction.handle(), st.var(i));
    const QString driverName = QStringLiteral("QIBASE");
    std::vector<Column *> cols = setUpColumns(ds, fields, driverName, keepFields);
    {
        ControlsGuard quiet(ds);
        BatchGate gate(ds, batches);
        CellReader cells;
        QString err;
        const auto next = [&] {
            try {
                return st.fetch();
            } catch (const DatasetError &) {
                ds.commitAppendedRows();
                throw;
            }
        };
        while (next()) {
            gate.row();
            for (int i = 0; i < n; ++i) {
                Column *col = cols[size_t(i)];
                if (!col) continue;
                if (st.isNull(i)) {
                    col->appendNull();
                    continue;
                }
                int len = 0;
                if (const char *t = st.text(i, &len)) {
                    if (!cells.put(*col, Wire::Text, t, len, &err)) throwCellError(ds, col, err);
                } else if (!col->append(st.value(i), &err)) {
                    throwCellError(ds, col, err);
                }
            }
        }
        ds.commitAppendedRows();
    }
    finishLoad(ds, driverName, keepFields);
    return true;
}

} // namespace ombrix::dataset::sqlfill
