#pragma once
// The local store's query component (qr_UsoGeral, qr_SqlTDB): statements of the local
// table store run on a folder of table files, through ombrix::dataset::LocalDatabase
// (CREATE TABLE / CREATE INDEX / DROP TABLE of the store's tables, and SQLite SQL over
// the tables a statement names, with bound "?" values).
#include "platform/dataset/dataset.h"
#include "platform/dataset/localdatabase.h"

#include <QString>
#include <QVariantList>

class TConsultaLocal
{
public:
    TConsultaLocal() = default;
    explicit TConsultaLocal(const QString &Pasta) : m_banco(Pasta) {}

    void DefinePasta(const QString &Pasta) { m_banco.setFolder(Pasta); }
    QString Pasta() const { return m_banco.folder(); }

    // Runs a statement without rows. Throws ombrix::dataset::DatasetError on failure.
    void ExecSQL(const QString &SQL, const QVariantList &Valores = {}) { m_banco.exec(SQL, Valores); }
    // Runs a SELECT and puts its rows into Dados (fields replaced), opened.
    void Abre(ombrix::dataset::Dataset &Dados, const QString &SQL, const QVariantList &Valores = {})
    {
        m_banco.open(Dados, SQL, Valores);
    }
    // The first column of the first row (null when none).
    QVariant Valor(const QString &SQL, const QVariantList &Valores = {});

private:
    ombrix::dataset::LocalDatabase m_banco;
};
