#pragma once
// Program-wide switches and the edition of the running program.
#include <QString>

// Which program of the suite is running. Each program's main() sets it before
// anything else; the workstation code branches on it where the editions differ.
enum class TEdicao { Dravik, OmbrixBI, Selvane, Ferramenta };

TEdicao EdicaoAtual();
void DefineEdicao(TEdicao edicao);
inline bool EhServidor() { return EdicaoAtual() == TEdicao::Dravik; }
inline bool EhCliente() { return EdicaoAtual() == TEdicao::OmbrixBI; }
inline bool EhVisualizador() { return EdicaoAtual() == TEdicao::Selvane; }

// Switches of a running program: its main form (or its session without windows) holds
// them, the session context points at them.
struct TFlags {
    bool EXIT = false;               // command line EXT: close once no task is due (Dravik)
    bool VOLTANDOINICIO = false;     // "Início" walks back to the first page
};

// The workstation's machine-level settings, read from section "GERAL" of the
// configuration file by LeiaConfiguracoes (core/qvuconfig.h). Every routine reads them
// from here, not from the file.
struct TConfiguracoes {
    QString UsuarioKill;              // kill-session account, in clear (stored scrambled)
    QString SenhaKill;                // its password, in clear (stored scrambled)
    QString Schema;                   // schema prefix: "SCHEMA" + "." or empty
    bool WTS = false;                 // terminal-server use (per-user files)
    bool CheckNT = true;              // "CHECKNT"
    bool UsaBTM = true;               // "USABTM": local tables filled by batch move
    bool CacheLocal = false;          // "CACHE_LOCAL"
    bool CompactaUsandoSegur = true;  // "COMPACTA_USANDO_SEGUR": archive encrypted
    bool UsaFormatoData = false;      // "USA_FORMATO_DATA"
    QString FormatoData;              // "FORMATO_DATA", e.g. "DD/MM/YYYY"
    bool LembrarSenha = false;        // "LEMBRAR_SENHA"
    bool LogarAutomaticamente = false;// "LOGAR_AUTOMATICAMENTE"
};

extern TConfiguracoes puConfiguracoes;
