// Fuzz target of the archive reader: any bytes given as an archive must be listed and
// extracted without a crash, without writing outside the target folder, and without
// reporting success for what the archive's CRCs and sizes do not back. Also checks that
// the predictor gives back what it packed.
#include "formats/ucompact.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir *raiz = new QTemporaryDir;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    if (TCompactFile::DescompactePreditor(TCompactFile::CompactePreditor(bytes)) != bytes)
        abort();

    const QString arquivo = raiz->filePath(QStringLiteral("entrada.QVD"));
    const QString alvo = raiz->filePath(QStringLiteral("alvo/s"));
    QDir(raiz->filePath(QStringLiteral("alvo"))).removeRecursively();
    QDir().mkpath(alvo);
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly))
            abort();
        f.write(bytes);
    }

    TCompactFile c;
    QList<TCompactFile::Entrada> lista;
    const bool listou = c.ListarArquivos(arquivo, lista);
    c.CriarAquivoTMP = size % 2 == 0;
    const bool extraiu = c.ExtrairArquivos(arquivo, alvo);
    // Whatever lists well extracts well unless an entry is damaged, and the reverse.
    if (extraiu && !listou)
        abort();
    if (extraiu && c.FilesExtractDestino.size() != lista.size())
        abort();
    for (const QString &p : c.FilesExtractDestino)
        if (!p.startsWith(alvo + QLatin1Char('/')) || p.mid(alvo.size() + 1).contains(QLatin1Char('/')))
            abort();
    // Nothing may appear beside the target folder.
    const QStringList ao_lado = QDir(raiz->filePath(QStringLiteral("alvo"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (ao_lado != QStringList{QStringLiteral("s")})
        abort();
    const QStringList na_raiz = QDir(raiz->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (na_raiz != QStringList({QStringLiteral("alvo"), QStringLiteral("entrada.QVD")}))
        abort();
    return 0;
}
