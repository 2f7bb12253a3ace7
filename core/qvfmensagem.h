#pragma once
// Messages and the run tree: the server edition shows a message, instead of a box, as a
// node of the run tree (IncluiMsgLog); the answer is then always yes. Without the tree
// (or in the other editions) the message is the box of core/qvufnger_msg.h.
#include "core/qvufnger_msg.h"

#include <QIcon>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

bool MostraMensagem(const QString &Mensagem, const QString &Titulo, int Tipo, QTreeWidget *Arvore,
                    bool MostraDialogo = true);

QTreeWidgetItem *IncluiMsgLog(int Tipo, const QString &Mensagem, QTreeWidget *Arvore, bool Raiz);

// The last root node and group node added to a run tree.
extern QTreeWidgetItem *NoRaizAtual;
extern QTreeWidgetItem *NoGrupoAtual;

// Run-tree images: 25 error/warning/information... as the image holder numbers them.
// The item keeps its image index under RoleImagemArvore; a program that has the image
// holder installs a provider that turns the index into an icon.
constexpr int RoleImagemArvore = Qt::UserRole + 25;
void DefineProvedorImagensArvore(std::function<QIcon(int)> provedor);
