#pragma once
// The cube's rows from a dataset of the result store: the records of the
// dataset's current view (index order and filter), as the cube reads them.
#include "cube/xhrowsource.h"

namespace ombrix::dataset {
class Dataset;
}

namespace ombrix::cube {

TFieldType fieldTypeOfKind(int datasetFieldKind);

class DatasetRowSource : public RowSource {
public:
    explicit DatasetRowSource(dataset::Dataset &ds) : m_ds(ds) {}
    dataset::Dataset &Dataset() const { return m_ds; }

    QString sourceName() const override;
    bool isOpen() const override;
    bool open(QString *error) override;
    void close() override;

    int columnCount() const override;
    RowSourceColumn column(int col) const override;
    qint64 rowCount() const override;

    bool isNull(qint64 row, int col) const override;
    double asFloat(qint64 row, int col) const override;
    qint64 asInt64(qint64 row, int col) const override;
    QString displayText(qint64 row, int col) const override;
    QDateTime asDateTime(qint64 row, int col) const override;
    bool textView(qint64 row, int col, QStringView *out) const override;

private:
    int physical(qint64 row) const;
    dataset::Dataset &m_ds;
};

} // namespace ombrix::cube
