/*
 * Checks how DefinePeriodo turns a period code and today's date into a start and an end date. The
 * codes cover fortnights, blocks of months, months, Sunday-to-Saturday weeks, years, single days,
 * date comparisons, and codes that write the remembered period again. Each row fixes the clock
 * through a TestResponder. It may run one earlier code to fill the remembered TPeriodo. It then
 * runs the code under test against two in-memory date editors. Both editors and the remembered
 * period are compared with the expected pair.
 */
#include "core/qvufnger_periodo.h"
#include "platform/interaction.h"

#include <QtTest>

namespace {

// Stands in for a date field. It stores what DefineDataPeriodo writes and returns it from
// DataPeriodo, so a test can preset the date the code reads and read back the date it writes.
struct EditorData : TEditorDataPeriodo {
    QDate data;
    QDate DataPeriodo() const override { return data; }
    void DefineDataPeriodo(const QDate &Data) override { data = Data; }
};

// Takes day, month, year so the rows read in the local order; QDate itself wants the year first.
QDate d(int dia, int mes, int ano) { return QDate(ano, mes, dia); }

// Marks a row that runs no earlier code. definePeriodo compares the anterior column with it.
constexpr int semAnterior = -1;

} // namespace

class TestPeriodo : public QObject
{
    Q_OBJECT

private slots:
    // Today comes from the clock; "anterior" is a code chosen before (its period is what a
    // code without a period of its own writes again); the start editor holds "editor".
    void definePeriodo_data()
    {
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<int>("anterior");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QDate>("editor");
        QTest::addColumn<QDate>("inicio");
        QTest::addColumn<QDate>("fim");
        // A default QDate is null. Rows expect it where the period written is empty.
        const QDate nenhuma;
        // The arguments run hoje, codigo, inicio, fim, then the optional anterior and editor. The
        // lambda puts them back into column order.
        auto linha = [&](const char *nome, QDate hoje, int codigo, QDate inicio, QDate fim, int anterior = semAnterior,
                         QDate editor = {}) {
            QTest::newRow(nome) << hoje << anterior << codigo << editor << inicio << fim;
        };

        // Fortnights, with their turn of the year.
        linha("esta quinzena no dia 15", d(15, 5, 2026), cpEstaQuinzena, d(1, 5, 2026), d(15, 5, 2026));
        // The second fortnight runs from the 16th to the month's last day.
        linha("esta quinzena no dia 16", d(16, 5, 2026), cpEstaQuinzena, d(16, 5, 2026), d(31, 5, 2026));
        // 2027 is not a leap year, so February's second fortnight ends on the 28th.
        linha("esta quinzena em fevereiro", d(20, 2, 2027), cpEstaQuinzena, d(16, 2, 2027), d(28, 2, 2027));
        linha("próxima da segunda", d(20, 5, 2026), cpProximaQuinzena, d(1, 6, 2026), d(15, 6, 2026));
        linha("próxima da primeira", d(10, 5, 2026), cpProximaQuinzena, d(16, 5, 2026), d(31, 5, 2026));
        linha("última da primeira", d(10, 5, 2026), cpUltimaQuinzena, d(16, 4, 2026), d(30, 4, 2026));
        linha("última da segunda", d(31, 5, 2026), cpUltimaQuinzena, d(1, 5, 2026), d(15, 5, 2026));
        // On 5 January the previous fortnight is the second half of the previous year's December.
        linha("última em janeiro", d(5, 1, 2027), cpUltimaQuinzena, d(16, 12, 2026), d(31, 12, 2026));
        linha("próxima em dezembro", d(31, 12, 2026), cpProximaQuinzena, d(1, 1, 2027), d(15, 1, 2027));

        // Blocks of months, this one and across the turn of the year.
        linha("este bimestre", d(15, 8, 2026), cpEsteBimestre, d(1, 7, 2026), d(31, 8, 2026));
        linha("este trimestre", d(15, 8, 2026), cpEsteTrimestre, d(1, 7, 2026), d(30, 9, 2026));
        linha("este quadrimestre", d(15, 8, 2026), cpEsteQuadrimestre, d(1, 5, 2026), d(31, 8, 2026));
        linha("este semestre", d(15, 8, 2026), cpEsteSemestre, d(1, 7, 2026), d(31, 12, 2026));
        linha("último bimestre em janeiro", d(15, 1, 2027), cpUltimoBimestre, d(1, 11, 2026), d(31, 12, 2026));
        linha("último trimestre em janeiro", d(15, 1, 2027), cpUltimoTrimestre, d(1, 10, 2026), d(31, 12, 2026));
        // April 2027 lies in the quadrimester January–April, so the previous one is
        // September–December 2026.
        linha("último quadrimestre em abril", d(30, 4, 2027), cpUltimoQuadrimestre, d(1, 9, 2026), d(31, 12, 2026));
        linha("último semestre em junho", d(30, 6, 2027), cpUltimoSemestre, d(1, 7, 2026), d(31, 12, 2026));
        // May lies in the trimester April–June, so the last one is January–March.
        linha("último trimestre em maio", d(15, 5, 2026), cpUltimoTrimestre, d(1, 1, 2026), d(31, 3, 2026));
        linha("próximo bimestre em novembro", d(15, 11, 2026), cpProximoBimestre, d(1, 1, 2027), d(28, 2, 2027));
        linha("próximo trimestre em outubro", d(1, 10, 2026), cpProximoTrimestre, d(1, 1, 2027), d(31, 3, 2027));
        linha("próximo quadrimestre em setembro", d(1, 9, 2026), cpProximoQuadrimestre, d(1, 1, 2027), d(30, 4, 2027));
        linha("próximo semestre em novembro", d(15, 11, 2026), cpProximoSemestre, d(1, 1, 2027), d(30, 6, 2027));
        linha("próximo semestre em março", d(15, 3, 2026), cpProximoSemestre, d(1, 7, 2026), d(31, 12, 2026));

        // Months: leap February, the 31st and the turn of the year.
        linha("este mês, fevereiro bissexto", d(10, 2, 2028), cpEsteMes, d(1, 2, 2028), d(29, 2, 2028));
        linha("este mês em 29/02", d(29, 2, 2028), cpEsteMes, d(1, 2, 2028), d(29, 2, 2028));
        // Moving on from 31 January gives all of February, ending on its last day (the 29th in
        // 2028), and does not run into March.
        linha("próximo mês em 31/01 bissexto", d(31, 1, 2028), cpProximoMes, d(1, 2, 2028), d(29, 2, 2028));
        linha("próximo mês em 31/01", d(31, 1, 2027), cpProximoMes, d(1, 2, 2027), d(28, 2, 2027));
        // From 31 March the last month is all of February, 29 days in 2028.
        linha("último mês em 31/03", d(31, 3, 2028), cpUltimoMes, d(1, 2, 2028), d(29, 2, 2028));
        linha("último mês em janeiro", d(31, 1, 2027), cpUltimoMes, d(1, 12, 2026), d(31, 12, 2026));
        linha("próximo mês em 31/12", d(31, 12, 2026), cpProximoMes, d(1, 1, 2027), d(31, 1, 2027));

        // Weeks run from Sunday to Saturday.
        linha("esta semana num domingo", d(17, 5, 2026), cpEstaSemana, d(17, 5, 2026), d(23, 5, 2026));
        linha("esta semana num sábado", d(23, 5, 2026), cpEstaSemana, d(17, 5, 2026), d(23, 5, 2026));
        linha("última semana num domingo", d(17, 5, 2026), cpUltimaSemana, d(10, 5, 2026), d(16, 5, 2026));
        linha("próxima semana num sábado", d(23, 5, 2026), cpProximaSemana, d(24, 5, 2026), d(30, 5, 2026));
        // 1 January 2027 is a Friday. Its week runs from Sunday 27 December to Saturday 2 January,
        // across the two years.
        linha("esta semana na virada do ano", d(1, 1, 2027), cpEstaSemana, d(27, 12, 2026), d(2, 1, 2027));
        linha("última semana em 01/01", d(1, 1, 2027), cpUltimaSemana, d(20, 12, 2026), d(26, 12, 2026));
        linha("próxima semana em 31/12", d(31, 12, 2026), cpProximaSemana, d(3, 1, 2027), d(9, 1, 2027));
        // 29 February 2028 is a Tuesday, so the week runs on into March.
        linha("esta semana em 29/02", d(29, 2, 2028), cpEstaSemana, d(27, 2, 2028), d(4, 3, 2028));

        // Years.
        linha("este ano", d(31, 12, 2026), cpEsteAno, d(1, 1, 2026), d(31, 12, 2026));
        linha("último ano", d(1, 1, 2027), cpUltimoAno, d(1, 1, 2026), d(31, 12, 2026));
        linha("próximo ano", d(31, 12, 2026), cpProximoAno, d(1, 1, 2027), d(31, 12, 2027));

        // One-day codes.
        for (int c : {cpHoje, cpMenorQueHoje, cpMaiorQueHoje})
            linha(qPrintable(QStringLiteral("hoje, código %1").arg(c)), d(31, 12, 2026), c, d(31, 12, 2026), d(31, 12, 2026));
        for (int c : {cpOntem, cpMenorQueOntem, cpMaiorQueOntem})
            linha(qPrintable(QStringLiteral("ontem, código %1").arg(c)), d(1, 1, 2027), c, d(31, 12, 2026), d(31, 12, 2026));
        for (int c : {cpAmanha, cpMenorQueAmanha, cpMaiorQueAmanha})
            linha(qPrintable(QStringLiteral("amanhã, código %1").arg(c)), d(28, 2, 2028), c, d(29, 2, 2028), d(29, 2, 2028));
        // This code takes the start editor's date as both ends, here without an earlier period.
        linha("menor que data: a do editor", d(15, 5, 2026), cpMenorQueData, d(3, 7, 2019), d(3, 7, 2019), semAnterior,
              d(3, 7, 2019));
        linha("maior que data: a do editor", d(15, 5, 2026), cpMaiorQueData, d(3, 7, 2019), d(3, 7, 2019), cpEsteAno,
              d(3, 7, 2019));
        // With an empty editor both ends are written as null. The null pair also replaces the
        // remembered year from the earlier este ano code.
        linha("menor que data, editor vazio", d(15, 5, 2026), cpMenorQueData, nenhuma, nenhuma, cpEsteAno);

        // Separators and the codes without a period write the last period again.
        linha("separador após este ano", d(15, 5, 2026), cpSeparadorUltimos, d(1, 1, 2026), d(31, 12, 2026), cpEsteAno);
        for (int c : {cpSeparadorPeriodos, cpSeparadorProximos, cpSeparadorDiario, cpSeparadorDias, cpSeparadorData,
                      cpSeparadorMenor, cpSeparadorMaior, cpDiario, cpTodos})
            linha(qPrintable(QStringLiteral("código %1 após este mês").arg(c)), d(15, 5, 2026), c, d(1, 5, 2026),
                  d(31, 5, 2026), cpEsteMes);
        // With no earlier code the remembered period is empty. The editor's 2019 date is therefore
        // overwritten with null at both ends.
        linha("separador sem período anterior", d(15, 5, 2026), cpSeparadorUltimos, nenhuma, nenhuma, semAnterior,
              d(3, 7, 2019));
    }
    void definePeriodo()
    {
        QFETCH(QDate, hoje);
        QFETCH(int, anterior);
        QFETCH(int, codigo);
        QFETCH(QDate, editor);
        QFETCH(QDate, inicio);
        QFETCH(QDate, fim);

        ombrix::TestResponder responder;
        // Fixes the time the responder reports at noon on hoje.
        responder.clock = QDateTime(hoje, QTime(12, 0));
        TPeriodo ultimo;
        // The two-argument form takes no editors; only the remembered period is filled.
        if (anterior != semAnterior)
            DefinePeriodo(anterior, ultimo);

        EditorData editorInicio, editorFim;
        editorInicio.data = editor;
        // The end editor starts on a date no row expects, so every row shows that the end was
        // written. The start editor starts with the row's editor date, which some codes read.
        editorFim.data = d(1, 1, 2000);
        DefinePeriodo(codigo, editorInicio, editorFim, ultimo);
        QCOMPARE(editorInicio.data, inicio);
        QCOMPARE(editorFim.data, fim);
        // The remembered period must match what was written, because a later separator code writes
        // it again.
        QCOMPARE(ultimo, (TPeriodo{inicio, fim}));
    }
};

QTEST_MAIN(TestPeriodo)
#include "tst_periodo.moc"
