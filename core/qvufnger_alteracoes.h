#pragma once
// The change flags of the open format and of the cube, read by the format saving to ask
// whether to save (GUI thread).

// The open format, and the cube or its charts, have unsaved changes.
extern bool FormatoAlteradoFlag;
extern bool CuboAlteradoFlag;

// False clears FormatoAlteradoFlag; true sets it unless puFlags.SuspendeAlteracoes.
void MarcaFormatoAlterado(bool Alterado);
bool FormatoAlterado();
// False clears CuboAlteradoFlag only; true sets both flags unless
// puFlags.SuspendeAlteracoes.
void MarcaCuboAlterado(bool Alterado);
bool CuboAlterado();
