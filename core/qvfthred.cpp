/*
 * Provides a modal wait dialog and a tool-bar Cancel button that each follow a TExecutorConsulta
 * through its iniciado, finished and failed signals, hiding Cancel when the runner's query cannot
 * be cancelled and going away when it ends. Both Cancels go through ConfirmaCancelarConsulta,
 * which asks first and checks again that the query still runs. AbreQueryThread ties these
 * together: it starts the runner, blocks in the dialog's exec until the runner reports, then
 * installs the delivered rows and returns an error text or an empty one. The global
 * frmThreadQueryOpen points at the innermost call's dialog while that call runs.
 */
#include "core/qvfthred.h"

#include "core/qvufnger_log.h"
#include "core/qvfmensageiro.h"
#include "platform/dataset/dataset.h"

#include <QCloseEvent>
#include <QScreen>

using ombrix::dataset::Dataset;

TfrmThreadQueryOpen *frmThreadQueryOpen = nullptr;

QRect GeometriaBotaoPainel(const QSize &Painel, int AlturaBotao)
{
    // Example: a 30-high panel and a 25-high button give top (30-25)/2 = 2, which takes the
    // branch: top 2, height 26; a 40-high panel gives top 7 and height 25.
    int topo = (Painel.height() - AlturaBotao) / 2;
    int altura = AlturaBotao;
    if (topo <= 2) {
        topo = 2;
        altura = Painel.height() - 4;
    }
    return QRect(2, topo, Painel.width() - 4, altura);
}

bool ConfirmaCancelarConsulta(TExecutorConsulta &Executor)
{
    // An idle runner or a query that offers no cancel returns false without asking anything.
    if (!Executor.emExecucao() || !Executor.cancelavel())
        return false;
    const bool sim = MostraMensagem(QStringLiteral("Confirma cancelar consulta?"), QStringLiteral("Interrogação"), TTipoMensagem::SimNao,
                                    nullptr, true);
    // The query may have ended while the question was open.
    if (!sim || !Executor.emExecucao())
        return false;
    return Executor.cancel();
}

QToolButton *ColocaCancelarNoPainel(QWidget *Painel, TExecutorConsulta *Executor)
{
    auto *bt = new QToolButton(Painel);
    bt->setObjectName(QStringLiteral("bt_Cancel"));
    bt->setText(QStringLiteral("Cancelar"));
    bt->setAutoRaise(true);
    bt->setGeometry(GeometriaBotaoPainel(Painel->size(), 25));
    // Visible at once only for a query already running; the iniciado connection below updates it
    // when the runner starts.
    bt->setVisible(Executor->emExecucao() && Executor->cancelavel());
    QObject::connect(Executor, &TExecutorConsulta::iniciado, bt,
                     [bt, Executor]() { bt->setVisible(Executor->cancelavel()); });
    QObject::connect(bt, &QToolButton::clicked, Executor, [Executor]() { ConfirmaCancelarConsulta(*Executor); });
    // The panel is held by a guarded pointer and hidden only if it still exists when the runner
    // reports.
    const QPointer<QWidget> painel(Painel);
    auto fim = [bt, painel]() {
        bt->hide();
        // deleteLater, not delete: the button is the context object of the connection whose slot
        // is running.
        bt->deleteLater();
        if (painel)
            painel->hide();
    };
    QObject::connect(Executor, &TExecutorConsulta::finished, bt, fim);
    QObject::connect(Executor, &TExecutorConsulta::failed, bt, fim);
    // The panel is shown here and hidden again by fim, so it is on screen exactly while the button
    // is in use.
    Painel->show();
    return bt;
}

// ---------------------------------------------------------------------------------------
// Wait form

TfrmThreadQueryOpen::TfrmThreadQueryOpen(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmThreadQueryOpen"));
    setWindowTitle(QStringLiteral("Consultando banco de dados..."));
    setFixedSize(227, 70);
    bt_Cancel = new QToolButton(this);
    bt_Cancel->setObjectName(QStringLiteral("bt_Cancel"));
    bt_Cancel->setText(QStringLiteral("Cancelar"));
    bt_Cancel->setGeometry(76, 22, 75, 25);
    connect(bt_Cancel, &QToolButton::clicked, this, &TfrmThreadQueryOpen::bt_CancelClick);
}

TfrmThreadQueryOpen::~TfrmThreadQueryOpen() = default;

void TfrmThreadQueryOpen::Observa(TExecutorConsulta *Executor)
{
    m_executor = Executor;
    // Cleared so a form that follows another runner refuses to close until this runner ends.
    m_terminou = false;
    bt_Cancel->setVisible(Executor->emExecucao() && Executor->cancelavel());
    // A runner that starts again marks the form unfinished and sets Cancel from the new query's
    // cancelability.
    connect(Executor, &TExecutorConsulta::iniciado, this, [this]() {
        m_terminou = false;
        bt_Cancel->setVisible(m_executor && m_executor->cancelavel());
    });
    connect(Executor, &TExecutorConsulta::finished, this, &TfrmThreadQueryOpen::FimExecucao);
    connect(Executor, &TExecutorConsulta::failed, this, &TfrmThreadQueryOpen::FimExecucao);
}

void TfrmThreadQueryOpen::FimExecucao()
{
    m_terminou = true;
    // done ends the modal exec only when the dialog is up; Terminado is emitted either way.
    if (isVisible())
        done(QDialog::Accepted);
    emit Terminado();
}

void TfrmThreadQueryOpen::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A parentless dialog is centred on its screen's available area; with a parent, Qt's own
    // placement is kept.
    if (!parentWidget()) {
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
}

void TfrmThreadQueryOpen::closeEvent(QCloseEvent *e)
{
    // No border icons: the form closes when the runner ends.
    if (!m_terminou) {
        // Ignoring the close keeps the dialog up until FimExecucao has set m_terminou.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TfrmThreadQueryOpen::reject()
{
    // Escape reaches reject; while the query runs it is swallowed, so the dialog ends only through
    // done in FimExecucao.
    if (m_terminou)
        QDialog::reject();
}

bool TfrmThreadQueryOpen::CancelaConsulta()
{
    // No runner, or one that has already reported, means there is nothing left to cancel.
    if (!m_executor || m_terminou)
        return false;
    return ConfirmaCancelarConsulta(*m_executor);
}

void TfrmThreadQueryOpen::bt_CancelClick() { CancelaConsulta(); }

// ---------------------------------------------------------------------------------------

QString AbreQueryThread(Dataset &DataSet, TPedidoConsulta Pedido)
{
    // A call whose session has no sink: boxes, only logged in the server edition.
    TMensageiroCaixa caixas(false);
    // Pedido is a copy taken by value, and executor is declared after caixas, so it is destroyed
    // before the sink it may point at.
    if (!Pedido.Contexto.Mensagens)
        Pedido.Contexto.Mensagens = &caixas;
    if (Pedido.NomeDataSet.isEmpty())
        Pedido.NomeDataSet = DataSet.objectName();
    // The rows are handed over and installed after the form has closed, so the dataset's
    // after-open handler runs with no wait form on screen.
    Pedido.Destino = nullptr;

    QString resultado;
    std::shared_ptr<Dataset> linhas;
    TExecutorConsulta executor;
    // Both lambdas capture locals by reference; executor is declared after them and destroyed
    // first, so its signals cannot reach them once they are gone.
    QObject::connect(&executor, &TExecutorConsulta::finished,
                     [&](const TResultadoConsulta &r) { linhas = r.Entregue; });
    QObject::connect(&executor, &TExecutorConsulta::failed,
                     [&](const ombrix::Erro &e) { resultado = e.mensagem(); });
    {
        TfrmThreadQueryOpen form;
        // A call made while another waits gives the form reference back when it ends.
        struct Limpa {
            // The previous pointer is read when limpa is built, before the assignment below, and
            // limpa is destroyed before form, so the global never points at a dead dialog.
            TfrmThreadQueryOpen *anterior = frmThreadQueryOpen;
            ~Limpa() { frmThreadQueryOpen = anterior; }
        } limpa;
        frmThreadQueryOpen = &form;
        form.Observa(&executor);
        executor.start(Pedido);
        // The runner reports through queued signals, so it cannot end before the form runs.
        form.exec();
        // Rows are installed only after exec has returned; a failure sets resultado, and without
        // delivered rows the dataset is left untouched and the empty text is returned.
        if (resultado.isEmpty() && linhas) {
            try {
                InstalaLinhasConsulta(DataSet, *linhas);
            } catch (const ombrix::Erro &e) {
                // An error from installing the rows is returned as text, like a failed open.
                resultado = e.mensagem();
            }
        }
    }
    return resultado;
}
