#pragma once
// The filter-text language of the dataset (see README.md): conditions over field
// names with and/or/not, comparisons, like, is [not] null, in, arithmetic, a few
// functions (upper, lower, trim, extract, ...). Compiled once against a dataset's
// fields, then tested per row without allocations in the common paths.
#include <QString>
#include <memory>

namespace ombrix::dataset {

class Dataset;

class FilterExpression {
public:
    struct Node;
    ~FilterExpression();

    // Null with *error set when the text does not parse or names unknown fields.
    static std::shared_ptr<FilterExpression> compile(const QString &text, const Dataset &ds,
                                                     QString *error);
    bool matches(const Dataset &ds, int row) const;
    QString text() const { return m_text; }

private:
    FilterExpression() = default;
    QString m_text;
    std::unique_ptr<Node> m_root;
};

} // namespace ombrix::dataset
