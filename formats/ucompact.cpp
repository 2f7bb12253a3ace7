/*
 * Reads and writes a one-file archive: a magic head with a skippable extra area, then one header
 * per member, each followed by the member's bytes, stored as is or packed by a byte predictor.
 * Packing streams each source through a whole-or-nothing writer and rewrites each header in place
 * once its packed size and CRC-32 are known. Listing and extraction walk the headers, checked
 * against the archive size taken at open. Extraction vets each stored name and writes each member
 * to a fresh file beside its target, renamed in only when size and CRC match. The first failure
 * message is kept in m_erro.
 */
#include "formats/ucompact.h"

#include "platform/gravacao.h"
#include "platform/leitura.h"
#include "platform/sinais.h"
#include "platform/xml/cp1252.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

ProgressoCompactacao::~ProgressoCompactacao() = default;

namespace {

// Compared with the first four bytes of an archive by EhArquivoCompactado and abraArquivo.
constexpr char Magica[4] = {'Q', 'V', 'D', char(0xFF)};
// Every member header must start with these four bytes, or leiaCabecalho rejects the archive as
// invalid.
constexpr char Assinatura[4] = {char(0xFF), char(0xAA), char(0x46), char(0x4C)};
// Unit of source reads and of flushing pending packed output, and the size of the reads made while
// extracting.
constexpr int TamanhoBloco = 32768;
// Traced: 4 signature bytes, two zero words and two single bytes reach offset 10, five 32-bit
// fields reach 30, and the name length ends at 32.
constexpr int TamanhoCabecalhoFixo = 32; // signature .. name length
constexpr int NomeMaximo = 256;          // 255 characters + terminator
// These limits match what monteCabecalho writes: ten characters plus a terminator, and three plus
// a terminator.
constexpr int ContadoMaximo = 11;
constexpr int VersaoMaxima = 4;
// Largest source whose packed form still fits the 32-bit size fields (the predictor
// adds one flag byte per eight bytes).
constexpr qint64 TamanhoMaximoFonte = (qint64(0xFFFFFFFFu) / 9) * 8;

// Context of the predictor method; the same rules on both sides.
struct Preditor {
    // Predicted next byte for each context of the last two bytes. Encoder and decoder update it
    // the same way, so their predictions stay in step.
    std::array<uchar, 32768> tabela;
    uchar antigo = 0;
    uchar anterior = 0;

    Preditor() { reinicie(); }
    void reinicie()
    {
        // Both sides start from the same fill and an empty history; any difference here would make
        // every decoded byte after the first miss wrong.
        tabela.fill(0x20);
        antigo = anterior = 0;
    }
    // The index never exceeds 32767: antigo<<7 is at most 0x7F80 and the XOR only touches the low
    // eight bits. Example: antigo 1, anterior 2 gives 128^2 = 130.
    int indice() const { return (int(antigo) << 7) ^ int(anterior); }
    void passe(uchar c)
    {
        antigo = anterior;
        anterior = c;
    }
};

// Output comes in groups: a flag byte whose bit k is set when byte k of eight matched the
// prediction, then the missed bytes in order. If bytes 0 and 3 hit, the flag is 0x09 and six
// literals follow. Eight input bytes give one to nine output bytes.
class Codificador {
public:
    void codifique(const uchar *p, qsizetype n, QByteArray &saida)
    {
        for (qsizetype i = 0; i < n; ++i) {
            const uchar c = p[i];
            uchar &previsto = m_ctx.tabela[size_t(m_ctx.indice())];
            if (previsto == c) {
                m_flag |= uchar(1u << m_k);
            } else {
                // A miss stores the byte as the new prediction for that context; the decoder does
                // the same with each literal it reads.
                previsto = c;
                m_literais[m_nLiterais++] = c;
            }
            m_ctx.passe(c);
            if (++m_k == 8)
                despeje(saida);
        }
    }
    // The last group may be short; its unused flag bits stay zero. The decoder reads a zero bit as
    // a literal still to come, so it stops there without producing extra bytes.
    void termine(QByteArray &saida)
    {
        if (m_k > 0)
            despeje(saida);
    }

private:
    void despeje(QByteArray &saida)
    {
        saida.append(char(m_flag));
        saida.append(reinterpret_cast<const char *>(m_literais), m_nLiterais);
        m_flag = 0;
        m_k = 0;
        m_nLiterais = 0;
    }
    Preditor m_ctx;
    uchar m_flag = 0;
    int m_k = 0;
    uchar m_literais[8] = {};
    int m_nLiterais = 0;
};

// Keeps the current flag and bit position between calls, so a group may be split across input
// blocks at any byte.
class Decodificador {
public:
    void decodifique(const uchar *p, qsizetype n, QByteArray &saida)
    {
        const qsizetype inicio = saida.size();
        // The extra eight cover bytes still owed by a flag carried over from the previous call,
        // which are produced before any new input is read.
        saida.resize(inicio + 8 * n + 8); // at most eight bytes per packed byte
        uchar *o = reinterpret_cast<uchar *>(saida.data()) + inicio;
        uchar *const base = o;
        qsizetype i = 0;
        for (;;) {
            // A new flag byte is read only when the previous one has been used up; at the end of
            // the input the loop ends cleanly.
            if (!m_temFlag) {
                if (i >= n)
                    break;
                m_flag = p[i++];
                m_temFlag = true;
                m_k = 0;
            }
            bool falta = false;
            while (m_k < 8) {
                uchar c;
                uchar &previsto = m_ctx.tabela[size_t(m_ctx.indice())];
                // A set bit produces the predicted byte without reading any input.
                if (m_flag & (1u << m_k)) {
                    c = previsto;
                } else {
                    if (i >= n) {
                        falta = true; // the literal comes with the next block, or never
                        break;
                    }
                    c = p[i++];
                    previsto = c;
                }
                *o++ = c;
                m_ctx.passe(c);
                ++m_k;
            }
            // An unfinished group keeps m_temFlag and m_k, so the next call goes on with the same
            // flag.
            if (falta)
                break;
            m_temFlag = false;
        }
        // The buffer is shrunk to the bytes actually produced, dropping the unused part of the
        // worst-case reserve.
        saida.resize(inicio + (o - base));
    }

private:
    Preditor m_ctx;
    bool m_temFlag = false;
    uchar m_flag = 0;
    int m_k = 0;
};

void poeU16(QByteArray &b, quint16 v)
{
    char t[2];
    qToLittleEndian(v, t);
    b.append(t, 2);
}

void poeU32(QByteArray &b, quint32 v)
{
    char t[4];
    qToLittleEndian(v, t);
    b.append(t, 4);
}

// leiaCabecalho reads this layout. Its length depends only on the name, so the header rewritten
// after the data covers exactly the same bytes. The name length counts the terminator: a five-byte
// name is written as 6.
QByteArray monteCabecalho(const TCompactFile::Entrada &e, const QByteArray &nome)
{
    QByteArray h;
    h.append(Assinatura, 4);
    poeU16(h, 0);
    poeU16(h, 0);
    h.append(char(0x77));
    h.append(char(e.metodo));
    poeU32(h, e.tamanhoCompactado);
    poeU32(h, e.tamanho);
    poeU32(h, e.dataDos);
    poeU32(h, e.quantidadeArquivos);
    poeU32(h, e.crc);
    poeU16(h, quint16(nome.size() + 1));
    h.append(nome).append('\0');
    // Each counted field is a length byte then that many bytes, terminator included; the reader
    // honours the length and cuts the text at the first zero byte.
    h.append(char(11)).append("1234567890", 10).append('\0');
    h.append(char(4)).append(TCompactFile::Versao, 3).append('\0');
    // A zero extra length ends the chain of extra blocks that leiaCabecalho skips.
    poeU16(h, 0);
    return h;
}

bool leiaExato(QFile &f, char *destino, qint64 n)
{
    // A zero-length read succeeds without touching the file, so empty counted fields need no
    // special case.
    return n == 0 || f.read(destino, n) == n;
}

// The file part of a stored name: after the last "\" or "/".
QString partePropria(const QString &nome)
{
    // With no separator both searches give -1 and the whole name is kept; "a\b/c.txt" gives
    // "c.txt".
    const qsizetype p = std::max(nome.lastIndexOf(QLatin1Char('\\')), nome.lastIndexOf(QLatin1Char('/')));
    return nome.mid(p + 1);
}

// Base name and extension (with its dot) of a file part.
void separeExtensao(const QString &arquivo, QString &base, QString &extensao)
{
    // Only the last dot splits: "x.tar.gz" gives base "x.tar" and ".gz", and a name without a dot
    // gets an empty extension.
    const qsizetype ponto = arquivo.lastIndexOf(QLatin1Char('.'));
    if (ponto < 0) {
        base = arquivo;
        extensao.clear();
    } else {
        base = arquivo.left(ponto);
        extensao = arquivo.mid(ponto);
    }
}

QString visivel(const QString &texto)
{
    return TCompactFile::NomeVisivel(texto);
}

QString textoNomeInvalido(const QString &nome)
{
    return QStringLiteral("Nome de arquivo inválido no pacote: \"%1\".").arg(visivel(nome));
}

// Why a stored name may not be extracted, or empty when it may.
QString problemaNome(const QString &nome)
{
    // Any rejection gives the same message; the stored name is shown with control characters
    // escaped.
    const QString invalido = textoNomeInvalido(nome);
    if (nome.isEmpty())
        return invalido;
    if (nome.startsWith(QLatin1Char('/')) || nome.startsWith(QLatin1Char('\\')))
        return invalido;
    // A drive prefix such as "C:" makes the name absolute on some systems, so it is refused.
    if (nome.size() >= 2 && nome[1] == QLatin1Char(':') && nome[0].isLetter())
        return invalido;
    for (const QChar c : nome)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return invalido;
    // Any ".." component is refused, in the middle too: "a/../b" is rejected even though it would
    // stay inside the folder.
    const auto partes = QStringView(nome).split(QRegularExpression(QStringLiteral("[\\\\/]")));
    for (const auto &p : partes)
        if (p == QLatin1String(".."))
            return invalido;
    const QString arquivo = partePropria(nome);
    // A name ending in a separator, such as "pasta/", leaves an empty file part and is refused.
    if (arquivo.isEmpty() || arquivo == QLatin1String(".") || arquivo == QLatin1String(".."))
        return invalido;
    return QString();
}

// The extension is appended to a generated name in the target folder. Keeping it to a dot followed
// by ASCII letters, digits or "_" means it can hold no separator or control character: ".DAT"
// passes, ".d-t" does not.
bool extensaoSegura(const QString &ext)
{
    if (ext.isEmpty())
        return true;
    // The 16-character limit includes the dot.
    if (ext.size() > 16 || ext[0] != QLatin1Char('.'))
        return false;
    for (qsizetype i = 1; i < ext.size(); ++i) {
        const QChar c = ext[i];
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

QString textoTruncado()
{
    return QStringLiteral("Pacote danificado: o arquivo termina antes do fim dos dados.");
}

QString textoTamanhoImpossivel(const QString &nome)
{
    return QStringLiteral("Pacote danificado: tamanhos impossíveis na entrada \"%1\".").arg(visivel(nome));
}

QString textoMetodoDesconhecido(int metodo, const QString &nome)
{
    return QStringLiteral("Pacote danificado: método de compactação desconhecido (%1) na entrada \"%2\".")
        .arg(metodo)
        .arg(visivel(nome));
}

// The same file on disk (device and inode), whatever the names or links leading to it.
bool mesmoArquivo(const struct stat &a, const QString &caminho)
{
    // lstat does not follow links, so a link at the destination compares its own identity, not its
    // target's; a missing file counts as different.
    struct stat b;
    if (::lstat(QFile::encodeName(caminho).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes one entry to a fresh file beside its target and moves it into place only when
// it is complete. The file is created exclusively (never an existing file, link or
// symbolic link), so nothing is ever written through a name that already exists; the
// rename replaces the target's directory entry, not the file it pointed to.
class SaidaProvisoria {
public:
    // Permissoes: the mode of the new file (none given: the umask's default).
    explicit SaidaProvisoria(const QString &destino, std::optional<QFileDevice::Permissions> Permissoes = std::nullopt)
        : m_destino(destino)
    {
        // The temporary file lives in the target's own folder, so the final rename stays on one
        // file system.
        const QFileInfo fi(destino);
        const QString pasta = fi.path() + QLatin1Char('/');
        auto *gerador = QRandomGenerator::global();
        for (int tentativa = 0; tentativa < 100; ++tentativa) {
            // Each try draws a 64-bit random number written in base 36, so a clash with another
            // name is unlikely; NewOnly refuses any name that exists.
            m_arquivo.setFileName(pasta + QStringLiteral(".~ombrix-") + QString::number(gerador->generate64(), 36)
                                  + QStringLiteral(".part"));
            const QIODevice::OpenMode modo = QIODevice::WriteOnly | QIODevice::NewOnly;
            if (Permissoes ? m_arquivo.open(modo, *Permissoes) : m_arquivo.open(modo)) {
                m_criado = true;
                return;
            }
            if (!QFileInfo::exists(m_arquivo.fileName()))
                break; // not a name already taken: another name will not do better
        }
    }
    // Every path that leaves without confirme() removes the partial file here, so no half-written
    // member stays behind.
    ~SaidaProvisoria() { descarte(); }
    SaidaProvisoria(const SaidaProvisoria &) = delete;
    SaidaProvisoria &operator=(const SaidaProvisoria &) = delete;

    bool aberta() const { return m_criado; }
    QFile &arquivo() { return m_arquivo; }

    // Closes the file and renames it over the target; false (erroConfirmacao) when that failed.
    bool confirme()
    {
        // The flush result is checked as well as error(), so a write that failed late still counts
        // as a failure.
        const bool gravado = m_arquivo.flush();
        m_arquivo.close();
        if (!gravado || m_arquivo.error() != QFileDevice::NoError)
            return false;
        // std::rename replaces an existing target entry in one step; the errno text is kept
        // because QFile knows nothing of this call.
        if (std::rename(QFile::encodeName(m_arquivo.fileName()).constData(),
                        QFile::encodeName(m_destino).constData())
            != 0) {
            m_erroRenomear = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_confirmado = true;
        return true;
    }
    QString erroConfirmacao() const { return m_erroRenomear.isEmpty() ? m_arquivo.errorString() : m_erroRenomear; }

    // Drops the partial file (nothing happens after confirme()).
    void descarte()
    {
        // After a confirm the file is the target itself, so it must not be removed; an object that
        // never created a file has nothing to drop.
        if (m_confirmado || !m_criado)
            return;
        m_arquivo.close();
        QFile::remove(m_arquivo.fileName());
        m_criado = false;
    }

private:
    QString m_destino;
    QFile m_arquivo;
    QString m_erroRenomear;
    bool m_confirmado = false;
    bool m_criado = false;
};

} // namespace

bool EhArquivoCompactado(const QByteArray &Inicio)
{
    // Input shorter than four bytes can never match.
    return Inicio.startsWith(QByteArray(Magica, 4));
}

namespace {
// The base names a folder holds: each name up to its first dot, in lower case ("t12.DAT"
// and "T12" both hold "t12"), as a "t12.*" pattern would find them.
QSet<QString> basesOcupadas(const QString &pasta)
{
    QSet<QString> r;
    // An empty folder means the current directory.
    const QDir dir(pasta.isEmpty() ? QStringLiteral(".") : pasta);
    // Hidden entries are included; a name starting with a dot yields an empty base.
    const QStringList nomes = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    r.reserve(nomes.size());
    for (const QString &n : nomes)
        r.insert(n.section(QLatin1Char('.'), 0, 0).toLower());
    return r;
}

// Draws "t<number>" names that no file of the folder uses with any extension (Ocupadas:
// the folder's base names, kept up to date) and creates the first free one.
QString gereNomeLivre(const QString &pasta, const QString &Extensao, QSet<QString> &Ocupadas)
{
    // Up to 501 draws of numbers 0 to 9999998. A base seen in the folder or drawn before is
    // skipped, so with Ocupadas kept up to date a run never reuses a base.
    auto *gerador = QRandomGenerator::global();
    for (int tentativa = 0; tentativa < 501; ++tentativa) {
        const QString base = QStringLiteral("t") + QString::number(gerador->bounded(9999999));
        if (Ocupadas.contains(base))
            continue;
        const QString caminho = pasta + base + Extensao;
        QFile f(caminho);
        // Another program may have taken the name since the folder was read.
        Ocupadas.insert(base);
        // The name is reserved by creating an empty owner-only file that stays in place; the
        // caller writes the real content over it.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            f.close();
            return caminho;
        }
    }
    // An empty string means every draw was taken or could not be created.
    return QString();
}
} // namespace

TCompactFile::TCompactFile() = default;
TCompactFile::~TCompactFile() = default;

QString TCompactFile::TextoNaoEncontrado() { return QStringLiteral("Arquivo não encontrado"); }
QString TCompactFile::TextoInvalido() { return QStringLiteral("Não é um arquivo válido!"); }
QString TCompactFile::TextoCrc() { return QStringLiteral("Crc ERROR!!!"); }

// Characters below 0x20, DEL and the C1 controls (0x80-0x9F) appear as "\x1B", so no
// control or escape sequence reaches a terminal or a window.
QString TCompactFile::NomeVisivel(const QString &texto)
{
    // Printable characters from 0xA0 up pass unchanged; 0x9B becomes "\x9B".
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            r += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

QString TCompactFile::TextoVersao(const QString &versao)
{
    // Only the archive's version text is escaped; the program's own version constant is inserted
    // as is.
    return QStringLiteral("Este formato foi salvo com uma versão: ") + visivel(versao)
        + QStringLiteral(", diferente da atual: ") + QLatin1String(Versao);
}

QByteArray TCompactFile::CompactePreditor(const QByteArray &dados)
{
    // Packs a whole buffer as one stream; empty input gives empty output, and DescompactePreditor
    // reverses it.
    Codificador c;
    QByteArray saida;
    c.codifique(reinterpret_cast<const uchar *>(dados.constData()), dados.size(), saida);
    c.termine(saida);
    return saida;
}

QByteArray TCompactFile::DescompactePreditor(const QByteArray &compactado)
{
    // A short final group ends at its first zero flag bit, so the output has exactly the packed
    // length's original bytes.
    Decodificador d;
    QByteArray saida;
    d.decodifique(reinterpret_cast<const uchar *>(compactado.constData()), compactado.size(), saida);
    return saida;
}

// Uses the DOS layout: the date in the high 16 bits (year-1980 from bit 9, month from bit 5, day)
// and the time in the low 16 bits. Example time 10:30:46 packs as (10<<11)|(30<<5)|23.
quint32 TCompactFile::DataDos(const QDateTime &quando)
{
    const QDateTime local = quando.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    if (!d.isValid() || d.year() < 1980)
        return (1u << 21) | (1u << 16); // 01/01/1980 00:00
    // The year field has seven bits, so 2107 is the last year it holds; later times clamp to its
    // largest value.
    if (d.year() > 2107)
        return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    const quint32 data = (quint32(d.year() - 1980) << 9) | (quint32(d.month()) << 5) | quint32(d.day());
    // Seconds are stored halved, so odd seconds round down: 47 and 46 both store 23.
    const quint32 hora = (quint32(t.hour()) << 11) | (quint32(t.minute()) << 5) | quint32(t.second() / 2);
    return (data << 16) | hora;
}

void TCompactFile::AbrirJanelaProgresso()
{
    // The window opens once per run and only when progress is wanted and a progress object is set.
    if (!MostreProgresso || !m_progresso || m_progressoAberto)
        return;
    // A step base of 1 or less opens the window with 0.
    m_progresso->Abrir(m_passoBase > 1 ? m_passoBase : 0);
    m_progressoAberto = true;
}

void TCompactFile::inicieExecucao()
{
    AbrirJanelaProgresso();
    if (OnInicio)
        OnInicio(this);
}

void TCompactFile::termineExecucao()
{
    // OnFim runs before the window closes, so the callback still sees the progress window open.
    if (OnFim)
        OnFim(this);
    if (m_progressoAberto) {
        m_progresso->Fechar();
        m_progressoAberto = false;
    }
}

void TCompactFile::avance()
{
    if (m_progressoAberto)
        m_progresso->Avance();
}

bool TCompactFile::falhe(const QString &mensagem)
{
    // The first message wins; later failures of the same run do not overwrite the cause. The false
    // return lets callers write "return falhe(...)".
    if (m_erro.isEmpty())
        m_erro = mensagem;
    return false;
}

// "C:\dados\t1.dat" with the pair "T1=CONSULTA" in FilesNovoNome gives "CONSULTA.dat"; with no
// matching pair it gives "dados\t1.dat".
QString TCompactFile::NomeArmazenado(const QString &caminho) const
{
    const QString arquivo = partePropria(caminho);
    QString base, extensao;
    separeExtensao(arquivo, base, extensao);
    QString nome = caminho;
    for (const QString &par : FilesNovoNome) {
        const qsizetype igual = par.indexOf(QLatin1Char('='));
        // Bases compare case-insensitively and the first matching pair wins; entries without "="
        // are ignored.
        if (igual >= 0 && par.left(igual).compare(base, Qt::CaseInsensitive) == 0) {
            nome = par.mid(igual + 1) + extensao;
            break;
        }
    }
    // Everything up to the colon and the character after it is dropped, which removes a drive
    // prefix and its separator.
    const qsizetype doisPontos = nome.indexOf(QLatin1Char(':'));
    if (doisPontos >= 0)
        nome = nome.mid(doisPontos + 2);
    // A path of this system starts at "/": keep the stored name relative.
    while (nome.startsWith(QLatin1Char('/')) || nome.startsWith(QLatin1Char('\\')))
        nome.remove(0, 1);
    return nome;
}

QString TCompactFile::TextoInterrompido()
{
    return QStringLiteral("A operação foi interrompida pelo encerramento do programa.");
}

QString TCompactFile::DestinoRecusado(const QString &Arquivo, const QStringList &Protegidos)
{
    // The platform's own refusal of a target is reported first.
    if (const QString recusa = ombrix::MotivoAlvoRecusado(Arquivo); !recusa.isEmpty())
        return recusa;
    struct stat destino;
    // A target that does not exist yet cannot be one of the protected files.
    if (::stat(QFile::encodeName(Arquivo).constData(), &destino) != 0)
        return {};
    for (const QString &p : Protegidos) {
        struct stat outro;
        // Device and inode are compared, so a link or another path to a protected file is still
        // caught.
        if (::stat(QFile::encodeName(p).constData(), &outro) == 0 && outro.st_dev == destino.st_dev
            && outro.st_ino == destino.st_ino)
            return QStringLiteral("\"%1\" é o próprio arquivo \"%2\": o pacote não pode ser gravado sobre ele.")
                .arg(Arquivo, p);
    }
    return {};
}

bool TCompactFile::CompactarArquivos(const QString &Arquivo)
{
    // Packs with the predictor method.
    return CompactarArquivosMetodo(MetodoPreditor, Arquivo);
}

bool TCompactFile::CompactarArquivosMetodo(int Metodo, const QString &Arquivo)
{
    m_erro.clear();
    // Only the stored and predictor methods exist; any other value fails before anything is opened
    // or written.
    if (Metodo != MetodoArmazenado && Metodo != MetodoPreditor)
        return falhe(QStringLiteral("Método de compactação desconhecido: %1.").arg(Metodo));

    // Files are protected, so the archive can never be written over one of its own sources.
    if (const QString recusa = DestinoRecusado(Arquivo, Files); !recusa.isEmpty())
        return falhe(recusa);

    inicieExecucao();
    // The archive is written beside its target and replaces it only when whole
    // (platform/gravacao.h); the system's reason of the first write refused is kept there.
    ombrix::GravacaoArquivo gravacao(Arquivo);
    QIODevice &saida = gravacao.Dispositivo();
    // The archive starts with the magic and a zero extra length, which abraArquivo skips on
    // reading.
    bool ok = gravacao.Valida();
    if (ok) {
        QByteArray h(Magica, 4);
        poeU16(h, 0);
        ok = gravacao.Grave(h);
    }
    // Every header records the count of Files, skipped files included.
    const quint32 quantidade = quint32(Files.size());
    QByteArray bloco(TamanhoBloco, Qt::Uninitialized);
    // Packed output waits here until it reaches a block, so writes to the archive come in
    // block-sized pieces.
    QByteArray pendente;
    for (qsizetype i = 0; ok && i < Files.size(); ++i) {
        const QString caminho = Files.at(i);
        // A source is read as any file is (a pipe or a device refused without waiting); its
        // bound is the archive's own, told below in the packer's words.
        ombrix::LeituraArquivo leitura(caminho, TamanhoIlimitado);
        QFile &fonte = leitura.Dispositivo();
        QString problema;
        QByteArray nome;
        if (!leitura.Valida()) {
            // The reader's reason becomes a sentence: first letter raised and a final dot added.
            problema = leitura.Motivo() + QLatin1Char('.');
            problema[0] = problema[0].toUpper();
        } else if (fonte.size() > TamanhoMaximoFonte) {
            problema = QStringLiteral("Arquivo grande demais para o pacote: %1 bytes; o máximo é %2.")
                           .arg(fonte.size())
                           .arg(TamanhoMaximoFonte);
        } else {
            const QString armazenado = NomeArmazenado(caminho);
            const auto cod = CodifiqueCp1252(armazenado);
            // The name must encode to CP1252, be non-empty and stay under 256 bytes so that its
            // terminator fits the header's name limit.
            if (!cod || cod->size() >= NomeMaximo || cod->isEmpty())
                problema = QStringLiteral("O nome \"%1\" não pode ser gravado no pacote.").arg(armazenado);
            else
                nome = *cod;
        }
        // Progress advances for every file, skipped ones included, and OnFileInfo reports each one
        // with its problem or an empty text.
        avance();
        if (OnFileInfo)
            OnFileInfo(this, caminho, problema);
        // With RecusaArquivoIgnorado set, any problem aborts the whole archive; otherwise the file
        // is skipped and the run goes on.
        if (!problema.isEmpty() && RecusaArquivoIgnorado) {
            ok = falhe(QStringLiteral("O arquivo \"%1\" não pôde ser guardado no pacote: %2 Nada foi gravado.")
                           .arg(QFileInfo(caminho).fileName(), problema));
            break;
        }
        if (!problema.isEmpty())
            continue;

        Entrada e;
        e.metodo = Metodo;
        // The size taken at open is written into the header and checked again after the data.
        e.tamanho = quint32(fonte.size());
        e.dataDos = DataDos(QFileInfo(caminho).lastModified());
        e.quantidadeArquivos = quantidade;
        if (MostreProgresso && m_progressoAberto)
            m_progresso->DefinaMaximo(m_passoBase + int(quantidade) + 1);
        // The header's position is kept so it can be rewritten once the packed size and CRC are
        // known.
        const qint64 posicao = saida.pos();
        if (!gravacao.Grave(monteCabecalho(e, nome))) {
            ok = false;
            break;
        }
        // The CRC-32 starts from zlib's initial value and covers the original bytes, not the
        // packed ones.
        uLong crc = crc32(0L, Z_NULL, 0);
        qint64 compactado = 0;
        qint64 lidos = 0;
        Codificador codificador;
        for (;;) {
            // A pending program shutdown is checked before each block, so a large source stops
            // within one block.
            if (ombrix::EncerramentoPorSinalPedido()) {
                ok = falhe(TextoInterrompido());
                break;
            }
            const qint64 n = fonte.read(bloco.data(), Metodo == MetodoArmazenado ? TamanhoBloco - 1 : TamanhoBloco);
            if (n < 0) {
                ok = falhe(QStringLiteral("Erro ao ler \"%1\": %2").arg(caminho, fonte.errorString()));
                break;
            }
            if (n == 0)
                break;
            lidos += n;
            const auto *p = reinterpret_cast<const uchar *>(bloco.constData());
            crc = crc32(crc, p, uInt(n));
            if (Metodo == MetodoArmazenado)
                pendente.append(bloco.constData(), n);
            else
                codificador.codifique(p, n, pendente);
            // Pending output is written once it reaches a block; a failed write ends the run with
            // the writer's recorded error.
            if (pendente.size() >= TamanhoBloco) {
                compactado += pendente.size();
                if (!gravacao.Grave(pendente)) {
                    ok = false;
                    break;
                }
                pendente.clear();
            }
        }
        if (!ok)
            break;
        // The predictor's final short group is flushed before the last write.
        if (Metodo == MetodoPreditor)
            codificador.termine(pendente);
        compactado += pendente.size();
        if (!gravacao.Grave(pendente)) {
            ok = false;
            break;
        }
        pendente.clear();
        // A count of bytes read that differs from the size at open means the source changed; the
        // sum is also checked against the 32-bit field.
        if (lidos != qint64(e.tamanho) || compactado > qint64(0xFFFFFFFFu)) {
            ok = falhe(QStringLiteral("O arquivo \"%1\" mudou durante a compactação.").arg(caminho));
            break;
        }
        e.tamanhoCompactado = quint32(compactado);
        e.crc = quint32(crc);
        const qint64 fim = saida.pos();
        // The header is rewritten in place, with the same length because the name is unchanged,
        // and the position returns to the end for the next member.
        ok = saida.seek(posicao) && gravacao.Grave(monteCabecalho(e, nome)) && saida.seek(fim);
        if (!ok)
            gravacao.Falha(saida.errorString());
    }
    // Conclua puts the archive in place only after every step succeeded; on any failure the target
    // is left as it was.
    if (ok && !gravacao.Conclua())
        ok = false;
    if (!ok && m_erro.isEmpty())
        falhe(QStringLiteral("Erro ao gravar o pacote \"%1\": %2").arg(Arquivo, gravacao.Erro()));
    termineExecucao();
    return ok;
}

TCompactFile::Leitura TCompactFile::leiaCabecalho(QFile &arq, Entrada &e)
{
    // The size taken when the archive was opened: the reader never follows a file that
    // grows or shrinks under it.
    const qint64 total = m_tamanhoPacote;
    // Reaching the snapshot size exactly at a header boundary is the normal end; any later short
    // read is reported as a truncated archive.
    if (arq.pos() >= total)
        return Leitura::Fim;
    char fixo[TamanhoCabecalhoFixo];
    if (!leiaExato(arq, fixo, TamanhoCabecalhoFixo))
        return falhe(textoTruncado()), Leitura::Erro;
    if (memcmp(fixo, Assinatura, 4) != 0)
        return falhe(TextoInvalido()), Leitura::Erro;
    // Offsets follow monteCabecalho: the method at 9, then five 32-bit fields from 10 to 26, and
    // the name length at 30.
    e.metodo = uchar(fixo[9]);
    e.tamanhoCompactado = qFromLittleEndian<quint32>(fixo + 10);
    e.tamanho = qFromLittleEndian<quint32>(fixo + 14);
    e.dataDos = qFromLittleEndian<quint32>(fixo + 18);
    e.quantidadeArquivos = qFromLittleEndian<quint32>(fixo + 22);
    e.crc = qFromLittleEndian<quint32>(fixo + 26);
    const int tamNome = qFromLittleEndian<quint16>(fixo + 30);
    // The length counts the terminator, so it runs from 1 (an empty name) to 256.
    if (tamNome < 1 || tamNome > NomeMaximo)
        return falhe(TextoInvalido()), Leitura::Erro;
    char nome[NomeMaximo];
    if (!leiaExato(arq, nome, tamNome))
        return falhe(textoTruncado()), Leitura::Erro;
    // The last byte must be the terminator; qstrnlen then stops at the first zero byte, cutting
    // the name at any zero inside it.
    if (nome[tamNome - 1] != '\0')
        return falhe(TextoInvalido()), Leitura::Erro;
    e.nome = DecodeCp1252(QByteArrayView(nome, qstrnlen(nome, size_t(tamNome))));
    if (e.metodo != MetodoArmazenado && e.metodo != MetodoPreditor)
        return falhe(textoMetodoDesconhecido(e.metodo, e.nome)), Leitura::Erro;

    // Sixteen bytes hold either counted field, since both limits are smaller.
    char campo[16];
    uchar tam = 0;
    if (!leiaExato(arq, reinterpret_cast<char *>(&tam), 1))
        return falhe(textoTruncado()), Leitura::Erro;
    if (tam > ContadoMaximo)
        return falhe(TextoInvalido()), Leitura::Erro;
    if (!leiaExato(arq, campo, tam) || !leiaExato(arq, reinterpret_cast<char *>(&tam), 1))
        return falhe(textoTruncado()), Leitura::Erro;
    if (tam > VersaoMaxima)
        return falhe(TextoInvalido()), Leitura::Erro;
    if (!leiaExato(arq, campo, tam))
        return falhe(textoTruncado()), Leitura::Erro;
    e.versao = QString::fromLatin1(campo, qsizetype(qstrnlen(campo, tam)));

    // Extra blocks form a chain. Each length counts its own two bytes and zero ends it: a length
    // of 6 skips four bytes.
    for (;;) {
        char t[2];
        if (!leiaExato(arq, t, 2))
            return falhe(textoTruncado()), Leitura::Erro;
        const quint16 extra = qFromLittleEndian<quint16>(t);
        if (extra == 0)
            break;
        // A length below 2 would step backwards or stand still, so it is refused.
        if (extra < 2)
            return falhe(TextoInvalido()), Leitura::Erro;
        if (arq.pos() + extra - 2 > total)
            return falhe(textoTruncado()), Leitura::Erro;
        arq.seek(arq.pos() + extra - 2);
    }
    e.posicaoDados = arq.pos();
    // The member's data must end inside the archive as sized at open.
    if (e.posicaoDados + qint64(e.tamanhoCompactado) > total)
        return falhe(textoTruncado()), Leitura::Erro;
    // Sizes that no packer writes: the stored method keeps the size, the predictor gives
    // at most eight bytes per packed byte.
    const bool impossivel = (e.metodo == MetodoArmazenado && e.tamanho != e.tamanhoCompactado)
        || (e.metodo == MetodoPreditor && qint64(e.tamanho) > 8 * qint64(e.tamanhoCompactado));
    // With the predictor, 100 packed bytes can hold at most 800 original ones; a claim of 801 is
    // refused before anything is extracted.
    if (impossivel)
        return falhe(textoTamanhoImpossivel(e.nome)), Leitura::Erro;
    return Leitura::Ok;
}

QFile *TCompactFile::abraArquivo(const QString &Arquivo, ombrix::LeituraArquivo &Leitura)
{
    if (!Leitura.Valida()) {
        // A missing archive gets "not found"; one that exists but cannot be read gets the reader's
        // own error.
        falhe(QFileInfo::exists(Arquivo) ? Leitura.Erro() : TextoNaoEncontrado());
        return nullptr;
    }
    QFile &arq = Leitura.Dispositivo();
    if (!arq.isOpen()) {
        falhe(Leitura.Erro());
        return nullptr;
    }
    // All later bounds checks use this size, so growth or shrinking of the file during reading is
    // never followed.
    m_tamanhoPacote = Leitura.Tamanho();
    char h[6];
    if (!leiaExato(arq, h, 4) || memcmp(h, Magica, 4) != 0)
        return falhe(TextoInvalido()), nullptr;
    if (!leiaExato(arq, h + 4, 2))
        return falhe(textoTruncado()), nullptr;
    // The archive head's extra area is skipped whole, after checking that it ends inside the file.
    const quint16 extra = qFromLittleEndian<quint16>(h + 4);
    if (arq.pos() + extra > m_tamanhoPacote)
        return falhe(textoTruncado()), nullptr;
    return arq.seek(arq.pos() + extra) ? &arq : nullptr;
}

// Only headers are read: entries come back in archive order, and each member's data is jumped
// over, never decoded.
bool TCompactFile::ListarArquivos(const QString &Arquivo, QList<Entrada> &Entradas)
{
    m_erro.clear();
    Entradas.clear();
    ombrix::LeituraArquivo leitura(Arquivo, MaximoBytesArquivo);
    QFile *aberto = abraArquivo(Arquivo, leitura);
    if (!aberto)
        return false;
    QFile &arq = *aberto;
    for (;;) {
        Entrada e;
        const Leitura l = leiaCabecalho(arq, e);
        if (l == Leitura::Fim)
            return true;
        if (l == Leitura::Erro)
            return false;
        Entradas.append(e);
        arq.seek(e.posicaoDados + e.tamanhoCompactado);
    }
}

bool TCompactFile::ExtrairArquivos(const QString &Arquivo, const QString &Pasta)
{
    m_erro.clear();
    bool resultado = true;
    QString pasta = Pasta;
    // Backslashes become slashes and a final slash is added, so the folder and a file name are
    // joined by plain concatenation.
    pasta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    // The two lists run in parallel: the member's file part and the path it was written to, for
    // members confirmed in this run.
    FilesExtractDestino.clear();
    FilesExtractOrigem.clear();

    ombrix::LeituraArquivo leitura(Arquivo, MaximoBytesArquivo);
    QFile *aberto = abraArquivo(Arquivo, leitura);
    if (!aberto)
        return false;
    QFile &arq = *aberto;
    // The archive's identity on disk: no output may replace it, whatever name leads to it.
    struct stat pacote;
    // The archive's own device and inode let each destination be checked against it, whatever name
    // leads there.
    if (::fstat(arq.handle(), &pacote) != 0)
        return falhe(QStringLiteral("Erro ao ler \"%1\": %2").arg(Arquivo, QString::fromLocal8Bit(std::strerror(errno))));

    inicieExecucao();
    // Members sharing a base, whatever its case, share one temporary base: "T1.DAT" and "t1.idx"
    // become, for example, "t123.DAT" and "t123.idx".
    QHash<QString, QString> temporarios; // stored base name (upper case) -> temporary base
    // The folder is read once: every temporary name drawn afterwards is checked against
    // these names and the ones this run made, so extraction stays linear in the entries.
    QSet<QString> ocupadas;
    // The folder is read only when temporary names are wanted.
    if (CriarAquivoTMP)
        ocupadas = basesOcupadas(pasta);

    QByteArray bloco(TamanhoBloco, Qt::Uninitialized);
    QByteArray saidaBuf;
    for (;;) {
        Entrada e;
        const Leitura l = leiaCabecalho(arq, e);
        if (l == Leitura::Fim)
            break;
        if (l == Leitura::Erro) {
            resultado = false;
            break;
        }
        if (MostreProgresso && m_progressoAberto)
            m_progresso->DefinaMaximo(m_passoBase + int(std::min<quint32>(e.quantidadeArquivos, 1000000)) + 1);
        // A version mismatch ends the whole extraction at once; members already written stay in
        // place.
        if (e.versao != QLatin1String(Versao)) {
            termineExecucao();
            resultado = falhe(TextoVersao(e.versao));
            return resultado;
        }
        if (const QString p = problemaNome(e.nome); !p.isEmpty()) {
            resultado = falhe(p);
            break;
        }
        // Only the file part is used, so any folders in the stored name are dropped and every
        // member lands directly in pasta.
        const QString arquivo = partePropria(e.nome);
        QString destino;
        QString reservado; // the empty file GerarNomeTemporario made for this entry
        if (CriarAquivoTMP) {
            QString base, extensao;
            separeExtensao(arquivo, base, extensao);
            if (!extensaoSegura(extensao)) {
                resultado = falhe(textoNomeInvalido(e.nome));
                break;
            }
            const QString chave = base.toUpper();
            if (const auto it = temporarios.constFind(chave); it != temporarios.constEnd()) {
                destino = pasta + it.value() + extensao;
            } else {
                // The first member of a base reserves its name with an empty file; later members
                // of that base reuse the base with their own extensions.
                destino = gereNomeLivre(pasta, extensao, ocupadas);
                if (destino.isEmpty()) {
                    resultado = falhe(QStringLiteral("Não foi possível criar um arquivo temporário em \"%1\".").arg(pasta));
                    break;
                }
                QString tb, te;
                separeExtensao(partePropria(destino), tb, te);
                temporarios.insert(chave, tb);
                reservado = destino;
            }
        } else {
            destino = pasta + arquivo;
        }
        // Writing over the archive being read is refused, even through another path or name.
        if (mesmoArquivo(pacote, destino)) {
            resultado = falhe(QStringLiteral("O destino \"%1\" é o próprio pacote; a extração foi interrompida.").arg(visivel(destino)));
            break;
        }
        // A link at the destination stops the extraction instead of being replaced.
        if (QFileInfo(destino).isSymLink()) {
            resultado = falhe(QStringLiteral("O destino \"%1\" é um atalho; a extração foi interrompida.").arg(visivel(destino)));
            break;
        }
        // A placeholder made for this entry alone goes away with a failed entry.
        auto descarteReservado = [&] {
            // Only a placeholder made for this entry is removed on failure; a reused base has
            // none.
            if (!reservado.isEmpty())
                QFile::remove(reservado);
        };
        // A temporary member is the user's own: nobody else reads it.
        SaidaProvisoria provisoria(destino, CriarAquivoTMP ? std::optional<QFileDevice::Permissions>(
                                                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                                                           : std::nullopt);
        // Temporary members get owner-only rights; ordinary members keep the umask default.
        if (!provisoria.aberta()) {
            descarteReservado();
            resultado = falhe(QStringLiteral("Erro ao gravar \"%1\": %2").arg(visivel(destino), provisoria.arquivo().errorString()));
            break;
        }
        QFile &saida = provisoria.arquivo();
        uLong crc = crc32(0L, Z_NULL, 0);
        qint64 restante = e.tamanhoCompactado;
        qint64 escritos = 0;
        bool excedeu = false;
        bool erroEscrita = false;
        bool interrompida = false;
        Decodificador decodificador;
        while (restante > 0) {
            // The program asked to end by the system stops here (a member may be large).
            if ((interrompida = ombrix::EncerramentoPorSinalPedido()))
                break;
            // No read goes past the member's packed bytes, so the file position stays inside this
            // member.
            const qint64 n = arq.read(bloco.data(), std::min<qint64>(restante, TamanhoBloco));
            // A short archive leaves restante above zero, which fails the check below.
            if (n <= 0)
                break;
            restante -= n;
            saidaBuf.resize(0);
            if (e.metodo == MetodoArmazenado)
                saidaBuf.append(bloco.constData(), n);
            else
                decodificador.decodifique(reinterpret_cast<const uchar *>(bloco.constData()), n, saidaBuf);
            // Output beyond the declared size stops decoding before it is written or added to the
            // CRC.
            if (escritos + saidaBuf.size() > qint64(e.tamanho)) {
                excedeu = true;
                break;
            }
            crc = crc32(crc, reinterpret_cast<const uchar *>(saidaBuf.constData()), uInt(saidaBuf.size()));
            if (saida.write(saidaBuf) != saidaBuf.size()) {
                erroEscrita = true;
                break;
            }
            escritos += saidaBuf.size();
        }
        if (interrompida) {
            provisoria.descarte();
            descarteReservado();
            resultado = falhe(TextoInterrompido());
            break;
        }
        if (erroEscrita) {
            const QString motivo = saida.errorString();
            provisoria.descarte();
            descarteReservado();
            resultado = falhe(QStringLiteral("Erro ao gravar \"%1\": %2").arg(visivel(destino), motivo));
            break;
        }
        // The position moves to the next header however much was read, so a failed member still
        // leaves the walk aligned.
        arq.seek(e.posicaoDados + e.tamanhoCompactado);
        avance();
        // Confirms only when all packed bytes were read, the output is exactly the declared size
        // and the CRC matches.
        if (!excedeu && restante == 0 && escritos == qint64(e.tamanho) && quint32(crc) == e.crc) {
            if (!provisoria.confirme()) {
                const QString motivo = provisoria.erroConfirmacao();
                provisoria.descarte();
                descarteReservado();
                resultado = falhe(QStringLiteral("Erro ao gravar \"%1\": %2").arg(visivel(destino), motivo));
                break;
            }
            if (OnFileInfo)
                OnFileInfo(this, arquivo, QString());
            FilesExtractOrigem.append(arquivo);
            FilesExtractDestino.append(destino);
        } else {
            if (OnFileInfo)
                OnFileInfo(this, e.nome, TextoCrc());
            provisoria.descarte();
            descarteReservado();
            resultado = falhe(QStringLiteral("Arquivo danificado no pacote (%1): \"%2\".").arg(TextoCrc(), visivel(e.nome)));
        }
    }
    termineExecucao();
    return resultado;
}

// An empty folder stays empty, giving a relative name checked against the current directory. The
// name is created as an empty file before the path is returned; an empty string means no free name
// was found.
QString TCompactFile::GerarNomeTemporario(const QString &Pasta, const QString &Extensao)
{
    QString pasta = Pasta;
    if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    QSet<QString> ocupadas = basesOcupadas(pasta);
    return gereNomeLivre(pasta, Extensao, ocupadas);
}
