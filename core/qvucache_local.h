#pragma once
// Statements of the local table store run on a folder (the cache folder, a package folder):
// the store's own query component. Each table is a file "<NAME>.DAT" of the folder; a
// statement names its tables as plain names and reads or changes their files.
//
//   CREATE TABLE "T" (col type, ...)      a new table file (refused when it exists)
//   CREATE [UNIQUE] INDEX "I" ON "T" (a,b) a named index of the table
//   DROP TABLE T                           deletes the table file (ours only)
//   anything else (SELECT, UPDATE, INSERT, DELETE) runs as SQLite SQL over the files that
//   the statement names (at most ten), with bound values for "?" marks.
//
// A file that is not a table of this store is refused, never overwritten.
#include "platform/dataset/dataset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class TConsultaLocal
{
public:
    TConsultaLocal() = default;
    explicit TConsultaLocal(const QString &Pasta) : m_pasta(Pasta) {}

    void DefinePasta(const QString &Pasta) { m_pasta = Pasta; }
    QString Pasta() const { return m_pasta; }

    // Runs a statement that gives no rows; the number of rows changed (0 for DDL).
    // Throws ombrix::dataset::DatasetError with the store's message on failure.
    int ExecSQL(const QString &SQL, const QVariantList &Valores = {});

    // Runs a SELECT and puts its rows into Dados (fields replaced), opened.
    void Abre(ombrix::dataset::Dataset &Dados, const QString &SQL, const QVariantList &Valores = {});

    // The first column of the first row (null when none).
    QVariant Valor(const QString &SQL, const QVariantList &Valores = {});

    // The tables (file base names) of the folder that the statement names.
    QStringList TabelasCitadas(const QString &SQL) const;

private:
    QString arquivoTabela(const QString &Nome) const;
    QString m_pasta;
};
