#pragma once
// Applying a saved analysis to the result of its run: the saved column properties to the
// column registry (captions through their patch texts, widths, alignment, colours,
// decimals and masks, visibility, grid order and filter, position), then the positions
// renumbered 0, 1, 2, ...; and the saved colouring rules with their column names turned
// into the result's field names. Columns and rules whose column the result no longer has
// are left out with a log line.
#include "formats/qvuanalise.h"

class TRegistroPropColuna;
struct TPropriedadesConsulta;

struct TAplicacaoAnalise {
    // Translates a saved virtual-column name to its current name (default: unchanged).
    std::function<QString(const QString &)> TraduzaNomeVirtual;
    std::function<void(const QString &)> log;
    // Set when a saved column carries a dynamic grid filter.
    bool FiltroDinamico = false;
};

// CarreguePropriedadesColunas over the XML document's tables, then _ReordeneINDCOL.
void AplicaPropriedadesAnalise(const TDocumentoAnalise &Doc, TRegistroPropColuna &Registro, TAplicacaoAnalise &Op);

// Renumbers PP_INDCOL of the entries in 0..999998 by (position, registry order).
void ReordeneINDCOL(TRegistroPropColuna &Registro);

// The rules kept, their names translated to field names through Registro ("Todos" and
// names holding "EXPRES" as they are). Dropped rules are logged with their number.
QList<TRegraAnalise> RegrasAplicaveis(const TDocumentoAnalise &Doc, const TRegistroPropColuna &Registro,
                                      const std::function<void(const QString &)> &log = {});

// The query's display settings of the document (title, comment, stripes, frozen columns,
// source in the captions, selected members).
void AplicaPropriedadesConsultaAnalise(const TDocumentoAnalise &Doc, TPropriedadesConsulta &Destino);
