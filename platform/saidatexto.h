#pragma once
// The end of a program's text output: what a text stream holds is sent down to the
// system, so that a refusal (a full disk, an output closed early) is known while the
// program can still say so and end with a failure, instead of being lost at its exit.
#include <QString>

class QTextStream;

namespace ombrix {
// Flushes the stream and the file under it; false, with the system's reason in *Motivo,
// when the output refused a byte (now or before: the stream keeps the failure).
bool EnvieTexto(QTextStream &Saida, QString *Motivo = nullptr);
} // namespace ombrix
