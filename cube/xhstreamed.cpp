/*
 * Serializes the cube's plain-value engine objects to and from a tagged memory stream: saved
 * dimension states and members, open label nodes, summary settings, pivot states, dimension-map
 * items, fact tables and dimensions. Each object is a section that opens with a block tag, carries
 * properties tagged block+5, block+10 and so on, and closes at block+255. Readers go through
 * readSection, which hands each known tag to a per-object lambda and skips the value of any other
 * tag. Nested objects are first written into a scratch stream and then embedded as a
 * length-prefixed object value, and object lists are wrapped in an sbArray section. Any range,
 * length or count check that fails ends in EStreamError through raiseValueError.
 */
#include "cube/xhstreamed.h"

#include "cube/xharrays.h"
#include "cube/xhconsts.h"

#include <QtEndian>
#include <algorithm>
#include <numeric>

namespace ombrix::cube {

namespace {

// Shared exit for every damaged-value check in this file. Being [[noreturn]] lets a check stand
// alone in an if without a fallback value after it.
[[noreturn]] void raiseValueError()
{
    throw EStreamError(QStringLiteral("Valor da propriedade inválida"));
}

// Reads the section opened by `block`: `property(tag)` reads the value of a
// tag it knows and returns true; any other tag's value is passed over.
template <class F>
void readSection(TMemoryStream &s, std::uint16_t block, F &&property)
{
    // Consumes the opening tag for `block`. The matching close is block+255: for example,
    // sbPivotState 1536 closes at 1791.
    s.ReadTag(block);
    const std::uint16_t close = std::uint16_t(block + 255);
    for (;;) {
        // Any tag can follow, so properties may come in any order and may repeat; a repeated
        // property simply overwrites the earlier value.
        const std::uint16_t tag = s.ReadTagAny();
        if (tag == close)
            return;
        // A lambda that returns true must have consumed that tag's whole value. Otherwise the next
        // ReadTagAny starts inside the value and reads garbage as a tag.
        if (!property(tag))
            s.SkipValue();
    }
}

// A property whose value is an object (type 19); nothing when the body is empty.
template <class F>
void writeObjectProperty(TMemoryStream &s, std::uint16_t tag, F &&body)
{
    // The body goes into a scratch stream so its length is known before the header is written. The
    // layout is tag, type byte 19, a 32-bit little-endian length, and then the body bytes.
    TMemoryStream t;
    body(t);
    // An empty body omits the whole property, so the reader never sees the tag and keeps that
    // field at its default.
    if (t.Size() == 0)
        return;
    s.WriteTag(tag);
    const std::uint8_t type = 19;
    // The length is little-endian on every host, so streams move between platforms unchanged.
    const auto len = qToLittleEndian(std::uint32_t(t.Size()));
    s.Write(&type, 1);
    s.Write(&len, 4);
    s.Write(t.data().constData(), t.Size());
}

void writeString(TMemoryStream &s, std::uint16_t tag, const QString &v)
{
    s.WriteTag(tag);
    // Strings are stored as UTF-8 bytes and decoded back by readString.
    s.WriteStringValue(v.toUtf8());
}

void writeBoolean(TMemoryStream &s, std::uint16_t tag, bool v)
{
    s.WriteTag(tag);
    s.WriteBooleanValue(v);
}

void writeInteger(TMemoryStream &s, std::uint16_t tag, std::int64_t v)
{
    s.WriteTag(tag);
    // Integer properties are always 64-bit on the wire, even for int fields. Readers narrow them
    // with readInt32 where the field is 32-bit.
    s.WriteInt64Value(v);
}

void writeEnum(TMemoryStream &s, std::uint16_t tag, int v)
{
    s.WriteTag(tag);
    // An enumeration is stored as one byte. readEnum checks it against the number of values the
    // field accepts.
    s.WriteByteValue(std::uint8_t(v));
}

QString readString(TMemoryStream &s) { return QString::fromUtf8(s.ReadStringValue()); }

std::int32_t readInt32(TMemoryStream &s)
{
    // The stored value is 64-bit. Any value outside the int32 range, such as 2147483648, raises
    // instead of wrapping.
    const std::int64_t v = s.ReadInt64Value();
    if (v < INT32_MIN || v > INT32_MAX)
        raiseValueError();
    return std::int32_t(v);
}

// An enumeration stored as a byte; a value outside 0..count-1 is damage.
template <class E>
E readEnum(TMemoryStream &s, int count)
{
    // Only the upper bound is checked against `count`. For example, with count 4 the byte 3 is
    // accepted and the byte 4 raises.
    const int v = s.ReadByteValue();
    if (v >= count)
        raiseValueError();
    return E(v);
}

void writeTextList(TMemoryStream &s, std::uint16_t tag, const QStringList &list)
{
    // A text list is streamed as a TStringArray object value rather than as a section of its own.
    TStringArray a;
    for (const QString &t : list)
        a.Add(t);
    WriteObjectValue(s, tag, &a);
}

QStringList readTextList(TMemoryStream &s)
{
    TStringArray a;
    ReadObjectValue(s, a);
    // Items are copied in stored order, and the reserve avoids regrowth for large lists.
    QStringList out;
    out.reserve(a.Count());
    for (int i = 0; i < a.Count(); ++i)
        out << a.GetItem(i);
    return out;
}

// Object lists: open 256, 276 count, 281 the items back to back, close 511;
// an empty list writes nothing.
template <class Item, class WriteItem>
void writeList(TMemoryStream &s, const std::vector<Item> &items, WriteItem &&writeItem)
{
    // An empty list writes no bytes at all. readList then finds no sbArray tag and yields an empty
    // vector, so the round trip holds.
    if (items.empty())
        return;
    s.WriteTag(sbArray);
    s.WriteTag(sbArray + 20);
    // The count goes before the items tag because readList uses it to know how many items to read
    // once the items tag arrives.
    s.WriteIntegerValue(std::int32_t(items.size()));
    s.WriteTag(sbArray + 25);
    for (const Item &item : items)
        writeItem(s, item);
    s.WriteTag(sbArray + 255);
}

// Reads a list when one starts here; anything else means an empty list.
template <class Item, class ReadItem>
void readList(TMemoryStream &s, std::vector<Item> &out, ReadItem &&readItem)
{
    // Cleared up front so that a list absent from the input leaves the vector empty rather than
    // holding stale items.
    out.clear();
    // At the end of the stream nothing can follow, so the list is simply empty.
    if (s.Remaining() == 0)
        return;
    // Peeks at the next tag and rewinds, so that readSection can consume the sbArray tag itself.
    // When the next tag belongs to some other section, such as the sbSaveMembers section after an
    // empty member list, the stream is left untouched.
    const qint64 at = s.Position();
    const std::uint16_t first = s.ReadTagAny();
    s.Seek(at);
    if (first != sbArray)
        return;
    int count = 0;
    readSection(s, sbArray, [&](std::uint16_t tag) {
        if (tag == sbArray + 20) {
            // The count is kept for the items tag. Items are read using whatever count is known
            // when that tag arrives, so the count must come first, as writeList writes it.
            count = s.ReadIntegerValue();
            // Every item takes bytes of its own: a count beyond them is damage.
            if (count < 0 || count > s.Remaining())
                raiseValueError();
            return true;
        }
        if (tag == sbArray + 25) {
            // Cleared again so that a repeated items tag replaces the items instead of appending
            // to them.
            out.clear();
            for (int i = 0; i < count; ++i) {
                Item item{};
                readItem(s, item);
                out.push_back(std::move(item));
            }
            return true;
        }
        // Other array tags, such as the +5 and +10 that the fact-table writer emits, are skipped
        // here.
        return false;
    });
}

// Lists of items that stream themselves.
template <class Item>
void writeItemList(TMemoryStream &s, const std::vector<Item> &items)
{
    // Each item is written by the WriteToStream overload for its type, picked when the template is
    // instantiated. This lets one helper serve the lists of states, members, sub-functions,
    // functions, summary items, pivot states and composed fields.
    writeList(s, items, [](TMemoryStream &t, const Item &item) { WriteToStream(t, item); });
}

template <class Item>
void readItemList(TMemoryStream &s, std::vector<Item> &items)
{
    // Each item is read by the ReadFromStream overload for Item. Every item is value-initialised
    // first by readList, so fields missing from an item keep their defaults.
    readList(s, items, [](TMemoryStream &in, Item &item) { ReadFromStream(in, item); });
}

// --- open label nodes ----------------------------------------------------------

void writeOpenNodes(TMemoryStream &s, const std::vector<TOpenDimNode> &list);

void writeOpenNode(TMemoryStream &s, const TOpenDimNode &n)
{
    s.WriteTag(sbOpenDimNode);
    // Children go first, as a nested object property, and recurse through writeOpenNodes. A leaf's
    // empty child list writes nothing, so its +5 property is left out.
    writeObjectProperty(s, sbOpenDimNode + 5, [&](TMemoryStream &t) { writeOpenNodes(t, n.Children); });
    writeInteger(s, sbOpenDimNode + 10, n.Member);
    writeInteger(s, sbOpenDimNode + 15, n.Offset);
    writeInteger(s, sbOpenDimNode + 20, n.Dim);
    writeBoolean(s, sbOpenDimNode + 25, n.MemberLevels);
    s.WriteTag(sbOpenDimNode + 255);
}

// Declared ahead of writeOpenNode because the two call each other for each level of children.
void writeOpenNodes(TMemoryStream &s, const std::vector<TOpenDimNode> &list)
{
    writeList(s, list, writeOpenNode);
}

void readOpenNodes(TMemoryStream &s, std::vector<TOpenDimNode> &list, int depth);

void readOpenNode(TMemoryStream &s, TOpenDimNode &n, int depth)
{
    // Each level of children adds one to depth, starting from 0 at the public entry points. A node
    // nested more than MaxStreamedNesting levels down raises instead of recursing further.
    if (depth > MaxStreamedNesting)
        raiseValueError();
    // Reset so that properties missing from the input leave default values, not those of a reused
    // node.
    n = TOpenDimNode();
    readSection(s, sbOpenDimNode, [&](std::uint16_t tag) {
        switch (tag) {
        case sbOpenDimNode + 5:
            // The children are parsed from the embedded object's bytes at depth+1. This is the
            // only place where depth grows.
            ReadObjectValue(s, [&](TMemoryStream &in) { readOpenNodes(in, n.Children, depth + 1); });
            return true;
        case sbOpenDimNode + 10: n.Member = readInt32(s); return true;
        case sbOpenDimNode + 15: n.Offset = readInt32(s); return true;
        case sbOpenDimNode + 20: n.Dim = readInt32(s); return true;
        case sbOpenDimNode + 25: n.MemberLevels = s.ReadBooleanValue(); return true;
        default: return false;
        }
    });
}

void readOpenNodes(TMemoryStream &s, std::vector<TOpenDimNode> &list, int depth)
{
    // Depth is captured by value: all items of one list sit at the same depth as the list itself.
    readList(s, list, [depth](TMemoryStream &in, TOpenDimNode &n) { readOpenNode(in, n, depth); });
}

// --- saved members ------------------------------------------------------------

void writeSaveMembers(TMemoryStream &s, const TStreamedDimState &d)
{
    // The member list comes before the section, so the reader must read the list first. readList's
    // peek handles an empty list, which writes nothing.
    writeItemList(s, d.Members);
    s.WriteTag(sbSaveMembers);
    writeBoolean(s, sbSaveMembers + 5, d.TextKeys);
    s.WriteTag(sbSaveMembers + 255);
}

void readSaveMembers(TMemoryStream &s, TStreamedDimState &d)
{
    readItemList(s, d.Members);
    // Only TextKeys is reset here, because readSaveMembers fills the two parts of a state that the
    // caller has already reset.
    d.TextKeys = false;
    readSection(s, sbSaveMembers, [&](std::uint16_t tag) {
        if (tag != sbSaveMembers + 5)
            return false;
        d.TextKeys = s.ReadBooleanValue();
        return true;
    });
}

} // namespace

// --- TSaveMember ----------------------------------------------------------------

void WriteToStream(TMemoryStream &s, const TSaveMember &m)
{
    s.WriteTag(sbSaveMember);
    // Every field is written unconditionally, so a default member still writes all eight
    // properties.
    writeInteger(s, sbSaveMember + 5, m.Key);
    writeString(s, sbSaveMember + 10, m.TextKey);
    writeBoolean(s, sbSaveMember + 15, m.Group);
    writeString(s, sbSaveMember + 20, m.Caption);
    writeInteger(s, sbSaveMember + 25, m.GroupIndex);
    writeBoolean(s, sbSaveMember + 30, m.Hidden);
    writeBoolean(s, sbSaveMember + 35, m.InGroup);
    writeInteger(s, sbSaveMember + 40, m.Further);
    s.WriteTag(sbSaveMember + 255);
}

void ReadFromStream(TMemoryStream &s, TSaveMember &m)
{
    // Reset so that any property absent from the input keeps the default of a fresh member.
    m = TSaveMember();
    readSection(s, sbSaveMember, [&](std::uint16_t tag) {
        switch (tag) {
        // Key is read as a full 64-bit value with no range check. GroupIndex and Further go
        // through readInt32.
        case sbSaveMember + 5: m.Key = s.ReadInt64Value(); return true;
        case sbSaveMember + 10: m.TextKey = readString(s); return true;
        case sbSaveMember + 15: m.Group = s.ReadBooleanValue(); return true;
        case sbSaveMember + 20: m.Caption = readString(s); return true;
        case sbSaveMember + 25: m.GroupIndex = readInt32(s); return true;
        case sbSaveMember + 30: m.Hidden = s.ReadBooleanValue(); return true;
        case sbSaveMember + 35: m.InGroup = s.ReadBooleanValue(); return true;
        case sbSaveMember + 40: m.Further = readInt32(s); return true;
        default: return false;
        }
    });
}

// --- TStreamedDimState ------------------------------------------------------------

void WriteToStream(TMemoryStream &s, const TStreamedDimState &d)
{
    s.WriteTag(sbDimState);
    writeString(s, sbDimState + 5, d.FieldName);
    writeString(s, sbDimState + 10, d.DisplayName);
    writeEnum(s, sbDimState + 15, d.SortType);
    writeEnum(s, sbDimState + 20, d.Area);
    // Multiplier is unsigned, so it is cast to int64 to write and back to uint64 to read. The bits
    // survive the round trip: 2^63 is stored as a negative int64 and restored exactly.
    writeInteger(s, sbDimState + 25, std::int64_t(d.Multiplier));
    writeEnum(s, sbDimState + 30, d.TotalAppearance);
    writeString(s, sbDimState + 35, d.AttributeName);
    // writeSaveMembers always writes at least the sbSaveMembers section, so this property is never
    // omitted.
    writeObjectProperty(s, sbDimState + 40, [&](TMemoryStream &t) { writeSaveMembers(t, d); });
    s.WriteTag(sbDimState + 255);
}

void ReadFromStream(TMemoryStream &s, TStreamedDimState &d)
{
    // A fresh state first, so that properties absent from the input keep their defaults.
    d = TStreamedDimState();
    readSection(s, sbDimState, [&](std::uint16_t tag) {
        switch (tag) {
        case sbDimState + 5: d.FieldName = readString(s); return true;
        case sbDimState + 10: d.DisplayName = readString(s); return true;
        // The second argument is how many values the enumeration accepts: 4 for sort type and
        // area, 3 for total appearance.
        case sbDimState + 15: d.SortType = readEnum<TDimSortType>(s, 4); return true;
        case sbDimState + 20: d.Area = readEnum<TDimGroup>(s, 4); return true;
        case sbDimState + 25: d.Multiplier = std::uint64_t(s.ReadInt64Value()); return true;
        case sbDimState + 30: d.TotalAppearance = readEnum<TTotalAppearance>(s, 3); return true;
        case sbDimState + 35: d.AttributeName = readString(s); return true;
        case sbDimState + 40:
            // The embedded object holds the member list followed by the text-key section, both
            // read by readSaveMembers into d.
            ReadObjectValue(s, [&](TMemoryStream &in) { readSaveMembers(in, d); });
            return true;
        default: return false;
        }
    });
}

// An empty list of states writes nothing, and the matching reader then yields an empty vector.
void WriteToStream(TMemoryStream &s, const std::vector<TStreamedDimState> &list) { writeItemList(s, list); }
void ReadFromStream(TMemoryStream &s, std::vector<TStreamedDimState> &list) { readItemList(s, list); }

// --- TOpenDimNode -------------------------------------------------------------------

void WriteToStream(TMemoryStream &s, const TOpenDimNode &n) { writeOpenNode(s, n); }
// Public entry points start the nesting count at 0.
void ReadFromStream(TMemoryStream &s, TOpenDimNode &n) { readOpenNode(s, n, 0); }
void WriteToStream(TMemoryStream &s, const std::vector<TOpenDimNode> &list) { writeOpenNodes(s, list); }
void ReadFromStream(TMemoryStream &s, std::vector<TOpenDimNode> &list) { readOpenNodes(s, list, 0); }
// --- summary settings -----------------------------------------------------------------

void WriteToStream(TMemoryStream &s, const TSubFunctionInfo &f)
{
    s.WriteTag(sbSubFunction);
    writeBoolean(s, sbSubFunction + 5, f.Visible);
    writeString(s, sbSubFunction + 10, f.FormatString);
    // Alignment is one byte, read back with an upper bound of 3 values.
    writeEnum(s, sbSubFunction + 15, f.Alignment);
    s.WriteTag(sbSubFunction + 255);
}

void ReadFromStream(TMemoryStream &s, TSubFunctionInfo &f)
{
    // Reset so that missing properties keep the defaults of a fresh setting.
    f = TSubFunctionInfo();
    readSection(s, sbSubFunction, [&](std::uint16_t tag) {
        switch (tag) {
        case sbSubFunction + 5: f.Visible = s.ReadBooleanValue(); return true;
        case sbSubFunction + 10: f.FormatString = readString(s); return true;
        case sbSubFunction + 15: f.Alignment = readEnum<TAlignment>(s, 3); return true;
        default: return false;
        }
    });
}

void WriteToStream(TMemoryStream &s, const TFunctionInfo &f)
{
    // Copied into a vector because writeItemList takes one. Every entry of Sub is written, so the
    // list is never empty while Sub has entries.
    const std::vector<TSubFunctionInfo> items(f.Sub.begin(), f.Sub.end());
    writeItemList(s, items);
}

// Items beyond the nine are passed over; missing ones keep their defaults.
void ReadFromStream(TMemoryStream &s, TFunctionInfo &f)
{
    // Read into a temporary list and only then is f reset. Example: a stored list of 5 fills
    // Sub[0] to Sub[4], and the rest keep their defaults.
    std::vector<TSubFunctionInfo> items;
    readItemList(s, items);
    f = TFunctionInfo();
    for (size_t i = 0; i < items.size() && i < f.Sub.size(); ++i)
        f.Sub[i] = items[i];
}

void WriteToStream(TMemoryStream &s, const TStreamedSumInfo &i)
{
    // Every function list is written, one TFunctionInfo item per entry of Functions.
    const std::vector<TFunctionInfo> functions(i.Functions.begin(), i.Functions.end());
    writeItemList(s, functions);
    s.WriteTag(sbSumInfo);
    writeBoolean(s, sbSumInfo + 5, i.Calculated);
    // Only one of Formula and FieldName is written, chosen by Calculated. The reader accepts
    // either and leaves the other at its default.
    if (i.Calculated)
        writeString(s, sbSumInfo + 10, i.Formula);
    else
        writeString(s, sbSumInfo + 15, i.FieldName);
    writeString(s, sbSumInfo + 20, i.DisplayName);
    s.WriteTag(sbSumInfo + 255);
}

void ReadFromStream(TMemoryStream &s, TStreamedSumInfo &i)
{
    // Reset first, then the function lists are read. Only as many as Functions holds are copied;
    // extra stored items are dropped, and missing ones stay default.
    i = TStreamedSumInfo();
    std::vector<TFunctionInfo> functions;
    readItemList(s, functions);
    for (size_t k = 0; k < functions.size() && k < i.Functions.size(); ++k)
        i.Functions[k] = functions[k];
    // The section follows the function lists, matching the writer's order.
    readSection(s, sbSumInfo, [&](std::uint16_t tag) {
        switch (tag) {
        case sbSumInfo + 5: i.Calculated = s.ReadBooleanValue(); return true;
        case sbSumInfo + 10: i.Formula = readString(s); return true;
        case sbSumInfo + 15: i.FieldName = readString(s); return true;
        case sbSumInfo + 20: i.DisplayName = readString(s); return true;
        default: return false;
        }
    });
}

void WriteToStream(TMemoryStream &s, const std::vector<TStreamedSumInfo> &list) { writeItemList(s, list); }
void ReadFromStream(TMemoryStream &s, std::vector<TStreamedSumInfo> &list) { readItemList(s, list); }

// --- pivot states -------------------------------------------------------------------------

void WriteToStream(TMemoryStream &s, const TPivotState &p)
{
    s.WriteTag(sbPivotState);
    writeTextList(s, sbPivotState + 5, p.RowNames);
    writeTextList(s, sbPivotState + 10, p.ColumnNames);
    // A flag alone does not force the property. When HasRowOpen is true but RowOpen is empty,
    // writeOpenNodes writes nothing, the property is omitted, and the reader leaves HasRowOpen
    // false.
    if (p.HasRowOpen)
        writeObjectProperty(s, sbPivotState + 15, [&](TMemoryStream &t) { writeOpenNodes(t, p.RowOpen); });
    if (p.HasColumnOpen)
        writeObjectProperty(s, sbPivotState + 20, [&](TMemoryStream &t) { writeOpenNodes(t, p.ColumnOpen); });
    // Dimension states are always offered but omitted when their list writes nothing, for example
    // when there are no states.
    writeObjectProperty(s, sbPivotState + 25, [&](TMemoryStream &t) { WriteToStream(t, p.DimStates); });
    if (p.HasSettings)
        writeObjectProperty(s, sbPivotState + 30, [&](TMemoryStream &t) { WriteToStream(t, p.Settings); });
    s.WriteTag(sbPivotState + 255);
}

void ReadFromStream(TMemoryStream &s, TPivotState &p)
{
    // A fresh state, so each Has flag turns true only when its property is actually read.
    p = TPivotState();
    readSection(s, sbPivotState, [&](std::uint16_t tag) {
        switch (tag) {
        case sbPivotState + 5: p.RowNames = readTextList(s); return true;
        case sbPivotState + 10: p.ColumnNames = readTextList(s); return true;
        case sbPivotState + 15:
            // Each open-node list starts its own nesting count at 0.
            ReadObjectValue(s, [&](TMemoryStream &in) { readOpenNodes(in, p.RowOpen, 0); });
            p.HasRowOpen = true;
            return true;
        case sbPivotState + 20:
            ReadObjectValue(s, [&](TMemoryStream &in) { readOpenNodes(in, p.ColumnOpen, 0); });
            p.HasColumnOpen = true;
            return true;
        case sbPivotState + 25:
            ReadObjectValue(s, [&](TMemoryStream &in) { ReadFromStream(in, p.DimStates); });
            return true;
        case sbPivotState + 30:
            ReadObjectValue(s, [&](TMemoryStream &in) { ReadFromStream(in, p.Settings); });
            p.HasSettings = true;
            return true;
        default: return false;
        }
    });
}

void WriteToStream(TMemoryStream &s, const TPivotStates &states)
{
    // An empty collection writes neither the list nor the names section. The reader skips the
    // names when it finds no items.
    if (states.Count() == 0)
        return;
    // Pointers avoid copying whole states. writeList is instantiated on the pointer type and
    // dereferences each pointer when writing.
    std::vector<const TPivotState *> items;
    QStringList names;
    for (int i = 0; i < states.Count(); ++i) {
        items.push_back(states.Items(i));
        names << states.Name(i);
    }
    writeList(s, items, [](TMemoryStream &t, const TPivotState *p) { WriteToStream(t, *p); });
    // Names follow the list in their own section, in the same order as the states.
    s.WriteTag(sbPivotStateNames);
    writeTextList(s, sbPivotStateNames + 5, names);
    s.WriteTag(sbPivotStateNames + 255);
}

void ReadFromStream(TMemoryStream &s, TPivotStates &states)
{
    // States and names are gathered into locals. The collection is only cleared and refilled after
    // every check has passed, so a raise above leaves it as it was.
    std::vector<TPivotState> items;
    readItemList(s, items);
    QStringList names;
    // Names are read only when states were read, mirroring the writer, which writes neither for an
    // empty collection.
    if (!items.empty()) {
        readSection(s, sbPivotStateNames, [&](std::uint16_t tag) {
            if (tag != sbPivotStateNames + 5)
                return false;
            names = readTextList(s);
            return true;
        });
        // Every state has its name: a list that does not match is damage.
        if (names.size() != qsizetype(items.size()))
            raiseValueError();
    }
    // Add(name) gives a pointer to the new state, and the read state is moved into it. Example:
    // states X and Y with names "A" and "B" become Add("A") = X and Add("B") = Y.
    states.Clear();
    for (size_t i = 0; i < items.size(); ++i)
        *states.Add(names.at(qsizetype(i))) = std::move(items[i]);
}

// --- dimension map items ----------------------------------------------------------------------

void WriteToStream(TMemoryStream &s, const TDimensionOrSummary &d)
{
    s.WriteTag(sbDimensionOrSummary);
    // MapIndex is written as a 64-bit integer and narrowed on read by readInt32.
    writeInteger(s, sbDimensionOrSummary + 5, d.MapIndex);
    writeString(s, sbDimensionOrSummary + 10, d.FieldName);
    writeString(s, sbDimensionOrSummary + 15, d.DisplayName);
    writeBoolean(s, sbDimensionOrSummary + 20, d.Composite);
    writeString(s, sbDimensionOrSummary + 25, d.ComposedFields);
    s.WriteTag(sbDimensionOrSummary + 255);
}

void ReadFromStream(TMemoryStream &s, TDimensionOrSummary &d)
{
    // Locals with defaults (mapIndex -1, empty strings, not composite) are assigned at the end.
    // Properties missing from the input therefore take these defaults rather than d's previous
    // values, and members of d outside this section are untouched.
    int mapIndex = -1;
    QString field, display, composed;
    bool composite = false;
    readSection(s, sbDimensionOrSummary, [&](std::uint16_t tag) {
        switch (tag) {
        case sbDimensionOrSummary + 5: mapIndex = readInt32(s); return true;
        case sbDimensionOrSummary + 10: field = readString(s); return true;
        case sbDimensionOrSummary + 15: display = readString(s); return true;
        case sbDimensionOrSummary + 20: composite = s.ReadBooleanValue(); return true;
        case sbDimensionOrSummary + 25: composed = readString(s); return true;
        default: return false;
        }
    });
    d.MapIndex = mapIndex;
    d.FieldName = field;
    d.DisplayName = display;
    d.Composite = composite;
    d.ComposedFields = composed;
}

void WriteToStream(TMemoryStream &s, const TDimCollectionItem &c)
{
    s.WriteTag(sbDimComponent);
    writeString(s, sbDimComponent + 5, c.FieldName);
    writeString(s, sbDimComponent + 10, c.FormatString);
    s.WriteTag(sbDimComponent + 255);
}

void ReadFromStream(TMemoryStream &s, TDimCollectionItem &c)
{
    // As with the dimension-or-summary reader, the fields are assigned only after the whole
    // section has been read, and missing ones become empty strings.
    QString field, format;
    readSection(s, sbDimComponent, [&](std::uint16_t tag) {
        switch (tag) {
        case sbDimComponent + 5: field = readString(s); return true;
        case sbDimComponent + 10: format = readString(s); return true;
        default: return false;
        }
    });
    c.FieldName = field;
    c.FormatString = format;
}

// --- fact table ------------------------------------------------------------------------------------

namespace {
// Bounds the dimension and summary counts a reader accepts, so one record is at most 65535*4 +
// 65535*8 = 786420 bytes.
constexpr int MaxStreamedColumns = 65535;   // dimensions or summaries of one fact table
}

void WriteToStream(TMemoryStream &s, const TFactTable &t)
{
    // Each record holds nd 32-bit member positions followed by ns 64-bit values. With nd=3 and
    // ns=2, itemSize is 12+16 = 28 bytes.
    const int nd = t.DimensionCount(), ns = t.SummaryCount();
    const int itemSize = nd * 4 + ns * 8;
    const qint64 count = t.Count();
    if (count > 0) {
        // The whole block must fit in a 32-bit size. With itemSize 28 at most 2147483647/28 =
        // 76695844 records are accepted. A table with records but no columns gives itemSize 0 and
        // raises too.
        if (itemSize <= 0 || count > 2147483647 / itemSize)
            raiseValueError();
        // The block is built row by row: each record's members and then its values, with p
        // advancing 4 or 8 bytes per field.
        QByteArray block(qsizetype(count * itemSize), Qt::Uninitialized);
        char *p = block.data();
        for (qint64 r = 0; r < count; ++r) {
            for (int d = 0; d < nd; ++d, p += 4)
                qToLittleEndian(t.Member(r, d), p);
            for (int v = 0; v < ns; ++v, p += 8)
                qToLittleEndian(t.Value(r, v), p);
        }
        s.WriteTag(sbArray);
        s.WriteTag(sbArray + 5);
        s.WriteIntegerValue(itemSize);
        s.WriteTag(sbArray + 10);
        // The +10 byte is written here, but the fact-table reader does not handle it, so its
        // default branch skips it.
        s.WriteByteValue(dupAccept);
        s.WriteTag(sbArray + 20);
        s.WriteIntegerValue(std::int32_t(count));
        s.WriteTag(sbArray + 25);
        s.WriteBinaryValue(block.constData(), std::uint32_t(block.size()));
        s.WriteTag(sbArray + 255);
    }
    // The counts section is written even with no records, so a reader always learns nd and ns.
    s.WriteTag(sbFactTable);
    writeInteger(s, sbFactTable + 5, nd);
    writeInteger(s, sbFactTable + 10, ns);
    s.WriteTag(sbFactTable + 255);
}

void ReadFromStream(TMemoryStream &s, TFactTable &t)
{
    // itemSize starts at -1 so that an array with records but no +5 property fails the layout
    // check.
    int itemSize = -1, count = 0;
    QByteArray block;
    // A tag takes two bytes, so fewer remaining bytes cannot start a record array.
    if (s.Remaining() >= 2) {
        const qint64 at = s.Position();
        const std::uint16_t first = s.ReadTagAny();
        s.Seek(at);
        if (first == sbArray) {
            readSection(s, sbArray, [&](std::uint16_t tag) {
                switch (tag) {
                case sbArray + 5: itemSize = s.ReadIntegerValue(); return true;
                case sbArray + 20:
                    count = s.ReadIntegerValue();
                    // Each record takes at least one byte of the remaining input, so a larger
                    // count cannot be real.
                    if (count < 0 || count > s.Remaining())
                        raiseValueError();
                    return true;
                case sbArray + 25: block = s.ReadBinaryValue(); return true;
                default: return false;
                }
            });
        }
    }
    // nd and ns start at -1 so that a missing counts section or property raises in the check that
    // follows.
    int nd = -1, ns = -1;
    readSection(s, sbFactTable, [&](std::uint16_t tag) {
        if (tag == sbFactTable + 5) {
            nd = readInt32(s);
            return true;
        }
        if (tag == sbFactTable + 10) {
            ns = readInt32(s);
            return true;
        }
        return false;
    });
    // The record layout must be the one the counts give, and the block must
    // hold exactly the records.
    if (nd < 0 || ns < 0 || nd > MaxStreamedColumns || ns > MaxStreamedColumns)
        raiseValueError();
    // Computed in 64 bits, so the products cannot overflow, and it is bounded by the column limit
    // checked just before.
    const qint64 size = qint64(nd) * 4 + qint64(ns) * 8;
    // Example: nd=3, ns=2 and count=10 need itemSize 28 and a block of exactly 280 bytes.
    if (count > 0 && (itemSize != size || qint64(block.size()) != qint64(count) * size))
        raiseValueError();
    // A table without records must not carry leftover record bytes.
    if (count == 0 && !block.isEmpty())
        raiseValueError();
    // Decoded into a fresh table, and every check has already run before t is touched. The columns
    // are stored per field, m_members[d][r], so row-major bytes are transposed into column
    // vectors.
    TFactTable read(nd, ns);
    read.resizeRecords(count);
    const char *p = block.constData();
    for (qint64 r = 0; r < count; ++r) {
        for (int d = 0; d < nd; ++d, p += 4)
            read.m_members[size_t(d)][size_t(r)] = qFromLittleEndian<std::int32_t>(p);
        for (int v = 0; v < ns; ++v, p += 8)
            read.m_values[size_t(v)][size_t(r)] = qFromLittleEndian<double>(p);
    }
    read.m_count = count;
    // Only the member columns, value columns and count move into t. Its other state stays as it
    // was.
    t.m_members = std::move(read.m_members);
    t.m_values = std::move(read.m_values);
    t.m_count = count;
}

// --- dimension ---------------------------------------------------------------------------------------

namespace {

void writeIntegers(TMemoryStream &s, std::uint16_t tag, const std::vector<int> &v)
{
    // Integer lists are streamed as a TIntegerArray object value.
    TIntegerArray a;
    for (int x : v)
        a.Add(x);
    WriteObjectValue(s, tag, &a);
}

std::vector<int> readIntegers(TMemoryStream &s)
{
    TIntegerArray a;
    ReadObjectValue(s, a);
    // Copies the array's Count items in order.
    return std::vector<int>(a.data(), a.data() + a.Count());
}

// Every value of `v` must be a member position (or -1 where `rootAllowed`).
void checkPositions(const std::vector<int> &v, int count, bool rootAllowed)
{
    // Example with count 5 and rootAllowed: positions -1 to 4 pass, while 5 or -2 raise. Without
    // rootAllowed, -1 raises too.
    for (int p : v)
        if (p >= count || p < (rootAllowed ? -1 : 0))
            raiseValueError();
}

void checkLength(size_t length, int count)
{
    // An empty list counts as absent and passes; any other length must equal the member count.
    // With count 5, lengths 0 and 5 pass and 3 raises.
    if (length != 0 && length != size_t(count))
        raiseValueError();
}

} // namespace

void WriteToStream(TMemoryStream &s, const TDimension &d)
{
    // The base section comes first, then section 1024. The reader reads them in the same order.
    WriteToStream(s, static_cast<const TDimensionOrSummary &>(d));
    s.WriteTag(sbDimension);
    writeObjectProperty(s, sbDimension + 5, [&](TMemoryStream &t) {
        // No attributes means the body writes nothing, so the whole +5 property is omitted.
        if (d.m_attributes.empty())
            return;
        QStringList names;
        std::vector<QStringList> values;
        for (const auto &a : d.m_attributes) {
            names << a.name;
            // One value list per attribute, parallel to names. The reader pairs them back up by
            // index.
            values.emplace_back(QStringList(a.values.begin(), a.values.end()));
        }
        t.WriteTag(sbAttributeList);
        writeTextList(t, sbAttributeList + 5, names);
        writeObjectProperty(t, sbAttributeList + 10, [&](TMemoryStream &u) {
            // The values are nested as an object holding an object list. Each item is a
            // TStringArray written directly, not wrapped as an object value.
            writeList(u, values, [](TMemoryStream &w, const QStringList &list) {
                TStringArray a;
                for (const QString &x : list)
                    a.Add(x);
                a.WriteToStream(w);
            });
        });
        t.WriteTag(sbAttributeList + 255);
    });
    writeIntegers(s, sbDimension + 10, d.m_parents);
    writeTextList(s, sbDimension + 15, QStringList(d.m_textKeys.begin(), d.m_textKeys.end()));
    // Integer keys are written only for dimensions that are not text-keyed. For text-keyed
    // dimensions the reader rebuilds them from positions.
    if (!d.m_textKeyFlag) {
        TInt64Array keys;
        for (qint64 k : d.m_intKeys)
            keys.Add(k);
        WriteObjectValue(s, sbDimension + 20, &keys);
    }
    writeBoolean(s, sbDimension + 25, d.m_textKeyFlag);
    writeBoolean(s, sbDimension + 30, d.m_hierarchical);
    writeEnum(s, sbDimension + 35, d.m_area);
    writeBoolean(s, sbDimension + 40, d.m_hasLookup);
    writeIntegers(s, sbDimension + 45, d.m_used);
    writeEnum(s, sbDimension + 50, d.m_totalAppearance);
    writeObjectProperty(s, sbDimension + 55, [&](TMemoryStream &t) {
        // Omitted when there are no composed fields, because an empty list writes nothing.
        writeItemList(t, d.m_components);
    });
    writeString(s, sbDimension + 65, d.m_defaultAttribute);
    writeIntegers(s, sbDimension + 70, d.m_sequence);
    writeEnum(s, sbDimension + 75, d.m_sortType);
    writeBoolean(s, sbDimension + 80, d.m_transformation);
    writeInteger(s, sbDimension + 85, d.m_rangeCount);
    writeEnum(s, sbDimension + 90, d.m_transformMethod);
    s.WriteTag(sbDimension + 255);
}

void ReadFromStream(TMemoryStream &s, TDimension &d)
{
    // Everything is read into a local dimension, and d is assigned only after all checks have
    // passed, so a refusal leaves d unchanged.
    TDimension r;
    ReadFromStream(s, static_cast<TDimensionOrSummary &>(r));
    // Text keys are collected as a QStringList and converted to the member's vector after the
    // section is read.
    QStringList textKeys;
    readSection(s, sbDimension, [&](std::uint16_t tag) {
        switch (tag) {
        case sbDimension + 5:
            ReadObjectValue(s, [&](TMemoryStream &in) {
                QStringList names;
                std::vector<QStringList> values;
                readSection(in, sbAttributeList, [&](std::uint16_t t) {
                    if (t == sbAttributeList + 5) {
                        names = readTextList(in);
                        return true;
                    }
                    if (t == sbAttributeList + 10) {
                        ReadObjectValue(in, [&](TMemoryStream &v) {
                            readList(v, values, [](TMemoryStream &w, QStringList &list) {
                                list.clear();
                                // Peeks at the raw 16-bit little-endian tag at the current
                                // position without moving the position. An array is read only when
                                // an sbArray opens here; otherwise this item stays an empty list.
                                if (w.Remaining() >= 2 && qFromLittleEndian<std::uint16_t>(
                                        w.data().constData() + w.Position()) == sbArray) {
                                    TStringArray a;
                                    a.ReadFromStream(w);
                                    for (int i = 0; i < a.Count(); ++i)
                                        list << a.GetItem(i);
                                }
                            });
                        });
                        return true;
                    }
                    return false;
                });
                // Each attribute name needs its own value list. Two names with one value list
                // raise.
                if (size_t(names.size()) != values.size())
                    raiseValueError();
                r.m_attributes.clear();
                for (qsizetype i = 0; i < names.size(); ++i)
                    r.m_attributes.push_back({names[i], std::vector<QString>(values[size_t(i)].begin(),
                                                                             values[size_t(i)].end())});
                // Attributes are sorted by name with TStringArray::CompareValues, so the order
                // they had in the stream does not carry over.
                std::sort(r.m_attributes.begin(), r.m_attributes.end(),
                          [](const auto &a, const auto &b) { return TStringArray::CompareValues(a.name, b.name) < 0; });
            });
            return true;
        case sbDimension + 10: r.m_parents = readIntegers(s); return true;
        case sbDimension + 15: textKeys = readTextList(s); return true;
        case sbDimension + 20: {
            TInt64Array keys;
            ReadObjectValue(s, keys);
            // Copies the stored 64-bit keys in order. A text-keyed dimension overwrites them
            // further down.
            r.m_intKeys.assign(keys.data(), keys.data() + keys.Count());
            return true;
        }
        case sbDimension + 25: r.m_textKeyFlag = s.ReadBooleanValue(); return true;
        case sbDimension + 30: r.m_hierarchical = s.ReadBooleanValue(); return true;
        case sbDimension + 35: r.m_area = readEnum<TDimGroup>(s, 4); return true;
        case sbDimension + 40: r.m_hasLookup = s.ReadBooleanValue(); return true;
        case sbDimension + 45: r.m_used = readIntegers(s); return true;
        case sbDimension + 50: r.m_totalAppearance = readEnum<TTotalAppearance>(s, 3); return true;
        case sbDimension + 55:
            ReadObjectValue(s, [&](TMemoryStream &in) {
                readItemList(in, r.m_components);
            });
            return true;
        case sbDimension + 65: r.m_defaultAttribute = readString(s); return true;
        case sbDimension + 70: r.m_sequence = readIntegers(s); return true;
        case sbDimension + 75: r.m_sortType = readEnum<TDimSortType>(s, 4); return true;
        case sbDimension + 80: r.m_transformation = s.ReadBooleanValue(); return true;
        case sbDimension + 85: r.m_rangeCount = readInt32(s); return true;
        // The transform method accepts only 2 values.
        case sbDimension + 90: r.m_transformMethod = readEnum<TTransformMethod>(s, 2); return true;
        default: return false;
        }
    });
    // The text keys become the dimension's own vector before the length checks below.
    r.m_textKeys.assign(textKeys.begin(), textKeys.end());
    // The member count is taken only after every property has been read, and all the parallel
    // lists are measured against it.
    const int n = r.MemberCount();
    // Lists parallel to the members must have their length; positions must exist.
    checkLength(r.m_parents.size(), n);
    // Text keys and integer keys must each be empty or have one entry per member.
    checkLength(r.m_textKeys.size(), n);
    checkLength(r.m_intKeys.size(), n);
    for (const auto &a : r.m_attributes)
        checkLength(a.values.size(), n);
    // Parents may be -1 for a root, used positions may not. With 4 members, parents {-1,0,0,1}
    // pass and used {4} raises.
    checkPositions(r.m_parents, n, true);
    checkPositions(r.m_used, n, false);
    if (r.m_rangeCount < 0)
        raiseValueError();
    if (r.m_textKeyFlag) {
        // Text members are keyed by their positions.
        r.m_intKeys.resize(r.m_textKeys.size());
        // Example: 3 text keys give integer keys {0,1,2}, and any stored integer keys are
        // discarded.
        std::iota(r.m_intKeys.begin(), r.m_intKeys.end(), qint64(0));
    }
    // The first matching flag in this order wins. For example, a composite dimension that also has
    // a lookup gets Lookup, and one with a transformation gets Ranges whatever else is set.
    r.m_kind = r.m_transformation ? TMemberKeyKind::Ranges
        : r.m_hasLookup           ? TMemberKeyKind::Lookup
        : r.Composite             ? TMemberKeyKind::Composite
        : r.m_textKeyFlag         ? TMemberKeyKind::Text
                                  : TMemberKeyKind::Integer;
    // The only write to d, reached only after every check has passed.
    d = r;
}

} // namespace ombrix::cube
