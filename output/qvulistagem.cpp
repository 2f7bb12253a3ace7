/*
 * Builds the band layout of a tabular listing from a grid description, then renders it into a
 * report document. MontaListagem copies the input and widens its columns to fit the data;
 * ajusteLinhaAPagina then gives back spare room. MonteLayoutListagem builds the bands and
 * MonteRelatorio fills them. The band builders run in a fixed order over one Estado: header,
 * filters, break levels, detail, separator, memo check, grand totals, legend, footer, row colours.
 * Later steps read the x, y, H and P that earlier ones leave. Positions are worked in 96-dpi
 * pixels, scaled by r, and turned into millimetres with PxMm.
 */
#include "output/qvulistagem.h"

#include "core/qvufnger_geral.h"
#include "platform/fmt/formatfloat.h"
#include "platform/leitura.h"

#include <QFileInfo>
#include <QBuffer>
#include <QImageReader>
#include <cmath>

namespace ombrix::relatorio {

using ombrix::dataset::Rows;

namespace {

// A company logo is an image of some KB; a larger file is no logo.
constexpr qint64 MaximoBytesLogotipo = 16 * 1024 * 1024;
// Sample text whose width in two fonts gives the scale between them (r and r2).
const QString kAlfabeto = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
// Separates a key level's table code from its key fields. NiveisQuebra writes it; CamposNivel and
// NiveisMantidos look for it.
const QString kMarcaChave = QStringLiteral("..ID..,");

// Rounds to the nearest integer, ties to even under the default rounding mode; so rnd(1.5) is 2
// and rnd(2.5) is 2.
int rnd(double v) { return int(std::nearbyint(v)); }

// The margin a column's texts keep on each side inside it (report pixels, scale r).
int MargemColunaPx(double r) { return std::max(2, rnd(3 * r)); }

// The layout state of one build, in the grid's pixels (converted to millimetres when an
// item is made).
struct Estado {
    const TEntradaListagem &E;
    TListagem &S;
    // Ratio of the report font's alphabet width to the grid font's; grid widths are multiplied by
    // it to get report pixels.
    double r = 1;
    // Width of one page column; a column whose next x passes this less 20 wraps to a new line.
    double largDetalhe = 0;  // px
    // x is the next column's left and x0 the line start, indented per level. yT and yD are the
    // title and value tops of the current line; yD is -1 until a column sets it. topoPrimeiro is
    // the first column's value top, H the tallest title height on the line, and P the widest
    // grand-total box.
    int x = 2, x0 = 2, yT = 10, yD = -1, topoPrimeiro = -1, H = 15, P = 0;
    // True when titles print in their own band above the values (by page or by classification),
    // not inline.
    bool porPagina() const
    {
        return E.Opcoes.PosicaoTitulo == TPosicaoTitulo::Pagina ||
               E.Opcoes.PosicaoTitulo == TPosicaoTitulo::Classificacao;
    }
};

// Rectangle given in pixels, converted to millimetres.
QRectF px(double x, double y, double w, double h) { return QRectF(PxMm(x), PxMm(y), PxMm(w), PxMm(h)); }

// A text item at (x, y) px. A negative w measures the text and adds 2 px. The height is one line,
// at least 15 px, times the number of newline-separated lines.
TItemBanda rotulo(const QString &Texto, const TFonteRelatorio &Fonte, double x, double y, double w = -1)
{
    TItemBanda i;
    i.Texto = Texto;
    i.Fonte = Fonte;
    const double larg = w >= 0 ? w : LarguraTextoMm(Fonte, Texto) * 96.0 / 25.4 + 2;
    const int linhas = int(Texto.count(QLatin1Char('\n'))) + 1;
    i.Ret = px(x, y, larg, std::max(15.0, AlturaLinhaMm(Fonte) * 96.0 / 25.4) * linhas);
    return i;
}

// Turns the item's millimetres back into 96-dpi pixels.
double larguraPx(const TItemBanda &i) { return i.Ret.width() * 96.0 / 25.4; }
double direitaPx(const TItemBanda &i) { return i.Ret.right() * 96.0 / 25.4; }

void cresca(TBanda &b, double Px) { b.Altura += PxMm(Px); }

TFonteRelatorio maior(TFonteRelatorio f, double pontos)
{
    f.Tamanho += pontos;
    return f;
}

// '~' in Rotulo marks a line break: a newline when lines is set, a space otherwise.
QString titulo(const QString &Rotulo, bool linhas)
{
    return QString(Rotulo).replace(QLatin1Char('~'), linhas ? QStringLiteral("\n") : QStringLiteral(" "));
}

// The column's own style (bold, italic, colours) on an item, when it has properties.
void apliquePropriedades(const TColunaListagem &c, TItemBanda &Item)
{
    if (!c.TemPropriedades)
        return;
    Item.Fonte.Negrito = c.Negrito;
    Item.Fonte.Italico = c.Italico;
    if (c.CorFonte.isValid())
        Item.Fonte.Cor = c.CorFonte;
    if (c.CorFundo.isValid())
        Item.Fundo = c.CorFundo;
}

// Lays out one column (title and value), moves x, starts new lines and adds its totals.
enum class Tipo { Grupo, Filha, Detalhe };

// Bands the column builder writes into: the titles band, the values band, one footer per break
// level with its next subtotal y, and the summary band, which receives the grand totals.
struct Bandas {
    TBanda *Titulos;
    TBanda *Valores;
    std::vector<TBanda *> Rodapes;  // one per level
    std::vector<int> LinhaCampo;    // px, next subtotal line per footer
    TBanda *Totais;
    std::vector<TItemBanda *> Subtotais;
    std::vector<std::pair<int, QString>> TotaisGerais;  // index in Totais, caption
};

// Places column ic and updates s. It builds the value item and its title, then advances s.x. It
// wraps to a new line once x passes largDetalhe-20, or for every detail column in vertical mode.
// It pads both items by the column margin, adds them to the bands and grows the bands. Last, it
// adds the column's subtotals to the footers and a grand total to Totais. For group headers tit
// and val are the same band.
void coluna(Estado &s, Bandas &B, Tipo tipo, TBanda &tit, TBanda &val, int ic, bool realce, QColor cor)
{
    const TColunaListagem &c = s.E.Colunas[size_t(ic)];
    const TOpcoesListagem &o = s.E.Opcoes;
    const bool vertical = o.PosicaoTitulo == TPosicaoTitulo::Vertical;
    const bool ficha = o.PosicaoTitulo == TPosicaoTitulo::Ficha;
    // Grid width plus 5 px spacing: Largura 80 gives w 85, which takes rnd(85·r) px on the report.
    const int w = c.Largura + 5;
    // The title height before this column; a wrap grows the titles band by this value, not by a
    // taller one this column sets.
    const int H0 = s.H;

    // Alignment.
    Qt::Alignment al = Qt::AlignLeft;
    // With titles by page, a column that has its own alignment keeps it. Otherwise only right or
    // centre alignment is taken, so a left or unset one stays left.
    if (s.porPagina() && c.TemAlinhamento)
        al = c.Alinhamento;
    else if (c.Alinhamento & (Qt::AlignRight | Qt::AlignHCenter))
        al = c.Alinhamento;
    al |= Qt::AlignVCenter;

    // Value.
    TItemBanda v;
    v.Campo = c.Campo;
    v.Fonte = o.Fonte;
    v.Alinhamento = al;
    v.Nome = c.Nome;
    double largV;
    // The value's top is the current line's top. The first column starts at 10 px in vertical or
    // ficha mode and at 0 otherwise.
    int topoV = s.yD != -1 ? s.yD : ((vertical || ficha) ? 10 : 0);
    // A memo value stretches, aligned top-left, at the raw width w. Its rectangle gets height 0
    // below.
    if (c.Memo) {
        v.Conteudo = TConteudoItem::Campo;
        v.Estica = true;
        v.TextoRico = c.Rico;
        v.Alinhamento = Qt::AlignLeft | Qt::AlignTop;
        largV = w;
    } else {
        v.Conteudo = TConteudoItem::Campo;
        if (realce)
            v.Mascara = QStringLiteral("dd/mm/yyyy");
        largV = rnd(w * s.r);
        // A group header value prints bold, 4 points larger (scaled), at top 5. Its width is
        // therefore scaled by r2, the group font's alphabet width over the grid font's, instead of
        // r.
        if (tipo == Tipo::Grupo) {
            topoV = 5;
            v.Fonte = maior(o.Fonte, rnd(4 * s.r));
            v.Fonte.Negrito = true;
            const double r2 = LarguraTextoMm(v.Fonte, kAlfabeto) / std::max(1e-6, LarguraTextoMm(o.FonteGrid, kAlfabeto));
            largV = rnd(w * r2);
            v.Fundo = cor;
        }
    }
    // monteTotaisGerais compares the final yD with this value to tell a detail of one line.
    if (ic == 0)
        s.topoPrimeiro = topoV;
    s.yD = topoV;

    // Title.
    TItemBanda t;
    t.Fonte = o.Fonte;
    apliquePropriedades(c, t);
    t.Fonte.Negrito = true;
    t.Fonte.Tamanho = v.Fonte.Tamanho;
    // Titles get their own band only for non-group columns with titles by page or classification;
    // otherwise the title precedes its value on the same line.
    const bool tituloSeparado = tipo != Tipo::Grupo && s.porPagina();
    int n = 1;
    if (tipo == Tipo::Grupo || vertical || ficha) {
        t.Texto = titulo(c.Rotulo, false);
    } else {
        // Each '~' adds a title line of 15 px, and H keeps the tallest. For example, 'Valor~Total'
        // gives n 2 and H at least 30.
        n = int(c.Rotulo.count(QLatin1Char('~'))) + 1;
        s.H = std::max(s.H, n * 15);
        t.Texto = titulo(c.Rotulo, true);
    }
    if (tipo == Tipo::Grupo)
        t.Texto += QStringLiteral(": ");
    const double xt = vertical ? s.x0 : s.x;
    // A separate title takes the column's scaled width; an inline title is as wide as its text
    // plus 2 px.
    const double largT = tituloSeparado ? rnd(w * s.r) : LarguraTextoMm(t.Fonte, t.Texto) * 96.0 / 25.4 + 2;
    // a line at least as tall as its font (the group's values print larger)
    const double linhaPx = std::max(15 * s.r, AlturaLinhaMm(v.Fonte) * 96.0 / 25.4);
    // A separate title spans its lines plus the extra lines of the tallest title. For example, n
    // 1, H 30 and r 1 give (1+2-1)·15 = 30 px.
    const double altT = tituloSeparado ? rnd((n + double(s.H) / 15 - 1) * 15 * s.r) : linhaPx;
    const int topoT = tituloSeparado ? s.yT : topoV;
    t.Ret = px(xt, topoT, largT, altT);
    t.Alinhamento = tituloSeparado ? al : (Qt::AlignLeft | Qt::AlignVCenter);
    if (!t.Fundo.isValid() && cor.isValid() && tipo == Tipo::Grupo)
        t.Fundo = cor;
    // An inline value starts 2 px (scaled) to the right of its title.
    double xv = vertical ? s.x0 : s.x;
    if (!tituloSeparado)
        xv = rnd(2 * s.r) + xt + largT;
    v.Ret = px(xv, topoV, largV, c.Memo ? 0 : linhaPx);

    // Next x.
    s.x = tituloSeparado ? int(s.x + rnd(w * s.r) + rnd(2 * s.r)) : int(xv + largV + rnd(2 * s.r));

    // New line.
    if (s.x > s.largDetalhe - 20 || (tipo == Tipo::Detalhe && vertical)) {
        // On a wrap the value band grows by one 15 px line. A separate titles band also grows: by
        // one line for a classification child, by the old title height H0 otherwise.
        if (tipo != Tipo::Grupo) {
            cresca(val, rnd(15 * s.r));
            if (s.porPagina() && &tit != &val)
                cresca(tit, tipo == Tipo::Filha ? rnd(15 * s.r) : rnd(H0 * s.r));
        } else {
            cresca(val, rnd(15 * s.r));
        }
        // In vertical mode every detail column starts its own line at x 2, so each line holds one
        // title and one value.
        if (tipo == Tipo::Detalhe && vertical) {
            s.x = 2;
            s.yD = topoV + rnd(15 * s.r);
            s.yT = topoT + rnd(15 * s.r);
        } else {
            const double dx = s.x0 - t.Ret.left() * 96 / 25.4;
            t.Ret.moveLeft(PxMm(s.x0));
            double novoTopoV;
            // Wrapped detail columns restart at x0 with a 5 px gap and drop 15 px. Group and ficha
            // items keep the value just right of its title and drop 18 px.
            if (tipo != Tipo::Grupo && !ficha) {
                v.Ret.moveLeft(PxMm(s.x0));
                s.x = int(s.x0 + rnd(w * s.r) + rnd(5 * s.r));
                novoTopoV = topoV + rnd(15 * s.r);
            } else {
                v.Ret.moveLeft(t.Ret.right() + PxMm(rnd(5 * s.r)));
                s.x = int(direitaPx(v) - larguraPx(v) + rnd(w * s.r) + rnd(5 * s.r));
                novoTopoV = topoV + rnd(18 * s.r);
            }
            Q_UNUSED(dx);
            v.Ret.moveTop(PxMm(novoTopoV));
            // Separate titles drop by the old title height plus 3 px.
            const double novoTopoT = topoT + rnd(H0 * s.r) + rnd(3 * s.r);
            t.Ret.moveTop(PxMm(tituloSeparado ? novoTopoT : novoTopoV));
            s.yD = int(novoTopoV);
            s.yT = int(novoTopoT);
        }
        // The new line's title height starts from this column's title alone.
        s.H = n * 15;
    }
    // Each text keeps a margin inside its column, so that a value or title aligned to
    // the right never runs into the next column's text aligned to the left.
    const double margem = PxMm(MargemColunaPx(s.r));
    v.Ret.adjust(margem, 0, -margem, 0);
    if (tituloSeparado)
        t.Ret.adjust(margem, 0, -margem, 0);
    // The title goes in the values band when it is inline, or when tit and val are the same band.
    const bool mesmaBanda = &tit == &val || !tituloSeparado;
    (mesmaBanda ? val : tit).Adicione(t);
    val.Adicione(v);
    // The band holds what was placed.
    val.Altura = std::max(val.Altura, v.Ret.top() + (c.Memo ? 0 : v.Ret.height()));
    if (!mesmaBanda)
        tit.Altura = std::max(tit.Altura, t.Ret.bottom());
    else
        val.Altura = std::max(val.Altura, t.Ret.bottom());

    // Totals.
    if (!c.Rodape || c.CampoSoma < 0)
        return;
    // A group column's sums go to every footer except the last level's; any other column's sums go
    // to every footer.
    const size_t nb = B.Rodapes.size();
    const size_t ate = tipo == Tipo::Grupo ? (nb ? nb - 1 : 0) : nb;
    const QString mascara = c.Mascara;
    const QString nome = titulo(c.Rotulo, false);
    for (size_t b = 0; b < ate; ++b) {
        TBanda &rb = *B.Rodapes[b];
        // Only the last level's footer, for a non-group column, puts the sum right under the
        // value. Every other footer lists 'caption: sum' lines down the band.
        const bool ultima = tipo != Tipo::Grupo && b + 1 == nb;
        int esquerda = 0;
        if (!ultima) {
            TFonteRelatorio fl = o.Fonte;
            fl.Negrito = true;
            // The caption is indented 10 px per level: b 1 puts it at x 32, on that footer's next
            // line.
            TItemBanda l = rotulo(nome + QStringLiteral(":"), fl, 20 + 10.0 * b + 2, B.LinhaCampo[b]);
            rb.Adicione(l);
            // the sum starts at 140, or right of a caption that reaches past it
            esquerda = std::max(140, int(std::ceil(direitaPx(l))) + 4);
        }
        TItemBanda st;
        st.Conteudo = TConteudoItem::Soma;
        st.Campo = c.CampoSoma;
        st.Fonte = o.Fonte;
        st.Fonte.Negrito = true;
        st.Alinhamento = al;
        st.Nome = c.Nome;
        // Shows the percentage when MostrarPercentual is set and Rodape is not 'Não Calculado'.
        const bool pct = o.MostrarPercentual && c.Rodape != QStringLiteral("Não Calculado");
        const std::optional<double> g = c.TotalGrid;
        // The sum text is formatted at print time from the running sum and, when given, its exact
        // decimal string.
        st.FormataSoma = [mascara, pct, g](double soma, const QString &exata) {
            return TextoSubtotal(soma, mascara, pct, g, exata);
        };
        if (ultima) {
            // under its column, below the "Total de" caption of the band when it has one
            st.Ret = QRectF(v.Ret.left(), PxMm(B.LinhaCampo[b] + 2), v.Ret.width(), PxMm(15 * s.r));
            st.Moldura.Topo = true;
        } else {
            st.Ret = px(esquerda, B.LinhaCampo[b], c.Largura + (pct ? 80 : 0), 15);
            // Each caption line takes 18 px, and the footer grows to hold the next line.
            B.LinhaCampo[b] += 18;
            rb.Altura = std::max(rb.Altura, PxMm(B.LinhaCampo[b]) + 1);
        }
        // The footer always ends at least 0.5 mm below the sum.
        rb.Altura = std::max(rb.Altura, st.Ret.bottom() + 0.5);
        rb.Adicione(st);
    }
    // Grand total under the column.
    TItemBanda gt;
    gt.Conteudo = TConteudoItem::Soma;
    gt.Campo = c.CampoSoma;
    gt.Mascara = mascara;
    gt.Fonte = o.Fonte;
    gt.Fonte.Negrito = true;
    // A left-aligned column's grand total is right-aligned, so it ends at the value's right edge
    // like the other alignments.
    gt.Alinhamento = al.testFlag(Qt::AlignLeft) ? (Qt::AlignRight | Qt::AlignVCenter) : al;
    // With levels the grand-total box uses the grid width as is; without levels it is scaled by r.
    // For example, Largura 60 at r 1.5 gives 90 px without levels.
    const double lg = nb ? c.Largura : rnd(c.Largura * s.r);
    gt.Ret = QRectF(v.Ret.right() - PxMm(lg), PxMm(10), PxMm(lg), PxMm(15));
    // P keeps the widest box, the width monteTotaisGerais gives every total when it lists them.
    s.P = std::max(s.P, int(lg));
    // Records the index before adding, so it points at the item added next.
    B.TotaisGerais.emplace_back(int(B.Totais->Itens.size()), nome);
    B.Totais->Adicione(gt);
}

// Light grey background that Proporcao columns take on every row.
QColor fundoBotao() { return QColor(240, 240, 240); }

TFonteRelatorio arial8Negrito() { return TFonteRelatorio{QStringLiteral("Arial"), 8, true}; }

// The titles go on the last break level's header (titles by classification).
bool porClassificacao(const TEntradaListagem &E)
{
    return !E.Niveis.empty() && E.Opcoes.PosicaoTitulo == TPosicaoTitulo::Classificacao;
}

// The page header: logo, company, title, date.
void monteCabecalho(Estado &s, double largPagina)
{
    const TEntradaListagem &E = s.E;
    TListagem &S = s.S;
    TLayoutRelatorio &L = s.S.Layout;
    TFonteRelatorio f16{QStringLiteral("Arial"), 16, true};
    TBanda &cab = L.CabecalhoPagina;
    // A 90 px header with a 2 px rule at its base. Texts start at 16 px, or at 110 px after a
    // logo.
    cab.Altura = PxMm(90);
    cab.Moldura.Base = true;
    cab.Moldura.Espessura = PxMm(2);
    int esquerda = 16;
    // A missing or unnamed logo is only written to the log, not to the warnings.
    if (!E.Logotipo.isEmpty() && QFileInfo::exists(E.Logotipo)) {
        // Read as any file is: a pipe or a device under the name is refused without waiting.
        QString motivo;
        // The read is capped at MaximoBytesLogotipo. A read failure adds its reason to the
        // warnings, and a file that does not decode adds a warning naming it. In both cases the
        // header has no logo.
        const std::optional<QByteArray> bytes = ombrix::LeiaArquivo(E.Logotipo, MaximoBytesLogotipo, &motivo);
        QImage img;
        if (bytes) {
            QBuffer b;
            b.setData(*bytes);
            QImageReader leitor(&b);
            img = leitor.read();
        }
        if (!bytes) {
            S.Avisos << motivo;
        } else if (img.isNull()) {
            S.Avisos << QStringLiteral("O logotipo não é uma imagem: ") + E.Logotipo;
        } else {
            TItemBanda i;
            i.Conteudo = TConteudoItem::Imagem;
            i.Imagem = img;
            i.Ret = px(16, 4, 83, 83);
            cab.Adicione(i);
            esquerda = 110;
        }
    } else {
        S.Log << QStringLiteral("MontaListagem - Nao encontrado logotipo em: ") + E.Logotipo;
    }
    TFonteRelatorio fe = f16;
    fe.Cor = Qt::blue;
    // The company name stops 160 px from the right, which leaves room for the date; the title may
    // run up to 10 px from the right.
    cab.Adicione(rotulo(E.Empresa, fe, esquerda, 12, largPagina - esquerda - 160));
    cab.Adicione(rotulo(E.Titulo, f16, esquerda, 41, largPagina - esquerda - 10));
    const TFonteRelatorio f8b = arial8Negrito();
    // The date is right-aligned in the last 150 px.
    TItemBanda data = rotulo(E.DataHora, f8b, largPagina - 150, 12, 148);
    data.Alinhamento = Qt::AlignRight | Qt::AlignVCenter;
    cab.Adicione(data);
}

// The filters and the comment, on the first page.
void monteFiltros(Estado &s)
{
    const TEntradaListagem &E = s.E;
    const TOpcoesListagem &o = s.E.Opcoes;
    TLayoutRelatorio &L = s.S.Layout;
    TBanda &fil = L.BandaTitulo;
    // The band gets content and a base rule only when there are filters, or a comment that is
    // shown and not empty.
    if (!E.Filtros.isEmpty() || (o.MostrarComentario && !E.Comentario.isEmpty())) {
        fil.Moldura.Base = true;
        fil.Moldura.Espessura = PxMm(2);
        double y = 2;
        if (!E.Filtros.isEmpty()) {
            TItemBanda m;
            m.Texto = E.Filtros.join(QLatin1Char('\n'));
            m.Fonte = TFonteRelatorio{QStringLiteral("Arial"), 10, true};
            m.Ret = QRectF(PxMm(4), PxMm(y), L.LarguraUtil() - PxMm(8), 0);
            m.Estica = true;
            // The comment starts 4 px below the measured height of the wrapped filters.
            y += AlturaTextoMm(m.Fonte, m.Texto, m.Ret.width()) * 96 / 25.4 + 4;
            fil.Adicione(m);
        }
        if (o.MostrarComentario) {
            // Splits the comment into lines of about 120 characters, as QuebreComentario does.
            const QStringList linhas = QuebreComentario(E.Comentario);
            if (!linhas.isEmpty()) {
                TItemBanda m;
                m.Texto = linhas.join(QLatin1Char('\n'));
                m.Fonte = TFonteRelatorio{QStringLiteral("Arial"), 8, false, true, false, QColor(0, 0, 128)};
                m.Ret = QRectF(PxMm(4), PxMm(y), L.LarguraUtil() - PxMm(8), 0);
                m.Estica = true;
                m.Moldura.Topo = m.Moldura.Base = true;
                fil.Adicione(m);
            }
        }
    }
}

// The break levels: group headers and footers; marks the columns a level takes.
Bandas monteNiveis(Estado &s, std::vector<bool> &tomada)
{
    const TEntradaListagem &E = s.E;
    const TOpcoesListagem &o = s.E.Opcoes;
    TLayoutRelatorio &L = s.S.Layout;
    // T is set when some column has totals. It makes every level footer visible and gives each
    // footer its 'Total de' caption.
    const bool T = std::any_of(E.Colunas.begin(), E.Colunas.end(), [](const TColunaListagem &c) { return bool(c.Rodape); });
    // Column titles go to CabecalhoColunas, values to Detalhe and grand totals to Sumario.
    Bandas B{&L.CabecalhoColunas, &L.Detalhe, {}, {}, &L.Sumario, {}, {}};
    tomada.assign(E.Colunas.size(), false);
    L.Niveis.resize(E.Niveis.size());
    // All footers exist before any level is laid out, because a group column at one level adds
    // subtotals to other levels' footers.
    for (size_t h = 0; h < E.Niveis.size(); ++h) {
        L.Niveis[h].Rodape.Visivel = T;
        L.Niveis[h].Rodape.Moldura.Topo = true;
        L.Niveis[h].Rodape.Altura = 5.94;
        B.Rodapes.push_back(&L.Niveis[h].Rodape);
        B.LinhaCampo.push_back(0);
    }
    for (size_t h = 0; h < E.Niveis.size(); ++h) {
        const TNivelListagem &nv = E.Niveis[h];
        TNivelQuebra &q = L.Niveis[h];
        // Each level restarts at y 9 px (scaled), at the x0 indentation the previous level left.
        s.yT = s.yD = rnd(9 * s.r);
        s.x = s.x0;
        q.Cabecalho.Altura = s.r * 5.94;
        // Only the top level gets the break colour.
        const QColor cor = h == 0 ? o.CorQuebra : QColor();
        q.Cabecalho.Cor = cor;
        const bool ultimoPorClassificacao =
            h + 1 == E.Niveis.size() && o.PosicaoTitulo == TPosicaoTitulo::Classificacao;
        // The last level of a classification listing gets no 'Total de' caption.
        if (T && !ultimoPorClassificacao) {
            TFonteRelatorio ft = maior(o.Fonte, 4);
            ft.Negrito = true;
            TItemBanda l = rotulo(QStringLiteral("Total de: "), ft, s.x0, 0);
            // A level without a key is captioned with the label of the column whose Qualificado
            // matches the level text, followed by that column's value. A key level names its
            // table.
            if (!nv.Chave) {
                for (int ic : nv.Colunas) {
                    const TColunaListagem &c = E.Colunas[size_t(ic)];
                    if (c.Qualificado.compare(nv.Texto, Qt::CaseInsensitive) == 0) {
                        l.Texto = QStringLiteral("Total de \"") + titulo(c.Rotulo, false) + QStringLiteral("\":");
                        l.Ret.setWidth(LarguraTextoMm(l.Fonte, l.Texto) + 1);
                        TItemBanda d;
                        d.Conteudo = TConteudoItem::Campo;
                        d.Campo = c.Campo;
                        d.Fonte = l.Fonte;
                        // The value box is twice the column's grid width and starts 5 px right of
                        // the caption.
                        d.Ret = QRectF(l.Ret.right() + PxMm(5), l.Ret.top(), PxMm(c.Largura * 2), l.Ret.height());
                        q.Rodape.Adicione(d);
                        break;
                    }
                }
            } else {
                l.Texto = QStringLiteral("Total de: ") + nv.NomeTabela;
                l.Ret.setWidth(LarguraTextoMm(l.Fonte, l.Texto) + 1);
            }
            q.Rodape.Adicione(l);
            // Subtotal lines start 2 px below the caption, and never above 22 px.
            B.LinhaCampo[h] = std::max(22, int(std::ceil(l.Ret.bottom() * 96 / 25.4)) + 2);
        }
        // A column an earlier level took is skipped, so each column prints in one header only.
        for (int ic : nv.Colunas) {
            if (tomada[size_t(ic)])
                continue;
            coluna(s, B, Tipo::Grupo, q.Cabecalho, q.Cabecalho, ic, false, cor);
            tomada[size_t(ic)] = true;
            q.Campos.push_back(E.Colunas[size_t(ic)].Campo);
        }
        // When every column of a level was already taken, the level still records their fields as
        // its break fields.
        if (q.Campos.empty())
            for (int ic : nv.Colunas)
                q.Campos.push_back(E.Colunas[size_t(ic)].Campo);
        // Indents the next level: x0 = 12 + 10·h, so 12 after level 0 and 22 after level 1.
        s.x0 = int(10 * h + 12);
    }
    return B;
}

// The detail: every column no level took; gives the band of the titles and the memo items.
TBanda &monteDetalhe(Estado &s, Bandas &B, const std::vector<bool> &tomada, std::vector<int> &memos)
{
    const TEntradaListagem &E = s.E;
    const TOpcoesListagem &o = s.E.Opcoes;
    TLayoutRelatorio &L = s.S.Layout;
    // The detail starts at the last level's indentation, with the title top at 10 px and no value
    // line yet. P restarts at 0 here.
    s.x = s.x0;
    s.yT = 10;
    s.yD = -1;
    s.topoPrimeiro = -1;
    s.P = 0;
    L.Detalhe.Altura = PxMm(rnd(15 * s.r));
    L.Detalhe.Cor = Qt::white;
    // Sumario starts at 10.58 mm; the grand totals and the legend add to it.
    L.Sumario.Altura = 10.58;
    const bool classificacao = porClassificacao(E);
    // With classification the titles go into the last level's header, starting below its current
    // height.
    TBanda &titulos = classificacao ? L.Niveis.back().Cabecalho : L.CabecalhoColunas;
    if (classificacao)
        s.yT = int(std::ceil(L.Niveis.back().Cabecalho.Altura * 96 / 25.4));
    // The column header band has no height for classification, vertical or ficha titles; otherwise
    // it is 30 px, scaled.
    L.CabecalhoColunas.Altura =
        (classificacao || o.PosicaoTitulo == TPosicaoTitulo::Vertical || o.PosicaoTitulo == TPosicaoTitulo::Ficha)
            ? 0
            : PxMm(rnd(30 * s.r));
    for (size_t ic = 0; ic < E.Colunas.size(); ++ic) {
        if (tomada[ic])
            continue;
        coluna(s, B, classificacao ? Tipo::Filha : Tipo::Detalhe, titulos, L.Detalhe, int(ic), false, Qt::white);
        if (E.Colunas[ic].Memo)
            memos.push_back(int(L.Detalhe.Itens.size()) - 1);
    }
    // A title taller than one line grows the titles band by the extra lines: H 45 at r 1 adds 30
    // px.
    if (s.H != 15) {
        cresca(titulos, rnd((s.H / 15.0 - 1) * 15 * s.r));
        s.H = 15;
    }
    return titulos;
}

// The line under the titles or the detail.
void monteSeparador(Estado &s, TBanda &titulos)
{
    const TEntradaListagem &E = s.E;
    const TOpcoesListagem &o = s.E.Opcoes;
    TLayoutRelatorio &L = s.S.Layout;
    const bool classificacao = porClassificacao(E);
    // A rule is drawn with several levels or with vertical or ficha titles, and never with titles
    // by page.
    if ((E.Niveis.size() > 1 || o.PosicaoTitulo == TPosicaoTitulo::Vertical || o.PosicaoTitulo == TPosicaoTitulo::Ficha) &&
        o.PosicaoTitulo != TPosicaoTitulo::Pagina) {
        TItemBanda sep;
        sep.Conteudo = TConteudoItem::Linha;
        sep.EspessuraLinha = PxMm(2);
        if (classificacao) {
            // With classification the rule runs at the bottom of the level header, from x0 to the
            // last x.
            const double y = titulos.Altura;
            sep.Ret = QRectF(PxMm(s.x0), y, PxMm(s.x - s.x0), 0);
            titulos.Adicione(sep);
        } else {
            // Otherwise the rule runs one line below the last value line, across the page column,
            // and the detail grows to include it.
            const double y = PxMm(s.yD + rnd(15 * s.r));
            sep.Ret = QRectF(PxMm(s.x0), y, L.LarguraColuna() - PxMm(s.x0), 0);
            L.Detalhe.Altura = std::max(L.Detalhe.Altura, y + 0.5);
            L.Detalhe.Adicione(sep);
        }
    }
}

// Memos of a listing by page must share one line.
void confiraMemos(Estado &s, const std::vector<int> &memos)
{
    TListagem &S = s.S;
    TLayoutRelatorio &L = s.S.Layout;
    // Every memo's top must equal the first memo's within 1e-6 mm; a mismatch sets Erro.
    if (s.porPagina() && memos.size() > 1) {
        const double topo = L.Detalhe.Itens[size_t(memos.front())].Ret.top();
        for (int m : memos)
            if (std::abs(L.Detalhe.Itens[size_t(m)].Ret.top() - topo) > 1e-6) {
                S.Erro = QStringLiteral("O tamanho das colunas devem ser ajustadas de modo que\r\n"
                                        " os campos de texto ocupem a mesma linha no relatório!");
                break;
            }
    }
}

// The grand totals; true when the detail is one line without levels.
bool monteTotaisGerais(Estado &s, const Bandas &B)
{
    const TEntradaListagem &E = s.E;
    const TOpcoesListagem &o = s.E.Opcoes;
    TLayoutRelatorio &L = s.S.Layout;
    // The detail is one line when there are no levels and the last value line is the first
    // column's line; the grand totals then stay under their columns.
    const bool umaLinha = E.Niveis.empty() && s.yD == s.topoPrimeiro;
    // Otherwise the totals are listed as 'label:' rows, 20 px apart from y 40, under a boxed
    // caption. Each sum is moved right of its label, at width P. For example, the third total goes
    // at y 80.
    if (!umaLinha && !B.TotaisGerais.empty()) {
        TFonteRelatorio ftg = maior(o.Fonte, 4);
        ftg.Negrito = true;
        TItemBanda tg = rotulo(QStringLiteral("T O T A L   G E R A L"), ftg, 2, 15);
        tg.Moldura.Topo = tg.Moldura.Base = tg.Moldura.Esquerda = tg.Moldura.Direita = true;
        for (size_t j = 0; j < B.TotaisGerais.size(); ++j) {
            TItemBanda l = rotulo(B.TotaisGerais[j].second + QStringLiteral(":"), o.Fonte, 12, 20.0 * j + 40);
            l.Fonte.Negrito = true;
            l.Ret.setWidth(LarguraTextoMm(l.Fonte, l.Texto) + 1);
            TItemBanda &t = L.Sumario.Itens[size_t(B.TotaisGerais[j].first)];
            t.Ret = QRectF(l.Ret.right() + PxMm(12), PxMm(20.0 * j + 40), PxMm(s.P), PxMm(15));
            L.Sumario.Adicione(l);
            // Each listed total adds 8 mm to the summary.
            L.Sumario.Altura += 8;
        }
        L.Sumario.Adicione(tg);
    }
    return umaLinha;
}

// The legend of the rules.
void monteLegenda(Estado &s, const Bandas &B, bool umaLinha)
{
    const TEntradaListagem &E = s.E;
    const TOpcoesListagem &o = s.E.Opcoes;
    TLayoutRelatorio &L = s.S.Layout;
    if (o.MostrarLegenda && !E.Legenda.isEmpty()) {
        double X = 2, Y = 45;
        // The legend goes at (2, 45) px unless a list of grand totals exists. Then, with one page
        // column, it goes at y 15, 510 px from the detail's right; with several page columns it
        // goes below the summary.
        if (!(umaLinha || B.TotaisGerais.empty())) {
            if (o.Colunas < 2) {
                Y = 15;
                X = s.largDetalhe - 510;
            } else {
                Y = L.Sumario.Altura * 96 / 25.4;
            }
        }
        TFonteRelatorio fl = maior(o.Fonte, 4);
        fl.Negrito = true;
        fl.Cor = Qt::blue;
        L.Sumario.Adicione(rotulo(QStringLiteral("Legenda:"), fl, X, Y));
        // Legend lines are separated by carriage returns, as LegendaRegras joins them; each line
        // adds 8 mm to the summary.
        const int linhas = int(E.Legenda.count(QLatin1Char('\r')) + 1);
        TItemBanda m;
        m.Texto = QString(E.Legenda).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        m.Fonte = o.Fonte;
        m.Fonte.Italico = true;
        m.Ret = QRectF(PxMm(X), PxMm(Y + 22), PxMm(500), 5.0 * linhas);
        m.Estica = true;
        L.Sumario.Adicione(m);
        L.Sumario.Altura += 8.0 * linhas;
    }
}

// The page footer: creator, version, page number.
void monteRodapePagina(Estado &s, double largPagina)
{
    const TEntradaListagem &E = s.E;
    TLayoutRelatorio &L = s.S.Layout;
    const TFonteRelatorio f8b = arial8Negrito();
    TBanda &rod = L.RodapePagina;
    rod.Altura = PxMm(22);
    rod.Moldura.Topo = true;
    rod.Moldura.Espessura = PxMm(2);
    rod.Adicione(rotulo(QStringLiteral("Criado por:"), TFonteRelatorio{}, 2, 4));
    TFonteRelatorio fv = f8b;
    fv.Cor = Qt::blue;
    rod.Adicione(rotulo(E.Versao, fv, 60, 4, 400));
    TItemBanda pg = rotulo(QStringLiteral("Página [PAGINA]"), f8b, largPagina - 150, 4, 148);
    pg.Alinhamento = Qt::AlignRight | Qt::AlignVCenter;
    rod.Adicione(pg);
}

// The colours of each printed row: zebra, whole-row rules, property and rule colours of
// the values.
void monteCoresLinhas(Estado &s)
{
    const TEntradaListagem &E = s.E;
    TLayoutRelatorio &L = s.S.Layout;
    // The entry is copied into shared ownership, so the print-time callback does not depend on E's
    // lifetime.
    auto entrada = std::make_shared<TEntradaListagem>(E);
    std::vector<std::pair<size_t, int>> valores;  // item of the detail, column
    // Pairs each detail field item that does not stretch with the column of the same field.
    for (size_t i = 0; i < L.Detalhe.Itens.size(); ++i)
        for (size_t ic = 0; ic < E.Colunas.size(); ++ic)
            if (L.Detalhe.Itens[i].Conteudo == TConteudoItem::Campo && L.Detalhe.Itens[i].Campo == E.Colunas[ic].Campo &&
                !L.Detalhe.Itens[i].Estica)
                valores.emplace_back(i, int(ic));
    const bool zebraPorPagina = s.porPagina();
    // Runs before each detail row: sets the row background and restyles each value item.
    L.Detalhe.AntesImprimir = [entrada, valores, zebraPorPagina](const Rows &, qint64 Linha, TBanda &B) {
        const TEntradaListagem &e = *entrada;
        QColor fundo = Qt::white;
        if (zebraPorPagina) {
            // Zebra colours even rows counting from 1 (odd Linha), and FundoLinha overrides it.
            // Both apply only with titles by page or classification.
            if (e.Zebrado && e.CorZebra.isValid() && (Linha + 1) % 2 == 0)
                fundo = e.CorZebra;
            if (e.FundoLinha) {
                const QColor c = e.FundoLinha(Linha);
                if (c.isValid())
                    fundo = c;
            }
        }
        B.Cor = fundo;
        for (const auto &[i, ic] : valores) {
            TItemBanda &it = B.Itens[i];
            const TColunaListagem &c = e.Colunas[size_t(ic)];
            it.Fundo = fundo;
            // Proporcao columns always take the grey background and skip the remaining styling.
            if (c.Proporcao) {
                it.Fundo = fundoBotao();
                continue;
            }
            apliquePropriedades(c, it);
            QColor cf, cb;
            bool it_ = false, ng = false;
            // A matching EstiloRegra sets bold and italic outright, but replaces the colours only
            // when they are valid.
            if (e.EstiloRegra && e.EstiloRegra(Linha, ic, cf, cb, it_, ng)) {
                it.Fonte.Negrito = ng;
                it.Fonte.Italico = it_;
                if (cf.isValid())
                    it.Fonte.Cor = cf;
                if (cb.isValid())
                    it.Fundo = cb;
            }
        }
    };
}
} // namespace

namespace {
// The paper, its orientation and the page columns, 5 mm apart; the detail is as wide as
// one page column.
void definaPagina(TLayoutRelatorio &L, const TOpcoesListagem &o)
{
    L.Paisagem = o.Paisagem;
    // A negative Papel picks the index of A4 in NomesPapel.
    const QPageSize papel = TamanhoPapel(TipoPapel(o.Papel < 0 ? int(NomesPapel().indexOf(QStringLiteral("A4"))) : o.Papel));
    L.Papel = papel.size(QPageSize::Millimeter);
    L.Colunas = std::max(1, o.Colunas);
    // Page columns are 5 mm apart only when there are several.
    L.EspacoColunas = L.Colunas > 1 ? 5 : 0;
}
} // namespace

TListagem MonteLayoutListagem(const TEntradaListagem &E)
{
    TListagem S;
    Estado s{E, S};
    const TOpcoesListagem &o = E.Opcoes;
    TLayoutRelatorio &L = S.Layout;
    // The same ratio alargueColunas computes. For example, r 1.25 makes a grid width of 80 px take
    // 100 px.
    s.r = LarguraTextoMm(o.Fonte, kAlfabeto) / std::max(1e-6, LarguraTextoMm(o.FonteGrid, kAlfabeto));

    // Page set-up.
    L.Titulo = E.Titulo;
    definaPagina(L, o);
    // Millimetres to pixels at 96 dpi.
    s.largDetalhe = L.LarguraColuna() * 96.0 / 25.4;
    const double largPagina = L.LarguraUtil() * 96.0 / 25.4;

    monteCabecalho(s, largPagina);
    monteFiltros(s);
    std::vector<bool> tomada;
    Bandas B = monteNiveis(s, tomada);
    std::vector<int> memos;
    TBanda &titulos = monteDetalhe(s, B, tomada, memos);
    monteSeparador(s, titulos);
    confiraMemos(s, memos);
    const bool umaLinha = monteTotaisGerais(s, B);
    monteLegenda(s, B, umaLinha);
    monteRodapePagina(s, largPagina);
    monteCoresLinhas(s);
    L.AoImprimirGrupo = E.AoImprimirGrupo;
    return S;
}

namespace {

double larguraPxTexto(const TFonteRelatorio &Fonte, const QString &Texto) { return LarguraTextoMm(Fonte, Texto) * 96.0 / 25.4; }

// The detail laid across the page before a record wraps: when the grid's widths make the
// line of a listing with titles by page wider than the page, while what the columns print
// fits, every column gives up the same share of its spare room (the width beyond what it
// needs) until the line fits. A line that cannot fit even so keeps the grid's widths.
void ajusteLinhaAPagina(TEntradaListagem &E, const std::vector<bool> &DeNivel, const std::vector<int> &Precisas, double r)
{
    const TOpcoesListagem &o = E.Opcoes;
    if (o.PosicaoTitulo != TPosicaoTitulo::Pagina && o.PosicaoTitulo != TPosicaoTitulo::Classificacao)
        return;
    TLayoutRelatorio L;
    definaPagina(L, o);
    // the line starts at x 2 and wraps once the next x passes the width less 20
    const double disponivel = L.LarguraColuna() * 96.0 / 25.4 - 20 - 2;
    // A column's cost matches coluna's x advance for a separate title: rnd((w+5)·r) plus a 2 px
    // gap.
    auto custo = [r](int Largura) { return rnd((Largura + 5) * r) + rnd(2 * r); };
    auto largura = [&](size_t ic, double f) {
        const int l = E.Colunas[ic].Largura, p = Precisas[ic];
        // A column with no measured need (p < 0), or with no spare room, keeps its width.
        // Otherwise it keeps its need plus fraction f of the spare room, floored. For example, l
        // 100, p 60 and f 0.5 give 80.
        return p < 0 || l <= p ? l : p + int(std::floor((l - p) * f));
    };
    auto total = [&](double f) {
        double t = 0;
        for (size_t ic = 0; ic < E.Colunas.size(); ++ic)
            if (!DeNivel[ic])
                t += custo(largura(ic, f));
        return t;
    };
    // Nothing changes when the full widths already fit or when even the bare needs overflow.
    if (total(1) <= disponivel || total(0) > disponivel)
        return;
    // Bisection on f over 40 steps. cabe starts at 0, which fits after the check above, and only
    // moves to values that fit, so the final widths fit.
    double cabe = 0, naoCabe = 1;
    for (int i = 0; i < 40; ++i) {
        const double f = (cabe + naoCabe) / 2;
        (total(f) <= disponivel ? cabe : naoCabe) = f;
    }
    for (size_t ic = 0; ic < E.Colunas.size(); ++ic)
        if (!DeNivel[ic])
            E.Colunas[ic].Largura = largura(ic, cabe);
}

// Each column at least as wide as what it prints: its title lines, its widest value, and
// (for a column with totals) the widest sum it can show. A grid column narrower than its
// texts would otherwise print them over its neighbours. The widths stay in the grid's
// pixels, as the layout reads them.
void alargueColunas(TEntradaListagem &E, const Rows &Linhas)
{
    const TOpcoesListagem &o = E.Opcoes;
    const double r = LarguraTextoMm(o.Fonte, kAlfabeto) / std::max(1e-6, LarguraTextoMm(o.FonteGrid, kAlfabeto));
    TFonteRelatorio negrito = o.Fonte;
    negrito.Negrito = true;
    TFonteRelatorio grupo = maior(o.Fonte, rnd(4 * r));
    grupo.Negrito = true;
    // r2 scales group columns, which print in the larger bold group font.
    const double r2 = LarguraTextoMm(grupo, kAlfabeto) / std::max(1e-6, LarguraTextoMm(o.FonteGrid, kAlfabeto));
    std::vector<bool> deNivel(E.Colunas.size(), false);
    // Marks the columns a level takes; out-of-range indices are ignored.
    for (const TNivelListagem &n : E.Niveis)
        for (int ic : n.Colunas)
            if (ic >= 0 && size_t(ic) < deNivel.size())
                deNivel[size_t(ic)] = true;
    const qint64 n = Linhas.rowCount();
    // What each column needs to print in full (-1: the column keeps its width).
    std::vector<int> precisas(E.Colunas.size(), -1);
    for (size_t ic = 0; ic < E.Colunas.size(); ++ic) {
        TColunaListagem &c = E.Colunas[ic];
        // Memo columns and columns without a valid field are not measured and keep precisas -1.
        if (c.Memo || c.Campo < 0 || c.Campo >= Linhas.fieldCount())
            continue;
        // The longest text by characters stands for the widest one.
        QString maisLongo;
        double somaAbs = 0;
        const bool soma = c.Rodape && c.CampoSoma >= 0 && c.CampoSoma < Linhas.fieldCount();
        // Also sums the magnitudes of the total field, a bound on any group's sum.
        for (qint64 l = 0; l < n; ++l) {
            const QString t = Linhas.displayText(l, c.Campo);
            if (t.size() > maisLongo.size())
                maisLongo = t;
            if (soma)
                somaAbs += std::abs(Linhas.asFloat(l, c.CampoSoma));
        }
        // values and titles print in rectangles of the width times the scale
        const int margens = 2 * MargemColunaPx(r);
        // The need in report pixels: the widest text, plus 4 px, plus both margins.
        double px = larguraPxTexto(deNivel[ic] ? grupo : o.Fonte, maisLongo) + 4 + margens;
        if (!deNivel[ic] && (o.PosicaoTitulo == TPosicaoTitulo::Pagina || o.PosicaoTitulo == TPosicaoTitulo::Classificacao))
            for (const QString &linha : c.Rotulo.split(QLatin1Char('~')))
                px = std::max(px, larguraPxTexto(negrito, linha) + 4 + margens);
        // Back to grid pixels: divide by the scale and remove the 5 px coluna adds. For example,
        // 104 px at r 1.3 gives 80 - 5 + 1 = 76.
        int precisa = int(std::ceil(px / std::max(1e-6, deNivel[ic] ? r2 : r))) - 5 + 1;
        if (soma) {
            // a group's sum lies between minus and plus the sum of the magnitudes; the
            // totals print at the width itself and at the width times the scale
            const bool pct = o.MostrarPercentual && c.Rodape != QStringLiteral("Não Calculado");
            // Measured at -somaAbs, so the minus sign counts, both with and without the
            // percentage.
            const double total = std::max(larguraPxTexto(negrito, TextoSubtotal(-somaAbs, c.Mascara, pct, c.TotalGrid)),
                                          larguraPxTexto(negrito, TextoSubtotal(-somaAbs, c.Mascara, false, {}))) + 4 + margens;
            // Footer sums print at the width itself and at the width times r, so the width must
            // satisfy both.
            precisa = std::max({precisa, int(std::ceil(total)), int(std::ceil(total / std::max(1e-6, r))) - 5 + 1});
        }
        // Widths only grow here; ajusteLinhaAPagina may then take back spare room.
        c.Largura = std::max(c.Largura, precisa);
        precisas[ic] = precisa;
    }
    ajusteLinhaAPagina(E, deNivel, precisas, r);
}

} // namespace

TDocumentoRelatorio MontaListagem(const TEntradaListagem &Entrada, const Rows &Linhas, TListagem *Detalhes)
{
    // Works on a copy, so the caller's column widths are left as they were.
    TEntradaListagem e = Entrada;
    alargueColunas(e, Linhas);
    TListagem l = MonteLayoutListagem(e);
    TDocumentoRelatorio d = MonteRelatorio(l.Layout, Linhas);
    // Each layout warning not yet reported is put in front of the document's warnings; they end up
    // in reverse order.
    for (const QString &a : l.Avisos)
        if (!d.Avisos.contains(a))
            d.Avisos.prepend(a);
    if (Detalhes)
        *Detalhes = std::move(l);
    return d;
}

// ---- rules around the listing ------------------------------------------------------------

QStringList QuebreComentario(const QString &Comentario)
{
    QStringList linhas;
    // A comment of up to 120 characters is one line; an empty one gives no lines.
    if (Comentario.size() <= 120)
        return Comentario.isEmpty() ? linhas : QStringList{Comentario};
    QString resto = Comentario;
    while (resto.size() > 120) {
        // Breaks at the first space at or after index 119, so every line but the last has at least
        // 119 characters. A tail without a space stays whole.
        const qsizetype b = resto.indexOf(QLatin1Char(' '), 119);
        if (b < 0)
            break;
        linhas << resto.left(b);
        resto = resto.mid(b + 1, 9999);
    }
    if (!resto.isEmpty())
        linhas << resto;
    return linhas;
}

// Rounds to the nearest multiple of 5, then steps by 5. For 87 that is 85, so ZoomMais gives 90
// and ZoomMenos gives 80.
int ZoomMais(int Zoom) { return int(std::nearbyint(Zoom / 5.0)) * 5 + 5; }
int ZoomMenos(int Zoom) { return int(std::nearbyint(Zoom / 5.0)) * 5 - 5; }

const QStringList &NomesPapel()
{
    static const QStringList nomes{
        QStringLiteral("Default"), QStringLiteral("Letter"),  QStringLiteral("LetterSmall"), QStringLiteral("Tabloid"),
        QStringLiteral("Ledger"),  QStringLiteral("Legal"),   QStringLiteral("Statement"),   QStringLiteral("Executive"),
        QStringLiteral("A3"),      QStringLiteral("A4"),      QStringLiteral("A4Small"),     QStringLiteral("A5"),
        QStringLiteral("B4"),      QStringLiteral("B5"),      QStringLiteral("Folio"),       QStringLiteral("Quarto"),
        QStringLiteral("qr10X14"), QStringLiteral("qr11X17"), QStringLiteral("Note"),        QStringLiteral("Env9"),
        QStringLiteral("Env10"),   QStringLiteral("Env11"),   QStringLiteral("Env12"),       QStringLiteral("Env14"),
        QStringLiteral("CSheet"),  QStringLiteral("DSheet"),  QStringLiteral("ESheet"),      QStringLiteral("Custom")};
    return nomes;
}

// A negative index becomes 0.
int TipoPapel(int Indice) { return Indice < 0 ? 0 : Indice; }

QPageSize TamanhoPapel(int Tipo)
{
    // In the order of NomesPapel; both Default and Custom map to A4.
    static const QPageSize::PageSizeId ids[] = {
        QPageSize::A4,         QPageSize::Letter,    QPageSize::LetterSmall, QPageSize::Tabloid,
        QPageSize::Ledger,     QPageSize::Legal,     QPageSize::Statement,   QPageSize::Executive,
        QPageSize::A3,         QPageSize::A4,        QPageSize::A4Small,     QPageSize::A5,
        QPageSize::JisB4,      QPageSize::JisB5,     QPageSize::Folio,       QPageSize::Quarto,
        QPageSize::Imperial10x14, QPageSize::Tabloid, QPageSize::Note,       QPageSize::Envelope9,
        QPageSize::Envelope10, QPageSize::Envelope11, QPageSize::Envelope12, QPageSize::Envelope14,
        QPageSize::AnsiC,      QPageSize::AnsiD,     QPageSize::AnsiE,       QPageSize::A4};
    // An index out of range gives A4.
    if (Tipo < 0 || Tipo >= int(std::size(ids)))
        return QPageSize(QPageSize::A4);
    return QPageSize(ids[Tipo]);
}

QString TextoSubtotal(double Soma, const QString &Mascara, bool Percentual, std::optional<double> TotalGeral,
                      const QString &Exata)
{
    // An exact decimal string takes precedence over the double; with no mask its '.' becomes ','.
    const QString soma = !Exata.isEmpty()
                             ? (Mascara.isEmpty() ? QString(Exata).replace(QLatin1Char('.'), QLatin1Char(','))
                                                  : ombrix::fmt::FormatDecimal(Mascara, Exata))
                             : (Mascara.isEmpty() ? ombrix::fmt::FloatToStrGeneral(Soma)
                                                  : ombrix::fmt::FormatFloat(Mascara, Soma));
    // The percentage prefix appears only with a nonzero grand total. For example, a sum of 25 out
    // of 200 gives 12.5, formatted with #0.00, in front of the sum.
    if (!Percentual || !TotalGeral || *TotalGeral == 0)
        return soma;
    return QStringLiteral("(") + ombrix::fmt::FormatFloat(QStringLiteral("#0.00"), Soma * 100 / *TotalGeral) +
           QStringLiteral(")%  ") + soma;
}

// Groups break columns into levels, each column named 'CodTab.field' from the first ';' part of
// Campo. When a column's table IdUnico contains that column, each non-empty line of it is a key.
// Once the levels already emitted and the pending run cover a key, so only commas are left, the
// run's columns outside the key are emitted singly. One key level is then emitted for the table.
// Columns in no key are emitted singly. Once a key level for a table exists, every later level for
// that table is dropped.
QStringList NiveisQuebra(const std::vector<TColunaNivel> &Colunas,
                         const std::function<QString(const QString &CodTab)> &IdUnico)
{
    QStringList saida;
    const int n = int(Colunas.size());
    QStringList campos;
    for (const TColunaNivel &c : Colunas)
        campos << c.CodTab + QLatin1Char('.') + c.Campo.section(QLatin1Char(';'), 0, 0);
    // Skips any text once a key level of the same table has been output.
    auto emita = [&](const QString &Texto, const QString &CodTab) {
        for (const QString &e : saida)
            if (e.contains(CodTab + kMarcaChave, Qt::CaseInsensitive))
                return;
        saida << Texto;
    };
    auto remova = [](QString &Copia, const QString &Item) {
        const qsizetype i = Copia.indexOf(Item, 0, Qt::CaseInsensitive);
        if (i >= 0 && !Item.isEmpty())
            Copia.remove(i, Item.size());
    };
    // p is the first column not yet emitted.
    int p = 0;
    for (int i = 0; i < n; ++i) {
        const QString &codtab = Colunas[size_t(i)].CodTab;
        const QString idu = IdUnico ? IdUnico(codtab) : QString();
        // A column missing from its table's unique id ends the run: it and the pending columns are
        // emitted singly.
        if (!idu.toUpper().contains(campos[i].toUpper())) {
            for (int j = p; j <= i; ++j)
                emita(campos[j], Colunas[size_t(j)].CodTab);
            p = i + 1;
            continue;
        }
        QStringList linhas;
        for (QString l : idu.split(QLatin1Char('\n'))) {
            l = l.trimmed();
            if (!l.isEmpty())
                linhas << l;
        }
        const QString primeira = linhas.value(0);
        for (const QString &chave : linhas) {
            QString copia = chave;
            for (const QString &e : saida)
                remova(copia, e);
            for (int j = p; j < i; ++j)
                remova(copia, campos[j]);
            remova(copia, campos[i]);
            // Only commas are left, so the key is covered by the levels emitted so far and the
            // run's fields.
            if (copia.remove(QLatin1Char(',')).trimmed().isEmpty()) {
                for (int j = p; j <= i; ++j)
                    if (!chave.toUpper().contains(campos[j].toUpper()))
                        emita(campos[j], Colunas[size_t(j)].CodTab);
                emita(codtab + kMarcaChave + primeira + QStringLiteral("...") + chave, codtab);
                p = i + 1;
                break;
            }
        }
    }
    for (int j = p; j < n; ++j)
        emita(campos[j], Colunas[size_t(j)].CodTab);
    return saida;
}

// After the marker, '...' becomes a comma; the text is split on commas, trimmed, and duplicates
// are dropped regardless of case. For example, 'T..ID..,a,b...a,b,c' gives a, b, c.
QStringList CamposNivel(const QString &Nivel)
{
    QString t = Nivel;
    const qsizetype k = t.indexOf(kMarcaChave);
    if (k >= 0)
        t = t.mid(k + kMarcaChave.size());
    t += QLatin1Char(',');
    const qsizetype r = t.indexOf(QLatin1String("..."));
    if (r >= 0)
        t.replace(r, 3, QStringLiteral(","));
    QStringList partes;
    for (const QString &p : t.split(QLatin1Char(',')))
        if (!p.trimmed().isEmpty() && !partes.contains(p.trimmed(), Qt::CaseInsensitive))
            partes << p.trimmed();
    return partes;
}

// Walks the levels, marking the data columns each takes: a key level takes its table's columns, a
// plain level the column of the same name. It returns the index of the level after which no column
// remains (0 when ColunasDados is empty), or the level count.
int NiveisMantidos(const QStringList &Niveis, const QStringList &ColunasDados)
{
    std::vector<bool> tomada(size_t(ColunasDados.size()), false);
    for (int h = 0; h < Niveis.size(); ++h) {
        const QString &nivel = Niveis[h];
        const qsizetype k = nivel.indexOf(kMarcaChave);
        const QString codtab = k >= 0 ? nivel.left(k) : QString();
        bool resta = false;
        for (int c = 0; c < ColunasDados.size(); ++c) {
            if (tomada[size_t(c)])
                continue;
            const bool deste = k >= 0 ? ColunasDados[c].startsWith(codtab + QLatin1Char('.'), Qt::CaseInsensitive)
                                      : ColunasDados[c].compare(nivel, Qt::CaseInsensitive) == 0;
            if (deste)
                tomada[size_t(c)] = true;
            else
                resta = true;
        }
        if (!resta)
            return h;
    }
    return int(Niveis.size());
}

QString LegendaRegras(const TListaRegras &Regras, const std::function<QString(const QString &Campo)> &Rotulo)
{
    QString texto;
    auto linha = [&texto](const QString &l) {
        if (!texto.isEmpty())
            texto += QLatin1Char('\r');
        texto += l;
    };
    const QString aspas = QStringLiteral("\"");
    for (const TListaRegras::Item &item : Regras.Itens()) {
        const TRegras &g = item.Regra;
        const QString &K = g.ACAO_COLUNA;
        const QString V = g.REGRA_VAL_COL != QStringLiteral("V")
                              ? aspas + Rotulo(g.REGRA_VC_COLUNA) + aspas
                              : ombrix::fmt::FormatFloat(MontaMascaraNumerica(false, 2, QStringLiteral("F")), g.REGRA_VC_VALOR);
        const QString C = aspas + Rotulo(g.REGRA_COLUNA) + aspas + QStringLiteral(" ") + g.REGRA_OPERADOR +
                          QStringLiteral(" ") + V;
        const QString A = K != QStringLiteral("Todos") ? QStringLiteral("coluna ") + aspas + Rotulo(K) + aspas
                                                       : QStringLiteral("linha ");
        // Colour actions apply when their null flag is off; style actions apply when flagged 'T'.
        if (!g.ACAO_CORFONNULL)
            linha(QStringLiteral("Pinte a ") + A + QStringLiteral(" com a cor ") + NomeCor(g.ACAO_CORFON).toUpper() +
                  QStringLiteral(" quando ") + C);
        if (!g.ACAO_CORFUNNULL)
            linha(QStringLiteral("Pinte o fundo da ") + A + QStringLiteral(" com a cor ") +
                  NomeCor(g.ACAO_CORFUN).toUpper() + QStringLiteral(" quando ") + C);
        if (g.ACAO_ITALICO == QStringLiteral("T"))
            linha(QStringLiteral("Destaque em ITÁLICO a ") + A + QStringLiteral(" quando ") + C);
        if (g.ACAO_NEGRITO == QStringLiteral("T"))
            linha(QStringLiteral("Destaque em NEGRITO a ") + A + QStringLiteral(" quando ") + C);
        if (g.ACAO_TACHADO == QStringLiteral("T"))
            linha(QStringLiteral("Destaque em TACHADO a ") + A + QStringLiteral(" quando ") + C);
    }
    return texto;
}

} // namespace ombrix::relatorio
