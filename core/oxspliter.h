#pragma once
// The collapsible splitter: a QSplitter whose bar carries a small arrow button. A click on
// the button hides the widget on the splitter's collapsible side (the side named by its
// alignment) and a second click shows it again with the sizes it had.
//
// The button is named "sb" + the splitter's name; the name is the link between the two
// (renaming the splitter renames its button). Its caption is the letter of the arrow in
// the Webdings font ("3" left, "4" right, "5" up, "6" down, "n" none); the arrow itself is
// drawn with QToolButton's arrow type, so the look needs no such font.
#include <QList>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>
#include <QString>
#include <QToolButton>

class ToxSplitter;

// Where the splitter stands in its parent, as the form designer places it. The collapsible
// side follows: top or left collapses the first widget, bottom or right the last one.
enum class TAlinhamento { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

class ToxSplitterButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ToxSplitterButton(QWidget *Dono = nullptr);

    // The arrow's Webdings letter: the logical state of the button.
    QString Caption() const { return m_caption; }
    void DefinaCaption(const QString &Caption);
    // Whether the first paint of its splitter has brought the button to the front.
    bool Trazido() const { return m_trazido; }
    void MarqueTrazido() { m_trazido = true; }

    // The splitter named like the button without its "sb" prefix, searched from the
    // button up through its owners; null when there is none.
    ToxSplitter *Splitter() const;
    // A click: expands the splitter when collapsed, collapses it otherwise.
    void Click();

private:
    QString m_caption;
    bool m_trazido = false;
};

class ToxSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit ToxSplitter(QWidget *Dono = nullptr);
    ~ToxSplitter() override;

    TAlinhamento Align() const { return m_align; }
    // Top and bottom make a vertical splitter, left and right a horizontal one.
    void DefinaAlign(TAlinhamento Align);

    ToxSplitterButton *Botao() const { return m_botao; }
    bool Recolhido() const { return m_recolhido; }
    // The widget hidden by the last collapse; null when not collapsed.
    QWidget *ControleOculto() const { return m_oculto; }

    // Hides the neighbour on the collapsible side, when it is shown and enabled.
    void Recolhe();
    // Shows the hidden neighbour again, with the sizes the splitter had before.
    void Expande();

    // The arrow letter for an alignment and state.
    static QString CaptionSeta(TAlinhamento Align, bool Recolhido);
    // The handle that carries the button: the one beside the collapsible side; null while
    // the splitter holds fewer than two widgets.
    QSplitterHandle *AlcaBotao() const;
    // Sizes, places and labels the button on its handle (done on every paint of the handle).
    void PosicioneBotao();

protected:
    QSplitterHandle *createHandle() override;
    void resizeEvent(QResizeEvent *Evento) override;
    void childEvent(QChildEvent *Evento) override;

private:
    QWidget *Vizinho() const;
    void AtualizaSeta();

    friend class ToxSplitterHandle;
    TAlinhamento m_align = TAlinhamento::alLeft;
    QPointer<ToxSplitterButton> m_botao;
    bool m_recolhido = false;
    QPointer<QWidget> m_oculto;
    QList<int> m_tamanhos; // the sizes before the collapse
};
