#pragma once
// The query-log record: what the last query that returned rows was, for the query log
// (OX_HND) and the server edition's task runner. The run of the final statement fills the
// run part; the login fills the user part. One record per program, used on the GUI thread.
#include <QDateTime>
#include <QString>

struct TLogConsulta {
    // The run: when it ended, the name (the open format's file name, or the query's
    // identification caption when no format is open), its length, the rows and the
    // statement as shown (values written as literals).
    QDateTime DataHora;
    QString Nome;
    qint64 Milissegundos = 0;
    int Linhas = 0;
    QString Sql;
    // Texts that a run starts empty: the messages collected in the run tree since the
    // query ended (one per line) and the run's own notes.
    QString Mensagens;
    QString Observacoes;
    // The user part, set at login: the user's branch and code, whether the program is the
    // server edition, and the computer's name.
    QString FilialUsuario;
    QString CodigoUsuario;
    bool Servidor = false;
    QString NomeComputador;

    // The run's part anew (the user part stays).
    void RegistraExecucao(const QDateTime &Fim, const QString &NomeConsulta, qint64 Duracao, int QtdLinhas,
                          const QString &Texto);
    // Whole minutes of the run (truncated).
    qint64 Minutos() const { return Milissegundos / 60000; }
};

// The record of the running program.
TLogConsulta &LogConsulta();
