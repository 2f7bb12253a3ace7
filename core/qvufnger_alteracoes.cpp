/*
 * Suspensas blocks only the setting of a mark, never its clearing; a cube change marks the format
 * too.
 */
#include "core/qvufnger_alteracoes.h"

void TAlteracoes::MarcaFormatoAlterado(bool Alterado)
{
    if (!Alterado)
        Formato = false;
    else if (!Suspensas)
        Formato = true;
}

void TAlteracoes::MarcaCuboAlterado(bool Alterado)
{
    if (!Alterado) {
        Cubo = false;
    } else if (!Suspensas) {
        Cubo = true;
        Formato = true;
    }
}
