/*
 * Routes every message to the user either to a box, asked through the platform's machine
 * interface, or to a line of a run tree. A tree's sink is a child QObject of that tree, so
 * DaArvore finds the same sink again and it goes away with the tree. The sink keeps its current
 * root and group as persistent indexes, so a cleared tree leaves them invalid instead of dangling.
 * MostraMensagem chooses between the two paths. TRespostasAutomaticas replaces the installed
 * responder while it lives and puts the previous one back when destroyed.
 */
#include "core/qvfmensageiro.h"

#include "core/qvfimage.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_msg.h"
#include "core/qvufnger_tipos.h"
#include "platform/machine.h"

#include <QTreeWidget>

namespace {

// The index is stored even when negative; only an index of zero or more gets an icon.
void marcaImagem(QTreeWidgetItem *item, int imagem)
{
    item->setData(0, RoleImagemArvore, imagem);
    if (imagem >= 0)
        item->setIcon(0, TfrmImage::Instancia().il_ImagensAtivas.value(imagem));
}

int imagemDoTipo(TTipoMensagem tipo)
{
    switch (tipo) {
    case TTipoMensagem::Erro:
    case TTipoMensagem::Aviso: return 25;
    case TTipoMensagem::Informacao: return 26;
    case TTipoMensagem::SimNao:
    case TTipoMensagem::SimNaoCancela:
    case TTipoMensagem::OkCancela: return 27;
    // Grupo and any unlisted kind get -1, that is no icon.
    default: return -1;
    }
}

} // namespace

QString TextoMensagemCurto(const QString &Texto)
{
    // A 600-character text becomes 496 characters plus "...", 499 in all; a text of exactly 501
    // stays whole.
    return Texto.size() > 501 ? Texto.left(496) + QStringLiteral("...") : Texto;
}

// ---- run tree ----------------------------------------------------------------------------

TMensageiroArvore::TMensageiroArvore(QTreeWidget *Arvore) : QObject(Arvore), m_arvore(Arvore)
{
    setObjectName(QStringLiteral("MensageiroArvore"));
}

TMensageiroArvore *TMensageiroArvore::DaArvore(QTreeWidget *Arvore)
{
    if (!Arvore)
        return nullptr;
    // An empty name matches any name, so this takes the first direct child of this type; since a
    // new sink is parented to the tree, each tree gets only one.
    if (auto *m = Arvore->findChild<TMensageiroArvore *>(QString(), Qt::FindDirectChildrenOnly))
        return m;
    return new TMensageiroArvore(Arvore);
}

QTreeWidgetItem *TMensageiroArvore::noValido(const QPersistentModelIndex &indice) const
{
    // An index from another model is refused, and an index made invalid by removing its row yields
    // null.
    if (!indice.isValid() || indice.model() != m_arvore->model())
        return nullptr;
    return m_arvore->itemFromIndex(indice);
}

void TMensageiroArvore::DefineGrupo(QTreeWidgetItem *Grupo)
{
    // A null group clears the current group, so the following messages go to the top level.
    m_grupo = Grupo ? QPersistentModelIndex(m_arvore->indexFromItem(Grupo)) : QPersistentModelIndex();
}

QTreeWidgetItem *TMensageiroArvore::RaizAtual() const { return noValido(m_raiz); }
QTreeWidgetItem *TMensageiroArvore::GrupoAtual() const { return noValido(m_grupo); }

void TMensageiroArvore::IncluiRaiz(const QString &Texto)
{
    auto *item = new QTreeWidgetItem(m_arvore, QStringList{Texto});
    marcaImagem(item, 28);
    // The current group is not reset, so messages keep going under the old group until a new group
    // is added.
    m_raiz = m_arvore->indexFromItem(item);
}

QTreeWidgetItem *TMensageiroArvore::IncluiGrupo(const QString &Texto)
{
    QTreeWidgetItem *raiz = RaizAtual();
    QTreeWidgetItem *item = raiz ? new QTreeWidgetItem(raiz, QStringList{Texto}) : new QTreeWidgetItem(m_arvore, QStringList{Texto});
    marcaImagem(item, -1);
    m_grupo = m_arvore->indexFromItem(item);
    return item;
}

void TMensageiroArvore::Inclui(TTipoMensagem Tipo, const QString &Texto)
{
    if (Tipo == TTipoMensagem::Grupo) {
        IncluiGrupo(Texto);
        return;
    }
    QTreeWidgetItem *grupo = GrupoAtual();
    QTreeWidgetItem *item = grupo ? new QTreeWidgetItem(grupo, QStringList{Texto}) : new QTreeWidgetItem(m_arvore, QStringList{Texto});
    marcaImagem(item, imagemDoTipo(Tipo));
    // Only the kinds EhErro accepts are collected and logged; the tree line is added for every
    // kind.
    if (EhErro(Tipo)) {
        RegistraErro(Tipo, Texto);
        GravaLog(QStringLiteral("IncluiMsgLog - ") + Texto);
    }
}

bool TMensageiroArvore::Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &)
{
    // The title is ignored, and the suffix is appended after the cut, so a line can reach 505
    // characters (501 plus " (Sim)").
    QString texto = TextoMensagemCurto(Texto);
    switch (Tipo) {
    case TTipoMensagem::SimNao:
    case TTipoMensagem::SimNaoCancela: texto += QStringLiteral(" (Sim)"); break;
    case TTipoMensagem::Erro:
    case TTipoMensagem::Aviso:
    case TTipoMensagem::Informacao:
    case TTipoMensagem::OkCancela: texto += QStringLiteral(" (Ok)"); break;
    default: break;
    }
    Inclui(Tipo, texto);
    // Every kind answers true, so a question shown in the tree counts as answered yes.
    return true;
}

QTreeWidgetItem *IncluiMsgLog(TTipoMensagem Tipo, const QString &Mensagem, QTreeWidget *Arvore, bool Raiz)
{
    TMensageiroArvore *m = TMensageiroArvore::DaArvore(Arvore);
    if (!m)
        return nullptr;
    // Raiz wins over Tipo: a root line is added whatever the kind, and null is returned.
    if (Raiz) {
        m->IncluiRaiz(Mensagem);
        return nullptr;
    }
    if (Tipo == TTipoMensagem::Grupo)
        return m->IncluiGrupo(Mensagem);
    m->Inclui(Tipo, Mensagem);
    return nullptr;
}

// ---- boxes ---------------------------------------------------------------------------------

bool TMensageiroCaixa::Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo)
{
    return MostraMensagem(Texto, Titulo, Tipo, nullptr, m_mostraDialogo);
}

bool MostraMensagem(const QString &Mensagem, const QString &Titulo, TTipoMensagem Tipo, QTreeWidget *Arvore,
                    bool MostraDialogo)
{
    // Only the server edition has the no-dialog mode; the others always show the box.
    if (EdicaoAtual() != TEdicao::Dravik)
        MostraDialogo = true;

    if (!MostraDialogo) {
        // With a null tree DaArvore gives null, the message is dropped and the call still answers
        // true.
        if (TMensageiroArvore *m = TMensageiroArvore::DaArvore(Arvore))
            m->Mensagem(Tipo, Mensagem, Titulo);
        return true;
    }

    // Kinds not listed below, such as Grupo, fall back to a plain box.
    ombrix::MessageKind tipo = ombrix::MessageKind::Plain;
    switch (Tipo) {
    case TTipoMensagem::Erro: tipo = ombrix::MessageKind::Error; break;
    case TTipoMensagem::Aviso: tipo = ombrix::MessageKind::Warning; break;
    case TTipoMensagem::Informacao: tipo = ombrix::MessageKind::Information; break;
    case TTipoMensagem::SimNao: tipo = ombrix::MessageKind::YesNo; break;
    case TTipoMensagem::SimNaoCancela: tipo = ombrix::MessageKind::YesNoCancel; break;
    case TTipoMensagem::OkCancela: tipo = ombrix::MessageKind::OkCancel; break;
    default: break;
    }
    const QString texto = TextoMensagemCurto(Mensagem);
    // The collected error text is the cut one, the same text the box shows.
    if (EhErro(Tipo))
        RegistraErro(Tipo, texto);
    // The one seam for boxes: the window's responder shows it, tests answer it.
    const ombrix::MessageAnswer r = ombrix::machine().ask(tipo, texto, Titulo);
    // Only the question kinds can answer true; errors, warnings and information always return
    // false.
    if (Tipo == TTipoMensagem::SimNao || Tipo == TTipoMensagem::SimNaoCancela)
        return r == ombrix::MessageAnswer::Yes;
    if (Tipo == TTipoMensagem::OkCancela)
        return r == ombrix::MessageAnswer::Ok;
    return false;
}

TRespostasAutomaticas::TRespostasAutomaticas(std::function<void(const ombrix::MessageBoxRequest &)> Registra)
    : m_registra(std::move(Registra)), m_anterior(&ombrix::interaction())
{
    // m_anterior is taken before this call replaces the responder, so nested instances must be
    // destroyed in reverse order of creation for each to restore the right one.
    ombrix::setInteraction(this);
}

TRespostasAutomaticas::~TRespostasAutomaticas() { ombrix::setInteraction(m_anterior); }

QMessageBox::StandardButton TRespostasAutomaticas::messageBox(QWidget *, const ombrix::MessageBoxRequest &req)
{
    if (m_registra)
        m_registra(req);
    // Yes is preferred to Ok: Yes|No gives Yes and Ok|Cancel gives Ok. A box with neither gets its
    // default button, or Ok when it has none, even if Ok is not among its buttons.
    for (auto b : {QMessageBox::Yes, QMessageBox::Ok})
        if (req.buttons.testFlag(b))
            return b;
    return req.defaultButton != QMessageBox::NoButton ? req.defaultButton : QMessageBox::Ok;
}
