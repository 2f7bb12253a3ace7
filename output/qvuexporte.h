#pragma once
// Copying a dataset into a table of another kind:
//  - kind 0: a new local table file of the local table store, shaped like the dataset
//    (CreateTableBatchMove), filled row by row;
//  - kind 1: a new dBase IV file (with its ".DBT" memo file when a field is a memo),
//    written by the dBase writer of the grid exports;
//  - kind 9: an existing table of a database server, row by row.
// Kinds 0 and 9 bind each row's values to its INSERT, typed as the fields hold them (kind 9:
// converted to the target column's type); fields whose text is empty are left out, so the
// table takes its default for them. Kind 9 writes only the fields the target has, matched
// by name without regard to case, under the target's own column names.
#include "platform/dataset/dataset.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TMensageiro;

// Target kinds.
enum : int { TipoExporteLocal = 0, TipoExporteDBF = 1, TipoExporteBD = 9 };

// What an export wrote, for callers that need more than true/false.
struct TResultadoExporte {
    QStringList Arquivos;  // kinds 0 and 1: the files written (the table file first)
    QStringList Colunas;   // kind 9: the source fields the target has, in the source's order
    qint64 Registros = 0;  // rows written
};

// Copies every record of the dataset's view to the target. Destino: kinds 0 and 1, the path
// of the file (kind 0 adds ".DAT" when there is no extension; an old file there is
// replaced); kind 9, the target table's name, a plain name with an optional schema prefix,
// used whole. Banco: the target database of kind 9 (its open connection); the caller holds
// any transaction around it. The dataset's current record and its control state are kept,
// also on errors. Kind 1 runs the data-access check first: when it does not answer "Ok" its
// text goes to Mensageiro (the log without one) and the result is false. Other failures
// are logged ("Exporte - " + message) and raised again (ombrix::Erro).
bool Exporte(ombrix::dataset::Dataset &Dados, const QString &Destino, const QSqlDatabase &Banco, int Tipo,
             TResultadoExporte *Resultado = nullptr, TMensageiro *Mensageiro = nullptr);

// Exporte with kind 0.
bool ExecuteExporteParaTabelaLocal(ombrix::dataset::Dataset &Dados, const QString &Caminho);

// Exporte with kind 1.
bool ExecuteExporteParaDBF(ombrix::dataset::Dataset &Dados, const QString &Caminho, TResultadoExporte *Resultado = nullptr,
                           TMensageiro *Mensageiro = nullptr);

// Exporte with kind 9; Colunas receives the column list of the rows written (the source
// fields the target has, joined by ","), also when the dataset has no records.
bool ExecuteExporteParaBD(ombrix::dataset::Dataset &Dados, const QString &Tabela, const QSqlDatabase &Banco,
                          QString *Colunas = nullptr);
