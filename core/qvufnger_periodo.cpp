/*
 * Turns a period code and today's date into the first and last day of that period. PeriodoDoCodigo
 * dispatches each code to a helper or to a single day. DefinePeriodo stores the result in the
 * caller's Ultimo. Month arithmetic goes through PrimeiroDoMes, whose floor division rolls a
 * negative or over-12 month offset into another year.
 */
#include "core/qvufnger_periodo.h"

#include "platform/fmt/formatfloat.h"
#include "platform/machine.h"

namespace {

// Floor division and its remainder (0 .. d - 1), also for negative n.
int DivisaoInteira(int n, int d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
// Example: DivisaoInteira(-1, 12) is -((1 + 11) / 12) = -1 and Resto(-1, 12) is -1 + 12 = 11, so
// month offset -1 becomes December of the previous year.
int Resto(int n, int d) { return n - DivisaoInteira(n, d) * d; }

// The first day of the month that lies Meses months after January of Ano (0-based).
QDate PrimeiroDoMes(int Ano, int Meses) { return QDate(Ano + DivisaoInteira(Meses, 12), Resto(Meses, 12) + 1, 1); }

TPeriodo DiaUnico(const QDate &Data) { return {Data, Data}; }

} // namespace

TPeriodo PeriodoSemana(const QDate &Hoje, int Deslocamento)
{
    const int d = ombrix::fmt::DayOfWeekSundayFirst(Hoje);
    // With d for Hoje, the week starts d - 1 days before Hoje and ends six days after that start;
    // Deslocamento shifts both ends by whole days.
    return {Hoje.addDays(-d + 1 + Deslocamento), Hoje.addDays(-d + 7 + Deslocamento)};
}

TPeriodo PeriodoQuinzena(const QDate &Hoje, int Passo)
{
    if (!Hoje.isValid())
        return {};
    // Fortnights numbered from January of Hoje's year: two per month, even = 1st to 15th.
    const int q = (Hoje.month() - 1) * 2 + (Hoje.day() > 15 ? 1 : 0) + Passo;
    // Example: 10 January 2024 with Passo -1 gives q = -1, month offset -1 (December 2023) and
    // remainder 1, so the second fortnight, 16 to 31 December.
    const QDate mes = PrimeiroDoMes(Hoje.year(), DivisaoInteira(q, 2));
    if (Resto(q, 2) == 0)
        return {mes, mes.addDays(14)};
    return {mes.addDays(15), mes.addMonths(1).addDays(-1)};
}

TPeriodo PeriodoMes(const QDate &Hoje, int Passo)
{
    return PeriodoMeses(Hoje, Passo, 1);
}

TPeriodo PeriodoMeses(const QDate &Hoje, int Passo, int Meses)
{
    // Meses must divide 12 so that the blocks tile the year; 0, 5 or a negative count gives null
    // dates.
    if (!Hoje.isValid() || Meses <= 0 || 12 % Meses != 0)
        return {};
    // Blocks numbered from the first block of Hoje's year; moving off either end of the
    // year lands in the last block of the previous year or the first of the next one.
    const int bloco = (Hoje.month() - 1) / Meses + Passo;
    // Example: 15 February 2024, Meses 3, Passo -1 gives bloco = 0 - 1 = -1 and month offset -3,
    // which is October 2023, so 1 October to 31 December 2023.
    const QDate inicio = PrimeiroDoMes(Hoje.year(), bloco * Meses);
    return {inicio, inicio.addMonths(Meses).addDays(-1)};
}

TPeriodo PeriodoAno(const QDate &Hoje, int Passo)
{
    if (!Hoje.isValid())
        return {};
    const int ano = Hoje.year() + Passo;
    return {QDate(ano, 1, 1), QDate(ano, 12, 31)};
}

TPeriodo PeriodoDoCodigo(int Codigo, const QDate &Hoje, const QDate &DataEditor, const TPeriodo &Anterior)
{
    switch (Codigo) {
    case cpEstaSemana: return PeriodoSemana(Hoje, 0);
    case cpEstaQuinzena: return PeriodoQuinzena(Hoje, 0);
    case cpEsteMes: return PeriodoMes(Hoje, 0);
    case cpEsteBimestre: return PeriodoMeses(Hoje, 0, 2);
    case cpEsteTrimestre: return PeriodoMeses(Hoje, 0, 3);
    case cpEsteQuadrimestre: return PeriodoMeses(Hoje, 0, 4);
    case cpEsteSemestre: return PeriodoMeses(Hoje, 0, 6);
    case cpEsteAno: return PeriodoAno(Hoje, 0);

    case cpUltimaSemana: return PeriodoSemana(Hoje, -7);
    case cpUltimaQuinzena: return PeriodoQuinzena(Hoje, -1);
    case cpUltimoMes: return PeriodoMes(Hoje, -1);
    case cpUltimoBimestre: return PeriodoMeses(Hoje, -1, 2);
    case cpUltimoTrimestre: return PeriodoMeses(Hoje, -1, 3);
    case cpUltimoQuadrimestre: return PeriodoMeses(Hoje, -1, 4);
    case cpUltimoSemestre: return PeriodoMeses(Hoje, -1, 6);
    case cpUltimoAno: return PeriodoAno(Hoje, -1);

    case cpProximaSemana: return PeriodoSemana(Hoje, 7);
    case cpProximaQuinzena: return PeriodoQuinzena(Hoje, 1);
    case cpProximoMes: return PeriodoMes(Hoje, 1);
    case cpProximoBimestre: return PeriodoMeses(Hoje, 1, 2);
    case cpProximoTrimestre: return PeriodoMeses(Hoje, 1, 3);
    case cpProximoQuadrimestre: return PeriodoMeses(Hoje, 1, 4);
    case cpProximoSemestre: return PeriodoMeses(Hoje, 1, 6);
    case cpProximoAno: return PeriodoAno(Hoje, 1);

    case cpHoje:
    case cpMenorQueHoje:
    case cpMaiorQueHoje: return DiaUnico(Hoje);
    case cpOntem:
    case cpMenorQueOntem:
    case cpMaiorQueOntem: return DiaUnico(Hoje.addDays(-1));
    case cpAmanha:
    case cpMenorQueAmanha:
    case cpMaiorQueAmanha: return DiaUnico(Hoje.addDays(1));

    case cpMenorQueData:
    case cpMaiorQueData: return DiaUnico(DataEditor);

    default: return Anterior;
    }
}

TEditorDataPeriodo::~TEditorDataPeriodo() = default;

TPeriodo DefinePeriodo(int Codigo, TPeriodo &Ultimo, const QDate &DataEditor)
{
    // Ultimo is both the fallback for codes without a period and where the result goes, so such a
    // code leaves it as it was.
    Ultimo = PeriodoDoCodigo(Codigo, ombrix::agora().date(), DataEditor, Ultimo);
    return Ultimo;
}

void DefinePeriodo(int Codigo, TEditorDataPeriodo &Inicio, TEditorDataPeriodo &Fim, TPeriodo &Ultimo)
{
    // The start editor's date is read before either editor is written. A code without a period
    // writes the previous period back into both editors.
    DefinePeriodo(Codigo, Ultimo, Inicio.DataPeriodo());
    Inicio.DefineDataPeriodo(Ultimo.Inicio);
    Fim.DefineDataPeriodo(Ultimo.Fim);
}
