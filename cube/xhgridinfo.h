#pragma once
// The pivot layout model: places the cube's dimensions on rows, columns and
// pages, aggregates the facts into cells (base cells, parent roll-ups, totals
// by mask, statistics), builds the row and column label trees, the value
// matrices with their sub-functions, and keeps named pivot states.
#include "cube/xhcells.h"
#include "cube/xhdimstate.h"
#include "cube/xhformula.h"
#include "cube/xhpivotcube.h"
#include "cube/xhsummaryarray.h"
#include "cube/xhsummarysettings.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ombrix::cube {

constexpr int MaxActiveDimensions = 32;
constexpr int UnknownDimension = -9999;

enum TSubLevelNodeType { ltSummary, ltFunction, ltSubFunction };

struct TLabelNode;
using TLabelNodes = std::vector<std::unique_ptr<TLabelNode>>;

// One label of the row or column header.
struct TLabelNode {
    int Node = -1;                 // member node of the dimension state; -1 for a total
    int Dim = -1;
    TDimensionState *State = nullptr;
    TLabelNode *Parent = nullptr;
    TLabelNodes Children;
    bool ExpandedNext = false;     // expanded into the next dimension
    bool ExpandedLevels = false;   // expanded into member levels
    int Level = 1;
    int HeaderOffset = 0;
    bool NextButton = false;
    bool LevelButton = false;
    int LeafIndex = -1;
    int AreaPosition = 0;          // position of its dimension in the area list
    // Cell rectangle, written by the grid for hit tests.
    int Left = 0, Top = 0, Right = -1, Bottom = -1;
    bool IsTotal() const { return Node < 0; }
    bool IsExpanded() const { return ExpandedNext || ExpandedLevels; }
};

// One dimension header cell.
struct TCaptionNode {
    int Dim = -1;
    TDimensionState *State = nullptr;
    int Levels = 1;
    int Offset = 0;
    int Left = 0, Top = 0, Right = -1, Bottom = -1;
};

// An expanded label remembered across a relayout or in a pivot state.
struct TOpenDimNode {
    int Member = -1;
    int Offset = 0;
    int Dim = -1;
    bool MemberLevels = false;
    std::vector<TOpenDimNode> Children;
};

enum class TValueSortDirection { Ascending = 0, Descending = 1, None = 2 };

struct TValueSortData {
    std::vector<int> ColumnPath;
    int SettingsIndex = 0;
    int SubFunction = 0;
    int Function = 0;
    TValueSortDirection Direction = TValueSortDirection::None;
};

// A data column: the (summary, function, sub-function) shown under a column leaf.
struct TDataColumnEntry {
    int SettingsIndex = 0;
    int Function = 0;
    int SubFunction = 0;
};

// Header node above the data columns.
struct TSubLevelNode {
    TSubLevelNodeType Kind = ltSummary;
    int SettingsIndex = 0;
    int Function = 0;
    int SubFunction = 0;
    int ColumnLeaf = 0;
};

// Saved summary settings item of a pivot state.
struct TStreamedSumInfo {
    std::array<TFunctionInfo, FunctionCount> Functions;
    bool Calculated = false;
    QString Formula;
    QString FieldName;
    QString DisplayName;
};

struct TPivotState {
    QStringList RowNames, ColumnNames;
    bool HasRowOpen = false, HasColumnOpen = false;
    std::vector<TOpenDimNode> RowOpen, ColumnOpen;
    std::vector<TStreamedDimState> DimStates;
    bool HasSettings = false;
    std::vector<TStreamedSumInfo> Settings;
};

// A fact changed in the fact-table editor: its row among the facts shown and its new value.
struct TPostedFact {
    qint64 Row = 0;
    double Value = 0;
};

class TGridInfo;

class TPivotStates {
public:
    TPivotState *Add(const QString &name);
    int IndexOf(const QString &name) const;   // case-insensitive, locale-aware
    bool Delete(const QString &name);
    void Clear();
    int Count() const { return int(m_states.size()); }
    TPivotState *Items(int i) const { return m_states.at(size_t(i)).get(); }
    QString Name(int i) const { return m_names.at(i); }
    void Capture(TPivotState &state, TGridInfo &model) const;
private:
    std::vector<std::unique_ptr<TPivotState>> m_states;
    QStringList m_names;
};

// What each cell of a layout takes while it is shown: its value and its mark, for each
// visible summary, function and sub-function.
inline constexpr qint64 BytesCelulaLeiaute = qint64(sizeof(double) + 1);
// "O cubo não pode ser mostrado: o seu leiaute teria L linhas por C colunas (N células), que
// ocupariam M MB de memória, mais do que o limite de X MB. ..."
QString TextoLeiauteGrandeDemais(qint64 Linhas, qint64 Colunas, double Bytes, qint64 Maximo);

class TGridInfo : public ICubeListener, public IDimStateOwner {
public:
    TGridInfo();
    ~TGridInfo() override;
    TGridInfo(const TGridInfo &) = delete;
    TGridInfo &operator=(const TGridInfo &) = delete;

    static inline const QString TotalCaption = QStringLiteral("Total");
    static inline const QString UnknownAttribute = QStringLiteral("Desconhecido");

    // The memory a layout's cells may take: a layout past it is refused, naming its size
    // (an ombrix::Erro of the update that lays it out), and nothing is shown.
    static constexpr qint64 MaximoBytesLeiautePadrao = qint64(1024) * 1024 * 1024;
    qint64 MaximoBytesLeiaute = MaximoBytesLeiautePadrao;

    // --- cube and notifications -------------------------------------------------
    void SetCube(TPivotCube *cube);
    TPivotCube *Cube() const { return m_cube; }
    void CubeChanged(TCubeChange code, TCustomPivotCube *cube) override;
    void CubeDestroyed(TCustomPivotCube *cube) override;
    // An update bracket: the outermost EndUpdate does the work of its code, then sends the
    // update message, also when the work raises. Prefer TUpdateGuard to pairing them by hand.
    void BeginUpdate();
    void EndUpdate(TUpdateCode code);
    // The update message: called once per outermost EndUpdate with its code (and with
    // CubeSet from SetCube).
    std::function<void(TUpdateCode code)> OnUpdate;

    // --- events of the grid -----------------------------------------------------------
    std::function<void(int dim, bool &allow, int position, TDimGroup area)> BeforeMoveDim;
    std::function<void(int dim, int position, TDimGroup area)> AfterMoveDim;
    std::function<void(int dim, int expanded, int member)> OnExpandDimValue;
    std::function<int(const TDimensionState &, int, int)> OnCompareDimensionMembers;
    TOnCalcAggregateFunction OnCalcAggregateFunction;
    std::function<void(TGridInfo &, const QString &)> OnPivotStateSaved, OnPivotStateDeleted;
    // The fact-table editor of the grid controls (the grid widget sets it): shows `facts`,
    // whose value column (the first) may be changed when `editable`; true on OK, with the
    // changed records in `posted`.
    std::function<bool(const MemoryRowSource &facts, bool editable, std::vector<TPostedFact> &posted)> FactEditor;
    // Facts edited and confirmed: `keys` holds the key values and the new value of every
    // changed record (none when the cube has no key fields); setting `accept` writes the
    // new values into the fact table and recomputes the cells.
    std::function<void(MemoryRowSource *keys, bool &accept)> OnEditFactTable;

    // --- settings ---------------------------------------------------------------------
    TSummarySettings &SummarySettings() { return m_settings; }
    TFunctionDefs &FunctionDefs() { return m_defs; }
    void SummariesChanged(bool rebuildStates);
    TDimensionStates &DimStates() { return m_states; }
    TDimensionState *DimState(int dim) const { return m_states[dim]; }

    // --- areas ---------------------------------------------------------------------------
    const std::vector<int> &RowDims() const { return m_rows; }
    const std::vector<int> &ColumnDims() const { return m_cols; }
    const std::vector<int> &PageDims() const { return m_pages; }
    const std::vector<int> &ActiveDims() const { return m_active; }
    int DigitIndex(int dim) const;   // position among the active dimensions, -1 when none
    std::uint64_t Multiplier(int digitIndex) const { return m_mult.at(size_t(digitIndex)); }
    void MoveDimension(int dim, TDimGroup area, int position);
    void MoveDimensionAt(TDimGroup fromArea, int fromPosition, TDimGroup toArea, int toPosition);
    int DimensionAt(TDimGroup area, int position) const;
    QString DimensionFieldName(int dim) const;

    // --- layout -----------------------------------------------------------------------
    void Rebuild();
    void Recompute();
    void Relayout();
    void Relabel();
    void Resort();
    void ApplySort();
    TValueSortData &ValueSort() { return m_sort; }
    void SetValueSortPath(const TLabelNode *columnLabel);
    void ExpandNode(TLabelNode *node, bool inColumns, bool intoMemberLevels);
    void CollapseNode(TLabelNode *node, bool inColumns);
    void ExpandAll(TDimensionState *state);
    void CollapseAll(TDimensionState *state);
    void SetWordWrap(bool on);
    bool WordWrap() const { return m_wordWrap; }
    void SetDisplayDepth(TSubLevelNodeType depth);
    TSubLevelNodeType DisplayDepth() const { return m_depth; }

    const TLabelNodes &RowTree() const { return m_rowTree; }
    const TLabelNodes &ColumnTree() const { return m_colTree; }
    int RowLeafCount() const { return int(m_rowLeaves.size()); }
    int ColumnLeafCount() const { return int(m_colLeaves.size()); }
    TLabelNode *RowLeaf(int i) const { return m_rowLeaves.at(size_t(i)); }   // null: the virtual leaf
    TLabelNode *ColumnLeaf(int i) const { return m_colLeaves.at(size_t(i)); }
    int DataColumnCount() const;
    int DataColumnsPerLeaf() const { return int(m_entries.size()); }
    TLabelNode *DataColumnLeaf(int dataColumn) const;
    int RowHeaderWidth() const;
    int ColumnHeaderHeight() const;
    const std::vector<TCaptionNode> &RowCaptions() const { return m_rowCaptions; }
    const std::vector<TCaptionNode> &ColumnCaptions() const { return m_colCaptions; }
    const std::vector<TSubLevelNode> &DataColumnNodes() const { return m_subNodes; }

    TLabelNode *NodeAt(bool inColumns, int column, int row, int *button = nullptr) const;   // button 1 next, 2 levels
    const TCaptionNode *CaptionNodeAt(bool inColumns, int column, int row) const;
    bool IsTotalNode(const TLabelNode *l) const { return l && l->Node < 0; }
    bool IsExpanded(const TLabelNode *l) const { return l && l->IsExpanded(); }
    bool HasButton(const TLabelNode *l) const { return l && (l->NextButton || l->LevelButton); }
    QString LabelCaption(const TLabelNode *l) const;
    TLabelNode *LabelGrandparent(const TLabelNode *l) const;
    bool LabelAttributes(const TLabelNode *l, QStringList &names, QStringList &values) const;

    // --- values -------------------------------------------------------------------------
    // Digits per active dimension: a node index or -1 for the total.
    std::vector<int> CellDigits(const TLabelNode *rowLeaf, const TLabelNode *columnLeaf) const;
    bool IsEmptyCell(const std::vector<int> &digits);
    bool GetFunctionValue(int summary, const std::vector<int> &digits, int function, double &value);
    bool GetSummaryValue(const TSummaryInfo *item, const std::vector<int> &digits, int function, double &value);
    bool GetCorrelation(int summaryA, int summaryB, const std::vector<int> &digits, double &value);
    bool GetDataCellValue(int row, int dataColumn, double &value) const;
    bool GetColumnSummary(int dataColumn, int &settingsIndex, int &subFunction, int &function) const;
    QString GetDataColumnCaption(const TSubLevelNode &node) const;
    std::vector<qint64> FactRecordsOfCell(int row, int dataColumn) const;
    // The facts of a cell as rows: the summary value, then one text per plain dimension.
    std::unique_ptr<MemoryRowSource> FactDataSetOfCell(int row, int dataColumn, std::vector<qint64> *records = nullptr) const;
    // The key values of the facts of a cell: one field per key field of the cube
    // (name and type from its key set), then a real field named like the summary
    // holding the fact value. None without key fields, for a calculated summary
    // or a cell without facts.
    std::unique_ptr<MemoryRowSource> FactKeysOfCell(int row, int dataColumn, std::vector<qint64> *records = nullptr) const;
    // Shows the facts of a cell in the fact editor; their values can be changed when the
    // cube has key fields and there is an OnEditFactTable handler. False when nothing was
    // shown (a calculated summary, a cell without facts, a cell outside the grid, no editor).
    bool EditCellFacts(int row, int dataColumn);

    // --- member commands on a label (its siblings: the labels with the same parent,
    // or the top level of its area; a total label stands for its parent) -----------
    void HideFollowingSiblings(TLabelNode *label, bool inColumns);
    void HideAllExcept(TLabelNode *label, bool inColumns);
    void GroupFollowingSiblings(TLabelNode *label, bool inColumns, int group);
    void MoveLabelToGroup(TLabelNode *label, int group);

    // --- colour range of the grid's colour scale ----------------------------------------
    struct TColoredCells {
        std::vector<std::pair<int, int>> Cells;   // (row, data column)
        double Min = 0, Max = 0;
    };
    void BuildColourRange(int row, int dataColumn);
    int ColourRangeIndex(int row, int dataColumn) const;
    const TColoredCells &ColourRange() const { return m_colour; }

    // --- member changes (dimension-state owner) ---------------------------------------
    void DimStateChanged(TDimensionState &state, TUpdateCode code) override;
    std::optional<int> CompareDimensionMembers(const TDimensionState &s, int a, int b) override;
    void ApplyMemberChange(TDimensionState &state, bool asPage) override;

    // --- pivot states -----------------------------------------------------------------
    TPivotStates &PivotStates() { return m_pivotStates; }
    QString CurrentPivotState() const { return m_currentState; }
    void SavePivotState(const QString &name);
    void DeletePivotState(const QString &name);
    void SelectPivotState(const QString &name);
    void ApplyPivotState(const TPivotState *state);
    std::vector<TOpenDimNode> CaptureOpenNodes(bool columns) const;

private:
    // The facts of a summary in ascending value order, with their base cells.
    struct ValueEntry {
        double value;
        std::int32_t row;
        std::int32_t cell;
    };
    using ValueOrder = std::vector<ValueEntry, TLargeBlockAllocator<ValueEntry>>;
    struct Stats {
        bool valueOrder = false;
        std::vector<TTwoPassResults> results;
    };
    struct GridMatrix {
        int Sub = 0;
        std::vector<double> Values;   // [column leaf * rows + row]
        std::vector<char> Has;
    };
    struct GridFunction {
        int Function = 0;
        std::vector<GridMatrix> Matrices;   // sub-function 0 first when visible
    };
    struct GridSummary {
        int SettingsIndex = 0;
        const TSummaryInfo *Item = nullptr;
        std::vector<GridFunction> Functions;
    };

    void doWork(TUpdateCode code);
    // Opens and closes an update bracket: the work of `code` runs now unless a bracket is open.
    void runUpdate(TUpdateCode code);
    void clearAll();
    void syncSettings();
    void pairSummaryStates();
    void dropValueCaches(bool base);
    bool buildActiveList();
    void computeBaseCells();
    void computeRollups();
    void decodeKey(std::uint64_t key, std::vector<int> &digits) const;
    void forEachAncestorKey(std::uint64_t key, const std::vector<int> &digits, const std::vector<int> &dims,
                            bool skipSelf, const std::function<void(std::uint64_t)> &f) const;
    const TCellSet &totals(std::uint32_t mask);
    bool finestIsBase();
    const Stats &stats(int summary, std::uint32_t mask, bool median);
    const ValueOrder &valueOrder(int summary);
    const TRecordCells &recordCells();
    std::uint64_t keyOf(const std::vector<int> &digits, std::uint32_t &mask) const;
    bool hiddenDigit(const std::vector<int> &digits) const;
    bool multiLevel(int digitIndex) const;
    const std::vector<int> &positionDigits(int dim) const;
    void checkCapacity(const std::vector<int> &active) const;
    TLabelNodes &tree(bool columns) { return columns ? m_colTree : m_rowTree; }
    const std::vector<int> &area(bool columns) const { return columns ? m_cols : m_rows; }
    void buildLevel(bool columns, TLabelNode *parent, int areaPos, int parentNode, int level);
    void setButtons(bool columns, TLabelNode *l);
    void expandLabel(bool columns, TLabelNode *l, bool intoMemberLevels);
    bool expandableArea(const TDimensionState *state, bool &columns) const;
    void pathDigits(const TLabelNode *l, std::vector<int> &digits) const;
    void replayOpen(bool columns, TLabelNodes &nodes, const std::vector<TOpenDimNode> &open);
    void captureOpen(const TLabelNodes &nodes, std::vector<TOpenDimNode> &out) const;
    // The fact records of a cell whose data column shows a source summary (`item`);
    // empty for a calculated summary or a cell outside the grid.
    std::vector<qint64> sourceFactsOfCell(int row, int dataColumn, const TSummaryInfo *&item) const;
    // The key values of fact records with a value of `item` each (`values`, in record order).
    std::unique_ptr<MemoryRowSource> keyRows(const TSummaryInfo &item, const std::vector<qint64> &records,
                                             const std::vector<double> &values) const;
    void sortSiblings(bool columns, TLabelNodes &nodes, const std::function<int(const TLabelNode *, const TLabelNode *)> &cmp);
    int memberOrder(const TLabelNode *a, const TLabelNode *b) const;
    void collectLeaves(bool columns);
    void buildCaptions(bool columns);
    void buildValueMatrices();
    // How many matrices of rows × columns buildValueMatrices makes at most.
    qint64 matrizesDoLeiaute() const;
    void buildDataColumns();
    void deriveSubFunction(int sub, const GridMatrix &value, GridMatrix &out, const GridSummary &gs, int function);
    const GridMatrix *matrixOf(int settingsIndex, int function, int sub) const;
    const TFormulaParser *parserOf(const TSummaryInfo *item);
    void moveDimension(int dim, TDimGroup area, int position);

    TPivotCube *m_cube = nullptr;
    TDimensionStates m_states;
    std::vector<int> m_rows, m_cols, m_pages;
    std::vector<int> m_active, m_digitOf;
    std::vector<std::uint64_t> m_mult;
    std::uint64_t m_capacity = 1;
    bool m_activeValid = false;
    bool m_pageFilterChanged = true;

    TSummarySettings m_settings;
    TFunctionDefs m_defs;

    // Caches, finest to coarsest.
    bool m_baseValid = false, m_rollupValid = false;
    TCellSet m_base, m_rollup;
    std::vector<std::vector<int>> m_digitMaps;   // per active dimension: position -> node (-1 drops)
    std::vector<std::vector<int>> m_pageMaps;    // page dimensions with hidden members
    std::vector<int> m_pageDimsFiltered;
    std::map<std::uint32_t, TCellSet> m_masks;
    std::optional<bool> m_finestIsBase;       // totals(0) is m_base itself
    std::map<std::pair<int, std::uint32_t>, Stats> m_stats;
    std::map<int, ValueOrder> m_valueOrder;
    std::vector<TCellDimension> m_baseDims;   // the dimensions the base cells were aggregated by
    TRecordCells m_recordCell;                // base cell of every fact, -1 when dropped
    bool m_recordCellValid = false;           // m_recordCell is made when first read
    std::map<std::tuple<std::uint32_t, int, int>, std::map<std::int64_t, double>> m_corr;
    std::map<const TSummaryInfo *, std::unique_ptr<TFormulaParser>> m_parsers;
    std::map<const TSummaryInfo *, bool> m_badFormula;

    TLabelNodes m_rowTree, m_colTree;
    std::vector<TLabelNode *> m_rowLeaves, m_colLeaves;
    std::vector<TCaptionNode> m_rowCaptions, m_colCaptions;
    std::vector<TOpenDimNode> m_rowOpenCopy, m_colOpenCopy;
    bool m_replayOpen = false;
    std::vector<GridSummary> m_grid;
    std::vector<TDataColumnEntry> m_entries;
    std::vector<TSubLevelNode> m_subNodes;
    TValueSortData m_sort;
    TSubLevelNodeType m_depth = ltSubFunction;
    bool m_wordWrap = false;

    TColoredCells m_colour;
    std::vector<TLabelNode *> labelSiblings(TLabelNode *label, bool inColumns) const;
    bool inGroup(const TLabelNode *label) const;

    TPivotStates m_pivotStates;
    QString m_currentState;
    int m_updates = 0;
    int m_formulaDepth = 0;
};

// Holds an update bracket of a layout model open for its lifetime: BeginUpdate when made,
// EndUpdate with its code when it goes. Nested guards keep the code of the outermost one.
// Leaving the scope normally runs the work of the code, and an error of that work reaches
// the caller. Leaving it by an exception still closes the bracket (the outermost one
// attempts the work, resets the counter and sends the update message once), and the first
// exception goes on.
class TUpdateGuard {
public:
    TUpdateGuard(TGridInfo &grid, TUpdateCode code);
    ~TUpdateGuard() noexcept(false);
    TUpdateGuard(const TUpdateGuard &) = delete;
    TUpdateGuard &operator=(const TUpdateGuard &) = delete;

private:
    TGridInfo &m_grid;
    TUpdateCode m_code;
    int m_exceptions;
};

} // namespace ombrix::cube
