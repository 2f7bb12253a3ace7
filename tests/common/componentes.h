#pragma once
// Components of a form found by their objectName, as the tests drive forms.
#include <QList>
#include <QObject>
#include <QRegularExpression>

namespace ombrix::test {
template <typename T> T *componente(const QObject &dono, const char *nome)
{
    T *c = dono.findChild<T *>(QLatin1String(nome));
    Q_ASSERT_X(c, "componente", nome);
    return c;
}
// The components whose objectName starts with Prefixo, in the order they were made.
template <typename T> QList<T *> componentes(const QObject &dono, const char *Prefixo)
{
    return dono.findChildren<T *>(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(QLatin1String(Prefixo))));
}
} // namespace ombrix::test
