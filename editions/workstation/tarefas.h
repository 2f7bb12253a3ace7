#pragma once
// The task runner of the server edition in the main form: its timer pass, the run tree,
// the gauge, and the actions that the workstation can carry out so far.
void RegistraExecutorTarefas();
