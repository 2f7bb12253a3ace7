#pragma once
// Sending one e-mail message directly over SMTP.
//
// The session keeps the server settings (TConfiguracaoSMTP); EnviaEmail builds the message
// (plain text, or multipart with the attachments) and hands it to libcurl, which speaks
// SMTP: STARTTLS whenever the server offers it, LOGIN authentication when a user is set,
// finite time-outs (the call blocks its caller's thread). Header values are encoded for
// accents (RFC 2047) and cleaned of line breaks; an address that could inject a header or
// an SMTP command is refused before anything is sent. Every failure throws TErroEmail
// with a message for the user; the caller keeps the message to send again.
#include "platform/erro.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The server settings of a session: memory only (the password is never written anywhere).
struct TConfiguracaoSMTP {
    QString HostSMTP;
    int PortaSMTP = 0;
    QString UsuarioSMTP;
    QString SenhaSMTP;
    // Time-outs in milliseconds: of the connection, and of the whole conversation.
    int TempoConexaoMs = 15000;
    int TempoTotalMs = 120000;
    // Refuses to send (and so to authenticate) without TLS.
    bool ExigeTLS = false;
    // Checks the server's certificate once TLS is on (off only for internal servers).
    bool VerificaCertificado = true;
};

class TErroEmail : public ombrix::Erro
{
public:
    using ombrix::Erro::Erro;
};

// Sends one message through that server. Para, CC and CCO hold addresses separated
// by line breaks or commas (CCO goes to the envelope only, never into a header); Anexos
// may be null. Throws TErroEmail.
void EnviaEmail(const TConfiguracaoSMTP &Servidor, const QString &De, const QString &DeNome, const QString &Assunto,
                const QString &Para, const QString &CC, const QString &CCO, const QString &Corpo,
                const QStringList *Anexos);

// ---- the pieces, for their own tests ------------------------------------------------------
// The addresses of a list: CR deleted, LF and "," separate, blanks trimmed, empty entries
// skipped. Throws TErroEmail for an address that is not one (blanks, "<", ">", control
// characters, no "@").
QStringList ListaEnderecos(const QString &Lista);
// Throws TErroEmail when the text is not one plain address.
void VerifiqueEndereco(const QString &Endereco);
// A header value: line breaks become blanks; non-ASCII text as RFC 2047 encoded words.
QByteArray CodifiqueCabecalho(const QString &Texto);
// Every line break (CR LF, CR, LF) as CR LF.
QString NormalizeQuebras(const QString &Texto);

// The largest attachment read (mail servers take messages of some tens of MB): a larger
// one, or one that is no regular file, fails the message naming it.
inline constexpr qint64 MaximoBytesAnexo = qint64(100) * 1024 * 1024;

// The whole message as it goes on the wire, headers and body, with CR LF line ends.
// Throws TErroEmail when an attachment cannot be read.
struct TMensagemEmail {
    QString De, DeNome, Assunto;
    QStringList Para, CC;  // the blind copies are not part of the text
    QString Corpo;
    QStringList Anexos;
    QDateTime Data;
};
QByteArray MonteMensagem(const TMensagemEmail &Mensagem);
