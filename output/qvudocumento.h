#pragma once
// The document engines: a laid-out report (its pages of primitives) written as PDF,
// images (BMP, JPEG, GIF: one file per page), HTML (one file per page, or one), RTF, an
// Excel workbook, or metafiles (EMF, WMF: one file per page). Every engine writes aside
// and renames (TArquivosDestino) and answers the paths it wrote.
#include "output/qvurelpagina.h"

#include <QPageSize>
#include <QString>
#include <QStringList>

namespace ombrix::relatorio {

enum class TMotorDocumento { Nenhum, XLS, BMP, JPEG, GIF, HTML, RTF, PDF, EMF, WMF };

// The engine of a file's extension (".PDF", "pdf", ".HTM"...; letter case ignored);
// Nenhum when no engine writes it.
TMotorDocumento MotorDocumento(const QString &Extensao);
// True for the engines that write one file per page.
bool UmArquivoPorPagina(TMotorDocumento Motor);

// Options of the engines that the saved formats carry.
struct TOpcoesDocumento {
    int QualidadeJpeg = 100;      // QUALITY
    bool JpegProgressivo = false; // PROGRESSIVEENCODING
    bool Monocromatico = false;   // MONOCHROME (BMP)
    bool HtmlArquivoUnico = false;// SINGLEFILE
    double Resolucao = 96;        // dots per inch of the image engines
};

// The file of page Numero (from 1) of an engine that writes one file per page: the base
// name followed by the page number in four digits and the extension
// ("/x/rel.jpeg", 3 -> "/x/rel0003.jpeg").
QString ArquivoPagina(const QString &Caminho, int Numero);

// Writes the report with the engine. The paths written, in page order; empty on failure,
// with Erro set to the reason (nothing is left under the target's names).
QStringList GraveDocumento(const TDocumentoRelatorio &Documento, const QString &Caminho, TMotorDocumento Motor,
                           const TOpcoesDocumento &Opcoes = {}, QString *Erro = nullptr);

// Paper sizes: the report's size name ("A4", "Letter", "Env10", "qr10X14", "Default"...)
// as the engine's page size. Default becomes A4, Env9 becomes Env10; an unknown name A4.
QPageSize::PageSizeId TamanhoPapelDocumento(const QString &NomePapel);

} // namespace ombrix::relatorio
