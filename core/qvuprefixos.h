#pragma once
// Result field names read by their prefix (COLUNA, EXPRES, PROPOR, lower case on some
// servers): the kind of a column and the name of its companion column.
#include <QString>

// The first six characters of Nome are Prefixo's, without regard to case (never for an
// empty prefix).
bool ComecaComPrefixo(const QString &Nome, const QString &Prefixo);
// Nome with the first occurrence of De, found without regard to case, replaced by Para.
QString TrocaPrefixo(QString Nome, const QString &De, const QString &Para);
