#pragma once
// The metadata exchange folder, without widgets: the export of the dictionary's exported
// tables into one SQLite file per table ("OX_ARQ.dat" holding table OX_ARQ, and so on) and
// the import of such a folder into another database's dictionary.
//
// The import copies every exchange table into its work copy (OY_xxx) with bound values and
// then replaces the dictionary from the work copies in one transaction: a failure leaves
// the dictionary, TP_LAY and OX_IDF as they were.
//
// The import never leaves a row that names a missing table or column: rows of the folder
// that would (a relation through a table that was not exported, columns of a table that is
// not there, a variable list from a table that is not there) are left out, and the custom
// columns of TP_LAY are kept and rebuilt only for tables the dictionary keeps (those of a
// table the import removes are listed and go with it); the export leaves out a relation
// whose link table it does not export; the finished dictionary is checked before it is
// committed. Nothing the
// dictionary holds is removed without consent: the tables, columns and relations that the
// folder lacks are listed first, and the import goes on only when the caller agrees.
#include "core/qvufnger_dialeto.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// The six exchange tables, in the order of export, check and open.
QStringList TabelasTroca();

// The per-user default exchange folder (mode 0700), created when missing.
QString PastaTrocaPadrao();

// Exports the dictionary of Conexao (tables prefixed by Schema: "" or ending in ".") into
// Pasta. The six files are written in a private sub-folder first and moved into place only
// when all were written, so a failed run leaves the previous export whole.
// Passo is called once per table written.
bool ExportaMetadados(QSqlDatabase Conexao, const QString &Schema, const QString &Pasta, QString *Erro,
                      const std::function<void()> &Passo = {});

// The missing files' message ("O arquivo X não existe!" / "Os arquivos abaixo não foram
// encontrados:\r\n..."), empty when all six are there.
QString ArquivosTrocaFaltando(const QString &Pasta);

struct TResultadoImportacao {
    enum class Estado { Ok, FaltaArquivo, ErroArquivo, Recusada, Desistiu, ErroUpgrade };
    Estado Situacao = Estado::Ok;
    QString Mensagem;   // the text to show
    QString Advertencia; // the probe warning, also appended to Mensagem on success
    // The tables the import left without any column ("Tabela X - name"); Mensagem names
    // them instead of the plain success.
    QStringList TabelasSemColunas;
};

// Imports the exchange folder into the dictionary of Conexao (dialect Dialeto, prefix
// Schema). Passo is called at each of the sixteen progress steps.
// When the import would remove tables, columns or relations from the dictionary,
// ConfirmaExclusao receives the list of them (and of the folder rows left out) and the
// import goes on only when it answers true; without it (an unattended run) such an import
// is refused (Recusada) and nothing is touched. A false answer gives Desistiu.
TResultadoImportacao ImportaMetadados(QSqlDatabase Conexao, TCodigoDialeto Dialeto, const QString &Schema,
                                      const QString &Pasta, const std::function<void()> &Passo = {},
                                      const std::function<bool(const QString &)> &ConfirmaExclusao = {});

// The rows of a dictionary that name a table or column it does not have: columns, groups,
// domain values and TP_LAY columns of missing tables, domain values of missing columns,
// columns whose variable list (ARQLIS) is a missing table, relations whose origin,
// destination or intermediate table is missing; and then every table left with no column
// at all (none in OX_LAY nor in TP_LAY). One description per row; empty when the
// dictionary is whole. An import refuses the first kind and names the second.
QStringList PendenciasDicionario(QSqlDatabase Conexao, const QString &Schema);
// The tables of the dictionary with no column in OX_LAY nor in TP_LAY, as
// "Tabela CODE - name", by code.
QStringList TabelasSemColunas(QSqlDatabase Conexao, const QString &Schema);
