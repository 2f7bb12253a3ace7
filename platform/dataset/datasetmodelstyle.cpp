// The style hook of the model: the one part of it that handles Qt Gui types (fonts and
// colours), in a unit of its own so that a program that sets no hook does not load Qt Gui.
#include "platform/dataset/datasetmodel.h"

namespace ombrix::dataset {

void DatasetModel::setStyleHook(StyleHook hook)
{
    if (hook)
        m_styleSource = [hook = std::move(hook)](const Dataset &ds, int row, int field, int viewPos) {
            CellStyle s;
            hook(ds, row, field, viewPos, s);
            return StyleRoles{s.font ? QVariant(*s.font) : QVariant(),
                              s.foreground.isValid() ? QVariant(s.foreground) : QVariant(),
                              s.background.isValid() ? QVariant(s.background) : QVariant()};
        };
    else
        m_styleSource = nullptr;
    m_styleRow = -1;
    if (m_rows > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

} // namespace ombrix::dataset
