#pragma once
// The SQL script of the dictionary rows of one table: one INSERT ... SELECT ... UNION ALL
// statement per dictionary table (OX_ARQ, OX_GRU, OX_SQL from the origin side, OX_LAY,
// OX_DOM, and the installation's own columns in TP_LAY), every column of each, each SELECT one row of literals closed by " FROM DUAL". The database writes the
// rows' text: one statement per section reads the rows with every value passed through
// TRATACARACTER and quoted by the statement (its quotes doubled, a carriage return spelt
// out as an expression), so a quote, a backslash, a CR or an accent in a value stays what
// it is (backslashes are not doubled: on MySQL the script sets NO_BACKSLASH_ESCAPES at its
// top, as the suite's sessions do).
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
// It begins with CabecalhoScript's lines. An unknown code gives no lines.
// Throws ombrix::Erro on a database error, a failed read of rows included (naming the
// dictionary table and the code).
QStringList GeraScript(QSqlDatabase Db, const QString &Prefixo, TCodigoDialeto Dialeto, const QString &Codigo);

// The lines of the statements a script begins with, each closed by ";": the text's
// encoding (UTF-8, as SalvaScript writes it) on PostgreSQL and MySQL, and on MySQL the
// session mode of the suite's sessions (NO_BACKSLASH_ESCAPES, PIPES_AS_CONCAT), so that the
// script runs as written in the server's own client. Firebird's isql takes the encoding
// from its command line ("-ch UTF8"), before the script: there the script stops at its
// first statement, before any row is written, when the connection is in another one.
QStringList CabecalhoScript(TCodigoDialeto Dialeto);

// The file name of a table's script: "MD" + code + ".sql", each character of the code that
// is not a letter, a digit, "-" or "_" written as "~" and its UTF-8 bytes in hexadecimal,
// so that different codes never share a file.
QString NomeArquivoScript(const QString &Codigo);

// Writes the script of every table of OX_ARQ to Pasta + NomeArquivoScript(code), replacing
// existing files; returns the files written (each once). Two codes whose names differ only
// in letter case (one file on some disks) are refused before any file is written. Throws
// ombrix::Erro on a database or file error (files already written stay).
QStringList GeraScriptTodas(QSqlDatabase Db, const QString &Prefixo, TCodigoDialeto Dialeto, const QString &Pasta);

// Saves script lines as a UTF-8 text file. Throws ombrix::Erro when it cannot.
void SalvaScript(const QStringList &Linhas, const QString &Arquivo);
