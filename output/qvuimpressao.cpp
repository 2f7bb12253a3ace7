/*
 * Turns a laid-out report document into device pages, and wraps that drawing for PDF files and
 * named printers. DesenheDocumento sets each page's own layout before drawing it with
 * DesenhePagina. GravePdf runs that drawing inside ombrix::GraveArquivo's writer callback and
 * turns a failure reason into Erro. ImprimaPorNome checks the name against the machine's printer
 * list and the copy count before it hands the job to the caller's Destino.
 */
#include "output/qvuimpressao.h"

#include "platform/gravacao.h"
#include "platform/machine.h"

#include <QPainter>
#include <QPdfWriter>

namespace ombrix::relatorio {

namespace {
// Builds the page size from Tamanho in millimetres. A size wider than tall is stored transposed,
// with Landscape orientation: 297×210 becomes a 210×297 page turned to landscape. Margins are
// zero.
QPageLayout layoutDaPagina(const TPagina &Pagina)
{
    const QSizeF s = Pagina.Tamanho;
    const bool paisagem = s.width() > s.height();
    const QPageSize tamanho(paisagem ? s.transposed() : s, QPageSize::Millimeter);
    return QPageLayout(tamanho, paisagem ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}
} // namespace

void DesenheDocumento(QPagedPaintDevice &Dispositivo, const TDocumentoRelatorio &Documento)
{
    if (Documento.Paginas.empty())
        return;
    // The first page's layout must be set before QPainter begins on the device; each later page
    // changes it just before newPage.
    Dispositivo.setPageLayout(layoutDaPagina(Documento.Paginas.front()));
    QPainter p(&Dispositivo);
    // The horizontal logical DPI serves as the resolution for the whole page.
    const double resolucao = Dispositivo.logicalDpiX();
    bool primeira = true;
    for (const TPagina &pagina : Documento.Paginas) {
        if (!primeira) {
            Dispositivo.setPageLayout(layoutDaPagina(pagina));
            Dispositivo.newPage();
        }
        primeira = false;
        // The device's own page rectangle may start inside unprintable margins: the page
        // is drawn from the paper's corner.
        const QPointF origem = -Dispositivo.pageLayout().paintRectPixels(int(resolucao)).topLeft();
        DesenhePagina(p, pagina, resolucao, origem);
    }
}

bool GravePdf(const TDocumentoRelatorio &Documento, const QString &Arquivo, QString *Erro, const TOpcoesPdf &Opcoes)
{
    QString motivo;
    const bool ok = ombrix::GraveArquivo(
        Arquivo,
        [&Documento, &Opcoes](QIODevice &Dispositivo) {
            QPdfWriter pdf(&Dispositivo);
            pdf.setResolution(Opcoes.Resolucao);
            pdf.setPdfVersion(Opcoes.Versao);
            pdf.setTitle(Documento.Titulo);
            pdf.setCreator(Opcoes.Criador);
            if (Documento.Paginas.empty()) {
                // An empty report still gives one blank page.
                TDocumentoRelatorio vazio = Documento;
                TPagina p;
                p.Numero = 1;
                // The blank page takes the document's paper, swapped when Paisagem so that
                // layoutDaPagina sees it wider than tall.
                p.Tamanho = Documento.Paisagem ? Documento.TamanhoPapel.transposed() : Documento.TamanhoPapel;
                vazio.Paginas.push_back(p);
                DesenheDocumento(pdf, vazio);
            } else {
                DesenheDocumento(pdf, Documento);
            }
            // The callback returns true in every case, so ok reflects only GraveArquivo's own
            // result.
            return true;
        },
        &motivo);
    if (!ok && Erro)
        *Erro = QStringLiteral("Não foi possível gravar ") + Arquivo + QStringLiteral(": ") + motivo;
    return ok;
}

QString MensagemImpressoraAusente(const QString &Impressora)
{
    return QStringLiteral("Impressora: ") + Impressora + QStringLiteral(" Não encontrada!");
}

QString MensagemFalhaImpressao(const QString &Impressora, const QString &Motivo)
{
    return QStringLiteral("Não foi possível imprimir na impressora ") + Impressora
           + (Motivo.isEmpty() ? QString() : QStringLiteral(": ") + Motivo) + QStringLiteral(".");
}

TResultadoImpressao ImprimaPorNome(const TDocumentoRelatorio &Documento, const QString &Impressora, int Copias,
                                   const TDestinoImpressao &Destino)
{
    TResultadoImpressao r;
    // An empty name fails before the printer list is queried.
    if (Impressora.isEmpty() || !ombrix::machine().printerNames().contains(Impressora)) {
        r.Mensagem = MensagemImpressoraAusente(Impressora);
        return r;
    }
    // Zero or negative copies return Impresso false with an empty Mensagem, so no error is shown.
    if (Copias <= 0)
        return r;
    QString motivo;
    // A missing Destino counts as a failure and gives the failure message with an empty reason.
    r.Impresso = Destino && Destino(Documento, Impressora, Copias, &motivo);
    if (!r.Impresso)
        r.Mensagem = MensagemFalhaImpressao(Impressora, motivo);
    return r;
}

} // namespace ombrix::relatorio
