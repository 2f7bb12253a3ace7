#pragma once
// The error state of the current operation: errors and warnings, wherever they are shown
// (a box, the run tree, the log), are collected as its error text (RegistraErro).
// Messages to the user: MostraMensagem and IncluiMsgLog (core/qvfmensageiro.h); logic
// reports through the session context's sink (core/qvumensageiro.h).
#include "core/qvumensageiro.h"

#include <QString>

// Errors and warnings are added to ErrosAcumulados; information and questions clear the
// error state; Grupo only reads it. Returns ErroRegistrado.
bool RegistraErro(TTipoMensagem Tipo, const QString &Mensagem);

// The error state of the current operation.
extern bool ErroRegistrado;
extern QString ErrosAcumulados;
