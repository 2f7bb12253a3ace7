#include "query/qvfpaginaabc.h"

TPaginaABC::TPaginaABC() : TPaginaWidget(TIdPagina::pgABC) {}
