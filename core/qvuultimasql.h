#pragma once
// The text of the last statement the program ran, kept for the support form and its
// mail. The statement code sets it; reading and writing are thread-safe (the query
// worker thread runs statements too).
#include <QString>

namespace UltimaSQL {
QString Texto();
void Define(const QString &Sql);
} // namespace UltimaSQL
