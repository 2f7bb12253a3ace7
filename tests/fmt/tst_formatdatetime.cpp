/*
 * Checks FormatDateTime on a table of patterns and fixed date-times, then the day-serial
 * conversions it relies on. patterns_data builds one row per case as pattern, value and expected
 * text, and patterns formats each row and compares. serials checks DateToSerial, SerialToDate,
 * SerialToTime and DateTimeToSerial against worked serials. It also checks that FormatDateTime on
 * a raw serial returns an empty string for a huge or NaN serial, and the Sunday-first weekday
 * numbering.
 */
#include "platform/fmt/formatfloat.h"

#include <QTest>

using namespace ombrix::fmt;

class TestFormatDateTime : public QObject
{
    Q_OBJECT
private slots:
    void patterns_data();
    void patterns();
    void serials();
};

void TestFormatDateTime::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");

    const QDateTime afternoon(QDate(2024, 2, 14), QTime(14, 5, 9, 7));
    const QDateTime midnight(QDate(2024, 2, 14), QTime(0, 0));
    const QDateTime morning(QDate(2023, 12, 31), QTime(0, 30));
    QTest::newRow("short date") << "dd/mm/yyyy" << afternoon << "14/02/2024";
    QTest::newRow("unpadded") << "d/m/yy" << afternoon << "14/2/24";
    QTest::newRow("single y is two digits") << "y" << afternoon << "24";
    QTest::newRow("long day") << "dddd" << afternoon << "quarta-feira";
    QTest::newRow("short day") << "ddd" << afternoon << "qua";
    QTest::newRow("saturday accent") << "dddd ddd" << QDateTime(QDate(2024, 2, 17), QTime()) << "sábado sáb";
    QTest::newRow("long month") << "mmmm" << afternoon << "fevereiro";
    QTest::newRow("march accent") << "mmmm mmm" << QDateTime(QDate(2024, 3, 1), QTime()) << "março mar";
    QTest::newRow("time") << "hh:nn:ss" << afternoon << "14:05:09";
    // A run of m right after an hour placeholder is read as minutes, so 14:05:09 prints 05 here
    // rather than the month.
    QTest::newRow("m after h is minutes") << "hh:mm" << afternoon << "14:05";
    // Only the first mm follows the hour; the second one comes after minutes and falls back to the
    // month, giving 02.
    QTest::newRow("m after minutes is month") << "hh:mm mm" << afternoon << "14:05 02";
    QTest::newRow("12-hour pm") << "h:nn am/pm" << afternoon << "2:05 pm";
    QTest::newRow("12-hour upper") << "hh AM/PM" << afternoon << "02 PM";
    // 00:30 in 12-hour form shows hour 12, not 0, and the single-letter marker a.
    QTest::newRow("12-hour midnight") << "h a/p" << morning << "12 a";
    // The 7 milliseconds are padded to three digits by zzz and printed bare by z.
    QTest::newRow("milliseconds") << "zzz|z" << afternoon << "007|7";
    QTest::newRow("quoted literals") << "'Dia' d \"de\" mmmm" << afternoon << "Dia 14 de fevereiro";
    QTest::newRow("other characters copied") << "yyyy-mm-dd" << afternoon << "2024-02-14";
    QTest::newRow("c with time") << "c" << afternoon << "14/02/2024 14:05:09";
    // At exactly 00:00 the c format leaves the time out, while the afternoon row above adds it.
    QTest::newRow("c at midnight") << "c" << midnight << "14/02/2024";
    QTest::newRow("empty pattern is c") << "" << midnight << "14/02/2024";
    QTest::newRow("ddddd") << "ddddd" << afternoon << "14/02/2024";
    QTest::newRow("dddddd") << "dddddd" << afternoon << "quarta-feira, 14 de fevereiro de 2024";
    QTest::newRow("t and tt") << "t|tt" << afternoon << "14:05|14:05:09";
    QTest::newRow("case insensitive") << "DD/MM/YYYY HH:NN" << afternoon << "14/02/2024 14:05";
    // An unclosed quote still copies the rest of the pattern as literal text.
    QTest::newRow("unclosed quote") << "dd 'abc" << afternoon << "14 abc";
}

void TestFormatDateTime::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatDateTime(pattern, value), expected);
}

void TestFormatDateTime::serials()
{
    QCOMPARE(DateToSerial(QDate(1899, 12, 30)), 0.0);
    // 2024-02-14 lies 45336 days after the 1899-12-30 origin, which is serial 0.
    QCOMPARE(DateToSerial(QDate(2024, 2, 14)), 45336.0);
    QCOMPARE(SerialToDate(45336.75), QDate(2024, 2, 14));
    // The fraction 0.75 of a 24-hour day gives 18:00.
    QCOMPARE(SerialToTime(45336.75), QTime(18, 0));
    // For a negative serial the date comes from the whole part: -1.25 is the day before the
    // origin, 1899-12-29.
    QCOMPARE(SerialToDate(-1.25), QDate(1899, 12, 29));
    // The fraction is read as a positive time of day, so 0.25 of -1.25 gives 06:00 rather than
    // 18:00.
    QCOMPARE(SerialToTime(-1.25), QTime(6, 0));
    QCOMPARE(DateTimeToSerial(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    QCOMPARE(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), 45336.5), QStringLiteral("14/02/2024 12:00"));
    // A serial of 1e300 lies outside any representable date, and the row expects empty output
    // rather than a date.
    QVERIFY(FormatDateTime(QStringLiteral("dd"), 1e300).isEmpty());
    QVERIFY(FormatDateTime(QStringLiteral("dd"), qQNaN()).isEmpty());
    QCOMPARE(DayOfWeekSundayFirst(QDate(2024, 2, 11)), 1);  // a Sunday
    // 2024-02-14 is a Wednesday, fourth in a week that counts Sunday as 1.
    QCOMPARE(DayOfWeekSundayFirst(QDate(2024, 2, 14)), 4);
    // Nested long formats stop at the second level instead of recursing.
    QCOMPARE(FormatDateTime(QStringLiteral("dddddd"), 45336.0).size() < 100, true);
}

QTEST_GUILESS_MAIN(TestFormatDateTime)
#include "tst_formatdatetime.moc"
