#include "core/qvufnger_alteracoes.h"

TAlteracoes &Alteracoes()
{
    static TAlteracoes a;
    return a;
}

void MarcaFormatoAlterado(bool Alterado)
{
    TAlteracoes &a = Alteracoes();
    if (!Alterado)
        a.Formato = false;
    else if (!a.Suspensas)
        a.Formato = true;
}

bool FormatoAlterado() { return Alteracoes().Formato; }

void MarcaCuboAlterado(bool Alterado)
{
    TAlteracoes &a = Alteracoes();
    if (!Alterado) {
        a.Cubo = false;
    } else if (!a.Suspensas) {
        a.Cubo = true;
        a.Formato = true;
    }
}

bool CuboAlterado() { return Alteracoes().Cubo; }
