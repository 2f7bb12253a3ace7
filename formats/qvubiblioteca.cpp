/*
 * Reads the format library on disk: the sub-folders of a folder, the root with its default
 * sub-folders, and the saved formats of one folder with their image, short date and path. Every
 * listing goes through one helper that sorts names ignoring case and skips hidden and dot entries.
 * A file's last four characters pick its image, and that image decides whether it is listed at
 * all.
 */
#include "formats/qvubiblioteca.h"

#include "core/qvufnger_log.h"
#include "platform/fmt/formatfloat.h"
#include "platform/leitura.h"

#include <QDir>
#include <QFileInfo>

namespace {
QFileInfoList entradas(const QString &Pasta, QDir::Filters Filtro)
{
    // No QDir::Hidden: hidden entries stay out, as the system attribute has no twin here.
    return QDir(Pasta).entryInfoList(Filtro | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}
} // namespace

QStringList PastasPadraoBiblioteca()
{
    return {QStringLiteral("Administrativo"), QStringLiteral("Cadastro"), QStringLiteral("Financeiro"),
            QStringLiteral("Venda")};
}

QStringList SubPastasBiblioteca(const QString &Pasta)
{
    QStringList nomes;
    for (const QFileInfo &i : entradas(Pasta, QDir::Dirs))
        nomes << i.fileName();
    return nomes;
}

bool CriaPastasPadraoBiblioteca(const QString &Raiz)
{
    bool ok = QDir().mkpath(Raiz);
    for (const QString &p : PastasPadraoBiblioteca())
        ok = QDir(Raiz).mkpath(p) && ok;
    return ok;
}

int ImagemArquivoFormato(const QString &NomeArquivo)
{
    // Only the last four characters count, in any case: "vendas.qvf" gives ".QVF", while "a.QVDX"
    // gives "QVDX" and so -1.
    const QString ext = NomeArquivo.right(4).toUpper();
    if (ext == QLatin1String(".QVF"))
        return ImagemBiblioteca::FormatoQVF;
    if (ext == QLatin1String(".QVM"))
        return ImagemBiblioteca::FormatoQVM;
    if (ext == QLatin1String(".QVD"))
        return ImagemBiblioteca::PacoteQVD;
    return -1;
}

QList<TArquivoFormato> FormatosDaPasta(const QString &Pasta)
{
    GravaLog(QStringLiteral("LeDiretorio - Inicio"));
    QList<TArquivoFormato> lista;
    for (const QFileInfo &i : entradas(Pasta, QDir::Files)) {
        const int imagem = ImagemArquivoFormato(i.fileName());
        // Regular files alone: a link to a device, a pipe or a socket under a format's
        // name is no format to open.
        if (imagem < 0 || i.fileName().size() <= 4 || !ombrix::EhArquivoComum(i.absoluteFilePath()))
            continue;
        TArquivoFormato a;
        a.Nome = i.fileName().chopped(4);
        const QDateTime data = i.lastModified();
        if (data.isValid()) {
            a.Data = ombrix::fmt::FormatDateTime(QString::fromLatin1(ombrix::fmt::ShortDateFormat), data);
        } else {
            GravaLog(QStringLiteral("LeDiretorio - Data de modificacao ilegivel"));
            GravaLog(QStringLiteral("LeDiretorio - Arquivo: ") + i.absoluteFilePath());
            // An unreadable date still lists the file, with "Erro" and its path in the log.
            a.Data = QStringLiteral("Erro");
        }
        a.Caminho = i.absoluteFilePath();
        a.Imagem = imagem;
        lista << a;
    }
    GravaLog(QStringLiteral("LeDiretorio - Fim"));
    return lista;
}
