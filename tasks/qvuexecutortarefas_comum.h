#pragma once
// What the files of the task runner (tasks/qvuexecutortarefas.h) share: the images of the
// run tree and the key of a task.
#include "tasks/qvuacoestarefa.h"

#include <QString>

namespace ombrix::tarefas {
inline constexpr int ImagemTarefa = 28;
inline constexpr int ImagemFalha = 22;

inline QString chave(const TDadosAgenda &T) { return T.CodFil + QLatin1Char('|') + T.Sequen.toString(); }
} // namespace ombrix::tarefas
