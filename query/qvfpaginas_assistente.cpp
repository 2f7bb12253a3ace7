#include "query/qvfpaginas_assistente.h"

TPaginaNovaOuExistente::TPaginaNovaOuExistente() : TPaginaWidget(TIdPagina::pgNovaOuExistente) {}
TPaginaExistente::TPaginaExistente() : TPaginaWidget(TIdPagina::pgExistente) {}
TPaginaNova::TPaginaNova() : TPaginaWidget(TIdPagina::pgNova) {}
TPaginaEscolheCampos::TPaginaEscolheCampos() : TPaginaWidget(TIdPagina::pgEscolheCampos) {}
TPaginaFiltros::TPaginaFiltros() : TPaginaWidget(TIdPagina::pgFiltros) {}
TPaginaOrdem::TPaginaOrdem() : TPaginaWidget(TIdPagina::pgOrder) {}
TPaginaSintese::TPaginaSintese() : TPaginaWidget(TIdPagina::pgGroup) {}
