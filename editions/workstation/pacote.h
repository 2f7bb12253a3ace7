#pragma once
// Viewer data packages (".QVD") in the workstation: the open analysis together with its
// result rows, written by the save flow and opened without any database (OmbrixBI's
// format library and "Abrir", and Selvane's start-up).
#include "formats/qvupacote.h"
#include "platform/erro.h"

#include <QString>
#include <new>

class TServicosShell;
class TAnalise;
struct TDocumentoAnalise;

// What a package may cost in memory on this machine ("PACOTE_MAXIMO_MB" of section
// "GERAL"): the reader refuses a package beyond it, and the writers refuse to write one.
ombrix::pacote::TLimitesPacote LimitesPacoteConfigurados();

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

// Runs one step on the way from a file to the screen; whatever it raises comes back as the
// reason to show (empty when the step ended normally, never empty when it failed).
template <class Passo>
QString MotivoDaFalha(Passo &&Executa)
{
    QString motivo;
    try {
        Executa();
        return {};
    } catch (const ombrix::Erro &e) {
        motivo = e.mensagem();
    } catch (const std::bad_alloc &) {
        motivo = QStringLiteral("memória insuficiente");
    } catch (const std::exception &e) {
        motivo = QString::fromLocal8Bit(e.what());
    }
    return motivo.isEmpty() ? QStringLiteral("erro sem descrição") : motivo;
}
