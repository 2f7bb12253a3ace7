#pragma once
// The ABC chart of the workstation: shown beside the result grid after an ABC query or a
// synthesis with one group column and one value column, restored from a saved analysis
// and written when the analysis is saved.
#include <QString>
#include <optional>

class TAnalise;
class TResultadoGrid;
struct TAbcAnalise;

// The chart is the one beside the result grid Grade (nothing happens without one); the
// open analysis Analise keeps its preparation, and its changes mark the analysis.
// After a run that showed its rows: shows and prepares the chart for the analysis's
// order, synthesis and ABC choices, or hides it.
void MostreGraficoABC(TResultadoGrid *Grade, TAnalise &Analise, bool Abc);
// The saved chart settings of the analysis just opened, applied to the chart shown.
void AplicaGraficoABCSalvo(TResultadoGrid *Grade, const TAnalise &Analise, const TAbcAnalise &Abc);
// The chart settings into the analysis being saved (when the chart is shown).
void GraveGraficoABC(TResultadoGrid *Grade, TAbcAnalise &Abc);

// The chart as a package carries it: an ABC classification or a synthesis, its value
// column and the analysed column's text.
struct TGraficoABCPacote {
    bool Abc = false;
    QString CampoValor, Analisado;
};
// The chart shown beside the grid, or nothing when it is hidden.
std::optional<TGraficoABCPacote> GraficoABCPacote(TResultadoGrid *Grade, const TAnalise &Analise);
// Shows the chart a package carried beside its grid, or hides the panel without one.
void RestauraGraficoABCPacote(TResultadoGrid *Grade, TAnalise &Analise, const std::optional<TGraficoABCPacote> &Grafico);
