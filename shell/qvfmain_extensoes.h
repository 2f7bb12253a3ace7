#pragma once
// What an edition adds to the main form. The program's start-up (or a test) fills one,
// hands it to the form it makes, and the form keeps it for its life: the shell reads its
// own part, the rest of the workstation reads the rest through the form. Nothing of it is
// process-wide, so two forms in one process may carry different extensions.
#include "core/qvfpagina.h"
#include "core/qvuenvioemail.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

class QObject;
class QWidget;
class TdmLogoAppForm;
class TfrmLogoAppForm;
class TServicosShell;
namespace ombrix::dataset {
class Dataset;
}
namespace ombrix::relatorio {
struct TDocumentoRelatorio;
}

// How a page is made for a main form (the form owns it through its page stack).
using TFabricaPagina = std::function<TPagina *(TfrmLogoAppForm &Form)>;

struct TExtensoesForm {
    // --- The shell's -------------------------------------------------------------------
    // The page of each id, made while the form is built; a page without one is an empty
    // page with its name (the login page is the shell's own).
    std::map<TIdPagina, TFabricaPagina> Paginas;
    // The server edition's task panel (scheduled and executed), shown instead of the
    // wizard area; without one the panel holds the run tree alone.
    std::function<QWidget *(TServicosShell &)> PainelTarefas;
    // Steps at the end of the form's creation, in this order (components of other parts
    // of the workstation, the connections they answer).
    QList<std::function<void(TfrmLogoAppForm &)>> Criacao;
    // The viewer edition opens its package through this (core reads no packages): in run
    // mode, Titulo as the result's caption, the result grid shown. False, with the reason
    // in *Erro, when the package is refused.
    std::function<bool(TServicosShell &, const QString &Caminho, const QString &Titulo, QString *Erro)> AbridorPacote;
    // The row-by-row copy the metadata cache uses when batch move is off; without one,
    // batch move is used.
    std::function<void(ombrix::dataset::Dataset &, const QString &Tabela)> ExporteLinhaALinha;
    // Whether the desktop offers a notification area (QSystemTrayIcon's answer without
    // one).
    std::function<bool()> AreaNotificacao;
    // The program's arguments after its name, when they are not the command line's (a
    // test's, or what a program hands on).
    std::optional<QStringList> Argumentos;
    // The e-mail form's sending (save menus, support form); without one nothing is mailed.
    TEnvioEmail EnvioEmail;

    // --- The start-up's ----------------------------------------------------------------
    // Forms made in their turn of the edition's creation order, by class name (the main
    // form, once it exists, is passed); classes of the order without one are skipped.
    QHash<QString, std::function<void(QWidget *FormPrincipal)>> Criacoes;
    // The data module made before the main form (it must outlive the form); the start-up
    // hands it to the form. Without one the form makes its own.
    std::function<TdmLogoAppForm *()> Modulo;

    // --- The workstation's glue, by page ----------------------------------------------
    // A page that prints a report of its own (the cube page): the print command is handed
    // to it while that page is in front.
    std::map<TIdPagina, std::function<void(TServicosShell &, QObject *Sender, const QString &Impressora, int Copias)>>
        Impressoes;
    // The report a page offers to the report kinds of the save and e-mail menus (null when
    // it has none now).
    std::map<TIdPagina, std::function<const ombrix::relatorio::TDocumentoRelatorio *(TServicosShell &)>> Documentos;
    // The save routine the export items call (caption, format code, e-mail mode): it asks
    // for the target and writes the analysis or the page's export; without one the items
    // do nothing.
    std::function<void(TfrmLogoAppForm &, const QString &Legenda, const QString &Codigo, bool Email)> GravaFormato;
};
