#pragma once
// Every message to the user passes through MostraMensagem. Kinds:
//   0 error, 1 warning, 2 information, 3 yes/no, 4 yes/no/cancel, 5 ok/cancel,
//  -1 group heading (run tree only).
// In the server edition a message can go, instead of a box, to the run tree
// (IncluiMsgLog); the answer is then always yes. Errors and warnings are collected
// as the error text of the current operation (RegistraErro).
#include <QIcon>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

bool MostraMensagem(const QString &Mensagem, const QString &Titulo, int Tipo, QTreeWidget *Arvore = nullptr,
                    bool MostraDialogo = true);

QTreeWidgetItem *IncluiMsgLog(int Tipo, const QString &Mensagem, QTreeWidget *Arvore, bool Raiz);

bool RegistraErro(int Tipo, const QString &Mensagem);

// The error state of the current operation.
extern bool ErroRegistrado;
extern QString ErrosAcumulados;
// The last root node and group node added to a run tree.
extern QTreeWidgetItem *NoRaizAtual;
extern QTreeWidgetItem *NoGrupoAtual;

// Run-tree images: 25 error/warning/information... as the image holder numbers them.
// The item keeps its image index under RoleImagemArvore; a program that has the image
// holder installs a provider that turns the index into an icon.
constexpr int RoleImagemArvore = Qt::UserRole + 25;
void DefineProvedorImagensArvore(std::function<QIcon(int)> provedor);
