// Writes, for the demo, the connection-key file of the sample database and the program's
// configuration (kill-session account, the sample user, and for Dravik the remembered
// password with automatic login), with the suite's own scrambler. Reads the environment
// that scripts/lib/servers.sh exports; OMBRIX_HOME says where the programs look.
//   ombrix_demo_prepare ombrixbi|dravik|mendrel|quiros|tarnel|pellux
// The server is PostgreSQL, or the one OMBRIX_DEMO_SERVER names ("pg", "my", "fb").
// For Mendrel it writes "Mendrel.Ini" (data source, server and the schema owner as user):
// the person types the owner's password.
#include "core/qvuautenticacaodb.h"
#include "core/qvufnger_cripto.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr), out(stdout);
    // value(1) answers an empty string when no argument is given, so an empty or unknown edition
    // is neither Dravik nor a tool and falls through to the workstation branch, writing
    // OmbrixBI.Ini.
    const QString edicao = app.arguments().value(1).toLower();
    const bool dravik = edicao == QLatin1String("dravik");
    const QString servidor = qEnvironmentVariable("OMBRIX_DEMO_SERVER", QStringLiteral("pg"));
    // Any OMBRIX_DEMO_SERVER other than "my" or "fb" counts as PostgreSQL: "xx" reads
    // OMBRIX_PG_PORT and writes the type PostgreSQL.
    const QString prefixo = servidor == QLatin1String("my") ? QStringLiteral("OMBRIX_MY_")
                            : servidor == QLatin1String("fb") ? QStringLiteral("OMBRIX_FB_")
                                                               : QStringLiteral("OMBRIX_PG_");
    const QString tipo = servidor == QLatin1String("my") ? QStringLiteral("MySQL")
                         : servidor == QLatin1String("fb") ? QStringLiteral("InterBase")
                                                            : QStringLiteral("PostgreSQL");
    // The port has no default and is checked below; the database name defaults, so with "fb" the
    // names read are OMBRIX_FB_PORT and OMBRIX_FB_DB.
    const QString porta = qEnvironmentVariable(qPrintable(prefixo + QStringLiteral("PORT")));
    const QString banco = qEnvironmentVariable(qPrintable(prefixo + QStringLiteral("DB")), QStringLiteral("ombrix"));
    // Exit code 2 marks a missing environment, apart from the 1 of a failed write or a refused
    // connection key.
    if (porta.isEmpty() || qEnvironmentVariable("OMBRIX_HOME").isEmpty()) {
        err << "ombrix_demo_prepare: " << prefixo << "PORT e OMBRIX_HOME precisam estar definidos\n";
        return 2;
    }
    const QString usuarioDemo = qEnvironmentVariable("OMBRIX_DEMO_USER", QStringLiteral("ANA"));
    const QString senhaDemo = qEnvironmentVariable("OMBRIX_DEMO_PASSWORD", QStringLiteral("Ana#2026"));
    const QStringList ferramentas{QStringLiteral("mendrel"), QStringLiteral("quiros"), QStringLiteral("tarnel"),
                                     QStringLiteral("pellux")};
    // The tool editions get only their own configuration file with the schema owner: no
    // connection-key file, no kill-session account and nothing scrambled.
    if (ferramentas.contains(edicao)) {
        ombrix::paths::ensurePrivateDir(ombrix::paths::configDir());
        const QString dono = qEnvironmentVariable("OMBRIX_DB_USER", QStringLiteral("OMBRIX"));
        // Only the first letter is raised, so "quiros" gives "Quiros.Ini" in the configuration
        // folder.
        ombrix::IniFile ini(ombrix::paths::configDir() + edicao.left(1).toUpper() + edicao.mid(1) +
                           QStringLiteral(".Ini"));
        const QString geral = QStringLiteral("GERAL");
        ini.WriteString(geral, QStringLiteral("BANCO_DADOS"), tipo);
        // Pellux works on the database whose users keep their passwords in OX_USU.SENHA.
        ini.WriteString(geral, QStringLiteral("SERVIDOR"), QStringLiteral("127.0.0.1:%1/%2")
                                   .arg(porta, edicao == QLatin1String("pellux")
                                                   ? qEnvironmentVariable(qPrintable(prefixo + QStringLiteral("DB_A")),
                                                                          banco + QStringLiteral("_a"))
                                                   : banco));
        // The owner's password is not written to the file; the message below prints it so the
        // person can type it.
        ini.WriteString(geral, QStringLiteral("USERNAME"), dono);
        QString erro;
        if (!ini.UpdateFile(&erro)) {
            err << "ombrix_demo_prepare: " << erro << "\n";
            return 1;
        }
        out << "Entre com o usuário " << dono << " e a senha "
            << qEnvironmentVariable("OMBRIX_DB_PASSWORD", QStringLiteral("ombrix")) << ".\n";
        return 0;
    }
    // Both SalvaConexao and the configuration writing may throw ombrix::Erro; either ends here
    // with its message and exit code 1.
    try {
        ombrix::paths::ensurePrivateDir(ombrix::paths::configDir());
        TAutenticacaoDB::SalvaConexao(tipo, QStringLiteral("127.0.0.1:%1/%2").arg(porta, banco),
                                      qEnvironmentVariable("OMBRIX_DB_USER", QStringLiteral("OMBRIX")),
                                      qEnvironmentVariable("OMBRIX_DB_PASSWORD", QStringLiteral("ombrix")));
        ombrix::IniFile ini(ombrix::paths::configDir() + (dravik ? QStringLiteral("Dravik.Ini") : QStringLiteral("OmbrixBI.Ini")));
        ini.setPrivate(true);
        const QString geral = QStringLiteral("GERAL");
        // The kill-session account and its password pass through Criptograr before they reach the
        // file, while the user name at 121 is stored as given.
        ini.WriteString(geral, QStringLiteral("USUARIO_KILL"),
                        Criptograr(qEnvironmentVariable("OMBRIX_DBA_USER", QStringLiteral("SYSDBA"))));
        ini.WriteString(geral, QStringLiteral("SENHA_KILL"),
                        Criptograr(qEnvironmentVariable("OMBRIX_DBA_PASSWORD", QStringLiteral("masterkey"))));
        ini.WriteString(geral, QStringLiteral("USER NAME"), usuarioDemo);
        // Only Dravik remembers the scrambled password and logs in by itself; the other editions
        // leave the person to type the password, which the final message shows.
        if (dravik) {
            ini.WriteBool(geral, QStringLiteral("LEMBRAR_SENHA"), true);
            ini.WriteString(geral, QStringLiteral("PASSWORD"), Criptograr(senhaDemo));
            ini.WriteBool(geral, QStringLiteral("LOGAR_AUTOMATICAMENTE"), true);
        }
        QString erro;
        // A failed write returns 1 after the connection-key file above was already saved.
        if (!ini.UpdateFile(&erro)) {
            err << "ombrix_demo_prepare: " << erro << "\n";
            return 1;
        }
    } catch (const ombrix::Erro &e) {
        err << "ombrix_demo_prepare: " << e.mensagem() << "\n";
        return 1;
    }
    // The closing message is printed only after the whole try block ends without error.
    if (dravik)
        out << "Dravik entra sozinho como " << usuarioDemo << ".\n";
    else
        out << "Entre com o usuário " << usuarioDemo << " e a senha " << senhaDemo << ".\n";
    return 0;
}
