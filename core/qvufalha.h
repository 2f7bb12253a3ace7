#pragma once
// The crash layer's logic: the text shown for an exception that escaped an event handler,
// the report written to the log (version, open analysis, stack trace, as forced lines),
// and the last-resort hooks (terminate, SIGSEGV, SIGABRT) that leave a short note in the
// log. No secret goes into any of them: only the message, the analysis name and addresses.
#include <QString>
#include <QStringList>

// "Erro: " + the exception's message.
QString TextoFalha(const QString &Mensagem);

// The report's lines: "Versão: 3.3a - R3", "NomeConsulta: " + the open analysis (empty
// when none), the error text and the current stack trace.
QStringList LinhasRelatorioFalha(const QString &Mensagem, const QString &NomeConsulta);

// Writes the report to the log as forced lines.
void GravaRelatorioFalha(const QString &Mensagem, const QString &NomeConsulta);

// Installs std::set_terminate and the SIGSEGV/SIGABRT handlers. The handlers write a fixed
// note to the log path known at installation (and to standard error) with
// async-signal-safe calls only, then let the default action end the program.
void InstalaGanchosFalha();
