#pragma once
// The task editor in OmbrixBI's format library: the "Tarefas agendadas" node of the
// library shows it on the library's task page.
class TMolduraTarefas;
class TfrmTarefas;
class TServicosShell;

// Puts the task editor of the logged user on the library page's task frame, made the
// first time the node is chosen; answers the editor (null until then).
TfrmTarefas *EditorTarefasBiblioteca(TMolduraTarefas &Pagina);
// Wires the library page of a client main form.
void LigaEditorTarefasBiblioteca(TServicosShell &Form);
