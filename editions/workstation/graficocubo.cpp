/*
 * Moves cube chart options between the live chart configuration and the cube views of an analysis
 * document. Saving writes the same series, general and summary records into every view, creating
 * the cube and one view when they are missing. Reading takes each option group from the last view
 * that holds it, resets the configuration to its defaults first, and keeps the options it could
 * not take in AvisosLeitura as well as in the log. The form overload saves only when the cube is
 * in front and the decision page has a chart.
 */
#include "editions/workstation/graficocubo.h"
#include "editions/workstation/analiseaberta.h"

#include "shell/qvfmain.h"
#include "editions/workstation/analiseviva.h"
#include "core/qvufnger_log.h"
#include "cube/qvfgraficocubo.h"
#include "cube/qvfpaginadecisor.h"
#include "output/qvfpreview.h"
#include "formats/qvuanalise.h"

using namespace ombrix::cube;

void GraveGraficoCubo(TServicosShell &Form, TDocumentoAnalise &Doc)
{
    // Nothing is written unless the cube is in front, judged from the current page together with
    // the preview page.
    if (!CuboEmFrente(Form.PaginaAtual(), Form.Capacidade<TVisorRelatorio>(TIdPagina::pgPreview)))
        return;
    auto *p = Form.Capacidade<TCuboDecisor>(TIdPagina::pgDecisor);
    if (!p || !p->GraficoDoCubo())
        return;
    const TGraficoCubo &g = *p->GraficoDoCubo();
    GraveGraficoCubo(g.Configuracao(), Doc, g.SumarioAtual());
}

void PrefixosGraficoCubo(const TContextoSessao &Contexto, TGraficoCubo &Grafico)
{
    const TPrefixosColuna &p = Contexto.Prefixos;
    // An empty session prefix leaves the chart's own prefix unchanged.
    if (!p.Coluna.isEmpty())
        Grafico.PrefixoColuna = p.Coluna;
    if (!p.Proporcao.isEmpty())
        Grafico.PrefixoProporcao = p.Proporcao;
}

void GraveGraficoCubo(const TConfiguracaoGraficoCubo &c, TDocumentoAnalise &Doc, const QString &SumarioAtual)
{
    TGraficoOpcaoSerie serie;
    // Starts from the configuration's general options; the current summary fills the summary
    // choice and multi receives the list SumariosXml writes.
    TGraficoOpcaoGerais gerais = c.Gerais;
    QStringList multi;
    c.ObtemConfiguracoes(serie);
    c.ObtemConfiguracoesGerais(gerais, multi, SumarioAtual);
    if (!Doc.Cubo)
        Doc.Cubo = TCuboAnalise{};
    if (Doc.Cubo->Visoes.isEmpty())
        Doc.Cubo->Visoes << TVisaoAnalise{};
    // Each view receives the same records, so a document with three views stores three identical
    // copies.
    for (TVisaoAnalise &v : Doc.Cubo->Visoes) {
        v.GraficoSerie = serie.ValoresCubo();
        v.GraficoGeral = gerais.ValoresCubo();
        v.MultSumarios = gerais.MultSumarios;
        v.Sumarios = gerais.SumariosXml(multi);
    }
}

void LeiaGraficoCubo(TAnalise &Analise, const TDocumentoAnalise &Doc)
{
    if (TConfiguracaoGraficoCubo *c = Analise.GraficoCubo)
        LeiaGraficoCubo(*c, Doc);
}

void LeiaGraficoCubo(TConfiguracaoGraficoCubo &c, const TDocumentoAnalise &Doc)
{
    if (!Doc.Cubo)
        return;
    // The chart's options exist once: each group comes from the last view that holds it.
    const TVisaoAnalise *comSerie = nullptr, *comGeral = nullptr;
    // Later views win: with view A holding series options and view B holding both groups, both
    // come from B.
    for (const TVisaoAnalise &v : Doc.Cubo->Visoes) {
        if (v.GraficoSerie)
            comSerie = &v;
        if (v.GraficoGeral)
            comGeral = &v;
    }
    // A document whose views carry no chart options leaves the configuration as it was, defaults
    // not applied.
    if (!comSerie && !comGeral)
        return;
    c.Padrao();
    QStringList omitidos;
    if (comSerie) {
        // Series defaults depend on the chart type, read after the reset.
        TGraficoOpcaoSerie s = TGraficoOpcaoSerie::PadraoCubo(c.Tipo);
        omitidos << s.LeiaValores(*comSerie->GraficoSerie);
        omitidos << c.CarregaConfiguracoes(s);
    }
    if (comGeral) {
        TGraficoOpcaoGerais g = c.Gerais;
        QStringList multi;
        omitidos << g.LeiaValores(*comGeral->GraficoGeral);
        // A missing MultSumarios is read as false.
        omitidos << g.LeiaSumarios(comGeral->MultSumarios.value_or(false), comGeral->Sumarios, multi);
        omitidos << c.CarregaConfiguracoesGerais(g, multi, [](const QString &l) { GravaLog(l); });
        // The single summary is selected again when the chart is next built.
        c.Gerais.SumarioColuna = g.SumarioColuna;
        c.Gerais.SumarioFuncao = g.SumarioFuncao;
        c.Gerais.SumarioSubFuncao = g.SumarioSubFuncao;
    }
    // Replaced on each read, so the warnings describe only the last document opened.
    c.AvisosLeitura = omitidos;
    for (const QString &o : omitidos)
        GravaLog(QStringLiteral("Gráfico do cubo - opção ignorada: ") + o);
}
