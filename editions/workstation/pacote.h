#pragma once
// Viewer data packages (".QVD") in the workstation: the open analysis together with its
// result rows, written by the save flow and opened without any database (OmbrixBI's
// format library and "Abrir", and Selvane's start-up).
class TServicosShell;
class TAnalise;
struct TDocumentoAnalise;
class QString;

// Writes the analysis document and the current result as a package at Caminho. False,
// with the message in *Erro, when nothing could be written (no file is left behind).
bool GravePacoteAnalise(TServicosShell &Form, TAnalise &Analise, const TDocumentoAnalise &Doc,
                        const QString &Caminho, QString *Erro);

// Opens a package in run mode and shows its result grid; Titulo is the caption of the
// result. False, with the message in *Erro, when the package is refused: by its reader
// (nothing of the open analysis is touched then) or by anything that fails on the way to
// the screen, whatever it raises (the open is one guarded step; the viewer then ends).
bool AbraPacoteAnalise(TServicosShell &Form, TAnalise &Analise, const QString &Caminho, const QString &Titulo,
                       QString *Erro);

