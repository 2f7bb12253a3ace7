#pragma once
// What the glue of the workstation asks of the shell around it: the pages and the page
// switch, the state of the wizard, the session and the data module's parts, the
// messages, and the few tool-bar and menu switches that follow a run. The main form
// implements it; the glue takes it (or narrower: the open analysis, the session context,
// a page) instead of the whole form, so that it says what it touches. The form's signals
// stay the form's: code that wires itself to them takes the form.
#include "core/qvfpagina.h"
#include "core/qvumensageiro.h"

#include <QString>
#include <QMetaObject>
#include <QStringList>
#include <functional>

class QObject;
class QTreeWidget;
class QWidget;
class TDadosSessao;
class TResultadoAnalise;
class TSessaoBanco;
class TTabelasCache;
struct TAlteracoes;
struct TContextoSessao;

class TServicosShell
{
public:
    // --- Pages --------------------------------------------------------------------
    virtual TPagina *Pagina(TIdPagina Pagina) const = 0;
    // The capability C of a page (TPagina::Capacidade), or null.
    template <class C> C *Capacidade(TIdPagina Id) const
    {
        TPagina *p = Pagina(Id);
        return p ? p->template Capacidade<C>() : nullptr;
    }
    virtual TIdPagina PaginaAtual() const = 0;
    // The page switch from De to Para (false: the leaving page refused); the
    // one-argument form switches from the page in front.
    virtual bool MudaPagina(TIdPagina De, TIdPagina Para, QObject *Sender = nullptr) = 0;
    virtual bool MudaPagina(TIdPagina Para) = 0;
    // The wizard's shared state (page flow, walk marker, the result page of "Wizard").
    virtual TEstadoAssistente &EstadoAssistente() = 0;
    // A new query starts: every part resets what it keeps per query.
    virtual void ComecaNovaConsulta() = 0;
    // The wizard's "Avançar" on the page in front.
    virtual void tbAvancarClick(QObject *Sender = nullptr) = 0;
    // The print step that the edition gives the page Pagina, when it has one: false
    // (nothing done) without one.
    virtual bool ImpressaoPropria(TIdPagina Pagina, QObject *Sender, const QString &Impressora, int Copias) = 0;

    // --- The open analysis -----------------------------------------------------------
    // The result and the change marks of the analysis open in the form. The analysis owns
    // them; the workstation binds them here when it makes the form's analysis, once per
    // form (the analysis starts over in place, so their addresses last the form's life).
    // The shell closes the result with the data module; the workstation's code reaches
    // the result through its analysis. Alteracoes is for code that runs with an analysis
    // (a form the workstation did not extend has none: an error).
    virtual void LigueAnalise(TResultadoAnalise *Resultado, TAlteracoes *Alteracoes) = 0;
    virtual TAlteracoes &Alteracoes() const = 0;
    // The analysis starts over ("Novo", an opening, a run from the library): what the form
    // and the session keep for the open analysis outside it starts over with it.
    virtual void NovaAnalise() = 0;

    // --- Session and the data module ------------------------------------------------
    virtual TContextoSessao &Contexto() = 0;
    virtual TSessaoBanco &Sessao() = 0;
    virtual TDadosSessao &DadosSessao() const = 0;
    virtual TTabelasCache &TabelasCache() const = 0;
    virtual QString PastaFormatos() const = 0;
    virtual QString CaptionSemArquivo() const = 0;
    virtual bool Fechando() const = 0;
    // Faz runs, while Contexto lives, when the system asks the program to end (SIGTERM,
    // Ctrl+C).
    virtual QMetaObject::Connection AoEncerramentoPedido(QObject *Contexto, std::function<void()> Faz) = 0;

    // --- The window, messages and switches -------------------------------------------
    // The top-level window: parent of dialogs, context of connections, its title.
    virtual QWidget *Janela() = 0;
    // The window's title becomes the product's followed by " - " and Nome.
    virtual void MostraNomeNoTitulo(const QString &Nome) = 0;
    // The answer of a question (always yes in the server edition, which asks nobody).
    virtual bool MensagemLocal(const QString &Mensagem, TTipoMensagem Tipo) = 0;
    virtual void MostraMensagemStatus(const QString &Texto) = 0;
    // The run tree, where runs, tasks and messages are listed.
    virtual QTreeWidget *ArvoreExecucao() const = 0;
    // The place of the cancel button of a running query (server tool bar), or null.
    virtual QWidget *PainelCancelamento() const = 0;
    virtual bool TotaisColVirtual() const = 0;
    virtual bool CancelamentoPermitido() const = 0;
    virtual int TipoImpressao() const = 0;
    virtual int ModoImpressaoCubo(const QObject *Sender) const = 0;
    virtual void HabilitaSaida(bool Sim) = 0;
    virtual void HabilitaSalvarEEnviar() = 0;
    virtual void HabilitaWizard() = 0;
    virtual void DefineLeituraProvisoria(bool Sim) = 0;

    virtual ~TServicosShell() = default;
};
