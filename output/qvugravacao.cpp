#include "output/qvugravacao.h"

#include "platform/gravacao.h"
#include "platform/paths.h"
#include "platform/sinais.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file that marks a folder aside as an output's own.
constexpr char MarcaPastaAparte[] = ".ombrix-saida";

// What stops a file name before anything is written: empty names, names with control
// characters or a separator, names longer than the file system takes.
QString motivoNomeInvalido(const QString &Nome)
{
    if (Nome.isEmpty() || Nome == QLatin1String(".") || Nome == QLatin1String(".."))
        return QStringLiteral("Nome de arquivo inválido: \"%1\"").arg(Nome);
    for (QChar c : Nome)
        if (c.unicode() < 32 || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("Nome de arquivo inválido: \"%1\"").arg(Nome);
    if (QFile::encodeName(Nome).size() > 255)
        return QStringLiteral("Nome de arquivo longo demais: \"%1\"").arg(Nome);
    return {};
}

// Why a target folder cannot take files: it does not exist, or a file stands where it or
// one of the folders above it should be.
QString motivoPastaAusente(const QString &Pasta)
{
    for (QString c = QDir::cleanPath(Pasta); !c.isEmpty();) {
        const QFileInfo i(c);
        if (i.exists() && !i.isDir())
            return QStringLiteral("O caminho não é uma pasta, e sim um arquivo: ") + QDir::toNativeSeparators(c);
        if (i.exists())
            break;
        const QString acima = QFileInfo(c).path();
        if (acima == c)
            break;
        c = acima;
    }
    return QStringLiteral("A pasta não existe: ") + QDir::toNativeSeparators(Pasta);
}

} // namespace

QString MensagemFalhaArquivo(const QString &Motivo)
{
    return QStringLiteral("Não foi possível gerar o arquivo:\r\n") + Motivo;
}

TArquivosDestino::TArquivosDestino(const QString &Alvo)
{
    const QFileInfo fi(Alvo);
    if (const QString m = motivoNomeInvalido(fi.fileName()); !m.isEmpty()) {
        m_erro = m;
        return;
    }
    m_pasta = fi.absolutePath();
    if (!QFileInfo(m_pasta).isDir()) {
        m_erro = motivoPastaAusente(m_pasta);
        return;
    }
    // What outputs killed in this folder left goes first.
    RemoveSobrasDestino(m_pasta);
    m_dir = std::make_unique<QTemporaryDir>(m_pasta + QStringLiteral("/.ombrix-XXXXXX"));
    if (!m_dir->isValid()) {
        const QString motivo = m_dir->errorString();
        m_dir.reset();
        m_erro = QStringLiteral("Sem permissão de escrita na pasta ") + QDir::toNativeSeparators(m_pasta) +
                 (motivo.isEmpty() ? QString() : QStringLiteral(" (") + motivo + QStringLiteral(")"));
        return;
    }
    // Held while this output lives: what a killed program left is told from it by the lock.
    // The mark inside tells the suite's folder from a user's of a like name.
    m_trava = ombrix::paths::holdFolder(m_dir->path(), true);
    QFile marca(m_dir->filePath(MarcaPastaAparte));
    if (!marca.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        m_erro = QStringLiteral("Sem permissão de escrita na pasta ") + QDir::toNativeSeparators(m_pasta) +
                 QStringLiteral(" (") + marca.errorString() + QStringLiteral(")");
}

TArquivosDestino::~TArquivosDestino()
{
    if (m_trava >= 0)
        ::close(m_trava);
}

int RemoveSobrasDestino(const QString &Pasta)
{
    // Only folders of an output (the name QTemporaryDir gives, the mark inside); one just
    // made may not be held yet.
    return ombrix::paths::removeUnheldFolders(Pasta, {QStringLiteral(".ombrix-??????")}, 5, QLatin1String(MarcaPastaAparte));
}

void TArquivosDestino::Falha(const QString &Mensagem)
{
    if (m_erro.isEmpty())
        m_erro = Mensagem;
}

QString TextoGravacaoInterrompida()
{
    return QStringLiteral("A gravação do arquivo foi interrompida pelo encerramento do programa.");
}

bool TArquivosDestino::Interrompido()
{
    if (!ombrix::EncerramentoPorSinalPedido())
        return false;
    Falha(TextoGravacaoInterrompida());
    return true;
}

QString TArquivosDestino::Caminho(const QString &Final)
{
    if (!Valido())
        return {};
    const QFileInfo fi(Final);
    if (const QString m = motivoNomeInvalido(fi.fileName()); !m.isEmpty()) {
        Falha(m);
        return {};
    }
    const QString final = QDir(m_pasta).filePath(fi.fileName());
    // A device or a pipe under the name would be replaced by the file: refused at once.
    if (const QString recusa = ombrix::MotivoAlvoRecusado(final); !recusa.isEmpty()) {
        Falha(recusa);
        return {};
    }
    const QString aside = m_dir->filePath(fi.fileName());
    m_finais << final;
    m_asides << aside;
    return aside;
}

bool TArquivosDestino::Grave(const QString &Aside, const QByteArray &Bytes)
{
    return GraveDispositivo(Aside, [&Bytes](QIODevice &d) { return d.write(Bytes) == Bytes.size(); });
}

bool TArquivosDestino::GraveDispositivo(const QString &Aside, const std::function<bool(QIODevice &)> &Escreve)
{
    if (!Valido() || Aside.isEmpty())
        return false;
    // Each file through the suite's one writer (every write checked, synced): here the
    // target is its place in the folder aside.
    QString motivo;
    const bool ok = ombrix::GraveArquivo(
        Aside,
        [&](QIODevice &d) {
            // A writer that stopped for the program's end says so, not a failed write.
            const bool escreveu = Escreve(d);
            if (!escreveu)
                Interrompido();
            return escreveu;
        },
        &motivo);
    if (!ok)
        Falha(motivo);
    return ok;
}

bool TArquivosDestino::Conclua()
{
    if (!Valido())
        return false;
    // Files written aside by other means (the table store writes by name) go down to the
    // disk too before any of them replaces its target.
    for (const QString &aside : std::as_const(m_asides)) {
        if (QString motivo; !ombrix::SincronizeArquivo(aside, &motivo)) {
            Falha(motivo + QStringLiteral(": ") + QDir::toNativeSeparators(aside));
            return false;
        }
    }
    // Each earlier file is kept in the folder aside (a second link to it, or the file
    // itself where the file system takes no links) until every new file is in place: a
    // failure puts every earlier file back, and a new file that replaced none goes.
    QStringList anteriores;  // per file, where its earlier file is kept; empty: none
    const auto desfaca = [&](int Ate) {
        for (int k = Ate; k >= 0; --k) {
            const QByteArray final = QFile::encodeName(m_finais.at(k));
            if (!anteriores.value(k).isEmpty())
                ::rename(QFile::encodeName(anteriores.at(k)).constData(), final.constData());
            else if (k < Ate)
                ::unlink(final.constData());
        }
    };
    for (int i = 0; i < m_finais.size(); ++i) {
        const QByteArray de = QFile::encodeName(m_asides.at(i)), para = QFile::encodeName(m_finais.at(i));
        // What stands at the target now (it may have changed while the output was written).
        QString recusa = ombrix::MotivoAlvoRecusado(m_finais.at(i));
        QString guarda;
        struct stat existente {};
        if (recusa.isEmpty() && ::lstat(para.constData(), &existente) == 0) {
            guarda = m_dir->filePath(QStringLiteral(".anterior-%1").arg(i));
            const QByteArray g = QFile::encodeName(guarda);
            if (::linkat(AT_FDCWD, para.constData(), AT_FDCWD, g.constData(), 0) != 0
                && ::rename(para.constData(), g.constData()) != 0)
                recusa = ombrix::TextoErroSistema(errno) + QStringLiteral(": ") + QDir::toNativeSeparators(m_finais.at(i));
        }
        anteriores << (recusa.isEmpty() ? guarda : QString());
        if (recusa.isEmpty() && ::rename(de.constData(), para.constData()) != 0)
            recusa = ombrix::TextoErroSistema(errno) + QStringLiteral(": ") + QDir::toNativeSeparators(m_finais.at(i));
        if (!recusa.isEmpty()) {
            Falha(recusa);
            desfaca(i);
            return false;
        }
    }
    return true;
}
