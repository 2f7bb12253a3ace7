/*
 * Places an ABC or synthesis chart in the result grid's chart panel, builds the chart's
 * preparation from the result's columns, and carries it through packages and saved analyses. The
 * chart frame is looked up as a direct child of the panel and is only created when frame receives
 * a change tracker, which happens on mostre's show path; the other entry points only look it up
 * and do nothing when it is absent or hidden. The preparation last shown is stored in
 * Analise.GraficoABC, and GraficoABCPacote and AplicaGraficoABCSalvo read it back, so they rely on
 * mostre having run for the current result.
 */
#include "editions/workstation/graficoabc.h"
#include "editions/workstation/analiseaberta.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "cube/qvfgraficoabc.h"
#include "formats/qvuanalise.h"
#include "output/qvfpaginas_saida.h"
#include "platform/dataset/dataset.h"
#include "query/qvuabc.h"
#include "query/qvuordem.h"

#include <QSplitter>
#include <QVBoxLayout>

using namespace ombrix::cube;

namespace {

// The chart frame in the grid page's panel, made on first use when Alteracoes is given
// (its changes mark the open format there).
TfrmGraficoABC *frame(TResultadoGrid &g, TAlteracoes *Alteracoes)
{
    QWidget *painel = g.PainelGraficoABC();
    if (!painel)
        return nullptr;
    auto *f = painel->findChild<TfrmGraficoABC *>(QString(), Qt::FindDirectChildrenOnly);
    // A frame is built only on the show path; lookups with a null tracker never create one, so a
    // chart never shown yields null.
    if (!f && Alteracoes) {
        // An existing panel layout is reused, else a vertical one is made, and its margins are
        // zeroed so the frame fills the panel.
        auto *l = painel->layout() ? painel->layout() : new QVBoxLayout(painel);
        l->setContentsMargins(0, 0, 0, 0);
        f = new TfrmGraficoABC(painel);
        l->addWidget(f);
        // Every later edit made in the frame marks the analysis format changed through the
        // captured tracker pointer.
        f->AoAlterar = [Alteracoes] { Alteracoes->MarcaFormatoAlterado(true); };
    }
    return f;
}

using TPreparoABC = TPreparoGraficoABC;

// SemOpcoes set to true marks the options as not given; AplicaGraficoABCSalvo clears it once saved
// values have been read in.
TGraficoOpcaoSerie serieNova()
{
    TGraficoOpcaoSerie s;
    s.SemOpcoes = true;
    return s;
}
TGraficoOpcaoGerais geraisNovas()
{
    TGraficoOpcaoGerais g;
    g.SemOpcoes = true;
    return g;
}

// Shows the chart with what p names, or hides the panel when its value column is missing.
void mostre(TResultadoGrid &g, const TPreparoABC &p, TAnalise &Analise)
{
    ombrix::dataset::Dataset *ds = g.Dados();
    QWidget *painel = g.PainelGraficoABC();
    // Hidden when there is no result, no value column was named, or the named column is absent
    // from the result; the frame is cleared only if it already exists.
    if (!ds || p.Valor.isEmpty() || ds->fieldIndex(p.Valor) < 0) {
        if (TfrmGraficoABC *f = frame(g, nullptr))
            f->LimpeGrafico();
        painel->hide();
        return;
    }
    // Stored before drawing so later package and save calls read the same preparation that was
    // shown.
    Analise.GraficoABC = p;
    // Read before show() so the splitter is sized only when the panel goes from hidden to shown,
    // leaving a size the user dragged alone.
    const bool estava = g.GraficoABCVisivel();
    painel->show();
    TfrmGraficoABC *f = frame(g, &Analise.Alteracoes);
    // Shown anew, the chart takes a good part of the page beside the grid, never less
    // than what its settings need.
    if (auto *div = qobject_cast<QSplitter *>(painel->parentWidget()); div && !estava) {
        // Example: a 1000-pixel splitter gives the chart max(450, its hint) and the grid 550; a
        // 600-pixel one is treated as 800, giving 360 and 440 when the hint is smaller; the grid
        // never gets less than 100.
        const int total = std::max(div->width(), 800);
        const int grafico = std::max(total * 45 / 100, f->minimumSizeHint().width());
        div->setSizes({std::max(100, total - grafico), grafico});
    }
    f->PrepareGrafico(ds, p.Rotulo, geraisNovas(), serieNova(), p.Titulo, p.Legenda, p.Valor);
}

// The value axis' title: the caption of the analysed column as the grid shows it (the
// analysis item names the column by its table and field, which are no caption).
QString legendaValor(TResultadoGrid &g, const QString &Valor, const QString &Analisado)
{
    // Caption order: the column properties' caption, else the result field's label, else the
    // analysed item's text; "Total~Vendas" becomes "Total Vendas".
    QString legenda = ObtemNOMUSU_PropColuna(g.Propriedades().Colunas, Valor);
    if (legenda.isEmpty())
        if (const ombrix::dataset::Dataset *ds = g.Dados(); ds && ds->fieldIndex(Valor) >= 0)
            legenda = ds->field(ds->fieldIndex(Valor)).label();
    legenda.replace(QLatin1Char('~'), QLatin1Char(' '));
    return legenda.trimmed().isEmpty() ? Analisado : legenda.trimmed();
}

// The chart of an ABC classification of the result shown.
TPreparoABC preparoAbc(TResultadoGrid &g, const QString &Legenda)
{
    TPreparoABC p;
    p.Abc = true;
    if (const ombrix::dataset::Dataset *ds = g.Dados()) {
        // With no result, Rotulo and Valor stay empty and mostre then hides the panel.
        const TCamposGraficoABC c = CamposGraficoABC(*ds, g.Prefixos().Coluna);
        p.Rotulo = c.CampoRotulo;
        p.Valor = c.CampoValor;
    }
    // An untitled query's chart is titled "Curva ABC" alone.
    const QString titulo = g.Propriedades().Consulta.TITULO.trimmed();
    // Example: TITULO "Vendas " becomes "Vendas - Curva ABC".
    p.Titulo = titulo.isEmpty() ? QStringLiteral("Curva ABC") : titulo + QStringLiteral(" - Curva ABC");
    p.Legenda = legendaValor(g, p.Valor, Legenda);
    return p;
}

} // namespace

void MostreGraficoABC(TResultadoGrid *Grade, TAnalise &Analise, bool Abc)
{
    const TOrdemConsulta &Ordem = *Analise.Ordem;
    TResultadoGrid *g = Grade;
    if (!g || !g->PainelGraficoABC())
        return;
    ombrix::dataset::Dataset *ds = g->Dados();
    TPreparoABC p;
    if (ds && Abc) {
        // The analysed item at IndiceAnalisarABC is only the legend's fallback; an index outside
        // the list gives an empty text.
        p = preparoAbc(*g, Ordem.ItensAnalisarABC.value(Ordem.IndiceAnalisarABC));
    } else if (ds && Ordem.TamanhoLista(TListaColuna::Sintese) == 1) {
        QStringList visiveis;
        for (int i = 0; i < ds->fieldCount(); ++i)
            if (ds->field(i).visible)
                visiveis << ds->field(i).name;
        if (visiveis.size() == 2 && ombrix::dataset::isNumericKind(ds->field(ds->fieldIndex(visiveis[1])).kind)) {
            p.Rotulo = visiveis[0];
            p.Valor = visiveis[1];
            p.Titulo = g->Propriedades().Consulta.TITULO;
            p.Legenda = ds->field(ds->fieldIndex(visiveis[1])).label();
        }
    }
    if (Abc) {
        GravaLog(QStringLiteral("FimGroups - Preparando Grafico"));
        GravaLog(QStringLiteral("FimGroups - PrepareGrafico - ABC"));
    } else if (!p.Valor.isEmpty()) {
        GravaLog(QStringLiteral("FimGroups - PrepareGrafico - SINTEZE"));
    }
    // An empty p.Valor makes mostre hide the panel, so a result that fits neither case hides the
    // chart.
    mostre(*g, p, Analise);
    if (!p.Valor.isEmpty() && g->GraficoABCVisivel())
        GravaLog(Abc ? QStringLiteral("FimGroups - Grafico ABC montado") : QStringLiteral("FimGroups - Grafico SINTEZE montado"));
}

std::optional<TGraficoABCPacote> GraficoABCPacote(TResultadoGrid *Grade, const TAnalise &Analise)
{
    TResultadoGrid *g = Grade;
    // Looked up without creating a frame; a missing frame or hidden chart gives no package.
    TfrmGraficoABC *f = g ? frame(*g, nullptr) : nullptr;
    if (!f || !g->GraficoABCVisivel())
        return std::nullopt;
    const TPreparoABC &p = Analise.GraficoABC;
    // The value column comes from the frame as it stands now, not from the stored preparation.
    return TGraficoABCPacote{p.Abc, f->ObtemColunaValor(), p.Legenda};
}

void RestauraGraficoABCPacote(TResultadoGrid *Grade, TAnalise &Analise, const std::optional<TGraficoABCPacote> &Grafico)
{
    TResultadoGrid *g = Grade;
    if (!g || !g->PainelGraficoABC())
        return;
    TPreparoABC p;
    // ABC packages rebuild the preparation from the current result; synthesis ones choose their
    // label column below.
    if (Grafico && Grafico->Abc) {
        p = preparoAbc(*g, Grafico->Analisado);
    } else if (Grafico && g->Dados()) {
        // A synthesis: the first visible column names the values.
        const ombrix::dataset::Dataset &ds = *g->Dados();
        // Stops at the first visible column that is not the value column: visible {Total, Cliente}
        // with value Total gives label Cliente.
        for (int i = 0; i < ds.fieldCount() && p.Rotulo.isEmpty(); ++i)
            if (ds.field(i).visible && ds.field(i).name != Grafico->CampoValor)
                p.Rotulo = ds.field(i).name;
        p.Titulo = g->Propriedades().Consulta.TITULO;
        p.Legenda = Grafico->Analisado;
    }
    // The package's value column replaces the one preparoAbc found; without a package p stays
    // empty and the panel is hidden.
    if (Grafico)
        p.Valor = Grafico->CampoValor;
    mostre(*g, p, Analise);
}

void AplicaGraficoABCSalvo(TResultadoGrid *Grade, const TAnalise &Analise, const TAbcAnalise &Abc)
{
    TResultadoGrid *g = Grade;
    TfrmGraficoABC *f = g ? frame(*g, nullptr) : nullptr;
    // Applies only to a visible chart whose saved analysis holds both the series and the general
    // option records.
    if (!f || !g->GraficoABCVisivel() || !Abc.TemGrafico || !Abc.GraficoSerie || !Abc.GraficoGeral)
        return;
    const TPreparoABC &p = Analise.GraficoABC;
    TGraficoOpcaoSerie s = serieNova();
    TGraficoOpcaoGerais ge = geraisNovas();
    s.LeiaValores(*Abc.GraficoSerie);
    ge.LeiaValores(*Abc.GraficoGeral);
    // Cleared after reading so the frame takes the saved options instead of its defaults.
    s.SemOpcoes = ge.SemOpcoes = false;
    // Label, title, legend and value column come from the preparation stored when the chart was
    // shown.
    f->PrepareGrafico(g->Dados(), p.Rotulo, ge, s, p.Titulo, p.Legenda, p.Valor);
}

void GraveGraficoABC(TResultadoGrid *Grade, TAbcAnalise &Abc)
{
    TResultadoGrid *g = Grade;
    TfrmGraficoABC *f = g ? frame(*g, nullptr) : nullptr;
    if (!f || !g->GraficoABCVisivel())
        return;
    TGraficoOpcaoSerie s;
    TGraficoOpcaoGerais ge;
    // The saved records are read first, and the frame's current settings are then written over
    // them.
    if (Abc.GraficoSerie)
        s.LeiaValores(*Abc.GraficoSerie);
    if (Abc.GraficoGeral)
        ge.LeiaValores(*Abc.GraficoGeral);
    f->ObtemConfiguracoes(s);
    f->ObtemConfiguracoesGerais(ge);
    Abc.GraficoSerie = s.ValoresAbc();
    Abc.GraficoGeral = ge.ValoresAbc();
    // TemGrafico lets AplicaGraficoABCSalvo apply these records when the analysis is opened again.
    Abc.TemGrafico = true;
}
