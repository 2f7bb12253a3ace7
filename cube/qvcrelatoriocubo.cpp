/*
 * Builds the printed report of a pivot cube in three stages. MontaMatrizCubo flattens the model
 * into a TMatrizCubo grid of strings, where each cell's first character is its kind (a K constant)
 * and the rest is its text. GeometriaCubo turns a font ratio and the paper size into row height
 * and usable width and height in 96-dpi pixels. TMontagem cuts the matrix into lettered strips of
 * columns that fit the width, and each strip into numbered pages of rows. It emits TPrimitivo
 * rectangles in millimetres, plus an optional chart page. MontaRelatorioCubo chains the stages,
 * and AdicioneExcecoesFiltro extends the filter text shown in the page header.
 */
#include "cube/qvcrelatoriocubo.h"

#include "cube/xhgridinfo.h"
#include "output/qvulistagem.h"
#include "platform/dataset/displayformat.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <cfenv>
#include <cmath>

using namespace ombrix::cube;

namespace ombrix::relatorio {

namespace {

namespace K = TipoCelulaCubo;

// Pixels here are 96 per inch, so one pixel is 25.4/96 ≈ 0.2646 mm; all layout is computed in such
// pixels and converted by mm().
constexpr double MmPorPixel = 25.4 / 96.0;
constexpr double Margem = 10.0;  // mm, all four sides
// The ratio of this sample's width in the form font to its width in the cell font scales every
// report column and row (see GeometriaCubo).
const QString Amostra = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
// Fallback number mask, used when a data column's summary settings cannot be resolved.
const QString MascaraPadrao = QStringLiteral("#,##0.00");
const QColor Prata(192, 192, 192);
const QColor Azul(0, 0, 255);
const QColor FundoDica(255, 255, 225);  // the tool-tip background

// Halves to even, as the report's geometry rounds.
int arredonda(double v) { return int(std::nearbyint(v)); }

// Measures on a 1×1 image set to 3780 dots per metre (96 dpi), so widths come out in report pixels
// whatever the screen; the image is built once, on the first call.
double larguraTexto(const QFont &Fonte, const QString &Texto)
{
    static const QImage tela = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(3780);  // 96 dots per inch
        i.setDotsPerMeterY(3780);
        return i;
    }();
    return QFontMetricsF(Fonte, &tela).horizontalAdvance(Texto);
}

// A caption cut at its end with "…" to the width it has (its whole text when it fits).
QString cabeOuCorta(const QFont &Fonte, const QString &Texto, double Largura)
{
    // Text that already fits is returned unchanged, without an ellipsis.
    if (larguraTexto(Fonte, Texto) <= Largura)
        return Texto;
    const QString reticencias(QChar(0x2026));
    QString t = Texto;
    // Drops one character at a time until text plus "…" fits; if nothing fits, an empty string is
    // returned rather than a bare ellipsis.
    while (!t.isEmpty() && larguraTexto(Fonte, t + reticencias) > Largura)
        t.chop(1);
    return t.isEmpty() ? QString() : t + reticencias;
}

// Converted with ParaQFont at 96, the same resolution larguraTexto measures at, so measured and
// drawn sizes agree.
QFont fonte(const QString &Familia, double Pontos, bool Negrito)
{
    TFonteRelatorio f;
    f.Familia = Familia;
    f.Tamanho = Pontos;
    f.Negrito = Negrito;
    return f.ParaQFont(96);
}

// First and last row leaf (or column leaf) under a label.
std::pair<int, int> folhas(const TLabelNode *l)
{
    // A collapsed label or a leaf is its own span; an expanded one runs from its first child's
    // first leaf to its last child's last leaf, e.g. children with leaves 3 and 4 give {3, 4}.
    if (!l->IsExpanded() || l->Children.empty())
        return {l->LeafIndex, l->LeafIndex};
    return {folhas(l->Children.front().get()).first, folhas(l->Children.back().get()).second};
}

// Writes each label at its first leaf: column labels at column Fc + leaf × por (a column leaf
// spans por data columns) and row HeaderOffset, row labels the other way round. With Fc 2, por 2
// and leaf 3 the label lands in column 8. The last test keeps labels inside their header block;
// labels with a negative leaf are skipped, but their children are still visited.
void rotulos(const TGridInfo &m, const TLabelNodes &nos, bool colunas, TMatrizCubo &mt, int por)
{
    for (const auto &no : nos) {
        const TLabelNode *l = no.get();
        const int primeira = folhas(l).first;
        if (primeira >= 0) {
            const int c = colunas ? mt.Fc + primeira * por : l->HeaderOffset;
            const int r = colunas ? l->HeaderOffset : mt.Fr + primeira;
            if (c < mt.Colunas && r < mt.Linhas && (colunas ? r < mt.Fr : c < mt.Fc))
                mt.Celula(c, r) = (colunas ? K::RotuloColuna : K::RotuloLinha) + m.LabelCaption(l);
        }
        // Children of collapsed labels are not printed.
        if (l->IsExpanded())
            rotulos(m, l->Children, colunas, mt, por);
    }
}

// Sub-level key of a data column at a header depth: equal keys side by side share a caption.
std::array<int, 4> chave(const TGridInfo &m, int dc, int prof)
{
    // The key holds the leaf group, the summary, and the function and sub-function only at depths
    // that show them. Depth 0 masks both with -1, so all columns of one summary under one leaf get
    // a single caption.
    int s = 0, sub = 0, f = 0;
    m.GetColumnSummary(dc, s, sub, f);
    const int por = std::max(1, m.DataColumnsPerLeaf());
    return {dc / por, s, prof >= 1 ? f : -1, prof >= 2 ? sub : -1};
}

} // namespace

// Fc is at least 1 even without row labels. Fr adds three caption rows (summary, function,
// sub-function) under the column labels. Without data columns there are no value rows either. All
// cells start empty, which the layout reads as "free to span into".
TMatrizCubo MontaMatrizCubo(TGridInfo &Modelo)
{
    TMatrizCubo mt;
    TGridInfo &m = Modelo;
    const int linhasRotulo = m.ColumnHeaderHeight();
    const int dados = m.DataColumnsPerLeaf() > 0 ? m.DataColumnCount() : 0;
    const int por = std::max(1, m.DataColumnsPerLeaf());
    mt.Fc = std::max(1, m.RowHeaderWidth());
    mt.Fr = linhasRotulo + 3;
    mt.Colunas = mt.Fc + dados;
    mt.Linhas = mt.Fr + (dados > 0 ? m.RowLeafCount() : 0);
    mt.Celulas.assign(size_t(mt.Colunas) * size_t(mt.Linhas), QString());

    // Dimension captions: columns down column 0, rows along the row above the data captions.
    for (const TCaptionNode &c : m.ColumnCaptions())
        if (c.Offset < mt.Linhas)
            mt.Celula(0, c.Offset) = K::LegendaColuna + (c.State ? c.State->DisplayName() : QString());
    // Row dimension captions go on the first data-caption row, inside the row-label columns.
    const int r0 = linhasRotulo;
    for (const TCaptionNode &c : m.RowCaptions()) {
        const QString nome = c.State ? c.State->DisplayName() : QString();
        if (c.Offset >= mt.Fc)
            continue;
        // A caption over two or more label columns becomes a left piece with the name and a right
        // piece at its last column, or at the next one when the last would pass Fc. Printing drops
        // the inner borders so they read as one box. Offset 0, Levels 3, Fc 3 puts the pieces in
        // columns 0 and 2.
        if (c.Levels >= 2 && c.Offset + 1 < mt.Fc) {
            mt.Celula(c.Offset, r0) = K::LegendaEsquerda + nome;
            mt.Celula(c.Offset + c.Levels - 1 < mt.Fc ? c.Offset + c.Levels - 1 : c.Offset + 1, r0) = QString(K::LegendaDireita);
        } else {
            mt.Celula(c.Offset, r0) = K::LegendaLinha + nome;
        }
    }

    // Column labels fill rows above Fr; row labels fill columns left of Fc.
    rotulos(m, m.ColumnTree(), true, mt, por);
    rotulos(m, m.RowTree(), false, mt, por);

    // Data column captions: summary, function, sub-function rows.
    for (int prof = 0; prof < 3; ++prof)
        for (int d = 0; d < dados; ++d) {
            const auto k = chave(m, d, prof);
            if (d > 0 && chave(m, d - 1, prof) == k)
                continue;
            // The node is built only to ask the model for the caption; masked (-1) parts are
            // clamped to 0.
            TSubLevelNode no;
            no.Kind = prof == 0 ? ltSummary : prof == 1 ? ltFunction : ltSubFunction;
            no.SettingsIndex = k[1];
            no.Function = std::max(0, k[2]);
            no.SubFunction = std::max(0, k[3]);
            mt.Celula(mt.Fc + d, linhasRotulo + prof) = K::LegendaDados + m.GetDataColumnCaption(no);
        }

    // Values.
    const int linhas = mt.Linhas - mt.Fr;
    for (int i = 0; i < dados; ++i) {
        int s = 0, sub = 0, f = 0;
        QString mascara;
        // The mask is the sub-function's FormatString. On any failed lookup an error line is
        // logged, once per column, and duplicates are removed later.
        const TSummaryInfo *item = m.GetColumnSummary(i, s, sub, f) ? m.SummarySettings().FindBySettingsIndex(s) : nullptr;
        if (item && f >= 0 && f < int(item->Functions.size()) && sub >= 0 && sub < int(item->Functions[size_t(f)].Sub.size()))
            mascara = item->Functions[size_t(f)].Sub[size_t(sub)].FormatString;
        else {
            mt.Log << QStringLiteral("ImprimaRelatorio - Erro interno: Nao foi possivel definir mascara do cubo.");
            mascara = MascaraPadrao;
        }
        const TLabelNode *coluna = m.DataColumnLeaf(i);
        const bool colunaTotal = m.IsTotalNode(coluna);
        for (int j = 0; j < linhas; ++j) {
            double v = 0;
            // A cell without data prints nothing: zero is a value, an average of nothing is not.
            if (!m.GetDataCellValue(j, i, v))
                continue;
            // A value is a total when either its column leaf or its row leaf is a total node;
            // totals print on the tool-tip background.
            const bool total = colunaTotal || m.IsTotalNode(m.RowLeaf(j));
            mt.Celula(mt.Fc + i, mt.Fr + j) = (total ? K::ValorTotal : K::Valor) + ombrix::dataset::formatNumber(mascara, v);
        }
    }
    return mt;
}

// Extra is 20% of the ratio truncated to two decimals and capped at 0.25; P, the row height, is at
// least 1. On A4 portrait with ratio 1: U = 190/0.2646 ≈ 718, Comprimento ≈ 1047, P = 16, and H ≈
// 1031, one row less for the page label.
TGeometriaCubo GeometriaCubo(double Razao, const QSizeF &PaginaMm)
{
    TGeometriaCubo g;
    g.Razao = Razao > 0 ? Razao : 1;
    g.Extra = std::clamp(std::trunc(g.Razao * 0.2 * 100) / 100, 0.0, 0.25);
    g.P = std::max(1, arredonda(16 / g.Razao));
    g.U = arredonda((PaginaMm.width() - 2 * Margem) / MmPorPixel);
    g.Comprimento = arredonda((PaginaMm.height() - 2 * Margem) / MmPorPixel);
    g.H = arredonda((PaginaMm.height() - 2 * Margem) / MmPorPixel - g.P);
    return g;
}

namespace {
QSizeF paginaMm(const TOpcoesRelatorioCubo &o)
{
    // A negative paper index means A4; landscape swaps width and height.
    const int indice = o.Papel < 0 ? int(NomesPapel().indexOf(QStringLiteral("A4"))) : o.Papel;
    QSizeF s = TamanhoPapel(TipoPapel(indice)).size(QPageSize::Millimeter);
    if (o.Paisagem)
        s.transpose();
    return s;
}
} // namespace

TGeometriaCubo GeometriaCubo(const TOpcoesRelatorioCubo &Opcoes)
{
    // The reference is a fixed 11-pixel form font. The cell font is measured without bold, italic
    // or underline so styles do not change the geometry, and a zero width falls back to ratio 1.
    QFont form(QStringLiteral("MS Sans Serif"));
    form.setPixelSize(11);
    TFonteRelatorio celula = Opcoes.FonteCelula;
    celula.Negrito = celula.Italico = celula.Sublinhado = false;
    const double b = larguraTexto(celula.ParaQFont(96), Amostra);
    const double razao = b > 0 ? larguraTexto(form, Amostra) / b : 1;
    return GeometriaCubo(razao, paginaMm(Opcoes));
}

namespace {

// Lays the pages out; one band (tile or chart) a page.
class TMontagem
{
public:
    // Each column's width is its screen width, or 120 for label columns and 96 otherwise, divided
    // by Razao + Extra; 96 / 1.2 gives 80. The document keeps the size un-transposed with the
    // Paisagem flag, while pages get the oriented size. The memo takes 16 pixels per
    // '\r'-separated filter line.
    TMontagem(TMatrizCubo &Matriz, const TOpcoesRelatorioCubo &Opcoes, const TGeometriaCubo &Geometria)
        : mt(Matriz), o(Opcoes), g(Geometria)
    {
        doc.Titulo = o.Titulo;
        doc.Paisagem = o.Paisagem;
        const QSizeF s = paginaMm(o);
        doc.TamanhoPapel = o.Paisagem ? s.transposed() : s;
        tamanho = s;
        for (int c = 0; c < mt.Colunas; ++c) {
            const int tela = o.LarguraColuna ? o.LarguraColuna(c) : 0;
            const int larg = tela > 0 ? tela : (c < mt.Fc ? 120 : 96);
            w.push_back(arredonda(larg / (g.Razao + g.Extra)));
        }
        ajustaCabecalho();
        const QStringList linhas = o.Filtro.isEmpty() ? QStringList() : o.Filtro.split(QLatin1Char('\r'));
        alturaMemo = 16 * int(linhas.size());
    }

    TDocumentoRelatorio Monte()
    {
        // Modo 0 prints only the grid, 2 only the chart, and any other value both.
        const bool temGrafico = o.Modo != 0 && o.Grafico;
        if (o.Modo != 2)
            grade();
        if (temGrafico)
            grafico();
        else if (o.Modo != 0)
            doc.Avisos << QStringLiteral("O gráfico do cubo não foi incluído no relatório: não há gráfico disponível.");
        // Warns when the matrix has only header rows.
        if (o.Modo != 2 && mt.Linhas <= mt.Fr)
            doc.Avisos << QStringLiteral("O cubo não tem valores para imprimir: só os cabeçalhos foram incluídos.");
        return std::move(doc);
    }

private:
    // The dimension captions over the row labels keep their whole text: the row-label
    // columns widen to them, up to half the usable width.
    void ajustaCabecalho()
    {
        // The limit never drops below the current header width, so columns only grow. Row captions
        // widen their own column. Column captions, drawn right-aligned across the remaining label
        // columns with two trailing spaces, widen the last label column. Six pixels of padding are
        // added to each text.
        const int fc = std::min(mt.Fc, mt.Colunas);
        if (fc <= 0)
            return;
        TFonteRelatorio f = o.FonteCelula;
        f.Negrito = f.Italico = f.Sublinhado = false;
        const QFont fonteCelula = f.ParaQFont(96);
        auto larguraDe = [&](const QString &Texto) { return int(std::ceil(larguraTexto(fonteCelula, Texto))) + 6; };
        int total = 0;
        for (int c = 0; c < fc; ++c)
            total += w[size_t(c)];
        const int limite = std::max(total, g.U / 2);
        for (int r = 0; r < mt.Fr && r < mt.Linhas; ++r)
            for (int c = 0; c < fc; ++c) {
                if (vazia(c, r))
                    continue;
                const QChar k = tipo(c, r);
                if (k == K::LegendaLinha) {
                    const int falta = std::min(larguraDe(mt.Celula(c, r).mid(1)) - w[size_t(c)], limite - total);
                    if (falta > 0)
                        w[size_t(c)] += falta, total += falta;
                } else if (k == K::LegendaColuna) {
                    int tem = 0;
                    for (int n = c; n < fc; ++n)
                        tem += w[size_t(n)];
                    const int falta = std::min(larguraDe(mt.Celula(c, r).mid(1) + QStringLiteral("  ")) - tem, limite - total);
                    if (falta > 0)
                        w[size_t(fc - 1)] += falta, total += falta;
                }
            }
    }

    // A column wider than the page is clipped to the usable width, so every strip fits
    // horizontally.
    int cap(int c) const { return std::min(w[size_t(c)], g.U); }
    bool vazia(int c, int r) const { return mt.Vazia(c, r); }
    // Only valid on non-empty cells.
    QChar tipo(int c, int r) const { return mt.Celula(c, r).at(0); }

    TPagina &novaPagina()
    {
        TPagina p;
        p.Numero = int(doc.Paginas.size()) + 1;
        p.Tamanho = tamanho;
        doc.Paginas.push_back(std::move(p));
        return doc.Paginas.back();
    }

    // x and y are pixels from the margin's top-left corner.
    QRectF mm(double x, double y, double larg, double alt) const
    {
        return QRectF(Margem + x * MmPorPixel, Margem + y * MmPorPixel, larg * MmPorPixel, alt * MmPorPixel);
    }

    // An auto-sized header label; Direita: x is its right edge.
    void rotulo(TPagina &p, const QString &Texto, double x, double y, const QString &Familia, double Pontos, bool Negrito,
                const QColor &Cor, bool Direita = false)
    {
        if (Texto.isEmpty())
            return;
        const QFont f = fonte(Familia, Pontos, Negrito);
        // The width is rounded up plus one pixel, so a right-aligned label ends exactly at x.
        const double larg = std::ceil(larguraTexto(f, Texto)) + 1;
        const double alt = std::ceil(QFontMetricsF(f).height());
        TPrimitivo t;
        t.Banda = TTipoBanda::Titulo;
        t.Ret = mm(Direita ? x - larg : x, y, larg, alt);
        t.Texto = Texto;
        t.Fonte = Familia;
        t.TamanhoFonte = Pontos;
        t.Negrito = Negrito;
        t.CorTexto = Cor;
        t.Alinhamento = (Direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        p.Itens.push_back(std::move(t));
    }

    // Positions are fixed: heading at 12, title at 35, memo at 75. Data on the first page
    // therefore starts at 79 + alturaMemo. "Criado por:" is right-aligned just left of the version
    // text.
    void cabecalho(TPagina &p)
    {
        rotulo(p, o.Cabecalho, 0, 12, QStringLiteral("Arial"), 16, true, Azul);
        rotulo(p, o.Titulo, 0, 35, QStringLiteral("Times New Roman"), 28, true, Qt::black);
        if (alturaMemo > 0) {
            TPrimitivo t;
            t.Banda = TTipoBanda::Titulo;
            t.Ret = mm(0, 75, g.U, alturaMemo);
            t.Texto = QString(o.Filtro).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            t.Fonte = QStringLiteral("Arial");
            t.TamanhoFonte = 10;
            t.Negrito = true;
            t.Alinhamento = Qt::AlignLeft | Qt::AlignTop;
            p.Itens.push_back(std::move(t));
        }
        const QFont versao = fonte(QStringLiteral("Arial"), 8, true);
        const double xVersao = g.U - 5;
        rotulo(p, o.Versao, xVersao, 12, QStringLiteral("Arial"), 8, true, Azul, true);
        const double antes = o.Versao.isEmpty() ? xVersao : xVersao - std::ceil(larguraTexto(versao, o.Versao)) - 1;
        rotulo(p, QStringLiteral("Criado por:"), antes, 12, QStringLiteral("Arial"), 8, false, Qt::black, true);
        rotulo(p, o.DataHora, xVersao, 25, QStringLiteral("Arial"), 8, true, Qt::black, true);
    }

    // A strip: the row-label columns again when they fit beside the next data column (so
    // every page can be read by itself), then the data columns [c0, c1).
    struct TFaixa {
        // Colunas lists every column printed, repeated label columns first; [c0, c1) are the
        // strip's own columns.
        std::vector<int> Colunas;
        int c0 = 0, c1 = 0;
    };

    // The first strip starts at column 0, so it holds the label columns anyway. Later strips
    // repeat them only when they fit beside one more column. Each strip takes at least one column.
    // With U 718, one 120-pixel label column and 80-pixel data columns, strip A holds columns 0–7
    // (680 pixels).
    void grade()
    {
        int inicio = 0;
        QChar letra = u'A';
        bool primeiraFaixa = true;
        int larguraCabecalho = 0;
        for (int c = 0; c < mt.Fc && c < mt.Colunas; ++c)
            larguraCabecalho += w[size_t(c)];
        while (inicio < mt.Colunas) {
            TFaixa f;
            int soma = 0;
            if (!primeiraFaixa && inicio >= mt.Fc && larguraCabecalho + cap(inicio) <= g.U) {
                for (int c = 0; c < mt.Fc; ++c)
                    f.Colunas.push_back(c);
                soma = larguraCabecalho;
            }
            f.c0 = inicio;
            f.Colunas.push_back(inicio);
            soma += w[size_t(inicio)];
            int fim = inicio + 1;  // one past the strip's last column
            while (fim < mt.Colunas && soma + cap(fim) <= g.U) {
                soma += w[size_t(fim)];
                f.Colunas.push_back(fim);
                ++fim;
            }
            f.c1 = fim;
            faixa(f, letra, primeiraFaixa);
            primeiraFaixa = false;
            inicio = fim;
            letra = QChar(letra.unicode() + 1);
        }
    }

    // Every page gets at least one row. The first page of the first strip fits rows below the
    // header: with P 16, H 1031 and offset 79 that is 60 rows. Other pages keep one row of slack,
    // giving 64. The footer "numero/Letra", e.g. "2/B", names the page within its strip.
    void faixa(const TFaixa &f, QChar Letra, bool Primeira)
    {
        int r = 0, numero = 1;
        bool primeiroBloco = true;
        do {
            const int offset = Primeira && primeiroBloco ? 79 + alturaMemo : 0;
            int r1 = r + 1;
            if (primeiroBloco)
                while (r1 < mt.Linhas && offset + (r1 - r) * g.P < g.H)
                    ++r1;
            else
                while (r1 < mt.Linhas && (r1 - r + 1) * g.P < g.H)
                    ++r1;
            TPagina &p = novaPagina();
            if (Primeira && primeiroBloco)
                cabecalho(p);
            bloco(p, f, r, r1, offset);
            // The page label.
            const QString texto = QString::number(numero) + QLatin1Char('/') + Letra;
            const QFont fl = fonte(QStringLiteral("Arial"), 8, false);
            const double larg = std::ceil(larguraTexto(fl, texto)) + 1;
            TPrimitivo t;
            t.Banda = TTipoBanda::RodapePagina;
            t.Ret = mm(g.U - larg, g.H + g.P, larg, std::ceil(QFontMetricsF(fl).height()));
            t.Texto = texto;
            t.Alinhamento = Qt::AlignRight | Qt::AlignTop;
            p.Itens.push_back(std::move(t));
            primeiroBloco = false;
            r = r1;
            ++numero;
        } while (r < mt.Linhas);
    }

    // A column label or data caption that the strip before cut: the label it continues,
    // when (c, r) is the strip's first data column and lies inside that label's span.
    QString continuacaoColuna(int c, int r) const
    {
        // Looks left along the row for the nearest filled cell. c must exceed Fc, because the
        // first data column has nothing to continue.
        if (c <= mt.Fc || c >= mt.Colunas || r >= mt.Fr || !vazia(c, r))
            return {};
        int b = c - 1;
        while (b >= mt.Fc && vazia(b, r))
            --b;
        if (b < mt.Fc)
            return {};
        const QChar k = tipo(b, r);
        if (k != K::RotuloColuna && k != K::LegendaDados)
            return {};
        // A column label's span also ends under a filled cell of the row above.
        if (k == K::RotuloColuna && r > 0)
            for (int n = b + 1; n <= c; ++n)
                if (!vazia(n, r - 1))
                    return {};
        // Reaching here means the label's span covers c, so the new strip repeats it.
        return mt.Celula(b, r);
    }

    // A row label that the page before cut: the label it continues, when (c, r) is the
    // tile's first row and lies inside that label's span.
    QString continuacaoLinha(int c, int r) const
    {
        // Only label columns below Fr qualify, and neither the cell nor its left neighbour may be
        // filled.
        if (c >= mt.Fc || r <= mt.Fr || r >= mt.Linhas - 1 || !vazia(c, r) || (c > 0 && !vazia(c - 1, r)))
            return {};
        for (int b = r - 1; b >= mt.Fr; --b) {
            if (vazia(c, b)) {
                // A filled cell in the parent column starts a new group, so the span ends there.
                if (c > 0 && !vazia(c - 1, b))
                    return {};
                continue;
            }
            return tipo(c, b) == K::RotuloLinha ? mt.Celula(c, b) : QString();
        }
        return {};
    }

    // Continuations are looked up only at the strip's first column and the tile's first row; x
    // advances by the full width w, not the clipped one.
    void bloco(TPagina &p, const TFaixa &f, int r0, int r1, int offset)
    {
        int esquerda = 0;
        for (int c : f.Colunas) {
            for (int r = r0; r < r1; ++r) {
                QString cel = mt.Celula(c, r);
                if (cel.isEmpty() && c == f.c0)
                    cel = continuacaoColuna(c, r);
                if (cel.isEmpty() && r == r0)
                    cel = continuacaoLinha(c, r);
                if (!cel.isEmpty())
                    celula(p, cel, c, r, f, r0, r1, esquerda, offset);
            }
            esquerda += w[size_t(c)];
        }
    }

    void celula(TPagina &p, const QString &cel, int c, int r, const TFaixa &f, int r0, int r1, int esquerda, int offset)
    {
        const int c1 = f.c1;
        const QChar k = cel.at(0);
        const QString texto = cel.mid(1);
        // Inside the strip a cell is empty unless it holds text or continues a label.
        auto livre = [&](int n, int b) {
            // A continuation at the strip's first column counts as filled, so a label below it
            // does not grow over it.
            return vazia(n, b) && !(n == f.c0 && !continuacaoColuna(n, b).isEmpty());
        };
        TPrimitivo t;
        t.Banda = k == K::Valor || k == K::ValorTotal || k == K::RotuloLinha ? TTipoBanda::Detalhe
                                                                           : TTipoBanda::CabecalhoColunas;
        t.Fonte = o.FonteCelula.Familia;
        t.TamanhoFonte = o.FonteCelula.Tamanho;
        t.CorFundo = Prata;
        t.Moldura.Topo = t.Moldura.Base = true;
        t.Moldura.Esquerda = k != K::LegendaDireita;
        t.Moldura.Direita = k != K::LegendaEsquerda;
        t.Moldura.Cor = Qt::black;
        int larg = w[size_t(c)], alt = g.P;
        const bool escondido = o.EscondeCabecalhoFuncoes;
        if (k == K::LegendaColuna) {
            t.Texto = texto + QStringLiteral("  ");
            t.Alinhamento = Qt::AlignRight | Qt::AlignVCenter;
            larg = cap(c);
            // A dimension caption spans right over label columns empty both in its row and in row
            // 0.
            for (int n = c + 1; n < mt.Fc && vazia(n, r) && vazia(n, 0); ++n)
                larg += cap(n);
        } else if (k == K::LegendaLinha || k == K::LegendaEsquerda || k == K::LegendaDireita) {
            t.Texto = texto;
            t.Alinhamento = Qt::AlignCenter;
            // Row captions cover the three data-caption rows, or one when function headers are
            // hidden.
            alt = escondido ? g.P : 3 * g.P;
        } else if (k == K::RotuloColuna) {
            t.CorTexto = Azul;
            t.Texto = texto.isEmpty() ? QString() : QLatin1Char(' ') + texto;
            t.Alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
            larg = cap(c);
            const int acima = r == 0 ? 0 : r - 1;
            int n = c + 1;
            // Column labels span right until a filled cell, the strip's end, or a filled cell
            // above (the parent's edge). An open right border means the label goes on in the next
            // strip. The label then grows down over free caption rows.
            for (; n < c1 && vazia(n, r) && (r == 0 ? true : vazia(n, acima)); ++n)
                larg += cap(n);
            if (n == c1 && !continuacaoColuna(n, r).isEmpty())
                t.Moldura.Direita = false;
            for (int b = r + 1; b < mt.Fr && livre(c, b); ++b)
                alt += g.P;
        } else if (k == K::RotuloLinha) {
            t.CorTexto = Azul;
            t.Texto = texto.isEmpty() ? QString() : QLatin1Char(' ') + texto;
            t.Alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
            int n = c + 1;
            for (; n < c1 && n < mt.Fc && vazia(n, r); ++n) {
                // A row label stops widening where both cells above the next column are filled.
                if (!vazia(n, r - 1) && !vazia(n - 1, r - 1))
                    break;
                larg += w[size_t(n)];
            }
            int b = r + 1;
            // It grows down while its column and the parent column stay empty, up to the tile's
            // last row. An open bottom border means the label goes on on the next page.
            for (; b < r1 && vazia(c, b) && (c == 0 || vazia(c - 1, b)); ++b)
                alt += g.P;
            if (b == r1 && b < mt.Linhas && !continuacaoLinha(c, b).isEmpty())
                t.Moldura.Base = false;
        } else if (k == K::LegendaDados) {
            t.Texto = texto.isEmpty() ? QString() : QLatin1Char(' ') + texto;
            t.Alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
            larg = cap(c);
            int n = c + 1;
            for (; n < c1 && vazia(n, r); ++n)
                larg += cap(n);
            if (n == c1 && !continuacaoColuna(n, r).isEmpty())
                t.Moldura.Direita = false;
        } else {  // values
            t.Texto = texto + QStringLiteral("  ");
            t.Alinhamento = Qt::AlignRight | Qt::AlignVCenter;
            larg = cap(c);
            // Values get two trailing spaces and the cell font's styles; totals print on the
            // tool-tip colour, the rest on white.
            t.CorFundo = k == K::ValorTotal ? FundoDica : QColor(Qt::white);
            t.Negrito = o.FonteCelula.Negrito;
            t.Italico = o.FonteCelula.Italico;
            t.Sublinhado = o.FonteCelula.Sublinhado;
            t.CorTexto = o.FonteCelula.Cor;
        }
        // A member or summary caption wider than its box is cut with "…": what shows is
        // read as cut, not as another name. Values keep their text.
        if (k != K::Valor && k != K::ValorTotal && !t.Texto.isEmpty()) {
            TFonteRelatorio f = o.FonteCelula;
            f.Negrito = f.Italico = f.Sublinhado = false;
            // The box width minus 2 pixels is the text's room.
            t.Texto = cabeOuCorta(f.ParaQFont(96), t.Texto, larg - 2);
        }
        int topo = (r - r0) * g.P + offset;
        // With function headers hidden, labels, data captions and values move up two rows to close
        // the gap.
        if (escondido && (k == K::RotuloLinha || k == K::LegendaDados || k == K::Valor || k == K::ValorTotal))
            topo -= 2 * g.P;
        t.Ret = mm(esquerda, topo, larg, alt);
        p.Itens.push_back(std::move(t));
    }

    void grafico()
    {
        const int offset = 79 + alturaMemo;
        // The chart fills the width and the height below the header; a null image adds a warning
        // and no page.
        const int altura = g.Comprimento - offset;
        QImage img = o.Grafico(QSize(g.U, std::max(1, altura)));
        if (img.isNull()) {
            doc.Avisos << QStringLiteral("O gráfico do cubo não foi incluído no relatório: não há gráfico disponível.");
            return;
        }
        TPagina &p = novaPagina();
        cabecalho(p);
        TPrimitivo t;
        t.Tipo = TTipoPrimitivo::Imagem;
        t.Banda = TTipoBanda::Grafico;
        t.Ret = mm(0, offset, g.U, altura);
        t.Imagem = std::move(img);
        p.Itens.push_back(std::move(t));
    }

    TMatrizCubo &mt;
    const TOpcoesRelatorioCubo &o;
    TGeometriaCubo g;
    TDocumentoRelatorio doc;
    QSizeF tamanho;
    std::vector<int> w;
    int alturaMemo = 0;
};

} // namespace

TDocumentoRelatorio MontaRelatorioCubo(TMatrizCubo Matriz, const TOpcoesRelatorioCubo &Opcoes,
                                       const TGeometriaCubo &Geometria)
{
    return TMontagem(Matriz, Opcoes, Geometria).Monte();
}

TDocumentoRelatorio MontaRelatorioCubo(TGridInfo &Modelo, const TOpcoesRelatorioCubo &Opcoes, QStringList *Log)
{
    TMatrizCubo mt = MontaMatrizCubo(Modelo);
    // The mask error can repeat once per column, hence the dedupe.
    mt.Log.removeDuplicates();
    if (Log)
        *Log << mt.Log;
    return MontaRelatorioCubo(std::move(mt), Opcoes, GeometriaCubo(Opcoes));
}

QString AdicioneExcecoesFiltro(TGridInfo &Modelo, const QString &Filtro,
                               const std::function<QString(const QString &Campo)> &Legenda)
{
    QStringList linhas;
    // Collects hidden members at the top level and inside groups.
    for (int d = 0; d < Modelo.DimStates().Count(); ++d) {
        TDimensionState *st = Modelo.DimStates()[d];
        if (!st)
            continue;
        QStringList ocultos;
        for (const auto &mb : st->MemberTree())
            if (!mb->Visible)
                ocultos << mb->Caption;
        for (const auto &grupo : st->GroupTree())
            for (const auto &mb : grupo->Children)
                if (!mb->Visible)
                    ocultos << mb->Caption;
        // Each line reads " Name Exceto: a, b"; Legenda, when given, names the field, otherwise
        // the dimension's display name is used.
        if (!ocultos.isEmpty())
            linhas << QLatin1Char(' ') + (Legenda ? Legenda(st->FieldName()) : st->DisplayName()) +
                          QStringLiteral(" Exceto: ") + ocultos.join(QStringLiteral(", "));
    }
    if (linhas.isEmpty())
        return Filtro;
    // '\r' is the separator TMontagem splits on. Filtro "A" plus one dimension line gives
    // "A\r\r…", three memo lines, 48 pixels.
    return Filtro + (Filtro.isEmpty() ? QString() : QStringLiteral("\r\r")) + linhas.join(QLatin1Char('\r'));
}

} // namespace ombrix::relatorio
