#pragma once
// The pivot grid: paints a pivot layout model (TGridInfo) as a table of cells. The
// top-left block holds the captions of the dimensions, the row labels stand at the left,
// the column labels and the captions of the data columns (summary, function, sub-function)
// at the top; the rest are the data cells. Labels that can open carry a "+" or "-" button.
// Only the cells in view are painted, so a pivot of any size scrolls smoothly. Positions
// are grid cells (column, row from the top-left); the label rectangles in cells are
// written into the model's nodes so that its hit tests (NodeAt) answer in the same units.
//
// TAreasDimensoes is the strip of the three dimension areas above the grid: chips that
// are dragged between pages, rows and columns.
#include "cube/xhgridinfo.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QWidget>

class QMimeData;
class TEditorFatos;
#include <functional>
#include <vector>

class TGradePivo : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TGradePivo(QWidget *parent = nullptr);
    ~TGradePivo() override;

    // The model painted (not owned); its update message is taken over by the grid, which
    // follows it (layoutChanged) and then calls AposAtualizacao.
    void SetModelo(ombrix::cube::TGridInfo *Modelo);
    ombrix::cube::TGridInfo *Modelo() const { return m_modelo; }
    std::function<void(ombrix::cube::TUpdateCode)> AposAtualizacao;

    // ---- geometry in cells -----------------------------------------------------------
    int ColunasCabecalho() const { return m_colsCab; }   // row-label columns
    int LinhasCabecalho() const { return m_linhasCab; }  // column-label and caption rows
    int LinhasRotuloColuna() const { return m_linhasRotulo; }
    int ColCount() const { return int(m_x.size()) - 1; }
    int RowCount() const;
    int LarguraColuna(int Coluna) const;
    void DefineLarguraColuna(int Coluna, int Largura);
    int LarguraPadrao() const { return m_larguraPadrao; }
    int LarguraPadraoCabecalho() const { return m_larguraCabecalho; }
    void RestauraLargurasPadrao();
    int AlturaLinha() const { return m_alturaLinha; }
    // The rectangle of a cell in viewport coordinates (scrolling applied; frozen parts fixed).
    QRect RetanguloCelula(int Coluna, int Linha) const;
    // The cell under a viewport point; false outside the cells.
    bool CelulaEm(const QPoint &Ponto, int &Coluna, int &Linha) const;
    // The label under a viewport point and whether the point is on its button.
    ombrix::cube::TLabelNode *RotuloEm(const QPoint &Ponto, bool &EmColunas, bool *NoBotao = nullptr) const;
    // The data cell under a point: its row leaf and data column.
    bool DadoEm(const QPoint &Ponto, int &LinhaDados, int &ColunaDados) const;
    // The data column whose caption is under a point, -1 for none.
    int LegendaDadosEm(const QPoint &Ponto) const;
    // The button rectangle of a label in viewport coordinates (empty without button).
    QRect RetanguloBotao(const ombrix::cube::TLabelNode *Rotulo, bool EmColunas) const;
    // The text a data cell shows (its sub-function's mask; empty without value).
    QString TextoDado(int LinhaDados, int ColunaDados) const;
    // Caption of a data column at header depth 0 summary, 1 function, 2 sub-function.
    QString LegendaDados(int ColunaDados, int Profundidade) const;
    // Makes a cell visible (scrolls).
    void MostraCelula(int Coluna, int Linha);

    // Opens or closes a label as its button does.
    void AlternaRotulo(ombrix::cube::TLabelNode *Rotulo, bool EmColunas);

    // The facts of a data cell in the fact-table editor (the model's EditCellFacts, which
    // this grid answers while it shows the model); false when the cell has none to show.
    bool MostraFatos(int LinhaDados, int ColunaDados);
    // Tests: answers the fact-table editor instead of running it (returns the result code).
    std::function<int(TEditorFatos &)> RespostaEditorFatos;

    // ---- look hooks (the frame's grid events) -----------------------------------------
    // A data cell's background; the row leaf or column leaf may be null (virtual leaf).
    std::function<void(const ombrix::cube::TLabelNode *LinhaFolha, const ombrix::cube::TLabelNode *ColunaFolha,
                       QColor &Fundo)>
        OnDrawDataCell;
    // A label's font and colour.
    std::function<void(const ombrix::cube::TLabelNode *Rotulo, QFont &Fonte, QColor &Cor)> OnDrawLabelCell;

    // ---- pop-ups the frame fills -----------------------------------------------------
    std::function<void(ombrix::cube::TLabelNode *Rotulo, bool EmColunas, const QPoint &Global)> OnMenuRotulo;
    // A data caption or cell: its data column, and its row (-1 on a caption).
    std::function<void(int ColunaDados, int LinhaDados, const QPoint &Global)> OnMenuDados;

    // The time of the last full paint in milliseconds (for the benchmark).
    double UltimaPintura() const { return m_ultimaPintura; }

public slots:
    // The model's update message: geometry anew and a repaint.
    void layoutChanged(int Codigo);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void recalcula();
    void atualizaBarras();
    int xCelula(int Coluna) const;   // viewport x of a column's left edge
    int yCelula(int Linha) const;
    int larguraFixa() const { return m_x[size_t(m_colsCab)]; }
    int alturaFixa() const { return m_linhasCab * m_alturaLinha; }
    int colunaEmX(int x) const;
    int bordaEm(const QPoint &Ponto) const;   // column whose right border is under the point, -1
    void pintaRotulos(QPainter &p, bool EmColunas, const ombrix::cube::TLabelNodes &Nos, const QRect &Visivel);
    void pintaRotulo(QPainter &p, bool EmColunas, const ombrix::cube::TLabelNode *Rotulo);
    void pintaLegendas(QPainter &p, const QRect &Visivel);
    void pintaDados(QPainter &p, const QRect &Visivel);
    void pintaCanto(QPainter &p);

    ombrix::cube::TGridInfo *m_modelo = nullptr;
    int m_colsCab = 1, m_linhasCab = 1, m_linhasRotulo = 0, m_linhasLegenda = 1;
    std::vector<int> m_larguras;  // per grid column
    std::vector<int> m_x;         // left edge of every column, and the total at the end
    int m_larguraPadrao = 96, m_larguraCabecalho = 120, m_alturaLinha = 20;
    int m_redimensiona = -1, m_xInicio = 0, m_larguraInicio = 0;
    double m_ultimaPintura = 0;
};

// The three dimension areas: pages, columns and rows, each a line of chips in area order.
class TAreasDimensoes : public QWidget
{
    Q_OBJECT
public:
    explicit TAreasDimensoes(QWidget *parent = nullptr);
    void SetModelo(ombrix::cube::TGridInfo *Modelo);
    // Reads the areas again from the model.
    void Atualiza();
    // The chip of a dimension (rectangle in this widget), empty when it is not shown.
    QRect RetanguloChip(int Dim) const;
    // Where a drop at a point lands: the area and the position in it.
    bool DestinoEm(const QPoint &Ponto, ombrix::cube::TDimGroup &Area, int &Posicao) const;
    // Moves a dimension as a drop does (the model refuses moves over its limits by raising).
    void Move(int Dim, ombrix::cube::TDimGroup Area, int Posicao);
    // A drop of dragged data at a point: moves the dimension it carries; false when it
    // carries none or the point is outside the areas.
    bool Solta(const QMimeData *Dados, const QPoint &Ponto);
    // A click on a chip: the dimension's pop-up.
    std::function<void(int Dim, const QPoint &Global)> OnMenuDimensao;
    // A move failed (the model's message).
    std::function<void(const QString &Mensagem)> OnErro;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void dragEnterEvent(QDragEnterEvent *) override;
    void dragMoveEvent(QDragMoveEvent *) override;
    void dropEvent(QDropEvent *) override;

private:
    struct Chip {
        int Dim;
        ombrix::cube::TDimGroup Area;
        QRect Ret;
    };
    void recalcula();
    int chipEm(const QPoint &Ponto) const;
    ombrix::cube::TGridInfo *m_modelo = nullptr;
    std::vector<Chip> m_chips;
    int m_alturaFaixa = 24, m_larguraTitulo = 70;
    int m_pressionado = -1;
    QPoint m_inicio;
};
