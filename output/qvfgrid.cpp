/*
 * Provides a table view with a multi-line title bar, an optional footer of texts under the
 * columns, and leading columns that stay frozen while the rest scroll. TCabecalhoGrid paints each
 * title through optional icon, font and color callbacks and turns '~' in a caption into a line
 * break. The frozen columns are a second table view laid over the grid's left edge; its model,
 * TJanelaLinhas, exposes only the rows on screen. The grid places that view again on resize,
 * layout and scroll, copies its own selection into it, and takes back its mouse and wheel events.
 * The footer is a child widget set in a bottom viewport margin that reserveRodape keeps open.
 */
#include "output/qvfgrid.h"

#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>

// ---- titles ---------------------------------------------------------------------------------

TCabecalhoGrid::TCabecalhoGrid(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Sections stay clickable so clicks reach sectionClicked; highlighting is off because the grid
    // does not select columns from the titles.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

void TCabecalhoGrid::DefinaLinhas(int Linhas)
{
    // Never fewer than one line; updating its own geometry and the parent's lets the new sizeHint
    // height take effect.
    m_linhas = std::max(1, Linhas);
    updateGeometry();
    if (parentWidget())
        parentWidget()->updateGeometry();
    viewport()->update();
}

QString TCabecalhoGrid::TextoSecao(int Secao) const
{
    if (!model())
        return QString();
    // A '~' in the caption starts a new title line, so 'Valor~Total' is painted on two lines.
    return model()->headerData(Secao, Qt::Horizontal, Qt::DisplayRole).toString().replace(QLatin1Char('~'),
                                                                                           QLatin1Char('\n'));
}

QSize TCabecalhoGrid::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    const int altura = fontMetrics().lineSpacing() * m_linhas + 8;
    // Line spacing times the number of lines plus 8 for margins; the max makes one line the floor.
    s.setHeight(std::max(altura, fontMetrics().lineSpacing() + 8));
    return s;
}

void TCabecalhoGrid::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // The style draws only the section frame; the text is drawn afterwards so the font and color
    // callbacks can apply to it.
    opt.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    QRect area = rect.adjusted(3, 2, -3, -2);
    if (ImagemSecao) {
        const QIcon icone = ImagemSecao(logicalIndex);
        if (!icone.isNull()) {
            // A 16x16 icon at the right edge, centered vertically; the text area then ends 2
            // pixels to its left.
            const QRect r(area.right() - 15, area.center().y() - 8, 16, 16);
            icone.paint(painter, r);
            area.setRight(r.left() - 2);
        }
    }
    QFont fonte = font();
    if (FonteSecao)
        FonteSecao(logicalIndex, fonte);
    painter->setFont(fonte);
    if (CorSecao) {
        const QColor cor = CorSecao(logicalIndex);
        if (cor.isValid())
            painter->setPen(cor);
    }
    const QVariant alinha = model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole);
    // A title with no alignment from the model is left-aligned; only the horizontal bits are
    // taken, because the vertical centering is fixed.
    const int horizontal = alinha.isValid() ? (alinha.toInt() & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
    painter->drawText(area, horizontal | Qt::AlignVCenter, TextoSecao(logicalIndex));
    painter->restore();
}

// ---- footer ---------------------------------------------------------------------------------

class TRodapeGrid : public QWidget
{
public:
    explicit TRodapeGrid(TGrid *Grid) : QWidget(Grid), m_grid(Grid)
    {
        setObjectName(QStringLiteral("RodapeGrid"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }
    // One text line plus 6 pixels; reserveRodape uses this height as the bottom margin of the
    // viewport.
    int Altura() const { return fontMetrics().lineSpacing() + 6; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::ButtonText));
        const QHeaderView *h = m_grid->horizontalHeader();
        const QAbstractItemModel *m = m_grid->model();
        if (!m)
            return;
        // Section positions are relative to the viewport, so the row header's width is added while
        // that header shows.
        const int inicio = m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
        for (int s = 0; s < h->count(); ++s) {
            if (h->isSectionHidden(s))
                continue;
            const QString texto = m_grid->TextoRodape(s);
            if (texto.isEmpty())
                continue;
            int x = h->sectionViewportPosition(s);
            const int visual = h->visualIndex(s);
            if (visual < m_grid->Congeladas())
                x = h->sectionPosition(s);  // frozen columns never scroll
            const QRect r(inicio + x + 3, 1, h->sectionSize(s) - 6, height() - 2);
            const int alinha = m->headerData(s, Qt::Horizontal, Qt::TextAlignmentRole).toInt()
                               & Qt::AlignHorizontal_Mask;
            // A footer text with no horizontal alignment from the model is right-aligned.
            p.drawText(r, (alinha ? alinha : Qt::AlignRight) | Qt::AlignVCenter, texto);
        }
    }

private:
    TGrid *m_grid;
};

// ---- rows of the frozen columns --------------------------------------------------------------

// A window of the grid's rows: from the grid's top row, as many as the screen holds. Any
// change of the rows or columns underneath starts the window anew (it is small); changed
// cells inside it are passed on.
class TJanelaLinhas : public QAbstractProxyModel
{
public:
    using QAbstractProxyModel::QAbstractProxyModel;

    // Every structural signal of the source becomes a reset of the whole window, and only
    // dataChanged is passed on in detail. The old source's connections are dropped first, so a
    // model that was replaced can no longer reset this one.
    void setSourceModel(QAbstractItemModel *Modelo) override
    {
        beginResetModel();
        if (sourceModel())
            disconnect(sourceModel(), nullptr, this, nullptr);
        QAbstractProxyModel::setSourceModel(Modelo);
        if (Modelo) {
            using M = QAbstractItemModel;
            const auto inicio = [this] { beginResetModel(); };
            const auto fim = [this] { endResetModel(); };
            connect(Modelo, &M::modelAboutToBeReset, this, inicio);
            connect(Modelo, &M::modelReset, this, fim);
            connect(Modelo, &M::layoutAboutToBeChanged, this, inicio);
            connect(Modelo, &M::layoutChanged, this, fim);
            connect(Modelo, &M::rowsAboutToBeInserted, this, inicio);
            connect(Modelo, &M::rowsInserted, this, fim);
            connect(Modelo, &M::rowsAboutToBeRemoved, this, inicio);
            connect(Modelo, &M::rowsRemoved, this, fim);
            connect(Modelo, &M::rowsAboutToBeMoved, this, inicio);
            connect(Modelo, &M::rowsMoved, this, fim);
            connect(Modelo, &M::columnsAboutToBeInserted, this, inicio);
            connect(Modelo, &M::columnsInserted, this, fim);
            connect(Modelo, &M::columnsAboutToBeRemoved, this, inicio);
            connect(Modelo, &M::columnsRemoved, this, fim);
            connect(Modelo, &M::columnsAboutToBeMoved, this, inicio);
            connect(Modelo, &M::columnsMoved, this, fim);
            connect(Modelo, &M::headerDataChanged, this, &M::headerDataChanged);
            connect(Modelo, &M::dataChanged, this,
                    [this](const QModelIndex &a, const QModelIndex &b, const QList<int> &papeis) {
                        // Clips the changed rows to the window and shifts them: with the window
                        // starting at 100 and 30 rows long, a change to rows 90 through 110
                        // becomes rows 0 through 10.
                        const int ini = std::max(a.row(), m_inicio) - m_inicio;
                        const int ult = std::min(b.row() - m_inicio, rowCount() - 1);
                        if (ini <= ult)
                            emit dataChanged(index(ini, a.column()), index(ult, b.column()), papeis);
                    });
        }
        endResetModel();
    }

    // True when the window moved or changed its size (the view starts anew).
    bool DefinaJanela(int Inicio, int Quantas)
    {
        // An unchanged window returns false without a reset, which keeps scrolling within the same
        // top row cheap.
        if (Inicio == m_inicio && Quantas == m_quantas)
            return false;
        beginResetModel();
        m_inicio = Inicio;
        m_quantas = Quantas;
        endResetModel();
        return true;
    }
    int Inicio() const { return m_inicio; }

    int rowCount(const QModelIndex &Pai = {}) const override
    {
        if (Pai.isValid() || !sourceModel())
            return 0;
        // The rows from the start to the end of the source, at most Quantas: 25 source rows with
        // the window at 20 and 10 long give 5.
        return std::clamp(sourceModel()->rowCount() - m_inicio, 0, m_quantas);
    }
    int columnCount(const QModelIndex &Pai = {}) const override
    {
        return Pai.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
    }
    QModelIndex index(int Linha, int Coluna, const QModelIndex &Pai = {}) const override
    {
        if (Pai.isValid() || Linha < 0 || Coluna < 0 || Linha >= rowCount() || Coluna >= columnCount())
            return {};
        return createIndex(Linha, Coluna);
    }
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    QModelIndex mapToSource(const QModelIndex &Indice) const override
    {
        // Shifts down by the window start; the source model decides whether that row exists.
        return Indice.isValid() && sourceModel() ? sourceModel()->index(Indice.row() + m_inicio, Indice.column())
                                                 : QModelIndex();
    }
    QModelIndex mapFromSource(const QModelIndex &Origem) const override
    {
        // A source row above the window gives a negative row and one below gives a row past
        // rowCount; index refuses both, so the result is invalid.
        return Origem.isValid() ? index(Origem.row() - m_inicio, Origem.column()) : QModelIndex();
    }
    QVariant headerData(int Secao, Qt::Orientation Orientacao, int Papel) const override
    {
        if (!sourceModel())
            return {};
        // Row titles are shifted into the source's numbering; column titles pass through
        // unchanged.
        return sourceModel()->headerData(Orientacao == Qt::Vertical ? Secao + m_inicio : Secao, Orientacao, Papel);
    }

private:
    int m_inicio = 0;
    int m_quantas = 0;
};

// ---- grid -----------------------------------------------------------------------------------

TGrid::TGrid(QWidget *parent) : QTableView(parent)
{
    m_cabecalho = new TCabecalhoGrid(this);
    m_cabecalho->setObjectName(QStringLiteral("CabecalhoGrid"));
    m_cabecalho->setSectionsMovable(true);
    setHorizontalHeader(m_cabecalho);
    // A title click opens the sort menu; it does not select the column.
    disconnect(m_cabecalho, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    // sectionEntered fires while the mouse is dragged across titles; dropping this connection
    // keeps such a drag from selecting columns.
    disconnect(m_cabecalho, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectItems);
    // With per-pixel scrolling the scroll bar's value is in pixels, which moveCursor relies on
    // when it adds a pixel difference to it.
    setHorizontalScrollMode(ScrollPerPixel);
    // A fixed row height of one line plus 6; atualizeJanela divides the viewport height by it to
    // size the window of rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(m_cabecalho, &QHeaderView::sectionClicked, this, &TGrid::TituloClicado);

    m_rodape = new TRodapeGrid(this);
    m_rodape->hide();
    auto atualizaRodape = [this] { m_rodape->update(); };
    // The footer's texts follow the section positions, so any resize, move or horizontal scroll
    // repaints it.
    connect(m_cabecalho, &QHeaderView::sectionResized, this, atualizaRodape);
    connect(m_cabecalho, &QHeaderView::sectionMoved, this, atualizaRodape);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, atualizaRodape);

    m_congelada = new QTableView(this);
    m_congelada->setObjectName(QStringLiteral("GridCongelada"));
    // The frozen view has its own header; atualizeCongelada copies the grid header's callbacks and
    // line count into it.
    m_cabecalhoCongelada = new TCabecalhoGrid(m_congelada);
    m_congelada->setHorizontalHeader(m_cabecalhoCongelada);
    disconnect(m_cabecalhoCongelada, SIGNAL(sectionPressed(int)), m_congelada, SLOT(selectColumn(int)));
    disconnect(m_cabecalhoCongelada, SIGNAL(sectionEntered(int)), m_congelada, SLOT(_q_selectColumn(int)));
    // The frozen view never takes focus, so the keyboard and the current cell stay with the grid.
    m_congelada->setFocusPolicy(Qt::NoFocus);
    m_congelada->verticalHeader()->hide();
    m_congelada->setEditTriggers(NoEditTriggers);
    // Without scroll bars of its own, its vertical position is set by atualizeJanela and its width
    // covers only the frozen columns.
    m_congelada->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_congelada->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Per-pixel vertical scrolling lets atualizeJanela offset the first row by the part of it
    // scrolled off the grid.
    m_congelada->setVerticalScrollMode(ScrollPerPixel);
    // The same fixed row height as the grid, so the frozen rows line up with the grid's rows.
    m_congelada->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_congelada->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_congelada->hide();
    // The frozen view shows the rows on screen; its clicks and wheel are the grid's.
    m_janela = new TJanelaLinhas(this);
    m_congelada->setModel(m_janela);
    m_congelada->viewport()->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { atualizeJanela(); });
    connect(m_cabecalho, &QHeaderView::sectionResized, this, [this](int s, int, int tamanho) {
        // Resizing a frozen column in the grid resizes its copy too and widens or narrows the
        // overlay.
        if (m_congeladas > 0 && m_cabecalho->visualIndex(s) < m_congeladas) {
            m_congelada->setColumnWidth(s, tamanho);
            posicioneCongelada();
        }
    });
    // Clicks on the frozen view's titles go to the same TituloClicado as clicks on the grid's
    // titles.
    connect(m_cabecalhoCongelada, &QHeaderView::sectionClicked, this, &TGrid::TituloClicado);
}

void TGrid::setModel(QAbstractItemModel *model)
{
    // The table view creates a new selection model with each model, so the selection connections
    // below are made anew for it.
    QTableView::setModel(model);
    m_janela->setSourceModel(model);
    if (selectionModel()) {
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { sincronizeSelecao(); });
        connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { sincronizeSelecao(); });
    }
    if (model) {
        // A reset or a change in the columns recomputes which columns are frozen and how wide they
        // are.
        connect(model, &QAbstractItemModel::modelReset, this, [this] { atualizeCongelada(); });
        connect(model, &QAbstractItemModel::columnsInserted, this, [this] { atualizeCongelada(); });
        connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { atualizeCongelada(); });
    }
    atualizeCongelada();
}

// Keeps the texts by logical column, and TextoRodape reads them while painting. The margin is
// reserved before the footer is placed, because its place is right under the viewport, whose
// bottom depends on that margin.
void TGrid::DefinaRodape(const QHash<int, QString> &Textos, bool Mostra)
{
    m_textosRodape = Textos;
    m_mostraRodape = Mostra;
    m_rodape->setVisible(Mostra);
    reserveRodape();
    posicioneRodape();
    m_rodape->update();
}

void TGrid::reserveRodape()
{
    // Setting the margins lays the view out again, and the table view puts its own margins
    // back while it does (its bottom one at 0): ours are set again from inside that layout,
    // two levels deep at most, so that the table view goes on with the footer's room.
    const int baixo = m_mostraRodape ? m_rodape->Altura() : 0;
    const QMargins m = viewportMargins();
    // m_reservandoRodape counts nested calls; at two the margin is left alone, which ends the
    // recursion through updateGeometries.
    if (m.bottom() == baixo || m_reservandoRodape >= 2)
        return;
    ++m_reservandoRodape;
    setViewportMargins(m.left(), m.top(), m.right(), baixo);
    --m_reservandoRodape;
}

bool TGrid::RodapeVisivel() const { return m_mostraRodape; }

void TGrid::DefinaCongeladas(int Colunas)
{
    // A negative count becomes 0, which hides the overlay.
    m_congeladas = std::max(0, Colunas);
    atualizeCongelada();
}

int TGrid::PixelsDeCaracteres(int Caracteres) const
{
    // For example, 10 characters at an average width of 7 give 78 pixels; CaracteresDePixels turns
    // 78 back into 10.
    return Caracteres * fontMetrics().averageCharWidth() + 8;
}

int TGrid::LarguraConteudo(int Coluna, int Linhas) const
{
    // A column outside the model yields 0.
    return LargurasConteudo({Coluna}, Linhas).value(0);
}

// Measures the widest title line of each requested column, then the texts of the first Linhas
// rows, each in its own font, and keeps the larger; columns outside the model stay at 0.
QList<int> TGrid::LargurasConteudo(const QList<int> &Colunas, int Linhas) const
{
    QList<int> larguras(Colunas.size(), 0);
    QAbstractItemModel *m = model();
    if (!m)
        return larguras;
    const auto valida = [m](int c) { return c >= 0 && c < m->columnCount(); };
    for (int k = 0; k < Colunas.size(); ++k) {
        const int c = Colunas[k];
        if (!valida(c))
            continue;
        QFont fonteTitulo = m_cabecalho->font();
        if (m_cabecalho->FonteSecao)
            m_cabecalho->FonteSecao(c, fonteTitulo);
        const QFontMetrics titulo(fonteTitulo);
        int largura = 0;
        for (const QString &l : m_cabecalho->TextoSecao(c).split(QLatin1Char('\n')))
            largura = std::max(largura, titulo.horizontalAdvance(l));
        // room for the sort image and the section's margins
        larguras[k] = largura + 6 + 18;
    }
    const QFontMetrics padrao(font());
    // Only the first Linhas rows are measured, which bounds the cost on large models.
    const int n = std::min(m->rowCount(), Linhas);
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < Colunas.size(); ++k) {
            if (!valida(Colunas[k]))
                continue;
            const QModelIndex i = m->index(r, Colunas[k]);
            const QVariant f = m->data(i, Qt::FontRole);
            const int texto = f.isValid() ? QFontMetrics(f.value<QFont>()).horizontalAdvance(m->data(i).toString())
                                          : padrao.horizontalAdvance(m->data(i).toString());
            // The cell text gets 10 pixels of padding: a title 80 wide and a cell 75 wide give
            // max(80+24, 85) = 104.
            larguras[k] = std::max(larguras[k], texto + 10);
        }
    return larguras;
}

int TGrid::CaracteresDePixels(int Pixels) const
{
    // Rounds to the nearest character count and never returns less than 1; the inner max keeps a
    // zero average width from dividing.
    return std::max(1, (Pixels - 8 + fontMetrics().averageCharWidth() / 2) / std::max(1, fontMetrics().averageCharWidth()));
}

// The frozen header takes the grid header's callbacks and line count on every call, so this must
// run again after those change. A column is frozen when its visual position is among the first
// m_congeladas and the grid does not hide it; the overlay hides every other column but keeps the
// model's full set.
void TGrid::atualizeCongelada()
{
    if (!m_congelada)
        return;
    m_cabecalhoCongelada->ImagemSecao = m_cabecalho->ImagemSecao;
    m_cabecalhoCongelada->FonteSecao = m_cabecalho->FonteSecao;
    m_cabecalhoCongelada->CorSecao = m_cabecalho->CorSecao;
    m_cabecalhoCongelada->DefinaLinhas(m_cabecalho->Linhas());
    const int colunas = model() ? model()->columnCount() : 0;
    if (m_congeladas == 0 || colunas == 0) {
        m_congelada->hide();
        return;
    }
    for (int c = 0; c < colunas; ++c) {
        // The visual index is used, so with 2 frozen columns and logical column 3 dragged to the
        // front, column 3 and the next visual column are the ones shown in the overlay.
        const bool congelada = m_cabecalho->visualIndex(c) < m_congeladas && !isColumnHidden(c);
        m_congelada->setColumnHidden(c, !congelada);
        if (congelada)
            m_congelada->setColumnWidth(c, columnWidth(c));
    }
    m_congelada->horizontalHeader()->setFixedHeight(m_cabecalho->height());
    m_congelada->show();
    // raise keeps the overlay above the grid's viewport, which is a sibling child.
    m_congelada->raise();
    posicioneCongelada();
    sincronizeSelecao();
}

void TGrid::atualizeJanela()
{
    if (!m_congelada || !model() || m_congeladas == 0)
        return;
    // rowAt returns -1 on an empty view; the max then keeps the window at row 0.
    const int topo = std::max(0, rowAt(0));
    const int altura = std::max(1, verticalHeader()->defaultSectionSize());
    // Rows enough to fill the viewport plus 2 for the partial rows at top and bottom: 400 pixels
    // at 20 per row give 22.
    const bool nova = m_janela->DefinaJanela(topo, viewport()->height() / altura + 2);
    // a top row partly scrolled off (scrolling by pixel)
    m_congelada->verticalScrollBar()->setValue(-rowViewportPosition(topo));
    // A new window resets the overlay's model, which clears its selection, so the selection is
    // copied again.
    if (nova)
        sincronizeSelecao();
}

// Copies the grid's selection onto the overlay, clipped to the window's rows and shifted by its
// start, and sets the overlay's current index without selecting it.
void TGrid::sincronizeSelecao()
{
    QItemSelectionModel *grade = selectionModel();
    QItemSelectionModel *congelada = m_congelada ? m_congelada->selectionModel() : nullptr;
    if (!grade || !congelada || m_congeladas == 0)
        return;
    const int inicio = m_janela->Inicio(), fim = inicio + m_janela->rowCount() - 1;
    QItemSelection s;
    for (const QItemSelectionRange &r : grade->selection()) {
        // With the window covering rows 100 to 121, a selected range of rows 95 to 105 becomes
        // overlay rows 0 to 5.
        const int de = std::max(r.top(), inicio), ate = std::min(r.bottom(), fim);
        if (de <= ate)
            s.select(m_janela->index(de - inicio, r.left()), m_janela->index(ate - inicio, r.right()));
    }
    congelada->select(s, QItemSelectionModel::ClearAndSelect);
    // A current index outside the window maps to an invalid index, which clears the overlay's
    // current cell.
    congelada->setCurrentIndex(m_janela->mapFromSource(grade->currentIndex()), QItemSelectionModel::NoUpdate);
}

bool TGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_congelada || watched != m_congelada->viewport())
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel:
        // The grid scrolls, and its scroll bar signal then moves the overlay's rows along.
        QCoreApplication::sendEvent(viewport(), event);
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // The same point of the same cell in the grid (a frozen column may lie scrolled
        // off the grid's viewport: the grid still finds it there).
        auto *m = static_cast<QMouseEvent *>(event);
        const QPoint p = m->position().toPoint();
        const QModelIndex i = m_congelada->indexAt(p);
        // A mouse event outside any cell, such as below the last row, is swallowed.
        if (!i.isValid())
            return true;
        // The same offset inside the same cell: a click 5 pixels into a frozen cell lands 5 pixels
        // into that cell's rectangle in the grid's viewport.
        const QPoint naGrade = visualRect(m_janela->mapToSource(i)).topLeft() + (p - m_congelada->visualRect(i).topLeft());
        QMouseEvent copia(m->type(), naGrade, viewport()->mapToGlobal(naGrade), m->button(), m->buttons(), m->modifiers());
        QCoreApplication::sendEvent(viewport(), &copia);
        return true;
    }
    default:
        return QTableView::eventFilter(watched, event);
    }
}

int TGrid::larguraCongelada() const
{
    int largura = 0;
    // The sum of the widths of the frozen, shown columns; the overlay is sized to it and
    // moveCursor compares positions against it.
    for (int c = 0; model() && c < model()->columnCount(); ++c)
        if (m_cabecalho->visualIndex(c) < m_congeladas && !isColumnHidden(c))
            largura += columnWidth(c);
    return largura;
}

void TGrid::posicioneCongelada()
{
    if (!m_congelada || m_congeladas == 0)
        return;
    const int x = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    m_congelada->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // Placed inside the frame to the right of the row header, one pixel wider than the frozen
    // columns and as tall as the titles plus the viewport, so it covers both.
    m_congelada->setGeometry(x + frameWidth(), frameWidth(), larguraCongelada() + 1,
                             viewport()->height() + horizontalHeader()->height());
    atualizeJanela();
}

void TGrid::posicioneRodape()
{
    if (!m_rodape)
        return;
    const QRect v = viewport()->geometry();
    // Directly below the viewport, in the bottom margin kept for it, and as wide as the viewport's
    // right edge.
    m_rodape->setGeometry(frameWidth(), v.bottom() + 1, v.right() + 1 - frameWidth(), m_rodape->Altura());
}

void TGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    posicioneCongelada();
    posicioneRodape();
}

void TGrid::updateGeometries()
{
    // The table view calls this on every layout change; the footer margin is set again after the
    // base class sets its own, and then both overlays are placed.
    QTableView::updateGeometries();
    reserveRodape();
    posicioneCongelada();
    posicioneRodape();
}

QModelIndex TGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex atual = QTableView::moveCursor(cursorAction, modifiers);
    // A left move onto a cell that ends under the overlay scrolls back by the covered amount: a
    // cell at x 40 with 120 frozen pixels moves the scroll bar by -80.
    if (m_congeladas > 0 && cursorAction == MoveLeft && atual.isValid()
        && visualRect(atual).topLeft().x() < larguraCongelada()) {
        const int novo = horizontalScrollBar()->value() + visualRect(atual).topLeft().x() - larguraCongelada();
        horizontalScrollBar()->setValue(novo);
    }
    return atual;
}

void TGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Only cells outside the frozen columns scroll the view; for a cell in a frozen column the
    // request is dropped.
    if (m_congeladas == 0 || m_cabecalho->visualIndex(index.column()) >= m_congeladas)
        QTableView::scrollTo(index, hint);
}
