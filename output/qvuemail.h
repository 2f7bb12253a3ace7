#pragma once
// The message that the e-mail form confirmed, kept until it is sent; the remembered SMTP
// password of the run; the checks and the settings of section "EMAIL".
#include <QString>
#include <QStringList>

// The confirmed message (one at a time): filled when the user presses "Enviar", sent by
// EnvieMensagem. A failed send keeps it, so that it can be sent again.
struct TMensagemConfirmada {
    QString De, DeNome, Assunto, Para, Texto;
    QStringList Anexos;  // full paths
};
TMensagemConfirmada &MensagemConfirmada();

// The SMTP password typed in the run (memory only; never written anywhere).
QString &SenhaEMail();
// Login forgets it.
void LimpeSenhaEMail();

// One line per empty field (after trimming), each ended by a carriage return, in the order
// server, account, sender, recipient; empty when everything is there.
QString DadosValidosEmail(const QString &Host, const QString &Conta, const QString &DeMail, const QString &Para);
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

// Sends the confirmed message with the settings of ConfiguraSMTP; then forgets its
// attachments. Throws TErroEmail (the message stays confirmed).
void EnvieMensagem();
