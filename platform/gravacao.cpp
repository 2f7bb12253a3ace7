#include "platform/gravacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrix {

namespace {

QByteArray nomeSistema(const QString &Caminho) { return QFile::encodeName(Caminho); }

// The temporary file: QFile without a buffer of its own, whose writes are whole or failed.
// A write the system takes in part is followed by another for the rest: that one meets
// the refusal and tells why (QFile alone answers the part written and no error).
class ArquivoTemporario final : public QFile
{
public:
    using QFile::QFile;
    QString Motivo;

protected:
    qint64 writeData(const char *Dados, qint64 Tamanho) override
    {
        qint64 feito = 0;
        while (feito < Tamanho) {
            const qint64 n = QFile::writeData(Dados + feito, Tamanho - feito);
            if (n <= 0) {
                if (Motivo.isEmpty())
                    Motivo = n < 0 && !errorString().isEmpty() ? errorString()
                                                               : QStringLiteral("nenhum byte foi gravado");
                return -1;
            }
            feito += n;
        }
        return feito;
    }
};

// The file a target names: itself, or what its symbolic link points to.
QString caminhoFinal(const QString &Alvo)
{
    const QFileInfo i(Alvo);
    if (!i.isSymLink())
        return i.absoluteFilePath();
    const QString canonico = i.canonicalFilePath();
    return canonico.isEmpty() ? i.symLinkTarget() : canonico;
}

// The name of a writer's temporary file: ".ombrix-" and twelve hexadecimal digits, ".tmp".
bool nomeDeTemporario(const char *Nome)
{
    constexpr char Prefixo[] = ".ombrix-", Sufixo[] = ".tmp";
    constexpr size_t p = sizeof Prefixo - 1, s = sizeof Sufixo - 1, Digitos = 12;
    if (std::strlen(Nome) != p + Digitos + s || std::strncmp(Nome, Prefixo, p) != 0
        || std::strcmp(Nome + p + Digitos, Sufixo) != 0)
        return false;
    for (size_t i = p; i < p + Digitos; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(Nome[i])) || std::isupper(static_cast<unsigned char>(Nome[i])))
            return false;
    return true;
}

void sincronizePasta(const QString &Pasta)
{
    // The rename is on the disk once the folder is: a file system that cannot sync a
    // folder has still renamed the file, so its answer is not a failure.
    const int fd = ::open(nomeSistema(Pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString TextoErroSistema(int Numero) { return QString::fromLocal8Bit(std::strerror(Numero)); }

QString TextoTipoNo(unsigned int Modo)
{
    if (S_ISDIR(Modo))
        return QStringLiteral("é uma pasta");
    if (S_ISCHR(Modo) || S_ISBLK(Modo))
        return QStringLiteral("é um dispositivo");
    if (S_ISFIFO(Modo))
        return QStringLiteral("é um pipe");
    if (S_ISSOCK(Modo))
        return QStringLiteral("é um socket");
    return QStringLiteral("não é um arquivo");
}

QString MotivoAlvoRecusado(const QString &Alvo)
{
    struct stat s {};
    if (::stat(nomeSistema(Alvo).constData(), &s) != 0 || S_ISREG(s.st_mode))
        return {};
    return QStringLiteral("\"%1\" não é um arquivo comum (%2): nada foi gravado nele.")
        .arg(QDir::toNativeSeparators(Alvo), TextoTipoNo(s.st_mode));
}

int RemovaTemporariosAbandonados(const QString &Pasta, int IdadeMinimaSegundos)
{
    DIR *pasta = ::opendir(nomeSistema(Pasta).constData());
    if (!pasta)
        return 0;
    const int dfd = ::dirfd(pasta);
    const time_t limite = ::time(nullptr) - IdadeMinimaSegundos;
    int removidos = 0;
    while (const dirent *e = ::readdir(pasta)) {
        if (!nomeDeTemporario(e->d_name))
            continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat aberto {}, agora {};
        // Its writer holds it locked while it lives (a young one may not hold it yet): one
        // that nobody holds was left by a writer that ended before its rename. The name is
        // removed only while it still names the file locked here.
        if (::fstat(fd, &aberto) == 0 && S_ISREG(aberto.st_mode) && aberto.st_mtime <= limite
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dfd, e->d_name, &agora, AT_SYMLINK_NOFOLLOW) == 0
            && agora.st_ino == aberto.st_ino && agora.st_dev == aberto.st_dev && ::unlinkat(dfd, e->d_name, 0) == 0)
            ++removidos;
        ::close(fd);
    }
    ::closedir(pasta);
    return removidos;
}

struct GravacaoArquivo::Dados {
    QString alvo;        // the file replaced
    QString temporario;  // beside it
    int fd = -1;
    // A second descriptor of the temporary file that holds its lock until the rename is
    // done (the first one is closed before it, to see that closing succeeded).
    int trava = -1;
    ArquivoTemporario arquivo;
    QString erro;
    bool concluida = false;

    bool falhe(const QString &Motivo)
    {
        if (erro.isEmpty())
            erro = Motivo.isEmpty() ? QStringLiteral("erro sem descrição") : Motivo;
        return false;
    }
    void descarte()
    {
        if (arquivo.isOpen())
            arquivo.close();
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
        if (!temporario.isEmpty())
            ::unlink(nomeSistema(std::exchange(temporario, QString())).constData());
        solteTrava();
    }
    void solteTrava()
    {
        if (trava >= 0)
            ::close(std::exchange(trava, -1));
    }
};

GravacaoArquivo::GravacaoArquivo(const QString &Alvo, AcessoArquivo Acesso) : d(std::make_unique<Dados>())
{
    d->alvo = caminhoFinal(Alvo);
    if (const QString recusa = MotivoAlvoRecusado(d->alvo); !recusa.isEmpty()) {
        d->falhe(recusa);
        return;
    }
    const QFileInfo fi(d->alvo);
    const QString pasta = fi.absolutePath();
    // What writers killed before their rename left in this folder goes now.
    RemovaTemporariosAbandonados(pasta);
    struct stat anterior {};
    const bool existe = ::stat(nomeSistema(d->alvo).constData(), &anterior) == 0;
    // A name of our own beside the target (same folder, so the rename never crosses file
    // systems), created anew: nothing of anyone else's is opened.
    const mode_t modo = Acesso == AcessoArquivo::Privado ? 0600 : 0666;
    int erroCriacao = 0;
    for (int tentativa = 0; tentativa < 100 && d->fd < 0; ++tentativa) {
        const QString nome = pasta + QStringLiteral("/.ombrix-%1.tmp")
                                         .arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 12, 16,
                                              QLatin1Char('0'));
        d->fd = ::open(nomeSistema(nome).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo);
        if (d->fd >= 0)
            d->temporario = nome;
        else if ((erroCriacao = errno) != EEXIST)
            break;
    }
    // Held from the start: a sweep tells this file from what a killed writer left.
    if (d->fd >= 0 && ::flock(d->fd, LOCK_EX | LOCK_NB) == 0)
        d->trava = ::dup(d->fd);
    if (d->fd < 0) {
        d->falhe(TextoErroSistema(erroCriacao));
        return;
    }
    // A replaced file keeps what it had: its permissions (the owner's alone for a secret)
    // and, when the super-user writes another user's file, its owner.
    if (Acesso == AcessoArquivo::Privado)
        ::fchmod(d->fd, 0600);
    else if (existe)
        ::fchmod(d->fd, anterior.st_mode & 07777);
    if (existe && ::geteuid() == 0 && ::fchown(d->fd, anterior.st_uid, anterior.st_gid) != 0) {
        // Not given back: the file is then the super-user's, as a new one would be.
    }
    if (!d->arquivo.open(d->fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        d->falhe(d->arquivo.errorString());
        d->descarte();
    }
}

GravacaoArquivo::~GravacaoArquivo()
{
    if (!d->concluida)
        d->descarte();
}

bool GravacaoArquivo::Valida() const { return d->erro.isEmpty(); }
QString GravacaoArquivo::Erro() const { return d->erro; }
QString GravacaoArquivo::Alvo() const { return d->alvo; }

void GravacaoArquivo::Falha(const QString &Motivo)
{
    // A write the system refused is the reason, before what its writer made of it.
    d->falhe(d->arquivo.Motivo.isEmpty() ? Motivo : d->arquivo.Motivo);
}

QIODevice &GravacaoArquivo::Dispositivo() { return d->arquivo; }

bool GravacaoArquivo::Grave(QByteArrayView Bytes)
{
    if (!Valida() || !d->arquivo.isOpen())
        return false;
    if (d->arquivo.write(Bytes.data(), Bytes.size()) != Bytes.size())
        return d->falhe(d->arquivo.Motivo.isEmpty() ? d->arquivo.errorString() : d->arquivo.Motivo);
    return true;
}

bool GravacaoArquivo::Conclua()
{
    auto falhe = [this](const QString &Motivo) {
        d->falhe(Motivo);
        d->descarte();
        return false;
    };
    if (!Valida() || d->fd < 0)
        return falhe(d->erro);
    // A writer may have ignored a failed write: the device keeps the failure.
    if (!d->arquivo.Motivo.isEmpty())
        return falhe(d->arquivo.Motivo);
    if (!d->arquivo.flush() || d->arquivo.error() != QFileDevice::NoError)
        return falhe(d->arquivo.errorString());
    d->arquivo.close();
    if (::fsync(d->fd) != 0)
        return falhe(TextoErroSistema(errno));
    if (::close(std::exchange(d->fd, -1)) != 0)
        return falhe(TextoErroSistema(errno));
    // What stands at the target now (it may have changed while the file was written).
    if (const QString recusa = MotivoAlvoRecusado(d->alvo); !recusa.isEmpty())
        return falhe(recusa);
    if (::rename(nomeSistema(d->temporario).constData(), nomeSistema(d->alvo).constData()) != 0)
        return falhe(TextoErroSistema(errno));
    d->temporario.clear();
    d->concluida = true;
    d->solteTrava();
    sincronizePasta(QFileInfo(d->alvo).absolutePath());
    return true;
}

bool GraveArquivo(const QString &Alvo, QByteArrayView Bytes, QString *Erro, AcessoArquivo Acesso)
{
    return GraveArquivo(
        Alvo, [Bytes](QIODevice &d) { return d.write(Bytes.data(), Bytes.size()) == Bytes.size(); }, Erro, Acesso);
}

bool GraveArquivo(const QString &Alvo, const std::function<bool(QIODevice &)> &Escreve, QString *Erro,
                  AcessoArquivo Acesso)
{
    GravacaoArquivo g(Alvo, Acesso);
    if (g.Valida() && !Escreve(g.Dispositivo()))
        g.Falha(QStringLiteral("a gravação não foi concluída"));
    if (g.Conclua())
        return true;
    if (Erro)
        *Erro = g.Erro();
    return false;
}

bool SincronizeArquivo(const QString &Caminho, QString *Erro)
{
    const int fd = ::open(nomeSistema(Caminho).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    const int numero = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok && Erro)
        *Erro = TextoErroSistema(numero);
    return ok;
}

} // namespace ombrix
