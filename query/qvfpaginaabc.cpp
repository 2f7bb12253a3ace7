#include "query/qvfpaginaabc.h"

TPaginaABC::TPaginaABC(const TAmbienteConsulta &Ambiente) : TPaginaWidget(TIdPagina::pgABC), m_ambiente(Ambiente) {}
