#pragma once
// Typed storage of one stored field: one vector per kind, a null bit per row,
// texts in one UTF-16 pool. Used by Dataset; not meant for direct use.
#include "platform/dataset/field.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace ombrix::dataset {

// Exact decimal texts <-> scaled integers.
namespace decimal {
// Parses "-123.450", "123,45", "1e3" (exponent only when integral result) into
// units at `scale`. Returns false when the text is no number, when it has more
// significant decimals than `scale`, or when it does not fit in 64 bits.
bool parse(QStringView text, int scale, qint64 *units);
// Smallest scale that holds the text exactly, or -1 when it is no number.
int scaleOf(QStringView text);
QString format(qint64 units, int scale);  // "-123.45" (point, no grouping)
double toDouble(qint64 units, int scale);
bool rescale(qint64 units, int from, int to, qint64 *out);  // to >= from
} // namespace decimal

// Days/milliseconds helpers for the date kinds.
namespace datetime {
// Fast ISO reader: "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.zzz]]", "yyyy-mm-ddThh:mm:ss",
// "hh:mm[:ss[.zzz]]"; also "dd/mm/yyyy[ hh:mm[:ss]]" (the regional form).
bool parseDate(QStringView s, QDate *d);
bool parseTime(QStringView s, QTime *t);
bool parseDateTime(QStringView s, QDate *d, QTime *t);
constexpr qint64 kMsPerDay = 86400000;
inline qint64 stamp(const QDate &d, const QTime &t)
{
    return d.toJulianDay() * kMsPerDay + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}
inline QDate stampDate(qint64 s) { return QDate::fromJulianDay(s / kMsPerDay); }
inline QTime stampTime(qint64 s) { return QTime::fromMSecsSinceStartOfDay(int(s % kMsPerDay)); }
} // namespace datetime

// Memory of the cell vectors. A column of a million rows would otherwise be faulted in a
// 4 KiB page at a time as it grows; large blocks are asked for in huge pages where the
// system offers them.
namespace cellmemory {
void *allocate(size_t bytes);
void release(void *p);
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(cellmemory::allocate(n * sizeof(T))); }
    void deallocate(T *p, size_t) { cellmemory::release(p); }
    friend bool operator==(const Allocator &, const Allocator &) { return true; }
};
template <class T>
using Vector = std::vector<T, Allocator<T>>;
struct Release {
    void operator()(void *p) const { release(p); }
};
} // namespace cellmemory

// Texts of a column, kept in blocks so that growing never moves them. A text is
// referred to by (block, offset, length) packed in 64 bits.
class TextPool {
public:
    static constexpr int kOffsetBits = 20;  // block size up to 1M characters
    static constexpr int kLenBits = 24;
    static constexpr qsizetype kMaxText = qsizetype(1) << kOffsetBits;
    quint64 add(QStringView v);  // v.size() <= kMaxText
    QStringView view(quint64 ref) const
    {
        const quint64 len = ref & ((quint64(1) << kLenBits) - 1);
        const quint64 off = (ref >> kLenBits) & ((quint64(1) << kOffsetBits) - 1);
        const quint64 blk = ref >> (kLenBits + kOffsetBits);
        return QStringView(m_blocks[size_t(blk)].data.get() + off, qsizetype(len));
    }
    size_t used() const { return m_used; }
    size_t bytes() const { return m_capacity * 2; }
    void clear();
    // Drops the texts but keeps the largest block for the texts that follow.
    void reuse();

private:
    struct Block {
        std::unique_ptr<char16_t[], cellmemory::Release> data;
        quint64 size = 0, fill = 0;
    };
    std::vector<Block> m_blocks;
    size_t m_used = 0, m_capacity = 0;
};

// A text kept once in a column's pool, as the key of the column's table of them. Most are
// short, so they are hashed a word at a time and compared whole.
struct SharedText {
    QStringView text;
    friend bool operator==(SharedText a, SharedText b) noexcept
    {
        return a.text.size() == b.text.size()
               && std::memcmp(a.text.utf16(), b.text.utf16(), size_t(a.text.size()) * sizeof(char16_t)) == 0;
    }
};
size_t qHash(SharedText key, size_t seed) noexcept;

class Column {
public:
    enum class Store { Int32, Int64, Float, Decimal, Bool, Text, Date, Time, Stamp, Blob };

    Column(FieldKind kind, int size, int decimals);

    FieldKind kind() const { return m_kind; }
    Store store() const { return m_store; }
    int size() const { return int(m_null.size()); }
    void reserve(int n);
    void appendNull();
    void removeAt(int row);
    void clear();
    // Drops every row but keeps the memory (vectors and the largest text block) for the
    // rows that follow: a batch of rows passed on and read again costs no allocation.
    void reuse();
    // Texts appended from now on are kept each on its own, not looked up among the earlier
    // ones (rows passed on and dropped gain nothing from the sharing); until clear().
    void stopSharing();

    bool isNull(int row) const { return m_null[size_t(row)]; }
    void setNull(int row);

    // Generic access. set() converts; it returns false (and leaves the cell)
    // when the value cannot be taken by this kind, with the reason in *error.
    QVariant get(int row) const;
    bool set(int row, const QVariant &v, QString *error);

    // Typed access (no allocation). Callers check isNull() first.
    qint64 intAt(int row) const;       // Int32, Int64, Bool, Date (julian day), Time (ms), Stamp
    double floatAt(int row) const;     // any numeric store; dates as their stamp
    QStringView textAt(int row) const; // Text store only
    qint64 unitsAt(int row) const { return m_i64[size_t(row)]; }  // Decimal (not text mode)
    bool decimalTextMode() const { return m_decText; }
    int scale() const { return m_scale; }
    QString decimalText(int row) const;  // exact text of a Decimal cell
    qint64 stampAt(int row) const;       // Date, Time, Stamp as ms stamp
    QByteArray blobAt(int row) const { return m_blob[size_t(row)]; }
    // The stored values by row, for a reader that walks the whole column (check
    // isNull() first): the store's own vector, nullptr for another store.
    const qint32 *int32Values() const { return m_store == Store::Int32 ? m_i32.data() : nullptr; }
    const qint64 *int64Values() const { return m_store == Store::Int64 ? m_i64.data() : nullptr; }
    const double *floatValues() const { return m_store == Store::Float ? m_f64.data() : nullptr; }
    // The reference of every row's text (Text store; nullptr for another store): rows
    // with the same reference hold the same text, so a reader that walks the column
    // can handle each repeated short text once. Rows with different references may
    // still hold equal texts. Check isNull() first.
    const quint64 *textRefs() const { return m_store == Store::Text ? m_text.data() : nullptr; }

    // Fast appends used by the loaders (no conversion checks).
    void appendInt(qint64 v);
    void appendFloat(double v);
    void appendBool(bool v);
    void appendText(QStringView v);
    void appendStamp(qint64 v);  // Date: julian day; Time: ms; Stamp: ms stamp
    // Appends the value of another column's cell, converted to this kind; false
    // (a null appended) when it cannot be taken.
    bool appendFrom(const Column &src, int row, QString *error = nullptr);
    // Appends a value with the conversions of set(); the value types that the SQL
    // drivers hand out for this kind go in without a detour. False (a null appended,
    // the reason in *error) when the value cannot be taken.
    bool append(const QVariant &v, QString *error);
    // Appends an exact decimal text to a Decimal column; false (nothing appended) when
    // the text is no number.
    bool appendDecimal(QStringView text);

    // Bytes held by this column (capacity of its vectors and pool).
    size_t memoryBytes() const;

    // Text pool: appends the characters, returns the packed reference.
    quint64 poolAdd(QStringView v);

private:
    void setText(int row, QStringView v);
    quint64 sharedAdd(QStringView v);
    bool isShared(quint64 ref) const;
    void dropText(quint64 ref);
    bool setDecimalText(int row, QStringView text, QString *error);
    void toDecimalTextMode();

    FieldKind m_kind;
    Store m_store;
    int m_size = 0;
    int m_scale = 0;
    bool m_decText = false;  // decimals beyond 64 bits: kept as exact texts in the pool
    std::vector<bool> m_null;
    cellmemory::Vector<qint32> m_i32;
    cellmemory::Vector<qint64> m_i64;
    cellmemory::Vector<double> m_f64;
    cellmemory::Vector<quint8> m_bool;
    cellmemory::Vector<quint64> m_text;    // offset << 24 | length
    TextPool m_pool;
    size_t m_poolWaste = 0;
    QHash<int, QString> m_long;      // texts of 16M characters or more
    // The short texts appended so far, each kept once in the pool: a repeated text (the
    // name from a lookup table, a domain's caption) costs a reference only. Given up for
    // good once most of the column's texts turn out distinct.
    QHash<SharedText, quint64> m_shared;
    bool m_sharing = true;
    std::vector<QByteArray> m_blob;
};

} // namespace ombrix::dataset
