#pragma once
// Temporary files and folders, paths, and text files of the suite.
#include <QString>
#include <QStringList>

#include <functional>

// The private per-user temporary folder, with its closing separator. When it cannot be
// used, a private folder "tmp" under the per-user cache folder; empty when neither can.
QString DiretorioTemporario();
// The private per-user temporary folder, or an empty text when it cannot be used.
QString PastaTemporaria();

// Creates an empty file "t" + a random number below 9999999 + Extensao (such as ".tmp")
// in the private temporary folder, exclusively (never an existing name, never through a
// link). Up to 501 names are tried. The path without the extension goes onto Extraidos,
// the list of the run's temporary files that its owner gives to ApagaArquivosExtraidos in
// the end (the open result's, when it starts over or its form closes). Returns the full
// path, or an empty text when no file was made.
QString CriaArquivoTemporario(const QString &Extensao, QStringList &Extraidos);

// Deletes, for each base path of Extraidos, every file in its folder named
// the base's name followed by "." and anything or by "_" and anything; then empties the
// list. Only bases inside the private temporary folder are acted on; others are skipped
// and logged. Returns the number of files deleted.
int ApagaArquivosExtraidos(QStringList &Extraidos);

// Appends "/" unless the path already ends with "/" or "\".
QString IncluiBarra(const QString &Caminho);
inline QString FinalizaComBarra(const QString &Caminho) { return IncluiBarra(Caminho); }

// The file name without folder (either separator) and without its last extension.
QString NomeSemExtensao(const QString &Caminho);

// The program's configuration file (one file for the ".INI" and ".Ini" spellings).
QString NomeArquivoIni();

// Creates every missing folder of an absolute path. False when the path is not absolute
// (after converting either separator) or a folder could not be made.
bool CriaPastas(const QString &Caminho);

// Writes the text to the file as lines (split at CR LF, LF CR, LF or CR), each ended by
// CR LF, in UTF-8, replacing the file atomically. False on a write error.
bool GravaTextoEmArquivo(const QString &Texto, const QString &Caminho);

namespace ombrix::geral {
// Tests only: the numbers that CriaArquivoTemporario draws come from Sorteio (an empty
// function restores the process-wide generator).
void defineSorteioParaTeste(std::function<quint32()> Sorteio);
}
