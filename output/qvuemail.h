#pragma once
// The message that the e-mail form confirmed, kept by its sender until it is sent; the
// checks and the settings of section "EMAIL".
#include <QString>
#include <QStringList>

struct TConfiguracaoSMTP;

// The confirmed message: filled when the user presses "Enviar", sent by EnvieMensagem. A
// failed send keeps it, so that it can be sent again.
struct TMensagemConfirmada {
    QString De, DeNome, Assunto, Para, Texto;
    QStringList Anexos;  // full paths
};

// One line per empty field (after trimming), each ended by a carriage return, in the order
// server, sender, recipient; empty when everything is there. The SMTP account may stay
// empty (a server without login).
QString DadosValidosEmail(const QString &Host, const QString &DeMail, const QString &Para);
// The port typed: a whole number, else 25.
int PortaDoTexto(const QString &Texto);

// Section "EMAIL" of the configuration file: the four remembered fields, and the two
// security switches ("EXIGIR_TLS": no sending without TLS; "VERIFICAR_CERTIFICADO", on by
// default: the server's certificate must be valid).
struct TConfigEmail {
    QString Host, Id, Email, DeNome;
    bool ExigeTLS = false;
    bool VerificaCertificado = true;
};
TConfigEmail LeiaConfigEmail(const QString &ArquivoIni);
// Writes the four fields (never the port or the password).
bool GraveConfigEmail(const QString &ArquivoIni, const TConfigEmail &Config);

// A server that the program was told to use when the configuration names none or the
// same host: the environment variable OMBRIX_SMTP_PADRAO as "host:port" (the demo's
// local sink).
bool ServidorPadraoEmail(QString *Host, int *Porta);

// Sends the confirmed message through the session's server; then forgets its attachments.
// Throws TErroEmail (the message stays confirmed).
void EnvieMensagem(const TConfiguracaoSMTP &Servidor, TMensagemConfirmada &Mensagem);
