#pragma once
// Small helpers over the SQLite C API for the local table store (internal).
#include "platform/dataset/dataset.h"
#include "platform/dataset/rows.h"

#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace ombrix {
class LeituraArquivo;
}

namespace ombrix::dataset::sqlite {

QString quoteIdent(const QString &name);  // "NAME" with inner quotes doubled
// Settings of every connection to a table file, which may have come from another machine:
// defensive mode (no writable schema, no corrupting pragmas), untrusted schema (functions
// with side effects never run from the schema), no extension loading, no triggers and no
// views; value sizes capped. The process's SQLite heap gets a hard limit
// the first time (kept when one is already set).
void harden(sqlite3 *db);
// A table file from anyone, opened to be read: read-only and immutable (nothing of it is
// ever written, no journal beside it is looked at), hardened as above. The file is first
// opened and checked by the suite's one reader (a regular file of at most MaximoBytes,
// platform/leitura.h), and SQLite reads that very file through its descriptor: a name
// swapped meanwhile for a pipe or another file is never opened. Throws DatasetError naming
// the file. The caller closes it (sqlite3_close).
sqlite3 *abraLeitura(const QString &arquivo, qint64 MaximoBytes);
// The same for a file already opened and checked (Arquivo.Valida()).
sqlite3 *abraLeitura(const LeituraArquivo &Arquivo);
// The largest text or blob a table file may hand over.
inline constexpr int MaxValueBytes = 300 * 1024 * 1024;
void exec(sqlite3 *db, const QString &sql, bool throwOnError = true);
void run(sqlite3 *db, const QString &sql, const QVariantList &binds);

class Statement {
public:
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool step();   // true while a row is there; throws on errors
    void exec();   // runs to the end
    void reset();
    QString text(int col) const;
    sqlite3_stmt *get() const { return m_st; }
private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
};

// Appends the value of result column `col` to a dataset column, converted to its kind.
void readInto(sqlite3_stmt *st, int col, Column &c);
// Binds one cell of a dataset (typed, no conversion through texts but for dates and decimals).
void bindCell(sqlite3_stmt *st, int idx, const Dataset &ds, int row, int field);
// Binds one cell of a row list: typed when the rows keep typed columns, else its value.
void bindCell(sqlite3_stmt *st, int idx, const Rows &rows, qint64 row, int field);
void bindColumn(sqlite3_stmt *st, int idx, const Column &c, int row);
// Binds a loose value as the target field's kind would hold it; throws DatasetError when it cannot.
void bindVariant(sqlite3_stmt *st, int idx, const Field &target, const QVariant &v);
void bindPlain(sqlite3_stmt *st, int idx, const QVariant &v);

} // namespace ombrix::dataset::sqlite
