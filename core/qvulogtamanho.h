#pragma once
// The size of the diagnostic log (core/qvufnger_log.h): a log that reaches it while the
// program runs is set aside ("<program>.lbi.2", replacing the one set aside before; every
// edition; the previous run's "<program>.lbi.1" stays) and a new log begins, so that a
// program that runs for months keeps its log to a size.
#include <QString>
#include <QtGlobal>

inline constexpr qint64 TamanhoMaximoLog = 16 * 1024 * 1024;

// Where a log that reached its size during the run is set aside ("<program>.lbi.2"),
// leaving the previous run's log in its place.
QString ArquivoLogCheio(const QString &Arquivo);

namespace ombrix::log {
// Tests only: the size at which the log is moved aside (0: never); reiniciaParaTeste
// puts TamanhoMaximoLog back.
void defineTamanhoMaximoParaTeste(qint64 Bytes);
} // namespace ombrix::log
