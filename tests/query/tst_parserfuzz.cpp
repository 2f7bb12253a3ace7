// Randomized inputs for the expression compiler: whatever the text, compiling
// and evaluating never crash nor hang, and every malformed part is reported
// with a position inside the text.

#include "query/qvuexpre.h"

#include <QRandomGenerator>
#include <QTest>

using namespace ombrix::query;

class TestParserFuzz : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void extremes();
    void randomAndMutated();

private:
    bool check(const QString &text);

    // The record's name `qr` is what the token `qr.VALOR` refers to. The evaluator's `Datasets`
    // points at `m_list`, which holds a pointer to `m_row`, so both must live as long as every
    // evaluator built in `check`.
    TPSEvRecord m_row{QStringLiteral("qr")};
    TPSEvDatasetList m_list;
    int m_failures = 0;
};

void TestParserFuzz::initTestCase()
{
    // The four fields cover integer, string, float and date types. One name has a space and is
    // reachable only as `[COLUNA 2]`. The string is non-ASCII, and the date is given as a number.
    m_row.AddField(QStringLiteral("COLUNA1"), TPSEvFieldType::Integer, 3);
    m_row.AddField(QStringLiteral("COLUNA 2"), TPSEvFieldType::String, QStringLiteral("ação"));
    m_row.AddField(QStringLiteral("VALOR"), TPSEvFieldType::Float, -2.5);
    m_row.AddField(QStringLiteral("DATA"), TPSEvFieldType::DateTime, 45336.25);
    m_list = {&m_row};
}

// Compiles and evaluates `text`; false (with a message) when an invariant breaks.
bool TestParserFuzz::check(const QString &text)
{
    // A fresh evaluator for each text, so no compiled state or error carries from one input to the
    // next.
    TPSEvaluator ev;
    ev.Datasets = &m_list;
    const int len = int(text.size());
    try {
        ev.SetExpression(text);
    } catch (const TPSEvConvertError &e) {
        // A conversion error is an accepted outcome only if its position falls inside the text
        // (1..`len`) and the evaluator stays uncompiled.
        if (e.Position < 1 || e.Position > len || ev.Compiled()) {
            qWarning() << "conversion error without a valid position:" << text << e.Position;
            return false;
        }
        return true;
    }
    if (!ev.Compiled()) {
        qWarning() << "not compiled:" << text;
        return false;
    }
    bool errorElement = false;
    // Exactly when `HasParseError` is true, the compiled queue must hold at least one
    // `TPSEvElementError`.
    for (int i = 0; i < ev.Queue()->Count(); ++i)
        errorElement = errorElement || dynamic_cast<TPSEvElementError *>(ev.Queue()->At(i));
    if (errorElement != ev.HasParseError()) {
        qWarning() << "error element and parse error disagree:" << text;
        return false;
    }
    // A parse error may point one past the end, which allows for an error at the end of the text.
    // For `1 <`, `len` is 3 and positions up to 4 are accepted.
    if (ev.HasParseError() && (ev.ErrorPosition() < 1 || ev.ErrorPosition() > len + 1 || ev.ErrorMessage().isEmpty())) {
        qWarning() << "parse error without a valid position:" << text << ev.ErrorPosition();
        return false;
    }
    try {
        const TPSEvResult r = ev.Evaluate();
        // The result kind must not go beyond `ekError`, and a string result is capped at
        // `PSEvMaxString`. A float error thrown while evaluating counts as an accepted outcome.
        // Any other exception leaves `check` and fails the test.
        if (r.Kind > ekError || (r.Kind == ekString && r.StringValue.size() > PSEvMaxString)) {
            qWarning() << "bad result:" << text;
            return false;
        }
    } catch (const TPSEvFloatError &) {
    }
    return true;
}

void TestParserFuzz::extremes()
{
    // These texts target nesting depth, long operator chains, very long literals, unclosed quotes
    // and brackets, whitespace-only text, a lone NUL and non-ASCII input.
    const QStringList texts = {
        QString(100000, u'('),
        QString(2000, u'(') + u'1' + QString(2000, u')'),
        QString(300, u'(') + u'1' + QString(300, u')'),
        QString(5000, u'-') + u'1',
        QStringLiteral("1") + QStringLiteral(" + 1").repeated(3000),
        QStringLiteral("1") + QStringLiteral(" - 1").repeated(400),
        QStringLiteral("2") + QStringLiteral(" / 2").repeated(400),
        QStringLiteral("not ").repeated(2000) + QStringLiteral("TRUE"),
        QStringLiteral("IF(").repeated(600) + u'1' + QString(600, u')'),
        QStringLiteral("ROUND(").repeated(300) + u'1' + QString(300, u')'),
        u'\'' + QString(40000, u'x') + u'\'',
        QString(40000, u'1'),
        QStringLiteral("'") + QString(1000, u'\''),
        QString(1000, u'['),
        QString(1000, u','),
        QStringLiteral("COPY(") + QString(1000, u',') + u')',
        QStringLiteral("1 <"),
        QStringLiteral("1<="),
        QStringLiteral("!"),
        QStringLiteral("'"),
        QStringLiteral("  "),
        QStringLiteral("\t1\n"),
        QString(QChar(0)),
        QStringLiteral("é + ç"),
    };
    for (const QString &t : texts) {
        // Some texts run to 100000 characters, so the failure message shows only their first 60.
        QVERIFY2(check(t), qPrintable(t.left(60)));
    }
}

void TestParserFuzz::randomAndMutated()
{
    // Tokens include unbalanced fragments, unknown names such as `NOSUCH` and calls left open, so
    // their concatenations are mostly malformed.
    const QStringList tokens = {
        QStringLiteral("1"), QStringLiteral("23"), QStringLiteral("1234567890"), QStringLiteral("0.5"),
        QStringLiteral("1e3"), QStringLiteral("E"), QStringLiteral("."), QStringLiteral(","),
        QStringLiteral("("), QStringLiteral(")"), QStringLiteral("'"), QStringLiteral("'txt'"),
        QStringLiteral("["), QStringLiteral("]"), QStringLiteral("+"), QStringLiteral("-"),
        QStringLiteral("*"), QStringLiteral("/"), QStringLiteral(" or "), QStringLiteral(" and "),
        QStringLiteral("not "), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("="),
        QStringLiteral("<>"), QStringLiteral("!"), QStringLiteral("~"), QStringLiteral("!~"),
        QStringLiteral("%"), QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("COLUNA1"),
        QStringLiteral("[COLUNA 2]"), QStringLiteral("qr.VALOR"), QStringLiteral("DATA"),
        QStringLiteral("NOSUCH"), QStringLiteral("IF("), QStringLiteral("ROUND("), QStringLiteral("COPY("),
        QStringLiteral("DIV("), QStringLiteral("SQRT("), QStringLiteral("RANGEVALUE("), QStringLiteral("TRUE"),
        QStringLiteral("FORMATNUMERIC('#,##0.00', "), QStringLiteral("FORMATDATETIME('dddd mmmm', "),
        QStringLiteral("STRTODATE('31/12/2023')"), QStringLiteral("é"), QStringLiteral("\t"),
    };
    const QStringList seeds = {
        QStringLiteral("IF(COLUNA1 > 2, ROUND(VALOR * 2.5 + 3), DIV(COLUNA1, 2))"),
        QStringLiteral("(COLUNA1 + 1) * 3 - VALOR / 2 = 10"),
        QStringLiteral("[COLUNA 2] + ' - ' + UPPER(COPY('abcdef', 2, 3))"),
        QStringLiteral("RANGEWEEKYEAR(DATA) ~ '07%'"),
        QStringLiteral("not (COLUNA1 < 3) and TRUE or FALSE"),
        QStringLiteral("FORMATNUMERIC('###,##0.00;(#,##0.00);\"zero\"', VALOR * 1000)"),
        QStringLiteral("FORMATDATETIME('dd/mm/yyyy hh:nn am/pm', DATA + 0.5)"),
    };

    // Setting `OMBRIX_FUZZ_SEED` repeats a given run. The seed in use is printed so that a failing
    // run can be reproduced.
    const quint32 seed = qEnvironmentVariableIsSet("OMBRIX_FUZZ_SEED")
                             ? quint32(qEnvironmentVariableIntValue("OMBRIX_FUZZ_SEED"))
                             : 20241213u;
    QRandomGenerator rng(seed);
    qInfo("seed %u", seed);
    // A fixed number of inputs from a fixed seed: the same run on every machine.
    int runs = 0;
    const int maxRuns = 200000;
    while (runs < maxRuns) {
        QString text;
        // Half of the inputs join 1 to 29 random tokens, since the upper bound of `bounded` is
        // exclusive. The other half mutate a seed expression.
        if (rng.bounded(2) == 0) {
            const int n = int(rng.bounded(1, 30));
            for (int i = 0; i < n; ++i)
                text += tokens[int(rng.bounded(tokens.size()))];
        } else {
            text = seeds[int(rng.bounded(seeds.size()))];
            const int edits = int(rng.bounded(1, 6));
            // Between 1 and 5 edits are made. The loop stops once the text is empty, so every edit
            // has text to index.
            for (int k = 0; k < edits && !text.isEmpty(); ++k) {
                // `at` ranges over 0..size, so insertions may go at the very end.
                const int at = int(rng.bounded(text.size() + 1));
                switch (rng.bounded(4)) {
                case 0: text.insert(at, tokens[int(rng.bounded(tokens.size()))]); break;
                // `QString::remove` clamps a count that runs past the end and does nothing at `at
                // == size`.
                case 1: text.remove(at, int(rng.bounded(1, 5))); break;
                case 2:
                    // The guard is needed because `at` may equal the size. The replacement is
                    // printable ASCII, from 32 to 126.
                    if (at < text.size())
                        text[at] = QChar(char16_t(rng.bounded(32, 127)));
                    break;
                // Duplicates a slice of 1 to 11 characters taken from a random start. `mid` clamps
                // it at the end of the text.
                default: text.insert(at, text.mid(int(rng.bounded(text.size())), int(rng.bounded(1, 12)))); break;
                }
            }
        }
        if (!check(text))
            QFAIL(qPrintable(QStringLiteral("invariant broken for: ") + text));
        ++runs;
    }
    // `QFAIL` returns on the first broken invariant, so reaching this line means all 200000 inputs
    // passed.
    QCOMPARE(runs, maxRuns);
}

QTEST_GUILESS_MAIN(TestParserFuzz)
#include "tst_parserfuzz.moc"
