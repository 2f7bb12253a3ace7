/*
 * Keeps one dimension's view state: a member tree made from the dimension, plus a list of group
 * nodes that starts with a single "others" group. Both are flattened into node indexes with
 * parent, level, descendant, child and key tables, and a display order sorted by the chosen sort
 * type. Moving a node into a group copies its leaves' ancestor paths under the group and prunes
 * the member tree. CaptureStreamed and ApplyStreamed save and replay groups, group membership and
 * hidden leaves by member key. Sort and total-appearance changes are reported to the owner with an
 * update code.
 */
#include "cube/xhdimstate.h"

#include "cube/xharrays.h"
#include "cube/xhpivotcube.h"

#include <algorithm>

namespace ombrix::cube {

QString TDimensionState::FieldName() const { return m_dim ? m_dim->FieldName : QString(); }

// Only copies settings and empties the trees; m_treePending marks the tree to be made later.
void TDimensionState::InitFromDimension(int dimIndex, TDimension *dim)
{
    m_dimIndex = dimIndex;
    m_dim = dim;
    m_area = dim->Area();
    m_totalAppearance = dim->TotalAppearance();
    m_displayName = dim->DisplayName;
    m_attributeName = dim->DefaultAttribute();
    m_sortType = dim->SortType();
    m_members.clear();
    m_groups.clear();
    m_flat.clear();
    m_treePending = true;
}

// The flag is cleared first. The groups must exist before reindexNodes, which flattens both lists;
// false keeps tree order.
void TDimensionState::buildPending()
{
    m_treePending = false;
    buildMemberTree();
    resetGroups();
    reindexNodes(false);
}

void TDimensionState::BuildMemberTree()
{
    built();
    buildMemberTree();
}

void TDimensionState::ResetGroups()
{
    built();
    resetGroups();
}

void TDimensionState::ReindexNodes(bool byCreationOrder)
{
    built();
    reindexNodes(byCreationOrder);
}

QString TDimensionState::captionOf(int position) const
{
    return m_dim ? m_dim->MemberCaption(position, m_attributeName) : QString();
}

// With a lookup, only used members and their ancestors get nodes; otherwise every position does.
// CreationOrder follows ascending position.
void TDimensionState::buildMemberTree()
{
    m_members.clear();
    if (!m_dim)
        return;
    int order = 0;
    auto make = [&](int pos) {
        auto m = std::make_unique<TDimMember>();
        m->Position = pos;
        m->Caption = captionOf(pos);
        m->CreationOrder = order++;
        m->Rank = m_dim->Sequence(pos);
        return m;
    };
    std::vector<int> positions;
    const bool lookup = m_dim->HasLookup();
    if (lookup) {
        std::vector<char> take(size_t(m_dim->MemberCount()), 0);
        for (int p : m_dim->UsedMembers()) {
            // The climb stops at the first ancestor already marked, since its chain above is
            // marked too. Example: used 5 (parent 2) marks 5 and 2; used 7 (parent 2) then marks
            // only 7.
            for (int q = p; q >= 0 && !take[size_t(q)]; q = m_dim->Hierarchical() ? m_dim->Parent(q) : -1)
                take[size_t(q)] = 1;
        }
        for (size_t p = 0; p < take.size(); ++p)
            if (take[p])
                positions.push_back(int(p));
    } else {
        positions.resize(size_t(m_dim->MemberCount()));
        for (size_t p = 0; p < positions.size(); ++p)
            positions[p] = int(p);
    }
    const bool linked = m_dim->Hierarchical();
    std::vector<TDimMember *> byPos(size_t(m_dim->MemberCount()), nullptr);
    // Parents may come after their children in a lookup hierarchy: create all, then link.
    std::vector<std::unique_ptr<TDimMember>> made;
    made.reserve(positions.size());
    for (int p : positions) {
        made.push_back(make(p));
        byPos[size_t(p)] = made.back().get();
    }
    for (auto &m : made) {
        TDimMember *parent = nullptr;
        if (linked) {
            const int pp = m_dim->Parent(m->Position);
            // A parent with no node here leaves the member at the top level.
            if (pp >= 0 && byPos[size_t(pp)]) {
                // A cycle in the parent keys would lose its members: they stay at the top.
                bool cycle = false;
                int steps = 0;
                // The step bound keeps a cycle above this member from looping forever. Example: 3
                // and 4 each naming the other as parent both find themselves in the chain and stay
                // at the top.
                for (int q = pp; q >= 0 && steps <= m_dim->MemberCount(); q = m_dim->Parent(q), ++steps)
                    if (q == m->Position) {
                        cycle = true;
                        break;
                    }
                if (!cycle)
                    parent = byPos[size_t(pp)];
            }
        }
        m->Parent = parent;
    }
    // Moving a node into its parent's Children moves only the unique_ptr, so the parent pointers
    // taken from made stay valid even for parents moved later.
    for (auto &m : made) {
        TDimMember *parent = m->Parent;
        if (parent)
            parent->Children.push_back(std::move(m));
        else
            m_members.push_back(std::move(m));
    }
}

// After a reset, group index 0 is always this single group (position -2); ApplyStreamed relies on
// that.
void TDimensionState::resetGroups()
{
    m_groups.clear();
    auto g = std::make_unique<TDimMember>();
    g->Position = -2;
    g->Group = true;
    g->Caption = OthersCaption;
    m_groups.push_back(std::move(g));
}

// Pre-order: every node comes before its children.
void TDimensionState::collectFlat(TDimMembers &tree)
{
    for (auto &m : tree) {
        m_flat.push_back(m.get());
        collectFlat(m->Children);
    }
}

// Flat indexes put members first, then groups. With byCreationOrder, nodes with a negative
// CreationOrder go last in their current relative order.
void TDimensionState::reindexNodes(bool byCreationOrder)
{
    m_flat.clear();
    collectFlat(m_members);
    collectFlat(m_groups);
    if (byCreationOrder)
        std::stable_sort(m_flat.begin(), m_flat.end(), [](const TDimMember *a, const TDimMember *b) {
            const auto ka = a->CreationOrder < 0 ? INT64_MAX : qint64(a->CreationOrder);
            const auto kb = b->CreationOrder < 0 ? INT64_MAX : qint64(b->CreationOrder);
            return ka < kb;
        });
    const int n = int(m_flat.size());
    for (int i = 0; i < n; ++i)
        m_flat[size_t(i)]->NodeIndex = i;
    m_parent.assign(size_t(n), -1);
    m_level.assign(size_t(n), 1);
    m_descendants.assign(size_t(n), 0);
    m_children.assign(size_t(n), {});
    m_memberKey.assign(size_t(n), 0);
    m_topLevel.clear();
    m_deepest = 0;
    // Positions without a node, such as lookup members never used, keep -1.
    m_nodeOfPosition.assign(m_dim ? size_t(m_dim->MemberCount()) : 0, -1);
    for (int i = 0; i < n; ++i) {
        TDimMember *m = m_flat[size_t(i)];
        m_parent[size_t(i)] = m->Parent ? m->Parent->NodeIndex : -1;
        for (auto &c : m->Children)
            m_children[size_t(i)].push_back(c->NodeIndex);
        if (m->Position >= 0) {
            // Members take the dimension's integer key; group nodes keep their negative position
            // as key.
            m_memberKey[size_t(i)] = m_dim ? m_dim->IntegerKey(m->Position) : m->Position;
            if (size_t(m->Position) < m_nodeOfPosition.size())
                m_nodeOfPosition[size_t(m->Position)] = i;
        } else {
            m_memberKey[size_t(i)] = m->Position;
        }
        if (!m->Parent)
            m_topLevel.push_back(i);
    }
    // Levels top-down, descendant counts bottom-up.
    std::function<int(TDimMember *, int)> walk = [&](TDimMember *m, int level) {
        m_level[size_t(m->NodeIndex)] = level;
        m_deepest = std::max(m_deepest, level);
        int count = 0;
        for (auto &c : m->Children)
            count += 1 + walk(c.get(), level + 1);
        m_descendants[size_t(m->NodeIndex)] = count;
        return count;
    };
    for (auto &m : m_members)
        walk(m.get(), 1);
    for (auto &m : m_groups)
        walk(m.get(), 1);
    // Display order starts as identity, and the display rank is its inverse.
    m_displayOrder.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_displayOrder[size_t(i)] = i;
    m_displayRank = m_displayOrder;
    if (m_sortType != dsDatabase)
        SortDisplayOrder();
}

// Sorts node indexes in m_displayOrder, then rebuilds m_displayRank as the inverse. Example: order
// [2,0,1] gives rank[2]=0, rank[0]=1, rank[1]=2.
void TDimensionState::SortDisplayOrder()
{
    built();
    const int n = int(m_displayOrder.size());
    if (n > 1) {
        std::function<int(int, int)> cmp;
        switch (m_sortType) {
        case dsDatabase:
            cmp = [&](int a, int b) {
                const int ra = m_flat[size_t(a)]->Rank, rb = m_flat[size_t(b)]->Rank;
                return ra < rb ? -1 : (ra > rb ? 1 : 0);
            };
            break;
        case dsNameAsc:
            // Case-sensitive collation; descending order swaps the arguments.
            cmp = [&](int a, int b) { return localeCompare(m_flat[size_t(a)]->Caption, m_flat[size_t(b)]->Caption, true); };
            break;
        case dsNameDesc:
            cmp = [&](int a, int b) { return localeCompare(m_flat[size_t(b)]->Caption, m_flat[size_t(a)]->Caption, true); };
            break;
        case dsCustom:
            // The owner is probed with nodes 0 and 0; no value means there is no custom comparer,
            // and the order is left as it is.
            if (!m_owner || !m_owner->CompareDimensionMembers(*this, 0, 0).has_value())
                break;
            cmp = [&](int a, int b) { return m_owner->CompareDimensionMembers(*this, a, b).value_or(0); };
            break;
        }
        if (cmp) {
            auto &order = m_displayOrder;
            xhQuickSort(0, n - 1, [&](int i, int j) { return cmp(order[size_t(i)], order[size_t(j)]); },
                        [&](int i, int j) { std::swap(order[size_t(i)], order[size_t(j)]); });
        }
    }
    m_displayRank.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        m_displayRank[size_t(m_displayOrder[size_t(i)])] = i;
}

void TDimensionState::SetSortType(TDimSortType t)
{
    if (t == m_sortType)
        return;
    built();
    m_sortType = t;
    // Database order restarts from identity before the Rank sort.
    if (t == dsDatabase) {
        for (size_t i = 0; i < m_displayOrder.size(); ++i)
            m_displayOrder[i] = int(i);
    }
    SortDisplayOrder();
    // Only row and column dimensions notify the owner, each with its own update code; other areas
    // change silently.
    if (m_owner && (m_area == dgRow || m_area == dgCol))
        m_owner->DimStateChanged(*this, m_area == dgRow ? TUpdateCode::RowSort : TUpdateCode::ColumnSort);
}

void TDimensionState::SetTotalAppearance(TTotalAppearance t)
{
    if (t == m_totalAppearance)
        return;
    m_totalAppearance = t;
    if (m_owner)
        m_owner->DimStateChanged(*this, TUpdateCode::TotalAppearance);
}

void TDimensionState::SetAttribute(const QString &name, bool rebuildCaptions)
{
    built();   // captions not rebuilt keep the attribute they were made with
    m_attributeName = name;
    if (!rebuildCaptions)
        return;
    for (TDimMember *m : m_flat)
        if (m->Position >= 0)
            m->Caption = captionOf(m->Position);
}

// -1 for a position out of range or one with no node.
int TDimensionState::NodeOfPosition(int position) const
{
    built();
    return position >= 0 && size_t(position) < m_nodeOfPosition.size() ? m_nodeOfPosition[size_t(position)] : -1;
}

QString TDimensionState::NodeCaption(int index) const { return Node(index)->Caption; }
bool TDimensionState::NodeVisible(int index) const { return Node(index)->Visible; }
void TDimensionState::SetNodeVisible(int index, bool visible) { Node(index)->Visible = visible; }
bool TDimensionState::HasChildren(int index) const { return !Node(index)->Children.empty(); }
int TDimensionState::ChildCount(int index) const { return int(Node(index)->Children.size()); }

// Walks the parent chain only, so a node is not its own ancestor.
bool TDimensionState::IsAncestor(int index, int ancestor) const
{
    for (const TDimMember *m = Node(index)->Parent; m; m = m->Parent)
        if (m->NodeIndex == ancestor)
            return true;
    return false;
}

void TDimensionState::HideSubtree(int index)
{
    std::function<void(TDimMember *)> hide = [&](TDimMember *m) {
        m->Visible = false;
        for (auto &c : m->Children)
            hide(c.get());
    };
    hide(Node(index));
}

void TDimensionState::UpdateHiddenFlag()
{
    if (m_treePending) {   // every member of a tree not made yet is visible
        m_hidden = false;
        return;
    }
    // Group nodes count too: one hidden node anywhere sets the flag.
    m_hidden = std::any_of(m_flat.begin(), m_flat.end(), [](const TDimMember *m) { return !m->Visible; });
}

TDimMember *TDimensionState::CreateMember(TDimMember *parent)
{
    // The caller owns the raw node until it is wrapped in a unique_ptr.
    auto *m = new TDimMember;
    m->Parent = parent;
    return m;
}

TDimMember *TDimensionState::AddChild(TDimMember *node)
{
    node->Children.push_back(std::unique_ptr<TDimMember>(CreateMember(node)));
    return node->Children.back().get();
}

// Children, Parent and NodeIndex are not copied; the copy gets an index only on the next reindex.
TDimMember *TDimensionState::CopyMember(const TDimMember *node)
{
    auto *m = CreateMember(nullptr);
    m->Position = node->Position;
    m->Visible = node->Visible;
    m->CreationOrder = node->CreationOrder;
    m->Group = node->Group;
    m->Caption = node->Caption;
    m->Rank = node->Rank;
    return m;
}

void TDimensionState::RemoveNode(TDimMembers &tree, TDimMember *node)
{
    TDimMembers &list = node->Parent ? node->Parent->Children : tree;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto &p) { return p.get() == node; }),
               list.end());
}

// Copies the root-to-leaf path under the group, reusing a matching non-group child at each step,
// so leaves that share ancestors end up under one copied ancestor. Only then is the leaf removed,
// because removal destroys it and any ancestors left empty. Example: for A→B→C where B holds only
// C, the group gets A→B→C; C and B are removed, and A is removed too if B was its only child.
void TDimensionState::moveLeafToGroup(TDimMember *leaf, int group)
{
    std::vector<TDimMember *> path;
    for (TDimMember *m = leaf; m; m = m->Parent)
        path.push_back(m);
    std::reverse(path.begin(), path.end());
    TDimMember *target = m_groups[size_t(group)].get();
    for (TDimMember *step : path) {
        TDimMember *found = nullptr;
        for (auto &c : target->Children)
            if (c->Position == step->Position && !c->Group) {
                found = c.get();
                break;
            }
        if (!found) {
            found = CopyMember(step);
            found->Parent = target;
            target->Children.push_back(std::unique_ptr<TDimMember>(found));
        }
        target = found;
    }
    // Remove the leaf and every ancestor left without children.
    TDimMember *node = leaf;
    while (node) {
        TDimMember *parent = node->Parent;
        // With no parent, the node is taken from the top of m_members.
        RemoveNode(m_members, node);
        if (!parent || !parent->Children.empty())
            break;
        node = parent;
    }
}

bool TDimensionState::MoveToGroup(TDimMember *node, int group)
{
    if (!node || group < 0 || group >= GroupCount())
        return false;
    built();
    // Only nodes of the member tree move.
    TDimMember *top = node;
    while (top->Parent)
        top = top->Parent;
    if (std::none_of(m_members.begin(), m_members.end(), [&](const auto &p) { return p.get() == top; }))
        return false;
    std::vector<TDimMember *> leaves;
    std::function<void(TDimMember *)> collect = [&](TDimMember *m) {
        if (m->Children.empty())
            leaves.push_back(m);
        for (auto &c : m->Children)
            collect(c.get());
    };
    // Leaves are gathered before any move, since each move changes the tree being walked. Node
    // indexes are not rebuilt here.
    collect(node);
    for (TDimMember *leaf : leaves)
        moveLeafToGroup(leaf, group);
    return !leaves.empty();
}

bool TDimensionState::MoveToGroup(int index, int group)
{
    if (index < 0 || index >= NodeCount())
        return false;
    return MoveToGroup(Node(index), group);
}

// Without an owner, only the hidden flag is refreshed.
void TDimensionState::ApplyMemberChange(bool asPage)
{
    if (m_owner)
        m_owner->ApplyMemberChange(*this, asPage);
    else
        UpdateHiddenFlag();
}

// Records in order: every group with its index and caption, then every group leaf with its group
// and hidden flag, then every hidden leaf of the member tree. ApplyStreamed replays them in this
// order, so groups exist before members move into them.
TStreamedDimState TDimensionState::CaptureStreamed() const
{
    built();
    TStreamedDimState s;
    s.Multiplier = m_multiplier;
    s.AttributeName = m_attributeName;
    s.FieldName = FieldName();
    s.DisplayName = m_displayName;
    s.Area = m_area;
    s.SortType = m_sortType;
    s.TotalAppearance = m_totalAppearance;
    // Text keys are used only when the dimension has a lookup with text keys and at least one
    // member; otherwise integer keys (or the position when there is no dimension).
    s.TextKeys = m_dim && m_dim->HasLookup() && m_dim->HasTextKeys() && m_dim->MemberCount() > 0;
    auto keyOf = [&](const TDimMember *m, TSaveMember &r) {
        if (s.TextKeys)
            r.TextKey = m_dim->TextKey(m->Position);
        else
            r.Key = m_dim ? m_dim->IntegerKey(m->Position) : m->Position;
    };
    for (size_t g = 0; g < m_groups.size(); ++g) {
        TSaveMember r;
        r.Group = true;
        r.Caption = m_groups[g]->Caption;
        r.GroupIndex = int(g);
        s.Members.push_back(r);
    }
    std::function<void(const TDimMember *, int)> groupLeaves = [&](const TDimMember *m, int g) {
        if (m->Children.empty() && !m->Group) {
            TSaveMember r;
            r.InGroup = true;
            r.GroupIndex = g;
            r.Hidden = !m->Visible;
            keyOf(m, r);
            s.Members.push_back(r);
        }
        for (auto &c : m->Children)
            groupLeaves(c.get(), g);
    };
    for (size_t g = 0; g < m_groups.size(); ++g)
        groupLeaves(m_groups[g].get(), int(g));
    std::function<void(const TDimMember *)> hiddenLeaves = [&](const TDimMember *m) {
        if (m->Children.empty() && !m->Visible) {
            TSaveMember r;
            r.Hidden = true;
            keyOf(m, r);
            s.Members.push_back(r);
        }
        for (auto &c : m->Children)
            hiddenLeaves(c.get());
    };
    for (auto &m : m_members)
        hiddenLeaves(m.get());
    return s;
}

// Depth-first, returning the first match; nodes with a negative position are not compared but
// their children are searched.
TDimMember *TDimensionState::findByKey(TDimMembers &tree, const TSaveMember &r, bool textKeys)
{
    for (auto &m : tree) {
        if (m->Position >= 0) {
            const bool hit = textKeys ? m_dim->TextKey(m->Position) == r.TextKey
                                      : m_dim->IntegerKey(m->Position) == r.Key;
            if (hit)
                return m.get();
        }
        if (TDimMember *f = findByKey(m->Children, r, textKeys))
            return f;
    }
    return nullptr;
}

// Rebuilds the tree and groups from the dimension, then replays the records. The group record with
// index 0 renames the initial group and the others are appended in arrival order. Records whose
// key is not found, for example a member already moved to a group, are skipped. Finally nodes are
// reindexed by creation order.
void TDimensionState::ApplyStreamed(const TStreamedDimState &saved)
{
    m_multiplier = saved.Multiplier;
    m_attributeName = saved.AttributeName;
    m_displayName = saved.DisplayName;
    m_area = saved.Area;
    m_sortType = saved.SortType;
    m_totalAppearance = saved.TotalAppearance;
    m_treePending = false;
    buildMemberTree();
    resetGroups();
    for (const TSaveMember &r : saved.Members) {
        if (r.Group) {
            if (r.GroupIndex == 0) {
                m_groups[0]->Caption = r.Caption;
            } else {
                auto g = std::make_unique<TDimMember>();
                g->Group = true;
                g->Caption = r.Caption;
                m_groups.push_back(std::move(g));
            }
            continue;
        }
        if (!m_dim)
            continue;
        TDimMember *node = findByKey(m_members, r, saved.TextKeys);
        if (!node)
            continue;
        node->Visible = !r.Hidden;
        if (r.InGroup)
            MoveToGroup(node, r.GroupIndex);
    }
    reindexNodes(true);
}

// Returns the first state whose field name matches under case folding, or nullptr.
TDimensionState *TDimensionStates::FindByName(const QString &fieldName) const
{
    for (const auto &s : Items)
        if (textKeyEquals(s->FieldName(), fieldName))
            return s.get();
    return nullptr;
}

} // namespace ombrix::cube
