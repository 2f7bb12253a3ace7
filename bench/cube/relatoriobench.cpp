// Speed of the cube report, offscreen: a pivot of 500 row members by 20 column members
// laid out into pages and written as a PDF (limit 3 s for both). Prints one
// "name = value" line per figure and ok/FAIL per limit; exits 1 when a limit is missed.
//   relatoriobench [rows] [columns] [file.pdf]   (the PDF is kept when a file is named)
#include "cube/qvcrelatoriocubo.h"
#include "cube/xhgridinfo.h"
#include "output/qvuimpressao.h"

#include "bench/figuras.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

using namespace ombrix::cube;
using namespace ombrix::relatorio;
using ombrix::bench::linha;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int linhas = argc > 1 ? std::atoi(argv[1]) : 500;
    const int colunas = argc > 2 ? std::atoi(argv[2]) : 20;

    MemoryRowSource fonte;
    fonte.addColumn("LIN", ftString, "Linha");
    fonte.addColumn("COL", ftString, "Coluna");
    fonte.addColumn("V", ftFloat, "Valor");
    for (int l = 0; l < linhas; ++l)
        for (int c = 0; c < colunas; ++c)
            fonte.appendRow({QStringLiteral("Cliente %1").arg(l, 5, 10, QLatin1Char('0')),
                             QStringLiteral("Mês %1").arg(c + 1), double(l * 3 + c) * 1.25});
    TPivotCube cubo;
    TPivotCubeOptions o;
    o.ShowProgressBar = false;
    cubo.SetOptions(o);
    cubo.SetDataSet(&fonte);
    cubo.DimensionMap().Clear();
    cubo.SyncDimensionMap();
    cubo.SetFieldAsDimension("LIN", dgRow)->DisplayName = "Cliente";
    cubo.SetFieldAsDimension("COL", dgCol)->DisplayName = "Mês";
    cubo.SetFieldAsSummary("V")->DisplayName = "Valor";
    cubo.SetActive(true);
    TGridInfo modelo;
    modelo.SetCube(&cubo);

    TOpcoesRelatorioCubo op;
    op.Titulo = QStringLiteral("Vendas por cliente e mês");
    op.Versao = QStringLiteral("OmbrixBI - Versão 3.3a - R3");
    op.DataHora = QStringLiteral("13/12/2026 12:00:00");
    QElapsedTimer t;
    t.start();
    const TDocumentoRelatorio doc = MontaRelatorioCubo(modelo, op);
    const double layout = t.nsecsElapsed() / 1e6;
    QTemporaryDir dir;
    t.restart();
    const QString arquivo = argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.filePath(QStringLiteral("cubo.pdf"));
    const bool ok = GravePdf(doc, arquivo);
    const double pdf = t.nsecsElapsed() / 1e6;
    std::printf("cube report %d x %d: %zu pages\n", linhas, colunas, doc.Paginas.size());
    linha("cube report layout", layout, 0);
    linha("cube report PDF", pdf, 0);
    linha("cube report layout + PDF", layout + pdf, 3000);
    return ok && ombrix::bench::limitesCumpridos() ? 0 : 1;
}
