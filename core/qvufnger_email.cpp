/*
 * Builds a whole mail message as text and sends it over SMTP through libcurl. EnviaEmail splits
 * and checks the address lists, fills a TMensagemEmail and has MonteMensagem build the complete
 * text, headers and base64 parts, reading every attachment before any connection is opened. It
 * then gives libcurl the envelope sender, every recipient (blind copies included), and a read
 * callback that streams the built bytes as the DATA. Header helpers turn line breaks into blanks
 * and encode non-ASCII text as RFC 2047 words. Any libcurl failure is turned by mensagemCurl into
 * a message for the user, logged and thrown as TErroEmail.
 */
#include "core/qvufnger_email.h"

#include "core/qvufnger_log.h"
#include "platform/leitura.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const QByteArray CRLF_B("\r\n");

// True only for printable ASCII and tab: any character above "~", or a control character other
// than tab, makes the text need encoding. An empty text counts as plain.
bool ehAscii(const QString &t)
{
    for (QChar c : t)
        if (c.unicode() > 0x7e || (c.unicode() < 0x20 && c != QLatin1Char('\t')))
            return false;
    return true;
}

// Encoded words of at most 75 characters: the UTF-8 bytes cut only between characters.
QByteArray palavrasCodificadas(const QString &t)
{
    // Each word holds at most 45 UTF-8 bytes: their 60 base64 characters plus the 12 of
    // "=?UTF-8?B?" and "?=" make 72. Words after the first go on a folded line (CR LF and a
    // blank), so the header stays one logical line.
    QByteArray saida;
    QByteArray pedaco;
    auto fecha = [&] {
        if (pedaco.isEmpty())
            return;
        if (!saida.isEmpty())
            saida += "\r\n ";
        saida += "=?UTF-8?B?" + pedaco.toBase64() + "?=";
        pedaco.clear();
    };
    for (int i = 0; i < t.size(); ++i) {
        QString c = t.at(i);
        // A high surrogate takes its low half along, so a character outside the BMP becomes its
        // four UTF-8 bytes at once and is never split between two words. A plain letter adds 1
        // byte, "é" adds 2.
        if (t.at(i).isHighSurrogate() && i + 1 < t.size())
            c += t.at(++i);
        const QByteArray b = c.toUtf8();
        if (pedaco.size() + b.size() > 45)  // 45 bytes give 60 base64 characters
            fecha();
        pedaco += b;
    }
    fecha();
    return saida;
}

// Base64 in lines of 76 characters, each ended by CR LF, the last one too: 100 bytes give 136
// characters, so lines of 76 and 60. Empty data gives an empty result.
QByteArray base64Linhas(const QByteArray &dados)
{
    const QByteArray b = dados.toBase64();
    QByteArray saida;
    saida.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (int i = 0; i < b.size(); i += 76)
        saida += b.mid(i, 76) + CRLF_B;
    return saida;
}

// An empty name leaves the bare address. An ASCII name is quoted, with backslash and quote
// escaped; any other name becomes encoded words. The address itself is not changed here, so it
// must already have passed VerifiqueEndereco.
QByteArray cabecalhoEndereco(const QString &nome, const QString &endereco)
{
    // No line break may reach a header: it would start a header of its own.
    const QString n = QString(nome).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
    if (n.isEmpty())
        return endereco.toLatin1();
    QByteArray nomeCod;
    if (ehAscii(n)) {
        QString q = n;
        q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        nomeCod = '"' + q.toLatin1() + '"';
    } else {
        nomeCod = CodifiqueCabecalho(n);
    }
    return nomeCod + " <" + endereco.toLatin1() + '>';
}

// The file name of an attachment (RFC 2231 when it is not plain ASCII).
QByteArray parametroNome(const QString &nome)
{
    // A name holding a quote or a backslash also takes the RFC 2231 form, so the quoted form never
    // needs escaping. Example: "relatório.pdf" gives filename*=UTF-8''relat%C3%B3rio.pdf.
    if (ehAscii(nome) && !nome.contains(QLatin1Char('"')) && !nome.contains(QLatin1Char('\\')))
        return "filename=\"" + nome.toLatin1() + '"';
    // RFC 2231: percent-encoded UTF-8, the attribute characters left as they are.
    return "filename*=UTF-8''" + nome.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

} // namespace

void VerifiqueEndereco(const QString &Endereco)
{
    // Exactly one "@", with text on both sides. The loop then refuses blanks, control characters,
    // DEL, any non-ASCII character and the characters that delimit, list or quote addresses, such
    // as "<", "," or "\".
    bool ok = !Endereco.isEmpty() && Endereco.count(QLatin1Char('@')) == 1 && !Endereco.startsWith(QLatin1Char('@')) &&
              !Endereco.endsWith(QLatin1Char('@'));
    for (QChar c : Endereco) {
        if (!ok)
            break;
        const char16_t u = c.unicode();
        if (u <= 0x20 || u == 0x7f || u > 0x7e || u == '<' || u == '>' || u == ',' || u == ';' || u == '"' ||
            u == '(' || u == ')' || u == '[' || u == ']' || u == '\\')
            ok = false;
    }
    if (!ok) {
        // CR and LF are shown escaped and the text is cut to 120 characters, so the error message
        // cannot carry a line break or a long input.
        QString mostrado = Endereco;
        mostrado.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        throw TErroEmail(QStringLiteral("Endereço de e-mail inválido: \"%1\".").arg(mostrado.left(120)));
    }
}

QStringList ListaEnderecos(const QString &Lista)
{
    // CR is removed rather than made a separator, so "a@x\r\nb@y" gives two addresses, not an
    // empty third. A single invalid entry throws for the whole list.
    QString t = Lista;
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\n'), QLatin1Char(','));
    QStringList enderecos;
    for (const QString &parte : t.split(QLatin1Char(','))) {
        const QString e = parte.trimmed();
        if (e.isEmpty())
            continue;
        VerifiqueEndereco(e);
        enderecos << e;
    }
    return enderecos;
}

QByteArray CodifiqueCabecalho(const QString &Texto)
{
    // CR LF becomes one blank before lone CR and LF are replaced, so "A\r\nB" gives "A B", not "A
    // B".
    QString t = Texto;
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (ehAscii(t))
        return t.toLatin1();
    return palavrasCodificadas(t);
}

QString NormalizeQuebras(const QString &Texto)
{
    // Every break is first brought to LF, so the last step does not double a CR LF: "a\r\nb\rc"
    // becomes "a\nb\nc" and then "a\r\nb\r\nc".
    QString t = Texto;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t;
}

QByteArray MonteMensagem(const TMensagemEmail &M)
{
    // Only the sender is checked here. EnviaEmail fills Para and CC through ListaEnderecos, which
    // checks each entry.
    VerifiqueEndereco(M.De);
    QByteArray m;
    // An invalid Data takes the current time. The offset is in seconds, so -10800 gives "-0300".
    // The C locale keeps the day and month names in English.
    const QDateTime data = M.Data.isValid() ? M.Data : QDateTime::currentDateTime();
    const int fuso = data.offsetFromUtc();
    m += "Date: " + QLocale::c().toString(data, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
         QStringLiteral("%1%2%3")
             .arg(fuso < 0 ? QLatin1Char('-') : QLatin1Char('+'))
             .arg(std::abs(fuso) / 3600, 2, 10, QLatin1Char('0'))
             .arg(std::abs(fuso) % 3600 / 60, 2, 10, QLatin1Char('0'))
             .toLatin1() +
         CRLF_B;
    // The Message-ID ends with the sender's domain, the text after its only "@". Its left part is
    // a fresh UUID.
    const QString dominio = M.De.section(QLatin1Char('@'), 1);
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + dominio.toLatin1() +
         '>' + CRLF_B;
    m += "From: " + cabecalhoEndereco(M.DeNome, M.De) + CRLF_B;
    // To and Cc carry bare addresses, with no names. Blind copies never enter the text.
    if (!M.Para.isEmpty())
        m += "To: " + M.Para.join(QStringLiteral(", ")).toLatin1() + CRLF_B;
    if (!M.CC.isEmpty())
        m += "Cc: " + M.CC.join(QStringLiteral(", ")).toLatin1() + CRLF_B;
    m += "Subject: " + CodifiqueCabecalho(M.Assunto) + CRLF_B;
    m += "MIME-Version: 1.0" + CRLF_B;

    // The body always goes as UTF-8 in base64, with line ends normalized first, so its own line
    // lengths and 8-bit characters do not matter to the transport.
    const QByteArray textoCorpo = base64Linhas(NormalizeQuebras(M.Corpo).toUtf8());
    const QByteArray tipoTexto = "Content-Type: text/plain; charset=UTF-8" + CRLF_B +
                                 "Content-Transfer-Encoding: base64" + CRLF_B;
    if (M.Anexos.isEmpty()) {
        m += tipoTexto + CRLF_B + textoCorpo;
        return m;
    }
    // A new boundary for each message. Base64 lines hold no "-", so no line inside a part can
    // begin with "--" and be taken for this boundary.
    const QByteArray fronteira = "=_ombrix_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    m += "Content-Type: multipart/mixed; boundary=\"" + fronteira + '"' + CRLF_B + CRLF_B;
    m += "--" + fronteira + CRLF_B + tipoTexto + CRLF_B + textoCorpo;
    for (const QString &caminho : M.Anexos) {
        // Read as any file is: a pipe or a device is refused without waiting.
        ombrix::LeituraArquivo f(caminho, MaximoBytesAnexo);
        const std::optional<QByteArray> lidos = f.LeiaTudo();
        if (!lidos)
            throw TErroEmail(QStringLiteral("Não foi possível ler o anexo \"%1\": %2.").arg(caminho, f.Motivo()));
        const QByteArray &dados = *lidos;
        const QString nome = QFileInfo(caminho).fileName();
        m += "--" + fronteira + CRLF_B;
        m += "Content-Type: application/octet-stream" + CRLF_B;
        m += "Content-Transfer-Encoding: base64" + CRLF_B;
        m += "Content-Disposition: attachment; " + parametroNome(nome) + CRLF_B + CRLF_B;
        m += base64Linhas(dados);
    }
    // The boundary followed by "--" closes the multipart.
    m += "--" + fronteira + "--" + CRLF_B;
    return m;
}

namespace {

// Cursor over the built message for the read callback. Dados points at EnviaEmail's local text,
// which lives until the transfer has ended.
struct TLeitura {
    const QByteArray *Dados;
    qsizetype Posicao = 0;
};

// libcurl read callback: copies up to tamanho*n bytes from the cursor and advances it. Returning 0
// once everything is copied tells libcurl the upload has ended.
size_t leia(char *destino, size_t tamanho, size_t n, void *usuario)
{
    auto *l = static_cast<TLeitura *>(usuario);
    const qsizetype resta = l->Dados->size() - l->Posicao;
    const qsizetype k = std::min<qsizetype>(resta, static_cast<qsizetype>(tamanho * n));
    std::memcpy(destino, l->Dados->constData() + l->Posicao, static_cast<size_t>(k));
    l->Posicao += k;
    return static_cast<size_t>(k);
}

// detalhe is the buffer set with CURLOPT_ERRORBUFFER. The server address is shown as host:port.
QString mensagemCurl(CURLcode codigo, const char *detalhe, const TConfiguracaoSMTP &c)
{
    const QString servidor = QStringLiteral("%1:%2").arg(c.HostSMTP).arg(c.PortaSMTP);
    const QString det = QString::fromUtf8(detalhe).trimmed();
    switch (codigo) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("O servidor SMTP \"%1\" não foi encontrado.").arg(c.HostSMTP);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor SMTP %1.").arg(servidor);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("O servidor SMTP %1 não respondeu a tempo.").arg(servidor);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("O servidor SMTP recusou o usuário ou a senha.");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("O servidor SMTP %1 não oferece conexão segura (STARTTLS).").arg(servidor);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("O certificado do servidor SMTP %1 não foi aceito.").arg(servidor);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
        // A reply code of the server (a refused sender or recipient); otherwise the
        // connection went away.
        if (det.contains(QRegularExpression(QStringLiteral("\\b[45][0-9][0-9]\\b"))))
            return QStringLiteral("O servidor SMTP recusou a mensagem: %1").arg(det);
        return QStringLiteral("A conexão com o servidor SMTP %1 caiu antes do fim do envio.").arg(servidor);
    default:
        // Other codes show the error buffer's text, or curl_easy_strerror's generic text when the
        // buffer is empty.
        return QStringLiteral("O servidor SMTP recusou a mensagem: %1")
            .arg(det.isEmpty() ? QString::fromUtf8(curl_easy_strerror(codigo)) : det);
    }
}

void inicieCurl()
{
    // The static local runs curl_global_init once, on first use, and keeps its result, so a failed
    // start makes every later send throw as well.
    static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!iniciado)
        throw TErroEmail(QStringLiteral("Não foi possível iniciar o envio de e-mails."));
}

} // namespace

void EnviaEmail(const TConfiguracaoSMTP &Servidor, const QString &De, const QString &DeNome, const QString &Assunto,
                const QString &Para, const QString &CC, const QString &CCO, const QString &Corpo,
                const QStringList *Anexos)
{
    GravaLog(QStringLiteral("EnviaEmail - Inicio"));
    const TConfiguracaoSMTP &c = Servidor;
    if (c.HostSMTP.trimmed().isEmpty())
        throw TErroEmail(QStringLiteral("Servidor SMTP não informado."));
    TMensagemEmail m;
    m.De = De.trimmed();
    m.DeNome = DeNome;
    m.Assunto = Assunto;
    m.Para = ListaEnderecos(Para);
    m.CC = ListaEnderecos(CC);
    // Blind copies stay out of m: they reach only the envelope recipients built below.
    const QStringList ocultos = ListaEnderecos(CCO);
    m.Corpo = Corpo;
    if (Anexos)
        m.Anexos = *Anexos;
    if (m.Para.isEmpty() && m.CC.isEmpty() && ocultos.isEmpty())
        throw TErroEmail(QStringLiteral("Nenhum destinatário informado."));
    // Builds (and reads every attachment) before connecting: a vanished file stops here.
    const QByteArray texto = MonteMensagem(m);

    inicieCurl();
    // curl_easy_cleanup frees the handle on every exit, thrown or not; the recipient list gets the
    // same guard below.
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw TErroEmail(QStringLiteral("Não foi possível iniciar o envio de e-mails."));
    curl_slist *rcpt = nullptr;
    // The envelope's RCPT list: To, then Cc, then the blind copies, each in angle brackets.
    for (const QStringList *lista : std::initializer_list<const QStringList *>{&m.Para, &m.CC, &ocultos})
        for (const QString &e : *lista)
            rcpt = curl_slist_append(rcpt, ('<' + e.toLatin1() + '>').constData());
    std::unique_ptr<curl_slist, void (*)(curl_slist *)> guardaRcpt(rcpt, curl_slist_free_all);

    QString host = c.HostSMTP.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const int porta = c.PortaSMTP > 0 ? c.PortaSMTP : 25;
    const QByteArray url = QStringLiteral("smtp://%1:%2").arg(host).arg(porta).toUtf8();
    const QByteArray remetente = '<' + m.De.toLatin1() + '>';
    // These byte arrays, the URL and the error buffer are locals that stay alive through
    // curl_easy_perform.
    const QByteArray usuario = c.UsuarioSMTP.toUtf8(), senha = c.SenhaSMTP.toUtf8();
    char erro[CURL_ERROR_SIZE] = {};
    TLeitura leitura{&texto};

    CURL *h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(c.TempoConexaoMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(c.TempoTotalMs));
    // With ExigeTLS, STARTTLS is mandatory (CURLUSESSL_ALL). Otherwise it is tried, and plain text
    // is allowed when the server lacks it.
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(c.ExigeTLS ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, c.VerificaCertificado ? 1L : 0L);
    // Host check 2 compares the certificate's name with the host; 0 turns off both this check and
    // the peer check above.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, c.VerificaCertificado ? 2L : 0L);
    // Credentials and AUTH=LOGIN are set only when a user is given; otherwise no authentication is
    // attempted.
    if (!c.UsuarioSMTP.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, senha.constData());
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, remetente.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    // Upload mode: the read callback supplies the built message as the DATA, and its size is given
    // up front.
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, leia);
    curl_easy_setopt(h, CURLOPT_READDATA, &leitura);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(texto.size()));
    // No verbose trace: it would carry the authentication exchange.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);

    const CURLcode r = curl_easy_perform(h);
    if (r != CURLE_OK) {
        const QString msg = mensagemCurl(r, erro, c);
        GravaLog(QStringLiteral("EnviaEmail - Falha: ") + msg, true, true);
        throw TErroEmail(msg);
    }
    GravaLog(QStringLiteral("EnviaEmail - Fim"));
}
