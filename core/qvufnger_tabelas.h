#pragma once
// Helpers over the local table store and the datasets: index rebuild, the calculated-field
// test and the rebuild of a dataset's fields.
#include "platform/dataset/dataset.h"
#include "platform/dataset/localtable.h"

#include <QString>

// Drops the index of that name (and a stray "<name>.IND" file beside the table) and adds
// it anew over the fields ("A;B;C"): unique when Unico is set, case-insensitive otherwise.
void RecriaIndice(ombrix::dataset::LocalTable &Tabela, const QString &NomeIndice, const QString &Campos, bool Unico);

// True when any field of the dataset is a calculated field.
bool TemCampoCalculado(const ombrix::dataset::Dataset &Dados);

// Forgets the dataset's fields (calculated ones included) and rows, keeping its aggregates,
// so that the next opening creates one field per column of the data. Closes it first.
void RecriaCampos(ombrix::dataset::Dataset &Dados);
