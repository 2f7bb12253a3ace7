#pragma once
// What a saved analysis takes from the live screens and gives back to them, as plain
// values: the expressions of the virtual columns (result field names one way, the names
// that survive a new run the other) and the cube views of the cube field lists.
#include "formats/qvuanalise.h"

#include <QList>
#include <QString>
#include <QStringList>

class TListaCamposCubo;

// A result field as virtual-column expressions name it.
struct TCampoExpressao {
    QString Campo;      // field name (COLUNA3, EXPRES1)
    QString Nome;       // saved name: the qualified dictionary name, or the field itself (virtual)
    QString Proporcao;  // its proportion field (PROPOR3); empty when none
};

// The expression a virtual column is saved with: " FIELD " becomes "NAME" in double
// quotes, " PROPORTION " becomes "+NAME" in double quotes, then the virtual columns
// written before it (their field names, in order) take their save names (EXPSAVE...).
QString ExpressaoVirtualParaGravar(const QString &Interna, const QList<TCampoExpressao> &Campos,
                                   const QStringList &VirtuaisAnteriores);
// The other way, for the fields of the new result: "NAME" becomes " FIELD " and "+NAME"
// becomes " PROPORTION " (the saved names of virtual columns are left to the editor).
QString ExpressaoVirtualParaAplicar(const QString &Salva, const QList<TCampoExpressao> &Campos);

// "EXPRES" (any case) becomes "EXPSAVE".
QString NomeSalvoVirtual(const QString &Nome);

// The layout of one view of the live cube page.
struct TLayoutVisaoCubo {
    QString Nome;                 // "<SEM VISAO>" for the single unnamed view
    QString Larguras, ColunasAbertas, LinhasAbertas;
    QStringList SumariosVisiveis; // qualified;function;sub
    QStringList Formulas;         // name;formula;mask
};

// View n of the cube field lists as a VISAO: the dimensions on columns, rows and pages
// (save names, totals, member states and groups), then the visible summaries and the
// formulas.
TVisaoAnalise VisaoDaListaCamposCubo(const TListaCamposCubo &Lista, int n, const TLayoutVisaoCubo &Layout);
// Appends a layout's visible summaries, widths, open dimensions and formulas to a view.
void AcrescenteLayoutCubo(TVisaoAnalise &v, const TLayoutVisaoCubo &Layout);
