#pragma once
// What the start-ups of the workstation editions share: the creations of forms and data
// modules registered by other parts of the workstation, the default-printer check and the
// error box of a start-up step.
#include <QString>
#include <functional>

class QWidget;
class TdmLogoAppForm;

// The default-printer check of the start-up: false, after the error box, when no default
// printer is set.
bool ExisteImpressoraOuAvisa();

// Creates a class that RegistraCriacao registered (nothing when none is).
void CriaRegistrado(const QString &Classe, QWidget *FormPrincipal);
bool CriacaoRegistrada(const QString &Classe);

// Forms and data modules that other parts of the workstation add: each registers how it
// is created (the owner is the application; the main form, when it exists, is passed).
// Classes of the order without a registered creation are skipped.
void RegistraCriacao(const QString &Classe, std::function<void(QWidget *FormPrincipal)> Cria);

// The data module that the start-up made before the main form (a child of the
// application, which the form hands on), or null.
TdmLogoAppForm *ModuloDoInicio();

// The error box of a start-up step (no window exists yet).
void CaixaErroInicio(const QString &Texto, const QString &Titulo);
