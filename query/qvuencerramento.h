#pragma once
// The system's end signal (SIGTERM, Ctrl+C) in a program without windows that runs a
// statement (the command-line query, the packer): the statement that runs, or the one about
// to run, is stopped on the server (as Dravik's tasks stop theirs, Firebird included), so
// that it never goes on waiting there (for a lock, say) after the program; the run then
// ends as cancelled and the program with it, its work folders removed on the way out. The
// login's waits are cut by the watcher of waits on the database (core/qvuesperabanco.h).
// Made as the program starts, so the signal is heard from then on.
#include "query/qvuexecucao.h"

class QTextStream;
class TExecutorConsulta;

class TEncerramentoSemJanela
{
public:
    // Erros: where the program says it was asked to end.
    explicit TEncerramentoSemJanela(QTextStream &Erros);
    ~TEncerramentoSemJanela();
    TEncerramentoSemJanela(const TEncerramentoSemJanela &) = delete;
    TEncerramentoSemJanela &operator=(const TEncerramentoSemJanela &) = delete;

    // How the run waits for its statement: the runner in an event loop, which hears the
    // signal; a signal that came before the statement started stops it as it starts.
    TAbreConsulta Abertura();
    // True once the end was asked for.
    bool Pedido() const;

private:
    TExecutorConsulta *m_executor = nullptr;
};
