#pragma once
// The error state of the current operation: errors and warnings, wherever they are shown
// (a box, the run tree, the log), are collected as its error text (RegistraErro).
// Messages to the user: MostraMensagem and IncluiMsgLog (core/qvfmensageiro.h); logic
// reports through the session context's sink (core/qvumensageiro.h).
#include "core/qvumensageiro.h"

#include <QString>

// The error state of the current operation is ombrix::errosRegistrados()
// (platform/errosregistrados.h): errors and warnings are added to it; information and
// questions clear it; Grupo only reads it. Returns whether an error is registered.
bool RegistraErro(TTipoMensagem Tipo, const QString &Mensagem);
