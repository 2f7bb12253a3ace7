#pragma once
// The pages of the subsystems, registered with the main form before it is created.
void RegistraPaginasEstacao();

// The query being built and its order, synthesis and ABC choices, one each per main form
// (made on first use), which the query pages share.
class TfrmLogoAppForm;
class TAssistenteConsulta;
class TOrdemConsulta;
TAssistenteConsulta &AssistenteEstacao(TfrmLogoAppForm &Form);
TOrdemConsulta &OrdemEstacao(TfrmLogoAppForm &Form);
