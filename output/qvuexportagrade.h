#pragma once
// Exports of the rows a grid shows (any Rows): text with separators, dBase IV with its
// ".DBT" memo file (code page 1252), an HTML table and the local table file (".DAT"); the
// spreadsheet is in qvuexportadados.h. Each writes aside and renames (TArquivosDestino): on failure nothing is
// left under the target's names and the reason comes back in Erro.
#include "platform/dataset/rows.h"

#include <QString>
#include <QStringList>

namespace ombrix::dataset {
class Dataset;
}

// The text-export options of the client edition (both false at start): the open analysis
// holds them and saved formats keep them (EXPORTA_CAB, EXPORTA_NRO).
struct TOpcoesExportacaoTexto {
    bool ExportaCabecalho = false;    // a header row with the column titles
    bool ExportaNumeroLinha = false;  // the line number in front of each row
};

// Text: one line per row (CR LF), the visible fields' display texts separated by
// Separador; texts in double quotes (a quote inside doubled); UTF-8.
QStringList ExporteTexto(const ombrix::dataset::Rows &Linhas, const QString &Caminho,
                         const TOpcoesExportacaoTexto &Opcoes, QString *Erro = nullptr,
                         const QString &Separador = QStringLiteral(";"));

// dBase IV: version 0x8B with a ".DBT" beside it when a field is a memo, else 0x03;
// names cut to 10 characters and made unique; texts up to 254 characters C, longer ones
// and memos M; integers and decimals N; booleans L; dates and date-times D. The files
// written (the ".DBF" first).
QStringList ExporteDBF(const ombrix::dataset::Rows &Linhas, const QString &Caminho, QString *Erro = nullptr);

// HTML: one table, the titles in its head row.
QStringList ExporteHtmlGrade(const ombrix::dataset::Rows &Linhas, const QString &Caminho, const QString &Titulo,
                             QString *Erro = nullptr);

// The local table file (".DAT"): ExecuteExporteParaTabelaLocal written aside.
QStringList ExporteTabelaLocal(ombrix::dataset::Dataset &Dados, const QString &Caminho, QString *Erro = nullptr);

// The shape of a numeric column in a file that declares one (dBase "N", the XML data
// packet's "fixed"): total width in characters (sign and decimal point included) and
// decimals. The decimals are the column's display properties (the mask the grid shows it
// with); without a mask, the declared scale of an exact decimal, else the largest scale
// its values hold. The width fits the widest value and the declared precision.
struct TFormatoNumerico {
    int Largura = 0;
    int Decimais = 0;
    int Digitos() const { return Largura - 1 - (Decimais > 0 ? 1 : 0); }  // precision
};
TFormatoNumerico FormatoNumerico(const ombrix::dataset::Rows &Linhas, int Campo, int LarguraMaxima = 20);

// The decimals a number mask shows ("###,##0.00" gives 2); -1 when the mask is empty or
// not a number mask.
int DecimaisMascara(const QString &Mascara);

// The visible fields of a grid's rows, in order.
QList<int> CamposVisiveis(const ombrix::dataset::Rows &Linhas);
