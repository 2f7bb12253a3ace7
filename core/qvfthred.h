#pragma once
// The wait form and the Cancel of a running query. The work itself is the runner's
// (TExecutorConsulta, core/qvuexecconsulta.h); what lives here only observes a runner:
//  - TfrmThreadQueryOpen ("Consultando banco de dados...", Cancel) is shown modally in
//    OmbrixBI while the runner works and closes when it reports finished or failed.
//  - In Dravik the runner runs without any form: ColocaCancelarNoPainel puts a flat Cancel
//    button on the server tool bar's panel (paCancelaThread) for as long as the runner works.
//  - Either Cancel asks "Confirma cancelar consulta?" first and then lets the runner stop
//    the worker's statement; the stop runs on the watcher's thread (core/qvuesperabanco.h),
//    so the window stays alive while a silent server keeps the stop waiting.
//  - AbreQueryThread is the blocking convenience of the interactive edition: it runs one
//    request under the modal wait form and returns when the dataset is open.
#include "core/qvuexecconsulta.h"

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QToolButton>

class QWidget;

namespace ombrix::dataset {
class Dataset;
}

// Opens `DataSet` with the rows of the request (its Destino is set to `DataSet`) while the
// modal wait form offers Cancel. Returns an empty text when the dataset opened (its
// after-open handler ran once), the text of TextoConsultaCancelada() after a cancel, or the
// error message of a failed open (the dataset then stays closed). Nothing is thrown. A
// failed cancel is told to the request's message sink, or shown in a box when it has none.
QString AbreQueryThread(ombrix::dataset::Dataset &DataSet, TPedidoConsulta Pedido);

// The Cancel step of the UI: asks "Confirma cancelar consulta?" and, on yes, cancels the
// runner's query (TExecutorConsulta::cancel: returns at once). True when the stop was asked
// (or the statement had not started yet).
bool ConfirmaCancelarConsulta(TExecutorConsulta &Executor);

// Dravik: shows `Painel` with a flat Cancel button on it (hidden where the dialect offers
// no Cancel) while `Executor` works; when it reports finished or failed the button goes
// and the panel is hidden again. Returns the button.
QToolButton *ColocaCancelarNoPainel(QWidget *Painel, TExecutorConsulta *Executor);

// Where the Cancel button goes on a panel: top (panel - button) / 2, or top 2 and height
// panel - 4 when that is 2 or less; left 2, width panel - 4.
QRect GeometriaBotaoPainel(const QSize &Painel, int AlturaBotao);

class TfrmThreadQueryOpen : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmThreadQueryOpen(QWidget *parent = nullptr);
    ~TfrmThreadQueryOpen() override;

    QPointer<QToolButton> bt_Cancel;

    // Follows `Executor`: hides Cancel where its query's dialect offers none and closes
    // the form when it reports finished or failed.
    void Observa(TExecutorConsulta *Executor);
    TExecutorConsulta *Executor() const { return m_executor; }
    bool Terminou() const { return m_terminou; }
    // Asks and cancels (the Cancel button).
    bool CancelaConsulta();
    void bt_CancelClick();

signals:
    void Terminado();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void FimExecucao();

    QPointer<TExecutorConsulta> m_executor;
    bool m_terminou = false;
};

// The wait form of the running call (null when none runs).
extern TfrmThreadQueryOpen *frmThreadQueryOpen;
