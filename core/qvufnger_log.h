#pragma once
// The diagnostic log: one plain-text file per program and run, "<program>.lbi" in the
// private temporary folder. The first line written in a run starts the file anew with
// the version line (the server edition first keeps the previous run's file, see
// ArquivoLogAnterior); ordinary lines carry a time stamp and are written only while
// LogAtivo is on (or when forced); plain lines (SQL texts, notes) are always written.
// Writing never fails towards the caller. Never pass a secret to it.
#include <QString>

void GravaLog(const QString &Mensagem, bool Ordinaria = true, bool Forcada = false);

// True once this program wrote the first line of its run (the file is its own from then
// on: a line written before, by a second instance say, would set aside the log of the
// one that runs), and the calling thread is not writing a line right now.
bool LogIniciado();

// The switch of the ordinary lines ("Ativar log"): off at program load.
bool LogAtivo();
void DefineLogAtivo(bool Ativo);

// "3.3a - R3"
QString VersaoSistema();
// The operating system's name and version, computed once.
QString VersaoWindows();

// Full path of the log file of this run (computed by the first write; empty before).
QString ArquivoLog();
// Where the server edition keeps the log of its previous run ("<program>.lbi.1"): its first
// line of a run moves the old log there instead of writing over it.
QString ArquivoLogAnterior(const QString &Arquivo);
// The path the log has, or will have once a line is written (empty without a temporary folder).
QString ArquivoLogPrevisto();

namespace ombrix::log {
// Tests only: forget the computed path and start over as at program load.
void reiniciaParaTeste();
}
