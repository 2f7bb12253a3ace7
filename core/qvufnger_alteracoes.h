#pragma once
// The change marks of the open analysis, read by the format saving to ask whether to save
// and by the result filter to know its lists are stale (GUI thread). The open analysis
// holds them (editions/workstation/analiseaberta.h) and hands their address to the pages
// and dialogs that mark; the main form reaches them through TServicosShell::Alteracoes.
// Starting the analysis over clears them.

struct TAlteracoes {
    // The open format, and the cube or its charts, have unsaved changes.
    bool Formato = false;
    bool Cubo = false;
    // The marks are held (a completion step of the wizard runs).
    bool Suspensas = false;
    // A new result since the result filter built its lists.
    bool Resultado = false;

    // False clears Formato; true sets it unless Suspensas.
    void MarcaFormatoAlterado(bool Alterado);
    bool FormatoAlterado() const { return Formato; }
    // False clears Cubo only; true sets both unless Suspensas.
    void MarcaCuboAlterado(bool Alterado);
    bool CuboAlterado() const { return Cubo; }
};
