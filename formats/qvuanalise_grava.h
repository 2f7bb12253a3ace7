#pragma once
// Writing a saved analysis in the XML format, and its plain-text description.
#include "formats/qvuanalise.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace ombrix::xml {
class XNode;
}

// The element tree of the document: root OMBRIXBI, sections in the format's order,
// VERSAO "4". ORDEM, SINTEZE, CUBO and CHAVESAC only when the document holds them; the
// "_PER" table only with APRESENTARQUEBRAATE.
std::unique_ptr<ombrix::xml::XNode> ArvoreAnalise(const TDocumentoAnalise &Doc);
// The bytes of the file: ISO-8859-1 declared, character references for the rest.
QByteArray EscrevaAnaliseXml(const TDocumentoAnalise &Doc);
// Why the analysis's reader would refuse these bytes (more than it reads, naming the
// limit); empty when it reads them. Every writer of an analysis asks before writing.
QString LimiteAnaliseExcedido(const QByteArray &Bytes);
// Writes the file through the suite's one writer (platform/gravacao.h): a temporary file
// beside it renamed over it once whole; an analysis its reader would refuse is not written.
// False with the message in `erro`: the analysis could not be saved, the file and the
// reason (the limit, or the system's).
bool GraveArquivoAnalise(const QString &caminho, const TDocumentoAnalise &Doc, QString *erro = nullptr);

// A readable description: sections, tables with their columns and filters (FILTRO, DE,
// ATE), order, synthesis, ABC, rules, virtual columns and cube views.
QString DescrevaAnalise(const TDocumentoAnalise &Doc);
