// The storage of one field: repeated texts kept once and still right after edits,
// removals and the pool's compaction; columns large enough for their own mapping.
#include "platform/dataset/column.h"

#include <QtTest>

#include <bit>
#include <limits>

using namespace ombrix::dataset;

namespace {

// The text of row r when `distinct` texts of `length` characters repeat in turn.
QString textOf(int r, int distinct, int length)
{
    const QString n = QStringLiteral("ção %1 ").arg(r % distinct);
    return n.repeated(length / int(n.size()) + 1).left(length);
}

void fill(Column &c, int rows, int distinct, int length)
{
    for (int r = 0; r < rows; ++r) {
        if (r % 97 == 13)
            c.appendNull();
        else if (r % 89 == 7)
            c.appendText(QStringView());
        else
            c.appendText(textOf(r, distinct, length));
    }
}

// Empty when every row holds what fill() put there, else the first row that differs.
QString check(const Column &c, int rows, int distinct, int length, const QHash<int, QString> &edited = {})
{
    if (c.size() != rows)
        return QStringLiteral("%1 linhas, esperadas %2").arg(c.size()).arg(rows);
    for (int r = 0; r < rows; ++r) {
        const bool null = !edited.contains(r) && r % 97 == 13;
        const QString want = edited.contains(r) ? edited.value(r) : r % 89 == 7 ? QString() : textOf(r, distinct, length);
        if (c.isNull(r) != null || (!null && c.textAt(r) != want))
            return QStringLiteral("linha %1: \"%2\", esperado \"%3\"").arg(r).arg(c.textAt(r).toString(), want);
    }
    return {};
}

} // namespace

class TstColumn : public QObject {
    Q_OBJECT
private slots:
    void texts_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("distinct");
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("bytesPerRow");  // at most, all included
        QTest::newRow("poucos nomes") << 200000 << 7 << 30 << 12.0;
        QTest::newRow("muitos nomes repetidos") << 200000 << 20000 << 40 << 30.0;
        QTest::newRow("todos distintos") << 200000 << 200000 << 12 << 60.0;
        QTest::newRow("textos longos repetidos") << 5000 << 3 << 300 << 900.0;
    }
    void texts()
    {
        QFETCH(int, rows);
        QFETCH(int, distinct);
        QFETCH(int, length);
        QFETCH(double, bytesPerRow);
        Column c(FieldKind::Memo, 0, 0);
        fill(c, rows, distinct, length);
        QCOMPARE(check(c, rows, distinct, length), QString());
        QVERIFY2(double(c.memoryBytes()) <= bytesPerRow * rows,
                 qPrintable(QStringLiteral("%1 bytes por linha").arg(double(c.memoryBytes()) / rows)));
    }

    // Editing and removing a row leaves the rows that held the same text alone, also
    // after enough edits to compact the pool; the repeated texts stay shared then.
    void editsAndRemovals()
    {
        const int rows = 100000, distinct = 5, length = 20;
        Column c(FieldKind::String, 40, 0);
        fill(c, rows, distinct, length);
        QHash<int, QString> edited;
        for (int k = 0; k < 3000; ++k) {
            const int r = (k * 7919) % 1000;  // each row three times: the pool gets compacted
            const QString t = QStringLiteral("editado %1 é").arg(k);
            QString err;
            QVERIFY2(c.set(r, t, &err), qPrintable(err));
            edited.insert(r, t);
        }
        QCOMPARE(check(c, rows, distinct, length, edited), QString());
        QVERIFY2(c.memoryBytes() < size_t(rows) * 12,
                 qPrintable(QStringLiteral("%1 bytes por linha").arg(double(c.memoryBytes()) / rows)));
        // removals from the start: every row moves down one
        Column d(FieldKind::String, 40, 0);
        fill(d, 2000, distinct, length);
        for (int k = 0; k < 3; ++k)
            d.removeAt(0);
        for (int r = 0; r < d.size(); ++r) {
            const int was = r + 3;
            const QString want = was % 89 == 7 || was % 97 == 13 ? QString() : textOf(was, distinct, length);
            QCOMPARE(d.isNull(r), was % 97 == 13);
            QCOMPARE(d.textAt(r).toString(), want);
        }
    }

    // Columns that grow past their own mapping keep every value, and can be cleared and
    // filled again.
    void largeColumns_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("inteiro") << int(FieldKind::Integer);
        QTest::newRow("inteiro longo") << int(FieldKind::LargeInt);
        QTest::newRow("real") << int(FieldKind::Float);
        QTest::newRow("data e hora") << int(FieldKind::DateTime);
        QTest::newRow("lógico") << int(FieldKind::Boolean);
    }
    void largeColumns()
    {
        QFETCH(int, kind);
        const FieldKind k = FieldKind(kind);
        Column c(k, 0, 0);
        const int rows = 3000000;
        const auto value = [k](int r) -> qint64 { return k == FieldKind::Boolean ? r % 3 == 0 : qint64(r) * 7 - 5; };
        for (int round = 0; round < 2; ++round) {
            for (int r = 0; r < rows; ++r) {
                if (k == FieldKind::Float)
                    c.appendFloat(double(value(r)));
                else if (k == FieldKind::Boolean)
                    c.appendBool(value(r) != 0);
                else if (k == FieldKind::DateTime)
                    c.appendStamp(value(r));
                else
                    c.appendInt(value(r));
            }
            QCOMPARE(c.size(), rows);
            for (int r = 0; r < rows; r += 997)
                QCOMPARE(k == FieldKind::Float ? qint64(c.floatAt(r)) : k == FieldKind::DateTime ? c.stampAt(r)
                                                                                                  : c.intAt(r),
                         value(r));
            c.clear();
        }
    }

    // A decimal read as a real number is the nearest double of its text, whichever way it
    // is worked out: near the limits of exact doubles, many digits, negative values.
    void decimalAsDouble_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("scale");
        QTest::newRow("um décimo") << qint64(1) << 1;
        QTest::newRow("centavos") << qint64(-123456789) << 2;
        QTest::newRow("2^53 em milésimos") << (qint64(1) << 53) << 3;
        QTest::newRow("2^53 + 1 em milésimos") << (qint64(1) << 53) + 1 << 3;
        QTest::newRow("negativo além de 2^53") << -(qint64(1) << 53) - 7 << 4;
        QTest::newRow("dezoito casas") << qint64(999999999999999999) << 18;
        QTest::newRow("dezoito casas, poucos dígitos") << qint64(-3) << 18;
        QTest::newRow("máximo") << std::numeric_limits<qint64>::max() << 7;
    }
    void decimalAsDouble()
    {
        QFETCH(qint64, units);
        QFETCH(int, scale);
        // the same double, bit for bit (QCOMPARE of doubles allows a difference)
        QCOMPARE(std::bit_cast<quint64>(decimal::toDouble(units, scale)),
                 std::bit_cast<quint64>(decimal::format(units, scale).toDouble()));
    }
};

QTEST_GUILESS_MAIN(TstColumn)
#include "tst_column.moc"
