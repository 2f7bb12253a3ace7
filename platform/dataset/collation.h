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

    // The weights of the printable ASCII characters, as the collator orders them; built
    // and checked once in the program for each kind.
    struct Tabela {
        bool fast = false;
        std::array<quint8, 128> primary{};
        std::array<quint8, 128> tertiary{};
    };
    static Tabela buildTable(bool ci);
    // The order of two plain printable-ASCII texts by the table; false for any other text.
    static bool asciiCompare(const Tabela &t, bool ci, QStringView a, QStringView b, int *result);

    bool m_ci;
    QCollator m_coll;
    const Tabela &m_table;
};

} // namespace ombrix::dataset
