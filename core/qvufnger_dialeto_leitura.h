#pragma once
// How each server reads a statement text, and what a dictionary text may not name on it:
// one record per dialect (beside TDialetoSQL of core/qvufnger_dialeto.h, whose codes it
// takes). The check of the dictionary's texts (core/qvudicionariosql.h) reads each text by
// the record of the server in use, so that a text is refused or passed as that server
// would read it; a server of no known kind ("Outro") is read by every server's rules and
// refuses every server's names.
#include "core/qvufnger_dialeto.h"
#include "platform/dataset/comandosql.h"

#include <QList>
#include <QStringList>

struct TLeituraDialetoSQL {
    TCodigoDialeto Codigo;
    // The readings of quotes and comments (one for a known server).
    QList<ombrix::dataset::RegrasSQL> Regras;
    // Functions that a text may not call: they end sessions, read or write files, wait,
    // change the server's state or run a statement given as a text (which no check of the
    // text could see). Upper case; Prefixos are whole families by the start of their names.
    QStringList Funcoes;
    QStringList Prefixos;
    // Names refused wherever they stand, called or not: packages of such functions
    // (Oracle's DBMS_SQL) and catalogs that show the values of any table (statistics) or
    // other sessions' statements (pg_stat_activity, MON$STATEMENTS, V$SQL).
    QStringList Pacotes;
    QStringList Catalogos;
};

// The record of a dialect; Outro has every server's readings and names.
const TLeituraDialetoSQL &LeituraDialetoSQL(TCodigoDialeto Codigo);
