#pragma once
// The sections of a saved analysis that the wizard's lists and the print options hold:
// the order, synthesis and counters, the ABC choices, the configuration (search start,
// proportion, search by rule, Oracle break level), the print options and the "Wizard"
// target. Saving takes them from the live screens. Opening gives the lists and choices back
// through the run's own step (formats/qvuexecanalise.h, ApliqueAnaliseNaConsulta), as every
// door reads them; the window keeps only the print options.
class TAnalise;
struct TContextoSessao;
struct TEstadoAssistente;
struct TDocumentoAnalise;
struct TImpressaoAnalise;

// Fills those sections of Doc from the live state.
void GraveSecoesAnalise(const TContextoSessao &Contexto, const TEstadoAssistente &Estado, const TAnalise &Analise,
                        TDocumentoAnalise &Doc);

// The print options of the file into the analysis's (integers that are no integers take
// the fallbacks: 1 column, orientation 0, title position 0, total position 0, total-up-to
// -1).
void ConfigureTelaImpressao(TAnalise &Analise, const TImpressaoAnalise &Impressao);
