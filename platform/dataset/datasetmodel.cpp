/*
 * Presents a Dataset's view as a flat, read-only Qt table. The constructor wires the dataset's
 * signals to slots that turn each record insertion, removal, move and change into the matching
 * begin/end model notifications, while reload rebuilds everything after a reset. m_columns maps
 * model columns to field indexes, visible fields only unless hidden ones are shown, and m_rows
 * counts the records of the view; data and headerData read the dataset through these two maps.
 * Styles come from a hook through a one-cell cache, which every change clears by setting
 * m_styleRow to -1.
 */
#include "platform/dataset/datasetmodel.h"

namespace ombrix::dataset {

DatasetModel::DatasetModel(Dataset *ds, QObject *parent) : QAbstractTableModel(parent), m_ds(ds)
{
    if (ds) {
        connect(ds, &Dataset::viewReset, this, &DatasetModel::reload);
        connect(ds, &Dataset::rowChanged, this, &DatasetModel::onRowChanged);
        connect(ds, &Dataset::rowAboutToBeInserted, this, &DatasetModel::onAboutToInsert);
        connect(ds, &Dataset::rowInserted, this, &DatasetModel::onInserted);
        connect(ds, &Dataset::rowAboutToBeRemoved, this, &DatasetModel::onAboutToRemove);
        connect(ds, &Dataset::rowRemoved, this, &DatasetModel::onRemoved);
        connect(ds, &Dataset::rowAboutToBeMoved, this, &DatasetModel::onAboutToMove);
        connect(ds, &Dataset::rowMoved, this, &DatasetModel::onMoved);
        connect(ds, &QObject::destroyed, this, &DatasetModel::reload);
    }
    // Columns and rows are filled at once, so a model built over a null dataset is simply an empty
    // table.
    reload();
}

void DatasetModel::setShowHiddenFields(bool on)
{
    m_showHidden = on;
    reload();
}

void DatasetModel::reload()
{
    beginResetModel();
    m_columns.clear();
    m_rows = 0;
    m_styleRow = -1;
    if (m_ds) {
        for (int f = 0; f < m_ds->fieldCount(); ++f)
            if (m_showHidden || m_ds->field(f).visible) m_columns.push_back(f);
        // An inactive dataset keeps its columns but shows no rows.
        m_rows = m_ds->isActive() ? m_ds->recordCount() : 0;
    }
    endResetModel();
}

void DatasetModel::onRowChanged(int row)
{
    if (!m_ds || m_columns.empty()) return;
    // The signal carries a physical row; viewPosOf maps it to the model row, and a position that
    // is negative or past m_rows is not part of the view and is ignored.
    int pos = m_ds->viewPosOf(row);
    if (pos < 0 || pos >= m_rows) return;  // not a record of the view
    // The cached style is dropped because the hook may colour this record differently now.
    m_styleRow = -1;
    emit dataChanged(index(pos, 0), index(pos, int(m_columns.size()) - 1));
}

// One record enters, leaves or moves: the dataset announces the change while its view
// is still the old one and tells again once it is the new one.
void DatasetModel::onAboutToInsert(int viewPos)
{
    beginInsertRows(QModelIndex(), viewPos, viewPos);
}

void DatasetModel::onInserted(int)
{
    // The count grows before endInsertRows, so views that query rowCount as the insertion
    // completes already see the new count.
    ++m_rows;
    m_styleRow = -1;
    endInsertRows();
}

void DatasetModel::onAboutToRemove(int viewPos)
{
    beginRemoveRows(QModelIndex(), viewPos, viewPos);
}

void DatasetModel::onRemoved(int)
{
    --m_rows;
    m_styleRow = -1;
    endRemoveRows();
}

// Example of the destination Qt receives: a move from row 2 to row 5 passes 6, and a move from row
// 5 to row 2 passes 2.
void DatasetModel::onAboutToMove(int from, int to)
{
    // Qt names the row the moved one goes before, counted in the old order
    m_moving = beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
}

void DatasetModel::onMoved(int, int)
{
    m_styleRow = -1;
    // beginMoveRows returns false for a move Qt refuses, such as one onto the row's own place, and
    // then no endMoveRows may follow; m_moving records which case holds.
    if (m_moving) {
        m_moving = false;
        endMoveRows();
    }
}

int DatasetModel::fieldAt(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[size_t(column)] : -1;
}

int DatasetModel::columnOfField(int field) const
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c] == field) return int(c);
    return -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: only the invisible root has children.
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

const DatasetModel::StyleRoles &DatasetModel::styleOf(int viewPos, int column) const
{
    // Views ask for font, foreground and background one role at a time for the same cell, so
    // keeping the last cell means the hook runs once per cell instead of once per role.
    if (viewPos != m_styleRow || column != m_styleCol) {
        m_style = StyleRoles();
        m_styleRow = viewPos;
        m_styleCol = column;
        // A view position that no longer maps to a record leaves the empty style, which is also
        // what is cached.
        int row = m_ds->rowAt(viewPos);
        if (m_styleSource && row >= 0) m_style = m_styleSource(*m_ds, row, m_columns[size_t(column)], viewPos);
    }
    return m_style;
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range indexes can arrive while a change is being announced, so the model checks
    // against its own counts rather than the dataset's.
    if (!m_ds || !index.isValid() || index.row() >= m_rows || index.column() >= int(m_columns.size()))
        return QVariant();
    int field = m_columns[size_t(index.column())];
    // rowAt maps the model row to the physical row that cells are read with; it is negative when
    // the position no longer maps to a record.
    int row = m_ds->rowAt(index.row());
    if (row < 0) return QVariant();
    switch (role) {
    case Qt::DisplayRole: return m_ds->displayText(row, field);
    case Qt::EditRole: case ValueRole: return m_ds->value(row, field);
    case Qt::TextAlignmentRole: return QVariant(int(m_ds->field(field).effectiveAlignment()));
    case Qt::FontRole: return styleOf(index.row(), index.column()).font;
    case Qt::ForegroundRole: return styleOf(index.row(), index.column()).foreground;
    case Qt::BackgroundRole: return styleOf(index.row(), index.column()).background;
    case FieldNameRole: return m_ds->field(field).name;
    case RowRole: return row;
    default: return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (!m_ds) return QVariant();
    if (o == Qt::Horizontal) {
        if (section < 0 || section >= int(m_columns.size())) return QVariant();
        const Field &f = m_ds->field(m_columns[size_t(section)]);
        if (role == Qt::DisplayRole) return f.label();
        if (role == Qt::TextAlignmentRole) return QVariant(int(f.effectiveAlignment()));
        if (role == FieldNameRole) return f.name;
        return QVariant();
    }
    // Vertical headers number the rows from 1, so model row 0 shows 1.
    if (role == Qt::DisplayRole && section >= 0 && section < m_rows) return section + 1;
    return QVariant();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Items are never editable through the model.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace ombrix::dataset
