#pragma once
// Statement texts of the local metadata cache and of the main data module, per dialect.
// Pure text builders: they take the dialect and the schema prefix ("X." or empty)
// and never look at a connection, so every dialect can be checked as text.
#include "core/qvufnger_dialeto.h"

#include <QList>
#include <QString>
#include <QStringList>

// A table of the cache with its indexes.
struct TIndiceCache {
    const char *Nome;
    const char *Campos;  // "A;B;C"
    bool Unico;
};
struct TTabelaCache {
    const char *Nome;              // "OX_ARQ"
    QList<TIndiceCache> Indices;   // in creation order
};
// OX_ARQ, OX_SQL, OX_LAY, OX_GRU, OX_DOM, OX_IDF, OX_LIS, in that order.
const QList<TTabelaCache> &TabelasCache();
const TTabelaCache *TabelaCache(const QString &Nome);

// The right-trims of the cache, run on the cache folder after the copies (OX_LIS last).
QStringList ComandosRTrimCache();
QString ComandoRTrimListas();

// Server version, company name, load date and logo path, as the password scheme reads
// them (Digesto: OX_USU without SENHA); lines joined by CR LF.
QString SQLVersaoServidor(const QString &Prefixo, bool Digesto);
// The version and company name read again at the end of a rebuild.
QString SQLVersaoRelida(const QString &Prefixo);
// The copy of OX_IDF.
QString SQLCopiaIdf(const QString &Prefixo);
// "SELECT * FROM " + prefix + table.
QString SQLCopiaTabela(const QString &Prefixo, const QString &Tabela);
QString SQLCopiaDominios(const QString &Prefixo);
// The column list of OX_LAY for the dialect (empty for Outro: not filled).
QString SQLLayout(TCodigoDialeto Dialeto, const QString &Prefixo);

// The value-list tables of the dictionary (first statement of _Obtem_SELECT_DOMINIOS).
QString SQLListasVariaveis(const QString &Prefixo);

// One row of that statement.
struct TLinhaListaVariavel {
    QString CODTAB, NOMCPO, ARQLIS, DESLIS, CODLIS, PATH, TIPDAD, FILBAS;
};
struct TParteDominios {
    QString Arquivo;   // the list table's code (ARQLIS)
    QString Lista;     // its SELECT of ARQUIVO, NOME, CODIGO (without "union all")
    QString Contagem;  // its SELECT of ARQUIVO, QTDROW
};
struct TSelectDominios {
    QString Lista;     // rows ARQUIVO, NOME, CODIGO of every list
    QString Contagem;  // rows ARQUIVO, QTDROW per list
    QList<TParteDominios> Partes;
    QStringList Ignoradas;  // lists left out, with the reason (logged by the caller)
};
// The key expression of a list for the dialect: ";" + the key columns joined by ";" + ";".
// Empty when CODLIS names no column of the list.
QString ChaveListaVariavel(TCodigoDialeto Dialeto, const QString &ARQLIS, const QString &CODLIS);
// The list and count statements for the rows (ordered by ARQLIS, CODTAB).
TSelectDominios MontaSelectDominios(TCodigoDialeto Dialeto, const QList<TLinhaListaVariavel> &Linhas);
// Joins the parts again ("union all" from the second on; the no-list statements when empty).
void UneSelectDominios(TCodigoDialeto Dialeto, TSelectDominios &Select);
// Value-list columns whose list table is not in OX_ARQ (logged and left out).
QString SQLListasDesconhecidas(const QString &Prefixo);

// Star model of Oracle: the generating query, the delete and the insert of the union.
QString SQLGeradorEstrela(const QString &Prefixo);
QString SQLApagaEstrela(const QString &Prefixo);
QString SQLInsereEstrela(const QString &Prefixo, const QStringList &Selects);

// The scheduled-task list of the server panel.
QString SQLAgenda(TCodigoDialeto Dialeto, const QString &Prefixo);
// SQL Server's session number.
QString SQLIdSessao();
