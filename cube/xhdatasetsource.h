#pragma once
// The cube's rows from a dataset of the result store: the records of the
// dataset's current view (index order and filter), as the cube reads them.
// The cube opens the dataset when it needs its rows and closes it again.
#include "cube/xhrowsource.h"

namespace ombrix::dataset {
class Dataset;
}

namespace ombrix::cube {

class DatasetRowSource : public dataset::DatasetRows, public RowSourceControl {
public:
    explicit DatasetRowSource(dataset::Dataset &ds) : DatasetRows(ds), m_ds(ds) {}
    dataset::Dataset &Dataset() const { return m_ds; }

    QString sourceName() const override;
    bool isOpen() const override;
    bool open(QString *error) override;
    void close() override;

private:
    dataset::Dataset &m_ds;
};

} // namespace ombrix::cube
