#pragma once
// What the main form's start-up makes of the command line and of the login keys of the
// configuration file, without widgets.
//
// Command line: each argument is a name, "=" and a value, with an optional leading "/"
// or "\": DIR (format folder), USU (system user), PAS (system password; visible in the
// process list, so prefer the remembered login), ALI (accepted, no effect) and, in the
// server edition, EXT (close once no task is due: "TRUE" or "T" in any case). Anything
// else is reported as "Parâmetro inválido: " followed by the argument's name only, never
// its value, and start-up goes on.
#include <QString>
#include <QStringList>
#include <optional>

// Splits one argument: Nome "NOME" gives the text before the first "=" in upper case,
// any other Nome the text after it (case kept); empty when the argument has no "=".
QString ObtemParametro(const QString &Nome, const QString &Argumento);

struct TParametrosInicio {
    QString UsuarioSistema;
    QString SenhaSistema;
    QString PastaFormatos;  // DIR, empty when not given
    QString Ali;
    bool Exit = false;
    QStringList Invalidos;  // "Parâmetro inválido: <name>" entries, one per argument
};

// The arguments after the program's name.
TParametrosInicio TrataParametros(const QStringList &Argumentos, bool Servidor);

// The keys of section "GERAL" that the start-up reads.
struct TLoginLembrado {
    QString UserName;          // "USER NAME"
    QString Password;          // "PASSWORD", unscrambled
    bool LembrarSenha = false; // "LEMBRAR_SENHA"
    bool LogarAutomaticamente = false;
};

struct TCamposLoginInicio {
    QString UsuarioSistema;
    QString SenhaSistema;
    bool LoginAutomatico = false; // server edition: "LOGAR_AUTOMATICAMENTE"
};

// The system user and password of the login page after the command line, the emptying
// of a half-filled pair and the remembered login (the latter two keys only in the server
// edition).
TCamposLoginInicio CamposLoginIniciais(const TParametrosInicio &Parametros, const TLoginLembrado &Lembrado,
                                       bool Servidor);

// The name of the logged-on system user (the per-user files of the client edition).
QString ObtemUsuarioWindows();

// A user name as part of a file name: characters other than letters, digits, ".", "_"
// and "-" become "_"; upper case.
QString UsuarioParaArquivo(const QString &Usuario);
// "<base>_<USER><ext>" beside "<base><ext>" (e.g. "OmbrixBI_ANA.Ini").
QString NomeArquivoPorUsuario(const QString &NomeBase, const QString &Usuario);

// The command-line arguments after the program's name: Dados when given (a test's, or the
// part of its own that a program hands on to the start-up), else the application's.
QStringList ArgumentosPrograma(const std::optional<QStringList> &Dados);

// A file chosen in the viewer edition's open dialog is a package only when its extension
// is "QVD" in upper case (letter case significant).
bool EhPacoteVisualizador(const QString &Caminho);
