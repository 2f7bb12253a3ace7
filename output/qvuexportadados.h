#pragma once
// Two more exports of the rows a grid shows: the SYLK spreadsheet form (kept under the
// ".XLS" name, which spreadsheet programs open as a sheet) and the XML data packet of a
// client dataset (field definitions and rows, UTF-8). Both write aside and rename, like
// the other grid exports: on failure nothing is left under the target's name.
#include "platform/dataset/rows.h"

#include <QString>
#include <QStringList>

// SYLK: the visible fields' titles on row 1, the rows below (numbers as numbers, dates as
// date serials with a date picture, number masks as pictures, the rest as their display
// texts). Texts lose their line breaks; ";" is doubled as the form asks. The form has no
// record that names its character set: spreadsheet programs read it in the system's
// encoding, UTF-8 here, so the file is written in UTF-8.
QStringList ExporteSylkGrade(const ombrix::dataset::Rows &Linhas, const QString &Caminho, QString *Erro = nullptr);

// XML data packet: DATAPACKET Version "2.0", METADATA/FIELDS with one FIELD per field
// (attrname, fieldtype, WIDTH for texts, DECIMALS/WIDTH for exact decimals), then
// ROWDATA with one ROW per row whose attributes are the non-null values (dates
// "yyyyMMdd", date-times "yyyyMMddTHH:mm:sszzz", decimals with ".").
QStringList ExporteXmlDados(const ombrix::dataset::Rows &Linhas, const QString &Caminho, QString *Erro = nullptr);
