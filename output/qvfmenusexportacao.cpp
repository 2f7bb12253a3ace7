/*
 * Builds the save and e-mail export menus from the item lists that ItensMenuExportacao gives for a
 * format registry, then shows or hides their items per wizard page. CrieMenusExportacao runs monte
 * on each menu: it reuses the actions already in the menu by name, stamps every item with dynamic
 * properties, and reorders the menu to the list's order. AjusteMenusExportacao reads those
 * properties back. The "tag" decides visibility through ItemNaPagina, "formato" and "salvaAnalise"
 * pick the items hidden while a package is open, and separators are settled last, once every other
 * item's visibility is known.
 */
#include "output/qvfmenusexportacao.h"

#include "output/qvumenusexportacao.h"

#include <QAction>
#include <QHash>
#include <QMenu>

#include <algorithm>

namespace {

// Dynamic property names; CodigoFormatoAcao reads kFormato, and AjusteMenusExportacao reads
// kAnalise.
constexpr const char *kFormato = "formato";
// The item saves the analysis itself (hidden while a viewer package is open).
constexpr const char *kAnalise = "salvaAnalise";

// The item of the menu that exports the format Codigo.
QAction *acaoDoFormato(QMenu *m, const QString &Codigo)
{
    // Linear search; the first item carrying the code wins, and null is returned when none does.
    for (QAction *a : m->actions())
        if (CodigoFormatoAcao(a) == Codigo)
            return a;
    return nullptr;
}

void monte(QMenu *m, const std::vector<std::pair<TItemMenuExportacao, QString>> &itens,
           const QHash<QString, QAction *> &Existentes)
{
    // ordem takes the list's items first, then any action the menu holds that the list does not
    // name, so items added by others stay, after the list's.
    QList<QAction *> ordem;
    for (const auto &[i, codigo] : itens) {
        QAction *a = Existentes.value(i.Nome);
        // A named action is reused only while it is in this very menu; otherwise a new action
        // owned by the menu stands for the item.
        if (!a || !m->actions().contains(a)) {
            a = new QAction(i.Legenda, m);
            a->setObjectName(i.Nome);
            a->setSeparator(i.Legenda == QLatin1String("-"));
        }
        if (i.Analise)
            a->setProperty(kAnalise, true);
        // A tag already set (an owner's existing item) is kept; only untagged items take the
        // list's tag.
        if (!a->property("tag").isValid())
            a->setProperty("tag", i.Tag);
        if (!codigo.isEmpty())
            a->setProperty(kFormato, codigo);
        ordem << a;
    }
    for (QAction *a : m->actions())
        if (!ordem.contains(a))
            ordem << a;
    // Removing every action and adding them back puts them in ordem; removeAction does not delete
    // an action.
    for (QAction *a : ordem)
        m->removeAction(a);
    m->addActions(ordem);
}

// Returns true when the page shows at least one item that is not a separator.
bool ajuste(QMenu *m, int pagina)
{
    bool algum = false;
    for (QAction *a : m->actions()) {
        const bool v = ItemNaPagina(a->property("tag").toInt(), pagina);
        a->setVisible(v);
        algum = algum || (v && !a->isSeparator());
    }
    return algum;
}

// A separator shows only between two items shown.
void ajusteSeparadores(QMenu *m)
{
    // A copy of the list, so hiding separators does not disturb the iteration.
    const QList<QAction *> acoes = m->actions();
    for (qsizetype i = 0; i < acoes.size(); ++i) {
        if (!acoes[i]->isSeparator() || !acoes[i]->isVisible())
            continue;
        auto mostrado = [](QAction *a) { return a->isVisible() && !a->isSeparator(); };
        const bool antes = std::any_of(acoes.begin(), acoes.begin() + i, mostrado);
        const bool depois = std::any_of(acoes.begin() + i + 1, acoes.end(), mostrado);
        acoes[i]->setVisible(antes && depois);
    }
}

} // namespace

void CrieMenusExportacao(QMenu *Salva, QMenu *Email, const TRegistroFormatos &Formatos,
                         const QHash<QString, QAction *> &Existentes)
{
    if (Salva)
        monte(Salva, ItensMenuExportacao(TMenuExportacao::Salvar, Formatos), Existentes);
    if (Email)
        monte(Email, ItensMenuExportacao(TMenuExportacao::Email, Formatos), Existentes);
}

void AjusteMenusExportacao(QMenu *Salva, QMenu *Email, int Pagina, bool PacoteAberto, bool EmailDisponivel,
                           const TRegistroFormatos &Formatos)
{
    // algum is false when there is no save menu; it records whether the page offers any save item
    // before the package adjustments.
    const bool algum = Salva && ajuste(Salva, Pagina);
    if (Email) {
        ajuste(Email, Pagina);
        // Without an e-mail sender every e-mail item is hidden, whatever the page.
        if (!EmailDisponivel)
            for (QAction *a : Email->actions())
                a->setVisible(false);
    }
    if (!Salva)
        return;
    // The JPEG item's caption depends on the page: page 12 gets the chart caption.
    if (QAction *jpeg = acaoDoFormato(Salva, QStringLiteral("JPEG")))
        jpeg->setText(Pagina == 12 ? QStringLiteral("Exportar gráfico para JPEG") : QStringLiteral("Imagem JPEG"));
    if (PacoteAberto) {
        // The items that save the analysis itself.
        for (QMenu *m : {Salva, Email})
            for (QAction *a : m ? m->actions() : QList<QAction *>()) {
                const TFormatoExportacao *f = Formatos.DoCodigo(CodigoFormatoAcao(a));
                // Hidden when the registry marks its format as one that saves the analysis, or
                // when the item was built with salvaAnalise.
                if ((f && f->Analise) || a->property(kAnalise).toBool())
                    a->setVisible(false);
            }
    } else if (!algum) {
        // A page that offers no save item still leaves the QVF item in the save menu.
        if (QAction *a = acaoDoFormato(Salva, QStringLiteral("QVF")))
            a->setVisible(true);
    }
    // Last, because a separator's visibility depends on the final visibility of its neighbours.
    for (QMenu *m : {Salva, Email})
        if (m)
            ajusteSeparadores(m);
}

// Empty for a null item and for an item without the property.
QString CodigoFormatoAcao(const QAction *Item) { return Item ? Item->property(kFormato).toString() : QString(); }
