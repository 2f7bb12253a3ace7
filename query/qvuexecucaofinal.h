#pragma once
// One run of the open query, the same for the window, the task runner, the packer and the
// command-line query: the final statement is built (its questions go through the session's
// sink), the registry and the work table take it, the ABC total is asked of the server and
// bound, the statement runs into the result, the ABC classes are chosen, and the caller
// concludes with the rows. The windows only answer the questions and show the result.
//
// One failure form: a fault stops the run with its text, given once through the session's
// sink (a box in the window, the run tree or the log without one) and returned in Erro.
#include "query/qvuexecucao.h"
#include "query/qvumontaconsulta.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TAssistenteConsulta;
class TOrdemConsulta;

struct TEntradaConsultaFinal {
    // The query and its column work table (their order, synthesis and ABC lists).
    TAssistenteConsulta *Assistente = nullptr;
    TOrdemConsulta *Ordem = nullptr;
    // The column registry the build fills.
    TRegistroPropColuna *Registro = nullptr;
    // How the statement runs (qvuexecucao.h): the session (Contexto), the connection (not
    // valid: the statement is only built), the result dataset, the query-log name, the
    // waiting. Sql, ABC and CamposIgnorados are the run's; Conclui is Conclui below.
    TExecucaoConsulta Execucao;
    // Where the temporary files of the ABC classification are listed.
    QStringList *ArquivosTemporarios = nullptr;
    // Once built and the ABC total bound, before the rows are asked: the saved column
    // properties go on the registry, the result gets its hooks.
    std::function<void(const TConsultaMontada &Consulta)> Preparada;
    // With the rows (the chosen classes in ABC mode): what the caller makes of them. False:
    // the run counts as failed. An exception is the run's failure.
    std::function<bool(const TConsultaMontada &Consulta, const TResultadoExecucao &Execucao)> Conclui;
};

struct TConsultaFinalExecutada {
    // The statement ran and returned rows that the caller concluded with.
    bool Ok = false;
    // The statement was built (Consulta holds it); none after a question answered No.
    bool Montada = false;
    bool ABC = false;
    // The statement was sent to the server (Execucao tells how it went).
    bool Executada = false;
    // Why the run stopped (empty after a No or an empty result), as the sink got it.
    QString Erro;
    std::optional<TConsultaMontada> Consulta;
    TResultadoExecucao Execucao;
};

// Builds and runs the query. Never throws.
TConsultaFinalExecutada MonteEExecuteConsulta(const TEntradaConsultaFinal &Entrada);
