// The MariaDB / MySQL readers of platform/dataset/sqlfill.h: through the connector on the
// connection the Qt driver holds, the rows streamed as they arrive.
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
#include <string>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mysql.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace ombrix::dataset::sqlfill {

namespace {
// ---------------------------------------------------------------------------------------
// MariaDB / MySQL through the connector: the statement runs as text and its rows are
// streamed (mysql_use_result), each read into the columns as it arrives.

// The Qt driver's value type for a connector column; invalid when this path does not
// read it.
bool myColumn(const MYSQL_FIELD &f, QMetaType *type, Wire *w)
{
    const bool uns = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY: *type = QMetaType(uns ? QMetaType::UChar : QMetaType::Char); *w = Wire::Integer; return true;
    case MYSQL_TYPE_SHORT: *type = QMetaType(uns ? QMetaType::UShort : QMetaType::Short); *w = Wire::Integer; return true;
    case MYSQL_TYPE_LONG: case MYSQL_TYPE_INT24:
        *type = QMetaType(uns ? QMetaType::UInt : QMetaType::Int);
        *w = Wire::Integer;
        return true;
    case MYSQL_TYPE_YEAR: *type = QMetaType(QMetaType::Int); *w = Wire::Integer; return true;
    case MYSQL_TYPE_LONGLONG:
        *type = QMetaType(uns ? QMetaType::ULongLong : QMetaType::LongLong);
        *w = Wire::Integer;
        return true;
    case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL: *type = QMetaType(QMetaType::Double); *w = Wire::Decimal; return true;
    case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE: *type = QMetaType(QMetaType::Double); *w = Wire::FloatText; return true;
    case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE: *type = QMetaType(QMetaType::QDate); *w = Wire::Date; return true;
    case MYSQL_TYPE_DATETIME: case MYSQL_TYPE_TIMESTAMP:
        *type = QMetaType(QMetaType::QDateTime);
        *w = Wire::StampCut;
        return true;
    case MYSQL_TYPE_TIME:
        if (f.decimals != 0) return false;
        *type = QMetaType(QMetaType::QString);
        *w = Wire::TimeText;
        return true;
    case MYSQL_TYPE_NULL: *type = QMetaType(QMetaType::QString); *w = Wire::Text; return true;
    case MYSQL_TYPE_STRING: case MYSQL_TYPE_VAR_STRING: case MYSQL_TYPE_VARCHAR: case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB: case MYSQL_TYPE_MEDIUM_BLOB: case MYSQL_TYPE_LONG_BLOB:
        if (f.flags & BINARY_FLAG) {
            *type = QMetaType(QMetaType::QByteArray);
            *w = Wire::Bytes;
        } else {
            *type = QMetaType(QMetaType::QString);
            *w = Wire::Text;
        }
        return true;
    default: return false;
    }
}

QString myError(MYSQL *m, const char *what)
{
    return QString::fromUtf8(mysql_error(m)) + QStringLiteral(" QMYSQL: ") + QLatin1String(what);
}

// Frees a streamed result (reading what is left of it) and any further results.
void myDrain(MYSQL *m, MYSQL_RES *r)
{
    if (r) mysql_free_result(r);
    while (mysql_more_results(m) && mysql_next_result(m) == 0)
        if (MYSQL_RES *more = mysql_use_result(m)) mysql_free_result(more);
}

// The fields of a connector result as the Qt driver reports them; false when a column is
// of a kind that this path does not read.
bool myFields(const MYSQL_FIELD *mf, unsigned n, QList<QSqlField> *fields, std::vector<Wire> *wires)
{
    for (unsigned i = 0; i < n; ++i) {
        QMetaType type;
        Wire w;
        if (!myColumn(mf[i], &type, &w)) return false;
        QSqlField f(QString::fromUtf8(mf[i].name), type, QString::fromUtf8(mf[i].table));
        f.setLength(int(mf[i].length));
        f.setPrecision(int(mf[i].decimals));
        f.setSqlType(int(mf[i].type));
        *fields << f;
        wires->push_back(w);
    }
    return true;
}

MYSQL *myConnection(const QSqlDatabase &db)
{
    MYSQL *m = driverHandle<MYSQL>(db, "MYSQL*", "st_mysql*");
    const char *charset = m ? mysql_character_set_name(m) : nullptr;
    return charset && qstrncmp(charset, "utf8", 4) == 0 ? m : nullptr;
}

// Values bound to a prepared statement as the Qt driver binds them.
class MyParameters {
public:
    // False for a kind of value that is left to the driver.
    bool bind(MYSQL_STMT *st, const QVariantList &binds)
    {
        const size_t n = size_t(binds.size());
        m_binds.assign(n, MYSQL_BIND());
        m_texts.assign(n, QByteArray());
        m_ints.assign(n, 0);
        m_doubles.assign(n, 0);
        m_times.assign(n, MYSQL_TIME());
        m_nulls.assign(n, 0);
        for (size_t i = 0; i < n; ++i)
            if (!set(i, binds[qsizetype(i)])) return false;
        return n == 0 || mysql_stmt_bind_param(st, m_binds.data()) == 0;
    }

private:
    bool set(size_t i, const QVariant &v)
    {
        MYSQL_BIND &b = m_binds[i];
        std::memset(&b, 0, sizeof b);
        if (v.isNull()) {
            m_nulls[i] = 1;
            b.buffer_type = MYSQL_TYPE_NULL;
            b.is_null = &m_nulls[i];
            return true;
        }
        switch (v.typeId()) {
        case QMetaType::QString:
            m_texts[i] = v.toString().toUtf8();
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = m_texts[i].data();
            b.buffer_length = static_cast<unsigned long>(m_texts[i].size());
            return true;
        case QMetaType::Int: case QMetaType::Short: case QMetaType::LongLong: case QMetaType::Long:
            m_ints[i] = v.toLongLong();
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &m_ints[i];
            return true;
        case QMetaType::Double:
            m_doubles[i] = v.toDouble();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &m_doubles[i];
            return true;
        case QMetaType::QDate: case QMetaType::QDateTime: {
            const bool isDate = v.typeId() == QMetaType::QDate;
            const QDateTime t = isDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            if (!t.isValid() || t.timeSpec() != Qt::LocalTime || t.date().year() < 1) return false;
            MYSQL_TIME &mt = m_times[i];
            std::memset(&mt, 0, sizeof mt);
            mt.year = unsigned(t.date().year());
            mt.month = unsigned(t.date().month());
            mt.day = unsigned(t.date().day());
            mt.hour = unsigned(t.time().hour());
            mt.minute = unsigned(t.time().minute());
            mt.second = unsigned(t.time().second());
            mt.second_part = 1000ul * unsigned(t.time().msec());
            mt.time_type = isDate ? MYSQL_TIMESTAMP_DATE : MYSQL_TIMESTAMP_DATETIME;
            b.buffer_type = isDate ? MYSQL_TYPE_DATE : MYSQL_TYPE_DATETIME;
            b.buffer = &mt;
            return true;
        }
        default: return false;
        }
    }

    std::vector<MYSQL_BIND> m_binds;
    std::vector<QByteArray> m_texts;
    std::vector<qint64> m_ints;
    std::vector<double> m_doubles;
    std::vector<MYSQL_TIME> m_times;
    std::vector<my_bool> m_nulls;
};

// A prepared statement's row with every column as its text, in buffers that grow when a
// value is longer.
class MyTextRow {
public:
    bool bind(MYSQL_STMT *st, unsigned n)
    {
        m_st = st;
        m_out.assign(n, MYSQL_BIND());
        m_buffers.assign(n, QByteArray(256, Qt::Uninitialized));
        m_lengths.assign(n, 0);
        m_null.assign(n, 0);
        m_truncated.assign(n, 0);
        return rebind();
    }
    // The next row (false at the end, or on a failure that error() tells).
    bool next()
    {
        const int rc = mysql_stmt_fetch(m_st);
        m_failed = rc != 0 && rc != MYSQL_DATA_TRUNCATED && rc != MYSQL_NO_DATA;
        if (rc == MYSQL_DATA_TRUNCATED) fetchLong();
        return (rc == 0 || rc == MYSQL_DATA_TRUNCATED) && !m_failed;
    }
    bool failed() const { return m_failed; }
    bool isNull(unsigned i) const { return m_null[i]; }
    const char *data(unsigned i) const { return m_buffers[i].constData(); }
    int length(unsigned i) const { return int(m_lengths[i]); }

private:
    bool rebind()
    {
        for (unsigned i = 0; i < m_out.size(); ++i) {
            MYSQL_BIND &b = m_out[i];
            std::memset(&b, 0, sizeof b);
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = m_buffers[i].data();
            b.buffer_length = static_cast<unsigned long>(m_buffers[i].size());
            b.length = &m_lengths[i];
            b.is_null = &m_null[i];
            b.error = &m_truncated[i];
        }
        return mysql_stmt_bind_result(m_st, m_out.data()) == 0;
    }
    // Reads again, into larger buffers, the values that did not fit.
    void fetchLong()
    {
        for (unsigned i = 0; i < m_out.size(); ++i) {
            if (m_null[i] || m_lengths[i] <= static_cast<unsigned long>(m_buffers[i].size())) continue;
            m_buffers[i].resize(qsizetype(m_lengths[i]));
            m_out[i].buffer = m_buffers[i].data();
            m_out[i].buffer_length = m_lengths[i];
            m_failed |= mysql_stmt_fetch_column(m_st, &m_out[i], i, 0) != 0;
        }
        m_failed |= !rebind();
    }

    MYSQL_STMT *m_st = nullptr;
    std::vector<MYSQL_BIND> m_out;
    std::vector<QByteArray> m_buffers;
    std::vector<unsigned long> m_lengths;
    std::vector<my_bool> m_null, m_truncated;
    bool m_failed = false;
};

// True for the errors of a statement stopped from outside or cut off: interrupted (KILL
// QUERY, a statement timeout), its connection killed, the server shutting down, gone or lost.
bool myStopped(unsigned err)
{
    switch (err) {
    case 1053: // ER_SERVER_SHUTDOWN
    case 1317: // ER_QUERY_INTERRUPTED
    case 1927: // ER_CONNECTION_KILLED
    case 1969: // ER_STATEMENT_TIMEOUT
    case 2006: // CR_SERVER_GONE_ERROR
    case 2013: // CR_SERVER_LOST
        return true;
    default: return false;
    }
}

QString myStmtError(MYSQL_STMT *st, const char *what)
{
    return QString::fromUtf8(mysql_stmt_error(st)) + QStringLiteral(" QMYSQL: ") + QLatin1String(what);
}
} // namespace

// A statement with binds: prepared on the server (as the Qt driver does, so the fields are
// the driver's), the values bound as the driver binds them, and the rows streamed as texts.
bool myStmtFetch(Dataset &ds, const QSqlDatabase &db, const QString &sql, const QVariantList &binds, bool keepFields,
                 const RowBatches *batches)
{
    MYSQL *m = myConnection(db);
    if (!m) return false;
    struct Stmt {
        MYSQL_STMT *s;
        ~Stmt() { if (s) mysql_stmt_close(s); }
    } st{mysql_stmt_init(m)};
    if (!st.s) return false;
    const QByteArray text = sql.toUtf8();
    MyParameters params;
    if (mysql_stmt_prepare(st.s, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
        // Preparing opens the tables and can wait on their locks: a statement stopped
        // there (KILL QUERY, the connection lost) ends so; the driver would run it again.
        if (myStopped(mysql_stmt_errno(st.s))) throw DatasetError(myStmtError(st.s, "Unable to prepare statement"));
        return false;
    }
    if (mysql_stmt_param_count(st.s) != static_cast<unsigned long>(binds.size()) || !params.bind(st.s, binds))
        return false;
    MYSQL_RES *meta = mysql_stmt_result_metadata(st.s);
    if (!meta) return false;
    const unsigned n = mysql_num_fields(meta);
    QList<QSqlField> fields;
    std::vector<Wire> wires;
    const bool readable = myFields(mysql_fetch_fields(meta), n, &fields, &wires);
    mysql_free_result(meta);
    if (!readable) return false;
    if (mysql_stmt_execute(st.s) != 0) throw DatasetError(myStmtError(st.s, "Unable to execute statement"));
    MyTextRow row;
    if (!row.bind(st.s, n)) throw DatasetError(myStmtError(st.s, "Unable to bind outvalues"));
    const QString driverName = QStringLiteral("QMYSQL");
    std::vector<Column *> cols = setUpColumns(ds, fields, driverName, keepFields);
    {
        ControlsGuard quiet(ds);
        CellReader cells;
        QString err;
        BatchGate gate(ds, batches);
        while (row.next()) {
            gate.row();
            for (unsigned i = 0; i < n; ++i) {
                Column *col = cols[i];
                if (!col) continue;
                if (row.isNull(i)) col->appendNull();
                else if (!cells.put(*col, wires[i], row.data(i), row.length(i), &err)) throwCellError(ds, col, err);
            }
        }
        ds.commitAppendedRows();
        if (row.failed()) throw DatasetError(myStmtError(st.s, "Unable to fetch data"));
    }
    finishLoad(ds, driverName, keepFields);
    return true;
}

bool myFetch(Dataset &ds, const QSqlDatabase &db, const QString &sql, bool keepFields, const RowBatches *batches)
{
    MYSQL *m = myConnection(db);
    if (!m) return false;
    const QByteArray stmt = sql.toUtf8();
    if (mysql_real_query(m, stmt.constData(), static_cast<unsigned long>(stmt.size())) != 0)
        throw DatasetError(myError(m, "Unable to execute query"));
    MYSQL_RES *r = mysql_use_result(m);
    if (!r && mysql_field_count(m) != 0) throw DatasetError(myError(m, "Unable to store result"));
    const unsigned n = r ? mysql_num_fields(r) : 0;
    const MYSQL_FIELD *mf = r ? mysql_fetch_fields(r) : nullptr;
    QList<QSqlField> fields;
    std::vector<Wire> wires;
    if (!myFields(mf, n, &fields, &wires)) {
        // A kind that the driver reads its own way: the statement runs again through it,
        // unless it was stopped meanwhile.
        mysql_free_result(r);
        if (mysql_errno(m) != 0) throw DatasetError(myError(m, "Unable to fetch data"));
        myDrain(m, nullptr);
        return false;
    }
    const QString driverName = QStringLiteral("QMYSQL");
    struct Free {
        MYSQL *m;
        MYSQL_RES *r;
        ~Free() { myDrain(m, r); }
    } release{m, r};
    std::vector<Column *> cols = setUpColumns(ds, fields, driverName, keepFields);
    {
        ControlsGuard quiet(ds);
        CellReader cells;
        QString err;
        BatchGate gate(ds, batches);
        if (r) {
            while (MYSQL_ROW row = mysql_fetch_row(r)) {
                gate.row();
                const unsigned long *lengths = mysql_fetch_lengths(r);
                for (unsigned i = 0; i < n; ++i) {
                    Column *col = cols[i];
                    if (!col) continue;
                    if (!row[i]) col->appendNull();
                    else if (!cells.put(*col, wires[i], row[i], int(lengths[i]), &err)) throwCellError(ds, col, err);
                }
            }
            if (mysql_errno(m) != 0) {
                ds.commitAppendedRows();
                throw DatasetError(myError(m, "Unable to fetch data"));
            }
        }
        ds.commitAppendedRows();
    }
    finishLoad(ds, driverName, keepFields);
    return true;
}

MyReadOnly::MyReadOnly(const QSqlDatabase &db)
{
    MYSQL *m = driverHandle<MYSQL>(db, "MYSQL*", "st_mysql*");
    if (!m) throw DatasetError(QStringLiteral("O banco de dados não está conectado."));
    unsigned int status = 0;
    if (mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0 || (status & SERVER_STATUS_IN_TRANS))
        throw DatasetError(QStringLiteral("A conexão com o MariaDB está dentro de uma transação que pode gravar: a "
                                          "consulta não roda nela (nada foi executado)."));
    // One statement a text whoever opened the connection (the Qt driver turns the server's
    // multi-statement mode on at every opening).
    if (mysql_set_server_option(m, MYSQL_OPTION_MULTI_STATEMENTS_OFF) != 0)
        throw DatasetError(myError(m, "Unable to set the connection's options"));
    static const char inicio[] = "START TRANSACTION READ ONLY";
    if (mysql_real_query(m, inicio, sizeof inicio - 1) != 0) throw DatasetError(myError(m, "Unable to begin transaction"));
    m_connection = m;
}

MyReadOnly::~MyReadOnly()
{
    MYSQL *m = static_cast<MYSQL *>(m_connection);
    static const char fim[] = "ROLLBACK";
    // a stop that reaches the rollback (the watcher sends it again while the wait lasts)
    // is met by another
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        myDrain(m, nullptr);
        if (mysql_real_query(m, fim, sizeof fim - 1) == 0) return;
        if (myStopped(mysql_errno(m)) && mysql_errno(m) != 1317) return;
    }
}

} // namespace ombrix::dataset::sqlfill

namespace ombrix::dataset {

bool DesligaVariosComandos(const QSqlDatabase &Conexao)
{
    MYSQL *m = sqlfill::driverHandle<MYSQL>(Conexao, "MYSQL*", "st_mysql*");
    return !m || mysql_set_server_option(m, MYSQL_OPTION_MULTI_STATEMENTS_OFF) == 0;
}

} // namespace ombrix::dataset
