#pragma once
// The result filter ("F" of the grid) without its form: the rows it offers over a result,
// each starting from the filter its column keeps (FILTROIDX, FILTRODE, FILTROATE of the
// column properties, as a saved analysis brings them back), the filter those rows make
// when they are confirmed unseen, and the evaluator of its condition over the calculated
// columns. The search form builds its rows here and the grid evaluates here, so the filter
// an analysis keeps gives the same records in the window and in every run without one.
#include "core/qvufnger_dialeto.h"
#include "core/qvupropcol.h"
#include "query/qvubusca.h"
#include "query/qvudicionario.h"
#include "query/qvumodeloconsulta.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace ombrix::dataset {
class Dataset;
enum class FieldKind;
}

// A row's value as its edit shows it: dates as dd/mm/yyyy (with the time when it is not
// midnight), hours as hh:mm.
QString TextoValorFiltro(const QVariant &Valor);
// The data kind of a result field as the filter rows know it ("A", "D", "@", "L", "N").
QString TipoDadoResultado(ombrix::dataset::FieldKind Kind);

// One row of the result filter: the field it filters, the caption it shows, and the row as
// the wizard builds it from the column's dictionary row and the column's kept filter.
struct TLinhaFiltroCampo {
    QString Campo;
    QString Rotulo;
    bool Texto = false, Calculada = false;
    TLinhaFiltro Filtro;
};

// The rows over the shown fields of the result that have a column with a filter kind, in
// field order (ColunaFiltroResultado tells which). Dicionario gives domains and value
// lists their pick lists (none: a viewer package read without it).
QList<TLinhaFiltroCampo> LinhasFiltroResultado(const ombrix::dataset::Dataset &Dados, const TRegistroPropColuna &Colunas,
                                               const TPrefixosColuna &Prefixos, const TDicionario *Dicionario);

// The rows confirmed as they are, as the form's "OK" confirms them without a change: each
// row's operator rules, its values read as typed. Escolheu is false when no row filters. A
// value a row cannot take is an error (*Erro, the form's message; the filter is then empty).
// Every column's kept filter becomes its row's (none for a column without a row).
TFiltroResultado FiltroDasLinhas(QList<TLinhaFiltroCampo> Linhas, TRegistroPropColuna &Colunas, bool Diferenciar,
                                 QString *Erro);

// The filter the result's columns keep, on the rows of Dados: LinhasFiltroResultado, then
// FiltroDasLinhas.
TFiltroResultado FiltroGuardadoResultado(const ombrix::dataset::Dataset &Dados, TRegistroPropColuna &Colunas,
                                         const TPrefixosColuna &Prefixos, const TDicionario *Dicionario,
                                         bool Diferenciar, QString *Erro);

// The condition of a result filter over calculated columns, compiled once over a dataset and
// asked per record (by physical row).
class TCondicaoCalculadas
{
public:
    TCondicaoCalculadas();
    ~TCondicaoCalculadas();
    TCondicaoCalculadas(const TCondicaoCalculadas &) = delete;
    TCondicaoCalculadas &operator=(const TCondicaoCalculadas &) = delete;
    // False when there is nothing to evaluate (an empty condition) or it does not compile.
    bool Compile(const ombrix::dataset::Dataset &Dados, const QString &Expressao);
    // Whether the record passes; an error text (in *Erro) rejects it. A condition over a
    // column removed since compiling passes every record, as the dataset's own filter drops
    // a condition naming a removed field.
    bool Avalie(int Linha, QString *Erro);
    void Libere();

private:
    struct Dados;
    std::unique_ptr<Dados> m;
};
