#pragma once
// The server side of the session in the workstation's data: the connection the login
// opened (by its name), the session's context, and the server queries of the login, the
// metadata cache and the task list. Every component carries its name as objectName.
//
// Server queries (TQueryServidor) hold a statement and run it on the session's connection;
// a "provider pair" da_X -> qr_X is a server query whose rows land in the in-memory dataset
// qr_X.
#include "platform/dataset/dataset.h"
#include "core/qvucontexto.h"
#include "core/qvufnger_email.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>

class TDadosSessao;

// A statement run on the session's connection.
class TQueryServidor : public QObject
{
    Q_OBJECT
public:
    TQueryServidor(const QString &Nome, const TDadosSessao &Sessao, QObject *Dono,
                   ombrix::dataset::Dataset *Destino = nullptr);

    QString SQL;                     // the statement (lines joined by CR LF)
    QVariantList Parametros;         // bound values of its "?" marks
    std::function<void()> BeforeOpen;

    // The dataset that receives the rows: the provider's client dataset, or the query's own.
    ombrix::dataset::Dataset &Dados() { return m_destino ? *m_destino : m_proprio; }
    // Runs BeforeOpen and the statement, and opens the dataset with its rows: the reads of
    // the login, the cache and the value lists, whose statements carry the dictionary's
    // texts, run as every such statement (platform/dataset/sqlfill.h: one statement, in a
    // read-only transaction). Throws ombrix::dataset::DatasetError with the server's message.
    void Abre();
    void Fecha();
    bool Ativa() { return Dados().isActive(); }
    // Runs one of the suite's own writes (a statement without rows, in the caller's
    // transaction); the number of rows changed.
    int ExecSQL();
    QSqlDatabase Conexao() const;

private:
    const TDadosSessao &m_sessao;
    ombrix::dataset::Dataset *m_destino;
    ombrix::dataset::Dataset m_proprio;
};

class TDadosSessao : public QObject
{
    Q_OBJECT
public:
    explicit TDadosSessao(QObject *parent = nullptr);

    // The connection is the session's (opened by the login under this name).
    QString NomeConexao = QStringLiteral("ombrix_principal");
    QSqlDatabase SQLConnection() const;
    // The session of the connection (the main form's context, set with the connection):
    // its dialect, schema and result-column prefixes. Null: a context of no dialect.
    const TContextoSessao *Contexto = nullptr;
    const TContextoSessao &contexto() const;
    // Runs after every connection of SQLConnection: reads the session id on SQL Server.
    void DBGeralAfterConnect();
    QString IdSessao;  // SQL Server session number (used by the query cancel)
    // The session's SMTP server as the e-mail form last confirmed it, with the password
    // typed in the session (memory only; a login forgets it).
    TConfiguracaoSMTP ServidorEmail;

    // Server reads through providers.
    ombrix::dataset::Dataset *qr_BaseOrigem, *qr_Busca, *qr_Agenda;
    TQueryServidor *da_BaseOrigem, *da_Busca, *da_Agenda;
    // Other server queries.
    TQueryServidor *da_ListaVariavel, *qr_Select, *qr_Atualizacao;

    void da_AgendaBeforeOpen();
};
