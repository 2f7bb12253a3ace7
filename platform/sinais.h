#pragma once
// An orderly end on the system's request: SIGTERM (a service manager, `kill`) and SIGINT
// (Ctrl+C) reach the program's event loop as a call of Aviso, so the program ends as when
// it is closed: files and locks released, the run in progress told. A second signal while
// that end is still under way ends the process at once, as without this.
//
// Some client libraries take these signals over when they are loaded or connect (the
// Firebird client shuts its connections down and lets the program run on): the program
// calls Reinstala after opening a connection, so the signals come back here.
#include <functional>

namespace ombrix {
// Sets up the handling (once; later calls replace Aviso). Call from the GUI thread, with
// an application object in place.
void InstalaEncerramentoPorSinal(std::function<void(int Sinal)> Aviso);
// Makes this program's handler the one of SIGTERM and SIGINT again; nothing when the
// handling was never set up.
void ReinstalaEncerramentoPorSinal();
// The signal's name as a log shows it ("SIGTERM").
const char *NomeSinal(int Sinal);
} // namespace ombrix
