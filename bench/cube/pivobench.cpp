// Times the pivot grid on screen (offscreen platform) and prints the figures:
//   P1 a result of N rows (1,000,000 by default) in the result store -> cube built, laid
//      out and the first screen painted;
//   P2 opening a label into a dimension of 2,000 members, with the repaint;
//   P3 painting one full screen (1920x1080), the mean of 50 paints.
// Usage: pivobench [--rows N] [--seed X]
#include "bench/cube/cubegen.h"
#include "cube/qvcgradepivo.h"
#include "cube/xhdatasetsource.h"
#include "cube/xhgridinfo.h"
#include "cube/xhpivotcube.h"
#include "platform/dataset/dataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <cstdio>

using namespace ombrix::cube;
using namespace ombrix::cube::bench;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GenOptions o;
    o.dims = 5;   // month, region, state, product, customer (2,000 members)
    o.sums = 2;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows"))
            o.rows = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--seed"))
            o.seed = args[i + 1].toULongLong();
    }
    auto rows = generateRows(o);
    auto ds = toDataset(*rows);
    DatasetRowSource fonte(*ds);
    const QStringList dims = dimensionNames(o);
    const QStringList sums = summaryNames(o);

    TGradePivo grade;
    grade.resize(1920, 1080);
    grade.show();
    TPivotCube cubo;
    TGridInfo modelo;

    QElapsedTimer t;
    t.start();
    TPivotCubeOptions op;
    op.ShowProgressBar = false;
    cubo.SetOptions(op);
    cubo.SetDataSet(&fonte);
    cubo.SyncDimensionMap();
    cubo.SetFieldAsDimension(dims[1], dgRow);    // region
    cubo.SetFieldAsDimension(dims[4], dgRow);    // customer
    cubo.SetFieldAsDimension(dims[0], dgCol);    // month
    cubo.SetFieldAsDimension(dims[2], dgPage);   // state
    for (const QString &s : sums)
        cubo.SetFieldAsSummary(s);
    cubo.SetActive(true);
    modelo.SetCube(&cubo);
    grade.SetModelo(&modelo);
    QImage tela(grade.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    grade.viewport()->render(&tela);
    const double p1 = t.nsecsElapsed() / 1e6;

    // The region with the most customers opens into them.
    TLabelNode *maior = nullptr;
    int membros = 0;
    for (const auto &l : modelo.RowTree())
        if (!l->IsTotal() && l->NextButton) {
            maior = l.get();
            break;
        }
    t.restart();
    modelo.ExpandNode(maior, false, false);
    grade.viewport()->render(&tela);
    const double p2 = t.nsecsElapsed() / 1e6;
    membros = int(maior->Children.size()) - 1;

    grade.verticalScrollBar()->setValue(grade.verticalScrollBar()->maximum() / 2);
    double soma = 0;
    const int vezes = 50;
    for (int i = 0; i < vezes; ++i) {
        grade.viewport()->render(&tela);
        soma += grade.UltimaPintura();
    }
    const double p3 = soma / vezes;

    std::printf("| id | what | ms | target ms |\n|---|---|---:|---:|\n");
    std::printf("| P1 | %lld-row result -> first painted pivot (%d dims, %d sums) | %.1f | 1500 |\n",
                static_cast<long long>(o.rows), o.dims, o.sums, p1);
    std::printf("| P2 | open a label into %d members + repaint | %.1f | 300 |\n", membros, p2);
    std::printf("| P3 | paint one 1920x1080 screen (mean of %d) | %.2f | 16 |\n", vezes, p3);
    std::fflush(stdout);
    return 0;
}
