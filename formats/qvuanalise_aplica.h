#pragma once
// Applying a saved analysis to the result of its run: the saved column properties to the
// column registry (captions through their patch texts, widths, alignment, colours,
// decimals and masks, visibility, grid order and filter, position), then the positions
// renumbered 0, 1, 2, ...; and the saved colouring rules with their column names turned
// into the result's field names. Columns and rules whose column the result no longer has
// are left out with a log line.
#include "formats/qvuanalise.h"
#include "core/qvupropcol.h"
#include "output/qvudocumento.h"

class TRegistroPropColuna;
struct TPropriedadesConsulta;

struct TAplicacaoAnalise {
    // Translates a saved virtual-column name to its current name (default: unchanged).
    std::function<QString(const QString &)> TraduzaNomeVirtual;
    std::function<void(const QString &)> log;
    // Set when a saved column carries a dynamic grid filter.
    bool FiltroDinamico = false;
    // Oracle with break levels chosen: each percent column is placed after its base column.
    bool ColunasPercentuais = false;
    // The column and expression prefixes of the result's field names.
    QString PrefixoColuna = QStringLiteral("COLUNA"), PrefixoExpressao = QStringLiteral("EXPRES");
    // Set once a version-1 width that is no number was reported: the later applications of
    // the same run (the virtual columns' turn) do not report it again.
    bool LarguraInvalidaAvisada = false;
};

// Places the percent column of a base column (Oracle break levels): the entry named
// PrefixoColuna + "PER" + the digits of FieldName takes the position after the base and
// the mark "AAA" in front of its field name, so that it sorts before the column that
// follows the base; without saved percent-column properties its caption becomes "(%) " +
// the base caption. Missing: nothing.
void PosicioneColunaPercentual(TRegistroPropColuna &Registro, const QString &PrefixoColuna, const QString &FieldName,
                               const QString &CaptionBase, int PosicaoBase);
// The positions of all entries given anew from the order of position + field name, the
// percent marks removed.
void OrdeneColunasPercentuais(TRegistroPropColuna &Registro, const QString &PrefixoColuna,
                              const QString &PrefixoExpressao);

// CarreguePropriedadesColunas over the XML document's tables, then _ReordeneINDCOL; for a
// document read from the version-1 format, AplicaColunasV1 alone.
void AplicaPropriedadesAnalise(const TDocumentoAnalise &Doc, TRegistroPropColuna &Registro, TAplicacaoAnalise &Op);
// The version-1 result columns: the i-th field name's entry takes the i-th width divided by
// 6 (halves to the even neighbour) and the position i. A width that is no integer raises
// the conversion error.
void AplicaColunasV1(const TDocumentoAnalise &Doc, TRegistroPropColuna &Registro);

// Renumbers PP_INDCOL of the entries in 0..999998 by (position, registry order), with its
// log lines when a log is given.
void ReordeneINDCOL(TRegistroPropColuna &Registro, const std::function<void(const QString &)> &log = {});

// The rules kept, their names translated to field names through Registro ("Todos" and
// names holding "EXPRES" as they are). Dropped rules are logged with their number.
QList<TRegraAnalise> RegrasAplicaveis(const TDocumentoAnalise &Doc, const TRegistroPropColuna &Registro,
                                      const std::function<void(const QString &)> &log = {});

// The query's display settings of the document (title, comment, stripes, frozen columns,
// source in the captions, selected members).
void AplicaPropriedadesConsultaAnalise(const TDocumentoAnalise &Doc, TPropriedadesConsulta &Destino);

// The options the document export engines take from the analysis' OPCOESEXPORTACAO: JPEG's
// QUALITY and PROGRESSIVEENCODING, BMP's MONOCHROME and HTML's SINGLEFILE (which Dravik
// does not read: its HTML is always one file). A group the analysis lacks leaves the
// engine's defaults.
ombrix::relatorio::TOpcoesDocumento OpcoesDocumentoAnalise(const TImpressaoAnalise &Impressao, bool Servidor);

// Oracle: the saved percent columns ("_PER") as the properties the statement gives each
// percent column of the same origin; an empty COR or CORFUNDO is no colour. LARGURA and
// NUMDEC are strict integers kept in a byte (the conversion error otherwise).
QList<TPropriedadesColunaQuebra> PropriedadesQuebraAnalise(const TDocumentoAnalise &Doc);
// The percent columns of the registry (field names holding "COLUNAPER", in registry order)
// as they are saved: the origin is the NOMCPO of the base column.
QList<TColunaPercentualAnalise> ColunasPercentuaisAnalise(const TRegistroPropColuna &Registro);
