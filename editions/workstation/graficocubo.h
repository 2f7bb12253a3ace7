#pragma once
// The cube chart's settings and the saved analysis: the live chart options go into the
// cube views being saved, and the options of an opened analysis become the chart's.
class TfrmLogoAppForm;
struct TDocumentoAnalise;

// Writes the chart's records into every cube view of the document (a view is made when
// the document has none) while the cube page is the current page.
void GraveGraficoCubo(TfrmLogoAppForm &Form, TDocumentoAnalise &Doc);
// Takes the chart options of the selected view (or the first with a chart) in; what could
// not be taken is logged and shown under the chart the next time it is drawn.
void LeiaGraficoCubo(const TDocumentoAnalise &Doc);
