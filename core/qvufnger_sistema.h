#pragma once
// Questions about the machine the program runs on.
#include <QString>

inline bool IsWindowsNT() { return true; }
inline bool SistemaNT() { return IsWindowsNT(); }
// The computer's name, trimmed.
QString NomeComputador();
// The computer's name in what this program records (the run log's NOMCOM): "NOME_COMPUTADOR"
// of section "GERAL" of the configuration file ArquivoIni when set (two computers whose
// host names are alike told apart), else NomeComputador().
QString NomeComputador(const QString &ArquivoIni);
// At least one printer is installed and a default printer is set (asked through the
// printer seam; OMBRIX_DEFAULT_PRINTER names one on machines without printers).
bool ExisteImpressora();
// The data-access components of the original platform do not exist here.
inline QString DiretorioOleDB() { return QString(); }
inline bool DCOMHabilitado() { return false; }
