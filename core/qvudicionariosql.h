#pragma once
// The dictionary's texts that the suite writes into its statements (filters, join rules,
// expressions, sub-selects, names, key lists, table paths): each must be a piece of one
// statement that does no more than its column says. The import tool, the dictionary editor
// and the metadata cache refuse, by this one check, a text that
//  - read by any server's rules (core: platform/dataset/comandosql.h), holds a statement
//    separator, a comment mark or an open quote;
//  - opens or closes parentheses it does not close or open, or holds a set operator
//    (UNION, INTERSECT, EXCEPT, MINUS) outside parentheses, so that it could turn its
//    query into another;
//  - names the users' table OX_USU outside quotes (the passwords live there; the
//    dictionary may describe the suite's other tables, such as the run log OX_HND);
//  - calls one of the servers' administrative, file or waiting functions (PostgreSQL
//    pg_sleep, pg_terminate_backend, lo_..., MariaDB SLEEP, BENCHMARK, Firebird GEN_ID, ...)
//    or names a PostgreSQL name written by escapes (U&"...");
//  - in a column that holds a name, a list of names or a table path, is anything else.
// The statements put each condition between parentheses of their own.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What a dictionary column holds, as its statement takes it.
enum class TTipoTextoSQL {
    Condicao,  // a condition (WHERE, ON): base filter, join rule, relation filter, list key
    Expressao, // a value: a column's expression, a proportion, a list's description
    Consulta,  // a sub-select that stands in a FROM between parentheses
    Nome,      // one name: a column's physical name, a list table's code
    ListaNomes, // names separated by commas (qualified or not), one list a line: key columns
    Caminho,   // a table's path: names separated by ".", "\" or "/" (a folder in front)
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

// Why a text of the given kind is unfit; empty when it is fit (an empty text is).
QString ProblemaTextoSQLDicionario(const QString &Texto, TTipoTextoSQL Tipo);

// The refusal of one text, naming the table, the row (its key as the user knows it) and
// the column; empty when the text is fit. The column's kind comes from the list.
QString RecusaTextoSQLDicionario(const QString &Tabela, const QString &Linha, const QString &Coluna,
                                 const QString &Texto);

// The refusals of one row: Valor gives each column's text (a column the row lacks: empty).
QStringList RecusasLinhaDicionario(const QString &Tabela, const std::function<QString(const QString &Coluna)> &Valor);

// The heading over a list of refusals.
QString TituloRecusasSQLDicionario();
