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

inline QByteArray &membro(Membros &m, const char *nome)
{
    for (auto &p : m)
        if (p.first == nome)
            return p.second;
    static QByteArray nada;
    return nada;
}

} // namespace teste
