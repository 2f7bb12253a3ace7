#pragma once
// The ABC page (FichaABC): the columns to classify, the bands, what to show (the help
// strip above the page says how).
#include "core/qvfpagina.h"

class TPaginaABC : public TPaginaWidget
{
public:
    TPaginaABC();
};
