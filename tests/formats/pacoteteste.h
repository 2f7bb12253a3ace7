#pragma once
// Viewer packages taken apart and put together again member by member, and SQLite files
// made by statements, so tests can craft damaged or hostile packages.
#include "arquivoteste.h"
#include "formats/ucompact.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <zlib.h>

namespace teste {

using Membros = QList<QPair<QByteArray, QByteArray>>;

inline QByteArray leia(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The members of a package, by stored name, in order.
inline Membros membros(const QString &pacote)
{
    QTemporaryDir d;
    TCompactFile c;
    c.MostreProgresso = false;
    c.CriarAquivoTMP = false;
    Membros r;
    if (!c.ExtrairArquivos(pacote, d.path()))
        return r;
    for (int i = 0; i < c.FilesExtractOrigem.size(); ++i)
        r << qMakePair(c.FilesExtractOrigem[i].toLatin1(), leia(c.FilesExtractDestino[i]));
    return r;
}

// A package of these members, each stored as is.
inline QByteArray monte(const Membros &m)
{
    QByteArray b = cabecalhoArquivo();
    for (const auto &[nome, dados] : m)
        b += entrada(armazenada(nome, dados));
    return b;
}

// An SQLite file made by the statements.
inline QByteArray banco(const QStringList &sql)
{
    QTemporaryDir d;
    const QString arq = d.filePath("x.db");
    sqlite3 *db = nullptr;
    sqlite3_open(arq.toUtf8().constData(), &db);
    for (const QString &s : sql)
        sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return leia(arq);
}

// An SQLite file changed by statements; Blocos rows are added to GRID_BLOCOS as
// (block, field, rows, declared size, packed data).
struct Bloco {
    int bloco, linhas;
    qint64 tamanho;
    QByteArray dados;
};

inline QByteArray alterado(const QByteArray &arquivo, const QStringList &sql, const QList<Bloco> &blocos = {})
{
    QTemporaryDir d;
    const QString arq = d.filePath("x.db");
    {
        QFile f(arq);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(arquivo);
    }
    sqlite3 *db = nullptr;
    sqlite3_open(arq.toUtf8().constData(), &db);
    for (const QString &s : sql)
        if (sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            qWarning("%s: %s", qPrintable(s), sqlite3_errmsg(db));
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO GRID_BLOCOS VALUES (?, 0, ?, ?, ?)", -1, &st, nullptr);
    for (const Bloco &b : blocos) {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, b.bloco);
        sqlite3_bind_int(st, 2, b.linhas);
        sqlite3_bind_int64(st, 3, b.tamanho);
        sqlite3_bind_blob(st, 4, b.dados.constData(), int(b.dados.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return leia(arq);
}

inline QByteArray compacte(const QByteArray &b)
{
    uLongf n = compressBound(uLong(b.size()));
    QByteArray r(qsizetype(n), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(r.data()), &n, reinterpret_cast<const Bytef *>(b.constData()), uLong(b.size()), 9);
    r.truncate(qsizetype(n));
    return r;
}

inline QByteArray &membro(Membros &m, const char *nome)
{
    for (auto &p : m)
        if (p.first == nome)
            return p.second;
    static QByteArray nada;
    return nada;
}

} // namespace teste
