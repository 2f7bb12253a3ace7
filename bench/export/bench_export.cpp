// Export timings: 1,000,000 rows of 10 columns to text and to dBase, and 100,000 rows to
// the grid's spreadsheet (SYLK under the ".XLS" name). The rows are held in memory as a grid's dataset holds them (filled
// before the clock starts), so the figures are the writers' own. Every figure has its
// limit; the last line says whether all were met and the exit code is 1 when one was not.
// The text figure writes 110 MB, which a busy disk slows down now and then: it is the
// median of kRodadas runs, printed with their spread and the writer's own CPU time.
//   bench_export          every figure
//   bench_export texto    the text figure alone (for perf and side-by-side runs)
#include "output/qvuexportadados.h"
#include "output/qvuexportagrade.h"

#include "bench/figuras.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

using namespace ombrix::dataset;

namespace {

class LinhasSinteticas : public Rows
{
public:
    explicit LinhasSinteticas(qint64 n) : m_n(n)
    {
        m_campos = {Field(QStringLiteral("ID"), FieldKind::Integer),
                    Field(QStringLiteral("NOME"), FieldKind::String, 30),
                    Field(QStringLiteral("CIDADE"), FieldKind::String, 20),
                    Field(QStringLiteral("VALOR"), FieldKind::Float),
                    Field(QStringLiteral("QTD"), FieldKind::Integer),
                    Field(QStringLiteral("DATA"), FieldKind::Date),
                    Field(QStringLiteral("ATIVO"), FieldKind::Boolean),
                    Field(QStringLiteral("OBS"), FieldKind::String, 40),
                    Field(QStringLiteral("PRECO"), FieldKind::Float),
                    Field(QStringLiteral("CODIGO"), FieldKind::LargeInt)};
        m_campos[3].displayFormat = QStringLiteral("###,###,##0.00");
    }
    int fieldCount() const override { return int(m_campos.size()); }
    const Field &field(int f) const override { return m_campos[size_t(f)]; }
    qint64 rowCount() const override { return m_n; }
    QVariant value(qint64 r, int f) const override
    {
        switch (f) {
        case 0: return int(r);
        case 1: return m_nomes[r % 4];
        case 2: return m_cidades[r % 3];
        case 3: return double(r) * 1.25;
        case 4: return int(r % 1000);
        case 5: return QDate(2020, 1, 1).addDays(r % 2000);
        case 6: return r % 2 == 0;
        case 7: return r % 7 == 0 ? QVariant() : QVariant(m_obs);
        case 8: return double(r % 997) / 3.0;
        default: return r * 1000003LL;
        }
    }

private:
    qint64 m_n;
    std::vector<Field> m_campos;
    const QString m_nomes[4] = {QStringLiteral("João da Silva"), QStringLiteral("Maria Conceição"),
                                QStringLiteral("Ana Lúcia"), QStringLiteral("Pedro Álvares")};
    const QString m_cidades[3] = {QStringLiteral("São Paulo"), QStringLiteral("Belém"), QStringLiteral("Curitiba")};
    const QString m_obs = QStringLiteral("Observação do registro");
};

// The same rows as a grid's dataset keeps them (typed columns).
void preencha(MemoryRows &m, const Rows &origem)
{
    for (int f = 0; f < origem.fieldCount(); ++f)
        m.addField(origem.field(f));
    QVariantList v;
    for (qint64 r = 0; r < origem.rowCount(); ++r) {
        v.clear();
        for (int f = 0; f < origem.fieldCount(); ++f)
            v << origem.value(r, f);
        m.appendRow(v);
    }
}

int excedidos = 0;

constexpr int kRodadas = 5;

double segundosCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

struct TRodadas {
    std::vector<double> Parede, Cpu;  // seconds, in order
    static double mediana(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
};

// Runs the export kRodadas times, each one onto a fresh file.
template <class F>
TRodadas rodadas(const QString &arquivo, F &&exporte)
{
    TRodadas r;
    QElapsedTimer t;
    for (int i = 0; i < kRodadas; ++i) {
        QFile::remove(arquivo);
        const double cpu = segundosCpu();
        t.start();
        exporte();
        r.Parede.push_back(t.nsecsElapsed() / 1e9);
        r.Cpu.push_back(segundosCpu() - cpu);
    }
    return r;
}

void figura(const char *nome, double segundos, double limite, const QString &arquivo)
{
    const bool ok = segundos < limite;
    excedidos += ok ? 0 : 1;
    std::printf("%-38s %7.3f s  (limite %.1f s)  %8.1f MB  %s\n", nome, segundos, limite,
                QFileInfo(arquivo).size() / 1048576.0, ok ? "ok" : "LENTO");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool soTexto = argc > 1 && std::strcmp(argv[1], "texto") == 0;
    QTemporaryDir dir;
    QString erro;
    QElapsedTimer t;

    MemoryRows milhao;
    preencha(milhao, LinhasSinteticas(1000000));
    const QString txt = dir.filePath(QStringLiteral("b.txt"));
    const TRodadas rt = rodadas(txt, [&] {
        if (ExporteTexto(milhao, txt, {true, false}, &erro).isEmpty())
            std::printf("texto: %s\n", qPrintable(erro));
    });
    const double texto = TRodadas::mediana(rt.Parede);
    figura("texto 1.000.000 x 10", texto, 1.5, txt);
    std::printf("  mediana de %d rodadas: %.3f s (de %.3f a %.3f s); CPU %.3f s (de %.3f a %.3f s)\n", kRodadas,
                texto, *std::min_element(rt.Parede.begin(), rt.Parede.end()),
                *std::max_element(rt.Parede.begin(), rt.Parede.end()), TRodadas::mediana(rt.Cpu),
                *std::min_element(rt.Cpu.begin(), rt.Cpu.end()), *std::max_element(rt.Cpu.begin(), rt.Cpu.end()));

    if (!soTexto) {
        t.start();
        const QString dbf = dir.filePath(QStringLiteral("b.dbf"));
        if (ExporteDBF(milhao, dbf, &erro).isEmpty())
            std::printf("dbf: %s\n", qPrintable(erro));
        figura("dBase IV 1.000.000 x 10", t.elapsed() / 1000.0, 3, dbf);

        MemoryRows cemMil;
        preencha(cemMil, LinhasSinteticas(100000));
        t.restart();
        const QString xls = dir.filePath(QStringLiteral("b.xls"));
        if (ExporteSylkGrade(cemMil, xls, &erro).isEmpty())
            std::printf("xls: %s\n", qPrintable(erro));
        figura("planilha 100.000 x 10", t.elapsed() / 1000.0, 3, xls);

        // The per-cell path, for rows that keep no typed columns (no limit of its own).
        const LinhasSinteticas semColunas(1000000);
        t.restart();
        if (ExporteTexto(semColunas, txt, {true, false}, &erro).isEmpty())
            std::printf("texto: %s\n", qPrintable(erro));
        std::printf("%-38s %7.3f s\n", "texto sem colunas tipadas", t.elapsed() / 1000.0);
    }

    ombrix::bench::cabecalhoComparacao();
    ombrix::bench::comparacao("exportação texto 1.000.000 × 10", texto, 1.5, "s", 1, "≤ 1.5 s");
    std::printf("pico de memória: %.0f MiB\n", ombrix::bench::picoMemoriaMb());
    if (excedidos)
        std::printf("limites: %d excedido(s)\n", excedidos);
    else
        std::printf("limites: todos cumpridos\n");
    return excedidos ? 1 : 0;
}
