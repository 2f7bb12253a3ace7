#pragma once
// The query log of the company database (OX_HND): one row per query that returned rows,
// written from the query-log record.
#include "core/qvucontexto.h"
#include "core/qvuexecconsulta.h"
#include "core/qvulogconsulta.h"

#include <QSqlDatabase>

// The insert of the record's row: the eleven columns with bound values (CODFIL is the
// installation's branch, read first). NOMCON "SemNome" when blank, QTDMIN whole minutes,
// SERVER "T"/"F", SQLTXT the last 4000 characters of the statement text, LOGCON the
// collected messages with double quotes as single ones.
TComandoSQL ComandoLogConsulta(const TContextoSessao &Contexto, const TLogConsulta &Log, const QString &Filial);

// Writes the row inside the caller's transaction (the branch read first); raises
// ombrix::Erro (Banco).
void InsereLogConsulta(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TLogConsulta &Log);
// Writes the row in a transaction of its own; the statement goes to the log as rendered
// text. On failure the transaction is rolled back and ombrix::Erro (Banco) is thrown.
void GravaLogConsulta(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TLogConsulta &Log);
