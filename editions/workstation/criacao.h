#pragma once
// What the start-ups of the workstation editions share: the creations of forms that other
// parts of the workstation add to the extensions, the default-printer check and the error
// box of a start-up step.
#include <QString>

class QWidget;
struct TExtensoesForm;

// The default-printer check of the start-up: false, after the error box, when no default
// printer is set. SemJanela (a run with nobody at a screen): no box, the reason goes to
// the log and to standard error.
bool ExisteImpressoraOuAvisa(bool SemJanela = false);

// Creates a class of the extensions' Criacoes (nothing when it has none): the owner is the
// application; the main form, when it exists, is passed.
void CriaRegistrado(const TExtensoesForm &Extensoes, const QString &Classe, QWidget *FormPrincipal);
bool CriacaoRegistrada(const TExtensoesForm &Extensoes, const QString &Classe);

// The error box of a start-up step (no window exists yet).
void CaixaErroInicio(const QString &Texto, const QString &Titulo);
