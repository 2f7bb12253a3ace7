#pragma once
// The format library page (FichaAbreFormato, whose page control the library and the task
// editor fill). A format opened to run goes to the query wizard's run page.
#include "core/qvfpagina.h"

#include <QObject>
#include <optional>

class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmLogoAppForm;

// What the rest of the workstation asks of the format library page (its capability): the
// frame of the scheduled tasks, where the task editor goes.
// What the save of an analysis asks of the library page: the folder of the node selected
// (relative to the library; the first folder when the tasks node or none is selected;
// nothing when the library is empty), and the list of the selected node read again.
class TBibliotecaFormatos
{
public:
    virtual ~TBibliotecaFormatos() = default;
    virtual std::optional<QString> PastaSelecionada() const = 0;
    virtual void RelejaSelecionada() = 0;
};

// What a task frame tells: TarefasMostradas each time the scheduled-tasks node becomes
// current, after the page's own handling (which shows the frame).
class TAvisosMolduraTarefas : public QObject
{
    Q_OBJECT
signals:
    void TarefasMostradas();
};

class TMolduraTarefas
{
public:
    virtual ~TMolduraTarefas() = default;
    // The frame (null: the page has none).
    virtual QWidget *Moldura() = 0;
    // The frame's signals.
    virtual TAvisosMolduraTarefas &Avisos() = 0;
    // The editor goes into the frame; its title field and tabs take the place of the
    // frame's, which the library enables and disables.
    virtual void HospedeEditor(QWidget *Editor, QLineEdit *Titulo, QTabWidget *Paginas) = 0;
};

// The format library: the folder tree of the library root on the left (AbreFormato), the
// formats of the chosen folder on the right (lt_Arquivos, page 0 of PageArvore) and, for
// users who may schedule tasks, a node that shows the scheduled tasks (page 1). The
// client edition fills it when the login leads here; the server edition never does.
class TPaginaAbreFormato : public TPaginaWidget, public TMolduraTarefas, public TBibliotecaFormatos,
                           public TSelecaoFormato
{
    Q_OBJECT
public:
    // Items of the tree and the list keep their image number under this role; the
    // scheduled-tasks node is told by RoleNoTarefas.
    static constexpr int RoleImagem = Qt::UserRole + 1;
    static constexpr int RoleNoTarefas = Qt::UserRole + 2;

    // Without a form (tests) the root and the schedule right are set by the caller.
    explicit TPaginaAbreFormato(TfrmLogoAppForm *Form = nullptr);

    // The library root (default: the main form's format folder as it is when asked).
    void DefinaRaiz(const QString &Raiz) { m_raiz = Raiz; }
    // Whether the user may schedule tasks (default: the session's schedule right).
    void DefinaPodeAgendar(bool Pode) { m_podeAgendar = Pode; }
    // Opens a saved format (its full path and its displayed name): FormatoEscolhido, or,
    // while nobody opens formats, the message that opening is not available.
    void LeFormato(const QString &Caminho, const QString &Nome);

    // Fills the tree; false (after the error box) when the library has no folder even
    // after the default ones were created.
    bool MostraFormatos();
    // Adds the sub-folders of Pasta below Pai (the top level when null), recursively.
    void LeArvore(QTreeWidgetItem *Pai, const QString &Pasta);
    void AbreFormatoChange(QTreeWidgetItem *No);
    // The node's path relative to the root: the names from the top, each followed by "/",
    // then Sufixo.
    static QString NomeDiretorio(const QTreeWidgetItem *No, const QString &Sufixo = {});
    // Lists the formats of one folder.
    void LeDiretorio(const QString &Pasta);
    void lt_ArquivosDblClick();

    void Entra(TIdPagina De) override;
    // "Avançar" opens the chosen format to run (the format reader switches the page
    // itself, so the wizard always stays here). The server edition opens its task's
    // format, only from inside the format folder.
    std::optional<TIdPagina> Avanca() override;

    QWidget *Moldura() override { return frmTarefas1; }
    TAvisosMolduraTarefas &Avisos() override { return m_avisos; }
    void HospedeEditor(QWidget *Editor, QLineEdit *Titulo, QTabWidget *Paginas) override;

signals:
    // A saved format is to be opened: its full path and its displayed name.
    void FormatoEscolhido(const QString &Caminho, const QString &Nome);

protected:
    void *Oferta(std::type_index Tipo) override
    {
        if (void *p = Se<TMolduraTarefas>(Tipo, this))
            return p;
        if (void *p = Se<TSelecaoFormato>(Tipo, this))
            return p;
        return Se<TBibliotecaFormatos>(Tipo, this);
    }
    std::optional<QString> PastaSelecionada() const override;
    // The first selected line of the list: its path (third column) and its name.
    std::optional<TFormato> FormatoSelecionado() const override;
    const QWidget *ListaFormatos() const override;
    void RelejaSelecionada() override;

private:
    TAvisosMolduraTarefas m_avisos;
    QString raiz() const;
    bool podeAgendar() const;
    void MostraErro(const QString &Mensagem);

    QTreeWidget *AbreFormato = nullptr;
    QTabWidget *PageArvore = nullptr;
    QTreeWidget *lt_Arquivos = nullptr;
    QLabel *BarraNomeArquivo = nullptr;
    // The scheduled-task frame (page 1).
    QWidget *frmTarefas1 = nullptr;
    QLineEdit *ed_Titulo = nullptr;
    QTabWidget *pc_Principal = nullptr;
    std::optional<QString> m_raiz;
    std::optional<bool> m_podeAgendar;
    void lt_ArquivosSelecao();

    TfrmLogoAppForm *m_form = nullptr;
};
