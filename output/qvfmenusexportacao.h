#pragma once
// The items of the save and e-mail menus (pm_SalvaFormato, pm_EnviaEmail) and their
// visibility per wizard page.
#include "output/qvuformatosexportacao.h"

#include <QHash>
#include <QString>

class QAction;
class QMenu;

// Puts the items of both menus in place, in menu order, each with its objectName, its
// "tag" property and the code of the format it exports ("formato" property). Existentes
// holds the items their owners already put in the menus, by the name of the item they
// stand for (the main form's "pmWizard" and "pmSAC", the analysis' "pmQVF"): they are
// kept with their handlers and their tag, and only moved to their place.
void CrieMenusExportacao(QMenu *Salva, QMenu *Email, const TRegistroFormatos &Formatos = FormatosExportacao(),
                         const QHash<QString, QAction *> &Existentes = {});

// Shows the items that the page offers. With a viewer package open the format and
// package items are hidden; otherwise, when no save item is offered, "Ombrix BI Formato"
// is. The e-mail items are offered only when EmailDisponivel (the program has an e-mail
// sender).
void AjusteMenusExportacao(QMenu *Salva, QMenu *Email, int Pagina, bool PacoteAberto, bool EmailDisponivel,
                           const TRegistroFormatos &Formatos = FormatosExportacao());

// The code of the format an item exports; empty for the items that export none.
QString CodigoFormatoAcao(const QAction *Item);
