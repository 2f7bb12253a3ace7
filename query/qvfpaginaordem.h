#pragma once
// The order and synthesis pages of the query wizard (FichaOrder, FichaGroup): the
// columns of the result chosen for the order of the rows and for the grouping. Each page
// shows a pair of grids over the two sides of a list of the query's model (available,
// selected) with the move buttons between them (TPainelListas, also used by the ABC
// page). The panels sit in a holder panel of their page and can be moved elsewhere as
// they are; the pages keep their widgets to themselves (they are found by name).
#include "query/qvfpaginas_assistente.h"
#include "query/qvuordem.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QToolButton;
class TMaisComboBox;

// The holder panel NomePai filling Pagina, with the panel Nome inside it (*Painel).
QWidget *PainelEmPai(QWidget *Pagina, const QString &NomePai, const QString &Nome, QWidget **Painel);
// The background's resize for such a panel: its home centred on the panel in the width
// Largura at the height Altura, the panel 6 below the home's top and down to its bottom.
void AjustaPainelAoFundo(QWidget *Pai, QWidget *Painel, int Largura, int Altura);
// A combo named Nome with its label before it, as one line of Layout (a box layout).
QComboBox *ComboComRotulo(QWidget *Pai, QLayout *Layout, const QString &Nome, const QString &Rotulo);

// A side of a list as the grids show it: "Origem" (NOMTAB), "Campo" (CAPTION) and, for
// the order's selected columns, "Ordenação" (ORDERBY, the only editable cell). An empty
// origin cell is hatched. The rows are the side as it was at the last Recarrega.
class TModeloListaColunas : public QAbstractTableModel
{
    Q_OBJECT
public:
    TModeloListaColunas(TOrdemConsulta &Ordem, TListaColuna Lista, bool Destino, bool ComDirecao,
                        QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &Indice, int Papel) const override;
    QVariant headerData(int Secao, Qt::Orientation Orientacao, int Papel) const override;
    Qt::ItemFlags flags(const QModelIndex &Indice) const override;
    bool setData(const QModelIndex &Indice, const QVariant &Valor, int Papel) override;
    // The side read anew from the model.
    void Recarrega();

private:
    TOrdemConsulta &m_ordem;
    TListaColuna m_lista;
    bool m_destino, m_comDirecao;
    QList<TLinhaColuna> m_linhas;
};

// The direction cell: "Crescente" (ASC) or "Decrescente" (DESC).
class TDelegadoDirecao : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *Pai, const QStyleOptionViewItem &Opcao, const QModelIndex &Indice) const override;
    void setEditorData(QWidget *Editor, const QModelIndex &Indice) const override;
    void setModelData(QWidget *Editor, QAbstractItemModel *Modelo, const QModelIndex &Indice) const override;
};

// A grid that allows several rows to be selected and remembers the order in which they
// were selected.
class TGradeColunas : public QTableView
{
    Q_OBJECT
public:
    explicit TGradeColunas(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *Modelo) override;
    // The selected rows in selection order.
    QList<int> Selecionadas() const { return m_ordem; }

private:
    void selecaoMudou(const QItemSelection &Selecionadas, const QItemSelection &Desfeitas);
    QList<int> m_ordem;
};

// Two grids of one list (available, selected) and the four move buttons; a double
// click on a grid moves its selected rows (or its current row) to the other grid.
class TPainelListas : public QWidget
{
    Q_OBJECT
public:
    // Prefixo names the grids and buttons ("Ord": OrdGridOrigem, OrdIncluiUm, ...).
    TPainelListas(TOrdemConsulta &Ordem, TListaColuna Lista, const QString &Prefixo, bool ComDirecao,
                  QWidget *parent = nullptr);

    TGradeColunas *GridOrigem = nullptr, *GridDestino = nullptr;
    QToolButton *IncluiUm = nullptr, *IncluiTodos = nullptr, *ExcluiUm = nullptr, *ExcluiTodos = nullptr;
    // Asked before a one-row move into the list (the row's view position, -1 for the
    // current row); false refuses it.
    std::function<bool(int Posicao)> AceitaIncluirUm;

    void IncluiUmClick();
    void IncluiTodosClick();
    void ExcluiUmClick();
    void ExcluiTodosClick();
    // The grids and buttons as the list is.
    void Atualiza();

private:
    TOrdemConsulta &m_ordem;
    TListaColuna m_lista;
    TModeloListaColunas *m_origem, *m_destino;
};

class TPaginaOrdem : public TPaginaWidget, public TPainelEmprestado
{
    Q_OBJECT
public:
    TPaginaOrdem(const TAmbienteConsulta &Ambiente, TOrdemConsulta &Ordem);

    void Entra(TIdPagina De) override;
    void AjustaAoFundo(int Largura, int Altura) override;
    QWidget *PainelEmprestado() const override { return PanelOrdem; }
    QWidget *CasaPainel() const override { return PanelOrdemPai; }

private:
    void atualiza();
    void preenchaInicioBusca();
    QWidget *PanelOrdemPai = nullptr, *PanelOrdem = nullptr, *pnRodapeOrdem = nullptr;
    TPainelListas *Listas = nullptr;
    QComboBox *cb_InicioBusca = nullptr;
    QCheckBox *ck_Regra = nullptr;
    QComboBox *cb_ApresentarQuebra = nullptr;
    TAmbienteConsulta m_ambiente;
    TOrdemConsulta &m_ordem;
};

// The synthesis (grouping) of the result.
class TPaginaSintese : public TPaginaWidget, public TPainelEmprestado
{
    Q_OBJECT
public:
    TPaginaSintese(const TAmbienteConsulta &Ambiente, TOrdemConsulta &Ordem);

    void Entra(TIdPagina De) override;
    void AjustaAoFundo(int Largura, int Altura) override;
    QWidget *PainelEmprestado() const override { return PanelSintese; }
    QWidget *CasaPainel() const override { return PanelSintesePai; }

private:
    void atualiza();
    QWidget *PanelSintesePai = nullptr, *PanelSintese = nullptr;
    TPainelListas *Listas = nullptr;
    QComboBox *cb_MostraProporcao = nullptr;
    TMaisComboBox *cb_Contadores = nullptr;
    TAmbienteConsulta m_ambiente;
    TOrdemConsulta &m_ordem;
};
