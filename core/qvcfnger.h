#pragma once
// The workstation's own controls: the multiple-choice combo with its check-list dialog and
// the shared hint window that shows a combo's full text, plus the check box, combo and
// memo that carry the dictionary attributes of the fields and filters they stand for.
#include "core/qvuitemcampo.h"
#include "core/qvupropfiltro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

enum class TQVTipoCombo {
    tcQVDialog,   // multiple choice through the check-list dialog
    tcQVComboBox, // ordinary drop-down
};

// The button drawn at the right of the combo.
enum class TEstiloBotaoCombo { Seta, Reticencias };

// A combo whose items are "display text<TAB>stored value" (an item without a tab is both),
// kept as the item text and its Qt::UserRole. In the dialog type it is a read-only field
// that opens the "Seleção" check list, and its text lists the chosen display texts.
class TComboMultiplaEscolha : public QComboBox
{
    Q_OBJECT

public:
    explicit TComboMultiplaEscolha(QWidget *parent = nullptr);
    ~TComboMultiplaEscolha() override;

    TQVTipoCombo TipoCombo() const { return m_tipoCombo; }
    // Throws ombrix::Erro when switching to the dialog type without the map list or with
    // the sorted flag; the combo is then left as it was.
    void SetTipoCombo(TQVTipoCombo Valor);

    // Items are split at the first tab while the map list is on.
    bool MapList() const { return m_mapList; }
    void SetMapList(bool Valor) { m_mapList = Valor; }
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool Valor) { m_sorted = Valor; }
    bool AutoDropDown() const { return m_autoDropDown; }
    void SetAutoDropDown(bool Valor) { m_autoDropDown = Valor; }
    TEstiloBotaoCombo EstiloBotao() const { return m_estiloBotao; }

    // Number of visible items and width of the drop-down list; -1 in the dialog type
    // (Qt keeps its own last values then). A width of 0 follows the combo.
    int DropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int Valor);
    int DropDownWidth() const { return m_dropDownWidth; }
    void SetDropDownWidth(int Valor);

    // The selected stored values, in the order they were chosen.
    QStringList &Selecionados() { return m_selecionados; }
    const QStringList &Selecionados() const { return m_selecionados; }

    QString ObtemValor(int Indice) const;
    QString ObtemDescricao(int Indice) const;
    int IndiceDoValor(const QString &Valor) const;
    int IndiceDaDescricao(const QString &Descricao) const;
    // The display texts of the selected values joined by "; " (a value that no item holds
    // appears as itself).
    QString TextoSelecao() const;

    // Shows the full text in the shared hint window when it does not fit the control;
    // answers whether it did.
    virtual bool MostraDica(const QPoint &PosicaoTela);

    // The check-list dialog (modal).
    void MostraSelecao();
    // Run by the drop-down in the dialog type; MostraSelecao after creation.
    std::function<void(TComboMultiplaEscolha *)> AoDialogoPersonalizado;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void divideItens(int Primeiro, int Ultimo);

    TQVTipoCombo m_tipoCombo = TQVTipoCombo::tcQVComboBox;
    TEstiloBotaoCombo m_estiloBotao = TEstiloBotaoCombo::Seta;
    bool m_mapList = true;
    bool m_sorted = false;
    bool m_autoDropDown = true;
    int m_dropDownCount = 8;
    int m_dropDownWidth = 0;
    int m_salvoCount = 8;
    int m_salvoWidth = 0;
    int m_salvoIndice = -1;
    QStringList m_selecionados;
};

// Asked with the cursor position on the screen; true when it showed a hint.
using THintProc = std::function<bool(const QPoint &)>;
using THintProcList = std::vector<THintProc>;

// The one hint window of the program, serving the registered controls: the pointer over a
// control starts a 400 ms timer; the second tick asks the control's hint procedure.
// Leaving, a key, a button, losing focus or moving over the hint window resets it.
class THintController : public QLabel
{
    Q_OBJECT

public:
    static constexpr int AtrasoDica = 400;

    // The program's controller, created on first use and freed when the application quits.
    static THintController *Instancia();
    // The controller if it exists, without creating it.
    static THintController *Existente();

    void Registra(QWidget *Controle, THintProc Procedimento);
    void Remove(QWidget *Controle);

    // Shows the text in the window over the screen rectangle.
    void AtivaDica(const QRect &Area, const QString &Texto);

    // The pointer is over a registered control.
    void MouseSobre(QWidget *Controle);
    // One timer tick (the timer calls it; tests call it directly).
    void Tick();
    void Reset();

    int Estado() const { return m_estado; } // 0 idle, 1 waiting, 2 showing
    QWidget *Controle() const { return m_controle; }
    int Contador() const { return m_contador; }
    const QTimer &Temporizador() const { return m_timer; }
    int Registrados() const { return int(m_controles.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    THintController();
    int indiceDe(const QObject *o) const;

    QList<QPointer<QWidget>> m_controles;
    THintProcList m_procs;
    QTimer m_timer;
    QPointer<QWidget> m_controle;
    int m_estado = 0;
    int m_contador = 0;
};

// A field's check box on the wizard's field panels. It carries the field it stands for
// (Item): DefineItem shows the item's caption, hint and state, and ticking the box keeps
// Item.Checked in step. The field's filter combo and the group of its parameters' filter
// rows are widgets of the filter panels.
class TMaisCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit TMaisCheckBox(QWidget *parent = nullptr);

    TItemCampo Item;
    QPointer<QComboBox> Filtro;
    QPointer<QWidget> GrupoFiltro;

    // Takes the item and shows it: caption (an "&" shown as itself), hint (a carriage
    // return breaks the line), checked, enabled and visible.
    void DefineItem(const TItemCampo &Valor);
};

// A filter's combo on the wizard's filter panels.
class TMaisComboBox : public TComboMultiplaEscolha, public TPropriedadesFiltro
{
    Q_OBJECT

public:
    explicit TMaisComboBox(QWidget *parent = nullptr);

    QPointer<QCheckBox> ChkCampo;
};

// A memo with an attached SQL text.
class TMaisMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TMaisMemo(QWidget *parent = nullptr);

    QString SQL;
};
