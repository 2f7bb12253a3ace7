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

// Program-wide switches.
struct TFlags {
    bool EXIT = false;               // command line EXT: close once no task is due (Dravik)
    bool LogAtivo = false;           // ordinary log lines are written
    bool SuspendeAlteracoes = false; // change flags held while the wizard advances
    bool VOLTANDOINICIO = false;
    bool SOREGRAS = false;
    bool FILTRODINAMICO = false;
    bool RESULTADOALTERADO = false;
};

extern TFlags puFlags;
