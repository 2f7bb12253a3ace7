/*
 * Reads whole files, or copies them, under a size bound, refusing anything that is not a regular
 * file without blocking on it. LeituraArquivo opens the path non-blocking in its constructor,
 * checks type and size on the open descriptor and records the first refusal in Dados::motivo,
 * which Valida, Erro and the read methods all consult. LeiaTudo reads the descriptor in 1 MiB
 * blocks, polling for a shutdown request between blocks and catching growth past the bound, while
 * Dispositivo wraps the same descriptor in a QFile. LeiaArquivo and CopieArquivo are one-shot
 * helpers over these, the latter writing through GravacaoArquivo.
 */
#include "platform/leitura.h"

#include "platform/gravacao.h"
#include "platform/sinais.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrix {

namespace {

// Between two questions whether the program was asked to end.
constexpr qint64 Bloco = 1024 * 1024;

QString textoGrandeDemais(qint64 Tamanho, qint64 Maximo)
{
    return QStringLiteral("tem %1 bytes; o máximo é %2").arg(Tamanho).arg(Maximo);
}

} // namespace

QString TextoLeituraInterrompida()
{
    return QStringLiteral("a leitura foi interrompida pelo encerramento do programa");
}

// fd is -1 until opened; the QFile shares that descriptor without owning it and is closed before
// it in the destructor.
struct LeituraArquivo::Dados {
    QString caminho;
    qint64 maximo = 0;
    qint64 tamanho = 0;
    int fd = -1;
    QString motivo;
    QFile arquivo;

    // Only the first reason is kept, so a later failure does not hide the cause that made the
    // reader invalid.
    void recuse(const QString &Motivo)
    {
        if (motivo.isEmpty())
            motivo = Motivo;
    }
};

LeituraArquivo::LeituraArquivo(const QString &Caminho, qint64 MaximoBytes) : d(std::make_unique<Dados>())
{
    d->caminho = Caminho;
    d->maximo = MaximoBytes;
    const QByteArray nome = QFile::encodeName(Caminho);
    // An empty path is refused as ENOENT without a system call.
    if (Caminho.isEmpty()) {
        d->recuse(TextoErroSistema(ENOENT));
        return;
    }
    // Never waits: a pipe opens at once without a writer, a device without its line.
    d->fd = ::open(nome.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (d->fd < 0) {
        const int numero = errno;
        // A socket cannot be opened at all: it is told as what it is.
        struct stat s {};
        // stat looks up the path again to tell a socket or other special node from a plain
        // failure; otherwise the errno of open is reported.
        if (::stat(nome.constData(), &s) == 0 && !S_ISREG(s.st_mode))
            d->recuse(QStringLiteral("não é um arquivo comum (%1)").arg(TextoTipoNo(s.st_mode)));
        else
            d->recuse(TextoErroSistema(numero));
        return;
    }
    struct stat s {};
    if (::fstat(d->fd, &s) != 0) {
        d->recuse(TextoErroSistema(errno));
        return;
    }
    // Checked on the open descriptor, so the node tested is the one that will be read.
    if (!S_ISREG(s.st_mode)) {
        d->recuse(QStringLiteral("não é um arquivo comum (%1)").arg(TextoTipoNo(s.st_mode)));
        return;
    }
    // Size is checked only here; a file that grows afterwards is caught while reading.
    if (s.st_size > MaximoBytes) {
        d->recuse(textoGrandeDemais(s.st_size, MaximoBytes));
        return;
    }
    d->tamanho = s.st_size;
    // A regular file: its reads are the usual ones from here on.
    ::fcntl(d->fd, F_SETFL, ::fcntl(d->fd, F_GETFL) & ~O_NONBLOCK);
}

LeituraArquivo::~LeituraArquivo()
{
    if (d->arquivo.isOpen())
        d->arquivo.close();
    if (d->fd >= 0)
        ::close(d->fd);
}

bool LeituraArquivo::Valida() const { return d->motivo.isEmpty(); }

QString LeituraArquivo::Motivo() const { return d->motivo; }

QString LeituraArquivo::Erro() const
{
    if (d->motivo.isEmpty())
        return {};
    return QStringLiteral("O arquivo \"%1\" não pode ser lido: %2.").arg(QDir::toNativeSeparators(d->caminho), d->motivo);
}

QString LeituraArquivo::Caminho() const { return d->caminho; }
qint64 LeituraArquivo::Tamanho() const { return d->tamanho; }
// An invalid reader hands out -1 rather than a descriptor that is open but refused, such as one
// too large.
int LeituraArquivo::Descritor() const { return Valida() ? d->fd : -1; }

// The QFile opens on the first call over the same descriptor; an open failure becomes the refusal,
// so callers check Valida after calling.
QFile &LeituraArquivo::Dispositivo()
{
    if (Valida() && !d->arquivo.isOpen()
        && !d->arquivo.open(d->fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        d->recuse(d->arquivo.errorString());
    return d->arquivo;
}

std::optional<QByteArray> LeituraArquivo::LeiaTudo()
{
    if (!Valida())
        return std::nullopt;
    QByteArray bytes;
    // A block past the bound is enough to see that a file grew past it.
    const qint64 teto = d->maximo < std::numeric_limits<qint64>::max() ? d->maximo + 1 : d->maximo;
    try {
        // The size found, and a block more: a file that grew is seen to have grown.
        bytes.resize(d->tamanho + 1);
        qint64 lidos = 0;
        ::lseek(d->fd, 0, SEEK_SET);
        for (;;) {
            // Heard between blocks: a file read in one block (settings, a key, a small
            // analysis) is read whole also while the program ends in order, which may need it.
            if (lidos >= Bloco && EncerramentoPorSinalPedido()) {
                d->recuse(TextoLeituraInterrompida());
                return std::nullopt;
            }
            // A full buffer with more than maximo bytes means the file is too big; otherwise it
            // grows by a block up to teto. With maximo 10, a file of 10 bytes at open that grew to
            // 12 gets a buffer of 11, reads 11, and 11 > 10 is refused.
            if (lidos == bytes.size()) {
                if (lidos > d->maximo) {
                    d->recuse(QStringLiteral("passou de %1 bytes enquanto era lido").arg(d->maximo));
                    return std::nullopt;
                }
                bytes.resize(std::min(lidos + Bloco, teto));
            }
            const ssize_t n = ::read(d->fd, bytes.data() + lidos, size_t(std::min(Bloco, bytes.size() - lidos)));
            // An interrupted read is retried without counting anything.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                d->recuse(TextoErroSistema(errno));
                return std::nullopt;
            }
            if (n == 0)
                break;
            lidos += n;
        }
        if (lidos > d->maximo) {
            d->recuse(QStringLiteral("passou de %1 bytes enquanto era lido").arg(d->maximo));
            return std::nullopt;
        }
        // Shrinks to the bytes actually read, so a file that shrank since opening gives its
        // current contents.
        bytes.resize(lidos);
    } catch (const std::bad_alloc &) {
        d->recuse(QStringLiteral("memória insuficiente para %1 bytes").arg(d->tamanho));
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> LeiaArquivo(const QString &Caminho, qint64 MaximoBytes, QString *Erro)
{
    LeituraArquivo l(Caminho, MaximoBytes);
    std::optional<QByteArray> r = l.LeiaTudo();
    // Erro is set only on failure, with the message that names the path.
    if (!r && Erro)
        *Erro = l.Erro();
    return r;
}

// Streams the QFile view of the source in 1 MiB blocks into a GravacaoArquivo, counting bytes
// against the bound; an early return skips Conclua, and only its success makes the call return
// true.
bool CopieArquivo(const QString &Origem, const QString &Destino, qint64 MaximoBytes, QString *Erro)
{
    const auto falhe = [Erro](const QString &Motivo) {
        if (Erro)
            *Erro = Motivo;
        return false;
    };
    LeituraArquivo l(Origem, MaximoBytes);
    // Dispositivo is called before Valida, so a failure to open the QFile counts as a refusal too.
    QFile &fonte = l.Dispositivo();
    if (!l.Valida())
        return falhe(l.Erro());
    GravacaoArquivo g(Destino);
    QByteArray bloco(Bloco, Qt::Uninitialized);
    qint64 lidos = 0;
    // The loop also ends when the writer stops being valid, leaving the outcome to Conclua.
    while (g.Valida()) {
        if (lidos >= Bloco && EncerramentoPorSinalPedido())
            return falhe(QStringLiteral("A cópia de \"%1\" foi interrompida pelo encerramento do programa.")
                             .arg(QDir::toNativeSeparators(Origem)));
        const qint64 n = fonte.read(bloco.data(), bloco.size());
        if (n < 0)
            return falhe(QStringLiteral("O arquivo \"%1\" não pode ser lido: %2.")
                             .arg(QDir::toNativeSeparators(Origem), fonte.errorString()));
        if (n == 0)
            break;
        if ((lidos += n) > MaximoBytes)
            return falhe(QStringLiteral("O arquivo \"%1\" não pode ser lido: passou de %2 bytes enquanto era lido.")
                             .arg(QDir::toNativeSeparators(Origem))
                             .arg(MaximoBytes));
        g.Grave(QByteArrayView(bloco.constData(), n));
    }
    if (!g.Conclua())
        return falhe(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(QDir::toNativeSeparators(Destino), g.Erro()));
    return true;
}

// stat follows symbolic links; a path stat cannot reach gives false.
bool EhArquivoComum(const QString &Caminho)
{
    struct stat s {};
    return ::stat(QFile::encodeName(Caminho).constData(), &s) == 0 && S_ISREG(s.st_mode);
}

} // namespace ombrix
