// Speed and memory of the dataset over a local table of 1,000,000 rows x 10 columns
// (3 integers, 3 doubles, 2 dates, 2 short texts):
//   load from the SQLite table (limit 3 s, one core), the dataset's own memory
//   (limit 2.5 x the same data as CSV), three two-field indexes (limit 1 s each)
//   and a filter text (limit 0.5 s). Prints one "name = value" line per figure so
//   that runs can be compared, and exits 1 when any printed limit is missed.
//   bench_dataset [rows] [folder]
#include "platform/dataset/localtable.h"
#include "platform/transactionguard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>
#include <cstdio>
#include <unistd.h>

using namespace ombrix::dataset;

namespace {
// Reads /proc/self/statm, whose first two numbers are the total and the resident size in pages,
// and returns resident pages times the page size; when the file cannot be opened or parsed it
// returns 0.
long rssBytes()
{
    long pages = 0, resident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (f) {
        // A partial read sets resident back to 0, so a half-parsed line never yields a size.
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Twenty names, picked with rng.bounded(20) below; the bound must stay equal to the array's
// length.
const char *kCities[] = {"São Paulo", "Rio de Janeiro", "Belo Horizonte", "Brasília", "Salvador", "Fortaleza",
                         "Curitiba", "Manaus", "Recife", "Porto Alegre", "Belém", "Goiânia", "Guarulhos",
                         "Campinas", "São Luís", "Maceió", "Natal", "Teresina", "João Pessoa", "Florianópolis"};

// The name is padded to 28 columns and the value to 10 with three decimals, the same layout the
// integer lines printed with printf use, so all figures line up.
void line(const char *name, double value, const char *unit)
{
    std::printf("%-28s = %10.3f %s\n", name, value, unit);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir tmp;
    // A named folder keeps BENCH.DAT after the run (the CSV is always removed); without one, both
    // files live in the temporary directory, which is deleted on exit.
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    const QString path = QDir(folder).filePath("BENCH.DAT");
    const QString csvPath = QDir(folder).filePath("BENCH.CSV");

    // ---- the data: a local table and the same rows as CSV ----
    {
        // The table, its transaction and the CSV file belong to this block, so all of them are
        // closed before the timed load opens the same file again.
        LocalTable t;
        t.setFileName(path);
        t.fieldDefs = {Field("COD", FieldKind::Integer),   Field("QTD", FieldKind::Integer),
                       Field("LOJA", FieldKind::Integer),  Field("VALOR", FieldKind::Float),
                       Field("CUSTO", FieldKind::Float),   Field("MARGEM", FieldKind::Float),
                       Field("EMISSAO", FieldKind::Date),  Field("ENTREGA", FieldKind::Date),
                       Field("CLIENTE", FieldKind::String, 20), Field("CIDADE", FieldKind::String, 20)};
        t.createTable();
        // All rows go in one transaction, committed after the loop.
        ombrix::TransactionGuard transacao(t);
        sqlite3_stmt *st = nullptr;
        // Prepared once; each row binds its ten values, steps and resets the statement for the
        // next row.
        sqlite3_prepare_v2(t.handle(), "INSERT INTO BENCH VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
        QFile csv(csvPath);
        // Exit code 2 keeps a failure to write the CSV apart from a missed limit, which exits with
        // 1.
        if (!csv.open(QIODevice::WriteOnly)) return 2;
        QTextStream out(&csv);
        out << "COD,QTD,LOJA,VALOR,CUSTO,MARGEM,EMISSAO,ENTREGA,CLIENTE,CIDADE\n";
        // A fixed seed gives the same rows on every run, so figures from different runs can be
        // compared.
        QRandomGenerator rng(20241213);
        const QDate base(2015, 1, 1);
        for (int i = 0; i < rows; ++i) {
            int qtd = int(rng.bounded(1000)), loja = int(rng.bounded(300));
            // Values run from 0 to 99,999.99 in cents; the cost is always 70% of the value and the
            // margin a constant.
            double valor = double(rng.bounded(10000000)) / 100.0, custo = valor * 0.7, margem = 0.3;
            // Issue dates fall in the 3,650 days from 2015-01-01, and each delivery date comes 0
            // to 29 days after its issue date.
            QDate emissao = base.addDays(qint64(rng.bounded(3650))), entrega = emissao.addDays(qint64(rng.bounded(30)));
            QString cliente = QStringLiteral("Cliente %1").arg(rng.bounded(200000));
            QString cidade = QString::fromUtf8(kCities[rng.bounded(20)]);
            // Dates go out as ISO text, and the same bytes go to SQLite and to the CSV.
            QByteArray e = emissao.toString(Qt::ISODate).toLatin1(), d = entrega.toString(Qt::ISODate).toLatin1();
            QByteArray c = cliente.toUtf8(), ci = cidade.toUtf8();
            sqlite3_bind_int(st, 1, i + 1);
            sqlite3_bind_int(st, 2, qtd);
            sqlite3_bind_int(st, 3, loja);
            sqlite3_bind_double(st, 4, valor);
            sqlite3_bind_double(st, 5, custo);
            sqlite3_bind_double(st, 6, margem);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because the arrays are destroyed at
            // the end of each iteration.
            sqlite3_bind_text(st, 7, e.constData(), int(e.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 8, d.constData(), int(d.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 9, c.constData(), int(c.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 10, ci.constData(), int(ci.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
            // Seventeen significant digits write each double so that it reads back unchanged,
            // which sets the CSV size used in the memory ratio.
            out << i + 1 << ',' << qtd << ',' << loja << ',' << QString::number(valor, 'g', 17) << ','
                << QString::number(custo, 'g', 17) << ',' << QString::number(margem, 'g', 17) << ',' << e << ','
                << d << ',' << cliente << ',' << cidade << '\n';
        }
        sqlite3_finalize(st);
        transacao.commit();
        t.close();
    }
    // The size is read only once the block has closed the file, so everything written is counted.
    const double csvBytes = double(QFileInfo(csvPath).size());
    QFile::remove(csvPath);
    std::printf("rows                         = %10d\n", rows);
    line("csv_size", csvBytes / 1048576.0, "MiB");

    // ---- load ----
    const long rssBefore = rssBytes();
    LocalTable ds;
    ds.setFileName(path);
    QElapsedTimer timer;
    timer.start();
    ds.open();
    const double loadS = timer.nsecsElapsed() / 1e9;
    // The dataset's own count of its memory; the RSS growth printed next also covers everything
    // else the process allocated during the load.
    const double memBytes = double(ds.memoryBytes());
    line("load_seconds", loadS, "s (limit 3)");
    line("dataset_memory", memBytes / 1048576.0, "MiB");
    line("dataset_memory_vs_csv", memBytes / csvBytes, "x (limit 2.5)");
    line("process_rss_growth", double(rssBytes() - rssBefore) / 1048576.0, "MiB");

    // ---- indexes ----
    timer.restart();
    // Each index timing covers both adding the index and making it current.
    ds.addIndex({"CIDADE_EMISSAO", {"CIDADE", "EMISSAO"}, {"EMISSAO"}, {}, false, false, false});
    ds.setIndexName("CIDADE_EMISSAO");
    const double idxTextS = timer.nsecsElapsed() / 1e9;
    line("index_text_date_seconds", idxTextS, "s (limit 1)");
    timer.restart();
    ds.addIndex({"LOJA_VALOR", {"LOJA", "VALOR"}, {"VALOR"}, {}, false, false, false});
    ds.setIndexName("LOJA_VALOR");
    const double idxNumS = timer.nsecsElapsed() / 1e9;
    line("index_int_double_seconds", idxNumS, "s (limit 1)");
    timer.restart();
    ds.addIndex({"CLIENTE_COD", {"CLIENTE", "COD"}, {}, {}, true, false, false});
    ds.setIndexName("CLIENTE_COD");
    const double idxManyS = timer.nsecsElapsed() / 1e9;
    line("index_text200k_int_seconds", idxManyS, "s (limit 1)");

    // ---- filter text (the result filter's forms) ----
    const QString filter = QStringLiteral("(VALOR >= 1000) AND (VALOR <= 50000,5)\r\nand upper(CIDADE) like 'S%'"
                                          "\r\nand (EMISSAO >= '01/01/2020 00:00:00') AND (EMISSAO <= '31/12/2022 23:59:59')");
    // No index is current for the first filter. The text uses the result filter's forms: a comma
    // as decimal separator, CRLF between the clauses and day/month/year dates.
    ds.setIndexName(QString());
    timer.restart();
    QString err;
    if (!ds.setFilterText(filter, &err)) {
        std::printf("filter refused: %s\n", qPrintable(err));
        return 1;
    }
    ds.setFiltered(true);
    // The record count is taken before the clock is read, so the filter time includes counting the
    // rows kept.
    const int kept = ds.recordCount();
    const double filterS = timer.nsecsElapsed() / 1e9;
    line("filter_seconds", filterS, "s (limit 0.5)");
    std::printf("filter_kept_rows             = %10d\n", kept);
    ds.setIndexName("CIDADE_EMISSAO");
    timer.restart();
    // This second filter runs with an index current and has no limit.
    ds.setFilterText(QStringLiteral("LOJA = 7 or CLIENTE = 'Cliente 4711'"));
    const int kept2 = ds.recordCount();
    line("filter_on_index_seconds", timer.nsecsElapsed() / 1e9, "s");
    std::printf("filter2_kept_rows            = %10d\n", kept2);

    // Only these six figures decide the result; RSS growth and the filter on the index are printed
    // for comparison only.
    bool ok = loadS < 3.0 && memBytes / csvBytes < 2.5 && idxTextS < 1.0 && idxNumS < 1.0 && idxManyS < 1.0
              && filterS < 0.5;
    std::printf("limits                       = %s\n", ok ? "ok" : "MISSED");
    return ok ? 0 : 1;
}
