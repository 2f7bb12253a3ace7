/*
 * Passes the row-source controls to the wrapped dataset. open reports a DatasetError as false,
 * with its message in error when one is given; otherwise it returns whether the dataset became
 * active.
 */
#include "cube/xhdatasetsource.h"

#include "platform/dataset/dataset.h"

namespace ombrix::cube {

QString DatasetRowSource::sourceName() const { return m_ds.name(); }
bool DatasetRowSource::isOpen() const { return m_ds.isActive(); }

bool DatasetRowSource::open(QString *error)
{
    try {
        m_ds.open();
    } catch (const dataset::DatasetError &e) {
        if (error)
            *error = e.mensagem();
        return false;
    }
    return m_ds.isActive();
}

void DatasetRowSource::close() { m_ds.close(); }

} // namespace ombrix::cube
