#pragma once
// The cube chart without widgets: which summaries the pivot can chart, the chart data
// taken from the pivot (categories = outermost row members, series = outermost column
// members, one value per category and series), and the chart's settings (the current
// kind, the general record and one record per kind) with their defaults and the copying
// to and from the records a saved analysis holds.
#include "cube/qvugraficoopcoes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <array>
#include <vector>

namespace ombrix::cube {

class TGridInfo;

// At most this many summaries are charted at once.
inline constexpr int MaxSumariosGrafico = 5;
// More categories than this are left out of the chart (and said so).
inline constexpr int LimiteCategoriasGrafico = 5000;

// A summary the chart can show: "Soma de Valor" / "VALOR;0", "% de Valor" / "VALOR;0;%col",
// "Acumulado de Valor" / "VALOR;0;+col".
struct TSumarioGrafico {
    QString Texto;
    QString Valor;
    bool operator==(const TSumarioGrafico &) const = default;
};

// Every visible summary, function and sub-function (value, percent of column, cumulative
// along the column) of the layout, in settings order.
QList<TSumarioGrafico> SumariosDoGrafico(TGridInfo &Modelo);

struct TDadosGrafico {
    QStringList Categorias;
    QStringList Series;                      // empty: one series without a title
    std::vector<std::vector<double>> Valores; // [category][series]; absent cells are 0
    std::vector<std::vector<char>> Tem;       // [category][series]: the cell has a value
    QString TituloCategorias, TituloValores;
    bool SeriePorColuna = false;             // at least one series title and one category
    // Several summaries can be charted together: the series are not the column members
    // (or already the summaries), and the pivot has rows or columns, not both.
    bool MultiSumarioPossivel = true;
    QStringList Avisos;                      // what the chart leaves out, for the user
    QStringList Mascaras;                    // number mask of each charted value
    // The mask of a series' values: its own with several charted values, else the one.
    QString Mascara(int Serie) const { return Mascaras.value(Mascaras.size() > 1 ? Serie : 0); }
};

// The chart data of the layout for the charted summaries (Valor texts; one is single
// mode, two to five are series of their own with their Textos as titles).
TDadosGrafico CarregueVetorDados(TGridInfo &Modelo, const QStringList &Valores, const QStringList &Textos);

// The settings of the cube chart: one set for the program, surviving from one cube to
// the next.
class TConfiguracaoGraficoCubo {
public:
    TConfiguracaoGraficoCubo();

    TTipoGrafico Tipo = TTipoGrafico::BarrasVerticais;
    TGraficoOpcaoGerais Gerais;
    QStringList SumariosGrafico;   // charted values (MultSumarios)
    QStringList EstilosSumario;    // parallel: style 0 to 9
    // Saved settings that could not be taken in, said under the chart once.
    QStringList AvisosLeitura;

    // The record of a kind (vertical and horizontal lines share one, and areas).
    TGraficoOpcaoSerie &Serie(TTipoGrafico Tipo);
    const TGraficoOpcaoSerie &Serie(TTipoGrafico Tipo) const;
    TGraficoOpcaoSerie &SerieAtual() { return Serie(Tipo); }

    // Every field the kinds use back to its default (ANIMACAO and the bubbles' COLUNA
    // kept); in the general record the look fields, keeping walls, theme, palette,
    // titles, "Excluir nulos" and the summaries.
    void Padrao();
    // Takes a saved record in: the kind and the fields it uses. A kind outside 1 to 10 and
    // a bar width outside 1 to 100 are left out (named in the result).
    QStringList CarregaConfiguracoes(const TGraficoOpcaoSerie &Registro);
    // Every general field but PAREDEESQUERDA; DIMENSAO only in 1 to 100; the multi-summary
    // entries "coluna;funcao;estilo[;sub]".
    QStringList CarregaConfiguracoesGerais(const TGraficoOpcaoGerais &Registro, const QStringList &Multi,
                                           const std::function<void(const QString &)> &Log = {});
    // Hands out the current kind's record (other fields of Registro kept) and the general
    // one (PAREDEESQUERDA kept) with the multi-summary entries; SumarioAtual is the
    // selected single summary ("VALOR;funcao[;sub]"), empty: none.
    void ObtemConfiguracoes(TGraficoOpcaoSerie &Registro) const;
    void ObtemConfiguracoesGerais(TGraficoOpcaoGerais &Registro, QStringList &Multi,
                                  const QString &SumarioAtual) const;

private:
    std::array<TGraficoOpcaoSerie, 8> m_series;
};

// The record index of a kind (0 pie ... 7 points).
inline int IndiceRegistroSerie(TTipoGrafico Tipo) { return InfoTipoGrafico(Tipo).Registro; }

// ---- what the look controls set ------------------------------------------------------------

// An entry of a drop-down button's menu: its text and the value it sets.
struct TItemMenuGrafico {
    const char *Texto;
    int Valor;
};

// The legend-position button: a click goes 0 (left), 1 (right), 2 (top), 3 (bottom), then
// 0 again; its menu sets a position directly.
int ProximaPosicaoLegenda(int Atual);
const std::array<TItemMenuGrafico, 4> &MenuLegendaGrafico();
// The background-gradient button: a click goes through the directions 0 to 6, then 0
// again. Its menu texts do not describe the directions they set (the numbers bind, as
// saved analyses hold them).
int ProximaDirecaoFundo(int Atual);
const std::array<TItemMenuGrafico, 7> &MenuDirecaoFundo();

// One tick of the pie and donut rotation: the speed (1 to 5, degrees) is added to the
// rotation of both records, without wrapping at 360.
void AvancaAnimacao(TConfiguracaoGraficoCubo &Config, int Velocidade);

// "Auto-ocultar Paredes" can be used only on a non-orthogonal view of a kind with walls
// (not pie, donut or bubbles).
bool OcultarParedesHabilitado(TTipoGrafico Tipo, bool Ortogonal);

// The position of the remembered summary among the chart's values. When it is not there,
// the first result-column prefix in it (any case) is replaced by the proportion-column
// prefix and it is looked for again; -1 when neither is there.
int PosicaoSumarioLembrado(const QStringList &Valores, const QString &Lembrado, const QString &PrefixoColuna,
                           const QString &PrefixoProporcao);

// The decimals a display mask shows ("###,##0.00" two, "0.0\"%\"" one, "0" none).
int DecimaisMascara(const QString &Mascara);

} // namespace ombrix::cube
