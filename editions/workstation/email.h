#pragma once
// E-mail in the workstation: the e-mail form behind the save menus' e-mail items, and the
// remembered SMTP password forgotten at each login.
struct TExtensoesForm;
void AcrescenteEmail(TExtensoesForm &Extensoes);
