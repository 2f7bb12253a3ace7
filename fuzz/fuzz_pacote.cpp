// Fuzz target of the viewer package reader: any bytes given as a package are read or
// refused without a crash, without anything left in the temporary folder or beside the
// package, and a package that is read holds what its definition promises.
#include "formats/qvupacote.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {
QStringList tudo(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir *raiz = new QTemporaryDir;
    static QTemporaryDir *tmp = [] {
        auto *t = new QTemporaryDir;
        qputenv("TMPDIR", t->path().toUtf8());
        return t;
    }();
    const QString arquivo = raiz->filePath(QStringLiteral("entrada.QVD"));
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly))
            abort();
        f.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    ombrix::pacote::TConteudoPacote c;
    QString erro;
    if (ombrix::pacote::LeiaPacote(arquivo, c, &erro)) {
        if (!c.Grade || !c.OxCol || !c.OxSql || !c.OxLis || !c.OxDom || !erro.isEmpty())
            abort();
        for (const QStringList &l : c.Propriedades)
            if (l.size() != ombrix::pacote::ColunasPropConsulta().size())
                abort();
        for (int f = 0; f < c.Grade->fieldCount(); ++f)
            for (int r = 0; r < c.Grade->rowCount(); ++r)
                (void)c.Grade->text(r, f);
    } else if (erro.isEmpty()) {
        abort();
    }
    // The reader's private temporary folder may stay, empty; nothing else may.
    const QString privada = ombrix::paths::privateTempDir();
    QStringList resto = tudo(tmp->path());
    resto.removeAll(QDir(privada).dirName());
    if (!resto.isEmpty() || (!privada.isEmpty() && !tudo(privada).isEmpty()) ||
        tudo(raiz->path()) != QStringList{QStringLiteral("entrada.QVD")})
        abort();
    return 0;
}
