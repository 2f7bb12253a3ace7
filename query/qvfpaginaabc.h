#pragma once
// The ABC page (FichaABC): the columns to classify, the bands, what to show (the help
// strip above the page says how).
#include "query/qvfpaginas_assistente.h"

class TPaginaABC : public TPaginaWidget
{
    Q_OBJECT
public:
    explicit TPaginaABC(const TAmbienteConsulta &Ambiente);

private:
    TAmbienteConsulta m_ambiente;
};
