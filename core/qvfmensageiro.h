#pragma once
// The workstation's message sinks (widgets): the run tree of the server panel and the
// message boxes. MostraMensagem and IncluiMsgLog (core/qvufnger_msg.h) are built on them.
#include "core/qvumensageiro.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Messages as lines of a run tree. The sink keeps the tree's current root (a task's line)
// and group (a heading under it); a message goes under the current group, or at the top
// when there is none; a group goes under the current root, or at the top. A node that is
// gone (the tree cleared) is forgotten, not dereferenced. Errors and warnings are also
// collected (RegistraErro) and written to the diagnostic log. Every question answers yes.
//
// The sink is a child of its tree: it goes with the tree (TMensageiroArvore::DaArvore
// finds or makes it).
class TMensageiroArvore : public QObject, public TMensageiro
{
    Q_OBJECT
public:
    explicit TMensageiroArvore(QTreeWidget *Arvore);
    // The tree's own sink (made on first use).
    static TMensageiroArvore *DaArvore(QTreeWidget *Arvore);

    // As the run tree shows a message: cut to 501 characters, with the answer that it
    // stands for (" (Sim)" after a yes/no question, " (Ok)" after the others).
    bool Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo = {}) override;

    // A new root line; the current group stays.
    void IncluiRaiz(const QString &Texto);
    // A group line under the current root, which becomes the current group.
    QTreeWidgetItem *IncluiGrupo(const QString &Texto);
    // A line of the kind under the current group, as it stands.
    void Inclui(TTipoMensagem Tipo, const QString &Texto);

    QTreeWidgetItem *RaizAtual() const;
    QTreeWidgetItem *GrupoAtual() const;

private:
    QTreeWidgetItem *noValido(const QPersistentModelIndex &indice) const;

    QTreeWidget *m_arvore;
    QPersistentModelIndex m_raiz;
    QPersistentModelIndex m_grupo;
};

// Messages as boxes, exactly as MostraMensagem shows them.
class TMensageiroCaixa : public TMensageiro
{
public:
    bool Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo = {}) override;
};

// A message as the box and the run tree show it: at most 501 characters (longer ones are
// cut to 496 and "...").
QString TextoMensagemCurto(const QString &Texto);
