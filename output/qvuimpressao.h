#pragma once
// Printing a laid-out report: the printer is looked up by name in the machine's printer
// list (never handed to a shell), copies above 0 print, and the same renderer writes PDF.
#include "output/qvurelpagina.h"

#include <QPagedPaintDevice>

#include <functional>

namespace ombrix::relatorio {

// Draws every page of the document on a paged device (a printer, a PDF writer), one
// device page per report page, each with its own size and orientation.
void DesenheDocumento(QPagedPaintDevice &Dispositivo, const TDocumentoRelatorio &Documento);

// How a PDF is written: the resolution the pages are drawn at, the PDF version, the
// creator named in the file.
struct TOpcoesPdf {
    int Resolucao = 300;
    QPagedPaintDevice::PdfVersion Versao = QPagedPaintDevice::PdfVersion_1_4;
    QString Criador = QStringLiteral("Ombrix");
};

// Writes the document as a vector PDF (title set) through the one writer: the earlier file
// stays when the writing fails, and a target that is no regular file (a pipe, a device, a
// link to one) is refused before anything is drawn. False with Erro ("Não foi possível
// gravar ARQUIVO: reason") when the file cannot be written.
bool GravePdf(const TDocumentoRelatorio &Documento, const QString &Arquivo, QString *Erro = nullptr,
              const TOpcoesPdf &Opcoes = {});

// What printing by name did.
struct TResultadoImpressao {
    bool Impresso = false;
    QString Mensagem;  // given as an error when not empty
};

// The message of a printer the system does not list.
QString MensagemImpressoraAusente(const QString &Impressora);

// The message of a listed printer that did not take the job, with the reason when known:
// "Não foi possível imprimir na impressora X: motivo."
QString MensagemFalhaImpressao(const QString &Impressora, const QString &Motivo = {});

// Prints Documento on the printer named Impressora with Copias copies through Destino
// (which draws on the real device and says why it failed). A name the machine's printer
// list lacks gives the "Impressora: ... Não encontrada!" message and prints nothing; a
// job the printer did not take gives MensagemFalhaImpressao with Destino's reason; 0
// copies or less print nothing, silently.
using TDestinoImpressao =
    std::function<bool(const TDocumentoRelatorio &, const QString &Impressora, int Copias, QString *Motivo)>;
TResultadoImpressao ImprimaPorNome(const TDocumentoRelatorio &Documento, const QString &Impressora, int Copias,
                                   const TDestinoImpressao &Destino);

} // namespace ombrix::relatorio
