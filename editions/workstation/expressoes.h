#pragma once
// The grid page joined to the virtual columns, the evaluator of the dynamic filter over
// them and the search form of the result filter.
class TAnalise;
class TServicosShell;
class TPaginaGrid;

void LigueExpressoesGrid(TServicosShell &Form, TAnalise &Analise, TPaginaGrid *Pagina);
