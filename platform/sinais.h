#pragma once
// An orderly end on the system's request: SIGTERM (a service manager, `kill`), SIGINT
// (Ctrl+C) and SIGHUP (the terminal of a console run closed) reach the program's event
// loop as a call of Aviso, so the program ends as when
// it is closed: files and locks released, the run in progress told. A second signal while
// that end is still under way ends the process at once, as without this.
//
// The signal is read on a thread of its own, so it is heard also while the main thread
// waits (on the database, say): the immediate hooks (AcrescenteAvisoImediato) run there at
// once and can end that wait; Aviso runs on the event loop as soon as it is free.
//
// Some client libraries take these signals over when they are loaded or connect (the
// Firebird client shuts its connections down and lets the program run on): the program
// calls Reinstala after opening a connection, so the signals come back here.
#include <functional>

namespace ombrix {
// Sets up the handling (once; later calls replace Aviso). Call from the GUI thread, with
// an application object in place.
void InstalaEncerramentoPorSinal(std::function<void(int Sinal)> Aviso);
// Makes this program's handler the one of SIGTERM, SIGINT and SIGHUP again; nothing when the
// handling was never set up.
void ReinstalaEncerramentoPorSinal();
// Adds a hook that runs on the signal's own thread the moment a signal arrives (before
// Aviso, whatever the main thread is doing). It must not touch widgets or the main
// thread's objects. Hooks stay for the program's life.
void AcrescenteAvisoImediato(std::function<void(int Sinal)> Hook);
// True once an end signal has arrived (readable from any thread).
bool EncerramentoPorSinalPedido();
// The signal's name as a log shows it ("SIGTERM").
const char *NomeSinal(int Sinal);
} // namespace ombrix
