#include "platform/saidatexto.h"

#include <QFileDevice>
#include <QTextStream>

namespace ombrix {
bool EnvieTexto(QTextStream &Saida, QString *Motivo)
{
    Saida.flush();
    // A file keeps the last bytes in a buffer of its own: a refusal shows when they go.
    QFileDevice *arquivo = qobject_cast<QFileDevice *>(Saida.device());
    if (arquivo && !arquivo->flush())
        Saida.setStatus(QTextStream::WriteFailed);
    if (Saida.status() != QTextStream::WriteFailed)
        return true;
    if (Motivo)
        *Motivo = arquivo ? arquivo->errorString() : QString();
    return false;
}
} // namespace ombrix
