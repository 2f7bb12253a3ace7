#pragma once
// The steps of the query wizard, one page each: new or existing analysis, the existing
// ones, the new query's options, tables and fields, filters, order and synthesis.
#include "core/qvfpagina.h"

class TPaginaNovaOuExistente : public TPaginaWidget
{
public:
    TPaginaNovaOuExistente();
};

class TPaginaExistente : public TPaginaWidget
{
public:
    TPaginaExistente();
};

// The options of a new query.
class TPaginaNova : public TPaginaWidget
{
public:
    TPaginaNova();
};

// Tables and fields.
class TPaginaEscolheCampos : public TPaginaWidget
{
public:
    TPaginaEscolheCampos();
};

class TPaginaFiltros : public TPaginaWidget
{
public:
    TPaginaFiltros();
};

class TPaginaOrdem : public TPaginaWidget
{
public:
    TPaginaOrdem();
};

// The synthesis (grouping) of the result.
class TPaginaSintese : public TPaginaWidget
{
public:
    TPaginaSintese();
};
