#pragma once
// The start shared by the export, import and user tools: the ini file read, the customer
// plug-in loaded (a warning when it lacks GetUsuario) and the session given the schema; at
// the end the login values written back when connected.
#include "core/qvusessao.h"
#include "tools/qvusenha.h"

#include <functional>

class TfrmSenha;

struct TInicioFerramenta {
    TInicioFerramenta(const QString &NomeIni, bool LeSchema);
    QString Ini;
    TConfigFerramenta Config;
    TPluginCliente Plugin;
    TSessaoFerramenta Sessao;
    // Writes the login dialog's source, user and server back when the session is connected.
    void GravaLogin(const TfrmSenha &Senha);
};

// Ends the tool on the system's request (SIGTERM, Ctrl+C) as closing its window does, but
// without asking: the boxes and dialogs open are dismissed from the topmost down, and then
// Fecha (when given) closes the main window. Call once the application object exists, and
// Reinstala after each login (a database client may take the signals over). It first removes
// the work folders that killed runs left (ombrix::paths::removeAbandonedWorkFolders).
void InstalaEncerramentoFerramenta(std::function<void()> Fecha = {});
void ReinstalaEncerramentoFerramenta();
