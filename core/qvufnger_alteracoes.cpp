#include "core/qvufnger_alteracoes.h"

#include "core/qvufnger_tipos.h"

bool FormatoAlteradoFlag = false;
bool CuboAlteradoFlag = false;

void MarcaFormatoAlterado(bool Alterado)
{
    if (!Alterado)
        FormatoAlteradoFlag = false;
    else if (!puFlags.SuspendeAlteracoes)
        FormatoAlteradoFlag = true;
}

bool FormatoAlterado() { return FormatoAlteradoFlag; }

void MarcaCuboAlterado(bool Alterado)
{
    if (!Alterado) {
        CuboAlteradoFlag = false;
    } else if (!puFlags.SuspendeAlteracoes) {
        CuboAlteradoFlag = true;
        FormatoAlteradoFlag = true;
    }
}

bool CuboAlterado() { return CuboAlteradoFlag; }
