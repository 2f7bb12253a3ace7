#pragma once
// Settings that the main form's creation and its login give to components owned by other
// forms: the button captions of the crash-report dialog, whether the archive packer shows
// its progress window, and the paper chosen in the print options. Those forms and the
// packers read them when they are built and used; the values live here so the main form
// can set them before (and without) any of those forms.
#include <QString>

struct TTextosRelatorioFalha {
    QString Continuar;
    QString Reiniciar;
    QString Fechar;
};

struct TComponentesPrincipais {
    TTextosRelatorioFalha RelatorioFalha;
    // The archive packer's progress window (a packer copies it into MostreProgresso).
    bool ProgressoCompactacao = true;
    // The paper of the print options (TfrmImpressao.Papel); empty until something sets it.
    QString PapelImpressao;
};

TComponentesPrincipais &ComponentesPrincipais();

// The main form's creation: the crash-report dialog's captions "Continuar", "Reiniciar"
// and "Fechar"; the server edition runs unattended and switches the packer's progress
// window off.
void AjustaComponentesFormCreate(bool Servidor);

// The paper that a confirmed login page leaves in the print options: "A4".
void DefinePapelImpressaoPadrao();
