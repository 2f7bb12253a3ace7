#pragma once
// What the cube reads: rows of the platform's read-only row interface. The
// result store's dataset is adapted to it (DatasetRowSource, which also opens
// and closes the dataset); tests and benchmarks use MemoryRowSource.
#include "cube/xhsrcflds.h"
#include "platform/dataset/rows.h"

#include <QDate>
#include <QHash>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace ombrix::cube {

using RowSource = dataset::Rows;

// A source that has to be opened before it is read (a dataset of the result
// store). Sources without it are always open.
class RowSourceControl {
public:
    virtual ~RowSourceControl() = default;
    virtual QString sourceName() const = 0;
    virtual bool isOpen() const = 0;
    // Opens the source; false with `error` filled when it cannot be opened.
    virtual bool open(QString *error) = 0;
    virtual void close() = 0;
};

QString sourceName(const RowSource &src);   // "" for a source without a name
bool isSourceOpen(const RowSource &src);
bool openSource(RowSource &src, QString *error);
void closeSource(RowSource &src);

// Index of the field named `name` under the cube's text-key rule; -1 when absent.
int indexOfColumn(const RowSource &src, const QString &name);

// The cube's field type of a field kind, and back (types without a kind of
// their own map to the nearest kind: texts to String, binaries to Blob).
TFieldType fieldTypeOfKind(dataset::FieldKind kind);
dataset::FieldKind fieldKindOfType(TFieldType type);
inline TFieldType fieldTypeOf(const dataset::Field &f) { return fieldTypeOfKind(f.kind); }

// Display text of a date or date-time value as the workstation shows it.
QString dateDisplayText(const QDate &d);
QString dateTimeDisplayText(const QDateTime &dt);

// A plain in-memory row source: columns of doubles, integers, dates or texts.
// Texts are held once per distinct value (rows keep a code).
class MemoryRowSource : public RowSource {
public:
    int addColumn(const QString &name, TFieldType type, const QString &label = QString());
    void reserve(qint64 rows);
    // Appends a row of values (null QVariant = null); one per column.
    void appendRow(const QVariantList &values);

    // Fast filling by column (the row count is taken from the longest column).
    void setNull(qint64 row, int col);
    void setDouble(qint64 row, int col, double v);
    void setInt(qint64 row, int col, qint64 v);
    void setText(qint64 row, int col, const QString &v);
    // A text column's code of `v` (added to its distinct texts when new), and
    // the row set to the text of a code: for fillers that keep their own codes.
    std::int32_t textCode(int col, const QString &v);
    void setTextCode(qint64 row, int col, std::int32_t code);
    void setDate(qint64 row, int col, const QDate &v);
    void setDateTime(qint64 row, int col, const QDateTime &v);
    void resizeRows(qint64 rows);
    // Whole columns handed over at once (moved, not copied), for fillers that read
    // a column at a time. `null` holds 1 for a null row and is as long as the
    // values; the source has as many rows as its longest column.
    int addIntegerColumn(const QString &name, std::vector<qint64> &&values, std::vector<std::uint8_t> &&null);
    int addNumberColumn(const QString &name, std::vector<double> &&values, std::vector<std::uint8_t> &&null);
    // `codes` index `texts` (ignored where null); equal texts become one code.
    int addTextColumn(const QString &name, std::vector<std::int32_t> &&codes, std::vector<QString> &&texts,
                      std::vector<std::uint8_t> &&null);

    int fieldCount() const override { return int(m_cols.size()); }
    const dataset::Field &field(int col) const override { return m_cols[size_t(col)].field; }
    // Display attributes (mask, read-only flag) may change at any time.
    dataset::Field &fieldRef(int col) { return m_cols[size_t(col)].field; }
    qint64 rowCount() const override { return m_rows; }
    QVariant value(qint64 row, int col) const override;
    bool isNull(qint64 row, int col) const override;
    double asFloat(qint64 row, int col) const override;
    qint64 asInteger(qint64 row, int col) const override;
    QString text(qint64 row, int col) const override { return displayText(row, col); }
    QString displayText(qint64 row, int col) const override;
    QDateTime asDateTime(qint64 row, int col) const;   // invalid unless a date or time column

    // The rows of a text column as codes into its distinct texts, so that a
    // reader can handle every distinct text once. False for other columns.
    struct TextCodes {
        const std::int32_t *code = nullptr;   // per row (meaningless where null)
        const std::uint8_t *null = nullptr;   // per row, 1 = null (its text is "")
        const QString *texts = nullptr;       // by code
        std::int32_t textCount = 0;
    };
    bool textCodes(int col, TextCodes &out) const;
    // The values of a number column by row and its null flags (1 = null), when the
    // column holds plain numbers for every row; false otherwise.
    bool numberColumn(int col, const double *&values, const std::uint8_t *&null) const;

private:
    enum class Store { Number, Integer, Text, DateTime };
    struct Col {
        dataset::Field field;
        TFieldType type = ftUnknown;
        Store store = Store::Text;
        std::vector<double> d;          // Number, DateTime (msecs since epoch as double)
        std::vector<qint64> i;          // Integer, DateTime (Julian day for dates)
        std::vector<std::int32_t> code; // Text: index into `texts`
        std::vector<QString> texts;
        QHash<QString, std::int32_t> textIndex;
        std::vector<std::uint8_t> null;
    };
    void ensureRow(Col &c, qint64 row);
    std::vector<Col> m_cols;
    qint64 m_rows = 0;
};

} // namespace ombrix::cube
