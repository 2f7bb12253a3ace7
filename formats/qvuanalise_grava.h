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
// Writes the file (atomically); false with the message in `erro`: the analysis could not
// be saved, the file and the system's reason.
bool GraveArquivoAnalise(const QString &caminho, const TDocumentoAnalise &Doc, QString *erro = nullptr);

// A readable description: sections, tables with their columns and filters (FILTRO, DE,
// ATE), order, synthesis, ABC, rules, virtual columns and cube views.
QString DescrevaAnalise(const TDocumentoAnalise &Doc);
