#pragma once
// The FROM list of a query: its source tables joined along the relations of the
// dictionary (OX_SQL), walked depth-first from each source in the order the sources were
// added. Two forms:
//  - ANSI (every server type except Oracle): explicit joins (" inner ", " left " or
//    " right " + "join "), each table followed by its ON condition, "(+)" marks removed
//    and every double quote removed from the list;
//  - Oracle: a comma-separated table list, the join conditions collected apart (for the
//    WHERE clause) with their "(+)" marks, each condition on one line.
// The walk also collects the base filters of the joined tables and the filters of the
// followed relations, and the identification caption (the tables' names joined by " X ").
// A table hanging off an optional table is joined by " left " where its relation would
// give " inner " (Oracle: its columns get the "(+)" marks), so that the rows kept without
// the optional table stay; a missing middle table then leaves its children empty too,
// the nearest a chain of joins comes to an inner join below an outer one.
// In the ANSI form the filters of a table joined through its optional end (" left ") go
// into its ON condition, so that they keep the rows without a partner; those of the tables
// written before a " right " join, and the filter of that relation, go into the ON
// condition of the right join; the others go to the WHERE clause (cFiltroBase).
//
// Pure text over the dictionary snapshot: no cursor moves, no dataset is touched.
#include "core/qvufnger_dialeto.h"
#include "query/qvudicionario.h"

#include <QString>
#include <QStringList>

class TModeloConsulta;

// What the walk writes for a query.
struct TResultadoFrom {
    QString cFrom;          // the FROM list, without the word "from"
    QString cJuncoes;       // Oracle form: the join conditions, joined by " and "
    QString cJuncoesExtras; // decoding joins, added by the field list builder
    QString cFiltroBase;    // base filters and relation filters, joined by " AND "
    QString Identificacao;  // the identification caption: "Vendas X Recebimentos"
    QString cProcessadas;   // the tables written: "-" then each code followed by "-"
    // The tables that an outer join may leave without a row (reached through an optional
    // end, or written before a " right " join), in the form of cProcessadas: a lookup
    // hanging off one of them must be an outer join too.
    QString cOpcionais = QStringLiteral("-");
    bool Opcional(const QString &Tabela) const
    {
        return cOpcionais.contains(QLatin1Char('-') + Tabela + QLatin1Char('-'));
    }
    bool operator==(const TResultadoFrom &) const = default;
};

// The name prefix of a table: its APELID when that holds a backslash (a folder, ending in
// a backslash), else empty; with IncluiPath, followed by its PATH. Throws ombrix::Erro
// when the dictionary has no such table.
QString ObtemCaminhoTabela(const TDicionario &Dicionario, const QString &Tabela, bool IncluiPath);

// A condition of the dictionary (a filter, a join rule) as its statement takes it: between
// parentheses of its own, so that nothing in it reaches past it.
QString EntreParenteses(const QString &Condicao);

// A join condition of Oracle's form for an outer join: every column of the table
// (written "TABLE.COLUMN", outside quotes) gets "(+)" unless it has one.
// "CLI.CODCLI = PED.CODCLI" of the optional table PED: "CLI.CODCLI = PED.CODCLI(+)".
QString MarcaJuncaoExterna(const QString &Condicao, const QString &Tabela);

// Builds the FROM list of the sources (codes, in the order they were added) for the
// dialect. BloquearCartesiano: relations that would form a cartesian product are not
// followed (forced log line). Throws ombrix::Erro (Geral), in the ANSI form, when
//  - a source table is reached by no followed relation from the tables before it and the
//    block is on (off: it is joined by "cross join");
//  - a many-to-many relation's destination has no relation row with the intermediate
//    table (its join would have no condition).
TResultadoFrom MontaFrom(const TDicionario &Dicionario, const QStringList &Fontes, TCodigoDialeto Dialeto,
                         bool BloquearCartesiano);
// The same for the sources and the block option of a query model.
TResultadoFrom MontaFrom(const TDicionario &Dicionario, const TModeloConsulta &Modelo, TCodigoDialeto Dialeto);
