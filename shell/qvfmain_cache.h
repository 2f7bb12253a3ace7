#pragma once
// The main form's part of the main data module and of the local metadata cache: the
// login's cache and OX_COL steps (TSessaoBanco::Ganchos) run the cache of core/qvucache.h
// over the main data module, and the closing steps close its datasets.
#include "platform/dataset/dataset.h"

#include <QString>
#include <functional>

class TfrmLogoAppForm;
class TCacheMetadados;
struct TExtensoesForm;

// Fills the login hooks AtualizaCache and PreparaTabelaColunas of the form's session.
// The cache works over the parts of the form's data module (the session's server
// queries and the local tables).
void LigaCacheAoFormPrincipal(TfrmLogoAppForm &Form);

// Fills the closing steps of the form that belong to the main data module: close the
// result set of the form's open analysis (when it has one), detach it from its controls,
// close the local tables and every open dataset of the module and the result (a step set
// before is kept and runs first).
void LigaModuloDadosAoFechamento(TfrmLogoAppForm &Form);

// Adds both as a creation step of the main form. The row-by-row copy that the cache uses
// when batch move is off is the extensions' ExporteLinhaALinha (the program gives
// ExecuteExporteParaTabelaLocal of output/qvuexporte.h); without one, batch move is used.
void AcrescenteCacheMetadados(TExtensoesForm &Extensoes);

// The cache of the last login of the form (null before the first), for the routines that
// reopen its tables (AbraTabelasLocais) and read the company name.
TCacheMetadados *CacheMetadados(TfrmLogoAppForm &Form);
