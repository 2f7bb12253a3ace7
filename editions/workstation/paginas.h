#pragma once
// The pages of the subsystems and the workstation's glue, as extensions of the main form.
struct TExtensoesForm;
void AcrescentePaginasEstacao(TExtensoesForm &Extensoes);
// The main form's extensions of the workstation: the metadata cache, then the pages and
// their glue (what a test of the workstation's forms gives the form; the program adds
// its start-up's own, ExtensoesPrograma).
TExtensoesForm ExtensoesEstacao();

// The query being built and its order, synthesis and ABC choices, one each per main form
// (made on first use), which the query pages share.
class TfrmLogoAppForm;
class TAssistenteConsulta;
class TOrdemConsulta;
TAssistenteConsulta &AssistenteEstacao(TfrmLogoAppForm &Form);
TOrdemConsulta &OrdemEstacao(TfrmLogoAppForm &Form);
