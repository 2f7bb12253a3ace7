/*
 * Temporary-file helpers and small path and text utilities. CriaArquivoTemporario creates an empty
 * file with a random name in the private temporary folder and records its base name in Extraidos.
 * ApagaArquivosExtraidos later removes, for each recorded base, the files in its folder named with
 * that base plus '.' or '_', then clears the list. The random source can be replaced through
 * defineSorteioParaTeste.
 */
#include "core/qvufnger_arquivos.h"

#include "core/qvufnger_log.h"
#include "platform/gravacao.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

std::function<quint32()> g_sorteio;

quint32 sorteia()
{
    // A test source is reduced by the same modulus, so both paths give 0 to 9999998.
    if (g_sorteio)
        return g_sorteio() % 9999999u;
    return QRandomGenerator::global()->bounded(9999999u);
}

} // namespace

void ombrix::geral::defineSorteioParaTeste(std::function<quint32()> Sorteio)
{
    g_sorteio = std::move(Sorteio);
}

QString DiretorioTemporario()
{
    const QString dir = ombrix::paths::privateTempDir();
    if (!dir.isEmpty())
        return dir;
    // The private temporary folder cannot be used: a private folder under the cache.
    const QString alt = ombrix::paths::cacheDir() + QStringLiteral("tmp");
    if (ombrix::paths::ensurePrivateDir(alt))
        return alt + QLatin1Char('/');
    return {};
}

QString PastaTemporaria() { return ombrix::paths::privateTempDir(); }

QString CriaArquivoTemporario(const QString &Extensao, QStringList &Extraidos)
{
    // The extension is appended to a bare name: it must not lead out of the folder.
    if (Extensao.contains(QLatin1Char('/')) || Extensao.contains(QLatin1Char('\\'))
        || Extensao.contains(QChar(0)))
        return {};
    const QString dir = DiretorioTemporario();
    if (dir.isEmpty())
        return {};
    // A taken name just leads to another draw; after 501 failures the result is empty. Example:
    // dir + "t" + "1234" + ".csv" creates the file and records dir + "t1234".
    for (int tentativa = 0; tentativa < 501; ++tentativa) {
        const QString base = dir + QLatin1Char('t')
                             + QString::number(sorteia());
        const QString caminho = base + Extensao;
        QFile f(caminho);
        // NewOnly: O_CREAT | O_EXCL, so an existing name or a planted link is never used.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.close();
            // The base, without the extension, is recorded so that the cleanup also removes
            // related files such as base_1 or base.log.
            Extraidos.append(base);
            return caminho;
        }
    }
    return {};
}

int ApagaArquivosExtraidos(QStringList &Extraidos)
{
    int apagados = 0;
    const QString temp = DiretorioTemporario();
    // Canonical paths resolve links and "..", so the check below compares real folders; an empty
    // temporary folder makes every entry skipped.
    const QString tempCanon = temp.isEmpty() ? QString() : QFileInfo(temp).canonicalFilePath();
    for (const QString &base : std::as_const(Extraidos)) {
        const QFileInfo fi(base);
        const QString nome = fi.fileName();
        const QString pasta = QFileInfo(fi.absolutePath()).canonicalFilePath();
        const bool dentro = !tempCanon.isEmpty() && !pasta.isEmpty()
                            && (pasta == tempCanon || pasta.startsWith(tempCanon + QLatin1Char('/')));
        if (nome.isEmpty() || !dentro) {
            GravaLog(QStringLiteral("ApagaArquivosExtraidos - ignorado fora da pasta temporaria: ") + base);
            continue;
        }
        const QDir d(pasta);
        const QStringList arquivos = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &arq : arquivos) {
            // The separator after the base keeps "t12" from matching "t123.csv" while it still
            // matches "t12.csv" and "t12_a".
            if (arq.startsWith(nome + QLatin1Char('.')) || arq.startsWith(nome + QLatin1Char('_'))) {
                if (QFile::remove(d.filePath(arq)))
                    ++apagados;
            }
        }
    }
    Extraidos.clear();
    return apagados;
}

QString IncluiBarra(const QString &Caminho)
{
    if (Caminho.endsWith(QLatin1Char('/')) || Caminho.endsWith(QLatin1Char('\\')))
        return Caminho;
    return Caminho + QLatin1Char('/');
}

QString NomeSemExtensao(const QString &Caminho)
{
    // Both searches give -1 when there is no separator, so mid(0) keeps the whole text;
    // "a/b.tar.gz" gives "b.tar".
    const qsizetype barra = std::max(Caminho.lastIndexOf(QLatin1Char('/')),
                                     Caminho.lastIndexOf(QLatin1Char('\\')));
    QString nome = Caminho.mid(barra + 1);
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    if (ponto >= 0)
        nome.truncate(ponto);
    return nome;
}

QString NomeArquivoIni() { return ombrix::paths::programIniPath(); }

bool CriaPastas(const QString &Caminho)
{
    QString p = Caminho;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes are turned into slashes first; an empty or relative path is refused instead of
    // being created under the current folder.
    if (p.isEmpty() || !QDir::isAbsolutePath(p))
        return false;
    return QDir().mkpath(p);
}

bool GravaTextoEmArquivo(const QString &Texto, const QString &Caminho)
{
    // Lines as a string list reads them: a break is CR, LF or CR LF; a final break does
    // not start another line.
    QString saida;
    // The extra sixteenth is room for the added CR of each line.
    saida.reserve(Texto.size() + Texto.size() / 16);
    qsizetype i = 0;
    const qsizetype n = Texto.size();
    while (i < n) {
        qsizetype j = i;
        while (j < n && Texto.at(j) != QLatin1Char('\r') && Texto.at(j) != QLatin1Char('\n'))
            ++j;
        saida += QStringView(Texto).mid(i, j - i);
        saida += QLatin1String("\r\n");
        // A CR followed by LF counts as one break: "a\r\nb\n" becomes "a\r\nb\r\n", while "a\r\rb"
        // gives the lines "a", "" and "b".
        if (j < n && Texto.at(j) == QLatin1Char('\r'))
            ++j;
        if (j < n && Texto.at(j) == QLatin1Char('\n'))
            ++j;
        i = j;
    }
    // The text is written as UTF-8 bytes.
    return ombrix::GraveArquivo(Caminho, saida.toUtf8());
}
