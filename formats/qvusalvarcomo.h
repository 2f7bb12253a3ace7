#pragma once
// The save command's choice between writing the analysis and exporting what the current
// page shows, by page and target extension (upper-cased, with its dot), and the texts and
// names around it. Pure logic: the callers run the action chosen.
#include <QList>
#include <QString>

enum class TAcaoSalvar {
    Formato,          // the analysis itself (".QVF", or any extension the page does not export)
    UltimaSql,        // the statement of the last run
    PlanilhaCubo,     // page 12: the pivot grid as a spreadsheet
    GraficoCuboJpeg,  // page 12: the cube chart as JPEG, quality 95
    Relatorio,        // page 10: the report through the engine of the kind
    Grade             // the grid's rows through the kind's grid writer
};

// The action for the current page (the wizard's page number) and target extension, by
// the export formats (qvuformatosexportacao.h).
TAcaoSalvar AcaoSalvarComo(int Pagina, const QString &Extensao);

// Whether exporting that many rows to a spreadsheet asks first (above 65539).
bool PerguntaPlanilhaGrande(qint64 Linhas);
QString TextoPlanilhaGrande();

// "Arquivo Gerado: " + the target without its extension, "????" for the kinds written
// one file per page (".BMP", ".HTM", ".JPEG", ".GIF", ".EMF", ".WMF"), and the extension.
QString TextoArquivoGerado(const QString &Caminho);

// The save dialog's filter ("name|mask|name|mask..."): the formats whose rows list the page,
// in the registry's order (on pages 8, 10 and 12 the analysis and the viewer package
// first), or on a page that lists no analysis kind Descricao with "*." + Extensao first.
// With a viewer package open only the page's export kinds are left.
QString FiltroSalvarFormato(int Pagina, const QString &Descricao, const QString &Extensao, bool PacoteAberto);
// The pairs of such a filter as file-dialog entries ("name (mask)"), in order.
QStringList EntradasFiltroDialogo(const QString &Filtro);
