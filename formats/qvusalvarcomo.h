#pragma once
// The save command's choice between writing the analysis and exporting what the current
// page shows, by page and target extension (upper-cased, with its dot), and the texts and
// names around it. Pure logic: the callers run the action chosen.
#include <QList>
#include <QString>

enum class TAcaoSalvar {
    Formato,          // the analysis itself (".QVF", or any extension the table does not name)
    UltimaSql,        // the statement of the last run
    PlanilhaCubo,     // page 12: the pivot grid as a spreadsheet
    GraficoCuboJpeg,  // page 12: the cube chart as JPEG, quality 95
    Relatorio,        // page 10: the report through the export engine of the extension
    Dbf,              // the grid's rows as dBase
    TabelaLocal,      // ".DAT": the rows as a local table
    TextoGrade,       // ".TXT": the grid as text
    SylkGrade,        // ".XLS": the grid as SYLK under the .XLS name (after the row warning)
    HtmlGrade,        // ".HTM": the grid as HTML
    XmlDados          // ".XML": the rows as an XML data packet (UTF-8)
};

// The action for the current page (the wizard's page number) and target extension.
TAcaoSalvar AcaoSalvarComo(int Pagina, const QString &Extensao);

// The report engines of page 10 (".XLS", ".BMP", ".JPEG", ".GIF", ".HTM", ".RTF", ".PDF",
// ".EMF", ".WMF").
bool EhExportacaoRelatorio(const QString &Extensao);

// Whether exporting that many rows to a spreadsheet asks first (above 65539).
bool PerguntaPlanilhaGrande(qint64 Linhas);
QString TextoPlanilhaGrande();

// "Arquivo Gerado: " + the target without its extension, "????" for the kinds written
// one file per page (".BMP", ".HTM", ".JPEG", ".GIF", ".EMF", ".WMF"), and the extension.
QString TextoArquivoGerado(const QString &Caminho);

// The extension of a menu item's name: from its third character, what follows its last
// lower-case letter ("pmQVF" "QVF", "pmEnvioDBF" "DBF", "pmEmailUltimaSQL" "SQL").
QString ExtensaoDoItem(const QString &NomeItem);
// The pages of an item's tag, two digits each (81012: 8, 10, 12).
QList<int> PaginasDoTag(int Tag);

// The save dialog's filter ("name|mask|name|mask..."): on pages 8, 10 and 12 the analysis
// and the viewer package, elsewhere Descricao with "*." + Extensao; then the kinds the page
// exports. With a viewer package open only the page's kinds are left.
QString FiltroSalvarFormato(int Pagina, const QString &Descricao, const QString &Extensao, bool PacoteAberto);
// The pairs of such a filter as file-dialog entries ("name (mask)"), in order.
QStringList EntradasFiltroDialogo(const QString &Filtro);
