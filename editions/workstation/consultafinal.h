#pragma once
// The completion of the synthesis, run and ABC pages: the final statement of the query is
// built, run into the result set of the data module and, with rows, the grid page follows.
#include "core/qvfpagina.h"

#include <optional>

class TfrmLogoAppForm;
class TAssistenteConsulta;
class TOrdemConsulta;

// Builds and runs the final statement (the ABC statements when the ABC list has columns).
// The page to show next (the grid) when the query returned rows; none to stay (a question
// answered No, an error already shown, an empty result).
std::optional<TIdPagina> ExecuteConsultaFinal(TfrmLogoAppForm &Form, TAssistenteConsulta &Assistente,
                                              TOrdemConsulta &Ordem);
