#pragma once
// The engine's typed growable arrays: one contiguous block of fixed-size
// items that can keep itself sorted (bisection search, duplicate rules) and
// stream itself in tagged sections.
#include "cube/xhstream.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ombrix::dataset {
class Rows;
}

namespace ombrix::cube {

enum TDuplicates : std::uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

// The quicksort every engine sort uses (tie order matters). `cmp(i, j)` compares
// the items at positions i and j, `exchange(i, j)` swaps them.
template <class Cmp, class Exch>
void xhQuickSort(int L, int R, Cmp &&cmp, Exch &&exchange)
{
    int I;
    do {
        I = L;
        int J = R;
        int P = (L + R) >> 1;
        do {
            while (cmp(I, P) < 0)
                ++I;
            while (cmp(J, P) > 0)
                --J;
            if (I <= J) {
                if (I != J)
                    exchange(I, J);
                if (P == I)
                    P = J;
                else if (P == J)
                    P = I;
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J)
            xhQuickSort(L, J, cmp, exchange);
        L = I;
    } while (I < R);
}

// Bisection over `count` sorted items; `cmpAt(i)` compares item i with the
// sought value. With `firstOfEquals` a hit is moved back to the first equal
// item. Not found: `index` is the insertion point.
template <class CmpAt>
bool xhBisect(int count, bool firstOfEquals, CmpAt &&cmpAt, int &index)
{
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = cmpAt(mid);
        if (c < 0) {
            lo = mid + 1;
        } else if (c > 0) {
            hi = mid - 1;
        } else {
            int at = mid;
            if (firstOfEquals)
                while (at > 0 && cmpAt(at - 1) == 0)
                    --at;
            index = at;
            return true;
        }
    }
    index = lo;
    return false;
}

class TBaseArray : public TStreamedObject {
public:
    using TCompare = std::function<int(TBaseArray &, int, int)>;

    int Capacity() const { return m_capacity; }
    int Count() const { return m_count; }
    bool Sorted() const { return m_sorted; }
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates d) { m_duplicates = d; }
    int MaxCount() const { return m_maxCount; }
    int ItemSize() const { return m_itemSize; }

    void SetCapacity(int n);
    void SetCount(int n);
    void Grow();
    void AddEmpty();
    virtual void SetSorted(bool sorted) { m_sorted = sorted; }
    virtual void Clear();
    virtual void Delete(int index);
    void CustomSort(const TCompare &compare);
    virtual void Exchange(int i, int j);
    virtual void Sort() {}
    virtual void Assign(const TBaseArray &source);

    void WriteToStream(TMemoryStream &s) const override;
    void ReadFromStream(TMemoryStream &s) override;
    int StreamSize() const override;

protected:
    explicit TBaseArray(int itemSize);
    void init(int count);
    // Storage hooks: slots are kept equal to the capacity; new slots are zero.
    virtual void reallocate(int capacity) = 0;
    virtual void moveUp(int index) = 0;     // items index..Count-1 one slot up
    virtual void moveDown(int index) = 0;   // items index+1..Count-1 one slot down, old last zeroed
    virtual bool canExchange() const { return false; }
    virtual void swapItems(int i, int j) { (void)i; (void)j; }
    virtual void *block() { return nullptr; }
    virtual const void *block() const { return nullptr; }
    // Item streaming: the raw block unless a class streams values.
    virtual bool streamsRawBlock() const { return true; }
    virtual void writeItems(TMemoryStream &s) const;
    virtual void readItems(TMemoryStream &s, int count);
    virtual int itemsStreamSize() const;
    virtual void countRead(int) {}

    void checkIndex(int index, int limit) const;   // 0 <= index < limit
    void prepareInsert(int index);                 // check, grow, make room; Count grows

    int m_capacity = 0;
    bool m_sorted = false;
    TDuplicates m_duplicates = dupAccept;
    int m_maxCount = 0;
    int m_itemSize = 0;
    int m_count = 0;
};

[[noreturn]] void raiseArrayIndexError(int index);
[[noreturn]] void raiseArrayDuplicateError();

// Arrays of plain values.
template <class T, class Derived>
class TValueArray : public TBaseArray {
public:
    T GetItem(int i) const { checkIndex(i, m_count); return m_items[size_t(i)]; }
    void SetItem(int i, T v) { checkIndex(i, m_count); m_items[size_t(i)] = v; }
    T operator[](int i) const { return m_items[size_t(i)]; }
    const T *data() const { return m_items.data(); }
    T *ItemPointer(int i) { checkIndex(i, m_count); return &m_items[size_t(i)]; }
    void Insert(int i, T v) { prepareInsert(i); m_items[size_t(i)] = v; }
    // Bisection; with dupAccept the first of equal items.
    bool Find(T v, int &index) const
    {
        return xhBisect(m_count, m_duplicates == dupAccept,
                        [&](int i) { return Derived::CompareValues(m_items[size_t(i)], v); }, index);
    }
    int Add(T v)
    {
        if (!m_sorted || !Derived::Ordered) {
            Insert(m_count, v);
            return m_count - 1;
        }
        int at;
        if (Find(v, at)) {
            if (m_duplicates == dupIgnore)
                return at;
            if (m_duplicates == dupError)
                raiseArrayDuplicateError();
        }
        Insert(at, v);
        return at;
    }
    int IndexOf(T v) const
    {
        if (m_sorted && Derived::Ordered) {
            int at;
            return Find(v, at) ? at : -1;
        }
        for (int i = 0; i < m_count; ++i)
            if (Derived::CompareValues(m_items[size_t(i)], v) == 0)
                return i;
        return -1;
    }

protected:
    explicit TValueArray() : TBaseArray(int(sizeof(T))) {}
    void reallocate(int capacity) override { m_items.resize(size_t(capacity), T{}); }
    void moveUp(int index) override
    {
        for (int k = m_count; k > index; --k)
            m_items[size_t(k)] = m_items[size_t(k - 1)];
    }
    void moveDown(int index) override
    {
        for (int k = index; k < m_count - 1; ++k)
            m_items[size_t(k)] = m_items[size_t(k + 1)];
        m_items[size_t(m_count - 1)] = T{};
    }
    void swapItems(int i, int j) override { std::swap(m_items[size_t(i)], m_items[size_t(j)]); }
    void *block() override { return m_items.data(); }
    const void *block() const override { return m_items.data(); }
    std::vector<T> m_items;
};

class TIntegerArray : public TValueArray<std::int32_t, TIntegerArray> {
public:
    static constexpr bool Ordered = true;
    TIntegerArray() { init(-1); }
    explicit TIntegerArray(int count) { init(count); }
    static int CompareValues(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
    void Fill(std::int32_t v);
    void FillWithIndexes();
protected:
    bool canExchange() const override { return true; }
    bool streamsRawBlock() const override { return false; }
    void writeItems(TMemoryStream &s) const override;
    void readItems(TMemoryStream &s, int count) override;
    int itemsStreamSize() const override;
};

class TLongwordArray : public TValueArray<std::uint32_t, TLongwordArray> {
public:
    static constexpr bool Ordered = true;
    TLongwordArray() { init(-1); }
    explicit TLongwordArray(int count) { init(count); }
    static int CompareValues(std::uint32_t a, std::uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

// Signed order: high halves signed, then low halves unsigned.
class TInt64Array : public TValueArray<std::int64_t, TInt64Array> {
public:
    static constexpr bool Ordered = true;
    TInt64Array() { init(-1); }
    explicit TInt64Array(int count) { init(count); }
    static int CompareValues(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

class TDoubleArray : public TValueArray<double, TDoubleArray> {
public:
    static constexpr bool Ordered = true;
    TDoubleArray() { init(-1); }
    explicit TDoubleArray(int count) { init(count); }
    // Values closer than 1e-100 are equal.
    static int CompareValues(double a, double b);
    void Sort() override;
protected:
    bool canExchange() const override { return true; }
};

class TPointerArray : public TValueArray<void *, TPointerArray> {
public:
    static constexpr bool Ordered = false;
    TPointerArray() { init(-1); }
    explicit TPointerArray(int count) { init(count); }
    static int CompareValues(void *a, void *b) { return a == b ? 0 : (a < b ? -1 : 1); }
    void Fill(void *p);
protected:
    bool canExchange() const override { return true; }
};

// Owns its objects.
class TObjectArray : public TBaseArray {
public:
    TObjectArray() : TBaseArray(int(sizeof(void *))) { init(-1); }
    ~TObjectArray() override;
    TStreamedObject *GetItem(int i) const { checkIndex(i, m_count); return m_items[size_t(i)].get(); }
    void SetItem(int i, TStreamedObject *o) { checkIndex(i, m_count); m_items[size_t(i)].reset(o); }
    void Insert(int i, TStreamedObject *o) { prepareInsert(i); m_items[size_t(i)].reset(o); }
    int Add(TStreamedObject *o) { Insert(m_count, o); return m_count - 1; }
    int IndexOf(const TStreamedObject *o) const;
    void Clear() override;
protected:
    void reallocate(int capacity) override { m_items.resize(size_t(capacity)); }
    void moveUp(int index) override;
    void moveDown(int index) override;
    bool canExchange() const override { return true; }
    void swapItems(int i, int j) override { std::swap(m_items[size_t(i)], m_items[size_t(j)]); }
    std::vector<std::unique_ptr<TStreamedObject>> m_items;
};

// Streams every item in its own sections; `CreateItem` makes the item class when reading.
class TStreamedObjectArray : public TObjectArray {
public:
    explicit TStreamedObjectArray(std::function<TStreamedObject *()> createItem = {})
        : m_create(std::move(createItem)) {}
    void WriteToStream(TMemoryStream &s) const override;
    void ReadFromStream(TMemoryStream &s) override;
    int StreamSize() const override;
private:
    std::function<TStreamedObject *()> m_create;
};

class TRecordArray : public TBaseArray {
public:
    explicit TRecordArray(int itemSize) : TBaseArray(itemSize) { init(-1); }
    TRecordArray(int itemSize, int count) : TBaseArray(itemSize) { init(count); }
    void *ItemPointer(int i) { checkIndex(i, m_count); return m_bytes.data() + size_t(i) * size_t(m_itemSize); }
    const void *ItemPointer(int i) const { checkIndex(i, m_count); return m_bytes.data() + size_t(i) * size_t(m_itemSize); }
protected:
    void reallocate(int capacity) override { m_bytes.resize(size_t(capacity) * size_t(m_itemSize), 0); }
    void moveUp(int index) override;
    void moveDown(int index) override;
    void *block() override { return m_bytes.data(); }
    const void *block() const override { return m_bytes.data(); }
    std::vector<unsigned char> m_bytes;
};

// Texts compared case-insensitively (locale-aware), with a parallel object list.
class TStringArray : public TBaseArray {
public:
    TStringArray() : TBaseArray(int(sizeof(void *))) { init(-1); }
    static int CompareValues(const QString &a, const QString &b);
    QString GetItem(int i) const { checkIndex(i, m_count); return m_items[size_t(i)]; }
    void SetItem(int i, const QString &v) { checkIndex(i, m_count); m_items[size_t(i)] = v; }
    void *GetObject(int i) const { checkIndex(i, m_count); return m_objects[size_t(i)]; }
    void SetObject(int i, void *o) { checkIndex(i, m_count); m_objects[size_t(i)] = o; }
    void Insert(int i, const QString &v);
    bool Find(const QString &v, int &index) const;
    int Add(const QString &v);
    int AddObject(const QString &v, void *object);
    int IndexOf(const QString &v) const;
    void SetSorted(bool sorted) override;
    void Sort() override;
    void Assign(const TBaseArray &source) override;
    void AddStrings(const TStringArray &other);
    void ReleaseStrings();
protected:
    void reallocate(int capacity) override;
    void moveUp(int index) override;
    void moveDown(int index) override;
    bool canExchange() const override { return true; }
    void swapItems(int i, int j) override;
    bool streamsRawBlock() const override { return false; }
    void writeItems(TMemoryStream &s) const override;
    void readItems(TMemoryStream &s, int count) override;
    int itemsStreamSize() const override;
    void countRead(int n) override;
    std::vector<QString> m_items;
    std::vector<void *> m_objects;
};

// A small in-memory table of typed fields (the cube's key field values).
// Storage per field by its type code: 3 integer, 5 Boolean, 6 double,
// 7 currency in ten-thousandths, 11 date-time as a day number, 1 text.
class TDatasetArray : public TStreamedObject {
public:
    // Declares a field; `typeCode` is the source field type ordinal.
    void AddField(const QString &name, int typeCode);
    int FieldCount() const { return int(m_names.size()); }
    QString FieldName(int field) const { return m_names.at(field); }
    int FieldType(int field) const { return m_types.at(size_t(field)); }
    QString StorageCodes() const { return m_codes; }
    int Offset(int field) const { return m_offsets.at(size_t(field)); }
    int RecordSize() const { return m_recordSize; }
    int RecordCount() const { return m_records ? m_records->Count() : 0; }
    int RecNo() const { return m_current; }
    bool Eof() const { return m_eof; }

    void Open();      // builds the layout; nothing when there are no fields
    void Append();    // a zeroed record, made current
    void First();
    void GoToRecord(int n);

    bool GetBoolean(int field) const;
    void SetBoolean(int field, bool v);
    double GetCurrency(int field) const;
    void SetCurrency(int field, double v);
    double GetDouble(int field) const;
    void SetDouble(int field, double v);
    double GetDateTime(int field) const { return GetDouble(field); }
    void SetDateTime(int field, double v) { SetDouble(field, v); }
    std::int32_t GetInteger(int field) const;
    void SetInteger(int field, std::int32_t v);
    QString GetText(int field) const;
    void SetText(int field, const QString &v);

    // Appends a record holding the cells of one source row: field k takes
    // column columns[k]. Text is kept only for text fields (storage code 1 also
    // covers binaries, which stay empty); null cells stay zero.
    void AppendRecord(const dataset::Rows &src, qint64 row, const std::vector<int> &columns);

    static char StorageCode(int typeCode);

private:
    unsigned char *at(int field) const;
    QStringList m_names;
    std::vector<int> m_types;
    QString m_codes;
    std::vector<int> m_offsets;
    int m_recordSize = 0;
    std::unique_ptr<TRecordArray> m_records;
    int m_current = -1;
    bool m_eof = true;
    std::vector<QString> m_texts;   // text cells hold an index into this list (+1; 0 = empty)
};

} // namespace ombrix::cube
