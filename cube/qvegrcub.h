#pragma once
// What the cube page saves of a pivot layout and how it restores it, as plain values:
// the lists of one saved view (areas, member and group state), the open nodes of the
// label trees as texts, the visible summaries and the formula summaries. The saved
// analysis writes these values into its XML and reads them back; the page restores them
// into a fresh layout (PrepareGrafico). No widgets here: column widths are the grid's.
#include "cube/xhgridinfo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace ombrix::cube {

// The lists of one saved view.
struct TVisaoCubo {
    QStringList Linhas, Colunas, Paginas;   // qualified column names, in area order
    QStringList EstadosDimensao;            // name;sort[;first;last]
    QStringList MembrosVisiveis;            // captions (only-selected-members mode)
    QStringList MembrosInvisiveis;          // captions
    QStringList Grupos;                     // name;group;S|N;first;last
    QStringList MembrosGrupo;
    QStringList MembrosInvisiveisGrupo;
    bool operator==(const TVisaoCubo &) const = default;
};

// The cube lists of an analysis: its views and what they share.
struct TCamposCubo {
    std::vector<TVisaoCubo> Visoes;
    QStringList DimensoesComTotal;   // qualified names
    QStringList NomesVisao;          // "<SEM VISAO>" alone: no named view
    int OrdenacaoID = 0, OrdenacaoFuncao = 0, OrdenacaoSubFuncao = 0, OrdenacaoTipo = 2;
    QString VisaoSelecionada;
};

inline const QString SemVisao = QStringLiteral("<SEM VISAO>");
inline const QString VisaoNenhuma = QStringLiteral("<Nenhum>");
inline const QString MascaraPadraoCubo = QStringLiteral("##,##0.00");

// How result fields and saved names meet: the column registry of the open query.
struct TNomesCubo {
    // Field name -> qualified name (TABLE.COLUMN, "(DIA)" etc. for date parts); empty when unknown.
    std::function<QString(const QString &)> Qualificado;
    // Qualified name -> field name; empty when unknown.
    std::function<QString(const QString &)> Campo;
    // Field name -> display mask; empty when none.
    std::function<QString(const QString &)> Mascara;
    // The diagnostic log (ordinary lines).
    std::function<void(const QString &)> Log;
    QString qualificado(const QString &f) const { return Qualificado ? Qualificado(f) : f; }
    QString campo(const QString &q) const { return Campo ? Campo(q) : q; }
    void log(const QString &l) const
    {
        if (Log)
            Log(l);
    }
};

// The field name of a saved dimension name: "(DIA)", "(MES)" or "(ANO)" at the end makes
// the date-part field ("MES_COL" + the digits of the date column's field name).
QString CampoDaDimensaoSalva(const TNomesCubo &Nomes, const QString &Nome);

// Open nodes of one label tree: "+;" + open paths or "-;" + closed paths, whichever is
// strictly shorter ("+;" when both are empty). Paths with a position of 1000 or more are
// left out (logged): three digits per level cannot hold them.
QString ObtemAbertos(const TGridInfo &Modelo, bool Colunas, const TNomesCubo *Nomes = nullptr);
// Applies such a text ("-" first opens every node of the area's dimensions).
void RestauraAbertos(TGridInfo &Modelo, bool Colunas, const QString &Texto, const TNomesCubo *Nomes = nullptr);

// The lists of the current layout: areas, totals, members, situations and groups.
void SalvaDimensao(TGridInfo &Modelo, const TNomesCubo &Nomes, bool SomenteSelecionados, TVisaoCubo &Visao,
                   QStringList &Totais);
// Visible summary cells (qualified;function;sub) and formula summaries (name;formula;mask).
void ObtemSumariosVisiveis(TGridInfo &Modelo, const TNomesCubo &Nomes, QStringList &Visiveis, QStringList &Formulas);
// Restores them: after it each summary that has entries shows exactly those cells; the
// formulas are added (one that fails is logged and removed, the others go on).
void CarregueSumarios(TGridInfo &Modelo, const TNomesCubo &Nomes, QStringList Visiveis, const QStringList &Formulas);
// Every "0.00" cell format of a source summary becomes its column's mask (or "##,##0.00").
void CarregaMascara(TGridInfo &Modelo, const TNomesCubo &Nomes);
// Open nodes (both texts must be given), members and groups of one view.
void CarregueSituacaoDim(TGridInfo &Modelo, const TNomesCubo &Nomes, const QString &Linhas, const QString &Colunas,
                         const TVisaoCubo &Visao);
// Places the dimensions of a view: all to pages, then columns and rows in list order.
// Names that do not resolve are skipped.
void PosicioneDimensoes(TGridInfo &Modelo, const TNomesCubo &Nomes, const TVisaoCubo &Visao);

} // namespace ombrix::cube
