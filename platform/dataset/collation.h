#pragma once
// Text order of indexes and sorts: Portuguese (Brazil) collation through QCollator,
// case-sensitive or not. Plain printable-ASCII texts take a table-driven path that
// gives the same order as the collator (checked against it when the table is built).
#include <QCollator>
#include <QStringView>
#include <array>

namespace ombrix::dataset {

class TextCollation {
public:
    // One instance per thread and kind (QCollator is not shared between threads).
    static const TextCollation &get(bool caseInsensitive);

    int compare(QStringView a, QStringView b) const;
    bool caseInsensitive() const { return m_ci; }

private:
    explicit TextCollation(bool ci);
    bool asciiCompare(QStringView a, QStringView b, int *result) const;

    bool m_ci;
    QCollator m_coll;
    bool m_fast = false;
    std::array<quint8, 128> m_primary{};
    std::array<quint8, 128> m_tertiary{};
};

} // namespace ombrix::dataset
