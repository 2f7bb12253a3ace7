#pragma once
// Writer of the saved formats' XML.
//
// Keeps the encoding named in the declaration: every character that the encoding cannot
// hold is written as a character reference (&#8364;), so nothing is lost. "&", "<" and ">"
// are escaped and a carriage return is written as &#13; so that CR LF inside a text reads
// back unchanged. Characters that XML 1.0 cannot carry at all (control characters other
// than tab, line feed and carriage return) are left out.
//
// Layout: declaration, then one element per line indented by two blanks, lines ending in
// CR LF, empty elements as <NAME/>. Readers ignore the layout; golden files rely on it.
#include <QByteArray>
#include <QString>

namespace ombrix::xml {

class XNode;

// The bytes of a document with that root in that encoding. An encoding that Qt does not
// know, or one that does not write ASCII as single bytes (UTF-16, UTF-32), is replaced by
// UTF-8 (and so declared).
QByteArray EscrevaDocumentoXml(const XNode *raiz, const QString &encoding = QStringLiteral("ISO-8859-1"));

// The escaped form of one text in that encoding, as it appears between tags.
QByteArray EscapeTextoXml(const QString &texto, const QString &encoding);

} // namespace ombrix::xml
