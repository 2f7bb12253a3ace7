/*
 * Builds the format library page: a folder tree on the left and, on the right, a tab widget with
 * hidden tabs that holds the file list (page 0) and the scheduled-task frame (page 1). Choosing a
 * folder node lists its formats. Choosing the tasks node shows page 1 and emits TarefasMostradas,
 * so a listener can place and refresh the task editor. Every way of opening a format (double
 * click, Avançar, the main form's FormatoPedido) goes through LeFormato, which hands the path to
 * whoever listens on FormatoEscolhido. The root folder and the schedule right come from the
 * caller's overrides, else from the main form.
 */
#include "formats/qvfpaginas_formatos.h"

#include "shell/qvfmain.h"
#include "core/qvfimage.h"
#include "core/qvfmensageiro.h"
#include "core/qvuregrasassistente.h"
#include "core/qvufnger_tipos.h"
#include "formats/qvubiblioteca.h"

#include <QMetaMethod>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString TextoBarraNomeArquivo = QStringLiteral("Nome do Arquivo");

// Holds the repaint of a widget while it is rebuilt.
class TSemPintura
{
public:
    // Repaint stays off for the guard's lifetime. This way, rebuilding a list does not paint item
    // by item. Copying is deleted so that updates are turned back on only once.
    explicit TSemPintura(QWidget *w) : m_w(w) { m_w->setUpdatesEnabled(false); }
    ~TSemPintura() { m_w->setUpdatesEnabled(true); }
    TSemPintura(const TSemPintura &) = delete;
    TSemPintura &operator=(const TSemPintura &) = delete;

private:
    QWidget *m_w;
};
} // namespace

TPaginaAbreFormato::TPaginaAbreFormato(TfrmLogoAppForm *Form)
    : TPaginaWidget(TIdPagina::pgAbreFormato), m_form(Form)
{
    auto *l = new QVBoxLayout(this);
    auto *divisor = new QSplitter(Qt::Horizontal);
    l->addWidget(divisor);

    AbreFormato = new QTreeWidget;
    AbreFormato->setObjectName(QStringLiteral("AbreFormato"));
    AbreFormato->setHeaderHidden(true);
    divisor->addWidget(AbreFormato);

    PageArvore = new QTabWidget;
    PageArvore->setObjectName(QStringLiteral("PageArvore"));
    // Pages are switched only by code (AbreFormatoChange), never by the user.
    PageArvore->tabBar()->hide();
    divisor->addWidget(PageArvore);
    // Index 1 is PageArvore, so extra width on resize goes to the right side.
    divisor->setStretchFactor(1, 1);

    // Page 0: the formats of the chosen folder, and the path of the selected one below.
    auto *arquivos = new QWidget;
    auto *la = new QVBoxLayout(arquivos);
    la->setContentsMargins(0, 0, 0, 0);
    lt_Arquivos = new QTreeWidget;
    lt_Arquivos->setObjectName(QStringLiteral("lt_Arquivos"));
    lt_Arquivos->setColumnCount(3);
    lt_Arquivos->setHeaderLabels({QStringLiteral("Nome"), QStringLiteral("Criado em"), QStringLiteral("Caminho")});
    lt_Arquivos->setRootIsDecorated(false);
    lt_Arquivos->header()->setSectionsClickable(false);
    lt_Arquivos->setColumnWidth(0, 300);
    lt_Arquivos->setColumnWidth(1, 75);
    lt_Arquivos->setColumnWidth(2, 125);
    la->addWidget(lt_Arquivos);
    BarraNomeArquivo = new QLabel(TextoBarraNomeArquivo);
    BarraNomeArquivo->setObjectName(QStringLiteral("BarraNomeArquivo"));
    BarraNomeArquivo->setMinimumWidth(400);
    BarraNomeArquivo->setFrameShape(QFrame::StyledPanel);
    la->addWidget(BarraNomeArquivo);
    PageArvore->addTab(arquivos, QString());

    // Page 1: the scheduled-task frame. It holds the task editor's title field and page
    // control; the editor itself is not part of this page yet.
    frmTarefas1 = new QWidget;
    frmTarefas1->setObjectName(QStringLiteral("frmTarefas1"));
    auto *lt = new QVBoxLayout(frmTarefas1);
    ed_Titulo = new QLineEdit;
    ed_Titulo->setObjectName(QStringLiteral("ed_Titulo"));
    lt->addWidget(ed_Titulo);
    pc_Principal = new QTabWidget;
    pc_Principal->setObjectName(QStringLiteral("pc_Principal"));
    lt->addWidget(pc_Principal, 1);
    PageArvore->addTab(frmTarefas1, QString());

    // Clearing the tree reports a null current item, which AbreFormatoChange ignores.
    connect(AbreFormato, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *atual, QTreeWidgetItem *) { AbreFormatoChange(atual); });
    connect(lt_Arquivos, &QTreeWidget::itemSelectionChanged, this, [this] { lt_ArquivosSelecao(); });
    connect(lt_Arquivos, &QTreeWidget::itemDoubleClicked, this, [this] { lt_ArquivosDblClick(); });

    // The shell's moves (editing, Enter in the list) open formats through this page.
    if (m_form) {
        QObject::connect(m_form, &TfrmLogoAppForm::FormatoPedido, this, [this](const QString &Caminho, const QString &Nome) {
            LeFormato(Caminho, Nome);
        });
        m_form->DefineLeituraProvisoria(true);
    }
}

QString TPaginaAbreFormato::raiz() const
{
    if (m_raiz)
        return *m_raiz;
    // Without a form and without DefinaRaiz the root is empty, which MostraFormatos treats as a
    // missing library.
    return m_form ? m_form->PastaFormatos() : QString();
}

bool TPaginaAbreFormato::podeAgendar() const
{
    if (m_podeAgendar)
        return *m_podeAgendar;
    return m_form && m_form->Sessao().PodeAgendar();
}

void TPaginaAbreFormato::LeFormato(const QString &Caminho, const QString &Nome)
{
    // The check for a receiver means that, with nobody connected, the user gets a message instead
    // of a click that silently does nothing.
    if (isSignalConnected(QMetaMethod::fromSignal(&TPaginaAbreFormato::FormatoEscolhido)))
        emit FormatoEscolhido(Caminho, Nome);
    else
        MostraMensagem(QStringLiteral("A abertura de formatos salvos ainda não está disponível nesta versão."),
                       m_form ? m_form->TituloMensagem() : QString(), TTipoMensagem::Informacao);
}

std::optional<TIdPagina> TPaginaAbreFormato::Avanca()
{
    if (!m_form)
        return std::nullopt;
    TEstadoAssistente &estado = m_form->Assistente;
    const QList<QTreeWidgetItem *> sel = lt_Arquivos->selectedItems();
    if (EhServidor()) {
        // The server edition does not use the list selection. It resolves the wizard's task file
        // against the root, and an empty result means the file was not found there.
        const QString arquivo = ArquivoTarefaSeguro(estado.ArquivoTarefa, raiz());
        if (arquivo.isEmpty()) {
            MostraErro(QStringLiteral("Arquivo: ") + estado.ArquivoTarefa + QStringLiteral(" não localizado!"));
        } else {
            // This is the same state a double click sets, and it is set before LeFormato so the
            // reader sees it.
            estado.Situacao = 2;
            LeFormato(arquivo, QFileInfo(arquivo).completeBaseName());
        }
    } else if (!sel.isEmpty()) {
        estado.Situacao = 2;
        LeFormato(sel.first()->text(2), sel.first()->text(0));
    } else {
        MostraErro(QStringLiteral("Escolha uma consulta!"));
    }
    return std::nullopt;
}

void TPaginaAbreFormato::Entra(TIdPagina De)
{
    // The client edition comes here from the login page: the library is read then.
    if (De == TIdPagina::pgSenha && EhCliente())
        MostraFormatos();
}

bool TPaginaAbreFormato::MostraFormatos()
{
    const QString raiz = this->raiz();
    AbreFormato->clear();
    if (!raiz.isEmpty())
        LeArvore(nullptr, raiz);
    // A library with no sub-folders gets the default folders created and is read again. An empty
    // root skips both steps and fails below.
    if (AbreFormato->topLevelItemCount() == 0 && !raiz.isEmpty()) {
        CriaPastasPadraoBiblioteca(raiz);
        LeArvore(nullptr, raiz);
    }
    const bool achou = AbreFormato->topLevelItemCount() > 0;
    // The tasks node is added after the folders, so it is the last top-level item and item 0 is
    // always a folder.
    if (achou && podeAgendar()) {
        auto *tarefas = new QTreeWidgetItem(AbreFormato, {QStringLiteral("Tarefas agendadas")});
        tarefas->setData(0, RoleImagem, ImagemBiblioteca::Tarefas);
        tarefas->setIcon(0, TfrmImage::Instancia().Icone(ImagemBiblioteca::Tarefas, ImagemBiblioteca::Tarefas));
        tarefas->setData(0, RoleNoTarefas, true);
    }
    if (!achou) {
        MostraErro(QStringLiteral("Não foi encontrado estrutura de arquivos a partir de:") + QStringLiteral("\r\n") +
                   raiz);
        return false;
    }
    // After clear there is no current item, so this fires currentItemChanged, and the first
    // folder's formats get listed.
    AbreFormato->setCurrentItem(AbreFormato->topLevelItem(0));
    return true;
}

void TPaginaAbreFormato::LeArvore(QTreeWidgetItem *Pai, const QString &Pasta)
{
    // A folder shows the closed folder, and the open one when selected.
    const QIcon iconePasta = TfrmImage::Instancia().Icone(ImagemIcone::Pasta, ImagemBiblioteca::Pasta);
    for (const QString &nome : SubPastasBiblioteca(Pasta)) {
        auto *no = Pai ? new QTreeWidgetItem(Pai, {nome}) : new QTreeWidgetItem(AbreFormato, {nome});
        no->setData(0, RoleImagem, ImagemBiblioteca::Pasta);
        no->setIcon(0, iconePasta);
        LeArvore(no, QDir(Pasta).filePath(nome));
    }
}

QString TPaginaAbreFormato::NomeDiretorio(const QTreeWidgetItem *No, const QString &Sufixo)
{
    QString caminho = Sufixo;
    // Walks up to the top, putting each name before the path. For example, node B under A with an
    // empty Sufixo gives "A/B/".
    for (const QTreeWidgetItem *n = No; n; n = n->parent())
        caminho = n->text(0) + QLatin1Char('/') + caminho;
    return caminho;
}

void TPaginaAbreFormato::AbreFormatoChange(QTreeWidgetItem *No)
{
    if (!No)
        return;
    // The tasks node is told by its role, not its text, so a folder with the same name is still
    // listed as a folder.
    if (No->data(0, RoleNoTarefas).toBool()) {
        PageArvore->setCurrentIndex(1);
        // No task is listed here yet: the frame has nothing to edit.
        ed_Titulo->setEnabled(false);
        pc_Principal->setEnabled(false);
        // Emitted after disabling, so a listener can re-enable the fields when an edit is open.
        emit m_avisos.TarefasMostradas();
        return;
    }
    PageArvore->setCurrentIndex(0);
    QString raiz = this->raiz();
    // NomeDiretorio already ends with '/'; with the root's slash the result is root/A/B/.
    if (!raiz.endsWith(QLatin1Char('/')))
        raiz += QLatin1Char('/');
    LeDiretorio(raiz + NomeDiretorio(No));
}

void TPaginaAbreFormato::LeDiretorio(const QString &Pasta)
{
    BarraNomeArquivo->clear();
    // Read before the guard, so repaint is held only while the list is rebuilt.
    const QList<TArquivoFormato> formatos = FormatosDaPasta(Pasta);
    TSemPintura guarda(lt_Arquivos);
    lt_Arquivos->clear();
    for (const TArquivoFormato &a : formatos) {
        auto *i = new QTreeWidgetItem(lt_Arquivos, {a.Nome, a.Data, a.Caminho});
        i->setData(0, RoleImagem, a.Imagem);
        i->setIcon(0, TfrmImage::Instancia().Icone(a.Imagem, a.Imagem));
    }
}

void TPaginaAbreFormato::lt_ArquivosSelecao()
{
    const QList<QTreeWidgetItem *> sel = lt_Arquivos->selectedItems();
    // The third column holds the full path shown in the bar.
    if (!sel.isEmpty())
        BarraNomeArquivo->setText(sel.first()->text(2));
}

void TPaginaAbreFormato::lt_ArquivosDblClick()
{
    const QList<QTreeWidgetItem *> sel = lt_Arquivos->selectedItems();
    if (sel.isEmpty())
        return;
    // A double click runs the analysis, also after one was opened to edit.
    if (m_form)
        m_form->Assistente.Situacao = 2;
    LeFormato(sel.first()->text(2), sel.first()->text(0));
}

void TPaginaAbreFormato::MostraErro(const QString &Mensagem)
{
    // With a form, the message goes through the form; otherwise a standalone box is shown.
    if (m_form)
        m_form->MensagemLocal(Mensagem, TTipoMensagem::Erro);
    else
        MostraMensagem(Mensagem, QString(), TTipoMensagem::Erro);
}

void TPaginaAbreFormato::HospedeEditor(QWidget *Editor, QLineEdit *Titulo, QTabWidget *Paginas)
{
    // Deleting the placeholders removes them from the frame's layout. The pointers then refer to
    // the editor's widgets, which AbreFormatoChange disables from then on.
    delete ed_Titulo;
    delete pc_Principal;
    ed_Titulo = Titulo;
    pc_Principal = Paginas;
    frmTarefas1->layout()->addWidget(Editor);
}

std::optional<TSelecaoFormato::TFormato> TPaginaAbreFormato::FormatoSelecionado() const
{
    const QList<QTreeWidgetItem *> selecao = lt_Arquivos->selectedItems();
    if (selecao.isEmpty())
        return std::nullopt;
    return TFormato{selecao.first()->text(2), selecao.first()->text(0)};
}

const QWidget *TPaginaAbreFormato::ListaFormatos() const { return lt_Arquivos; }

std::optional<QString> TPaginaAbreFormato::PastaSelecionada() const
{
    if (!AbreFormato)
        return std::nullopt;
    const QTreeWidgetItem *no = AbreFormato->currentItem();
    // The tasks node, or no current node, falls back to the first folder. If the library is empty
    // the tree has no items (the tasks node is added only with folders), and the result is
    // nothing.
    if (!no || no->data(0, RoleNoTarefas).toBool())
        no = AbreFormato->topLevelItem(0);
    if (!no)
        return std::nullopt;
    return NomeDiretorio(no);
}

void TPaginaAbreFormato::RelejaSelecionada()
{
    // Re-reads the current folder's list. On the tasks node it shows the frame again and emits
    // TarefasMostradas again.
    if (AbreFormato && AbreFormato->currentItem())
        AbreFormatoChange(AbreFormato->currentItem());
}
