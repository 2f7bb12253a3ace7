// Evaluates one compiled expression over a million records and prints the time.
// The expression has ten operators and two function calls; the goal is under
// one second on one core.

#include "platform/fmt/formatfloat.h"
#include "query/qvuexpre.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace ombrix::query;

namespace {

// Columns held in vectors with a current row, as a result set would give them.
class Rows : public TPSEvDataset
{
public:
    // Fills three parallel columns from a fixed seed, so every run and every CSV export sees the
    // same values. The names repeat every four records, so record 5 gets "João Silva" (5 % 4 ==
    // 1).
    explicit Rows(int count)
    {
        QRandomGenerator rng(7);
        const QStringList names = {QStringLiteral("Ana"), QStringLiteral("João Silva"), QStringLiteral("Conceição"),
                                   QStringLiteral("Zé")};
        for (int i = 0; i < count; ++i) {
            // QRandomGenerator::bounded excludes its upper bound, so quantities run from 1 to 499.
            quant.push_back(int(rng.bounded(1, 500)));
            preco.push_back(rng.generateDouble() * 100.0);
            nome.push_back(names[i % names.size()]);
        }
    }
    QString ComponentName() const override { return QStringLiteral("qr_SQLGrid"); }
    // Looks a name up case-insensitively among the three fixed columns. The position it returns is
    // the index that FieldType, FieldValue, ReadField and ReadColumn switch on, and an unknown
    // name gives -1.
    int FieldIndex(const QString &name) const override
    {
        static const QStringList fields = {QStringLiteral("QUANT"), QStringLiteral("PRECO"), QStringLiteral("NOME")};
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    TPSEvFieldType FieldType(int index) const override
    {
        // Every index other than 0 and 1 is reported as a string, as the default branches of the
        // readers below also treat it.
        return index == 0 ? TPSEvFieldType::Integer : index == 1 ? TPSEvFieldType::Float : TPSEvFieldType::String;
    }
    QVariant FieldValue(int index) const override
    {
        // Reads the current record held in row, which has to stay below the column length.
        switch (index) {
        case 0: return quant[row];
        case 1: return preco[row];
        default: return nome[row];
        }
    }
    // The typed value in place, as a columnar result set reads it.
    void ReadField(int index, TPSEvFieldType type, TPSEvResult &out) const override
    {
        switch (index) {
        case 0: out.SetInteger(quant[row]); break;
        case 1: out.SetFloat(preco[row]); break;
        default: out.SetString(nome[row]); break;
        }
        (void)type;
    }
    bool SeekRecord(qint64 record) override
    {
        // Only moves the cursor: the record number is taken as a zero-based index into the
        // vectors, and success is reported without any check.
        row = size_t(record);
        return true;
    }
    // Typed columns straight from the vectors, as a columnar result set gives them.
    void ReadColumn(int index, TPSEvFieldType type, qint64 first, int count, TPSEvColumn &out) override
    {
        // Fills slots 0..count-1 of out from records first..first+count-1. It writes by position
        // rather than appending, so out has to offer count slots.
        for (int i = 0; i < count; ++i) {
            const size_t r = size_t(first + i);
            if (index == 0)
                out.Kinds[size_t(i)] = ekInteger, out.Ints[size_t(i)] = quant[r];
            else if (index == 1)
                out.Kinds[size_t(i)] = ekFloat, out.Floats[size_t(i)] = preco[r];
            else
                out.SetString(i, nome[r]);
        }
        (void)type;
    }

    std::vector<int> quant;
    std::vector<double> preco;
    std::vector<QString> nome;
    // The current record for FieldValue and ReadField. The per-record loop in main sets it
    // directly instead of going through SeekRecord.
    size_t row = 0;
};

} // namespace

// Median of a few figures.
double median(std::vector<double> v)
{
    // v is taken by value, so sorting leaves the caller's figures intact. An even count takes the
    // upper middle (four figures give sorted v[2]), and an empty vector, from a path that never
    // ran, gives 0.
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

int main(int argc, char **argv)
{
    const int count = 1000000;
    Rows rows(count);
    // "--csv FILE": the rows as CSV too, for the same expression in another engine.
    // "--rounds N": rounds of each path (median printed; default 5).
    // "--batch-only", "--record-only": one path alone (for a profile of it).
    int rounds = 5;
    bool batchOnly = false, recordOnly = false;
    for (int a = 1; a < argc; ++a) {
        // An option that needs a value is ignored when it is the last argument, and unknown
        // arguments are skipped.
        if (std::strcmp(argv[a], "--csv") == 0 && a + 1 < argc) {
            QFile f(QString::fromLocal8Bit(argv[++a]));
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            QTextStream out(&f);
            out << "quant,preco,nome\n";
            for (int i = 0; i < count; ++i)
                out << rows.quant[size_t(i)] << ',' << QString::number(rows.preco[size_t(i)], 'g', 17) << ','
                    << rows.nome[size_t(i)] << '\n';
        } else if (std::strcmp(argv[a], "--rounds") == 0 && a + 1 < argc) {
            // A non-numeric count makes atoi return 0, which is raised to one round.
            rounds = std::max(1, std::atoi(argv[++a]));
        } else if (std::strcmp(argv[a], "--batch-only") == 0) {
            batchOnly = true;
        } else if (std::strcmp(argv[a], "--record-only") == 0) {
            recordOnly = true;
        }
    }
    // The list points at rows, so rows must outlive the evaluator that reads through it.
    TPSEvDatasetList list{&rows};
    const QString expression =
        QStringLiteral("ROUND(QUANT * PRECO + 3) - LENGTH(NOME) * 2 + QUANT / 4 - (PRECO - 1) * 3 > 100");

    QElapsedTimer timer;
    timer.start();
    TPSEvaluator ev;
    ev.Datasets = &list;
    ev.SetExpression(expression);
    const qint64 compileNs = timer.nsecsElapsed();

    std::vector<double> recordMs, batchMs;
    // trues starts at -1 and stays there under --batch-only. That is why the printouts and the
    // exit status test batchOnly before comparing it.
    int trues = -1, batchTrues = 0;
    std::vector<TPSEvResult> results;
    for (int round = 0; round < rounds; ++round) {
        if (!batchOnly) {
            trues = 0;
            TPSEvResult r;
            timer.restart();
            for (int i = 0; i < count; ++i) {
                // Evaluate reads the current record, so the cursor is moved first, directly rather
                // than through SeekRecord.
                rows.row = size_t(i);
                ev.Evaluate(r);
                // Only a boolean true counts; a result of any other kind counts as false.
                trues += r.Kind == ekBoolean && r.BoolValue;
            }
            recordMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        if (recordOnly)
            continue;
        // The same over batches of records.
        batchTrues = 0;
        timer.restart();
        // The last batch is shorter when BatchSize does not divide the count. With a size of 4096,
        // for example, it would hold 1000000 - 999424 = 576 records.
        for (int first = 0; first < count; first += TPSEvaluator::BatchSize) {
            const int n = std::min(TPSEvaluator::BatchSize, count - first);
            // results is reused across batches, and only its first n entries are read.
            ev.EvaluateBatch(first, n, results);
            for (int i = 0; i < n; ++i)
                batchTrues += results[size_t(i)].Kind == ekBoolean && results[size_t(i)].BoolValue;
        }
        batchMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double ms = median(recordMs), bms = median(batchMs);
    std::printf("expressao: %s\n", qPrintable(expression));
    std::printf("compilacao: %.1f us\n", double(compileNs) / 1000.0);
    std::printf("registros: %d  verdadeiros: %d  rodadas: %d (medianas)\n", count, batchOnly ? batchTrues : trues,
                rounds);
    if (!batchOnly)
        std::printf("avaliacao: %.0f ms (%.0f ns por registro) %s\n", ms, ms * 1e6 / count,
                    ms < 1000 ? "OK" : "ACIMA DE 1 s");
    if (recordOnly)
        return 0;
    std::printf("avaliacao em lotes: %.0f ms (%.0f ns por registro) verdadeiros: %d %s\n", bms, bms * 1e6 / count,
                batchTrues, batchOnly || batchTrues == trues ? "iguais" : "DIFERENTES");
    // Returns 1 only when both paths ran and their true counts differ; --record-only has already
    // returned 0 above.
    return batchOnly || batchTrues == trues ? 0 : 1;
}
