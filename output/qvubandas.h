#pragma once
// The band layer of the reports: a report is described as bands (page header, title,
// column header, group headers and footers over several break levels, detail, summary,
// page footer) holding items (fixed texts, field values, sums, computed texts, lines,
// rectangles, images); MonteRelatorio lays them out once, over the rows of a result, into
// the pages of primitives that the renderer and the document writers read.
//
// Geometry is in millimetres; an item's rectangle is relative to its band's top-left
// corner inside the margins.
#include "output/qvurelpagina.h"
#include "platform/dataset/rows.h"

#include <QFont>
#include <functional>
#include <vector>

namespace ombrix::relatorio {

struct TFonteRelatorio {
    QString Familia = QStringLiteral("Arial");
    double Tamanho = 8;  // points
    bool Negrito = false, Italico = false, Sublinhado = false;
    QColor Cor = Qt::black;

    static TFonteRelatorio De(const QFont &Fonte, const QColor &Cor = Qt::black);
    // The font at a pixel size of Tamanho / 72 × Resolucao (the renderer's rule).
    QFont ParaQFont(double Resolucao) const;
};

// What an item shows.
enum class TConteudoItem {
    Fixo,       // Texto; "[PAGINA]" and "[PAGINAS]" become the page number and page count
    Campo,      // the value of field Campo of the current row
    Soma,       // the sum of field Campo over the group of the band (a summary: every row)
    Calculado,  // Calcula(rows, row) over the current row (the last row of a group footer)
    Linha,      // a line from Ret.topLeft() to Ret.bottomRight()
    Retangulo,
    Imagem
};

struct TItemBanda {
    TConteudoItem Conteudo = TConteudoItem::Fixo;
    QRectF Ret;
    QString Texto;
    int Campo = -1;
    // Campo: a date or number mask; empty: the field's own display text. Soma: a number
    // mask; empty: the field's display format.
    QString Mascara;
    // Soma: the printed text from the sum (replaces the mask). Exata: the sum of a field
    // of exact decimals as decimal text ("826.905"), empty for other fields.
    std::function<QString(double Soma, const QString &Exata)> FormataSoma;
    std::function<QString(const ombrix::dataset::Rows &, qint64 Linha)> Calcula;
    // Memo text: wrapped inside the width, the band grows to hold every line. A field's
    // value prints trimmed.
    bool Estica = false;
    // Campo: the value is read as rich text (RTF) and prints as its plain text, trimmed
    // (a value that is not RTF prints as it stands, trimmed).
    bool TextoRico = false;

    TFonteRelatorio Fonte;
    QColor Fundo;  // invalid: transparent
    Qt::Alignment Alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
    TMoldura Moldura;
    QColor CorLinha = Qt::black;
    double EspessuraLinha = 0.2;
    QImage Imagem;
    QString Nome;  // for the builder's own look-ups; not drawn
};

struct TBanda;
// Called before a detail band prints a row, on a copy of the band: colours and texts may
// change for that row only.
using TAntesImprimir = std::function<void(const ombrix::dataset::Rows &, qint64 Linha, TBanda &Copia)>;

// A band carries no layout counters of its own. The four cursors of a listing's group
// footer live in the listing's layout (output/qvulistagem.cpp) while it is built:
// - LinhaTitulo, the top of the "Total de: " caption: always 0 (the caption is the first
//   item of the footer);
// - ColunaTitulo, the left of that caption: the listing's left margin x0;
// - LinhaCampo, the top of the next subtotal: Bandas::LinhaCampo, one per level (22 below
//   the caption, 18 more per subtotal);
// - ColunaCampo, the left of the subtotal captions: computed per level as 22 + 10 x level (px).
struct TBanda {
    TBanda(TTipoBanda T = TTipoBanda::Nenhuma) : Tipo(T) {}
    TTipoBanda Tipo = TTipoBanda::Nenhuma;
    double Altura = 0;  // mm; a band of height 0 without items is not printed
    QColor Cor;         // background; invalid: none
    bool Visivel = true;
    TMoldura Moldura;   // rules over the band's whole width
    std::vector<TItemBanda> Itens;
    TAntesImprimir AntesImprimir;

    bool Vazia() const { return !Visivel || (Altura <= 0 && Itens.empty()); }
    TItemBanda &Adicione(TItemBanda Item)
    {
        Itens.push_back(std::move(Item));
        return Itens.back();
    }
};

// One break level: the rows whose key is the same form a group.
struct TNivelQuebra {
    std::vector<int> Campos;  // the key: the texts of these fields
    TBanda Cabecalho{TTipoBanda::CabecalhoGrupo};
    TBanda Rodape{TTipoBanda::RodapeGrupo};
};

struct TLayoutRelatorio {
    QString Titulo;
    QSizeF Papel{210, 297};  // mm, portrait
    bool Paisagem = false;
    double MargemEsquerda = 10, MargemTopo = 10, MargemDireita = 10, MargemBase = 10;

    TBanda CabecalhoPagina{TTipoBanda::CabecalhoPagina};
    TBanda BandaTitulo{TTipoBanda::Titulo};  // first page only
    TBanda CabecalhoColunas{TTipoBanda::CabecalhoColunas};  // every page
    std::vector<TNivelQuebra> Niveis;   // outermost first
    TBanda Detalhe{TTipoBanda::Detalhe};
    TBanda Sumario{TTipoBanda::Sumario};
    TBanda RodapePagina{TTipoBanda::RodapePagina};  // at the bottom of every page

    // After a group header prints: its level, the key text and the page it went to.
    std::function<void(int Nivel, const QString &Chave, int Pagina)> AoImprimirGrupo;

    // Page columns: the column header, the groups, the detail and the summary flow down
    // one column and then the next, EspacoColunas mm apart; the page header, the title
    // and the page footer take the whole width.
    int Colunas = 1;
    double EspacoColunas = 0;

    QSizeF TamanhoPagina() const { return Paisagem ? Papel.transposed() : Papel; }
    double LarguraUtil() const { return TamanhoPagina().width() - MargemEsquerda - MargemDireita; }
    // The columns that fit (none narrower than 10 mm), at least one.
    int ColunasEfetivas() const;
    double LarguraColuna() const;
    // The left edge of page column Coluna (from 0), in mm from the page's left edge.
    double EsquerdaColuna(int Coluna) const;
};

// Lays the bands out over every row of Linhas into complete pages. Never throws for bad
// content: a band taller than a page is cut, an item wider than the page is narrowed, and
// each of these leaves a line in Avisos of the document.
TDocumentoRelatorio MonteRelatorio(const TLayoutRelatorio &Layout, const ombrix::dataset::Rows &Linhas);

// Text measures in millimetres, as the renderer draws the text.
double LarguraTextoMm(const TFonteRelatorio &Fonte, const QString &Texto);
double AlturaLinhaMm(const TFonteRelatorio &Fonte);
// Height of Texto wrapped inside Largura mm.
double AlturaTextoMm(const TFonteRelatorio &Fonte, const QString &Texto, double Largura);

// The report's pixels (1/96 inch) in millimetres.
inline double PxMm(double Px) { return Px * 25.4 / 96.0; }

} // namespace ombrix::relatorio
