#pragma once
// Reading a statement text for what lies outside its quoted parts: statement separators,
// comment marks, quotes left open. The dictionary's SQL fragments (filters, join rules,
// expressions) are pieces of one statement; this is how the suite makes sure that they
// stay one.
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>

namespace ombrix::dataset {

// How a server reads quotes and comments.
enum class RegrasSQL {
    // '...' and "..." with the quote doubled, `...`; comments "--", "/* */" and "#".
    Padrao,
    // The same, with a backslash taking the next character inside '...' and "..." (MariaDB
    // without NO_BACKSLASH_ESCAPES).
    BarraInvertida,
    // PostgreSQL: '...' (E'...' with backslashes), "...", $tag$...$tag$, "--" and nested
    // "/* */"; "#" is an operator there.
    PostgreSQL,
};

struct TVarreduraSQL {
    qsizetype Separador = -1;      // the first ";" outside quotes and comments
    qsizetype Comentario = -1;     // where the first comment begins
    QString MarcaComentario;       // "--", "/*" or "#"
    bool AspasAbertas = false;     // the text ends inside quotes
    bool ComentarioAberto = false; // the text ends inside a "/* */" comment
    bool ComandoAposSeparador = false; // a separator is followed by more than blanks, ";" and comments
};

TVarreduraSQL VarreSQL(const QString &Texto, RegrasSQL Regras);

// What makes a dictionary fragment unfit to stand inside a statement, read by both the
// plain rules and the backslash rules (a text is refused when either reading finds a
// separator, a comment mark or an open quote); empty when it is fit.
QString ProblemaFragmentoSQL(const QString &Texto);

// Throws DatasetError when the statement would run as more than one on the connection's
// server: PostgreSQL through the Qt driver takes a text of several statements and runs them
// all. MariaDB connections refuse them themselves (DesligaVariosComandos), Firebird always.
void ExigeUmComando(const QSqlDriver *Driver, const QString &Sql);

// Makes a MariaDB connection take one statement a text (the Qt driver turns the server's
// multi-statement mode on at every opening). False when the server refused; true for other
// servers.
bool DesligaVariosComandos(const QSqlDatabase &Conexao);

} // namespace ombrix::dataset
