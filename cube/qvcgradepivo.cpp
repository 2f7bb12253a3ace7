/*
 * Implements two widgets over a TGridInfo. TGradePivo paints the pivot grid itself. recalcula()
 * turns the model's layout into column widths, cumulative x offsets (m_x) and header row counts,
 * and writes cell rectangles into each label and caption node. Painting and hit tests then read
 * only those rectangles and the scroll bars. The first m_colsCab columns and m_linhasCab rows stay
 * fixed while the rest scrolls. The model's OnUpdate and FactEditor callbacks are pointed at the
 * grid while it is attached. TAreasDimensoes shows the page, column and row dimensions as chips in
 * three bands; dragging a chip onto another band or position moves that dimension in the model.
 */
#include "cube/qvcgradepivo.h"
#include "cube/qvcfatos.h"
#include "cube/qvctextoscubo.h"

#include "platform/dataset/displayformat.h"

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

using namespace ombrix::cube;

namespace {

// Side in pixels of the square expand/collapse box.
constexpr int LadoBotao = 9;
const QColor CorCabecalho(0xEC, 0xE9, 0xD8);
const QColor CorLinha(0xB0, 0xB0, 0xB0);

// An expanded label without children counts as closed everywhere: it occupies its own leaf.
bool aberto(const TLabelNode *l) { return l->IsExpanded() && !l->Children.empty(); }

// First and last leaf under a label.
std::pair<int, int> faixaFolhas(const TLabelNode *l)
{
    // A closed label is its own leaf. An open one spans from its first child's first leaf to its
    // last child's last leaf; for children covering leaves 2..3 and 4 the result is {2, 4}.
    if (!aberto(l))
        return {l->LeafIndex, l->LeafIndex};
    return {faixaFolhas(l->Children.front().get()).first, faixaFolhas(l->Children.back().get()).second};
}

// Writes the cell rectangles of one label tree into its nodes. Row labels: their column
// is the label's header offset, up to the column before its children or to the last
// header column; their rows the leaves below them. Column labels transposed, each leaf
// taking one data column per visible summary cell kind.
void posicionaRotulos(const TLabelNodes &nos, bool colunas, int colsCab, int linhasRotulo, int linhasCab, int porFolha)
{
    for (const auto &no : nos) {
        TLabelNode *l = no.get();
        const auto [primeira, ultima] = faixaFolhas(l);
        // The level runs by default to the last header row (column labels) or the last header
        // column (row labels). For an open label it stops before the nearest child's offset, but
        // never before the label's own offset. With 3 header columns, a row label at offset 0
        // whose children sit at offset 1 gets fimNivel 0; a closed label at offset 1 spans columns
        // 1..2.
        int fimNivel = (colunas ? linhasRotulo : colsCab) - 1;
        if (aberto(l)) {
            int menor = fimNivel + 1;
            for (const auto &f : l->Children)
                menor = std::min(menor, f->HeaderOffset);
            fimNivel = std::max(l->HeaderOffset, menor - 1);
        }
        // A label with no leaf gets an empty rectangle (Right < Left); painting skips it and
        // RetanguloBotao returns nothing for it.
        if (primeira < 0) {
            l->Left = l->Top = 0;
            l->Right = l->Bottom = -1;
        } else if (colunas) {
            // Each leaf owns porFolha data columns after the header columns. With colsCab 2,
            // porFolha 3 and leaves 1..2, the label spans columns 5..10.
            l->Left = colsCab + primeira * porFolha;
            l->Right = colsCab + (ultima + 1) * porFolha - 1;
            l->Top = l->HeaderOffset;
            l->Bottom = fimNivel;
        } else {
            l->Left = l->HeaderOffset;
            l->Right = fimNivel;
            l->Top = linhasCab + primeira;
            l->Bottom = linhasCab + ultima;
        }
        if (aberto(l))
            posicionaRotulos(l->Children, colunas, colsCab, linhasRotulo, linhasCab, porFolha);
    }
}

// The key that spans equal captions over neighbouring data columns at one depth.
struct ChaveLegenda {
    int Folha, Sumario, Funcao, Sub;
};

ChaveLegenda chave(const TGridInfo &m, int dc, int profundidade)
{
    int s = 0, sub = 0, f = 0;
    m.GetColumnSummary(dc, s, sub, f);
    const int por = std::max(1, m.DataColumnsPerLeaf());
    // dc / por gives the leaf: with 4 columns per leaf, data column 5 is leaf 1. Depth 0 compares
    // leaf and summary only, so all functions of one summary under one leaf merge into a single
    // caption. Depth 1 adds the function, depth 2 the sub-function.
    return {dc / por, s, profundidade >= 1 ? f : -1, profundidade >= 2 ? sub : -1};
}

bool mesma(const ChaveLegenda &a, const ChaveLegenda &b)
{
    return a.Folha == b.Folha && a.Sumario == b.Sumario && a.Funcao == b.Funcao && a.Sub == b.Sub;
}

} // namespace

// ---- TGradePivo ---------------------------------------------------------------------------

TGradePivo::TGradePivo(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("CubeGrid"));
    // The row height follows the font; the 6 pixels are padding.
    m_alturaLinha = fontMetrics().height() + 6;
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(m_alturaLinha);
    // m_x.back() is valid for the scroll bars before any recalcula has run.
    m_x = {0, m_larguraCabecalho};
}

TGradePivo::~TGradePivo()
{
    if (m_modelo) {
        // Both callbacks capture this, so they are cleared before the grid goes away.
        m_modelo->OnUpdate = nullptr;
        m_modelo->FactEditor = nullptr;
    }
}

void TGradePivo::SetModelo(TGridInfo *Modelo)
{
    // The previous model is detached first so it no longer calls into this grid.
    if (m_modelo) {
        m_modelo->OnUpdate = nullptr;
        m_modelo->FactEditor = nullptr;
    }
    m_modelo = Modelo;
    if (m_modelo) {
        m_modelo->OnUpdate = [this](TUpdateCode c) {
            layoutChanged(int(c));
            if (AposAtualizacao)
                AposAtualizacao(c);
        };
        m_modelo->FactEditor = [this](const MemoryRowSource &Fatos, bool Editavel, std::vector<TPostedFact> &Alterados) {
            // Routes the model's EditCellFacts to the fact editor; RespostaEditorFatos, when set,
            // answers instead of the modal dialog.
            return MostraEditorFatos(Fatos, Editavel, Alterados, this, RespostaEditorFatos);
        };
    }
    // Runs with a null model too, which drops the grid back to one header column and one data
    // column.
    layoutChanged(int(TUpdateCode::CubeSet));
}

void TGradePivo::layoutChanged(int)
{
    recalcula();
    viewport()->update();
}

int TGradePivo::RowCount() const { return m_linhasCab + (m_modelo ? m_modelo->RowLeafCount() : 0); }

int TGradePivo::LarguraColuna(int Coluna) const
{
    return Coluna >= 0 && Coluna < int(m_larguras.size()) ? m_larguras[size_t(Coluna)] : 0;
}

void TGradePivo::DefineLarguraColuna(int Coluna, int Largura)
{
    if (Coluna < 0 || Coluna >= int(m_larguras.size()))
        return;
    // A column never gets narrower than 4 pixels, so it can still be grabbed by its border.
    m_larguras[size_t(Coluna)] = std::max(4, Largura);
    recalcula();
    viewport()->update();
}

void TGradePivo::RestauraLargurasPadrao()
{
    for (size_t c = 0; c < m_larguras.size(); ++c)
        m_larguras[c] = int(c) < m_colsCab ? m_larguraCabecalho : m_larguraPadrao;
    recalcula();
    viewport()->update();
}

void TGradePivo::recalcula()
{
    int colsCab = 1, linhasRotulo = 0, legendas = 1, dados = 1, por = 1;
    if (m_modelo) {
        colsCab = std::max(1, m_modelo->RowHeaderWidth());
        linhasRotulo = m_modelo->ColumnHeaderHeight();
        legendas = int(m_modelo->DisplayDepth()) + 1;
        dados = m_modelo->DataColumnCount();
        por = std::max(1, m_modelo->DataColumnsPerLeaf());
    }
    // Widths follow the columns by position; header columns and data columns keep their
    // own defaults when the count changes.
    std::vector<int> larguras(size_t(colsCab + dados));
    // Header columns keep their width by position only if they existed before. A data column takes
    // the width of the same data index in the old layout: with m_colsCab 2 and a new colsCab 3,
    // column 3 (data 0) takes old width 2 (also data 0). A missing width falls back to the header
    // or data default.
    for (int c = 0; c < colsCab + dados; ++c) {
        const int antiga = c < colsCab ? (c < m_colsCab ? LarguraColuna(c) : 0)
                                       : (c - colsCab + m_colsCab < int(m_larguras.size())
                                              ? m_larguras[size_t(c - colsCab + m_colsCab)] : 0);
        larguras[size_t(c)] = antiga > 0 ? antiga : (c < colsCab ? m_larguraCabecalho : m_larguraPadrao);
    }
    m_larguras.swap(larguras);
    m_colsCab = colsCab;
    m_linhasRotulo = linhasRotulo;
    m_linhasLegenda = legendas;
    // Header rows are the column-label rows plus one caption row per display depth, plus one.
    m_linhasCab = linhasRotulo + legendas;
    m_x.assign(m_larguras.size() + 1, 0);
    // Prefix sums of the widths: widths 80, 60 and 50 give m_x {0, 80, 140, 190}, so m_x[c] is the
    // left edge of column c and m_x.back() the total width.
    for (size_t c = 0; c < m_larguras.size(); ++c)
        m_x[c + 1] = m_x[c] + m_larguras[c];
    if (m_modelo) {
        posicionaRotulos(m_modelo->RowTree(), false, m_colsCab, m_linhasRotulo, m_linhasCab, por);
        posicionaRotulos(m_modelo->ColumnTree(), true, m_colsCab, m_linhasRotulo, m_linhasCab, por);
        auto &rc = const_cast<std::vector<TCaptionNode> &>(m_modelo->RowCaptions());
        // Row captions sit in the last header row, across the header columns of their levels.
        for (TCaptionNode &c : rc) {
            c.Left = c.Offset;
            c.Right = c.Offset + c.Levels - 1;
            c.Top = c.Bottom = m_linhasCab - 1;
        }
        auto &cc = const_cast<std::vector<TCaptionNode> &>(m_modelo->ColumnCaptions());
        // Column captions sit in the last header column, down the label rows of their levels.
        for (TCaptionNode &c : cc) {
            c.Left = c.Right = m_colsCab - 1;
            c.Top = c.Offset;
            c.Bottom = c.Offset + c.Levels - 1;
        }
    }
    atualizaBarras();
}

void TGradePivo::atualizaBarras()
{
    // The ranges cover only the scrolling part: the width beyond larguraFixa() and the data rows,
    // measured against the viewport less the fixed part.
    const int largura = m_x.back() - larguraFixa();
    const int altura = (RowCount() - m_linhasCab) * m_alturaLinha;
    const int vw = std::max(0, viewport()->width() - larguraFixa());
    const int vh = std::max(0, viewport()->height() - alturaFixa());
    horizontalScrollBar()->setRange(0, std::max(0, largura - vw));
    horizontalScrollBar()->setPageStep(std::max(1, vw));
    verticalScrollBar()->setRange(0, std::max(0, altura - vh));
    verticalScrollBar()->setPageStep(std::max(1, vh));
}

void TGradePivo::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    atualizaBarras();
}

// No pixels are moved: positions come from the scroll values at paint time, so a repaint is
// enough.
void TGradePivo::scrollContentsBy(int, int) { viewport()->update(); }

int TGradePivo::xCelula(int Coluna) const
{
    // The clamp lets Coluna equal ColCount() and yield the right edge, which callers use as Right
    // + 1.
    const int x = m_x[size_t(std::clamp(Coluna, 0, ColCount()))];
    return Coluna < m_colsCab ? x : x - horizontalScrollBar()->value();
}

int TGradePivo::yCelula(int Linha) const
{
    const int y = Linha * m_alturaLinha;
    return Linha < m_linhasCab ? y : y - verticalScrollBar()->value();
}

QRect TGradePivo::RetanguloCelula(int Coluna, int Linha) const
{
    return QRect(xCelula(Coluna), yCelula(Linha), LarguraColuna(Coluna), m_alturaLinha);
}

int TGradePivo::colunaEmX(int x) const
{
    if (x < 0)
        return -1;
    int conteudo = x;
    // Inside the fixed columns the point is taken as is; further right the horizontal scroll
    // offset is added.
    if (x >= larguraFixa())
        conteudo = x + horizontalScrollBar()->value();
    if (conteudo >= m_x.back())
        return -1;
    // upper_bound finds the first edge past the point. With m_x {0, 80, 140, 190} and x 100 it
    // finds 140 at index 2, giving column 1.
    const auto it = std::upper_bound(m_x.begin(), m_x.end(), conteudo);
    return int(it - m_x.begin()) - 1;
}

bool TGradePivo::CelulaEm(const QPoint &Ponto, int &Coluna, int &Linha) const
{
    Coluna = colunaEmX(Ponto.x());
    if (Coluna < 0 || Ponto.y() < 0)
        return false;
    int y = Ponto.y();
    if (y >= alturaFixa())
        y += verticalScrollBar()->value();
    // Header rows are reached without scrolling because the offset is added only below
    // alturaFixa().
    Linha = y / m_alturaLinha;
    return Linha < RowCount();
}

TLabelNode *TGradePivo::RotuloEm(const QPoint &Ponto, bool &EmColunas, bool *NoBotao) const
{
    int c = 0, r = 0;
    if (NoBotao)
        *NoBotao = false;
    if (!m_modelo || !CelulaEm(Ponto, c, r))
        return nullptr;
    // Column labels live only in the label rows right of the header columns, and row labels only
    // in the header columns below the header rows; captions and the corner give no label.
    EmColunas = r < m_linhasRotulo && c >= m_colsCab;
    if (!EmColunas && !(c < m_colsCab && r >= m_linhasCab))
        return nullptr;
    TLabelNode *l = m_modelo->NodeAt(EmColunas, c, r);
    if (l && NoBotao)
        *NoBotao = RetanguloBotao(l, EmColunas).adjusted(-2, -2, 2, 2).contains(Ponto);
    return l;
}

bool TGradePivo::DadoEm(const QPoint &Ponto, int &LinhaDados, int &ColunaDados) const
{
    int c = 0, r = 0;
    if (!m_modelo || !CelulaEm(Ponto, c, r) || c < m_colsCab || r < m_linhasCab)
        return false;
    LinhaDados = r - m_linhasCab;
    ColunaDados = c - m_colsCab;
    return true;
}

int TGradePivo::LegendaDadosEm(const QPoint &Ponto) const
{
    int c = 0, r = 0;
    if (!m_modelo || !CelulaEm(Ponto, c, r) || c < m_colsCab || r < m_linhasRotulo || r >= m_linhasCab)
        return -1;
    return c - m_colsCab;
}

QRect TGradePivo::RetanguloBotao(const TLabelNode *Rotulo, bool EmColunas) const
{
    if (!Rotulo || !m_modelo || !m_modelo->HasButton(Rotulo) || Rotulo->Right < Rotulo->Left)
        return {};
    const int x = xCelula(Rotulo->Left);
    int y = yCelula(Rotulo->Top);
    if (EmColunas)
        y = yCelula(Rotulo->Top);
    // The box stands 3 pixels from the label's left edge, centred in one row height.
    return QRect(x + 3, y + (m_alturaLinha - LadoBotao) / 2, LadoBotao, LadoBotao);
}

QString TGradePivo::LegendaDados(int ColunaDados, int Profundidade) const
{
    if (!m_modelo || m_modelo->DataColumnsPerLeaf() == 0)
        return {};
    int s = 0, sub = 0, f = 0;
    if (!m_modelo->GetColumnSummary(ColunaDados, s, sub, f))
        return {};
    TSubLevelNode no;
    // The depth, clamped to 0..2, picks the caption kind: summary, function or sub-function.
    no.Kind = TSubLevelNodeType(std::clamp(Profundidade, 0, 2));
    no.SettingsIndex = s;
    no.Function = f;
    no.SubFunction = sub;
    return m_modelo->GetDataColumnCaption(no);
}

QString TGradePivo::TextoDado(int LinhaDados, int ColunaDados) const
{
    double v = 0;
    if (!m_modelo || !m_modelo->GetDataCellValue(LinhaDados, ColunaDados, v))
        return {};
    int s = 0, sub = 0, f = 0;
    // Used when the column has no summary or the summary is not found in the settings.
    QString mascara = QStringLiteral("###,###,###,###,##0.00");
    if (m_modelo->GetColumnSummary(ColunaDados, s, sub, f))
        if (const TSummaryInfo *i = m_modelo->SummarySettings().FindBySettingsIndex(s))
            mascara = i->Functions[size_t(f)].Sub[size_t(sub)].FormatString;
    return ombrix::dataset::formatNumber(mascara, v);
}

void TGradePivo::MostraCelula(int Coluna, int Linha)
{
    // Only scrolling cells move, and only by the least amount that brings the cell fully into
    // view.
    if (Coluna >= m_colsCab) {
        const int esq = m_x[size_t(Coluna)] - larguraFixa();
        const int dir = m_x[size_t(Coluna) + 1] - larguraFixa();
        QScrollBar *h = horizontalScrollBar();
        const int vw = viewport()->width() - larguraFixa();
        if (esq < h->value())
            h->setValue(esq);
        else if (dir > h->value() + vw)
            h->setValue(dir - vw);
    }
    if (Linha >= m_linhasCab) {
        const int topo = (Linha - m_linhasCab) * m_alturaLinha;
        QScrollBar *v = verticalScrollBar();
        const int vh = viewport()->height() - alturaFixa();
        if (topo < v->value())
            v->setValue(topo);
        else if (topo + m_alturaLinha > v->value() + vh)
            v->setValue(topo + m_alturaLinha - vh);
    }
}

void TGradePivo::AlternaRotulo(TLabelNode *Rotulo, bool EmColunas)
{
    if (!m_modelo || !Rotulo || !m_modelo->HasButton(Rotulo))
        return;
    if (Rotulo->IsExpanded())
        m_modelo->CollapseNode(Rotulo, EmColunas);
    else
        m_modelo->ExpandNode(Rotulo, EmColunas, Rotulo->LevelButton && !Rotulo->NextButton);
}

// ---- painting -----------------------------------------------------------------------------

void TGradePivo::paintEvent(QPaintEvent *)
{
    QElapsedTimer relogio;
    relogio.start();
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    p.fillRect(area, palette().color(QPalette::Base));
    if (m_modelo) {
        // Drawn from back to front: data, then data captions, then column and row labels each
        // clipped to its own fixed strip, and the corner last so it covers whatever crosses it.
        pintaDados(p, area);
        pintaLegendas(p, area);
        p.save();
        p.setClipRect(QRect(larguraFixa(), 0, area.width(), m_linhasRotulo * m_alturaLinha));
        pintaRotulos(p, true, m_modelo->ColumnTree(), area);
        p.restore();
        p.save();
        p.setClipRect(QRect(0, alturaFixa(), larguraFixa(), area.height()));
        pintaRotulos(p, false, m_modelo->RowTree(), area);
        p.restore();
        pintaCanto(p);
    }
    // Duration of this paint in milliseconds.
    m_ultimaPintura = relogio.nsecsElapsed() / 1e6;
}

void TGradePivo::pintaDados(QPainter &p, const QRect &Visivel)
{
    const int linhas = m_modelo->RowLeafCount();
    const int dados = m_modelo->DataColumnCount();
    const int y0 = alturaFixa();
    // Only the visible data rows are painted. With row height 20, scroll 100, viewport height 300
    // and alturaFixa 60, rows 5 to 17.
    const int primeiraLinha = verticalScrollBar()->value() / m_alturaLinha;
    const int ultimaLinha = std::min(linhas - 1, (verticalScrollBar()->value() + Visivel.height() - y0) / m_alturaLinha);
    const int primeiraColuna = std::max(0, colunaEmX(larguraFixa()) - m_colsCab);
    int ultimaColuna = colunaEmX(Visivel.width() - 1);
    // colunaEmX gives -1 past the last column; then every data column up to the last is visible.
    ultimaColuna = ultimaColuna < 0 ? dados - 1 : std::min(dados - 1, ultimaColuna - m_colsCab);
    p.save();
    p.setClipRect(QRect(larguraFixa(), y0, Visivel.width(), Visivel.height()));
    const QColor base = palette().color(QPalette::Base);
    for (int r = primeiraLinha; r <= ultimaLinha; ++r) {
        const TLabelNode *folhaLinha = m_modelo->RowLeaf(r);
        for (int d = primeiraColuna; d <= ultimaColuna; ++d) {
            const QRect ret = RetanguloCelula(m_colsCab + d, m_linhasCab + r);
            QColor fundo = base;
            // The hook may change the background from the row leaf and the column leaf.
            if (OnDrawDataCell)
                OnDrawDataCell(folhaLinha, m_modelo->DataColumnLeaf(d), fundo);
            p.fillRect(ret, fundo);
            p.setPen(CorLinha);
            p.drawLine(ret.topRight(), ret.bottomRight());
            p.drawLine(ret.bottomLeft(), ret.bottomRight());
            const QString texto = TextoDado(r, d);
            if (!texto.isEmpty()) {
                p.setPen(palette().color(QPalette::Text));
                p.drawText(ret.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, texto);
            }
        }
    }
    p.restore();
}

void TGradePivo::pintaLegendas(QPainter &p, const QRect &Visivel)
{
    // With no data columns per leaf there are no captions to draw.
    const int dados = m_modelo->DataColumnsPerLeaf() > 0 ? m_modelo->DataColumnCount() : 0;
    const int primeira = std::max(0, colunaEmX(larguraFixa()) - m_colsCab);
    int ultima = colunaEmX(Visivel.width() - 1);
    ultima = ultima < 0 ? dados - 1 : std::min(dados - 1, ultima - m_colsCab);
    p.save();
    p.setClipRect(QRect(larguraFixa(), 0, Visivel.width(), alturaFixa()));
    QFont negrito = font();
    negrito.setBold(true);
    for (int prof = 0; prof < m_linhasLegenda; ++prof) {
        const int linha = m_linhasRotulo + prof;
        int d = primeira;
        while (d <= ultima) {
            const ChaveLegenda k = chave(*m_modelo, d, prof);
            int ini = d, fim = d;
            // A span is extended left beyond the first visible column, so a caption partly
            // scrolled off is still drawn as one rectangle with its text centred over the whole
            // span.
            while (ini > 0 && mesma(chave(*m_modelo, ini - 1, prof), k))
                --ini;
            while (fim + 1 < dados && mesma(chave(*m_modelo, fim + 1, prof), k))
                ++fim;
            const QRect ret(xCelula(m_colsCab + ini), yCelula(linha), m_x[size_t(m_colsCab + fim + 1)] - m_x[size_t(m_colsCab + ini)],
                            m_alturaLinha);
            p.fillRect(ret, CorCabecalho);
            p.setPen(CorLinha);
            p.drawRect(ret.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::WindowText));
            p.setFont(prof == 0 ? negrito : font());
            p.drawText(ret.adjusted(3, 0, -3, 0), Qt::AlignCenter, LegendaDados(d, prof));
            // The next caption starts after the span just drawn.
            d = fim + 1;
        }
    }
    p.restore();
}

void TGradePivo::pintaRotulos(QPainter &p, bool EmColunas, const TLabelNodes &Nos, const QRect &Visivel)
{
    for (const auto &no : Nos) {
        const TLabelNode *l = no.get();
        // Unplaced labels are skipped along with their children.
        if (l->Right < l->Left)
            continue;
        // Skip whole subtrees outside the view.
        if (EmColunas) {
            const int x1 = xCelula(l->Left), x2 = xCelula(l->Right + 1);
            if (x2 < larguraFixa() || x1 > Visivel.right())
                continue;
        } else {
            const int y1 = yCelula(l->Top), y2 = yCelula(l->Bottom + 1);
            if (y2 < alturaFixa() || y1 > Visivel.bottom())
                continue;
        }
        pintaRotulo(p, EmColunas, l);
        if (aberto(l))
            pintaRotulos(p, EmColunas, l->Children, Visivel);
    }
}

void TGradePivo::pintaRotulo(QPainter &p, bool EmColunas, const TLabelNode *l)
{
    QRect ret(QPoint(xCelula(l->Left), yCelula(l->Top)), QPoint(xCelula(l->Right + 1) - 1, yCelula(l->Bottom + 1) - 1));
    // A tall row label keeps its caption in view while its rows scroll.
    QRect texto = ret;
    // A row label whose top has scrolled under the header draws its text in its first visible row,
    // but never below its last row. With alturaFixa 60 and row height 20, a label spanning y
    // 20..119 gets its text at y 60.
    if (!EmColunas && texto.top() < alturaFixa())
        texto.setTop(std::min(alturaFixa(), texto.bottom() - m_alturaLinha + 1));
    if (EmColunas && texto.left() < larguraFixa())
        texto.setLeft(std::min(larguraFixa(), texto.right() - 40));
    p.fillRect(ret, CorCabecalho);
    p.setPen(CorLinha);
    p.drawRect(ret.adjusted(0, 0, -1, -1));
    QFont fonte = font();
    QColor cor = palette().color(QPalette::WindowText);
    // The hook may change font and colour before the caption is drawn.
    if (OnDrawLabelCell)
        OnDrawLabelCell(l, fonte, cor);
    int recuo = 4;
    if (m_modelo->HasButton(l)) {
        QRect b(texto.left() + 3, texto.top() + (m_alturaLinha - LadoBotao) / 2, LadoBotao, LadoBotao);
        p.setPen(palette().color(QPalette::WindowText));
        p.fillRect(b, palette().color(QPalette::Base));
        p.drawRect(b);
        p.drawLine(b.left() + 2, b.center().y(), b.right() - 2, b.center().y());
        if (!l->IsExpanded())
            p.drawLine(b.center().x(), b.top() + 2, b.center().x(), b.bottom() - 2);
        recuo = LadoBotao + 7;
    }
    p.setFont(fonte);
    p.setPen(cor);
    const QRect linhaTexto(texto.left() + recuo, texto.top(), texto.width() - recuo - 2, m_alturaLinha);
    p.drawText(linhaTexto, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(m_modelo->LabelCaption(l), Qt::ElideRight, linhaTexto.width()));
}

void TGradePivo::pintaCanto(QPainter &p)
{
    const QRect canto(0, 0, larguraFixa(), alturaFixa());
    p.fillRect(canto, CorCabecalho.darker(104));
    QFont negrito = font();
    negrito.setBold(true);
    p.setFont(negrito);
    p.setPen(palette().color(QPalette::WindowText));
    auto legenda = [&](const TCaptionNode &c) {
        // Captions live in the fixed corner, so their y comes straight from the row index with no
        // scroll offset.
        const QRect ret(QPoint(xCelula(c.Left), c.Top * m_alturaLinha),
                        QPoint(m_x[size_t(c.Right + 1)] - 1, (c.Bottom + 1) * m_alturaLinha - 1));
        p.setPen(CorLinha);
        p.drawRect(ret.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        const QString nome = c.State ? c.State->DisplayName() : QString();
        p.drawText(ret.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(nome, Qt::ElideRight, ret.width() - 6));
    };
    for (const TCaptionNode &c : m_modelo->RowCaptions())
        legenda(c);
    for (const TCaptionNode &c : m_modelo->ColumnCaptions())
        legenda(c);
    p.setPen(CorLinha);
    p.drawLine(canto.topRight(), canto.bottomRight());
    p.drawLine(canto.bottomLeft(), canto.bottomRight());
}

// ---- mouse --------------------------------------------------------------------------------

int TGradePivo::bordaEm(const QPoint &Ponto) const
{
    int c = 0, r = 0;
    // Borders can be grabbed only in the header rows. Within 3 pixels of a cell's right edge that
    // cell is resized; near its left edge the column before it is.
    if (!CelulaEm(Ponto, c, r) || r >= m_linhasCab)
        return -1;
    const int direita = xCelula(c + 1);
    if (std::abs(Ponto.x() - direita) <= 3)
        return c;
    const int esquerda = xCelula(c);
    if (c > 0 && std::abs(Ponto.x() - esquerda) <= 3)
        return c - 1;
    return -1;
}

void TGradePivo::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_modelo)
        return QAbstractScrollArea::mousePressEvent(e);
    const QPoint p = e->position().toPoint();
    const int borda = bordaEm(p);
    // A border grab wins over a button under the same point.
    if (borda >= 0) {
        m_redimensiona = borda;
        m_xInicio = p.x();
        m_larguraInicio = LarguraColuna(borda);
        return;
    }
    bool colunas = false, botao = false;
    if (TLabelNode *l = RotuloEm(p, colunas, &botao); l && botao)
        AlternaRotulo(l, colunas);
}

void TGradePivo::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    if (m_redimensiona >= 0) {
        // While resizing, the width is the starting width plus the horizontal distance moved since
        // the press.
        DefineLarguraColuna(m_redimensiona, m_larguraInicio + p.x() - m_xInicio);
        return;
    }
    viewport()->setCursor(bordaEm(p) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TGradePivo::mouseReleaseEvent(QMouseEvent *e)
{
    m_redimensiona = -1;
    QAbstractScrollArea::mouseReleaseEvent(e);
}

bool TGradePivo::MostraFatos(int LinhaDados, int ColunaDados)
{
    return m_modelo && m_modelo->EditCellFacts(LinhaDados, ColunaDados);
}

void TGradePivo::mouseDoubleClickEvent(QMouseEvent *e)
{
    bool colunas = false;
    int linha = 0, coluna = 0;
    // A double click anywhere on a label toggles it; on a data cell it opens the cell's facts.
    if (TLabelNode *l = RotuloEm(e->position().toPoint(), colunas))
        AlternaRotulo(l, colunas);
    else if (DadoEm(e->position().toPoint(), linha, coluna))
        MostraFatos(linha, coluna);
}

void TGradePivo::contextMenuEvent(QContextMenuEvent *e)
{
    bool colunas = false;
    if (TLabelNode *l = RotuloEm(e->pos(), colunas)) {
        if (OnMenuRotulo)
            OnMenuRotulo(l, colunas, e->globalPos());
        return;
    }
    // A click on a data caption gives its column with linha -1; on a data cell both are set;
    // elsewhere no menu opens.
    int linha = -1, coluna = LegendaDadosEm(e->pos());
    if (coluna < 0 && !DadoEm(e->pos(), linha, coluna))
        linha = -1;
    if (coluna >= 0 && OnMenuDados)
        OnMenuDados(coluna, linha, e->globalPos());
}

// ---- TAreasDimensoes ----------------------------------------------------------------------

namespace {
const char *const MimeDimensao = "application/x-ombrix-dimensao";
// Band order from top to bottom: pages, columns, rows.
const TDimGroup OrdemAreas[3] = {dgPage, dgCol, dgRow};
QString tituloArea(TDimGroup a)
{
    return a == dgPage ? TextosCubo::Paginas : a == dgCol ? TextosCubo::Colunas : TextosCubo::Linhas;
}
} // namespace

TAreasDimensoes::TAreasDimensoes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AreasDimensoes"));
    setAcceptDrops(true);
    m_alturaFaixa = fontMetrics().height() + 10;
    // The title margin is measured from the pages title plus a colon and spaces.
    m_larguraTitulo = fontMetrics().horizontalAdvance(TextosCubo::Paginas + QStringLiteral(":  ")) + 8;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TAreasDimensoes::sizeHint() const { return QSize(400, 3 * m_alturaFaixa + 2); }

void TAreasDimensoes::SetModelo(TGridInfo *Modelo)
{
    m_modelo = Modelo;
    Atualiza();
}

void TAreasDimensoes::Atualiza()
{
    recalcula();
    update();
}

void TAreasDimensoes::recalcula()
{
    m_chips.clear();
    if (!m_modelo)
        return;
    for (int faixa = 0; faixa < 3; ++faixa) {
        const TDimGroup a = OrdemAreas[faixa];
        const std::vector<int> &dims = a == dgPage ? m_modelo->PageDims() : a == dgCol ? m_modelo->ColumnDims() : m_modelo->RowDims();
        int x = m_larguraTitulo;
        for (int d : dims) {
            const TDimensionState *st = m_modelo->DimState(d);
            // The 22 extra pixels leave room for the drop-down mark; chips are 4 pixels apart.
            const int w = fontMetrics().horizontalAdvance(st ? st->DisplayName() : QString()) + 22;
            m_chips.push_back({d, a, QRect(x, faixa * m_alturaFaixa + 3, w, m_alturaFaixa - 6)});
            x += w + 4;
        }
    }
}

QRect TAreasDimensoes::RetanguloChip(int Dim) const
{
    for (const Chip &c : m_chips)
        if (c.Dim == Dim)
            return c.Ret;
    return {};
}

int TAreasDimensoes::chipEm(const QPoint &Ponto) const
{
    for (size_t i = 0; i < m_chips.size(); ++i)
        if (m_chips[i].Ret.contains(Ponto))
            return int(i);
    return -1;
}

bool TAreasDimensoes::DestinoEm(const QPoint &Ponto, TDimGroup &Area, int &Posicao) const
{
    // The band comes from the row of the point; anything outside the three bands is no target.
    const int faixa = Ponto.y() / m_alturaFaixa;
    if (faixa < 0 || faixa > 2)
        return false;
    Area = OrdemAreas[faixa];
    Posicao = 0;
    // The position is the number of chips in that band whose centre lies left of the point. With
    // centres at 50, 120 and 200 and x 150 it is 2.
    for (const Chip &c : m_chips)
        if (c.Area == Area && Ponto.x() > c.Ret.center().x())
            ++Posicao;
    return true;
}

void TAreasDimensoes::Move(int Dim, TDimGroup Area, int Posicao)
{
    if (!m_modelo)
        return;
    try {
        // A move inside one area counts positions without the moved dimension.
        const std::vector<int> &lista = Area == dgPage ? m_modelo->PageDims() : Area == dgCol ? m_modelo->ColumnDims() : m_modelo->RowDims();
        const auto it = std::find(lista.begin(), lista.end(), Dim);
        // In a list [7, 3, 9], dropping 7 after 9 gives position 3, which becomes 2 once 7 is
        // taken out.
        if (it != lista.end() && int(it - lista.begin()) < Posicao)
            --Posicao;
        m_modelo->MoveDimension(Dim, Area, Posicao);
    } catch (const ombrix::Erro &e) {
        // Errors from the model go to OnErro, and the chips are rebuilt either way.
        if (OnErro)
            OnErro(e.mensagem());
    }
    Atualiza();
}

void TAreasDimensoes::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (int faixa = 0; faixa < 3; ++faixa) {
        const QRect f(0, faixa * m_alturaFaixa, width(), m_alturaFaixa);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(f.bottomLeft(), f.bottomRight());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(f.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tituloArea(OrdemAreas[faixa]) + QLatin1Char(':'));
        bool vazia = true;
        // A band with no chips shows the drop hint.
        for (const Chip &c : m_chips)
            vazia = vazia && c.Area != OrdemAreas[faixa];
        if (vazia) {
            p.setPen(palette().color(QPalette::PlaceholderText));
            p.drawText(f.adjusted(m_larguraTitulo, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, TextosCubo::ArrasteAqui);
        }
    }
    for (const Chip &c : m_chips) {
        p.setPen(palette().color(QPalette::Dark));
        p.setBrush(QColor(0xD6, 0xE4, 0xF8));
        p.drawRoundedRect(c.Ret, 3, 3);
        p.setPen(palette().color(QPalette::WindowText));
        const TDimensionState *st = m_modelo ? m_modelo->DimState(c.Dim) : nullptr;
        p.drawText(c.Ret.adjusted(6, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter, st ? st->DisplayName() : QString());
        // The drop-down mark: a click opens the dimension's pop-up.
        const QPoint m(c.Ret.right() - 9, c.Ret.center().y() - 1);
        p.setBrush(palette().color(QPalette::WindowText));
        p.drawPolygon(QPolygon({m, m + QPoint(6, 0), m + QPoint(3, 3)}));
    }
}

void TAreasDimensoes::mousePressEvent(QMouseEvent *e)
{
    // Only a left press on a chip can start a drag or open the chip's menu.
    m_pressionado = e->button() == Qt::LeftButton ? chipEm(e->position().toPoint()) : -1;
    m_inicio = e->position().toPoint();
}

void TAreasDimensoes::mouseMoveEvent(QMouseEvent *e)
{
    if (m_pressionado < 0 || (e->position().toPoint() - m_inicio).manhattanLength() < QApplication::startDragDistance())
        return;
    auto *mime = new QMimeData;
    // The drag carries the dimension number as text under the grid's own MIME type.
    mime->setData(QString::fromLatin1(MimeDimensao), QByteArray::number(m_chips[size_t(m_pressionado)].Dim));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // Cleared before the drag starts, so the release that ends it opens no menu.
    m_pressionado = -1;
    drag->exec(Qt::MoveAction);
}

void TAreasDimensoes::mouseReleaseEvent(QMouseEvent *e)
{
    const int i = m_pressionado;
    m_pressionado = -1;
    // A press and release on the same chip without a drag opens the dimension's menu.
    if (i >= 0 && i == chipEm(e->position().toPoint()) && OnMenuDimensao)
        OnMenuDimensao(m_chips[size_t(i)].Dim, e->globalPosition().toPoint());
}

void TAreasDimensoes::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasFormat(QString::fromLatin1(MimeDimensao)))
        e->acceptProposedAction();
}

void TAreasDimensoes::dragMoveEvent(QDragMoveEvent *e)
{
    if (e->mimeData()->hasFormat(QString::fromLatin1(MimeDimensao)))
        e->acceptProposedAction();
}

bool TAreasDimensoes::Solta(const QMimeData *Dados, const QPoint &Ponto)
{
    TDimGroup area = dgPage;
    int pos = 0;
    bool ok = false;
    const int dim = Dados ? Dados->data(QString::fromLatin1(MimeDimensao)).toInt(&ok) : -1;
    // Data that does not parse as a number, or a point outside the bands, is refused.
    if (!ok || !DestinoEm(Ponto, area, pos))
        return false;
    Move(dim, area, pos);
    return true;
}

void TAreasDimensoes::dropEvent(QDropEvent *e)
{
    if (Solta(e->mimeData(), e->position().toPoint()))
        e->acceptProposedAction();
}
