#pragma once
// Named date periods of a date filter ("Este Mês", "Última Quinzena", ...): the first and
// last day of each period, computed from today's date.
//
// The code of a period is the index of its item in the operator list of a date filter
// row, which saved formats store; the codes below are therefore fixed. Dates are whole
// days of the local calendar; weeks run from Sunday to Saturday; fortnights are the 1st
// to the 15th and the 16th to the last day of a month; a block of k months (k = 2, 3, 4
// or 6) is one of the 12 / k blocks of the calendar year (January-February, ... for
// k = 2; January-June and July-December for k = 6).
//
// The computations are pure functions of "today"; DefinePeriodo takes today from the
// clock seam (ombrix::machine().now()) and keeps the last period where its caller says
// (the filter sheet of a source keeps its own).
#include <QDate>

// The codes of the date filter's items. The ones without a period (Todos, Somente,
// Exceto, Diário) and the separators leave the last period as it was.
enum TCodigoPeriodo : int {
    cpTodos = 0,
    cpSomente = 1,
    cpExceto = 2,
    cpSeparadorPeriodos = 3,
    cpEstaSemana = 4,
    cpEstaQuinzena = 5,
    cpEsteMes = 6,
    cpEsteBimestre = 7,
    cpEsteTrimestre = 8,
    cpEsteQuadrimestre = 9,
    cpEsteSemestre = 10,
    cpEsteAno = 11,
    cpSeparadorUltimos = 12,
    cpUltimaSemana = 13,
    cpUltimaQuinzena = 14,
    cpUltimoMes = 15,
    cpUltimoBimestre = 16,
    cpUltimoTrimestre = 17,
    cpUltimoQuadrimestre = 18,
    cpUltimoSemestre = 19,
    cpUltimoAno = 20,
    cpSeparadorProximos = 21,
    cpProximaSemana = 22,
    cpProximaQuinzena = 23,
    cpProximoMes = 24,
    cpProximoBimestre = 25,
    cpProximoTrimestre = 26,
    cpProximoQuadrimestre = 27,
    cpProximoSemestre = 28,
    cpProximoAno = 29,
    cpSeparadorDiario = 30,
    cpDiario = 31,
    cpSeparadorDias = 32,
    cpHoje = 33,
    cpOntem = 34,
    cpAmanha = 35,
    cpSeparadorData = 36,
    cpMenorQueData = 37,
    cpMaiorQueData = 38,
    cpSeparadorMenor = 39,
    cpMenorQueHoje = 40,
    cpMenorQueOntem = 41,
    cpMenorQueAmanha = 42,
    cpSeparadorMaior = 43,
    cpMaiorQueHoje = 44,
    cpMaiorQueOntem = 45,
    cpMaiorQueAmanha = 46,
};

// The number of codes (0 to cpMaiorQueAmanha).
inline constexpr int QuantidadeCodigosPeriodo = cpMaiorQueAmanha + 1;

// First and last day of a period. A null date is "no date" (it clears an editor).
struct TPeriodo {
    QDate Inicio;
    QDate Fim;
    bool operator==(const TPeriodo &) const = default;
};

// The week (Sunday to Saturday) of Hoje moved by Deslocamento days (0, -7 or +7).
TPeriodo PeriodoSemana(const QDate &Hoje, int Deslocamento);
// The fortnight of Hoje (Passo 0), the previous one (-1) or the next one (+1).
TPeriodo PeriodoQuinzena(const QDate &Hoje, int Passo);
// The month of Hoje moved by Passo months.
TPeriodo PeriodoMes(const QDate &Hoje, int Passo);
// The block of Meses months (2, 3, 4 or 6) of Hoje, the previous one (Passo -1) or the
// next one (+1); the previous of the first block is the last block of the previous year,
// the next of the last block the first block of the next year.
TPeriodo PeriodoMeses(const QDate &Hoje, int Passo, int Meses);
// 1 January to 31 December of the year of Hoje plus Passo.
TPeriodo PeriodoAno(const QDate &Hoje, int Passo);

// The period of Codigo on the day Hoje. DataEditor is the date in the start editor,
// which "Menor que data" and "Maior que data" take as both ends. Codes without a period
// (the separators among them) give Anterior, the last period, again.
TPeriodo PeriodoDoCodigo(int Codigo, const QDate &Hoje, const QDate &DataEditor, const TPeriodo &Anterior);

// A date editor that DefinePeriodo fills.
class TEditorDataPeriodo
{
public:
    virtual ~TEditorDataPeriodo();
    // The date shown; null when the editor is empty.
    virtual QDate DataPeriodo() const = 0;
    // Shows Data; a null date empties the editor.
    virtual void DefineDataPeriodo(const QDate &Data) = 0;
};

// Computes the period of Codigo for today (the clock seam) into Ultimo, the last period
// (null dates before the first), and returns it. DataEditor as in PeriodoDoCodigo.
TPeriodo DefinePeriodo(int Codigo, TPeriodo &Ultimo, const QDate &DataEditor = {});
// As above with the start editor's date, then writes the first day into Inicio and the
// last into Fim.
void DefinePeriodo(int Codigo, TEditorDataPeriodo &Inicio, TEditorDataPeriodo &Fim, TPeriodo &Ultimo);
