/*
 * Growable arrays that keep a count, a capacity, a limit, a duplicates mode and a sorted flag, and
 * that save themselves in a tagged stream format. TBaseArray manages that bookkeeping and leaves
 * storage to operations each typed array defines for itself (reallocate, moveUp, moveDown,
 * swapItems, block, writeItems, readItems, countRead). An insertion goes through prepareInsert,
 * which grows and shifts the items before the subclass fills the freed slot. TStringArray keeps
 * one pointer beside each string and uses binary search when sorted. TDatasetArray lays out
 * fixed-size records from field type codes inside a TRecordArray, and keeps texts in a separate
 * pool that the records reference by 1-based index.
 */
#include "cube/xharrays.h"

#include "cube/xhconsts.h"
#include "cube/xhsrcflds.h"
#include "platform/dataset/rows.h"

#include <cmath>
#include <cstring>

namespace ombrix::cube {

void raiseArrayIndexError(int index)
{
    throw EArrayError(QStringLiteral("Índice do Array fora da faixa: %1").arg(index));
}

void raiseArrayDuplicateError()
{
    throw EArrayError(QStringLiteral("Itens duplicados no array."));
}

// The largest count whose byte size still fits a signed 32-bit int; with 8-byte items that is
// 268435455.
TBaseArray::TBaseArray(int itemSize)
    : m_maxCount(2147483647 / itemSize), m_itemSize(itemSize)
{
}

// A negative count makes room for 32 slots without counting any of them; otherwise exactly count
// slots are made and all of them count.
void TBaseArray::init(int count)
{
    if (count < 0) {
        reallocate(32);
        m_capacity = 32;
    } else {
        reallocate(count);
        m_capacity = count;
        m_count = count;
    }
}

void TBaseArray::checkIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        raiseArrayIndexError(index);
}

// Capacity can never drop below the count or exceed m_maxCount, and storage is reallocated only
// when the capacity actually changes.
void TBaseArray::SetCapacity(int n)
{
    if (n < m_count || n > m_maxCount)
        raiseArrayIndexError(n);
    if (n != m_capacity) {
        reallocate(n);
        m_capacity = n;
    }
}

// Growing past capacity sets capacity to exactly n, with no slack; shrinking keeps the capacity.
void TBaseArray::SetCount(int n)
{
    if (n < 0 || n > m_maxCount)
        raiseArrayIndexError(n);
    if (n > m_capacity)
        SetCapacity(n);
    m_count = n;
}

// Grows by 32 while capacity is at most 128 and by a quarter above that: 128 becomes 160, and 160
// becomes 200.
void TBaseArray::Grow()
{
    const int delta = m_capacity <= 128 ? 32 : m_capacity / 4;
    SetCapacity(m_capacity + delta);
}

// index may equal the count, which appends. Growing first guarantees the slot at m_count exists
// for moveUp, and the count is raised only afterwards because moveUp works from the old count.
void TBaseArray::prepareInsert(int index)
{
    checkIndex(index, m_count + 1);
    if (m_count == m_capacity)
        Grow();
    moveUp(index);
    ++m_count;
}

// The new slot is not cleared here; TDatasetArray::Append zeroes it itself.
void TBaseArray::AddEmpty()
{
    if (m_count == m_capacity)
        Grow();
    ++m_count;
}

// Shrinking to 0 and then back to 32 drops the old contents, so for TStringArray the 32 slots come
// back as empty strings with null pointers.
void TBaseArray::Clear()
{
    m_count = 0;
    reallocate(0);
    reallocate(32);
    m_capacity = 32;
}

// moveDown runs before the decrement because it works from the old count.
void TBaseArray::Delete(int index)
{
    checkIndex(index, m_count);
    moveDown(index);
    --m_count;
}

void TBaseArray::Exchange(int i, int j)
{
    if (!canExchange())
        throw EArrayError(QStringLiteral("Erro genérico no array."));
    checkIndex(i, m_count);
    checkIndex(j, m_count);
    swapItems(i, j);
}

// Skipped when the array is already flagged sorted, and the flag is not set afterwards. Swaps go
// through Exchange, so each one is range-checked.
void TBaseArray::CustomSort(const TCompare &compare)
{
    if (m_sorted || m_count <= 1)
        return;
    if (!canExchange())
        throw EArrayError(QStringLiteral("Erro genérico no array."));
    xhQuickSort(0, m_count - 1, [&](int a, int b) { return compare(*this, a, b); },
                [&](int a, int b) { Exchange(a, b); });
}

// Copies the items as raw bytes from block(); when either block is null the count is still set but
// nothing is copied.
void TBaseArray::Assign(const TBaseArray &source)
{
    Clear();
    SetCount(source.m_count);
    if (source.m_count > 0 && block() && source.block())
        std::memcpy(block(), source.block(), size_t(source.m_count) * size_t(m_itemSize));
    m_duplicates = source.m_duplicates;
    m_sorted = source.m_sorted;
}

void TBaseArray::writeItems(TMemoryStream &s) const
{
    s.WriteBinaryValue(block(), std::uint32_t(m_count) * std::uint32_t(m_itemSize));
}

void TBaseArray::readItems(TMemoryStream &s, int count)
{
    const QByteArray bytes = s.ReadBinaryValue();
    // A block that does not match the count is refused rather than copied.
    if (qint64(bytes.size()) != qint64(count) * m_itemSize)
        throw EStreamError(QStringLiteral("Valor da propriedade inválida"));
    if (count > 0)
        std::memcpy(block(), bytes.constData(), size_t(bytes.size()));
}

// Must match writeItems: one binary value holding count times item size bytes.
int TBaseArray::itemsStreamSize() const { return BinaryValueSize(m_count * m_itemSize); }

// An empty array writes nothing, not even tags 256 and 511. The optional tags appear only when
// they differ from the defaults, so StreamSize has to add exactly the same terms.
void TBaseArray::WriteToStream(TMemoryStream &s) const
{
    if (m_count <= 0)
        return;
    s.WriteTag(256);
    if (streamsRawBlock()) {
        s.WriteTag(261);
        s.WriteIntegerValue(m_itemSize);
    }
    if (m_duplicates != dupIgnore) {
        s.WriteTag(266);
        s.WriteByteValue(m_duplicates);
    }
    if (m_sorted) {
        s.WriteTag(271);
        s.WriteBooleanValue(true);
    }
    s.WriteTag(276);
    s.WriteIntegerValue(m_count);
    s.WriteTag(281);
    writeItems(s);
    s.WriteTag(511);
}

// Each tag counts 2 bytes, with 4 for the duplicates entry and 3 for the sorted flag. For example,
// unsorted integers with dupIgnore and no raw block give 2 + 2 + IntegerValueSize(count) + 2 +
// itemsStreamSize() + 2.
int TBaseArray::StreamSize() const
{
    if (m_count <= 0)
        return 0;
    int size = 2 + (streamsRawBlock() ? 2 + IntegerValueSize(m_itemSize) : 0)
        + (m_duplicates != dupIgnore ? 4 : 0) + (m_sorted ? 3 : 0)
        + 2 + IntegerValueSize(m_count) + 2 + itemsStreamSize() + 2;
    return size;
}

// Reads tags until 511 and skips unknown ones. A 281 block that arrives before any 276 is read
// with a count of 0.
void TBaseArray::ReadFromStream(TMemoryStream &s)
{
    s.ReadTag(256);
    int count = 0;
    for (;;) {
        const std::uint16_t tag = s.ReadTagAny();
        switch (tag) {
        case 261: {
            const int size = s.ReadIntegerValue();
            if (size != m_itemSize)
                throw EStreamError(QStringLiteral("Valor da propriedade inválida"));
            break;
        }
        // The modulo maps any saved byte onto one of the three duplicates modes.
        case 266: m_duplicates = TDuplicates(s.ReadByteValue() % 3); break;
        case 271: m_sorted = s.ReadBooleanValue(); break;
        case 276:
            count = s.ReadIntegerValue();
            // Every item takes at least one byte of the stream: a larger count
            // is damage, refused before anything is allocated for it.
            if (count < 0 || count > m_maxCount || count > s.Remaining())
                throw EStreamError(QStringLiteral("Valor da propriedade inválida"));
            countRead(count);
            break;
        case 281:
            // Recomputed from the item size here so that SetCount checks the count against it.
            m_maxCount = 2147483647 / m_itemSize;
            SetCount(count);
            readItems(s, count);
            break;
        case 511: return;
        default: s.SkipValue(); break;
        }
    }
}

// --- TIntegerArray ---------------------------------------------------------

void TIntegerArray::Fill(std::int32_t v) { std::fill(m_items.begin(), m_items.begin() + m_count, v); }
// Item i is set to i for every counted item.
void TIntegerArray::FillWithIndexes()
{
    for (int i = 0; i < m_count; ++i)
        m_items[size_t(i)] = i;
}
// Written as separate integer values rather than one raw block, which is why itemsStreamSize adds
// up each item's own size.
void TIntegerArray::writeItems(TMemoryStream &s) const
{
    for (int i = 0; i < m_count; ++i)
        s.WriteIntegerValue(m_items[size_t(i)]);
}
// ReadFromStream has already sized the storage with SetCount before this runs.
void TIntegerArray::readItems(TMemoryStream &s, int count)
{
    for (int i = 0; i < count; ++i)
        m_items[size_t(i)] = s.ReadIntegerValue();
}
int TIntegerArray::itemsStreamSize() const
{
    int n = 0;
    for (int i = 0; i < m_count; ++i)
        n += IntegerValueSize(m_items[size_t(i)]);
    return n;
}

// --- TDoubleArray ------------------------------------------------------------

int TDoubleArray::CompareValues(double a, double b)
{
    const double d = a - b;
    if (std::fabs(d) < 1e-100)
        return 0;
    return d > 0 ? 1 : -1;
}

// Swaps through swapItems directly, without Exchange's range checks, and does not set m_sorted.
void TDoubleArray::Sort()
{
    if (m_count <= 1)
        return;
    xhQuickSort(0, m_count - 1,
                [&](int a, int b) { return CompareValues(m_items[size_t(a)], m_items[size_t(b)]); },
                [&](int a, int b) { swapItems(a, b); });
}

void TPointerArray::Fill(void *p) { std::fill(m_items.begin(), m_items.begin() + m_count, p); }

// --- TObjectArray ----------------------------------------------------------

TObjectArray::~TObjectArray() = default;

// Compares pointers, not contents, and returns the first match.
int TObjectArray::IndexOf(const TStreamedObject *o) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_items[size_t(i)].get() == o)
            return i;
    return -1;
}

// Resets every held pointer before the base Clear reallocates the slots.
void TObjectArray::Clear()
{
    for (int i = 0; i < m_count; ++i)
        m_items[size_t(i)].reset();
    TBaseArray::Clear();
}

// Works from the top down so that each item is moved before its slot is overwritten; slot index is
// left moved-from, ready for the insert.
void TObjectArray::moveUp(int index)
{
    for (int k = m_count; k > index; --k)
        m_items[size_t(k)] = std::move(m_items[size_t(k - 1)]);
}

// The removed object is reset first, and the last slot ends up moved-from.
void TObjectArray::moveDown(int index)
{
    m_items[size_t(index)].reset();
    for (int k = index; k < m_count - 1; ++k)
        m_items[size_t(k)] = std::move(m_items[size_t(k + 1)]);
}

// Each object writes its own stream instead of a raw block, and the duplicates, sorted and
// item-size tags are never written.
void TStreamedObjectArray::WriteToStream(TMemoryStream &s) const
{
    if (m_count <= 0)
        return;
    s.WriteTag(256);
    s.WriteTag(276);
    s.WriteIntegerValue(m_count);
    s.WriteTag(281);
    for (int i = 0; i < m_count; ++i)
        m_items[size_t(i)]->WriteToStream(s);
    s.WriteTag(511);
}

// 8 covers the four 2-byte tags 256, 276, 281 and 511.
int TStreamedObjectArray::StreamSize() const
{
    if (m_count <= 0)
        return 0;
    int n = 8 + IntegerValueSize(m_count);
    for (int i = 0; i < m_count; ++i)
        n += m_items[size_t(i)]->StreamSize();
    return n;
}

// Requiring at least one stream byte per object bounds the count. Each new item stays owned by the
// unique_ptr until Add takes it, so an exception thrown while the item is read frees it.
void TStreamedObjectArray::ReadFromStream(TMemoryStream &s)
{
    s.ReadTag(256);
    int count = 0;
    for (;;) {
        const std::uint16_t tag = s.ReadTagAny();
        if (tag == 511)
            return;
        if (tag == 276) {
            count = s.ReadIntegerValue();
            if (count < 0 || count > s.Remaining())
                throw EStreamError(QStringLiteral("Valor da propriedade inválida"));
        } else if (tag == 281) {
            Clear();
            for (int i = 0; i < count; ++i) {
                if (!m_create)
                    throw EStreamError(QStringLiteral("Valor da propriedade inválida"));
                std::unique_ptr<TStreamedObject> item(m_create());
                item->ReadFromStream(s);
                Add(item.release());
            }
        } else {
            s.SkipValue();
        }
    }
}

// --- TRecordArray ------------------------------------------------------------

void TRecordArray::moveUp(int index)
{
    const size_t sz = size_t(m_itemSize);
    std::memmove(m_bytes.data() + (size_t(index) + 1) * sz, m_bytes.data() + size_t(index) * sz,
                 size_t(m_count - index) * sz);
    std::memset(m_bytes.data() + size_t(index) * sz, 0, sz);
}

// The last slot, vacated by the shift, is zeroed.
void TRecordArray::moveDown(int index)
{
    const size_t sz = size_t(m_itemSize);
    std::memmove(m_bytes.data() + size_t(index) * sz, m_bytes.data() + (size_t(index) + 1) * sz,
                 size_t(m_count - index - 1) * sz);
    std::memset(m_bytes.data() + size_t(m_count - 1) * sz, 0, sz);
}

// --- TStringArray ------------------------------------------------------------

int TStringArray::CompareValues(const QString &a, const QString &b)
{
    // Sorting, Find and IndexOf all go through this locale-aware comparison.
    return localeCompare(a, b, false);
}

void TStringArray::reallocate(int capacity)
{
    // Both vectors are resized together so that the pointers stay parallel to the strings; new
    // pointer slots start as null.
    m_items.resize(size_t(capacity));
    m_objects.resize(size_t(capacity), nullptr);
}

void TStringArray::moveUp(int index)
{
    for (int k = m_count; k > index; --k) {
        m_items[size_t(k)] = std::move(m_items[size_t(k - 1)]);
        m_objects[size_t(k)] = m_objects[size_t(k - 1)];
    }
    m_items[size_t(index)].clear();
    m_objects[size_t(index)] = nullptr;
}

void TStringArray::moveDown(int index)
{
    for (int k = index; k < m_count - 1; ++k) {
        m_items[size_t(k)] = std::move(m_items[size_t(k + 1)]);
        m_objects[size_t(k)] = m_objects[size_t(k + 1)];
    }
    m_items[size_t(m_count - 1)].clear();
    m_objects[size_t(m_count - 1)] = nullptr;
}

void TStringArray::swapItems(int i, int j)
{
    std::swap(m_items[size_t(i)], m_items[size_t(j)]);
    std::swap(m_objects[size_t(i)], m_objects[size_t(j)]);
}

// The pointer is cleared here; AddObject sets it afterwards.
void TStringArray::Insert(int i, const QString &v)
{
    prepareInsert(i);
    m_items[size_t(i)] = v;
    m_objects[size_t(i)] = nullptr;
}

bool TStringArray::Find(const QString &v, int &index) const
{
    // index receives the found position or, when v is missing, the position AddObject inserts it
    // at.
    return xhBisect(m_count, m_duplicates == dupAccept,
                    [&](int i) { return CompareValues(m_items[size_t(i)], v); }, index);
}

int TStringArray::Add(const QString &v) { return AddObject(v, nullptr); }

// An unsorted array always appends. A sorted one searches first: a match returns the existing
// index without storing anything under dupIgnore, throws under dupError, and inserts beside the
// match under dupAccept. For example, adding "b" to the sorted list ["a","c"] inserts at 1 and
// returns 1.
int TStringArray::AddObject(const QString &v, void *object)
{
    int at = m_count;
    if (m_sorted && Find(v, at)) {
        if (m_duplicates == dupIgnore)
            return at;
        if (m_duplicates == dupError)
            raiseArrayDuplicateError();
    }
    Insert(at, v);
    m_objects[size_t(at)] = object;
    return at;
}

int TStringArray::IndexOf(const QString &v) const
{
    // Equality is CompareValues returning 0, not exact string identity, in both the binary and the
    // linear search.
    if (m_sorted) {
        int at;
        return Find(v, at) ? at : -1;
    }
    for (int i = 0; i < m_count; ++i)
        if (CompareValues(m_items[size_t(i)], v) == 0)
            return i;
    return -1;
}

void TStringArray::Sort()
{
    if (m_count <= 1)
        return;
    xhQuickSort(0, m_count - 1,
                [&](int a, int b) { return CompareValues(m_items[size_t(a)], m_items[size_t(b)]); },
                [&](int a, int b) { swapItems(a, b); });
}

// Sorting happens only when the flag is switched on; switching it off leaves the order as it is.
void TStringArray::SetSorted(bool sorted)
{
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

// Only another TStringArray is accepted, and its pointers are not copied, so every copied item
// gets a null pointer.
void TStringArray::Assign(const TBaseArray &source)
{
    if (auto *src = dynamic_cast<const TStringArray *>(&source)) {
        Clear();
        SetCount(src->m_count);
        for (int i = 0; i < m_count; ++i) {
            m_items[size_t(i)] = src->m_items[size_t(i)];
            m_objects[size_t(i)] = nullptr;
        }
        m_duplicates = src->m_duplicates;
        m_sorted = src->m_sorted;
        return;
    }
    throw EArrayError(QStringLiteral("Erro genérico no array."));
}

void TStringArray::AddStrings(const TStringArray &other)
{
    // Each string goes through AddObject, so the sorted and duplicates rules apply to it.
    for (int i = 0; i < other.m_count; ++i)
        AddObject(other.m_items[size_t(i)], other.m_objects[size_t(i)]);
}

// Empties every string and pointer but keeps the count.
void TStringArray::ReleaseStrings()
{
    for (int i = 0; i < m_count; ++i) {
        m_items[size_t(i)].clear();
        m_objects[size_t(i)] = nullptr;
    }
}

void TStringArray::writeItems(TMemoryStream &s) const
{
    for (int i = 0; i < m_count; ++i)
        s.WriteStringValue(m_items[size_t(i)].toUtf8());
}

void TStringArray::readItems(TMemoryStream &s, int count)
{
    // A stream error partway through clears the array and is rethrown as EArrayError, so no
    // half-read list remains.
    try {
        for (int i = 0; i < count; ++i)
            m_items[size_t(i)] = QString::fromUtf8(s.ReadStringValue());
    } catch (const EStreamError &) {
        Clear();
        throw EArrayError(QStringLiteral("Erro genérico no array."));
    }
}

int TStringArray::itemsStreamSize() const
{
    int n = 0;
    for (int i = 0; i < m_count; ++i)
        n += StringValueSize(int(m_items[size_t(i)].toUtf8().size()));
    return n;
}

void TStringArray::countRead(int n)
{
    (void)n;  // the object slots follow SetCount
}

// --- TDatasetArray ----------------------------------------------------------------

char TDatasetArray::StorageCode(int typeCode)
{
    // Only the low 7 bits pick the type. Codes 3 and 1 (text reference) take 4 bytes, and 6, 7 and
    // 11 take 8; dates are stored as doubles, and so are any unlisted types that are kept as text.
    switch (typeCode & 0x7F) {
    case 2: case 3: case 4: case 14: return 3;   // small integer, integer, word, auto-increment
    case 5: return 5;                            // Boolean
    case 6: case 8: case 25: return 6;           // float, BCD, large integer
    case 7: return 7;                            // currency
    case 9: case 10: case 11: return 11;         // date, time, date-time
    default: return 1;
    }
}

void TDatasetArray::AppendRecord(const dataset::Rows &src, qint64 row, const std::vector<int> &columns)
{
    Append();
    // The k-th field is filled from columns[k]; entries beyond the shorter of columns and the
    // field list are ignored.
    for (size_t k = 0; k < columns.size() && k < m_types.size(); ++k) {
        const int f = int(k), c = columns[k];
        const char code = StorageCode(m_types[k]);
        // Nulls, and code-1 types that are not text, are skipped, so they keep the zeroed bytes
        // that Append wrote and read back as 0, false or an empty text.
        if ((code == 1 && !isTextFieldType(TFieldType(m_types[k] & 0x7F))) || src.isNull(row, c))
            continue;
        switch (code) {
        case 3: SetInteger(f, std::int32_t(src.asInteger(row, c))); break;
        case 5: SetBoolean(f, src.asInteger(row, c) != 0); break;
        case 6: case 11: SetDouble(f, src.asFloat(row, c)); break;
        case 7: SetCurrency(f, src.asFloat(row, c)); break;
        default: SetText(f, src.displayText(row, c)); break;
        }
    }
}

void TDatasetArray::AddField(const QString &name, int typeCode)
{
    // Open builds the layout from these lists, so a field added after Open has no storage until
    // Open runs again.
    m_names << name;
    m_types.push_back(typeCode);
}

void TDatasetArray::Open()
{
    // With no fields, Open returns early and leaves the records as they were.
    if (m_names.isEmpty())
        return;
    m_codes.clear();
    m_offsets.clear();
    int offset = 0;
    for (int t : m_types) {
        const char code = StorageCode(t);
        m_codes += QChar(ushort(code));
        m_offsets.push_back(offset);
        // For example integer, float and text fields get offsets 0, 4 and 12, making a 16-byte
        // record.
        offset += (code == 6 || code == 7 || code == 11) ? 8 : 4;
    }
    m_recordSize = offset;
    // Replacing the record array and clearing the text pool discards every record added earlier.
    m_records = std::make_unique<TRecordArray>(m_recordSize);
    m_texts.clear();
    First();
}

void TDatasetArray::Append()
{
    // Does nothing before Open.
    if (!m_records)
        return;
    m_records->AddEmpty();
    // Zeroing leaves every text reference at 0, meaning no text.
    std::memset(m_records->ItemPointer(m_records->Count() - 1), 0, size_t(m_recordSize));
    m_current = m_records->Count() - 1;
    m_eof = false;
}

void TDatasetArray::First()
{
    m_current = 0;
    m_eof = RecordCount() == 0;
}

void TDatasetArray::GoToRecord(int n)
{
    // An index out of range is ignored, and the current record and m_eof stay as they were.
    if (n >= 0 && n < RecordCount()) {
        m_current = n;
        m_eof = false;
    }
}

unsigned char *TDatasetArray::at(int field) const
{
    // Throws when there is no current record; an invalid field index makes m_offsets.at throw
    // std::out_of_range.
    if (!m_records || m_current < 0 || m_current >= m_records->Count())
        raiseArrayIndexError(m_current);
    return static_cast<unsigned char *>(m_records->ItemPointer(m_current)) + m_offsets.at(size_t(field));
}

bool TDatasetArray::GetBoolean(int field) const { return *at(field) != 0; }
void TDatasetArray::SetBoolean(int field, bool v) { *at(field) = v ? 1 : 0; }

double TDatasetArray::GetCurrency(int field) const
{
    std::int64_t units;
    std::memcpy(&units, at(field), 8);
    // Stored as a 64-bit integer in units of 1/10000, so 12.345 is kept as 123450.
    return double(units) / 10000.0;
}

void TDatasetArray::SetCurrency(int field, double v)
{
    const auto units = std::int64_t(std::llround(v * 10000.0));
    std::memcpy(at(field), &units, 8);
}

double TDatasetArray::GetDouble(int field) const
{
    double v;
    std::memcpy(&v, at(field), 8);
    return v;
}

void TDatasetArray::SetDouble(int field, double v) { std::memcpy(at(field), &v, 8); }

std::int32_t TDatasetArray::GetInteger(int field) const
{
    std::int32_t v;
    std::memcpy(&v, at(field), 4);
    return v;
}

void TDatasetArray::SetInteger(int field, std::int32_t v) { std::memcpy(at(field), &v, 4); }

QString TDatasetArray::GetText(int field) const
{
    std::int32_t ref;
    std::memcpy(&ref, at(field), 4);
    // The reference is 1-based; 0, or one past the pool, reads as an empty text.
    return ref > 0 && size_t(ref) <= m_texts.size() ? m_texts[size_t(ref - 1)] : QString();
}

void TDatasetArray::SetText(int field, const QString &v)
{
    std::int32_t ref;
    std::memcpy(&ref, at(field), 4);
    // A field that already references a pool slot overwrites it in place; otherwise the text is
    // appended and its 1-based index stored. The pool only grows until Open clears it.
    if (ref > 0 && size_t(ref) <= m_texts.size()) {
        m_texts[size_t(ref - 1)] = v;
        return;
    }
    m_texts.push_back(v);
    ref = std::int32_t(m_texts.size());
    std::memcpy(at(field), &ref, 4);
}

} // namespace ombrix::cube
