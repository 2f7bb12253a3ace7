#pragma once
// The first steps of the query wizard, one page each: the pass-through page of a new
// query, the new query's options and its source tables. The later steps have files of
// their own (fields, filters, order and synthesis, ABC); all share TAmbienteConsulta.
#include "core/qvcfnger.h"
#include "core/qvfpagina.h"
#include "core/qvumensageiro.h"
#include "query/qvuassistente.h"

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class TDadosSessao;

// A page whose panel (the order, synthesis and ABC pages) the run page of a saved format
// borrows into one of its tabs while the format runs from there, and gives back.
class TPainelEmprestado
{
public:
    virtual ~TPainelEmprestado() = default;
    // The panel that moves.
    virtual QWidget *PainelEmprestado() const = 0;
    // Its holder on the page, where it goes back.
    virtual QWidget *CasaPainel() const = 0;
};

class TPaginaNovaOuExistente : public TPaginaWidget
{
public:
    TPaginaNovaOuExistente();
};

// What the query pages share: the query being built (owned by the main form), the
// wizard state of the shell (walk marker) and how the pages show their messages (the
// main form's MensagemLocal).
struct TAmbienteConsulta {
    TAssistenteConsulta *Assistente = nullptr;
    TEstadoAssistente *Estado = nullptr;
    std::function<void(const QString &Mensagem, TTipoMensagem Tipo)> Mensagem;
    // The server side of the session: the connection the lookups run on.
    const TDadosSessao *Sessao = nullptr;
};

// The run of the query the wizard built, as the workstation offers it to the pages that
// end the wizard (the run page of a format, the ABC page): the page to show next, or none
// to stay.
class TExecucaoFinal
{
public:
    virtual ~TExecucaoFinal() = default;
    virtual std::optional<TIdPagina> ConsultaFinal() = 0;
};

// The start page of a new query, with its options: block cartesian products (and the
// warning shown when they are allowed), outer joins on domain tables.
class TPaginaExistente : public TPaginaWidget
{
    Q_OBJECT
public:
    explicit TPaginaExistente(const TAmbienteConsulta &Ambiente);

    void ck_BloquearCartesianoClick();
    void ck_DominioOuterJoinClick();
    // Enabled, the warning memo is white and shows MSGCARTESIANO; disabled, it has the
    // button face colour and no text.
    void HabiliteCartesiano(bool Habilitar);
    // The check boxes and the memo as the query settings are.
    void MostreOpcoes();

    // The warning text becomes MSGCARTESIANO when the memo is enabled.
    std::optional<TIdPagina> Avanca() override;
    // Every source is removed, from the last; to the format library.
    std::optional<TIdPagina> Volta() override;
    // The outer-join option takes the focus ("Novo").
    QWidget *ControleFoco() override;

private:
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label5 = nullptr;
    QCheckBox *ck_BloquearCartesiano = nullptr;
    QCheckBox *ck_DominioOuterJoin = nullptr;
    QPlainTextEdit *me_AvisoCartesiano = nullptr;
    TAmbienteConsulta m_ambiente;
};

// What the rest of the workstation asks of the tables page (its capability): the display
// texts of the query's sources it keeps (a viewer package carries them; leaving a
// package's result empties them).
class TTextosFontes
{
public:
    virtual ~TTextosFontes() = default;
    virtual void DefinaTextosFontes(const QStringList &Textos) = 0;
};

// The source tables: the tables that can be added now, the chosen ones and their diagram.
class TPaginaNova : public TPaginaWidget, public TTextosFontes
{
    Q_OBJECT
public:
    explicit TPaginaNova(const TAmbienteConsulta &Ambiente);

    // Shows or hides the combo of the tables that can be added for a page.
    void TrataComboFontes(TIdPagina Pagina);
    // Closing the drop-down adds the table of the combo's current entry.
    void cbNovosCloseUp();
    void DefinaTextosFontes(const QStringList &Textos) override;

    void Entra(TIdPagina De) override;
    bool Sai(TIdPagina Para) override;
    // Needs at least one source.
    std::optional<TIdPagina> Avanca() override;
    // Removes the last source and stays; without sources, to the format library.
    std::optional<TIdPagina> Volta() override;

protected:
    void *Oferta(std::type_index Tipo) override { return Se<TTextosFontes>(Tipo, this); }
    bool eventFilter(QObject *Objeto, QEvent *Evento) override;

private:
    QLabel *Label8 = nullptr;
    TComboMultiplaEscolha *cbNovos = nullptr;
    QListWidget *LbFontes = nullptr;  // hidden: display texts of the sources
    QWidget *PanelTabelas = nullptr;
    // The diagram: per source a panel "FONSHAPE"n and its hidden measuring label "FONLABEL"n.
    QList<QLabel *> PaineisFontes, RotulosFontes;
    void atualize();
    void moveCbNovos();
    void incluaElemento(const TFonteConsulta &Fonte);
    void excluaElemento();

    TAmbienteConsulta m_ambiente;
    bool m_fechamentoPendente = false;
};
