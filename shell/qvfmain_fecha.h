#pragma once
// Closing the main window, and the user's preferences.
//
// TFechamento holds the closing logic without the main form: the question, the forced
// second attempt after a clean-up that failed halfway, the clean-up in its order, the
// preferences and the last user written to the configuration file, and the removal of the
// run's temporary files. The main form hands it a snapshot of its state (TEstadoFechamento)
// and one callback per clean-up step it owns; the glue in qvfmain_fecha.cpp does that.
//
// Preferences (core/qvupreferencias.h) live in the configuration file. At close, after a login,
// the three keys and "USER NAME" (section "GERAL") are written; in the server edition
// "PASSWORD" holds the scrambled system password while "LEMBRAR_SENHA" is on and is deleted
// while it is off (the file is then created readable by its owner only). The client
// edition never writes "PASSWORD".
//
// Temporary files: the report spool files "QRP*.TMP" are looked for only in this process's
// own spool folder (PastaSpoolRelatorios), so a second program of the suite running for the
// same user keeps its own; the temporary files of the open result
// (TResultadoAnalise::ArquivosExtraidos) go through ApagaArquivosExtraidos ("base.*" and
// "base_*", inside the private temporary folder only).
#include "core/qvupreferencias.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace ombrix {
class IniFile;
}


// The folder of this process's report spool files, inside the private temporary folder
// (empty when there is none). The report layer writes its "QRP*.TMP" files there.
QString PastaSpoolRelatorios();
// Deletes the files "QRP*.TMP" (any letter case, read-only ones too) of a folder, and the
// folder when it is left empty. Returns the number of files deleted.
int ApagaArquivosSpool(const QString &Pasta);

// The steps of the clean-up that belong to the main form, in the order they run. Own steps
// of TFechamento (saving the settings, deleting the files) run between them.
enum class TPassoFechamento {
    DesativaTimerCubo,        // before the clean-up: the cube frame's timer
    FechaResultado,           // 1 close qr_SQLGrid
    CanceleGrafico,           // 2 clear the cube frame's chart
    CancelaImpressao,         // 3 cancel a pending print job of the preview
    DestroiComponentes,       // 4 per-query lists, cube field lists, counters combo
    LiberaBiblioteca,         // 5 the customer plug-in
    DesligaControles,         // 6 detach the result set from its controls
    LimpaReport,              // 7 run-time report controls
    LiberaListaQRRich,        // 8
    FechaTabelas,             // 10 PivotCube off, qr_SqlTDB, tb_Temp, qr_UsoGeral, open datasets
    RemoveIcone,              // 13 the notification-area icon
    LimpePropriedadesColuna,  // 14
    LiberaListaPropColuna,    // 14
    LiberaListasBusca,        // 14 the search form's lists
};

// The main form at the moment of the close.
// The question that gives up the unsaved changes of the open analysis.
QString TextoAbandonaFormato();

struct TEstadoFechamento {
    bool JanelaOculta = false;   // the server edition sits in the notification area
    bool Sair = false;           // the command line asked to close once the tasks are done (Dravik)
    bool Conectado = false;      // the database connection is open
    bool PaginaLogin = true;     // the wizard shows the login page
    QString Usuario;             // the logged user
    QString SenhaSistema;        // the system password field
    TPreferenciasUsuario Preferencias; // the check marks of the three menu items
    QString Caption;             // the main window's caption (client edition's question)
    QString TituloMensagem;      // title of the messages
    // The open analysis has changes not saved yet, shown on the grid, preview or cube page.
    bool FormatoAlterado = false;
};

class TFechamento
{
public:
    // The configuration file written at close.
    QString ArquivoIni;
    // The folder of the report spool files (PastaSpoolRelatorios() unless set).
    QString PastaSpool;
    // The base paths of the run's temporary files, deleted by the clean-up
    // (ApagaArquivosExtraidos).
    QStringList ArquivosExtraidos;
    // The main form's steps. A missing step is skipped; a step that throws stops the
    // clean-up (the closing-attempt flag stays set, so the next close offers to force it).
    std::map<TPassoFechamento, std::function<void()>> Passos;
    // The main form's closing flag: set when the clean-up starts, cleared when the close
    // is refused after that.
    std::function<void(bool)> DefineFechando;

    // The close query: true when the window may close.
    bool FormCloseQuery(const TEstadoFechamento &Estado);

    // The closing-attempt flag.
    bool TentativaEmCurso() const { return m_tentativa; }

private:
    void passo(TPassoFechamento p);
    void limpeza(const TEstadoFechamento &e);
    void salvaConfiguracoes(const TEstadoFechamento &e);

    bool m_tentativa = false;
};
