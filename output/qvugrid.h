#pragma once
// The logic of the result grid, without widgets: the query display settings, the column
// plan that dresses the result's fields (captions, widths, alignments, masks, visibility,
// order, title lines), the footer totals, and the sort levels kept in the column
// registry's PP_ORDERBY keys with the index they give and the title menu they offer.
#include "core/qvufnger_dialeto.h"
#include "core/qvuprefixos.h"
#include "core/qvupropcol.h"
#include "platform/dataset/dataset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <optional>


// What the column work table says about one column.
struct TLinhaPlano {
    QString TIPFIL;  // type letter + dictionary filter kind ("D" domain, "V" value list)
    QString TIPCPO;
    QString NOMTAB;
    int TAMCPO = 0;
};

// The row of the work table for a table code and a column name, when there is one.
using TBuscaLinhaColuna = std::function<std::optional<TLinhaPlano>(const QString &CodTab, const QString &NomCpo)>;
// The lookup over the rows of a work table (one pass over it, then lookups by key).
TBuscaLinhaColuna BuscaLinhaDaTabela(const ombrix::dataset::Dataset &OxCol);

// The default alignment and display width of a column from its work-table row.
struct TAtributosPadrao {
    Qt::Alignment Alinhamento;
    int Largura = 0;
};
TAtributosPadrao AtributosPadraoColuna(const TLinhaPlano &Linha);

// One field of the result as the grid will show it.
struct TColunaPlano {
    QString Campo;
    QString Rotulo;
    int Largura = 0;
    Qt::Alignment Alinhamento;
    bool Visivel = true;
    QString Mascara;
    // The scale of a server decimal that came without one (PostgreSQL's sums and
    // COALESCE): its dictionary's decimals when every value fits them; 0 leaves it.
    int Escala = 0;
};

// The dressing of every field of the result, in the order the grid shows them.
struct TPlanoColunas {
    QVector<TColunaPlano> Colunas;
    int LinhasTitulo = 1;  // lines of the column titles
    int Congeladas = 0;    // frozen columns
    QString Titulo;        // text above the grid
    QStringList Avisos;    // entries that could not be applied (also logged)
};

// The inputs of the dressing besides the result itself.
struct TEntradaPlano {
    const TRegistroPropColuna *Registro = nullptr;  // the query's column registry (none: empty)
    TPrefixosColuna Prefixos;
    QString GroupBy = QStringLiteral(" ");  // " ": the query is not grouped
    TPropriedadesConsulta Consulta;
    TBuscaLinhaColuna BuscaLinha;           // may be empty: no work-table defaults
};

// Computes the dressing from the fields' current attributes, the work table and the
// registry; changes nothing.
TPlanoColunas CalculePlanoColunas(const ombrix::dataset::Dataset &Dados, const TEntradaPlano &Entrada);
// Puts the plan on the fields of the result (attributes and order), in one batch.
void AplicaPlanoColunas(ombrix::dataset::Dataset &Dados, const TPlanoColunas &Plano);

// The footer texts of the grid columns (visible fields), by field name.
struct TTotaisGrid {
    QHash<QString, QString> Rodape;
    bool MostraRodape = false;     // some total is shown
    bool TotaisVirtuais = false;   // some virtual column is totalized
};
// The totals of data columns from the dataset's aggregates "Agg_" + name; virtual columns
// show "Não Calculado", or with SomaVirtuais their sums over the records of the view. The
// columns totalled are those the registry marks so.
TTotaisGrid CalculeTotais(const ombrix::dataset::Dataset &Dados, const TRegistroPropColuna &Registro,
                          const TPrefixosColuna &Prefixos, bool SomaVirtuais);

// ---- sort levels ---------------------------------------------------------------------------

constexpr int MaximoNiveisOrdem = 9;
using TNiveisOrdem = std::array<TPropriedadesColuna *, MaximoNiveisOrdem>;

// The registry entries of the levels 1 to 9 (null where a level is free); Quantidade:
// entries with a sort key.
TNiveisOrdem NiveisOrdenacao(const TRegistroPropColuna &Registro, int *Quantidade = nullptr);
// The entry becomes the next level with the letter "C" or "D"; false (nothing changes)
// when every level is taken.
bool IncluaOrdenacao(const TRegistroPropColuna &Registro, TPropriedadesColuna &Entrada, QChar Letra);
// Flips the letter, keeping the level.
void AlterneOrdenacao(TPropriedadesColuna &Entrada);
// Drops the entry's level; the others are numbered again from 1 in level order.
void RemovaOrdenacao(const TRegistroPropColuna &Registro, TPropriedadesColuna &Entrada);
void LimpeOrdenacao(const TRegistroPropColuna &Registro);
// The index of the levels: fields "A;B", descending fields, and the name (letter and the
// column number of each level, "D3C12"); an empty name for no level. Levels whose field
// the result lacks are left out.
ombrix::dataset::IndexDef IndiceOrdenacao(const TRegistroPropColuna &Registro,
                                          const ombrix::dataset::Dataset *Dados = nullptr);
// Selects the index of the levels on the result, defining it first when the result has no
// index of that name with the same fields and directions. Gives the index name.
QString OrdeneDados(ombrix::dataset::Dataset &Dados, const TRegistroPropColuna &Registro);
// The title image of a sort key: 0 to 8 ascending levels, 9 to 17 descending; -1 none.
int ImagemTituloOrdem(const QString &Chave);

// One item of the title menu.
struct TItemMenuOrdem {
    QString Texto;  // "-" for a separator
    QString Nome;   // objectName; empty for the fixed items
    bool Habilitado = true;
};
// The title menu of a column of the result.
QList<TItemMenuOrdem> ItensMenuOrdem(const TRegistroPropColuna &Registro, const QString &Campo);
// The field of a menu item: its name up to the first "_".
QString CampoDoItemMenu(const QString &NomeItem);

// "Selecionados " + n + " registro(s)".
QString TextoSelecionados(int Registros);

// The grid's record filter as one value: only the records to which a colouring rule
// applies, and the dynamic filter of the search form (its filter text). An empty value
// shows every record. The tests of one record (physical row) are the page's: the rules
// test and the dynamic filter's evaluator.
struct TFiltroGrid {
    bool SoRegras = false;
    bool Dinamico = false;
    QString Texto;  // the dynamic filter's filter text
    bool Vazio() const { return !SoRegras && !Dinamico; }
    bool operator==(const TFiltroGrid &) const = default;
};
struct TTestesFiltroGrid {
    std::function<bool(const ombrix::dataset::Dataset &, int Linha)> RegistroComRegra;
    std::function<bool(const ombrix::dataset::Dataset &, int Linha)> FiltroVirtual;
};
// Whether one record passes the filter: the rules test with SoRegras, the dynamic test with
// Dinamico (both when both are set; a missing test accepts).
bool RegistroNoFiltro(const TFiltroGrid &Filtro, const TTestesFiltroGrid &Testes, const ombrix::dataset::Dataset &Dados,
                      int Linha);
// Sets the value on the grid's dataset, the one place that writes its record filter, filter
// text and filtering, with one pass over the rows. False (with *Erro) when the filter text is
// refused: the previous text stays and the records are filtered again by the tests.
bool DefinaFiltroGrid(ombrix::dataset::Dataset &Dados, const TFiltroGrid &Filtro, const TTestesFiltroGrid &Testes,
                      QString *Erro = nullptr);
