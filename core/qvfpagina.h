#pragma once
// The pages of the main form. The main form is a shell (menus, tool bars, the page
// stack, the run tree, the status bar) that knows its pages only through TPagina: it
// asks the leaving page, enters the new one and sets the tool bar from its table of
// pages; the wizard moves ask the page's advance and back steps, and the other tool-bar
// and menu commands go to the page in front. Each subsystem keeps its
// pages in its own folder and the workstation hands their factories to the shell among
// its extensions (TExtensoesForm::Paginas), so the shell never depends on the subsystems.
#include "core/qvufnger_alteracoes.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <typeindex>
#include <typeinfo>


// The pages of the wizard area, in the order of the page stack.
enum class TIdPagina : int {
    pgSenha = 0,
    pgNovaOuExistente,
    pgExistente,
    pgNova,
    pgEscolheCampos,
    pgFiltros,
    pgOrder,
    pgGroup,
    pgGrid,
    pgMontaReport,
    pgPreview,
    pgReport,
    pgDecisor,
    pgAbreFormato,
    pgExecutaFormato,
    pgABC,
};
constexpr int NumeroPaginas = 16;

// The objectName of a page ("FichaSenha", "FichaGrid", ...).
QString NomePagina(TIdPagina Pagina);

// The commands of the tool bar and the menus that the page in front may handle.
enum class TAcaoPagina { Novo, Editar, Salvar, Email, Iniciar, Voltar, Wizard, Avancar, Imprimir };

// The state of the wizard that the shell and the pages share; the main form holds it
// (TfrmLogoAppForm::Assistente).
struct TEstadoAssistente {
    // 0 a new query, 1 editing a saved format, 2 running a saved format.
    int Situacao = 0;
    // The page stack is shown after a switch; false while a routine walks several pages.
    bool ExibePaginas = true;
    // 1 normally, 0 while the walk back (VoltaPaginas) runs: work that only the user
    // needs (the source combo, focus moves) is skipped during a walk.
    int MarcaPercurso = 1;
    // A jump of the "Wizard" button is in progress.
    bool SaltoWizard = false;
    // Server edition: the saved format of the current task action.
    QString ArquivoTarefa;
    // Shift was held on "Novo": the next list of starting tables shows every table.
    bool MostraTodasTabelas = false;
    // The query setting WIZARD: the result page the "Wizard" button jumps to ("Consulta",
    // "Relatório Consulta", "Cubo", "Gráfico", "Relatório Cubo"), empty for none.
    QString WIZARD;
    // The caption of the order panel's home: "VAZIO" while the order, synthesis and ABC
    // panels sit in the tabs of the run page, that is for a query run from page 14.
    QString CaptionOrdemPai;
    // (The change marks and the file of the open analysis are the analysis' own: the form
    // reaches the marks through TServicosShell::Alteracoes, and signals when the user
    // walks back from the run page or starts over, after which the file no longer applies,
    // TfrmLogoAppForm::FormatoDeixado.)
};

class TPagina
{
public:
    virtual ~TPagina();
    virtual TIdPagina Id() const = 0;
    // The widget that goes into the page stack (objectName: NomePagina(Id())).
    virtual QWidget *Widget() = 0;
    // The page comes to the front; De is the page that was there.
    virtual void Entra(TIdPagina De);
    // The shell wants to show Para instead; false keeps this page in front.
    virtual bool Sai(TIdPagina Para);
    // A command of the tool bar or the menus while the page is in front; false when the
    // page does not handle it. The wizard moves ("Avançar", "Voltar", "Início", "Novo",
    // "Editar", "Wizard") are the shell's: they reach the page through Avanca and Volta.
    virtual bool TrataAcao(TAcaoPagina Acao);
    // "Avançar" leaves this page: runs the page's completion step and answers the page to
    // show next, or nothing to stay. Default: the wizard's fixed order (ProximaPagina).
    virtual std::optional<TIdPagina> Avanca();
    // "Voltar" on this page: undoes what this page's back step undoes and answers the page
    // to show (it may be this page again), or nothing when the step was refused (a
    // question answered No). Default: PaginaAnterior.
    virtual std::optional<TIdPagina> Volta();

    // The control that takes the focus when the shell hands it to this page (the preview's
    // report, the result grid, the options of the start page), or null (default).
    virtual QWidget *ControleFoco();
    // The tool bar's navigation state (LinhaBarraPagina) for the page's own page and zoom
    // buttons (the preview's); default: the page has none.
    virtual void HabilitaNavegacao(bool Habilita);
    // The result page that the "Wizard" item records while this page is in front
    // (TextoWizardPagina: "Consulta", "Relatório Consulta", "Cubo", ...), empty for none.
    // Default: by the page alone, taking its first view (the query report, the cube sheet).
    virtual QString AlvoWizard();
    // The background of the pages took a new size: a page whose panel stands centred at the
    // height of the page area (the order, synthesis and ABC panels) follows it. Largura is
    // the background's width, Altura the height the panel takes. Default: nothing.
    virtual void AjustaAoFundo(int Largura, int Altura);

    // A narrow capability of this page: an interface that its subsystem declares beside
    // the page (the preview's report viewer, the source list of the tables page, ...), or
    // null when the page offers none of that kind. The rest of the workstation asks a page
    // for what it needs through these, never through the page's own class.
    template <class C> C *Capacidade() { return static_cast<C *>(Oferta(std::type_index(typeid(C)))); }

protected:
    // The address of the page's capability of that type, or null (default: none).
    virtual void *Oferta(std::type_index Tipo);
    // For an override: the page's capability C when Tipo asks for it.
    template <class C> static void *Se(std::type_index Tipo, C *Capacidade)
    {
        return Tipo == std::type_index(typeid(C)) ? static_cast<void *>(Capacidade) : nullptr;
    }
};

// What the shell asks of the format library page (its capability): the format selected
// in its list, for "Abrir".
class TSelecaoFormato
{
public:
    virtual ~TSelecaoFormato() = default;
    struct TFormato {
        QString Caminho, Nome;
    };
    virtual std::optional<TFormato> FormatoSelecionado() const = 0;
    // The page's list of formats, where Enter opens the selected one; null (default) for
    // none.
    virtual const QWidget *ListaFormatos() const { return nullptr; }
};

// The wizard's fixed order when a page has no completion step of its own: 1 to 6 go to
// the next page, 7 to 15 (the ABC page), 14 and 15 to the grid; 0 and 8 to 13 stay.
std::optional<TIdPagina> ProximaPagina(TIdPagina Pagina);
// The back step's target when a page has no back step of its own: the page before, except
// 13 (to the login page), 15 (to 7), 2 and 14 (to 13), the grid (to the ABC page; the
// shell turns it into 14 for a query run from there) and the cube (to the grid); the
// login page has none.
std::optional<TIdPagina> PaginaAnterior(TIdPagina Pagina);

// A page that is a widget of its own: the base of the pages of every subsystem. Alone it
// is the empty page of a step that has no content yet.
class TPaginaWidget : public QWidget, public TPagina
{
    Q_OBJECT
public:
    explicit TPaginaWidget(TIdPagina Id, QWidget *parent = nullptr);
    TIdPagina Id() const override { return m_id; }
    QWidget *Widget() override { return this; }

private:
    TIdPagina m_id;
};

