#pragma once
// The ABC (Pareto) classification of a grouped result: the rows of the participation
// statement are copied into a temporary local table, ranked (top or bottom N with the
// rest gathered in one row "Outros"), given their class letter by cumulative
// participation, and read back filtered by the chosen classes.
#include "query/qvumontaconsulta.h"

#include <QString>
#include <QStringList>

namespace ombrix::dataset {
class Dataset;
}

// The error of a classification whose analyser adds up to zero.
QString TextoTotalZeroABC();

struct TParametrosABC {
    TColunasABC Colunas;
    double FaixaA = 70, FaixaB = 20, FaixaC = 10; // class percentages
    bool FiltroA = true, FiltroB = true, FiltroC = true;
    bool OrdemABC = true;                          // order by the cumulative participation
    QString Ranking = QStringLiteral("Todos");     // "TOP", "BOTTON" or "Todos" (any case)
    int QtdRanking = 10;
    // ORDER BY of the result when not ordered by ABC: field names + " ASC"/" DESC", ", "-joined.
    QString OrderBy;
};

// The parameters of the ABC page's options (bands with a decimal comma, the ranking
// combo's index) for the columns of a built statement.
struct TOpcoesABC;
// OrderBy is the user's order of the result when it is not ordered by ABC.
TParametrosABC ParametrosABC(const TOpcoesABC &Opcoes, const TColunasABC &Colunas, const QString &OrderBy = {});

struct TResultadoABC {
    QString Erro;       // not empty: no classes (mixed signs, a total of zero)
    QString Tabela;     // the temporary table's file
    QString SqlFinal;   // the statement that reads the chosen classes from it
};

// The fixed names of the computed columns of the participation statement.
inline constexpr auto kCampoParticipacaoRelativa = "QV_PART_REL"; // cumulative participation
inline constexpr auto kCampoSequencia = "SEQUEN";                 // rank of the row

// Classifies the rows of Resultado (the open result of the participation statement) and
// leaves in Resultado the chosen classes, read back from the temporary table. With an
// error text (mixed signs, a total of zero) Resultado is left closed and empty. Throws
// ombrix::Erro when a column is missing or the temporary table cannot be made. The
// temporary table's base path goes onto Extraidos (CriaArquivoTemporario).
TResultadoABC ClassifiqueABC(ombrix::dataset::Dataset &Resultado, const TParametrosABC &Parametros,
                             QStringList &Extraidos);

// The statement that reads the chosen classes back from the temporary table: the table's
// full path in double quotes, then on a second line the class filter, then the order.
QString SqlFinalABC(const QString &Tabela, const TParametrosABC &Parametros);

// The fields the ABC chart draws from the classified result: the label is the alias
// prefix + "0"; the value is the proportion column "PROPOR1" ("propor1" beside a
// lower-case alias prefix) when the result has it, else the alias prefix + "1".
struct TCamposGraficoABC {
    QString CampoRotulo;
    QString CampoValor;
};
TCamposGraficoABC CamposGraficoABC(const ombrix::dataset::Dataset &Resultado, const QString &PrefixoAlias);
