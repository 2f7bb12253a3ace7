#pragma once
// The pieces that the readers of platform/dataset/sqlfill*.cpp share: how a server's text
// for a value becomes a column's value, the dataset's fields for a result, the hand-over
// of row batches, the connection handle under a Qt driver; and each server's own reader
// (sqlfill_postgres.cpp, sqlfill_mysql.cpp), which the common entry points of sqlfill.h
// call. Not for use outside these files.
#include "platform/dataset/sqlfill.h"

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


#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace ombrix::dataset::sqlfill {

// How a server column's texts become values: each one is read straight into a column of
// the matching kind, and otherwise becomes the value that the Qt driver would give for
// it (and goes through Column::append like the driver's value would).
enum class Wire {
    Integer,
    Decimal,      // exact text; the driver gives it as a QString
    Float,        // the driver gives a double
    FloatText,    // the driver gives the text (MariaDB under high precision)
    Boolean,      // PostgreSQL's t / f
    Text,
    Bytes,
    Date,
    Stamp,        // fractions of a second rounded to milliseconds (PostgreSQL)
    StampCut,     // fractions cut to milliseconds (MariaDB)
    Time,         // fractions rounded (PostgreSQL)
    TimeText,     // MariaDB's TIME, which the driver gives as its text
    StampZone,    // PostgreSQL's time stamp with its zone: the local time it stands for
    TimeZone,     // PostgreSQL's time with its zone: the time as written
    ByteaHex,     // PostgreSQL's bytes as text ("\x" and two hexadecimal digits a byte)
};

inline bool digits(const char *v, int n, int *out)
{
    int x = 0;
    for (int k = 0; k < n; ++k) {
        if (v[k] < '0' || v[k] > '9') return false;
        x = x * 10 + (v[k] - '0');
    }
    *out = x;
    return true;
}

// "yyyy-mm-dd" at v (len >= 10): the numbers as written (0000-00-00 gives an invalid date).
inline bool readDate(const char *v, int len, QDate *d)
{
    int y = 0, m = 0, day = 0;
    if (len < 10 || !digits(v, 4, &y) || v[4] != '-' || !digits(v + 5, 2, &m) || v[7] != '-'
        || !digits(v + 8, 2, &day))
        return false;
    *d = QDate(y, m, day);
    return true;
}

// "hh:mm:ss[.fffffff]" at v: the time with its fraction in milliseconds, rounded or cut;
// *carry is set when rounding passes midnight.
inline bool readTime(const char *v, int len, bool round, QTime *t, bool *carry)
{
    int h = 0, m = 0, sec = 0;
    if (len < 8 || !digits(v, 2, &h) || v[2] != ':' || !digits(v + 3, 2, &m) || v[5] != ':'
        || !digits(v + 6, 2, &sec))
        return false;
    int ms = 0;
    int k = 8;
    if (k < len && v[k] == '.') {
        int scale = 100;
        for (++k; k < len && v[k] >= '0' && v[k] <= '9'; ++k) {
            if (scale > 0) ms += (v[k] - '0') * scale;
            else if (scale == 0 && round && v[k] >= '5') ms += 1, scale = -1;
            if (scale > 0) scale /= 10;
            else if (scale == 0) scale = -1;
        }
    }
    if (k != len || h > 23 || m > 59 || sec > 59) return false;
    qint64 total = ((h * 60 + m) * 60 + sec) * qint64(1000) + ms;
    *carry = total >= datetime::kMsPerDay;
    if (*carry) total -= datetime::kMsPerDay;
    *t = QTime::fromMSecsSinceStartOfDay(int(total));
    return true;
}

inline bool readInteger(const char *v, int len, qint64 *out)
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
class CellReader {
public:
    // Appends the text v (len bytes) of a server value to col; false with *error when
    // the column cannot take it.
    bool put(Column &col, Wire w, const char *v, int len, QString *error)
    {
        if (fast(col, w, v, len)) return true;
        return col.append(driverValue(w, v, len), error);
    }

private:
    bool fast(Column &col, Wire w, const char *v, int len)
    {
        switch (w) {
        case Wire::Integer: {
            qint64 x = 0;
            if ((col.store() != Column::Store::Int32 && col.store() != Column::Store::Int64) || !readInteger(v, len, &x)
                || (col.store() == Column::Store::Int32 && x != qint64(qint32(x))))
                return false;
            col.appendInt(x);
            return true;
        }
        case Wire::Decimal:
            return col.store() == Column::Store::Decimal && len <= 64 && col.appendDecimal(latin1(v, len));
        case Wire::Float: case Wire::FloatText: {
            double d = 0;
            if (col.store() != Column::Store::Float || len == 0) return false;
            const auto r = std::from_chars(v, v + len, d);
            if (r.ec != std::errc() || r.ptr != v + len || !std::isfinite(d)) return false;
            col.appendFloat(d);
            return true;
        }
        case Wire::Text:
            if (col.store() != Column::Store::Text || (len >= 3 && v[0] == '\xEF' && v[1] == '\xBB' && v[2] == '\xBF'))
                return false;
            col.appendText(utf8(v, len));
            return true;
        case Wire::Date: {
            QDate d;
            if (col.store() != Column::Store::Date || len != 10 || !readDate(v, len, &d) || !d.isValid()) return false;
            col.appendStamp(d.toJulianDay());
            return true;
        }
        case Wire::Stamp: case Wire::StampCut: {
            QDate d;
            QTime t;
            bool carry = false;
            if (col.store() != Column::Store::Stamp || len < 19 || !readDate(v, 10, &d) || v[10] != ' '
                || !readTime(v + 11, len - 11, w == Wire::Stamp, &t, &carry) || !d.isValid())
                return false;
            col.appendStamp(datetime::stamp(carry ? d.addDays(1) : d, t));
            return true;
        }
        default: return false;
        }
    }

    // The value that the Qt driver gives for this text.
    QVariant driverValue(Wire w, const char *v, int len)
    {
        switch (w) {
        case Wire::Integer: {
            const QByteArray b = QByteArray::fromRawData(v, len);
            if (len > 0 && v[0] != '-') {
                const qulonglong u = b.toULongLong();
                if (u > qulonglong(std::numeric_limits<qint64>::max())) return QVariant(u);
            }
            return QVariant(b.toLongLong());
        }
        case Wire::Float: {
            const QByteArray b = QByteArray::fromRawData(v, len);
            if (b == "NaN") return QVariant(std::numeric_limits<double>::quiet_NaN());
            if (b == "Infinity") return QVariant(std::numeric_limits<double>::infinity());
            if (b == "-Infinity") return QVariant(-std::numeric_limits<double>::infinity());
            return QVariant(b.toDouble());
        }
        case Wire::Boolean: return QVariant(len > 0 && (v[0] == 't' || v[0] == 'T' || v[0] == '1'));
        case Wire::Bytes: return QVariant(QByteArray(v, len));
        case Wire::Date: {
            QDate d;
            return QVariant(readDate(v, len, &d) ? d : QDate());
        }
        case Wire::Stamp: case Wire::StampCut: {
            QDate d;
            QTime t;
            bool carry = false;
            if (len < 19 || !readDate(v, 10, &d) || v[10] != ' ') return QVariant(QDateTime());
            // what follows the time (PostgreSQL's " BC") is not part of the value
            int end = 19;
            while (end < len && v[end] != ' ') ++end;
            if (!readTime(v + 11, end - 11, w == Wire::Stamp, &t, &carry)) return QVariant(QDateTime());
            return QVariant(QDateTime(carry ? d.addDays(1) : d, t));
        }
        case Wire::Time: {
            QTime t;
            bool carry = false;
            return QVariant(readTime(v, len, true, &t, &carry) ? t : QTime());
        }
        case Wire::StampZone: {
            // "2024-01-02 10:11:12.345-03" (or +05:30): read as ISO 8601 with its offset
            QString t = QString::fromLatin1(v, len);
            if (t.size() > 3 && (t.at(t.size() - 3) == u'+' || t.at(t.size() - 3) == u'-')) t += QStringLiteral(":00");
            const QDateTime d = QDateTime::fromString(t.replace(u' ', u'T'), Qt::ISODateWithMs);
            return QVariant(d.isValid() ? d.toLocalTime() : QDateTime());
        }
        case Wire::TimeZone: {
            int end = 0;
            while (end < len && v[end] != '+' && v[end] != '-') ++end;
            QTime t;
            bool carry = false;
            return QVariant(readTime(v, end, true, &t, &carry) ? t : QTime());
        }
        case Wire::ByteaHex:
            if (len >= 2 && v[0] == '\\' && v[1] == 'x') return QVariant(QByteArray::fromHex(QByteArray(v + 2, len - 2)));
            return QVariant(QByteArray(v, len));
        case Wire::Decimal: case Wire::FloatText: case Wire::Text: case Wire::TimeText:
        default: return QVariant(QString::fromUtf8(v, len));
        }
    }

    QStringView utf8(const char *v, int len)
    {
        if (m_text.size() < len) m_text.resize(len);
        char16_t *out = reinterpret_cast<char16_t *>(m_text.data());
        if (const int n = wellFormedUtf8(v, len, out); n >= 0) return QStringView(out, n);
        QChar *end = m_utf8.appendToBuffer(m_text.data(), QByteArrayView(v, len));
        return QStringView(m_text.constData(), end - m_text.constData());
    }
    // Well-formed UTF-8 (the shortest forms, no surrogates, up to U+10FFFF) as UTF-16 at
    // out; -1 for anything else, which the decoder reads its own way. Most texts are
    // short, where the decoder's own setting up would cost more than the text.
    static int wellFormedUtf8(const char *v, int len, char16_t *out)
    {
        const uchar *p = reinterpret_cast<const uchar *>(v), *end = p + len;
        char16_t *o = out;
        while (p < end) {
            const uint c = *p;
            if (c < 0x80) {
                *o++ = char16_t(c);
                ++p;
            } else if (c >= 0xC2 && c < 0xE0) {
                if (end - p < 2 || (p[1] & 0xC0) != 0x80) return -1;
                *o++ = char16_t((c & 0x1F) << 6 | (p[1] & 0x3F));
                p += 2;
            } else if (c >= 0xE0 && c < 0xF0) {
                if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return -1;
                const uint u = (c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
                if (u < 0x800 || (u >= 0xD800 && u < 0xE000)) return -1;
                *o++ = char16_t(u);
                p += 3;
            } else if (c >= 0xF0 && c < 0xF5) {
                if (end - p < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80)
                    return -1;
                const uint u = (c & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
                if (u < 0x10000 || u > 0x10FFFF) return -1;
                *o++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
                *o++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
                p += 4;
            } else {
                return -1;
            }
        }
        return int(o - out);
    }
    QStringView latin1(const char *v, int len)
    {
        for (int k = 0; k < len; ++k) m_number[k] = char16_t(uchar(v[k]));
        return QStringView(m_number, len);
    }

    QString m_text;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    char16_t m_number[64];
};

// The driver's name ("QPSQL", "QMYSQL", "QIBASE") of a driver; empty for another.
QString driverNameOf(const QSqlDriver *d);

// The dataset's fields for a result (or, with keepFields, its rows emptied) and the
// column that each result column fills (null: a field that the dataset lacks).
std::vector<Column *> setUpColumns(Dataset &ds, const QList<QSqlField> &fields, const QString &driverName,
                                   bool keepFields);

[[noreturn]] void throwCellError(Dataset &ds, const Column *col, const QString &err);

void finishLoad(Dataset &ds, const QString &driverName, bool keepFields);

// Hands the rows read so far over before a row that follows a full batch (RowBatches).
class BatchGate {
public:
    BatchGate(Dataset &ds, const RowBatches *b) : m_ds(ds), m_b(b && b->take && b->rows > 0 ? b : nullptr)
    {
        for (int f = 0; m_b && f < ds.fieldCount(); ++f)
            if (ds.field(f).kind == FieldKind::Blob) m_b = nullptr;
        unshare();
    }
    void row()
    {
        if (!m_b) return;
        if (m_n == m_b->rows) {
            m_ds.commitAppendedRows();
            if (!m_b->take(m_ds)) {
                m_b = nullptr;
                return;
            }
            // the next batch is read into the memory of this one (or of the one the
            // taker gave back for it: RowBatches)
            m_ds.reuseRows();
            unshare();
            m_n = 0;
        }
        ++m_n;
    }

private:
    // The rows of a batch are dropped: a text repeated in them is not worth looking up.
    void unshare()
    {
        if (!m_b) return;
        for (int f = 0; f < m_ds.fieldCount(); ++f)
            if (!m_ds.field(f).calculated) m_ds.storage(f).stopSharing();
    }

    Dataset &m_ds;
    const RowBatches *m_b;
    int m_n = 0;
};

// The connection handle that the Qt driver holds, when it is of the given type.
template <typename Handle>
Handle *driverHandle(const QSqlDatabase &db, const char *typeName, const char *structName)
{
    const QSqlDriver *d = db.driver();
    if (!d || !db.isOpen()) return nullptr;
    const QVariant h = d->handle();
    const char *name = h.isValid() ? h.metaType().name() : nullptr;
    if (!name || (qstrcmp(name, typeName) != 0 && qstrcmp(name, structName) != 0)) return nullptr;
    return *static_cast<Handle *const *>(h.constData());
}

// PostgreSQL through libpq on the connection the Qt driver holds (sqlfill_postgres.cpp):
// false (nothing read, the connection as it was) when the statement is left to the driver.
bool pgFetch(Dataset &ds, const QSqlDatabase &db, const QString &sql, const QVariantList &binds, bool keepFields,
             const RowBatches *batches);
// For tests: see refuseReceiverBlockForTest.
void pgRefuseBlockForTest(int n);

// MariaDB / MySQL through the connector (sqlfill_mysql.cpp): a statement without binds
// streamed as text, one with binds prepared on the server; false when left to the driver.
bool myFetch(Dataset &ds, const QSqlDatabase &db, const QString &sql, bool keepFields, const RowBatches *batches);
bool myStmtFetch(Dataset &ds, const QSqlDatabase &db, const QString &sql, const QVariantList &binds, bool keepFields,
                 const RowBatches *batches);

// A read-only transaction on a MariaDB connection for the life of the object
// (sqlfill_mysql.cpp): START TRANSACTION READ ONLY, then ROLLBACK. Throws when the
// connection is inside a transaction of its own (whose characteristics stay as they are
// until it ends), or the server refuses.
class MyReadOnly {
public:
    explicit MyReadOnly(const QSqlDatabase &db);
    ~MyReadOnly();
    MyReadOnly(const MyReadOnly &) = delete;
    MyReadOnly &operator=(const MyReadOnly &) = delete;

private:
    void *m_connection = nullptr;
};

// Firebird through its client library on the attachment the Qt driver holds
// (sqlfill_firebird.cpp): one DSQL statement in a read-only transaction of its own; false
// (nothing run) when the driver's handle cannot be had.
bool fbFetch(Dataset &ds, const QSqlDatabase &db, const QString &sql, const QVariantList &binds, bool keepFields,
             const RowBatches *batches);

} // namespace ombrix::dataset::sqlfill
