#pragma once
// The condition of a filter row, as a statement fragment whose user values are bound.
//
// A row's operator (its index in the row's list, query/qvuoperadores.h) and the values of
// its editors become one condition on the row's column: a like-pattern for text rows, a
// comparison or "between" for intervals, dates and hours, "=", "<>", "in" or "not in" for
// domain codes, the value list's condition for a value-list row, IS NULL / IS NOT NULL for
// "Vazio" and "Preenchido". Typed values never enter the text: they are markers of the
// fragment (query/qvufragmentosql.h), so the caller's swap of '"' into "'" and of "^" into
// '"' on the condition text leaves them alone, and TFragmentoSQL::Literal() writes them
// back as the dialect's literals for the text that is shown or stored.
#include "core/qvucontexto.h"
#include "query/qvufragmentosql.h"
#include "query/qvumodeloconsulta.h"

#include <QString>

// How the conditions are built.
struct TOpcoesCondicao {
    // The final statement (true) writes the negated text tests as
    // "(X is null or not(upper(X) like ?)) "; the lookup (false) as
    // "(X is null or upper(X) not like ?) ".
    bool Descreve = true;
    // "Diferenciar maiúscula de minúscula": text tests compare the column as it is and the
    // typed text as typed; otherwise both are upper-cased.
    bool Diferenciar = false;
};

// The condition of one row.
struct TCondicaoFiltro {
    // The row filters: a condition was written (empty Condicao otherwise).
    TFragmentoSQL Condicao;
    // The user entered a value for it (a drop-down holding a single item does not count).
    bool ComValor = false;
    // The row's readable line for the filter memo: " " + hint + ": " + the values as the
    // user sees them (" " + function + ":  " + hint + ": ..." for a parameter row); empty
    // when the row does not filter.
    QString Descricao;
};

// The condition of the row (empty for "Todos", a row without a usable value, a parameter
// row or a yes/no row, whose fields the final statement tests itself). Throws ombrix::Erro
// (Conversao) with "Número inválido em <caption>: <text>" when a number the row needs
// is not one. Numbers are read with the decimal comma: with a "," in the text, "." groups
// thousands; without one, "." is the decimal point.
TCondicaoFiltro MontaCondicaoFiltro(const TLinhaFiltro &Linha, const TContextoSessao &Contexto,
                                    const TOpcoesCondicao &Opcoes = {});

// The row's readable line for the filter memo, as MontaCondicaoFiltro gives it; empty
// for "Todos" and for a row without a usable value.
QString DescricaoFiltro(const TLinhaFiltro &Linha);

// A column of the result held in memory.
struct TColunaResultado {
    QString Campo;           // its field name
    bool Calculada = false;  // a calculated column: the condition is the evaluator's
    bool Texto = false;      // it holds text (values are compared quoted)
};

// The condition of a row over a result column, in the filter language of the result
// dataset, or for a calculated column in the evaluator's; empty when the row does not
// filter. Texts are tested with like-patterns (both sides upper-cased unless Diferenciar,
// "Diferenciar maiúscula de minúscula"), intervals and the one-sided
// comparisons on the typed values, dates on the days of the row or of its period (from
// its first to its last second). The result holds what the final statement decoded: the
// domain's description, the value list's caption; so the items of a domain or value-list
// row are matched by their captions, not by their codes. "Múltipla Inclusão" keeps a
// record holding any of the dialog's items, "Múltipla Exclusão" one holding none of them.
QString CondicaoResultado(const TLinhaFiltro &Linha, const TColunaResultado &Coluna, bool Diferenciar = false);
// What the result column keeps as its filter value for the row: the drop-down item's
// caption, or "," + value + "," for each value chosen in the dialog.
QString ValorEscolhaResultado(const TLinhaFiltro &Linha);

// The value that replaces a parameter row's name in the statement (empty when the row has
// none). A value-list parameter gives the value of its chosen item's condition: the text
// after its first "=", without the closing parenthesis.
TFragmentoSQL ValorParametro(const TLinhaFiltro &Linha);

// The conditions of every row of the query's sources, in order, each one preceded by
// CR LF + "and " when Prefixo or the text before it is not empty. Escolheu (when given)
// tells whether a row with a value gave a condition. Throws as MontaCondicaoFiltro.
TFragmentoSQL CondicaoFiltros(const TModeloConsulta &Modelo, const TContextoSessao &Contexto,
                              const TOpcoesCondicao &Opcoes = {}, const QString &Prefixo = {},
                              bool *Escolheu = nullptr);
