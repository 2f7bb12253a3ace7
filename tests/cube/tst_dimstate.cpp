// Dimension states: member and group trees, visibility, order, saved states.
#include "cube/xhdimstate.h"
#include "cube/xhpivotcube.h"

#include "tests/cube/cubetest.h"

#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::test;

namespace {

// Records the codes passed to DimStateChanged and the asPage flags of member changes.
// ApplyMemberChange recomputes the hidden flag, so Hidden() reflects the nodes hidden before it.
struct Owner : IDimStateOwner {
    QList<int> codes;
    QList<bool> memberChanges;
    void DimStateChanged(TDimensionState &, TUpdateCode code) override { codes << int(code); }
    void ApplyMemberChange(TDimensionState &s, bool asPage) override
    {
        memberChanges << asPage;
        s.UpdateHiddenFlag();
    }
};

// Dimension 0 is the flat text T in rows. Dimension 1 is the composite of A and B in columns. Each
// row contributes 1.0 to V.
struct Fixture {
    MemoryRowSource src;
    TPivotCube cube;
    // Text dimension T (flat) and composite C of A;B.
    Fixture(const QList<QStringList> &rows)
    {
        src.addColumn("T", ftString);
        src.addColumn("A", ftString);
        src.addColumn("B", ftString);
        src.addColumn("V", ftFloat);
        for (const QStringList &r : rows)
            src.appendRow({r[0], r[1], r[2], 1.0});
        bindQuietly(cube, src);
        cube.SetFieldAsDimension("T", dgRow);
        cube.SetFieldAsSummary("V");
        // The composite is added straight to the dimension map. NormalizeComposedFields runs
        // before activation so the cube builds it from A;B.
        TDimSum *c = cube.DimensionMap().Add();
        c->Composite = true;
        c->ComposedFields = "A;B";
        c->DisplayName = "AB";
        c->DimSumType = dsDimension;
        c->DimGroup = dgCol;
        cube.DimensionMap().NormalizeComposedFields();
        cube.SetActive(true);
    }
};

// Captions in node index order, groups included.
QStringList flatCaptions(const TDimensionState &s)
{
    QStringList out;
    for (int i = 0; i < s.NodeCount(); ++i)
        out << s.NodeCaption(i);
    return out;
}

// Captions in the order DisplayOrder gives, which follows the sort type.
QStringList displayCaptions(const TDimensionState &s)
{
    QStringList out;
    for (int i : s.DisplayOrder())
        out << s.NodeCaption(i);
    return out;
}

} // namespace

class TstDimState : public QObject {
    Q_OBJECT
private slots:
    void newState();
    void hideParentHidesChildren();
    void moveOnlyChildRemovesParent();
    void streamedStateRoundTrip();
    void unknownKeysAndOthersRename();
    void creationOrderLast();
    void sortByName();
};

void TstDimState::newState()
{
    // T's members are b then a, in first-appearance order.
    Fixture f({{"b", "x", "1"}, {"a", "x", "2"}, {"b", "y", "1"}});
    TDimensionState s;
    s.InitFromDimension(0, f.cube.Dimensions(0));
    QCOMPARE(s.GroupCount(), 1);
    // A new state has a single empty group, "Outros". It is listed after the members, as node 2
    // with Position -2.
    QCOMPARE(s.GroupTree()[0]->Caption, QString("Outros"));
    QVERIFY(s.GroupTree()[0]->Children.empty());
    QCOMPARE(flatCaptions(s), (QStringList{"b", "a", "Outros"}));
    QCOMPARE(s.Node(2)->Position, -2);
    QCOMPARE(s.NodeOfPosition(1), 1);
    QCOMPARE(s.Area(), dgRow);
    TDimensionState c;
    c.InitFromDimension(1, f.cube.Dimensions(1));
    // The composite is nested: x with children 1 and 2, y with child 1, then the group. The
    // top-level nodes are therefore 0, 3 and 5.
    QCOMPARE(flatCaptions(c), (QStringList{"x", "1", "2", "y", "1", "Outros"}));
    QCOMPARE(c.NodeLevel(1), 2);
    QCOMPARE(c.DescendantCount(0), 2);
    QCOMPARE(c.DeepestLevel(), 2);
    QCOMPARE(c.TopLevelNodes(), (std::vector<int>{0, 3, 5}));
    QCOMPARE(c.Area(), dgCol);
}

void TstDimState::hideParentHidesChildren()
{
    Fixture f({{"b", "x", "1"}, {"a", "x", "2"}, {"b", "y", "1"}});
    Owner owner;
    TDimensionState c(&owner);
    c.InitFromDimension(1, f.cube.Dimensions(1));
    QVERIFY(!c.Hidden());
    // Hides x (node 0) with its children 1 and 2, but not y at node 3.
    c.HideSubtree(0);
    QVERIFY(!c.NodeVisible(1));
    QVERIFY(!c.NodeVisible(2));
    QVERIFY(c.NodeVisible(3));
    // The change is forwarded to the owner, whose handler sets Hidden() because nodes are now
    // hidden.
    c.ApplyMemberChange(false);
    QVERIFY(c.Hidden());
    QCOMPARE(owner.memberChanges, QList<bool>{false});
}

void TstDimState::moveOnlyChildRemovesParent()
{
    Fixture f({{"b", "x", "1"}, {"a", "x", "2"}, {"b", "y", "1"}});
    TDimensionState c;
    c.InitFromDimension(1, f.cube.Dimensions(1));
    // Node 4 is y;1. After the move, y exists only under "Outros" (node 3), and the member at
    // position 3 now sits at node 4.
    QVERIFY(c.MoveToGroup(4, 0));   // y;1, the only child of y
    c.ReindexNodes(false);
    QCOMPARE(flatCaptions(c), (QStringList{"x", "1", "2", "Outros", "y", "1"}));
    QCOMPARE(c.ParentNode(4), 3);
    QCOMPARE(c.NodeOfPosition(3), 4);   // y now lives under the group
    // Moving x;1 keeps x (it still has x;2) and reuses nothing of the group.
    QVERIFY(c.MoveToGroup(1, 0));
    c.ReindexNodes(false);
    // x now appears twice: at top level with child 2, and under "Outros" with child 1.
    QCOMPARE(flatCaptions(c), (QStringList{"x", "2", "Outros", "y", "1", "x", "1"}));
    // After the reindex, node 2 is the group "Outros". Group index 5 does not exist.
    QVERIFY(!c.MoveToGroup(2, 0));      // a group does not move
    QVERIFY(!c.MoveToGroup(0, 5));      // unknown group
}

void TstDimState::streamedStateRoundTrip()
{
    Fixture f({{"b", "x", "1"}, {"a", "x", "2"}, {"c", "y", "1"}, {"d", "y", "1"}});
    TDimensionState s;
    s.InitFromDimension(0, f.cube.Dimensions(0));
    // Appended as group index 1, after "Outros" at index 0.
    auto g = std::make_unique<TDimMember>();
    g->Group = true;
    g->Caption = "Grupo 1";
    s.GroupTree().push_back(std::move(g));
    // NodeOfPosition maps member positions (b=0, a=1, c=2, d=3) to node indexes, which change
    // after each reindex.
    s.MoveToGroup(s.NodeOfPosition(2), 1);   // c into Grupo 1
    s.MoveToGroup(s.NodeOfPosition(3), 0);   // d into Outros
    s.ReindexNodes(false);
    s.SetNodeVisible(s.NodeOfPosition(1), false);   // a hidden
    s.SetNodeVisible(s.NodeOfPosition(3), false);   // d hidden inside its group
    s.SetSortType(dsNameDesc);
    const TStreamedDimState saved = s.CaptureStreamed();
    QCOMPARE(saved.FieldName, QString("T"));
    QCOMPARE(int(saved.Members.size()), 2 + 2 + 1);

    TDimensionState r;
    r.InitFromDimension(0, f.cube.Dimensions(0));
    r.ApplyStreamed(saved);
    QCOMPARE(r.SortType(), dsNameDesc);
    // The same nodes under the same parents (restored nodes are ordered by creation).
    auto shape = [](const TDimensionState &st) {
        QStringList out;
        for (int i = 0; i < st.NodeCount(); ++i)
            out << QStringLiteral("%1<%2%3").arg(st.NodeCaption(i),
                                                 st.ParentNode(i) >= 0 ? st.NodeCaption(st.ParentNode(i)) : QString(),
                                                 st.NodeVisible(i) ? QString() : QStringLiteral(" oculto"));
        out.sort();
        return out;
    };
    QCOMPARE(shape(r), shape(s));
    QCOMPARE(flatCaptions(r), (QStringList{"b", "a", "c", "d", "Outros", "Grupo 1"}));
    // Name descending, case-insensitive, over all nodes whether grouped or not: "Outros" > "Grupo
    // 1" > d > c > b > a.
    QCOMPARE(displayCaptions(r), (QStringList{"Outros", "Grupo 1", "d", "c", "b", "a"}));
}

void TstDimState::unknownKeysAndOthersRename()
{
    Fixture f({{"b", "x", "1"}, {"a", "x", "2"}});
    TDimensionState s;
    s.InitFromDimension(0, f.cube.Dimensions(0));
    TStreamedDimState saved = s.CaptureStreamed();
    // The saved members are replaced by a group renaming index 0 to "Demais", plus a hidden,
    // grouped member with key 99, which matches nothing.
    TSaveMember others;
    others.Group = true;
    others.Caption = "Demais";
    others.GroupIndex = 0;
    TSaveMember ghost;
    ghost.Key = 99;
    ghost.Hidden = true;
    ghost.InGroup = true;
    saved.Members = {others, ghost};
    s.ApplyStreamed(saved);
    // Key 99 is dropped and leaves nothing hidden. Only the rename of "Outros" takes effect.
    QCOMPARE(flatCaptions(s), (QStringList{"b", "a", "Demais"}));
    for (int i = 0; i < s.NodeCount(); ++i)
        QVERIFY(s.NodeVisible(i));
}

void TstDimState::creationOrderLast()
{
    Fixture f({{"b", "x", "1"}, {"a", "x", "2"}});
    TDimensionState s;
    s.InitFromDimension(0, f.cube.Dimensions(0));
    // CreationOrder -1 sorts last, after 0 ("Outros") and 1 (a), so b, member 0, moves to the end.
    s.GroupTree()[0]->CreationOrder = 0;
    s.MemberTree()[0]->CreationOrder = -1;
    s.MemberTree()[1]->CreationOrder = 1;
    s.ReindexNodes(true);
    QCOMPARE(flatCaptions(s), (QStringList{"Outros", "a", "b"}));
}

void TstDimState::sortByName()
{
    Fixture f({{QString::fromUtf8("Zebra"), "x", "1"}, {QString::fromUtf8("água"), "x", "1"},
               {QString::fromUtf8("Ábaco"), "x", "1"}, {"abc", "x", "1"}});
    Owner owner;
    TDimensionState s(&owner);
    s.InitFromDimension(0, f.cube.Dimensions(0));
    s.SetSortType(dsNameAsc);
    // Case and accents are ignored: "abaco" < "abc" < "agua" < "outros" < "zebra".
    QCOMPARE(displayCaptions(s),
             (QStringList{QString::fromUtf8("Ábaco"), "abc", QString::fromUtf8("água"), "Outros", "Zebra"}));
    // One notification with code 4 per sort change. The total appearance change sends code 11.
    QCOMPARE(owner.codes, QList<int>{4});
    s.SetSortType(dsDatabase);
    // By first-appearance rank: groups have none and come first.
    QCOMPARE(displayCaptions(s), (QStringList{"Outros", "Zebra", QString::fromUtf8("água"), QString::fromUtf8("Ábaco"), "abc"}));
    s.SetTotalAppearance(taFirst);
    QCOMPARE(owner.codes, (QList<int>{4, 4, 11}));
}

QTEST_GUILESS_MAIN(TstDimState)
#include "tst_dimstate.moc"
