#include "query/qvfpaginaordem.h"

TPaginaOrdem::TPaginaOrdem(const TAmbienteConsulta &Ambiente) : TPaginaWidget(TIdPagina::pgOrder), m_ambiente(Ambiente) {}

TPaginaSintese::TPaginaSintese(const TAmbienteConsulta &Ambiente)
    : TPaginaWidget(TIdPagina::pgGroup), m_ambiente(Ambiente)
{
}
