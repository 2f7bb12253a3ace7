#pragma once
// The column parts of the final statement, built from the column work rows (OX_COL): the
// grouping items, the SELECT items with their aliases "COLUNA" + number, the ORDER BY
// items, the joins that decode domain and value-list columns, the proportional columns,
// the day, month and year columns of date columns, and for every result column its
// display properties.
//
// Pure text over plain rows and the dictionary snapshot: everything the passes find goes
// into the parts, the column properties, the refusals (TOTAL, MSGTOT) and the Oracle
// percent-of-break rows ("_PER") included; whoever runs the statement applies them to the
// registry and the work table OX_COL.
#include "core/qvucontexto.h"
#include "core/qvupropcol.h"
#include "query/qvudicionario.h"
#include "query/qvufragmentosql.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ombrix::dataset {
class Dataset;
} // namespace ombrix::dataset

// One column work row, as the statement reads it.
struct TLinhaColuna {
    QString CAMPO, CODTAB, NOMTAB, NOMCPO, EXPRES, EXPRESSAO, TIPFIL, TIPCPO, CAPTION, NOMUSU, PP_NOMUSU, MASCARA,
        ORDERBY, TOTAL, MSGTOT, VIRTUAL;
    int TAMCPO = 0, NUMDOM = 0, ID = 0, ORDEM = 0, SINTEZE = 0, ABC = 0;

    // TIPFIL by position; a missing character reads as empty.
    QChar Tipo(int Posicao) const { return Posicao < TIPFIL.size() ? TIPFIL.at(Posicao) : QChar(); }
    bool Contador() const { return CAMPO == QLatin1String("BI_CONTADOR"); }
    bool operator==(const TLinhaColuna &) const = default;
};

// The text of an ordered row in Oracle's break combo ("Apresentar % por quebra (Até):"):
// NOMTAB + "." + PP_NOMUSU. The combo's items and the statement's partition both read it.
QString TextoQuebra(const TLinhaColuna &L);

// The rows of a view of OX_COL (read in ID order, as TodasLinhasColunas gives them): the
// rows whose position column (ORDEM, SINTEZE or ABC) is above 0 (Destino) or 0 (else), not
// virtual; destination rows by position, others by ID.
QList<TLinhaColuna> LinhasColunas(const QList<TLinhaColuna> &Todas, const QString &Posicao, bool Destino);
// Every row of OX_COL, by ID.
QList<TLinhaColuna> TodasLinhasColunas(const ombrix::dataset::Dataset &Todos);
// One row of OX_COL (a physical row of the table).
TLinhaColuna LinhaColuna(const ombrix::dataset::Dataset &Todos, int Linha);

// An Oracle percent-of-break column: the summed row it measures, its column number and
// its display properties (FIELDNAME: prefix + "PER" + number).
struct TLinhaPercentual {
    TLinhaColuna Origem;
    int Numero = 0;
    TPropriedadesColuna Propriedades;
    bool operator==(const TLinhaPercentual &) const = default;
};

// The statement parts that the column passes write (and the FROM side they extend).
struct TPartesSelecao {
    QString cGroupBy = QStringLiteral(" "); // "[§] " separated; a single blank: no grouping
    QString cSelect;
    QString cOrderBy;
    QStringList ColunasOrdem;  // the table columns that cOrderBy orders by, qualified
    QString cProporcoes;
    QString cPartesData;
    QString cCamposIgnorados;
    int QtdCamposIgnorados = 0;
    QString cQuebraParticao;
    QList<int> ColunasQuebra;       // Oracle: summed columns that get a percent column
    QStringList QuebrasEscolhidas;  // the chosen break columns (TextoQuebra of their rows)
    QString cSQLDiaMesAno;
    QString cColunasProporcionais;
    bool ProporcaoAjustada = false;
    // Result field names in select order: the columns, their proportions, their date parts.
    QStringList NomesColunas, NomesProporcoes, NomesPartesData;

    QString cFrom;
    QString cJuncoes;
    QString cJuncoesExtras;
    TFragmentoSQL cFiltros;

    // The display properties of the result columns, in the order found (the registry
    // keeps the first of a name); the rows refused a total (TOTAL "N", MSGTOT set); the
    // Oracle percent-of-break rows.
    QList<TPropriedadesColuna> Colunas;
    QList<TLinhaColuna> Recusas;
    QList<TLinhaPercentual> Percentuais;

    bool Agrupado() const { return cGroupBy != QLatin1String(" "); }
    // Everything that the passes write emptied; cGroupBy back to a single blank.
    void LimpaColunas();
};

// What the passes read besides the rows.
struct TAmbienteSelecao {
    const TDicionario *Dicionario = nullptr;
    const TContextoSessao *Contexto = nullptr;
    QStringList Fontes;           // source codes, in source order
    bool DominioOuterJoin = true; // DOMINIOOUTERJOIN
    // The tables that an outer join of the FROM list may leave without a row
    // (TResultadoFrom::cOpcionais): their decoding joins are outer joins too.
    QString TabelasOpcionais = QStringLiteral("-");
    bool Opcional(const QString &Tabela) const
    {
        return TabelasOpcionais.contains(QLatin1Char('-') + Tabela + QLatin1Char('-'));
    }
    QList<TLinhaColuna> Grupo;    // the grouping rows (the synthesis list, by position)
    // Saved properties of percent columns (from an opened format).
    QList<TPropriedadesColunaQuebra> PropriedadesQuebra;

    const TDialetoSQL &dialeto() const { return Contexto->dialeto(); }
    TCodigoDialeto codigo() const { return Contexto->codigo(); }
    QString PrefixoColuna() const;
};

// Passes over the rows (1, 2: grouping items; 3: SELECT and ORDER BY items; 4: SELECT
// items) from the column number Primeiro; UltimaOrdem is ORDEM of the last ordered row.
// Answers the next column number.
int BuscaFields(TPartesSelecao &Partes, const TAmbienteSelecao &Ambiente, QList<TLinhaColuna> &Linhas, int Primeiro,
                int UltimaOrdem, int Passo);
// Whether the expression, qualified by the table code or alias, is a grouping item (or
// its TRUNC form).
bool EstaNoGroupBy(const TDialetoSQL &Dialeto, const QString &Tabela, const QString &Expressao,
                   const QString &GroupBy);
// The select expression of a column: a plain column name qualified by its table code
// (unless it is qualified already); functions and parameters as they are.
QString ExpressaoQualificada(const QString &Tabela, const QString &Expressao);
QString AplicaMax(const QString &Expressao, bool Aplica);
void IncluiParticaoQuebra(TPartesSelecao &Partes, const TAmbienteSelecao &Ambiente, const QString &Texto, int Numero);

struct TProporcao {
    QString Expressao; // the proportion expression (PROPOR) found
    QString Recusa;    // why the table cannot be summed
};
TProporcao VerifiqueProporcao(const TAmbienteSelecao &Ambiente, const QString &Tabela);
// NOMTAB of a table; for a code the dictionary lacks, a log line and an empty text.
QString _ObtemNomTab(const TDicionario &Dicionario, const QString &Tabela);

// The display properties of a result column of the row, named FieldName.
TPropriedadesColuna PropriedadeColuna(const TLinhaColuna &Linha, const QString &FieldName);

// The refusal written into MSGTOT of a column that cannot be summed.
QString TextoRecusaTotal(const QString &Recusa);
// Decimals and mask of a MASCARA ("2;#,##0.00"; without ";" the mask alone, 0 decimals).
void PartesMascara(const QString &Mascara, int &Decimais, QString &Mascara2);
// The refusal of a work row's total: TOTAL "N" and MSGTOT set on the row, the row noted in
// the parts' refusals.
void RecuseTotal(TPartesSelecao &Partes, TLinhaColuna &Linha, const QString &Recusa);
