#pragma once
// Components of a form found by their objectName, as the tests drive forms.
#include <QObject>

namespace ombrix::test {
template <typename T> T *componente(const QObject &dono, const char *nome)
{
    T *c = dono.findChild<T *>(QLatin1String(nome));
    Q_ASSERT_X(c, "componente", nome);
    return c;
}
} // namespace ombrix::test
