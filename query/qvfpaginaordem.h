#pragma once
// The order and synthesis pages of the query wizard (FichaOrder, FichaGroup): the
// columns of the result chosen for the order of the rows and for the grouping.
#include "query/qvfpaginas_assistente.h"

class TPaginaOrdem : public TPaginaWidget
{
    Q_OBJECT
public:
    explicit TPaginaOrdem(const TAmbienteConsulta &Ambiente);

private:
    TAmbienteConsulta m_ambiente;
};

// The synthesis (grouping) of the result.
class TPaginaSintese : public TPaginaWidget
{
    Q_OBJECT
public:
    explicit TPaginaSintese(const TAmbienteConsulta &Ambiente);

private:
    TAmbienteConsulta m_ambiente;
};
