#pragma once
// The statements with which the suite reads a server session's id and stops the statement
// that session runs, per dialect, as text without connections (the session family of
// core/qvuesperabanco.h runs them; tests read them). A session id enters a text only when
// it is digits alone.
#include "core/qvucomandosql.h"
#include "core/qvufnger_dialeto.h"

#include <QString>
#include <QStringList>

// How a user's Cancel reaches the server.
enum class TModoCancelamento {
    Padrao, // Cancel where the dialect offers it
    Nenhum, // no Cancel
};

// True when the dialect offers the user's Cancel in that mode (Oracle, SQL Server,
// PostgreSQL, MariaDB/MySQL).
bool ServidorCancelavel(TCodigoDialeto TipoServidor, TModoCancelamento Modo = TModoCancelamento::Padrao);
// True when the program's end stops a running statement of that dialect on the server
// (Firebird too).
bool ServidorCancelavelNoEncerramento(TCodigoDialeto TipoServidor);

// The statement with which a new connection reads its own session id (column ID); empty
// for an unknown dialect.
QString TextoIdSessao(TCodigoDialeto TipoServidor);
// A session id as the servers give it: digits only (anything else is refused).
bool IdSessaoValido(const QString &Id);
// Oracle: the row of V$SESSION of one SID, for the session's database user.
TComandoSQL TextoSessaoOracle(const QString &Sid, const QString &UsuarioBanco);
// Oracle: "ALTER SYSTEM KILL SESSION 'sid, serial#'". Empty when an id is not valid.
QString TextoKillOracle(const QString &Sid, const QString &Serial);
// SQL Server: "KILL " + the session id. Empty when the id is not valid.
QString TextoKillSQLServer(const QString &Spid);
// PostgreSQL: "SELECT pg_cancel_backend(pid)". Empty when the id is not valid.
QString TextoCancelaPostgreSQL(const QString &Pid);
// MariaDB/MySQL: "KILL QUERY " + the connection id (the connection stays). Empty when the
// id is not valid.
QString TextoCancelaMySQL(const QString &Id);
// Firebird: the running statements of the attachment deleted from the monitoring table
// (the server cancels them; the attachment stays). Empty when the id is not valid.
QString TextoCancelaFirebird(const QString &Id);
// Statements that count (column 0, above 0) whether the session waits on a lock that
// another session holds (PostgreSQL, MariaDB/MySQL: a table's, then a row's, which needs
// the right to read the InnoDB transactions; Firebird: a running statement that waited on
// a row, or that reads nothing, from its monitoring tables); none for another dialect or
// an id that is not valid.
QStringList TextosEsperaTrava(TCodigoDialeto TipoServidor, const QString &Id);
