#pragma once
// The search form: lookup of a table's records for a unique search (ModoBusca 1), and
// the dynamic filter of the result (ModoBusca 0), each with filter rows in its scroll box.
#include "core/qvucontexto.h"
#include "query/qvubusca.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QGridLayout;
class TComboMultiplaEscolha;
struct TAlteracoes;
class TRegistroPropColuna;

namespace ombrix::dataset {
class Dataset;
}

class TfrmBusca : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBusca(QWidget *parent = nullptr);
    ~TfrmBusca() override;
    // Records listed by one lookup at most; a larger answer is cut with a message.
    static constexpr int LimiteRegistros = 2000;

    quint8 ModoBusca = 1;
    QString TabelaBusca;
    QString CondicaoBusca;          // the condition of the records chosen, as shown and saved
    TFragmentoSQL CondicaoLigada;   // the same with the key values bound
    QString DescricaoBusca;
    int QtdeSelecionados = 0;
    QString FiltroRegistro;
    QString FiltroExpressao;
    // The description of the query's own filters: the result filter's description starts
    // with it, as the filter memo under the grid shows both.
    QString DescricaoConsulta;
    // The open analysis' change marks: the result filter builds its rows anew after a new
    // result (null: at every showing).
    TAlteracoes *Alteracoes = nullptr;

    // Lookup: the dictionary, the session and its connection; the key columns of the
    // table ("CODE.COLUMN", upper case).
    const TDicionario *Dicionario = nullptr;
    TContextoSessao Contexto;
    QSqlDatabase Conexao;
    QStringList Chaves;
    // Result filter: the result and its prefixes; the dictionary (when set) gives the
    // columns of domains and value lists their pick lists, as in the wizard.
    ombrix::dataset::Dataset *DataSet = nullptr;
    // The result's column registry: the captions of its columns, and where the filter
    // chosen for each column is kept (none: no column is offered).
    TRegistroPropColuna *Colunas = nullptr;
    TPrefixosColuna Prefixos{QStringLiteral("COLUNA"), QStringLiteral("EXPRES"), QStringLiteral("PROPOR")};
    // The last statement of a lookup, as text (the main form's "last statement").
    QString UltimaSQL;

    QWidget *PanelTop = nullptr;
    QToolButton *bt_Pesquisa = nullptr, *bt_Ok = nullptr, *bt_Cancel = nullptr;
    QScrollArea *ScrollBoxFiltros = nullptr;
    QSplitter *Splitter = nullptr;
    QStackedWidget *Notebook = nullptr;
    QTableView *GridBusca = nullptr;
    QWidget *FalsoGrid = nullptr;
    QLabel *lb_Limite = nullptr;

    // One filter row: its label, operator and value editors.
    struct TLinha {
        QLabel *Label = nullptr;
        QComboBox *Operador = nullptr;
        QLineEdit *De = nullptr, *Ate = nullptr;
        // A domain or value-list row picks its value from a list (the descriptions shown,
        // the codes kept) instead of the two edits, which it leaves hidden.
        TComboMultiplaEscolha *Lista = nullptr;
        QString Campo;
        bool Texto = false, Calculada = false;
        TLinhaFiltro Filtro;  // the row as the wizard builds it, from the column's dictionary row
    };
    QList<TLinha> Linhas;

    int ExecuteBuscaTabela(QWidget *Pai = nullptr);
    bool ExecuteFiltroConsulta(QWidget *Pai = nullptr);
    // Builds the rows of the mode without showing the form (tests, Dravik).
    void PrepareBuscaTabela();
    void PrepareFiltroConsulta();
    int QuantidadeSelecionada() const { return QtdeSelecionados; }
    QString ObtemFiltro() const { return FiltroRegistro; }
    QString ObtemExpressaoFiltro() const { return FiltroExpressao; }
    void LiberaListas();
    // After the result's columns changed (a calculated column removed): the rows are
    // built anew over the columns present, from their kept filters, and the filter, its
    // expression and its description made again without the form. False when no filter
    // had been made or none is left.
    bool RefacaFiltroConsulta();

    bool Pesquise();
    bool ConfirmeBusca();

private:
    TLinha &novaLinha(const QString &Rotulo, const QStringList &Operadores);
    // Gives a row the pick list of its domain or value list.
    void crieLista(int Indice);
    // Reads the row's editors into its filter row (Filtro).
    void leiaEditores(TLinha &Linha);
    void operadorMudou(int Indice);
    void mensagem(const QString &Texto);
    // The result filter from the rows; Avisa: "Escolha algum filtro." when none filters.
    bool monteFiltroResultado(bool Avisa);

    QGridLayout *m_grade = nullptr;
    QStandardItemModel *m_modelo = nullptr;
    TConsultaBusca m_consulta;
    bool m_linhasResultado = false;
};
