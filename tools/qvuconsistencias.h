#pragma once
// The checks of a table definition before the dictionary editor saves it: groups,
// columns and relations as the editor holds them. The text lists every problem found
// (each after a blank and a line break), except a repeated group, which is the whole
// text; an empty text (after trimming) lets the save go on. Nothing is changed.
#include "platform/dataset/cachedrows.h"

#include <QString>

// Grupos: OX_GRU rows; Colunas: OX_LAY rows; Relacoes: OX_SQL rows starting from the
// table; IdUni: the table's OX_ARQ.ID_UNI (a blank text counts as none).
QString TestaConsistencias(const ombrix::dataset::CachedRows &Grupos, const ombrix::dataset::CachedRows &Colunas,
                           const ombrix::dataset::CachedRows &Relacoes, const QVariant &IdUni);

// Checks the editor makes beyond those: two columns with one logical name (the key of
// OX_LAY), and relations to tables that the dictionary lacks (Existentes: the codes
// found in OX_ARQ; the open table's own code counts as found). Same text form.
QString TestaColunasEDestinos(const ombrix::dataset::CachedRows &Colunas, const ombrix::dataset::CachedRows &Relacoes,
                              const QString &CodigoAberto, const QStringList &Existentes);

// A table code is the table's alias in every statement the suite builds: an SQL reserved
// word ("FOR", "SELECT", "USER") would break them all. The message refusing it, empty
// when the code may be used.
QString TestaCodigoTabela(const QString &Codigo);
