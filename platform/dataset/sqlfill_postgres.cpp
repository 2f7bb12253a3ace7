// The PostgreSQL readers of platform/dataset/sqlfill.h: through libpq on the connection the
// Qt driver holds, the statement described first, then its rows as COPY text, as COPY
// binary received on a thread of its own, or one row at a time.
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

namespace ombrix::dataset::sqlfill {

namespace {
// ---------------------------------------------------------------------------------------
// PostgreSQL through libpq: the statement is described (its columns' types, nothing
// runs), then its rows come as COPY text, one line a row.

struct PgResult {
    PGresult *r = nullptr;
    explicit PgResult(PGresult *p = nullptr) : r(p) {}
    ~PgResult() { PQclear(r); }
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;
};

// Waits for a command's results: the last one (the others cleared).
PGresult *lastResult(PGconn *c)
{
    PGresult *last = nullptr;
    while (PGresult *r = PQgetResult(c)) {
        if (last && PQresultStatus(r) == PGRES_COPY_OUT) {
            PQclear(last);
            return r;
        }
        PQclear(last);
        last = r;
        if (PQresultStatus(r) == PGRES_COPY_OUT) return r;
    }
    return last;
}

// The message that the Qt driver gives for a failed statement.
QString pgError(PGconn *c, const PGresult *r)
{
    QString msg = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c));
    if (const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr)
        msg += QStringLiteral("(%1)").arg(QString::fromLatin1(state));
    return msg.trimmed() + QStringLiteral(" QPSQL: Unable to create query");
}

struct PgColumn {
    QSqlField field;
    Wire wire;
};

// True when COPY refused the statement as a statement of its own (a syntax or feature
// error: nothing ran): it is read a row at a time instead.
bool pgNotCopied(const PGresult *r)
{
    const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state && (qstrncmp(state, "42", 2) == 0 || qstrcmp(state, "0A000") == 0);
}

// The failure of a statement that the server would not take as one: a text of several
// statements is told as such (nothing of it ran).
[[noreturn]] void pgRefused(PGconn *c, const PGresult *r, const QByteArray &sql)
{
    const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    if (state && qstrcmp(state, "42601") == 0 &&
        VarreSQL(QString::fromUtf8(sql), RegrasSQL::PostgreSQL).ComandoAposSeparador)
        throw DatasetError(QStringLiteral("O texto enviado ao banco tem mais de um comando SQL; o servidor o recusou "
                                          "e nada foi executado. ") + pgError(c, r));
    throw DatasetError(pgError(c, r));
}

// The Qt driver's value type and this reader's reading of a column of the given type: the
// common types read straight into the columns, the others as the driver gives them (a
// time stamp with its zone, a time with its zone, bytes, the driver's integers, a text).
void pgColumnType(Oid oid, QMetaType *type, Wire *w)
{
    switch (oid) {
    case 16: *type = QMetaType(QMetaType::Bool); *w = Wire::Boolean; break;
    case 20: *type = QMetaType(QMetaType::LongLong); *w = Wire::Integer; break;
    case 21: case 23: case 24: case 26: case 28: case 29: *type = QMetaType(QMetaType::Int); *w = Wire::Integer; break;
    case 1700: *type = QMetaType(QMetaType::Double); *w = Wire::Decimal; break;
    case 700: case 701: *type = QMetaType(QMetaType::Double); *w = Wire::Float; break;
    case 25: case 1043: case 1042: *type = QMetaType(QMetaType::QString); *w = Wire::Text; break;
    case 1082: *type = QMetaType(QMetaType::QDate); *w = Wire::Date; break;
    case 1114: *type = QMetaType(QMetaType::QDateTime); *w = Wire::Stamp; break;
    case 1184: *type = QMetaType(QMetaType::QDateTime); *w = Wire::StampZone; break;
    case 1083: *type = QMetaType(QMetaType::QTime); *w = Wire::Time; break;
    case 1266: *type = QMetaType(QMetaType::QTime); *w = Wire::TimeZone; break;
    case 17: *type = QMetaType(QMetaType::QByteArray); *w = Wire::ByteaHex; break;
    default: *type = QMetaType(QMetaType::QString); *w = Wire::Text; break;
    }
}

// The columns of the statement as the Qt driver reports them. The statement is parsed as
// one statement of the extended protocol: a text of several is refused by the server, and
// any failure is thrown as the statement's own. Parsing takes the statement's table locks,
// so it can wait on them and be cancelled there.
void pgDescribe(PGconn *c, const QByteArray &sql, QList<QSqlField> *fields, std::vector<Wire> *wires,
                std::vector<Oid> *params)
{
    if (!PQsendPrepare(c, "", sql.constData(), 0, nullptr)) throw DatasetError(pgError(c, nullptr));
    PgResult prepared(lastResult(c));
    if (PQresultStatus(prepared.r) != PGRES_COMMAND_OK) pgRefused(c, prepared.r, sql);
    if (!PQsendDescribePrepared(c, "")) throw DatasetError(pgError(c, nullptr));
    PgResult d(lastResult(c));
    if (PQresultStatus(d.r) != PGRES_COMMAND_OK) throw DatasetError(pgError(c, d.r));
    if (PQnfields(d.r) == 0)
        throw DatasetError(QStringLiteral("O comando enviado ao banco não é uma consulta (não devolve colunas); "
                                          "nada foi executado."));
    for (int i = 0; i < PQnparams(d.r); ++i) params->push_back(PQparamtype(d.r, i));
    for (int i = 0; i < PQnfields(d.r); ++i) {
        const Oid oid = PQftype(d.r, i);
        QMetaType type;
        Wire w;
        pgColumnType(oid, &type, &w);
        QSqlField f(QString::fromUtf8(PQfname(d.r, i)), type);
        int len = PQfsize(d.r, i);
        int prec = PQfmod(d.r, i);
        if (oid == 1114) {
            prec = 3;
        } else if (oid == 1700) {
            if (prec != -1) {
                len = (prec - 4) >> 16;
                prec = (prec - 4) & 0xffff;
            }
        } else if (len == -1 && prec >= 4) {
            len = prec - 4;
            prec = -1;
        }
        f.setLength(len);
        f.setPrecision(prec);
        f.setSqlType(int(oid));
        *fields << f;
        wires->push_back(w);
    }
}

// Unescapes one COPY text field in place; returns its new length.
int pgUnescape(char *v, int len)
{
    int o = 0;
    for (int k = 0; k < len; ++k) {
        char ch = v[k];
        if (ch == '\\' && k + 1 < len) {
            ch = v[++k];
            switch (ch) {
            case 'b': ch = '\b'; break;
            case 'f': ch = '\f'; break;
            case 'n': ch = '\n'; break;
            case 'r': ch = '\r'; break;
            case 't': ch = '\t'; break;
            case 'v': ch = '\v'; break;
            case 'x': {
                int x = 0, n = 0;
                for (; n < 2 && k + 1 < len && std::isxdigit(uchar(v[k + 1])); ++n, ++k)
                    x = x * 16 + (std::isdigit(uchar(v[k + 1])) ? v[k + 1] - '0' : (v[k + 1] | 0x20) - 'a' + 10);
                if (n > 0) ch = char(x);
                break;
            }
            default:
                if (ch >= '0' && ch <= '7') {
                    int x = ch - '0';
                    for (int n = 1; n < 3 && k + 1 < len && v[k + 1] >= '0' && v[k + 1] <= '7'; ++n, ++k)
                        x = x * 8 + (v[k + 1] - '0');
                    ch = char(x);
                }
            }
        }
        v[o++] = ch;
    }
    return o;
}

// A byte of a name as PostgreSQL reads it: an ASCII letter, digit, "_" or "$", or a byte of
// a character beyond ASCII.
inline bool pgNameByte(char b) { return uchar(b) >= 0x80 || std::isalnum(uchar(b)) || b == '_' || b == '$'; }

// The statement, into `out`, with each "?" placeholder replaced by what `mark` gives for
// its index (0, 1...); the marks inside texts, quoted names, comments and dollar-quoted
// bodies stay. False when the count differs from the binds'.
template <class Mark>
bool pgReplaceMarks(const QByteArray &sql, qsizetype binds, QByteArray *out, Mark mark)
{
    const qsizetype n = sql.size();
    int count = 0;
    out->clear();
    out->reserve(n + binds * 2);
    for (qsizetype k = 0; k < n;) {
        const char ch = sql[k];
        auto copyUntil = [&](qsizetype end) {
            out->append(sql.constData() + k, end - k);
            k = end;
        };
        if (ch == '\'' || ch == '"') {
            // backslashes escape inside E'...' texts
            const bool escapes = ch == '\'' && k > 0 && (sql[k - 1] == 'E' || sql[k - 1] == 'e') &&
                                 (k < 2 || !pgNameByte(sql[k - 2]));
            qsizetype e = k + 1;
            while (e < n) {
                if (escapes && sql[e] == '\\') e += 2;
                else if (sql[e] == ch && e + 1 < n && sql[e + 1] == ch) e += 2;
                else if (sql[e] == ch) break;
                else ++e;
            }
            copyUntil(std::min(n, e + 1));
        } else if (ch == '-' && k + 1 < n && sql[k + 1] == '-') {
            const qsizetype e = sql.indexOf('\n', k);
            copyUntil(e < 0 ? n : e);
        } else if (ch == '/' && k + 1 < n && sql[k + 1] == '*') {
            const qsizetype e = sql.indexOf("*/", k + 2);
            copyUntil(e < 0 ? n : e + 2);
        } else if (ch == '$' && (k == 0 || !pgNameByte(sql[k - 1]))) {
            // a dollar quote's tag as the server takes it: letters, "_", digits (not
            // first) and every byte of a character beyond ASCII
            qsizetype t = k + 1;
            while (t < n && sql[t] != '$' && pgNameByte(sql[t])) ++t;
            if (t < n && sql[t] == '$' && !(t > k + 1 && std::isdigit(uchar(sql[k + 1])))) {
                const QByteArray tag = sql.mid(k, t - k + 1);
                const qsizetype e = sql.indexOf(tag, t + 1);
                copyUntil(e < 0 ? n : e + tag.size());
            } else {
                copyUntil(t);
            }
        } else if (ch == '?') {
            if (count >= binds) return false;
            out->append(mark(count++));
            ++k;
        } else {
            out->append(ch);
            ++k;
        }
    }
    return count == binds;
}

// The placeholders numbered as PostgreSQL wants them ($1, $2...).
bool pgNumberPlaceholders(const QByteArray &sql, qsizetype binds, QByteArray *out)
{
    return pgReplaceMarks(sql, binds, out, [](int i) { return '$' + QByteArray::number(i + 1); });
}

// The name of a parameter type that a bound value may be written as a constant of; empty
// for the others.
QByteArray pgTypeName(Oid oid)
{
    switch (oid) {
    case 16: return "pg_catalog.bool";
    case 20: return "pg_catalog.int8";
    case 21: return "pg_catalog.int2";
    case 23: return "pg_catalog.int4";
    case 25: return "pg_catalog.text";
    case 700: return "pg_catalog.float4";
    case 701: return "pg_catalog.float8";
    case 1042: return "pg_catalog.bpchar";
    case 1043: return "pg_catalog.varchar";
    case 1082: return "pg_catalog.date";
    case 1083: return "pg_catalog.time";
    case 1114: return "pg_catalog.timestamp";
    case 1184: return "pg_catalog.timestamptz";
    case 1700: return "pg_catalog.numeric";
    default: return {};
    }
}

// COPY takes no parameters, so for COPY the statement gets each bound value as a constant
// of the type that the server inferred for its parameter: the text escaped by libpq for
// this connection, then cast ('...'::pg_catalog.int4, NULL::pg_catalog.date), which the
// server reads as it would the parameter. False when a type or a text cannot be written so.
bool pgInlineValues(PGconn *c, const QByteArray &sql, const std::vector<QByteArray> &texts,
                    const std::vector<const char *> &values, const std::vector<Oid> &types, QByteArray *out)
{
    if (types.size() != texts.size()) return false;
    std::vector<QByteArray> constants(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const QByteArray type = pgTypeName(types[i]);
        if (type.isEmpty()) return false;
        if (!values[i]) {
            constants[i] = "(NULL::" + type + ')';
            continue;
        }
        char *quoted = PQescapeLiteral(c, texts[i].constData(), size_t(texts[i].size()));
        if (!quoted) return false;
        constants[i] = '(' + QByteArray(quoted) + "::" + type + ')';
        PQfreemem(quoted);
    }
    return pgReplaceMarks(sql, qsizetype(texts.size()), out, [&](int i) { return constants[size_t(i)]; });
}

// A bound value as a text parameter (what the Qt driver's statement would take); false
// for a kind that is left to the driver.
bool pgParameter(const QVariant &v, QByteArray *text, bool *isNull)
{
    *isNull = v.isNull();
    if (*isNull) return true;
    switch (v.typeId()) {
    case QMetaType::QString: *text = v.toString().toUtf8(); return true;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long:
        *text = QByteArray::number(v.toLongLong());
        return true;
    case QMetaType::ULongLong: case QMetaType::ULong: *text = QByteArray::number(v.toULongLong()); return true;
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        *text = std::isnan(d) ? QByteArray("NaN")
                : std::isinf(d) ? QByteArray(d > 0 ? "Infinity" : "-Infinity")
                                : QByteArray::number(d, 'g', 17);
        return true;
    }
    case QMetaType::Bool: *text = v.toBool() ? "true" : "false"; return true;
    // an invalid date or time is bound as the driver binds it: a null
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        *isNull = !d.isValid();
        if (d.isValid() && d.year() < 1) return false;
        *text = d.toString(Qt::ISODate).toLatin1();
        return true;
    }
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        *isNull = !t.isValid();
        if (t.isValid() && t.date().year() < 1) return false;
        *text = t.timeSpec() == Qt::LocalTime ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1()
                                              : t.toString(Qt::ISODateWithMs).toLatin1();
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        *isNull = !t.isValid();
        *text = t.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        return true;
    }
    case QMetaType::QByteArray: *text = "\\x" + v.toByteArray().toHex(); return true;
    default: return false;
    }
}

// Asks the server to stop the statement that runs on c (a request on a connection of its
// own; a statement that has already ended ignores it). On the connection's own thread only.
void pgCancel(PGconn *c)
{
    if (PGcancel *k = PQgetCancel(c)) {
        char why[256];
        PQcancel(k, why, int(sizeof why));
        PQfreeCancel(k);
    }
}

// The data of a running COPY, received on a thread of its own while the caller's thread
// reads what came before. Each message is copied into blocks that go round between the
// two threads (a few at most, so what waits stays small); a block is handed over when it
// is full, or when nothing more has come yet and the reader has nothing left. The
// connection belongs to the receiver until finish(); the cancel request is taken before
// the receiver starts (libpq serves one thread per connection at a time).
//
// The receiver never ends the program: memory refused to it (a block, its queues) stops
// the statement and ends the read with the lack of memory. Once it is told to stop, it
// waits on a silent server a limited time only: its wait wakes up on the stop, and the
// connection is shut down when the server has not ended the statement in time.
class PgCopyStream {
public:
    // `side`, when given, reads each block's messages on the receiving thread before the
    // block goes to the reader (the messages as next() gives them, in order).
    using Side = std::function<void(char *data, int len)>;
    explicit PgCopyStream(PGconn *c, Side side = {})
        : m_c(c), m_side(std::move(side)), m_cancel(PQgetCancel(c)), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        m_free.reserve(kBlocks);
        m_thread = std::thread([this] { receive(); });
    }
    // Left early (an exception): the server is asked to stop the statement, and what is
    // left of the COPY and its results are read, so that the connection is free again
    // without waiting for rows nobody reads.
    ~PgCopyStream()
    {
        if (!m_ended) stop();
        finish();
        if (!m_ended)
            while (PGresult *r = PQgetResult(m_c)) PQclear(r);
        if (m_cancel) PQfreeCancel(m_cancel);
        if (m_wake >= 0) ::close(m_wake);
    }

    // Stops the statement on the server while it sends rows, then waits for the receiver
    // (the rest thrown away): what is read is the caller's alone from then on.
    void stop()
    {
        if (receiving()) cancel();
        finish();
    }

    // Whether a block could not be had (after finish()): the rows are not all there.
    bool outOfMemory() const { return m_outOfMemory; }

    // After the data: the statement's result (any others cleared); *failed when the data
    // ended in a failure.
    PGresult *end(bool *failed)
    {
        *failed = finish() == -2;
        m_ended = true;
        PGresult *r = PQgetResult(m_c);
        while (PGresult *more = PQgetResult(m_c)) PQclear(more);
        return r;
    }
    PgCopyStream(const PgCopyStream &) = delete;
    PgCopyStream &operator=(const PgCopyStream &) = delete;

    // The next message (kept until the next call); false at the end of the data.
    bool next(char **data, int *len)
    {
        for (;;) {
            if (m_reading && m_reading->read < m_reading->used) {
                char *p = m_reading->bytes.get() + m_reading->read;
                std::memcpy(len, p, sizeof(int));
                *data = p + sizeof(int);
                m_reading->read += sizeof(int) + size_t(*len);
                return true;
            }
            std::unique_lock lock(m_mutex);
            if (m_reading) {
                m_free.push_back(std::move(m_reading));
                --m_outstanding;
                m_space.notify_one();
            }
            m_waiting = true;
            m_ready.wait(lock, [this] { return !m_full.empty() || m_done; });
            m_waiting = false;
            if (m_full.empty()) return false;
            m_reading = std::move(m_full.front());
            m_full.pop_front();
        }
    }

    // Waits for the receiver, throwing away what it has not read yet; then what the last
    // PQgetCopyData gave: -1 at the end of the data, -2 on a failure.
    int finish()
    {
        if (m_thread.joinable()) {
            discard();
            m_thread.join();
        }
        return m_result;
    }

    // For tests: the receiver's n-th allocation of a block (from 1) is refused as when
    // memory runs out; 0 refuses none.
    static void refuseBlockForTest(int n) { s_refuseBlock = n; }

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t size = 0, used = 0, read = 0;
    };
    static constexpr size_t kBlockSize = 256 * 1024;
    static constexpr int kBlocks = 8;
    static constexpr size_t kPending = 3;  // blocks that wait for the side reader
    // How long a server told to stop may stay silent before its connection is shut down.
    static constexpr int kStopLimitMs = 15000;
    static inline std::atomic<int> s_refuseBlock{0};

    // Throws the rest away and wakes the receiver wherever it waits.
    void discard()
    {
        {
            std::lock_guard lock(m_mutex);
            m_discard = true;
            m_full.clear();
        }
        m_space.notify_all();
        if (m_wake >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
        }
    }

    bool discarding()
    {
        std::lock_guard lock(m_mutex);
        return m_discard;
    }

    // The receiving thread: until the data's end, also after memory was refused (the
    // statement is then stopped and the rest thrown away, so that the connection is
    // free again).
    void receive()
    {
        int rc = -1;
        for (;;) {
            try {
                rc = receiveData();
                break;
            } catch (const std::bad_alloc &) {
                {
                    std::lock_guard lock(m_mutex);
                    m_outOfMemory = true;
                }
                discard();
                cancel();
            }
        }
        try {
            deliverPending(m_pending.size());
        } catch (const std::bad_alloc &) {
            m_pending.clear();
        }
        std::lock_guard lock(m_mutex);
        m_result = rc;
        m_done = true;
        m_ready.notify_one();
    }

    // Receiving comes first, so that the server never waits on a full socket: blocks that
    // the side reader still has to read wait (a few at most) until nothing has come.
    int receiveData()
    {
        std::unique_ptr<Block> cur;
        int rc = 0;
        for (;;) {
            char *buf = nullptr;
            rc = PQgetCopyData(m_c, &buf, 1);
            if (rc == 0 && PQconsumeInput(m_c)) rc = PQgetCopyData(m_c, &buf, 1);
            if (rc == 0) {
                // nothing whole has come: the side reader's turn, then the reader gets what
                // there is when it waits
                if (!m_pending.empty()) {
                    deliverPending(1);
                    continue;
                }
                if (cur && cur->used > 0 && readerIdle()) deliver(std::move(cur));
                if (!waitForData()) {
                    rc = -2;
                    break;
                }
                continue;
            }
            if (rc < 0) break;
            std::unique_ptr<char, void (*)(void *)> hold(buf, PQfreemem);
            const size_t need = sizeof(int) + size_t(rc);
            if (cur && cur->used + need > cur->size) {
                if (m_side) {
                    m_pending.push_back(std::move(cur));
                    if (m_pending.size() > kPending) deliverPending(1);
                } else {
                    deliver(std::move(cur));
                }
            }
            if (!cur) cur = emptyBlock(need);
            if (!cur) continue;  // thrown away
            std::memcpy(cur->bytes.get() + cur->used, &rc, sizeof(int));
            std::memcpy(cur->bytes.get() + cur->used + sizeof(int), buf, size_t(rc));
            cur->used += need;
        }
        deliverPending(m_pending.size());
        if (cur && cur->used > 0) handOverRead(std::move(cur));
        return rc;
    }

    // Hands over the oldest `count` blocks waiting for the side reader.
    void deliverPending(size_t count)
    {
        for (; count > 0 && !m_pending.empty(); --count) {
            std::unique_ptr<Block> b = std::move(m_pending.front());
            m_pending.pop_front();
            handOverRead(std::move(b));
        }
    }

    // Waits until the server sends more and takes it in; false when the connection fails,
    // or when a server told to stop stays silent (its connection is then shut down).
    bool waitForData()
    {
        const int fd = PQsocket(m_c);
        if (fd < 0) return false;
        pollfd p[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int watched = m_wake >= 0 ? 2 : 1;
        for (;;) {
            const bool stopping = discarding();
            const int n = ::poll(p, nfds_t(stopping ? 1 : watched), stopping ? kStopLimitMs : -1);
            if (n < 0 && errno != EINTR) return false;
            if (n == 0) {
                ::shutdown(fd, SHUT_RDWR);
                return false;
            }
            if (n > 0 && (p[0].revents & POLLNVAL)) return false;
            if (n > 0 && (p[0].revents & (POLLIN | POLLERR | POLLHUP))) break;
            // woken by the stop: from now on the wait has a limit
        }
        return PQconsumeInput(m_c) != 0;
    }

    // A block of at least `need` bytes to fill, once fewer than kBlocks are out; null when
    // the rest is thrown away.
    std::unique_ptr<Block> emptyBlock(size_t need)
    {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [this] { return m_discard || m_outstanding < kBlocks; });
        if (m_discard) return nullptr;
        std::unique_ptr<Block> b;
        if (!m_free.empty()) {
            b = std::move(m_free.back());
            m_free.pop_back();
        } else {
            if (s_refuseBlock > 0 && s_refuseBlock.fetch_sub(1) == 1) throw std::bad_alloc();
            b = std::make_unique<Block>();
        }
        if (b->size < need) {
            // an array that cannot be had throws; the receiver ends the read with it
            b->size = 0;
            b->bytes.reset();
            b->bytes = std::make_unique<char[]>(std::max(kBlockSize, need));
            b->size = std::max(kBlockSize, need);
        }
        ++m_outstanding;
        b->used = b->read = 0;
        return b;
    }

    bool receiving()
    {
        std::lock_guard lock(m_mutex);
        return !m_done;
    }

    // Asks the server to stop the running statement (a request on a connection of its own;
    // a backend that has already finished ignores it).
    void cancel()
    {
        if (m_cancel) {
            char why[256];
            PQcancel(m_cancel, why, int(sizeof why));
        }
    }

    bool readerIdle()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting && m_full.empty();
    }

    // Hands a filled block over, after those that wait before it.
    void deliver(std::unique_ptr<Block> b)
    {
        deliverPending(m_pending.size());
        handOverRead(std::move(b));
    }

    // Hands a block over once the side reader has read it.
    void handOverRead(std::unique_ptr<Block> b)
    {
        bool discarding = false;
        {
            std::lock_guard lock(m_mutex);
            discarding = m_discard;
        }
        if (m_side && !discarding)
            for (size_t k = 0; k < b->used;) {
                int len = 0;
                std::memcpy(&len, b->bytes.get() + k, sizeof(int));
                m_side(b->bytes.get() + k + sizeof(int), len);
                k += sizeof(int) + size_t(len);
            }
        std::lock_guard lock(m_mutex);
        handOver(std::move(b));
    }

    // Under the lock.
    void handOver(std::unique_ptr<Block> b)
    {
        if (m_discard) {
            --m_outstanding;
            return;
        }
        m_full.push_back(std::move(b));
        m_ready.notify_one();
    }

    PGconn *m_c;
    Side m_side;
    PGcancel *m_cancel = nullptr;
    int m_wake = -1;  // the stop's wake-up
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_space;
    std::deque<std::unique_ptr<Block>> m_full;
    std::vector<std::unique_ptr<Block>> m_free;
    std::unique_ptr<Block> m_reading;  // the reader's
    std::deque<std::unique_ptr<Block>> m_pending;  // the receiver's, for the side reader
    int m_outstanding = 0;             // blocks being filled, waiting or being read
    bool m_waiting = false, m_done = false, m_discard = false;
    bool m_ended = false;  // the results taken
    bool m_outOfMemory = false;
    int m_result = -1;
};

[[noreturn]] void pgIncomplete()
{
    throw DatasetError(QStringLiteral("Linha incompleta na leitura do servidor"));
}

// The end of a COPY: the data's end and the statement's result (a failure, also one
// halfway through the rows, is thrown with the server's message).
void pgCopyEnd(Dataset &ds, PGconn *c, PgCopyStream &in)
{
    bool failed = false;
    PgResult end(in.end(&failed));
    if (in.outOfMemory()) {
        ds.commitAppendedRows();
        throw DatasetError(QStringLiteral("Memória insuficiente para as linhas lidas do servidor"));
    }
    if (failed || PQresultStatus(end.r) != PGRES_COMMAND_OK) {
        ds.commitAppendedRows();
        throw DatasetError(pgError(c, end.r));
    }
}

// Reads the rows of a running COPY (text) into the columns.
void pgCopyRows(Dataset &ds, PGconn *c, const std::vector<Column *> &cols, const std::vector<Wire> &wires,
                BatchGate &gate)
{
    const int n = int(cols.size());
    PgCopyStream in(c);
    CellReader cells;
    QString err;
    char *line = nullptr;
    int len = 0;
    while (in.next(&line, &len)) {
        if (len > 0 && line[len - 1] == '\n') --len;
        gate.row();
        int pos = 0;
        for (int i = 0; i < n; ++i) {
            int end = pos;
            while (end < len && line[end] != '\t') ++end;
            if (end == len && i + 1 < n) pgIncomplete();
            Column *col = cols[size_t(i)];
            char *v = line + pos;
            const int vlen = end - pos;
            pos = end + 1;
            if (!col) continue;
            if (vlen == 2 && v[0] == '\\' && v[1] == 'N') {
                col->appendNull();
                continue;
            }
            const int plain = std::memchr(v, '\\', size_t(vlen)) ? pgUnescape(v, vlen) : vlen;
            if (!cells.put(*col, wires[size_t(i)], v, plain, &err)) throwCellError(ds, col, err);
        }
    }
    pgCopyEnd(ds, c, in);
}

// The column types that COPY's binary format is read for; a statement with any other
// column is read as text.
enum class PgBinary { None, Bool, Int2, Int4, Int8, Numeric, Text, Date, Stamp };

PgBinary pgBinaryType(Oid oid)
{
    switch (oid) {
    case 16: return PgBinary::Bool;
    case 21: return PgBinary::Int2;
    case 23: return PgBinary::Int4;
    case 20: return PgBinary::Int8;
    case 1700: return PgBinary::Numeric;
    case 25: case 1042: case 1043: return PgBinary::Text;
    case 1082: return PgBinary::Date;
    case 1114: return PgBinary::Stamp;
    default: return PgBinary::None;
    }
}

// Values in COPY's binary format (big-endian integers; dates in days and timestamps in
// microseconds from 2000-01-01; numerics as base-10000 digits). The common values go
// straight into the columns as the text of the same value would; any other value (a
// column of another kind, a date outside years 1 to 9999, infinity, every numeric) is
// first written as the server writes its text, and that text is read as on the text path.
class PgBinaryCells {
public:
    // Appends the value v (len bytes) to col; false with *error when the column cannot take it.
    bool put(Column &col, PgBinary t, const char *v, int len, QString *error)
    {
        switch (t) {
        case PgBinary::Bool:
            if (len != 1) pgIncomplete();
            return m_cells.put(col, Wire::Boolean, v[0] ? "t" : "f", 1, error);
        case PgBinary::Int2: if (len != 2) pgIncomplete(); return putInt(col, qint16(be16(v)), error);
        case PgBinary::Int4: if (len != 4) pgIncomplete(); return putInt(col, qint32(be32(v)), error);
        case PgBinary::Int8: if (len != 8) pgIncomplete(); return putInt(col, qint64(be64(v)), error);
        case PgBinary::Text: return m_cells.put(col, Wire::Text, v, len, error);
        case PgBinary::Numeric: numericText(v, len); return putText(col, Wire::Decimal, error);
        case PgBinary::Date: {
            if (len != 4) pgIncomplete();
            const qint32 days = qint32(be32(v));
            const qint64 jd = kJulian2000 + days;
            if (col.store() == Column::Store::Date && days != kDateInfinity && days != -kDateInfinity - 1
                && jd >= kFirstDay && jd <= kLastDay) {
                col.appendStamp(jd);
                return true;
            }
            dateText(days);
            return putText(col, Wire::Date, error);
        }
        case PgBinary::Stamp: {
            if (len != 8) pgIncomplete();
            const qint64 us = qint64(be64(v));
            if (us != std::numeric_limits<qint64>::max() && us != std::numeric_limits<qint64>::min()) {
                qint64 days = us / kUsPerDay, tod = us % kUsPerDay;
                if (tod < 0) tod += kUsPerDay, --days;
                qint64 jd = kJulian2000 + days;
                if (col.store() == Column::Store::Stamp && jd >= kFirstDay && jd <= kLastDay) {
                    // fractions rounded to milliseconds, as the text's are
                    qint64 ms = tod / 1000 + (tod % 1000 >= 500 ? 1 : 0);
                    if (ms >= datetime::kMsPerDay) ms -= datetime::kMsPerDay, ++jd;
                    col.appendStamp(jd * datetime::kMsPerDay + ms);
                    return true;
                }
            }
            stampText(us);
            return putText(col, Wire::Stamp, error);
        }
        case PgBinary::None: break;
        }
        pgIncomplete();
    }

    static quint16 be16(const char *p) { return quint16(uchar(p[0]) << 8 | uchar(p[1])); }
    static quint32 be32(const char *p)
    {
        return quint32(uchar(p[0])) << 24 | quint32(uchar(p[1])) << 16 | quint32(uchar(p[2])) << 8 | uchar(p[3]);
    }
    static quint64 be64(const char *p) { return quint64(be32(p)) << 32 | be32(p + 4); }

private:
    static constexpr qint64 kJulian2000 = 2451545;  // 2000-01-01
    static constexpr qint64 kUsPerDay = datetime::kMsPerDay * 1000;
    static constexpr qint32 kDateInfinity = std::numeric_limits<qint32>::max();
    // the dates whose text is yyyy-mm-dd: years 1 to 9999
    inline static const qint64 kFirstDay = QDate(1, 1, 1).toJulianDay();
    inline static const qint64 kLastDay = QDate(9999, 12, 31).toJulianDay();

    bool putInt(Column &col, qint64 x, QString *error)
    {
        if (col.store() == Column::Store::Int64 || (col.store() == Column::Store::Int32 && x == qint64(qint32(x)))) {
            col.appendInt(x);
            return true;
        }
        char b[24];
        const auto r = std::to_chars(b, b + sizeof b, x);
        m_text.assign(b, r.ptr);
        return putText(col, Wire::Integer, error);
    }
    bool putText(Column &col, Wire w, QString *error)
    {
        return m_cells.put(col, w, m_text.data(), int(m_text.size()), error);
    }

    // The numeric's text as the server writes it.
    void numericText(const char *v, int len)
    {
        if (len < 8) pgIncomplete();
        const int ndigits = qint16(be16(v)), weight = qint16(be16(v + 2)), dscale = qint16(be16(v + 6));
        const quint16 sign = be16(v + 4);
        if (ndigits < 0 || dscale < 0 || len != 8 + 2 * ndigits) pgIncomplete();
        m_text.clear();
        m_text.reserve(size_t(std::max(0, weight + 1)) * 4 + size_t(dscale) + 8);
        switch (sign) {
        case 0xC000: m_text = "NaN"; return;
        case 0xD000: m_text = "Infinity"; return;
        case 0xF000: m_text = "-Infinity"; return;
        case 0x4000: m_text += '-'; break;
        case 0x0000: break;
        default: pgIncomplete();
        }
        auto digit = [&](int d) { return d >= 0 && d < ndigits ? int(qint16(be16(v + 8 + 2 * d))) : 0; };
        char four[4];
        auto groupOf = [&](int dig) {
            four[0] = char('0' + dig / 1000);
            four[1] = char('0' + dig / 100 % 10);
            four[2] = char('0' + dig / 10 % 10);
            four[3] = char('0' + dig % 10);
        };
        int d = 0;
        if (weight < 0) {
            d = weight + 1;
            m_text += '0';
        } else {
            for (d = 0; d <= weight; ++d) {
                groupOf(digit(d));
                int k = 0;
                if (d == 0)  // no leading zeros
                    while (k < 3 && four[k] == '0') ++k;
                m_text.append(four + k, 4 - k);
            }
        }
        if (dscale > 0) {
            m_text += '.';
            for (int i = 0; i < dscale; ++d, i += 4) {
                groupOf(digit(d));
                m_text.append(four, std::min(4, dscale - i));
            }
        }
    }

    // yyyy-mm-dd (the year of at least four digits, " BC" after a date before year 1).
    void appendDate(qint64 jd, bool *bc)
    {
        const QDate d = QDate::fromJulianDay(jd);
        *bc = d.year() < 0;
        char b[32];
        const int n = std::snprintf(b, sizeof b, "%04d-%02d-%02d", *bc ? -d.year() : d.year(), d.month(), d.day());
        m_text.append(b, n);
    }
    void dateText(qint32 days)
    {
        m_text.clear();
        if (days == kDateInfinity) m_text = "infinity";
        else if (days == -kDateInfinity - 1) m_text = "-infinity";
        else {
            bool bc = false;
            appendDate(kJulian2000 + days, &bc);
            if (bc) m_text += " BC";
        }
    }
    void stampText(qint64 us)
    {
        m_text.clear();
        if (us == std::numeric_limits<qint64>::max()) {
            m_text = "infinity";
            return;
        }
        if (us == std::numeric_limits<qint64>::min()) {
            m_text = "-infinity";
            return;
        }
        qint64 days = us / kUsPerDay, tod = us % kUsPerDay;
        if (tod < 0) tod += kUsPerDay, --days;
        bool bc = false;
        appendDate(kJulian2000 + days, &bc);
        const qint64 secs = tod / 1000000;
        int fraction = int(tod % 1000000);
        char b[32];
        int n = std::snprintf(b, sizeof b, " %02d:%02d:%02d", int(secs / 3600), int(secs / 60 % 60), int(secs % 60));
        if (fraction > 0) {
            int digits = 6;
            while (fraction % 10 == 0) fraction /= 10, --digits;
            n += std::snprintf(b + n, sizeof b - size_t(n), ".%0*d", digits, fraction);
        }
        m_text.append(b, n);
        if (bc) m_text += " BC";
    }

    CellReader m_cells;
    std::string m_text;  // a value written as text (cleared, never freed)
};

// The rows of COPY's binary format, message by message: row() before each row, then
// field(i, value, size) for each of its fields (size -1: null); field returning false
// stops the walk (false from message()).
class PgBinaryWalk {
public:
    explicit PgBinaryWalk(int n) : m_n(n) {}

    template <class Row, class Field>
    bool message(const char *p, int len, Row &&row, Field &&field)
    {
        const char *end = p + len;
        auto need = [&](qint64 bytes) {
            if (bytes < 0 || end - p < bytes) pgIncomplete();
        };
        if (m_header) {
            static constexpr char kSignature[] = "PGCOPY\n\377\r\n";  // and its NUL: 11 bytes
            need(19);
            if (std::memcmp(p, kSignature, 11) != 0) pgIncomplete();
            const qint64 extension = qint32(PgBinaryCells::be32(p + 15));
            p += 19;
            need(extension);
            p += extension;
            m_header = false;
        }
        while (p < end) {
            need(2);
            const int count = qint16(PgBinaryCells::be16(p));
            p += 2;
            if (m_ended) pgIncomplete();
            if (count == -1) {
                m_ended = true;
                continue;
            }
            if (count != m_n) pgIncomplete();
            row();
            for (int i = 0; i < m_n; ++i) {
                need(4);
                const qint32 size = qint32(PgBinaryCells::be32(p));
                p += 4;
                if (size != -1) need(size);
                if (!field(i, p, size)) return false;
                if (size != -1) p += size;
            }
        }
        return true;
    }

private:
    int m_n;
    bool m_header = true, m_ended = false;
};

// The columns that the receiving thread fills while the caller's thread fills the others:
// about three tenths of the work, as receiving takes its share (texts cost most, numerics
// next), when the rows are wide enough to share. Empty when the caller's thread reads everything.
std::vector<char> pgSideColumns(const std::vector<PgBinary> &types)
{
    auto weight = [](PgBinary t) { return t == PgBinary::Text ? 3 : t == PgBinary::Numeric ? 2 : 1; };
    int total = 0;
    for (PgBinary t : types) total += weight(t);
    std::vector<size_t> order(types.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return weight(types[a]) > weight(types[b]); });
    std::vector<char> side(types.size(), 0);
    int taken = 0;
    for (size_t i : order)
        if ((taken + weight(types[i])) * 10 <= total * 3) {
            taken += weight(types[i]);
            side[i] = 1;
        }
    if (taken == 0) side.clear();
    return side;
}

// The receiving thread's share of the columns: read as each block arrives, up to the
// first value that its column does not take (where the caller's thread, on reaching that
// row, reports it as it would its own).
class PgSideReader {
public:
    PgSideReader(const std::vector<Column *> &cols, const std::vector<PgBinary> &types, const std::vector<char> &side)
        : m_cols(cols), m_types(types), m_side(side), m_walk(int(cols.size()))
    {
    }
    void message(char *data, int len)
    {
        if (m_stopped) return;
        try {
            m_stopped = !m_walk.message(
                data, len, [this] { ++m_row; },
                [this](int i, const char *v, qint32 size) {
                    Column *col = m_cols[size_t(i)];
                    if (!m_side[size_t(i)] || !col) return true;
                    m_column = i;
                    if (size == -1) {
                        col->appendNull();
                        return true;
                    }
                    if (m_cells.put(*col, m_types[size_t(i)], v, size, &m_error)) return true;
                    fail();
                    return false;
                });
        } catch (const DatasetError &) {
            m_stopped = true;  // a broken message: the caller's thread finds it too
        } catch (const std::exception &e) {
            // out of memory in a column: reported at its row, as the caller's thread would
            m_error = QString::fromLocal8Bit(e.what());
            fail();
            m_stopped = true;
        }
    }
    // The row (counted from 0) with the value that a column did not take; -1 for none.
    qint64 failedRow() const { return m_failedRow.load(std::memory_order_acquire); }
    int failedColumn() const { return m_failedColumn; }
    const QString &error() const { return m_error; }

private:
    void fail()
    {
        m_failedColumn = m_column;
        m_failedRow.store(m_row, std::memory_order_release);
    }

    const std::vector<Column *> &m_cols;
    const std::vector<PgBinary> &m_types;
    const std::vector<char> &m_side;
    PgBinaryWalk m_walk;
    PgBinaryCells m_cells;
    qint64 m_row = -1;
    bool m_stopped = false;
    int m_column = 0, m_failedColumn = -1;
    QString m_error;
    std::atomic<qint64> m_failedRow{-1};
};

// Reads the rows of a running COPY in binary format into the columns. Without batches,
// the receiving thread fills part of the columns (its own share of the rows' values).
void pgBinaryRows(Dataset &ds, PGconn *c, const std::vector<Column *> &cols, const std::vector<PgBinary> &types,
                  BatchGate &gate, bool shareColumns)
{
    const int n = int(cols.size());
    const std::vector<char> side = shareColumns ? pgSideColumns(types) : std::vector<char>();
    std::unique_ptr<PgSideReader> sideReader;
    PgCopyStream::Side sideRead;
    if (!side.empty()) {
        sideReader = std::make_unique<PgSideReader>(cols, types, side);
        sideRead = [r = sideReader.get()](char *data, int len) { r->message(data, len); };
    }
    PgCopyStream in(c, std::move(sideRead));
    PgBinaryCells cells;
    PgBinaryWalk walk(n);
    QString err;
    char *m = nullptr;
    int len = 0;
    qint64 row = -1, sideFailed = -1;
    // A value that a column does not take ends the read: the statement and the receiving
    // thread are stopped before the rows read so far are committed.
    auto fail = [&](Column *col, const QString &e) {
        in.stop();
        throwCellError(ds, col, e);
    };
    while (in.next(&m, &len)) {
        if (sideReader) sideFailed = sideReader->failedRow();
        walk.message(
            m, len,
            [&] {
                ++row;
                gate.row();
            },
            [&](int i, const char *v, qint32 size) {
                if (row == sideFailed && i == sideReader->failedColumn())
                    fail(cols[size_t(i)], sideReader->error());
                Column *col = cols[size_t(i)];
                if (!col || (!side.empty() && side[size_t(i)])) return true;
                if (size == -1) col->appendNull();
                else if (!cells.put(*col, types[size_t(i)], v, size, &err)) fail(col, err);
                return true;
            });
    }
    pgCopyEnd(ds, c, in);
}

// Reads the rows of the described statement, run with its parameters in single-row mode,
// into the columns.
void pgSingleRows(Dataset &ds, PGconn *c, const std::vector<Column *> &cols, const std::vector<Wire> &wires,
                  BatchGate &gate)
{
    // Left before the statement's end (a value refused, a batch not taken): the statement
    // is stopped on the server first, so that reading what is left of it has an end.
    struct Drain {
        PGconn *c;
        bool ended = false;
        ~Drain()
        {
            if (!ended) pgCancel(c);
            while (PGresult *r = PQgetResult(c)) PQclear(r);
        }
    } drain{c};
    CellReader cells;
    QString err;
    for (;;) {
        PgResult r(PQgetResult(c));
        const ExecStatusType st = PQresultStatus(r.r);
        if (st != PGRES_SINGLE_TUPLE) drain.ended = true;
        if (st == PGRES_TUPLES_OK) return;
        if (st != PGRES_SINGLE_TUPLE) {
            ds.commitAppendedRows();
            throw DatasetError(pgError(c, r.r));
        }
        gate.row();
        for (int i = 0; i < int(cols.size()); ++i) {
            Column *col = cols[size_t(i)];
            if (!col) continue;
            if (PQgetisnull(r.r, 0, i)) col->appendNull();
            else if (!cells.put(*col, wires[size_t(i)], PQgetvalue(r.r, 0, i), PQgetlength(r.r, 0, i), &err))
                throwCellError(ds, col, err);
        }
    }
}
// The statement's read-only transaction: a transaction of its own when the connection is
// idle (START TRANSACTION READ ONLY, then ROLLBACK), a savepoint made read-only inside a
// transaction that the suite holds open (rolled back to and released: nothing of that
// transaction changes, and it is not read-only afterwards). Whatever the statement does,
// it writes nothing, deletes nothing and moves no sequence.
class PgReadOnly {
public:
    explicit PgReadOnly(PGconn *c) : m_c(c)
    {
        // A statement of the driver whose rows were not all read (a forward-only query
        // left open): its rows are dropped, as the driver itself drops them when another
        // statement runs on its connection.
        if (PQtransactionStatus(c) == PQTRANS_ACTIVE)
            while (PGresult *r = PQgetResult(c)) PQclear(r);
        switch (PQtransactionStatus(c)) {
        case PQTRANS_IDLE: m_own = true; break;
        case PQTRANS_INTRANS: m_own = false; break;
        case PQTRANS_INERROR:
            throw DatasetError(QStringLiteral("A transação aberta na conexão falhou: nenhum comando roda nela até que "
                                              "seja desfeita."));
        default: throw DatasetError(QStringLiteral("A conexão com o banco está ocupada com outro comando."));
        }
        begin();
    }
    ~PgReadOnly() { end(); }
    PgReadOnly(const PgReadOnly &) = delete;
    PgReadOnly &operator=(const PgReadOnly &) = delete;

    // After a statement that the server refused before it ran: a read-only transaction
    // again (the failed one takes no more statements).
    void restart()
    {
        end();
        begin();
    }

private:
    bool run(const char *sql)
    {
        PgResult r(PQexec(m_c, sql));
        return PQresultStatus(r.r) == PGRES_COMMAND_OK;
    }
    void begin()
    {
        m_open = m_own ? run("START TRANSACTION READ ONLY") : run("SAVEPOINT ombrix_leitura");
        if (m_open && (m_own || run("SET TRANSACTION READ ONLY"))) return;
        const QString erro = pgError(m_c, nullptr);
        end();
        throw DatasetError(erro);
    }
    // The connection as it was: idle, or in the suite's transaction. A stop that reaches
    // the rollback (the watcher sends it again while the wait lasts) is met by another.
    void end() noexcept
    {
        if (!m_open) return;
        m_open = false;
        if (PQtransactionStatus(m_c) == PQTRANS_ACTIVE) {
            pgCancel(m_c);
            while (PGresult *r = PQgetResult(m_c)) PQclear(r);
        }
        for (int tentativa = 0; tentativa < 3 && PQstatus(m_c) == CONNECTION_OK; ++tentativa) {
            if (m_own ? run("ROLLBACK") && PQtransactionStatus(m_c) == PQTRANS_IDLE
                      : run("ROLLBACK TO SAVEPOINT ombrix_leitura") && run("RELEASE SAVEPOINT ombrix_leitura"))
                return;
        }
    }

    PGconn *m_c;
    bool m_own = true;
    bool m_open = false;
};
} // namespace

bool pgFetch(Dataset &ds, const QSqlDatabase &db, const QString &sql, const QVariantList &binds, bool keepFields,
             const RowBatches *batches)
{
    PGconn *c = driverHandle<PGconn>(db, "PGconn*", "pg_conn*");
    if (!c) return false;
    const char *enc = pg_encoding_to_char(PQclientEncoding(c));
    if (!enc || qstrcmp(enc, "UTF8") != 0)
        throw DatasetError(QStringLiteral("A conexão com o PostgreSQL não fala UTF-8 (%1).").arg(QString::fromLatin1(enc)));
    QByteArray source = sql.toUtf8();
    while (!source.isEmpty() && (source.back() == ';' || std::isspace(uchar(source.back())))) source.chop(1);
    QByteArray stmt = source;
    std::vector<QByteArray> texts(size_t(binds.size()));
    std::vector<const char *> values(size_t(binds.size()), nullptr);
    if (!binds.isEmpty()) {
        QByteArray numbered;
        if (!pgNumberPlaceholders(source, binds.size(), &numbered))
            throw DatasetError(QStringLiteral("O comando não tem uma marca \"?\" para cada um dos seus %1 valores; nada foi "
                                              "executado.")
                                   .arg(binds.size()));
        stmt = numbered;
        for (qsizetype i = 0; i < binds.size(); ++i) {
            bool isNull = false;
            if (!pgParameter(binds[i], &texts[size_t(i)], &isNull))
                throw DatasetError(QStringLiteral("Valor de parâmetro de um tipo que o comando não aceita (%1).")
                                       .arg(QString::fromLatin1(binds[i].typeName())));
            if (!isNull) values[size_t(i)] = texts[size_t(i)].constData();
        }
    }
    PgReadOnly transaction(c);
    QList<QSqlField> fields;
    std::vector<Wire> wires;
    std::vector<Oid> types;
    pgDescribe(c, stmt, &fields, &wires, &types);
    QByteArray copied = stmt;
    bool copy = binds.isEmpty() || pgInlineValues(c, source, texts, values, types, &copied);
    // COPY's binary format when every column is of a type read from it (the server writes
    // it for less, and its values are read without parsing texts)
    std::vector<PgBinary> binary;
    for (const QSqlField &f : std::as_const(fields)) binary.push_back(pgBinaryType(Oid(f.typeID())));
    if (std::find(binary.begin(), binary.end(), PgBinary::None) != binary.end()) binary.clear();
    if (copy) {
        // The line break ends a comment at the statement's end. Sent as one statement of
        // the extended protocol, as every statement here.
        const QByteArray text = "COPY (" + copied + (binary.empty() ? "\n) TO STDOUT" : "\n) TO STDOUT (FORMAT binary)");
        if (!PQsendQueryParams(c, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            throw DatasetError(pgError(c, nullptr));
        PgResult start(lastResult(c));
        if (PQresultStatus(start.r) != PGRES_COPY_OUT) {
            // A statement that COPY does not take is read a row at a time.
            if (!pgNotCopied(start.r)) throw DatasetError(pgError(c, start.r));
            transaction.restart();
            copy = false;
        }
    }
    if (!copy) {
        if (!PQsendQueryParams(c, stmt.constData(), int(binds.size()), nullptr, values.data(), nullptr, nullptr, 0))
            throw DatasetError(pgError(c, nullptr));
        PQsetSingleRowMode(c);
    }
    const QString driverName = QStringLiteral("QPSQL");
    std::vector<Column *> cols = setUpColumns(ds, fields, driverName, keepFields);
    {
        ControlsGuard quiet(ds);
        BatchGate gate(ds, batches);
        // the receiving thread shares the columns' work when no batch is handed over
        // (a batch takes every column's rows at once)
        const bool share = !keepFields && !(batches && batches->take && batches->rows > 0);
        if (copy && !binary.empty()) pgBinaryRows(ds, c, cols, binary, gate, share);
        else if (copy) pgCopyRows(ds, c, cols, wires, gate);
        else pgSingleRows(ds, c, cols, wires, gate);
        ds.commitAppendedRows();
    }
    finishLoad(ds, driverName, keepFields);
    return true;
}

void pgRefuseBlockForTest(int n) { PgCopyStream::refuseBlockForTest(n); }

} // namespace ombrix::dataset::sqlfill
