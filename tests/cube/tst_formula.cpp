// The summary formula parser: evaluation and error messages.
#include "cube/xhformula.h"
#include "cube/xhsummarysettings.h"

#include <QtTest>
#include <cmath>

using namespace ombrix::cube;

namespace {

// Four summaries. "Calculado" carries CalculatedMapIndex and is the formula's own summary, which
// formulas may not reference.
struct Fixture {
    TSummarySettings settings;
    TSummaryInfo *vendas, *quantidade, *zero, *defining;
    Fixture()
    {
        vendas = settings.Add();
        vendas->DisplayName = "Vendas";
        quantidade = settings.Add();
        quantidade->DisplayName = "Quantidade";
        zero = settings.Add();
        zero->DisplayName = "Zero";
        defining = settings.Add();
        defining->DisplayName = "Calculado";
        defining->DimensionMapIndex = CalculatedMapIndex;
    }
    // Vendas: sum 10, average 2.5, median 4; Quantidade: sum 4; Zero: sum 0.
    TFormulaCell cell(bool vendasHasValue = true) const
    {
        TFormulaCell c;
        // f selects the function of the summary (average, median or the sum). Returning false
        // means the summary has no value in this cell.
        c.Value = [this, vendasHasValue](const TSummaryInfo *s, int f, double &v) {
            if (s == vendas) {
                if (!vendasHasValue)
                    return false;
                v = f == stAverage ? 2.5 : f == stMedian ? 4 : 10;
            } else if (s == quantidade) {
                v = 4;
            } else {
                v = 0;
            }
            return true;
        };
        // Only the ordered pair (Vendas, Quantidade) correlates, at 0.5.
        c.Correlation = [this](const TSummaryInfo *a, const TSummaryInfo *b, double &v) {
            v = (a == vendas && b == quantidade) ? 0.5 : 0;
            return true;
        };
        return c;
    }
};

} // namespace

class TstFormula : public QObject {
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void errors_data();
    void errors();
    void referenceWithoutValue();
    void posWild();
};

void TstFormula::values_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("has");
    QTest::addColumn<double>("value");
    QTest::newRow("precedence") << "2+3*4" << true << 14.0;
    QTest::newRow("parentheses") << "(2+3)*4" << true << 20.0;
    QTest::newRow("left to right minus") << "10-4-3" << true << 3.0;
    QTest::newRow("left to right division") << "8/4/2" << true << 1.0;
    QTest::newRow("leading minus") << "-5+2" << true << -3.0;
    QTest::newRow("minus after parenthesis") << "(-5)*2" << true << -10.0;
    // The comma is the decimal separator: 1,5*2 = 1.5*2 = 3.
    QTest::newRow("decimal comma") << "1,5*2" << true << 3.0;
    QTest::newRow("summaries") << "\"Vendas\"/\"quantidade\"" << true << 2.5;
    QTest::newRow("function name") << "\"Vendas\".\"Média\"" << true << 2.5;
    QTest::newRow("median by name") << "\"Vendas\".\"Mediana\"" << true << 4.0;
    QTest::newRow("blanks and breaks") << " \"Vendas\" \r\n * 2" << true << 20.0;
    // Dividing by a zero sum yields no value rather than an infinity.
    QTest::newRow("division by a zero sum") << "\"Vendas\"/\"Zero\"" << false << 0.0;
    // The arguments are parenthesised because POWER(2,3) would read 2,3 as the single number 2.3,
    // as the errors table shows.
    QTest::newRow("POWER parenthesised") << "POWER((2),3)" << true << 8.0;
    QTest::newRow("LOG parenthesised") << "LOG((8),2)" << true << 3.0;
    // ROUND(2,5) is ROUND(2.5), which rounds half to even and gives 2, while 3.5 gives 4.
    QTest::newRow("ROUND ties to even down") << "ROUND(2,5)" << true << 2.0;
    QTest::newRow("ROUND ties to even up") << "ROUND(3,5)" << true << 4.0;
    // Rounds 2.5 (the average of Vendas) to steps of 0.5, which leaves 2.5.
    QTest::newRow("ROUND in steps") << "ROUND(\"Vendas\".\"Média\",(0,5))" << true << 2.5;
    QTest::newRow("TRUNC toward zero") << "TRUNC(-7,9)" << true << -7.0;
    QTest::newRow("lower-case function") << "sin((0))" << true << 0.0;
    QTest::newRow("POWER exponent 0") << "POWER((5),0)" << true << 1.0;
    QTest::newRow("IF true") << "IF(\"Vendas\">\"Quantidade\",1)" << true << 1.0;
    // With no else branch, a false condition leaves the formula without a value.
    QTest::newRow("IF false, two arguments") << "IF(\"Vendas\"<\"Quantidade\",1)" << false << 0.0;
    QTest::newRow("IF false, else") << "IF(\"Vendas\"<\"Quantidade\",(1),2)" << true << 2.0;
    // 1,2 is one argument, 1.2, so this is the two-argument IF with a true condition.
    QTest::newRow("IF with 1,2 read as one number") << "IF(\"Vendas\">\"Quantidade\",1,2)" << true << 1.2;
    // Comparisons give 1 or 0: 4 <= 4 gives 1.
    QTest::newRow("comparison <=") << "\"Quantidade\"<=4" << true << 1.0;
    QTest::newRow("comparison <>") << "\"Quantidade\"<>4" << true << 0.0;
    QTest::newRow("CORR") << "CORR(\"Vendas\",\"Quantidade\")" << true << 0.5;
    // CORR with one argument, like LOG of 0, yields no value instead of a parse error.
    QTest::newRow("CORR with one argument") << "CORR(\"Vendas\")" << false << 0.0;
    QTest::newRow("LOG of zero") << "LOG((0),2)" << false << 0.0;
}

void TstFormula::values()
{
    QFETCH(QString, formula);
    QFETCH(bool, has);
    QFETCH(double, value);
    Fixture f;
    TFormulaParser p(formula, &f.settings, f.defining);
    // Seeded with -999. The value is checked only when one is expected.
    double v = -999;
    QCOMPARE(p.Calculate(f.cell(), v), has);
    if (has)
        QVERIFY2(std::fabs(v - value) < 1e-12, qPrintable(QString::number(v, 'g', 17)));
}

void TstFormula::errors_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("caret");   // where the formula editor puts its caret
    // No caret is checked for the empty formula, since errors() compares the caret only when it is
    // positive.
    QTest::newRow("empty") << "" << "Símbolo de texto incorreto" << -1;
    // A leading minus is accepted at the start or after "(", but not right before a quoted
    // reference.
    QTest::newRow("minus before a reference") << "2*-\"Vendas\"" << "Símbolo de texto incorreto" << 5;
    QTest::newRow("POWER with a decimal") << "POWER(2,3)" << "Símbolo de texto incorreto" << 6;
    QTest::newRow("LOG with a decimal") << "LOG(8,2)" << "Símbolo de texto incorreto" << 6;
    QTest::newRow("LOG with one argument") << "LOG((8))" << "Símbolo de texto incorreto" << 6;
    QTest::newRow("SIN with two arguments") << "SIN((1),(2))" << "Símbolo de texto incorreto" << 3;
    QTest::newRow("unclosed quote") << "1+\"Vendas" << "Símbolo de texto incorreto: Vendas" << 4;
    QTest::newRow("unknown summary") << "\"Lucro\"*2" << "Sumário desconhecido: Lucro" << 1;
    // A reference to the formula's own summary reports the same error as an unknown name.
    QTest::newRow("self reference") << "\"Calculado\"+1" << "Sumário desconhecido: Calculado" << 1;
    // Only function names such as "Média" and "Mediana" are accepted, not other captions like
    // "Mínimo".
    QTest::newRow("grid caption is no function name") << "\"Vendas\".\"Mínimo\"" << "Função incorreta: Mínimo" << 10;
    QTest::newRow("full stop without quote") << "\"Vendas\".Soma" << "Função incorreta: \"\"" << 9;
    QTest::newRow("unclosed function name") << "\"Vendas\".\"Soma" << "Função incorreta: Soma" << 10;
}

void TstFormula::errors()
{
    QFETCH(QString, formula);
    QFETCH(QString, message);
    QFETCH(int, caret);
    Fixture f;
    try {
        // Parsing happens in the constructor, which throws EParseError on a bad formula.
        TFormulaParser p(formula, &f.settings, f.defining);
        QFAIL("no error");
    } catch (const EParseError &e) {
        QCOMPARE(e.mensagem(), message);
        if (caret > 0)
            QCOMPARE(e.caret(), caret);
    }
}

void TstFormula::referenceWithoutValue()
{
    Fixture f;
    // With all values present, this gives 10 + 4 = 14.
    TFormulaParser p("\"Vendas\"+\"Quantidade\"", &f.settings, f.defining);
    double v = 0;
    QVERIFY(p.Calculate(f.cell(true), v));
    QCOMPARE(v, 14.0);
    // A referenced summary without a value leaves the formula without one.
    QVERIFY(!p.Calculate(f.cell(false), v));
    // Both references stay recorded whether or not a cell supplies their values.
    QCOMPARE(p.References().size(), size_t(2));
}

void TstFormula::posWild()
{
    QCOMPARE(TFormulaParser::PosWild("%&??*%&??", "x%&ab*%&cd", 1), 2);
    QCOMPARE(TFormulaParser::PosWild("??b", "aab", 1), 1);
    QCOMPARE(TFormulaParser::PosWild("z", "aab", 1), 0);
    QCOMPARE(TFormulaParser::PosWild("??", "aab", 2), 2);
    QCOMPARE(TFormulaParser::PosFrom("b", "abab", 3), 4);
    QCOMPARE(TFormulaParser::CountChar('a', "abab"), 2);
}

QTEST_GUILESS_MAIN(TstFormula)
#include "tst_formula.moc"
