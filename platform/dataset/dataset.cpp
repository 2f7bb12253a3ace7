/*
 * Holds an in-memory table as one typed column per stored field, and over it a view: the rows that
 * pass the active range and filter, in the active index's order, with a cursor into that view.
 * Edits bump m_version and then take one of two paths. When the view is still valid, they re-place
 * only the touched row through placeRow, sending insert, move and remove signals. Otherwise they
 * mark the view stale so that ensureView rebuilds it lazily on the next read. Calculated fields
 * have no stored column: ensureCalc fills one-row scratch columns for a single record at a time.
 * Sort orders, text ranks, unique-check orders, bookmarks and aggregates are caches tied to the
 * version or cleared on change, and every reset or current-record signal goes through
 * emitReset/emitCurrent, which batches and disabled controls hold back.
 */
#include "platform/dataset/dataset.h"

#include "platform/dataset/collation.h"
#include "platform/dataset/displayformat.h"
#include "platform/dataset/filterexpr.h"
#include "platform/fmt/formatfloat.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrix::dataset {

// Splits on ";" and trims each piece: "A; ;B" gives {"A", "B"}. The " " survives SkipEmptyParts
// but is dropped once trimmed.
QStringList IndexDef::splitFields(const QString &list)
{
    QStringList out;
    for (const QString &p : list.split(u';', Qt::SkipEmptyParts)) {
        QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

Dataset::Dataset(QObject *parent) : QObject(parent) {}
Dataset::~Dataset() = default;

// ---- fields ----------------------------------------------------------------------

Field &Dataset::field(int i)
{
    // Gives mutable access to a field. Renaming a field through it leaves m_fieldByName stale,
    // which is why fieldIndex checks each hit against the real name.
    return m_fields[size_t(i)];
}

int Dataset::fieldIndex(const QString &name) const
{
    // The hash maps case-folded names to positions, so the lookup ignores case.
    const auto it = m_fieldByName.constFind(name.toCaseFolded());
    if (it == m_fieldByName.cend()) return -1;
    // The hit is confirmed against the field's current name, because the hash may predate a rename
    // made through field(i).
    if (m_fields[size_t(*it)].name.compare(name, Qt::CaseInsensitive) == 0) return *it;
    // A name changed through field(i) beyond its case: the fields are walked.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

void Dataset::reindexFields()
{
    m_fieldByName.clear();
    m_fieldByName.reserve(qsizetype(m_fields.size()));
    // Walks from the last field to the first. Because QHash::insert replaces, the lowest position
    // wins when two names fold alike, matching what the linear scan in fieldIndex would find
    // first.
    for (int i = int(m_fields.size()) - 1; i >= 0; --i) m_fieldByName.insert(m_fields[size_t(i)].name.toCaseFolded(), i);
}

int Dataset::fieldIndexOrThrow(const QString &name) const
{
    int i = fieldIndex(name);
    if (i < 0) throw DatasetError(QStringLiteral("Campo '%1' não encontrado em %2").arg(name, objectName()));
    return i;
}

const Field *Dataset::findField(const QString &name) const
{
    int i = fieldIndex(name);
    // Returns a pointer into m_fields, which addField's push_back may move to new storage, so it
    // is good only until the fields change.
    return i < 0 ? nullptr : &m_fields[size_t(i)];
}

Field *Dataset::findField(const QString &name)
{
    int i = fieldIndex(name);
    return i < 0 ? nullptr : &m_fields[size_t(i)];
}

const Field &Dataset::fieldByName(const QString &name) const
{
    return m_fields[size_t(fieldIndexOrThrow(name))];
}

QStringList Dataset::fieldNames() const
{
    QStringList out;
    for (const Field &f : m_fields) out << f.name;
    return out;
}

int Dataset::addField(const Field &f)
{
    // An empty name is refused. A duplicate is detected case-insensitively through fieldIndex, so
    // "Nome" and "NOME" clash.
    if (f.name.isEmpty()) throw DatasetError(QStringLiteral("Campo sem nome"));
    if (fieldIndex(f.name) >= 0)
        throw DatasetError(QStringLiteral("Campo '%1' já existe em %2").arg(f.name, objectName()));
    m_fields.push_back(f);
    // The new field goes last, so one insert keeps the hash right without a full reindex.
    m_fieldByName.insert(f.name.toCaseFolded(), int(m_fields.size()) - 1);
    // A calculated field gets an empty slot (a null pointer) so that m_columns stays aligned with
    // m_fields. A stored field gets a column padded with one null per existing row.
    if (f.calculated) {
        m_columns.emplace_back();
    } else {
        auto c = std::make_unique<Column>(f.kind, f.size, f.decimals);
        c->reserve(m_rowCount);
        for (int r = 0; r < m_rowCount; ++r) c->appendNull();
        m_columns.push_back(std::move(c));
    }
    // Clearing the scratch columns makes ensureCalc rebuild them, since it compares their count
    // with the field count.
    m_calcCols.clear();
    touchData();
    emitReset();
    return int(m_fields.size()) - 1;
}

void Dataset::removeField(const QString &name)
{
    int i = fieldIndexOrThrow(name);
    // The name is copied before the erase because it is needed below to find the indexes that use
    // it.
    const QString removed = m_fields[size_t(i)].name;
    m_fields.erase(m_fields.begin() + i);
    reindexFields();
    // Fields and columns are erased at the same position so that index i means the same field in
    // both vectors.
    m_columns.erase(m_columns.begin() + i);
    m_calcCols.clear();
    // indexes over it go with it
    for (int k = m_indexes.size() - 1; k >= 0; --k) {
        bool uses = false;
        for (const QString &f : m_indexes[k].fields)
            uses = uses || f.compare(removed, Qt::CaseInsensitive) == 0;
        if (!uses) continue;
        // When the active index goes, the view falls back to physical order, and its range goes
        // with it.
        if (m_indexName.compare(m_indexes[k].name, Qt::CaseInsensitive) == 0) {
            m_indexName.clear();
            m_rangeOn = false;
        }
        m_indexes.removeAt(k);
    }
    // The cached sorted order is keyed by index name, and its row keys may have used the removed
    // field.
    m_orderCacheName.clear();
    // the filter is compiled again (field positions moved); one that named the field goes
    if (m_filterExpr) {
        m_filterExpr = FilterExpression::compile(m_filterText, *this, nullptr);
        if (!m_filterExpr) m_filterText.clear();
    }
    // Text ranks are keyed by field position (field*2+ci), and positions after the removed field
    // have shifted.
    m_ranks.clear();
    touchData();
    emitReset();
}

void Dataset::moveField(int from, int to)
{
    // Out-of-range or equal positions are ignored silently. For example, moveField(0, 2) on A,B,C
    // erases A, leaving B,C, and inserting at 2 gives B,C,A.
    if (from == to || from < 0 || to < 0 || from >= fieldCount() || to >= fieldCount()) return;
    Field f = std::move(m_fields[size_t(from)]);
    auto c = std::move(m_columns[size_t(from)]);
    m_fields.erase(m_fields.begin() + from);
    m_columns.erase(m_columns.begin() + from);
    m_fields.insert(m_fields.begin() + to, std::move(f));
    m_columns.insert(m_columns.begin() + to, std::move(c));
    fieldsMoved();
}

void Dataset::reorderFields(const std::vector<int> &order)
{
    const auto invalid = [this] { return DatasetError(QStringLiteral("Ordem de campos inválida em %1").arg(objectName())); };
    // The order must be a permutation of the field positions: the right size, each value in range
    // and none repeated. Otherwise nothing is changed.
    if (order.size() != m_fields.size()) throw invalid();
    std::vector<bool> taken(m_fields.size());
    bool same = true;
    for (size_t i = 0; i < order.size(); ++i) {
        const int from = order[i];
        if (from < 0 || size_t(from) >= m_fields.size() || taken[size_t(from)]) throw invalid();
        taken[size_t(from)] = true;
        same = same && from == int(i);
    }
    // The identity permutation returns before any rebuild or signal.
    if (same) return;
    std::vector<Field> fields;
    std::vector<std::unique_ptr<Column>> columns;
    fields.reserve(m_fields.size());
    columns.reserve(m_columns.size());
    // Position i of the result takes the old field order[i]. For example, {2,0,1} on A,B,C gives
    // C,A,B. Each field moves together with its column.
    for (const int from : order) {
        fields.push_back(std::move(m_fields[size_t(from)]));
        columns.push_back(std::move(m_columns[size_t(from)]));
    }
    m_fields = std::move(fields);
    m_columns = std::move(columns);
    fieldsMoved();
}

void Dataset::fieldsMoved()
{
    // Common tail of moveField and reorderFields. It rebuilds the name hash, drops the scratch
    // columns and ranks keyed by position, and resets the view.
    reindexFields();
    m_calcCols.clear();
    if (m_filterExpr) {
        // field positions are compiled into the filter
        QString t = m_filterText;
        // The filter text is kept as it was, and only its compiled form is rebuilt against the new
        // positions.
        m_filterExpr = FilterExpression::compile(t, *this, nullptr);
    }
    m_ranks.clear();
    touchData();
    emitReset();
}

void Dataset::clearFields()
{
    // Drops the rows and every index, filter and cache along with the fields. touchData(false)
    // means no current record is carried into the next view.
    m_fields.clear();
    m_fieldByName.clear();
    m_columns.clear();
    m_calcCols.clear();
    m_rowIds.clear();
    m_bookmarksValid = false;
    m_heldRow = -1;
    m_rowCount = 0;
    m_filterExpr.reset();
    m_filterText.clear();
    m_rangeOn = false;
    m_indexes.clear();
    m_indexName.clear();
    m_orderCacheName.clear();
    m_ranks.clear();
    touchData(false);
    emitReset();
}

// ---- rows ------------------------------------------------------------------------

void Dataset::reserveRows(int n)
{
    // Only reserves capacity. Row count and ids change only when rows are actually appended.
    m_rowIds.reserve(size_t(n));
    // The bookmark map is reserved only while it is valid. Otherwise ensureBookmarks rebuilds it
    // later.
    if (m_bookmarksValid) m_rowOfId.reserve(size_t(n));
    for (auto &c : m_columns)
        if (c) c->reserve(n);
}

int Dataset::appendRow(const QVariantList &values)
{
    // appendHeldRow marks the new row as held. Restoring the previous hold lets a caller's own
    // held row stay held, while this row is shown at once by showAppended.
    const int held = m_heldRow;
    const int row = appendHeldRow();
    m_heldRow = held;
    try {
        // Values are matched by position. Extra values are ignored, missing ones leave nulls, and
        // a value given for a calculated field is skipped.
        for (int f = 0; f < fieldCount() && f < values.size(); ++f) {
            if (m_fields[size_t(f)].calculated) continue;
            QString err;
            if (!m_columns[size_t(f)]->set(row, values[f], &err))
                throw DatasetError(QStringLiteral("Campo '%1': %2").arg(m_fields[size_t(f)].name, err));
        }
    } catch (...) {
        // A value a column refuses removes the half-filled row before the exception goes on, so no
        // partial row stays.
        deleteRow(row);  // never shown
        throw;
    }
    showAppended(row);
    return row;
}

int Dataset::appendRow()
{
    const int held = m_heldRow;
    const int row = appendHeldRow();
    m_heldRow = held;
    showAppended(row);
    return row;
}

// Makes a new row visible. An inactive dataset does nothing, since its view is built on open. With
// a valid view and signals on, the row is inserted in place, and aggregates are dropped only when
// it entered the view.
void Dataset::showAppended(int row)
{
    if (!m_active) return;
    if (m_viewValid && signalsOn()) {
        if (placeRow(row) == Placed::Entered) dropAggregates(-1);
        return;
    }
    // many rows come together (a batch, or views held still): one rebuild later
    staleView(true);
    m_aggCache.clear();
    if (signalsOn()) emitReset();
    else noteQuietChange();
}

// Appends a null to every stored column and gives the row the next id from m_nextRowId. The row is
// left held, so setValue on it does not re-place it until releaseRow.
int Dataset::appendHeldRow()
{
    for (auto &c : m_columns)
        if (c) c->appendNull();
    const qint64 id = m_nextRowId++;
    m_rowIds.push_back(id);
    ++m_rowCount;
    ++m_version;
    // The bookmark map is patched only while valid. Otherwise it is rebuilt whole on the next
    // lookup.
    if (m_bookmarksValid) mapBookmark(id, m_rowCount - 1);
    if (m_viewValid) m_view.rowAppended();
    m_heldRow = m_rowCount - 1;
    return m_heldRow;
}

void Dataset::holdRow(int row)
{
    // An out-of-range row clears the hold rather than holding nothing valid.
    m_heldRow = row >= 0 && row < m_rowCount ? row : -1;
}

void Dataset::releaseRow()
{
    const int row = m_heldRow;
    m_heldRow = -1;
    // The held row is placed once now, with field -1, so every aggregate is dropped rather than
    // only those of one field.
    if (row >= 0 && row < m_rowCount) rowValuesChanged(row, -1);
}

Column &Dataset::storage(int field)
{
    // Raw column access for bulk filling. Calculated fields have no column, hence the throw.
    Column *c = m_columns[size_t(field)].get();
    if (!c) throw DatasetError(QStringLiteral("Campo calculado '%1' não tem dados guardados").arg(m_fields[size_t(field)].name));
    return *c;
}

// Finishes rows written straight into the columns through storage(). The longest column sets the
// row count and the others are padded with nulls: columns of 5 and 3 rows both end with 5, and two
// new ids are added.
void Dataset::commitAppendedRows()
{
    int n = 0;
    for (auto &c : m_columns)
        if (c) n = std::max(n, c->size());
    for (auto &c : m_columns)
        if (c)
            while (c->size() < n) c->appendNull();
    // grown once for the rows of a large read (and by doubling for a row at a time)
    if (size_t(n) > m_rowIds.capacity()) m_rowIds.reserve(std::max(size_t(n), m_rowIds.capacity() * 2));
    while (int(m_rowIds.size()) < n) m_rowIds.push_back(m_nextRowId++);
    m_rowCount = n;
    // Bookmarks are invalidated rather than patched, and ensureBookmarks rebuilds them from
    // m_rowIds.
    m_bookmarksValid = false;
    touchData();
    emitReset();
}

void Dataset::deleteRow(int row)
{
    // A row outside 0..rowCount-1 is ignored.
    if (row < 0 || row >= m_rowCount) return;
    // Rows from here on shift down, so violatesUnique must re-place them. Lowering m_settledRows
    // marks them unsettled.
    m_settledRows = std::min(m_settledRows, row);
    if (m_heldRow == row) m_heldRow = -1;
    else if (m_heldRow > row) --m_heldRow;
    // Rows are removed in place only when the dataset is active and its view is built. In that
    // case the model hears rowAboutToBeRemoved before the data changes.
    const bool incremental = m_active && m_viewValid;
    const int curRow = currentRow();
    const int from = incremental ? m_view.positionOf(row) : -1;
    const bool tell = from >= 0 && signalsOn();
    if (tell) emit rowAboutToBeRemoved(from);
    mapBookmark(m_rowIds[size_t(row)], -1);
    for (auto &c : m_columns)
        if (c) c->removeAt(row);
    m_rowIds.erase(m_rowIds.begin() + row);
    --m_rowCount;
    // Every later row has moved down one position, so its id is remapped. The cost grows with the
    // number of rows after the deleted one.
    for (int r = row; r < m_rowCount; ++r) mapBookmark(m_rowIds[size_t(r)], r);
    if (!incremental) {
        touchData(false);
        if (!m_active) return;
        ensureView();
        // stay at the same view position (the next record), or the last one
        int pos = m_cur;
        // For example, with current row 7 and deleted row 3, the current record is now row 6, and
        // the cursor goes to that row's new view position.
        if (curRow >= 0 && curRow != row) pos = viewPosOf(curRow > row ? curRow - 1 : curRow);
        // When the deleted row was the last record, the cursor moves to the new last one, or to -1
        // when nothing is left.
        if (pos >= recordCount()) pos = recordCount() - 1;
        m_cur = pos;
        m_eof = m_bof = recordCount() == 0;
        emitReset();
        return;
    }
    ++m_version;
    if (from >= 0) {
        m_view.erase(from);
        dropAggregates(-1);
        // the cursor stays on its record, or on the one that took the deleted one's place
        if (m_cur > from) --m_cur;
        if (m_cur >= m_view.size()) m_cur = m_view.size() - 1;
    }
    // The view is told about the removed physical row even when the row was not in it (from < 0).
    m_view.rowRemoved(row);
    m_eof = m_bof = m_view.empty();
    if (tell) emit rowRemoved(from);
    else if (from >= 0) noteQuietChange();
    // currentChanged is sent only when the deleted row was the current record.
    if (curRow == row) emitCurrent();
}

void Dataset::clearRows() { dropRows(false); }

void Dataset::reuseRows() { dropRows(true); }

// keepMemory keeps each column's storage through reuse() instead of clear(). m_nextRowId is not
// reset, so ids of dropped rows are not handed out again.
void Dataset::dropRows(bool keepMemory)
{
    for (auto &c : m_columns)
        if (c) keepMemory ? c->reuse() : c->clear();
    m_rowIds.clear();
    m_bookmarksValid = false;
    m_heldRow = -1;
    m_rowCount = 0;
    m_cur = -1;
    m_eof = m_bof = true;
    touchData(false);
    emitReset();
}

void Dataset::swapRows(Dataset &other)
{
    if (&other == this) return;
    // Two fields match when both are calculated, or both are stored with equal kind, size and
    // decimals. Column data are swapped only in that case, and any mismatch throws before anything
    // moves.
    const auto same = [&](size_t i) {
        const Field &a = m_fields[i], &b = other.m_fields[i];
        return a.calculated == b.calculated && (a.calculated
            || (a.kind == b.kind && a.size == b.size && a.decimals == b.decimals));
    };
    bool ok = m_fields.size() == other.m_fields.size();
    for (size_t i = 0; ok && i < m_fields.size(); ++i) ok = same(i);
    if (!ok) throw DatasetError(QStringLiteral("Registros trocados entre conjuntos de campos diferentes"));
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]) std::swap(*m_columns[i], *other.m_columns[i]);
    std::swap(m_rowIds, other.m_rowIds);
    std::swap(m_rowCount, other.m_rowCount);
    for (Dataset *d : {this, &other}) {
        // Both counters take the larger value, so new rows in either dataset cannot reuse an id
        // that came from the other.
        d->m_nextRowId = std::max(m_nextRowId, other.m_nextRowId);
        d->m_bookmarksValid = false;
        d->m_heldRow = -1;
        d->m_cur = -1;
        d->m_eof = d->m_bof = true;
        d->touchData(false);
        d->emitReset();
    }
}

// For a stored field, *columnRow is the row itself. For a calculated field, ensureCalc computes
// the whole record into one-row scratch columns, and *columnRow is 0. That scratch is overwritten
// when another record is calculated, so the value must be read first.
const Column &Dataset::cell(int row, int field, int *columnRow) const
{
    const Column *c = m_columns[size_t(field)].get();
    if (c) {
        *columnRow = row;
        return *c;
    }
    ensureCalc(row);
    *columnRow = 0;
    return *m_calcCols[size_t(field)];
}

QVariant Dataset::value(int row, int field) const
{
    // Out-of-range coordinates give an invalid QVariant. isNull, text and the other readers below
    // do no such check.
    if (row < 0 || row >= m_rowCount || field < 0 || field >= fieldCount()) return QVariant();
    int r = 0;
    const Column &c = cell(row, field, &r);
    return c.get(r);
}

bool Dataset::isNull(int row, int field) const
{
    int r = 0;
    const Column &c = cell(row, field, &r);
    return c.isNull(r);
}

void Dataset::setValue(int row, int field, const QVariant &v)
{
    if (row < 0 || row >= m_rowCount) throw DatasetError(QStringLiteral("Registro inexistente"));
    if (field < 0 || field >= fieldCount()) throw DatasetError(QStringLiteral("Campo inexistente em %1").arg(objectName()));
    Column *c = m_columns[size_t(field)].get();
    if (!c) {
        // A calculated field can be written only by its own record's calculation, into the scratch
        // column.
        if (m_inCalc && row == m_calcRow) {
            storeCalc(field, v);
            return;
        }
        throw DatasetError(QStringLiteral("Campo calculado '%1' não pode ser alterado").arg(m_fields[size_t(field)].name));
    }
    QString err;
    if (!c->set(row, v, &err))
        throw DatasetError(QStringLiteral("Campo '%1': %2").arg(m_fields[size_t(field)].name, err));
    ++m_version;
    // The row's key may have changed, so the unique check must re-place it from here on.
    m_settledRows = std::min(m_settledRows, row);
    // A held row is still being filled. releaseRow places it once with all its values.
    if (row == m_heldRow) return;  // placed when released
    rowValuesChanged(row, field);
}

void Dataset::rowValuesChanged(int row, int field)
{
    // With the view built, the row is re-placed. Entering or leaving the view drops every
    // aggregate, while staying drops only those the field can affect.
    if (m_active && m_viewValid) {
        // the view is kept: only this row is placed again
        const Placed p = placeRow(row);
        if (p == Placed::Entered || p == Placed::Left) dropAggregates(-1);
        else if (p == Placed::Stayed) dropAggregates(field);
        if (signalsOn()) emit rowChanged(row);
        else noteQuietChange();
        return;
    }
    // no view built to keep: it is built again when next read
    staleView(true);
    // Stale view: every cached aggregate is dropped. An active dataset resets whole views, while
    // an inactive one only reports the row.
    m_aggCache.clear();
    if (!signalsOn()) noteQuietChange();
    else if (m_active) emit viewReset();
    else emit rowChanged(row);
}

void Dataset::noteQuietChange()
{
    // Records what was held back, so that endBatch or enableControls reports it later.
    if (m_batchDepth > 0) m_batchChanged = true;
    if (m_disabled > 0) m_pendingReset = true;
}

// Plain text of a cell, independent of any display format. Decimals use a comma ("12.50" gives
// "12,50"), booleans give "True" or "False", dates are kept as Julian days, and blobs give a fixed
// placeholder.
QString Dataset::text(int row, int field) const
{
    int r = 0;
    const Column &c = cell(row, field, &r);
    if (c.isNull(r)) return QString();
    switch (c.store()) {
    case Column::Store::Text: return c.textAt(r).toString();
    case Column::Store::Int32: case Column::Store::Int64: return QString::number(c.intAt(r));
    case Column::Store::Float: return plainNumber(c.floatAt(r));
    case Column::Store::Decimal: return c.decimalText(r).replace(u'.', u',');
    case Column::Store::Bool: return c.intAt(r) ? QStringLiteral("True") : QStringLiteral("False");
    case Column::Store::Date: return plainDate(QDate::fromJulianDay(c.intAt(r)));
    case Column::Store::Time: return plainTime(QTime::fromMSecsSinceStartOfDay(int(c.intAt(r))));
    case Column::Store::Stamp:
        return plainDateTime(datetime::stampDate(c.stampAt(r)), datetime::stampTime(c.stampAt(r)));
    case Column::Store::Blob: return QStringLiteral("(BLOB)");
    }
    return QString();
}

QString Dataset::displayText(int row, int field) const
{
    const Field &f = m_fields[size_t(field)];
    // Without a display format, displayText is the same as text.
    if (f.displayFormat.isEmpty()) return text(row, field);
    int r = 0;
    const Column &c = cell(row, field, &r);
    if (c.isNull(r)) return QString();
    switch (c.store()) {
    case Column::Store::Int32: case Column::Store::Int64: case Column::Store::Float:
        // Integers are formatted through their floating value, so they share the numeric format
        // code with floats.
        return formatNumber(f.displayFormat, c.floatAt(r));
    case Column::Store::Decimal: return ombrix::fmt::FormatDecimal(f.displayFormat, c.decimalText(r));
    case Column::Store::Date: return formatDateTime(f.displayFormat, QDate::fromJulianDay(c.intAt(r)), QTime(0, 0));
    case Column::Store::Time:
        return formatDateTime(f.displayFormat, QDate(1899, 12, 30), QTime::fromMSecsSinceStartOfDay(int(c.intAt(r))));
    case Column::Store::Stamp:
        return formatDateTime(f.displayFormat, datetime::stampDate(c.stampAt(r)), datetime::stampTime(c.stampAt(r)));
    default: return text(row, field);
    }
}

double Dataset::asFloat(int row, int field) const
{
    int r = 0;
    const Column &c = cell(row, field, &r);
    if (c.isNull(r)) return 0;
    if (c.store() == Column::Store::Text) return c.textAt(r).toString().replace(u',', u'.').toDouble();
    return c.floatAt(r);
}

qint64 Dataset::asInteger(int row, int field) const
{
    int r = 0;
    const Column &c = cell(row, field, &r);
    if (c.isNull(r)) return 0;
    // Text must be a whole number: "3,5" gives 0. Floats and decimals are rounded half away from
    // zero: 2.5 gives 3 and -2.5 gives -3.
    if (c.store() == Column::Store::Text) return c.textAt(r).toLongLong();
    if (c.store() == Column::Store::Float || c.store() == Column::Store::Decimal)
        return qint64(std::llround(c.floatAt(r)));
    return c.intAt(r);
}

QString Dataset::decimalText(int row, int field) const
{
    int r = 0;
    const Column &c = cell(row, field, &r);
    if (c.isNull(r)) return QString();
    if (c.store() == Column::Store::Decimal) return c.decimalText(r);
    if (c.store() == Column::Store::Float)
        return QString::number(c.floatAt(r), 'g', QLocale::FloatingPointShortest);
    return text(row, field);
}

size_t Dataset::memoryBytes() const
{
    // Counts capacities rather than sizes, for the ids, the view, the dense bookmark vector and
    // each stored column. The far-id hash and the caches are not counted.
    size_t b = m_rowIds.capacity() * sizeof(qint64) + m_view.memoryBytes() + m_rowOfId.capacity() * sizeof(int);
    for (const auto &c : m_columns)
        if (c) b += c->memoryBytes();
    return b;
}

// ---- whole data ----------------------------------------------------------------------

void Dataset::takeData(Dataset &from)
{
    // Moves fields, columns and ids out of from, leaving it empty with a reset sent. This
    // dataset's indexes, filter and caches referred to its old fields, so they are all dropped.
    if (&from == this) return;
    const bool wasActive = m_active;
    m_fields = std::move(from.m_fields);
    m_fieldByName = std::move(from.m_fieldByName);
    // A moved-from QHash is cleared explicitly so that from's name lookup is left empty.
    from.m_fieldByName.clear();
    m_columns = std::move(from.m_columns);
    m_rowIds = std::move(from.m_rowIds);
    m_rowCount = from.m_rowCount;
    // The larger counter is kept, so ids already given here are not reused for new rows.
    m_nextRowId = std::max(m_nextRowId, from.m_nextRowId);
    from.m_fields.clear();
    from.m_columns.clear();
    from.m_rowIds.clear();
    from.m_rowCount = 0;
    from.m_bookmarksValid = false;
    from.m_heldRow = -1;
    m_bookmarksValid = false;
    m_heldRow = -1;
    from.m_calcCols.clear();
    from.touchData(false);
    from.emitReset();
    m_calcCols.clear();
    m_filterExpr.reset();
    m_filterText.clear();
    m_indexes.clear();
    m_indexName.clear();
    m_rangeOn = false;
    m_ranks.clear();
    m_orderCacheName.clear();
    touchData(false);
    // An active dataset rebuilds its view and places the cursor. An inactive one only signals a
    // reset.
    if (wasActive) refreshView();
    else emitReset();
}

// Copies the source's visible rows in the source's view order, so its filter, range and active
// index shape the copy. Without keepFields, the fields are rebuilt from the source. With
// copyCalculated, its calculated fields become stored ones holding their computed values; without
// it they are left out.
void Dataset::copyFrom(const Dataset &source, bool keepFields, bool copyCalculated)
{
    if (&source == this) return;
    std::vector<int> srcOf;  // per target field: source field or -1
    if (!keepFields) {
        clearFields();
        for (int f = 0; f < source.fieldCount(); ++f) {
            Field fd = source.field(f);
            if (fd.calculated && !copyCalculated) continue;
            fd.calculated = false;
            fd.calculator = nullptr;
            addField(fd);
            srcOf.push_back(f);
        }
    } else {
        clearRows();
        for (int f = 0; f < fieldCount(); ++f) {
            // With keepFields, each stored field takes the source field of the same name, compared
            // case-insensitively. No match, or a calculated source when copyCalculated is false,
            // gives -1 and a column of nulls.
            int s = m_fields[size_t(f)].calculated ? -1 : source.fieldIndex(m_fields[size_t(f)].name);
            if (s >= 0 && source.field(s).calculated && !copyCalculated) s = -1;
            srcOf.push_back(s);
        }
    }
    // The source's view is built (a const method) so that its order and filter apply.
    source.ensureView();
    const std::vector<int> rows = source.m_view.toVector();
    const int n = int(rows.size());
    reserveRows(n);
    QString err;
    // The copy is filled column by column, each column getting n values. commitAppendedRows then
    // sets the row count and gives each row a fresh id.
    for (int f = 0; f < fieldCount(); ++f) {
        Column *c = m_columns[size_t(f)].get();
        if (!c) continue;
        const int s = srcOf[size_t(f)];
        for (int p = 0; p < n; ++p) {
            if (s < 0) {
                c->appendNull();
                continue;
            }
            int r = 0;
            // For a calculated source field, each cell call calculates that source record.
            const Column &sc = source.cell(rows[size_t(p)], s, &r);
            if (!c->appendFrom(sc, r, &err))
                throw DatasetError(QStringLiteral("Campo '%1': %2").arg(m_fields[size_t(f)].name, err));
        }
    }
    commitAppendedRows();
    if (m_active) refreshView();
}

// ---- open / close ------------------------------------------------------------------

void Dataset::open()
{
    if (m_active) return;
    // beforeOpen runs while the dataset is still inactive. After the view is built, the cursor
    // goes to the first record and afterOpen and then afterScroll run.
    if (beforeOpen) beforeOpen(*this);
    m_active = true;
    touchView();
    ensureView();
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    emitReset();
    if (afterOpen) afterOpen(*this);
    if (afterScroll) afterScroll(*this);
}

void Dataset::close()
{
    if (!m_active) return;
    // Closing keeps the rows and fields and only deactivates. The next ensureView gives all rows
    // in physical order.
    if (beforeClose) beforeClose(*this);
    m_active = false;
    m_cur = -1;
    m_eof = m_bof = true;
    touchView();
    emitReset();
    if (afterClose) afterClose(*this);
}

// ---- view --------------------------------------------------------------------------

void Dataset::touchData(bool keepCurrent)
{
    // A new version invalidates the caches tied to it: the sorted order, the text ranks and the
    // calculated record. Setting m_settledRows to 0 makes every row count as changed for the
    // unique check.
    ++m_version;
    m_settledRows = 0;
    m_aggCache.clear();
    staleView(keepCurrent);
}

void Dataset::staleView(bool keepCurrent)
{
    // the current record stays current when the view is rebuilt (a new order or a filter
    // may move it); rebuilds that change the rows themselves place the cursor on their own
    if (m_viewValid && keepCurrent && m_keepRow < 0 && m_cur >= 0 && m_cur < m_view.size())
        m_keepRow = m_view.at(m_cur);
    if (!keepCurrent) m_keepRow = -1;
    m_viewValid = false;
}

void Dataset::touchView()
{
    // Unlike staleView, this leaves m_keepRow alone. Its callers (open, close, refreshView) place
    // the cursor themselves.
    m_viewValid = false;
    m_aggCache.clear();
}

// One index field's sort key for every row. It holds either integers in i (values, decimal units
// or text ranks) or doubles in d, plus a per-row null flag and the direction.
struct Dataset::KeyPart {
    bool isDouble = false;
    bool desc = false;
    std::vector<qint64> i;
    std::vector<double> d;
    std::vector<quint8> null;
};

const std::vector<qint32> &Dataset::textRanks(int field, bool ci) const
{
    // Ranks from an older version are discarded together.
    if (m_ranksVersion != m_version) {
        m_ranks.clear();
        m_ranksVersion = m_version;
    }
    // Cache key: field 3 with ci true gives 7, so each field has separate case-sensitive and
    // case-insensitive ranks.
    int key = field * 2 + (ci ? 1 : 0);
    auto it = m_ranks.find(key);
    if (it != m_ranks.end()) return *it;

    const Column &c = *m_columns[size_t(field)];
    const int n = c.size();
    // distinct texts, ordered once by the collation; each row gets its text's rank
    QHash<SharedText, qint32> ids;
    // The reservation is capped at 2^20 entries, however many rows there are.
    ids.reserve(std::min(n, 1 << 20));
    std::vector<QStringView> distinct;
    std::vector<qint32> idOfRow(size_t(n), -1);
    for (int r = 0; r < n; ++r) {
        if (c.isNull(r)) continue;
        const SharedText s{c.textAt(r)};
        auto f = ids.constFind(s);
        if (f == ids.constEnd()) {
            f = ids.insert(s, qint32(distinct.size()));
            distinct.push_back(s.text);
        }
        idOfRow[size_t(r)] = *f;
    }
    const TextCollation &coll = TextCollation::get(ci);
    std::vector<qint32> order(distinct.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = qint32(k);
    std::stable_sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
        return coll.compare(distinct[size_t(a)], distinct[size_t(b)]) < 0;
    });
    std::vector<qint32> rankOfId(distinct.size());
    qint32 rank = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        // Texts the collation calls equal (differing only in case when ci is set) share a rank. In
        // the example, "a" gets 0 and "b" gets 1, so the rows rank 1, 0, 1 and -1.
        if (k > 0 && coll.compare(distinct[size_t(order[k - 1])], distinct[size_t(order[k])]) != 0) ++rank;
        rankOfId[size_t(order[k])] = rank;
    }
    std::vector<qint32> ranks(size_t(n), -1);
    for (int r = 0; r < n; ++r)
        if (idOfRow[size_t(r)] >= 0) ranks[size_t(r)] = rankOfId[size_t(idOfRow[size_t(r)])];
    return *m_ranks.insert(key, std::move(ranks));
}

std::vector<Dataset::KeyPart> Dataset::keyParts(const IndexDef &def) const
{
    std::vector<KeyPart> parts;
    for (const KeyField &kf : keyFields(def)) {
        const int f = kf.field;
        const bool ci = kf.ci;
        KeyPart p;
        p.desc = kf.desc;
        p.null.resize(size_t(m_rowCount));
        const Column *c = m_columns[size_t(f)].get();
        // A calculated text has no column to rank by, so each row's text is computed and copied
        // out of the scratch column before the next row overwrites it, then ranked the same way as
        // in textRanks.
        if (!c && isTextKind(m_fields[size_t(f)].kind)) {
            // a calculated text: its values are computed once and ranked by the collation
            std::vector<QString> texts(static_cast<size_t>(m_rowCount));
            for (int r = 0; r < m_rowCount; ++r) {
                int cr = 0;
                const Column &cc = cell(r, f, &cr);
                p.null[size_t(r)] = cc.isNull(cr);
                if (!p.null[size_t(r)]) texts[size_t(r)] = cc.textAt(cr).toString();
            }
            std::vector<int> order(static_cast<size_t>(m_rowCount));
            for (int r = 0; r < m_rowCount; ++r) order[size_t(r)] = r;
            const TextCollation &coll = TextCollation::get(ci);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return coll.compare(texts[size_t(a)], texts[size_t(b)]) < 0;
            });
            p.i.assign(size_t(m_rowCount), 0);
            qint64 rank = 0;
            for (size_t k = 0; k < order.size(); ++k) {
                if (k > 0 && coll.compare(texts[size_t(order[k - 1])], texts[size_t(order[k])]) != 0) ++rank;
                p.i[size_t(order[k])] = rank;
            }
        } else if (!c || c->store() == Column::Store::Float
            || (c->store() == Column::Store::Decimal && c->decimalTextMode())) {
            p.isDouble = true;
            p.d.resize(size_t(m_rowCount));
            for (int r = 0; r < m_rowCount; ++r) {
                int cr = 0;
                const Column &cc = cell(r, f, &cr);
                p.null[size_t(r)] = cc.isNull(cr);
                if (!p.null[size_t(r)]) p.d[size_t(r)] = cc.floatAt(cr);
            }
        } else if (c->store() == Column::Store::Text) {
            // Stored text uses the cached ranks. Null rows carry rank -1 but are also flagged
            // null, which is what the comparisons read.
            const std::vector<qint32> &ranks = textRanks(f, ci);
            p.i.resize(size_t(m_rowCount));
            for (int r = 0; r < m_rowCount; ++r) {
                p.null[size_t(r)] = c->isNull(r);
                p.i[size_t(r)] = ranks[size_t(r)];
            }
        } else {
            p.i.resize(size_t(m_rowCount));
            for (int r = 0; r < m_rowCount; ++r) {
                p.null[size_t(r)] = c->isNull(r);
                if (p.null[size_t(r)]) continue;
                // Decimals compare by their integer units, and dates, times, booleans and integers
                // by their stored integer. Every blob gets 0, so blobs tie.
                p.i[size_t(r)] = c->store() == Column::Store::Decimal ? c->unitsAt(r)
                                : c->store() == Column::Store::Blob  ? 0
                                                                     : c->intAt(r);
            }
        }
        parts.push_back(std::move(p));
    }
    return parts;
}

std::vector<int> Dataset::sortedRows(const IndexDef &def) const
{
    std::vector<KeyPart> parts = keyParts(def);
    std::vector<int> rows(static_cast<size_t>(m_rowCount));
    for (int r = 0; r < m_rowCount; ++r) rows[size_t(r)] = r;

    // Integer-like keys whose ranges fit in 64 bits together are packed into one number
    // per row (nulls and directions folded in), then sorted with the row as tie-break.
    bool packable = !parts.empty();
    int bitsTotal = 0;
    std::vector<std::pair<qint64, qint64>> ranges;
    for (const KeyPart &p : parts) {
        if (p.isDouble) { packable = false; break; }
        qint64 mn = std::numeric_limits<qint64>::max(), mx = std::numeric_limits<qint64>::min();
        for (int r = 0; r < m_rowCount; ++r) {
            if (p.null[size_t(r)]) continue;
            mn = std::min(mn, p.i[size_t(r)]);
            mx = std::max(mx, p.i[size_t(r)]);
        }
        // A key that is null in every row gets the range 0..0.
        if (mn > mx) mn = mx = 0;
        // A range wider than 2^40, or one whose difference overflowed to a negative value, falls
        // back to the comparison sort below.
        if (mx - mn < 0 || mx - mn > (qint64(1) << 40)) { packable = false; break; }
        quint64 span = quint64(mx - mn) + 2;  // values plus the null code
        int bits = 1;
        while (bits < 64 && (quint64(1) << bits) < span) ++bits;
        bitsTotal += bits;
        ranges.emplace_back(mn, mx);
    }
    if (packable && bitsTotal <= 64) {
        std::vector<std::pair<quint64, int>> keyed(static_cast<size_t>(m_rowCount));
        for (int r = 0; r < m_rowCount; ++r) {
            quint64 key = 0;
            for (size_t k = 0; k < parts.size(); ++k) {
                const KeyPart &p = parts[k];
                const qint64 mn = ranges[k].first, mx = ranges[k].second;
                quint64 span = quint64(mx - mn) + 2;
                int bits = 1;
                while (bits < 64 && (quint64(1) << bits) < span) ++bits;
                quint64 code;
                // Ascending keys give null code 0, so nulls come first. Descending keys invert the
                // values (mx - v) and give null the highest code. For a range 0..9, 9 gives 0, 0
                // gives 9 and null gives 10, so nulls come last, as in the comparison path.
                if (p.desc) code = p.null[size_t(r)] ? quint64(mx - mn) + 1 : quint64(mx - p.i[size_t(r)]);
                else code = p.null[size_t(r)] ? 0 : quint64(p.i[size_t(r)] - mn) + 1;
                key = bits >= 64 ? code : (key << bits) | code;
            }
            keyed[size_t(r)] = {key, r};
        }
        // The pairs are sorted by key and then by row number, so equal keys keep physical order,
        // as stable_sort does in the fallback.
        std::sort(keyed.begin(), keyed.end());
        for (int r = 0; r < m_rowCount; ++r) rows[size_t(r)] = keyed[size_t(r)].second;
        return rows;
    }
    std::stable_sort(rows.begin(), rows.end(), [&parts](int a, int b) {
        for (const KeyPart &p : parts) {
            bool na = p.null[size_t(a)], nb = p.null[size_t(b)];
            int c = 0;
            if (na || nb) {
                c = na == nb ? 0 : (na ? -1 : 1);
            } else if (p.isDouble) {
                double x = p.d[size_t(a)], y = p.d[size_t(b)];
                c = x < y ? -1 : (x > y ? 1 : 0);
            } else {
                qint64 x = p.i[size_t(a)], y = p.i[size_t(b)];
                c = x < y ? -1 : (x > y ? 1 : 0);
            }
            // The direction is applied after the null test, so descending order puts nulls last.
            if (c != 0) return p.desc ? c > 0 : c < 0;
        }
        return false;
    });
    return rows;
}

bool Dataset::rowPassesFilter(int row) const
{
    // The filtered flag gates both the compiled expression and the onFilterRecord callback. A row
    // must pass each one that is set.
    if (!m_filtered) return true;
    if (m_filterExpr && !m_filterExpr->matches(*this, row)) return false;
    if (onFilterRecord && !onFilterRecord(*this, row)) return false;
    return true;
}

void Dataset::ensureView() const
{
    if (m_viewValid) return;
    // The view is marked valid before it is built, so any nested ensureView call during the build
    // returns at once.
    m_viewValid = true;
    m_viewKey.clear();
    if (!m_active) {
        // An inactive dataset shows every row in physical order, with no filter.
        m_view.assign({}, m_rowCount);
        return;
    }
    const IndexDef *def = m_indexName.isEmpty() ? nullptr : findIndex(m_indexName);
    if (def) m_viewKey = keyFields(*def);
    const std::vector<int> *order = nullptr;
    if (def) {
        // The sorted order is reused while both the index name and the data version are unchanged.
        if (m_orderCacheName != def->name || m_orderCacheVersion != m_version) {
            m_orderCache = sortedRows(*def);
            m_orderCacheName = def->name;
            m_orderCacheVersion = m_version;
        }
        order = &m_orderCache;
    }
    size_t lo = 0, hi = size_t(m_rowCount);
    // The range is found by two binary searches over the sorted order, which is sorted by the same
    // key. Keys [1,2,2,3] with range 2..2 give lo 1 and hi 3. When the start comes after the end,
    // hi is set to lo and the view is empty.
    if (def && m_rangeOn) {
        lo = size_t(lowerBound(*order, *def, m_rangeStart));
        hi = size_t(upperBound(*order, *def, m_rangeEnd));
        if (hi < lo) hi = lo;
    }
    bool filtering = m_filtered && (m_filterExpr || onFilterRecord);
    std::vector<int> rows;
    // The size is known only without a filter, so only then is space reserved.
    rows.reserve(filtering ? 0 : hi - lo);
    if (filtering && order && lo == 0 && hi == size_t(m_rowCount)) {
        // Every row is tested: in physical order, reading each column from start to end,
        // then taken in the index's order (a row's test does not depend on its place).
        std::vector<quint8> passes(hi);
        for (size_t r = 0; r < hi; ++r) passes[r] = rowPassesFilter(int(r));
        for (int row : *order)
            if (passes[size_t(row)]) rows.push_back(row);
    } else {
        for (size_t k = lo; k < hi; ++k) {
            int row = order ? (*order)[k] : int(k);
            if (!filtering || rowPassesFilter(row)) rows.push_back(row);
        }
    }
    m_view.assign(rows, m_rowCount);
    if (m_keepRow >= 0) {
        int keep = m_keepRow;
        m_keepRow = -1;
        // If the kept row is no longer visible, the cursor keeps its old position and is clamped
        // below.
        const int pos = m_view.positionOf(keep);
        if (pos >= 0) m_cur = pos;
    }
    if (m_cur >= m_view.size()) m_cur = m_view.size() - 1;
    // An active view with records always ends with a current record.
    if (m_cur < 0 && !m_view.empty() && m_active) m_cur = 0;
}

std::vector<Dataset::KeyField> Dataset::keyFields(const IndexDef &def) const
{
    auto listHas = [](const QStringList &l, const QString &n) {
        for (const QString &x : l)
            if (x.compare(n, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    std::vector<KeyField> key;
    // A field is case-insensitive or descending when the whole index is, or when it is named in
    // the matching per-field list (names compared ignoring case). Unknown field names throw.
    for (const QString &name : def.fields)
        key.push_back({fieldIndexOrThrow(name), def.caseInsensitive || listHas(def.caseInsFields, name),
                       def.descending || listHas(def.descFields, name)});
    return key;
}

// Two rows' cells of one field in index order (the order sortedRows() gives): nulls
// first, texts by the collation, numbers and dates by value.
int Dataset::compareCells(int a, int b, int field, bool ci) const
{
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    const Column *c = m_columns[size_t(field)].get();
    if (!c) {
        // a calculated field: one record is calculated at a time, so take a's value first
        const bool text = isTextKind(m_fields[size_t(field)].kind);
        int r = 0;
        const Column &ca = cell(a, field, &r);
        const bool na = ca.isNull(r);
        const QString ta = !na && text ? ca.textAt(r).toString() : QString();
        const double da = !na && !text ? ca.floatAt(r) : 0.0;
        const Column &cb = cell(b, field, &r);
        const bool nb = cb.isNull(r);
        if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
        if (text) return TextCollation::get(ci).compare(ta, cb.textAt(r));
        return cmp(da, cb.floatAt(r));
    }
    const bool na = c->isNull(a), nb = c->isNull(b);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    switch (c->store()) {
    // Text follows the collation. Decimals kept as text compare as doubles and others by their
    // units, so the order matches keyParts. Blobs always compare equal.
    case Column::Store::Text: return TextCollation::get(ci).compare(c->textAt(a), c->textAt(b));
    case Column::Store::Float: return cmp(c->floatAt(a), c->floatAt(b));
    case Column::Store::Decimal:
        return c->decimalTextMode() ? cmp(c->floatAt(a), c->floatAt(b)) : cmp(c->unitsAt(a), c->unitsAt(b));
    case Column::Store::Blob: return 0;
    default: return cmp(c->intAt(a), c->intAt(b));
    }
}

int Dataset::compareRowsOn(int a, int b, const std::vector<KeyField> &key) const
{
    for (const KeyField &k : key) {
        const int c = compareCells(a, b, k.field, k.ci);
        // The first field that differs decides, and its sign is flipped for a descending field.
        if (c != 0) return k.desc ? -c : c;
    }
    return 0;
}

// The view's order: the index's key, equal keys in physical order.
bool Dataset::viewLess(int a, int b) const
{
    if (!m_viewKey.empty()) {
        const int c = compareRowsOn(a, b, m_viewKey);
        if (c != 0) return c < 0;
    }
    // Ties fall back to the physical row, which makes the order total. Each row then has exactly
    // one place, matching sortedRows.
    return a < b;
}

bool Dataset::inRange(int row) const
{
    if (!m_rangeOn) return true;
    const IndexDef *def = findIndex(m_indexName);
    if (!def) return true;
    // Both range bounds are inclusive and compared without partial text. With no range, or no
    // active index, every row is in range.
    return compareRowToKey(row, *def, m_rangeStart, false) >= 0 && compareRowToKey(row, *def, m_rangeEnd, false) <= 0;
}

bool Dataset::rowInView(int row) const
{
    return m_active && inRange(row) && rowPassesFilter(row);
}

Dataset::Placed Dataset::placeRow(int row)
{
    const int from = m_view.positionOf(row);
    const bool in = rowInView(row);
    const bool tell = signalsOn();
    if (from < 0 && !in) return Placed::Outside;
    // The current record is noted before the view changes, so that currentChanged can be sent only
    // when that record leaves.
    const int curRow = m_cur >= 0 && m_cur < m_view.size() ? m_view.at(m_cur) : -1;
    if (from < 0) {
        // The new row's place is the first position whose row is not before it. The tie-break on
        // row number makes this place unique.
        const int to = m_view.partitionPoint([&](int r) { return viewLess(r, row); });
        if (tell) emit rowAboutToBeInserted(to);
        m_view.insert(to, row);
        if (m_cur >= to) ++m_cur;  // the cursor stays on its record
        // A row entering an empty view becomes the current record.
        if (m_cur < 0) m_cur = 0;
        if (tell) emit rowInserted(to);
        return Placed::Entered;
    }
    if (!in) {
        if (tell) emit rowAboutToBeRemoved(from);
        m_view.erase(from);
        // the cursor stays on its record, or on the one that took this one's place
        if (m_cur > from) --m_cur;
        if (m_cur >= m_view.size()) m_cur = m_view.size() - 1;
        if (tell) emit rowRemoved(from);
        if (curRow == row) emitCurrent();
        return Placed::Left;
    }
    // still in the view: in place when its neighbours still surround it
    const int n = m_view.size();
    const bool afterPrev = from == 0 || viewLess(m_view.at(from - 1), row);
    // The row stays where it is when it still comes after its predecessor and before its
    // successor.
    if (afterPrev && (from == n - 1 || viewLess(row, m_view.at(from + 1)))) return Placed::Stayed;
    // Searched in the list as it is: the rows before the old place all come before the
    // record when it moves forward, the rows after it all come after when it moves back,
    // so counting the record itself with its side keeps the list partitioned.
    const bool forward = afterPrev;
    const int p = m_view.partitionPoint([&](int r) { return r == row ? forward : viewLess(r, row); });
    // For example, with a view a,b,R,c,d where R now sorts after c, the move is forward: the
    // predicate holds for a, b, R and c, so p is 4 and to is 3. After the erase and insert, the
    // view reads a,b,c,R,d.
    const int to = forward ? p - 1 : p;
    if (to == from) return Placed::Stayed;
    if (tell) emit rowAboutToBeMoved(from, to);
    m_view.erase(from);
    m_view.insert(to, row);
    // The cursor follows its record. In that example, a cursor on c (position 3) moves to 2.
    if (m_cur == from) m_cur = to;
    else if (from < m_cur && m_cur <= to) --m_cur;
    else if (to <= m_cur && m_cur < from) ++m_cur;
    if (tell) emit rowMoved(from, to);
    return Placed::Stayed;
}

int Dataset::recordCount() const
{
    // These readers build the view if it is stale, so a read after many edits pays for one
    // rebuild.
    ensureView();
    return int(m_view.size());
}

int Dataset::rowAt(int viewPos) const
{
    ensureView();
    return m_view.at(viewPos);
}

int Dataset::viewPosOf(int row) const
{
    ensureView();
    return m_view.positionOf(row);
}

void Dataset::refreshView()
{
    int row = currentRow();
    touchView();
    ensureView();
    int pos = row >= 0 ? viewPosOf(row) : -1;
    // The current row stays current if it is still visible. Otherwise the first record becomes
    // current, or none when the view is empty.
    if (pos < 0) pos = m_view.empty() ? -1 : 0;
    m_cur = pos;
    m_bof = m_cur <= 0;
    m_eof = m_view.empty();
    emitReset();
}

// ---- cursor -------------------------------------------------------------------------

void Dataset::moveTo(int viewPos, bool fireScroll)
{
    ensureView();
    if (fireScroll && beforeScroll) beforeScroll(*this);
    // The position is clamped into the view: -5 gives 0, and a value past the end gives the last
    // record. The scroll callbacks run only when fireScroll is set.
    m_cur = m_view.empty() ? -1 : std::clamp(viewPos, 0, int(m_view.size()) - 1);
    emitCurrent();
    if (fireScroll && afterScroll) afterScroll(*this);
}

void Dataset::first()
{
    // On an empty view both flags end true.
    moveTo(0);
    m_bof = true;
    m_eof = recordCount() == 0;
}

void Dataset::last()
{
    moveTo(recordCount() - 1);
    m_eof = true;
    m_bof = recordCount() == 0;
}

void Dataset::next()
{
    ensureView();
    // At the last record (or in an empty view), next only sets eof, with no move, signal or scroll
    // callback.
    if (m_view.empty() || m_cur >= int(m_view.size()) - 1) {
        m_eof = true;
        return;
    }
    moveTo(m_cur + 1);
    m_eof = false;
    m_bof = false;
}

void Dataset::prior()
{
    ensureView();
    if (m_view.empty() || m_cur <= 0) {
        m_bof = true;
        return;
    }
    moveTo(m_cur - 1);
    m_bof = false;
    m_eof = false;
}

int Dataset::recNo() const
{
    ensureView();
    // One-based position of the cursor, or 0 when there is no current record.
    return (m_cur < 0 || m_view.empty()) ? 0 : m_cur + 1;
}

void Dataset::setRecNo(int recNo)
{
    moveTo(recNo - 1);
    // Out-of-range numbers are clamped by moveTo rather than refused.
    m_bof = m_eof = false;
}

int Dataset::currentRow() const
{
    ensureView();
    return m_view.at(m_cur);
}

Bookmark Dataset::bookmark() const
{
    int r = currentRow();
    // A bookmark is the row's id, not its position, so it follows the record through sorting and
    // through deletes of other rows.
    return r < 0 ? -1 : m_rowIds[size_t(r)];
}

Bookmark Dataset::rowBookmark(int row) const
{
    return row >= 0 && row < m_rowCount ? m_rowIds[size_t(row)] : -1;
}

void Dataset::setRowBookmark(int row, Bookmark id)
{
    if (row < 0 || row >= m_rowCount) return;
    mapBookmark(m_rowIds[size_t(row)], -1);
    m_rowIds[size_t(row)] = id;
    mapBookmark(id, row);
    // The counter moves past the new id, so later rows do not get it again.
    if (id >= m_nextRowId) m_nextRowId = id + 1;
}

// Row ids mostly come in runs (counted up here, or a table's own row ids), so the map
// is a vector from the smallest id on; an id far from the others goes to a hash.
void Dataset::mapBookmark(qint64 id, int row)
{
    // Does nothing while the map is invalid, because ensureBookmarks will rebuild it from
    // m_rowIds.
    if (!m_bookmarksValid || id < 0) return;
    const qint64 k = id - m_idBase;
    // For example, with 1000 rows and an empty vector, the dense range is 67536 ids from m_idBase.
    // An id 70000 above the base goes to the hash.
    const qint64 dense = std::max<qint64>(qint64(m_rowOfId.size()), 2 * qint64(m_rowCount) + 65536);
    if (k >= 0 && k < dense) {
        // The dense range grows with the row count: an id mapped far away earlier may now
        // fall inside it, and its hash entry must not outlive it.
        if (!m_rowOfFarId.isEmpty()) m_rowOfFarId.remove(id);
        if (k >= qint64(m_rowOfId.size())) {
            // Unmapping an id beyond the vector leaves nothing to clear.
            if (row < 0) return;
            // The vector grows at least 1.5 times, but never past the dense bound: a size of 100
            // with k = 100 grows to 150.
            m_rowOfId.resize(size_t(std::min(dense, std::max(k + 1, qint64(m_rowOfId.size()) * 3 / 2))), -1);
        }
        m_rowOfId[size_t(k)] = row;
        return;
    }
    if (row < 0) m_rowOfFarId.remove(id);
    else m_rowOfFarId.insert(id, row);
}

void Dataset::ensureBookmarks() const
{
    if (m_bookmarksValid) return;
    m_rowOfId.clear();
    m_rowOfFarId.clear();
    m_idBase = 0;
    if (!m_rowIds.empty()) {
        // the vector starts at the smallest id; its size follows mapBookmark's rule
        m_idBase = *std::min_element(m_rowIds.begin(), m_rowIds.end());
        m_rowOfId.reserve(m_rowIds.size());
    }
    m_bookmarksValid = true;
    // The map members are mutable, but mapBookmark is not const, so it is reached through a
    // const_cast.
    auto *self = const_cast<Dataset *>(this);
    for (int r = 0; r < m_rowCount; ++r) self->mapBookmark(m_rowIds[size_t(r)], r);
}

int Dataset::rowOfBookmark(Bookmark b) const
{
    if (b < 0) return -1;
    ensureBookmarks();
    const qint64 k = b - m_idBase;
    // A vector entry of -1 means the id is unmapped there, so the hash is tried next.
    if (k >= 0 && k < qint64(m_rowOfId.size()) && m_rowOfId[size_t(k)] >= 0) return m_rowOfId[size_t(k)];
    if (m_rowOfFarId.isEmpty()) return -1;
    return m_rowOfFarId.value(b, -1);
}

bool Dataset::bookmarkValid(Bookmark b) const
{
    return rowOfBookmark(b) >= 0;
}

bool Dataset::gotoBookmark(Bookmark b)
{
    const int row = rowOfBookmark(b);
    // Fails when the record was deleted or is hidden by the filter or range. The cursor is left
    // where it was.
    if (row < 0) return false;
    int pos = viewPosOf(row);
    if (pos < 0) return false;
    moveTo(pos);
    m_bof = m_eof = false;
    return true;
}

int Dataset::compareCellToKey(int row, int field, const QVariant &key, bool ci, bool partial) const
{
    int r = 0;
    const Column &c = cell(row, field, &r);
    bool cn = c.isNull(r), kn = !key.isValid() || key.isNull();
    // A null cell and a null or invalid key are equal, and otherwise null sorts first, as in
    // compareCells.
    if (cn || kn) return cn == kn ? 0 : (cn ? -1 : 1);
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (c.store()) {
    case Column::Store::Text: {
        QString k = key.toString();
        QStringView v = c.textAt(r);
        // With partial set, the cell is cut to the key's length: "Silva" against "Sil" compares
        // "Sil" and counts as equal.
        if (partial && v.size() > k.size()) v = v.left(k.size());
        return TextCollation::get(ci).compare(v, k);
    }
    case Column::Store::Date: case Column::Store::Time: case Column::Store::Stamp: {
        // The key is parsed through a one-row column of the same kind, so it follows the same
        // conversion as a stored value. A key that cannot be converted makes the cell count as
        // greater.
        Column tmp(c.kind(), 0, 0);
        tmp.appendNull();
        QString err;
        if (!tmp.set(0, key, &err)) return 1;
        return cmp(c.stampAt(r), tmp.stampAt(0));
    }
    case Column::Store::Bool: {
        Column tmp(c.kind(), 0, 0);
        tmp.appendNull();
        QString err;
        if (!tmp.set(0, key, &err)) return 1;
        return cmp(c.intAt(r), tmp.intAt(0));
    }
    case Column::Store::Int32: case Column::Store::Int64: {
        bool ok = false;
        qint64 k = key.toLongLong(&ok);
        double kd = key.toString().replace(u',', u'.').toDouble();
        // A key that reads as a whole number compares exactly. Otherwise it is read as a double
        // with a comma: a cell of 2 against the key "2,5" gives -1.
        if (ok) return cmp(c.intAt(r), k);
        return cmp(double(c.intAt(r)), kd);
    }
    default: {
        // Floats and decimals compare by their double value. A string key is read with a comma as
        // the decimal point.
        double kd = key.typeId() == QMetaType::QString ? key.toString().replace(u',', u'.').toDouble()
                                                       : key.toDouble();
        return cmp(c.floatAt(r), kd);
    }
    }
}

int Dataset::compareRowToKey(int row, const IndexDef &def, const QVariantList &key, bool partialLast) const
{
    const std::vector<KeyField> fields = keyFields(def);
    // Only as many key parts as were given are compared. A shorter key therefore matches a run of
    // rows sharing that prefix.
    for (int k = 0; k < key.size() && k < int(fields.size()); ++k) {
        const KeyField &kf = fields[size_t(k)];
        const int c = compareCellToKey(row, kf.field, key[k], kf.ci, partialLast && k == key.size() - 1);
        if (c != 0) return kf.desc ? -c : c;
    }
    return 0;
}

int Dataset::lowerBound(const std::vector<int> &order, const IndexDef &def, const QVariantList &key) const
{
    // std::partition_point needs the order sorted by this same comparison. For keys [1,3,3,5] and
    // key {3}, lowerBound gives 1 and upperBound gives 3.
    auto it = std::partition_point(order.begin(), order.end(),
                                   [&](int row) { return compareRowToKey(row, def, key, false) < 0; });
    return int(it - order.begin());
}

int Dataset::upperBound(const std::vector<int> &order, const IndexDef &def, const QVariantList &key) const
{
    auto it = std::partition_point(order.begin(), order.end(),
                                   [&](int row) { return compareRowToKey(row, def, key, false) <= 0; });
    return int(it - order.begin());
}

bool Dataset::locate(const QStringList &fields, const QVariantList &values, LocateOptions opts)
{
    std::vector<int> idx;
    for (const QString &f : fields) idx.push_back(fieldIndexOrThrow(f));
    ensureView();
    bool ci = opts.testFlag(LocateCaseInsensitive);
    bool partial = opts.testFlag(LocatePartialKey);
    int p = -1;
    // Scans the view in order, and the first matching record becomes current. Missing values
    // compare as invalid keys, which match only nulls.
    for (int row : m_view) {
        ++p;
        bool ok = true;
        for (size_t k = 0; k < idx.size() && ok; ++k) {
            const QVariant &v = k < size_t(values.size()) ? values[int(k)] : QVariant();
            int r = 0;
            const Column &c = cell(row, idx[k], &r);
            if (c.store() == Column::Store::Text && !c.isNull(r) && v.isValid() && !v.isNull()) {
                QStringView s = c.textAt(r);
                QString want = v.toString();
                Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                // Text uses a plain Qt comparison, case-sensitive or not, instead of the collation
                // that findKey uses. With a partial key it is a prefix test.
                ok = partial ? s.startsWith(want, cs) : s.compare(want, cs) == 0;
            } else {
                ok = compareCellToKey(row, idx[k], v, ci, false) == 0;
            }
        }
        if (ok) {
            moveTo(p);
            m_bof = m_eof = false;
            return true;
        }
    }
    // No match leaves the cursor where it was.
    return false;
}

QVariant Dataset::fieldValue(const QString &field) const
{
    int r = currentRow();
    // Gives an invalid QVariant when there is no current record. setFieldValue throws in that case
    // instead.
    if (r < 0) return QVariant();
    return value(r, fieldIndexOrThrow(field));
}

void Dataset::setFieldValue(const QString &field, const QVariant &v)
{
    int r = currentRow();
    if (r < 0) throw DatasetError(QStringLiteral("Nenhum registro atual em %1").arg(objectName()));
    setValue(r, fieldIndexOrThrow(field), v);
}

void Dataset::disableControls()
{
    // Counted, so the calls nest. While the count is above 0, resets are noted and current-record
    // changes are dropped.
    ++m_disabled;
}

void Dataset::enableControls()
{
    // When the last enableControls call brings the count to 0, it sends viewReset and
    // currentChanged even if nothing changed.
    if (m_disabled > 0 && --m_disabled == 0) {
        m_pendingReset = false;
        emit viewReset();
        emit currentChanged();
    }
}

void Dataset::beginBatch()
{
    // Only the outermost beginBatch clears the pending flags.
    if (m_batchDepth++ == 0) m_batchChanged = m_batchCurrent = false;
}

void Dataset::endBatch()
{
    // An unmatched endBatch is ignored, and inner ends only count down.
    if (m_batchDepth == 0 || --m_batchDepth > 0) return;
    const bool changed = m_batchChanged, current = m_batchCurrent;
    m_batchChanged = m_batchCurrent = false;
    if (!changed && !current) return;
    ensureView();  // the one rebuild, when the batch left the view to be built again
    if (changed) emitReset();
    emitCurrent();
}

void Dataset::emitReset()
{
    // Inside a batch, the reset waits for endBatch. Failing that, with controls disabled, it is
    // noted for enableControls.
    if (m_batchDepth > 0) {
        m_batchChanged = true;
        return;
    }
    if (m_disabled > 0) {
        m_pendingReset = true;
        return;
    }
    emit viewReset();
}

void Dataset::emitCurrent()
{
    if (m_batchDepth > 0) m_batchCurrent = true;
    else if (m_disabled == 0) emit currentChanged();
}

void Dataset::dropAggregates(int field)
{
    // field -1 drops every cached aggregate.
    if (m_aggCache.isEmpty()) return;
    if (field < 0) {
        m_aggCache.clear();
        return;
    }
    // aggregates over this field, and over calculated fields (they may read it)
    for (const Aggregate &a : m_aggregates) {
        const int f = fieldIndex(a.fieldName);
        // Also drops aggregates on calculated fields or on names that resolve to no field, since
        // their values may depend on the changed one. Cache keys are names in upper case.
        if (f == field || f < 0 || m_fields[size_t(f)].calculated) m_aggCache.remove(a.name.toUpper());
    }
}

// ---- indexes -----------------------------------------------------------------------

void Dataset::addIndex(const IndexDef &def)
{
    // Every field name is checked first, so an unknown name throws before anything changes.
    for (const QString &f : def.fields) fieldIndexOrThrow(f);
    for (IndexDef &d : m_indexes) {
        if (d.name.compare(def.name, Qt::CaseInsensitive) == 0) {
            // The same name, ignoring case, replaces the definition and its cached orders. A new
            // index is only stored, and becomes active through setIndexName.
            d = def;
            m_orderCacheName.clear();
            m_uniqueOrders.clear();
            if (m_indexName.compare(def.name, Qt::CaseInsensitive) == 0) refreshView();
            return;
        }
    }
    m_indexes.push_back(def);
}

const IndexDef *Dataset::findIndex(const QString &name) const
{
    for (const IndexDef &d : m_indexes)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

QStringList Dataset::indexNames() const
{
    QStringList out;
    for (const IndexDef &d : m_indexes) out << d.name;
    return out;
}

void Dataset::removeIndex(const QString &name)
{
    for (int i = 0; i < m_indexes.size(); ++i) {
        if (m_indexes[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            m_indexes.removeAt(i);
            // Removing the active index falls back to physical order, which refreshes the view.
            if (m_indexName.compare(name, Qt::CaseInsensitive) == 0) setIndexName(QString());
            m_orderCacheName.clear();
            m_uniqueOrders.remove(name.toCaseFolded());
            return;
        }
    }
}

void Dataset::clearIndexes()
{
    m_indexes.clear();
    m_orderCacheName.clear();
    m_uniqueOrders.clear();
    if (!m_indexName.isEmpty()) setIndexName(QString());
}

void Dataset::setIndexName(const QString &name)
{
    if (!name.isEmpty() && !findIndex(name))
        throw DatasetError(QStringLiteral("Índice '%1' não encontrado em %2").arg(name, objectName()));
    // The index's own spelling is stored, so later comparisons see the name as it was defined.
    m_indexName = name.isEmpty() ? QString() : findIndex(name)->name;
    m_rangeOn = false;
    refreshView();
}

bool Dataset::findKey(const QVariantList &key)
{
    const IndexDef *def = findIndex(m_indexName);
    if (!def) throw DatasetError(QStringLiteral("Nenhum índice ativo em %1").arg(objectName()));
    ensureView();
    // Binary search over the view, which is sorted by the active index. Keys [3,5,5,8] with key
    // {5} give position 1, the first record with that key.
    const int pos = m_view.partitionPoint([&](int row) { return compareRowToKey(row, *def, key, false) < 0; });
    if (pos >= m_view.size() || compareRowToKey(m_view.at(pos), *def, key, false) != 0) return false;
    moveTo(pos);
    m_bof = m_eof = false;
    return true;
}

void Dataset::findNearest(const QVariantList &key)
{
    const IndexDef *def = findIndex(m_indexName);
    if (!def) throw DatasetError(QStringLiteral("Nenhum índice ativo em %1").arg(objectName()));
    ensureView();
    // The cursor goes to the first record at or after the key. Past the end it goes to the last
    // record, and an empty view leaves no current record.
    const int pos = m_view.partitionPoint([&](int row) { return compareRowToKey(row, *def, key, false) < 0; });
    moveTo(std::min(pos, m_view.size() - 1));
    m_bof = m_eof = false;
}

void Dataset::setRange(const QVariantList &start, const QVariantList &end)
{
    if (!findIndex(m_indexName)) throw DatasetError(QStringLiteral("Nenhum índice ativo em %1").arg(objectName()));
    // The bounds are inclusive and compared by the active index's fields. setIndexName switches
    // the range off.
    m_rangeOn = true;
    m_rangeStart = start;
    m_rangeEnd = end;
    refreshView();
    // The cursor goes to the first record of the range unless it is already there.
    if (m_cur > 0) first();
}

void Dataset::cancelRange()
{
    if (!m_rangeOn) return;
    m_rangeOn = false;
    refreshView();
}

bool Dataset::violatesUnique(int row, QString *indexName) const
{
    QString violated;
    // Rows below m_settledRows are unchanged since the last check, so their places in each unique
    // index's order are still right.
    const int settled = std::min(m_settledRows, m_rowCount);
    for (const IndexDef &d : m_indexes) {
        if (!d.unique) continue;
        const std::vector<KeyField> key = keyFields(d);
        const auto less = [&](int a, int b) { return compareRowsOn(a, b, key) < 0; };
        std::vector<int> &order = m_uniqueOrders[d.name.toCaseFolded()];
        // The rows that changed or came since leave the order; the rest keep their places.
        order.erase(std::remove_if(order.begin(), order.end(), [settled](int r) { return r >= settled; }), order.end());
        // A full sort happens for a new order, or when many rows are unsettled. With 1000 rows and
        // 990 settled, 10 is at most max(64, 125), so the 10 rows are inserted. With 800 settled,
        // 200 exceeds 125 and the order is sorted again.
        if (int(order.size()) != settled || m_rowCount - settled > std::max(64, m_rowCount / 8)) {
            // A new order, or many rows changed: it is made again.
            order.resize(size_t(m_rowCount));
            for (int r = 0; r < m_rowCount; ++r) order[size_t(r)] = r;
            std::stable_sort(order.begin(), order.end(), less);
        } else {
            for (int r = settled; r < m_rowCount; ++r)
                order.insert(std::upper_bound(order.begin(), order.end(), r, less), r);
        }
        if (violated.isEmpty() && row >= 0 && row < m_rowCount) {
            // Gives the rows whose key equals this row's, and more than one means a duplicate.
            // Nulls compare equal here, so two rows that are null in every key field count as
            // duplicates.
            const auto same = std::equal_range(order.begin(), order.end(), row, less);
            if (same.second - same.first > 1) violated = d.name;
        }
    }
    // Every unique order is brought up to date before the mark moves, which is why the loop goes
    // on after a violation is found.
    m_settledRows = m_rowCount;
    if (violated.isEmpty()) return false;
    if (indexName) *indexName = violated;
    return true;
}

// ---- filter -------------------------------------------------------------------------

bool Dataset::setFilterText(const QString &text, QString *error)
{
    // Blank text removes the filter. The view is refreshed only while filtering is on.
    if (text.trimmed().isEmpty()) {
        m_filterText.clear();
        m_filterExpr.reset();
        if (m_filtered) refreshView();
        return true;
    }
    QString err;
    auto expr = FilterExpression::compile(text, *this, &err);
    // On a compile error the previous filter stays in force and the message goes to error.
    if (!expr) {
        if (error) *error = QStringLiteral("Filtro inválido: %1").arg(err);
        return false;
    }
    // The text is stored even while filtering is off, and it takes effect on setFiltered(true).
    m_filterText = text;
    m_filterExpr = expr;
    if (m_filtered) refreshView();
    return true;
}

void Dataset::setFiltered(bool on)
{
    if (m_filtered == on) {
        // Switching on an already active filter still refreshes, so an onFilterRecord callback is
        // asked again.
        if (on) refreshView();
        return;
    }
    m_filtered = on;
    refreshView();
}

// ---- aggregates ---------------------------------------------------------------------

void Dataset::addAggregate(const QString &name, const QString &expression)
{
    // Accepts only FUNCTION(token). For example, "sum( Preco )" gives SUM over "Preco". The field
    // is not checked here, and an unknown one (say "A+B") makes the value invalid.
    static const QRegularExpression re(QStringLiteral("^\\s*(SUM|COUNT|MIN|MAX|AVG)\\s*\\(\\s*([^)\\s]+)\\s*\\)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(expression);
    if (!m.hasMatch()) throw DatasetError(QStringLiteral("Expressão de agregado inválida: %1").arg(expression));
    Aggregate a;
    a.name = name;
    a.expression = expression;
    a.function = m.captured(1).toUpper();
    a.fieldName = m.captured(2);
    for (Aggregate &x : m_aggregates) {
        if (x.name.compare(name, Qt::CaseInsensitive) == 0) {
            // The same name, ignoring case, replaces the definition. Cached values are cleared
            // because the old value no longer applies.
            x = a;
            m_aggCache.clear();
            return;
        }
    }
    m_aggregates.push_back(a);
}

void Dataset::removeAggregate(const QString &name)
{
    for (int i = 0; i < m_aggregates.size(); ++i) {
        if (m_aggregates[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            m_aggregates.removeAt(i);
            m_aggCache.remove(name.toUpper());
            return;
        }
    }
}

bool Dataset::hasAggregate(const QString &name) const
{
    for (const Aggregate &a : m_aggregates)
        if (a.name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList Dataset::aggregateNames() const
{
    QStringList out;
    for (const Aggregate &a : m_aggregates) out << a.name;
    return out;
}

QString Dataset::aggregateExpression(const QString &name) const
{
    for (const Aggregate &a : m_aggregates)
        if (a.name.compare(name, Qt::CaseInsensitive) == 0) return a.expression;
    return QString();
}

QVariant Dataset::aggregateValue(const QString &name) const
{
    QString key = name.toUpper();
    auto it = m_aggCache.constFind(key);
    // Cached values are returned until an edit drops them through dropAggregates or touchData.
    if (it != m_aggCache.constEnd()) return *it;
    for (const Aggregate &a : m_aggregates) {
        if (a.name.compare(name, Qt::CaseInsensitive) == 0) {
            QVariant v = computeAggregate(a);
            m_aggCache.insert(key, v);
            return v;
        }
    }
    return QVariant();
}

QVariant Dataset::computeAggregate(const Aggregate &a) const
{
    int f = fieldIndex(a.fieldName);
    // Covers the rows of the view, so the filter and range apply. An inactive dataset or an
    // unknown field gives an invalid value.
    if (f < 0 || !m_active) return QVariant();
    ensureView();
    const Column *sc = m_columns[size_t(f)].get();
    qint64 count = 0;
    if (a.function == u"COUNT") {
        for (int row : m_view)
            if (!isNull(row, f)) ++count;
        return QVariant(count);
    }
    if (a.function == u"MIN" || a.function == u"MAX") {
        bool wantMax = a.function == u"MAX";
        int best = -1;
        for (int row : m_view) {
            if (isNull(row, f)) continue;
            if (best < 0) { best = row; continue; }
            // Each candidate is compared with the best value so far, read back as a key, so texts
            // follow the case-sensitive collation. Ties keep the first record in view order.
            int c2 = compareCellToKey(row, f, value(best, f), false, false);
            if (wantMax ? c2 > 0 : c2 < 0) best = row;
        }
        return best < 0 ? QVariant() : value(best, f);
    }
    // SUM / AVG: integers and exact decimals add up exactly
    bool exactInt = sc && (sc->store() == Column::Store::Int32 || sc->store() == Column::Store::Int64
                           || sc->store() == Column::Store::Bool);
    bool exactDec = sc && sc->store() == Column::Store::Decimal && !sc->decimalTextMode();
    // Integer values and decimal units are summed in 128 bits, so very many large values cannot
    // overflow. Floats and text are summed as doubles.
    __int128 isum = 0;
    double dsum = 0;
    if (sc && sc->store() != Column::Store::Text) {
        // a stored number: the kind is settled once, the rows are read in view order
        if (sc->store() == Column::Store::Int32) {
            const qint32 *v = sc->int32Values();
            m_view.forEach([&](int row) {
                if (!sc->isNull(row)) { ++count; isum += v[size_t(row)]; }
            });
        } else if (sc->store() == Column::Store::Float) {
            const double *v = sc->floatValues();
            m_view.forEach([&](int row) {
                if (!sc->isNull(row)) { ++count; dsum += v[size_t(row)]; }
            });
        } else if (exactInt)
            m_view.forEach([&](int row) {
                if (!sc->isNull(row)) { ++count; isum += sc->intAt(row); }
            });
        else if (exactDec)
            m_view.forEach([&](int row) {
                if (!sc->isNull(row)) { ++count; isum += sc->unitsAt(row); }
            });
        else
            m_view.forEach([&](int row) {
                if (!sc->isNull(row)) { ++count; dsum += sc->floatAt(row); }
            });
    } else {
        // Calculated fields and text columns are read a cell at a time. Text is read with a comma
        // as the decimal point.
        for (int row : m_view) {
            int r = 0;
            const Column &c = cell(row, f, &r);
            if (c.isNull(r)) continue;
            ++count;
            if (exactInt) isum += c.intAt(r);
            else if (exactDec) isum += c.unitsAt(r);
            else if (c.store() == Column::Store::Text) dsum += c.textAt(r).toString().replace(u',', u'.').toDouble();
            else dsum += c.floatAt(r);
        }
    }
    // With no non-null value, every function except COUNT gives an invalid value.
    if (count == 0) return QVariant();
    double total = dsum;
    if (exactInt) {
        // An integer SUM that fits in 64 bits is returned exactly as qlonglong. AVG, or a sum
        // beyond that range, goes through double.
        if (a.function == u"SUM" && isum <= std::numeric_limits<qint64>::max()
            && isum >= std::numeric_limits<qint64>::min())
            return QVariant(qlonglong(isum));
        total = double(isum);
    } else if (exactDec) {
        // Decimal units are turned into text at the column's scale, then into a double. -1234 at
        // scale 2 gives "12.34" and then -12.34, and 5 at scale 2 is padded to "005", giving 0.05.
        bool neg = isum < 0;
        unsigned __int128 u = neg ? (unsigned __int128)(-isum) : (unsigned __int128)isum;
        QString digits;
        do {
            digits.prepend(QChar(u'0' + int(u % 10)));
            u /= 10;
        } while (u > 0);
        int scale = sc->scale();
        if (scale > 0) {
            if (digits.size() <= scale) digits = QString(scale - digits.size() + 1, u'0') + digits;
            digits.insert(digits.size() - scale, u'.');
        }
        total = (neg ? u'-' + digits : digits).toDouble();
    }
    if (a.function == u"AVG") return QVariant(total / double(count));
    return QVariant(total);
}

// ---- calculated fields ---------------------------------------------------------------

void Dataset::invalidateCalcFields()
{
    // Forgetting the calculated row and bumping the version forces the next read to recalculate.
    m_calcRow = -1;
    touchData();
}

void Dataset::ensureCalc(int row) const
{
    // The scratch columns are sized to the fields, one row each for calculated fields and empty
    // slots for stored ones. They are rebuilt whenever the field count differs.
    if (m_calcCols.size() != m_fields.size()) {
        m_calcCols.clear();
        for (const Field &f : m_fields) {
            if (f.calculated) {
                auto c = std::make_unique<Column>(f.kind, f.size, f.decimals);
                c->appendNull();
                m_calcCols.push_back(std::move(c));
            } else {
                m_calcCols.emplace_back();
            }
        }
        m_calcRow = -1;
    }
    // A calculator reading its own record gets whatever has been stored so far in this pass.
    if (m_inCalc && row == m_calcRow) return;  // a calculator reading another calculated field
    // A row already calculated at this version is not calculated again.
    if (row == m_calcRow && m_calcVersion == m_version) return;
    if (m_inCalc) {
        // a calculator asks for another record: compute it apart, then come back
        throw DatasetError(QStringLiteral("Campo calculado lido de outro registro durante o cálculo"));
    }
    auto *self = const_cast<Dataset *>(this);
    for (size_t i = 0; i < m_calcCols.size(); ++i) {
        auto &c = m_calcCols[i];
        if (!c) continue;
        if (c->store() == Column::Store::Decimal) {
            // each record's exact value at its own places, not those of a record before it
            const Field &f = m_fields[i];
            *c = Column(f.kind, f.size, f.decimals);
            c->appendNull();
        } else {
            c->setNull(0);
        }
    }
    m_calcRow = row;
    m_calcVersion = m_version;
    m_inCalc = true;
    // m_inCalc is cleared even when the calculation throws, so later reads are not refused.
    try {
        if (onCalcFields) self->onCalcFields(*self, row);
        else self->standardCalcPass(row);
    } catch (...) {
        m_inCalc = false;
        throw;
    }
    m_inCalc = false;
}

void Dataset::storeCalc(int field, const QVariant &v)
{
    Column *c = m_calcCols[size_t(field)].get();
    // Refused for stored fields, whose slot here is empty.
    if (!c) throw DatasetError(QStringLiteral("Campo '%1' não é calculado").arg(m_fields[size_t(field)].name));
    QString err;
    if (!c->set(0, v, &err))
        throw DatasetError(QStringLiteral("Campo '%1': %2").arg(m_fields[size_t(field)].name, err));
}

void Dataset::setCalcValue(int field, const QVariant &v)
{
    // Allowed only while a record is being calculated. The value goes to that record's scratch
    // column.
    if (!m_inCalc) throw DatasetError(QStringLiteral("Valor calculado fora do cálculo do registro"));
    storeCalc(field, v);
}

// The standard pass: calculated fields in order, then again in reverse order so that
// fields that read other calculated fields see fresh values. A field whose calculation
// fails on this record (its calculator throws, or gives a value the field cannot take)
// is empty on this record alone; the other fields, and the other records, are computed.
void Dataset::standardCalcPass(int row)
{
    const int n = fieldCount();
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < n; ++k) {
            int i = pass == 0 ? k : n - 1 - k;
            Field &f = m_fields[size_t(i)];
            if (!f.calculated || !f.calculator) continue;
            Column &c = *m_calcCols[size_t(i)];
            bool failed = false;
            try {
                QVariant v = f.calculator(*this, row);
                QString err;
                // A null result counts as a failure too, so the field stays null. Exceptions not
                // derived from std::exception are not caught here.
                if (v.isNull() || !c.set(0, v, &err)) failed = true;
            } catch (const std::exception &) {
                failed = true;
            }
            if (failed) c.setNull(0);
        }
    }
}

} // namespace ombrix::dataset
