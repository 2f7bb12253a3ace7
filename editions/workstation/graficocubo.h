#pragma once
// The cube chart's settings and the saved analysis: the live chart options go into the
// cube views being saved, and the options of an opened analysis become the chart's.
#include <QString>

class TAnalise;
struct TContextoSessao;
class TServicosShell;
class TGraficoCubo;
struct TDocumentoAnalise;
namespace ombrix::cube {
class TConfiguracaoGraficoCubo;
}


// Writes the chart's records into every cube view of the document (a view is made when
// the document has none) while the cube page is the current page.
void GraveGraficoCubo(TServicosShell &Form, TDocumentoAnalise &Doc);
// The same from these settings, for a selected single summary ("FIELD;function[;sub]",
// empty: none).
void GraveGraficoCubo(const ombrix::cube::TConfiguracaoGraficoCubo &Config, TDocumentoAnalise &Doc,
                      const QString &SumarioAtual);
// Gives the chart the session's result-column and proportion-column prefixes.
void PrefixosGraficoCubo(const TContextoSessao &Contexto, TGraficoCubo &Grafico);
// Takes the chart options of the selected view (or the first with a chart) in; what could
// not be taken is logged and shown under the chart the next time it is drawn.
void LeiaGraficoCubo(TAnalise &Analise, const TDocumentoAnalise &Doc);
void LeiaGraficoCubo(ombrix::cube::TConfiguracaoGraficoCubo &Config, const TDocumentoAnalise &Doc);
