// Building the cube: members, captions, lookups, composites, ranges, limits,
// errors, progress and listeners.
#include "cube/xhpivotcube.h"

#include "tests/cube/cubetest.h"

#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::test;

namespace {

// Tests how TPivotCube activation turns a row source into dimensions and a fact table. It covers
// member order and case folding, null summaries, lookup tables with parents and missing keys,
// composite dimensions, numeric ranges, the member limit, configuration errors, progress with
// cancellation and listener notification. Listener counts CubeChanged calls whose code is 2.
// Progress records step texts and cancels once a chosen number of steps is reached. cubeOver
// returns a cube that is not yet active, with the progress bar off by default, its dimension map
// synced from the source's columns and the named fields marked. Each test then activates the cube
// and reads members and fact-table cells back.
struct Listener : ICubeListener {
    int calls = 0;
    void CubeChanged(TCubeChange code, TCustomPivotCube *) override
    {
        // Only code 2 is counted. In activationNotifiesOnce it arrives on registration, on a real
        // activation and on deactivation.
        if (int(code) == 2)
            ++calls;
    }
};

struct Progress : ICubeProgress {
    QStringList texts;
    QString title;
    int cancelAt = -1;   // cancel at the n-th step
    void Begin(const QString &t) override { title = t; }
    bool Step(const QString &text) override
    {
        texts << text;
        // Returning false cancels. With cancelAt = 2, the first step returns true (1 < 2) and the
        // second returns false (2 is not < 2). A negative cancelAt never cancels.
        return cancelAt < 0 || texts.size() < cancelAt;
    }
};

// A cube over `src` with `dims` as dimensions and `sums` as summaries.
std::unique_ptr<TPivotCube> cubeOver(RowSource &src, const QStringList &dims, const QStringList &sums,
                                     bool showProgress = false)
{
    auto cube = std::make_unique<TPivotCube>();
    TPivotCubeOptions o;
    o.ShowProgressBar = showProgress;
    cube->SetOptions(o);
    // The data set must be set before SyncDimensionMap, which adds one map item per source column.
    // Without one it throws, as the errors test shows.
    cube->SetDataSet(&src);
    cube->SyncDimensionMap();
    // Dimensions go on rows in list order, so the first name becomes dimension 0.
    for (const QString &d : dims)
        cube->SetFieldAsDimension(d, dgRow);
    for (const QString &s : sums)
        cube->SetFieldAsSummary(s);
    return cube;
}


} // namespace

class TstPivotCube : public QObject {
    Q_OBJECT
private slots:
    void membersInFirstAppearanceOrder_data();
    void membersInFirstAppearanceOrder();
    void factsAndNullSummaries();
    void lookupDimension();
    void lookupTextKeys();
    void lookupMissingValue();
    void composite();
    void ranges_data();
    void ranges();
    void memberLimit();
    void errors_data();
    void errors();
    void progressAndCancel();
    void activationNotifiesOnce();
    void dimensionMap();
};

void TstPivotCube::membersInFirstAppearanceOrder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QList<int>>("positions");
    // Text members merge without regard to case and keep the caption of their first occurrence.
    // positions gives each fact's member.
    QTest::newRow("text, case merged")
        << int(ftString) << QVariantList{"b", "A", "a", "B", "c", QString::fromUtf8("Ã"), QString::fromUtf8("ã")}
        << QStringList{"b", "A", "c", QString::fromUtf8("Ã")} << QList<int>{0, 1, 1, 0, 2, 3, 3};
    // Folding reaches beyond ASCII: the Kelvin sign and "KEY" match "key", and "AÇÃO" matches
    // "ação". "Straße" and "STRASSE" stay apart, so ß is not expanded to SS.
    QTest::newRow("text, folded beyond ASCII")
        << int(ftString)
        << QVariantList{"key", QString::fromUtf8("\u212AEY"), QString::fromUtf8("Straße"), "STRASSE",
                        QString::fromUtf8("ação"), QString::fromUtf8("AÇÃO"), QString::fromUtf8("KEY")}
        << QStringList{"key", QString::fromUtf8("Straße"), "STRASSE", QString::fromUtf8("ação")}
        << QList<int>{0, 0, 1, 2, 3, 3, 0};
    // Accents are not stripped, and a null text becomes its own member with an empty caption.
    QTest::newRow("text, accents kept apart")
        << int(ftString) << QVariantList{QString::fromUtf8("é"), "e", QVariant()}
        << QStringList{QString::fromUtf8("é"), "e", ""} << QList<int>{0, 1, 2};
    // A null integer shares the member of 0 (position 3), and a 64-bit value keeps all its digits
    // in the caption.
    QTest::newRow("integer")
        << int(ftInteger) << QVariantList{30, 10, 30, -5, QVariant(), 0, qint64(12345678901234)}
        << QStringList{"30", "10", "-5", "0", "12345678901234"} << QList<int>{0, 1, 0, 2, 3, 3, 4};
    // Floats are keyed by exact value, and captions use a comma as the decimal separator.
    QTest::newRow("float keyed by value")
        << int(ftFloat) << QVariantList{2.4, 2.5, 2.4, 3.0}
        << QStringList{"2,4", "2,5", "3"} << QList<int>{0, 1, 0, 2};
    QTest::newRow("date")
        << int(ftDate) << QVariantList{QDate(2024, 3, 1), QDate(2023, 12, 31), QDate(2024, 3, 1)}
        << QStringList{"01/03/2024", "31/12/2023"} << QList<int>{0, 1, 0};
    // A date-time caption shows the time only when it is not midnight.
    QTest::newRow("date-time")
        << int(ftDateTime) << QVariantList{QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 3, 1), QTime(8, 30))}
        << QStringList{"01/03/2024", "01/03/2024 08:30:00"} << QList<int>{0, 1};
}

void TstPivotCube::membersInFirstAppearanceOrder()
{
    QFETCH(int, type);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, members);
    QFETCH(QList<int>, positions);
    MemoryRowSource src;
    src.addColumn("D", TFieldType(type));
    src.addColumn("V", ftFloat);
    for (const QVariant &v : values)
        src.appendRow({v, 1.0});
    auto cube = cubeOver(src, {"D"}, {"V"});
    cube->SetActive(true);
    const TDimension *d = cube->Dimensions(0);
    QCOMPARE(captions(d), members);
    // HasTextKeys is true only for text dimensions.
    QCOMPARE(d->HasTextKeys(), type == ftString);
    QList<int> got;
    for (qint64 r = 0; r < cube->FactTable()->Count(); ++r)
        got << cube->FactTable()->Member(r, 0);
    QCOMPARE(got, positions);
    // Without a lookup, the sequence of each member equals its position.
    for (int p = 0; p < d->MemberCount(); ++p)
        QCOMPARE(d->Sequence(p), p);
}

void TstPivotCube::factsAndNullSummaries()
{
    MemoryRowSource src;
    src.addColumn("D", ftString);
    src.addColumn("V", ftFloat);
    src.addColumn("W", ftInteger);
    src.appendRow({"x", QVariant(), 3});
    src.appendRow({"y", 2.5, QVariant()});
    auto cube = cubeOver(src, {"D"}, {"V", "W"});
    cube->SetActive(true);
    const TFactTable *f = cube->FactTable();
    QCOMPARE(f->Count(), 2);
    // A null summary value is stored as 0.
    QCOMPARE(f->Value(0, 0), 0.0);
    QCOMPARE(f->Value(0, 1), 3.0);
    QCOMPARE(f->Value(1, 0), 2.5);
    QCOMPARE(f->Value(1, 1), 0.0);
    QCOMPARE(cube->ErrorCode(), 0);
    QCOMPARE(cube->GetDimensionName(0), QString("D"));
    // With only one dimension, index 1 is outside the range and gives an empty name.
    QCOMPARE(cube->GetDimensionFieldName(1), QString());
}

void TstPivotCube::lookupDimension()
{
    MemoryRowSource lookup;
    lookup.addColumn("ID", ftInteger);
    lookup.addColumn("NOME", ftString);
    lookup.addColumn("PAI", ftInteger);
    lookup.appendRow({30, "Trinta", 10});
    lookup.appendRow({10, "Dez", QVariant()});
    lookup.appendRow({20, "Vinte", 10});
    lookup.appendRow({40, "Quarenta", QVariant()});
    MemoryRowSource src;
    src.addColumn("K", ftInteger);
    src.addColumn("V", ftFloat);
    for (int k : {20, 30, 20})
        src.appendRow({k, 1.0});
    auto cube = cubeOver(src, {"K"}, {"V"});
    // Lookup rows are keyed by ID. PAI names the parent's ID and NOME supplies the caption.
    TDimSum *item = cube->DimensionMap().FindByFieldName("K");
    item->SetLookupDataSet(&lookup);
    item->ID_Field = "ID";
    item->ParentID_Field = "PAI";
    item->SetDefaultAttribute("NOME");
    cube->SetActive(true);
    const TDimension *d = cube->Dimensions(0);
    // Positions follow the sorted keys; the sequence keeps the lookup row order.
    QCOMPARE(captions(d), (QStringList{"Dez", "Vinte", "Trinta", "Quarenta"}));
    QCOMPARE(d->IntegerKey(0), qint64(10));
    // Key 10 is the second lookup row, so member 0 has sequence 1.
    QCOMPARE(d->Sequence(0), 1);
    QCOMPARE(d->Sequence(3), 3);
    // Vinte's parent key 10 is member 0. Dez has a null parent, which gives -1.
    QCOMPARE(d->Parent(1), 0);
    QCOMPARE(d->Parent(0), -1);
    QVERIFY(d->Hierarchical());
    QCOMPARE(d->UsedMembers(), (std::vector<int>{1, 2}));   // 40 and 10 never occur in the facts
    // Fact 1 has K = 30, which is member 2.
    QCOMPARE(cube->FactTable()->Member(1, 0), 2);
}

void TstPivotCube::lookupTextKeys()
{
    // Text keys: sorted case-insensitively, facts matched without regard to case.
    MemoryRowSource lookup;
    lookup.addColumn("COD", ftString);
    lookup.addColumn("NOME", ftString);
    lookup.appendRow({"sp", "São Paulo"});
    lookup.appendRow({"AM", "Amazonas"});
    lookup.appendRow({"sp", "Repetida"});   // a repeated key keeps its first row
    MemoryRowSource src;
    src.addColumn("UF", ftString);
    src.addColumn("V", ftFloat);
    for (const char *uf : {"SP", "am", "sp"})
        src.appendRow({QString::fromLatin1(uf), 1.0});
    auto cube = cubeOver(src, {"UF"}, {"V"});
    QStringList log;
    // For this data, activation writes exactly one line to OnLog.
    cube->OnLog = [&](const QString &line) { log << line; };
    TDimSum *item = cube->DimensionMap().FindByFieldName("UF");
    item->SetLookupDataSet(&lookup);
    item->ID_Field = "COD";
    item->SetDefaultAttribute("NOME");
    cube->SetActive(true);
    const TDimension *d = cube->Dimensions(0);
    QCOMPARE(captions(d), (QStringList{"Amazonas", QString::fromUtf8("São Paulo")}));
    // The member keeps the lookup's spelling "sp", and facts "SP" and "sp" both map to it as
    // member 1.
    QCOMPARE(d->TextKey(1), QString("sp"));
    QCOMPARE(cube->FactTable()->Member(0, 0), 1);
    QCOMPARE(cube->FactTable()->Member(1, 0), 0);
    QCOMPARE(log.size(), 1);
}

void TstPivotCube::lookupMissingValue()
{
    MemoryRowSource lookup;
    lookup.addColumn("ID", ftInteger);
    lookup.appendRow({1});
    MemoryRowSource src;
    src.addColumn("T", ftString);
    src.addColumn("K", ftInteger);
    src.addColumn("V", ftFloat);
    src.appendRow({"a", 7, 1.0});
    src.appendRow({"b", 8, 2.0});
    // K is the second dimension, and its first missing value 7 is the one named in the message.
    auto cube = cubeOver(src, {"T", "K"}, {"V"});
    TDimSum *item = cube->DimensionMap().FindByFieldName("K");
    item->SetLookupDataSet(&lookup);
    item->ID_Field = "ID";
    try {
        cube->SetActive(true);
        QFAIL("no error");
    } catch (const ELookupHasntTheValueError &e) {
        QCOMPARE(e.mensagem(), QString("Uma tabela de dimensão não tem o valor da tabela factível. \r\n"
                                      "Dimensão: K\r\nValor da Dimensão: 7"));
    }
    QVERIFY(!cube->Active());
    // The error code stays readable after the throw.
    QCOMPARE(cube->ErrorCode(), 25);
    TPivotCubeOptions o = cube->Options();
    o.LookupHasntTheValue = lvIgnoreSumValue;
    cube->SetOptions(o);
    // Neither 7 nor 8 is in the lookup, so with lvIgnoreSumValue both facts are dropped and
    // activation succeeds with an empty fact table.
    cube->SetActive(true);
    QVERIFY(cube->Active());
    QCOMPARE(cube->FactTable()->Count(), 0);
    QCOMPARE(cube->Dimensions(0)->MemberCount(), 2);   // members read before the drop stay
    // Wrong key field and empty lookup.
    cube->SetActive(false);
    // XX is not a lookup column, so activation fails with the wrong-field message, whose lookup
    // source name is empty.
    item->ID_Field = "XX";
    lookup.setNull(0, 0);
    try {
        cube->SetActive(true);
        QFAIL("no error");
    } catch (const ECubeError &e) {
        QCOMPARE(e.mensagem(), QString("A tabela lookup tem um campo errado\r\nFonte Lookup: \r\nCampo: XX"));
        QCOMPARE(cube->ErrorCode(), 9);
    }
    MemoryRowSource empty;
    empty.addColumn("ID", ftInteger);
    // Clearing the lookup data set also clears ID_Field, so ID_Field has to be set again
    // afterwards.
    item->SetLookupDataSet(nullptr);
    QCOMPARE(item->ID_Field, QString());
    item->SetLookupDataSet(&empty);
    item->ID_Field = "ID";
    // A lookup with no rows fails activation with code 10.
    QVERIFY_THROWS_EXCEPTION(ECubeError, cube->SetActive(true));
    QCOMPARE(cube->ErrorCode(), 10);
}

void TstPivotCube::composite()
{
    MemoryRowSource src;
    src.addColumn("A", ftString);
    src.addColumn("B", ftInteger);
    src.addColumn("V", ftFloat);
    src.appendRow({"x", 1, 1.0});
    src.appendRow({"x", 2, 1.0});
    src.appendRow({"y", 1, 1.0});
    auto cube = cubeOver(src, {}, {"V"});
    TDimSum *item = cube->DimensionMap().Add();
    item->Composite = true;
    // Field names may carry spaces and any case around ';'. NormalizeComposedFields rewrites
    // BaseFieldName with the source's spelling, "A; B".
    item->ComposedFields = "a ; b";
    item->DisplayName = "A/B";
    item->DimSumType = dsDimension;
    cube->DimensionMap().NormalizeComposedFields();
    QCOMPARE(item->BaseFieldName, QString("A; B"));
    cube->SetActive(true);
    const TDimension *d = cube->Dimensions(0);
    QStringList keys;
    for (int p = 0; p < d->MemberCount(); ++p)
        keys << d->TextKey(p);
    // Each A value becomes a parent member keyed by that value, and each A;B pair becomes a child
    // keyed "A;B", listed after its parent.
    QCOMPARE(keys, (QStringList{"x", "x;1", "x;2", "y", "y;1"}));
    QCOMPARE(captions(d), (QStringList{"x", "1", "2", "y", "1"}));
    QCOMPARE(d->Parent(1), 0);
    QCOMPARE(d->Parent(2), 0);
    QCOMPARE(d->Parent(4), 3);
    QVERIFY(d->Hierarchical());
    // Facts point at the leaf members: x/1 is 1, x/2 is 2 and y/1 is 4.
    QCOMPARE(cube->FactTable()->Member(0, 0), 1);
    QCOMPARE(cube->FactTable()->Member(1, 0), 2);
    QCOMPARE(cube->FactTable()->Member(2, 0), 4);
}

void TstPivotCube::ranges_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("count");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QList<int>>("ranges");
    QTest::addColumn<QStringList>("captions");
    QVariantList ten;
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.5})
        ten << v;
    // Equal density splits the ten sorted values into groups of 4, 4 and 2.
    QTest::newRow("equal density") << int(tmEqualDensity) << 3 << ten
        << QList<int>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2}
        << QStringList{"1 <= X <= 4", "4 < X <= 8", "8 <= X <= 10,5"};
    QVariantList eleven;
    for (int v = 10; v >= 0; --v)
        eleven << double(v);
    // Equal range splits 0..10 at 5, and 5 falls in range 0. The input runs from 10 down, so the
    // first five facts (10 to 6) are range 1.
    QTest::newRow("equal range") << int(tmEqualRange) << 2 << eleven
        << QList<int>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}
        << QStringList{"0 <= X <= 5", "5 <= X <= 10"};
    // Captions give the bounds low to high even when the data arrives high first.
    QTest::newRow("one range") << int(tmEqualDensity) << 1 << QVariantList{3.0, 1.5}
        << QList<int>{0, 0} << QStringList{"1,5 <= X <= 3"};
    // With no rows the dimension has no members.
    QTest::newRow("no rows") << int(tmEqualDensity) << 3 << QVariantList{} << QList<int>{} << QStringList{};
}

void TstPivotCube::ranges()
{
    QFETCH(int, method);
    QFETCH(int, count);
    QFETCH(QVariantList, values);
    QFETCH(QList<int>, ranges);
    QFETCH(QStringList, captions);
    MemoryRowSource src;
    src.addColumn("N", ftFloat);
    src.addColumn("V", ftFloat);
    for (const QVariant &v : values)
        src.appendRow({v, 1.0});
    auto cube = std::make_unique<TPivotCube>();
    cube->SetDataSet(&src);
    cube->SyncDimensionMap();
    // Item 0 is column N. It becomes a dimension whose values are grouped into SeriesMemberCount
    // ranges.
    TDimSum *dim = cube->DimensionMap().Items(0);
    dim->DimSumType = dsDimension;
    dim->EnableTransformation = true;
    dim->SeriesMemberCount = count;
    dim->TransformMethod = TTransformMethod(method);
    cube->SetFieldAsSummary("V");
    cube->SetActive(true);
    QList<int> got;
    for (qint64 r = 0; r < cube->FactTable()->Count(); ++r)
        got << cube->FactTable()->Member(r, 0);
    QCOMPARE(got, ranges);
    QCOMPARE(::captions(cube->Dimensions(0)), captions);
}

void TstPivotCube::memberLimit()
{
    // Exactly MaxDimensionMembers members build, and one more must fail.
    for (int members : {MaxDimensionMembers, MaxDimensionMembers + 1}) {
        MemoryRowSource src;
        // The third argument is the column label, which the limit message quotes.
        src.addColumn("K", ftInteger, "Código");
        src.addColumn("V", ftFloat);
        src.resizeRows(members);
        for (int r = 0; r < members; ++r) {
            src.setInt(r, 0, r);
            src.setDouble(r, 1, 1.0);
        }
        auto cube = cubeOver(src, {"K"}, {"V"});
        if (members == MaxDimensionMembers) {
            cube->SetActive(true);
            QCOMPARE(cube->Dimensions(0)->MemberCount(), members);
        } else {
            try {
                cube->SetActive(true);
                QFAIL("no error");
            } catch (const ELookupHasntTheValueError &e) {
                // The count in the message is MaxDimensionMembers + 1.
                QCOMPARE(e.mensagem(), QString("A dimensão \"Código\" tem muitos membros (262145).\r\n"
                                              "Diminua a contagem de membros"));
            }
            QVERIFY(!cube->Active());
            // A failed build leaves no dimensions behind.
            QCOMPARE(cube->DimensionCount(), 0);
        }
    }
}

void TstPivotCube::errors_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty map") << "empty" << 2 << "Mapa de dimensão não definido";
    QTest::newRow("no dimension") << "nodim" << 3 << "Nenhuma dimensão definida";
    QTest::newRow("no summary") << "nosum" << 4 << "Nenhum sumário definido";
    QTest::newRow("no data set") << "nodata" << 17 << "Nenhum dado de Cubo definido.\r\nDefine a propriedade DataSet";
    // "unknown" only syncs the map and marks nothing. The missing-dimension check then fires first
    // with code 3, before the summary check.
    QTest::newRow("no groupable or summable field") << "unknown" << 3 << "Nenhuma dimensão definida";
}

void TstPivotCube::errors()
{
    QFETCH(QString, setup);
    QFETCH(int, code);
    QFETCH(QString, message);
    MemoryRowSource src;
    src.addColumn("D", ftString);
    src.addColumn("V", ftFloat);
    src.appendRow({"a", 1.0});
    TPivotCube cube;
    TPivotCubeOptions o;
    o.ShowProgressBar = false;
    cube.SetOptions(o);
    if (setup != "nodata")
        cube.SetDataSet(&src);
    if (setup != "empty" && setup != "nodata")
        cube.SyncDimensionMap();
    if (setup == "nosum")
        cube.SetFieldAsDimension("D", dgRow);
    if (setup == "nodim")
        cube.SetFieldAsSummary("V");
    // Without a data set, SyncDimensionMap throws the same message that activation gives later.
    // Adding one dimension and one summary by hand gets past the map checks, so activation reaches
    // the data-set check.
    if (setup == "nodata") {
        try {
            cube.SyncDimensionMap();
            QFAIL("no error");
        } catch (const ECubeError &e) {
            QCOMPARE(e.mensagem(), message);
        }
        cube.DimensionMap().Add()->DimSumType = dsDimension;
        cube.DimensionMap().Add()->DimSumType = dsSummary;
    }
    try {
        cube.SetActive(true);
        QFAIL("no error");
    } catch (const ECubeError &e) {
        QCOMPARE(e.mensagem(), message);
    }
    QCOMPARE(cube.ErrorCode(), code);
    QVERIFY(!cube.Active());
    QCOMPARE(cube.DimensionCount(), 0);
}

void TstPivotCube::progressAndCancel()
{
    MemoryRowSource src;
    src.addColumn("D", ftInteger);
    src.addColumn("V", ftFloat);
    // 1200 rows over 7 members. Progress reports every 500 rows read.
    for (int r = 0; r < 1200; ++r)
        src.appendRow({r % 7, 1.0});
    auto cube = cubeOver(src, {"D"}, {"V"}, true);
    Progress p;
    // Cancels on the second step, which is the first row-count report.
    p.cancelAt = 2;
    cube->SetProgress(&p);
    Listener l;
    cube->AddListener(&l);
    try {
        cube->SetActive(true);
        QFAIL("no error");
    } catch (const ECubeError &e) {
        QCOMPARE(e.mensagem(), QString("Processo terminado pelo usuário"));
    }
    QCOMPARE(p.title, QString("Contruindos dados do Cubo..."));
    QCOMPARE(p.texts, (QStringList{"Lendo tabela factível...", "Linhas lidas: 500"}));
    QVERIFY(!cube->Active());
    QCOMPARE(cube->ErrorCode(), 25);
    // The interrupted build sends no change.
    QCOMPARE(l.calls, 1);   // only the registration
    // The cube is reusable after a cancel.
    p.cancelAt = -1;
    p.texts.clear();
    cube->SetActive(true);
    QVERIFY(cube->Active());
    // Row counts use a dot as the thousands separator.
    QCOMPARE(p.texts, (QStringList{"Lendo tabela factível...", "Linhas lidas: 500", "Linhas lidas: 1.000"}));
    QCOMPARE(cube->FactTable()->Count(), 1200);
    QCOMPARE(l.calls, 2);
}

void TstPivotCube::activationNotifiesOnce()
{
    MemoryRowSource src;
    src.addColumn("D", ftString);
    src.addColumn("V", ftFloat);
    src.appendRow({"a", 1.0});
    auto cube = cubeOver(src, {"D"}, {"V"});
    Listener l;
    cube->AddListener(&l);
    QCOMPARE(l.calls, 1);
    cube->SetActive(true);
    // A second SetActive(true) on an active cube sends no further change.
    cube->SetActive(true);
    QCOMPARE(l.calls, 2);
    cube->SetActive(false);
    QCOMPARE(l.calls, 3);
    // Deactivation drops the dimensions.
    QCOMPARE(cube->DimensionCount(), 0);
    TPivotCube never;
    never.SetActive(false);   // closing a cube never built is harmless
    QVERIFY(!never.Active());
}

void TstPivotCube::dimensionMap()
{
    MemoryRowSource src;
    src.addColumn("A", ftString, "Nome A");
    src.addColumn("OBS", ftMemo);
    src.addColumn("N", ftInteger);
    src.addColumn("V", ftFloat);
    TPivotCube cube;
    cube.SetDataSet(&src);
    QVERIFY(cube.SyncDimensionMap());
    TDimSums &map = cube.DimensionMap();
    QCOMPARE(map.Count(), 4);
    QCOMPARE(map.Items(1)->BaseFieldType, ftString);   // memo listed as text
    // DisplayName is taken from the column's label.
    QCOMPARE(map.Items(0)->DisplayName, QString("Nome A"));
    // Chosen items gather at the front in the order chosen.
    cube.SetFieldAsSummary("V");
    cube.SetFieldAsDimension("N", dgCol);
    QCOMPARE(map.Items(0)->BaseFieldName, QString("V"));
    QCOMPARE(map.Items(1)->BaseFieldName, QString("N"));
    QCOMPARE(map.Items(1)->DimGroup, dgCol);
    QCOMPARE(map.DimensionCount(), 1);
    QCOMPARE(map.SummaryCount(), 1);
    // FirstUnknownIndex is the first item not yet chosen, here right after V and N.
    QCOMPARE(map.FirstUnknownIndex(), 2);
    // A second sync keeps the choices.
    QVERIFY(cube.SyncDimensionMap());
    QCOMPARE(map.Count(), 4);
    // Lookups by name ignore case.
    QCOMPARE(map.FindSummaryItem("v")->BaseFieldName, QString("V"));
    TDimSum *a = map.FindByFieldName("a");
    a->Attributes = "X";
    // A missing name is added at the front of Attributes. A name already present leaves the list
    // unchanged.
    a->SetDefaultAttribute("NOME");
    QCOMPARE(a->Attributes, QString("NOME; X"));
    a->SetDefaultAttribute("X");
    QCOMPARE(a->Attributes, QString("NOME; X"));
}

QTEST_GUILESS_MAIN(TstPivotCube)
#include "tst_pivotcube.moc"
