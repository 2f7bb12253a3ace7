#pragma once
// The analysis open in a main form: everything the user built in it, which the pages and
// the glue of the workstation receive, apart from the routines that open, save and run it
// (editions/workstation/analise.h).
#include "core/qvufnger_alteracoes.h"
#include "cube/qvfpaginadecisor.h"
#include "formats/qvuanalise.h"
#include "output/qvuexportagrade.h"
#include "output/qvuopcoesimpressao.h"
#include "output/qvuregras.h"
#include "query/qvucamposexpr.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>

class TServicosShell;
class TResultadoAnalise;
class TAssistenteConsulta;
class TOrdemConsulta;
namespace ombrix::cube {
class TConfiguracaoGraficoCubo;
}

// What the ABC chart beside the result grid was last prepared with: its label and value
// columns, title and legend, and whether it charts an ABC classification (else a
// synthesis).
struct TPreparoGraficoABC {
    QString Rotulo, Valor, Titulo, Legenda;
    bool Abc = false;
};

// The analysis open in a main form, one per form, made by the workstation with the form's
// pages and handed to them and to the glue: the query being built and its order,
// synthesis and ABC choices, the result's rules and virtual columns, the cube values the
// next build restores, the print and text-export options, the file it came from or was
// last saved to with its document as read or written then, its change marks and its
// result (with the run's "Selecionados" text and temporary files), and the reference to
// the cube chart's settings. It lives as long as its form: "Novo" and every opening
// start it over in place and as a whole (Recomece), so that nothing of the previous
// analysis carries over; the text-export options alone pass on: they last for the
// program's life unless an opened analysis brings its own.
class TAnalise : public QObject
{
    Q_OBJECT
public:
    // The analysis of Form, a child of its window; its result reads the form's session. It
    // binds its result and change marks to the form (TServicosShell::LigueAnalise), for the
    // shell and the code that reaches them through the form.
    explicit TAnalise(TServicosShell &Form);
    ~TAnalise() override;

    // The query being built and its order, synthesis and ABC choices (the query pages
    // share them; set up by the workstation, owned here).
    TAssistenteConsulta *Assistente = nullptr;
    TOrdemConsulta *Ordem = nullptr;
    // The change marks of the analysis (the pages and dialogs that mark keep their
    // address) and its result (statement, rows, and the display properties the grid,
    // report, cube and exports show them with), both its own; and the look of the cube
    // page's chart (the page's; null until the cube page exists).
    TAlteracoes Alteracoes;
    TResultadoAnalise &Resultado;
    ombrix::cube::TConfiguracaoGraficoCubo *GraficoCubo = nullptr;

    // The file the analysis came from or was last saved to (a package's, for a package;
    // empty for a new query, and once the user walked back from the run page or to the
    // start, TfrmLogoAppForm::FormatoDeixado), and its document as read or written then
    // (none for a package). Saving proposes the file; the crash report names it.
    QString Caminho;
    std::optional<TDocumentoAnalise> Documento;
    // The document while the analysis is still its file's, else null: its saved column
    // properties, rules and virtual columns apply to a run, and a save keeps what the
    // screens do not hold from it.
    const TDocumentoAnalise *DocumentoAberto() const { return Documento && !Caminho.isEmpty() ? &*Documento : nullptr; }
    // The analysis is now the file's at Arquivo (read, saved, or a package opened), with
    // its document Doc as read or written (none: a package).
    void GuardeArquivo(const QString &Arquivo, std::optional<TDocumentoAnalise> Doc);
    // The user walked back from the run page or to the start: the query built next is
    // no longer the file's.
    void DeixeArquivo() { Caminho.clear(); }
    // The rule list of the open query (colours and marks of the grid, the listing and the
    // record filter), and its form compiled for the result: the pages that show the result
    // ask it here.
    TListaRegras Regras;
    TAplicaRegras RegrasAplicadas{Regras};
    // The virtual columns of the open query (calculated columns of its result).
    ombrix::query::TColunasVirtuais &ColunasVirtuais() { return *m_virtuais; }
    // The virtual columns were rebuilt on a result of this analysis: its writer then takes
    // them from the editor, else from the file.
    bool VirtuaisAplicadas = false;
    // The key columns of the e-mail export (SAC): qualified names joined by ";" (empty:
    // none).
    QString ChavesSAC;
    // Header row and line numbers of the text exports, as the options dialog or the
    // opened analysis left them; the exports of the form write by them.
    TOpcoesExportacaoTexto OpcoesTexto;
    // The layout options of the grid listing and the cube report (the print options
    // dialog edits them).
    TOpcoesImpressao Impressao;
    // The saved analysis' cube values that the next cube build restores (the format
    // reader fills them).
    TPreparaCubo Cubo;
    // The date parts of the result shown (entries "DIA_COL7;caption", one a line), which
    // the cube build offers as dimensions; each result sets them.
    QString DiaMesAno;
    // The ABC chart's preparation, to prepare it again with saved settings; it follows the
    // chart shown beside the result, which each run prepares anew.
    TPreparoGraficoABC GraficoABC;

    // A new analysis ("Novo", a run from the library, every opening): everything above
    // starts over (the query and its choices from their defaults, no file, the listing
    // printed in the grid's font, the marks clear, the result empty and its temporary
    // files removed), the text-export options apart;
    // and with it what the form and the session keep for the open analysis outside it.
    // The one place where an analysis is started over.
    void Recomece();

    // The workstation's own objects that serve this analysis' screens (the cube's
    // dimension dialog and row source, the last cube report made), one per kind T (a
    // QObject made with its parent), made on first use as children of the analysis' form.
    // They follow the screens, not the document: Recomece keeps them.
    template <class T> T &Servico()
    {
        QPointer<QObject> &p = m_servicos[std::type_index(typeid(T))];
        if (!p)
            p = new T(parent());
        return *static_cast<T *>(p.data());
    }

private:
    TServicosShell &m_form;
    std::unique_ptr<ombrix::query::TColunasVirtuais> m_virtuais;
    std::map<std::type_index, QPointer<QObject>> m_servicos;
};

// The open analysis of each main form the workstation's extensions are given to: made
// with the form's first page (by Prepara, which binds its query to the form), gone with
// the form. The extensions hold one and hand each form's analysis to what they make.
class TAnalisesAbertas
{
public:
    std::function<void(TServicosShell &, TAnalise &)> Prepara;
    TAnalise &De(TServicosShell &Form);

private:
    std::map<const TServicosShell *, QPointer<TAnalise>> m_analises;
};
