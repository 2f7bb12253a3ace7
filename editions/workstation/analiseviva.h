#pragma once
// What a saved analysis takes from the live screens when it is written (the cube page's
// named views, the virtual columns of the expression editor, the customer-service key
// columns, the text-export options) and what it gives back to them when it is opened
// (the cube views for the next cube build, the key columns and export options) and after
// each run (the virtual columns rebuilt on the new result).
#include <optional>

class TAnalise;
class TVisorRelatorio;
enum class TIdPagina : int;
struct TContextoSessao;
class TServicosShell;
class TPropriedadesColuna;
struct TDocumentoAnalise;
struct TFiltroAnalise;

// The grid filter of a column as saved (FILTRODIN): while the grid's dynamic filter is on
// and the column has a filter chosen or a bound typed; none otherwise.
std::optional<TFiltroAnalise> FiltroDinamicoSalvo(const TPropriedadesColuna &P, bool FiltroLigado);

// The cube is in front: the page in front (PaginaAtual) is its page, or the preview page
// (Preview) while it shows the cube report.
bool CuboEmFrente(TIdPagina PaginaAtual, const TVisorRelatorio *Preview);
// Fills Doc from the live state; Anterior is the file the analysis came from (null for a
// new one): a virtual column the grid has no properties for keeps the file's.
void AcrescenteEstadoVivo(TServicosShell &Form, TAnalise &Analise, TDocumentoAnalise &Doc, const TDocumentoAnalise *Anterior);
// The cube page left for the grid: its views, dimensions and layout become what the next
// cube build restores.
void GuardeCuboVivo(TServicosShell &Form, TAnalise &Analise);
// An analysis just read (and accepted): its cube views, key columns and export options.
void AplicaEstadoAberto(TContextoSessao &Contexto, TAnalise &Analise, const TDocumentoAnalise &Doc);
// A package's result shown: the saved virtual columns into the expression editor, computed
// on the grid's result (the run of an analysis makes them there itself); then, as after
// every run, ColunasVirtuaisAplicadas.
void TrateColunasVirtuais(TServicosShell &Form, TAnalise &Analise, const TDocumentoAnalise &Doc);
// The virtual columns of the analysis were made on its new result: names in the cube views
// follow the new field names, and a save takes the columns from the editor.
void ColunasVirtuaisAplicadas(TAnalise &Analise);
// Once the grid is dressed: the virtual columns compute their values from the rows anew.
void AtualizeColunasVirtuais(TAnalise &Analise);
