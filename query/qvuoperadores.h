#pragma once
// The filter operators: one registry shared by the wizard's filter rows, the lookup and
// the result filter of the search form.
//
// Each operator is a row of the registry: its code, its text in the combo, the rows whose
// list holds it, what its choice does to the row's editors and, for an operator that the
// condition builders do not know by kind, how it reads as an SQL condition and as a
// condition of the result held in memory.
//
// A row's list is the registry's operators that the row takes, in the registry's order,
// separators included (a separator is an item like any other and keeps its index). The
// position of an operator in its row's list is what saved formats store as the row's
// filter (FILTRO of a wizard row, FILTROIDX of a result column), so the order of the
// registry is part of the file format: new operators go after the existing ones.
//
// A row's list depends on its filter kind (TIPFIL), the data kind of the row (TIPDAD, "H"
// for the hour row of a date-time column) and on whether it may be "Preenchido" or
// "Vazio": function and plain-column rows may, parameter rows and the result-filter rows
// of calculated columns may not.
#include "query/qvufragmentosql.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

enum class TOperadorFiltro : int {
    Todos,
    Separador,
    // Text rows.
    SoIniciaCom,
    SoContem,
    NaoIniciaCom,
    NaoContem,
    // Yes/no rows.
    Sim,
    Nao,
    // Every other row.
    Somente,
    Exceto,
    // Date and date-time rows: the periods and the single dates.
    EstaSemana,
    EstaQuinzena,
    EsteMes,
    EsteBimestre,
    EsteTrimestre,
    EsteQuadrimestre,
    EsteSemestre,
    EsteAno,
    UltimaSemana,
    UltimaQuinzena,
    UltimoMes,
    UltimoBimestre,
    UltimoTrimestre,
    UltimoQuadrimestre,
    UltimoSemestre,
    UltimoAno,
    ProximaSemana,
    ProximaQuinzena,
    ProximoMes,
    ProximoBimestre,
    ProximoTrimestre,
    ProximoQuadrimestre,
    ProximoSemestre,
    ProximoAno,
    Diario,
    Hoje,
    Ontem,
    Amanha,
    MenorQueData,
    MaiorQueData,
    MenorQueHoje,
    MenorQueOntem,
    MenorQueAmanha,
    MaiorQueHoje,
    MaiorQueOntem,
    MaiorQueAmanha,
    // Interval rows of other kinds.
    SomenteIntervalo,
    ExcetoIntervalo,
    MenorQue,
    MaiorQue,
    // Any column.
    Preenchido,
    Vazio,
    // Domains and value lists.
    MultiplaInclusao,
    MultiplaExclusao,
    // Operators registered later take codes from here on.
    Registrados = 1000,
};

// What a row's operator list depends on.
struct TTipoLinhaFiltro {
    QString TipoFiltro;              // TIPFIL: "D" domain, "V" value list, "I" interval, "A"/"L" text, "Y" yes/no
    QString Filtro;                  // TIPDAD of the row: "D", "@", "A", "N", "0", "9"; "H" for an hour row
    bool Parametro = false;          // a parameter row of a function (not the function or a plain column)
    bool CalculadaResultado = false; // a calculated column filtered in the result-filter mode
};

// What an operator's own conditions work on.
struct TOperandoFiltro {
    // SQL: the column expression. Result: the field's name in the dataset's filter
    // language, or the calculated column's expression for the evaluator.
    QString Coluna;
    // The values of the row's editors: a typed text, or the dates of a date row.
    QVariant De, Ate;
    // The result filter of a calculated column: the condition is the evaluator's.
    bool Calculada = false;
};

// How the choice of an operator uses the row's editors.
enum class TUsoValor {
    Editores,   // the user types or picks the values
    Nenhum,     // the operator filters alone ("Todos", "Preenchido", "Vazio", a separator)
    Periodo,    // a date period fills the two dates
    DataUnica,  // a date period whose single date the user picks ("Menor que data", "Maior que data")
};

// One row of the registry.
struct TDefinicaoOperador {
    TOperadorFiltro Operador = TOperadorFiltro::Todos;
    QString Texto;
    // The rows whose list holds the operator.
    std::function<bool(const TTipoLinhaFiltro &)> Aparece;
    TUsoValor Uso = TUsoValor::Editores;
    // A date period: the code that fixes its two dates (core/qvufnger_periodo.h); -1 else.
    int Periodo = -1;
    // A date row shows a single date for it (no "Até").
    bool DataUnica = false;
    // The conditions of an operator the builders do not know by the row's kind: SQL (the
    // values bound) and the result's filter language (or the evaluator's, for a
    // calculated column). Empty for the operators above.
    std::function<TFragmentoSQL(const TOperandoFiltro &)> CondicaoSql;
    std::function<QString(const TOperandoFiltro &)> CondicaoResultado;
};

// The separator item: 32 dashes.
inline const QString SeparadorOperadores = QStringLiteral("--------------------------------");

// The registry's row of an operator (a null pointer for a code nobody registered).
const TDefinicaoOperador *DefinicaoOperador(TOperadorFiltro Operador);
// The operator's text in the combo.
QString TextoOperador(TOperadorFiltro Operador);
// Adds an operator after the existing ones (its code must be new). Gives false when the
// code is taken.
bool RegistreOperador(const TDefinicaoOperador &Definicao);
// Takes a registered operator out again (the operators above stay).
void RemovaOperador(TOperadorFiltro Operador);

// The operator list of a row: item 0 "Todos", then
//   - "Só se Inicia com", "Só se Contém", "Não Inicia com", "Não Contém" for a text row
//     (TIPDAD "A" with TIPFIL "A", "L" or "AL"), else "Sim", "Não" for TIPFIL "Y", else
//     "Somente", "Exceto";
//   - for a date or date-time row (TIPDAD "D" or "@"), the 44 date items 3 to 46, whose
//     index is the period code; else for an interval (TIPFIL "I"), "Somente Intervalo",
//     "Exceto Intervalo", "Menor que", "Maior que";
//   - a separator, "Preenchido", "Vazio", except on an hour row, a parameter and a
//     calculated column in the result-filter mode;
//   - a separator, "Múltipla Inclusão", "Múltipla Exclusão" for TIPFIL starting with "D"
//     or "V";
//   - the operators registered later that take the row.
QList<TOperadorFiltro> OperadoresDaLinha(const TTipoLinhaFiltro &Linha);
// The texts of a list, in order.
QStringList TextosOperadores(const QList<TOperadorFiltro> &Operadores);
QStringList ItensOperadores(const TTipoLinhaFiltro &Linha);

// A saved or chosen index names an item of the row's list.
bool IndiceOperadorValido(const TTipoLinhaFiltro &Linha, int Indice);
// The operator of a saved index (nothing for an index out of the list), and the saved
// index of an operator (-1 when the row's list does not hold it).
std::optional<TOperadorFiltro> OperadorDoIndice(const TTipoLinhaFiltro &Linha, int Indice);
int IndiceDoOperador(const TTipoLinhaFiltro &Linha, TOperadorFiltro Operador);

// A date or date-time row (TIPDAD "D" or "@"): its list holds the date periods.
bool FiltroData(const QString &Filtro);

// On a date row, the operators of one date: "Diário", "Hoje", "Ontem", "Amanhã", "Menor
// que data", "Maior que data" and the "Menor que"/"Maior que" Hoje, Ontem and Amanhã.
// Their row shows no "Até" date.
bool OperadorDataUnica(TOperadorFiltro Operador);

// The operators a daily-date parameter accepts: "Diário", "Hoje", "Ontem", "Amanhã".
bool OperadorDataDiaria(TOperadorFiltro Operador);

// "Múltipla Inclusão" and "Múltipla Exclusão".
bool OperadorMultiplo(TOperadorFiltro Operador);

// An interval row shows its "Até" label and second editor: on a date row for every
// operator but the single dates, on any other row for "Somente Intervalo" and "Exceto
// Intervalo".
bool MostraAte(const QString &Filtro, TOperadorFiltro Operador);

// The index a parameter row starts with: "Diário" for a daily-date parameter (a date
// kind whose Campo holds no ","), else the first operator after "Todos".
int IndiceInicialParametro(const TTipoLinhaFiltro &Linha, const QString &Campo, const QString &TipoCampo);

// What the choice of the item Indice means for a row.
struct TEscolhaOperador {
    int Indice = 0;              // the index the row keeps: a separator goes back to "Todos"
    TOperadorFiltro Operador = TOperadorFiltro::Todos;
    bool Editores = false;       // the value editors are enabled
    bool DefinePeriodo = false;  // the row's two dates take the period of the operator
    int Periodo = -1;            // that period's code
    bool MostraAte = true;       // an interval row shows "Até" and its second editor (as MostraAte)
    bool MultiplaEscolha = false;// a domain or value list picks several items
};
TEscolhaOperador EscolhaOperador(const TTipoLinhaFiltro &Linha, int Indice);
