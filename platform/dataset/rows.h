#pragma once
// Rows: the one read-only view of tabular data that the report engine, the
// exports, the evaluator's record access, the cube and drill-through lists read.
// Rows are numbered 0..rowCount()-1 in the order a user sees them (for a dataset:
// its index order, range and filter). See README.md in this folder.
#include "platform/dataset/field.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace ombrix::dataset {

class Column;
class Dataset;

class Rows {
public:
    virtual ~Rows();

    virtual int fieldCount() const = 0;
    virtual const Field &field(int f) const = 0;  // kind and display attributes
    virtual qint64 rowCount() const = 0;

    // The value of a cell: a null QVariant for a null cell.
    virtual QVariant value(qint64 row, int f) const = 0;
    virtual bool isNull(qint64 row, int f) const;
    // 0 for null; dates and times as the date-time serial (days since 30/12/1899).
    virtual double asFloat(qint64 row, int f) const;
    virtual qint64 asInteger(qint64 row, int f) const;   // 0 for null
    virtual QString text(qint64 row, int f) const;       // plain text; "" for null
    virtual QString displayText(qint64 row, int f) const;  // with the field's mask
    // The typed column that holds a cell and the row inside it, for providers
    // that keep typed columns (exact decimals, texts without a copy); null otherwise.
    virtual const Column *cell(qint64 row, int f, int *columnRow) const;
    // Typed access by field, for readers that resolve a field once and then read it
    // row by row: the column that holds field f for every row (null when the provider
    // keeps none, or computes the field per row), and the row inside it of a row.
    virtual const Column *column(int f) const;
    virtual int columnRow(qint64 row) const;

    // Index of the field named `name` (case ignored); -1 when absent.
    int fieldIndex(const QString &name) const;
};

// The records of a dataset's current view, read through Rows. The adapter holds
// no copy: it follows the dataset as its view changes.
class DatasetRows : public Rows {
public:
    explicit DatasetRows(const Dataset &ds) : m_ds(ds) {}
    const Dataset &dataset() const { return m_ds; }
    int physicalRow(qint64 row) const;

    int fieldCount() const override;
    const Field &field(int f) const override;
    qint64 rowCount() const override;
    QVariant value(qint64 row, int f) const override;
    bool isNull(qint64 row, int f) const override;
    double asFloat(qint64 row, int f) const override;
    qint64 asInteger(qint64 row, int f) const override;
    QString text(qint64 row, int f) const override;
    QString displayText(qint64 row, int f) const override;
    const Column *cell(qint64 row, int f, int *columnRow) const override;
    const Column *column(int f) const override;
    int columnRow(qint64 row) const override { return physicalRow(row); }

private:
    const Dataset &m_ds;
};

namespace detail {
struct OwnedDataset {
    OwnedDataset();
    ~OwnedDataset();
    std::unique_ptr<Dataset> owned;
};
} // namespace detail

// A small table held in memory (drill-through lists, tests): fields, then rows of
// values converted to each field's kind as a dataset converts them (a value the
// kind cannot take throws DatasetError). Texts and masks follow the dataset's
// rules. Rows stay in the order they were appended.
class MemoryRows : private detail::OwnedDataset, public DatasetRows {
public:
    MemoryRows();
    MemoryRows(const MemoryRows &) = delete;
    MemoryRows &operator=(const MemoryRows &) = delete;

    int addField(const Field &f);
    Field &fieldRef(int f);  // display attributes may change at any time
    void appendRow(const QVariantList &values);  // one value per field; missing ones are null
    void setValue(qint64 row, int f, const QVariant &v);
};

} // namespace ombrix::dataset
