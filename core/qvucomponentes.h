#pragma once
// Settings that the main form's creation and its login give to components owned by other
// forms: the button captions of the crash-report dialog, whether the archive packer shows
// its progress window, and the paper chosen in the print options. The main form holds
// them (TfrmLogoAppForm::Componentes), so it can set them before (and without) any of
// those forms; those forms and the packers read them there when they are built and used.
#include <QString>

// The crash dialog's buttons; a dialog shown before any main form has these same captions.
struct TTextosRelatorioFalha {
    QString Continuar = QStringLiteral("Continuar");
    QString Reiniciar = QStringLiteral("Reiniciar");
    QString Fechar = QStringLiteral("Fechar");
};

struct TComponentesPrincipais {
    TTextosRelatorioFalha RelatorioFalha;
    // The archive packer's progress window (a packer copies it into MostreProgresso).
    bool ProgressoCompactacao = true;
    // The paper of the print options (TfrmImpressao.Papel); empty until something sets it.
    QString PapelImpressao;
};

// The main form's creation: the crash-report dialog's captions "Continuar", "Reiniciar"
// and "Fechar"; the server edition runs unattended and switches the packer's progress
// window off.
void AjustaComponentesFormCreate(TComponentesPrincipais &Componentes, bool Servidor);

// The paper that a confirmed login page leaves in the print options: "A4".
void DefinePapelImpressaoPadrao(TComponentesPrincipais &Componentes);
