#pragma once
// A small cube for the grid and page tests: sales by region, product and month.
#include "cube/xhpivotcube.h"

#include <QStringList>
#include <QVariantList>

namespace ombrix::cube::test {

// Rows: region, product, month, value. North sells A and B, South only A, East A and C.
inline void preencheVendas(MemoryRowSource &Fonte)
{
    Fonte.addColumn("REGIAO", ftString, "Região");
    Fonte.addColumn("PRODUTO", ftString, "Produto");
    Fonte.addColumn("MES", ftString, "Mês");
    Fonte.addColumn("VALOR", ftFloat, "Valor");
    const QList<QVariantList> linhas = {
        {"Norte", "A", "01", 10.0}, {"Norte", "B", "01", 5.0},  {"Norte", "A", "02", 7.0},
        {"Sul", "A", "01", 3.0},    {"Sul", "A", "02", 4.0},    {"Leste", "C", "02", 8.0},
        {"Leste", "A", "01", 1.0},  {"Norte", "B", "02", 2.0},
    };
    for (const QVariantList &l : linhas)
        Fonte.appendRow(l);
}

// Maps the fixture: region and product on rows, month on columns, value summed.
inline void mapeiaVendas(TPivotCube &Cubo, MemoryRowSource &Fonte, RowSource *Outra = nullptr)
{
    TPivotCubeOptions o;
    o.ShowProgressBar = false;
    Cubo.SetOptions(o);
    Cubo.SetDataSet(Outra ? Outra : &Fonte);
    Cubo.DimensionMap().Clear();
    Cubo.SyncDimensionMap();
    Cubo.SetFieldAsDimension("REGIAO", dgRow)->DisplayName = "Região";
    Cubo.SetFieldAsDimension("PRODUTO", dgRow)->DisplayName = "Produto";
    Cubo.SetFieldAsDimension("MES", dgCol)->DisplayName = "Mês";
    Cubo.SetFieldAsSummary("VALOR")->DisplayName = "Valor";
}

} // namespace ombrix::cube::test
