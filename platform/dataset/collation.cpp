/*
 * Compares texts in Portuguese (Brazil) order. get() gives each thread its own lazily created
 * instance for each case mode. Each instance pairs its own QCollator with a weight table shared by
 * the whole process, built once per mode. compare() first tries the table for plain
 * printable-ASCII texts and falls back to the collator for any other text. The table is used only
 * when it matched the collator on every sample text tested in buildTable().
 */
#include "platform/dataset/collation.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <memory>

namespace ombrix::dataset {

const TextCollation &TextCollation::get(bool caseInsensitive)
{
    // thread_local gives each thread its own collators; the instances live until the thread ends.
    thread_local std::unique_ptr<TextCollation> cs, ci;
    std::unique_ptr<TextCollation> &p = caseInsensitive ? ci : cs;
    if (!p) p.reset(new TextCollation(caseInsensitive));
    return *p;
}

namespace {

QCollator collator(bool ci)
{
    QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
    c.setCaseSensitivity(ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // Numeric mode is off, so digits compare one character at a time ("10" sorts before "9").
    // Punctuation is not ignored.
    c.setNumericMode(false);
    c.setIgnorePunctuation(false);
    return c;
}

} // namespace

TextCollation::TextCollation(bool ci)
    : m_ci(ci), m_coll(collator(ci)), m_table([ci]() -> const Tabela & {
          // Function-local statics are initialised once, even when several threads ask at once.
          // Every instance of a mode refers to the same table.
          static const Tabela cs = buildTable(false), cis = buildTable(true);
          return ci ? cis : cs;
      }())
{
}

TextCollation::Tabela TextCollation::buildTable(bool ci)
{
    Tabela t;
    // primary = rank among characters that differ other than by case,
    // tertiary = rank of the case variant inside its primary group.
    const QCollator ciColl = collator(true), csColl = collator(false);
    std::vector<QString> chars;
    // Only the characters 0x20 to 0x7E get weights; asciiCompare() rejects any other character.
    for (int c = 0x20; c < 0x7f; ++c) chars.push_back(QString(QChar(c)));
    std::stable_sort(chars.begin(), chars.end(),
                     [&](const QString &a, const QString &b) { return csColl.compare(a, b) < 0; });
    int primary = 0, tertiary = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0) {
            // Neighbours in the sorted order that the case-insensitive collator calls equal share
            // a primary weight. The second of such a pair gets the next tertiary rank.
            if (ciColl.compare(chars[i - 1], chars[i]) != 0) {
                ++primary;
                tertiary = 0;
            } else {
                ++tertiary;
            }
        }
        int c = chars[i].at(0).unicode();
        // Weights start at 1, so 0 stays the value of a character that got no weight.
        t.primary[size_t(c)] = quint8(primary + 1);
        t.tertiary[size_t(c)] = quint8(tertiary + 1);
    }
    // Check the table against the collator on sample texts; keep it only if it agrees.
    const QCollator &coll = ci ? ciColl : csColl;
    // The fixed seed makes the test, and so whether the fast path is used, the same in every run.
    QRandomGenerator rng(4711);
    const QString alphabet = QStringLiteral("aAbBzZ09 -_.,'/eEoO");
    auto randomText = [&]() {
        QString s;
        int n = int(rng.bounded(6));
        for (int i = 0; i < n; ++i) s += alphabet.at(int(rng.bounded(alphabet.size())));
        return s;
    };
    t.fast = true;
    for (int i = 0; i < 3000 && t.fast; ++i) {
        QString a = randomText(), b = randomText();
        // Every third pair makes `b` start with `a`, which tests the rule that a shorter prefix
        // sorts first.
        if (i % 3 == 0) b = a + randomText();
        int fast = 0;
        asciiCompare(t, ci, a, b, &fast);
        int slow = coll.compare(a, b);
        // Only the signs are compared. One disagreement turns the fast path off for this mode.
        if ((fast < 0) != (slow < 0) || (fast > 0) != (slow > 0)) t.fast = false;
    }
    return t;
}

bool TextCollation::asciiCompare(const Tabela &t, bool ci, QStringView a, QStringView b, int *result)
{
    const qsizetype n = std::min(a.size(), b.size());
    int tert = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = a[i].unicode(), cb = b[i].unicode();
        // Any character outside printable ASCII returns false, so the caller falls back to the
        // collator.
        if (ca < 0x20 || ca >= 0x7f || cb < 0x20 || cb >= 0x7f) return false;
        if (ca == cb) continue;
        quint8 pa = t.primary[ca], pb = t.primary[cb];
        // The first difference in primary weight decides, but only once the rest of both texts is
        // checked to be ASCII.
        if (pa != pb) {
            // the rest must be plain ASCII too for the table to decide
            for (qsizetype j = i + 1; j < a.size(); ++j)
                if (a[j].unicode() < 0x20 || a[j].unicode() >= 0x7f) return false;
            for (qsizetype j = i + 1; j < b.size(); ++j)
                if (b[j].unicode() < 0x20 || b[j].unicode() >= 0x7f) return false;
            *result = pa < pb ? -1 : 1;
            return true;
        }
        // Characters that differ only by case leave the result open. The first such difference is
        // kept and decides later, when nothing else does.
        if (tert == 0) tert = t.tertiary[ca] < t.tertiary[cb] ? -1 : 1;
    }
    for (qsizetype j = n; j < a.size(); ++j)
        if (a[j].unicode() < 0x20 || a[j].unicode() >= 0x7f) return false;
    for (qsizetype j = n; j < b.size(); ++j)
        if (b[j].unicode() < 0x20 || b[j].unicode() >= 0x7f) return false;
    // Texts equal up to the shorter length sort shorter first, before any case difference counts.
    if (a.size() != b.size()) {
        *result = a.size() < b.size() ? -1 : 1;
        return true;
    }
    *result = ci ? 0 : tert;
    return true;
}

int TextCollation::compare(QStringView a, QStringView b) const
{
    int r = 0;
    if (m_table.fast && asciiCompare(m_table, m_ci, a, b, &r)) return r;
    r = m_coll.compare(a, b);
    // Collator results are reduced to -1, 0 or 1 to match the table path.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace ombrix::dataset
