/*
 * Checks the dataset layer's display formatting against fixed expected text. numberMasks is
 * data-driven: each row pairs a mask and a value with the text formatNumber must give. dateMasks
 * compares date and time masks and the plain number and date-time renderings directly. Every
 * expected text writes "." between thousands and "," before decimals.
 */
#include "platform/dataset/displayformat.h"

#include <QtTest>

using namespace ombrix::dataset;

class TstDisplayFormat : public QObject {
    Q_OBJECT
private slots:
    void numberMasks_data();
    void numberMasks();
    void dateMasks();
};

void TstDisplayFormat::numberMasks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The mask's "," and "." mark grouping and the decimal point, but the output shows them
    // swapped: 1234567.5 becomes "1.234.567,50".
    QTest::newRow("milhar e centavos") << "###,###,##0.00" << 1234567.5 << "1.234.567,50";
    QTest::newRow("zero") << "###,###,##0.00" << 0.0 << "0,00";
    QTest::newRow("negativo") << "###,###,##0.00" << -12.25 << "-12,25";
    // With no decimal places in the mask, 1234.5 rounds up to 1.235.
    QTest::newRow("arredonda") << "#,##0" << 1234.5 << "1.235";
    QTest::newRow("decimais opcionais") << "0.###" << 1.5 << "1,5";
    // Optional "#" decimals drop away when they are zero, and the decimal separator goes with
    // them, so 2.0 shows as "2".
    QTest::newRow("sem casas") << "0.###" << 2.0 << "2";
    QTest::newRow("texto em volta") << "R$ #,##0.00" << 1234.5 << "R$ 1.234,50";
    // The part after ";" formats negatives, without the minus sign: -5 becomes "(5,00)".
    QTest::newRow("seção negativa") << "0.00;(0.00)" << -5.0 << "(5,00)";
    QTest::newRow("zeros à esquerda") << "000000" << 42.0 << "000042";
    // Quoted text is copied as it stands, so "%" here does not scale the value: 12.34 shows as
    // "12,3 %".
    QTest::newRow("percentual literal") << "0.0' %'" << 12.34 << "12,3 %";
    // An empty mask falls back to plain decimal text.
    QTest::newRow("sem máscara") << "" << 2.5 << "2,5";
}

void TstDisplayFormat::numberMasks()
{
    QFETCH(QString, mask);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatNumber(mask, value), text);
}

void TstDisplayFormat::dateMasks()
{
    const QDate d(2024, 2, 9);
    const QTime t(7, 5, 3);
    QCOMPARE(formatDateTime("dd/mm/yyyy", d, t), QStringLiteral("09/02/2024"));
    QCOMPARE(formatDateTime("dd/mm/yyyy hh:nn:ss", d, t), QStringLiteral("09/02/2024 07:05:03"));
    QCOMPARE(formatDateTime("hh:mm", d, t), QStringLiteral("07:05"));  // mm after hh: minutes
    QCOMPARE(formatDateTime("d/m/yy", d, t), QStringLiteral("9/2/24"));
    // An empty mask at midnight gives the date alone.
    QCOMPARE(formatDateTime("", d, QTime(0, 0)), QStringLiteral("09/02/2024"));
    QCOMPARE(plainDateTime(d, t), QStringLiteral("09/02/2024 07:05:03"));
    QCOMPARE(plainNumber(1e20), QStringLiteral("1E20"));
    // 0.1 + 0.2 shows as "0,3", without the binary rounding tail; 1e20 keeps its exponent.
    QCOMPARE(plainNumber(0.1 + 0.2), QStringLiteral("0,3"));
    QCOMPARE(plainNumber(-0.125), QStringLiteral("-0,125"));
}

QTEST_GUILESS_MAIN(TstDisplayFormat)
#include "tst_displayformat.moc"
