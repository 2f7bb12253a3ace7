#include "cube/qvfpaginadecisor.h"

TPaginaDecisor::TPaginaDecisor() : TPaginaWidget(TIdPagina::pgDecisor) {}
