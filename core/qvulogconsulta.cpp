/*
 * Keeps the last query run in one program-wide record, created on the first call of LogConsulta.
 */
#include "core/qvulogconsulta.h"

void TLogConsulta::RegistraExecucao(const QDateTime &Fim, const QString &NomeConsulta, qint64 Duracao,
                                    int QtdLinhas, const QString &Texto)
{
    DataHora = Fim;
    Nome = NomeConsulta;
    Milissegundos = Duracao;
    Linhas = QtdLinhas;
    Sql = Texto;
    // Cleared so that an earlier run's messages and notes never carry over.
    Mensagens.clear();
    Observacoes.clear();
}

TLogConsulta &LogConsulta()
{
    static TLogConsulta registro;
    return registro;
}
