#pragma once
// A QAbstractTableModel over a Dataset: one row per record of the dataset's view
// (index order, range and filters), one column per visible field in field order.
// Text, alignment, font and colours are served by role; colouring rules live in
// the style hook, views only paint.
#include "platform/dataset/dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <functional>
#include <optional>

namespace ombrix::dataset {

struct CellStyle {
    std::optional<QFont> font;
    QColor foreground;  // invalid: the view's default
    QColor background;
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        FieldNameRole = Qt::UserRole + 1,  // the field's name
        RowRole,                           // the physical row of the record
        ValueRole,                         // the typed value (as Qt::EditRole)
    };
    // The hook fills the style of one cell (viewPos is the model row).
    using StyleHook = std::function<void(const Dataset &ds, int row, int field, int viewPos, CellStyle &style)>;

    explicit DatasetModel(Dataset *ds, QObject *parent = nullptr);

    Dataset *dataset() const { return m_ds; }
    void setStyleHook(StyleHook hook);
    void setShowHiddenFields(bool on);
    int fieldAt(int column) const;         // field index of a model column, -1 when none
    int columnOfField(int field) const;    // -1 when hidden

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void reload();  // re-reads fields and records (after field attribute changes)

private:
    void onRowChanged(int row);
    void onAboutToInsert(int viewPos);
    void onInserted(int viewPos);
    void onAboutToRemove(int viewPos);
    void onRemoved(int viewPos);
    void onAboutToMove(int from, int to);
    void onMoved(int from, int to);
    // A cell's style as the font, foreground and background roles give it (an invalid
    // value: none). The hook's CellStyle becomes these values inside the function that
    // setStyleHook makes (datasetmodelstyle.cpp), so that the model itself refers to no
    // Qt Gui code: a program without windows links it without loading that library.
    struct StyleRoles {
        QVariant font, foreground, background;
    };
    using StyleSource = std::function<StyleRoles(const Dataset &ds, int row, int field, int viewPos)>;
    const StyleRoles &styleOf(int viewPos, int column) const;

    QPointer<Dataset> m_ds;
    StyleSource m_styleSource;
    bool m_showHidden = false;
    std::vector<int> m_columns;
    int m_rows = 0;
    bool m_moving = false;  // a move announced to the views is under way
    mutable int m_styleRow = -1, m_styleCol = -1;
    mutable StyleRoles m_style;
};

} // namespace ombrix::dataset
