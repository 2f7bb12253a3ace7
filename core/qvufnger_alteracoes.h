#pragma once
// The change marks of the open analysis, read by the format saving to ask whether to save
// and by the result filter to know its lists are stale (GUI thread).

struct TAlteracoes {
    // The open format, and the cube or its charts, have unsaved changes.
    bool Formato = false;
    bool Cubo = false;
    // The marks are held (a completion step of the wizard runs).
    bool Suspensas = false;
    // A new result since the result filter built its lists.
    bool Resultado = false;
};

// The marks of the analysis open in the program (one open analysis per process).
TAlteracoes &Alteracoes();

// False clears Formato; true sets it unless Suspensas.
void MarcaFormatoAlterado(bool Alterado);
bool FormatoAlterado();
// False clears Cubo only; true sets both unless Suspensas.
void MarcaCuboAlterado(bool Alterado);
bool CuboAlterado();
