#include "output/qvfpaginas_saida.h"

#include "core/qvdmain.h"
#include "core/qvfvisoresmemo.h"

TPaginaGrid::TPaginaGrid() : TPaginaWidget(TIdPagina::pgGrid)
{
    // The memo columns of every result are shown beside the grid.
    if (dmLogoAppForm)
        m_visores = new TVisoresMemo(*dmLogoAppForm, this);
}

TPaginaMontaRelatorio::TPaginaMontaRelatorio() : TPaginaWidget(TIdPagina::pgMontaReport) {}
TPaginaPreview::TPaginaPreview() : TPaginaWidget(TIdPagina::pgPreview) {}
TPaginaRelatorio::TPaginaRelatorio() : TPaginaWidget(TIdPagina::pgReport) {}
