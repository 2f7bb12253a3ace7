#pragma once
// Rows read from a server and edited in memory, with cached updates: every insert, change
// and deletion stays here, per row with its original values and its state, until
// applyUpdates() writes them through the given INSERT, UPDATE and DELETE texts. Those texts
// name their values as ":X" (the row's current X) and ":OLD_X" (X as read from the
// server); each occurrence is bound as a positional parameter, so a name may appear more
// than once and nothing is pasted into the text.
//
// The rows are also a table model for the grids (display and edit roles; check-box and
// code-list columns are the views' delegates). A filter of "field equals value" hides the
// other rows from the model and the row positions; positions below are positions of the
// visible rows.
#include "platform/erro.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class QSqlQuery;

namespace ombrix::dataset {

// Binds `sql`'s ":NAME" parameters (outside quoted literals; "::" casts are left alone)
// as positional values that `valor` gives for each name, and prepares `q`. False when the
// server refuses the text.
bool prepareNamed(QSqlQuery &q, const QString &sql, const std::function<QVariant(const QString &)> &valor);

// Whether two values read from the same column are the same stored value: nulls alike,
// texts without trailing blanks, numbers by their digits (1.50 and 1.5 are one).
bool sameStoredValue(const QVariant &a, const QVariant &b);

// Prepares `sql`, binds `values` in order and executes it; false with q.lastError() set.
bool execBound(QSqlQuery &q, const QString &sql, const QVariantList &values = {});

class CachedRows : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class RowState { Unchanged, Inserted, Modified, Deleted };
    struct Statements {
        QString insertSql, modifySql, deleteSql;
        // Optional: the stored row by its original key (":OLD_X"), read in the writing
        // transaction before a change or deletion (with the dialect's row lock). Every
        // column it gives is compared with the row as it was read: a row that another user
        // saved meanwhile is not overwritten ("Registro alterado por outro usuário.").
        QString readSql;
    };

    explicit CachedRows(const QString &name = {}, QObject *parent = nullptr);

    // Replaces the rows with what the statement gives (values bound in order). Throws
    // ombrix::Erro with the server's message.
    void open(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
    // Empty rows with these fields.
    void openEmpty(const QStringList &fields);
    void close();
    bool isOpen() const { return m_open; }

    QStringList fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;  // -1 when absent (names without case)
    int count() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.isEmpty(); }

    QVariant value(int pos, const QString &field) const;
    QString text(int pos, const QString &field) const { return value(pos, field).toString(); }
    QVariant oldValue(int pos, const QString &field) const;
    RowState state(int pos) const;
    // Sets a value; an unknown field throws.
    void setValue(int pos, const QString &field, const QVariant &v);
    // Appends a row (the hook onNewRow fills its defaults) and gives its position.
    int append();
    void remove(int pos);
    std::function<void(int pos)> onNewRow;

    // Rows whose `field` equals `value` (compared as trimmed texts); empty field: all rows.
    void setFilter(const QString &field, const QVariant &value);
    void clearFilter() { setFilter({}, {}); }
    QString filterField() const { return m_filterField; }
    QString filterValue() const { return m_filterValue; }

    bool hasPendingUpdates() const;
    // Writes the pending changes through db, deletions first, then changes, then new
    // rows (a changed row whose values are back to the originals is skipped). Throws
    // ombrix::Erro with the server's message (or "Registro alterado por outro usuário."
    // when a change or deletion finds no row: on MySQL the connection must count found
    // rows, CLIENT_FOUND_ROWS; or when readSql finds the row changed); the rows keep their pending state either way until
    // commitUpdates()/cancelUpdates().
    void applyUpdates(QSqlDatabase db, const Statements &st);
    // After the transaction committed: the current values become the originals.
    void commitUpdates() { settle(true); }
    // Drops every pending change.
    void cancelUpdates() { settle(false); }

    // Model
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    // The column title of a field in the grids (the field's name when none).
    void setFieldLabel(const QString &field, const QString &label);
    // Fields that the grids may not change.
    void setReadOnly(const QString &field, bool on);
    bool isReadOnly(const QString &field) const;

signals:
    void valueChanged(int pos, const QString &field);

private:
    struct Row {
        QVector<QVariant> cur, old;
        RowState state = RowState::Unchanged;
    };
    void rebuildView();
    void settle(bool keepCurrent);
    bool passes(const Row &r) const;
    int fieldOrThrow(const QString &name) const;

    QString m_name;
    QStringList m_fields;
    QVector<Row> m_rows;
    QVector<int> m_view;
    QString m_filterField;
    QString m_filterValue;
    QSet<int> m_readOnly;
    QHash<int, QString> m_labels;
    bool m_open = false;
};

} // namespace ombrix::dataset
