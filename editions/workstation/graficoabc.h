#pragma once
// The ABC chart of the workstation: shown beside the result grid after an ABC query or a
// synthesis with one group column and one value column, restored from a saved analysis
// and written when the analysis is saved.
#include <QString>
#include <optional>

class TfrmLogoAppForm;
class TOrdemConsulta;
struct TAbcAnalise;

// After a run that showed its rows: shows and prepares the chart, or hides it.
void MostreGraficoABC(TfrmLogoAppForm &Form, bool Abc, const TOrdemConsulta &Ordem);
// The saved chart settings of the analysis just opened, applied to the chart shown.
void AplicaGraficoABCSalvo(TfrmLogoAppForm &Form, const TAbcAnalise &Abc);
// The chart settings into the analysis being saved (when the chart is shown).
void GraveGraficoABC(TfrmLogoAppForm &Form, TAbcAnalise &Abc);

// The chart as a package carries it: an ABC classification or a synthesis, its value
// column and the analysed column's text.
struct TGraficoABCPacote {
    bool Abc = false;
    QString CampoValor, Analisado;
};
// The chart shown beside the grid, or nothing when it is hidden.
std::optional<TGraficoABCPacote> GraficoABCPacote(TfrmLogoAppForm &Form);
// Shows the chart a package carried beside its grid, or hides the panel without one.
void RestauraGraficoABCPacote(TfrmLogoAppForm &Form, const std::optional<TGraficoABCPacote> &Grafico);
