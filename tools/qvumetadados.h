#pragma once
// The metadata exchange folder, without widgets: the export of the dictionary's exported
// tables into one SQLite file per table ("OX_ARQ.dat" holding table OX_ARQ, and so on) and
// the import of such a folder into another database's dictionary.
//
// The import copies every exchange table into its work copy (OY_xxx) with bound values and
// then replaces the dictionary from the work copies in one transaction: a failure leaves
// the dictionary, TP_LAY and OX_IDF as they were.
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
    enum class Estado { Ok, FaltaArquivo, ErroArquivo, Recusada, ErroUpgrade };
    Estado Situacao = Estado::Ok;
    QString Mensagem;   // the text to show
    QString Advertencia; // the probe warning, also appended to Mensagem on success
};

// Imports the exchange folder into the dictionary of Conexao (dialect Dialeto, prefix
// Schema). Passo is called at each of the sixteen progress steps.
TResultadoImportacao ImportaMetadados(QSqlDatabase Conexao, TCodigoDialeto Dialeto, const QString &Schema,
                                      const QString &Pasta, const std::function<void()> &Passo = {});
