#pragma once
// The pages of the result: the grid (with the memo viewers of the result set), the report
// layout, the preview and the report.
#include "core/qvfpagina.h"

class TVisoresMemo;

class TPaginaGrid : public TPaginaWidget
{
public:
    TPaginaGrid();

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
