#pragma once
// Every message to the user passes through MostraMensagem (kinds: TTipoMensagem of
// core/qvumensageiro.h). In the server edition a message can go, instead of a box, to the
// run tree (IncluiMsgLog); the answer is then always yes. Errors and warnings are
// collected as the error text of the current operation (RegistraErro).
//
// MostraMensagem and IncluiMsgLog show widgets: they are built in core/qvfmensageiro.cpp
// with the sinks that do the same for logic (core/qvfmensageiro.h). Logic reports through
// the session context's sink, not through these.
#include "core/qvumensageiro.h"

#include <QIcon>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

bool MostraMensagem(const QString &Mensagem, const QString &Titulo, TTipoMensagem Tipo, QTreeWidget *Arvore = nullptr,
                    bool MostraDialogo = true);

// Adds a line to the run tree: Raiz, a new root (the task's line); Grupo, a group under the
// current root; any other kind, a message under the current group. Each tree keeps its own
// current root and group (TMensageiroArvore). Returns the group node for Grupo, else null.
QTreeWidgetItem *IncluiMsgLog(TTipoMensagem Tipo, const QString &Mensagem, QTreeWidget *Arvore, bool Raiz);

// Errors and warnings are added to ErrosAcumulados; information and questions clear the
// error state; Grupo only reads it. Returns ErroRegistrado.
bool RegistraErro(TTipoMensagem Tipo, const QString &Mensagem);

// The error state of the current operation.
extern bool ErroRegistrado;
extern QString ErrosAcumulados;

// Run-tree images: 25 error/warning/information... as the image holder numbers them.
// The item keeps its image index under RoleImagemArvore; a program that has the image
// holder installs a provider that turns the index into an icon.
constexpr int RoleImagemArvore = Qt::UserRole + 25;
void DefineProvedorImagensArvore(std::function<QIcon(int)> provedor);
