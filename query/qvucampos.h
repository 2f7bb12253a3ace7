#pragma once
// The field side of a source table's sheets: one field item per selectable column of the
// dictionary (OX_LAY, in the dictionary's order) and where the field sheet shows it.
//
// The sheet lays the check boxes out in the column groups of the table (OX_GRU), four to
// a row: inside a group box at x 20, 200, 380 and 560 and y = row * 20 + 5 (the box grows
// to row * 20 + 30), outside any group (code "--" after the first group, or a code
// without OX_GRU row) directly on the sheet at x + 10 and y = sheet row * 20 + 10, three
// sheet rows below what came before. A new group box starts two sheet rows below the
// last full row of boxes (three when that row was partly filled).
//
// The items are complete for the wizard: TipoFiltro ends with the column's NUMDOM, in
// lower case for a field without filter row (no filter kind, or a memo), and a parameter
// row passes its NUMDOM on to its function's field. The filter builder, which runs after
// this one, only links fields and filter rows (IndiceFiltro, GrupoFiltro).
#include "query/qvudicionario.h"
#include "query/qvumodeloconsulta.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The kind of a dictionary expression: 1 a function (holds "("), 0 a parameter (holds
// ":" but no "("), 2 a plain column.
int TipoExpressao(const QString &Texto);

// A group box of the field sheet ("GROUPCPO"). The first one is the invisible frame that
// exists before any group opens: fields placed in a group before a real group box is
// made land in it, hidden.
struct TGrupoCampos {
    QString CodGru;
    QString Caption;
    bool Visivel = true;
    int Left = 10;
    int Top = 0;
    int Largura = 740;
    // A group box that never receives a field keeps the height of a new one.
    int Altura = 105;
};

// Where a field's check box sits: in a group box (index in Grupos) or on the sheet (-1).
struct TPosicaoCampo {
    int Grupo = -1;
    int Left = 0;
    int Top = 0;
};

struct TFichaCampos {
    static constexpr int LarguraCaixa = 165;

    QList<TItemCampo> Campos;
    QList<TGrupoCampos> Grupos;
    QList<TPosicaoCampo> Posicoes;  // one per field, same order
};

// Whether a saved format shows a column (checked on the sheet). None: a new query,
// nothing checked. The XML reader of formats supplies its own; MarcadasV1 reads the lines
// of the sequential version-1 form.
using TColunaMarcada = std::function<bool(const TColunaDicionario &Coluna)>;
TColunaMarcada MarcadasV1(const QStringList &Linhas);

// The fields of table CodTab and their places on the sheet (new query or editing a
// format: every column with EXPRES and NOMUSU counts).
TFichaCampos MonteFichaCampos(const TDicionario &Dicionario, const QString &CodTab,
                              const TColunaMarcada &Marcada = {});

// The field builder of the wizard: the source's Campos from the dictionary.
void CriaCampos(const TDicionario &Dicionario, TFonteConsulta &Fonte, const TColunaMarcada &Marcada = {});
