/*
 * Reads and writes the connection-key file. Loading caps the read size, strips line breaks, checks
 * that the text is uppercase hex in whole groups of six, unscrambles it with Descriptograr, parses
 * the JSON and copies the four strings found under "db_conn". Saving builds the JSON in a fixed
 * member order, scrambles it with Criptograr, creates a missing folder as private and writes one
 * CRLF-ended line through writePrivateFile. Each read, unscramble, parse or write failure becomes
 * an EConexaoArquivo with the load or save prefix.
 */
#include "core/qvuautenticacaodb.h"

#include "core/qvufnger_cripto.h"
#include "core/qvujsonutil.h"
#include "platform/leitura.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {
const QString ErroCarga = QStringLiteral("Ocorreu um erro ao carregar os dados de conexão: ");
const QString ErroGravacao = QStringLiteral("Ocorreu um erro ao salvar os dados de conexão: ");

bool ehTextoEmbaralhado(const QString &t)
{
    // Example: "0A1B2C" passes; "0a1b2c" fails on the lowercase letters and a seven-character text
    // fails the length test.
    if (t.isEmpty() || t.size() % 6 != 0)
        return false;
    for (const QChar c : t)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}
} // namespace

QString TAutenticacaoDB::NomeBaseArquivo() { return QStringLiteral("db_conn_ombrix_bi.key"); }

QString TAutenticacaoDB::NomeArquivoConexao(const QString &NomeBase)
{
    const QString nome = NomeBase.isEmpty() ? NomeBaseArquivo() : NomeBase;
    // A file beside the program wins; when there is none, the per-user path is returned whether or
    // not it exists, so a save goes there.
    const QString aoLado = ombrix::paths::programDir() + nome;
    if (QFileInfo::exists(aoLado))
        return aoLado;
    return ombrix::paths::configDir() + nome;
}

TDadosConexao TAutenticacaoDB::CarregaConexao(const QString &Arquivo)
{
    const QString caminho = Arquivo.isEmpty() ? NomeArquivoConexao() : Arquivo;
    TDadosConexao d;
    if (!QFileInfo::exists(caminho))
        return d;
    // A pipe, a device or a file larger than a key file is refused without waiting.
    QString motivo;
    const std::optional<QByteArray> bytes = ombrix::LeiaArquivo(caminho, MaximoBytesArquivo, &motivo);
    if (!bytes)
        throw EConexaoArquivo(ErroCarga + motivo);
    // Latin-1 maps each byte to one character, so no byte is lost in decoding before the hex
    // check.
    QString texto = QString::fromLatin1(*bytes);
    texto.remove(QLatin1Char('\r'));
    texto.remove(QLatin1Char('\n'));
    if (texto.trimmed().isEmpty())
        return d;
    if (!ehTextoEmbaralhado(texto))
        throw EConexaoArquivo(ErroCarga + QStringLiteral("o conteúdo do arquivo não é válido."));
    QString json;
    try {
        json = Descriptograr(texto);
    } catch (const ECriptografia &e) {
        throw EConexaoArquivo(ErroCarga + e.mensagem());
    }
    // The unscrambled text holds one 8-bit character per code.
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError)
        throw EConexaoArquivo(ErroCarga + QStringLiteral("o conteúdo do arquivo não é válido."));
    // A parsed document that is not an object, or lacks "db_conn", gives Carregado false rather
    // than an error.
    if (!doc.isObject())
        return d;
    const auto conn = TJSONUtil::ObtemObjeto(doc.object(), QStringLiteral("db_conn"));
    if (!conn)
        return d;
    d.server_type = TJSONUtil::ObtemTexto(*conn, QStringLiteral("server_type"));
    d.server = TJSONUtil::ObtemTexto(*conn, QStringLiteral("server"));
    d.user = TJSONUtil::ObtemTexto(*conn, QStringLiteral("user"));
    d.pass = TJSONUtil::ObtemTexto(*conn, QStringLiteral("pass"));
    // Carregado only records that the "db_conn" object was found; the four fields hold whatever
    // ObtemTexto returned for them.
    d.Carregado = true;
    return d;
}

void TAutenticacaoDB::SalvaConexao(const QString &Tipo, const QString &Endereco, const QString &Usuario,
                                   const QString &Senha, const QString &Arquivo)
{
    const QString caminho = Arquivo.isEmpty() ? NomeArquivoConexao() : Arquivo;
    // QJsonObject sorts its members: the outer text is built by hand to keep the order.
    const QString json = QStringLiteral("{\"db_conn\":{\"server_type\":%1,\"server\":%2,\"user\":%3,\"pass\":%4}}")
                             .arg(TJSONUtil::TextoJSON(TJSONUtil::NovoTexto(Tipo)),
                                  TJSONUtil::TextoJSON(TJSONUtil::NovoTexto(Endereco)),
                                  TJSONUtil::TextoJSON(TJSONUtil::NovoTexto(Usuario)),
                                  TJSONUtil::TextoJSON(TJSONUtil::NovoTexto(Senha)));
    QString embaralhado;
    try {
        embaralhado = Criptograr(json);
    } catch (const ECriptografia &e) {
        throw EConexaoArquivo(ErroGravacao + e.mensagem());
    }
    const QString pasta = QFileInfo(caminho).absolutePath();
    // Only a missing folder is created private; an existing one is used as it is.
    if (!QFileInfo::exists(pasta) && !ombrix::paths::ensurePrivateDir(pasta))
        throw EConexaoArquivo(ErroGravacao + QStringLiteral("não foi possível criar a pasta ") + pasta);
    QString erro;
    // The CRLF ending matches the loader, which strips CR and LF before the hex check.
    if (!ombrix::paths::writePrivateFile(caminho, (embaralhado + QStringLiteral("\r\n")).toLatin1(), &erro))
        throw EConexaoArquivo(ErroGravacao + erro);
}
