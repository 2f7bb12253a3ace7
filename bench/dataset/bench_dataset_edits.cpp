// Single-record upkeep of a large dataset's view, in memory (1,000,000 rows by default):
//   cursor edits on a view with a two-field index and a filter (limit 1 s for 100,000),
//   appends to a viewed dataset with a table model attached (limit 100 ms for 10,000,
//   no model reset), and bookmark lookups (per call, independent of the row count).
// Prints one "name = value" line per figure and exits 1 when a limit is missed.
//   bench_dataset_edits [rows]
#include "platform/dataset/datasetmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>
#include <vector>

using namespace ombrix::dataset;

namespace {
const char *kCities[] = {"São Paulo", "Rio de Janeiro", "Belo Horizonte", "Brasília", "Salvador", "Fortaleza",
                         "Curitiba", "Manaus", "Recife", "Porto Alegre"};

void line(const char *name, double value, const char *unit)
{
    std::printf("%-42s = %10.3f %s\n", name, value, unit);
}

// COD, LOJA (300 stores), VALOR, QTD, CIDADE; indexed on LOJA + VALOR (descending),
// filtered on QTD.
void fill(Dataset &ds, int rows, QRandomGenerator &rng)
{
    ds.addField(Field("COD", FieldKind::Integer));
    ds.addField(Field("LOJA", FieldKind::Integer));
    ds.addField(Field("VALOR", FieldKind::Float));
    ds.addField(Field("QTD", FieldKind::Integer));
    ds.addField(Field("CIDADE", FieldKind::String, 20));
    ds.reserveRows(rows);
    Column &cod = ds.storage(0), &loja = ds.storage(1), &valor = ds.storage(2), &qtd = ds.storage(3),
           &cidade = ds.storage(4);
    std::vector<QString> cities;
    for (const char *c : kCities) cities.push_back(QString::fromUtf8(c));
    for (int i = 0; i < rows; ++i) {
        cod.appendInt(i + 1);
        loja.appendInt(rng.bounded(300));
        valor.appendFloat(double(rng.bounded(10000000)) / 100.0);
        qtd.appendInt(rng.bounded(1000));
        cidade.appendText(cities[size_t(rng.bounded(10))]);
    }
    ds.commitAppendedRows();
    ds.addIndex({"LOJA_VALOR", {"LOJA", "VALOR"}, {"VALOR"}, {}, false, false, false});
    ds.open();
    ds.setIndexName("LOJA_VALOR");
    ds.setFilterText(QStringLiteral("QTD >= 100"));
    ds.setFiltered(true);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int edits = std::min(100000, rows / 10);
    QRandomGenerator rng(20241213);
    QElapsedTimer timer;

    Dataset ds;
    timer.start();
    fill(ds, rows, rng);
    std::printf("%-42s = %10d\n", "rows", rows);
    std::printf("%-42s = %10d\n", "view_rows", ds.recordCount());
    line("fill_index_filter_seconds", timer.nsecsElapsed() / 1e9, "s");

    // ---- cursor edits: the edited value moves the record inside its store's group ----
    timer.restart();
    int done = 0;
    for (ds.first(); !ds.eof() && done < edits; ds.next(), ++done)
        ds.setFieldValue(QStringLiteral("VALOR"), double(rng.bounded(10000000)) / 100.0);
    const double editS = timer.nsecsElapsed() / 1e9;
    line("cursor_edits_100k_on_1m_indexed_filtered_s", editS, "s (limit 1)");
    std::printf("%-42s = %10d\n", "cursor_edits_done", done);

    // ---- the first key field: records move across the whole view, some leave it ----
    timer.restart();
    done = 0;
    for (ds.first(); !ds.eof() && done < edits; ds.next(), ++done) {
        ds.setFieldValue(QStringLiteral("LOJA"), int(rng.bounded(300)));
        if (done % 10 == 0) ds.setFieldValue(QStringLiteral("QTD"), int(rng.bounded(1000)));
    }
    line("cursor_edits_first_key_and_filter_s", timer.nsecsElapsed() / 1e9, "s");

    // ---- appends with a table model following ----
    DatasetModel model(&ds);
    int resets = 0, inserted = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    auto append10k = [&](int first) {
        for (int i = 0; i < 10000; ++i)
            ds.appendRow({first + i, int(rng.bounded(300)), double(rng.bounded(10000000)) / 100.0,
                          int(rng.bounded(1000)), QString::fromUtf8(kCities[rng.bounded(10)])});
    };
    // the first rows past a loaded dataset's size grow every column once (a copy of
    // the whole data that any growing vector pays); measured apart
    timer.restart();
    append10k(rows + 1);
    line("append_10k_with_storage_growth_ms", timer.nsecsElapsed() / 1e6, "ms");
    ds.reserveRows(ds.rowCount() + 30000);
    const int before = model.rowCount();
    timer.restart();
    append10k(rows + 10001);
    const double appendMs = timer.nsecsElapsed() / 1e6;
    line("append_10k_to_viewed_1m_ms", appendMs, "ms (limit 100)");
    std::printf("%-42s = %10d\n", "append_10k_model_resets", resets);
    std::printf("%-42s = %10d\n", "append_10k_model_rows_added", model.rowCount() - before);
    // the same, a row of nulls first and then its cells one by one (each may move it)
    timer.restart();
    for (int i = 0; i < 10000; ++i) {
        const int row = ds.appendRow();
        ds.setValue(row, 0, rows + 20001 + i);
        ds.setValue(row, 1, int(rng.bounded(300)));
        ds.setValue(row, 2, double(rng.bounded(10000000)) / 100.0);
        ds.setValue(row, 3, int(rng.bounded(1000)));
    }
    line("append_10k_then_4_cells_to_viewed_1m_ms", timer.nsecsElapsed() / 1e6, "ms");
    std::printf("%-42s = %10d\n", "append_model_resets_total", resets);
    const bool modelOk = resets == 0 && model.rowCount() == ds.recordCount();

    // ---- bookmarks ----
    std::vector<Bookmark> marks;
    for (int i = 0; i < 100000; ++i) marks.push_back(ds.rowBookmark(int(rng.bounded(ds.rowCount()))));
    int found = 0;
    ds.gotoBookmark(marks.front());  // the id map is built on first use (once, O(rows))
    timer.restart();
    for (Bookmark b : marks) found += ds.gotoBookmark(b) ? 1 : 0;
    const double gotoNs = double(timer.nsecsElapsed()) / double(marks.size());
    line("goto_bookmark_1m_ns", gotoNs, "ns per call");
    std::printf("%-42s = %10d\n", "goto_bookmark_found", found);

    const bool ok = editS < 1.0 && appendMs < 100.0 && modelOk;
    std::printf("%-42s = %s\n", "edit_limits", ok ? "ok" : "MISSED");
    return ok ? 0 : 1;
}
