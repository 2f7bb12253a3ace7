#pragma once
// The size of the diagnostic log (core/qvufnger_log.h): a log that reaches it while the
// program runs is moved to the previous run's place ("<program>.lbi.1", which it replaces;
// every edition) and a new log begins, so that a program that runs for months keeps its
// log to a size.
#include <QtGlobal>

inline constexpr qint64 TamanhoMaximoLog = 16 * 1024 * 1024;

namespace ombrix::log {
// Tests only: the size at which the log is moved aside (0: never); reiniciaParaTeste
// puts TamanhoMaximoLog back.
void defineTamanhoMaximoParaTeste(qint64 Bytes);
} // namespace ombrix::log
