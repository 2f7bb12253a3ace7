#pragma once
// The completion of the synthesis, run and ABC pages: the final statement of the query is
// built, run into the result set of the data module and, with rows, the grid page follows.
#include "core/qvfpagina.h"

#include "query/qvuexecucao.h"

#include <optional>

class TfrmLogoAppForm;
class TAnalise;

// How a statement runs in this workstation: its session, the data module's connection,
// the kill-session account, the waiting (the wait form, or the server panel's Cancel)
// and the query log of the interactive edition. Resultado, Sql and the name are the
// caller's.
TExecucaoConsulta ExecucaoDaEstacao(TfrmLogoAppForm &Form);

// Builds and runs the final statement (the ABC statements when the ABC list has columns).
// The page to show next (the grid) when the query returned rows; none to stay (a question
// answered No, an error already shown, an empty result).
std::optional<TIdPagina> ExecuteConsultaFinal(TfrmLogoAppForm &Form, TAnalise &Analise);
