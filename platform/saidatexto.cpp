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

bool GraveTudo(QFileDevice &Arquivo, QByteArrayView Bytes, QString *Motivo)
{
    while (!Bytes.isEmpty()) {
        const qint64 n = Arquivo.write(Bytes.data(), Bytes.size());
        if (n <= 0) {
            if (Motivo && Motivo->isEmpty())
                *Motivo = n < 0 ? Arquivo.errorString() : QStringLiteral("nenhum byte foi gravado");
            return false;
        }
        Bytes = Bytes.sliced(n);
    }
    return true;
}
} // namespace ombrix
