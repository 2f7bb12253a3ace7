#pragma once
// Windows-1252, the single-byte code page of the peers' files (sequential formats,
// archive member names). One byte is always one character, so byte counts stored in
// those files stay character counts. The five bytes the code page leaves undefined map
// to the C1 controls of the same value, as Windows does.
#include <QByteArray>
#include <QString>
#include <optional>

QString DecodeCp1252(QByteArrayView bytes);
// nullopt when a character has no byte in the code page.
std::optional<QByteArray> CodifiqueCp1252(const QString &texto);

// One character: its byte, or -1 when the code page has none.
int ByteCp1252(QChar c);
// One byte: its character.
QChar CaractereCp1252(uchar b);
