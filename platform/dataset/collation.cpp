#include "platform/dataset/collation.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <memory>

namespace ombrix::dataset {

const TextCollation &TextCollation::get(bool caseInsensitive)
{
    thread_local std::unique_ptr<TextCollation> cs, ci;
    std::unique_ptr<TextCollation> &p = caseInsensitive ? ci : cs;
    if (!p) p.reset(new TextCollation(caseInsensitive));
    return *p;
}

TextCollation::TextCollation(bool ci)
    : m_ci(ci), m_coll(QLocale(QLocale::Portuguese, QLocale::Brazil))
{
    m_coll.setCaseSensitivity(ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    m_coll.setNumericMode(false);
    m_coll.setIgnorePunctuation(false);

    // Weights of the printable ASCII characters as the collator orders them:
    // primary = rank among characters that differ other than by case,
    // tertiary = rank of the case variant inside its primary group.
    QCollator ciColl(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ciColl.setCaseSensitivity(Qt::CaseInsensitive);
    QCollator csColl(QLocale(QLocale::Portuguese, QLocale::Brazil));
    csColl.setCaseSensitivity(Qt::CaseSensitive);
    std::vector<QString> chars;
    for (int c = 0x20; c < 0x7f; ++c) chars.push_back(QString(QChar(c)));
    std::stable_sort(chars.begin(), chars.end(),
                     [&](const QString &a, const QString &b) { return csColl.compare(a, b) < 0; });
    int primary = 0, tertiary = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0) {
            if (ciColl.compare(chars[i - 1], chars[i]) != 0) {
                ++primary;
                tertiary = 0;
            } else {
                ++tertiary;
            }
        }
        int c = chars[i].at(0).unicode();
        m_primary[size_t(c)] = quint8(primary + 1);
        m_tertiary[size_t(c)] = quint8(tertiary + 1);
    }
    // Check the table against the collator on sample texts; keep it only if it agrees.
    m_fast = true;
    QRandomGenerator rng(4711);
    const QString alphabet = QStringLiteral("aAbBzZ09 -_.,'/eEoO");
    auto randomText = [&]() {
        QString s;
        int n = int(rng.bounded(6));
        for (int i = 0; i < n; ++i) s += alphabet.at(int(rng.bounded(alphabet.size())));
        return s;
    };
    for (int i = 0; i < 3000 && m_fast; ++i) {
        QString a = randomText(), b = randomText();
        if (i % 3 == 0) b = a + randomText();
        int fast = 0;
        asciiCompare(a, b, &fast);
        int slow = m_coll.compare(a, b);
        if ((fast < 0) != (slow < 0) || (fast > 0) != (slow > 0)) m_fast = false;
    }
}

bool TextCollation::asciiCompare(QStringView a, QStringView b, int *result) const
{
    const qsizetype n = std::min(a.size(), b.size());
    int tert = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = a[i].unicode(), cb = b[i].unicode();
        if (ca < 0x20 || ca >= 0x7f || cb < 0x20 || cb >= 0x7f) return false;
        if (ca == cb) continue;
        quint8 pa = m_primary[ca], pb = m_primary[cb];
        if (pa != pb) {
            // the rest must be plain ASCII too for the table to decide
            for (qsizetype j = i + 1; j < a.size(); ++j)
                if (a[j].unicode() < 0x20 || a[j].unicode() >= 0x7f) return false;
            for (qsizetype j = i + 1; j < b.size(); ++j)
                if (b[j].unicode() < 0x20 || b[j].unicode() >= 0x7f) return false;
            *result = pa < pb ? -1 : 1;
            return true;
        }
        if (tert == 0) tert = m_tertiary[ca] < m_tertiary[cb] ? -1 : 1;
    }
    for (qsizetype j = n; j < a.size(); ++j)
        if (a[j].unicode() < 0x20 || a[j].unicode() >= 0x7f) return false;
    for (qsizetype j = n; j < b.size(); ++j)
        if (b[j].unicode() < 0x20 || b[j].unicode() >= 0x7f) return false;
    if (a.size() != b.size()) {
        *result = a.size() < b.size() ? -1 : 1;
        return true;
    }
    *result = m_ci ? 0 : tert;
    return true;
}

int TextCollation::compare(QStringView a, QStringView b) const
{
    int r = 0;
    if (m_fast && asciiCompare(a, b, &r)) return r;
    r = m_coll.compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace ombrix::dataset
