#pragma once
// Statement text with bound values: the pieces of which the query builders assemble a
// statement (FROM, SELECT, conditions, the whole statement).
//
// A TFragmentoSQL is a text and a list of values. Each value sits in the text as a marker
// made of private-use characters: U+E000, the value's index in decimal digits, U+E001.
// A marker holds no quote, "^", "=", ")", "," or blank, so every text operation of the
// builders (the swap of '"' into "'" and of "^" into '"', cutting a trailing " AND",
// wrapping in a sub-select, moving a table, replacing ":NAME" tokens) runs on Texto as on
// any other text and carries the values along. Joining two fragments renumbers the
// markers of the right one.
//
// Two passes end a fragment:
//  - Comando(): the statement's text, markers turned into "?" in text order, and the
//    values bound to them in that order (a marker used twice binds its value twice; an
//    exact number, TNumeroSQL, binds its text). LeiaFragmento runs it; DefineConsulta hands
//    it to the query runner.
//  - Literal(): the text with the values written as literals of the session's dialect
//    (LiteralSQL: quotes doubled, backslashes as they are, dates as the filter
//    conditions write them), for text that is shown or stored ("Última SQL", logs,
//    exports). Never executed.
#include "core/qvucontexto.h"
#include "core/qvuexecconsulta.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/sqlfill.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

struct TFragmentoSQL {
    QString Texto;
    QVariantList Valores; // by marker index

    TFragmentoSQL() = default;
    // SQL text without values. A text from the dictionary or the builders, never a value.
    TFragmentoSQL(const QString &Sql) : Texto(Sql) {}
    TFragmentoSQL(const char *Sql) : Texto(QString::fromUtf8(Sql)) {}

    // A value alone: one marker, bound when the statement runs.
    static TFragmentoSQL Valor(const QVariant &Valor);

    bool isEmpty() const { return Texto.isEmpty(); }
    bool operator==(const TFragmentoSQL &) const = default;

    TFragmentoSQL &operator+=(const TFragmentoSQL &Outro);
    friend TFragmentoSQL operator+(TFragmentoSQL A, const TFragmentoSQL &B) { return A += B; }

    // The statement for prepare(): markers as "?" and their values in text order. Throws
    // ombrix::Erro (Banco) when the text could not run as meant: a broken marker or one
    // without its value, a marker inside quotes, a "?" of its own or a ":NAME" outside
    // quotes (Qt would take either for a placeholder).
    TComandoSQL Comando() const;
    // The text with every value written as a literal of the session's dialect (a broken
    // marker is left out).
    QString Literal(const TContextoSessao &Contexto) const;
    QString Literal(const TDialetoSQL &Dialeto, const QString &FormatoData = {}) const;
};

// The fragment with each value for which Molde answers a text written as that text, its
// "%1" standing for the value (e.g. "CAST(%1 AS VARCHAR(3))"); the other values stay as
// they are.
TFragmentoSQL EnvolveValores(const TFragmentoSQL &Fragmento, const std::function<QString(const QVariant &)> &Molde);

// The ":NAME" tokens of a text that Qt would read as placeholders: outside quotes
// ('...', "...", `...`, [...]), a ":" not preceded by ":" (so "::varchar" is none) and
// followed by letters, digits or "_". In text order, with the ":".
QStringList ParametrosNoTexto(const QString &Sql);

// One entry of a parameter substitution: the name, with or without its ":", and what
// replaces it (usually TFragmentoSQL::Valor of the typed value).
struct TSubstituicao {
    QString Nome;
    TFragmentoSQL Valor;
};

// Replaces the parameter tokens of the text (ParametrosNoTexto) named in the list by their
// fragments. Tokens are matched whole, so ":DATA" never touches ":DATAFIM"; names compare
// exactly; when a name is listed twice the first entry holds. Text inside quotes and
// "::" casts stay as they are; tokens without an entry are kept.
TFragmentoSQL SubstituiParametros(const TFragmentoSQL &Texto, const QList<TSubstituicao> &Lista);

// Runs the fragment's statement (its values bound) and reads its rows into Dados, as every
// statement of the dictionary's or the user's texts runs (platform/dataset/sqlfill.h: one
// statement, read-only; exact decimals). Throws ombrix::Erro (Banco) with the reason:
// Comando()'s refusals, or the server's message. Lotes: the rows handed over in batches
// as they are read (platform/dataset/sqlfill.h, RowBatches).
void LeiaFragmento(ombrix::dataset::Dataset &Dados, const QSqlDatabase &Conexao, const TFragmentoSQL &Fragmento,
                   const ombrix::dataset::RowBatches *Lotes = nullptr);
// The statement of a query runner request (its text and values), through Comando().
void DefineConsulta(TPedidoConsulta &Pedido, const TFragmentoSQL &Fragmento);
