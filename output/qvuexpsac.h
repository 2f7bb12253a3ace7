#pragma once
// The customer-service export: the rows of a result become messages of the customer-service
// product's table OY_SAC. One INSERT ... SELECT wraps the query's own statement, so no row
// passes through the program: each row gives one message whose text lists every column as
// "caption -> value" (lines joined by CR LF), whose subject is the query title and whose
// customer is given by two optional key columns (branch, code).
//
// Captions and subject are bound values (never pasted into the text); field and key names
// must be names of result columns. Per server, the statement is written in a form the
// server runs: a named derived table, NULL values as empty text, each server's own
// concatenation, and on Firebird no parentheses around the SELECT.
#include "core/qvucontexto.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct TComandoSAC {
    QString Sql;
    QVariantList Valores;  // positional
};

// The statement for a dialect. Throws ombrix::Erro when a field or key name is not a plain
// column name.
TComandoSAC ComandoSAC(TCodigoDialeto Dialeto, const QString &SQLText, const QStringList &FieldNames,
                       const QStringList &Captions, const QStringList &KeyFields, const QString &Titulo);

// Writes the rows. Nothing happens (false) without a connection, SQL, fields or subject;
// neither 0 nor 2 keys: the warning, false. Success: the information and true; a database
// error: the error message, the rollback, false. Messages go to the context's sink.
bool ExporteRelatorioSAC(QSqlDatabase Database, const TContextoSessao &Contexto, const QString &SQLText,
                         const QStringList &FieldNames, const QStringList &Captions, const QStringList &KeyFields,
                         QString &Title);
