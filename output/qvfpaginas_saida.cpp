#include "output/qvfpaginas_saida.h"

#include "core/oxspliter.h"
#include "core/qvdmain.h"
#include "core/qvfvisoresmemo.h"

#include <QVBoxLayout>

TPaginaGrid::TPaginaGrid() : TPaginaWidget(TIdPagina::pgGrid)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    oxSpliterGraficoABC = new ToxSplitter(this);
    oxSpliterGraficoABC->setObjectName(QStringLiteral("oxSpliterGraficoABC"));
    oxSpliterGraficoABC->DefinaAlign(TAlinhamento::alRight);
    FundoGrid = new QWidget;
    FundoGrid->setObjectName(QStringLiteral("FundoGrid"));
    pn_GraficoABC = new QWidget;
    pn_GraficoABC->setObjectName(QStringLiteral("pn_GraficoABC"));
    oxSpliterGraficoABC->addWidget(FundoGrid);
    oxSpliterGraficoABC->addWidget(pn_GraficoABC);
    oxSpliterGraficoABC->setStretchFactor(0, 1);
    pn_GraficoABC->hide();
    layout->addWidget(oxSpliterGraficoABC);

    // The memo columns of every result are shown beside the grid.
    if (dmLogoAppForm)
        m_visores = new TVisoresMemo(*dmLogoAppForm, this);
}

TPaginaMontaRelatorio::TPaginaMontaRelatorio() : TPaginaWidget(TIdPagina::pgMontaReport) {}
TPaginaPreview::TPaginaPreview() : TPaginaWidget(TIdPagina::pgPreview) {}
TPaginaRelatorio::TPaginaRelatorio() : TPaginaWidget(TIdPagina::pgReport) {}
