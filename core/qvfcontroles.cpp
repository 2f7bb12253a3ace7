#include "core/qvfcontroles.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// One record per container disabled by HabilitaControles: the named descendants that were
// already disabled at that moment.
struct TRegistroDesabilitados {
    QPointer<QWidget> container;
    QList<QPointer<QWidget>> jaDesabilitados;
};

std::vector<TRegistroDesabilitados> g_registros;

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
    g_registros.erase(std::remove_if(g_registros.begin(), g_registros.end(),
                                     [](const TRegistroDesabilitados &r) { return r.container.isNull(); }),
                      g_registros.end());
    auto it = std::find_if(g_registros.begin(), g_registros.end(),
                           [Container](const TRegistroDesabilitados &r) { return r.container == Container; });
    if (it == g_registros.end()) {
        g_registros.push_back({Container, {}});
        it = g_registros.end() - 1;
    }
    if (Habilitar)
        Container->setEnabled(true);
    else
        it->jaDesabilitados.clear();
    percorre(Container, Habilitar, *it);
    if (Habilitar)
        g_registros.erase(it);
    else
        Container->setEnabled(false);
}
