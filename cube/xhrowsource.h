#pragma once
// What the cube reads: an open set of rows with typed columns. The result
// store's dataset is adapted to it; tests and benchmarks use MemoryRowSource.
#include "cube/xhsrcflds.h"

#include <QDate>
#include <QHash>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace ombrix::cube {

struct RowSourceColumn {
    QString name;
    TFieldType type = ftUnknown;
    QString label;   // display label; the name when empty
};

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QString sourceName() const { return QString(); }
    virtual bool isOpen() const { return true; }
    // Opens the source; false with `error` filled when it cannot be opened.
    virtual bool open(QString *error) { (void)error; return true; }
    virtual void close() {}

    virtual int columnCount() const = 0;
    virtual RowSourceColumn column(int col) const = 0;
    virtual qint64 rowCount() const = 0;

    virtual bool isNull(qint64 row, int col) const = 0;
    virtual double asFloat(qint64 row, int col) const = 0;      // 0 for null
    virtual qint64 asInt64(qint64 row, int col) const = 0;      // 0 for null
    virtual QString displayText(qint64 row, int col) const = 0; // "" for null
    virtual QDateTime asDateTime(qint64 row, int col) const { (void)row; (void)col; return QDateTime(); }
    // The display text without a copy, when the source can give it (texts kept
    // as they are shown); the view is valid until the next call.
    virtual bool textView(qint64 row, int col, QStringView *out) const
    {
        (void)row; (void)col; (void)out;
        return false;
    }

    int indexOfColumn(const QString &name) const;   // case-insensitive, -1 when absent
};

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
    void setDate(qint64 row, int col, const QDate &v);
    void setDateTime(qint64 row, int col, const QDateTime &v);
    void resizeRows(qint64 rows);

    int columnCount() const override { return int(m_cols.size()); }
    RowSourceColumn column(int col) const override { return m_cols[size_t(col)].info; }
    qint64 rowCount() const override { return m_rows; }
    bool isNull(qint64 row, int col) const override;
    double asFloat(qint64 row, int col) const override;
    qint64 asInt64(qint64 row, int col) const override;
    QString displayText(qint64 row, int col) const override;
    QDateTime asDateTime(qint64 row, int col) const override;

    // Value as QVariant (tests).
    QVariant value(qint64 row, int col) const;

private:
    enum class Store { Number, Integer, Text, DateTime };
    struct Col {
        RowSourceColumn info;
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
