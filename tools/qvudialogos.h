#pragma once
// Statements of the dictionary editor's dialogs: the table search, and the checks of a
// duplication. Search texts are bound values (the person's own "%" and "_" keep their
// meaning); each statement comes with its values in order.
#include "core/qvufnger_dialeto.h"

#include <QString>
#include <QVariantList>

struct TComandoDialogo {
    QString Sql;
    QVariantList Valores;
};

// The six fields of the table search (texts as typed).
struct TBuscaTabela {
    QString Codigo, Descricao, NomeFisico, NomeColuna, Expressao, NomeLogico;
};
TComandoDialogo SqlAchaTabela(const QString &Prefixo, TCodigoDialeto Dialeto, const TBuscaTabela &Busca);
// Rows when the origin of a duplication has columns.
TComandoDialogo SqlOrigemDuplicacao(const QString &Prefixo, const QString &Origem);
// Rows when the destination of a duplication already exists.
TComandoDialogo SqlDestinoDuplicacao(const QString &Prefixo, TCodigoDialeto Dialeto, const QString &Destino);
