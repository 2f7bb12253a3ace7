#include "core/qvfcontroles.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// The record of a container disabled by HabilitaControles, its child while it is
// disabled: the named descendants that were already disabled at that moment.
class TRegistroDesabilitados : public QObject
{
public:
    using QObject::QObject;
    QList<QPointer<QWidget>> jaDesabilitados;
};

constexpr char NomeRegistro[] = "ombrixRegistroDesabilitados";

TRegistroDesabilitados &registroDe(QWidget *Container)
{
    auto *r = static_cast<TRegistroDesabilitados *>(
        Container->findChild<QObject *>(QLatin1String(NomeRegistro), Qt::FindDirectChildrenOnly));
    if (!r) {
        r = new TRegistroDesabilitados(Container);
        r->setObjectName(QLatin1String(NomeRegistro));
    }
    return *r;
}

// A control counts when it has a name; blanks and control characters alone are no name.
bool temNome(const QWidget *w)
{
    const QString n = w->objectName();
    return std::any_of(n.cbegin(), n.cend(), [](QChar c) { return c.unicode() > ' '; });
}

// The control's own switch, apart from what it inherits from its parents.
bool habilitadoProprio(const QWidget *w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

bool temFilhos(const QWidget *w)
{
    for (const QObject *o : w->children())
        if (o->isWidgetType() && !static_cast<const QWidget *>(o)->isWindow())
            return true;
    return false;
}

void percorre(QWidget *c, bool habilitar, TRegistroDesabilitados &reg)
{
    const QObjectList filhos = c->children();
    for (QObject *o : filhos) {
        if (!o->isWidgetType())
            continue;
        QWidget *w = static_cast<QWidget *>(o);
        if (w->isWindow() || !temNome(w))
            continue;
        if (!habilitar) {
            if (habilitadoProprio(w))
                w->setEnabled(false);
            else
                reg.jaDesabilitados.append(w);
        } else {
            const bool estava = std::any_of(reg.jaDesabilitados.cbegin(), reg.jaDesabilitados.cend(),
                                            [w](const QPointer<QWidget> &p) { return p == w; });
            if (!estava)
                w->setEnabled(true);
        }
        if (temFilhos(w))
            percorre(w, habilitar, reg);
    }
}

} // namespace

void HabilitaControles(QWidget *Container, bool Habilitar)
{
    if (!Container || Habilitar == habilitadoProprio(Container))
        return;
    TRegistroDesabilitados &registro = registroDe(Container);
    if (Habilitar)
        Container->setEnabled(true);
    else
        registro.jaDesabilitados.clear();
    percorre(Container, Habilitar, registro);
    if (Habilitar)
        delete &registro;
    else
        Container->setEnabled(false);
}
