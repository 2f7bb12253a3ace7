/*
 * Exercises TPSEvaluator: each slot sets an expression with SetExpression, checks how it compiled
 * or where parsing stopped, and compares Evaluate's result, rendered by describe or describeExact,
 * with an expected string. Field names resolve against a TPSEvDatasetList, either the two records
 * built once in initTestCase or, in the dataset-view slot, a TPSEvRows reading a filtered and
 * indexed Dataset row by row. Other slots cover thrown conversion and float errors, reuse of one
 * compiled queue across records, recompilation, the 255-character cut of texts and reading raw
 * field values by type. exactValues evaluates each expression twice, through Evaluate and
 * EvaluateWalk, and both must give the same description.
 */
#include "evaltesthelp.h"
#include "platform/fmt/formatfloat.h"
#include "platform/interaction.h"
#include "platform/dataset/dataset.h"
#include "query/qvuexpre.h"

#include <QTest>

using namespace ombrix::query;

class TestEvaluator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void expressions_data();
    void expressions();
    void parseErrorPositions_data();
    void parseErrorPositions();
    void unconvertibleNumberThrows_data();
    void unconvertibleNumberThrows();
    void floatFaultsRaise();
    void compiledOnceEvaluatedPerRecord();
    void readsRowsOfADatasetView_data();
    void readsRowsOfADatasetView();
    void recompileReplacesQueue();
    void longTextsAreCut();
    void fieldValuesRead_data();
    void fieldValuesRead();
    void exactValues_data();
    void exactValues();

private:
    // Its clock is fixed in initTestCase, so the bare name DATE, which no field matches outside
    // brackets, gives the same serial on every run.
    ombrix::TestResponder m_responder;
    // An unqualified COLUNA1, present in both records, reads this record's 7 rather than OUTRO's
    // 100, and names match in any case, as the rows coluna1 and QR_SQLGRID.COLUNA1 show.
    TPSEvRecord m_grid{QStringLiteral("qr_SQLGrid")};
    // SO_OUTRO exists only here: it resolves unqualified or as outro.so_outro, but qualifying it
    // with qr_SQLGrid is an error.
    TPSEvRecord m_other{QStringLiteral("OUTRO")};
    TPSEvDatasetList m_list;
};

void TestEvaluator::initTestCase()
{
    // DATA holds 31/01/2024 12:00 and reads as 45322.5, so this day, fourteen days later at 10:30,
    // makes bare DATE read as 45336.
    m_responder.clock = QDateTime(QDate(2024, 2, 14), QTime(10, 30));
    m_grid.AddField(QStringLiteral("COLUNA1"), TPSEvFieldType::Integer, 7);
    m_grid.AddField(QStringLiteral("COLUNA2"), TPSEvFieldType::Float, 2.5);
    m_grid.AddField(QStringLiteral("COLUNA3"), TPSEvFieldType::String, QStringLiteral("João"));
    // A field named like the DATE function is reachable only in brackets: [DATE] gives "campo",
    // while bare DATE gives the clock's serial.
    m_grid.AddField(QStringLiteral("DATE"), TPSEvFieldType::String, QStringLiteral("campo"));
    m_grid.AddField(QStringLiteral("COLUNA 4"), TPSEvFieldType::Integer, 4);
    m_grid.AddField(QStringLiteral("VALOR-TOTAL (R$)"), TPSEvFieldType::Float, 10.0);
    // Null fields of several kinds: in expressions NULO + 1 is an error, while in exactValues the
    // same operand makes arithmetic missing and leaves comparisons and text with the kind's empty
    // value.
    m_grid.AddField(QStringLiteral("NULO"), TPSEvFieldType::Integer, QVariant());
    m_grid.AddField(QStringLiteral("NULOS"), TPSEvFieldType::String, QVariant());
    m_grid.AddField(QStringLiteral("LOGICO"), TPSEvFieldType::Boolean, true);
    m_grid.AddField(QStringLiteral("LOGNULO"), TPSEvFieldType::Boolean, QVariant());
    m_grid.AddField(QStringLiteral("REALNULO"), TPSEvFieldType::Float, QVariant());
    m_grid.AddField(QStringLiteral("DATANULA"), TPSEvFieldType::DateTime, QVariant());
    m_grid.AddField(QStringLiteral("DATA"), TPSEvFieldType::DateTime, QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
    // A 64-bit value of type Other, which reading turns into an error result, as the GRANDE row
    // expects.
    m_grid.AddField(QStringLiteral("GRANDE"), TPSEvFieldType::Other, qint64(1) << 40);
    // 300 characters that come back cut to 255, so LENGTH(LONGO) is 255.
    m_grid.AddField(QStringLiteral("LONGO"), TPSEvFieldType::String, QString(300, u'x'));
    // Decimal fields are given as text; VALOR's 3006.27 drives the exact chains, for example
    // 3006.27 * 5 = 15031.35, then / 6 = 2505.225.
    m_grid.AddField(QStringLiteral("VALOR"), TPSEvFieldType::Decimal, QStringLiteral("3006.27"));
    m_grid.AddField(QStringLiteral("PEDIDO"), TPSEvFieldType::Integer, 150);
    // Its integer part, 5799277839, is past 32 bits, so ROUND, INT, TRUNC and DIV of it come back
    // as exact decimals.
    m_grid.AddField(QStringLiteral("MILHOES"), TPSEvFieldType::Decimal, QStringLiteral("5799277839.05"));
    m_grid.AddField(QStringLiteral("DECNULO"), TPSEvFieldType::Decimal, QVariant());
    m_other.AddField(QStringLiteral("COLUNA1"), TPSEvFieldType::Integer, 100);
    m_other.AddField(QStringLiteral("SO_OUTRO"), TPSEvFieldType::Integer, 5);
    m_list = {&m_grid, &m_other};
}

void TestEvaluator::expressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // Each pair is an expression and its expected description; for example 10 - 4 - 3 gives 3
    // because subtraction groups from the left, and / always yields a float even when the quotient
    // is whole.
    const QList<QPair<const char *, const char *>> rows = {
        // precedence and associativity
        {"", "S: "},
        {"2 + 3 * 4", "I:14"},
        {"10 - 4 - 3", "I:3"},
        {"10 - 4 + 3", "I:9"},
        {"10 - 4 - 3 - 2", "I:1"},
        {"10 - 4 + 3 - 2", "I:7"},
        {"12 / 4 / 3", "F:1"},
        {"100 / 10 * 2", "F:20"},
        {"2 * 3 / 4", "F:1.5"},
        // a chain after a quotient is computed step by step: no quotient that does not
        // end divides, and a zero factor gives zero
        {"12 / 4 * 0", "F:0"},
        {"1 / 3 * 3", "F:1"},
        {"ROUNDDEC(1234567890123.45 / 7 * 3, 2)", "F:529100524338.62"},
        {"ROUNDDEC(1234567890123.45 / (7 / 3), 2)", "F:529100524338.62"},
        {"1698.30 / 100 * 15 = 254.745", "B:true"},
        // with " and " in it, the chain keeps the general grouping: 5 / (2 / (4 and 7))
        {"5 / 2 * 4 and 7", "F:10"},
        {"2 * 3 - 10 / 5", "F:4"},
        {"7 / 2", "F:3.5"},
        {"1 + 2.5", "F:3.5"},
        {"-(2 + 3) * 2", "I:-10"},
        {"((((1))))", "I:1"},
        {"6 or 3", "I:7"},
        {"6 and 3", "I:2"},
        {"TRUE or FALSE and FALSE", "B:true"},
        // kinds and comparisons
        {"5 = 5.0", "B:true"},
        {"'ab' + 'cd'", "S:abcd"},
        {"1 + 'a'", "E"},
        {"TRUE < FALSE", "E"},
        {"TRUE = TRUE", "B:true"},
        {"'B' < 'a'", "B:true"},
        {"'ab' < 'abc'", "B:true"},
        {"'ação' > 'acao'", "B:true"},
        {"'João' + ' Silva'", "S:João Silva"},
        {"'a' = 'A'", "B:false"},
        {"'it''s'", "S:it''s"},
        // signs
        {"-5", "I:-5"},
        {"- 5", "I:-5"},
        {"not FALSE", "B:true"},
        {"NOT TRUE", "B:false"},
        {"not 5", "I:-5"},
        {"-'a'", "E"},
        {"2 + -3", "E"},
        {"2+-3", "I:-1"},
        {"2 + (-3)", "I:-1"},
        {"+4", "I:4"},
        // numbers
        {"1,5", "E"},
        {"1.5", "F:1.5"},
        {"1.5e3", "F:1500"},
        {"1234567890", "F:1234567890"},
        {"123456789", "I:123456789"},
        {"999999999 * 3", "F:2999999997"},
        // patterns
        {"'abc' ~ 'ab%'", "B:true"},
        {"'xabcx' ~ '%abc%'", "B:true"},
        {"'abc' ~ 'abc'", "B:true"},
        {"'abc' ~ '%bc'", "B:false"},
        {"'abc' ~ '%'", "B:false"},
        {"'abc' ~ '%%'", "B:false"},
        {"'a' ~ 'ab%'", "B:false"},
        {"'abc' ~ 'a%c'", "B:false"},
        {"'ABC' ~ 'ab%'", "B:false"},
        {"'abc' !~ 'x%'", "B:true"},
        {"10 ~ '1%'", "E"},
        // malformed input
        {"1 < 2 < 3", "E"},
        {"(1 + 2", "E"},
        {"'abc", "E"},
        {"F(1", "E"},
        {"NOSUCHFUNC(1)", "E"},
        {"[COLUNA1", "E"},
        {"()", "E"},
        {"1 +", "E"},
        {"#", "E"},
        {"1 = 1 or 2 = 3", "E"},
        {"(1 = 1) or (2 = 3)", "B:true"},
        {"TRUE or FALSE", "B:true"},
        {"TRUE OR FALSE", "B:true"},
        {"TRUE or(FALSE)", "E"},
        // exact decimal arithmetic of integers and decimal literals (a double would give
        // 0.30000000000000004, 0.15000000000000002, 745.51499999999999)
        {"0.1 + 0.2", "F:0.3"},
        {"0.1 + 0.2 = 0.3", "B:true"},
        {"1.15 - 1", "F:0.15"},
        {"4970.10 * 1.15 - 4970.10", "F:745.515"},
        {"ROUNDDEC(4970.10 * 1.15 - 4970.10, 2)", "F:745.52"},
        {"ROUND(0.5 * 5)", "I:2"},
        {"INT(0.3 * 10)", "I:3"},
        {"7 / 8 = 0.875", "B:true"},
        {"(1 / 3) * 3 < 1", "B:true"},
        {"-0.3 * 3 = (-0.9)", "B:true"},
        // division by zero
        {"10 / 0", "E"},
        {"10.0 / 0", "E"},
        {"0 / 0.0", "E"},
        // fields
        {"coluna1", "I:7"},
        {"COLUNA1 * 2", "I:14"},
        {"COLUNA1 / 2", "F:3.5"},
        {"COLUNA2 * 2", "F:5"},
        {"QR_SQLGRID.COLUNA1", "I:7"},
        {"outro.coluna1", "I:100"},
        {"SO_OUTRO", "I:5"},
        {"qr_SQLGrid.SO_OUTRO", "E"},
        {"X.COLUNA1", "E"},
        {"COLUNA3 = 'João'", "B:true"},
        {"[COLUNA 4] + 1", "I:5"},
        {"[DATE]", "S:campo"},
        {"[VALOR-TOTAL (R$)] * 2 - 1", "F:19"},
        {"ROUND([VALOR-TOTAL (R$)] / 4)", "I:2"},
        {"DATE", "F:45336"},
        {"NULO + 1", "E"},
        {"NULOS = ''", "B:true"},
        {"LOGICO and TRUE", "B:true"},
        {"LOGNULO", "B:false"},
        {"REALNULO * 2", "E"},
        {"DATETOSTR(DATANULA)", "S:30/12/1899"},
        {"DATETOSTR(DATA + 1)", "S:01/02/2024"},
        {"DATA", "F:45322.5"},
        {"GRANDE", "E"},
        {"NOSUCHNAME", "E"},
        {"LENGTH(LONGO)", "I:255"},
    };
    // The empty expression gets a readable tag instead of an empty row name; every other row is
    // tagged with its expression.
    for (const auto &r : rows)
        QTest::newRow(r.first[0] ? r.first : "<empty>") << QString::fromUtf8(r.first) << QString::fromUtf8(r.second);
}

void TestEvaluator::expressions()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // A fresh evaluator for each row, so no queue or error from another row carries over.
    TPSEvaluator ev;
    ev.Datasets = &m_list;
    ev.SetExpression(expression);
    // Required even for malformed rows such as "(1 + 2": a parse error still leaves the evaluator
    // compiled, and only Evaluate reports it as an error result.
    QVERIFY(ev.Compiled());
    QCOMPARE(describe(ev.Evaluate()), expected);
}

void TestEvaluator::parseErrorPositions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("position");
    // Positions count from 1 at the character where parsing failed, such as the unmatched
    // parenthesis or the quote opening an unterminated text; 0 means no error.
    QTest::newRow("open parenthesis") << "(1 + 2" << 1;
    QTest::newRow("open quote") << "1 + 'abc" << 5;
    QTest::newRow("unknown function") << "2 + NOSUCH(1)" << 5;
    QTest::newRow("unknown field") << "COLUNA1 + COLUNA9" << 11;
    QTest::newRow("missing operand") << "1 * (2 + )" << 9;
    QTest::newRow("second relational") << "1 < 2 < 3" << 6;
    QTest::newRow("open bracket") << "[COLUNA1" << 1;
    QTest::newRow("stray character") << "1 + #" << 5;
    QTest::newRow("valid") << "COLUNA1 + 1" << 0;
}

void TestEvaluator::parseErrorPositions()
{
    QFETCH(QString, expression);
    QFETCH(int, position);
    TPSEvaluator ev;
    ev.Datasets = &m_list;
    ev.SetExpression(expression);
    // The position, HasParseError and an empty message must agree: all three report the same
    // outcome.
    QCOMPARE(ev.ErrorPosition(), position);
    QCOMPARE(ev.HasParseError(), position > 0);
    QCOMPARE(ev.ErrorMessage().isEmpty(), position == 0);
}

void TestEvaluator::unconvertibleNumberThrows_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("position");
    // Malformed numbers are not parse errors: SetExpression throws TPSEvConvertError, whose
    // Position is where the number starts, 5 in "1 + 1E".
    QTest::newRow("two points") << "1.2.3" << 1;
    QTest::newRow("bare exponent") << "1 + 1E" << 5;
    QTest::newRow("exponent split at its sign") << "1E-3" << 1;
    QTest::newRow("too large") << "1e999" << 1;
}

void TestEvaluator::unconvertibleNumberThrows()
{
    QFETCH(QString, expression);
    QFETCH(int, position);
    TPSEvaluator ev;
    // A valid expression is compiled first, so the checks after the throw show that the failed
    // SetExpression discarded it.
    ev.SetExpression(QStringLiteral("1"));
    QVERIFY(ev.Compiled());
    try {
        ev.SetExpression(expression);
        QFAIL("no conversion error");
    } catch (const TPSEvConvertError &e) {
        QCOMPARE(e.Position, position);
    }
    // After the throw nothing stays compiled, and Evaluate returns an error result instead of the
    // earlier 1.
    QVERIFY(!ev.Compiled());
    QCOMPARE(ev.Evaluate().Kind, ekError);
}

void TestEvaluator::floatFaultsRaise()
{
    TPSEvaluator ev;
    // Overflow is thrown from Evaluate as TPSEvFloatError, not returned as an error result; in the
    // third case 1e300 / 0.5 is 2e300, and multiplying by 1e300 overflows.
    ev.SetExpression(QStringLiteral("1e308 * 10"));
    QVERIFY_THROWS_EXCEPTION(TPSEvFloatError, ev.Evaluate());
    ev.SetExpression(QStringLiteral("1e308 + 1e308"));
    QVERIFY_THROWS_EXCEPTION(TPSEvFloatError, ev.Evaluate());
    ev.SetExpression(QStringLiteral("1e300 / 0.5 * 1e300"));
    QVERIFY_THROWS_EXCEPTION(TPSEvFloatError, ev.Evaluate());
    // The evaluator stays usable after a fault.
    ev.SetExpression(QStringLiteral("1 + 1"));
    QCOMPARE(describe(ev.Evaluate()), QStringLiteral("I:2"));
}

void TestEvaluator::compiledOnceEvaluatedPerRecord()
{
    TPSEvRecord row(QStringLiteral("R"));
    // AddField returns the field's index, which SetValue uses below.
    const int a = row.AddField(QStringLiteral("A"), TPSEvFieldType::Integer);
    const int b = row.AddField(QStringLiteral("B"), TPSEvFieldType::String);
    TPSEvDatasetList list{&row};
    TPSEvaluator ev;
    ev.Datasets = &list;
    ev.SetExpression(QStringLiteral("IF(A > 2, UPPER(B), B + '!')"));
    QCOMPARE(ev.GetExpression(), QStringLiteral("IF(A > 2, UPPER(B), B + '!')"));
    // The queue size is taken once, so the final check shows that evaluating three records adds no
    // elements.
    const int elements = ev.Queue()->Count();
    const QStringList expected = {QStringLiteral("S:x!"), QStringLiteral("S:yy!"), QStringLiteral("S:Z")};
    // Trace: A=1, B="x" fails A > 2 and gives "x!"; A=2, B="yy" gives "yy!"; A=3 with B replaced
    // by "z" passes and gives UPPER's "Z".
    for (int i = 0; i < 3; ++i) {
        row.SetValue(a, i + 1);
        row.SetValue(b, QString(i + 1, QChar(u'x' + i)));
        if (i == 2)
            row.SetValue(b, QStringLiteral("z"));
        QCOMPARE(describe(ev.Evaluate()), expected[i]);
    }
    QCOMPARE(ev.Queue()->Count(), elements);
}

// Field kinds give the evaluator's types; rows are read in the view's order.
void TestEvaluator::readsRowsOfADatasetView_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("expected");   // one result per row of the view
    QTest::newRow("integer and text") << "UPPER(NOME) + '-' + STR(QTD)"
                                      << QStringList{"S:BETA-2", "S:ALFA-7", "S:GAMA-0"};
    // Beta: 2.5 * 2 + 0.5 = 5.5; alfa: 1 * 2 + 1 = 3; gama has a null PRECO, so an error.
    QTest::newRow("float and currency") << "PRECO * 2 + TAXA"
                                        << QStringList{"F:5.5", "F:3", "E"};
    QTest::newRow("a null operand leaves no value") << "QTD + 1" << QStringList{"I:3", "I:8", "E"};
    QTest::newRow("boolean") << "ATIVO" << QStringList{"B:false", "B:true", "B:false"};
    // Beta's 01/02/2024 reads as 45323 and alfa's 01/01/2024 as 45292, while gama's null date
    // reads as 0.
    QTest::newRow("date as serial") << "DATA" << QStringList{"F:45323", "F:45292", "F:0"};
    QTest::newRow("exact decimal is other") << "VALOR" << QStringList{"E", "E", "E"};
    QTest::newRow("64-bit integer is other") << "GRANDE" << QStringList{"E", "E", "E"};
    QTest::newRow("qualified by component") << "qr_SQLGrid.QTD * 10" << QStringList{"I:20", "I:70", "E"};
    QTest::newRow("a null read alone is empty") << "QTD" << QStringList{"I:2", "I:7", "I:0"};
}

void TestEvaluator::readsRowsOfADatasetView()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, expected);
    using namespace ombrix::dataset;
    Dataset ds;
    ds.addField(Field(QStringLiteral("NOME"), FieldKind::String, 20));
    ds.addField(Field(QStringLiteral("QTD"), FieldKind::Integer));
    ds.addField(Field(QStringLiteral("PRECO"), FieldKind::Float));
    ds.addField(Field(QStringLiteral("TAXA"), FieldKind::Currency));
    ds.addField(Field(QStringLiteral("ATIVO"), FieldKind::Boolean));
    ds.addField(Field(QStringLiteral("DATA"), FieldKind::Date));
    ds.addField(Field(QStringLiteral("VALOR"), FieldKind::FMTBcd, 15, 2));
    ds.addField(Field(QStringLiteral("GRANDE"), FieldKind::LargeInt));
    // Rows are appended as alfa, gama, beta, zeta; the filter drops zeta and the descending date
    // index yields beta, alfa, then gama with its null date, the order the expected lists follow.
    const QList<QVariantList> data{
        {QStringLiteral("alfa"), 7, 1.0, 1.0, true, QDate(2024, 1, 1), QStringLiteral("1.50"), 1},
        {QStringLiteral("gama"), QVariant(), QVariant(), 1.25, QVariant(), QVariant(), QVariant(), 2},
        {QStringLiteral("beta"), 2, 2.5, 0.5, false, QDate(2024, 2, 1), QStringLiteral("2"), 3},
        {QStringLiteral("zeta"), 9, 9.0, 9.0, true, QDate(2024, 3, 1), QStringLiteral("9"), 4}};
    for (const QVariantList &r : data) {
        const int row = ds.appendRow();
        // Only valid cells are set, so gama's QVariant() entries stay null in the dataset.
        for (int c = 0; c < r.size(); ++c)
            if (r[c].isValid())
                ds.setValue(row, c, r[c]);
    }
    ds.open();
    ds.addIndex({QStringLiteral("porData"), {QStringLiteral("DATA")}, {QStringLiteral("DATA")}, {}, false, false, false});
    ds.setIndexName(QStringLiteral("porData"));   // descending, nulls last
    // setFilterText must accept the text, and the filter applies only once setFiltered is on.
    QVERIFY(ds.setFilterText(QStringLiteral("NOME <> 'zeta'")));
    ds.setFiltered(true);

    // The view sees the dataset after filter and index, so rowCount is 3.
    const DatasetRows rows(ds);
    TPSEvRows record(rows, QStringLiteral("qr_SQLGrid"));
    TPSEvDatasetList list{&record};
    TPSEvaluator ev;
    ev.Datasets = &list;
    ev.SetExpression(expression);
    QStringList got;
    for (qint64 r = 0; r < rows.rowCount(); ++r) {
        // SetRow chooses the view row that the next Evaluate reads through the record.
        record.SetRow(r);
        got << describe(ev.Evaluate());
    }
    QCOMPARE(got, expected);
}

void TestEvaluator::recompileReplacesQueue()
{
    TPSEvaluator ev;
    // A fresh evaluator has nothing compiled, and Evaluate returns an error result instead of
    // throwing.
    QVERIFY(!ev.Compiled());
    QCOMPARE(ev.Evaluate().Kind, ekError);
    ev.SetExpression(QStringLiteral("1 + (2"));
    QVERIFY(ev.HasParseError());
    // Setting a valid expression clears the earlier parse error.
    ev.SetExpression(QStringLiteral("1 + 2"));
    QVERIFY(!ev.HasParseError());
    QCOMPARE(describe(ev.Evaluate()), QStringLiteral("I:3"));
    // No dataset list: every name is an error.
    ev.SetExpression(QStringLiteral("COLUNA1"));
    QCOMPARE(ev.Evaluate().Kind, ekError);
}

void TestEvaluator::longTextsAreCut()
{
    TPSEvaluator ev;
    const QString a = QStringLiteral("'") + QString(200, u'a') + QStringLiteral("'");
    // Two 200-character literals joined make 400 characters, cut to 255; a single 400-character
    // literal is cut the same way.
    ev.SetExpression(a + QStringLiteral(" + ") + a);
    const TPSEvResult r = ev.Evaluate();
    QCOMPARE(r.Kind, ekString);
    QCOMPARE(r.StringValue.size(), 255);
    ev.SetExpression(QStringLiteral("'") + QString(400, u'b') + QStringLiteral("'"));
    QCOMPARE(ev.Evaluate().StringValue.size(), 255);
}

void TestEvaluator::fieldValuesRead_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // Types travel as int because the data column is typed int, and are cast back to
    // TPSEvFieldType when read.
    const int i = int(TPSEvFieldType::Integer), f = int(TPSEvFieldType::Float), s = int(TPSEvFieldType::String);
    const int b = int(TPSEvFieldType::Boolean), o = int(TPSEvFieldType::Other);
    QTest::newRow("int") << i << QVariant(-7) << "I:-7";
    QTest::newRow("int null") << i << QVariant() << "I:0";
    QTest::newRow("int typed null") << i << QVariant(QMetaType::fromType<int>()) << "I:0";
    QTest::newRow("int from 64 bits") << i << QVariant(qint64(42)) << "I:42";
    // A double read as an integer is rounded: 2.7 becomes 3.
    QTest::newRow("int from double") << i << QVariant(2.7) << "I:3";
    QTest::newRow("int from text") << i << QVariant(QStringLiteral("12")) << "I:12";
    QTest::newRow("float") << f << QVariant(2.5) << "F:2.5";
    QTest::newRow("float null") << f << QVariant() << "F:0";
    QTest::newRow("float typed null") << f << QVariant(QMetaType::fromType<double>()) << "F:0";
    QTest::newRow("float from int") << f << QVariant(3) << "F:3";
    QTest::newRow("text") << s << QVariant(QStringLiteral("Conceição")) << "S:Conceição";
    QTest::newRow("text null") << s << QVariant() << "S:";
    QTest::newRow("text typed null") << s << QVariant(QMetaType::fromType<QString>()) << "S:";
    QTest::newRow("text cut") << s << QVariant(QString(300, u'x')) << QStringLiteral("S:") + QString(255, u'x');
    QTest::newRow("text from int") << s << QVariant(15) << "S:15";
    QTest::newRow("boolean") << b << QVariant(true) << "B:true";
    QTest::newRow("boolean typed null") << b << QVariant(QMetaType::fromType<bool>()) << "B:false";
    QTest::newRow("other") << o << QVariant(qint64(1) << 40) << "E";
}

// A field's value as the evaluator takes it, by the field's type: nulls (invalid
// or typed, as the SQL drivers give them), conversions and the cut of long texts.
void TestEvaluator::fieldValuesRead()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    TPSEvResult r;
    // Preset to a text, so each row shows that ReadValue overwrites the result for every type,
    // nulls included, and the "other" row leaves an error.
    r.SetString(QStringLiteral("antes"));
    TPSEvElementDataField::ReadValue(TPSEvFieldType(type), value, r);
    QCOMPARE(describe(r), expected);
    // Through an expression too, on the record path.
    TPSEvRecord rec;
    // The same value read through a record and an expression must give the same description as the
    // direct read.
    rec.AddField(QStringLiteral("C"), TPSEvFieldType(type), value);
    TPSEvDatasetList list{&rec};
    TPSEvaluator ev;
    ev.Datasets = &list;
    ev.SetExpression(QStringLiteral("C"));
    QCOMPARE(describe(ev.Evaluate()), expected);
}

// What the servers compute, digit for digit: every chain of "*" and "/" from the left,
// integers that do not wrap at 32 bits, the exact value kept past a double's digits, and a
// null operand of arithmetic (or a zero divisor, or a result past 38 digits) missing.
void TestEvaluator::exactValues_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // Worked chains on VALOR 3006.27: * 7 = 21043.89 and / 12 = 1753.6575; / 100 = 30.0627 and *
    // 15 = 450.9405.
    const QList<QPair<const char *, const char *>> rows = {
        // (v * 5) / 6, not v * (5 / 6): 2505,225 is 2505,23 at two places, 2505,22 the other way
        {"VALOR * 5 / 6", "D:2505.225"},
        {"VALOR * 7 / 12", "D:1753.6575"},
        {"VALOR * 5 / 6 * 6", "D:15031.35"},
        {"2 * 3 / 4", "D:1.5"},
        {"VALOR / 100 * 15", "D:450.9405"},
        // a chain with " and " keeps the evaluator's grouping
        {"6 * 3 and 7", "I:18"},
        // exact past a double's digits
        {"VALOR * 10000000000 + 0.01", "D:30062700000000.01"},
        {"PEDIDO / 3", "D:50"},
        {"(PEDIDO + 1) / 3", "D:50.333333333333333333333333"},
        {"10000000000000000000000000000000000000 / 0.5", "D:20000000000000000000000000000000000000"},
        {"99999999999999999999999999999999999999 * 10", "N"},
        {"99999999999999999999999999999999999999 + 1", "N"},
        // integers past 32 bits
        {"PEDIDO * 100000000", "D:15000000000"},
        {"2147483647 + 1", "D:2147483648"},
        {"0 - 2147483647 - 2", "D:-2147483649"},
        {"-(0 - 2147483647 - 1)", "D:2147483648"},
        {"PEDIDO * 100000000 / 7 * 7 = PEDIDO * 100000000", "B:false"},
        {"PEDIDO * 100000000 - 14999999999", "D:1"},
        {"ROUND(MILHOES)", "D:5799277839"},
        {"INT(MILHOES)", "D:5799277839"},
        {"TRUNC(0 - MILHOES)", "D:-5799277839"},
        {"DIV(MILHOES, 2)", "D:2899638919"},
        {"ROUND(MILHOES) - ROUND(MILHOES) + 1", "D:1"},
        {"ROUND(2.5)", "I:2"},
        // a null operand of arithmetic: missing; elsewhere its kind's empty value
        {"NULO + 1", "N"},
        {"NULO * 0", "N"},
        {"1 - NULO", "N"},
        {"REALNULO / 2", "N"},
        {"DECNULO * 2 + 1", "N"},
        {"DATANULA - DATA", "N"},
        {"-NULO", "I:0~"},
        {"ROUND(NULO - 1, 2)", "N"},
        {"(NULO + 1) = 1", "N"},
        {"NULO = 0", "B:true"},
        {"NULO or 4", "I:4"},
        {"NULOS + 'x'", "S:x"},
        {"ROUND(NULO)", "I:0"},
        {"NULO", "I:0~"},
        // zero divisors, missing; a malformed operand, an error
        {"10 / 0", "N"},
        {"VALOR / (PEDIDO - 150)", "N"},
        {"DIV(7, 0)", "N"},
        {"1 + 'a'", "E"},
    };
    // Every expression here is non-empty, so it serves directly as the row tag.
    for (const auto &r : rows)
        QTest::newRow(r.first) << QString::fromUtf8(r.first) << QString::fromUtf8(r.second);
}

void TestEvaluator::exactValues()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    TPSEvaluator ev;
    ev.Datasets = &m_list;
    ev.SetExpression(expression);
    QVERIFY(ev.Compiled());
    // Besides compiling, no row may carry a parse error, so every result comes from evaluation.
    QVERIFY(!ev.HasParseError());
    QCOMPARE(describeExact(ev.Evaluate()), expected);
    TPSEvResult walk;
    // EvaluateWalk is a second evaluation path that fills the given result; it must match Evaluate
    // digit for digit.
    ev.EvaluateWalk(walk);
    QCOMPARE(describeExact(walk), expected);
}

// The tests need no GUI, only a core application for QTest.
QTEST_GUILESS_MAIN(TestEvaluator)
#include "tst_evaluator.moc"
