#pragma once
// The crash layer's windows: the program's application object catches exceptions that
// escape an event handler (Qt does not carry them through its event loop), writes the
// report to the log and asks, in the crash dialog, whether to continue, restart or close.
#include "core/qvucomponentes.h"

#include <QApplication>
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

// The crash dialog: "Erro: " + message, and the buttons' captions given (the main form's
// Componentes.RelatorioFalha once there is one).
class TfrmRelatorioFalha : public QDialog
{
    Q_OBJECT
public:
    enum TEscolha { Continuar = 0, Reiniciar = 1, Fechar = 2 };
    TfrmRelatorioFalha(const QString &Mensagem, const TTextosRelatorioFalha &Textos = {}, QWidget *parent = nullptr);

    QLabel *lb_Erro = nullptr;
    QPushButton *bt_Continuar = nullptr, *bt_Reiniciar = nullptr, *bt_Fechar = nullptr;
};

// For a program that shows no window (the packer, the server edition's command-line run):
// where no display exists, as for a job scheduled on a server, it runs on the "offscreen"
// platform instead of stopping for want of a display. A platform the user chose
// (QT_QPA_PLATFORM) stays. Called before the application object exists.
void EscolhaPlataformaSemJanela();

class TAplicacaoOmbrix : public QApplication
{
    Q_OBJECT
public:
    TAplicacaoOmbrix(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // The name of the open analysis for the report (empty when none): set by the
    // program's main once its main form exists.
    std::function<QString()> NomeConsulta;
    // The captions of the crash dialog's buttons (the dialog's own while unset): set with
    // NomeConsulta from the main form's components.
    std::function<TTextosRelatorioFalha()> TextosFalha;
    // True when no dialog may be shown (the unattended server edition after login): the
    // report is only logged.
    std::function<bool()> SemDialogo;

    // Logs the report and, unless SemDialogo, asks what to do. Returns the choice
    // (Continuar when no dialog was shown). Reiniciar starts the program anew and quits,
    // Fechar quits.
    TfrmRelatorioFalha::TEscolha TrataFalha(const QString &Mensagem);
};
