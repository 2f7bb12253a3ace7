// Record and batch evaluation against the walk of the compiled queue: the same
// values record for record over a table of expressions, the evaluator's quirks
// and its faults included.

#include "evaltesthelp.h"
#include "query/qvuexpre.h"

#include <QtTest>

using namespace ombrix::query;

namespace {

// Columns in memory with a current record that can be sought.
class Table : public TPSEvDataset
{
public:
    Table()
    {
        const QString longText(300, u'x');
        const QList<QVariant> ints = {0, 1, -7, 2147483647, -2147483647 - 1, 46341, QVariant(), 3};
        const QList<QVariant> floats = {0.0, 2.5, -1e300, 1e-9, QVariant(), 100.0, 0.5, -3.25};
        const QList<QVariant> texts = {QStringLiteral("Ana"), QStringLiteral("ana"), QString(), longText,
                                       QStringLiteral("Conceição"), QStringLiteral("Zé"), QStringLiteral("A%"),
                                       QVariant()};
        const QList<QVariant> bools = {true, false, QVariant(), true, false, true, false, true};
        for (int r = 0; r < 2100; ++r) {  // more than two batches
            const int k = r % 8;
            // Nulls as an invalid value and, every other time, typed as the SQL drivers give them.
            const bool typed = r % 16 >= 8;
            const auto orNull = [typed](const QVariant &v, QMetaType type) {
                return !v.isNull() ? v : typed ? QVariant(type) : QVariant();
            };
            cols[0].append(orNull(ints[k].isNull() ? ints[k] : QVariant(ints[k].toInt() + (k == 7 ? r : 0)),
                                  QMetaType::fromType<int>()));
            cols[1].append(orNull(floats[k].isNull() ? floats[k] : QVariant(floats[k].toDouble() * (1 + r % 3)),
                                  QMetaType::fromType<double>()));
            cols[2].append(orNull(texts[(k + r / 8) % 8], QMetaType::fromType<QString>()));
            cols[3].append(orNull(bools[k], QMetaType::fromType<bool>()));
        }
    }
    QString ComponentName() const override { return QStringLiteral("T"); }
    int FieldIndex(const QString &name) const override
    {
        static const QStringList names = {QStringLiteral("I"), QStringLiteral("F"), QStringLiteral("S"),
                                          QStringLiteral("B")};
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    TPSEvFieldType FieldType(int index) const override
    {
        static const TPSEvFieldType types[] = {TPSEvFieldType::Integer, TPSEvFieldType::Float, TPSEvFieldType::String,
                                               TPSEvFieldType::Boolean};
        return types[index];
    }
    QVariant FieldValue(int index) const override { return cols[index][row]; }
    bool SeekRecord(qint64 record) override
    {
        row = record;
        return true;
    }
    int Count() const { return int(cols[0].size()); }

    QList<QVariant> cols[4];
    qint64 row = 0;
};

} // namespace

class TstBatch : public QObject
{
    Q_OBJECT
private slots:
    void sameAsRecords_data()
    {
        QTest::addColumn<QString>("expression");
        const char *table[] = {
            "I + 1", "I * I", "I - 2147483647", "-I", "not I", "I / 2", "I / (I - 1)", "F * 2 + I",
            "F / I", "I > F", "I <= 3", "F <> 0", "I = 3", "(I > 1) and (F < 10)", "(I > 1) or B",
            "I and 6", "I or 8", "not B", "B = (I > 0)", "S + S", "S + 'fim'", "S < 'B'", "S ~ 'A%'",
            "S !~ '%n%'", "S + I", "S = 'ana'", "LENGTH(S) * 2 + I", "ROUND(I * F + 3) - LENGTH(S)",
            "IF(I > 2, F, S)", "UPPER(S)", "COPY(S, 2, 3)", "1 = 1 or 2 = 3", "2 + -3", "2+-3", "' '", "",
            "I +", "X + 1", "T.I * 3", "[I] * 3", "SQRT(F)", "((I))", "I / 0", "F / 0", "F * 1e2", "F * F",
            // functions with a batch loop of their own: kinds, argument counts and faults
            "ROUND(F)", "INT(F / 3)", "ROUND(I)", "ROUND(S)", "ROUND(B)", "ROUND(F, 2)", "ROUND()", "INT(F * 1e10)",
            "LENGTH(S)", "LENGTH(I)", "LENGTH(S, S)", "LENGTH(S + 'x') + ROUND(I / 2)",
            // uniform batches against mixed ones, on both sides of an operator
            "(I + 0) * 3 - I", "I * 1.5 > F", "F - F", "2 - I * 2", "I / I", "F / F", "3 / 2 * I", "1 - 2 < I",
            "IF(I > 2, F, I) * 2", "IF(I > 2, F, I) + IF(I > 4, I, F)", "IF(I > 2, F, I) - 2147483647",
            "IF(I > 2, F, I) / IF(I > 4, I, 2)", "IF(I > 2, F, I) and 6",
            // kinds fixed before the first record: constants, divisors, integer results of functions
            "I / 4 - F", "I / 0 + 1", "F / 2.5 * I", "2 * 3 + I", "ROUND(F) * 2 > I", "LENGTH(S) - ROUND(F / 3) < 4",
            "-(I * 2) + 1", "INT(F) / 0.0", "I * 2 ~ 4", "F and 1", "LENGTH(S) * 1e308 * 10",
            // integers past 32 bits, chains from the left, nulls and zero divisors missing
            "I * 100000 + 1", "I + 2147483647", "-I - 1", "ROUND(F * 1e9)", "DIV(I, 2) * 3", "I * 5 / 6",
            "I * 5 / 6 * 6", "1.5 * I / 7", "F * I / 3", "(I + 1) * (I - 1)", "I * 3 = 0", "(I * 1.1) * 0",
            "IF(I > 2, I * 1000000, F)", "I / (I - I)", "-(I * 1000000)", "I * 2 + F",
        };
        for (const char *e : table)
            QTest::newRow(e) << QString::fromUtf8(e);
    }
    // The expressions of the table that do not parse: both paths flag them alike. Any
    // other expression that fails to parse, or throws, is a fault.
    static bool naoCompila(const QString &e)
    {
        // An empty text is no expression, a wrong argument count is found when the function
        // runs, and the parser takes neither an unary minus after a blank nor a comparison
        // chained with "or" without parentheses.
        static const QStringList invalidas = {QStringLiteral("I +"), QStringLiteral("X + 1"),
                                              QStringLiteral("1 = 1 or 2 = 3"), QStringLiteral("2 + -3")};
        return invalidas.contains(e);
    }
    void sameAsRecords()
    {
        QFETCH(QString, expression);
        Table t;
        TPSEvDatasetList list{&t};
        TPSEvaluator rec, bat;
        rec.Datasets = &list;
        bat.Datasets = &list;
        QString erroRec, erroBat;
        try {
            rec.SetExpression(expression);
        } catch (const TPSEvConvertError &e) {
            erroRec = QString::fromUtf8(e.what());
        }
        try {
            bat.SetExpression(expression);
        } catch (const TPSEvConvertError &e) {
            erroBat = QString::fromUtf8(e.what());
        }
        QVERIFY2(erroRec.isEmpty() && erroBat.isEmpty(), qPrintable(erroRec + u' ' + erroBat));
        QCOMPARE(bat.HasParseError(), rec.HasParseError());
        QCOMPARE(rec.HasParseError(), naoCompila(expression));
        const int n = t.Count();
        // The walk gives the expected values, then the record path over the tree.
        const auto recordByRecord = [&](bool walk, QStringList &values) {
            QString fault;
            TPSEvResult r;
            for (int i = 0; i < n && fault.isEmpty(); ++i) {
                t.row = i;
                try {
                    walk ? rec.EvaluateWalk(r) : rec.Evaluate(r);
                    values << describeExact(r);
                } catch (const TPSEvFloatError &e) {
                    fault = QStringLiteral("%1: %2").arg(i).arg(e.what());
                }
            }
            return fault;
        };
        QStringList expected, records;
        const QString expectedFault = recordByRecord(true, expected);
        QCOMPARE(recordByRecord(false, records), expectedFault);
        QCOMPARE(records, expected);
        std::vector<TPSEvResult> results;
        QString fault;
        try {
            QVERIFY(bat.EvaluateBatch(0, n, results));
        } catch (const TPSEvFloatError &e) {
            fault = QStringLiteral("%1: %2").arg(t.row).arg(e.what());
        }
        QCOMPARE(fault, expectedFault);
        if (fault.isEmpty())
            for (int i = 0; i < n; ++i)
                QCOMPARE(describeExact(results[size_t(i)]), expected[i]);
    }

    // A float fault in a batch leaves at the record the record path stops at.
    void faultAtItsRecord()
    {
        Table t;
        t.cols[1][1500] = 1e308;
        TPSEvDatasetList list{&t};
        TPSEvaluator ev;
        ev.Datasets = &list;
        ev.SetExpression(QStringLiteral("F * 10"));
        std::vector<TPSEvResult> results;
        QVERIFY_THROWS_EXCEPTION(TPSEvFloatError, ev.EvaluateBatch(0, t.Count(), results));
        QCOMPARE(t.row, qint64(1500));
        QVERIFY(ev.EvaluateBatch(0, 1500, results));  // the records before it are fine
        QCOMPARE(results.size(), size_t(1500));
    }

    // A dataset that cannot seek declines the batch.
    void datasetWithoutSeek()
    {
        TPSEvRecord r;
        r.AddField(QStringLiteral("A"), TPSEvFieldType::Integer, 4);
        TPSEvDatasetList list{&r};
        TPSEvaluator ev;
        ev.Datasets = &list;
        ev.SetExpression(QStringLiteral("A + 1"));
        std::vector<TPSEvResult> results;
        QVERIFY(!ev.EvaluateBatch(0, 3, results));
    }
};

QTEST_GUILESS_MAIN(TstBatch)
#include "tst_batch.moc"
