#pragma once
// The end of a program's text output: what a text stream holds is sent down to the
// system, so that a refusal (a full disk, an output closed early) is known while the
// program can still say so and end with a failure, instead of being lost at its exit.
#include <QByteArrayView>
#include <QString>

class QFileDevice;
class QTextStream;

namespace ombrix {
// Flushes the stream and the file under it; false, with the system's reason in *Motivo,
// when the output refused a byte (now or before: the stream keeps the failure).
bool EnvieTexto(QTextStream &Saida, QString *Motivo = nullptr);
// Writes every byte to a file opened without a buffer of its own (QIODevice::Unbuffered),
// so that a refusal (a full disk, a file-size limit) shows at the write that met it: a
// short write is followed by another for the rest, which then tells the system's reason.
// False with that reason in *Motivo (kept when it already holds one).
bool GraveTudo(QFileDevice &Arquivo, QByteArrayView Bytes, QString *Motivo);
} // namespace ombrix
