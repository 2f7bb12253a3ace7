#pragma once
// What the search form computes, without its window.
//
// Lookup (unique search of a table): the columns whose filter rows it offers (those of
// the table's first group holding a filterable column), the lookup statement over the
// table's key and plain filterable columns, and the condition that fixes a query to the
// records chosen, with the key values bound.
//
// Result filter: one row per result column; each row chosen becomes a condition of the
// dataset's filter text (data columns) or of the evaluator (calculated columns).
#include "core/qvufnger_dialeto.h"
#include "core/qvupropcol.h"
#include "query/qvucondicoes.h"
#include "query/qvudicionario.h"
#include "query/qvufragmentosql.h"
#include "query/qvumodeloconsulta.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The columns of the lookup's filter rows.
QList<const TColunaDicionario *> ColunasFiltroBusca(const TDicionario &Dicionario, const QString &Tabela);

struct TConsultaBusca {
    TFragmentoSQL Sql;
    QStringList Campos;      // result names, in select order ("COLUNA" + n)
    QStringList Expressoes;  // each column's EXPRES, without the table's own code
    QStringList Titulos;     // each column's caption (NOMUSU)
    QString Chaves;          // ";COLUNAn;" per key column
    QString Descricoes;      // ";COLUNAn;" per describing column (TIPFIL "L" or "S")
};

// The lookup statement of a table: SELECT DISTINCT <EXPRES AS COLUNAn, ...> FROM PATH
// code WHERE <Where> [ORDER BY <positions of the describing columns>]. Chaves: the
// table's key columns as "CODE.COLUMN" (upper case, the expanded first line of ID_UNI).
// PrefixoColuna: "COLUNA" or "coluna".
TConsultaBusca MonteConsultaBusca(const TDicionario &Dicionario, const QString &Tabela, const QStringList &Chaves,
                                  const TFragmentoSQL &Where, const QString &PrefixoColuna);

struct TEscolhaBusca {
    TFragmentoSQL Condicao;  // "(T.K = ? and ...)" CR LF " or (...)" CR LF, values bound
    QString Descricao;       // one "Title : value" line per describing column and record
    int Quantidade = 0;
};

// The condition of the records chosen; each record gives its values in the order of
// Consulta.Campos.
TEscolhaBusca ConfirmeBusca(const TConsultaBusca &Consulta, const QString &Tabela, const QList<QVariantList> &Registros);

// The dictionary column that the result filter's row of a result field is built from:
// for a data column (name starting with the column prefix) its dictionary row, found by
// the column properties' CODTAB and NOMCPO; when the dictionary does not hold the table
// (a viewer package read without it), the properties' filter kind (its second letter when
// it has two, as a package keeps it), else the kind of the field's values ("A" text, "Y"
// yes/no, "I" the others). For a calculated column (the expression prefix) the
// properties' filter kind, of data kind "A" when that kind or the column is text.
// Nothing when the field gets no row: another field, a column without properties, a
// column the table's dictionary has no row for, a column without filter kind. TipoDado:
// the field's own data kind ("A", "N", "D", "@", "L").
std::optional<TColunaDicionario> ColunaFiltroResultado(const QString &Campo, const QString &TipoDado,
                                                       const TPrefixosColuna &Prefixos,
                                                       const TPropriedadesColuna *Propriedades,
                                                       const TDicionario *Dicionario);

// One row of the result filter: its column and the row as the user left it.
struct TLinhaFiltroResultado {
    TColunaResultado Coluna;
    TLinhaFiltro Filtro;
};

struct TFiltroResultado {
    QString Filtro;      // the dataset's filter text
    QString Expressao;   // the evaluator's condition over calculated columns
    QString Descricao;   // one line per row that filters
    bool Escolheu = false;
};

// The conditions of the rows (those with operator "Todos" or without a value add nothing).
// Diferenciar: "Diferenciar maiúscula de minúscula" (text rows compare as typed).
TFiltroResultado MonteFiltroResultado(const QList<TLinhaFiltroResultado> &Linhas, bool Diferenciar = false);
