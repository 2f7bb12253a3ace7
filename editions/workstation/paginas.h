#pragma once
// The pages of the subsystems and the workstation's glue, as extensions of the main form.
#include <memory>

struct TExtensoesForm;
class TAnalisesAbertas;
// Analises keeps the open analysis of each form given these extensions and hands it to
// the pages and glue (a set of its own when none is given).
void AcrescentePaginasEstacao(TExtensoesForm &Extensoes, std::shared_ptr<TAnalisesAbertas> Analises = nullptr);
// The main form's extensions of the workstation: the metadata cache, then the pages and
// their glue (what a test of the workstation's forms gives the form; the program adds
// its start-up's own, ExtensoesPrograma).
TExtensoesForm ExtensoesEstacao(std::shared_ptr<TAnalisesAbertas> Analises = nullptr);
