#pragma once
// Filling a dataset from a server query (QSqlQuery over any driver).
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

namespace ombrix::dataset {

// The dataset field that a server column becomes. The driver name tells exact
// decimals (PostgreSQL NUMERIC, MySQL DECIMAL, InterBase scaled integers) from floats.
Field fieldFromSql(const QSqlField &f, const QString &driverName = QString());

// Replaces the fields and rows of `ds` with the result of an executed query and
// opens it. With keepFields, the existing fields are kept and filled by name
// (fields that the query lacks stay null; calculated fields stay).
void loadFromQuery(Dataset &ds, QSqlQuery &query, bool keepFields = false);

// Prepares (HighPrecision, forward only), binds, runs and loads. Throws DatasetError
// with the server's message when the statement fails.
void openQuery(Dataset &ds, const QSqlDatabase &db, const QString &sql,
               const QVariantList &binds = {}, bool keepFields = false);

} // namespace ombrix::dataset
