#pragma once
// The viewer edition's main form shows one package, opened by the reader that the
// workstation registers here (core does not read packages).
#include <QString>
#include <functional>

class TfrmLogoAppForm;

// Opens the package at Caminho in run mode with Titulo as the result's caption and shows
// its result grid. False, with the reason in *Erro, when the package is refused.
using TAbridorPacote =
    std::function<bool(TfrmLogoAppForm &Form, const QString &Caminho, const QString &Titulo, QString *Erro)>;
TAbridorPacote &AbridorPacote();

// The steps that other parts of the workstation added to the main form's creation.
void ExecutaExtensoesFormCreate(TfrmLogoAppForm &Form);
