#pragma once
// Every message to the user passes through MostraMensagem. Kinds:
//   0 error, 1 warning, 2 information, 3 yes/no, 4 yes/no/cancel, 5 ok/cancel,
//  -1 group heading (run tree only).
// The box goes through the machine seam (platform/machine.h), so logic shows messages
// without widgets. The run-tree form of a message (the server edition's no-dialog mode,
// IncluiMsgLog) lives with the widgets in core/qvfmensagem.h. Errors and warnings are
// collected as the error text of the current operation (RegistraErro).
#include <QString>

bool MostraMensagem(const QString &Mensagem, const QString &Titulo, int Tipo);

// The text a message shows: longer ones are cut to 496 characters and "...".
QString TextoDaMensagem(const QString &Mensagem);

bool RegistraErro(int Tipo, const QString &Mensagem);

// The error state of the current operation.
extern bool ErroRegistrado;
extern QString ErrosAcumulados;
