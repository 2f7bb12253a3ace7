#pragma once
// The final statement of the open query: the column parts of the work table (OX_COL), the
// FROM list of the filter page, the conditions of the filter rows and unique searches, the
// counters and the break options, assembled for the session's dialect. Headless: the
// widgets of the wizard only fill the model, the work table and the options read here.
//
// Building writes nothing: the result carries the statement and everything the open query
// takes from it (the column registry, the edits of the work table, the proportion option,
// the FROM side); AplicaConsultaMontada applies it, once the build is confirmed.
//
// The questions asked before a run (the cartesian warning, the proportion question, the
// no-filter question) go through the session's message sink; a No ends the assembly.
#include "core/qvucontexto.h"
#include "core/qvupropcol.h"
#include "query/qvufragmentosql.h"
#include "query/qvufrom.h"
#include "query/qvuselecao.h"

#include <QString>
#include <QStringList>
#include <optional>

class TAssistenteConsulta;
class TOrdemConsulta;

// The columns of an ABC statement, as the classification reads them.
struct TColunasABC {
    int QtdColunasChave = 0;   // the classification columns (and their date parts) come first
    QStringList CamposChave;   // their field names, in select order
    QString CampoAnalisador;   // prefix + A
    QString CampoParticipacao; // prefix + (A + 1)
    QString CampoClasse;       // prefix + (A + 2)
    QString CampoContagem;     // prefix + (A + 3) when the first counter is "_CON"; else empty
    bool operator==(const TColunasABC &) const = default;
};

// What a build changes in the column work table OX_COL: the synthesis positions an ABC
// statement sets (SINTEZE, IS_SINTEZE), the totals refused (TOTAL, MSGTOT), the Oracle
// percent-of-break rows added (the former ones go first).
struct TEdicoesColunas {
    QList<TLinhaColuna> Sinteses;
    QList<TLinhaColuna> Recusas;
    QList<TLinhaPercentual> Percentuais;
    bool operator==(const TEdicoesColunas &) const = default;
};

struct TConsultaMontada {
    // The statement that fills the result (ABC: the participation statement).
    TFragmentoSQL Sql;
    // ABC only: the total statement (QV_TOT_ABC) and the columns of the result.
    bool ABC = false;
    TFragmentoSQL SqlTotalABC;
    TColunasABC ColunasABC;
    // The FROM side as used (after the start-table move and the trailing " AND" cut).
    TResultadoFrom From;
    // Lines of the filter description (me_Filtros), one block per applied filter.
    QStringList DescricaoFiltros;
    // Captions of chosen columns left out of a grouped query.
    QStringList CamposIgnorados;
    // The date-part captions: "DIA_COL<n>;<caption> (dia)" per line.
    QString cSQLDiaMesAno;
    // The grouping list ("[§] " separated; a single blank: no grouping) and its count.
    QString cGroupBy = QStringLiteral(" ");
    int QtdeColunasAgrupadas = 0;
    // Filter rows and unique searches that gave a condition.
    int QtdeFiltros = 0;
    // ABC: the analyser's total T in Sql is a bound value at this index of Sql.Valores
    // (DefineTotalABC sets it once the total statement ran); -1 without ABC.
    int IndiceTotalABC = -1;
    // "Apresentar Proporção" after the proportion question (Yes switches it on).
    bool MostraProporcao = false;
    // The proportional columns' captions and the Oracle break columns.
    QString cColunasProporcionais;
    QList<int> ColunasQuebra;
    // The display properties of the result columns in the order built: the query's column
    // registry once applied (the first of a name counts).
    QList<TPropriedadesColuna> Colunas;
    TEdicoesColunas Edicoes;
    // The FROM side built for the wizard, which had none yet.
    std::optional<TResultadoFrom> FromDoAssistente;

    bool operator==(const TConsultaMontada &) const = default;
};

// Binds the ABC total into the participation statement.
void DefineTotalABC(TConsultaMontada &Consulta, double Total);

// Builds the final statement (with ABC set: the ABC statements). None when a question was
// answered No or a check refused the run (the message was given). Throws ombrix::Erro with
// the reason when the statement cannot be built (a value that is not a number, a relation
// the dictionary lacks, ...).
std::optional<TConsultaMontada> MontaConsultaFinal(const TAssistenteConsulta &Assistente, const TOrdemConsulta &Ordem,
                                                   const TContextoSessao &Contexto, bool ABC);

// Makes a confirmed build the open query's: the query's column registry (Registro) replaced
// by its columns, the edits of the work table made, the proportion option and the wizard's
// FROM side set.
void AplicaConsultaMontada(const TConsultaMontada &Consulta, TAssistenteConsulta &Assistente, TOrdemConsulta &Ordem,
                           TRegistroPropColuna &Registro);
