/*
 * Reads and writes section "GERAL" of the configuration file. LeiaConfiguracoes builds a whole
 * TConfiguracoes and then stores it in puConfiguracoes. While reading, it unscrambles the
 * kill-session account, checks the schema and adds its final ".". ValoresConfiguracaoAtuais turns
 * that global back into the dialog's values, dropping the ".". GravaConfiguracoes scrambles the
 * account first and writes only when the file could be read. puConfiguracoes is left unchanged, so
 * a new call to LeiaConfiguracoes is what brings the written values into use.
 */
#include "core/qvuconfig.h"

#include "core/qvufnger_cripto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "platform/inifile.h"

#include <QRegularExpression>

// Replaced as a whole on each LeiaConfiguracoes; the other code reads the configuration from here.
TConfiguracoes puConfiguracoes;

namespace {
// Empty means the program's own file; DefineArquivoConfiguracao sets it.
QString g_arquivo;

QString k(const char *chave) { return QString::fromLatin1(chave); }

// A kill-session value that does not unscramble counts as not configured.
QString leiaCriptografado(const ombrix::IniFile &ini, const char *chave)
{
    // Only the key name reaches the log, never the stored value.
    const QString bruto = ini.ReadString(k(SecaoGeral), k(chave));
    bool ok = false;
    const QString claro = Descriptograr(bruto, &ok);
    if (!ok) {
        GravaLog(QStringLiteral("LeiaConfiguracoes - valor invalido em ") + k(chave));
        return {};
    }
    return claro;
}
} // namespace

QString ArquivoConfiguracao() { return g_arquivo.isEmpty() ? NomeArquivoIni() : g_arquivo; }

void DefineArquivoConfiguracao(const QString &Arquivo) { g_arquivo = Arquivo; }

bool SchemaValido(const QString &Schema)
{
    // Compiled once; anchored at both ends so the whole text must match, and the optional outer
    // group lets "" match. "dbo" and "base.dbo" pass; "1dbo" and "dbo." fail.
    static const QRegularExpression re(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)*)?$"));
    return re.match(Schema).hasMatch();
}

bool LeiaConfiguracoes()
{
    // An unreadable or missing file is only logged; every key then takes the default given in its
    // ReadBool or ReadString call.
    const ombrix::IniFile ini(ArquivoConfiguracao());
    if (!ini.errorString().isEmpty())
        GravaLog(QStringLiteral("LeiaConfiguracoes - ") + ini.errorString());
    const QString g = k(SecaoGeral);
    // Filled locally and assigned in one step at the end, so puConfiguracoes never holds a
    // half-read configuration.
    TConfiguracoes c;
    c.UsuarioKill = leiaCriptografado(ini, ChaveUsuarioKill);
    c.SenhaKill = leiaCriptografado(ini, ChaveSenhaKill);
    QString schema = ini.ReadString(g, k(ChaveSchema)).trimmed();
    bool schemaOk = SchemaValido(schema);
    if (!schemaOk) {
        GravaLog(QStringLiteral("LeiaConfiguracoes - SCHEMA invalido"));
        schema.clear();
    }
    // Stored ready to stand in front of table names: "dbo" becomes "dbo.", and empty stays empty.
    c.Schema = schema.isEmpty() ? QString() : schema + QLatin1Char('.');
    c.WTS = ini.ReadBool(g, k(ChaveWTS), false);
    c.CheckNT = ini.ReadBool(g, k(ChaveCheckNT), true);
    c.UsaBTM = ini.ReadBool(g, k(ChaveUsaBTM), true);
    c.CacheLocal = ini.ReadBool(g, k(ChaveCacheLocal), false);
    c.CompactaUsandoSegur = ini.ReadBool(g, k(ChaveCompactaUsandoSegur), true);
    c.UsaFormatoData = ini.ReadBool(g, k(ChaveUsaFormatoData), false);
    c.FormatoData = ini.ReadString(g, k(ChaveFormatoData));
    c.LembrarSenha = ini.ReadBool(g, k(ChaveLembrarSenha), false);
    c.LogarAutomaticamente = ini.ReadBool(g, k(ChaveLogarAutomaticamente), false);
    puConfiguracoes = c;
    // Example: a valid schema with user "sa" and a password of only blanks gives false, yet
    // puConfiguracoes was already replaced with what was read.
    return schemaOk && !c.UsuarioKill.trimmed().isEmpty() && !c.SenhaKill.trimmed().isEmpty();
}

TValoresConfiguracao ValoresConfiguracaoAtuais()
{
    const TConfiguracoes &c = puConfiguracoes;
    TValoresConfiguracao v;
    v.UsuarioKill = c.UsuarioKill;
    v.SenhaKill = c.SenhaKill;
    // Reverses the "." that LeiaConfiguracoes added, so "dbo." goes back to the dialog as "dbo";
    // CHECKNT and USABTM have no place in the dialog's values.
    v.Schema = c.Schema.endsWith(QLatin1Char('.')) ? c.Schema.chopped(1) : c.Schema;
    v.WTS = c.WTS;
    v.CacheLocal = c.CacheLocal;
    v.CompactaUsandoSegur = c.CompactaUsandoSegur;
    v.UsaFormatoData = c.UsaFormatoData;
    v.FormatoData = c.FormatoData;
    v.LembrarSenha = c.LembrarSenha;
    v.LogarAutomaticamente = c.LogarAutomaticamente;
    return v;
}

bool GravaConfiguracoes(const TValoresConfiguracao &Valores, QString *Erro)
{
    bool ok = false;
    // Both values are scrambled before the file is opened, so a value that cannot be scrambled
    // leaves the file untouched.
    const QString usuario = Criptograr(Valores.UsuarioKill, &ok);
    bool ok2 = false;
    const QString senha = Criptograr(Valores.SenhaKill, &ok2);
    if (!ok || !ok2) {
        if (Erro)
            *Erro = QStringLiteral("O usuário ou a senha (Kill Session) contém um caractere não suportado.");
        return false;
    }
    ombrix::IniFile ini(ArquivoConfiguracao());
    if (!ini.errorString().isEmpty()) {
        // An unreadable file is not overwritten with a copy that lost its other keys.
        if (Erro)
            *Erro = ini.errorString();
        return false;
    }
    ini.setPrivate(true);
    const QString g = k(SecaoGeral);
    ini.WriteString(g, k(ChaveUsuarioKill), usuario);
    ini.WriteString(g, k(ChaveSenhaKill), senha);
    // Written as given, without SchemaValido; the next LeiaConfiguracoes applies that check.
    ini.WriteString(g, k(ChaveSchema), Valores.Schema);
    ini.WriteBool(g, k(ChaveWTS), Valores.WTS);
    ini.WriteBool(g, k(ChaveCacheLocal), Valores.CacheLocal);
    ini.WriteBool(g, k(ChaveCompactaUsandoSegur), Valores.CompactaUsandoSegur);
    ini.WriteBool(g, k(ChaveUsaFormatoData), Valores.UsaFormatoData);
    ini.WriteString(g, k(ChaveFormatoData), Valores.FormatoData);
    ini.WriteBool(g, k(ChaveLembrarSenha), Valores.LembrarSenha);
    ini.WriteBool(g, k(ChaveLogarAutomaticamente), Valores.LogarAutomaticamente);
    QString erro;
    // Only UpdateFile puts the changes into the file; every Write call before it just changes the
    // copy held in `ini`.
    if (!ini.UpdateFile(&erro)) {
        if (Erro)
            *Erro = erro;
        ini.Reload(); // nothing was written: no second try when `ini` goes away
        return false;
    }
    return true;
}
