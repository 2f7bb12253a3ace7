#pragma once
// Messages to the user, and the workstation's message sinks (widgets): the run tree of the
// server panel and the message boxes.
//
// Every message to the user passes through MostraMensagem (kinds: TTipoMensagem). In the
// server edition a message can go, instead of a box, to the run tree (IncluiMsgLog); the
// answer is then always yes. Errors and warnings are collected as the error text of the
// current operation (RegistraErro, core/qvufnger_msg.h).
#include "core/qvufnger_msg.h"
#include "core/qvumensageiro.h"
#include "platform/interaction.h"

#include <QIcon>
#include <QObject>
#include <QPersistentModelIndex>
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

// Run-tree images: 25 error/warning/information... as the image holder (core/qvfimage.h)
// numbers them. The item keeps its image index under RoleImagemArvore and shows the
// holder's icon of that index.
constexpr int RoleImagemArvore = Qt::UserRole + 25;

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

    // Makes a line of the tree the current group (null: none): the messages that follow go
    // under it.
    void DefineGrupo(QTreeWidgetItem *Grupo);

    QTreeWidgetItem *RaizAtual() const;
    QTreeWidgetItem *GrupoAtual() const;

private:
    QTreeWidgetItem *noValido(const QPersistentModelIndex &indice) const;

    QTreeWidget *m_arvore;
    QPersistentModelIndex m_raiz;
    QPersistentModelIndex m_grupo;
};

// Messages as boxes, exactly as MostraMensagem shows them. Without MostraDialogo the server
// edition only logs them (MostraMensagem's no-dialog mode); the other editions always show
// the box.
class TMensageiroCaixa : public TMensageiro
{
public:
    explicit TMensageiroCaixa(bool MostraDialogo = true) : m_mostraDialogo(MostraDialogo) {}
    bool Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo = {}) override;

private:
    bool m_mostraDialogo;
};

// A message as the box and the run tree show it: at most 501 characters (longer ones are
// cut to 496 and "...").
QString TextoMensagemCurto(const QString &Texto);

// Answers for a run without a person at the screen (the server edition's task runs and its
// automatic login), installed for its life: each box is handed to Registra, a question is
// answered Yes (else OK, or the box's default) and a file or text box is left as it stands.
class TRespostasAutomaticas : public ombrix::InteractionResponder
{
public:
    explicit TRespostasAutomaticas(std::function<void(const ombrix::MessageBoxRequest &)> Registra);
    ~TRespostasAutomaticas() override;
    QMessageBox::StandardButton messageBox(QWidget *, const ombrix::MessageBoxRequest &req) override;
    QString fileDialog(QWidget *, const ombrix::FileDialogRequest &) override { return {}; }
    QString inputText(QWidget *, const ombrix::InputTextRequest &req) override { return req.text; }

private:
    std::function<void(const ombrix::MessageBoxRequest &)> m_registra;
    ombrix::InteractionResponder *m_anterior;
};
