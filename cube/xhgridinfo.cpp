/*
 * Keeps the pivot grid model over a cube: which dimensions sit in rows, columns and pages, the
 * aggregated cells for each combination of totalled dimensions, the row and column label trees,
 * and the value matrices the grid shows. Facts are aggregated into base cells keyed by a
 * mixed-radix number with one digit per active dimension, where the digit NodeCount stands for
 * that dimension's total. Roll-ups add the parent nodes, and totals(mask) derives and caches the
 * cells for each set of totalled digits. Changes run inside TUpdateGuard brackets whose outermost
 * close calls doWork, which chains Recompute (key layout and base cells), Relayout (label trees),
 * Resort and Relabel (leaves, captions, matrices) as the update code needs. Value caches are
 * dropped whenever the active list, the page filter or the facts change, and pivot states capture
 * and replay the layout and summary settings by name.
 */
#include "cube/xhgridinfo.h"

#include "cube/xharrays.h"

#include <QLocale>
#include <QScopeGuard>

#include <algorithm>
#include <exception>
#include <cmath>
#include <numeric>

namespace ombrix::cube {

namespace {

// Raised by checkCapacity, from buildActiveList and from moveDimension, when the product of the
// active dimensions' radices passes the signed 64-bit key range.
const QString CapacityMessage = QStringLiteral(
    "Capacidade do cubo muito extensa. Diminua o número de dimensões ativas ou a capacidade de dimensões.");
// Raised when more than MaxActiveDimensions dimensions would be active; total masks are 32-bit
// words with one bit per active digit.
const QString TooManyMessage = QStringLiteral(
    "Muitas dimensões definidas. Não pode haver mais de 32 dimensões ativas no grid.");

// Pivot-state names are matched through localeCompare with false as its third argument; a result
// of 0 counts as the same name.
int caseInsensitiveCompare(const QString &a, const QString &b) { return localeCompare(a, b, false); }

} // namespace

// --- pivot state list ------------------------------------------------------------------

TPivotState *TPivotStates::Add(const QString &name)
{
    // States and names are parallel lists kept at the same index. Add does not look for an
    // existing name, so SavePivotState calls IndexOf first to avoid two entries under one name.
    m_states.push_back(std::make_unique<TPivotState>());
    m_names << name;
    return m_states.back().get();
}

// Linear search returning the first index whose name compares equal, or -1 when none does.
int TPivotStates::IndexOf(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (caseInsensitiveCompare(m_names.at(i), name) == 0)
            return i;
    return -1;
}

// Removes the state and its name at the same index so the two lists stay aligned; false when no
// name matches.
bool TPivotStates::Delete(const QString &name)
{
    const int i = IndexOf(name);
    if (i < 0)
        return false;
    m_states.erase(m_states.begin() + i);
    m_names.removeAt(i);
    return true;
}

void TPivotStates::Clear()
{
    m_states.clear();
    m_names.clear();
}

// --- construction, cube, updates -------------------------------------------------------

TGridInfo::TGridInfo() : m_settings(this) {}

// Detaches from the cube so that it cannot call back into a destroyed model.
TGridInfo::~TGridInfo()
{
    if (m_cube)
        m_cube->RemoveListener(this);
}

// Setting the same cube again does nothing. The old cube loses this listener before the pointer
// changes, OnUpdate hears CubeSet before the new cube is attached, and attaching makes the cube
// send its change message, which reaches CubeChanged and rebuilds.
void TGridInfo::SetCube(TPivotCube *cube)
{
    if (cube == m_cube)
        return;
    if (m_cube)
        m_cube->RemoveListener(this);
    m_cube = cube;
    if (OnUpdate)
        OnUpdate(TUpdateCode::CubeSet);
    if (m_cube)
        m_cube->AddListener(this);   // answers with the change message
}

// Only the active-or-data change is handled: the settings are first brought in line with the
// cube's dimension map, so Rebuild pairs summaries against current items.
void TGridInfo::CubeChanged(TCubeChange code, TCustomPivotCube *)
{
    if (code != TCubeChange::ActiveOrDataSet)
        return;
    syncSettings();
    Rebuild();
}

// A notice from another cube is ignored. The pointer is cleared without RemoveListener, and every
// cache, tree and saved pivot state goes, since they all refer to this cube's dimensions.
void TGridInfo::CubeDestroyed(TCustomPivotCube *cube)
{
    if (cube != m_cube)
        return;
    m_cube = nullptr;
    clearAll();
    m_pivotStates.Clear();
    m_currentState.clear();
}

// Nesting counter: only the outermost EndUpdate does the work.
void TGridInfo::BeginUpdate() { ++m_updates; }

// Inner closes just decrement. With two nested guards the counter reaches 2; the inner close
// brings it to 1 and only the outer close runs doWork, with the outer guard's code. On failure the
// counter is reset and OnUpdate told before rethrowing, so the next bracket starts from zero.
void TGridInfo::EndUpdate(TUpdateCode code)
{
    if (m_updates > 1) {
        --m_updates;
        return;
    }
    try {
        doWork(code);
    } catch (...) {
        m_updates = 0;
        if (OnUpdate)
            OnUpdate(code);
        throw;
    }
    m_updates = 0;
    if (OnUpdate)
        OnUpdate(code);
}

// A guard built and destroyed at once: its open and close alone run doWork for the code.
void TGridInfo::runUpdate(TUpdateCode code)
{
    TUpdateGuard update(*this, code);
}

// Maps each update code to the part of the pipeline it invalidates. Recompute rebuilds the key
// layout and base cells before Relayout rebuilds the trees (and, through Resort, leaves, captions
// and matrices); Relabel redoes leaves, captions and matrices; DisplayDepth redoes only the
// matrices and data-column headers; CubeSet needs no work.
void TGridInfo::doWork(TUpdateCode code)
{
    switch (code) {
    case TUpdateCode::Recompute:
    case TUpdateCode::MoveDimension:
    case TUpdateCode::PivotState:
        Recompute();
        Relayout();
        break;
    case TUpdateCode::WordWrap:
        Relabel();
        break;
    case TUpdateCode::ExpandNode:
    case TUpdateCode::RowSort:
    case TUpdateCode::ColumnSort:
    case TUpdateCode::ExpandAll:
        Resort();
        break;
    case TUpdateCode::PageMembers:
    case TUpdateCode::TotalAppearance:
        Relayout();
        break;
    case TUpdateCode::DisplayDepth:
        buildValueMatrices();
        buildDataColumns();
        break;
    case TUpdateCode::CubeSet:
        break;
    }
}

// Records how many exceptions are in flight when the bracket opens, so the destructor can tell a
// normal exit from unwinding.
TUpdateGuard::TUpdateGuard(TGridInfo &grid, TUpdateCode code)
    : m_grid(grid), m_code(code), m_exceptions(std::uncaught_exceptions())
{
    m_grid.BeginUpdate();
}

// noexcept(false) lets an error raised by the close reach the caller on a normal exit.
TUpdateGuard::~TUpdateGuard() noexcept(false)
{
    // A count above the one taken at construction means this scope is unwinding; throwing now
    // would terminate the program, so an ombrix::Erro from the close is swallowed.
    if (std::uncaught_exceptions() > m_exceptions) {
        // Unwinding: close the bracket, but the exception already on its way is the one
        // the caller gets.
        try {
            m_grid.EndUpdate(m_code);
        } catch (const ombrix::Erro &) {
            // the error on its way is the one reported
        }
        return;
    }
    m_grid.EndUpdate(m_code);
}

// A dimension with more than one member level needs roll-up cells for its parent nodes.
bool TGridInfo::multiLevel(int digitIndex) const
{
    return m_states[m_active[size_t(digitIndex)]]->DeepestLevel() > 1;
}

// -1 for a dimension outside the range or not in rows or columns.
int TGridInfo::DigitIndex(int dim) const
{
    return dim >= 0 && size_t(dim) < m_digitOf.size() ? m_digitOf[size_t(dim)] : -1;
}

// Empty when there is no active cube or the index is outside it.
QString TGridInfo::DimensionFieldName(int dim) const
{
    if (!m_cube || !m_cube->Active() || dim < 0 || dim >= m_cube->DimensionCount())
        return QString();
    return m_cube->Dimensions(dim)->FieldName;
}

// Any other area, or a position outside the area's list, gives UnknownDimension.
int TGridInfo::DimensionAt(TDimGroup area, int position) const
{
    const std::vector<int> *list = area == dgRow ? &m_rows : area == dgCol ? &m_cols : area == dgPage ? &m_pages : nullptr;
    if (!list || position < 0 || size_t(position) >= list->size())
        return UnknownDimension;
    return (*list)[size_t(position)];
}

// Drops everything derived from the cube, the dimension states included; Rebuild refills them.
void TGridInfo::clearAll()
{
    m_states.Items.clear();
    m_rows.clear();
    m_cols.clear();
    m_pages.clear();
    m_active.clear();
    m_digitOf.clear();
    m_mult.clear();
    m_activeValid = false;
    m_rowTree.clear();
    m_colTree.clear();
    m_rowLeaves.clear();
    m_colLeaves.clear();
    m_rowCaptions.clear();
    m_colCaptions.clear();
    m_grid.clear();
    m_entries.clear();
    m_subNodes.clear();
    dropValueCaches(true);
}

// base=true also drops the base cells, digit maps and per-fact cell index; false keeps them and
// drops only what totals, statistics and correlations derive from them. The swap with an empty
// TRecordCells frees the storage, not just the size.
void TGridInfo::dropValueCaches(bool base)
{
    if (base) {
        m_baseValid = false;
        m_base = TCellSet();
        m_baseDims.clear();
        m_digitMaps.clear();
        m_recordCellValid = false;
        TRecordCells().swap(m_recordCell);
    }
    m_rollupValid = false;
    m_rollup = TCellSet();
    m_masks.clear();
    m_finestIsBase.reset();
    m_stats.clear();
    m_corr.clear();
}

// --- settings ---------------------------------------------------------------------------

void TGridInfo::syncSettings()
{
    // Without a cube the settings are left as they are. Otherwise each summary entry of the
    // dimension map gets or keeps a settings item with its base field name.
    if (!m_cube)
        return;
    const TDimSums &map = m_cube->DimensionMap();
    for (int i = 0; i < map.Count(); ++i) {
        const TDimSum *item = map.Items(i);
        if (item->DimSumType != dsSummary)
            continue;
        TSummaryInfo *s = m_settings.FindByFieldName(item->BaseFieldName);
        if (!s) {
            s = m_settings.Add();
            s->FieldName = item->BaseFieldName;
        }
        // An empty display name falls back to the field name. SummaryIndex stays -1 until
        // pairSummaryStates matches the item to a cube summary.
        s->DisplayName = item->DisplayName.isEmpty() ? item->BaseFieldName : item->DisplayName;
        s->DimensionMapIndex = i;
        s->SummaryIndex = -1;
    }
    // Walked backwards so Delete does not shift items still to be visited. Calculated items are
    // never removed here; others go when the map no longer has their field.
    for (int i = m_settings.Count() - 1; i >= 0; --i) {
        TSummaryInfo *s = m_settings.Items(i);
        if (s->IsCalculated())
            continue;
        if (!map.FindSummaryItem(s->FieldName))
            m_settings.Delete(i);
    }
    m_settings.Renumber();
}

void TGridInfo::pairSummaryStates()
{
    // One state per cube summary, paired with the settings item of its field;
    // items of summaries no longer in the cube go.
    for (int s = 0; s < m_cube->SummaryCount(); ++s) {
        const TSummary *sum = m_cube->Summaries(s);
        TSummaryInfo *item = m_settings.FindByFieldName(sum->FieldName);
        // A calculated item sharing the field name is not paired: a fresh stored item is added for
        // the summary instead.
        if (!item || item->IsCalculated()) {
            item = m_settings.Add();
            item->FieldName = sum->FieldName;
            item->DisplayName = sum->DisplayName.isEmpty() ? sum->FieldName : sum->DisplayName;
        }
        // Pairs the item with cube summary s and with the map entry it comes from.
        item->SummaryIndex = s;
        item->DimensionMapIndex = sum->MapIndex;
    }
    // Stored items that no cube summary claimed (SummaryIndex still -1) are deleted; the callers
    // reset every stored index to -1 first, so an old pairing cannot survive.
    for (int i = m_settings.Count() - 1; i >= 0; --i)
        if (!m_settings.Items(i)->IsCalculated() && m_settings.Items(i)->SummaryIndex < 0)
            m_settings.Delete(i);
    m_settings.Renumber();
}

void TGridInfo::SummariesChanged(bool rebuildStates)
{
    // The Recompute bracket closes after the settings change, so the grid recomputes and relays
    // out with the new items. Parsers go because formulas are parsed against the items' display
    // names.
    TUpdateGuard update(*this, TUpdateCode::Recompute);
    m_parsers.clear();
    m_badFormula.clear();
    if (rebuildStates) {
        // Pairing needs an active cube with at least one dimension and one summary; otherwise
        // every stored item is left unpaired.
        const bool usable = m_cube && m_cube->Active() && m_cube->DimensionCount() > 0 && m_cube->SummaryCount() > 0;
        for (int i = 0; i < m_settings.Count(); ++i)
            if (!m_settings.Items(i)->IsCalculated())
                m_settings.Items(i)->SummaryIndex = -1;
        if (usable) {
            pairSummaryStates();
        }
        // The cells depend on the cube's summaries, not on the settings: the
        // recompute that follows keeps them when the active list is unchanged.
    }
}

// --- rebuild, recompute -------------------------------------------------------------------

void TGridInfo::Rebuild()
{
    // The bracket runs Recompute and Relayout when Rebuild returns.
    TUpdateGuard update(*this, TUpdateCode::Recompute);
    // Without a usable cube everything goes, saved pivot states included, and no item stays
    // paired.
    if (!m_cube || !m_cube->Active() || m_cube->DimensionCount() == 0 || m_cube->SummaryCount() == 0) {
        clearAll();
        m_pivotStates.Clear();
        m_currentState.clear();
        for (int i = 0; i < m_settings.Count(); ++i)
            m_settings.Items(i)->SummaryIndex = -1;
    } else {
        clearAll();
        // One state per cube dimension, at the same index, filed under the area it reports; dgNone
        // dimensions are in no list.
        for (int d = 0; d < m_cube->DimensionCount(); ++d) {
            auto st = std::make_unique<TDimensionState>(this);
            st->InitFromDimension(d, m_cube->Dimensions(d));
            switch (st->Area()) {
            case dgRow: m_rows.push_back(d); break;
            case dgCol: m_cols.push_back(d); break;
            case dgPage: m_pages.push_back(d); break;
            case dgNone: break;
            }
            m_states.Items.push_back(std::move(st));
        }
        // Within each area dimensions follow the cube's map order; stable_sort keeps cube index
        // order for equal MapIndex.
        auto byMap = [&](int a, int b) { return m_cube->Dimensions(a)->MapIndex < m_cube->Dimensions(b)->MapIndex; };
        std::stable_sort(m_rows.begin(), m_rows.end(), byMap);
        std::stable_sort(m_cols.begin(), m_cols.end(), byMap);
        std::stable_sort(m_pages.begin(), m_pages.end(), byMap);
        m_parsers.clear();
        m_badFormula.clear();
        for (int i = 0; i < m_settings.Count(); ++i)
            if (!m_settings.Items(i)->IsCalculated())
                m_settings.Items(i)->SummaryIndex = -1;
        pairSummaryStates();
        // Forces the next Recompute to rebuild the key layout and base cells even if the active
        // list comes out the same.
        m_activeValid = false;
        m_pageFilterChanged = true;
    }
}

// Each active dimension adds a digit of radix NodeCount+1, so the product of radices must fit a
// signed 64-bit key. Example: dimensions of 999, 99 and 9 members give 1000*100*10 = 10^6 keys.
// 128-bit arithmetic keeps the check from overflowing, and it stops at the first product past the
// limit.
void TGridInfo::checkCapacity(const std::vector<int> &active) const
{
    if (active.size() > size_t(MaxActiveDimensions))
        throw ECubeError(TooManyMessage);
    // Keys are compared as signed 64-bit numbers: capacities from 2^63 up are refused.
    unsigned __int128 cap = 1;
    for (int d : active) {
        cap *= (unsigned __int128)(m_states[d]->NodeCount() + 1);
        if (cap > (unsigned __int128)INT64_MAX)
            throw ECubeError(CapacityMessage);
    }
}

// Active dimensions are rows then columns, reordered by descending node count; stable_sort keeps
// rows ahead of columns among equal counts. Returns false and keeps everything when the list is
// unchanged and valid, so the base cells survive.
bool TGridInfo::buildActiveList()
{
    std::vector<int> active = m_rows;
    active.insert(active.end(), m_cols.begin(), m_cols.end());
    std::stable_sort(active.begin(), active.end(), [&](int a, int b) {
        return m_states[a]->NodeCount() > m_states[b]->NodeCount();
    });
    if (m_activeValid && active == m_active)
        return false;
    // The capacity is checked before anything is assigned, so a refused list leaves the old layout
    // in place.
    checkCapacity(active);
    m_active = active;
    m_digitOf.assign(size_t(m_states.Count()), -1);
    for (size_t i = 0; i < m_active.size(); ++i)
        m_digitOf[size_t(m_active[i])] = int(i);
    // Mixed radix: the last digit has multiplier 1 and each earlier one the product of the later
    // radices. Example: node counts 3 and 4 give radices 4 and 5, m_mult {5, 1} and capacity 20;
    // digits (2, total=4) give key 2*5+4 = 14.
    m_mult.assign(m_active.size(), 1);
    std::uint64_t m = 1;
    for (int i = int(m_active.size()) - 1; i >= 0; --i) {
        m_mult[size_t(i)] = m;
        m *= std::uint64_t(m_states[m_active[size_t(i)]]->NodeCount() + 1);
    }
    m_capacity = m;
    m_activeValid = true;
    return true;
}

void TGridInfo::Recompute()
{
    // With no active cube or no dimension states there is nothing to key; the list is marked
    // invalid so Relayout clears the trees.
    if (!m_cube || !m_cube->Active() || m_states.Count() == 0) {
        m_active.clear();
        m_activeValid = false;
        return;
    }
    try {
        const bool changed = buildActiveList();
        // Base cells are rebuilt only when the key layout changed, a page filter changed or they
        // were dropped.
        if (changed || m_pageFilterChanged || !m_baseValid) {
            computeBaseCells();
            m_pageFilterChanged = false;
        }
    } catch (...) {
        m_cube->SetActive(false);
        throw;
    }
}

const std::vector<int> &TGridInfo::positionDigits(int dim) const
{
    // vector::at throws for a dimension outside rows and columns, whose digit index -1 converts to
    // an out-of-range size.
    return m_digitMaps.at(size_t(DigitIndex(dim)));
}

void TGridInfo::computeBaseCells()
{
    // Every derived cache goes first because keys may change. Each fact is then aggregated into
    // one base cell keyed by its active digits; a fact that a digit map sends to -1 reaches no
    // cell.
    dropValueCaches(true);
    // Per active dimension: member position -> node; a node with children drops the fact.
    m_digitMaps.assign(m_active.size(), {});
    std::vector<TCellDimension> dims;
    for (size_t i = 0; i < m_active.size(); ++i) {
        const TDimensionState *st = m_states[m_active[i]];
        std::vector<int> map = st->NodeOfPositionMap();
        // Facts on a member with children are dropped, so base cells hold leaf nodes only and the
        // roll-ups supply the parents; totals rely on this when they add base and roll-up cells
        // together.
        for (int &n : map)
            if (n >= 0 && st->HasChildren(n))
                n = -1;
        m_digitMaps[i] = std::move(map);
    }
    for (size_t i = 0; i < m_active.size(); ++i)
        dims.push_back({m_active[i], m_mult[i], &m_digitMaps[i]});
    // Page dimensions with hidden members filter the facts.
    m_pageMaps.clear();
    m_pageDimsFiltered.clear();
    // Only page dimensions with something hidden take part; their map sends each member position
    // to 0 to keep the fact or -1 to drop it.
    for (int d : m_pages) {
        TDimensionState *st = m_states[d];
        st->UpdateHiddenFlag();
        if (!st->Hidden())
            continue;
        std::vector<int> keep = st->NodeOfPositionMap();
        for (int &n : keep)
            n = (n >= 0 && st->NodeVisible(n)) ? 0 : -1;
        m_pageMaps.push_back(std::move(keep));
        m_pageDimsFiltered.push_back(d);
    }
    for (size_t i = 0; i < m_pageMaps.size(); ++i)
        dims.push_back({m_pageDimsFiltered[i], 0, &m_pageMaps[i]});
    m_base = AggregateFacts(*m_cube->FactTable(), dims);
    // Kept for recordCells, which must aggregate with the same dimensions as the base.
    m_baseDims = std::move(dims);
    // The value orders index per-fact cells of the old base, so they are stale now.
    m_valueOrder.clear();
    m_baseValid = true;
}

const TRecordCells &TGridInfo::recordCells()
{
    // Only the statistics read the cell of every fact: it is found when they first ask,
    // by the same aggregation that made the base cells.
    if (!m_recordCellValid) {
        AggregateFacts(*m_cube->FactTable(), m_baseDims, 0, &m_recordCell);
        m_recordCellValid = true;
    }
    return m_recordCell;
}

// Calls f with each key obtained by replacing, in each listed digit, the node by itself or any of
// its ancestors, counting through the chains like an odometer. Example: chains of lengths 2 and 3
// give 6 keys, or 5 with skipSelf, which leaves out the unchanged key.
void TGridInfo::forEachAncestorKey(std::uint64_t key, const std::vector<int> &digits, const std::vector<int> &dims,
                                   bool skipSelf, const std::function<void(std::uint64_t)> &f) const
{
    std::vector<std::vector<int>> chains(dims.size());
    for (size_t k = 0; k < dims.size(); ++k) {
        const TDimensionState *st = m_states[m_active[size_t(dims[k])]];
        // Each chain holds the node first, then its ancestors; the climb ends when ParentNode
        // leaves 0..NodeCount-1.
        for (int n = digits[size_t(dims[k])]; n >= 0 && n < st->NodeCount(); n = st->ParentNode(n))
            chains[k].push_back(n);
    }
    std::vector<size_t> pick(dims.size(), 0);
    for (;;) {
        const bool self = std::all_of(pick.begin(), pick.end(), [](size_t p) { return p == 0; });
        if (!(skipSelf && self)) {
            std::uint64_t k2 = key;
            for (size_t j = 0; j < dims.size(); ++j) {
                const size_t di = size_t(dims[j]);
                // Swaps the digit's share of the key: the node times its multiplier goes out and
                // the chosen ancestor times the same multiplier comes in.
                k2 = k2 - std::uint64_t(digits[di]) * m_mult[di] + std::uint64_t(chains[j][pick[j]]) * m_mult[di];
            }
            f(k2);
        }
        // The last counter moves first; a counter that wraps back to 0 carries into the one before
        // it, and a carry out of the first ends the walk.
        size_t k = dims.size();
        bool done = true;
        while (k > 0) {
            --k;
            if (++pick[k] < chains[k].size()) {
                done = false;
                break;
            }
            pick[k] = 0;
        }
        if (done)
            break;
    }
}

// Inverse of the key sum: digit i is (key / m_mult[i]) mod (NodeCount+1). Example: with m_mult {5,
// 1} and radices 4 and 5, key 14 gives digits 2 and 4. digits must already hold one entry per
// active dimension.
void TGridInfo::decodeKey(std::uint64_t key, std::vector<int> &digits) const
{
    for (size_t i = 0; i < m_active.size(); ++i) {
        const int n = m_states[m_active[i]]->NodeCount();
        digits[i] = int((key / m_mult[i]) % std::uint64_t(n + 1));
    }
}

// Roll-up cells hold, for each visible base cell, its sums added into every combination of
// ancestors in the multi-level dimensions, the cell itself excluded. With no multi-level dimension
// the set is left empty.
void TGridInfo::computeRollups()
{
    if (m_rollupValid)
        return;
    const int ns = m_cube->SummaryCount();
    std::vector<int> multi;
    for (size_t i = 0; i < m_active.size(); ++i)
        if (multiLevel(int(i)))
            multi.push_back(int(i));
    // Room for about as many cells as the base when there is work; m_capacity bounds the valid
    // keys.
    TCellAccumulator acc(ns, multi.empty() ? 0 : size_t(m_base.Count()), 0, m_capacity);
    if (!multi.empty()) {
        std::vector<int> digits(m_active.size());
        for (int c = 0; c < m_base.Count(); ++c) {
            const std::uint64_t key = std::uint64_t((*m_base.Keys)[size_t(c)]);
            decodeKey(key, digits);
            bool visible = true;
            for (size_t i = 0; i < m_active.size() && visible; ++i)
                visible = m_states[m_active[i]]->NodeVisible(digits[i]);
            // Hidden base cells reach no parent, so parent nodes total visible members only.
            if (!visible)
                continue;
            // Every combination of the node or its ancestors in the multi-level dimensions.
            forEachAncestorKey(key, digits, multi, true,
                               [&](std::uint64_t k) { acc.AddCell(acc.Slot(std::int64_t(k)), m_base, c); });
        }
    }
    m_rollup = acc.Finish();
    m_rollupValid = true;
}

// --- totals by mask ------------------------------------------------------------------------

const TCellSet &TGridInfo::totals(std::uint32_t mask)
{
    // Cells for a mask whose set bits are totalled digits (digit NodeCount), cached per mask.
    // Example: with two active dimensions, mask 0b01 totals digit 0 and keeps digit 1.
    auto found = m_masks.find(mask);
    if (found != m_masks.end())
        return found->second;
    computeRollups();
    // The finest mask is served by the base cells themselves when nothing needs adding or hiding;
    // that reference is not stored in m_masks.
    if (mask == 0 && finestIsBase())
        return m_base;
    const int ns = m_cube->SummaryCount();
    const size_t na = m_active.size();
    // The smallest computed strict subset of the mask is the source.
    const TCellSet *source = nullptr;
    std::uint32_t sourceMask = 0;
    // A cached mask whose bits all lie in this one already totals some of its digits, so totalling
    // the rest from it reads fewer cells than starting from base and roll-ups.
    for (const auto &[m, cells] : m_masks)
        if ((m & mask) == m && m != mask && (!source || cells.Count() < source->Count())) {
            source = &cells;
            sourceMask = m;
        }
    // At most one cell per combination of the digits the mask keeps: a mask that totals
    // the finer dimensions reserves room for its few cells, not for its source's.
    std::uint64_t expected = std::uint64_t(source ? source->Count() : m_rollup.Count() + m_base.Count());
    // Stops multiplying once the product reaches the expected count, so the estimate stays small
    // even for many large dimensions.
    std::uint64_t combinations = 1;
    for (size_t i = 0; i < na && combinations < expected; ++i)
        if (!((mask >> i) & 1u))
            combinations *= std::uint64_t(m_states[m_active[i]]->NodeCount() + 1);
    expected = std::min(expected, combinations);
    TCellAccumulator acc(ns, size_t(expected), 0, m_capacity);
    std::vector<int> digits(na);
    auto decode = [&](std::uint64_t key) { decodeKey(key, digits); };
    // Projects the decoded digits: totalled digits become NodeCount, kept ones stay, and the
    // cell's sums are added into the slot of the projected key.
    auto add = [&](const TCellSet &from, int c) {
        std::uint64_t key = 0;
        for (size_t i = 0; i < na; ++i) {
            const int n = m_states[m_active[i]]->NodeCount();
            key += std::uint64_t((mask >> i) & 1u ? n : digits[i]) * m_mult[i];
        }
        acc.AddCell(acc.Slot(std::int64_t(key)), from, c);
    };
    // True when a totalled multi-level digit holds a parent node. Such a cell is a roll-up of
    // leaves that are also present, so adding it would count those facts twice.
    auto parentInside = [&](std::uint32_t bits) {
        for (size_t i = 0; i < na; ++i) {
            if (!((bits >> i) & 1u) || !multiLevel(int(i)))
                continue;
            const TDimensionState *st = m_states[m_active[i]];
            if (digits[i] < st->NodeCount() && st->HasChildren(digits[i]))
                return true;
        }
        return false;
    };
    // From a cached source only the bits it does not already total are checked; its own totalled
    // digits already read NodeCount.
    if (source) {
        const std::uint32_t newBits = mask & ~sourceMask;
        for (int c = 0; c < source->Count(); ++c) {
            decode(std::uint64_t((*source->Keys)[size_t(c)]));
            if (!parentInside(newBits))
                add(*source, c);
        }
    } else {
        // Without a source, roll-up and base cells are added together; roll-ups are already
        // limited to visible members, base cells are filtered here.
        for (int c = 0; c < m_rollup.Count(); ++c) {
            decode(std::uint64_t((*m_rollup.Keys)[size_t(c)]));
            if (!parentInside(mask))
                add(m_rollup, c);
        }
        for (int c = 0; c < m_base.Count(); ++c) {
            decode(std::uint64_t((*m_base.Keys)[size_t(c)]));
            bool hidden = false;
            for (size_t i = 0; i < na && !hidden; ++i)
                hidden = !m_states[m_active[i]]->NodeVisible(digits[i]);
            if (!hidden)
                add(m_base, c);
        }
    }
    TCellSet out = acc.Finish();
    // Kept until dropValueCaches clears m_masks.
    return m_masks.emplace(mask, std::move(out)).first->second;
}

bool TGridInfo::finestIsBase()
{
    // Without roll-ups and hidden members the cells that total no dimension are the base
    // cells themselves (same keys, order, sums and counts): they are not copied.
    if (!m_finestIsBase.has_value()) {
        // Any roll-up, or any hidden node in an active dimension, makes the mask-0 cells differ
        // from the base.
        bool same = m_rollup.Count() == 0;
        for (size_t i = 0; i < m_active.size() && same; ++i) {
            const TDimensionState *st = m_states[m_active[i]];
            for (int n = 0; n < st->NodeCount() && same; ++n)
                same = st->NodeVisible(n);
        }
        // Cached until dropValueCaches resets it.
        m_finestIsBase = same;
    }
    return *m_finestIsBase;
}

const TGridInfo::ValueOrder &TGridInfo::valueOrder(int summary)
{
    // Per summary, the facts that reach a base cell, sorted by value and cached until the base
    // cells are rebuilt.
    auto it = m_valueOrder.find(summary);
    if (it != m_valueOrder.end())
        return it->second;
    // Ascending values, equal values in fact order (the order of the value tree).
    const TFactTable &f = *m_cube->FactTable();
    const double *v = f.ValueColumn(summary);
    const TRecordCells &cells = recordCells();
    ValueOrder o;
    o.reserve(size_t(f.Count()));
    for (qint64 r = 0; r < f.Count(); ++r)
        if (cells[size_t(r)] >= 0)
            o.push_back({v[r], std::int32_t(r), cells[size_t(r)]});
    std::sort(o.begin(), o.end(), [](const ValueEntry &a, const ValueEntry &b) {
        // Two values with neither less than the other count as equal and fall back to fact row
        // order, so the sort is strict and repeatable.
        if (valueLess(a.value, b.value) || valueLess(b.value, a.value))
            return valueLess(a.value, b.value);
        return a.row < b.row;
    });
    return m_valueOrder.emplace(summary, std::move(o)).first->second;
}

const TGridInfo::Stats &TGridInfo::stats(int summary, std::uint32_t mask, bool median)
{
    // Second-pass statistics of one summary for every cell of a mask, cached per (summary, mask).
    // An entry built without value order is rebuilt when the median is wanted; one built with it
    // serves every function.
    const auto id = std::make_pair(summary, mask);
    auto it = m_stats.find(id);
    if (it != m_stats.end() && (!median || it->second.valueOrder))
        return it->second;
    const TCellSet &t = totals(mask);
    Stats st;
    st.valueOrder = median;
    TKeyIndex index(size_t(t.Count()) + 16);
    // Keys of the mask's cells go into the index in cell order; Find later turns a projected key
    // into the slot whose helper collects it.
    for (int c = 0; c < t.Count(); ++c) {
        bool created = false;
        index.FindOrAdd((*t.Keys)[size_t(c)], created);
    }
    const int custom = OnCalcAggregateFunction ? std::max(0, m_defs.Count() - 11) : 0;
    std::vector<TDoTwoPassHelper> helpers;
    helpers.reserve(size_t(t.Count()));
    for (int c = 0; c < t.Count(); ++c) {
        // Each helper starts with its cell's fact count and mean taken from the totals, so one
        // pass over the facts gives deviations around a known mean; a cell with no facts gets mean
        // 0.
        const double mean = t.Counts[size_t(c)] ? t.Sums[size_t(summary)][size_t(c)] / t.Counts[size_t(c)] : 0.0;
        helpers.emplace_back(t.Counts[size_t(c)], custom, OnCalcAggregateFunction, mean);
    }
    // Each visible base cell reaches its own cell of the mask and the cells of
    // its ancestors in the multi-level dimensions the mask keeps.
    const size_t na = m_active.size();
    std::vector<int> chainDims;
    for (size_t i = 0; i < na; ++i)
        if (!((mask >> i) & 1u) && multiLevel(int(i)))
            chainDims.push_back(int(i));
    // Compressed lists: the slots fed by base cell b are targets[start[b]] up to start[b+1]. A
    // hidden base cell records its start and adds nothing, so its range is empty.
    std::vector<std::int32_t> start(size_t(m_base.Count()) + 1, 0), targets;
    std::vector<int> digits(na);
    for (int b = 0; b < m_base.Count(); ++b) {
        start[size_t(b)] = std::int32_t(targets.size());
        decodeKey(std::uint64_t((*m_base.Keys)[size_t(b)]), digits);
        bool hidden = false;
        std::uint64_t projected = 0;
        for (size_t i = 0; i < na; ++i) {
            const TDimensionState *s = m_states[m_active[i]];
            if (!s->NodeVisible(digits[i]))
                hidden = true;
            // Projects onto the mask; the walk below then adds the ancestors in the kept
            // multi-level digits, together with the projected cell itself since skipSelf is false.
            projected += std::uint64_t((mask >> i) & 1u ? s->NodeCount() : digits[i]) * m_mult[i];
        }
        if (hidden)
            continue;
        forEachAncestorKey(projected, digits, chainDims, false, [&](std::uint64_t k) {
            const std::int32_t slot = index.Find(std::int64_t(k));
            // A projected key missing from the mask's cells feeds nothing.
            if (slot >= 0)
                targets.push_back(slot);
        });
    }
    start[size_t(m_base.Count())] = std::int32_t(targets.size());
    auto feed = [&](std::int32_t row, std::int32_t cell, double value) {
        for (std::int32_t k = start[size_t(cell)]; k < start[size_t(cell) + 1]; ++k)
            helpers[size_t(targets[size_t(k)])].Add(row, value);
    };
    // With the median wanted, facts arrive in ascending value order; otherwise in fact order.
    // Either way a fact reaches every slot its base cell feeds.
    if (median) {
        for (const ValueEntry &e : valueOrder(summary))
            feed(e.row, e.cell, e.value);
    } else {
        const double *vals = m_cube->FactTable()->ValueColumn(summary);
        const TRecordCells &cells = recordCells();
        for (size_t r = 0; r < cells.size(); ++r)
            if (cells[r] >= 0)
                feed(std::int32_t(r), cells[r], vals[r]);
    }
    st.results.resize(size_t(t.Count()));
    for (int c = 0; c < t.Count(); ++c)
        helpers[size_t(c)].GetResults(st.results[size_t(c)]);
    // The map entry is returned, not the moved-from local.
    m_stats[id] = std::move(st);
    return m_stats[id];
}

// --- values ------------------------------------------------------------------------------------

std::uint64_t TGridInfo::keyOf(const std::vector<int> &digits, std::uint32_t &mask) const
{
    // Encodes display digits into a key: a negative or missing digit means that dimension's total,
    // so it gets NodeCount and sets its bit in mask. Example: digits (2, -1) with m_mult {5, 1}
    // and NodeCount 4 give key 14 and mask 0b10.
    std::uint64_t key = 0;
    mask = 0;
    for (size_t i = 0; i < m_active.size(); ++i) {
        const int d = i < digits.size() ? digits[i] : -1;
        if (d < 0) {
            mask |= 1u << i;
            key += std::uint64_t(m_states[m_active[i]]->NodeCount()) * m_mult[i];
        } else {
            key += std::uint64_t(d) * m_mult[i];
        }
    }
    return key;
}

// Totals (negative digits) are never hidden; any hidden member node hides the whole cell.
bool TGridInfo::hiddenDigit(const std::vector<int> &digits) const
{
    for (size_t i = 0; i < m_active.size() && i < digits.size(); ++i)
        if (digits[i] >= 0 && !m_states[m_active[i]]->NodeVisible(digits[i]))
            return true;
    return false;
}

bool TGridInfo::GetFunctionValue(int summary, const std::vector<int> &digits, int function, double &value)
{
    // Fails without a valid layout and base, for a summary index outside the cube and, next, for a
    // hidden cell. Sum, count and average come straight from the totals; every other function
    // needs the statistics pass.
    if (!m_cube || !m_cube->Active() || !m_activeValid || !m_baseValid || summary < 0
        || summary >= m_cube->SummaryCount())
        return false;
    if (hiddenDigit(digits))
        return false;
    std::uint32_t mask = 0;
    const std::uint64_t key = keyOf(digits, mask);
    const TCellSet &t = totals(mask);
    const int at = t.IndexOf(std::int64_t(key));
    if (at < 0)
        return false;
    const double sum = t.Sums[size_t(summary)][size_t(at)];
    const int count = t.Counts[size_t(at)];
    double v = 0;
    if (function == stSum) {
        v = sum;
    } else if (function == stCount) {
        v = count;
    } else if (function == stAverage) {
        // An empty cell has no average instead of a division by zero.
        if (count == 0)
            return false;
        v = sum / count;
    } else {
        // Statistics are built with value order whenever any settings item shows the median of
        // this summary, so the cache built for another function can later serve the median without
        // a rebuild.
        bool median = function == stMedian;
        for (int i = 0; i < m_settings.Count() && !median; ++i)
            if (m_settings.Items(i)->SummaryIndex == summary)
                median = m_settings.Items(i)->Functions[stMedian].Visible();
        const Stats &st = stats(summary, mask, median);
        const TTwoPassResults &r = st.results[size_t(at)];
        switch (function) {
        case stMin: v = r.Min; break;
        case stMax: v = r.Max; break;
        case stVariance: v = r.Variance; break;
        case stStdDev: v = std::sqrt(r.Variance); break;
        case stMeanAbsDev: v = r.MeanAbsDev; break;
        case stSkewness: v = r.Skewness; break;
        case stKurtosis: v = r.Kurtosis; break;
        case stMedian: v = r.Median; break;
        default:
            if (function >= stCustom1 && function <= stCustom5)
                v = r.Custom[function - stCustom1];
            else
                return false;
        }
    }
    // NaN or infinite results count as no value.
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

const TFormulaParser *TGridInfo::parserOf(const TSummaryInfo *item)
{
    // Parsers are cached per item, and a formula that failed is remembered, so it is not parsed
    // again until Relayout, SummariesChanged, Rebuild or ApplyPivotState clears both maps.
    auto it = m_parsers.find(item);
    if (it != m_parsers.end())
        return it->second.get();
    if (m_badFormula.count(item))
        return nullptr;
    try {
        // The item is passed as the summary being defined, so its own name is excluded from what
        // its formula may refer to.
        auto p = std::make_unique<TFormulaParser>(item->Formula(), &m_settings, item);
        return m_parsers.emplace(item, std::move(p)).first->second.get();
    } catch (const EParseError &) {
        m_badFormula[item] = true;
        return nullptr;
    }
}

bool TGridInfo::GetSummaryValue(const TSummaryInfo *item, const std::vector<int> &digits, int function, double &value)
{
    if (!item)
        return false;
    if (!item->IsCalculated())
        return GetFunctionValue(item->SummaryIndex, digits, function, value);
    // Formulas naming each other would recurse without end; past 8 nested evaluations the value is
    // simply missing.
    if (m_formulaDepth > 8)   // formulas naming each other
        return false;
    const TFormulaParser *parser = parserOf(item);
    if (!parser)
        return false;
    ++m_formulaDepth;
    // Decrements on every way out of this call, a throw from Calculate included.
    const auto leave = qScopeGuard([this] { --m_formulaDepth; });
    TFormulaCell cell;
    // The callbacks capture digits by reference, so they are only usable during Calculate;
    // referenced summaries are read in the same cell.
    cell.Value = [&](const TSummaryInfo *s, int f, double &v) { return GetSummaryValue(s, digits, f, v); };
    cell.Correlation = [&](const TSummaryInfo *a, const TSummaryInfo *b, double &v) {
        // A correlation exists only between two stored summaries.
        return !a->IsCalculated() && !b->IsCalculated()
            && GetCorrelation(a->SummaryIndex, b->SummaryIndex, digits, v);
    };
    return parser->Calculate(cell, value);
}

bool TGridInfo::GetCorrelation(int a, int b, const std::vector<int> &digits, double &value)
{
    // Correlation of summaries a and b across the cells that a display cell totals: each
    // contributing roll-up or base cell gives its two sums as one pair.
    if (!m_cube || !m_baseValid || a < 0 || b < 0 || hiddenDigit(digits))
        return false;
    std::uint32_t mask = 0;
    const std::uint64_t key = keyOf(digits, mask);
    // Results are cached per (mask, a, b) as a map from display key to coefficient; a key without
    // a coefficient gives false.
    const auto id = std::make_tuple(mask, a, b);
    auto it = m_corr.find(id);
    if (it == m_corr.end()) {
        computeRollups();
        const TCellSet &t = totals(mask);
        const size_t na = m_active.size();
        std::vector<int> dg(na);
        struct Acc { double xy = 0, xx = 0, yy = 0; int n = 0; };
        std::map<std::int64_t, Acc> acc;
        // Projects a roll-up or base cell onto the mask. Base cells with a hidden member are
        // skipped, and so are roll-up cells whose totalled multi-level digit is a parent, whose
        // leaves are counted already. The first pass adds x*y and counts cells; the second, once
        // counts are known, adds squared deviations from the mean.
        auto project = [&](const TCellSet &cells, int c, bool base, bool second) {
            const std::uint64_t k = std::uint64_t((*cells.Keys)[size_t(c)]);
            std::uint64_t p = 0;
            for (size_t i = 0; i < na; ++i) {
                const int n = m_states[m_active[i]]->NodeCount();
                dg[i] = int((k / m_mult[i]) % std::uint64_t(n + 1));
                if (base && dg[i] < n && !m_states[m_active[i]]->NodeVisible(dg[i]))
                    return;
                if (!base && ((mask >> i) & 1u) && multiLevel(int(i)) && dg[i] < n
                    && m_states[m_active[i]]->HasChildren(dg[i]))
                    return;
                p += std::uint64_t((mask >> i) & 1u ? n : dg[i]) * m_mult[i];
            }
            const double x = cells.Sums[size_t(a)][size_t(c)], y = cells.Sums[size_t(b)][size_t(c)];
            Acc &r = acc[std::int64_t(p)];
            if (!second) {
                r.xy += x * y;
                r.n += 1;
            } else {
                const int at = t.IndexOf(std::int64_t(p));
                if (at < 0 || r.n == 0)
                    return;
                // Means are the display cell's totals divided by the number of contributing cells,
                // not by the number of facts.
                const double mx = t.Sums[size_t(a)][size_t(at)] / r.n, my = t.Sums[size_t(b)][size_t(at)] / r.n;
                r.xx += (x - mx) * (x - mx);
                r.yy += (y - my) * (y - my);
            }
        };
        for (int pass = 0; pass < 2; ++pass) {
            for (int c = 0; c < m_rollup.Count(); ++c)
                project(m_rollup, c, false, pass == 1);
            for (int c = 0; c < m_base.Count(); ++c)
                project(m_base, c, true, pass == 1);
        }
        std::map<std::int64_t, double> results;
        for (const auto &[k, r] : acc) {
            const int at = t.IndexOf(k);
            // Needs at least two contributing cells and spread in both sums.
            if (at < 0 || r.n <= 1 || r.xx == 0 || r.yy == 0)
                continue;
            const double sx = t.Sums[size_t(a)][size_t(at)], sy = t.Sums[size_t(b)][size_t(at)];
            // Covariance over the standard deviations. Example: pairs (1,2) and (3,6) give n=2,
            // Σxy=20 and ΣxΣy/n=4*8/2=16, so covariance 2; deviations are 1 and 2, and the result
            // is 2/(1*2)=1.
            const double v = (r.xy - sx * sy / r.n) / r.n / (std::sqrt(r.xx / r.n) * std::sqrt(r.yy / r.n));
            if (std::isfinite(v))
                results[k] = v;
        }
        it = m_corr.emplace(id, std::move(results)).first;
    }
    auto found = it->second.find(std::int64_t(key));
    if (found == it->second.end())
        return false;
    value = found->second;
    return true;
}

bool TGridInfo::IsEmptyCell(const std::vector<int> &digits)
{
    // Hidden cells, cells missing from the mask's totals and cells with zero facts all count as
    // empty.
    if (!m_cube || !m_baseValid || hiddenDigit(digits))
        return true;
    std::uint32_t mask = 0;
    const std::uint64_t key = keyOf(digits, mask);
    const TCellSet &t = totals(mask);
    const int at = t.IndexOf(std::int64_t(key));
    return at < 0 || t.Counts[size_t(at)] == 0;
}

// --- moving dimensions -----------------------------------------------------------------------

void TGridInfo::moveDimension(int dim, TDimGroup area, int position)
{
    // Indexed by area, relying on dgRow, dgCol and dgPage being 0, 1 and 2; MoveDimension admits
    // only those three. from stays null for a dimension in no area.
    std::vector<int> *lists[3] = {&m_rows, &m_cols, &m_pages};
    std::vector<int> *target = lists[size_t(area)];
    std::vector<int> *from = nullptr;
    for (auto *l : lists)
        if (std::find(l->begin(), l->end(), dim) != l->end())
            from = l;
    // The position is clamped to the target's current length; within one list the dimension is
    // taken out first and the position capped again for the shorter list.
    position = std::clamp(position, 0, int(target->size()));
    if (from == target) {
        auto it = std::find(target->begin(), target->end(), dim);
        target->erase(it);
        target->insert(target->begin() + std::min(position, int(target->size())), dim);
    } else {
        // Only a dimension that becomes active changes the key capacity, not one moving between
        // rows and columns. The check throws before any list changes, so a refused move leaves the
        // layout as it was.
        if ((from == &m_pages || !from) && area != dgPage) {
            std::vector<int> active = m_rows;
            active.insert(active.end(), m_cols.begin(), m_cols.end());
            active.push_back(dim);
            checkCapacity(active);
        }
        target->insert(target->begin() + position, dim);
        if (from)
            from->erase(std::find(from->begin(), from->end(), dim));
        // Entering or leaving the pages changes which facts the page filter drops, so the base
        // must be rebuilt.
        if (from == &m_pages || target == &m_pages || !from)
            m_pageFilterChanged = true;
    }
    m_states[dim]->SetArea(area);
}

void TGridInfo::MoveDimension(int dim, TDimGroup area, int position)
{
    // Validates the dimension and area, then ignores a move to where the dimension already is,
    // asks BeforeMoveDim, and moves inside a MoveDimension bracket whose close recomputes and
    // relays out before AfterMoveDim runs.
    if (dim < 0 || dim >= m_states.Count() || (area != dgRow && area != dgCol && area != dgPage))
        return;
    const std::vector<int> &target = area == dgRow ? m_rows : area == dgCol ? m_cols : m_pages;
    auto it = std::find(target.begin(), target.end(), dim);
    // Capped as the position will be after removal from the same list. Example: a dimension at row
    // position 2 of 3 moved to row position 5 caps to 2, so nothing happens and no handler is
    // called.
    const int capped = std::clamp(position, 0, int(target.size()) - (it != target.end() ? 1 : 0));
    if (it != target.end() && int(it - target.begin()) == capped)
        return;
    bool allow = true;
    // Handlers see the position as given, uncapped; BeforeMoveDim can set allow to false to cancel
    // the move.
    if (BeforeMoveDim)
        BeforeMoveDim(dim, allow, position, area);
    if (!allow)
        return;
    {
        TUpdateGuard update(*this, TUpdateCode::MoveDimension);
        moveDimension(dim, area, position);
    }
    if (AfterMoveDim)
        AfterMoveDim(dim, position, area);
}

void TGridInfo::MoveDimensionAt(TDimGroup fromArea, int fromPosition, TDimGroup toArea, int toPosition)
{
    // A position holding no dimension does nothing.
    const int dim = DimensionAt(fromArea, fromPosition);
    if (dim != UnknownDimension)
        MoveDimension(dim, toArea, toPosition);
}

// --- label trees --------------------------------------------------------------------------------

void TGridInfo::pathDigits(const TLabelNode *l, std::vector<int> &digits) const
{
    // Walking up, every dimension takes the member of its first non-total node.
    std::vector<char> seen(m_active.size(), 0);
    // The walk climbs from the label, so the deepest label of each dimension wins: a member-level
    // child records its node before its parent, which seen then skips. Total labels and inactive
    // dimensions leave the digit as the caller set it, -1 meaning total.
    for (; l; l = l->Parent) {
        const int di = DigitIndex(l->Dim);
        if (di < 0 || seen[size_t(di)] || l->Node < 0)
            continue;
        digits[size_t(di)] = l->Node;
        seen[size_t(di)] = 1;
    }
}

void TGridInfo::setButtons(bool columns, TLabelNode *l)
{
    // A total label never gets buttons.
    l->NextButton = l->LevelButton = false;
    if (l->Node < 0)
        return;
    const std::vector<int> &list = area(columns);
    // NextButton when the next dimension of the area has members to open into; LevelButton when
    // this member has child members.
    if (size_t(l->AreaPosition) + 1 < list.size() && !m_states[list[size_t(l->AreaPosition) + 1]]->MemberTree().empty())
        l->NextButton = true;
    if (l->State->HasChildren(l->Node))
        l->LevelButton = true;
}

void TGridInfo::buildLevel(bool columns, TLabelNode *parent, int areaPos, int parentNode, int level)
{
    // Adds one tree level under parent, or at the root: the members under parentNode, or the
    // top-level members when parentNode is negative, with a total label placed by TotalAppearance.
    const std::vector<int> &list = area(columns);
    if (size_t(areaPos) >= list.size())
        return;
    const int dim = list[size_t(areaPos)];
    TDimensionState *st = m_states[dim];
    const int di = DigitIndex(dim);
    std::vector<int> digits(m_active.size(), -1);
    pathDigits(parent, digits);
    TLabelNodes &out = parent ? parent->Children : tree(columns);
    auto make = [&](int node) {
        // A total label among member levels stands for parentNode, since the total of a node's
        // children is the node; at the top it stays -1, the dimension total.
        if (di >= 0)
            digits[size_t(di)] = node >= 0 ? node : (parentNode >= 0 ? parentNode : -1);
        // Labels are made only for combinations that hold data, judged with the other area's
        // dimensions at their totals.
        if (IsEmptyCell(digits))
            return;
        auto l = std::make_unique<TLabelNode>();
        l->Node = node;
        l->Dim = dim;
        l->State = st;
        l->Parent = parent;
        l->Level = level;
        l->AreaPosition = areaPos;
        setButtons(columns, l.get());
        out.push_back(std::move(l));
    };
    // taFirst puts the total before the members, taLast after; any other setting gives no total
    // label.
    if (st->TotalAppearance() == taFirst)
        make(-1);
    const std::vector<int> &nodes = parentNode >= 0 ? st->NodeChildren(parentNode) : st->TopLevelNodes();
    for (int n : nodes)
        make(n);
    if (st->TotalAppearance() == taLast)
        make(-1);
}

void TGridInfo::expandLabel(bool columns, TLabelNode *l, bool intoMemberLevels)
{
    // Opening into member levels lists the node's children in the same dimension one level deeper;
    // otherwise the next dimension of the area starts at level 1.
    if (intoMemberLevels) {
        // A member level keeps the dimension's area position.
        buildLevel(columns, l, l->AreaPosition, l->Node, l->Level + 1);
        // A label opens one way at a time: the other button is cleared so it cannot be opened
        // twice.
        l->NextButton = false;
        l->ExpandedLevels = true;
    } else {
        buildLevel(columns, l, l->AreaPosition + 1, -1, 1);
        l->LevelButton = false;
        l->ExpandedNext = true;
    }
}

bool TGridInfo::expandableArea(const TDimensionState *state, bool &columns) const
{
    // columns is set by whether the dimension sits in columns, false meaning rows. A dimension not
    // in that area, or the last one in it with a single level, has nothing to open.
    if (!state)
        return false;
    const int dim = state->DimIndex();
    columns = std::find(m_cols.begin(), m_cols.end(), dim) != m_cols.end();
    const std::vector<int> &list = area(columns);
    auto pos = std::find(list.begin(), list.end(), dim);
    return pos != list.end() && !(pos + 1 == list.end() && state->DeepestLevel() <= 1);
}

void TGridInfo::ExpandNode(TLabelNode *node, bool inColumns, bool intoMemberLevels)
{
    // Labels already open and openings their button does not offer are refused; OnExpandDimValue
    // hears 1 after the ExpandNode bracket has resorted and relabelled.
    if (!node || node->IsExpanded())
        return;
    if (intoMemberLevels ? !node->LevelButton : !node->NextButton)
        return;
    {
        TUpdateGuard update(*this, TUpdateCode::ExpandNode);
        expandLabel(inColumns, node, intoMemberLevels);
    }
    if (OnExpandDimValue)
        OnExpandDimValue(node->Dim, 1, node->Node);
}

void TGridInfo::CollapseNode(TLabelNode *node, bool inColumns)
{
    // Drops the children and sets the buttons again from the tree; OnExpandDimValue hears 0 after
    // the bracket closes.
    if (!node || !node->IsExpanded() || !(node->NextButton || node->LevelButton))
        return;
    {
        TUpdateGuard update(*this, TUpdateCode::ExpandNode);
        node->Children.clear();
        node->ExpandedNext = node->ExpandedLevels = false;
        setButtons(inColumns, node);
    }
    if (OnExpandDimValue)
        OnExpandDimValue(node->Dim, 0, node->Node);
}

void TGridInfo::ExpandAll(TDimensionState *state)
{
    // Opens every closed member label of the dimension, preferring member levels to the next
    // dimension. The walk descends into the children it just made, so new labels of the same
    // dimension open too and member levels cascade to the deepest.
    bool columns = false;
    if (!expandableArea(state, columns))
        return;
    const int dim = state->DimIndex();
    TUpdateGuard update(*this, TUpdateCode::ExpandAll);
    std::function<void(TLabelNodes &)> walk = [&](TLabelNodes &nodes) {
        for (auto &l : nodes) {
            if (l->Dim == dim && l->Node >= 0 && !l->IsExpanded()) {
                if (l->LevelButton) {
                    expandLabel(columns, l.get(), true);
                } else if (l->NextButton) {
                    expandLabel(columns, l.get(), false);
                }
            }
            walk(l->Children);
        }
    };
    walk(tree(columns));
}

void TGridInfo::CollapseAll(TDimensionState *state)
{
    // Children are walked before their parent is closed, so nested open labels of the dimension
    // close first.
    bool columns = false;
    if (!expandableArea(state, columns))
        return;
    const int dim = state->DimIndex();
    TUpdateGuard update(*this, TUpdateCode::ExpandAll);
    std::function<void(TLabelNodes &)> walk = [&](TLabelNodes &nodes) {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            TLabelNode *l = it->get();
            walk(l->Children);
            if (l->Dim == dim && l->IsExpanded()) {
                l->Children.clear();
                l->ExpandedNext = l->ExpandedLevels = false;
                setButtons(columns, l);
            }
        }
    };
    walk(tree(columns));
}

void TGridInfo::captureOpen(const TLabelNodes &nodes, std::vector<TOpenDimNode> &out) const
{
    // Records each open label with its member, dimension and kind of opening, nested like the
    // tree, so replayOpen can reopen it after the trees are rebuilt; Offset is the header offset
    // plus one.
    for (const auto &l : nodes) {
        if (!l->IsExpanded())
            continue;
        TOpenDimNode o;
        o.Member = l->Node;
        o.Offset = l->HeaderOffset + 1;
        o.Dim = l->Dim;
        o.MemberLevels = l->ExpandedLevels;
        captureOpen(l->Children, o.Children);
        out.push_back(std::move(o));
    }
}

std::vector<TOpenDimNode> TGridInfo::CaptureOpenNodes(bool columns) const
{
    std::vector<TOpenDimNode> out;
    captureOpen(columns ? m_colTree : m_rowTree, out);
    return out;
}

void TGridInfo::replayOpen(bool columns, TLabelNodes &nodes, const std::vector<TOpenDimNode> &open)
{
    // For each recorded opening, the first label with the same member and dimension is reopened
    // the same way if its button still offers it, and its children are replayed; openings whose
    // label no longer exists are dropped.
    for (const TOpenDimNode &o : open) {
        for (auto &l : nodes) {
            if (l->Node != o.Member || l->Dim != o.Dim)
                continue;
            if (!l->IsExpanded()) {
                if (o.MemberLevels && l->LevelButton) {
                    expandLabel(columns, l.get(), true);
                } else if (!o.MemberLevels && l->NextButton) {
                    expandLabel(columns, l.get(), false);
                }
            }
            replayOpen(columns, l->Children, o.Children);
            break;
        }
    }
}

void TGridInfo::Relayout()
{
    // Without a valid layout and base, trees, leaves, matrices and header nodes are all cleared.
    if (!m_cube || !m_cube->Active() || m_states.Count() == 0 || !m_activeValid || !m_baseValid) {
        m_rowTree.clear();
        m_colTree.clear();
        m_rowLeaves.clear();
        m_colLeaves.clear();
        m_grid.clear();
        m_entries.clear();
        m_subNodes.clear();
        return;
    }
    // Formulas are parsed once per layout cycle.
    m_parsers.clear();
    m_badFormula.clear();
    std::vector<TOpenDimNode> rowOpen, colOpen;
    // After ApplyPivotState the openings come from the state, once; otherwise from the trees about
    // to be rebuilt.
    if (m_replayOpen) {
        rowOpen = m_rowOpenCopy;
        colOpen = m_colOpenCopy;
        m_replayOpen = false;
    } else {
        captureOpen(m_rowTree, rowOpen);
        captureOpen(m_colTree, colOpen);
    }
    // The common total masks, computed before the trees ask for them.
    {
        // All ones is written out for 32 digits because shifting 1u by 32 is undefined.
        const std::uint32_t all = m_active.empty() ? 0u : (m_active.size() >= 32 ? 0xFFFFFFFFu : ((1u << m_active.size()) - 1));
        std::vector<std::uint32_t> masks{all};
        auto bit = [&](const std::vector<int> &list, size_t k) {
            return k < list.size() && DigitIndex(list[k]) >= 0 ? (1u << DigitIndex(list[k])) : 0u;
        };
        // Masks the trees and headers commonly ask for: everything totalled, everything but the
        // first or second row or column dimension, both first ones kept, and their intersection,
        // the finest of them.
        masks.push_back(all & ~bit(m_rows, 1));
        masks.push_back(all & ~bit(m_rows, 0));
        masks.push_back(all & ~bit(m_cols, 1));
        masks.push_back(all & ~bit(m_cols, 0));
        masks.push_back(all & ~bit(m_rows, 0) & ~bit(m_cols, 0));
        std::uint32_t meet = all;
        for (std::uint32_t m : masks)
            meet &= m;
        masks.push_back(meet);
        // Finest first, so that each coarser mask projects from a cached one.
        std::sort(masks.begin(), masks.end(), [](std::uint32_t a, std::uint32_t b) {
            return __builtin_popcount(a) < __builtin_popcount(b);
        });
        for (std::uint32_t m : masks)
            totals(m);
    }
    m_rowTree.clear();
    m_colTree.clear();
    // Each root level starts at area position 0 with no parent node, at level 1.
    buildLevel(false, nullptr, 0, -1, 1);
    buildLevel(true, nullptr, 0, -1, 1);
    // Replayed once both trees exist; opening a label asks IsEmptyCell, which reads the cached
    // totals.
    replayOpen(false, m_rowTree, rowOpen);
    replayOpen(true, m_colTree, colOpen);
    // Resort sorts and then relabels, which builds leaves, captions and matrices.
    Resort();
}

int TGridInfo::memberOrder(const TLabelNode *a, const TLabelNode *b) const
{
    // Total labels go first or last by their dimension's TotalAppearance and two totals tie;
    // members follow DisplayRank.
    if (a->Node < 0 || b->Node < 0) {
        if (a->Node < 0 && b->Node < 0)
            return 0;
        // Example: a taFirst total against a member gives -1 when the total is a and 1 when it is
        // b.
        const bool first = (a->Node < 0 ? a : b)->State->TotalAppearance() == taFirst;
        const int totalSide = first ? -1 : 1;
        return a->Node < 0 ? totalSide : -totalSide;
    }
    const int ra = a->State->DisplayRank(a->Node), rb = b->State->DisplayRank(b->Node);
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

void TGridInfo::sortSiblings(bool columns, TLabelNodes &nodes,
                             const std::function<int(const TLabelNode *, const TLabelNode *)> &cmp)
{
    // Sorts by index through the compare and swap lambdas, then sorts each child list the same
    // way.
    if (nodes.size() > 1)
        xhQuickSort(0, int(nodes.size()) - 1,
                    [&](int i, int j) { return cmp(nodes[size_t(i)].get(), nodes[size_t(j)].get()); },
                    [&](int i, int j) { std::swap(nodes[size_t(i)], nodes[size_t(j)]); });
    for (auto &l : nodes)
        sortSiblings(columns, l->Children, cmp);
}

void TGridInfo::Resort()
{
    // Dimensions not kept in database order refresh their display order first; columns then sort
    // by member order, and rows by member order or by one data column's values.
    for (const auto &st : m_states.Items)
        if (st->SortType() != dsDatabase)
            st->SortDisplayOrder();
    auto member = [this](const TLabelNode *a, const TLabelNode *b) { return memberOrder(a, b); };
    sortSiblings(true, m_colTree, member);
    if (m_sort.Direction == TValueSortDirection::None) {
        sortSiblings(false, m_rowTree, member);
    } else {
        // Leaves and matrices must reflect the current trees before values can be read from them.
        Relabel();
        // The data column that the value sort names.
        int column = -1;
        const int per = DataColumnsPerLeaf();
        for (int c = 0; c < DataColumnCount() && column < 0; ++c) {
            // Data column c belongs to entry c % per; the search wants the entry the sort names
            // under the column leaf whose root-first node path equals ColumnPath. A null leaf,
            // standing for an empty column area, matches an empty path.
            const TDataColumnEntry &e = m_entries[size_t(c % std::max(per, 1))];
            if (e.SettingsIndex != m_sort.SettingsIndex || e.Function != m_sort.Function
                || e.SubFunction != m_sort.SubFunction)
                continue;
            std::vector<int> path;
            const TLabelNode *leaf = DataColumnLeaf(c);
            for (const TLabelNode *l = leaf; l; l = l->Parent)
                path.insert(path.begin(), l->Node);
            if ((leaf == nullptr && m_sort.ColumnPath.empty()) || (leaf && path == m_sort.ColumnPath))
                column = c;
        }
        if (column >= 0) {
            std::map<const TLabelNode *, int> rowOf;
            for (int r = 0; r < RowLeafCount(); ++r)
                rowOf[m_rowLeaves[size_t(r)]] = r;
            const bool descending = m_sort.Direction == TValueSortDirection::Descending;
            // A row label's value is that of its total: an open label follows its first child with
            // taFirst, otherwise its last, down to a closed label.
            std::function<const TLabelNode *(const TLabelNode *)> leafOf = [&](const TLabelNode *l) {
                if (!l->IsExpanded() || l->Children.empty())
                    return l;
                const TLabelNode *t = l->State->TotalAppearance() == taFirst ? l->Children.front().get()
                                                                             : l->Children.back().get();
                return leafOf(t);
            };
            auto valueCmp = [&](const TLabelNode *a, const TLabelNode *b) {
                if (a->Node < 0 || b->Node < 0)
                    return memberOrder(a, b);
                double va = 0, vb = 0;
                auto ia = rowOf.find(leafOf(a)), ib = rowOf.find(leafOf(b));
                const bool ha = ia != rowOf.end() && GetDataCellValue(ia->second, column, va);
                const bool hb = ib != rowOf.end() && GetDataCellValue(ib->second, column, vb);
                int c = 0;
                // A missing value sorts before a present one ascending and after it descending, by
                // the sign flip; totals keep member order and are not flipped.
                if (!ha || !hb)
                    c = ha == hb ? 0 : (ha ? 1 : -1);
                else
                    c = va < vb ? -1 : (va > vb ? 1 : 0);
                return descending ? -c : c;
            };
            sortSiblings(false, m_rowTree, valueCmp);
        }
    }
    // Relabelled again because sorting changed the leaf order.
    Relabel();
}

void TGridInfo::ApplySort()
{
    runUpdate(TUpdateCode::RowSort);
}

void TGridInfo::SetValueSortPath(const TLabelNode *columnLabel)
{
    // Root-first path of the Node values of the label and its ancestors; Resort compares it with
    // each column leaf's path.
    m_sort.ColumnPath.clear();
    for (const TLabelNode *l = columnLabel; l; l = l->Parent)
        m_sort.ColumnPath.insert(m_sort.ColumnPath.begin(), l->Node);
}

void TGridInfo::SetWordWrap(bool on)
{
    m_wordWrap = on;
    runUpdate(TUpdateCode::WordWrap);
}

void TGridInfo::SetDisplayDepth(TSubLevelNodeType depth)
{
    m_depth = depth;
    runUpdate(TUpdateCode::DisplayDepth);
}

void TGridInfo::collectLeaves(bool columns)
{
    // Leaves are labels that are closed or have no children, in tree order, and LeafIndex records
    // the position. An empty area gets one null leaf so the grid still has one row or column of
    // totals.
    std::vector<TLabelNode *> &leaves = columns ? m_colLeaves : m_rowLeaves;
    leaves.clear();
    std::function<void(const TLabelNodes &)> walk = [&](const TLabelNodes &nodes) {
        for (const auto &l : nodes) {
            if (l->IsExpanded() && !l->Children.empty()) {
                walk(l->Children);
            } else {
                l->LeafIndex = int(leaves.size());
                leaves.push_back(l.get());
            }
        }
    };
    walk(columns ? m_colTree : m_rowTree);
    if (area(columns).empty())
        leaves.push_back(nullptr);   // the virtual leaf standing for all
}

void TGridInfo::buildCaptions(bool columns)
{
    // Each area position's depth is its deepest label level; positions lie side by side and stop
    // at the first with no labels. Example: row dimensions of depths 2 and 1 get offsets 0 and 2
    // and a width of 3, and a level-2 label of the first sits at header offset 1.
    std::vector<TCaptionNode> &caps = columns ? m_colCaptions : m_rowCaptions;
    caps.clear();
    const std::vector<int> &list = area(columns);
    std::vector<int> levels(list.size(), 0);
    std::function<void(const TLabelNodes &)> walk = [&](const TLabelNodes &nodes) {
        for (const auto &l : nodes) {
            levels[size_t(l->AreaPosition)] = std::max(levels[size_t(l->AreaPosition)], l->Level);
            walk(l->Children);
        }
    };
    walk(columns ? m_colTree : m_rowTree);
    int offset = 0;
    for (size_t k = 0; k < list.size() && levels[k] > 0; ++k) {
        TCaptionNode c;
        c.Dim = list[k];
        c.State = m_states[list[k]];
        c.Levels = std::max(1, levels[k]);
        c.Offset = offset;
        offset += c.Levels;
        caps.push_back(c);
    }
    std::function<void(const TLabelNodes &)> offsets = [&](const TLabelNodes &nodes) {
        for (const auto &l : nodes) {
            const size_t k = size_t(l->AreaPosition);
            l->HeaderOffset = (k < caps.size() ? caps[k].Offset : 0) + l->Level - 1;
            offsets(l->Children);
        }
    };
    offsets(columns ? m_colTree : m_rowTree);
}

void TGridInfo::Relabel()
{
    // Leaves come first, then captions for header offsets, then matrices indexed by leaf, then
    // data columns from the matrix entries.
    collectLeaves(false);
    collectLeaves(true);
    buildCaptions(false);
    buildCaptions(true);
    buildValueMatrices();
    buildDataColumns();
}

int TGridInfo::RowHeaderWidth() const
{
    // Header columns are the sum of the caption levels.
    int w = 0;
    for (const auto &c : m_rowCaptions)
        w += c.Levels;
    return w;
}

int TGridInfo::ColumnHeaderHeight() const
{
    int h = 0;
    for (const auto &c : m_colCaptions)
        h += c.Levels;
    return h;
}

QString TGridInfo::LabelCaption(const TLabelNode *l) const
{
    // Null and total labels show TotalCaption.
    if (!l || l->Node < 0)
        return TotalCaption;
    return l->State->NodeCaption(l->Node);
}

TLabelNode *TGridInfo::LabelGrandparent(const TLabelNode *l) const
{
    return l && l->Parent ? l->Parent->Parent : nullptr;
}

bool TGridInfo::LabelAttributes(const TLabelNode *l, QStringList &names, QStringList &values) const
{
    // Needs a member label with a position and a dimension with more than one attribute name; a
    // position past an attribute's values gives UnknownAttribute.
    names.clear();
    values.clear();
    if (!l || l->Node < 0 || !l->State->Dimension())
        return false;
    const int pos = l->State->Node(l->Node)->Position;
    const TDimension *dim = l->State->Dimension();
    if (pos < 0 || dim->AttributeNames().size() <= 1)
        return false;
    for (const QString &name : dim->AttributeNames()) {
        names << name;
        const auto *vals = dim->AttributeValues(name);
        values << (vals && size_t(pos) < vals->size() && !vals->empty() ? (*vals)[size_t(pos)] : UnknownAttribute);
    }
    return true;
}

TLabelNode *TGridInfo::NodeAt(bool inColumns, int column, int row, int *button) const
{
    // First label in depth-first order whose rectangle holds the point; button gets 1 for
    // NextButton, 2 for LevelButton, and 0 otherwise or when nothing is hit.
    TLabelNode *hit = nullptr;
    std::function<void(const TLabelNodes &)> walk = [&](const TLabelNodes &nodes) {
        for (const auto &l : nodes) {
            if (hit)
                return;
            if (column >= l->Left && column <= l->Right && row >= l->Top && row <= l->Bottom) {
                hit = l.get();
                return;
            }
            walk(l->Children);
        }
    };
    walk(inColumns ? m_colTree : m_rowTree);
    if (button)
        *button = !hit ? 0 : hit->NextButton ? 1 : hit->LevelButton ? 2 : 0;
    return hit;
}

const TCaptionNode *TGridInfo::CaptionNodeAt(bool inColumns, int column, int row) const
{
    for (const auto &c : inColumns ? m_colCaptions : m_rowCaptions)
        if (column >= c.Left && column <= c.Right && row >= c.Top && row <= c.Bottom)
            return &c;
    return nullptr;
}

// --- value matrices ------------------------------------------------------------------------------

std::vector<int> TGridInfo::CellDigits(const TLabelNode *rowLeaf, const TLabelNode *columnLeaf) const
{
    // Digits start at -1 (total); each leaf's path fills its area's dimensions, so a null leaf
    // leaves its area totalled.
    std::vector<int> digits(m_active.size(), -1);
    pathDigits(rowLeaf, digits);
    pathDigits(columnLeaf, digits);
    return digits;
}

namespace {

// The node a leaf stands for in sub-functions: a total leaf stands for its parent.
const TLabelNode *standsFor(const TLabelNode *leaf)
{
    // A top-level total has no parent and stands for itself.
    return leaf && leaf->Node < 0 && leaf->Parent ? leaf->Parent : leaf;
}

// Sibling groups of the leaves, in leaf order.
std::vector<std::vector<int>> siblingGroups(const std::vector<TLabelNode *> &leaves)
{
    // Leaves are grouped by the parent of the node they stand for, so a total leaf joins its
    // parent's siblings. The top-level total gets its own group through the address of a static,
    // apart from top-level members, whose parent key is null.
    std::map<const void *, size_t> groupOf;
    std::vector<std::vector<int>> groups;
    static const char topTotal = 0;
    for (size_t i = 0; i < leaves.size(); ++i) {
        const TLabelNode *l = leaves[i];
        const void *key = nullptr;
        if (l) {
            const TLabelNode *s = standsFor(l);
            key = (l->Node < 0 && !l->Parent) ? static_cast<const void *>(&topTotal) : s->Parent;
        }
        auto it = groupOf.find(key);
        if (it == groupOf.end()) {
            groupOf[key] = groups.size();
            groups.push_back({int(i)});
        } else {
            groups[it->second].push_back(int(i));
        }
    }
    return groups;
}

} // namespace

void TGridInfo::deriveSubFunction(int sub, const GridMatrix &value, GridMatrix &out, const GridSummary &gs, int function)
{
    // Fills out, shaped like value, for one sub-function: 1 and 2 rank within sibling groups, 3
    // and 4 give percent of the other axis' total, 5 and 6 the difference from the previous
    // sibling, 7 and 8 a running sum.
    const int rows = RowLeafCount(), cols = ColumnLeafCount();
    out.Sub = sub;
    out.Values.assign(value.Values.size(), 0.0);
    out.Has.assign(value.Has.size(), 0);
    // Matrices are column-major: cell (column c, row r) is at c*rows + r.
    auto at = [&](int c, int r) { return size_t(c) * size_t(rows) + size_t(r); };
    const bool byRow = sub % 2 == 1;   // 1, 3, 5, 7 work along a row
    // Groups along the working direction.
    const std::vector<std::vector<int>> groups = siblingGroups(byRow ? m_colLeaves : m_rowLeaves);
    const int lines = byRow ? rows : cols;
    for (int line = 0; line < lines; ++line) {
        auto idx = [&](int k) { return byRow ? at(k, line) : at(line, k); };
        if (sub == 3 || sub == 4) {
            // Percent of the total of the other axis (same function, same summary).
            for (int k = 0; k < (byRow ? cols : rows); ++k) {
                const size_t i = idx(k);
                if (!value.Has[i])
                    continue;
                // The line's own leaf with the other area totalled: for a row line, that row's
                // total across all columns.
                std::vector<int> digits = byRow ? CellDigits(m_rowLeaves[size_t(line)], nullptr)
                                                : CellDigits(nullptr, m_colLeaves[size_t(line)]);
                double t = 0;
                if (!GetSummaryValue(gs.Item, digits, function, t))
                    continue;
                // A zero total gives 0 rather than a division by zero. Example: 25 of a total of
                // 200 gives 12.5.
                out.Values[i] = t == 0 ? 0.0 : value.Values[i] * 100.0 / t;
                out.Has[i] = 1;
            }
            continue;
        }
        for (const std::vector<int> &g : groups) {
            if (sub == 1 || sub == 2) {
                std::vector<double> vals;
                for (int k : g)
                    if (value.Has[idx(k)])
                        vals.push_back(value.Values[idx(k)]);
                std::sort(vals.begin(), vals.end());
                for (int k : g) {
                    const size_t i = idx(k);
                    if (!value.Has[i])
                        continue;
                    // Rank 1 is the largest and equal values share a rank. Example: 5, 3, 5 sort
                    // to 3, 5, 5; each 5 has no greater value and ranks 1, while the 3 has two and
                    // ranks 3.
                    const auto greater = vals.end() - std::upper_bound(vals.begin(), vals.end(), value.Values[i]);
                    out.Values[i] = 1.0 + double(greater);
                    out.Has[i] = 1;
                }
            } else if (sub == 5 || sub == 6) {
                // The first of a group has no previous value, and a pair with either value missing
                // gives none.
                for (size_t p = 1; p < g.size(); ++p) {
                    const size_t i = idx(g[p]), prev = idx(g[p - 1]);
                    if (value.Has[i] && value.Has[prev]) {
                        out.Values[i] = value.Values[i] - value.Values[prev];
                        out.Has[i] = 1;
                    }
                }
            } else if (sub == 7 || sub == 8) {
                // Missing cells are skipped and leave the running sum unchanged.
                double running = 0;
                bool any = false;
                for (int k : g) {
                    const size_t i = idx(k);
                    if (value.Has[i]) {
                        running += value.Values[i];
                        any = true;
                        out.Values[i] = running;
                        out.Has[i] = 1;
                    }
                }
                (void)any;
            }
        }
    }
}

QString TextoLeiauteGrandeDemais(qint64 Linhas, qint64 Colunas, double Bytes, qint64 Maximo)
{
    // Numbers are formatted for Brazilian Portuguese; the layout's bytes are rounded up to whole
    // megabytes, while the limit is divided down by integer division.
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("O cubo não pode ser mostrado: o seu leiaute teria %1 linhas por %2 colunas (%3 células), "
                          "que ocupariam %4 MB de memória, mais do que o limite de %5 MB. Mova uma dimensão para as "
                          "páginas ou esconda membros.")
        .arg(br.toString(Linhas), br.toString(Colunas), br.toString(double(Linhas) * double(Colunas), 'f', 0),
             br.toString(std::ceil(Bytes / (1024.0 * 1024.0)), 'f', 0), br.toString(Maximo / (1024 * 1024)));
}

qint64 TGridInfo::matrizesDoLeiaute() const
{
    // As buildValueMatrices makes them: per visible function the matrices of its visible
    // sub-functions, and the values themselves while the others are derived from them.
    qint64 n = 0;
    for (int si = 0; si < m_settings.Count(); ++si) {
        const TSummaryInfo *item = m_settings.Items(si);
        if (!item->Visible())
            continue;
        for (int f = 0; f < FunctionCount; ++f) {
            if (!item->Functions[size_t(f)].Visible() || (item->IsCalculated() && f != 0))
                continue;
            qint64 subs = 0;
            for (int sub = 0; sub < SubFunctionCount; ++sub) {
                if (!item->Functions[size_t(f)].Sub[size_t(sub)].Visible)
                    continue;
                ++subs;
                // Only the first visible sub-function counts unless the depth shows sub-functions,
                // as buildValueMatrices does.
                if (m_depth != ltSubFunction)
                    break;
            }
            // One more for the value matrix, held while the derived ones are computed. At summary
            // depth only the first visible function of each item counts.
            n += subs + 1;
            if (m_depth == ltSummary)
                break;
        }
    }
    return n;
}

void TGridInfo::buildValueMatrices()
{
    // Computes and holds every data cell for every visible summary, function and shown
    // sub-function.
    m_grid.clear();
    m_entries.clear();
    const int rows = RowLeafCount(), cols = ColumnLeafCount();
    if (!m_cube || !m_cube->Active() || !m_baseValid)
        return;
    // Every cell of the layout is worked out and held: a layout past the memory it may take
    // is refused before anything is allocated, naming its size, and the grid shows nothing.
    if (const double bytes = double(rows) * double(cols) * double(matrizesDoLeiaute()) * BytesCelulaLeiaute;
        bytes > double(MaximoBytesLeiaute)) {
        m_rowTree.clear();
        m_colTree.clear();
        m_rowLeaves.clear();
        m_colLeaves.clear();
        m_subNodes.clear();
        m_rowCaptions.clear();
        m_colCaptions.clear();
        // Trees, leaves and headers are cleared before throwing, so nothing left in the grid
        // points into the refused layout.
        throw ombrix::Erro(TextoLeiauteGrandeDemais(rows, cols, bytes, MaximoBytesLeiaute), ombrix::TipoErro::Cubo);
    }
    // Digits of every (row leaf, column leaf): row part and column part.
    std::vector<std::vector<int>> rowDigits(static_cast<size_t>(rows)), colDigits(static_cast<size_t>(cols));
    for (int r = 0; r < rows; ++r)
        rowDigits[size_t(r)] = CellDigits(m_rowLeaves[size_t(r)], nullptr);
    for (int c = 0; c < cols; ++c)
        colDigits[size_t(c)] = CellDigits(nullptr, m_colLeaves[size_t(c)]);
    std::vector<int> digits(m_active.size());
    for (int si = 0; si < m_settings.Count(); ++si) {
        const TSummaryInfo *item = m_settings.Items(si);
        if (!item->Visible())
            continue;
        GridSummary gs;
        gs.SettingsIndex = item->SettingsIndex;
        gs.Item = item;
        for (int f = 0; f < FunctionCount; ++f) {
            // Calculated items have only function 0.
            if (!item->Functions[size_t(f)].Visible() || (item->IsCalculated() && f != 0))
                continue;
            GridFunction gf;
            gf.Function = f;
            GridMatrix value;
            value.Values.assign(size_t(rows) * size_t(cols), 0.0);
            value.Has.assign(size_t(rows) * size_t(cols), 0);
            for (int c = 0; c < cols; ++c)
                for (int r = 0; r < rows; ++r) {
                    for (size_t i = 0; i < digits.size(); ++i) {
                        const int a = rowDigits[size_t(r)][i], b = colDigits[size_t(c)][i];
                        // The row leaf's digit wins; a dimension the row path leaves open takes
                        // the column's, which is -1 when neither fixes it.
                        digits[i] = a >= 0 ? a : b;
                    }
                    double v = 0;
                    if (GetSummaryValue(item, digits, f, v)) {
                        value.Values[size_t(c) * size_t(rows) + size_t(r)] = v;
                        value.Has[size_t(c) * size_t(rows) + size_t(r)] = 1;
                    }
                }
            std::vector<int> subs;
            for (int sub = 0; sub < SubFunctionCount; ++sub) {
                if (!item->Functions[size_t(f)].Sub[size_t(sub)].Visible)
                    continue;
                subs.push_back(sub);
                // Below sub-function depth only the first visible sub-function is kept.
                if (m_depth != ltSubFunction)
                    break;
            }
            // The derived matrices first: the values themselves then move into sub-function 0.
            gf.Matrices.resize(subs.size());
            for (size_t k = 0; k < subs.size(); ++k)
                if (subs[k] != 0)
                    deriveSubFunction(subs[k], value, gf.Matrices[k], gs, f);
            // When sub-function 0 is not shown, the value matrix is dropped once the others are
            // derived.
            if (!subs.empty() && subs.front() == 0)
                gf.Matrices.front() = std::move(value);
            for (size_t k = 0; k < subs.size(); ++k) {
                gf.Matrices[k].Sub = subs[k];
                // Entries list the data columns under one column leaf, in summary, function and
                // sub-function order; data column c of the grid uses entry c % size.
                m_entries.push_back({item->SettingsIndex, f, subs[k]});
            }
            gs.Functions.push_back(std::move(gf));
            if (m_depth == ltSummary)
                break;
        }
        m_grid.push_back(std::move(gs));
    }
}

void TGridInfo::buildDataColumns()
{
    // Header nodes under each column leaf: a summary node when the settings index changes, a
    // function node when the function changes below summary depth, and a sub-function node per
    // entry at sub-function depth.
    m_subNodes.clear();
    const int cols = ColumnLeafCount();
    for (int c = 0; c < cols; ++c) {
        int lastSummary = -1, lastFunction = -1;
        for (const TDataColumnEntry &e : m_entries) {
            if (e.SettingsIndex != lastSummary) {
                m_subNodes.push_back({ltSummary, e.SettingsIndex, e.Function, e.SubFunction, c});
                lastSummary = e.SettingsIndex;
                lastFunction = -1;
            }
            if (m_depth != ltSummary && e.Function != lastFunction) {
                m_subNodes.push_back({ltFunction, e.SettingsIndex, e.Function, e.SubFunction, c});
                lastFunction = e.Function;
            }
            if (m_depth == ltSubFunction)
                m_subNodes.push_back({ltSubFunction, e.SettingsIndex, e.Function, e.SubFunction, c});
        }
    }
}

int TGridInfo::DataColumnCount() const
{
    // At least one data column, even with no entries.
    return std::max(1, ColumnLeafCount() * DataColumnsPerLeaf());
}

TLabelNode *TGridInfo::DataColumnLeaf(int dataColumn) const
{
    // Example: with 3 entries per leaf, data column 7 is leaf 2, entry 1.
    const int per = std::max(1, DataColumnsPerLeaf());
    const int leaf = dataColumn / per;
    return leaf >= 0 && leaf < ColumnLeafCount() ? m_colLeaves[size_t(leaf)] : nullptr;
}

const TGridInfo::GridMatrix *TGridInfo::matrixOf(int settingsIndex, int function, int sub) const
{
    // Linear search; nullptr when that matrix was not built.
    for (const GridSummary &gs : m_grid) {
        if (gs.SettingsIndex != settingsIndex)
            continue;
        for (const GridFunction &gf : gs.Functions) {
            if (gf.Function != function)
                continue;
            for (const GridMatrix &m : gf.Matrices)
                if (m.Sub == sub)
                    return &m;
        }
    }
    return nullptr;
}

bool TGridInfo::GetColumnSummary(int dataColumn, int &settingsIndex, int &subFunction, int &function) const
{
    // False with no entries; the leaf part of the column number is ignored.
    const int per = DataColumnsPerLeaf();
    if (per == 0 || dataColumn < 0)
        return false;
    const TDataColumnEntry &e = m_entries[size_t(dataColumn % per)];
    settingsIndex = e.SettingsIndex;
    subFunction = e.SubFunction;
    function = e.Function;
    return true;
}

bool TGridInfo::GetDataCellValue(int row, int dataColumn, double &value) const
{
    const int per = DataColumnsPerLeaf();
    const int rows = RowLeafCount();
    if (per == 0 || row < 0 || row >= rows || dataColumn < 0 || dataColumn >= ColumnLeafCount() * per)
        return false;
    const TDataColumnEntry &e = m_entries[size_t(dataColumn % per)];
    const GridMatrix *m = matrixOf(e.SettingsIndex, e.Function, e.SubFunction);
    if (!m)
        return false;
    const size_t i = size_t(dataColumn / per) * size_t(rows) + size_t(row);
    // A cell without a value in its matrix returns false.
    if (!m->Has[i])
        return false;
    value = m->Values[i];
    return true;
}

QString TGridInfo::GetDataColumnCaption(const TSubLevelNode &node) const
{
    switch (node.Kind) {
    case ltSummary: {
        const TSummaryInfo *item = m_settings.FindBySettingsIndex(node.SettingsIndex);
        return item ? item->DisplayName : QString();
    }
    case ltFunction:
        // Function numbers within the definitions list take their display names; others fall back
        // to FunctionName.
        return node.Function < m_defs.Count() ? m_defs.Items(node.Function).DisplayName : FunctionName(TFunction(node.Function));
    case ltSubFunction:
        return SubFunctionName(node.SubFunction);
    }
    return QString();
}

// --- fact drill-through -------------------------------------------------------------------------

std::vector<qint64> TGridInfo::FactRecordsOfCell(int row, int dataColumn) const
{
    std::vector<qint64> out;
    if (!m_cube || !m_cube->Active() || row < 0 || row >= RowLeafCount() || dataColumn < 0)
        return out;
    const std::vector<int> digits = CellDigits(m_rowLeaves[size_t(row)], DataColumnLeaf(dataColumn));
    const TFactTable &f = *m_cube->FactTable();
    // Scans every fact and every dimension, so the cost grows with facts times dimensions. A fact
    // is kept when each dimension with hidden members shows its node, and each dimension the cell
    // fixes holds the same node or one tied to it by IsAncestor.
    for (qint64 r = 0; r < f.Count(); ++r) {
        bool in = true;
        for (int d = 0; d < m_states.Count() && in; ++d) {
            const TDimensionState *st = m_states[d];
            const int node = st->NodeOfPosition(f.Member(r, d));
            if (st->Hidden() && (node < 0 || !st->NodeVisible(node)))
                in = false;
            const int di = DigitIndex(d);
            if (!in || di < 0 || digits[size_t(di)] < 0)
                continue;
            in = node == digits[size_t(di)] || (node >= 0 && st->IsAncestor(node, digits[size_t(di)]));
        }
        if (in)
            out.push_back(r);
    }
    return out;
}

std::vector<qint64> TGridInfo::sourceFactsOfCell(int row, int dataColumn, const TSummaryInfo *&item) const
{
    int si = 0, sub = 0, fn = 0;
    item = nullptr;
    // Calculated summaries have no facts, and neither does a column not mapped to a summary.
    if (!GetColumnSummary(dataColumn, si, sub, fn))
        return {};
    item = m_settings.FindBySettingsIndex(si);
    if (!item || item->IsCalculated())
        return {};
    return FactRecordsOfCell(row, dataColumn);
}

std::unique_ptr<MemoryRowSource> TGridInfo::FactDataSetOfCell(int row, int dataColumn, std::vector<qint64> *records) const
{
    const TSummaryInfo *item = nullptr;
    const std::vector<qint64> recs = sourceFactsOfCell(row, dataColumn, item);
    if (recs.empty())
        return nullptr;
    auto ds = std::make_unique<MemoryRowSource>();
    // One row per fact: the summary value, then a read-only text column per dimension, skipping
    // composite and range-keyed ones. The value column takes the Sum function's first sub-function
    // format, and records receives the fact numbers in row order.
    const int valueColumn = ds->addColumn(item->FieldName, ftFloat, item->DisplayName);
    ds->fieldRef(valueColumn).displayFormat = item->Functions[stSum].Sub[0].FormatString;
    std::vector<int> dims;
    for (int d = 0; d < m_cube->DimensionCount(); ++d) {
        const TDimension *dim = m_cube->Dimensions(d);
        if (dim->Composite || dim->KeyKind() == TMemberKeyKind::Ranges)
            continue;
        ds->fieldRef(ds->addColumn(dim->FieldName, ftString, dim->DisplayName)).readOnly = true;
        dims.push_back(d);
    }
    const TFactTable &f = *m_cube->FactTable();
    for (qint64 r : recs) {
        QVariantList values{f.Value(r, item->SummaryIndex)};
        for (int d : dims)
            values << m_cube->Dimensions(d)->MemberCaption(f.Member(r, d));
        ds->appendRow(values);
    }
    if (records)
        *records = recs;
    return ds;
}

// A date-time serial (days since 30/12/1899) as the date-time it stands for.
static QDateTime serialDateTime(double serial)
{
    // Whole days become a date and the fraction becomes milliseconds rounded to the nearest; the
    // time is in UTC.
    const double day = std::floor(serial);
    const auto ms = qint64(std::llround((serial - day) * 86400000.0));
    const QDate date = QDate::fromJulianDay(qint64(day) + 2415019);
    return QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs(ms);
}

std::unique_ptr<MemoryRowSource> TGridInfo::FactKeysOfCell(int row, int dataColumn, std::vector<qint64> *records) const
{
    // nullptr without a key set having fields, or when the cell has no facts.
    const TKeySet *keys = m_cube ? m_cube->KeySet() : nullptr;
    if (!keys || keys->FieldCount() == 0)
        return nullptr;
    const TSummaryInfo *item = nullptr;
    const std::vector<qint64> recs = sourceFactsOfCell(row, dataColumn, item);
    if (recs.empty())
        return nullptr;
    const TFactTable &f = *m_cube->FactTable();
    std::vector<double> values;
    values.reserve(recs.size());
    for (qint64 r : recs)
        values.push_back(f.Value(r, item->SummaryIndex));
    if (records)
        *records = recs;
    return keyRows(*item, recs, values);
}

std::unique_ptr<MemoryRowSource> TGridInfo::keyRows(const TSummaryInfo &item, const std::vector<qint64> &recs,
                                                     const std::vector<double> &values) const
{
    TKeySet *keys = m_cube->KeySet();
    auto ds = std::make_unique<MemoryRowSource>();
    const int nk = keys->FieldCount();
    for (int k = 0; k < nk; ++k)
        ds->addColumn(keys->FieldName(k), TFieldType(keys->FieldType(k)));
    // Key fields come first and the value last, where EditCellFacts reads it back.
    const int valueColumn = ds->addColumn(item.FieldName, ftFloat, item.DisplayName);
    // The key set is read through its cursor, which is put back afterwards.
    TKeySet &cursor = *keys;
    const int savedRecord = cursor.RecNo();
    ds->resizeRows(qint64(recs.size()));
    for (size_t i = 0; i < recs.size(); ++i) {
        const qint64 r = recs[i], out = qint64(i);
        ds->setDouble(out, valueColumn, values[i]);
        // Facts past the key set's records keep only their value.
        if (r >= cursor.RecordCount())
            continue;
        cursor.GoToRecord(int(r));
        for (int k = 0; k < nk; ++k) {
            // Each storage code picks the cursor getter and dataset setter shown; booleans are
            // stored as 1 or 0, and any other code is copied as text.
            switch (TDatasetArray::StorageCode(keys->FieldType(k))) {
            case 3: ds->setInt(out, k, cursor.GetInteger(k)); break;
            case 5: ds->setInt(out, k, cursor.GetBoolean(k) ? 1 : 0); break;
            case 6: ds->setDouble(out, k, cursor.GetDouble(k)); break;
            case 7: ds->setDouble(out, k, cursor.GetCurrency(k)); break;
            case 11: ds->setDateTime(out, k, serialDateTime(cursor.GetDateTime(k))); break;
            default: ds->setText(out, k, cursor.GetText(k)); break;
            }
        }
    }
    // Puts the key set back on the record it was on.
    cursor.GoToRecord(savedRecord);
    return ds;
}

bool TGridInfo::EditCellFacts(int row, int dataColumn)
{
    std::vector<qint64> recs;
    // Without an editor or facts returns false; from here on true, whether or not anything was
    // changed.
    const std::unique_ptr<MemoryRowSource> facts = FactEditor ? FactDataSetOfCell(row, dataColumn, &recs) : nullptr;
    if (!facts)
        return false;
    const TKeySet *keys = m_cube->KeySet();
    const bool hasKeys = keys && keys->FieldCount() > 0;
    std::vector<TPostedFact> posted;
    // The second argument is true only with key fields and an OnEditFactTable handler; without
    // that handler edits stop here.
    if (!FactEditor(*facts, hasKeys && OnEditFactTable, posted) || !OnEditFactTable)
        return true;
    int si = 0, sub = 0, fn = 0;
    GetColumnSummary(dataColumn, si, sub, fn);
    const TSummaryInfo *item = m_settings.FindBySettingsIndex(si);
    // The posted records in fact order, each once (the last value posted wins).
    std::map<qint64, double> edited;
    // Rows outside the edited dataset are ignored, and a fact posted twice keeps its last value.
    for (const TPostedFact &p : posted)
        if (p.Row >= 0 && p.Row < qint64(recs.size()))
            edited[recs[size_t(p.Row)]] = p.Value;
    std::vector<qint64> records;
    std::vector<double> values;
    for (const auto &[r, v] : edited) {
        records.push_back(r);
        values.push_back(v);
    }
    std::unique_ptr<MemoryRowSource> keyData = hasKeys ? keyRows(*item, records, values) : nullptr;
    bool accept = false;
    // The handler gets key data for the edited facts, or null without keys, and sets accept to
    // commit.
    OnEditFactTable(keyData.get(), accept);
    if (!accept || !keyData || records.empty())
        return true;
    // The handler may have adjusted the values: they are read back from its dataset.
    const int valueColumn = keyData->fieldCount() - 1;
    // The PageMembers close relays out with the new values.
    TUpdateGuard update(*this, TUpdateCode::PageMembers);
    for (size_t i = 0; i < records.size(); ++i)
        m_cube->SetFactValue(records[i], item->SummaryIndex, keyData->asFloat(qint64(i), valueColumn));
    // New fact values change the base cells; without a valid active list only the caches go, for
    // the next Recompute to rebuild.
    if (m_activeValid)
        computeBaseCells();
    else
        dropValueCaches(true);
    m_valueOrder.clear();
    return true;
}

// --- member changes -------------------------------------------------------------------------------

void TGridInfo::DimStateChanged(TDimensionState &, TUpdateCode code)
{
    // Forwards a dimension state's change as an update of the same code.
    runUpdate(code);
}

std::optional<int> TGridInfo::CompareDimensionMembers(const TDimensionState &s, int a, int b)
{
    // Without a handler the caller keeps its own order.
    if (!OnCompareDimensionMembers)
        return std::nullopt;
    return OnCompareDimensionMembers(s, a, b);
}

void TGridInfo::ApplyMemberChange(TDimensionState &state, bool asPage)
{
    // Page changes, or groupings passed as asPage, refilter the facts: the key layout is rebuilt
    // because grouping changes node counts, and the base recomputed. For rows and columns hiding
    // changes only what totals and statistics include, so the derived caches go and the base
    // stays.
    if (asPage || state.Area() == dgPage) {
        TUpdateGuard update(*this, TUpdateCode::PageMembers);
        state.UpdateHiddenFlag();
        if (m_activeValid) {
            // Grouping changes node counts: the key layout follows.
            m_activeValid = false;
            buildActiveList();
            computeBaseCells();
        }
        m_valueOrder.clear();
    } else {
        TUpdateGuard update(*this, TUpdateCode::MoveDimension);
        dropValueCaches(false);
        state.UpdateHiddenFlag();
    }
}

// --- member commands -------------------------------------------------------------------------------

std::vector<TLabelNode *> TGridInfo::labelSiblings(TLabelNode *label, bool inColumns) const
{
    std::vector<TLabelNode *> out;
    // A total label stands for its parent member, whose siblings are taken.
    const TLabelNode *self = label->Node < 0 && label->Parent ? label->Parent : label;
    const TLabelNodes &level = self->Parent ? self->Parent->Children : (inColumns ? m_colTree : m_rowTree);
    for (const auto &l : level)
        out.push_back(l.get());
    return out;
}

bool TGridInfo::inGroup(const TLabelNode *label) const
{
    // True when the label or any ancestor label is a member marked Group.
    for (const TLabelNode *l = label; l; l = l->Parent)
        if (l->Node >= 0 && l->State->Node(l->Node)->Group)
            return true;
    return false;
}

void TGridInfo::HideFollowingSiblings(TLabelNode *label, bool inColumns)
{
    // Hides each later sibling member of the same dimension, then applies the change as a row or
    // column change.
    if (!label)
        return;
    const TLabelNode *self = label->Node < 0 && label->Parent ? label->Parent : label;
    TDimensionState *st = self->State;
    bool after = false;
    for (TLabelNode *l : labelSiblings(label, inColumns)) {
        if (l == self) {
            after = true;
            continue;
        }
        if (after && l->Node >= 0 && l->State == st)
            st->HideSubtree(l->Node);
    }
    st->ApplyMemberChange(false);
}

void TGridInfo::HideAllExcept(TLabelNode *label, bool inColumns)
{
    if (!label)
        return;
    const TLabelNode *self = label->Node < 0 && label->Parent ? label->Parent : label;
    TDimensionState *st = self->State;
    // Hides each other sibling member of the same dimension.
    for (TLabelNode *l : labelSiblings(label, inColumns))
        if (l != self && l->Node >= 0 && l->State == st)
            st->HideSubtree(l->Node);
    st->ApplyMemberChange(false);
}

void TGridInfo::GroupFollowingSiblings(TLabelNode *label, bool inColumns, int group)
{
    if (!label)
        return;
    const TLabelNode *self = label->Node < 0 && label->Parent ? label->Parent : label;
    TDimensionState *st = self->State;
    // Members are collected first and moved afterwards, so moving does not disturb the sibling
    // list being read; members already in a group are skipped.
    std::vector<TDimMember *> members;
    bool after = false;
    for (TLabelNode *l : labelSiblings(label, inColumns)) {
        if (l == self) {
            after = true;
            continue;
        }
        if (after && l->Node >= 0 && l->State == st && !inGroup(l))
            members.push_back(st->Node(l->Node));
    }
    bool moved = false;
    for (TDimMember *m : members)
        moved = st->MoveToGroup(m, group) || moved;
    // Node indices are rebuilt only after a move, and the change is applied as a page change
    // because node counts change.
    if (moved) {
        st->ReindexNodes(false);
        st->ApplyMemberChange(true);
    }
}

void TGridInfo::MoveLabelToGroup(TLabelNode *label, int group)
{
    // Only a member label outside any group moves.
    if (!label || label->Node < 0 || inGroup(label))
        return;
    TDimensionState *st = label->State;
    if (st->MoveToGroup(label->Node, group)) {
        st->ReindexNodes(false);
        st->ApplyMemberChange(true);
    }
}

// --- colour range ------------------------------------------------------------------------------------

void TGridInfo::BuildColourRange(int row, int dataColumn)
{
    // Collects the cells the given one is compared with for colour scaling, with their minimum and
    // maximum.
    m_colour = TColoredCells();
    const int per = DataColumnsPerLeaf();
    if (per == 0 || row < 0 || row >= RowLeafCount() || dataColumn < 0 || dataColumn >= DataColumnCount())
        return;
    const int entry = dataColumn % per, leaf = dataColumn / per;
    const int sub = m_entries[size_t(entry)].SubFunction;
    bool first = true;
    auto take = [&](int r, int c) {
        double v = 0;
        if (!GetDataCellValue(r, c, v))
            return;
        m_colour.Cells.emplace_back(r, c);
        m_colour.Min = first ? v : std::min(m_colour.Min, v);
        m_colour.Max = first ? v : std::max(m_colour.Max, v);
        first = false;
    };
    // Odd sub-functions compare along the row: the same row and entry across sibling column
    // leaves. Others compare down the column across sibling row leaves.
    if (sub == 1 || sub == 3 || sub == 5 || sub == 7) {
        for (const std::vector<int> &g : siblingGroups(m_colLeaves))
            if (std::find(g.begin(), g.end(), leaf) != g.end())
                for (int k : g)
                    take(row, k * per + entry);
    } else {
        for (const std::vector<int> &g : siblingGroups(m_rowLeaves))
            if (std::find(g.begin(), g.end(), row) != g.end())
                for (int k : g)
                    take(k, dataColumn);
    }
}

int TGridInfo::ColourRangeIndex(int row, int dataColumn) const
{
    // Linear search; -1 for a cell outside the range.
    for (size_t i = 0; i < m_colour.Cells.size(); ++i)
        if (m_colour.Cells[i] == std::make_pair(row, dataColumn))
            return int(i);
    return -1;
}

// --- pivot states -----------------------------------------------------------------------------------

void TPivotStates::Capture(TPivotState &state, TGridInfo &model) const
{
    state = TPivotState();
    // Dimensions are saved by field name, so a state can be applied to a rebuilt cube by name.
    for (int d : model.RowDims())
        state.RowNames << model.DimensionFieldName(d);
    for (int d : model.ColumnDims())
        state.ColumnNames << model.DimensionFieldName(d);
    for (const auto &st : model.DimStates().Items)
        state.DimStates.push_back(st->CaptureStreamed());
    state.HasSettings = true;
    TSummarySettings &settings = model.SummarySettings();
    for (int i = 0; i < settings.Count(); ++i) {
        const TSummaryInfo *item = settings.Items(i);
        TStreamedSumInfo s;
        s.Functions = item->Functions;
        s.Calculated = item->IsCalculated();
        // Calculated items keep their formula, stored ones their field name.
        if (s.Calculated)
            s.Formula = item->Formula();
        else
            s.FieldName = item->FieldName;
        s.DisplayName = item->DisplayName;
        state.Settings.push_back(s);
    }
    // Openings are stored only when the tree has labels; ApplyPivotState copies RowOpen and
    // ColumnOpen either way.
    if (!model.RowTree().empty()) {
        state.HasRowOpen = true;
        state.RowOpen = model.CaptureOpenNodes(false);
    }
    if (!model.ColumnTree().empty()) {
        state.HasColumnOpen = true;
        state.ColumnOpen = model.CaptureOpenNodes(true);
    }
}

void TGridInfo::SavePivotState(const QString &name)
{
    // An existing name, as IndexOf matches it, is overwritten and its stored spelling becomes
    // current.
    const int at = m_pivotStates.IndexOf(name);
    if (at >= 0) {
        m_pivotStates.Capture(*m_pivotStates.Items(at), *this);
        m_currentState = m_pivotStates.Name(at);
    } else {
        TPivotState *s = m_pivotStates.Add(name);
        m_pivotStates.Capture(*s, *this);
        m_currentState = name;
    }
    if (OnPivotStateSaved)
        OnPivotStateSaved(*this, m_currentState);
}

void TGridInfo::DeletePivotState(const QString &name)
{
    if (!m_pivotStates.Delete(name))
        return;
    // The current state is forgotten when it is the one deleted.
    if (caseInsensitiveCompare(m_currentState, name) == 0)
        m_currentState.clear();
    if (OnPivotStateDeleted)
        OnPivotStateDeleted(*this, name);
}

void TGridInfo::SelectPivotState(const QString &name)
{
    if (name == m_currentState)
        return;
    // An empty name clears the current state without applying anything.
    if (name.isEmpty()) {
        m_currentState.clear();
        return;
    }
    const int at = m_pivotStates.IndexOf(name);
    if (at < 0)
        return;
    if (caseInsensitiveCompare(m_currentState, name) == 0)
        return;   // the current state named in another case
    m_currentState = m_pivotStates.Name(at);
    ApplyPivotState(m_pivotStates.Items(at));
}

void TGridInfo::ApplyPivotState(const TPivotState *state)
{
    if (!state || m_states.Count() == 0)
        return;
    // A failure is held so the cleanup after the try still runs inside the bracket; it is rethrown
    // once the bracket's close has recomputed.
    std::exception_ptr failure;
    {
        TUpdateGuard update(*this, TUpdateCode::PivotState);
        try {
            m_rows.clear();
            m_cols.clear();
            m_pages.clear();
            for (const QString &n : state->RowNames)
                if (TDimensionState *st = m_states.FindByName(n))
                    m_rows.push_back(st->DimIndex());
            for (const QString &n : state->ColumnNames)
                if (TDimensionState *st = m_states.FindByName(n))
                    m_cols.push_back(st->DimIndex());
            std::vector<char> saved(size_t(m_states.Count()), 0);
            // A streamed dimension placed in neither rows nor columns goes to the pages; names no
            // longer in the cube are skipped.
            for (const TStreamedDimState &ds : state->DimStates) {
                TDimensionState *st = m_states.FindByName(ds.FieldName);
                if (!st)
                    continue;
                st->ApplyStreamed(ds);
                saved[size_t(st->DimIndex())] = 1;
                const int d = st->DimIndex();
                const bool placed = std::count(m_rows.begin(), m_rows.end(), d) || std::count(m_cols.begin(), m_cols.end(), d);
                if (!placed)
                    m_pages.push_back(d);
            }
            // Dimensions without a streamed state get no area.
            for (int d = 0; d < m_states.Count(); ++d) {
                TDimensionState *st = m_states[d];
                if (std::count(m_rows.begin(), m_rows.end(), d))
                    st->SetArea(dgRow);
                else if (std::count(m_cols.begin(), m_cols.end(), d))
                    st->SetArea(dgCol);
                else if (saved[size_t(d)])
                    st->SetArea(dgPage);
                else
                    st->SetArea(dgNone);
            }
            if (state->HasSettings) {
                // Calculated items are replaced by the state's; stored items are matched by field
                // name and unknown ones skipped.
                for (int i = m_settings.Count() - 1; i >= 0; --i)
                    if (m_settings.Items(i)->IsCalculated())
                        m_settings.Delete(i);
                for (const TStreamedSumInfo &s : state->Settings) {
                    TSummaryInfo *item = nullptr;
                    if (s.Calculated) {
                        item = m_settings.Add();
                        item->DimensionMapIndex = CalculatedMapIndex;
                        // The display name serves as the field name of a calculated item.
                        item->FieldName = s.DisplayName;
                        item->SetFormula(s.Formula);
                    } else {
                        item = m_settings.FindByFieldName(s.FieldName);
                        if (!item)
                            continue;
                    }
                    item->DisplayName = s.DisplayName;
                    item->Functions = s.Functions;
                }
                m_settings.Renumber();
                m_parsers.clear();
                m_badFormula.clear();
            }
            // The next Relayout replays these openings once, then clears the flag.
            m_rowOpenCopy = state->RowOpen;
            m_colOpenCopy = state->ColumnOpen;
            m_replayOpen = true;
            m_rowTree.clear();
            m_colTree.clear();
        } catch (...) {
            failure = std::current_exception();
        }
        // The final step always runs.
        dropValueCaches(false);
        // Hidden flags are refreshed for the member states just applied.
        for (const auto &st : m_states.Items)
            st->UpdateHiddenFlag();
        // Forces the bracket's close to rebuild the key layout and the base cells.
        m_activeValid = false;
        m_pageFilterChanged = true;
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ombrix::cube
