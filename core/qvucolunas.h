#pragma once
// The column work table OX_COL: one row per column of the query being built or shown.
// Its format is fixed (viewer packages carry a copy), so the statements are built here
// once and run by whichever local store holds the table.
#include <QString>
#include <QStringList>

namespace ombrix::colunas {

struct ColunaOxCol {
    const char *nome;
    const char *tipo;
};

// The 44 columns in their order.
const QList<ColunaOxCol> &Colunas();

// CREATE TABLE "<tabela>" (...) with every column definition on a line of its own.
QString TextoCrieTabelaColunas(const QString &tabela);

// The eleven CREATE [UNIQUE] INDEX statements, in order. `tabela` may be a bare name or
// a path: the index names start with its base name (file name without folder and extension).
QStringList TextosIndicesColunas(const QString &tabela);

// The index names, in the same order.
QStringList NomesIndicesColunas(const QString &tabela);

} // namespace ombrix::colunas
