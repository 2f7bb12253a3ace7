#pragma once
// The filter rows of a source on screen: one sheet ("FilSHEET") per source with its
// scroll box ("FilBOX"), the group boxes ("GROUPFIL"), per row its label ("FILLABEL"),
// operator combo ("FILCOMBO") and value editors ("SELOBJ", with the "De"/"Até" labels
// "SELLABEL" of an interval), and the unique-search controls of a table with a lookup
// column. The widgets are views over the source's rows in the query model: editors write
// the model as the user types, and every operator choice re-fills the editors from it.
#include "core/qvcfnger.h"
#include "core/qvufnger_periodo.h"
#include "core/qvumensageiro.h"

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QScrollArea;
class QToolButton;
class TAssistenteConsulta;
struct TFonteConsulta;

// A date, date-time or time editor that may be empty: a masked text ("dd/mm/aaaa",
// "dd/mm/aaaa hh:mm", "hh:mm"). Its value is a QDate, QDateTime or QTime, null when the
// text is empty or not a valid value.
class TEditorDataNula : public QLineEdit, public TEditorDataPeriodo
{
    Q_OBJECT
public:
    enum class TTipo { Data, DataHora, Hora };
    explicit TEditorDataNula(TTipo Tipo, QWidget *parent = nullptr);

    TTipo Tipo() const { return m_tipo; }
    // The text typed, without the mask's blanks; empty when nothing was typed.
    QString Texto() const;
    QVariant Valor() const;
    void DefineValor(const QVariant &Valor);

    QDate DataPeriodo() const override;
    void DefineDataPeriodo(const QDate &Data) override;

private:
    TTipo m_tipo;
};

// The filter sheet of one source.
class TFichaFiltros : public QWidget
{
    Q_OBJECT
public:
    // The sheet of source IndiceFonte of the query; Mensagem shows the faults of what is
    // typed (the value is kept).
    TFichaFiltros(TAssistenteConsulta &Assistente, int IndiceFonte,
                  std::function<void(const QString &, TTipoMensagem)> Mensagem, QWidget *parent = nullptr);

    // The widgets of a row of the source's Filtros.
    struct TLinhaWidgets {
        QLabel *Label = nullptr;
        TMaisComboBox *Combo = nullptr;
        QLabel *De = nullptr, *Ate = nullptr;
        QList<QWidget *> Editores;  // none, one, or two for an interval
    };
    QList<TLinhaWidgets> Linhas;
    QScrollArea *Box = nullptr;
    QList<QGroupBox *> Grupos;
    // The unique-search controls (none without a lookup column).
    TMaisCheckBox *Unico = nullptr;
    TMaisComboBox *ComboUnico = nullptr;
    QToolButton *BuscaUnico = nullptr;
    QToolButton *NovaBusca = nullptr;
    TMaisMemo *MemoUnico = nullptr;

    // Runs the lookup of the unique search: fills the source's BuscaUnica; false when
    // cancelled. None: the lookup is not available, which is said.
    std::function<bool(TFonteConsulta &)> BuscaRegistros;

    TFonteConsulta &Fonte() const;
    // The editors as the model is.
    void MostreLinhas();
    // The choice of an operator of row Indice (as the combo's close-up does).
    void EscolhaOperador(int Indice, int Operador);

private:
    void criaLinha(int Indice, QWidget *Pai, int X, int Top);
    void criaBuscaUnica(QWidget *Pai, int &LinhaFiltro);
    void editorMudou(int Indice, bool Ate, QWidget *Editor, bool Final);
    // Reads the row's enabled edits into the row again: Editor's text as typed, a text
    // refused before (which stays in its box), the rest as the row holds them. The row's
    // fault becomes the first refusal (none: cleared), Editor's own goes to Erro.
    void leiaEditores(int Indice, QWidget *Editor = nullptr, QString *Erro = nullptr);
    // "Único" as its box is: the search's controls and the table's rows locked or not;
    // Limpa (a click) forgets the records chosen, else the memo shows them.
    void unicoClicado(bool Limpa);
    QString nome(const QString &Prefixo);

    TAssistenteConsulta &m_assistente;
    int m_fonte;
    std::function<void(const QString &, TTipoMensagem)> m_mensagem;
    bool m_mostrando = false;
};
