/*
 * Checks the numeric formatters: FormatFloat with masks, FormatDecimal on exact decimal text,
 * RoundDecimals on calculated doubles, and FloatToStrGeneral for the plain form. Each data
 * function builds rows that its paired slot fetches and compares. The expected texts use a dot for
 * thousands and a comma for decimals. The masks test the placeholders 0 and #, grouping, quoted
 * literals, up to three semicolon sections and scientific notation. hostileMasksStayBounded feeds
 * broken, huge and seeded random masks to FormatFloat and FormatDateTime and requires only bounded
 * output length.
 */
#include "platform/fmt/formatfloat.h"

#include <cmath>

#include <QRandomGenerator>
#include <QTest>

using namespace ombrix::fmt;

class TestFormatFloat : public QObject
{
    Q_OBJECT
private slots:
    void masks_data();
    void masks();
    void general_data();
    void general();
    void hostileMasksStayBounded();
    void decimals_data();
    void decimals();
    void roundDecimals_data();
    void roundDecimals();
};

void TestFormatFloat::masks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const QString m = QStringLiteral("###,###,##0.00");
    // The mask has more group places than needed; only the digits the value fills are printed,
    // with a dot every three digits.
    QTest::newRow("grouped") << m << 1234567.891 << "1.234.567,89";
    QTest::newRow("grouped negative") << m << -1234567.891 << "-1.234.567,89";
    QTest::newRow("grouped zero") << m << 0.0 << "0,00";
    QTest::newRow("grouped small") << m << 5.5 << "5,50";
    QTest::newRow("more digits than places") << QStringLiteral("#,##0.00") << 1234567890123.45
                                             << "1.234.567.890.123,45";
    // 999.5 rounds half away from zero to 1000, and the carry adds a fourth digit and with it a
    // group separator.
    QTest::newRow("carry adds a group") << QStringLiteral("#,##0") << 999.5 << "1.000";
    QTest::newRow("half up") << QStringLiteral("0.00") << 0.125 << "0,13";
    QTest::newRow("half away from zero") << QStringLiteral("0.00") << -0.125 << "-0,13";
    QTest::newRow("integer half") << QStringLiteral("0") << 2.5 << "3";
    QTest::newRow("integer half negative") << QStringLiteral("0") << -2.5 << "-3";
    // The double nearest 2.675 is 2.67499..., so rounding the binary value goes down to 2,67.
    QTest::newRow("binary below half") << QStringLiteral("0.00") << 2.675 << "2,67";
    // -0.001 rounds to 0,00, and the expected text carries no minus sign.
    QTest::newRow("negative rounds to zero") << QStringLiteral("0.00") << -0.001 << "0,00";
    QTest::newRow("leading zeros") << QStringLiteral("000") << 7.0 << "007";
    // Four zero placeholders pad 5 to 0005, and the comma in the mask puts a group dot after the
    // first digit.
    QTest::newRow("zero places grouped") << QStringLiteral("0,000") << 5.0 << "0.005";
    QTest::newRow("optional decimals") << QStringLiteral("0.##") << 1.5 << "1,5";
    QTest::newRow("optional decimals whole") << QStringLiteral("0.##") << 1.0 << "1";
    // With only # placeholders a zero value prints nothing, not even the decimal comma.
    QTest::newRow("all optional zero") << QStringLiteral("#.##") << 0.0 << "";
    QTest::newRow("all optional fraction") << QStringLiteral("#.##") << 0.5 << ",5";
    QTest::newRow("percent literal") << QStringLiteral("##0.00%") << 12.5 << "12,50%";
    // A literal between placeholders splits the digits: 1234 fills 00-00 as 12-34.
    QTest::newRow("literal between digits") << QStringLiteral("00-00") << 1234.0 << "12-34";
    QTest::newRow("quoted prefix") << QStringLiteral("'R$ '#,##0.00") << 1234.5 << "R$ 1.234,50";
    QTest::newRow("sign before prefix") << QStringLiteral("'R$ '#,##0.00") << -1234.5 << "-R$ 1.234,50";
    // 45.25 is exact in binary, so its half rounds away from zero to 45,3.
    QTest::newRow("double-quoted suffix") << QStringLiteral("0.0\"%\"") << 45.25 << "45,3%";
    QTest::newRow("negative section") << QStringLiteral("0.00;(0.00)") << -5.0 << "(5,00)";
    QTest::newRow("negative section positive") << QStringLiteral("0.00;(0.00)") << 5.0 << "5,00";
    QTest::newRow("two sections zero") << QStringLiteral("0.00;(0.00)") << 0.0 << "0,00";
    QTest::newRow("zero section") << QStringLiteral("0.00;-0.00;\"zero\"") << 0.0 << "zero";
    // An empty negative section falls back to the first section, with a minus sign added.
    QTest::newRow("empty negative section") << QStringLiteral("0.00;;'zero'") << -1.0 << "-1,00";
    QTest::newRow("empty zero section") << QStringLiteral("0.00;(0.00);") << 0.0 << "0,00";
    // 0.01 rounds to 0,0 under the first section's single decimal, so the zero section is chosen
    // on the rounded value.
    QTest::newRow("rounds into zero section") << QStringLiteral("0.0;-0.0;'nada'") << 0.01 << "nada";
    // A semicolon inside quotes is literal text, not a section separator.
    QTest::newRow("semicolon inside quotes") << QStringLiteral("0'; '0") << 12.0 << "1; 2";
    // An empty mask gives the general form, as in the general rows.
    QTest::newRow("empty mask") << QString() << 1234.5 << "1234,5";
    QTest::newRow("empty positive section") << QStringLiteral(";0") << 2.5 << "2,5";
    // 1e20 does not fit the mask, and the row expects the general scientific form 1E20.
    QTest::newRow("too many integer digits") << QStringLiteral("0") << 1e20 << "1E20";
    QTest::newRow("scientific") << QStringLiteral("0.00E+00") << 1234.5 << "1,23E+03";
    QTest::newRow("scientific negative exponent") << QStringLiteral("0.00E-00") << 0.000123 << "1,23E-04";
    // With E- the exponent sign is printed only when negative, so 10^3 shows as E03.
    QTest::newRow("scientific E- positive") << QStringLiteral("0.00E-00") << 1234.5 << "1,23E03";
    QTest::newRow("scientific zero") << QStringLiteral("0.00E+00") << 0.0 << "0,00E+00";
    QTest::newRow("unclosed quote") << QStringLiteral("0.00 'abc") << 1.0 << "1,00 abc";
    // NaN prints as the text NAN whatever the mask.
    QTest::newRow("not a number") << QStringLiteral("0.00") << qQNaN() << "NAN";
}

void TestFormatFloat::masks()
{
    QFETCH(QString, mask);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(mask, value), expected);
}

// Exact decimal texts round on their own digits: 826,905 and 2,675 go up, where their
// nearest doubles (826,90499..., 2,67499...) go down.
void TestFormatFloat::decimals_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString m = QStringLiteral("###,###,##0.00");
    QTest::newRow("half up") << m << "826.905" << "826,91";
    QTest::newRow("half away from zero") << m << "-826.905" << "-826,91";
    QTest::newRow("binary below half") << QStringLiteral("0.00") << "2.675" << "2,68";
    QTest::newRow("decimal comma") << QStringLiteral("0.00") << "0,125" << "0,13";
    QTest::newRow("only fraction digits") << QStringLiteral("0.00") << "0.005" << "0,01";
    QTest::newRow("carry adds a group") << QStringLiteral("#,##0.00") << "999.995" << "1.000,00";
    QTest::newRow("rounds to zero") << QStringLiteral("0.00") << "-0.001" << "0,00";
    QTest::newRow("zero section") << QStringLiteral("0.00;(0.00);'zero'") << "0.000" << "zero";
    QTest::newRow("negative section") << QStringLiteral("0.00;(0.00)") << "-5" << "(5,00)";
    QTest::newRow("scientific") << QStringLiteral("0.00E+00") << "1234.5" << "1,23E+03";
    QTest::newRow("scientific small") << QStringLiteral("0.00E-00") << "0.0001234" << "1,23E-04";
    // A double cannot hold 19 significant digits; the text keeps them, so the last 5 rounds the
    // cents up to 79.
    QTest::newRow("eighteen digits") << QStringLiteral("0.00") << "1234567890123456.785" << "1234567890123456,79";
    // Text that is not a number formats as zero.
    QTest::newRow("not a number") << QStringLiteral("0.00") << "abc" << "0,00";
    // an exact decimal keeps up to 38 significant digits, where a double has 18
    QTest::newRow("twenty-four places") << QStringLiteral("0.000000000000000000000000")
                                        << "100.666666666666666666666667" << "100,666666666666666666666667";
    // Thirty-eight significant digits with a half in the last place still round up exactly and
    // group normally.
    QTest::newRow("thirty-eight digits") << m << "123456789012345678901234567890123456.785"
                                         << "123.456.789.012.345.678.901.234.567.890.123.456,79";
    QTest::newRow("a cent past ten billions") << m << "30062700000000.01" << "30.062.700.000.000,01";
}

void TestFormatFloat::decimals()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(FormatDecimal(mask, text), expected);
}

// A calculated value rounded to its declared decimals on its 15 significant digits: the
// computed doubles of 3006.27 / 2 and 794.15 * 0.3 lie just below 1503.135 and 238.245,
// their first 15 digits do not.
void TestFormatFloat::roundDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected");
    // The double of 3006.27 / 2 lies just below 1503.135, but its 15 significant digits end in 5,
    // so it rounds up to 1503.14.
    QTest::newRow("half of a binary value") << 3006.27 / 2 << 2 << "1503.14";
    QTest::newRow("tenth of a value") << 9933.92 * 0.1 << 2 << "993.39";
    QTest::newRow("half away from zero") << -3006.27 / 2 << 2 << "-1503.14";
    QTest::newRow("binary below half") << 2.675 << 2 << "2.68";
    // The carry ripples through every digit; 1000.00 prints as 1000 because the shortest form
    // drops trailing zeros.
    QTest::newRow("carry into a new digit") << 999.995 << 2 << "1000";
    QTest::newRow("to units") << 2.5 << 0 << "3";
    QTest::newRow("below half of the last place") << 0.004 << 2 << "0";
    QTest::newRow("half of the last place") << 0.005 << 2 << "0.01";
    QTest::newRow("already short") << 1234.5 << 2 << "1234.5";
    QTest::newRow("product below half") << 794.15 * 0.3 << 2 << "238.25";
    QTest::newRow("negative product below half") << -794.15 * 0.3 << 2 << "-238.25";
    QTest::newRow("quotient below half") << 1698.3 / 20 << 2 << "84.92";
    QTest::newRow("sum below half") << 0.03 + 0.005 << 2 << "0.04";
    QTest::newRow("negative difference below half") << 0.01 - 0.015 << 2 << "-0.01";
    // 1234567890123.125 has 16 significant digits; the trailing 5 beyond the first 15 rounds the
    // cents up to .13.
    QTest::newRow("15 digits, a half after them") << 1234567890123.125 << 2 << "1234567890123.13";
    // Rounded to 15 significant digits the value becomes 100.000000000000, so two places give 100.
    QTest::newRow("carry at the 15th digit") << 99.999999999999986 << 2 << "100";
    // Asking for 20 places still goes through 15 significant digits, which turns
    // 0.30000000000000004 into 0.3.
    QTest::newRow("more places than 15 digits") << 0.1 + 0.2 << 20 << "0.3";
    QTest::newRow("a third") << 1000.0 / 3 << 4 << "333.3333";
}

void TestFormatFloat::roundDecimals()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(QString, expected);
    // The shortest round-trip text of the result is compared, so an exact decimal result shows no
    // binary tail or trailing zeros.
    QCOMPARE(QString::number(RoundDecimals(value, places), 'g', QLocale::FloatingPointShortest), expected);
    // A NaN input comes back as NaN rather than as a number.
    QVERIFY(std::isnan(RoundDecimals(std::nan(""), 2)));
}

void TestFormatFloat::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("decimal comma") << 1234.5 << "1234,5";
    QTest::newRow("whole") << 3.0 << "3";
    QTest::newRow("negative") << -2.5 << "-2,5";
    QTest::newRow("fraction") << 0.1 << "0,1";
    QTest::newRow("small fixed") << 0.0001 << "0,0001";
    QTest::newRow("small scientific") << 1.5e-6 << "1,5E-6";
    // The rows place the switch to scientific between 0.0001, still fixed, and 0.00001.
    QTest::newRow("scientific below 0,0001") << 0.00001 << "1E-5";
    QTest::newRow("large scientific") << 1e20 << "1E20";
    QTest::newRow("fifteen digits") << 123456789012345.0 << "123456789012345";
    // Sixteen digits exceed the 15 significant digits kept, so the value rounds and switches to
    // scientific form.
    QTest::newRow("sixteen digits") << 1234567890123456.0 << "1,23456789012346E15";
    // The binary tail of 0.1 + 0.2 lies beyond 15 digits and is not shown.
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << "0,3";
    QTest::newRow("zero") << 0.0 << "0";
}

void TestFormatFloat::general()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FloatToStrGeneral(value), expected);
}

void TestFormatFloat::hostileMasksStayBounded()
{
    // Lone syntax characters, unclosed quotes, empty sections and runs of thousands of
    // placeholders, each with values from tiny to 1e300.
    const QStringList masks = {QStringLiteral("E+"), QStringLiteral(","), QStringLiteral("."),
                               QStringLiteral("'"), QStringLiteral(";;;"), QStringLiteral("0E+0000000"),
                               QStringLiteral("\""), QStringLiteral("#E-#E+0"), QString(5000, u'0'),
                               QString(5000, u',') + u'0', QStringLiteral("0.") + QString(300, u'#')};
    for (const QString &mask : masks)
        for (double v : {0.0, 1.0, -1.0, 1e300, -1e-300, 123.456})
            QVERIFY(FormatFloat(mask, v).size() < 70000);
    // Thirty zero placeholders pad 5 to thirty digits.
    QCOMPARE(FormatFloat(QString(30, u'0'), 5.0), QString(29, u'0') + u'5');

    // Random masks of the syntax characters, for both formatters.
    QRandomGenerator rng(4242);
    const QString alphabet = QStringLiteral("0#.,;Ee+-'\"% dmyhnszatcAMP/:");
    for (int run = 0; run < 20000; ++run) {
        QString mask;
        const int n = int(rng.bounded(1, 25));
        for (int i = 0; i < n; ++i)
            mask += alphabet[int(rng.bounded(alphabet.size()))];
        // The exponent goes from -12 to 24 and the factor lies between -0.5 and 0.5, covering
        // tiny, huge and negative values.
        const double v = (rng.generateDouble() - 0.5) * std::pow(10.0, int(rng.bounded(-12, 25)));
        QVERIFY(FormatFloat(mask, v).size() < 70000);
        // The same mask is read as a date pattern on a serial between 0 and 80000 days.
        QVERIFY(FormatDateTime(mask, rng.generateDouble() * 80000.0).size() < 70000);
    }
}

QTEST_GUILESS_MAIN(TestFormatFloat)
#include "tst_formatfloat.moc"
