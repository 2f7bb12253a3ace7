/*
 * Tests the query evaluator's function library. The registry case checks the count, order, index
 * bounds, unique upper-case names and lookup by name. The data-driven cases build a fresh
 * TPSEvaluator per row, evaluate one expression and compare describe() of the result with tagged
 * text such as "I:3", "S:abc" or "E" for an error result. floatFaults lists the expressions whose
 * evaluation must throw TPSEvFloatError rather than give an error value. initTestCase fixes the
 * responder's clock before any case runs, and the date rows expect that moment.
 */
#include "evaltesthelp.h"
#include "platform/interaction.h"
#include "query/qvuexpre.h"

#include <QTest>

using namespace ombrix::query;

// QtTest runs the private slots in declaration order, and each _data slot supplies the rows for
// the slot of the same name without the suffix.
class TestFunctions : public QObject
{
    Q_OBJECT
private slots:
    // The date rows are written against this moment: DATE must give 45336, TIME "10:30:00", YEAR
    // "2024" and DAYWEEK "4-(quarta-feira)".
    void initTestCase() { m_responder.clock = QDateTime(QDate(2024, 2, 14), QTime(10, 30)); }  // a Wednesday
    void registry();
    void calls_data();
    void calls();
    void floatFaults_data();
    void floatFaults();

private:
    // Holds the fixed clock set in initTestCase for the whole test object.
    ombrix::TestResponder m_responder;
};

// Checks the library's shape rather than any function's result.
void TestFunctions::registry()
{
    const TPSFunctionLibrary &lib = FunctionLibrary();
    // The count and the names at indexes 0 and 50 pin both the size and the order of the entries,
    // so adding or reordering a function breaks these checks.
    QCOMPARE(lib.Count(), 51);
    QCOMPARE(lib.GetEntry(0)->Name, QStringLiteral("TIME"));
    QCOMPARE(lib.GetEntry(50)->Name, QStringLiteral("RANGEQUADRIMESTRE"));
    // Both an index one past the end and a negative index must give null rather than read out of
    // range.
    QVERIFY(lib.GetEntry(51) == nullptr);
    QVERIFY(lib.GetEntry(-1) == nullptr);
    // INT and TRUNC must share one element class, so they are expected to behave alike.
    QVERIFY(lib.Find(QStringLiteral("INT"))->ElementClass == lib.Find(QStringLiteral("TRUNC"))->ElementClass);
    QCOMPARE(lib.Find(QStringLiteral("ROUNDDEC"))->ArgumentCodes, QStringLiteral("2NN"));
    QCOMPARE(lib.Find(QStringLiteral("FORMATDATETIME"))->Description,
             QStringLiteral("FORMATDATETIME(<F>,<D>)|Formata uma Data <D> usando a máscara de <F>"));
    // The loop collects the names and counts the entries whose argument codes begin with '6'.
    // Exactly six such entries are expected.
    int ranges = 0;
    QSet<QString> names;
    for (int i = 0; i < lib.Count(); ++i) {
        const TPSLibraryEntry *e = lib.GetEntry(i);
        // As FORMATDATETIME's shows, a description joins a signature and a text with '|'. Every
        // entry must contain the bar.
        QVERIFY(e->Description.contains(u'|'));
        // Names are stored in upper case, yet CreateElement("upper") below still finds UPPER, so
        // lookup ignores case.
        QCOMPARE(e->Name, e->Name.toUpper());
        names.insert(e->Name);
        ranges += e->ArgumentCodes.startsWith(u'6');
    }
    // The set holds 51 names only if no two entries share a name.
    QCOMPARE(names.size(), 51);
    QCOMPARE(ranges, 6);
    // .get() is dereferenced by dynamic_cast, so CreateElement must return an element for every
    // name, including unknown ones.
    QVERIFY(dynamic_cast<TPSEvElementFunction *>(lib.CreateElement(QStringLiteral("upper")).get()));
    // An unknown name yields an error element rather than null.
    QVERIFY(dynamic_cast<TPSEvElementError *>(lib.CreateElement(QStringLiteral("NOPE")).get()));
}

void TestFunctions::calls_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // Each pair is an expression and its expected tagged result. "COPY('abc', 1,-1)" and
    // "COPY('abc', 1, -1)" differ only by the blank, and the rows expect different outcomes for
    // them. In the exact-value group, results such as ROUNDDEC(1.005 * 1, 2) giving 1 depend on
    // decimal rather than binary rounding.
    const QList<QPair<const char *, const char *>> rows = {
        // logic and information
        {"TRUE(1)", "E"},
        {"FALSE", "B:false"},
        {"IF(1, 2, 3)", "E"},
        {"IF(TRUE, 1, 'a')", "I:1"},
        {"IF(FALSE, 1, 'a')", "S:a"},
        {"IF(2 > 1, 'sim', 'não')", "S:sim"},
        {"IF(TRUE, 1)", "E"},
        {"LIE(TRUE)", "B:false"},
        {"LIE(1)", "E"},
        {"TYPEOF(1.5)", "S:FLOAT"},
        {"TYPEOF(1)", "S:INTEGER"},
        {"TYPEOF('a')", "S:STRING"},
        {"TYPEOF(TRUE)", "S:BOOLEAN"},
        {"TYPEOF(NOSUCHNAME)", "S:ERROR"},
        {"TYPEOF(1 / 0)", "S:ERROR"},
        {"TYPEOF()", "E"},
        {"typeof(1)", "S:INTEGER"},
        // mathematics
        {"ABS(-3)", "F:3"},
        {"ABS(-2.5)", "F:2.5"},
        {"ABS()", "E"},
        {"ABS(1, 2)", "E"},
        {"DIV(7, 2)", "I:3"},
        {"DIV(-7, 2)", "I:-3"},
        {"DIV(7.5, 2)", "I:4"},
        {"DIV(6.5, 2)", "I:3"},
        {"DIV(7, 0)", "E"},
        {"DIV(7, 0.4)", "E"},
        {"DIV('7', 2)", "E"},
        {"ROUNDDEC(2.567, 2)", "F:2.57"},
        {"TRUNCDEC(2.567, 2)", "F:2.56"},
        {"ROUNDDEC(3, 2)", "F:3"},
        {"ROUNDDEC(2.5, 0)", "F:2"},
        {"ROUNDDEC(-2.567, 2)", "F:-2.57"},
        {"ROUNDDEC(2.5, 1.0)", "E"},
        {"ROUNDDEC(1.5, 400)", "F:1.5"},
        {"TRUNCDEC(1.5, 400)", "F:1.5"},
        {"ROUNDDEC(1.5,-400)", "F:1"},
        // exact values: halves to the even neighbour on the decimal digits
        {"ROUNDDEC(2.345, 2)", "F:2.34"},
        {"ROUNDDEC(2.355, 2)", "F:2.36"},
        {"ROUNDDEC(1.005 * 1, 2)", "F:1"},
        {"ROUNDDEC(0.1 * 3 - 0.3, 2)", "F:0"},
        {"TRUNCDEC(0.7 * 3, 1)", "F:2.1"},
        {"ABS(0.1 - 0.3)", "F:0.2"},
        {"FRAC(-2.75 * 1)", "F:-0.75"},
        {"DIV(2.5 * 1, 1)", "I:2"},
        {"TRUNC(0.7 * 10)", "I:7"},
        {"TRUNCDEC(-2.75,-400)", "F:-2"},
        {"ROUNDDEC(1.5, 99999)", "F:1.5"},
        {"ROUNDDEC(0.25, 308)", "F:0.25"},
        {"INT(2.7)", "I:2"},
        {"INT(-2.7)", "I:-2"},
        {"TRUNC(5)", "I:5"},
        {"INT(10000000000.0)", "F:10000000000"},  // past 32 bits: the whole value, no wrap
        {"FRAC(-2.75)", "F:-0.75"},
        {"FRAC(3)", "F:0"},
        {"ROUND(2.5)", "I:2"},
        {"ROUND(3.5)", "I:4"},
        {"ROUND(-2.5)", "I:-2"},
        {"ROUND(2.6)", "I:3"},
        {"SQRT(16)", "F:4"},
        {"SQRT('a')", "E"},
        // text
        {"STR(TRUE)", "S:True"},
        {"STR(2.5)", "S:2,5"},
        {"STR(7)", "S:7"},
        {"STR(1 / 3)", "S:0,333333333333333"},
        {"STR('a')", "E"},
        {"UPPER('ação')", "S:AçãO"},
        {"upper('abc')", "S:ABC"},
        {"LOWER('ÁGUA')", "S:Água"},
        {"PRETTY('JOÃO SILVA')", "S:JoÃo silva"},
        {"PRETTY('')", "S:"},
        {"COPY('abcdef', 2, 3)", "S:bcd"},
        {"COPY('abc', 0, 2)", "S:ab"},
        {"COPY('abc', 5, 1)", "S:"},
        {"COPY('abc', 1,-1)", "S:"},
        {"COPY('abc', 1, -1)", "E"},  // the blank before "-1" leaves an empty operand
        {"COPY('abc', 2)", "E"},
        {"LCOPY('abc', 2)", "S:ab"},
        {"LCOPY('abc', 9)", "S:abc"},
        {"RCOPY('abc', 2)", "S:bc"},
        {"RCOPY('abc', 5)", "S:abc"},
        {"INSTRLEFT('abcabc', 'bc', 2)", "I:5"},
        {"INSTRRIGHT('abcabc', 'bc', 1)", "I:5"},
        {"INSTRRIGHT('abcabc', 'bc', 2)", "I:2"},
        {"INSTRLEFT('abc', 'x', 1)", "I:0"},
        {"INSTRLEFT('aaaa', 'aa', 2)", "I:2"},
        {"INSTRLEFT('abc', '', 1)", "I:0"},
        {"INSTRLEFT('abc', 'b', 0)", "I:0"},
        {"NUM('')", "F:0"},
        {"NUM('abc')", "E"},
        {"NUM('1,5')", "F:1.5"},
        {"NUM(' -12,25 ')", "F:-12.25"},
        {"NUM('1.5')", "E"},
        {"NUM('1.234,5')", "E"},
        {"LENGTH('João')", "I:4"},
        {"TRIM('  a b  ')", "S:a b"},
        {"TRIMLEFT('  a  ')", "S:a  "},
        {"TRIMRIGHT('  a  ')", "S:  a"},
        {"REPLACE('banana', 'an', 'AN')", "S:bANANa"},
        {"REPLACE('abc', '', 'x')", "S:abc"},
        {"REPLACE('Ana', 'a', 'o')", "S:Ano"},
        {"FORMATNUMERIC('###,###,##0.00', 1234567.891)", "S:1.234.567,89"},
        {"FORMATNUMERIC('#,##0', (-1234))", "S:-1.234"},
        {"FORMATNUMERIC('0.00', 'a')", "E"},
        // date and time
        {"DATE", "F:45336"},
        {"TIME", "S:10:30:00"},
        {"YEAR(DATE)", "S:2024"},
        {"MONTH(DATE)", "S:02"},
        {"DAY(DATE)", "S:14"},
        {"YEAR(2024)", "E"},
        {"STRTODATE('')", "F:0"},
        {"STRTODATE('14/02/2024')", "F:45336"},
        {"STRTODATE('31/02/2024')", "E"},
        {"STRTODATE('abc')", "E"},
        {"STRTODATE('14/02/2024 10:00')", "E"},
        {"DATETOSTR(STRTODATE('5/2/24'))", "S:05/02/2024"},
        {"DATETOSTR(STRTODATE('5/2/80'))", "S:05/02/1980"},
        {"DATETOSTR(STRTODATE('5/2'))", "S:05/02/2024"},
        {"STRTOTIME('18:00')", "F:0.75"},
        {"TIMETOSTR(STRTOTIME('9:05'))", "S:09:05:00"},
        {"TIMETOSTR(STRTOTIME('25:00'))", "E"},
        {"DATETIMETOSTR(STRTODATETIME('14/02/2024 10:30:05'))", "S:14/02/2024 10:30:05"},
        {"DATETIMETOSTR(STRTODATE('14/02/2024'))", "S:14/02/2024"},
        {"DATETOSTR(1e10)", "E"},
        {"DAYWEEK(DATE)", "S:4-(quarta-feira)"},
        {"DAYWEEK(STRTODATE('11/02/2024'))", "S:1-(domingo)"},
        {"DAYWEEK(STRTODATE('17/02/2024'))", "S:7-(sábado)"},
        {"AGE(STRTODATE('20/02/2000'))", "I:24"},
        {"AGE(STRTODATE('20/03/2000'))", "I:23"},
        {"AGE(STRTODATE('01/02/2025'))", "I:-1"},
        {"AGE(STRTODATE('01/01/2025'))", "I:0"},
        {"FORMATDATETIME('dddd, d \"de\" mmmm', DATE)", "S:quarta-feira, 14 de fevereiro"},
        {"FORMATDATETIME('dd/mm/yy hh:nn', DATE + 0.5)", "S:14/02/24 12:00"},
        {"FORMATDATETIME('dd', 5)", "E"},
        {"WEEKMONTH(DATE)", "S:3a. Sem"},
        {"WEEKMONTH(STRTODATE('01/03/2024'))", "S:5a. Sem"},
        {"WEEKMONTH(STRTODATE('31/03/2024'))", "S:4a. Sem"},
        {"WEEKMONTH(STRTODATE('30/12/2024'))", "S:1a. Sem"},
        {"WEEKMONTH(STRTODATE('04/01/2024'))", "S:1a. Sem"},
        {"WEEKMONTH(STRTODATE('01/01/2021'))", "S:5a. Sem"},
        // date arithmetic across month and year ends
        {"DATETOSTR(STRTODATE('31/01/2024') + 1)", "S:01/02/2024"},
        {"DATETOSTR(STRTODATE('31/12/2023') + 1)", "S:01/01/2024"},
        {"DATETOSTR(STRTODATE('01/03/2024') - 1)", "S:29/02/2024"},
        {"DATETOSTR(STRTODATE('01/03/2023') - 1)", "S:28/02/2023"},
        {"DATETOSTR(STRTODATE('01/01/2024') - 1)", "S:31/12/2023"},
        {"STRTODATE('01/03/2024') - STRTODATE('01/02/2024')", "F:29"},
        {"DATETOSTR(STRTODATE('15/12/2023') + 20)", "S:04/01/2024"},
        // ranges
        {"RANGEVALUE(7, 0, 0)", "E"},
        {"RANGEVALUE(7, 5, -1)", "E"},
        {"RANGEVALUE('7', 5, 0)", "E"},
        {"RANGEVALUE(7, 5, 0)", "S:5 <= X < 10"},
        {"RANGEVALUE(7, 5, 3)", "S:005 <= X < 010"},
        {"RANGEVALUE(-7, 5, 0)", "S:-10 <= X < -5"},
        {"RANGEVALUE(-10, 5, 0)", "S:-10 <= X < -5"},
        {"RANGEVALUE(-0.5, 5, 0)", "S:-5 <= X < 0"},
        {"RANGEVALUE(7.5, 5, 2)", "S:05 <= X < 10"},
        {"RANGEVALUE(-7, 5, 3)", "S:-010 <= X < -005"},
        {"RANGEVALUE(1e300, 5, 0)", "E"},
        {"RANGEWEEKYEAR(DATE)", "S:07 (12/02/2024 - 18/02/2024)"},
        {"RANGEWEEKYEAR(STRTODATE('01/01/2021'))", "S:53 (28/12/2020 - 03/01/2021)"},
        {"RANGEWEEKYEAR(45336)", "E"},
        {"RANGEQUINZENA(STRTODATE('10/02/2024'))", "S:03 (01/02/2024 - 15/02/2024)"},
        {"RANGEQUINZENA(STRTODATE('20/02/2024'))", "S:04 (16/02/2024 - 29/02/2024)"},
        {"RANGEQUINZENA(STRTODATE('31/12/2023'))", "S:24 (16/12/2023 - 31/12/2023)"},
        {"RANGEBIMESTRE(STRTODATE('15/04/2024'))", "S:2º Bimestre"},
        {"RANGETRIMESTRE(STRTODATE('15/04/2024'))", "S:2º Trimestre"},
        {"RANGEQUADRIMESTRE(STRTODATE('15/04/2024'))", "S:1º Quadrimestre"},
        {"RANGEBIMESTRE(STRTODATE('31/12/2024'))", "S:6º Bimestre"},
        {"RANGETRIMESTRE(STRTODATE('31/12/2024'))", "S:4º Trimestre"},
        {"RANGEQUADRIMESTRE(STRTODATE('31/12/2024'))", "S:3º Quadrimestre"},
        // arguments
        {"COPY('a,b', 1, 2)", "S:a,"},
        {"LENGTH(IF(1 < 2, 'abc', ''))", "I:3"},
        {"UPPER(,'a')", "E"},
        {"ROUND(,)", "E"},
        {"ROUND(1,)", "E"},
    };
    // The expression doubles as the row name. UTF-8 decoding keeps accented inputs such as 'ação'
    // and expected texts such as "S:AçãO" intact.
    for (const auto &r : rows)
        QTest::newRow(r.first) << QString::fromUtf8(r.first) << QString::fromUtf8(r.second);
}

// Runs once per row from calls_data.
void TestFunctions::calls()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // A new evaluator per row, so no expression or state carries over from the previous row.
    TPSEvaluator ev;
    ev.SetExpression(expression);
    // The result's describe() text is compared whole, so the type prefix must match as well as the
    // value. For example, ABS(-3) must give "F:3", not "I:3".
    QCOMPARE(describe(ev.Evaluate()), expected);
}

// These expressions overflow or fall outside a function's domain, for example SQRT(-1), INT(1e30)
// or DIV(1e30, 1).
void TestFunctions::floatFaults_data()
{
    QTest::addColumn<QString>("expression");
    // The expressions are plain ASCII, so Latin-1 decoding is enough.
    for (const char *e : {"SQRT(-1)", "INT(1e30)", "TRUNC(-1e19)", "ROUND(1e30)", "DIV(1e30, 1)"})
        QTest::newRow(e) << QString::fromLatin1(e);
}

// Runs once per row from floatFaults_data.
void TestFunctions::floatFaults()
{
    QFETCH(QString, expression);
    TPSEvaluator ev;
    ev.SetExpression(expression);
    // Unlike DIV(7, 0), which yields an error value ("E") in calls, these must throw
    // TPSEvFloatError out of Evaluate. An error value returned instead fails this check.
    QVERIFY_THROWS_EXCEPTION(TPSEvFloatError, ev.Evaluate());
}

// QTEST_GUILESS_MAIN runs the suite under a QCoreApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestFunctions)
#include "tst_functions.moc"
