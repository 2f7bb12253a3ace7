#pragma once
// The dictionary's texts that the suite writes into its statements (filters, join rules,
// expressions, sub-selects, names, key lists, table paths): each must be a piece of one
// statement that does no more than its column says. The import tool, the dictionary editor
// and the metadata cache refuse, by this one check, a text that
//  - read by the rules of the server in use (the installation's, or at an import the
//    target's: core/qvufnger_dialeto_leitura.h; a server of no known kind by every
//    server's rules), holds a statement separator, a comment mark or an open quote;
//  - opens or closes parentheses it does not close or open, or holds a set operator
//    (UNION, INTERSECT, EXCEPT, MINUS) outside parentheses, so that it could turn its
//    query into another;
//  - names the users' table OX_USU outside quotes (the passwords live there; the
//    dictionary may describe the suite's other tables, such as the run log OX_HND);
//  - calls one of that server's administrative, file or waiting functions, or one that runs
//    a statement given as a text (PostgreSQL pg_sleep, lo_..., ts_stat, query_to_xml,
//    MariaDB SLEEP, Firebird GEN_ID, Oracle's DBMS_SQL, SQL Server's OPENROWSET, ...), names
//    a catalog that shows other sessions' statements or any table's values
//    (pg_stat_activity, PROCESSLIST, MON$STATEMENTS, V$SQL, pg_stats), the next value of a
//    sequence, or a PostgreSQL name written by escapes (U&"...");
//  - in a column that holds a name, a list of names or a table path, is anything else.
// The statements put each condition between parentheses of their own. Whatever the check
// misses never runs as a second statement nor writes: the suite sends such statements one
// at a time in read-only transactions (platform/dataset/sqlfill.h).
#include "core/qvufnger_dialeto.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What a dictionary column holds, as its statement takes it.
enum class TTipoTextoSQL {
    Condicao,  // a condition (WHERE, ON): base filter, join rule, relation filter, list key
    Expressao, // a value: a column's expression, a proportion, a list's description
    Consulta,  // a sub-select that stands in a FROM between parentheses
    Nome,      // one name: a list table's code, an installation's own column
    NomeCampo, // a column's name, or ":" and a name (a function's parameter row)
    ListaNomes, // names separated by commas (qualified, also by a table's code, or not), one
                // list a line: key columns
    Caminho,   // a table's path: names (quoted as the server quotes names, or not) separated
               // by ".", a folder in front ("\" or "/")
    Pasta,     // a table's alias, which only as a folder (it holds a "\") goes in front of its path
};

struct TColunaSQLDicionario {
    QString Tabela; // "OX_ARQ"
    QString Coluna; // "FILBAS"
    TTipoTextoSQL Tipo = TTipoTextoSQL::Condicao;
};

// Every such column, table by table (OX_ARQ, OX_SQL, OX_LAY, TP_LAY).
const QList<TColunaSQLDicionario> &ColunasSQLDicionario();
// The columns of one dictionary table (upper-case name); empty for the others.
QStringList ColunasSQLDicionario(const QString &Tabela);
// The kind of a column; Condicao for a column not in the list.
TTipoTextoSQL TipoTextoSQLDicionario(const QString &Tabela, const QString &Coluna);

// A row of a dictionary table as the user knows it ("tabela CLI", "relação CLI - PED",
// "tabela CLI, coluna NOMCLI"), from its key columns' values.
QString LinhaDicionario(const QString &Tabela, const std::function<QString(const QString &Coluna)> &Valor);

// Why a text of the given kind is unfit on the server of the dialect; empty when it is fit
// (an empty text is).
QString ProblemaTextoSQLDicionario(const QString &Texto, TTipoTextoSQL Tipo, TCodigoDialeto Dialeto);

// The refusal of one text, naming the table, the row (its key as the user knows it) and
// the column; empty when the text is fit. The column's kind comes from the list.
QString RecusaTextoSQLDicionario(const QString &Tabela, const QString &Linha, const QString &Coluna,
                                 const QString &Texto, TCodigoDialeto Dialeto);

// The refusals of one row: Valor gives each column's text (a column the row lacks: empty).
QStringList RecusasLinhaDicionario(const QString &Tabela, const std::function<QString(const QString &Coluna)> &Valor,
                                   TCodigoDialeto Dialeto);

// The heading over a list of refusals.
QString TituloRecusasSQLDicionario();
