/*
 * Stores one field's values column-wise: a null flag per row plus one vector chosen by the field
 * kind, so all vectors stay aligned by row. Texts are 64-bit references into a TextPool. Texts too
 * long for the pool sit in a hash, and short repeated texts share their characters through
 * m_shared. Decimals are scaled 64-bit integers; the scale widens when a value needs it, and the
 * column switches to exact text when a value cannot fit. append(), appendFrom() and set() convert
 * values, with fast paths for matching types. setText() counts dead pool characters and compacts
 * the pool when most of it is dead.
 */
#include "platform/dataset/column.h"

#include <QLocale>
#include <cstring>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace ombrix::dataset {

namespace cellmemory {
void *allocate(size_t bytes)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    void *p = nullptr;
    // from a megabyte on: whole huge pages, on their boundary
    if (bytes >= kHugePage / 2) {
        // aligned_alloc needs the size to be a multiple of the alignment. For example, 1.5 MiB
        // becomes 2 MiB, and 3 MiB becomes 4 MiB.
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        p = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
        // madvise is only a hint, and its result is ignored.
        if (p) madvise(p, rounded, MADV_HUGEPAGE);
#endif
    } else {
        // A zero-byte request asks for one byte, so a successful call is never taken for a failure
        // by the null check below.
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p) throw std::bad_alloc();
    return p;
}

void release(void *p) { std::free(p); }
} // namespace cellmemory

namespace {
constexpr quint64 kLenBits = TextPool::kLenBits;
constexpr quint64 kLenMask = (quint64(1) << kLenBits) - 1;
// The all-ones length is reserved as a marker, so a pooled text can never have that length. Here
// the bits above the length hold the m_long key instead of a block and offset.
constexpr quint64 kLongLen = kLenMask;  // marks a text kept in m_long under its key
// Texts up to this length are kept once however often they are appended; sharing stops
// when, past kSharedMin distinct texts, more than half of the appended texts are distinct.
constexpr qsizetype kSharedMaxLen = 256;
// For example, with 70,000 distinct texts among 130,000 appended cells, 70,000 times 2 is more
// than 130,000, so sharing stops.
constexpr qsizetype kSharedMin = 65536;

// These are 10^0 to 10^18, the powers of ten that fit in a qint64; indexes stay at 18 or below.
const qint64 kPow10[19] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL,
                           100000000LL, 1000000000LL, 10000000000LL, 100000000000LL,
                           1000000000000LL, 10000000000000LL, 100000000000000LL,
                           1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
                           1000000000000000000LL};

Column::Store storeFor(FieldKind k)
{
    switch (k) {
    // Word and AutoInc share 32-bit storage, Currency is kept as a double, and both BCD kinds
    // become scaled integers.
    case FieldKind::String: case FieldKind::Memo: return Column::Store::Text;
    case FieldKind::SmallInt: case FieldKind::Integer: case FieldKind::Word:
    case FieldKind::AutoInc: return Column::Store::Int32;
    case FieldKind::LargeInt: return Column::Store::Int64;
    case FieldKind::Boolean: return Column::Store::Bool;
    case FieldKind::Float: case FieldKind::Currency: return Column::Store::Float;
    case FieldKind::BCD: case FieldKind::FMTBcd: return Column::Store::Decimal;
    case FieldKind::Date: return Column::Store::Date;
    case FieldKind::Time: return Column::Store::Time;
    case FieldKind::DateTime: case FieldKind::TimeStamp: return Column::Store::Stamp;
    case FieldKind::Blob: return Column::Store::Blob;
    }
    return Column::Store::Text;
}

int digit(QChar c) { return (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : -1; }

// Reads exactly `ndig` digits from `pos` and advances `pos` past them. It fails at the end of the
// text or at a non-digit, and `*out` is set only on success.
bool readInt(QStringView s, int &pos, int ndig, int *out)
{
    int v = 0;
    for (int i = 0; i < ndig; ++i) {
        if (pos >= s.size()) return false;
        int d = digit(s[pos]);
        if (d < 0) return false;
        v = v * 10 + d;
        ++pos;
    }
    *out = v;
    return true;
}

// Reads a number text: sign, digits, one decimal separator ("." or ","), exponent.
struct NumberParts {
    bool negative = false;
    QString digits;      // all significant digits, integer part then fraction
    int fracDigits = 0;  // how many of them are after the separator
    int exponent = 0;
};

// For example, "-1,25e2" gives negative, digits "125", fracDigits 2 and exponent 2. Leading zeros
// are kept in `digits`. "1." and ".5" are accepted. A second separator, or an exponent without an
// integer after it ("1e"), makes the text fail.
bool splitNumber(QStringView text, NumberParts *p)
{
    QStringView s = text.trimmed();
    if (s.isEmpty()) return false;
    int i = 0;
    if (s[0] == u'-' || s[0] == u'+') {
        p->negative = s[0] == u'-';
        ++i;
    }
    bool sep = false, any = false;
    for (; i < s.size(); ++i) {
        QChar c = s[i];
        if (digit(c) >= 0) {
            p->digits += c;
            if (sep) ++p->fracDigits;
            any = true;
        } else if ((c == u'.' || c == u',') && !sep) {
            sep = true;
        } else {
            break;
        }
    }
    if (!any) return false;
    if (i < s.size()) {
        if (s[i] != u'e' && s[i] != u'E') return false;
        bool ok = false;
        p->exponent = s.mid(i + 1).toInt(&ok);
        if (!ok) return false;
    }
    return true;
}
} // namespace

namespace decimal {
int scaleOf(QStringView text)
{
    NumberParts p;
    if (!splitNumber(text, &p)) return -1;
    // Fraction digits minus the exponent is the scale the digits are written at: "1e-3" gives 0 -
    // (-3) = 3.
    int frac = p.fracDigits - p.exponent;
    // trailing zeros of the fraction do not count
    int n = p.digits.size();
    // For example, "1.50" has frac 2, and the trailing zero takes it down to 1. "1200" stays at 0,
    // because only zeros in the fraction are dropped.
    while (frac > 0 && n > 0 && p.digits[n - 1] == u'0') {
        --n;
        --frac;
    }
    return std::max(0, frac);
}

bool parse(QStringView text, int scale, qint64 *units)
{
    NumberParts p;
    if (!splitNumber(text, &p)) return false;
    // Examples: "1.50" at scale 2 gives digits "150" and shift 0, so 150 units. "1.5e1" at scale 0
    // gives "15" with shift 0, so 15. "1.25" at scale 1 gives shift -1 with a dropped 5, so it
    // fails instead of rounding.
    int shift = scale - (p.fracDigits - p.exponent);  // digits * 10^shift = units
    QString digits = p.digits;
    if (shift < 0) {
        // the dropped digits must all be zero
        for (int k = 0; k < -shift; ++k) {
            if (digits.isEmpty()) break;
            if (digits.back() != u'0') return false;
            digits.chop(1);
        }
        shift = 0;
    }
    qint64 v = 0;
    for (QChar c : digits) {
        int d = c.unicode() - u'0';
        // Checks before each step that v*10+d still fits, so a text longer than a qint64 holds
        // fails instead of wrapping.
        if (v > (std::numeric_limits<qint64>::max() - d) / 10) return false;
        v = v * 10 + d;
    }
    for (int k = 0; k < shift; ++k) {
        if (v > std::numeric_limits<qint64>::max() / 10) return false;
        v *= 10;
    }
    *units = p.negative ? -v : v;
    return true;
}

QString format(qint64 units, int scale)
{
    bool neg = units < 0;
    // Negating in unsigned arithmetic keeps the most negative qint64 correct.
    quint64 u = neg ? quint64(0) - quint64(units) : quint64(units);
    QString digits = QString::number(u);
    if (scale > 0) {
        // Pads so that at least one digit stays before the point: 5 units at scale 2 becomes
        // "005", then "0.05".
        if (digits.size() <= scale) digits = QString(scale - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - scale, u'.');
    }
    return neg ? u'-' + digits : digits;
}

double toDouble(qint64 units, int scale)
{
    if (scale <= 0) return double(units);
    // Whole values divide exactly: 200 units at scale 2 gives 2.
    if (scale <= 18 && units % kPow10[scale] == 0) return double(units / kPow10[scale]);
    // Units and power of ten both exact as doubles: their quotient, rounded once, is the
    // nearest double of the decimal, as the text would give it.
    constexpr qint64 exato = qint64(1) << 53;
    // Up to 2^53 both operands are exact doubles: 150 units at scale 2 becomes 150.0 / 100.0 =
    // 1.5.
    if (scale <= 18 && units <= exato && units >= -exato) return double(units) / double(kPow10[scale]);
    // through the text, so that 0.1 comes back as the nearest double of "0.1"
    return format(units, scale).toDouble();
}

// Only widens, multiplying once for each step from `from` to `to`. When `to` is not above `from`
// the value comes back unchanged. It fails when a step would leave the qint64 range.
bool rescale(qint64 units, int from, int to, qint64 *out)
{
    qint64 v = units;
    for (int k = from; k < to; ++k) {
        if (v > std::numeric_limits<qint64>::max() / 10 || v < std::numeric_limits<qint64>::min() / 10)
            return false;
        v *= 10;
    }
    *out = v;
    return true;
}
} // namespace decimal

namespace datetime {
bool parseDate(QStringView s, QDate *d)
{
    s = s.trimmed();
    int pos = 0, y = 0, m = 0, dd = 0;
    // Takes two fixed-width layouts: YYYY-MM-DD, and DD/MM/YYYY with the day first. QDate then
    // rejects values such as month 13.
    if (s.size() >= 10 && s[4] == u'-') {
        if (!readInt(s, pos, 4, &y) || s[pos++] != u'-' || !readInt(s, pos, 2, &m)
            || s[pos++] != u'-' || !readInt(s, pos, 2, &dd))
            return false;
    } else if (s.size() >= 10 && s[2] == u'/') {
        if (!readInt(s, pos, 2, &dd) || s[pos++] != u'/' || !readInt(s, pos, 2, &m)
            || s[pos++] != u'/' || !readInt(s, pos, 4, &y))
            return false;
    } else {
        return false;
    }
    if (pos != 10) return false;
    QDate r(y, m, dd);
    if (!r.isValid()) return false;
    *d = r;
    return true;
}

bool parseTime(QStringView s, QTime *t)
{
    s = s.trimmed();
    int pos = 0, h = 0, mi = 0, sec = 0, ms = 0;
    // Hours and minutes need two digits each. Seconds and a fraction after '.' or ',' are
    // optional.
    if (!readInt(s, pos, 2, &h) || pos >= s.size() || s[pos++] != u':' || !readInt(s, pos, 2, &mi))
        return false;
    if (pos < s.size() && s[pos] == u':') {
        ++pos;
        if (!readInt(s, pos, 2, &sec)) return false;
        if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
            ++pos;
            // Fraction digits weigh 100, 10 and 1 milliseconds, so ".5" gives 500. Digits past the
            // third add nothing.
            int scale = 100;
            while (pos < s.size() && digit(s[pos]) >= 0) {
                ms += digit(s[pos]) * scale;
                scale /= 10;
                ++pos;
            }
        }
    }
    if (pos != s.size()) return false;
    QTime r(h, mi, sec, ms);
    if (!r.isValid()) return false;
    *t = r;
    return true;
}

bool parseDateTime(QStringView s, QDate *d, QTime *t)
{
    s = s.trimmed();
    if (s.size() < 10 || !parseDate(s.left(10), d)) return false;
    // A date alone means midnight.
    if (s.size() == 10) {
        *t = QTime(0, 0);
        return true;
    }
    if (s[10] != u' ' && s[10] != u'T') return false;
    QStringView rest = s.mid(11);
    // a zone suffix is dropped: values are kept as wall-clock times
    if (rest.endsWith(u'Z')) rest.chop(1);
    // A "+hh:mm" offset after the time is cut off; the time before it is kept.
    int plus = rest.lastIndexOf(u'+');
    if (plus > 0) rest = rest.left(plus);
    return parseTime(rest, t);
}
} // namespace datetime

Column::Column(FieldKind kind, int size, int decimals)
    : m_kind(kind), m_store(storeFor(kind)), m_size(size), m_scale(std::max(0, decimals))
{
}

void Column::reserve(int n)
{
    m_null.reserve(size_t(n));
    switch (m_store) {
    case Store::Int32: case Store::Date: case Store::Time: m_i32.reserve(size_t(n)); break;
    case Store::Int64: case Store::Decimal: case Store::Stamp: m_i64.reserve(size_t(n)); break;
    case Store::Float: m_f64.reserve(size_t(n)); break;
    case Store::Bool: m_bool.reserve(size_t(n)); break;
    case Store::Text: m_text.reserve(size_t(n)); break;
    case Store::Blob: m_blob.reserve(size_t(n)); break;
    }
    // A decimal column in text mode fills m_text as well as m_i64, so both get reserved.
    if (m_decText) m_text.reserve(size_t(n));
}

void Column::appendNull()
{
    m_null.push_back(true);
    switch (m_store) {
    // Every store gets a placeholder, so all vectors keep one entry per row; a 0 text reference
    // reads as an empty text.
    case Store::Int32: case Store::Date: case Store::Time: m_i32.push_back(0); break;
    case Store::Int64: case Store::Stamp: m_i64.push_back(0); break;
    case Store::Decimal:
        m_i64.push_back(0);
        // In text mode a decimal row needs its placeholder in both vectors.
        if (m_decText) m_text.push_back(0);
        break;
    case Store::Float: m_f64.push_back(0); break;
    case Store::Bool: m_bool.push_back(0); break;
    case Store::Text: m_text.push_back(0); break;
    case Store::Blob: m_blob.emplace_back(); break;
    }
}

void Column::removeAt(int row)
{
    size_t r = size_t(row);
    m_null.erase(m_null.begin() + qptrdiff(r));
    // Only the vectors this column uses are non-empty, and a text-mode decimal column erases from
    // both m_i64 and m_text.
    if (!m_i32.empty()) m_i32.erase(m_i32.begin() + qptrdiff(r));
    if (!m_i64.empty()) m_i64.erase(m_i64.begin() + qptrdiff(r));
    if (!m_f64.empty()) m_f64.erase(m_f64.begin() + qptrdiff(r));
    if (!m_bool.empty()) m_bool.erase(m_bool.begin() + qptrdiff(r));
    if (!m_text.empty()) {
        // The removed cell's pooled characters are counted as waste unless other cells share them.
        if ((m_text[r] & kLenMask) != kLongLen) dropText(m_text[r]);
        m_text.erase(m_text.begin() + qptrdiff(r));
    }
    if (!m_blob.empty()) m_blob.erase(m_blob.begin() + qptrdiff(r));
}

void Column::clear()
{
    // Unlike reuse(), clear() frees the pool blocks and turns text sharing back on.
    reuse();
    m_pool.clear();
    m_sharing = true;
    m_null.shrink_to_fit();
}

// Empties every row but keeps the vectors' capacity and the pool's largest block, for refilling at
// a similar size. Sharing stays as it was.
void Column::reuse()
{
    m_null.clear();
    m_i32.clear();
    m_i64.clear();
    m_f64.clear();
    m_bool.clear();
    m_text.clear();
    m_pool.reuse();
    m_shared.clear();
    m_long.clear();
    m_blob.clear();
    m_poolWaste = 0;
}

void Column::setNull(int row)
{
    // Only the flag changes; the stored value stays in place and is ignored while the cell is
    // null.
    m_null[size_t(row)] = true;
}

quint64 TextPool::add(QStringView v)
{
    const quint64 n = quint64(v.size());
    if (m_blocks.empty() || m_blocks.back().fill + n > m_blocks.back().size) {
        // Block sizes count char16_t units: 1024, then double the last block, up to kMaxText, but
        // never less than the text itself. The bytes allocated are twice the size.
        quint64 size = m_blocks.empty() ? 1024 : std::min<quint64>(m_blocks.back().size * 2, quint64(kMaxText));
        if (size < n) size = n;
        Block b;
        b.data.reset(static_cast<char16_t *>(cellmemory::allocate(size * 2)));
        b.size = size;
        m_capacity += size;
        m_blocks.push_back(std::move(b));
    }
    Block &b = m_blocks.back();
    const quint64 off = b.fill;
    if (n > 0) std::memcpy(b.data.get() + off, v.utf16(), n * 2);
    b.fill += n;
    m_used += n;
    // The reference packs block index, offset in the block and length. The characters are read
    // back through view().
    return (quint64(m_blocks.size() - 1) << (kLenBits + kOffsetBits)) | (off << kLenBits) | n;
}

void TextPool::clear()
{
    m_blocks.clear();
    m_used = m_capacity = 0;
}

void TextPool::reuse()
{
    // Keeping only the last block keeps the most room for a single allocation.
    if (m_blocks.size() > 1) {
        // the blocks double: the last one is the largest
        Block last = std::move(m_blocks.back());
        m_blocks.clear();
        m_blocks.push_back(std::move(last));
    }
    m_used = 0;
    m_capacity = m_blocks.empty() ? 0 : size_t(m_blocks.back().size);
    if (!m_blocks.empty()) m_blocks.back().fill = 0;
}

quint64 Column::poolAdd(QStringView v)
{
    if (v.size() >= TextPool::kMaxText) {
        // Long texts get a hash key instead of pool space. The key starts at the hash size plus
        // one and moves up past keys that are taken.
        quint64 key = quint64(m_long.size() + 1);
        while (m_long.contains(int(key))) ++key;
        m_long.insert(int(key), v.toString());
        return (key << kLenBits) | kLongLen;
    }
    return m_pool.add(v);
}

QStringView Column::textAt(int row) const
{
    quint64 ref = m_text[size_t(row)];
    quint64 len = ref & kLenMask;
    if (len == kLongLen) {
        auto it = m_long.constFind(int(ref >> kLenBits));
        return it == m_long.constEnd() ? QStringView() : QStringView(*it);
    }
    // A length of 0, as written by appendNull(), gives an empty view that is not null.
    if (len == 0) return QStringView(u"", 0);
    return m_pool.view(ref);
}

void Column::stopSharing()
{
    m_sharing = false;
    m_shared = {};
}

size_t qHash(SharedText key, size_t seed) noexcept
{
    // Mixes four characters (8 bytes) at a time and then the remaining 0 to 3 characters, copied
    // into a zeroed word. It hashes only the characters and their count, so equal texts in
    // different places hash alike.
    const char16_t *p = key.text.utf16();
    size_t n = size_t(key.text.size());
    quint64 h = (quint64(seed) ^ quint64(n)) * 0x9E3779B97F4A7C15ull;
    for (; n >= 4; n -= 4, p += 4) {
        quint64 w;
        std::memcpy(&w, p, sizeof w);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    quint64 w = 0;
    std::memcpy(&w, p, n * sizeof(char16_t));
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    return size_t(h);
}

quint64 Column::sharedAdd(QStringView v)
{
    // Empty texts and texts over 256 characters are never shared. Neither is anything once sharing
    // has stopped.
    if (!m_sharing || v.isEmpty() || v.size() > kSharedMaxLen) return poolAdd(v);
    const auto it = m_shared.constFind(SharedText{v});
    // A text seen before reuses the earlier reference, so the two cells point at the same
    // characters.
    if (it != m_shared.constEnd()) return *it;
    const quint64 ref = m_pool.add(v);
    if (m_shared.size() >= kSharedMin && size_t(m_shared.size()) * 2 > m_text.size()) {
        // The table is cleared, but references already handed out stay valid, since the pool keeps
        // their characters.
        m_sharing = false;  // mostly distinct texts: the table would only cost
        m_shared = {};
    } else {
        // The key views the pooled characters, which stay in place as later blocks are added.
        m_shared.insert(SharedText{m_pool.view(ref)}, ref);
    }
    return ref;
}

bool Column::isShared(quint64 ref) const
{
    // A text counts as shared only when the table maps it to this very reference, not just to an
    // equal text.
    if (!m_sharing || (ref & kLenMask) == 0 || (ref & kLenMask) == kLongLen) return false;
    const auto it = m_shared.constFind(SharedText{m_pool.view(ref)});
    return it != m_shared.constEnd() && *it == ref;
}

// The text of a cell that is replaced or removed: its characters are dead unless other
// cells share them.
void Column::dropText(quint64 ref)
{
    // A shared text may still be used by other cells, so it never counts as waste; this makes the
    // waste count a lower bound.
    if (!isShared(ref)) m_poolWaste += ref & kLenMask;
}

void Column::setText(int row, QStringView v)
{
    quint64 &ref = m_text[size_t(row)];
    // A long text is removed from its hash at once; a pooled one only adds to the waste count.
    if ((ref & kLenMask) == kLongLen) m_long.remove(int(ref >> kLenBits));
    else dropText(ref);
    ref = poolAdd(v);
    // compact when more than half of the pool is dead
    if (m_poolWaste > 4096 && m_poolWaste * 2 > m_pool.used()) {
        // a text shared by many cells stays shared
        TextPool pool;
        QHash<quint64, quint64> moved;
        for (quint64 &r : m_text) {
            quint64 len = r & kLenMask;
            if (len == kLongLen || len == 0) continue;
            QHash<quint64, quint64>::const_iterator it = moved.constFind(r);
            // Each distinct old reference is copied once and then reused, so cells that shared a
            // text still share it in the new pool.
            if (it == moved.constEnd()) it = moved.insert(r, pool.add(m_pool.view(r)));
            r = *it;
        }
        QHash<SharedText, quint64> shared;
        // Sharing entries move to the new references. An entry for a text no cell references any
        // more is dropped.
        for (const quint64 old : std::as_const(m_shared))
            if (const auto it = moved.constFind(old); it != moved.constEnd()) shared.insert(SharedText{pool.view(*it)}, *it);
        m_shared = std::move(shared);
        m_pool = std::move(pool);
        m_poolWaste = 0;
    }
}

void Column::appendInt(qint64 v)
{
    m_null.push_back(false);
    if (m_store == Store::Int32) m_i32.push_back(qint32(v));
    else m_i64.push_back(v);
}

void Column::appendFloat(double v)
{
    m_null.push_back(false);
    m_f64.push_back(v);
}

void Column::appendBool(bool v)
{
    m_null.push_back(false);
    m_bool.push_back(v ? 1 : 0);
}

void Column::appendText(QStringView v)
{
    m_null.push_back(false);
    // A String field with a size keeps only its first `m_size` characters; other text kinds are
    // not cut.
    if (m_kind == FieldKind::String && m_size > 0 && v.size() > m_size) v = v.left(m_size);
    m_text.push_back(sharedAdd(v));
}

void Column::appendStamp(qint64 v)
{
    // Dates (Julian day) and times (milliseconds of the day) fit in 32 bits; full stamps use 64.
    m_null.push_back(false);
    if (m_store == Store::Stamp) m_i64.push_back(v);
    else m_i32.push_back(qint32(v));
}

bool Column::appendFrom(const Column &src, int row, QString *error)
{
    if (src.isNull(row)) {
        appendNull();
        return true;
    }
    // The fast path needs the same kind as well as the same store, and it never covers decimals.
    // Any other pair goes through set() with the source value.
    if (src.m_store == m_store && m_kind == src.m_kind) {
        switch (m_store) {
        case Store::Text: appendText(src.textAt(row)); return true;
        case Store::Int32: case Store::Int64: appendInt(src.intAt(row)); return true;
        case Store::Float: appendFloat(src.floatAt(row)); return true;
        case Store::Bool: appendBool(src.intAt(row) != 0); return true;
        case Store::Date: case Store::Time: appendStamp(src.intAt(row)); return true;
        case Store::Stamp: appendStamp(src.stampAt(row)); return true;
        default: break;
        }
    }
    appendNull();
    // A decimal source is passed as its exact text instead of a double, so no digits are lost on
    // the way.
    const QVariant v = src.m_store == Store::Decimal ? QVariant(src.decimalText(row)) : src.get(row);
    return set(size() - 1, v, error);
}

qint64 Column::intAt(int row) const
{
    switch (m_store) {
    case Store::Int32: case Store::Date: case Store::Time: return m_i32[size_t(row)];
    case Store::Int64: case Store::Stamp: return m_i64[size_t(row)];
    case Store::Bool: return m_bool[size_t(row)];
    case Store::Float: return qint64(m_f64[size_t(row)]);
    // A decimal is truncated toward zero through its double value.
    case Store::Decimal: return qint64(floatAt(row));
    default: return 0;
    }
}

double Column::floatAt(int row) const
{
    switch (m_store) {
    case Store::Float: return m_f64[size_t(row)];
    case Store::Decimal:
        if (m_decText) return textAt(row).toDouble();
        return decimal::toDouble(m_i64[size_t(row)], m_scale);
    case Store::Int32: case Store::Date: case Store::Time: return m_i32[size_t(row)];
    case Store::Int64: case Store::Stamp: return double(m_i64[size_t(row)]);
    case Store::Bool: return m_bool[size_t(row)];
    default: return 0;
    }
}

qint64 Column::stampAt(int row) const
{
    switch (m_store) {
    // A date becomes its Julian day times the milliseconds in a day.
    case Store::Date: return qint64(m_i32[size_t(row)]) * datetime::kMsPerDay;
    case Store::Time: return m_i32[size_t(row)];
    case Store::Stamp: return m_i64[size_t(row)];
    default: return 0;
    }
}

QString Column::decimalText(int row) const
{
    if (m_decText) return textAt(row).toString();
    return decimal::format(m_i64[size_t(row)], m_scale);
}

void Column::toDecimalTextMode()
{
    // Every stored value is turned into its exact text; null cells get reference 0. m_i64 is kept
    // for row alignment, but from now on values are read from m_text.
    m_text.clear();
    m_text.reserve(m_i64.capacity());
    for (size_t r = 0; r < m_i64.size(); ++r)
        m_text.push_back(m_null[r] ? 0 : poolAdd(decimal::format(m_i64[r], m_scale)));
    m_decText = true;
}

bool Column::setDecimalText(int row, QStringView text, QString *error)
{
    // For example, in a column at scale 2 holding 1.50 as 150, the text "0.125" has scale 3. The
    // column widens 150 to 1500 and takes "0.125" as 125 units.
    int sc = decimal::scaleOf(text);
    if (sc < 0) {
        if (error) *error = QStringLiteral("'%1' não é um valor numérico válido").arg(text);
        return false;
    }
    if (!m_decText) {
        if (sc > m_scale) {
            // widen the column's scale when every stored value still fits
            cellmemory::Vector<qint64> widened(m_i64.size());
            bool ok = true;
            for (size_t r = 0; r < m_i64.size() && ok; ++r)
                ok = decimal::rescale(m_i64[r], m_scale, sc, &widened[r]);
            if (ok) {
                m_i64.swap(widened);
                m_scale = sc;
            } else {
                toDecimalTextMode();
            }
        }
        qint64 units = 0;
        // Parsing can still fail when the units overflow, for example with more than 18
        // significant digits. The column then changes to text mode.
        if (!m_decText && decimal::parse(text, m_scale, &units)) {
            m_i64[size_t(row)] = units;
            m_null[size_t(row)] = false;
            return true;
        }
        if (!m_decText) toDecimalTextMode();
    }
    // exact text: normalised to a point separator, no exponent handling beyond the parser's
    QString t = text.trimmed().toString();
    // For example, " +1,5 " is stored as "1.5".
    t.replace(u',', u'.');
    if (t.startsWith(u'+')) t.remove(0, 1);
    setText(row, t);
    m_null[size_t(row)] = false;
    return true;
}

QVariant Column::get(int row) const
{
    if (m_null[size_t(row)]) return QVariant();
    size_t r = size_t(row);
    switch (m_store) {
    case Store::Int32: return QVariant(int(m_i32[r]));
    case Store::Int64: return QVariant(qlonglong(m_i64[r]));
    case Store::Float: return QVariant(m_f64[r]);
    // Decimals come out as doubles, whichever mode they are stored in.
    case Store::Decimal: return QVariant(floatAt(row));
    case Store::Bool: return QVariant(m_bool[r] != 0);
    case Store::Text: return QVariant(textAt(row).toString());
    case Store::Date: return QVariant(QDate::fromJulianDay(m_i32[r]));
    case Store::Time: return QVariant(QTime::fromMSecsSinceStartOfDay(m_i32[r]));
    case Store::Stamp:
        return QVariant(QDateTime(datetime::stampDate(m_i64[r]), datetime::stampTime(m_i64[r])));
    case Store::Blob: return QVariant(m_blob[r]);
    }
    return QVariant();
}

namespace {
bool toInteger(const QVariant &v, qint64 *out)
{
    switch (v.typeId()) {
    case QMetaType::Bool: *out = v.toBool() ? 1 : 0; return true;
    case QMetaType::Double: case QMetaType::Float: {
        double d = v.toDouble();
        // The 9.2e18 bound keeps the rounded value inside the qint64 range.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return false;
        *out = qint64(std::llround(d));
        return true;
    }
    case QMetaType::QString: case QMetaType::QByteArray: {
        QString s = v.toString().trimmed();
        bool ok = false;
        *out = s.toLongLong(&ok);
        if (ok) return true;
        // A text that is not an integer is read as a decimal with ',' or '.', then rounded half
        // away from zero: "2,5" gives 3.
        double d = QString(s).replace(u',', u'.').toDouble(&ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) > 9.2e18) return false;
        *out = qint64(std::llround(d));
        return true;
    }
    default: {
        bool ok = false;
        *out = v.toLongLong(&ok);
        return ok;
    }
    }
}

bool toFloat(const QVariant &v, double *out)
{
    bool ok = false;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        *out = s.toDouble(&ok);
        // The comma form is tried only when the text does not parse as written.
        if (!ok) *out = s.replace(u',', u'.').toDouble(&ok);
        return ok;
    }
    if (v.typeId() == QMetaType::Bool) {
        *out = v.toBool() ? 1 : 0;
        return true;
    }
    *out = v.toDouble(&ok);
    return ok;
}

bool toBool(const QVariant &v, bool *out)
{
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed().toUpper();
        // Only these spellings are accepted, case ignored; any other text fails instead of
        // becoming false.
        if (s == u"T" || s == u"TRUE" || s == u"S" || s == u"1" || s == u"Y") { *out = true; return true; }
        if (s == u"F" || s == u"FALSE" || s == u"N" || s == u"0") { *out = false; return true; }
        return false;
    }
    if (v.canConvert<bool>()) {
        *out = v.toBool();
        return true;
    }
    return false;
}
} // namespace

bool Column::set(int row, const QVariant &v, QString *error)
{
    // A null or invalid value only sets the flag and always succeeds.
    if (!v.isValid() || v.isNull()) {
        setNull(row);
        return true;
    }
    size_t r = size_t(row);
    auto fail = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("'%1' não é um valor válido para um campo %2")
                         .arg(v.toString(), what);
        return false;
    };
    switch (m_store) {
    case Store::Int32: case Store::Int64: {
        qint64 x = 0;
        if (!toInteger(v, &x)) return fail(fieldKindName(m_kind));
        if (m_store == Store::Int32) {
            // A value outside the 32-bit range fails instead of being cut.
            if (x < std::numeric_limits<qint32>::min() || x > std::numeric_limits<qint32>::max())
                return fail(fieldKindName(m_kind));
            m_i32[r] = qint32(x);
        } else {
            m_i64[r] = x;
        }
        break;
    }
    case Store::Float: {
        double x = 0;
        if (!toFloat(v, &x)) return fail(fieldKindName(m_kind));
        m_f64[r] = x;
        break;
    }
    case Store::Decimal: {
        QString text;
        switch (v.typeId()) {
        case QMetaType::Double: case QMetaType::Float: {
            double d = v.toDouble();
            if (!std::isfinite(d)) return fail(fieldKindName(m_kind));
            // The shortest text that reads back as the same double is used, so 0.1 is stored as
            // "0.1" and not as its full binary expansion.
            text = QString::number(d, 'g', QLocale::FloatingPointShortest);
            break;
        }
        case QMetaType::Bool: text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0"); break;
        default: text = v.toString();
        }
        // setDecimalText() fails only on a text that is not a number. fail() then replaces its
        // message with the general one.
        return setDecimalText(row, text, error) || fail(fieldKindName(m_kind));
    }
    case Store::Bool: {
        bool b = false;
        if (!toBool(v, &b)) return fail(fieldKindName(m_kind));
        m_bool[r] = b ? 1 : 0;
        break;
    }
    case Store::Text: {
        QString s = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                                                    : v.toString();
        if (m_kind == FieldKind::String && m_size > 0 && s.size() > m_size) s.truncate(m_size);
        setText(row, s);
        break;
    }
    case Store::Date: case Store::Time: case Store::Stamp: {
        QDate d;
        QTime t(0, 0);
        switch (v.typeId()) {
        case QMetaType::QDate: d = v.toDate(); break;
        // A time given alone is joined to a fixed base date, so a stamp column gets that date with
        // the time.
        case QMetaType::QTime: t = v.toTime(); d = QDate(1899, 12, 30); break;
        case QMetaType::QDateTime: d = v.toDateTime().date(); t = v.toDateTime().time(); break;
        case QMetaType::QString: {
            QString s = v.toString().trimmed();
            if (m_store == Store::Time) {
                // A time column also takes a full date-time text and keeps only its time.
                if (!datetime::parseTime(s, &t) && !datetime::parseDateTime(s, &d, &t))
                    return fail(fieldKindName(m_kind));
                d = QDate(1899, 12, 30);
            } else if (!datetime::parseDateTime(s, &d, &t)) {
                return fail(fieldKindName(m_kind));
            }
            break;
        }
        default: return fail(fieldKindName(m_kind));
        }
        // An invalid QDate or QTime from the variant fails here instead of being stored.
        if (!d.isValid() || !t.isValid()) return fail(fieldKindName(m_kind));
        if (m_store == Store::Date) m_i32[r] = qint32(d.toJulianDay());
        else if (m_store == Store::Time) m_i32[r] = t.msecsSinceStartOfDay();
        else m_i64[r] = datetime::stamp(d, t);
        break;
    }
    case Store::Blob: m_blob[r] = v.toByteArray(); break;
    }
    m_null[r] = false;
    return true;
}

bool Column::append(const QVariant &v, QString *error)
{
    switch (v.typeId()) {
    // Fast paths for the types that servers return most often, used only when they map straight
    // onto this store. Any other combination falls through to set().
    case QMetaType::Int:
        if (m_store == Store::Int32 || m_store == Store::Int64) {
            appendInt(v.toInt());
            return true;
        }
        break;
    case QMetaType::LongLong:
        if (m_store == Store::Int64) {
            appendInt(v.toLongLong());
            return true;
        }
        break;
    case QMetaType::QString:
        if (m_store == Store::Text) {
            // The QString held by the variant is read in place, with no conversion.
            appendText(*static_cast<const QString *>(v.constData()));
            return true;
        }
        if (m_store == Store::Decimal && appendDecimal(*static_cast<const QString *>(v.constData())))
            return true;
        break;
    case QMetaType::QDate:
        if (m_store == Store::Date) {
            const QDate d = *static_cast<const QDate *>(v.constData());
            // An invalid date falls through to set(), which fails, so the cell is left null.
            if (!d.isValid()) break;
            appendStamp(d.toJulianDay());
            return true;
        }
        break;
    case QMetaType::QDateTime:
        if (m_store == Store::Stamp) {
            const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
            const QDate d = dt.date();
            const QTime t = dt.time();
            if (!d.isValid() || !t.isValid()) break;
            appendStamp(datetime::stamp(d, t));
            return true;
        }
        break;
    default: break;
    }
    appendNull();
    // On failure the row is still added, as null, and the caller gets false with `error` filled.
    if (set(size() - 1, v, error)) return true;
    setNull(size() - 1);
    return false;
}

namespace {
// "[-]digits[.digits]" with at most 18 digits in all, read at `scale` when its fraction
// needs no more (trailing zeros aside): the common server text, without the general parser.
bool plainDecimal(QStringView t, int scale, qint64 *units)
{
    // For example, "12.3400" at scale 2 gives whole 12 and frac 3400 with 4 fraction digits. The
    // zeros take frac to 34 with 2 digits, and the result is 1200 + 34 = 1234 units.
    qsizetype k = t.startsWith(u'-') ? 1 : 0;
    const qsizetype n = t.size();
    qint64 whole = 0, frac = 0;
    int intDigits = 0, fracDigits = 0;
    for (; k < n && t[k] >= u'0' && t[k] <= u'9'; ++k, ++intDigits) {
        // At most 18 digits in each part keeps `whole` and `frac` from overflowing.
        if (intDigits == 18) return false;
        whole = whole * 10 + (t[k].unicode() - u'0');
    }
    if (intDigits == 0) return false;
    if (k < n) {
        if (t[k] != u'.') return false;
        for (++k; k < n && t[k] >= u'0' && t[k] <= u'9'; ++k, ++fracDigits) {
            if (fracDigits == 18) return false;
            frac = frac * 10 + (t[k].unicode() - u'0');
        }
        if (k < n) return false;
    }
    // Only trailing zeros beyond the scale are dropped. "1.234" at scale 2 keeps three digits and
    // is refused, so the general parser decides.
    while (fracDigits > scale && frac % 10 == 0) {
        frac /= 10;
        --fracDigits;
    }
    // The integer digits plus the scale must fit in 18 digits, so the scaled value cannot
    // overflow.
    if (fracDigits > scale || intDigits + scale > 18) return false;
    for (int s = 0; s < scale; ++s) whole *= 10;
    for (int s = fracDigits; s < scale; ++s) frac *= 10;
    *units = t.startsWith(u'-') ? -(whole + frac) : whole + frac;
    return true;
}
} // namespace

bool Column::appendDecimal(QStringView text)
{
    if (m_store != Store::Decimal) return false;
    // Outside text mode, a plain text that fits the current scale is appended directly. Anything
    // else goes through setDecimalText(), which may widen the scale or change the column to text
    // mode.
    if (qint64 units = 0; !m_decText && plainDecimal(text, m_scale, &units)) {
        m_null.push_back(false);
        m_i64.push_back(units);
        return true;
    }
    appendNull();
    if (setDecimalText(size() - 1, text, nullptr)) return true;
    // no number: setDecimalText left the new cell alone, so take it back
    m_null.pop_back();
    m_i64.pop_back();
    if (m_decText) m_text.pop_back();
    return false;
}

size_t Column::memoryBytes() const
{
    // An estimate: null flags count one bit each, and each text reference counts 8 bytes. The
    // share table is counted per entry, with one extra byte for each.
    size_t b = m_null.capacity() / 8 + m_i32.capacity() * 4 + m_i64.capacity() * 8
               + m_f64.capacity() * 8 + m_bool.capacity() + m_text.capacity() * 8
               + m_pool.bytes() + size_t(m_shared.capacity()) * (sizeof(QStringView) + sizeof(quint64) + 1);
    for (const QString &s : m_long) b += size_t(s.capacity()) * 2;
    for (const QByteArray &a : m_blob) b += size_t(a.capacity()) + sizeof(QByteArray);
    return b;
}

} // namespace ombrix::dataset
