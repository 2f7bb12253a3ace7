#include "core/oxspliter.h"

#include <QChildEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPaintEvent>

namespace {

// The bar of a collapsible splitter. The one that carries the button stays shown while its
// neighbour is collapsed (a plain splitter hides the bar of a hidden widget), so that the
// button can bring the neighbour back; it cannot be dragged meanwhile.
class ToxSplitterHandle : public QSplitterHandle
{
public:
    ToxSplitterHandle(Qt::Orientation Orientacao, ToxSplitter *Pai) : QSplitterHandle(Orientacao, Pai), m_pai(Pai) {}

    // A bar goes with its widget; the button it carries goes back to the splitter, which
    // places it again (a dying splitter has already deleted its button).
    ~ToxSplitterHandle() override
    {
        const auto botoes = findChildren<ToxSplitterButton *>(Qt::FindDirectChildrenOnly);
        for (ToxSplitterButton *b : botoes) {
            b->hide();
            b->setParent(parentWidget());
        }
    }

    void setVisible(bool Visivel) override
    {
        if (!Visivel && Fixa())
            Visivel = true;
        QSplitterHandle::setVisible(Visivel);
    }

protected:
    void paintEvent(QPaintEvent *Evento) override
    {
        QSplitterHandle::paintEvent(Evento);
        if (m_pai && m_pai->Botao() && m_pai->Botao()->parentWidget() == this)
            m_pai->PosicioneBotao();
    }
    void resizeEvent(QResizeEvent *Evento) override
    {
        QSplitterHandle::resizeEvent(Evento);
        if (m_pai)
            m_pai->PosicioneBotao();
    }
    void mousePressEvent(QMouseEvent *Evento) override
    {
        if (Fixa())
            Evento->ignore();
        else
            QSplitterHandle::mousePressEvent(Evento);
    }
    void mouseMoveEvent(QMouseEvent *Evento) override
    {
        if (Fixa())
            Evento->ignore();
        else
            QSplitterHandle::mouseMoveEvent(Evento);
    }

private:
    // The button's bar while its neighbour is collapsed.
    bool Fixa() const { return m_pai && m_pai->Recolhido() && m_pai->AlcaBotao() == this; }

    QPointer<ToxSplitter> m_pai;
};

Qt::ArrowType Seta(const QString &Caption)
{
    if (Caption == QLatin1String("3"))
        return Qt::LeftArrow;
    if (Caption == QLatin1String("4"))
        return Qt::RightArrow;
    if (Caption == QLatin1String("5"))
        return Qt::UpArrow;
    if (Caption == QLatin1String("6"))
        return Qt::DownArrow;
    return Qt::NoArrow;
}

// The button's size by alignment: narrower across a vertical bar, lower across a
// horizontal one; a custom alignment keeps the size it has.
QSize TamanhoBotao(TAlinhamento Align, QSize Atual)
{
    switch (Align) {
    case TAlinhamento::alLeft:
    case TAlinhamento::alRight:
        return {11, 12};
    case TAlinhamento::alTop:
    case TAlinhamento::alBottom:
        return {12, 11};
    case TAlinhamento::alNone:
    case TAlinhamento::alClient:
        return {12, 12};
    case TAlinhamento::alCustom:
        break;
    }
    return Atual;
}

bool PrimeiroLado(TAlinhamento Align) { return Align == TAlinhamento::alTop || Align == TAlinhamento::alLeft; }

bool UltimoLado(TAlinhamento Align) { return Align == TAlinhamento::alBottom || Align == TAlinhamento::alRight; }

} // namespace

// ---------------------------------------------------------------------------------------
// The button

ToxSplitterButton::ToxSplitterButton(QWidget *Dono) : QToolButton(Dono)
{
    QFont fonte(QStringLiteral("Webdings"));
    fonte.setPointSize(10);
    setFont(fonte);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    DefinaCaption(QStringLiteral("n"));
    connect(this, &QToolButton::clicked, this, &ToxSplitterButton::Click);
}

void ToxSplitterButton::DefinaCaption(const QString &Caption)
{
    m_caption = Caption;
    setArrowType(Seta(Caption));
}

ToxSplitter *ToxSplitterButton::Splitter() const
{
    const QString nome = objectName().mid(2);
    if (nome.isEmpty())
        return nullptr;
    for (QObject *dono = parent(); dono; dono = dono->parent()) {
        if (auto *s = qobject_cast<ToxSplitter *>(dono); s && s->objectName() == nome)
            return s;
        if (auto *s = dono->findChild<ToxSplitter *>(nome, Qt::FindDirectChildrenOnly))
            return s;
    }
    return nullptr;
}

void ToxSplitterButton::Click()
{
    ToxSplitter *splitter = Splitter();
    if (!splitter)
        return;
    if (splitter->Recolhido())
        splitter->Expande();
    else
        splitter->Recolhe();
}

// ---------------------------------------------------------------------------------------
// The splitter

ToxSplitter::ToxSplitter(QWidget *Dono) : QSplitter(Qt::Horizontal, Dono)
{
    setHandleWidth(8);
    // Dragging a side below its minimum does not snap it shut: collapsing is the button's.
    setChildrenCollapsible(false);
    // The button is made without a parent and then adopted, so that the splitter does not
    // take it for one of its sides.
    m_botao = new ToxSplitterButton;
    m_botao->setObjectName(QStringLiteral("sb") + objectName());
    m_botao->setParent(this);
    m_botao->hide();
    connect(this, &QObject::objectNameChanged, this, [this](const QString &Nome) {
        if (m_botao)
            m_botao->setObjectName(QStringLiteral("sb") + Nome);
    });
    AtualizaSeta();
}

ToxSplitter::~ToxSplitter()
{
    // The button dies first, so that no bar hands it back to a splitter being destroyed.
    delete m_botao;
}

void ToxSplitter::DefinaAlign(TAlinhamento Align)
{
    m_align = Align;
    if (Align == TAlinhamento::alTop || Align == TAlinhamento::alBottom)
        setOrientation(Qt::Vertical);
    else if (Align == TAlinhamento::alLeft || Align == TAlinhamento::alRight)
        setOrientation(Qt::Horizontal);
    AtualizaSeta();
    PosicioneBotao();
}

QString ToxSplitter::CaptionSeta(TAlinhamento Align, bool Recolhido)
{
    switch (Align) {
    case TAlinhamento::alTop:
        return Recolhido ? QStringLiteral("6") : QStringLiteral("5");
    case TAlinhamento::alBottom:
        return Recolhido ? QStringLiteral("5") : QStringLiteral("6");
    case TAlinhamento::alLeft:
        return Recolhido ? QStringLiteral("4") : QStringLiteral("3");
    case TAlinhamento::alRight:
        return Recolhido ? QStringLiteral("3") : QStringLiteral("4");
    default:
        return QStringLiteral("n");
    }
}

void ToxSplitter::AtualizaSeta()
{
    if (!m_botao)
        return;
    // A custom alignment keeps whatever the button shows.
    if (m_align != TAlinhamento::alCustom)
        m_botao->DefinaCaption(CaptionSeta(m_align, m_recolhido));
}

QSplitterHandle *ToxSplitter::AlcaBotao() const
{
    if (count() < 2)
        return nullptr;
    return handle(UltimoLado(m_align) ? count() - 1 : 1);
}

QWidget *ToxSplitter::Vizinho() const
{
    if (count() < 2)
        return nullptr;
    QWidget *w = nullptr;
    if (PrimeiroLado(m_align))
        w = widget(0);
    else if (UltimoLado(m_align))
        w = widget(count() - 1);
    if (!w || w->isHidden() || !w->isEnabled())
        return nullptr;
    return w;
}

void ToxSplitter::Recolhe()
{
    if (m_recolhido)
        return;
    QWidget *vizinho = Vizinho();
    if (!vizinho)
        return;
    m_tamanhos = sizes();
    // The flag comes first: it keeps the button's bar shown while the neighbour hides.
    m_recolhido = true;
    m_oculto = vizinho;
    vizinho->hide();
    AtualizaSeta();
    PosicioneBotao();
}

void ToxSplitter::Expande()
{
    if (!m_recolhido)
        return;
    if (m_oculto) {
        m_oculto->show();
        // The earlier sizes put the bar back on the same side of the neighbour.
        if (m_tamanhos.size() == count())
            setSizes(m_tamanhos);
    }
    // A neighbour destroyed while collapsed leaves nothing to show: the splitter is simply
    // expanded again.
    m_oculto = nullptr;
    m_tamanhos.clear();
    m_recolhido = false;
    AtualizaSeta();
    PosicioneBotao();
}

void ToxSplitter::PosicioneBotao()
{
    if (!m_botao)
        return;
    QSplitterHandle *alca = AlcaBotao();
    if (!alca) {
        if (m_botao->parentWidget() != this)
            m_botao->setParent(this);
        m_botao->hide();
        return;
    }
    if (m_botao->parentWidget() != alca) {
        m_botao->setParent(alca);
        m_botao->show();
    } else if (m_botao->isHidden()) {
        m_botao->show();
    }
    const QSize tamanho = TamanhoBotao(m_align, m_botao->size());
    AtualizaSeta();
    m_botao->setGeometry(alca->width() / 2 - tamanho.width() / 2, alca->height() / 2 - tamanho.height() / 2,
                         tamanho.width(), tamanho.height());
    if (!m_botao->Trazido()) {
        m_botao->raise();
        m_botao->MarqueTrazido();
    }
}

QSplitterHandle *ToxSplitter::createHandle() { return new ToxSplitterHandle(orientation(), this); }

void ToxSplitter::resizeEvent(QResizeEvent *Evento)
{
    QSplitter::resizeEvent(Evento);
    PosicioneBotao();
}

void ToxSplitter::childEvent(QChildEvent *Evento)
{
    // The button is no side of the splitter.
    if (m_botao && Evento->child() == m_botao)
        return;
    QSplitter::childEvent(Evento);
    // A side removed takes its bar along: the button finds its place again.
    if (Evento->removed() && Evento->child()->isWidgetType())
        PosicioneBotao();
}
