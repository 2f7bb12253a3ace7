#pragma once
// The program block of the viewer edition Selvane: default-printer check, the data module
// and the main form (whose creation asks for the package when the command line names
// none), the forms the result pages use, the start-up that opens the package, and the
// window. No single instance, no per-user key, no configuration check, no login.
#include <memory>

class TAnalisesAbertas;
class TfrmLogoAppForm;
struct TExtensoesForm;

// The start-up steps before the message loop: the main form when the program goes on,
// else null with the exit code in *CodigoSaida (0: the dialog was cancelled or refused
// its file; 1: no default printer, or the package could not be opened).
// Extensoes: the main form's (the workstation's pages; the data module's maker).
std::unique_ptr<TfrmLogoAppForm> IniciaVisualizador(TExtensoesForm Extensoes, int *CodigoSaida);

// Makes the main form open packages through the workstation's package reader (unless the
// extensions carry another opener).
void AcrescenteAbridorPacote(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises);
