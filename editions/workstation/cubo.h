#pragma once
// The cube of the workstation: the build step from the result page (FimOrder) through the
// dimensions dialog to the cube page, and what the saved analysis hands to it and reads
// from it (the cube lists of the open analysis, as the page's plain values).
#include <QString>
#include <optional>

class TAnalise;
class TServicosShell;
class TPaginaGrid;
class QObject;
struct TPreparaCubo;
class TListaCamposCubo;
namespace ombrix::cube {
struct TCamposCubo;
}
namespace ombrix::dataset {
class Dataset;
}

// The grid page whose "Avançar" builds the cube.
TPaginaGrid *CriaPaginaGridComCubo(TServicosShell &Form, TAnalise &Analise);
// Whether a result column is a value the cube sums rather than groups: its total flag, or
// else its row of the column work table (OX_COL, by table code and column name) with
// LAY_TOTAL "S". No work table: the flag alone.
bool EhColunaTotalizavel(const ombrix::dataset::Dataset *Colunas, const QString &CodTab, const QString &NomCpo,
                         bool Total);

// The main form's cube lists and the page's plain values, both ways.
ombrix::cube::TCamposCubo CamposDaLista(const TListaCamposCubo &Lista);
void ListaDosCampos(const ombrix::cube::TCamposCubo &Campos, TListaCamposCubo &Lista);
