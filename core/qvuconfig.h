#pragma once
// The workstation's configuration file: section "GERAL" of "<program>.Ini" (beside the
// program when it is there, otherwise in the per-user configuration folder), read into
// puConfiguracoes (core/qvufnger_tipos.h).
#include "core/qvufnger_tipos.h"

#include <QString>

// Section and keys of the file.
inline constexpr const char *SecaoGeral = "GERAL";
inline constexpr const char *ChaveUsuarioKill = "USUARIO_KILL";
inline constexpr const char *ChaveSenhaKill = "SENHA_KILL";
inline constexpr const char *ChaveSchema = "SCHEMA";
inline constexpr const char *ChaveWTS = "WTS";
inline constexpr const char *ChaveCheckNT = "CHECKNT";
inline constexpr const char *ChaveUsaBTM = "USABTM";
inline constexpr const char *ChaveCacheLocal = "CACHE_LOCAL";
inline constexpr const char *ChaveCompactaUsandoSegur = "COMPACTA_USANDO_SEGUR";
inline constexpr const char *ChaveUsaFormatoData = "USA_FORMATO_DATA";
inline constexpr const char *ChaveFormatoData = "FORMATO_DATA";
inline constexpr const char *ChaveLembrarSenha = "LEMBRAR_SENHA";
inline constexpr const char *ChaveLogarAutomaticamente = "LOGAR_AUTOMATICAMENTE";
inline constexpr const char *ChaveUserName = "USER NAME";
inline constexpr const char *ChavePassword = "PASSWORD";

// The configuration file in use: the program's own (platform/paths.h programIniPath())
// unless another was chosen (the per-user copy of the client edition, tests).
QString ArquivoConfiguracao();
void DefineArquivoConfiguracao(const QString &Arquivo); // empty: back to the program's own

// Reads section "GERAL" into puConfiguracoes. True when the configuration is complete:
// kill-session user and password both non-blank after trimming (and a usable schema).
// A missing file reads as all defaults. A kill-session value that does not unscramble, or
// a schema that is no identifier, is left empty and logged by its key name only.
bool LeiaConfiguracoes();

// A schema that may stand in front of table names: identifiers of letters, digits, "_",
// "$", "#" (not starting with a digit), joined by "." (database.owner); empty is valid.
bool SchemaValido(const QString &Schema);

// What the configuration dialog writes, as typed.
struct TValoresConfiguracao {
    QString UsuarioKill;
    QString SenhaKill;
    QString Schema; // without the final "."
    bool WTS = false;
    bool CacheLocal = false;
    bool CompactaUsandoSegur = true;
    bool UsaFormatoData = false;
    QString FormatoData;
    bool LembrarSenha = false;
    bool LogarAutomaticamente = false;
};

// The dialog's values as they stand in puConfiguracoes.
TValoresConfiguracao ValoresConfiguracaoAtuais();

// Writes the dialog's keys into the file in the dialog's order (the kill-session account
// scrambled), leaving every other key and section as it was. False with `Erro` filled when
// a value cannot be scrambled or the file cannot be written; nothing is then changed.
bool GravaConfiguracoes(const TValoresConfiguracao &Valores, QString *Erro = nullptr);
