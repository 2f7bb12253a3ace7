#pragma once
// Statements of the local store's SQL on a folder of local tables: each table is
// the file named after it (OX_COL <-> OX_COL.DAT). SQLite's dialect, plus:
//   CREATE TABLE "X" (A CHAR(004), B INTEGER, ...)   creates X.DAT (a table of ours)
//   CREATE [UNIQUE] INDEX "N" ON "X" (A, B DESC)       a named index kept in X.DAT
//   DROP TABLE X                                      deletes X.DAT (ours only)
// Other statements (SELECT, UPDATE, INSERT, DELETE) run with every table they name
// reachable by its plain name. Values are bound by position ("?").
// Tables open elsewhere (LocalTable objects) see the changes after refresh().
#include "platform/dataset/dataset.h"

#include <QString>
#include <QVariantList>

namespace ombrix::dataset {

class LocalDatabase {
public:
    explicit LocalDatabase(const QString &folder = QString());
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }

    // Throws DatasetError with SQLite's message when the statement fails.
    void exec(const QString &sql, const QVariantList &binds = {});
    // CREATE TABLE with its CREATE INDEX statements, the file written in one transaction
    // (no file when any of them fails). Throws DatasetError.
    void createTable(const QString &createSql, const QStringList &indexSqls);
    // Runs a SELECT and puts its result into the dataset (fields replaced, opened).
    void open(Dataset &ds, const QString &sql, const QVariantList &binds = {});
    // The table files of the folder (base names).
    QStringList tableNames() const;

private:
    QStringList referencedTables(const QString &sql) const;
    QString m_folder;
};

} // namespace ombrix::dataset
