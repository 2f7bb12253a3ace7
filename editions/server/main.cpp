// Dravik: the server edition of the workstation.
#include "core/qvufnger_tipos.h"
#include "editions/workstation/estacao.h"

int main(int argc, char *argv[])
{
    DefineEdicao(TEdicao::Dravik);
    return ExecutaEstacao(argc, argv);
}
