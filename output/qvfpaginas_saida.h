#pragma once
// The pages of the result: the grid (with the memo viewers of the result set), the report
// layout, the preview and the report.
#include "core/qvfpagina.h"

class ToxSplitter;
class TVisoresMemo;

class TPaginaGrid : public TPaginaWidget
{
public:
    TPaginaGrid();

    // The grid area, the collapsible splitter and the ABC chart panel, left to right. The
    // panel starts hidden (and with it the splitter's bar): the grid fills the page.
    QWidget *FundoGrid = nullptr;
    ToxSplitter *oxSpliterGraficoABC = nullptr;
    QWidget *pn_GraficoABC = nullptr;

private:
    TVisoresMemo *m_visores = nullptr;
};

class TPaginaMontaRelatorio : public TPaginaWidget
{
public:
    TPaginaMontaRelatorio();
};

class TPaginaPreview : public TPaginaWidget
{
public:
    TPaginaPreview();
};

class TPaginaRelatorio : public TPaginaWidget
{
public:
    TPaginaRelatorio();
};
