/*
 * Implements the multiple-choice combo, its "Seleção" check-list dialog, the program's single hint
 * window and the dictionary-carrying controls. A combo keeps each item's stored value in
 * Qt::UserRole, filled by divideItens as rows arrive, and its selection holds stored values, which
 * TextoSelecao turns back into display texts. In the dialog type, showPopup runs
 * AoDialogoPersonalizado instead of opening the list; by default that is MostraSelecao, which
 * rebuilds the selection from the ticked rows. Each combo registers with THintController when
 * built and removes itself when destroyed. The controller filters the combo's events, counts two
 * timer ticks and then asks the combo's MostraDica, which calls AtivaDica to show the window.
 */
#include "core/qvcfnger.h"
#include "core/qvufnger_geral.h"
#include "platform/erro.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QCursor>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The "Nº Colunas" choice of the check-list dialog: one for the whole run, shared by all
// combos. 0 is "Na vertical" (a single vertical list), otherwise the number of columns.
int g_colunasSelecao = 0;

// A check list that lays its items out in N columns filled top to bottom, each a fraction
// of the visible width; 0 columns is a plain vertical list.
class TListaColunas : public QListWidget
{
public:
    // Uniform sizes let the first row's height stand for every row when aplica builds the grid.
    explicit TListaColunas(QWidget *parent) : QListWidget(parent) { setUniformItemSizes(true); }

    void DefineColunas(int Colunas)
    {
        m_colunas = Colunas;
        aplica();
    }

protected:
    // The column width is a fraction of the viewport width, so the grid must be rebuilt on every
    // resize while columns are on.
    void resizeEvent(QResizeEvent *e) override
    {
        QListWidget::resizeEvent(e);
        if (m_colunas > 0)
            aplica();
    }

private:
    void aplica()
    {
        setFlow(QListView::TopToBottom);
        // An invalid grid size and no wrapping put the list back in its default single-column
        // layout.
        if (m_colunas <= 0) {
            setWrapping(false);
            setGridSize(QSize());
            return;
        }
        // An empty list, or a non-positive row hint, falls back to the font height plus 4. With a
        // 300 px viewport and 3 columns each cell is 100 px wide; std::max keeps the width at 1
        // when the viewport is narrower than the column count.
        int altura = count() > 0 ? sizeHintForRow(0) : -1;
        if (altura <= 0)
            altura = fontMetrics().height() + 4;
        setWrapping(true);
        setGridSize(QSize(std::max(1, viewport()->width() / m_colunas), altura));
    }

    int m_colunas = 0;
};

// QPointer goes null once the controller is deleted at quit, so Existente then answers null and
// Instancia builds a new one.
QPointer<THintController> g_hintController;

} // namespace

// ---------------------------------------------------------------------------------------
// TComboMultiplaEscolha

TComboMultiplaEscolha::TComboMultiplaEscolha(QWidget *parent) : QComboBox(parent)
{
    // Editable so that lineEdit() exists for the read-only switch and setEditText; NoInsert keeps
    // typed text out of the items.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(m_dropDownCount);
    AoDialogoPersonalizado = [](TComboMultiplaEscolha *c) { c->MostraSelecao(); };
    // Every top-level row is split as it is inserted, whether it comes from addItem or straight
    // from the model.
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &pai, int primeiro, int ultimo) {
                if (!pai.isValid())
                    divideItens(primeiro, ultimo);
            });
    // The controller asks through this lambda, so a subclass that overrides MostraDica is the one
    // that is asked.
    THintController::Instancia()->Registra(this, [this](const QPoint &p) { return MostraDica(p); });
}

TComboMultiplaEscolha::~TComboMultiplaEscolha()
{
    // Existente is used rather than Instancia so that a combo destroyed after quit does not create
    // a new controller.
    if (THintController *h = THintController::Existente())
        h->Remove(this);
}

// New items "text<TAB>value" show the text and keep the value; with no tab, or with the
// map list off, the whole text is both.
void TComboMultiplaEscolha::divideItens(int Primeiro, int Ultimo)
{
    // With the map list on, "Ativo\tA" becomes text "Ativo" with value "A". Without a tab, the
    // value is the whole text, unless the item already carries UserRole data, which is kept.
    for (int i = Primeiro; i <= Ultimo; ++i) {
        const QString texto = itemText(i);
        const qsizetype tab = texto.indexOf(QLatin1Char('\t'));
        if (m_mapList && tab >= 0) {
            setItemData(i, texto.mid(tab + 1), Qt::UserRole);
            setItemText(i, texto.left(tab));
        } else if (!itemData(i, Qt::UserRole).isValid()) {
            setItemData(i, texto, Qt::UserRole);
        }
    }
}

void TComboMultiplaEscolha::SetDropDownCount(int Valor)
{
    m_dropDownCount = Valor;
    // Negative values are recorded but not passed to Qt, which keeps its previous settings.
    if (Valor >= 0)
        setMaxVisibleItems(Valor);
}

void TComboMultiplaEscolha::SetDropDownWidth(int Valor)
{
    m_dropDownWidth = Valor;
    if (Valor >= 0)
        view()->setMinimumWidth(Valor);
}

void TComboMultiplaEscolha::SetTipoCombo(TQVTipoCombo Valor)
{
    // Setting the same type twice returns early, so the saved count and width are not overwritten
    // by the -1 of the dialog type.
    if (Valor == m_tipoCombo)
        return;
    if (Valor == TQVTipoCombo::tcQVDialog) {
        if (!m_mapList)
            throw ombrix::Erro(QStringLiteral(
                "O tipo Dialog só pode ser usado com a propriedade MapList setada para True"));
        if (m_sorted)
            throw ombrix::Erro(QStringLiteral(
                "O tipo Dialog só pode ser usado com a propriedade Sorted setada para False"));
        m_tipoCombo = Valor;
        m_estiloBotao = TEstiloBotaoCombo::Reticencias;
        // A count already at -1 has nothing to save, so the defaults 8 and 0 are what the return
        // to the drop-down restores.
        if (m_dropDownCount == -1) {
            m_salvoCount = 8;
            m_salvoWidth = 0;
        } else {
            m_salvoCount = m_dropDownCount;
            m_salvoWidth = m_dropDownWidth;
        }
        m_salvoIndice = currentIndex();
        SetDropDownCount(-1);
        SetDropDownWidth(-1);
        m_autoDropDown = false;
        // The edit text becomes the selection list and cannot be typed over; italics mark it as
        // such.
        lineEdit()->setReadOnly(true);
        QFont f = font();
        f.setItalic(true);
        setFont(f);
        setEditText(TextoSelecao());
    } else {
        m_tipoCombo = Valor;
        m_estiloBotao = TEstiloBotaoCombo::Seta;
        SetDropDownCount(m_salvoCount);
        SetDropDownWidth(m_salvoWidth);
        setCurrentIndex(m_salvoIndice);
        m_autoDropDown = true;
        lineEdit()->setReadOnly(false);
        // Returning to the drop-down clears bold, italic, underline and strike-out, not only the
        // italics the dialog type set.
        QFont f = font();
        f.setBold(false);
        f.setItalic(false);
        f.setUnderline(false);
        f.setStrikeOut(false);
        setFont(f);
    }
    update();
}

QString TComboMultiplaEscolha::ObtemValor(int Indice) const
{
    const QVariant v = itemData(Indice, Qt::UserRole);
    return v.isValid() ? v.toString() : itemText(Indice);
}

QString TComboMultiplaEscolha::ObtemDescricao(int Indice) const { return itemText(Indice); }

// A linear search where the first match wins among duplicates; -1 when nothing matches.
int TComboMultiplaEscolha::IndiceDoValor(const QString &Valor) const
{
    for (int i = 0; i < count(); ++i)
        if (ObtemValor(i) == Valor)
            return i;
    return -1;
}

int TComboMultiplaEscolha::IndiceDaDescricao(const QString &Descricao) const
{
    for (int i = 0; i < count(); ++i)
        if (ObtemDescricao(i) == Descricao)
            return i;
    return -1;
}

QString TComboMultiplaEscolha::TextoSelecao() const
{
    QStringList textos;
    textos.reserve(m_selecionados.size());
    // The order follows m_selecionados. For {"A","Z"}, where item "Ativo" holds A and no item
    // holds Z, the result is "Ativo; Z".
    for (const QString &valor : m_selecionados) {
        const int i = IndiceDoValor(valor);
        textos << (i >= 0 ? ObtemDescricao(i) : valor);
    }
    return textos.join(QStringLiteral("; "));
}

bool TComboMultiplaEscolha::MostraDica(const QPoint &)
{
    const QString texto = currentText();
    const int largura = LarguraTexto(font(), texto);
    // For a framed combo 120 px wide, a 130 px text exceeds 116 and gets a hint. Answering false
    // makes the controller reset.
    if (largura <= width() - (hasFrame() ? 4 : 0))
        return false;
    // Over the control's text: a framed control's window starts a pixel further out and
    // ends a little higher, a frameless one two pixels further out.
    QPoint origem = mapToGlobal(QPoint(0, 0));
    // For a framed combo at global (100,200) that is 22 px high, showing a 130 px text, the
    // rectangle runs from (99,199) to (233,214).
    int base = origem.y() + height() - 4;
    if (hasFrame()) {
        origem -= QPoint(1, 1);
        base -= 3;
    } else {
        origem -= QPoint(2, 2);
    }
    THintController::Instancia()->AtivaDica(
        QRect(origem, QPoint(origem.x() + largura + 5 - 1, base - 1)), texto);
    return true;
}

void TComboMultiplaEscolha::showPopup()
{
    // In this style the list never opens; with no handler set, the click does nothing.
    if (m_estiloBotao == TEstiloBotaoCombo::Reticencias) {
        if (AoDialogoPersonalizado)
            AoDialogoPersonalizado(this);
        return;
    }
    QComboBox::showPopup();
}

void TComboMultiplaEscolha::paintEvent(QPaintEvent *e)
{
    if (m_estiloBotao != TEstiloBotaoCombo::Reticencias) {
        QComboBox::paintEvent(e);
        return;
    }
    // The frame is drawn without the arrow sub-control, and a bold upright "..." fills the arrow's
    // rectangle, although the dialog type sets the combo's font to italic.
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect botao =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    opt.subControls &= ~QStyle::SC_ComboBoxArrow;
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    QFont f = p.font();
    f.setItalic(false);
    f.setBold(true);
    p.setFont(f);
    p.drawText(botao, Qt::AlignCenter, QStringLiteral("..."));
}

void TComboMultiplaEscolha::MostraSelecao()
{
    // A stack object run with exec, so the dialog and its child widgets are freed when the method
    // returns.
    QDialog form(window(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    form.setObjectName(QStringLiteral("frmSelecao"));
    form.setWindowTitle(QStringLiteral("Seleção"));
    form.resize(300, 274);

    auto *lista = new TListaColunas(&form);
    lista->setObjectName(QStringLiteral("ckl_Selecao"));
    // List rows match combo rows by index; a row is ticked when its stored value is in the
    // selection.
    for (int i = 0; i < count(); ++i) {
        auto *item = new QListWidgetItem(ObtemDescricao(i), lista);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(m_selecionados.contains(ObtemValor(i)) ? Qt::Checked : Qt::Unchecked);
    }

    auto *rotulo = new QLabel(QStringLiteral("Nº Colunas"), &form);
    rotulo->setObjectName(QStringLiteral("lb_Colunas"));
    auto *colunas = new QComboBox(&form);
    colunas->setObjectName(QStringLiteral("cb_Colunas"));
    colunas->setFixedWidth(80);
    colunas->addItems({QStringLiteral("Na vertical"), QStringLiteral("1"), QStringLiteral("2"),
                       QStringLiteral("3")});
    // The global doubles as the combo index: index 0 ("Na vertical") is 0 columns, and index n is
    // n columns.
    colunas->setCurrentIndex(g_colunasSelecao);
    lista->DefineColunas(g_colunasSelecao);
    connect(colunas, &QComboBox::currentIndexChanged, lista, [lista](int i) {
        // currentIndexChanged sends -1 when the combo is cleared, so the value is clamped to 0.
        g_colunasSelecao = std::max(0, i);
        lista->DefineColunas(g_colunasSelecao);
    });

    auto *ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setObjectName(QStringLiteral("bt_OK"));
    ok->setDefault(true);
    ok->setFixedSize(75, 25);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), &form);
    cancelar->setObjectName(QStringLiteral("bt_Cancelar"));
    cancelar->setFixedSize(75, 25);
    connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, &form, &QDialog::reject);

    auto *colunaEsquerda = new QVBoxLayout;
    colunaEsquerda->setSpacing(2);
    colunaEsquerda->addWidget(rotulo);
    colunaEsquerda->addWidget(colunas);
    auto *rodape = new QHBoxLayout;
    rodape->addLayout(colunaEsquerda);
    rodape->addStretch(1);
    rodape->addWidget(ok, 0, Qt::AlignBottom);
    rodape->addWidget(cancelar, 0, Qt::AlignBottom);
    auto *layout = new QVBoxLayout(&form);
    layout->setContentsMargins(7, 8, 7, 8);
    layout->addWidget(lista, 1);
    layout->addLayout(rodape);

    // Centres the dialog on the available area of its screen.
    if (QScreen *tela = form.screen()) {
        QRect r(QPoint(0, 0), form.size());
        r.moveCenter(tela->availableGeometry().center());
        form.move(r.topLeft());
    }

    // Cancel or closing the window leaves the selection untouched.
    if (form.exec() != QDialog::Accepted)
        return;
    // The selection is rebuilt in item order, and values that no item holds are dropped. The loop
    // stops at the shorter of the two lists.
    m_selecionados.clear();
    for (int i = 0; i < lista->count() && i < count(); ++i)
        if (lista->item(i)->checkState() == Qt::Checked)
            m_selecionados << ObtemValor(i);
    setEditText(TextoSelecao());
}

// ---------------------------------------------------------------------------------------
// THintController

THintController::THintController()
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // Tool-tip flags and showing without activation keep focus on the control. Mouse tracking
    // makes mouseMoveEvent fire over the window even with no button held.
    setObjectName(QStringLiteral("HintController"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setTextFormat(Qt::PlainText);
    setPalette(QToolTip::palette());
    setMouseTracking(true);
    m_timer.setInterval(AtrasoDica);
    connect(&m_timer, &QTimer::timeout, this, &THintController::Tick);
}

THintController *THintController::Instancia()
{
    // Created on first use; aboutToQuit deletes it, which nulls the QPointer.
    if (!g_hintController) {
        g_hintController = new THintController;
        // Widgets must go before the application object does.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, g_hintController.data(),
                             [] { delete g_hintController.data(); });
    }
    return g_hintController;
}

THintController *THintController::Existente() { return g_hintController; }

int THintController::indiceDe(const QObject *o) const
{
    // Entries whose control was destroyed without Remove are null and are skipped.
    for (int i = 0; i < m_controles.size(); ++i)
        if (m_controles[i] && m_controles[i].data() == o)
            return i;
    return -1;
}

void THintController::Registra(QWidget *Controle, THintProc Procedimento)
{
    // Null and already-registered controls are ignored. m_controles and m_procs are parallel lists
    // that share an index.
    if (!Controle || indiceDe(Controle) >= 0)
        return;
    m_controles << Controle;
    m_procs.push_back(std::move(Procedimento));
    // The pointer and the keys may reach an inner widget (a combo's line edit) first.
    QList<QWidget *> alvos{Controle};
    // Only the children present now are filtered; widgets added to the control later are not.
    alvos << Controle->findChildren<QWidget *>();
    for (QWidget *w : alvos) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

void THintController::Remove(QWidget *Controle)
{
    const int i = indiceDe(Controle);
    // Hides the hint for the hovered control even before checking that it is registered.
    if (Controle && Controle == m_controle)
        Reset();
    if (i < 0)
        return;
    m_controles.removeAt(i);
    // Erasing at the same index keeps the procedures aligned with their controls.
    m_procs.erase(m_procs.begin() + i);
    Controle->removeEventFilter(this);
    for (QWidget *w : Controle->findChildren<QWidget *>())
        w->removeEventFilter(this);
}

void THintController::AtivaDica(const QRect &Area, const QString &Texto)
{
    setText(Texto);
    setGeometry(Area);
    show();
}

void THintController::MouseSobre(QWidget *Controle)
{
    // A move over the hovered control changes nothing, so a shown hint stays while the pointer
    // moves within it; a different control resets and starts a new wait.
    if (Controle != m_controle)
        Reset();
    if (!m_controle) {
        m_controle = Controle;
        m_estado = 1;
        m_timer.start();
    }
}

void THintController::Tick()
{
    // Only state 1 (waiting) counts ticks; in state 2 the timer is already stopped.
    if (m_estado != 1)
        return;
    if (!m_controle) {
        Reset();
        return;
    }
    // The first tick at 400 ms only counts; the second, at 800 ms, asks the procedure with the
    // cursor's screen position.
    if (++m_contador < 2)
        return;
    const int i = indiceDe(m_controle);
    // A true answer keeps the window up (state 2) until a reset. A false answer, or no procedure,
    // returns to idle.
    if (i >= 0 && m_procs[std::size_t(i)] && m_procs[std::size_t(i)](QCursor::pos())) {
        m_estado = 2;
        m_timer.stop();
    } else {
        Reset();
    }
}

void THintController::Reset()
{
    m_timer.stop();
    // Restores the standard delay for the next wait.
    m_timer.setInterval(AtrasoDica);
    m_contador = 0;
    if (isVisible())
        hide();
    m_controle = nullptr;
    m_estado = 0;
}

bool THintController::eventFilter(QObject *watched, QEvent *event)
{
    // Only the events that start or end a hint are examined; the filter never consumes an event,
    // so the control still receives each one.
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::Leave:
    case QEvent::FocusOut:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        break;
    default:
        return false;
    }
    // The registered control is the watched widget or its nearest registered ancestor.
    QObject *o = watched;
    int i = -1;
    // An event on a combo's line edit climbs to the combo, its registered ancestor.
    while (o && (i = indiceDe(o)) < 0)
        o = o->parent();
    if (i < 0)
        return false;
    QWidget *controle = m_controles[i];
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        MouseSobre(controle);
    } else if (event->type() == QEvent::Leave) {
        // Moving between the control and its inner widgets is not leaving it.
        if (controle == m_controle && !controle->underMouse())
            Reset();
    } else if (controle == m_controle) {
        Reset();
    }
    return false;
}

void THintController::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    // The window paints itself: tool-tip background, a one-pixel border inside the edge, and one
    // line of text inset 2 px.
    p.fillRect(r, palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
}

// Moving the pointer over the hint window hides it and returns to idle.
void THintController::mouseMoveEvent(QMouseEvent *) { Reset(); }

// ---------------------------------------------------------------------------------------
// Dictionary-carrying controls

TMaisCheckBox::TMaisCheckBox(QWidget *parent) : QCheckBox(parent)
{
    // Also fires when DefineItem's setChecked changes the state, which writes back the value it
    // was given.
    connect(this, &QCheckBox::toggled, this, [this](bool Marcado) { Item.Checked = Marcado; });
}

void TMaisCheckBox::DefineItem(const TItemCampo &Valor)
{
    Item = Valor;
    // "&" is doubled so the box shows it instead of taking it as a mnemonic: "A&B" displays as
    // "A&B".
    setText(QString(Valor.Caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
    setToolTip(QString(Valor.Hint).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    setChecked(Valor.Checked);
    setEnabled(Valor.Enabled);
    // A hidden box is not shown again when the item is visible.
    if (!Valor.Visible)
        hide();
}

TMaisComboBox::TMaisComboBox(QWidget *parent) : TComboMultiplaEscolha(parent) {}

TMaisMemo::TMaisMemo(QWidget *parent) : QPlainTextEdit(parent) {}
