#pragma once
// The completion of the synthesis, run and ABC pages: the one run of a query
// (query/qvuexecucaofinal.h) into the result set of the data module, its questions and
// failures shown in boxes, the open analysis' column properties on the columns before the
// run; with rows, the grid page shows the result.
#include "core/qvfpagina.h"

#include "query/qvuexecucao.h"

#include <optional>

class TServicosShell;
class TAnalise;

// How a statement runs in this workstation: its session, the data module's connection,
// the kill-session account, the waiting (the wait form, or the server panel's Cancel)
// and the query log of the interactive edition. Resultado, Sql and the name are the
// caller's.
TExecucaoConsulta ExecucaoDaEstacao(TServicosShell &Form);

// A run of the analysis open in this workstation (formats/qvuexecanalise.h): its session,
// dictionary, query and column work table, result set, column registry and virtual columns
// are the form's and the analysis'; the kept record filter goes to the grid; once built, the
// statement becomes the last one; with the rows, the grid page shows them (what the
// analysis gave them: virtual columns, rules, sort, record filter, ABC chart). Nothing of
// the analysis is applied here: the run applies it, the window shows and asks.
struct TEntradaExecucaoAnalise;
TEntradaExecucaoAnalise EntradaExecucaoEstacao(TServicosShell &Form, TAnalise &Analise);

// Runs the query (the ABC statements when the ABC list has columns).
// The page to show next (the grid) when the query returned rows; none to stay (a question
// answered No, an error already shown, an empty result).
std::optional<TIdPagina> ExecuteConsultaFinal(TServicosShell &Form, TAnalise &Analise);
