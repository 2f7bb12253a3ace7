// Stream sections of the engine objects: pivot states with everything they
// hold, saved dimension states, open label nodes, dimension-map items.
#include "cube/xhconsts.h"
#include "cube/xhstreamed.h"
#include "tests/cube/cubetest.h"

#include <QtEndian>
#include <QtTest>
#include <functional>

using namespace ombrix::cube;
using namespace ombrix::cube::test;

namespace {

bool same(const TSaveMember &a, const TSaveMember &b)
{
    // Field-by-field equality drives every round trip. A streamed field left out of this list
    // would be lost unnoticed.
    return a.Key == b.Key && a.TextKey == b.TextKey && a.Group == b.Group && a.Caption == b.Caption
        && a.GroupIndex == b.GroupIndex && a.Hidden == b.Hidden && a.InGroup == b.InGroup
        && a.Further == b.Further;
}

bool same(const TStreamedDimState &a, const TStreamedDimState &b)
{
    // The member counts are compared first, so the loop below indexes both vectors within range.
    if (a.Multiplier != b.Multiplier || a.AttributeName != b.AttributeName || a.FieldName != b.FieldName
        || a.DisplayName != b.DisplayName || a.Area != b.Area || a.SortType != b.SortType
        || a.TotalAppearance != b.TotalAppearance || a.TextKeys != b.TextKeys
        || a.Members.size() != b.Members.size())
        return false;
    for (size_t i = 0; i < a.Members.size(); ++i)
        if (!same(a.Members[i], b.Members[i]))
            return false;
    return true;
}

// The comparison recurses into Children, and order counts, so a reordered tree compares unequal.
bool same(const std::vector<TOpenDimNode> &a, const std::vector<TOpenDimNode> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Member != b[i].Member || a[i].Offset != b[i].Offset || a[i].Dim != b[i].Dim
            || a[i].MemberLevels != b[i].MemberLevels || !same(a[i].Children, b[i].Children))
            return false;
    return true;
}

bool same(const TStreamedSumInfo &a, const TStreamedSumInfo &b)
{
    return a.Functions == b.Functions && a.Calculated == b.Calculated && a.Formula == b.Formula
        && a.FieldName == b.FieldName && a.DisplayName == b.DisplayName;
}

bool same(const TPivotState &a, const TPivotState &b)
{
    // RowOpen and ColumnOpen are compared even when their Has flags are false. Both are then empty
    // and compare equal.
    if (a.RowNames != b.RowNames || a.ColumnNames != b.ColumnNames || a.HasRowOpen != b.HasRowOpen
        || a.HasColumnOpen != b.HasColumnOpen || !same(a.RowOpen, b.RowOpen)
        || !same(a.ColumnOpen, b.ColumnOpen) || a.HasSettings != b.HasSettings
        || a.DimStates.size() != b.DimStates.size() || a.Settings.size() != b.Settings.size())
        return false;
    for (size_t i = 0; i < a.DimStates.size(); ++i)
        if (!same(a.DimStates[i], b.DimStates[i]))
            return false;
    for (size_t i = 0; i < a.Settings.size(); ++i)
        if (!same(a.Settings[i], b.Settings[i]))
            return false;
    return true;
}

TStreamedDimState dimState(const QString &field, bool textKeys)
{
    TStreamedDimState d;
    // The value exceeds 32 bits, so the multiplier must be stored in full width.
    d.Multiplier = 0x1234567890ull;   // beyond 32 bits
    d.AttributeName = QStringLiteral("Atributo padrão");
    d.FieldName = field;
    d.DisplayName = field + QStringLiteral(" (região)");
    d.Area = dgCol;
    d.SortType = dsNameDesc;
    d.TotalAppearance = taFirst;
    d.TextKeys = textKeys;
    TSaveMember g;
    g.Group = true;
    g.Caption = QStringLiteral("Grupo Ñandu");
    g.GroupIndex = 1;
    d.Members.push_back(g);
    TSaveMember m;
    m.InGroup = true;
    m.GroupIndex = 1;
    // A text-key member keeps Key at 0 and carries its text. An integer-key member gets a negative
    // key whose size exceeds 16 bits.
    m.Key = textKeys ? 0 : -70000;
    m.TextKey = textKeys ? QStringLiteral("São Paulo") : QString();
    d.Members.push_back(m);
    TSaveMember h;
    h.Hidden = true;
    // The key exceeds the 32-bit range. The 300-character text is longer than a one-byte length
    // can hold.
    h.Key = 5000000000ll;
    h.TextKey = QString(300, QLatin1Char('x'));   // a long text value
    d.Members.push_back(h);
    return d;
}

TStreamedSumInfo sumInfo(bool calculated)
{
    TStreamedSumInfo i;
    i.Calculated = calculated;
    i.DisplayName = calculated ? QStringLiteral("Margem") : QStringLiteral("Valor líquido");
    if (calculated)
        i.Formula = QStringLiteral("[Valor] - [Custo]");
    else
        i.FieldName = QStringLiteral("VALOR");
    // Slots far into both arrays (15 and 8) are set with different visibility, format and
    // alignment, so each slot must be written at its own position.
    i.Functions[0].Sub[0].Visible = true;
    i.Functions[3].Sub[4] = {true, QStringLiteral("0.00%"), taCenter};
    i.Functions[15].Sub[8] = {false, QString(), taLeftJustify};
    return i;
}

// Variant 0 fills every optional part. Other variants leave the column open list and the settings
// out, so the false Has flags are streamed as well.
TPivotState pivotState(int variant)
{
    TPivotState p;
    p.RowNames = {QStringLiteral("REGIAO"), QStringLiteral("CIDADE")};
    p.ColumnNames = {QStringLiteral("ANO")};
    p.HasRowOpen = true;
    TOpenDimNode child;
    child.Member = 2;
    child.Offset = 2;
    child.Dim = 1;
    TOpenDimNode top;
    top.Member = 0;
    top.Offset = 1;
    top.Dim = 0;
    top.MemberLevels = true;
    // The top node holds two children, which gives the row tree a second level.
    top.Children = {child, child};
    p.RowOpen = {top, child};
    p.HasColumnOpen = variant == 0;
    if (p.HasColumnOpen)
        p.ColumnOpen = {child};
    p.DimStates = {dimState(QStringLiteral("REGIAO"), true), dimState(QStringLiteral("ANO"), false)};
    p.HasSettings = variant == 0;
    if (p.HasSettings)
        p.Settings = {sumInfo(false), sumInfo(true)};
    return p;
}

void fillStates(TPivotStates &states)
{
    *states.Add(QStringLiteral("Visão geral")) = pivotState(0);
    *states.Add(QStringLiteral("Só linhas")) = pivotState(1);
    // The third entry stays as Add created it, so an empty state is streamed alongside the two
    // full ones.
    states.Add(QStringLiteral("Vazia"));
}

bool sameStates(const TPivotStates &a, const TPivotStates &b)
{
    if (a.Count() != b.Count())
        return false;
    // Names and states are compared position by position, so the order of the list must survive.
    for (int i = 0; i < a.Count(); ++i)
        if (a.Name(i) != b.Name(i) || !same(*a.Items(i), *b.Items(i)))
            return false;
    return true;
}

// One streamable object of each kind: its bytes, and a reader that tells
// whether what it read equals the original.
struct Case {
    QByteArray bytes;
    // The size StreamSize predicts, which roundTrip requires to equal the length of bytes.
    int size = 0;
    std::function<bool(TMemoryStream &)> readBack;
};

template <class T, class Eq>
Case makeCase(const T &original, Eq eq)
{
    Case c;
    c.bytes = StreamBytes(original);
    c.size = StreamSize(original);
    // The original is captured by copy, so the reader outlives the value it was built from. The
    // copy starts value-initialized, so every compared field must come from the stream.
    c.readBack = [original, eq](TMemoryStream &s) {
        T copy{};
        ReadFromStream(s, copy);
        return eq(original, copy);
    };
    return c;
}

// A cube of two dimensions (text, integer) and two summaries over four rows.
struct Built {
    MemoryRowSource src;
    TPivotCube cube;
};

// The cube is returned through a shared_ptr so the reader lambdas below can keep it, and their
// references into it, alive after caseNamed returns.
std::shared_ptr<Built> builtCube()
{
    auto b = std::make_shared<Built>();
    b->src.addColumn("A", ftString);
    b->src.addColumn("B", ftInteger);
    b->src.addColumn("V", ftFloat);
    b->src.addColumn("W", ftFloat);
    b->src.appendRow({"x", 1, 1.5, -2.0});
    // The rows include a key above 16 bits, a huge value, a null and a negative key. Rows 0 and 2
    // repeat ("x", 1), so each dimension has fewer members than rows.
    b->src.appendRow({"y", 70000, 1e300, 0.1});
    b->src.appendRow({"x", 1, QVariant(), 3.0});
    b->src.appendRow({"z", -5, 4.0, 5.0});
    bindQuietly(b->cube, b->src);
    b->cube.SetFieldAsDimension("A", dgRow);
    b->cube.SetFieldAsDimension("B", dgCol);
    b->cube.SetFieldAsSummary("V");
    b->cube.SetFieldAsSummary("W");
    b->cube.SetActive(true);
    return b;
}

Case caseNamed(const QString &name)
{
    if (name == QLatin1String("saved member"))
        return makeCase(dimState(QStringLiteral("X"), true).Members[1],
                        [](const TSaveMember &a, const TSaveMember &b) { return same(a, b); });
    if (name == QLatin1String("dimension state"))
        return makeCase(dimState(QStringLiteral("X"), false),
                        [](const TStreamedDimState &a, const TStreamedDimState &b) { return same(a, b); });
    if (name == QLatin1String("open nodes"))
        return makeCase(pivotState(0).RowOpen, [](const std::vector<TOpenDimNode> &a,
                                                  const std::vector<TOpenDimNode> &b) { return same(a, b); });
    if (name == QLatin1String("summary item"))
        return makeCase(sumInfo(true),
                        [](const TStreamedSumInfo &a, const TStreamedSumInfo &b) { return same(a, b); });
    if (name == QLatin1String("pivot state"))
        return makeCase(pivotState(0), [](const TPivotState &a, const TPivotState &b) { return same(a, b); });
    if (name == QLatin1String("dimension")) {
        TDimension d;
        d.MapIndex = 7;
        d.FieldName = QStringLiteral("CLIENTE");
        d.DisplayName = QStringLiteral("Cliente (razão)");
        d.Composite = true;
        d.ComposedFields = QStringLiteral("UF;CIDADE");
        // The cast makes both the writer and the reader work on the TDimensionOrSummary part only.
        // The comparison checks just the fields of that part.
        return makeCase(static_cast<const TDimensionOrSummary &>(d), [](const TDimensionOrSummary &a,
                                                                        const TDimensionOrSummary &b) {
            return a.MapIndex == b.MapIndex && a.FieldName == b.FieldName && a.DisplayName == b.DisplayName
                && a.Composite == b.Composite && a.ComposedFields == b.ComposedFields;
        });
    }
    if (name == QLatin1String("dimension component")) {
        TDimCollectionItem c;
        c.FieldName = QStringLiteral("UF");
        c.FormatString = QStringLiteral("dd/mm/yyyy");
        return makeCase(c, [](const TDimCollectionItem &a, const TDimCollectionItem &b) {
            return a.FieldName == b.FieldName && a.FormatString == b.FormatString;
        });
    }
    // "text dimension" picks dimension 0 (column A, text keys). "integer dimension" picks
    // dimension 1 (column B, integer keys).
    if (name.endsWith(QLatin1String("dimension")) && name != QLatin1String("dimension")) {
        auto b = builtCube();
        const TDimension &d = *b->cube.Dimensions(name.startsWith(QLatin1String("text")) ? 0 : 1);
        Case c;
        c.bytes = StreamBytes(d);
        c.size = StreamSize(d);
        // b is captured so that the cube d points into stays alive for as long as the reader
        // exists.
        c.readBack = [b, &d](TMemoryStream &s) {
            TDimension copy;
            ReadFromStream(s, copy);
            if (copy.MapIndex != d.MapIndex || copy.FieldName != d.FieldName || copy.MemberCount() != d.MemberCount()
                || copy.HasTextKeys() != d.HasTextKeys() || copy.KeyKind() != d.KeyKind() || copy.Area() != d.Area()
                || copy.SortType() != d.SortType() || copy.TotalAppearance() != d.TotalAppearance()
                || copy.DefaultAttribute() != d.DefaultAttribute() || copy.AttributeNames() != d.AttributeNames()
                || captions(&copy) != captions(&d))
                return false;
            for (int p = 0; p < d.MemberCount(); ++p)
                if (copy.IntegerKey(p) != d.IntegerKey(p) || copy.TextKey(p) != d.TextKey(p)
                    || copy.Sequence(p) != d.Sequence(p) || copy.Parent(p) != d.Parent(p))
                    return false;
            return true;
        };
        return c;
    }
    if (name == QLatin1String("fact table")) {
        auto b = builtCube();
        Case c;
        c.bytes = StreamBytes(*b->cube.FactTable());
        c.size = StreamSize(*b->cube.FactTable());
        c.readBack = [b](TMemoryStream &s) {
            const TFactTable &f = *b->cube.FactTable();
            // The table starts at zero by zero. Its sizes must come from the stream, which the
            // check on two dimensions and two summaries confirms.
            TFactTable copy(0, 0);
            ReadFromStream(s, copy);
            if (copy.Count() != f.Count() || copy.DimensionCount() != 2 || copy.SummaryCount() != 2)
                return false;
            for (qint64 r = 0; r < f.Count(); ++r)
                for (int k = 0; k < 2; ++k)
                    if (copy.Member(r, k) != f.Member(r, k) || copy.Value(r, k) != f.Value(r, k))
                        return false;
            return true;
        };
        return c;
    }
    // the named states
    Case c;
    TPivotStates states;
    fillStates(states);
    c.bytes = StreamBytes(states);
    c.size = StreamSize(states);
    // The expected list is rebuilt with fillStates, which yields the same contents on every call.
    c.readBack = [](TMemoryStream &s) {
        TPivotStates original, copy;
        fillStates(original);
        ReadFromStream(s, copy);
        return sameStates(original, copy);
    };
    return c;
}

QByteArray tag(std::uint16_t t)
{
    // Tags are written as two little-endian bytes.
    const auto le = qToLittleEndian(t);
    return QByteArray(reinterpret_cast<const char *>(&le), 2);
}

QByteArray stringValue(const QByteArray &text)
{
    // The value is a type byte, a one-byte length and then the text, so only short texts fit.
    return QByteArray(1, char(15)) + char(text.size()) + text;
}

// An unknown property of each kind a newer writer might add: a text and an object.
QByteArray unknownProperties(std::uint16_t block)
{
    // The object body is a complete nested section with one property. A reader can only pass over
    // it by its length.
    QByteArray body = tag(0x0100) + tag(0x0114) + QByteArray("\x04\x00", 2) + tag(0x01FF);
    QByteArray object = QByteArray(1, char(19));
    const auto len = qToLittleEndian(std::uint32_t(body.size()));
    object += QByteArray(reinterpret_cast<const char *>(&len), 4) + body;
    // The tags are block+250 and block+245. Like the tags of the sections shown here, they lie
    // between a block's opening tag and its closing tag at block+255, as with 2048 and 2303.
    return tag(std::uint16_t(block + 250)) + stringValue("novo") + tag(std::uint16_t(block + 245)) + object;
}

} // namespace

class TstStreamSections : public QObject {
    Q_OBJECT
private slots:
    void openNodeBytes();
    void roundTrip_data();
    void roundTrip();
    void unknownSectionsAreSkipped_data() { roundTrip_data(); }
    void unknownSectionsAreSkipped();
    void truncatedStreamIsRefused_data() { roundTrip_data(); }
    void truncatedStreamIsRefused();
    void refusedStatesKeepTheList();
    void damagedInputIsRefused_data();
    void damagedInputIsRefused();
};

// The exact layout of one open node: section 2048 with its properties.
void TstStreamSections::openNodeBytes()
{
    TOpenDimNode n;
    n.Member = 3;
    n.Offset = 2;
    n.Dim = 1;
    n.MemberLevels = true;
    // The size is compared too, so StreamSize must agree byte for byte with the writer.
    const QByteArray expected = QByteArray::fromHex("0008" "0a080403" "0f080402" "14080401" "190809" "ff08");
    QCOMPARE(StreamBytes(n).toHex(), expected.toHex());
    QCOMPARE(StreamSize(n), expected.size());

    // A child list goes under 2053 as an object value holding the list sections.
    n.Children = {TOpenDimNode()};
    const QByteArray bytes = StreamBytes(n);
    // The offsets add up as a two-byte opening tag, then the child tag and type byte, then a
    // four-byte length, so the nested list opens at offset 2+2+1+4 = 9.
    QCOMPARE(bytes.mid(2, 3).toHex(), QByteArray("050813"));
    QCOMPARE(bytes.mid(9, 2).toHex(), QByteArray("0001"));
}

void TstStreamSections::roundTrip_data()
{
    QTest::addColumn<QString>("kind");
    // This one list also feeds the skipping and truncation tests, through their _data slots.
    for (const char *k : {"saved member", "dimension state", "open nodes", "summary item", "pivot state",
                          "named states", "dimension", "dimension component", "fact table", "text dimension", "integer dimension"})
        QTest::newRow(k) << QString::fromLatin1(k);
}

void TstStreamSections::roundTrip()
{
    QFETCH(QString, kind);
    const Case c = caseNamed(kind);
    QVERIFY(!c.bytes.isEmpty());
    QCOMPARE(c.size, c.bytes.size());
    TMemoryStream s(c.bytes);
    QVERIFY(c.readBack(s));
    // The reader must consume exactly the bytes written. Stopping early or reading past the end
    // both fail here.
    QCOMPARE(s.Position(), s.Size());
}

// Properties a reader does not know, right after the opening tag and right
// before the closing tag of the outermost section, are passed over.
void TstStreamSections::unknownSectionsAreSkipped()
{
    QFETCH(QString, kind);
    const Case c = caseNamed(kind);
    // A section's opening tag is its first two bytes, and its closing tag is its last two.
    const std::uint16_t open = qFromLittleEndian<std::uint16_t>(c.bytes.constData());
    const std::uint16_t close = qFromLittleEndian<std::uint16_t>(c.bytes.constData() + c.bytes.size() - 2);
    QByteArray bytes = c.bytes;
    // close - 255 recovers the opening tag of the outermost section, so both insertions use tags
    // from that section's own range.
    bytes.insert(bytes.size() - 2, unknownProperties(std::uint16_t(close - 255)));
    bytes.insert(2, unknownProperties(open));
    TMemoryStream s(bytes);
    QVERIFY(c.readBack(s));
    QCOMPARE(s.Position(), s.Size());
}

void TstStreamSections::truncatedStreamIsRefused()
{
    QFETCH(QString, kind);
    const Case c = caseNamed(kind);
    // Every prefix from one byte up to one short of the whole must throw. A read that returns,
    // even returning false, fails the test.
    for (int n = 1; n < c.bytes.size(); ++n) {
        TMemoryStream s(c.bytes.left(n));
        try {
            c.readBack(s);
            QFAIL(qPrintable(QStringLiteral("a stream cut at %1 of %2 bytes was read").arg(n).arg(c.bytes.size())));
        } catch (const EStreamError &) {
        } catch (const EArrayError &) {
        }
    }
}

void TstStreamSections::refusedStatesKeepTheList()
{
    TPivotStates source, target;
    fillStates(source);
    *target.Add(QStringLiteral("Antiga")) = pivotState(1);
    const QByteArray bytes = StreamBytes(source);
    // Three bytes are cut from the end of the stream of the three-state list.
    TMemoryStream s(bytes.left(bytes.size() - 3));
    QVERIFY_THROWS_EXCEPTION(EStreamError, ReadFromStream(s, target));
    // The failed read must leave the old list exactly as it was: one entry, with its name.
    QCOMPARE(target.Count(), 1);
    QCOMPARE(target.Name(0), QStringLiteral("Antiga"));
}

void TstStreamSections::damagedInputIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray state = tag(1536);
    // Row names whose list claims 268 million texts in a few bytes.
    QByteArray list = tag(256) + tag(276) + QByteArray::fromHex("06f0ffff0f") + tag(281) + stringValue("a");
    // The list is wrapped as an object value with a correct length, so only the count inside it is
    // wrong.
    QByteArray hugeCount = state + tag(1541) + QByteArray(1, char(19));
    const auto len = qToLittleEndian(std::uint32_t(list.size()));
    hugeCount += QByteArray(reinterpret_cast<const char *>(&len), 4) + list + tag(1791);
    QTest::newRow("huge count") << hugeCount;
    // An object value longer than the stream.
    QTest::newRow("long object") << state + tag(1541) + QByteArray::fromHex("13ffffff00") + tag(256) + tag(1791);
    // A text longer than the stream.
    QTest::newRow("long text") << tag(2560) + tag(2570) + QByteArray::fromHex("10ffffff0061") + tag(2815);
    // An area no layout has.
    QTest::newRow("bad area") << tag(3072) + tag(3092) + QByteArray::fromHex("0309") + tag(3327);
    // A text where an integer belongs, and a value type that does not exist.
    QTest::newRow("text for integer") << tag(2048) + tag(2058) + stringValue("1") + tag(2303);
    QTest::newRow("unknown type") << tag(2048) + tag(2999) + QByteArray::fromHex("30") + tag(2303);
    // Open nodes nested deeper than any layout.
    TOpenDimNode deep;
    // Each pass moves the previous tree into a new parent, so the tree is never copied. The writer
    // accepts this depth; the reader must refuse it.
    for (int i = 0; i < MaxStreamedNesting + 10; ++i) {
        TOpenDimNode parent;
        parent.Children.push_back(std::move(deep));
        deep = std::move(parent);
    }
    QTest::newRow("deep nesting") << StreamBytes(deep);
    // A fact record block that does not match the counts of its table.
    TFactTable facts(1, 1);
    // A valid one-by-one table is streamed here. The next row appends it after a damaged block.
    QByteArray table = StreamBytes(facts);
    QTest::newRow("empty fact table, huge counts")
        << tag(3840) + tag(3845) + QByteArray::fromHex("06ffffff7f") + tag(3850) + QByteArray::fromHex("0401") + tag(4095);
    QTest::newRow("fact block of another layout")
        << tag(256) + tag(261) + QByteArray::fromHex("0410") + tag(276) + QByteArray::fromHex("0401") + tag(281)
               + QByteArray::fromHex("1210000000") + QByteArray(16, '\0') + tag(511) + table;
    // A dimension whose parent list names a member it does not have.
    {
        TIntegerArray parents, sequence;
        // The parent list names member 5, while the sequence gives the dimension a single member.
        parents.Add(5);
        sequence.Add(0);
        TMemoryStream d;
        d.WriteTag(768);
        d.WriteTag(1023);
        d.WriteTag(1024);
        WriteObjectValue(d, 1034, &parents);
        WriteObjectValue(d, 1094, &sequence);
        d.WriteTag(1279);
        QTest::newRow("parent beyond the members") << d.data();
    }
    // A wrong opening tag.
    QTest::newRow("wrong section") << tag(2049) + tag(2303);
}

void TstStreamSections::damagedInputIsRefused()
{
    QFETCH(QByteArray, bytes);
    // The opening tag selects the reader each row was built for. The rows that start with 2048
    // fall to the final branch.
    const std::uint16_t open = qFromLittleEndian<std::uint16_t>(bytes.constData());
    TMemoryStream s(bytes);
    // The lambda runs immediately, so any exception the chosen reader throws reaches the macro.
    QVERIFY_THROWS_EXCEPTION(EStreamError, [&] {
        if (open == 1536 || open == 2049) {
            TPivotState p;
            if (open == 2049) {
                TOpenDimNode n;
                ReadFromStream(s, n);
            } else {
                ReadFromStream(s, p);
            }
        } else if (open == 2560) {
            TSaveMember m;
            ReadFromStream(s, m);
        } else if (open == 768) {
            TDimension d;
            ReadFromStream(s, d);
        } else if (open == 3840 || open == 256) {
            TFactTable f(0, 0);
            ReadFromStream(s, f);
        } else if (open == 3072) {
            TStreamedDimState d;
            ReadFromStream(s, d);
        } else {
            TOpenDimNode n;
            ReadFromStream(s, n);
        }
    }());
}

QTEST_GUILESS_MAIN(TstStreamSections)
#include "tst_streamsections.moc"
