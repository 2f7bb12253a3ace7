#pragma once
// A CUPS server of the test's own: cupsd started from a private folder (configuration,
// socket, spool, logs), no system service, with one queue whose jobs come out as a PDF
// file (a "file:" device behind a PDF filter chain). Starting it points this process and
// its children at it through CUPS_SERVER.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace ombrix::test {

class FilaCups
{
public:
    FilaCups();
    ~FilaCups();
    FilaCups(const FilaCups &) = delete;
    FilaCups &operator=(const FilaCups &) = delete;

    // Starts the server and the queue Nome; an empty answer when it runs, else the reason
    // it cannot run on this machine.
    QString Inicie(const QString &Nome = QStringLiteral("OmbrixPDF"));
    // cupsd runs its filters as the lp user, so only root can start it. That is the one
    // reason to skip a printing test: the test scripts install CUPS, and CI runs them as
    // root, so any other reason is a fault to report.
    static bool SemRoot();
    // Whether a printing test may skip: without root, and only outside a run that requires
    // everything (CI, or OMBRIX_REQUIRE_SERVERS=1 as scripts/test sets): there a missing
    // CUPS is a failure.
    static bool PodePular();
    void Pare();

    QString Fila() const { return m_fila; }
    // The PDF the queue writes.
    QString ArquivoSaida() const { return m_saida; }
    // Waits until the queue holds no job and its file is there.
    bool EspereTrabalho(int Milissegundos = 90000) const;
    // The jobs of the queue that finished.
    int TrabalhosConcluidos() const;

private:
    QString caminho(const QString &Nome) const { return m_dir.filePath(Nome); }
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_fila, m_saida;
};

// In a QtTest slot: goes on when the queue runs (Motivo empty), skips without root outside
// a run that requires everything, and fails for any other reason.
#define OMBRIX_CUPS_OR_FAIL(Motivo)                                                           \
    do {                                                                                      \
        if (!(Motivo).isEmpty()) {                                                            \
            if (ombrix::test::FilaCups::PodePular())                                          \
                QSKIP(qPrintable(Motivo));                                                    \
            QFAIL(qPrintable(QStringLiteral("no CUPS queue: ") + (Motivo)));                  \
        }                                                                                     \
    } while (0)

// Runs a program and gives its output (standard output and errors together).
QString ExecuteProgramaTeste(const QString &Programa, const QStringList &Args, int *Codigo = nullptr);

} // namespace ombrix::test
