// A viewer data package of a large result: the time to save it, the time to read it back
// into a dataset, and its size against the same rows as a gzip-compressed CSV file.
//   bench_pacote [rows [copy.QVD]]   (default 1,000,000 rows of 10 columns; the package
//                                     is also copied to copy.QVD when named)
#include "bench/figuras.h"
#include "formats/qvupacote.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <zlib.h>

#include <cstdio>

using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;

namespace {

// Ten columns as a sales query gives them: codes and names, a date, quantities and values.
std::shared_ptr<Dataset> resultado(int linhas)
{
    // The region follows from the customer code (cliente % 5), so every row of one customer
    // carries the same region.
    static const char *const regioes[] = {"Norte", "Nordeste", "Centro-Oeste", "Sudeste", "Sul"};
    auto ds = std::make_shared<Dataset>();
    ds->addField(Field("COLUNA1", FieldKind::Integer));
    ds->addField(Field("COLUNA2", FieldKind::String, 40));
    ds->addField(Field("COLUNA3", FieldKind::String, 20));
    ds->addField(Field("COLUNA4", FieldKind::Date));
    ds->addField(Field("COLUNA5", FieldKind::Integer));
    ds->addField(Field("COLUNA6", FieldKind::FMTBcd, 15, 2));
    ds->addField(Field("COLUNA7", FieldKind::FMTBcd, 15, 2));
    ds->addField(Field("COLUNA8", FieldKind::Float));
    ds->addField(Field("COLUNA9", FieldKind::String, 60));
    ds->addField(Field("COLUNA10", FieldKind::LargeInt));
    // A fixed seed makes each run build the same rows, so the package and CSV sizes can be
    // compared from run to run.
    QRandomGenerator g(20261213);
    ds->reserveRows(linhas);
    // Each column's storage is looked up once; the index follows the addField order, so c[0] is
    // COLUNA1 and c[9] is COLUNA10.
    std::vector<ombrix::dataset::Column *> c;
    for (int f = 0; f < ds->fieldCount(); ++f)
        c.push_back(&ds->storage(f));
    // Dates are kept as Julian day numbers: 2024-01-01 plus 0 to 729 days, about two years.
    const qint64 inicio = QDate(2024, 1, 1).toJulianDay();
    for (int i = 0; i < linhas; ++i) {
        const int cliente = int(g.bounded(20000));
        c[0]->appendInt(cliente);
        c[1]->appendText(QStringLiteral("Cliente %1 Comércio Ltda").arg(cliente));
        c[2]->appendText(QString::fromLatin1(regioes[cliente % 5]));
        c[3]->appendStamp(inicio + g.bounded(730));
        // bounded(1, 500) excludes the upper bound, so quantities run from 1 to 499.
        const int qtd = int(g.bounded(1, 500));
        c[4]->appendInt(qtd);
        // The price is drawn in cents (100 to 99,999) and written as decimal text with the cents
        // zero-padded: 12345 gives "123.45", 705 gives "7.05".
        const qint64 preco = g.bounded(100, 100000);
        c[5]->appendDecimal(QStringLiteral("%1.%2").arg(preco / 100).arg(preco % 100, 2, 10, QLatin1Char('0')));
        // The total in cents is at most 99,999 × 499 = 49,899,501, formatted the same way as the
        // price.
        const qint64 total = preco * qtd;
        c[6]->appendDecimal(QStringLiteral("%1.%2").arg(total / 100).arg(total % 100, 2, 10, QLatin1Char('0')));
        c[7]->appendFloat(g.bounded(100.0));
        c[8]->appendText(QStringLiteral("Produto %1").arg(g.bounded(3000)));
        // Distinct, increasing values from 1,000,000,000 in steps of 7.
        c[9]->appendInt(qint64(i) * 7 + 1000000000);
    }
    ds->commitAppendedRows();
    ds->open();
    return ds;
}

// The rows as CSV text (";" between fields), gzip-compressed at zlib's default level.
qint64 tamanhoCsvGzip(const Dataset &ds, const QString &arquivo)
{
    gzFile gz = gzopen(QFile::encodeName(arquivo).constData(), "wb");
    QByteArray linha;
    for (int r = 0; r < ds.rowCount(); ++r) {
        // One buffer is reused for every row; it is cleared, not rebuilt.
        linha.clear();
        for (int f = 0; f < ds.fieldCount(); ++f) {
            if (f)
                linha += ';';
            // Each field is written in its text form as UTF-8, joined by ";" with no quoting.
            linha += ds.text(r, f).toUtf8();
        }
        linha += '\n';
        gzwrite(gz, linha.constData(), unsigned(linha.size()));
    }
    gzclose(gz);
    // The size is read only after gzclose has flushed the compressed stream to disk.
    return QFileInfo(arquivo).size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // toInt gives 0 for a first argument that is not a number.
    const int linhas = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    QTemporaryDir pasta;
    ombrix::pacote::TConteudoPacote c;
    c.Grade = resultado(linhas);
    // The package's version is stored as the single value of the VERSAO vector.
    c.Vetores = {{"VERSAO", {ombrix::pacote::VersaoPacote()}}};
    c.Formato = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<OMBRIXBI/>\n";
    // The package lives in the temporary directory, which is removed with pasta at the end of
    // main.
    const QString pacote = pasta.filePath("bench.QVD");
    std::printf("pacote de %d linhas x %d colunas\n", linhas, c.Grade->fieldCount());

    QElapsedTimer t;
    t.start();
    QString erro;
    // A failed save exits with 2, apart from the 1 that means a missed limit.
    if (!ombrix::pacote::GravePacote(pacote, c, &erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 2;
    }
    // Saving the package is held to 3000 ms.
    ombrix::bench::linha("gravar pacote", double(t.nsecsElapsed()) / 1e6, 3000);

    t.restart();
    ombrix::pacote::TConteudoPacote lido;
    // With BENCH_ETAPAS set, each step LeiaPacote reports is printed with the milliseconds since t
    // restarted, which splits the read time into its steps.
    const bool etapas = qEnvironmentVariableIsSet("BENCH_ETAPAS");
    auto log = [&](const QString &l) {
        if (etapas)
            std::printf("   %8.1f ms  %s\n", double(t.nsecsElapsed()) / 1e6, qPrintable(l));
    };
    // The read also fails when the dataset read back does not hold exactly the number of rows
    // written.
    if (!ombrix::pacote::LeiaPacote(pacote, lido, &erro, log) || lido.Grade->rowCount() != linhas) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 2;
    }
    // Reading the package back is held to 2000 ms.
    ombrix::bench::linha("ler pacote no dataset", double(t.nsecsElapsed()) / 1e6, 2000);

    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    if (argc > 2) {
        QFile::remove(QString::fromLocal8Bit(argv[2]));
        QFile::copy(pacote, QString::fromLocal8Bit(argv[2]));
    }
    const qint64 qvd = QFileInfo(pacote).size();
    // The CSV is built from the rows as generated, not from the dataset read back.
    const qint64 csv = tamanhoCsvGzip(*c.Grade, pasta.filePath("bench.csv.gz"));
    // For example, a 30 MB package against a 25 MB csv.gz gives 1.2, within the limit of 1.5.
    const double razao = double(qvd) / double(csv);
    const bool ok = razao <= 1.5;
    // The size check is folded into the same flag the timing lines report to, so the exit code
    // reflects all three limits.
    ombrix::bench::limitesCumpridos() = ombrix::bench::limitesCumpridos() && ok;
    std::printf("%-28s = %10.3f     (limit 1.5) %s   [pacote %lld bytes, csv.gz %lld bytes]\n",
                "tamanho pacote / csv.gz", razao, ok ? "ok" : "FAIL", qvd, csv);
    return ombrix::bench::limitesCumpridos() ? 0 : 1;
}
