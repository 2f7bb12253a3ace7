/*
 * Turns the program's arguments into start-up settings and the first values of the login page, and
 * derives per-user file names. TrataParametros splits each argument through ObtemParametro and
 * fills a TParametrosInicio, and CamposLoginIniciais combines that result with the remembered
 * login. UsuarioParaArquivo feeds NomeArquivoPorUsuario, ArgumentosPrograma supplies the list to
 * parse, and no function keeps state between calls.
 */
#include "shell/qvfmain_inicio.h"

#include "core/qvufnger_tipos.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

// Only the first "=" splits, so a value may itself hold "=": "/usu=ana=b" gives "USU" for NOME and
// "ana=b" for any other Nome.
QString ObtemParametro(const QString &Nome, const QString &Argumento)
{
    QString a = Argumento;
    if (a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('\\')))
        a.remove(0, 1);
    const qsizetype igual = a.indexOf(QLatin1Char('='));
    if (igual < 0)
        return {};
    if (Nome == QLatin1String("NOME"))
        return a.left(igual).toUpper();
    return a.mid(igual + 1);
}

// Each argument is split twice, and one without "=" gets an empty name and is reported. A name
// given twice keeps its last value. EXT outside the server edition is reported too: "/ext=T" gives
// "Parâmetro inválido: ext", with the name's case as typed.
TParametrosInicio TrataParametros(const QStringList &Argumentos, bool Servidor)
{
    TParametrosInicio r;
    for (const QString &arg : Argumentos) {
        const QString nome = ObtemParametro(QStringLiteral("NOME"), arg);
        const QString dado = ObtemParametro(QStringLiteral("DADO"), arg);
        if (nome == QLatin1String("DIR"))
            r.PastaFormatos = QDir::fromNativeSeparators(QString(dado).replace(QLatin1Char('\\'), QLatin1Char('/')));
        else if (nome == QLatin1String("USU"))
            r.UsuarioSistema = dado;
        else if (nome == QLatin1String("PAS"))
            r.SenhaSistema = dado;
        else if (nome == QLatin1String("ALI"))
            r.Ali = dado;
        else if (nome == QLatin1String("EXT") && Servidor)
            r.Exit = dado.toUpper() == QLatin1String("TRUE") || dado.toUpper() == QLatin1String("T");
        else {
            // Only the name: a mistyped PAS must not put a password in the log.
            QString semSinal = arg;
            if (semSinal.startsWith(QLatin1Char('/')) || semSinal.startsWith(QLatin1Char('\\')))
                semSinal.remove(0, 1);
            const qsizetype igual = semSinal.indexOf(QLatin1Char('='));
            r.Invalidos << QStringLiteral("Parâmetro inválido: ") + (igual < 0 ? semSinal : semSinal.left(igual));
        }
    }
    return r;
}

// Example: USU=ana without PAS empties both, so in any edition the user becomes the remembered
// UserName. In the server edition a remembered password replaces even one given with PAS.
TCamposLoginInicio CamposLoginIniciais(const TParametrosInicio &Parametros, const TLoginLembrado &Lembrado,
                                       bool Servidor)
{
    TCamposLoginInicio c;
    c.UsuarioSistema = Parametros.UsuarioSistema;
    c.SenhaSistema = Parametros.SenhaSistema;
    if (c.UsuarioSistema.isEmpty() || c.SenhaSistema.isEmpty()) {
        c.UsuarioSistema.clear();
        c.SenhaSistema.clear();
    }
    if (c.UsuarioSistema.trimmed().isEmpty())
        c.UsuarioSistema = Lembrado.UserName;
    if (Servidor) {
        if (Lembrado.LembrarSenha)
            c.SenhaSistema = Lembrado.Password;
        c.LoginAutomatico = Lembrado.LogarAutomaticamente;
    }
    return c;
}

QString ObtemUsuarioWindows() { return ombrix::paths::systemUserName(); }

// Upper case comes first, then the mapping: "ana silva/x" gives "ANA_SILVA_X" and ".ana" gives
// "_ANA", so the result does not start with a dot.
QString UsuarioParaArquivo(const QString &Usuario)
{
    QString r;
    for (const QChar ch : Usuario.toUpper())
        r += (ch.isLetterOrNumber() || ch == QLatin1Char('.') || ch == QLatin1Char('_') || ch == QLatin1Char('-'))
                 ? ch
                 : QLatin1Char('_');
    if (r.startsWith(QLatin1Char('.')))
        r[0] = QLatin1Char('_');
    return r;
}

// The folder of NomeBase is dropped and only its last extension is kept: "cfg/Base.Ini" with "ana"
// gives "Base_ANA.Ini", and a base without an extension ends in ".".
QString NomeArquivoPorUsuario(const QString &NomeBase, const QString &Usuario)
{
    const QFileInfo fi(NomeBase);
    return fi.completeBaseName() + QLatin1Char('_') + UsuarioParaArquivo(Usuario) + QLatin1Char('.') + fi.suffix();
}

QStringList ArgumentosPrograma(const std::optional<QStringList> &Dados)
{
    return Dados ? *Dados : QCoreApplication::arguments().mid(1);
}

bool EhPacoteVisualizador(const QString &Caminho) { return QFileInfo(Caminho).suffix() == QLatin1String("QVD"); }
