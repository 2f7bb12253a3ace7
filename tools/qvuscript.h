#pragma once
// The SQL script of the dictionary rows of one table: one INSERT ... SELECT ... UNION ALL
// statement per dictionary table (OX_ARQ, OX_GRU, OX_SQL from the origin side, OX_LAY,
// OX_DOM, and the installation's own columns in TP_LAY), every column of each, each SELECT one row of literals closed by " FROM DUAL". The database writes the
// rows' text: one statement per section reads the rows with every value passed through
// TRATACARACTER and quoted by the statement (its quotes doubled), so a quote, a backslash
// or an accent in a value stays what it is (backslashes are not doubled: on MySQL the
// script runs under NO_BACKSLASH_ESCAPES, as the suite's sessions do).
//
// The layout is Oracle's (a missing number TO_NUMBER(null), 0 on MySQL; a missing text '').
// Where that would not run or not give the same rows back, the dialect's form is used:
// PostgreSQL and Firebird write typed nulls, Firebird types its text literals as VARCHAR
// and takes the SELECT without the parentheses (its statements close with a line ";").
#include "core/qvufnger_dialeto.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The statement that gives, for the rows of one dictionary table whose key equals the
// bound code, the text of each row's SELECT (column LINHA).
QString SqlLinhasScript(const QString &Tabela, const QString &Prefixo, TCodigoDialeto Dialeto);

// The script's lines for one table code (trimmed before it is bound); no line between
// statements is empty or blank (those inside a quoted value stay, as the value has them).
// An unknown code gives no lines. Throws ombrix::Erro on a database error.
QStringList GeraScript(QSqlDatabase Db, const QString &Prefixo, TCodigoDialeto Dialeto, const QString &Codigo);

// Writes the script of every table of OX_ARQ to Pasta + "MD" + code + ".sql" (only
// letters, digits and "_" of the code), replacing existing files; returns the files
// written. Throws ombrix::Erro on a database or file error (files already written stay).
QStringList GeraScriptTodas(QSqlDatabase Db, const QString &Prefixo, TCodigoDialeto Dialeto, const QString &Pasta);

// Saves script lines as a UTF-8 text file. Throws ombrix::Erro when it cannot.
void SalvaScript(const QStringList &Linhas, const QString &Arquivo);
