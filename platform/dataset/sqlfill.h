#pragma once
// Filling a dataset from a server query (QSqlQuery over any driver).
//
// openQuery is the one way every statement built from the dictionary's or the user's texts
// runs (the query, the value lists, the cache reads, the searches, the counts): the server
// runs exactly that one statement, in a read-only transaction, so that whatever a text
// makes of it, it neither runs a second statement nor writes.
//  - PostgreSQL: through libpq on the connection that the Qt driver holds, the extended
//    protocol only (the server refuses a text of several statements; the refusal is the
//    statement's error, never a retry through the driver), in START TRANSACTION READ ONLY
//    (a read-only savepoint inside a transaction of the suite); its rows as COPY ... TO
//    STDOUT, binary for the common column types, received on a second thread while the
//    caller's reads, or one row at a time.
//  - MariaDB/MySQL: multi-statements off, in START TRANSACTION READ ONLY (refused inside a
//    transaction of the suite); the connector's streamed result (a result of a kind it does
//    not read, or a bind of an uncommon kind, through the driver, in the same transaction).
//  - Firebird: one DSQL statement (a select) through its client library on the driver's
//    attachment, in a read-only transaction of its own; a statement that asks a generator
//    for its next value is refused (generators move outside transactions).
// Rows go straight into the columns, so the result is never held twice. The fields and
// values are the ones the Qt driver would give. Other servers go through the driver.
//
// Numeric precision: the query must run with QSql::HighPrecision (openQuery() sets
// it), so that NUMERIC/DECIMAL values arrive as exact texts. Those fields become
// FMTBcd (size = precision, decimals = scale when the driver reports them) and are
// stored as scaled 64-bit integers; a value with more digits widens the column's
// scale, and values beyond 64 bits are kept as exact texts (see column.h). Nothing
// is rounded through a double on the way in.
#include "platform/dataset/dataset.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>

namespace ombrix::dataset {

// The dataset field that a server column becomes. The driver name tells exact
// decimals (PostgreSQL NUMERIC, MySQL DECIMAL, InterBase scaled integers) from floats.
Field fieldFromSql(const QSqlField &f, const QString &driverName = QString());

// Replaces the fields and rows of `ds` with the result of an executed query and
// opens it. With keepFields, the existing fields are kept and filled by name
// (fields that the query lacks stay null; calculated fields stay).
void loadFromQuery(Dataset &ds, QSqlQuery &query, bool keepFields = false);

// Rows handed over while they are read, so a caller that only passes them on never holds
// them all: once `rows` rows are read and another one follows, the dataset (fields set,
// those rows committed, not yet opened) goes to `take`, and its rows are dropped (the
// fields and the columns' kinds and scales stay). The rows read last stay in the dataset,
// which opens as usual. `take` returning false keeps every row from then on (nothing more
// is handed over). A result with a BLOB column is never handed over: whether such a column
// holds text is known only from all its rows. The columns keep their memory from batch to
// batch; `take` may exchange the rows for those of a dataset of its own with the same
// fields (Dataset::swapRows), emptied, to keep the batch without copying it.
struct RowBatches {
    int rows = 4096;
    std::function<bool(Dataset &ds)> take;
};

// How openQuery() read the rows: the server's client library or the Qt driver.
enum class FetchPath { Driver, ClientLibrary };

// Runs one statement read-only (above), binds, and loads. Throws DatasetError with the
// server's message when the statement fails (also when it fails, or is cancelled, halfway
// through its rows), or is refused as more than one statement.
void openQuery(Dataset &ds, const QSqlDatabase &db, const QString &sql,
               const QVariantList &binds = {}, bool keepFields = false, FetchPath *path = nullptr,
               const RowBatches *batches = nullptr);


// For tests: the n-th block (from 1) that the receiving thread of a PostgreSQL read
// allocates from now on is refused as when memory runs out; 0 refuses none.
void refuseReceiverBlockForTest(int n);
} // namespace ombrix::dataset
