#pragma once
// Reading a statement text for what lies outside its quoted parts: statement separators,
// comment marks, quotes left open. The dictionary's SQL fragments (filters, join rules,
// expressions) are pieces of one statement; this is how the suite makes sure that they
// stay one.
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QList>
#include <QString>

namespace ombrix::dataset {

// How a server reads quotes and comments. Each server's own reading is one of these; a
// server of no known kind is read by all of them together.
enum class RegrasSQL {
    // '...' and "..." with the quote doubled, `...`; comments "--", "/* */" and "#" (what
    // any of the servers below might take for a quote or a comment).
    Padrao,
    // MariaDB (without NO_BACKSLASH_ESCAPES): '...' and "..." are texts in which a
    // backslash takes the next character, `...` a name; comments "--", "/* */" and "#".
    BarraInvertida,
    // PostgreSQL: '...' with the quote doubled (standard strings: a backslash is a
    // character), E'...' with backslashes, "..." (U&"..." with escapes), $tag$...$tag$ (the
    // tag of letters, "_", digits not first, and any character beyond ASCII, as in a name),
    // "--" and nested "/* */"; "#" is an operator there. Names take any character beyond
    // ASCII too.
    PostgreSQL,
    // Oracle: '...' and "..." with the quote doubled, q'c...c' (the closing mark the
    // opening one's pair), "--" and "/* */".
    Oracle,
    // Firebird: '...' and "..." with the quote doubled, q'c...c' as Oracle's, "--" and
    // "/* */" (not nested); a backslash, "#" and "`" are plain characters.
    Firebird,
    // SQL Server: '...' with the quote doubled, "..." and [...] names ("]]" a "]"), "--" and
    // nested "/* */".
    SQLServer,
};

// A name of a statement text as a server reads it: a word outside quotes and comments
// (letters, digits, "_" and "$"), or the name between the quotes that make one ("..." of
// the standard, `...` of MariaDB), with the depth of parentheses it stands in.
struct TPalavraSQL {
    QString Texto;               // as written; a quoted name without its quotes
    qsizetype Posicao = 0;
    int Profundidade = 0;        // parentheses open before it
    bool Citada = false;         // a quoted name
    bool AntesDeParentese = false; // a "(" follows, after blanks (a function's call)
};

struct TVarreduraSQL {
    qsizetype Separador = -1;      // the first ";" outside quotes and comments
    qsizetype Comentario = -1;     // where the first comment begins
    QString MarcaComentario;       // "--", "/*" or "#"
    bool AspasAbertas = false;     // the text ends inside quotes
    bool ComentarioAberto = false; // the text ends inside a "/* */" comment
    bool ComandoAposSeparador = false; // a separator is followed by more than blanks, ";" and comments
    // The names, in order; the lowest depth met (below 0: a ")" closes what the text did
    // not open) and the depth at the end (above 0: a "(" left open).
    QList<TPalavraSQL> Palavras;
    int ProfundidadeMinima = 0;
    int ProfundidadeFinal = 0;
    // A PostgreSQL name written with escapes (U&"..."): what it names is not what it shows.
    bool NomeComEscapes = false;
};

TVarreduraSQL VarreSQL(const QString &Texto, RegrasSQL Regras);

// Where a reading asks a sequence for its next value, which moves the sequence on for every
// row read: NEXT VALUE FOR (Firebird, MariaDB, SQL Server), NEXTVAL (PostgreSQL's function,
// Oracle's SEQ.NEXTVAL, MariaDB's function), and the names given in Funcoes when called
// (Firebird's GEN_ID); the form found as written, or empty.
QString ProximoValorDeSequencia(const TVarreduraSQL &Leitura, const QStringList &Funcoes = {});

// The readings of a text by every server's rules (each rule set once).
const QList<RegrasSQL> &TodasRegrasSQL();

// What makes a dictionary fragment unfit to stand inside a statement, read by the given
// rules (a text is refused when any of its readings finds a separator, a comment mark or an
// open quote); empty when it is fit. Without rules: by every server's rules.
QString ProblemaFragmentoSQL(const QString &Texto, const QList<RegrasSQL> &Regras = TodasRegrasSQL());

// Makes a MariaDB connection take one statement a text (the Qt driver turns the server's
// multi-statement mode on at every opening). False when the server refused; true for other
// servers.
bool DesligaVariosComandos(const QSqlDatabase &Conexao);

} // namespace ombrix::dataset
