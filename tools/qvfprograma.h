#pragma once
// The start shared by the export, import and user tools: the ini file read, the customer
// plug-in loaded (a warning when it lacks GetUsuario) and the session given the schema; at
// the end the login values written back when connected.
#include "core/qvusessao.h"
#include "tools/qvusenha.h"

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
