/*
 * Validates, loads and saves the mail settings kept in the EMAIL section of an ini file, reads a
 * default server from an environment variable, and sends a confirmed message. Loading and saving
 * share the section name, but saving writes only the host, ID, address and sender name, never the
 * TLS or certificate keys.
 */
#include "output/qvuemail.h"

#include "core/qvufnger_email.h"
#include "platform/inifile.h"

namespace {
const QString Secao = QStringLiteral("EMAIL");
}

// Builds one line per blank field, each ended by a carriage return, so an empty result means all
// three fields are filled.
QString DadosValidosEmail(const QString &Host, const QString &DeMail, const QString &Para)
{
    // No account is asked for: a server without login takes the message without one, and
    // with an account the sending logs in with it.
    QString linhas;
    if (Host.trimmed().isEmpty())
        linhas += QStringLiteral("* Informe o Nome ou IP do servidor.\r");
    if (DeMail.trimmed().isEmpty())
        linhas += QStringLiteral("* Informe o seu e-mail.\r");
    if (Para.trimmed().isEmpty())
        linhas += QStringLiteral("* Informe o e-mail destino.\r");
    return linhas;
}

int PortaDoTexto(const QString &Texto)
{
    bool ok = false;
    const int p = Texto.trimmed().toInt(&ok);
    // Falls back to 25 when the text isn't a whole number: "" or "25a" give 25.
    return ok ? p : 25;
}

TConfigEmail LeiaConfigEmail(const QString &ArquivoIni)
{
    ombrix::IniFile ini(ArquivoIni);
    TConfigEmail c;
    c.Host = ini.ReadString(Secao, QStringLiteral("HOST"));
    c.Id = ini.ReadString(Secao, QStringLiteral("ID"));
    c.Email = ini.ReadString(Secao, QStringLiteral("EMAIL"));
    c.DeNome = ini.ReadString(Secao, QStringLiteral("DENOME"));
    // TLS is on only for "1", and certificate checking is off only for "0", so a missing key gives
    // TLS off and checking on.
    c.ExigeTLS = ini.ReadString(Secao, QStringLiteral("EXIGIR_TLS"), QStringLiteral("0")).trimmed() == QLatin1String("1");
    c.VerificaCertificado =
        ini.ReadString(Secao, QStringLiteral("VERIFICAR_CERTIFICADO"), QStringLiteral("1")).trimmed() != QLatin1String("0");
    return c;
}

bool GraveConfigEmail(const QString &ArquivoIni, const TConfigEmail &Config)
{
    ombrix::IniFile ini(ArquivoIni);
    ini.WriteString(Secao, QStringLiteral("HOST"), Config.Host);
    ini.WriteString(Secao, QStringLiteral("ID"), Config.Id);
    ini.WriteString(Secao, QStringLiteral("EMAIL"), Config.Email);
    ini.WriteString(Secao, QStringLiteral("DENOME"), Config.DeNome);
    return ini.UpdateFile();
}

bool ServidorPadraoEmail(QString *Host, int *Porta)
{
    const QString v = qEnvironmentVariable("OMBRIX_SMTP_PADRAO").trimmed();
    // The last colon splits host from port: "smtp.x:587" gives host "smtp.x" and port 587. No
    // colon, or a colon at the start, returns false and leaves both outputs unchanged.
    const int dois = v.lastIndexOf(QLatin1Char(':'));
    if (dois <= 0)
        return false;
    bool ok = false;
    const int p = v.mid(dois + 1).toInt(&ok);
    if (!ok || p <= 0)
        return false;
    *Host = v.left(dois);
    *Porta = p;
    return true;
}

void EnvieMensagem(const TConfiguracaoSMTP &Servidor, TMensagemConfirmada &Mensagem)
{
    TMensagemConfirmada &m = Mensagem;
    EnviaEmail(Servidor, m.De, m.DeNome, m.Assunto, m.Para, QString(), QString(), m.Texto, &m.Anexos);
    // Attachments are cleared after sending, so the message doesn't carry them into a later send.
    m.Anexos.clear();
}
