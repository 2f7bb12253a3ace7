/*
 * Keeps the run tree with integer message kinds and a single current root and group shared by
 * every tree, held as global pointers paired with persistent indexes. Kind -1 adds a group, kinds
 * 0 and 1 are collected as errors and logged, and the others add plain message lines. Icons come
 * from a provider that DefineProvedorImagensArvore installs; without one, items carry only their
 * image index. MostraMensagem sends a message to the tree only in the server edition when no
 * dialog is asked for, and otherwise hands it to the box overload.
 */
#include "core/qvfmensagem.h"

#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"

#include <QTreeWidget>

// These pointers are shared by all trees, so using a second tree drops the first tree's root and
// group, because their model differs.
QTreeWidgetItem *NoRaizAtual = nullptr;
QTreeWidgetItem *NoGrupoAtual = nullptr;

namespace {
std::function<QIcon(int)> g_provedorImagens;

void marcaImagem(QTreeWidgetItem *item, int imagem)
{
    item->setData(0, RoleImagemArvore, imagem);
    // Without an installed provider the item keeps only its index under RoleImagemArvore.
    if (imagem >= 0 && g_provedorImagens)
        item->setIcon(0, g_provedorImagens(imagem));
}

int imagemDoTipo(int tipo)
{
    switch (tipo) {
    case 0:
    case 1: return 25;
    case 2: return 26;
    case 3:
    case 4:
    case 5: return 27;
    default: return -1;
    }
}

// The current root and group are also followed as persistent indexes: a node that is gone
// (its tree cleared or destroyed) is forgotten instead of being dereferenced.
QPersistentModelIndex g_indiceRaiz;
QPersistentModelIndex g_indiceGrupo;

// The pointer must still be the item at the stored index; a new item standing in the same row
// after a clear does not count.
QTreeWidgetItem *noValido(QTreeWidgetItem *item, const QPersistentModelIndex &indice, QTreeWidget *arvore)
{
    if (!item || !indice.isValid() || indice.model() != arvore->model())
        return nullptr;
    return arvore->itemFromIndex(indice) == item ? item : nullptr;
}

} // namespace

void DefineProvedorImagensArvore(std::function<QIcon(int)> provedor) { g_provedorImagens = std::move(provedor); }

QTreeWidgetItem *IncluiMsgLog(int Tipo, const QString &Mensagem, QTreeWidget *Arvore, bool Raiz)
{
    if (!Arvore)
        return nullptr;
    // Both pointers are checked again on every call, before any of them is used as a parent.
    NoRaizAtual = noValido(NoRaizAtual, g_indiceRaiz, Arvore);
    NoGrupoAtual = noValido(NoGrupoAtual, g_indiceGrupo, Arvore);

    if (Raiz) {
        auto *item = new QTreeWidgetItem(Arvore, QStringList{Mensagem});
        marcaImagem(item, 28);
        NoRaizAtual = item;
        g_indiceRaiz = Arvore->indexFromItem(item);
        return nullptr;
    }
    // Kind -1 is a group: it goes under the current root, or at the top without one, and becomes
    // the current group.
    if (Tipo == -1) {
        QTreeWidgetItem *item = NoRaizAtual ? new QTreeWidgetItem(NoRaizAtual, QStringList{Mensagem})
                                            : new QTreeWidgetItem(Arvore, QStringList{Mensagem});
        marcaImagem(item, -1);
        NoGrupoAtual = item;
        g_indiceGrupo = Arvore->indexFromItem(item);
        return item;
    }
    QTreeWidgetItem *item = NoGrupoAtual ? new QTreeWidgetItem(NoGrupoAtual, QStringList{Mensagem})
                                         : new QTreeWidgetItem(Arvore, QStringList{Mensagem});
    marcaImagem(item, imagemDoTipo(Tipo));
    if (Tipo == 0 || Tipo == 1) {
        RegistraErro(Tipo, Mensagem);
        GravaLog(QStringLiteral("IncluiMsgLog - ") + Mensagem);
    }
    return nullptr;
}

bool MostraMensagem(const QString &Mensagem, const QString &Titulo, int Tipo, QTreeWidget *Arvore,
                    bool MostraDialogo)
{
    // Only the server edition has the no-dialog mode; the others always show the box.
    if (MostraDialogo || EdicaoAtual() != TEdicao::Dravik)
        return MostraMensagem(Mensagem, Titulo, Tipo);
    QString texto = TextoDaMensagem(Mensagem);
    switch (Tipo) {
    case 3:
    case 4: texto += QStringLiteral(" (Sim)"); break;
    case 0:
    case 1:
    case 2:
    case 5: texto += QStringLiteral(" (Ok)"); break;
    default: break;
    }
    // A null tree drops the message; the answer is still true.
    if (Arvore)
        IncluiMsgLog(Tipo, texto, Arvore, false);
    return true;
}
