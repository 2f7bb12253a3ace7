// The cube chart offscreen: a pivot of 2,000 row members by 5 column members charted as
// vertical bars, lines and points, each built from the pivot and drawn into an image
// (limit 500 ms each).
#include "bench/figuras.h"
#include "cube/qvfgraficocubo.h"
#include "cube/qvfpaginadecisor.h"

#include <QApplication>
#include <QElapsedTimer>

using namespace ombrix::cube;
using ombrix::bench::linha;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MemoryRowSource fonte;
    fonte.addColumn("CLIENTE", ftString, "Cliente");
    fonte.addColumn("ANO", ftString, "Ano");
    fonte.addColumn("VALOR", ftFloat, "Valor");
    quint32 semente = 7;
    auto sorteio = [&semente] { return semente = semente * 1664525u + 1013904223u; };
    for (int c = 0; c < 2000; ++c)
        for (int a = 0; a < 5; ++a)
            fonte.appendRow({QStringLiteral("Cliente %1").arg(c, 4, 10, QLatin1Char('0')), QString::number(2020 + a),
                             double(sorteio() % 100000) / 100.0});
    TPaginaDecisor pagina;
    TPivotCube &cubo = pagina.Cubo();
    TPivotCubeOptions o;
    o.ShowProgressBar = false;
    cubo.SetOptions(o);
    cubo.SetDataSet(&fonte);
    cubo.DimensionMap().Clear();
    cubo.SyncDimensionMap();
    cubo.SetFieldAsDimension("CLIENTE", dgRow)->DisplayName = "Cliente";
    cubo.SetFieldAsDimension("ANO", dgCol)->DisplayName = "Ano";
    cubo.SetFieldAsSummary("VALOR")->DisplayName = "Valor";
    pagina.PrepareGrafico({});
    pagina.resize(1200, 800);
    TGraficoCubo &g = *pagina.GraficoDoCubo();

    struct Caso {
        const char *nome;
        TTipoGrafico tipo;
    };
    const Caso casos[] = {{"bars 2000x5 to image", TTipoGrafico::BarrasVerticais},
                          {"lines 2000x5 to image", TTipoGrafico::LinhasVerticais},
                          {"points 2000 to image", TTipoGrafico::Pontos}};
    // The first drawing sets up fonts and glyph caches once for the program: not timed.
    g.Configuracao().Tipo = TTipoGrafico::BarrasVerticais;
    g.CarregaGrafico();
    g.Imagem(QSize(200, 150));
    QElapsedTimer t;
    for (const Caso &c : casos) {
        g.Configuracao().Tipo = c.tipo;
        t.start();
        g.CarregaGrafico();
        const QImage img = g.Imagem(QSize(1200, 800));
        const double ms = t.nsecsElapsed() / 1e6;
        if (img.isNull() || g.Dados().Categorias.size() != 2000) {
            std::printf("%s: wrong chart\n", c.nome);
            return 1;
        }
        linha(c.nome, ms, 500);
    }
    return ombrix::bench::limitesCumpridos() ? 0 : 1;
}
