/*
 * Turns a report layout and a set of rows into a document of pages filled with positioned
 * primitives: texts, lines, rectangles and images, with all sizes in millimetres. Montador walks
 * the rows once. For each row it detects which group levels changed, closes those groups with
 * their footers, opens the new headers, adds the row to the running sums and prints the detail
 * band. Each band is measured first, and when it does not fit, the next page column or a new page
 * is opened, with the page header, column header and page footer emitted around it. The
 * layout-column helpers and the text-measuring functions at the top feed that placement.
 */
#include "output/qvubandas.h"

#include "output/qvurtf.h"

#include "platform/dataset/column.h"
#include "platform/fmt/formatfloat.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <set>

namespace ombrix::relatorio {

using ombrix::dataset::Rows;

namespace {
// Every text measurement uses this one resolution, so the millimetre results do not depend on the
// screen the report is built on.
constexpr double kResolucaoMedida = ResolucaoMedidaTexto;

// The running sum of a field: as a double, and for a field of exact decimals also in
// units of its scale, so that the total prints as the values would (never rounded
// through a double). An addition that does not fit leaves the double alone.
struct TSoma {
    double Valor = 0;
    // The exact sum in units of the scale; for example, 12.50 at scale 2 is 1250.
    qint64 Unidades = 0;
    // Zere leaves Escala alone, so a sum that lost its exact form stays double-only for the rest
    // of the run.
    int Escala = -1;  // -1: no exact sum
    void Zere()
    {
        Valor = 0;
        Unidades = 0;
    }
    void Some(const Rows &R, qint64 Linha, int Campo)
    {
        // The double sum always grows; a null is added as whatever asFloat returns for it.
        Valor += R.asFloat(Linha, Campo);
        if (Escala < 0 || R.isNull(Linha, Campo))
            return;
        qint64 u = 0;
        if (!ombrix::dataset::decimal::parse(R.text(Linha, Campo), Escala, &u) ||
            __builtin_add_overflow(Unidades, u, &Unidades))
            Escala = -1;
    }
    // An empty result tells textoItem to fall back to the double value.
    QString Exata() const { return Escala < 0 ? QString() : ombrix::dataset::decimal::format(Unidades, Escala); }
};

// The resolution is per inch: at 96 px per inch, 96 px is 25.4 mm.
double pxParaMm(double px) { return px * 25.4 / kResolucaoMedida; }
double mmParaPx(double mm) { return mm * kResolucaoMedida / 25.4; }
} // namespace

TFonteRelatorio TFonteRelatorio::De(const QFont &Fonte, const QColor &Cor)
{
    TFonteRelatorio f;
    f.Familia = Fonte.family();
    // A font set in pixels has no point size, so its pixel size is read at 96 dpi; for example, 12
    // px becomes 9 pt.
    f.Tamanho = Fonte.pointSizeF() > 0 ? Fonte.pointSizeF() : Fonte.pixelSize() * 72.0 / 96.0;
    f.Negrito = Fonte.bold();
    f.Italico = Fonte.italic();
    f.Sublinhado = Fonte.underline();
    f.Cor = Cor;
    return f;
}

QFont TFonteRelatorio::ParaQFont(double Resolucao) const
{
    QFont f(Familia);
    // Points are converted to pixels at the requested resolution, with at least 1 px; for example,
    // 9 pt at 96 gives 12 px.
    f.setPixelSize(std::max(1, int(std::lround(Tamanho / 72.0 * Resolucao))));
    f.setBold(Negrito);
    f.setItalic(Italico);
    f.setUnderline(Sublinhado);
    return f;
}

double LarguraTextoMm(const TFonteRelatorio &Fonte, const QString &Texto)
{
    return pxParaMm(QFontMetricsF(Fonte.ParaQFont(kResolucaoMedida)).horizontalAdvance(Texto));
}

double AlturaLinhaMm(const TFonteRelatorio &Fonte)
{
    return pxParaMm(QFontMetricsF(Fonte.ParaQFont(kResolucaoMedida)).height());
}

double AlturaTextoMm(const TFonteRelatorio &Fonte, const QString &Texto, double Largura)
{
    // Empty text takes no height, so a stretching item with no text never grows its band past
    // Altura.
    if (Texto.isEmpty())
        return 0;
    QTextLayout layout;
    // The text is wrapped to the width in pixels, and the wrapped height is converted back to
    // millimetres.
    return pxParaMm(LayoutTextoQuebrado(layout, Texto, Fonte.ParaQFont(kResolucaoMedida), mmParaPx(Largura)));
}

int TLayoutRelatorio::ColunasEfetivas() const
{
    const double espaco = std::max(0.0, EspacoColunas);
    // Each page column must be at least 10 mm wide. With a usable width of 190 and spacing of 5,
    // floor(195 / 15) = 13, so Colunas is clamped to the range 1..13.
    const int cabem = int(std::floor((LarguraUtil() + espaco) / (10.0 + espaco)));
    return std::clamp(Colunas, 1, std::max(1, cabem));
}

double TLayoutRelatorio::LarguraColuna() const
{
    const int n = ColunasEfetivas();
    // The gaps between columns are taken out before dividing: 3 columns, width 190 and spacing 5
    // give (190 - 10) / 3 = 60 mm each.
    return n <= 1 ? LarguraUtil() : (LarguraUtil() - (n - 1) * std::max(0.0, EspacoColunas)) / n;
}

double TLayoutRelatorio::EsquerdaColuna(int Coluna) const
{
    // Spacing is added only between real columns; with a single column every band starts at the
    // left margin.
    return MargemEsquerda + Coluna * (LarguraColuna() + (ColunasEfetivas() > 1 ? std::max(0.0, EspacoColunas) : 0));
}

namespace {

// Bands that flow in the page columns.
bool emColunas(TTipoBanda t)
{
    // Page header, page footer and the title band are not in this set, so they always span the
    // full usable width.
    return t == TTipoBanda::CabecalhoColunas || t == TTipoBanda::CabecalhoGrupo || t == TTipoBanda::Detalhe ||
           t == TTipoBanda::RodapeGrupo || t == TTipoBanda::Sumario || t == TTipoBanda::Filha;
}

class Montador
{
public:
    // Only fields used by Soma items in the summary or in a group footer are tracked. Their slot
    // in m_camposSoma is also their slot in every TSoma vector. Decimal fields start with an exact
    // scale, and each level gets its own copy of these starting sums.
    Montador(const TLayoutRelatorio &Layout, const Rows &Linhas) : L(Layout), R(Linhas)
    {
        m_pagina = L.TamanhoPagina();
        m_colunas = L.ColunasEfetivas();
        m_doc.Titulo = L.Titulo;
        m_doc.TamanhoPapel = L.Papel;
        m_doc.Paisagem = L.Paisagem;
        juntaSomas(L.Sumario);
        for (const TNivelQuebra &n : L.Niveis)
            juntaSomas(n.Rodape);
        std::vector<TSoma> zero(m_camposSoma.size());
        for (size_t c = 0; c < m_camposSoma.size(); ++c) {
            const ombrix::dataset::Field &f = R.field(m_camposSoma[c]);
            if (ombrix::dataset::isDecimalKind(f.kind))
                zero[c].Escala = std::max(0, f.decimals);
        }
        m_somaNivel.assign(L.Niveis.size(), zero);
        m_somaTotal = zero;
    }

    TDocumentoRelatorio Monte()
    {
        abraPagina();
        const qint64 n = R.rowCount();
        const int niveis = int(L.Niveis.size());
        std::vector<QString> chaves(static_cast<size_t>(niveis)), novas(static_cast<size_t>(niveis));
        for (qint64 row = 0; row < n; ++row) {
            // mudou is the outermost level whose key changed, or niveis when none did. With two
            // levels where only the inner key changed, mudou = 1: only the inner footer and header
            // are printed.
            int mudou = niveis;
            for (int i = 0; i < niveis; ++i) {
                novas[size_t(i)] = chave(L.Niveis[size_t(i)], row);
                if (mudou == niveis && (row == 0 || novas[size_t(i)] != chaves[size_t(i)]))
                    mudou = i;
            }
            // Footers run from the innermost level outwards and use the previous row, the last one
            // of the group being closed.
            if (row > 0)
                for (int i = niveis - 1; i >= mudou; --i)
                    rodapeNivel(i, row - 1);
            // A group's headers go with its first record: never left alone at the foot
            // of a page (or page column).
            if (mudou < niveis && !m_corpoVazio) {
                // The detail band plus every new header must fit together. On an empty body the
                // check is skipped, because breaking there would gain nothing.
                double h = alturaImpressa(L.Detalhe, row);
                for (int i = mudou; i < niveis; ++i)
                    h += alturaImpressa(L.Niveis[size_t(i)].Cabecalho, row);
                // The next page column is tried first; a new page is opened only when this was the
                // last column.
                if (m_y + h > m_limite + 1e-6 && !proximaColuna()) {
                    fecheCorpo();
                    abraPagina();
                }
            }
            for (int i = mudou; i < niveis; ++i) {
                imprima(L.Niveis[size_t(i)].Cabecalho, row, nullptr);
                if (L.AoImprimirGrupo) {
                    QStringList partes;
                    for (int k = 0; k <= i; ++k)
                        partes << textoChave(L.Niveis[size_t(k)], row);
                    // The callback receives the level, the keys of levels 0..i joined, and the
                    // 1-based number of the current page.
                    L.AoImprimirGrupo(i, partes.join(QStringLiteral(" - ")), int(m_doc.Paginas.size()));
                }
            }
            chaves.swap(novas);
            // Sums are added after the footers above have zeroed their levels, so this row counts
            // towards the groups it opens.
            for (size_t c = 0; c < m_camposSoma.size(); ++c) {
                m_somaTotal[c].Some(R, row, m_camposSoma[c]);
                for (auto &s : m_somaNivel)
                    s[c].Some(R, row, m_camposSoma[c]);
            }
            imprima(L.Detalhe, row, nullptr);
        }
        // With no rows, no group footers are printed.
        if (n > 0)
            for (int i = niveis - 1; i >= 0; --i)
                rodapeNivel(i, n - 1);
        // With no rows the summary gets row -1, so its field items print empty and its sums are
        // zero.
        imprima(L.Sumario, n - 1, &m_somaTotal);
        fecheCorpo();
        // The total page count is known only now, so [PAGINAS] is replaced afterwards; [PAGINA]
        // was filled in while each text was emitted.
        const QString total = QString::number(m_doc.Paginas.size());
        for (TPagina &p : m_doc.Paginas)
            for (TPrimitivo &t : p.Itens)
                if (t.Tipo == TTipoPrimitivo::Texto && t.Texto.contains(QLatin1String("[PAGINAS]")))
                    t.Texto.replace(QLatin1String("[PAGINAS]"), total);
        return std::move(m_doc);
    }

private:
    // Duplicates and out-of-range fields are dropped, keeping one slot per summed field.
    void juntaSomas(const TBanda &b)
    {
        for (const TItemBanda &i : b.Itens)
            if (i.Conteudo == TConteudoItem::Soma && i.Campo >= 0 && i.Campo < R.fieldCount() &&
                std::find(m_camposSoma.begin(), m_camposSoma.end(), i.Campo) == m_camposSoma.end())
                m_camposSoma.push_back(i.Campo);
    }

    QString textoChave(const TNivelQuebra &n, qint64 row) const
    {
        QStringList partes;
        for (int f : n.Campos)
            if (f >= 0 && f < R.fieldCount())
                partes << R.displayText(row, f);
        return partes.join(QStringLiteral(" - "));
    }
    QString chave(const TNivelQuebra &n, qint64 row) const
    {
        QString k;
        for (int f : n.Campos)
            if (f >= 0 && f < R.fieldCount()) {
                // A null and an empty text are one group, as the grid shows them.
                k += R.text(row, f);
                // The separator keeps field boundaries apart: ("a","bc") and ("ab","c") give
                // different keys.
                k += QChar(0x1f);
            }
        return k;
    }

    void rodapeNivel(int i, qint64 row)
    {
        // The footer prints the level's sums before they are reset for the next group.
        imprima(L.Niveis[size_t(i)].Rodape, row, &m_somaNivel[size_t(i)]);
        for (TSoma &s : m_somaNivel[size_t(i)])
            s.Zere();
    }

    void abraPagina()
    {
        TPagina p;
        p.Numero = int(m_doc.Paginas.size()) + 1;
        p.Tamanho = m_pagina;
        m_doc.Paginas.push_back(std::move(p));
        m_y = 0;
        // m_limite is the body height, from below the top margin down to the reserved page footer;
        // m_y is measured from the top margin.
        m_limite = m_pagina.height() - L.MargemTopo - L.MargemBase -
                   (L.RodapePagina.Vazia() ? 0 : L.RodapePagina.Altura);
        // The page header, title band and column header are emitted directly and never trigger a
        // break; the title band is cut to the height left.
        emita(L.CabecalhoPagina, -1, nullptr, altura(L.CabecalhoPagina, -1));
        if (m_doc.Paginas.size() == 1)
            emita(L.BandaTitulo, -1, nullptr, std::min(altura(L.BandaTitulo, -1), m_limite - m_y));
        m_coluna = 0;
        // Column headers and bands of later page columns start here, below the title band on the
        // first page.
        m_topoColunas = m_y;
        emita(L.CabecalhoColunas, -1, nullptr, altura(L.CabecalhoColunas, -1));
        m_corpoVazio = true;
    }

    // The next page column of this page; false on the last one.
    bool proximaColuna()
    {
        if (m_coluna + 1 >= m_colunas)
            return false;
        ++m_coluna;
        m_y = m_topoColunas;
        emita(L.CabecalhoColunas, -1, nullptr, altura(L.CabecalhoColunas, -1));
        m_corpoVazio = true;
        return true;
    }

    void fecheCorpo()
    {
        if (L.RodapePagina.Vazia())
            return;
        // The page footer is pinned to the bottom of the body area, wherever m_y stands.
        m_y = m_pagina.height() - L.MargemTopo - L.MargemBase - L.RodapePagina.Altura;
        emita(L.RodapePagina, -1, nullptr, L.RodapePagina.Altura);
    }

    QString textoItem(const TItemBanda &i, qint64 row, const std::vector<TSoma> *somas) const
    {
        switch (i.Conteudo) {
        case TConteudoItem::Fixo:
            // The current page number is the number of pages opened so far.
            if (i.Texto.contains(QLatin1String("[PAGINA]")))
                return QString(i.Texto).replace(QLatin1String("[PAGINA]"), QString::number(m_doc.Paginas.size()));
            return i.Texto;
        case TConteudoItem::Campo: {
            if (row < 0 || row >= R.rowCount() || i.Campo < 0 || i.Campo >= R.fieldCount())
                return {};
            if (i.TextoRico) {
                const QVariant v = R.value(row, i.Campo);
                // Rich text may be stored as bytes or as text; either way only its plain text is
                // printed.
                return (v.typeId() == QMetaType::QByteArray ? TextoDeRtf(v.toByteArray()) : TextoDeRtf(R.text(row, i.Campo)))
                    .trimmed();
            }
            // A memo control shows the field's text without the blanks and line breaks
            // around it, which would only stretch the band with empty lines.
            if (i.Estica)
                return R.text(row, i.Campo).trimmed();
            // A mask applies only when one is set and the value is not null; otherwise the
            // dataset's display text is used.
            if (i.Mascara.isEmpty() || R.isNull(row, i.Campo))
                return R.displayText(row, i.Campo);
            const auto k = R.field(i.Campo).kind;
            if (ombrix::dataset::isDateTimeKind(k))
                return ombrix::fmt::FormatDateTime(i.Mascara, R.asFloat(row, i.Campo));
            if (ombrix::dataset::isDecimalKind(k))
                return ombrix::fmt::FormatDecimal(i.Mascara, R.text(row, i.Campo));
            if (ombrix::dataset::isNumericKind(k))
                return ombrix::fmt::FormatFloat(i.Mascara, R.asFloat(row, i.Campo));
            return R.displayText(row, i.Campo);
        }
        case TConteudoItem::Soma: {
            // When altura measures without sums, or the field is not summed, the total prints as
            // 0.
            double s = 0;
            QString exata;
            if (somas) {
                auto it = std::find(m_camposSoma.begin(), m_camposSoma.end(), i.Campo);
                if (it != m_camposSoma.end()) {
                    const TSoma &soma = (*somas)[size_t(it - m_camposSoma.begin())];
                    s = soma.Valor;
                    exata = soma.Exata();
                }
            }
            if (i.FormataSoma)
                return i.FormataSoma(s, exata);
            QString mascara = i.Mascara;
            if (mascara.isEmpty() && i.Campo >= 0 && i.Campo < R.fieldCount())
                mascara = R.field(i.Campo).displayFormat;
            if (!exata.isEmpty())
                return mascara.isEmpty() ? QString(exata).replace(QLatin1Char('.'), QLatin1Char(','))
                                         : ombrix::fmt::FormatDecimal(mascara, exata);
            return mascara.isEmpty() ? ombrix::fmt::FloatToStrGeneral(s) : ombrix::fmt::FormatFloat(mascara, s);
        }
        case TConteudoItem::Calculado:
            return i.Calcula && row >= 0 && row < R.rowCount() ? i.Calcula(R, row) : QString();
        default:
            return {};
        }
    }

    double altura(const TBanda &b, qint64 row) const
    {
        if (b.Vazia())
            return 0;
        // Stretching items can only grow the band, to their top plus the wrapped height of their
        // text.
        double h = b.Altura;
        for (const TItemBanda &i : b.Itens)
            if (i.Estica)
                h = std::max(h, i.Ret.top() + AlturaTextoMm(i.Fonte, textoItem(i, row, nullptr), i.Ret.width()));
        return h;
    }

    // The height a band takes when printed for a row (after its before-print event).
    double alturaImpressa(const TBanda &Banda, qint64 row) const
    {
        if (Banda.Vazia())
            return 0;
        if (Banda.AntesImprimir && row >= 0) {
            // The event edits a copy, so the layout's band is never changed by printing.
            TBanda copia = Banda;
            copia.AntesImprimir(R, row, copia);
            return altura(copia, row);
        }
        return altura(Banda, row);
    }

    void imprima(const TBanda &Banda, qint64 row, const std::vector<TSoma> *somas)
    {
        if (Banda.Vazia())
            return;
        const TBanda *b = &Banda;
        TBanda copia;
        if (Banda.AntesImprimir && row >= 0) {
            copia = Banda;
            copia.AntesImprimir(R, row, copia);
            b = &copia;
        }
        double h = altura(*b, row);
        // No break happens on an empty body. A band too tall even for a fresh page or column is
        // cut below, with a warning, instead of opening pages without end.
        if (m_y + h > m_limite + 1e-6 && !m_corpoVazio && !proximaColuna()) {
            fecheCorpo();
            abraPagina();
        }
        if (m_y + h > m_limite + 1e-6) {
            h = std::max(0.0, m_limite - m_y);
            aviso(QStringLiteral("Uma faixa do relatório não cabe na página e foi cortada."));
        }
        emita(*b, row, somas, h);
        m_corpoVazio = false;
    }

    void aviso(const QString &Texto)
    {
        // Each warning is kept once, however often it occurs.
        if (!m_doc.Avisos.contains(Texto))
            m_doc.Avisos << Texto;
    }

    void emita(const TBanda &b, qint64 row, const std::vector<TSoma> *somas, double h)
    {
        // Bands of zero height emit nothing and leave m_y unchanged.
        if (b.Vazia() || h <= 0)
            return;
        TPagina &p = m_doc.Paginas.back();
        const bool colunar = emColunas(b.Tipo);
        // Column bands are shifted into the current page column; the others start at the left
        // margin.
        const double x0 = colunar ? L.EsquerdaColuna(m_coluna) : L.MargemEsquerda, y0 = L.MargemTopo + m_y;
        const double largura = colunar ? L.LarguraColuna() : L.LarguraUtil();
        const QRectF faixa(x0, y0, largura, h);
        if (b.Cor.isValid()) {
            TPrimitivo t;
            t.Ret = faixa;
            t.Banda = b.Tipo;
            t.CorFundo = b.Cor;
            p.Itens.push_back(std::move(t));
        }
        for (const TItemBanda &i : b.Itens) {
            TPrimitivo t;
            t.Banda = b.Tipo;
            QRectF r = i.Ret.translated(x0, y0);
            if (i.Estica)
                r.setBottom(y0 + h);
            if (r.bottom() > y0 + h + 1e-6)
                r.setBottom(y0 + h);
            // Items past the right edge are clipped to the band width. An item starting beyond the
            // edge is first moved back to end there. Lines are exempt.
            if (r.right() > x0 + largura + 1e-6 && i.Conteudo != TConteudoItem::Linha) {
                if (r.left() >= x0 + largura)
                    r.setLeft(x0 + largura - std::min(r.width(), largura));
                r.setRight(x0 + largura);
                aviso(QStringLiteral("Uma coluna do relatório é mais larga que a página e foi cortada."));
            }
            t.Ret = r;
            switch (i.Conteudo) {
            case TConteudoItem::Linha:
            case TConteudoItem::Retangulo:
                t.Tipo = i.Conteudo == TConteudoItem::Linha ? TTipoPrimitivo::Linha : TTipoPrimitivo::Retangulo;
                t.CorLinha = i.CorLinha;
                t.EspessuraLinha = i.EspessuraLinha;
                if (i.Conteudo == TConteudoItem::Retangulo)
                    t.CorFundo = i.Fundo;
                break;
            case TConteudoItem::Imagem:
                t.Tipo = TTipoPrimitivo::Imagem;
                t.Imagem = i.Imagem;
                break;
            default:
                t.Tipo = TTipoPrimitivo::Texto;
                t.Texto = textoItem(i, row, somas);
                t.Fonte = i.Fonte.Familia;
                t.TamanhoFonte = i.Fonte.Tamanho;
                t.Negrito = i.Fonte.Negrito;
                t.Italico = i.Fonte.Italico;
                t.Sublinhado = i.Fonte.Sublinhado;
                t.CorTexto = i.Fonte.Cor;
                t.CorFundo = i.Fundo;
                t.Alinhamento = i.Alinhamento;
                t.QuebraLinha = i.Estica;
                t.Moldura = i.Moldura;
                break;
            }
            p.Itens.push_back(std::move(t));
        }
        const TMoldura &m = b.Moldura;
        auto regua = [&](QPointF a, QPointF z) {
            TPrimitivo t;
            t.Tipo = TTipoPrimitivo::Linha;
            t.Banda = b.Tipo;
            t.Ret = QRectF(a, z);
            t.CorLinha = m.Cor;
            t.EspessuraLinha = m.Espessura;
            p.Itens.push_back(std::move(t));
        };
        // The band border is drawn as lines along the top and bottom of the band.
        if (m.Topo)
            regua(faixa.topLeft(), faixa.topRight());
        if (m.Base)
            regua(faixa.bottomLeft(), faixa.bottomRight());
        // The next band starts right below this one.
        m_y += h;
    }

    const TLayoutRelatorio &L;
    const Rows &R;
    TDocumentoRelatorio m_doc;
    QSizeF m_pagina;
    double m_y = 0, m_limite = 0;
    bool m_corpoVazio = true;
    int m_coluna = 0, m_colunas = 1;
    double m_topoColunas = 0;  // where the page columns start on the current page
    std::vector<int> m_camposSoma;
    std::vector<std::vector<TSoma>> m_somaNivel;
    std::vector<TSoma> m_somaTotal;
};

} // namespace

TDocumentoRelatorio MonteRelatorio(const TLayoutRelatorio &Layout, const Rows &Linhas)
{
    // One Montador per call: its page, sum and position state serve a single run.
    return Montador(Layout, Linhas).Monte();
}

} // namespace ombrix::relatorio
