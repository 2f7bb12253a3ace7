#pragma once
// The sections of a saved analysis that the wizard's lists and the print options hold:
// the order, synthesis and counters, the ABC choices, the configuration (search start,
// proportion, search by rule, Oracle break level), the print options and the "Wizard"
// target. Saving takes them from the live screens; opening gives them back (the choices
// before the filter page is completed, the lists after it).
class TAnalise;
struct TContextoSessao;
struct TEstadoAssistente;
struct TDocumentoAnalise;
struct TImpressaoAnalise;

// Fills those sections of Doc from the live state.
void GraveSecoesAnalise(const TContextoSessao &Contexto, const TEstadoAssistente &Estado, const TAnalise &Analise,
                        TDocumentoAnalise &Doc);
// An analysis being opened, before its filter page is completed: the ABC options, the
// saved counters and analysed column, the configuration choices and the Wizard target.
void PrepareSecoesAnalise(TEstadoAssistente &Estado, TAnalise &Analise, const TDocumentoAnalise &Doc);
// After the filter page is completed: the order, synthesis and ABC lists, the break level
// and the print options.
void AplicaSecoesAnalise(const TContextoSessao &Contexto, TAnalise &Analise, const TDocumentoAnalise &Doc);

// The print options of the file into the analysis's (integers that are no integers take
// the fallbacks: 1 column, orientation 0, title position 0, total position 0, total-up-to
// -1).
void ConfigureTelaImpressao(TAnalise &Analise, const TImpressaoAnalise &Impressao);
