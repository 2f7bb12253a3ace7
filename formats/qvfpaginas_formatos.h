#pragma once
// The format pages: the library of saved formats (FichaAbreFormato, whose page control
// the library and the task editor fill) and the run of a format (FichaExecutaFormato).
#include "core/qvfpagina.h"

class QTabWidget;

class TPaginaAbreFormato : public TPaginaWidget
{
public:
    TPaginaAbreFormato();

private:
    QTabWidget *PageArvore = nullptr;
};

class TPaginaExecutaFormato : public TPaginaWidget
{
public:
    TPaginaExecutaFormato();
};
