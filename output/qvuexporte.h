#pragma once
// Copying a dataset into a table of another kind. Kind 0: a new local table file of the
// local table store, shaped like the dataset (CreateTableBatchMove), filled row by row.
// Each row's values are bound to its INSERT, typed as the fields hold them; fields whose
// text is empty are left out, so the table takes its default for them.
#include "platform/dataset/dataset.h"

#include <QSqlDatabase>
#include <QString>

// Target kinds.
enum : int { TipoExporteLocal = 0, TipoExporteDBF = 1, TipoExporteBD = 9 };

// Copies every record of the dataset's view to the target. Kind 0: Destino is the path of
// the table file (".DAT" added when there is no extension); an old file there is deleted
// first. The dataset's current record and its control state are kept, also on errors.
// Errors are logged ("Exporte - " + message) and raised again
// (ombrix::dataset::DatasetError). Only kind 0 is served here.
bool Exporte(ombrix::dataset::Dataset &Dados, const QString &Destino, const QSqlDatabase &Banco, int Tipo);

// Exporte with kind 0.
bool ExecuteExporteParaTabelaLocal(ombrix::dataset::Dataset &Dados, const QString &Caminho);
