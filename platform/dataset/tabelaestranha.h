#pragma once
// A table file that came from somebody else (a metadata exchange folder from another
// installation), read as the viewer reads a package's members: only a regular file (never
// a pipe, a device or a folder, on which the opening would wait or fail), checked on the
// descriptor that SQLite then reads (platform/leitura.h), opened read-only
// and immutable with SQLite's defensive settings (sqlite::abraLeitura), holding nothing but
// plain tables (no view, trigger, index, virtual table or hidden column: nothing of the
// file runs), bounded in bytes and rows, and interrupted at once when the caller asks
// (the end signal). Any of these refuses the file, naming it, before a row is used.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace ombrix::dataset {

struct TLimitesTabelaEstranha {
    qint64 MaximoBytes = qint64(256) * 1024 * 1024;  // the file's size
    qint64 MaximoLinhas = 500000;                    // the table's rows
};

struct TTabelaEstranha {
    QStringList Colunas;          // the stored names, upper case, in the file's order
    QList<QVariantList> Linhas;   // integers, reals, texts (a BLOB as the UTF-8 text it holds), nulls
    // The first text or BLOB value that is not UTF-8 or holds a NUL character, as
    // "linha N, coluna C" (rows counted from 1 in the file's order); empty when none. The
    // reading stops there.
    QString TextoInvalido;
    bool TextoComNul = false;     // that value held a NUL (otherwise it was not UTF-8)
};

// Reads the table Tabela, the only object the file may hold, with the columns Exigidas
// among its own. Throws DatasetError naming the file and what is wrong; Interromper is
// asked while the file is read (true stops the reading with an error).
TTabelaEstranha LeiaTabelaEstranha(const QString &Arquivo, const QString &Tabela, const QStringList &Exigidas,
                                   const std::function<bool()> &Interromper = {},
                                   const TLimitesTabelaEstranha &Limites = {});

} // namespace ombrix::dataset
