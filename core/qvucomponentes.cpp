/*
 * Fills the main form's shared component settings: the crash dialog's fixed captions, the packer's
 * progress window turned off for the server edition, and the print options' A4 paper.
 */
#include "core/qvucomponentes.h"

void AjustaComponentesFormCreate(TComponentesPrincipais &Componentes, bool Servidor)
{
    Componentes.RelatorioFalha = {QStringLiteral("Continuar"), QStringLiteral("Reiniciar"), QStringLiteral("Fechar")};
    Componentes.ProgressoCompactacao = !Servidor;
}

void DefinePapelImpressaoPadrao(TComponentesPrincipais &Componentes) { Componentes.PapelImpressao = QStringLiteral("A4"); }
