#include "core/qvucomponentes.h"

TComponentesPrincipais &ComponentesPrincipais()
{
    static TComponentesPrincipais c;
    return c;
}

void AjustaComponentesFormCreate(bool Servidor)
{
    TComponentesPrincipais &c = ComponentesPrincipais();
    c.RelatorioFalha = {QStringLiteral("Continuar"), QStringLiteral("Reiniciar"), QStringLiteral("Fechar")};
    c.ProgressoCompactacao = !Servidor;
}

void DefinePapelImpressaoPadrao() { ComponentesPrincipais().PapelImpressao = QStringLiteral("A4"); }
