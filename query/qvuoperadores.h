#pragma once
// The operator list of a filter row and what the choice of an operator means for the
// row's editors.
//
// The index of an operator in its list is what saved formats store as the row's filter,
// so the lists below are fixed item for item, separators included (a separator is an
// item like any other and keeps its index). On a date row the index of a period is also
// its period code (core/qvufnger_periodo.h).
//
// A row's list depends on its filter kind (TIPFIL), the data kind of the row (TIPDAD, "H"
// for the hour row of a date-time column) and on whether it may be "Preenchido" or
// "Vazio": function and plain-column rows may, parameter rows and the result-filter rows
// of calculated columns may not.
#include <QString>
#include <QStringList>

// The separator item: 32 dashes.
inline const QString SeparadorOperadores = QStringLiteral("--------------------------------");
inline const QString TextoPreenchido = QStringLiteral("Preenchido");
inline const QString TextoVazio = QStringLiteral("Vazio");
inline const QString TextoDiario = QStringLiteral("Diário");
inline const QString TextoMultiplaInclusao = QStringLiteral("Múltipla Inclusão");
inline const QString TextoMultiplaExclusao = QStringLiteral("Múltipla Exclusão");

// What a row's operator list depends on.
struct TTipoLinhaFiltro {
    QString TipoFiltro;              // TIPFIL: "D" domain, "V" value list, "I" interval, "A"/"L" text, "Y" yes/no
    QString Filtro;                  // TIPDAD of the row: "D", "@", "A", "N", "0", "9"; "H" for an hour row
    bool Parametro = false;          // a parameter row of a function (not the function or a plain column)
    bool CalculadaResultado = false; // a calculated column filtered in the result-filter mode
};

// The operator list of the row: item 0 "Todos", then
//   - "Só se Inicia com", "Só se Contém", "Não Inicia com", "Não Contém" for a text row
//     (TIPDAD "A" with TIPFIL "A", "L" or "AL"), else "Sim", "Não" for TIPFIL "Y", else
//     "Somente", "Exceto";
//   - for a date or date-time row (TIPDAD "D" or "@"), the 44 date items 3 to 46, whose
//     index is the period code; else for an interval (TIPFIL "I"), "Somente Intervalo",
//     "Exceto Intervalo", "Menor que", "Maior que";
//   - a separator, "Preenchido", "Vazio", except on an hour row, a parameter and a
//     calculated column in the result-filter mode;
//   - a separator, "Múltipla Inclusão", "Múltipla Exclusão" for TIPFIL starting with "D"
//     or "V".
QStringList ItensOperadores(const TTipoLinhaFiltro &Linha);

// A saved or chosen index names an item of the row's list.
bool IndiceOperadorValido(const TTipoLinhaFiltro &Linha, int Indice);

bool EhSeparadorOperador(const QString &Texto);

// A date or date-time row (TIPDAD "D" or "@"): its list holds the date periods.
bool FiltroData(const QString &Filtro);

// On a date row, the operators of one date: "Diário", "Hoje", "Ontem", "Amanhã", "Menor
// que data", "Maior que data" and the "Menor que"/"Maior que" Hoje, Ontem and Amanhã.
// Their row shows no "Até" date.
bool IndiceDataUnica(int Indice);

// The operators a daily-date parameter accepts: "Diário", "Hoje", "Ontem", "Amanhã".
bool IndiceDataDiaria(int Indice);

// An interval row shows its "Até" label and second editor: on a date row for every index
// but the single dates, on any other row for "Somente Intervalo" and "Exceto Intervalo".
bool MostraAte(const QString &Filtro, int Indice);

// The operator index a parameter row starts with: "Diário" for a daily-date parameter (a
// date kind whose Campo holds no ","), else "Somente".
int IndiceInicialParametro(const QString &Campo, const QString &TipoCampo);

// What the choice of the item Indice means for a row.
struct TEscolhaOperador {
    int Indice = 0;              // the index the row keeps: a separator goes back to "Todos"
    bool Editores = false;       // the value editors are enabled
    bool DefinePeriodo = false;  // the row's two dates take the period of Indice
    bool MostraAte = true;       // an interval row shows "Até" and its second editor (as MostraAte)
    bool MultiplaEscolha = false;// a domain or value list picks several items
};
TEscolhaOperador EscolhaOperador(const TTipoLinhaFiltro &Linha, int Indice);
