#pragma once
// The result grid: a table view over the result's model with its own title row (titles of
// several lines, "~" a line break, sort images), a footer row of totals that follows the
// sections, and frozen columns at the left (a second view laid over the first, over the
// rows the grid shows: only the grid keeps a row header over every row of the result).
#include <QColor>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QTableView>
#include <functional>

class TCabecalhoGrid : public QHeaderView
{
    Q_OBJECT
public:
    explicit TCabecalhoGrid(QWidget *parent = nullptr);

    // Lines of every title (its height).
    void DefinaLinhas(int Linhas);
    int Linhas() const { return m_linhas; }
    // The sort image of a column (model section); an empty icon for none.
    std::function<QIcon(int Secao)> ImagemSecao;
    // The font of a column's title, when it has one of its own.
    std::function<bool(int Secao, QFont &Fonte)> FonteSecao;
    // The colour of a column's title text; an invalid colour for the header's own.
    std::function<QColor(int Secao)> CorSecao;

    // The title text of a section: its caption with "~" turned into a line break.
    QString TextoSecao(int Secao) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int m_linhas = 1;
};

class TRodapeGrid;
class TJanelaLinhas;

class TGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TGrid(QWidget *parent = nullptr);

    TCabecalhoGrid *Cabecalho() const { return m_cabecalho; }
    void setModel(QAbstractItemModel *model) override;

    // Footer texts by model column; the footer row shows while Mostra is on.
    void DefinaRodape(const QHash<int, QString> &Textos, bool Mostra);
    QString TextoRodape(int Coluna) const { return m_textosRodape.value(Coluna); }
    bool RodapeVisivel() const;

    // Columns kept at the left while the grid scrolls sideways.
    void DefinaCongeladas(int Colunas);
    int Congeladas() const { return m_congeladas; }
    QTableView *VisaoCongelada() const { return m_congelada; }

    // Widths in characters of the grid's font, as the result's fields keep them.
    int PixelsDeCaracteres(int Caracteres) const;
    int CaracteresDePixels(int Pixels) const;
    // The width (pixels) that shows a column's title lines and the texts of its first
    // Linhas rows in full.
    int LarguraConteudo(int Coluna, int Linhas = 200) const;
    // The same for several columns at once, one width for each: the rows are read one after
    // the other, each once for all the columns (a row's calculated fields are worked out
    // once, not once for each column).
    QList<int> LargurasConteudo(const QList<int> &Colunas, int Linhas = 200) const;

signals:
    // A title was clicked (model column).
    void TituloClicado(int Coluna);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

private:
    // The footer's room under the rows: the view's margins at the bottom. The table view
    // sets its margins anew whenever it lays out its headers (the bottom one to 0), so
    // the footer's is put back after each layout.
    void reserveRodape();
    void posicioneRodape();
    void posicioneCongelada();
    void atualizeCongelada();
    int larguraCongelada() const;
    void atualizeJanela();
    void sincronizeSelecao();

    TCabecalhoGrid *m_cabecalho = nullptr;
    TRodapeGrid *m_rodape = nullptr;
    QTableView *m_congelada = nullptr;
    TCabecalhoGrid *m_cabecalhoCongelada = nullptr;
    TJanelaLinhas *m_janela = nullptr;
    QHash<int, QString> m_textosRodape;
    bool m_mostraRodape = false;
    int m_reservandoRodape = 0;  // depth of reserveRodape
    int m_congeladas = 0;
};
