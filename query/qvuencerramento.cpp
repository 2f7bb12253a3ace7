/*
 * Connects the system's end signal to the running statement: the installed handler logs the
 * request, writes it to Erros and stops the runner that Abertura's waiting holds in m_executor
 * while a statement runs, and the destructor removes the handler.
 */
#include "query/qvuencerramento.h"

#include "core/qvuexecconsulta.h"
#include "core/qvufnger_log.h"
#include "platform/sinais.h"

#include <QScopeGuard>
#include <QTextStream>

TEncerramentoSemJanela::TEncerramentoSemJanela(QTextStream &Erros)
{
    ombrix::InstalaEncerramentoPorSinal([this, &Erros](int Sinal) {
        const QString texto = QStringLiteral("Encerramento pedido pelo sistema (") +
                              QLatin1String(ombrix::NomeSinal(Sinal)) + QStringLiteral(").");
        GravaLog(texto, true, true);
        Erros << texto << Qt::endl;
        if (m_executor)
            m_executor->encerra();
    });
}

TEncerramentoSemJanela::~TEncerramentoSemJanela() { ombrix::InstalaEncerramentoPorSinal({}); }

bool TEncerramentoSemJanela::Pedido() const { return ombrix::EncerramentoPorSinalPedido(); }

TAbreConsulta TEncerramentoSemJanela::Abertura()
{
    return [this](ombrix::dataset::Dataset &Destino, const TPedidoConsulta &Pedido) {
        // Cleared on every way out of the wait, exceptions included, so no later signal reaches a
        // runner that is gone.
        const auto fim = qScopeGuard([this] { m_executor = nullptr; });
        return AbreConsultaAguardando(Destino, Pedido, [this](TExecutorConsulta &Executor) {
            m_executor = &Executor;
            // A signal that came before m_executor was set stops the statement as it starts.
            QObject::connect(&Executor, &TExecutorConsulta::iniciado, &Executor, [&Executor] {
                if (ombrix::EncerramentoPorSinalPedido())
                    Executor.encerra();
            });
        });
    };
}
