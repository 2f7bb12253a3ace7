/*
 * Adds a right-click selection menu to containers of check boxes and labels. AtribuiMenuSelecao
 * installs the single process-wide TDUMMY event filter on a container, on the scroll-area viewport
 * around it, and on the boxes and labels one level down. eventFilter passes each mouse press to
 * MostraMenuSelecao, which records the target container in m_painel and clears earlier search
 * highlights. On the right button it also builds or reuses the menu and pops it up. Menu items and
 * the find action then call Executa on that stored container, which ticks, unticks, inverts or
 * highlights the boxes and labels that nivel picks.
 */
#include "core/qvcmenuselecao.h"

#include "core/qvufnger_log.h"
#include "platform/interaction.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>

namespace {

// Dynamic property set on a highlighted widget. Its value is the widget's autoFillBackground
// before highlighting, and its presence tells destaca the widget must be restored later.
constexpr char PropriedadeDestaque[] = "ombrixDestaqueSelecao";

bool ehCaixa(const QObject *o) { return qobject_cast<const QCheckBox *>(o) != nullptr; }
bool ehRotulo(const QObject *o) { return qobject_cast<const QLabel *>(o) != nullptr; }
bool ehCaixaOuRotulo(const QObject *o) { return ehCaixa(o) || ehRotulo(o); }

// A tab sheet, a panel or a group box: a plain widget or frame (tab pages and panels are
// those), a group box, or one of the suite's own panels (a frame of a class of its own).
bool ehContainer(const QWidget *w)
{
    // Boxes and labels are never containers, which matters because QLabel derives from QFrame and
    // would otherwise pass the frame test below.
    if (!w || ehCaixaOuRotulo(w))
        return false;
    if (qobject_cast<const QGroupBox *>(w))
        return true;
    const QMetaObject *mo = w->metaObject();
    // Exact class match only: a subclass has its own meta-object and falls through to the last
    // test.
    if (mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject)
        return true;
    // A frame subclass counts only when its class name does not start with 'Q', which leaves out
    // Qt's own frame classes. Scroll areas are excluded explicitly. For example, TPainel passes
    // and QSplitter does not.
    return qobject_cast<const QFrame *>(w) && !qobject_cast<const QAbstractScrollArea *>(w)
        && !QByteArray(mo->className()).startsWith('Q');
}

// Direct children only, so grandchildren are reached just through nivel or the one-level descent
// in AtribuiMenuSelecao.
QList<QWidget *> filhos(const QWidget *w) { return w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly); }

bool containerComFilhos(const QWidget *w) { return ehContainer(w) && !filhos(w).isEmpty(); }

void instala(QWidget *w) { w->installEventFilter(&TDUMMY::instancia()); }

void hook(QWidget *w)
{
    if (ehCaixaOuRotulo(w))
        instala(w);
}

// The scroll box a container sits in: the scroll area whose viewport is its parent.
QWidget *viewportDeRolagem(const QWidget *w)
{
    // Example: a panel inside a QScrollArea has the area's viewport as parent and the area as
    // grandparent. The viewport is returned so clicks on the empty space around the panel also
    // reach the filter.
    QWidget *pai = w->parentWidget();
    if (!pai)
        return nullptr;
    auto *area = qobject_cast<QAbstractScrollArea *>(pai->parentWidget());
    return area && area->viewport() == pai ? pai : nullptr;
}

// The widgets an action applies to: the container's own children, or those of its
// child containers when it holds no box or label of its own but holds containers.
QList<QWidget *> nivel(QWidget *Container)
{
    const QList<QWidget *> proprios = filhos(Container);
    const bool temCaixaOuRotulo = std::any_of(proprios.begin(), proprios.end(), ehCaixaOuRotulo);
    const bool temContainer = std::any_of(proprios.begin(), proprios.end(), containerComFilhos);
    // Example: a tab page holding only two group boxes of check boxes yields the boxes of both
    // groups. A page with one label of its own plus those groups yields only its own direct
    // children.
    if (temCaixaOuRotulo || !temContainer)
        return proprios;
    QList<QWidget *> r;
    for (QWidget *w : proprios)
        if (containerComFilhos(w))
            r += filhos(w);
    return r;
}

void destaca(QWidget *w, const QString &Texto, const QString &Legenda)
{
    // An empty search text never matches, so Executa with an empty Texto clears every earlier
    // highlight at this level.
    if (!Texto.isEmpty() && Legenda.contains(Texto, Qt::CaseInsensitive)) {
        // The original value is saved only on the first highlight, so a later match does not
        // overwrite it with true.
        if (!w->property(PropriedadeDestaque).isValid())
            w->setProperty(PropriedadeDestaque, w->autoFillBackground());
        QPalette p = w->palette();
        p.setColor(QPalette::Window, Qt::yellow);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    } else if (w->property(PropriedadeDestaque).isValid()) {
        w->setPalette(QPalette());
        w->setAutoFillBackground(w->property(PropriedadeDestaque).toBool());
        w->setProperty(PropriedadeDestaque, QVariant());
    }
}

void preencheMenu(QMenu *menu)
{
    // Each item stores its TAcao value as data, which PreparaMenuSelecao reads to decide
    // visibility. The triggered handler acts on whatever container is stored when the item is
    // chosen.
    const auto item = [menu](const QString &legenda, int tag) {
        QAction *a = menu->addAction(legenda);
        a->setData(tag);
        QObject::connect(a, &QAction::triggered, menu, [tag] {
            if (tag == TDUMMY::Buscar)
                TDUMMY::Procurar();
            else if (QWidget *painel = TDUMMY::Painel())
                TDUMMY::Executa(painel, static_cast<TDUMMY::TAcao>(tag));
        });
    };
    item(QStringLiteral("Marcar todos"), TDUMMY::MarcarTodos);
    item(QStringLiteral("Desmarcar todos"), TDUMMY::DesmarcarTodos);
    item(QStringLiteral("Inverter seleção"), TDUMMY::InverterSelecao);
    // The separator's data is 0, the same as MarcarTodos, so PreparaMenuSelecao tells it apart
    // with isSeparator.
    menu->addSeparator()->setData(0);
    item(QStringLiteral("Procurar"), TDUMMY::Buscar);
}

} // namespace

void AtribuiMenuSelecao(QWidget *Container)
{
    if (!Container || filhos(Container).isEmpty())
        return;
    // Only a real container and its scroll viewport get the filter themselves, so clicks on their
    // background are seen; any other widget passed here only has its children hooked.
    if (ehContainer(Container)) {
        instala(Container);
        if (QWidget *viewport = viewportDeRolagem(Container))
            instala(viewport);
    }
    // One level of descent: boxes and labels inside a child container are hooked, deeper ones are
    // not.
    for (QWidget *filho : filhos(Container)) {
        if (containerComFilhos(filho)) {
            for (QWidget *neto : filhos(filho))
                hook(neto);
        } else {
            hook(filho);
        }
    }
}

TDUMMY &TDUMMY::instancia()
{
    // Allocated once and never deleted, so the filter outlives every widget it is installed on.
    static TDUMMY *const filtro = new TDUMMY;   // lives as long as the process
    return *filtro;
}

QMenu *TDUMMY::Menu() { return instancia().m_menu; }
QWidget *TDUMMY::Painel() { return instancia().m_painel; }
void TDUMMY::DefinePainel(QWidget *Painel) { instancia().m_painel = Painel; }
QString TDUMMY::TextoProcurado() { return instancia().m_textoProcurado; }
void TDUMMY::DefineTextoProcurado(const QString &Texto) { instancia().m_textoProcurado = Texto; }

bool TDUMMY::eventFilter(QObject *Objeto, QEvent *Evento)
{
    // Returning false lets every other event through unchanged.
    if (Evento->type() != QEvent::MouseButtonPress || !Objeto->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(Objeto);
    const Qt::MouseButton botao = static_cast<QMouseEvent *>(Evento)->button();
    MostraMenuSelecao(w, botao);
    // A press a box or a label does not take would go on to the container and be taken
    // for a click on its background: it ends here. A box keeps its left clicks.
    return ehRotulo(w) || (ehCaixa(w) && botao != Qt::LeftButton) || (!ehCaixaOuRotulo(w) && botao == Qt::RightButton);
}

QMenu *TDUMMY::PreparaMenuSelecao(QWidget *Sender, Qt::MouseButton Button)
{
    if (!Sender)
        return nullptr;
    // References, so the assignments below update the shared state directly.
    QPointer<QWidget> &painel = instancia().m_painel;
    QPointer<QMenu> &menu = instancia().m_menu;
    // A press of any button on a container makes it the target and clears its highlights with an
    // empty search.
    if (!ehCaixaOuRotulo(Sender)) {
        painel = Sender;
        Executa(Sender, Buscar, QString());
    }
    if (Button != Qt::RightButton)
        return nullptr;
    // For a box or label the target becomes its parent, so the menu acts on the control and its
    // siblings.
    if (ehCaixaOuRotulo(Sender))
        painel = Sender->parentWidget();
    // QPointer becomes null once its widget is deleted, so a vanished container shows no menu.
    if (!painel)
        return nullptr;
    // The menu is created once and reused. If its parent window is destroyed, the QPointer clears
    // and the next click builds a new menu.
    if (!menu)
        menu = new QMenu(Sender->window());
    if (menu->actions().isEmpty())
        preencheMenu(menu);

    GravaLog(QStringLiteral("Não tendo componentes checkbox aparecem opções somente para busca"));
    GravaLog(QStringLiteral("Não tendo componentes checkbox aparece somente a opcao buscar"));

    // Counts direct children that are boxes, or containers with at least one box. Example: a
    // single box gives 1, so only Procurar shows. Two boxes, or two group boxes each holding
    // boxes, give 2, and every item shows.
    int comCaixas = 0;
    for (QWidget *w : filhos(painel)) {
        const QList<QWidget *> netos = filhos(w);
        if (ehCaixa(w) || (ehContainer(w) && std::any_of(netos.begin(), netos.end(), ehCaixa)))
            ++comCaixas;
    }
    const bool todos = comCaixas > 1;
    for (QAction *a : menu->actions())
        a->setVisible(todos || (!a->isSeparator() && a->data().toInt() == Buscar));
    return menu;
}

void TDUMMY::MostraMenuSelecao(QWidget *Sender, Qt::MouseButton Button)
{
    if (QMenu *menu = PreparaMenuSelecao(Sender, Button))
        menu->popup(QCursor::pos());
}

void TDUMMY::Procurar()
{
    QWidget *painel = Painel();
    QString &texto = instancia().m_textoProcurado;
    // The dialog is pre-filled with the previous text, and whatever it returns is stored. An empty
    // result then clears every highlight.
    texto = ombrix::interaction().inputText(painel, {QStringLiteral("Localizar"), QStringLiteral("Expressão:"), texto});
    if (painel)
        Executa(painel, Buscar, texto);
}

void TDUMMY::ExecutaBusca()
{
    QWidget *painel = Painel();
    // Asks only when the stored target is a container that is still visible and enabled.
    if (painel && ehContainer(painel) && painel->isVisible() && painel->isEnabled())
        Procurar();
}

void TDUMMY::Executa(QWidget *Container, TAcao Acao, const QString &Texto)
{
    if (!Container)
        return;
    // Only the check boxes and labels of the level that nivel picks are touched, and labels only
    // take part in Buscar.
    for (QWidget *w : nivel(Container)) {
        if (auto *caixa = qobject_cast<QCheckBox *>(w)) {
            switch (Acao) {
            case MarcarTodos: caixa->setChecked(true); break;
            case DesmarcarTodos: caixa->setChecked(false); break;
            case InverterSelecao: caixa->setChecked(!caixa->isChecked()); break;
            case Buscar: destaca(caixa, Texto, caixa->text()); break;
            }
        } else if (auto *rotulo = qobject_cast<QLabel *>(w); rotulo && Acao == Buscar) {
            destaca(rotulo, Texto, rotulo->text());
        }
    }
}
