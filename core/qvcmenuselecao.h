#pragma once
// The selection menu of panels full of check boxes: a right click offers to tick all,
// untick all, invert, or find the boxes whose caption contains a text (painted yellow).
//
// One event filter per process (TDUMMY) is installed on the containers, check boxes and
// labels that AtribuiMenuSelecao hooks, reacts to mouse presses and keeps the menu's
// state. Everything here belongs to the GUI thread.
#include <QObject>
#include <QPointer>
#include <QString>

class QEvent;
class QMenu;
class QWidget;

// Hooks the menu on a container that has at least one child: the container itself (a
// tab sheet, a panel or a group box, and the scroll box around it), its check boxes and
// labels, and those of its child containers (one level deep).
void AtribuiMenuSelecao(QWidget *Container);

class TDUMMY : public QObject
{
    Q_OBJECT
public:
    // What an item of the menu does (the item's tag).
    enum TAcao { MarcarTodos = 0, DesmarcarTodos = 1, InverterSelecao = 2, Buscar = 3 };

    // The one filter of the process.
    static TDUMMY &instancia();

    // A mouse press on a hooked control: sets the target, and on the right button
    // prepares the menu and pops it up at the mouse cursor.
    static void MostraMenuSelecao(QWidget *Sender, Qt::MouseButton Button);
    // The part of MostraMenuSelecao before the popup: the menu ready to show, or null
    // when there is nothing to show (not the right button).
    static QMenu *PreparaMenuSelecao(QWidget *Sender, Qt::MouseButton Button);

    // Menu "Procurar": asks for a text (pre-filled with TextoProcurado), keeps it and
    // highlights the boxes and labels of PainelSelecao whose caption contains it.
    static void Procurar();
    // The main form's find action: Procurar, when PainelSelecao can take the focus.
    static void ExecutaBusca();

    // Runs an action of the menu on a container; Texto is the search text of Buscar.
    static void Executa(QWidget *Container, TAcao Acao, const QString &Texto = QString());

    // The menu, created on first use as a child of the clicked control's window, then
    // reused (null before).
    static QMenu *Menu();
    // The container the menu acts on, set by each click.
    static QWidget *Painel();
    static void DefinePainel(QWidget *Painel);
    // The last text searched, offered again next time.
    static QString TextoProcurado();
    static void DefineTextoProcurado(const QString &Texto);

protected:
    bool eventFilter(QObject *Objeto, QEvent *Evento) override;

private:
    TDUMMY() = default;
    QPointer<QMenu> m_menu;
    QPointer<QWidget> m_painel;
    QString m_textoProcurado;
};
