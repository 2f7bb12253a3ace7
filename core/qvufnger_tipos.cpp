/*
 * Keeps the edition in a file-local variable, which is OmbrixBI until DefineEdicao runs.
 */
#include "core/qvufnger_tipos.h"

namespace {
TEdicao g_edicao = TEdicao::OmbrixBI;
}

TEdicao EdicaoAtual() { return g_edicao; }
void DefineEdicao(TEdicao edicao) { g_edicao = edicao; }
