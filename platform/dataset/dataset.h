#pragma once
// The in-memory dataset: typed rows, fields with display attributes, calculated
// fields, a cursor, named indexes, record filters (callback and filter text),
// maintained sums and events. See README.md in this folder for the whole API.
#include "platform/dataset/column.h"
#include "platform/dataset/field.h"
#include "platform/dataset/rowsequence.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace ombrix::dataset {

class FilterExpression;

// A named index: fields in order, the ones listed in descFields descending,
// texts compared without case when caseInsensitive (or per field in caseInsFields).
// Nulls come first in ascending order and last in descending order.
struct IndexDef {
    QString name;
    QStringList fields;
    QStringList descFields;
    QStringList caseInsFields;
    bool caseInsensitive = false;
    bool descending = false;  // every field descending
    bool unique = false;

    // Fields written "A;B;C", as the workstation writes field lists.
    static QStringList splitFields(const QString &list);
};

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

using Bookmark = qint64;  // stays valid while its row exists; -1 is no bookmark

class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    QString name() const { return objectName(); }

    // ---- fields --------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    const Field &field(int i) const { return m_fields[size_t(i)]; }
    Field &field(int i);                      // change display attributes freely
    int fieldIndex(const QString &name) const;  // -1 when absent; names ignore case
    const Field *findField(const QString &name) const;
    Field *findField(const QString &name);
    const Field &fieldByName(const QString &name) const;  // throws DatasetError
    int addField(const Field &f);  // a stored field gets nulls in the existing rows
    void removeField(const QString &name);
    void moveField(int from, int to);  // field order (the grid's column order)
    // Every field at once: Order lists the present positions in their new order (each once).
    // One change, whatever the number of fields moved.
    void reorderFields(const std::vector<int> &order);
    void clearFields();                // removes fields and rows
    QStringList fieldNames() const;

    // ---- rows (physical order) --------------------------------------------------
    int rowCount() const { return m_rowCount; }
    void reserveRows(int n);
    int appendRow();  // a new row of nulls; returns its physical index
    // A new row with these values (by field position; calculated fields are skipped),
    // shown in the view once, already in its place. Throws on a bad value, adding nothing.
    int appendRow(const QVariantList &values);
    void deleteRow(int row);
    void clearRows();  // empties the data, keeps the fields
    // Empties the data as clearRows() does, but the columns keep their memory for as many
    // rows again (rows read in batches: each batch fills the memory of the one before).
    void reuseRows();
    // Exchanges the rows of two datasets of the same stored fields (kinds, sizes and
    // decimals), each column's in place: a batch of rows is passed on whole, without a
    // copy, and the other dataset's rows (emptied by reuseRows(), say) are appended to
    // next. The columns stay where they are. Throws DatasetError when the fields differ.
    void swapRows(Dataset &other);
    // Values: calculated fields are computed for that row.
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &field) const { return value(row, fieldIndexOrThrow(field)); }
    bool isNull(int row, int field) const;
    void setValue(int row, int field, const QVariant &v);  // throws DatasetError on a bad value
    void setValue(int row, const QString &field, const QVariant &v) { setValue(row, fieldIndexOrThrow(field), v); }
    QString text(int row, int field) const;         // plain text (no mask); dates dd/mm/yyyy
    QString displayText(int row, int field) const;  // with the field's display format
    double asFloat(int row, int field) const;       // 0 for null
    qint64 asInteger(int row, int field) const;     // 0 for null
    QString decimalText(int row, int field) const;  // exact text of a decimal ("123.45")
    // Typed access for the fast paths (filters, indexes, the cube): the column that
    // holds a cell and the row inside it (calculated fields: a one-row column).
    const Column &cell(int row, int field, int *columnRow) const;
    quint64 dataVersion() const { return m_version; }

    // ---- whole data -----------------------------------------------------------------
    // Moves the fields and rows of `from` into this dataset (replacing its own; `from`
    // is left empty). Cheap: a worker thread can fill a dataset and hand it over.
    void takeData(Dataset &from);
    // Copies the records of the source's view: with keepFields, into this dataset's
    // stored fields of the same names (converted to their kinds); otherwise the
    // source's stored fields replace this dataset's fields. Calculated fields of the
    // source are copied as stored values when copyCalculated is set.
    void copyFrom(const Dataset &source, bool keepFields = false, bool copyCalculated = false);

    // ---- open / close -----------------------------------------------------------
    // Closing keeps the rows and the fields; open() shows them again.
    virtual void open();
    virtual void close();
    bool isActive() const { return m_active; }

    // ---- view: index order, range and filters -----------------------------------
    int recordCount() const;          // records in the current view
    int rowAt(int viewPos) const;     // physical row of a view position (0-based)
    int viewPosOf(int row) const;     // -1 when not in the view

    // ---- cursor -------------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const;                // 1-based; 0 when empty
    void setRecNo(int recNo);
    int currentRow() const;           // physical row; -1 when none
    Bookmark bookmark() const;
    Bookmark rowBookmark(int row) const;  // the bookmark of a physical row
    int rowOfBookmark(Bookmark b) const;  // -1 when gone
    bool bookmarkValid(Bookmark b) const;
    bool gotoBookmark(Bookmark b);    // false when the record is gone or filtered out
    bool locate(const QStringList &fields, const QVariantList &values, LocateOptions opts = {});
    bool locate(const QString &field, const QVariant &value, LocateOptions opts = {})
    {
        return locate(QStringList{field}, QVariantList{value}, opts);
    }
    // Current-record shortcuts.
    virtual QVariant fieldValue(const QString &field) const;
    virtual void setFieldValue(const QString &field, const QVariant &v);
    // Attached views stop following changes until the matching enableControls().
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }
    // Groups many changes into one notification: until the matching endBatch() (the
    // outermost one when nested) attached views are told nothing; at its end the view
    // is brought up to date once and one viewReset() (plus currentChanged()) is sent
    // when anything changed, none otherwise. UpdateBatch holds one for a scope.
    void beginBatch();
    void endBatch();
    bool inBatch() const { return m_batchDepth > 0; }

    // ---- indexes ------------------------------------------------------------------
    void addIndex(const IndexDef &def);  // replaces a definition of the same name
    const IndexDef *findIndex(const QString &name) const;
    QStringList indexNames() const;
    void removeIndex(const QString &name);
    void clearIndexes();
    void setIndexName(const QString &name);  // "" gives the natural order; throws when unknown
    QString indexName() const { return m_indexName; }
    // Seek on the current index (the first fields of it when fewer values are given).
    bool findKey(const QVariantList &key);
    void findNearest(const QVariantList &key);
    // Range over the current index: keeps the records whose key lies between the two
    // (inclusive); missing trailing key values leave those fields open.
    void setRange(const QVariantList &start, const QVariantList &end);
    void cancelRange();
    bool hasRange() const { return m_rangeOn; }
    // Unique indexes: true when another row already holds the same key as `row`.
    bool violatesUnique(int row, QString *indexName = nullptr) const;

    // ---- record filter --------------------------------------------------------------
    // The filter text uses the language described in README.md; a text that does not
    // parse is refused: false with the message, and the previous filter stays.
    virtual bool setFilterText(const QString &text, QString *error = nullptr);
    QString filterText() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // Re-reads the view (after an onFilterRecord handler changed its mind).
    void refreshView();

    // ---- aggregates -----------------------------------------------------------------
    // expression: "SUM(FIELD)", "COUNT(FIELD)", "MIN(FIELD)", "MAX(FIELD)", "AVG(FIELD)"
    // over the records of the current view; computed when read.
    void addAggregate(const QString &name, const QString &expression);
    void removeAggregate(const QString &name);
    bool hasAggregate(const QString &name) const;
    QStringList aggregateNames() const;
    QString aggregateExpression(const QString &name) const;
    QVariant aggregateValue(const QString &name) const;  // null when no value

    // ---- calculated fields ----------------------------------------------------------
    // Inside onCalcFields: stores the value of a calculated field of the record being
    // calculated; throws DatasetError when the field cannot take it.
    void setCalcValue(int field, const QVariant &v);
    void setCalcValue(const QString &field, const QVariant &v) { setCalcValue(fieldIndexOrThrow(field), v); }
    int calculatingRow() const { return m_inCalc ? m_calcRow : -1; }
    void invalidateCalcFields();  // forget computed values (after a calculator changed)

    // ---- events ---------------------------------------------------------------------
    std::function<void(Dataset &)> beforeOpen, afterOpen, beforeClose, afterClose;
    std::function<void(Dataset &)> beforeScroll, afterScroll;
    // Replaces the standard calculated-field pass when set (it calls setCalcValue).
    std::function<void(Dataset &, int row)> onCalcFields;
    // Record filter callback: false hides the row. Applies while filtered() is on.
    std::function<bool(const Dataset &, int row)> onFilterRecord;

    // Bytes held by the stored data (columns and row bookkeeping).
    size_t memoryBytes() const;

    // For the loaders in this library: direct access to the typed column of a stored
    // field. After appending to every column, call commitAppendedRows().
    Column &storage(int field);
    void commitAppendedRows();

    int fieldIndexOrThrow(const QString &name) const;

protected:
    // For stores whose records carry their own ids (the local tables' row ids):
    // the bookmark of a row; later new rows get ids above every id given.
    void setRowBookmark(int row, Bookmark id);
    // For stores that write a whole record at once: while a row is held, changes to
    // its values update its cells only; releaseRow() then places it in the view once
    // (one insert, remove or move, and one rowChanged). appendHeldRow() appends a
    // row of nulls that stays out of the view until it is released.
    void holdRow(int row);
    int appendHeldRow();
    void releaseRow();

signals:
    // The view changed as a whole (fields, rows, order, filter, opened, closed).
    void viewReset();
    // The values of one physical row changed (after any insert, remove or move below).
    void rowChanged(int row);
    // The cursor moved.
    void currentChanged();
    // One record enters, leaves or moves inside the view. Each change comes as a pair:
    // the "about to" signal while the view is still the old one, the other once it is
    // the new one. Positions are view positions; for a move, `to` is the record's
    // position after the move.
    void rowAboutToBeInserted(int viewPos);
    void rowInserted(int viewPos);
    void rowAboutToBeRemoved(int viewPos);
    void rowRemoved(int viewPos);
    void rowAboutToBeMoved(int from, int to);
    void rowMoved(int from, int to);

private:
    friend class FilterExpression;
    struct Aggregate {
        QString name, expression, function;
        int field = -1;
        QString fieldName;
    };
    struct KeyPart;
    struct KeyField {
        int field;
        bool ci, desc;
    };

    void dropRows(bool keepMemory);
    void touchData(bool keepCurrent = true);  // data changed: views, ranks, aggregates and calc values go stale
    void touchView();  // order, range or filter changed
    void staleView(bool keepCurrent);  // the view is built again when next read
    // Single-row upkeep of a built view: the row's cells may have changed; it is
    // inserted, removed or moved in the view as its values now ask.
    enum class Placed { Outside, Entered, Left, Stayed };
    Placed placeRow(int row);
    void showAppended(int row);  // a new row (not held) enters the view
    void rowValuesChanged(int row, int field);  // after a cell of `row` changed (field -1: many)
    bool rowInView(int row) const;
    bool inRange(int row) const;
    bool viewLess(int a, int b) const;
    int compareCells(int a, int b, int field, bool ci) const;
    int compareRowsOn(int a, int b, const std::vector<KeyField> &key) const;
    std::vector<KeyField> keyFields(const IndexDef &def) const;
    bool signalsOn() const { return m_batchDepth == 0 && m_disabled == 0; }
    void noteQuietChange();  // a change the attached views are not told now
    void dropAggregates(int field);  // cached aggregates over a field (-1: all)
    void mapBookmark(qint64 id, int row);
    void ensureBookmarks() const;
    void ensureView() const;
    void ensureCalc(int row) const;
    void standardCalcPass(int row);
    void storeCalc(int field, const QVariant &v);
    std::vector<int> sortedRows(const IndexDef &def) const;
    std::vector<KeyPart> keyParts(const IndexDef &def) const;
    const std::vector<qint32> &textRanks(int field, bool ci) const;
    int compareCellToKey(int row, int field, const QVariant &key, bool ci, bool partial) const;
    int compareRowToKey(int row, const IndexDef &def, const QVariantList &key, bool partialLast) const;
    int lowerBound(const std::vector<int> &order, const IndexDef &def, const QVariantList &key) const;
    int upperBound(const std::vector<int> &order, const IndexDef &def, const QVariantList &key) const;
    bool rowPassesFilter(int row) const;
    void moveTo(int viewPos, bool fireScroll = true);
    void emitReset();
    void emitCurrent();
    QVariant computeAggregate(const Aggregate &a) const;

    std::vector<Field> m_fields;
    // Each field's position by its case-folded name (the first field of a name), kept by
    // every change of the field list, so that a lookup by name is not a walk over
    // thousands of fields. A name is changed through field(i) only in its case.
    QHash<QString, int> m_fieldByName;
    void reindexFields();
    // What follows a change of the fields' positions.
    void fieldsMoved();
    std::vector<std::unique_ptr<Column>> m_columns;  // null for calculated fields
    cellmemory::Vector<qint64> m_rowIds;
    qint64 m_nextRowId = 1;
    int m_rowCount = 0;
    bool m_active = false;
    quint64 m_version = 1;

    // view
    QVector<IndexDef> m_indexes;
    QString m_indexName;
    bool m_rangeOn = false;
    QVariantList m_rangeStart, m_rangeEnd;
    QString m_filterText;
    std::shared_ptr<FilterExpression> m_filterExpr;
    bool m_filtered = false;
    mutable bool m_viewValid = false;
    mutable RowSequence m_view;
    mutable std::vector<KeyField> m_viewKey;  // the current index, resolved when the view is built
    // Unique indexes: each one's rows in key order (by index name, case-folded), so that a
    // record posted among thousands is checked by a binary search, not against every row.
    // The rows from m_settledRows on changed (or came) since the orders were brought up to
    // date: they take their places again at the next check.
    mutable QHash<QString, std::vector<int>> m_uniqueOrders;
    mutable int m_settledRows = 0;
    mutable QString m_orderCacheName;
    mutable quint64 m_orderCacheVersion = 0;
    mutable std::vector<int> m_orderCache;
    mutable QHash<int, std::vector<qint32>> m_ranks;
    mutable quint64 m_ranksVersion = 0;

    // cursor
    mutable int m_cur = -1;  // view position
    mutable int m_keepRow = -1;  // physical row to stay on when the view is rebuilt
    bool m_eof = true, m_bof = true;
    int m_disabled = 0;
    bool m_pendingReset = false;
    int m_batchDepth = 0;
    bool m_batchChanged = false, m_batchCurrent = false;
    int m_heldRow = -1;

    // bookmarks: row id -> physical row, ids near each other in a vector, far ones in a hash
    mutable bool m_bookmarksValid = false;
    mutable qint64 m_idBase = 0;
    mutable std::vector<int> m_rowOfId;
    mutable QHash<qint64, int> m_rowOfFarId;

    // calculated fields: values of the one record last calculated
    mutable int m_calcRow = -1;
    mutable quint64 m_calcVersion = 0;
    mutable bool m_inCalc = false;
    mutable std::vector<std::unique_ptr<Column>> m_calcCols;

    QVector<Aggregate> m_aggregates;
    mutable QHash<QString, QVariant> m_aggCache;
};

// Holds the attached views still for one scope: disableControls() now, the matching
// enableControls() when the scope ends, also when something throws.
class ControlsGuard {
public:
    explicit ControlsGuard(Dataset &ds) : m_ds(ds) { m_ds.disableControls(); }
    ~ControlsGuard() { m_ds.enableControls(); }
    ControlsGuard(const ControlsGuard &) = delete;
    ControlsGuard &operator=(const ControlsGuard &) = delete;

private:
    Dataset &m_ds;
};

// Holds one batch of changes for a scope (Dataset::beginBatch() now, endBatch() when
// the scope ends, also when something throws): attached views get one reset at the
// end, or nothing when nothing changed.
class UpdateBatch {
public:
    explicit UpdateBatch(Dataset &ds) : m_ds(ds) { m_ds.beginBatch(); }
    ~UpdateBatch()
    {
        try {
            m_ds.endBatch();
        } catch (...) {
            // a failing view rebuild must not escape a destructor; the next read rebuilds it
        }
    }
    UpdateBatch(const UpdateBatch &) = delete;
    UpdateBatch &operator=(const UpdateBatch &) = delete;

private:
    Dataset &m_ds;
};

} // namespace ombrix::dataset

Q_DECLARE_OPERATORS_FOR_FLAGS(ombrix::dataset::LocateOptions)
