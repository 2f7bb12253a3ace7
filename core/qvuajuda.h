#pragma once
// The help program lies beside the workstation's executable and is not part of the suite;
// only its file name is fixed: "Help Ombrix BI" ("Help Ombrix BI.exe" on Windows).

#include <QString>

// Absolute path of the help program in the program's folder.
QString CaminhoAjuda();
// Starts the help program detached, without a shell and without waiting. A missing or
// failing program is not an error: false, and nothing is shown.
bool IniciaAjuda();
