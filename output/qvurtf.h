#pragma once
// Rich text (RTF) to plain text, for memo values that hold RTF: the report prints what a
// rich-text control would show as its plain text. The reader is our own, iterative and
// bounded (the bytes come from the database): control words, groups, skipped
// destinations (font and colour tables, pictures, "\*" groups...), \'hh escapes in
// Windows-1252, \uN with its fallback characters, \par and \line as line breaks, \tab.
#include <QByteArray>
#include <QString>

namespace ombrix::relatorio {

struct TLimitesRtf {
    int ProfundidadeMaxima = 256;      // groups nested deeper are read as text of the outer group
    qsizetype TamanhoMaximo = 1 << 22; // characters of output; the rest is dropped
};

// True when the text starts (after blanks) with "{\rtf".
bool EhRtf(const QString &Texto);
bool EhRtf(const QByteArray &Bytes);

// The plain text of an RTF document; a text that is not RTF comes back unchanged.
// Paragraph and line breaks become "\n".
QString TextoDeRtf(const QString &Rtf, const TLimitesRtf &Limites = {});
// The same over stored bytes: bytes outside ASCII are read as Windows-1252.
QString TextoDeRtf(const QByteArray &Rtf, const TLimitesRtf &Limites = {});

// One Windows-1252 byte as a character.
QChar CaractereCp1252(unsigned char Byte);

} // namespace ombrix::relatorio
