#pragma once
// The cube page (FichaDecisor): the cube grid and its charts.
#include "core/qvfpagina.h"

class TPaginaDecisor : public TPaginaWidget
{
public:
    TPaginaDecisor();
};
