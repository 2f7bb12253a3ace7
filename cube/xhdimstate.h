#pragma once
// Dimension states: the member tree of one cube dimension as the pivot layout
// shows it (groups, "Outros", hidden members, display order). Node indexes are
// the digits of the cell keys.
#include "cube/xhconsts.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ombrix::cube {

class TDimension;
class TDimensionState;

class TDimMember;
using TDimMembers = std::vector<std::unique_ptr<TDimMember>>;

class TDimMember {
public:
    int Position = -1;          // member position; -1 user group, -2 "Outros"
    TDimMembers Children;
    TDimMember *Parent = nullptr;
    QString Caption;
    bool Visible = true;
    int CreationOrder = -1;
    bool Group = false;
    int Rank = -1;              // first-appearance rank
    int NodeIndex = -1;         // index in the flat node list
    bool IsLeaf() const { return Children.empty(); }
};

// What a dimension state asks of the layout model that owns it.
class IDimStateOwner {
public:
    virtual ~IDimStateOwner() = default;
    // Update code of the layout model (row or column sort after a sort, total appearance
    // after a total change).
    virtual void DimStateChanged(TDimensionState &state, TUpdateCode code) = 0;
    // Custom member order; no value when there is no handler.
    virtual std::optional<int> CompareDimensionMembers(const TDimensionState &, int, int) { return std::nullopt; }
    // After visibility or group changes (pages: recompute base cells).
    virtual void ApplyMemberChange(TDimensionState &state, bool asPage) = 0;
};

// The saved form of a dimension state (kept in pivot states).
struct TSaveMember {
    qint64 Key = 0;
    QString TextKey;
    bool Group = false;
    QString Caption;
    int GroupIndex = 0;
    bool Hidden = false;
    bool InGroup = false;
    int Further = 0;
};

struct TStreamedDimState {
    std::uint64_t Multiplier = 0;
    QString AttributeName;
    QString FieldName;
    QString DisplayName;
    TDimGroup Area = dgRow;
    TDimSortType SortType = dsDatabase;
    TTotalAppearance TotalAppearance = taLast;
    bool TextKeys = false;
    std::vector<TSaveMember> Members;
};

class TDimensionState {
public:
    static inline const QString OthersCaption = QStringLiteral("Outros");

    TDimensionState(IDimStateOwner *owner = nullptr) : m_owner(owner) {}

    // Takes the dimension's settings; its member tree is made when first read (a page
    // dimension of many members that nobody opens costs nothing).
    void InitFromDimension(int dimIndex, TDimension *dim);
    void BuildMemberTree();
    void ResetGroups();
    void ReindexNodes(bool byCreationOrder);

    int DimIndex() const { return m_dimIndex; }
    TDimension *Dimension() const { return m_dim; }
    QString DisplayName() const { return m_displayName; }
    QString FieldName() const;
    QString AttributeName() const { return m_attributeName; }
    void SetAttribute(const QString &name, bool rebuildCaptions);
    TDimGroup Area() const { return m_area; }
    void SetArea(TDimGroup area) { m_area = area; }
    TTotalAppearance TotalAppearance() const { return m_totalAppearance; }
    void SetTotalAppearance(TTotalAppearance t);
    TDimSortType SortType() const { return m_sortType; }
    void SetSortType(TDimSortType t);
    std::uint64_t Multiplier() const { return m_multiplier; }
    void SetMultiplier(std::uint64_t m) { m_multiplier = m; }
    int MemberLevels() const { return m_memberLevels; }
    void SetMemberLevels(int n) { m_memberLevels = n; }
    bool Hidden() const { return m_hidden; }

    // Nodes (index = cell digit).
    int NodeCount() const { return int(built().m_flat.size()); }
    TDimMember *Node(int index) const { return built().m_flat.at(size_t(index)); }
    int NodeLevel(int index) const { return built().m_level.at(size_t(index)); }
    int DescendantCount(int index) const { return built().m_descendants.at(size_t(index)); }
    int ParentNode(int index) const { return built().m_parent.at(size_t(index)); }
    qint64 MemberKey(int index) const { return built().m_memberKey.at(size_t(index)); }
    const std::vector<int> &NodeChildren(int index) const { return built().m_children.at(size_t(index)); }
    const std::vector<int> &TopLevelNodes() const { return built().m_topLevel; }
    int DeepestLevel() const { return built().m_deepest; }
    int NodeOfPosition(int position) const;
    const std::vector<int> &DisplayOrder() const { return built().m_displayOrder; }
    int DisplayRank(int index) const { return built().m_displayRank.at(size_t(index)); }
    const std::vector<int> &NodeOfPositionMap() const { return built().m_nodeOfPosition; }

    TDimMembers &MemberTree() { return built().m_members; }
    TDimMembers &GroupTree() { return built().m_groups; }
    int GroupCount() const { return int(built().m_groups.size()); }

    QString NodeCaption(int index) const;
    bool NodeVisible(int index) const;
    void SetNodeVisible(int index, bool visible);
    bool HasChildren(int index) const;
    int ChildCount(int index) const;
    bool IsAncestor(int index, int ancestor) const;
    void HideSubtree(int index);
    void UpdateHiddenFlag();

    // Tree editing (used when a saved analysis restores groups).
    TDimMember *CreateMember(TDimMember *parent);
    TDimMember *AddChild(TDimMember *node);
    TDimMember *CopyMember(const TDimMember *node);
    void RemoveNode(TDimMembers &tree, TDimMember *node);
    bool MoveToGroup(int index, int group);
    bool MoveToGroup(TDimMember *node, int group);

    void ApplyMemberChange(bool asPage);

    TStreamedDimState CaptureStreamed() const;
    void ApplyStreamed(const TStreamedDimState &saved);

    // Re-sorts the display order by the sort type.
    void SortDisplayOrder();

private:
    // The state with its member tree made (InitFromDimension leaves it to the first reader).
    TDimensionState &built() const
    {
        auto *self = const_cast<TDimensionState *>(this);
        if (m_treePending)
            self->buildPending();
        return *self;
    }
    void buildPending();
    void buildMemberTree();
    void resetGroups();
    void reindexNodes(bool byCreationOrder);
    void collectFlat(TDimMembers &tree);
    TDimMember *findByKey(TDimMembers &tree, const TSaveMember &m, bool textKeys);
    void moveLeafToGroup(TDimMember *leaf, int group);
    QString captionOf(int position) const;

    IDimStateOwner *m_owner = nullptr;
    int m_dimIndex = -1;
    TDimension *m_dim = nullptr;
    std::vector<int> m_displayOrder, m_displayRank;
    int m_memberLevels = 1;
    TDimGroup m_area = dgRow;
    std::uint64_t m_multiplier = 0;
    TTotalAppearance m_totalAppearance = taLast;
    std::vector<int> m_level, m_descendants, m_topLevel;
    std::vector<std::vector<int>> m_children;
    int m_deepest = 0;
    std::vector<qint64> m_memberKey;
    std::vector<int> m_parent;
    std::vector<int> m_nodeOfPosition;
    TDimMembers m_members, m_groups;
    std::vector<TDimMember *> m_flat;
    bool m_hidden = false;
    bool m_treePending = false;
    QString m_displayName, m_attributeName;
    TDimSortType m_sortType = dsDatabase;
};

class TDimensionStates {
public:
    std::vector<std::unique_ptr<TDimensionState>> Items;
    int Count() const { return int(Items.size()); }
    TDimensionState *operator[](int i) const { return Items.at(size_t(i)).get(); }
    TDimensionState *FindByName(const QString &fieldName) const;
};

} // namespace ombrix::cube
