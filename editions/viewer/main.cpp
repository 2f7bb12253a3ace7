// Selvane: the viewer edition of the workstation; shows one package without any database.
#include "core/qvufnger_tipos.h"
#include "editions/workstation/estacao.h"

int main(int argc, char *argv[])
{
    DefineEdicao(TEdicao::Selvane);
    return ExecutaEstacao(argc, argv);
}
