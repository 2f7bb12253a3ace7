#pragma once
// The run of a built statement into the result dataset: the dataset is reset, the
// statement runs through the asynchronous query runner (the window stays responsive, and
// Cancel is offered where the server allows it), the last statement and the log get its
// text with the values written as literals, and the result is told: the rows with the
// "Selecionados" text and the query-log record, an empty result, a failure or a cancel.
// Headless: messages go through the session's sink, and how the caller waits (the wait
// form, the server panel) is a function it passes.
#include "core/qvucontexto.h"
#include "core/qvuexecconsulta.h"
#include "query/qvufragmentosql.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace ombrix::dataset {
class Dataset;
struct RowBatches;
}

// Runs the request into the dataset (Pedido.Destino is that dataset) and returns an empty
// text when it opened (its after-open handler ran), TextoConsultaCancelada() after a
// cancel, or the error message. Never throws.
using TAbreConsulta = std::function<QString(ombrix::dataset::Dataset &Destino, const TPedidoConsulta &Pedido)>;

// The waiting without a form: runs the runner and a local event loop until it ends.
// AoIniciar, when given, gets the runner before it starts (to put a Cancel button on it).
QString AbreConsultaAguardando(ombrix::dataset::Dataset &Destino, const TPedidoConsulta &Pedido,
                               const std::function<void(TExecutorConsulta &)> &AoIniciar = {});

struct TResultadoExecucao;
struct TAlteracoes;

struct TExecucaoConsulta {
    // The session: dialect, date format, flags, message sink (none: messages dropped).
    const TContextoSessao *Contexto = nullptr;
    // The server connection (the runner's worker clones it).
    QSqlDatabase Conexao;
    // The result dataset (qr_SQLGrid).
    ombrix::dataset::Dataset *Resultado = nullptr;
    TFragmentoSQL Sql;
    // The query-log name: the open format's file name, or the identification caption.
    QString NomeConsulta;
    // Captions of chosen columns left out of a grouped query.
    QStringList CamposIgnorados;
    // The statement is an ABC participation statement (its log lines say so).
    bool ABC = false;
    // The database user of the session, and the kill-session account (Oracle and SQL
    // Server only; in clear, never logged).
    QString UsuarioBanco, UsuarioKill, SenhaKill;
    // "Permitir cancelamento de consultas".
    bool PermiteCancelar = true;
    // Extra set-up of the worker's own connection (the session table of the login).
    std::function<bool(QSqlDatabase &Conexao, QString *Erro)> PreparaSessao;
    // The worker's connection opened ahead (TPedidoConsulta::Antecipada).
    TConexaoAntecipada *Antecipada = nullptr;
    // How to wait; empty: AbreConsultaAguardando.
    TAbreConsulta Abre;
    // After a run with rows (the query log of the interactive edition); an exception
    // from it is logged and the result stands.
    std::function<void()> GravaLogConsulta;
    // After a run with rows, before the query log and the closing log line: what dresses
    // the result (classes, virtual columns, rules, print totals, chart). False: the run
    // counts as failed.
    std::function<bool(const TResultadoExecucao &Resultado)> Conclui;
    // The open analysis' change marks, where a run with rows marks a new result (null:
    // a run outside the screens).
    TAlteracoes *Alteracoes = nullptr;
    // Rows handed over in batches while they are read (the command-line query writes them
    // out as they come): the result then holds only the rows read last; Linhas counts all.
    const ombrix::dataset::RowBatches *Lotes = nullptr;
};

struct TResultadoExecucao {
    bool Ok = false;        // opened with at least one row
    bool Aberto = false;    // opened (maybe empty)
    bool Cancelado = false;
    int Linhas = 0;
    qint64 Milissegundos = 0;
    QString Selecionados;   // "Selecionados <n> em <hh:mm:ss>" when Ok
    QString Erro;           // the text shown when it did not open
    QString SqlLiteral;     // the statement as shown and logged
};

// "Selecionados " + rows + " em " + the elapsed time as hh:mm:ss.
QString TextoSelecionados(int Linhas, qint64 Milissegundos);
// The message for chosen columns left out of a grouped query (empty for none).
QString TextoCamposIgnorados(const QStringList &Captions);

// Runs the statement into Execucao.Resultado and tells the outcome through the sink.
// Never throws.
TResultadoExecucao ExecuteConsulta(const TExecucaoConsulta &Execucao);
