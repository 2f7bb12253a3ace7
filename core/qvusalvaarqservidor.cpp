/*
 * Files a copy of one source file in the public folder. SalvaArquivo checks its inputs and the
 * key, reads the whole source within a size limit and encrypts it when needed. It then asks
 * pastaDestino for the folder tree, which reads OX_CFG.PATH_ARQUIVOS through LePastaPublica when
 * PastaPublica is empty, and claims the first free numbered name. Chave must be set, by
 * LeConfiguracao or directly, before a call that encrypts, or that call fails. Each call rewrites
 * PastaPublica and Destino, and Destino ends up holding the stored file's relative path.
 */
#include "core/qvusalvaarqservidor.h"

#include "core/qvuesperabanco.h"

#include "platform/erro.h"
#include "platform/gravacao.h"
#include "platform/inifile.h"
#include "platform/leitura.h"
#include "platform/machine.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <openssl/evp.h>
#include <memory>

using ombrix::Erro;
using ombrix::TipoErro;

namespace {
const QString CRLF = QStringLiteral("\r\n");
// The largest file the archive takes (its sizes are 32-bit; the predictor may take nine
// bytes for eight).
constexpr qint64 MaximoBytesOrigem = (qint64(0xFFFFFFFFu) / 9) * 8;

bool nomeSimples(const QString &Nome)
{
    // Only a bare name passes. An empty name, "." and "..", and any name holding either separator
    // are refused, so the stored file cannot land outside the destination folder.
    return !Nome.isEmpty() && !Nome.contains(QLatin1Char('/')) && !Nome.contains(QLatin1Char('\\')) &&
           Nome != QLatin1String(".") && Nome != QLatin1String("..");
}

// "report.pdf" with number n: "report<n>.pdf" (n 0: as it is).
QString numerado(const QString &Nome, int n)
{
    if (n == 0)
        return Nome;
    const int ponto = Nome.lastIndexOf(QLatin1Char('.'));
    // The number goes before the last dot when that dot is not the first character: "a.b.pdf" with
    // 3 gives "a.b3.pdf". A name like ".cfg" gets it at the end: ".cfg3".
    return ponto > 0 ? Nome.left(ponto) + QString::number(n) + Nome.mid(ponto) : Nome + QString::number(n);
}
} // namespace

ToxSalvaArqServidor::ToxSalvaArqServidor(QSqlDatabase Sessao, const QString &SubPasta_, const QString &Origem,
                                         bool Compacta_, bool PastasPorData_)
    : SubPasta(SubPasta_), ArquivoOrigem(Origem), Compacta(Compacta_), PastasPorData(PastasPorData_),
      m_sessao(std::move(Sessao))
{
}

QString ToxSalvaArqServidor::TextoSemChave()
{
    return QStringLiteral("A chave de criptografia dos arquivos do servidor não foi configurada "
                          "(CHAVE_COMPACTA_SEGUR da seção GERAL). Nenhum arquivo foi copiado.");
}

void ToxSalvaArqServidor::LeConfiguracao(const ombrix::IniFile &Ini)
{
    // The flag defaults to true, so a missing setting means encrypted copies.
    UsaCriptografia = Ini.ReadBool(QStringLiteral("GERAL"), QStringLiteral("COMPACTA_USANDO_SEGUR"), true);
    const QString hex = Ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("CHAVE_COMPACTA_SEGUR"), QString()).trimmed();
    const QByteArray chave = QByteArray::fromHex(hex.toLatin1());
    // The text must be exactly 32 digits and must decode back to itself in lower case. fromHex
    // skips characters that are not hex digits, so such a text decodes short or differently and is
    // dropped. Any rejection leaves Chave empty, and a later encrypting call then fails with
    // TextoSemChave.
    Chave = hex.size() == 32 && chave.size() == 16 && chave.toHex().compare(hex.toLatin1().toLower()) == 0 ? chave
                                                                                                          : QByteArray();
}

QByteArray ToxSalvaArqServidor::Criptografa(const QByteArray &Dados, const QByteArray &Chave)
{
    // A key of any other length is reported as not configured.
    if (Chave.size() != 16)
        throw Erro(TextoSemChave(), TipoErro::Criptografia);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // PKCS#7 padding adds 1 to 16 bytes, so Dados.size() + 16 is enough room. For example, 20
    // bytes become 32, and 16 bytes also become 32.
    QByteArray saida(Dados.size() + 16, Qt::Uninitialized);
    int n1 = 0, n2 = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                           reinterpret_cast<const unsigned char *>(Chave.constData()), nullptr) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(saida.data()), &n1,
                          reinterpret_cast<const unsigned char *>(Dados.constData()), int(Dados.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(saida.data()) + n1, &n2) != 1)
        throw Erro(QStringLiteral("Erro ao criptografar o arquivo."), TipoErro::Criptografia);
    // n1 + n2 is the real ciphertext length, and the buffer's spare bytes are cut off.
    saida.resize(n1 + n2);
    return saida;
}

QString ToxSalvaArqServidor::LePastaPublica(const QSqlDatabase &Sessao, const QString &Schema)
{
    // A table that someone else holds locked is waited for within the limit, and not past
    // the program's end (the watcher's reason comes before the server's error).
    return ombrix::vigiado(Sessao, [&](const TEsperaBanco &) {
        // The raw column, trimmed here: LTRIM/RTRIM are not built into every server.
        QSqlQuery q(Sessao);
        q.setForwardOnly(true);
        // Schema is joined in as text, so it is either empty or a prefix that ends in ".".
        if (!q.exec(QStringLiteral("SELECT PATH_ARQUIVOS AS PATH FROM ") + Schema + QStringLiteral("OX_CFG")))
            throw Erro(q.lastError().text().trimmed(), TipoErro::Banco);
        // When there is no row the answer is an empty text, which pastaDestino then rejects.
        return q.next() ? q.value(0).toString().trimmed() : QString();
    });
}

QString ToxSalvaArqServidor::pastaDestino()
{
    // The server is asked only when PastaPublica is empty. A value that is already set, by the
    // caller or by an earlier call, is kept.
    if (PastaPublica.trimmed().isEmpty()) {
        if (!m_sessao.isValid())
            throw Erro(QStringLiteral("Informe um objeto Session."));
        PastaPublica = LePastaPublica(m_sessao, Schema);
    }
    PastaPublica = PastaPublica.trimmed();
    if (PastaPublica.isEmpty())
        throw Erro(QStringLiteral("Informe um caminho público em OX_CFG.PATH_ARQUIVOS."));
    PastaPublica.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Trailing "/" characters are cut, but at least one character stays, so "/" remains the root.
    while (PastaPublica.size() > 1 && PastaPublica.endsWith(QLatin1Char('/')))
        PastaPublica.chop(1);

    // A path that is not absolute here (a Windows share) is not a local folder.
    if (QDir::isRelativePath(PastaPublica) || !QDir().mkpath(PastaPublica))
        throw Erro(QStringLiteral("Erro ao criar o diretório público para os Arquivos. Caminho Atual: ") + CRLF +
                   PastaPublica);
    QDir publica(PastaPublica);
    Destino.clear();
    if (!SubPasta.trimmed().isEmpty()) {
        Destino = SubPasta.trimmed();
        Destino.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The sub-folder must stay below the public folder: a ".." part or an absolute path is
        // refused before anything is created. For example, "rel\mes" becomes "rel/mes", while
        // "a/../b" fails.
        if (Destino.split(QLatin1Char('/')).contains(QStringLiteral("..")) || QDir::isAbsolutePath(Destino) ||
            !publica.mkpath(Destino))
            throw Erro(QStringLiteral("Erro ao criar o diretório público \"") + SubPasta +
                       QStringLiteral("\" para os Arquivos. Caminho Atual: ") + CRLF + Destino);
    }
    if (PastasPorData) {
        // When Hoje is set it fixes the dated folders. Otherwise the clock's date is read once, so
        // all three levels come from the same date.
        const QDate hoje = Hoje.isValid() ? Hoje : ombrix::agora().date();
        const struct { QString parte; const char *qual; } niveis[] = {
            {QString::number(hoje.year()).rightJustified(4, QLatin1Char('0')), "de ano"},
            {QString::number(hoje.month()).rightJustified(2, QLatin1Char('0')), "de mes"},
            {QString::number(hoje.day()).rightJustified(2, QLatin1Char('0')), "de dia"}};
        for (const auto &n : niveis) {
            // Each level is created as it is appended. With SubPasta "rel", Destino grows to
            // "rel/yyyy", then "rel/yyyy/mm", then "rel/yyyy/mm/dd".
            Destino = Destino.isEmpty() ? n.parte : Destino + QLatin1Char('/') + n.parte;
            if (!publica.mkpath(Destino)) {
                QString m = QStringLiteral("Erro ao criar o diretório público ") + QLatin1String(n.qual) +
                            QStringLiteral(" para os Arquivos. Caminho Atual: ") + CRLF + Destino;
                // Only the day level's message adds the full path after the relative one.
                if (qstrcmp(n.qual, "de dia") == 0)
                    m += PastaPublica + QLatin1Char('/') + Destino;
                throw Erro(m);
            }
        }
    }
    return Destino;
}

QString ToxSalvaArqServidor::SalvaArquivo(bool CaminhoCompleto, const QString &NovoNome)
{
    // Without a usable connection the caller must have set PastaPublica, since pastaDestino cannot
    // read it from the server.
    if (!m_sessao.isValid() && PastaPublica.trimmed().isEmpty())
        throw Erro(QStringLiteral("Informe um objeto Session."));
    if (ArquivoOrigem.trimmed().isEmpty())
        throw Erro(QStringLiteral("Informe um arquivo para a copia."));
    QString origem = ArquivoOrigem;
    origem.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFileInfo(origem).isFile())
        throw Erro(QStringLiteral("Arquivo inexistente. Arquivo: ") + CRLF + ArquivoOrigem);
    // NovoNome replaces the source's own name, but it goes through the same bare-name check.
    const QString nome = NovoNome.isEmpty() ? QFileInfo(origem).fileName() : NovoNome;
    if (!nomeSimples(nome))
        throw Erro(QStringLiteral("Nome de arquivo inválido: ") + nome);
    const bool cifra = Compacta && UsaCriptografia;
    // The key is checked before the source is read, so a missing key copies nothing at all.
    if (cifra && Chave.size() != 16)
        throw Erro(TextoSemChave(), TipoErro::Criptografia);

    // Read as any file is (a pipe or a device refused without waiting), within what the
    // archive's 32-bit sizes can hold.
    ombrix::LeituraArquivo fonte(origem, MaximoBytesOrigem);
    // MaximoBytesOrigem works out to (4294967295 / 9) * 8 = 477218588 * 8 = 3817748704 bytes. When
    // the read fails, the message carries fonte.Motivo().
    const std::optional<QByteArray> lidos = fonte.LeiaTudo();
    if (!lidos)
        throw Erro(QStringLiteral("Erro ao ler o arquivo ") + ArquivoOrigem + QStringLiteral(": ") + fonte.Motivo());
    const QByteArray &dados = *lidos;
    // Only the encrypted form stores transformed bytes. The packed form hands the plain data to
    // the packer below.
    const QByteArray conteudo = cifra ? Criptografa(dados, Chave) : dados;

    // The folders are made only after the source has been read and encrypted, so a source that
    // cannot be read creates no folders.
    const QString pasta = pastaDestino();
    QDir destino(PastaPublica + (pasta.isEmpty() ? QString() : QLatin1Char('/') + pasta));
    // The extension is empty for a plain copy, ".cps" when encrypted and ".cpt" when packed.
    const QString extra = !Compacta ? QString() : cifra ? QStringLiteral(".cps") : QStringLiteral(".cpt");
    // At most 100000 candidate names are tried: n 0 is the name as given, then "report1.pdf",
    // "report2.pdf" and so on.
    for (int n = 0; n < 100000; ++n) {
        const QString simples = numerado(nome, n);
        // With NumeraSeExiste false only the bare name is tried, and a taken name ends in the "Não
        // há nome livre" error.
        if (!NumeraSeExiste && n > 0)
            break;
        // With an extension, a file that already has the bare name also counts as taken, so
        // "x.pdf" and "x.pdf.cps" never sit side by side.
        if (!extra.isEmpty() && destino.exists(simples))
            continue;
        const QString final = destino.filePath(simples + extra);
        QFile alvo(final);
        // NewOnly creates the file only when no file has that name, so claiming the name is a
        // single step. An existing file moves on to the next number, and any other failure stops
        // the call.
        if (!alvo.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(final))
                continue;
            throw Erro(QStringLiteral("Erro ao gravar o arquivo ") + final + QStringLiteral(": ") + alvo.errorString());
        }
        bool gravado = true;
        QString erro;
        if (Compacta && !cifra) {
            // The claimed empty file is closed so the packer can fill it as its archive.
            alvo.close();
            // The packer stores the member under the stored name: a private copy of that name,
            // in a work folder that goes with this call.
            const ombrix::paths::WorkFolder tmp(QStringLiteral("arq-"));
            // The plain bytes are written under the stored name in the work folder, and the packer
            // reads them from there into the claimed archive.
            if (!tmp.isValid())
                gravado = false, erro = tmp.error();
            else if (!Empacota)
                gravado = false, erro = QStringLiteral("O compactador de arquivos não está disponível.");
            else
                gravado = ombrix::GraveArquivo(tmp.filePath(simples), dados, &erro)
                          && Empacota(tmp.filePath(simples), final, &erro);
        } else {
            // The name is taken (the empty file made above); the bytes replace it whole.
            alvo.close();
            gravado = ombrix::GraveArquivo(final, conteudo, &erro);
        }
        if (!gravado) {
            // On failure the claimed file is removed, so no empty or partial file stays under the
            // name.
            QFile::remove(final);
            throw Erro(QStringLiteral("Erro ao gravar o arquivo ") + final + QStringLiteral(": ") + erro);
        }
        NomeArmazenado = simples + extra;
        // Destino is rewritten to the stored file, relative to PastaPublica, for example
        // "rel/yyyy/mm/dd/report1.pdf.cps".
        Destino = pasta.isEmpty() ? NomeArmazenado : pasta + QLatin1Char('/') + NomeArmazenado;
        return CaminhoCompleto ? PastaPublica + QLatin1Char('/') + Destino : Destino;
    }
    throw Erro(QStringLiteral("Não há nome livre para o arquivo ") + nome);
}
