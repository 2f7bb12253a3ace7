#pragma once
// The dictionary's texts that the suite writes into its statements as SQL (filters, join
// rules, expressions, table names): each must be a piece of one statement. The import tool,
// the dictionary editor and the metadata cache refuse a text that holds a statement
// separator, a comment mark or an open quote, by this one check.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct TColunaSQLDicionario {
    QString Tabela; // "OX_ARQ"
    QString Coluna; // "FILBAS"
};

// Every such column, table by table.
const QList<TColunaSQLDicionario> &ColunasSQLDicionario();
// The columns of one dictionary table (upper-case name); empty for the others.
QStringList ColunasSQLDicionario(const QString &Tabela);

// A row of a dictionary table as the user knows it ("tabela CLI", "relação CLI - PED",
// "tabela CLI, coluna NOMCLI"), from its key columns' values.
QString LinhaDicionario(const QString &Tabela, const std::function<QString(const QString &Coluna)> &Valor);

// The refusal of one text, naming the table, the row (its key as the user knows it) and
// the column; empty when the text is fit.
QString RecusaTextoSQLDicionario(const QString &Tabela, const QString &Linha, const QString &Coluna,
                                 const QString &Texto);

// The heading over a list of refusals.
QString TituloRecusasSQLDicionario();
