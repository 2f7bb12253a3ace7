/*
 * Turns a laid-out report document, a list of pages of positioned primitives, into files: PDF
 * through QPdfWriter, RTF as paragraphs with tab stops, a spreadsheet whose cells come from text
 * boxes, HTML with absolutely placed boxes, BMP, JPEG and GIF images of the rendered pages, and
 * EMF or WMF metafiles built record by record. GraveDocumento picks the writer from the engine;
 * for the engines that hold one page per file it names each file with ArquivoPagina. Every write
 * goes through one TArquivosDestino, whose Falha and Conclua carry the error and whose Arquivos
 * list the files written. The two metafile classes collect records in a body and build their
 * header last in bytes(), which must therefore be the final call.
 */
#include "output/qvudocumento.h"

#include "output/qvubytes.h"
#include "output/qvuformatosexportacao.h"
#include "output/qvugravacao.h"
#include "output/qvuplanilhaxls.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QPainter>
#include <QFileDevice>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <gif_lib.h>

namespace ombrix::relatorio {

namespace {

// ---- images --------------------------------------------------------------------------

int escreveGif(GifFileType *gif, const GifByteType *dados, int n)
{
    // UserData is the QByteArray that bytesGif passed to EGifOpen; each block giflib emits is
    // appended to it, and returning n tells giflib that every byte was taken.
    auto *saida = static_cast<QByteArray *>(gif->UserData);
    saida->append(reinterpret_cast<const char *>(dados), n);
    return n;
}

// Qt reads GIF but writes none: the page, reduced to 256 colours, goes through giflib.
bool bytesGif(const QImage &Pagina, QByteArray &Saida, QString &Erro)
{
    // The indexed conversion may give a colour table of fewer than 256 entries.
    const QImage img = Pagina.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AutoColor);
    QVector<QRgb> tabela = img.colorTable();
    // The table is padded to 256 entries with white because the loop below reads all 256 entries
    // into the GIF colour map; without the padding a short table would be read past its end.
    tabela.resize(256, qRgb(255, 255, 255));
    int erro = 0;
    // &Saida becomes gif->UserData, so escreveGif appends straight into the caller's buffer.
    GifFileType *gif = EGifOpen(&Saida, escreveGif, &erro);
    if (!gif) {
        Erro = QString::fromLatin1(GifErrorString(erro));
        return false;
    }
    ColorMapObject *mapa = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        mapa->Colors[i] = GifColorType{GifByteType(qRed(tabela[i])), GifByteType(qGreen(tabela[i])),
                                       GifByteType(qBlue(tabela[i]))};
    // The screen uses 8 bits of colour, background index 0 and the 256-entry global map; one image
    // covers the whole screen, is not interlaced and has no local map.
    bool ok = EGifPutScreenDesc(gif, img.width(), img.height(), 8, 0, mapa) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, img.width(), img.height(), false, nullptr) == GIF_OK;
    // Each scanline of the Format_Indexed8 image is already one row of palette indices. The loop
    // stops at the first failure, and the text for that failure comes from gif->Error.
    for (int y = 0; ok && y < img.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType *>(img.constScanLine(y)), img.width()) == GIF_OK;
    if (!ok)
        Erro = QString::fromLatin1(GifErrorString(gif->Error));
    // The map is freed and the file closed on success and on failure alike, so an early error
    // leaves nothing open.
    GifFreeMapObject(mapa);
    EGifCloseFile(gif, &erro);
    return ok;
}

// The QImageWriter writes into the device that GraveDispositivo opens for aside. Quality and
// progressive scan apply only to "jpeg"; "bmp" ignores the options.
bool graveImagem(TArquivosDestino &d, const QString &aside, const QImage &img, const char *formato,
                 const TOpcoesDocumento &op)
{
    return d.GraveDispositivo(aside, [&](QIODevice &dev) {
        QImageWriter w(&dev, formato);
        if (qstrcmp(formato, "jpeg") == 0) {
            w.setQuality(op.QualidadeJpeg);
            w.setProgressiveScanWrite(op.JpegProgressivo);
        }
        if (!w.write(img)) {
            // A write the system refused (a full disk) is told with the system's reason by
            // the writer; the image writer's own text only when the file took every byte.
            if (const auto *f = qobject_cast<const QFileDevice *>(&dev); !f || f->error() == QFileDevice::NoError)
                d.Falha(w.errorString());
            return false;
        }
        return true;
    });
}

// ---- HTML ----------------------------------------------------------------------------

QString corCss(const QColor &c) { return c.name(QColor::HexRgb); }

// Two decimals and the unit, e.g. 12.5 becomes "12.50mm"; every CSS length on the page goes
// through here.
QString mm(double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); }

// One div per page, sized in mm. Each primitive becomes a child div or img whose left, top, width
// and height copy its rectangle; html() positions these children absolutely.
QString htmlPagina(const TPagina &p)
{
    QString h;
    h += QStringLiteral("<div class=\"pagina\" style=\"width:%1;height:%2\">\n")
             .arg(mm(p.Tamanho.width()), mm(p.Tamanho.height()));
    for (const TPrimitivo &t : p.Itens) {
        const QString pos = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                .arg(mm(t.Ret.x()), mm(t.Ret.y()), mm(t.Ret.width()), mm(t.Ret.height()));
        switch (t.Tipo) {
        case TTipoPrimitivo::Texto: {
            QString st = pos;
            st += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
                      .arg(t.Fonte.toHtmlEscaped(), QString::number(t.TamanhoFonte), corCss(t.CorTexto));
            if (t.Negrito)
                st += QStringLiteral("font-weight:bold;");
            if (t.Italico)
                st += QStringLiteral("font-style:italic;");
            if (t.Sublinhado)
                st += QStringLiteral("text-decoration:underline;");
            if (t.CorFundo.isValid())
                st += QStringLiteral("background:") + corCss(t.CorFundo) + u';';
            // Right alignment wins when both flags are set; left is the CSS default, so it needs
            // no rule.
            if (t.Alinhamento & Qt::AlignRight)
                st += QStringLiteral("text-align:right;");
            else if (t.Alinhamento & Qt::AlignHCenter)
                st += QStringLiteral("text-align:center;");
            // Text that is not wrapped keeps its spaces and breaks only at the <br> tags made from
            // its newlines.
            if (!t.QuebraLinha)
                st += QStringLiteral("white-space:pre;");
            const TMoldura &m = t.Moldura;
            // One border string serves all four sides, and only the sides the frame flags are
            // written.
            const QString borda = QStringLiteral("%1 solid %2;").arg(mm(m.Espessura), corCss(m.Cor));
            if (m.Esquerda)
                st += QStringLiteral("border-left:") + borda;
            if (m.Topo)
                st += QStringLiteral("border-top:") + borda;
            if (m.Direita)
                st += QStringLiteral("border-right:") + borda;
            if (m.Base)
                st += QStringLiteral("border-bottom:") + borda;
            // The text is escaped first, so that the <br> tags added next are not escaped
            // themselves.
            QString texto = t.Texto.toHtmlEscaped();
            texto.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            h += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(st, texto);
            break;
        }
        case TTipoPrimitivo::Linha: {
            // A line is drawn as the diagonal of its box; report lines are horizontal or
            // vertical, which a bordered box of no height or width shows.
            const QRectF r = t.Ret.normalized();
            // A box wider than it is tall gets a top border, any other box a left border; e.g.
            // 50×0 mm draws a horizontal rule and 0×30 mm a vertical one.
            const QString borda = QStringLiteral("%1 solid %2").arg(mm(t.EspessuraLinha), corCss(t.CorLinha));
            h += QStringLiteral("<div style=\"left:%1;top:%2;width:%3;height:%4;%5\"></div>\n")
                     .arg(mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height()),
                          r.height() < r.width() ? QStringLiteral("border-top:") + borda
                                                 : QStringLiteral("border-left:") + borda);
            break;
        }
        case TTipoPrimitivo::Retangulo:
            // A rectangle has a border on all four sides, and a background only when CorFundo is
            // valid.
            h += QStringLiteral("<div style=\"%1border:%2 solid %3;%4\"></div>\n")
                     .arg(pos, mm(t.EspessuraLinha), corCss(t.CorLinha),
                          t.CorFundo.isValid() ? QStringLiteral("background:") + corCss(t.CorFundo) : QString());
            break;
        case TTipoPrimitivo::Imagem: {
            if (t.Imagem.isNull())
                break;
            // The image is embedded as a base64 PNG data URI, so the HTML file needs no image
            // files beside it.
            QByteArray png;
            QBuffer b(&png);
            b.open(QIODevice::WriteOnly);
            t.Imagem.save(&b, "PNG");
            h += QStringLiteral("<img style=\"%1object-fit:contain;object-position:left top\" src=\"data:image/png;base64,%2\">\n")
                     .arg(pos, QString::fromLatin1(png.toBase64()));
            break;
        }
        }
    }
    h += QStringLiteral("</div>\n");
    return h;
}

// The stylesheet places every child of .pagina absolutely. box-sizing:border-box keeps the borders
// inside each item's box, and overflow:hidden clips text to its box as the page does. The pages
// are centred with 8 mm between them.
QByteArray html(const QString &titulo, const std::vector<const TPagina *> &paginas)
{
    QString h = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
                titulo.toHtmlEscaped() +
                QStringLiteral("</title>\n<style>\n.pagina{position:relative;overflow:hidden;background:#fff;"
                               "margin:0 auto 8mm auto;box-shadow:0 0 2mm #999}\n"
                               ".pagina>div,.pagina>img{position:absolute;box-sizing:border-box;overflow:hidden}\n"
                               "body{background:#ddd;margin:8mm 0}\n</style>\n</head>\n<body>\n");
    for (const TPagina *p : paginas)
        h += htmlPagina(*p);
    h += QStringLiteral("</body>\n</html>\n");
    // The text is encoded as UTF-8, as the meta charset declares.
    return h.toUtf8();
}

// ---- RTF -----------------------------------------------------------------------------

int twips(double milimetros) { return int(std::lround(milimetros * 1440.0 / 25.4)); }

// Text in RTF: control characters escaped, cp1252 characters as \'hh, the others as \uN.
QString textoRtf(const QString &s)
{
    QString r;
    for (QChar c : s) {
        const ushort u = c.unicode();
        // Backslash and braces are RTF syntax, so each of them gets a backslash in front.
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            r += QLatin1Char('\\');
            r += c;
        } else if (c == QLatin1Char('\n')) {
            // A newline becomes a line break inside the same paragraph.
            r += QStringLiteral("\\line ");
        } else if (u < 0x80) {
            // Other control characters below 0x20 are dropped.
            if (u >= 0x20)
                r += c;
        } else {
            // A new stateless encoder is made for each character, so one unmappable character
            // leaves no error state for the next.
            QStringEncoder enc("windows-1252", QStringConverter::Flag::Stateless);
            const QByteArray b = enc.encode(QString(c));
            if (!enc.hasError() && b.size() == 1 && b.at(0) != '?')
                r += QStringLiteral("\\'%1").arg(quint8(b.at(0)), 2, 16, QLatin1Char('0'));
            else
                r += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
    return r;
}

// The pages flow as paragraphs, one per line of text: each text of a line sits at a tab
// stop of its paragraph (left, right or centred as it is aligned), the space before a
// paragraph keeps the line's height on the page, and "\page" ends each page. Word
// processors keep such pages as they are; frames positioned on the page are kept only for
// images.
QByteArray rtf(const TDocumentoRelatorio &doc)
{
    // The font and colour tables fill up while the body is styled, and the header that lists them
    // is assembled only after the body.
    QStringList fontes;
    QList<QRgb> cores;
    auto fonte = [&](const QString &f) {
        qsizetype i = fontes.indexOf(f);
        if (i < 0) {
            fontes << f;
            i = fontes.size() - 1;
        }
        return int(i);
    };
    // The returned index is one higher than the list position because the colour table written
    // below starts with an empty entry before the first colour.
    auto cor = [&](const QColor &c) {
        // Alpha is masked off, so colours that differ only in transparency share one entry.
        const QRgb v = c.rgb() & 0xFFFFFF;
        qsizetype i = cores.indexOf(v);
        if (i < 0) {
            cores << v;
            i = cores.size() - 1;
        }
        return int(i) + 1;
    };
    // \fs counts half-points, e.g. 9 pt gives \fs18. The background uses \chcbpat with a colour
    // index; the trailing space ends the last control word before the text.
    auto estilo = [&](const TPrimitivo &t) {
        return QStringLiteral("\\f%1\\fs%2\\cf%3%4%5%6%7 ")
            .arg(fonte(t.Fonte))
            .arg(int(std::lround(t.TamanhoFonte * 2)))
            .arg(cor(t.CorTexto))
            .arg(t.Negrito ? QStringLiteral("\\b") : QString())
            .arg(t.Italico ? QStringLiteral("\\i") : QString())
            .arg(t.Sublinhado ? QStringLiteral("\\ul") : QString())
            .arg(t.CorFundo.isValid() ? QStringLiteral("\\chcbpat%1").arg(cor(t.CorFundo)) : QString());
    };
    // A line's height: its tallest text line (points to millimetres, with leading).
    auto alturaLinha = [](const TPrimitivo &t) { return std::max(1.0, t.TamanhoFonte * 25.4 / 72.0 * 1.2); };
    QString corpo;
    for (size_t n = 0; n < doc.Paginas.size(); ++n) {
        const TPagina &p = doc.Paginas[n];
        const double largura = p.Tamanho.width();
        // Texts of several lines become one text per line, a line height apart.
        std::vector<TPrimitivo> textos;
        for (const TPrimitivo &t : p.Itens) {
            if (t.Tipo != TTipoPrimitivo::Texto || t.Texto.trimmed().isEmpty())
                continue;
            if (t.QuebraLinha) {
                textos.push_back(t);
                continue;
            }
            const QStringList linhas = t.Texto.split(QLatin1Char('\n'));
            const double h = linhas.size() > 1 ? t.Ret.height() / linhas.size() : t.Ret.height();
            for (qsizetype i = 0; i < linhas.size(); ++i) {
                TPrimitivo u = t;
                u.Texto = linhas.at(i);
                u.Ret = QRectF(t.Ret.x(), t.Ret.y() + h * i, t.Ret.width(), h);
                if (!u.Texto.trimmed().isEmpty())
                    textos.push_back(u);
            }
        }
        // Sorted by top with 0.01 mm of slack; the sort is stable, so texts with nearly equal tops
        // keep their order from the page.
        std::stable_sort(textos.begin(), textos.end(), [](const TPrimitivo &a, const TPrimitivo &b) {
            return a.Ret.top() < b.Ret.top() - 0.01;
        });
        // \page goes before every page but the first, so the document does not end on an empty
        // page.
        if (n > 0)
            corpo += QStringLiteral("\\page\n");
        // Images keep their place as frames on the page.
        for (const TPrimitivo &t : p.Itens) {
            if (t.Tipo != TTipoPrimitivo::Imagem || t.Imagem.isNull())
                continue;
            QByteArray png;
            QBuffer b(&png);
            b.open(QIODevice::WriteOnly);
            t.Imagem.save(&b, "PNG");
            // \pvpg and \phpg measure the frame from the page edges. posx, posy and the goal sizes
            // are in twips; picw and pich give the picture's own pixel size.
            corpo += QStringLiteral("{\\pard\\pvpg\\phpg\\posx%1\\posy%2\\absw%3{\\pict\\pngblip\\picw%4\\pich%5"
                                    "\\picwgoal%6\\pichgoal%7\n")
                         .arg(twips(t.Ret.x()))
                         .arg(twips(t.Ret.y()))
                         .arg(std::max(1, twips(t.Ret.width())))
                         .arg(t.Imagem.width())
                         .arg(t.Imagem.height())
                         .arg(std::max(1, twips(t.Ret.width())))
                         .arg(std::max(1, twips(t.Ret.height())));
            const QByteArray hex = png.toHex();
            // The PNG bytes go out as hex in lines of 128 characters.
            for (qsizetype i = 0; i < hex.size(); i += 128)
                corpo += QString::fromLatin1(hex.mid(i, 128)) + u'\n';
            corpo += QStringLiteral("}\\par}\n");
        }
        // y is the bottom of what the flow has emitted so far; the space before the next paragraph
        // is its top minus y, which reproduces the gap on the page.
        double y = 0;  // where the text flow stands on the page, mm
        size_t i = 0;
        while (i < textos.size()) {
            // The texts whose tops lie within a third of the first one's height share its line.
            const double topo = textos[i].Ret.top();
            // Example: a first text 4.5 mm tall at top 20 gives a tolerance of 1.5, so texts with
            // tops below 21.5 join its line; the tolerance is never less than 0.5 mm.
            const double tolerancia = std::max(0.5, textos[i].Ret.height() / 3);
            size_t fim = i;
            while (fim < textos.size() && textos[fim].Ret.top() < topo + tolerancia)
                ++fim;
            std::vector<const TPrimitivo *> linha;
            std::vector<const TPrimitivo *> memos;
            double altura = 0;
            for (size_t k = i; k < fim; ++k) {
                (textos[k].QuebraLinha ? memos : linha).push_back(&textos[k]);
                // The line is as tall as its tallest member, counting for each member both its box
                // height (one text line for a memo) and its font's line height.
                altura = std::max(altura, std::max(textos[k].QuebraLinha ? alturaLinha(textos[k]) : textos[k].Ret.height(),
                                                   alturaLinha(textos[k])));
            }
            // A line that starts above y (overlap) gets no space before it, since a negative space
            // is clamped to 0.
            const double antes = std::max(0.0, topo - y);
            QString tabs, texto;
            if (!linha.empty()) {
                // A tab stop per text: left at its left edge, right at its right edge,
                // centred at its centre; in the order of the stops.
                struct Parada {
                    double x;
                    QString tipo;
                    const TPrimitivo *t;
                };
                std::vector<Parada> paradas;
                for (const TPrimitivo *t : linha) {
                    if (t->Alinhamento & Qt::AlignRight)
                        paradas.push_back({std::min(t->Ret.right(), largura), QStringLiteral("\\tqr"), t});
                    else if (t->Alinhamento & Qt::AlignHCenter)
                        paradas.push_back({t->Ret.center().x(), QStringLiteral("\\tqc"), t});
                    else
                        paradas.push_back({std::max(0.0, t->Ret.left()), QString(), t});
                }
                std::stable_sort(paradas.begin(), paradas.end(), [](const Parada &a, const Parada &b) { return a.x < b.x; });
                int anterior = 0;
                for (const Parada &pa : paradas) {
                    // Each stop lies at least one twip past the previous one, so texts with the
                    // same x still get distinct stops in order; e.g. two texts at 20 mm give 1134
                    // and 1135.
                    const int tw = std::max(anterior + 1, twips(pa.x));
                    tabs += pa.tipo + QStringLiteral("\\tx%1").arg(tw);
                    anterior = tw;
                    // The stops and the texts come from the same sorted list, so each \tab lands
                    // on the stop made for its own text. The group keeps each text's style from
                    // reaching the next one.
                    texto += QStringLiteral("\\tab{") + estilo(*pa.t) + textoRtf(pa.t->Texto) + u'}';
                }
                // \sb is the space before in twips. \sl with a negative value and \slmult0 makes
                // the line height exactly altura, so the next paragraph starts where the page puts
                // it.
                corpo += QStringLiteral("{\\pard\\plain\\sb%1\\sa0\\sl-%2\\slmult0%3 ")
                             .arg(twips(antes))
                             .arg(std::max(1, twips(altura)))
                             .arg(tabs);
                corpo += texto + QStringLiteral("\\par}\n");
                // The flow moves to the bottom of this line, and the memos of the same band
                // measure their gap from there.
                y = topo + altura;
            }
            // Word-wrapped texts: a paragraph of their own between their edges.
            for (const TPrimitivo *m : memos) {
                // A memo is a paragraph of its own, with left and right indents taken from its box
                // edges, so that it wraps inside the same width as on the page.
                const double antesMemo = std::max(0.0, m->Ret.top() - y);
                corpo += QStringLiteral("{\\pard\\plain\\sb%1\\sa0\\li%2\\ri%3%4")
                             .arg(twips(antesMemo))
                             .arg(twips(std::max(0.0, m->Ret.left())))
                             .arg(twips(std::max(0.0, largura - m->Ret.right())))
                             .arg(m->Alinhamento & Qt::AlignRight      ? QStringLiteral("\\qr ")
                                  : m->Alinhamento & Qt::AlignHCenter ? QStringLiteral("\\qc ")
                                                                      : QStringLiteral("\\ql "));
                corpo += u'{' + estilo(*m) + textoRtf(m->Texto) + QStringLiteral("}\\par}\n");
                // y never moves back up, even when a memo ends above the line printed before it.
                y = std::max(y, m->Ret.top() + std::max(m->Ret.height(), alturaLinha(*m)));
            }
            i = fim;
        }
    }
    // The header comes last in assembly because the font and colour tables are complete only once
    // the body exists. \ansicpg1252 matches the \'hh escapes of textoRtf.
    QString r = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl");
    for (int i = 0; i < fontes.size(); ++i)
        r += QStringLiteral("{\\f%1\\fswiss\\fcharset0 %2;}").arg(i).arg(textoRtf(fontes.at(i)));
    r += QStringLiteral("}\n{\\colortbl;");
    for (QRgb c : cores)
        r += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
    r += QStringLiteral("}\n");
    if (!doc.Titulo.isEmpty())
        r += QStringLiteral("{\\info{\\title ") + textoRtf(doc.Titulo) + QStringLiteral("}}\n");
    // The paper size comes from the first page, or from the document's paper when there are no
    // pages. Margins are zero because every position is measured from the page edge.
    const QSizeF papel = doc.Paginas.empty() ? doc.TamanhoPapel : doc.Paginas.front().Tamanho;
    r += QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0%3\n")
             .arg(twips(papel.width()))
             .arg(twips(papel.height()))
             .arg(papel.width() > papel.height() ? QStringLiteral("\\landscape") : QString());
    r += corpo + QStringLiteral("}\n");
    return r.toLatin1();  // every character above 127 is escaped
}

// ---- spreadsheet -----------------------------------------------------------------------

// A report text as a number when it reads as one ("1.234,50", "-12", "3,5"): the cell
// then sums in the spreadsheet; other texts stay texts.
QVariant valorCelula(const QString &texto)
{
    // An optional minus, then digits grouped in threes by dots or plain digits, then an optional
    // decimal comma. "1.234,50" and "3,5" match; "1234.5" does not and stays text.
    static const QRegularExpression numero(QStringLiteral("^-?(\\d{1,3}(\\.\\d{3})+|\\d+)(,\\d+)?$"));
    const QString t = texto.trimmed();
    if (numero.match(t).hasMatch()) {
        QString n = t;
        // Dots are dropped and the comma becomes a point, e.g. "1.234,50" becomes "1234.50" and
        // then the number 1234.5.
        n.remove(QLatin1Char('.'));
        n.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = n.toDouble(&ok);
        // up to 15 digits a double holds the number exactly
        const auto digitos = std::count_if(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
        // Texts with a leading zero, such as the code "0123", stay text so the zero is not lost;
        // "0" alone and "0,5" still become numbers.
        if (ok && digitos <= 15 && !(t.size() > 1 && t.startsWith(QLatin1Char('0')) && !t.startsWith(QStringLiteral("0,"))))
            return v;
    }
    // A text that stays text is returned untrimmed, just as it was printed.
    return texto;
}

std::vector<ombrix::planilha::TPlanilhaXls> planilhaRelatorio(const TDocumentoRelatorio &doc)
{
    // Text boxes become cells: their left edges, gathered over every page and joined when
    // closer than 2 mm, are the columns; on each page, tops closer than 1.5 mm make one
    // row. Pages follow each other down the sheet.
    std::vector<double> esquerdas;
    // Only non-empty texts count, both for the columns and for the cells.
    for (const TPagina &p : doc.Paginas)
        for (const TPrimitivo &t : p.Itens)
            if (t.Tipo == TTipoPrimitivo::Texto && !t.Texto.isEmpty())
                esquerdas.push_back(t.Ret.x());
    std::sort(esquerdas.begin(), esquerdas.end());
    std::vector<double> colunas;
    // The edges are sorted, and a new column starts when an edge lies more than 2 mm past the
    // start of the last column; e.g. edges 10, 11.5 and 13 give columns at 10 and 13.
    for (double x : esquerdas)
        if (colunas.empty() || x - colunas.back() > 2.0)
            colunas.push_back(x);
    // upper_bound finds the first column starting beyond x + 2; the one before it is the cell's
    // column. E.g. with columns {10, 13}, x = 10 gives 0 and x = 13 gives 1. The result is never
    // below 0.
    auto coluna = [&](double x) {
        auto it = std::upper_bound(colunas.begin(), colunas.end(), x + 2.0);
        return std::max(0, int(it - colunas.begin()) - 1);
    };
    ombrix::planilha::TPlanilhaXls folha;
    int base = 0;
    for (const TPagina &p : doc.Paginas) {
        std::vector<const TPrimitivo *> textos;
        for (const TPrimitivo &t : p.Itens)
            if (t.Tipo == TTipoPrimitivo::Texto && !t.Texto.isEmpty())
                textos.push_back(&t);
        std::stable_sort(textos.begin(), textos.end(),
                         [](const TPrimitivo *a, const TPrimitivo *b) { return a->Ret.y() < b->Ret.y(); });
        // linha starts one row above base, so the first text of the page moves it onto base.
        int linha = base - 1;
        double topo = -1e9;
        for (const TPrimitivo *t : textos) {
            // A new row starts when a top lies more than 1.5 mm below the first top of the current
            // row, not the last one seen.
            if (t->Ret.y() - topo > 1.5) {
                ++linha;
                topo = t->Ret.y();
            }
            ombrix::planilha::TCelulaXls c;
            c.Linha = linha;
            c.Coluna = coluna(t->Ret.x());
            c.Valor = valorCelula(t->Texto);
            c.Negrito = t->Negrito;
            c.CorFundo = t->CorFundo;
            folha.Celulas.push_back(c);
        }
        // The next page starts on the row after this one. A page without texts leaves base where
        // it was.
        base = linha + 1;
    }
    for (size_t i = 0; i < colunas.size(); ++i) {
        // Each width is half of the mm gap to the next column, at least 4; the last column is
        // taken as 30 mm wide. E.g. columns at 10 and 40 give a width of 15.
        const double proxima = i + 1 < colunas.size() ? colunas[i + 1] : colunas[i] + 30;
        folha.LargurasColunas.push_back(std::max(4.0, (proxima - colunas[i]) / 2.0));
    }
    // The whole document goes into one sheet.
    return {folha};
}

// ---- metafiles -----------------------------------------------------------------------
// Both metafiles are drawn in units of 0.1 mm from the page's top-left corner.

int dmm(double milimetros) { return int(std::lround(milimetros * 10)); }

// Red in the low byte, then green, then blue; alpha is dropped. Both metafile writers use this
// order.
quint32 colorref(const QColor &c) { return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16; }

using Le = TBytesLE;

// A device-independent bitmap of an image: 24 bits, bottom-up.
QByteArray dib(const QImage &imagem, int *largura, int *altura)
{
    // The image is converted to RGB888 first, so every input format reaches the loop below as 3
    // bytes per pixel.
    const QImage img = imagem.convertToFormat(QImage::Format_RGB888);
    *largura = img.width();
    *altura = img.height();
    // Rows are padded to a multiple of 4 bytes, e.g. width 5 gives 15 bytes and a row of 16.
    const int linha = (img.width() * 3 + 3) & ~3;
    Le h;
    // A 40-byte info header follows: width, a positive height (the rows are stored bottom-up), one
    // plane, 24 bits, then the image size; the remaining fields are zero.
    h.u32(40);
    h.i32(img.width());
    h.i32(img.height());
    h.u16(1);
    h.u16(24);
    h.u32(0);
    h.u32(quint32(linha * img.height()));
    h.u32(0);
    h.u32(0);
    h.u32(0);
    h.u32(0);
    QByteArray bits(linha * img.height(), '\0');
    for (int y = 0; y < img.height(); ++y) {
        const uchar *s = img.constScanLine(y);
        // Source row y is written at row height − 1 − y, so the bitmap is stored bottom-up.
        char *d = bits.data() + (img.height() - 1 - y) * linha;
        for (int x = 0; x < img.width(); ++x) {
            // Red and blue trade places: RGB888 stores R, G, B, and the bitmap stores them as B,
            // G, R.
            d[3 * x] = char(s[3 * x + 2]);
            d[3 * x + 1] = char(s[3 * x + 1]);
            d[3 * x + 2] = char(s[3 * x]);
        }
    }
    // Only the info header and the bits are returned, with no file header, since the metafile
    // records embed exactly these two parts.
    return h.b + bits;
}

// The frame of a text box as lines, for a metafile writer.
template <class Meta> void desenheMoldura(Meta &m, const TPrimitivo &t)
{
    const TMoldura &mo = t.Moldura;
    const QRectF r = t.Ret;
    if (mo.Topo)
        m.linha(r.topLeft(), r.topRight(), mo.Cor, mo.Espessura);
    if (mo.Base)
        m.linha(r.bottomLeft(), r.bottomRight(), mo.Cor, mo.Espessura);
    if (mo.Esquerda)
        m.linha(r.topLeft(), r.bottomLeft(), mo.Cor, mo.Espessura);
    if (mo.Direita)
        m.linha(r.topRight(), r.bottomRight(), mo.Cor, mo.Espessura);
}

int alturaFonte(const TPrimitivo &t) { return std::max(1, dmm(t.TamanhoFonte * 25.4 / 72.0)); }

// The reference point and alignment flags of a text box (top of the text line).
void ancoraTexto(const TPrimitivo &t, int *x, int *y, quint16 *alinhamento)
{
    const int h = alturaFonte(t);
    *y = dmm(t.Ret.y()) + std::max(0, (dmm(t.Ret.height()) - h) / 2);
    if (t.Alinhamento & Qt::AlignTop)
        *y = dmm(t.Ret.y());
    // The x anchor follows the horizontal alignment: the right edge, the centre or the left edge,
    // each with the matching alignment flag for the text record.
    if (t.Alinhamento & Qt::AlignRight) {
        *x = dmm(t.Ret.right());
        *alinhamento = 2;  // TA_RIGHT
    } else if (t.Alinhamento & Qt::AlignHCenter) {
        *x = dmm(t.Ret.center().x());
        *alinhamento = 6;  // TA_CENTER
    } else {
        *x = dmm(t.Ret.x());
        *alinhamento = 0;
    }
}

// The EMF records are appended to m_corpo through registro, which also counts them. Each drawing
// method creates its pen or font as object 1 and its brush as object 2, selects them, draws, and
// deletes them again, so the handle table never holds more than two objects; bytes() then adds the
// end record and the header.
class TEmf
{
public:
    // The page size in 0.1 mm units, at least 1 in each direction.
    explicit TEmf(const TPagina &p) : m_w(std::max(1, dmm(p.Tamanho.width()))), m_h(std::max(1, dmm(p.Tamanho.height())))
    {
        Le r;
        r.i32(1);  // MM_TEXT: one unit per device pixel, and a pixel is 0.1 mm
        registro(17, r.b);
        r.b.clear();
        r.u32(1);  // TRANSPARENT
        registro(18, r.b);
    }
    void texto(const TPrimitivo &t)
    {
        // A background is a filled rectangle drawn with a null pen, since its thickness of 0 makes
        // caneta choose the null style.
        if (t.CorFundo.isValid())
            retangulo(t.Ret, t.CorFundo, t.CorFundo, 0);
        if (!t.Texto.isEmpty()) {
            Le f;  // EMR_EXTCREATEFONTINDIRECTW with a LOGFONTW
            f.u32(1);
            // A negative height asks for the character height rather than the cell height. 700 and
            // 400 are the bold and normal weights.
            f.i32(-alturaFonte(t));
            f.i32(0);
            f.i32(0);
            f.i32(0);
            f.i32(t.Negrito ? 700 : 400);
            f.u8(t.Italico);
            f.u8(t.Sublinhado);
            f.u8(0);
            f.u8(1);  // DEFAULT_CHARSET
            f.u8(0);
            f.u8(0);
            f.u8(0);
            f.u8(0);
            for (int i = 0; i < 32; ++i)
                f.u16(i < t.Fonte.size() && i < 31 ? t.Fonte.at(i).unicode() : 0);
            registro(82, f.b);
            // The font takes object 1, the slot pens also use; exclui(1) deletes it before the
            // frame is drawn.
            seleciona(1);
            Le c;
            c.u32(colorref(t.CorTexto));
            registro(24, c.b);
            int x, y;
            quint16 alin;
            ancoraTexto(t, &x, &y, &alin);
            Le a;
            a.u32(alin);
            registro(22, a.b);
            // One text record draws one line, so newlines become spaces.
            const QString s = QString(t.Texto).replace(QLatin1Char('\n'), QLatin1Char(' '));
            Le e;  // EMR_EXTTEXTOUTW
            // The bounds rectangle and, further down, the clipping rectangle are both the box, so
            // the text is clipped to its box.
            e.i32(dmm(t.Ret.left()));
            e.i32(dmm(t.Ret.top()));
            e.i32(dmm(t.Ret.right()));
            e.i32(dmm(t.Ret.bottom()));
            e.u32(1);  // GM_COMPATIBLE
            e.u32(0);
            e.u32(0);
            // EMRTEXT
            e.i32(x);
            e.i32(y);
            e.u32(quint32(s.size()));
            const quint32 offTexto = 8 + 28 + 40;  // record header, fields above, EMRTEXT
            e.u32(offTexto);
            e.u32(4);  // ETO_CLIPPED
            e.i32(dmm(t.Ret.left()));
            e.i32(dmm(t.Ret.top()));
            e.i32(dmm(t.Ret.right()));
            e.i32(dmm(t.Ret.bottom()));
            e.u32(0);  // no spacing array
            for (QChar ch : s)
                e.u16(ch.unicode());
            // The record is padded to a multiple of 4 bytes.
            while (e.b.size() % 4)
                e.u8(0);
            registro(84, e.b);
            exclui(1);
        }
        // The frame is drawn after the text, so its lines lie on top of it.
        desenheMoldura(*this, t);
    }
    void caneta(int indice, const QColor &cor, double espessura, bool nula)
    {
        Le p;
        p.u32(quint32(indice));
        p.u32(nula ? 5 : 0);  // PS_NULL / PS_SOLID
        // The pen width is in 0.1 mm units, the same scale as the coordinates.
        p.i32(dmm(espessura));
        p.i32(0);
        p.u32(colorref(cor));
        registro(38, p.b);
    }
    void linha(QPointF a, QPointF b, const QColor &cor, double espessura)
    {
        // Each line creates its own pen, so its colour and thickness apply to that line only.
        caneta(1, cor, espessura, false);
        seleciona(1);
        Le m;
        m.i32(dmm(a.x()));
        m.i32(dmm(a.y()));
        registro(27, m.b);
        Le l;
        l.i32(dmm(b.x()));
        l.i32(dmm(b.y()));
        registro(54, l.b);
        exclui(1);
    }
    void retangulo(const QRectF &r, const QColor &linha, const QColor &fundo, double espessura)
    {
        // With a thickness of 0 or less the pen is null, so only the fill is drawn; an invalid
        // fill colour gives a null brush, so only the outline is drawn.
        caneta(1, linha, espessura, espessura <= 0);
        seleciona(1);
        Le b;
        b.u32(2);
        b.u32(fundo.isValid() ? 0 : 1);  // BS_SOLID / BS_NULL
        b.u32(colorref(fundo));
        b.u32(0);
        registro(39, b.b);
        seleciona(2);
        Le q;
        q.i32(dmm(r.left()));
        q.i32(dmm(r.top()));
        q.i32(dmm(r.right()));
        q.i32(dmm(r.bottom()));
        registro(43, q.b);
        exclui(1);
        exclui(2);
    }
    void imagem(const TPrimitivo &t)
    {
        int w, h;
        const QByteArray bmi = dib(t.Imagem, &w, &h);
        // The picture keeps its aspect ratio and is anchored at the top-left of its box; e.g. a
        // 200×100 px image in a 40×40 mm box is drawn 40×20 mm.
        const QSizeF s = QSizeF(t.Imagem.size()).scaled(t.Ret.size(), Qt::KeepAspectRatio);
        Le e;  // EMR_STRETCHDIBITS
        e.i32(dmm(t.Ret.left()));
        e.i32(dmm(t.Ret.top()));
        e.i32(dmm(t.Ret.left() + s.width()));
        e.i32(dmm(t.Ret.top() + s.height()));
        e.i32(dmm(t.Ret.left()));
        e.i32(dmm(t.Ret.top()));
        e.i32(0);
        e.i32(0);
        e.i32(w);
        e.i32(h);
        // The bitmap info comes right after the 8-byte record header and the 72 fixed bytes; the
        // bits follow its 40-byte info header.
        const quint32 off = 8 + 72;
        e.u32(off);
        e.u32(40);
        e.u32(off + 40);
        e.u32(quint32(bmi.size() - 40));
        e.u32(0);           // DIB_RGB_COLORS
        e.u32(0x00CC0020);  // SRCCOPY
        e.i32(std::max(1, dmm(s.width())));
        e.i32(std::max(1, dmm(s.height())));
        e.b += bmi;
        while (e.b.size() % 4)
            e.u8(0);
        registro(81, e.b);
    }
    // The end record is added first, so the header's size and record count include it.
    QByteArray bytes()
    {
        Le eof;
        eof.u32(0);
        eof.u32(0);
        eof.u32(20);
        registro(14, eof.b);
        const QString descricao = QStringLiteral("Ombrix BI");
        Le h;  // EMR_HEADER
        h.i32(0);
        h.i32(0);
        h.i32(m_w - 1);
        h.i32(m_h - 1);
        h.i32(0);
        h.i32(0);
        // The frame is given in 0.01 mm, ten times the 0.1 mm units.
        h.i32(m_w * 10);
        h.i32(m_h * 10);
        h.u32(0x464D4520);
        h.u32(0x10000);
        // The header record is 8 + 80 fixed bytes plus 12 more bytes, then the description in
        // UTF-16 with its terminator, padded to 4 bytes; the total file size adds the body.
        const quint32 tamCab = 8 + 80 + 12 + quint32(((descricao.size() + 1) * 2 + 3) & ~3);
        h.u32(tamCab + quint32(m_corpo.size()));
        // The +1 counts the header record, which registro did not count.
        h.u32(quint32(m_registros + 1));
        h.u16(3);  // handles: the table's slot 0 and two objects
        h.u16(0);
        h.u32(quint32(descricao.size() + 1));
        h.u32(8 + 88);
        h.u32(0);
        // The reference device is the page size in 0.1 mm units, and the same size divided by 10
        // in millimetres, so one device unit is 0.1 mm.
        h.i32(m_w);
        h.i32(m_h);
        h.i32(m_w / 10);
        h.i32(m_h / 10);
        h.u32(0);
        h.u32(0);
        h.u32(0);
        for (QChar c : descricao)
            h.u16(c.unicode());
        h.u16(0);
        while (h.b.size() % 4)
            h.u8(0);
        // The header gets its own record header, type 1 with its size, because it is built outside
        // registro.
        Le r;
        r.u32(1);
        r.u32(quint32(8 + h.b.size()));
        return r.b + h.b + m_corpo;
    }

private:
    // The size field counts the 8-byte record header plus the data; every record passes through
    // here, so m_registros matches the records in m_corpo.
    void registro(quint32 tipo, const QByteArray &dados)
    {
        Le r;
        r.u32(tipo);
        r.u32(quint32(8 + dados.size()));
        m_corpo += r.b;
        m_corpo += dados;
        ++m_registros;
    }
    void seleciona(quint32 i)
    {
        Le s;
        s.u32(i);
        registro(37, s.b);
    }
    void exclui(quint32 i)
    {
        // Select stock objects first so that the object is not deleted while selected.
        Le s;
        s.u32(i == 1 ? 0x80000007 : 0x80000005);  // BLACK_PEN / NULL_BRUSH
        registro(37, s.b);
        Le d;
        d.u32(i);
        registro(40, d.b);
    }
    // m_w and m_h hold the page size in 0.1 mm units; m_corpo holds every record except the
    // header.
    int m_w, m_h;
    QByteArray m_corpo;
    int m_registros = 0;
};

// The WMF records count their size in 16-bit words. registro takes short parameters and
// registroBytes takes raw bytes; registroBytes also keeps the largest record size for the header.
// Each object is created, selected and deleted within one drawing call, and m_objetos records how
// many table slots were needed.
class TWmf
{
public:
    explicit TWmf(const TPagina &p) : m_w(std::max(1, dmm(p.Tamanho.width()))), m_h(std::max(1, dmm(p.Tamanho.height())))
    {
        registro(0x0103, {8});       // SETMAPMODE MM_ANISOTROPIC
        registro(0x020B, {0, 0});    // SETWINDOWORG
        // The extent is given height first, clamped to 16 bits like every WMF coordinate.
        registro(0x020C, {qint16(std::min(m_h, 32767)), qint16(std::min(m_w, 32767))});  // SETWINDOWEXT
        registro(0x0102, {1});       // SETBKMODE TRANSPARENT
    }
    void texto(const TPrimitivo &t)
    {
        if (t.CorFundo.isValid())
            retangulo(t.Ret, t.CorFundo, t.CorFundo, 0);
        if (!t.Texto.isEmpty()) {
            Le f;  // CREATEFONTINDIRECT with a LOGFONT16
            f.i16(qint16(-alturaFonte(t)));
            f.i16(0);
            f.i16(0);
            f.i16(0);
            f.i16(t.Negrito ? 700 : 400);
            f.u8(t.Italico);
            f.u8(t.Sublinhado);
            f.u8(0);
            f.u8(0);  // ANSI_CHARSET: the text is in cp1252
            f.u8(0);
            f.u8(0);
            f.u8(0);
            f.u8(0);
            // At most 31 Latin-1 bytes of the face name, a terminating zero, and one more zero
            // when needed to reach an even length, since records are counted in words.
            QByteArray nome = t.Fonte.toLatin1().left(31);
            nome.append('\0');
            if (nome.size() % 2)
                nome.append('\0');
            f.b += nome;
            registroBytes(0x02FB, f.b);
            // The font just created is used as object 0 and deleted after the text is drawn, so
            // fonts and pens reuse slot 0.
            registro(0x012D, {0});  // SELECTOBJECT
            const quint32 c = colorref(t.CorTexto);
            // The colour goes out as two 16-bit halves, the low half first.
            registro(0x0209, {qint16(c & 0xFFFF), qint16(c >> 16)});
            int x, y;
            quint16 alin;
            ancoraTexto(t, &x, &y, &alin);
            registro(0x012E, {qint16(alin)});
            QStringEncoder cp1252("windows-1252");
            // Unlike the EMF writer, the WMF text is cp1252 bytes, matching the ANSI charset
            // chosen above; newlines again become spaces.
            QByteArray s = cp1252.encode(QString(t.Texto).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            Le e;  // TEXTOUT
            // The count is the byte length before padding; the odd byte added next keeps the
            // record a whole number of words.
            e.i16(qint16(s.size()));
            if (s.size() % 2)
                s.append('\0');
            e.b += s;
            // The anchor goes out y first, then x, the order these parameters take.
            e.i16(qint16(y));
            e.i16(qint16(x));
            registroBytes(0x0521, e.b);
            registro(0x01F0, {0});  // DELETEOBJECT
            m_objetos = std::max(m_objetos, 1);
        }
        desenheMoldura(*this, t);
    }
    void caneta(const QColor &cor, double espessura, bool nula)
    {
        const quint32 c = colorref(cor);
        // The parameters are style (null or solid), width in 0.1 mm, 0, then the colour as two
        // halves.
        registro(0x02FA, {qint16(nula ? 5 : 0), qint16(dmm(espessura)), 0, qint16(c & 0xFFFF), qint16(c >> 16)});
    }
    void linha(QPointF a, QPointF b, const QColor &cor, double espessura)
    {
        caneta(cor, espessura, false);
        registro(0x012D, {0});
        // Points are given y first, then x.
        registro(0x0214, {qint16(dmm(a.y())), qint16(dmm(a.x()))});
        registro(0x0213, {qint16(dmm(b.y())), qint16(dmm(b.x()))});
        registro(0x01F0, {0});
        m_objetos = std::max(m_objetos, 1);
    }
    void retangulo(const QRectF &r, const QColor &linha, const QColor &fundo, double espessura)
    {
        caneta(linha, espessura, espessura <= 0);
        registro(0x012D, {0});
        const quint32 c = colorref(fundo);
        // The brush becomes object 1 while the pen stays object 0; both are deleted after the
        // rectangle, so this is the one call that needs two slots.
        registro(0x02FC, {qint16(fundo.isValid() ? 0 : 1), qint16(c & 0xFFFF), qint16(c >> 16), 0});
        registro(0x012D, {1});
        // The corners are given bottom, right, top, left.
        registro(0x041B, {qint16(dmm(r.bottom())), qint16(dmm(r.right())), qint16(dmm(r.top())), qint16(dmm(r.left()))});
        registro(0x01F0, {0});
        registro(0x01F0, {1});
        m_objetos = 2;
    }
    void imagem(const TPrimitivo &t)
    {
        int w, h;
        const QByteArray bmi = dib(t.Imagem, &w, &h);
        const QSizeF s = QSizeF(t.Imagem.size()).scaled(t.Ret.size(), Qt::KeepAspectRatio);
        Le e;  // STRETCHDIB
        // The raster operation comes first, then the source height and width, the source origin,
        // and the destination height, width, top and left, with the bitmap last.
        e.u32(0x00CC0020);
        e.u16(0);
        e.i16(qint16(h));
        e.i16(qint16(w));
        e.i16(0);
        e.i16(0);
        e.i16(qint16(std::max(1, dmm(s.height()))));
        e.i16(qint16(std::max(1, dmm(s.width()))));
        e.i16(qint16(dmm(t.Ret.top())));
        e.i16(qint16(dmm(t.Ret.left())));
        e.b += bmi;
        registroBytes(0x0F43, e.b);
    }
    QByteArray bytes()
    {
        // The end record is added first, so the header's size counts it.
        registro(0x0000, {});  // EOF
        Le cab;  // placeable header: 254 units per inch, so a unit is 0.1 mm
        cab.u32(0x9AC6CDD7);
        cab.u16(0);
        cab.i16(0);
        cab.i16(0);
        cab.i16(qint16(std::min(m_w, 32767)));
        cab.i16(qint16(std::min(m_h, 32767)));
        cab.u16(254);
        cab.u32(0);
        // The checksum is the XOR of the ten 16-bit words written before it.
        quint16 soma = 0;
        for (int i = 0; i < 20; i += 2)
            soma ^= qFromLittleEndian<quint16>(cab.b.constData() + i);
        cab.u16(soma);
        Le h;
        // Standard header: 9 words long, version word, total size in words (18 header bytes plus
        // the body, halved), object count, largest record, and no parameters.
        h.u16(1);
        h.u16(9);
        h.u16(0x0300);
        h.u32(quint32((18 + m_corpo.size()) / 2));
        h.u16(quint16(m_objetos));
        h.u32(m_maior);
        h.u16(0);
        return cab.b + h.b + m_corpo;
    }

private:
    void registro(quint16 funcao, std::initializer_list<qint16> parametros)
    {
        Le p;
        for (qint16 v : parametros)
            p.i16(v);
        registroBytes(funcao, p.b);
    }
    void registroBytes(quint16 funcao, const QByteArray &parametros)
    {
        // The size counts the 3 words of size and function plus the parameters in words; callers
        // pad odd byte lengths before calling.
        const quint32 palavras = quint32(3 + parametros.size() / 2);
        Le r;
        r.u32(palavras);
        r.u16(funcao);
        m_corpo += r.b;
        m_corpo += parametros;
        m_maior = std::max(m_maior, palavras);
    }
    int m_w, m_h;
    QByteArray m_corpo;
    int m_objetos = 0;
    // The largest record starts at 3 words, the size of a record with no parameters.
    quint32 m_maior = 3;
};

// The same walk drives both writers. A line runs from the top-left to the bottom-right corner of
// its box, and an empty image is skipped.
template <class Meta> QByteArray metaArquivo(const TPagina &p)
{
    Meta m(p);
    for (const TPrimitivo &t : p.Itens) {
        switch (t.Tipo) {
        case TTipoPrimitivo::Texto:
            m.texto(t);
            break;
        case TTipoPrimitivo::Linha:
            m.linha(t.Ret.topLeft(), t.Ret.bottomRight(), t.CorLinha, t.EspessuraLinha);
            break;
        case TTipoPrimitivo::Retangulo:
            m.retangulo(t.Ret, t.CorLinha, t.CorFundo, t.EspessuraLinha);
            break;
        case TTipoPrimitivo::Imagem:
            if (!t.Imagem.isNull())
                m.imagem(t);
            break;
        }
    }
    return m.bytes();
}

// ---- PDF -----------------------------------------------------------------------------

bool gravePdf(TArquivosDestino &d, const QString &aside, const TDocumentoRelatorio &doc)
{
    return d.GraveDispositivo(aside, [&](QIODevice &dev) {
        QPdfWriter w(&dev);
        w.setTitle(doc.Titulo);
        w.setCreator(QStringLiteral("Ombrix BI"));
        // At 600 dpi; DesenhePagina receives w.resolution() to convert millimetres into device
        // units.
        w.setResolution(600);
        auto tamanho = [&](const TPagina &p) {
            // A page without a valid size falls back to the document's paper.
            const QSizeF s = p.Tamanho.isValid() ? p.Tamanho : doc.TamanhoPapel;
            w.setPageSize(QPageSize(s, QPageSize::Millimeter));
            w.setPageMargins(QMarginsF(0, 0, 0, 0));
        };
        // The first page's size must be set before the painter begins, because begin opens that
        // first page; later pages change size just before newPage.
        if (!doc.Paginas.empty())
            tamanho(doc.Paginas.front());
        QPainter p;
        if (!p.begin(&w))
            return false;
        for (size_t i = 0; i < doc.Paginas.size(); ++i) {
            // An interruption ends the painter and returns false, so GraveDispositivo sees the
            // write as failed.
            if (d.Interrompido()) {
                p.end();
                return false;
            }
            if (i > 0) {
                tamanho(doc.Paginas[i]);
                w.newPage();
            }
            DesenhePagina(p, doc.Paginas[i], w.resolution());
        }
        return p.end();
    });
}

} // namespace

TMotorDocumento MotorDocumento(const QString &Extensao)
{
    // The engine is looked up by the extension code; an unknown extension gives Nenhum.
    const TFormatoExportacao *f = FormatosExportacao().DoCodigo(Extensao);
    return f ? f->Motor : TMotorDocumento::Nenhum;
}

// These engines write one file per page; PDF, RTF and XLS put every page in one file.
bool UmArquivoPorPagina(TMotorDocumento Motor)
{
    switch (Motor) {
    case TMotorDocumento::BMP:
    case TMotorDocumento::HTML:
    case TMotorDocumento::JPEG:
    case TMotorDocumento::GIF:
    case TMotorDocumento::EMF:
    case TMotorDocumento::WMF:
        return true;
    default:
        return false;
    }
}

// The page number is inserted before the suffix with four digits, e.g. "rel.bmp" and 3 give
// "rel0003.bmp", and "rel" gives "rel0003". Numbers above 9999 print wider.
QString ArquivoPagina(const QString &Caminho, int Numero)
{
    const QFileInfo fi(Caminho);
    const QString sufixo = fi.suffix();
    QString base = Caminho;
    if (!sufixo.isEmpty())
        base.chop(sufixo.size() + 1);
    return base + QStringLiteral("%1").arg(Numero, 4, 10, QLatin1Char('0')) +
           (sufixo.isEmpty() ? QString() : QStringLiteral(".") + sufixo);
}

QStringList GraveDocumento(const TDocumentoRelatorio &Documento, const QString &Caminho, TMotorDocumento Motor,
                           const TOpcoesDocumento &Opcoes, QString *Erro)
{
    TArquivosDestino d(Caminho);
    // HTML writes one file per page unless HtmlArquivoUnico asks for a single file.
    const bool porPagina = UmArquivoPorPagina(Motor) && !(Motor == TMotorDocumento::HTML && Opcoes.HtmlArquivoUnico);
    auto caminhoPagina = [&](const TPagina &p) {
        // A page number of 0 or less names the file as page 1.
        return d.Caminho(porPagina ? ArquivoPagina(Caminho, p.Numero > 0 ? p.Numero : 1) : Caminho);
    };
    // With an unknown engine the failure is recorded here, Valido turns false and no writer runs.
    if (Motor == TMotorDocumento::Nenhum)
        d.Falha(QStringLiteral("Tipo de arquivo sem exportação: ") + QFileInfo(Caminho).suffix());
    if (d.Valido()) {
        switch (Motor) {
        case TMotorDocumento::PDF:
            // Whether the writing succeeded comes from d.Conclua() below, not from the return
            // values of the writers here.
            gravePdf(d, d.Caminho(Caminho), Documento);
            break;
        case TMotorDocumento::RTF:
            d.Grave(d.Caminho(Caminho), rtf(Documento));
            break;
        case TMotorDocumento::XLS:
            d.Grave(d.Caminho(Caminho), ombrix::planilha::LivroXls(planilhaRelatorio(Documento)));
            break;
        case TMotorDocumento::HTML:
            if (!porPagina) {
                std::vector<const TPagina *> todas;
                for (const TPagina &p : Documento.Paginas)
                    todas.push_back(&p);
                d.Grave(d.Caminho(Caminho), html(Documento.Titulo, todas));
                break;
            }
            // Each page goes out as a full HTML document; the loop stops when the work is
            // interrupted or a write fails.
            for (const TPagina &p : Documento.Paginas)
                if (d.Interrompido() || !d.Grave(caminhoPagina(p), html(Documento.Titulo, {&p})))
                    break;
            break;
        case TMotorDocumento::BMP:
        case TMotorDocumento::JPEG:
            for (const TPagina &p : Documento.Paginas) {
                if (d.Interrompido())
                    break;
                QImage img = ImagemPagina(p, Opcoes.Resolucao);
                // Monochrome applies only to BMP; JPEG pages keep their colours.
                if (Motor == TMotorDocumento::BMP && Opcoes.Monocromatico)
                    img = img.convertToFormat(QImage::Format_Mono);
                if (!graveImagem(d, caminhoPagina(p), img, Motor == TMotorDocumento::BMP ? "bmp" : "jpeg", Opcoes))
                    break;
            }
            break;
        case TMotorDocumento::GIF:
            for (const TPagina &p : Documento.Paginas) {
                if (d.Interrompido())
                    break;
                QByteArray bytes;
                QString motivo;
                const QString aside = caminhoPagina(p);
                // giflib's reason becomes the destination's failure, and no later page is written.
                if (!bytesGif(ImagemPagina(p, Opcoes.Resolucao), bytes, motivo)) {
                    d.Falha(motivo);
                    break;
                }
                if (!d.Grave(aside, bytes))
                    break;
            }
            break;
        case TMotorDocumento::EMF:
            for (const TPagina &p : Documento.Paginas)
                if (d.Interrompido() || !d.Grave(caminhoPagina(p), metaArquivo<TEmf>(p)))
                    break;
            break;
        case TMotorDocumento::WMF:
            for (const TPagina &p : Documento.Paginas)
                if (d.Interrompido() || !d.Grave(caminhoPagina(p), metaArquivo<TWmf>(p)))
                    break;
            break;
        case TMotorDocumento::Nenhum:
            break;
        }
    }
    // On failure the function returns an empty list and, when asked, the error text; otherwise it
    // returns the list of files written.
    if (!d.Conclua()) {
        if (Erro)
            *Erro = d.Erro();
        return {};
    }
    return d.Arquivos();
}

QPageSize::PageSizeId TamanhoPapelDocumento(const QString &NomePapel)
{
    QString n = NomePapel;
    // Only the lowercase prefixes "qr" and "ps" are removed; the rest is matched without case,
    // e.g. "qrA4" gives "A4" and "psLetter" gives "LETTER".
    if (n.startsWith(QLatin1String("qr"), Qt::CaseSensitive) || n.startsWith(QLatin1String("ps")))
        n = n.mid(2);
    static const QHash<QString, QPageSize::PageSizeId> tabela{
        {QStringLiteral("LETTER"), QPageSize::Letter},         {QStringLiteral("LETTERSMALL"), QPageSize::LetterSmall},
        {QStringLiteral("TABLOID"), QPageSize::Tabloid},       {QStringLiteral("LEDGER"), QPageSize::Ledger},
        {QStringLiteral("LEGAL"), QPageSize::Legal},           {QStringLiteral("STATEMENT"), QPageSize::Statement},
        {QStringLiteral("EXECUTIVE"), QPageSize::Executive},   {QStringLiteral("A3"), QPageSize::A3},
        {QStringLiteral("A4"), QPageSize::A4},                 {QStringLiteral("A4SMALL"), QPageSize::A4Small},
        {QStringLiteral("A5"), QPageSize::A5},                 {QStringLiteral("B4"), QPageSize::JisB4},
        {QStringLiteral("B5"), QPageSize::JisB5},              {QStringLiteral("FOLIO"), QPageSize::Folio},
        {QStringLiteral("QUARTO"), QPageSize::Quarto},         {QStringLiteral("10X14"), QPageSize::Imperial10x14},
        {QStringLiteral("11X17"), QPageSize::Tabloid},         {QStringLiteral("NOTE"), QPageSize::Note},
        {QStringLiteral("ENV9"), QPageSize::Envelope10},       {QStringLiteral("ENV10"), QPageSize::Envelope10},
        {QStringLiteral("ENV11"), QPageSize::Envelope11},      {QStringLiteral("ENV12"), QPageSize::Envelope12},
        {QStringLiteral("ENV14"), QPageSize::Envelope14},      {QStringLiteral("CSHEET"), QPageSize::AnsiC},
        {QStringLiteral("DSHEET"), QPageSize::AnsiD},          {QStringLiteral("ESHEET"), QPageSize::AnsiE},
        {QStringLiteral("CUSTOM"), QPageSize::Custom},         {QStringLiteral("DEFAULT"), QPageSize::A4}};
    // Any name missing from the table gives A4.
    return tabela.value(n.toUpper(), QPageSize::A4);
}

} // namespace ombrix::relatorio
