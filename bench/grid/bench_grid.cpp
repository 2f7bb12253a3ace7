// Speed of the result grid page over 1,000,000 rows x 10 columns (4 integers, 4 doubles,
// 2 short texts), offscreen: showing the page once the rows are there (goal 150 ms), a
// two-level sort (1 s), the dynamic filter (goal 250 ms), painting a full screen of cells
// with the style hook active (16 ms) and scrolling to the last row. Prints one
// "name = value" line per figure (the first page and the filter also as this thread's CPU
// time, which a busy machine does not inflate) and ok/FAIL per limit; exits 1 when a limit
// is missed. Of the first page, about a third is Qt's row header taking the 1,000,000 rows
// and another third showing and painting the window; the pictures the program builds as
// it starts are built before the clock.
//   bench_grid [rows]
#include "core/qvfimage.h"
#include "output/qvfgrid.h"
#include "output/qvfpaginas_saida.h"

#include "bench/figuras.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <cstdio>
#include <ctime>

using namespace ombrix::dataset;
using ombrix::bench::linha;

namespace {

const char *kRegioes[] = {"Norte", "Sul", "Leste", "Oeste", "Centro", "Nordeste", "Sudeste", "Litoral"};

// CPU time of this thread in ms: on a busy machine it says where the time goes when the
// wall clock also counts the waits for a core.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void cpuLinha(const char *nome, double ms) { std::printf("%-28s = %10.3f ms cpu\n", nome, ms); }
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int linhas = argc > 1 ? std::atoi(argv[1]) : 1000000;

    Dataset dados;
    TPropriedadesResultado propriedades;
    for (int c = 1; c <= 10; ++c) {
        const QString nome = QStringLiteral("COLUNA%1").arg(c);
        const FieldKind k = c <= 4 ? FieldKind::Integer : c <= 8 ? FieldKind::Float : FieldKind::String;
        dados.addField(Field(nome, k, k == FieldKind::String ? 20 : 0));
        TPropriedadesColuna *p = propriedades.Colunas.Novo(nome);
        p->PP_NOMUSU = QStringLiteral("Coluna~%1").arg(c);
        p->PP_VISIVEL = QStringLiteral("S");
        p->PP_NEGRITO = c % 2 ? QStringLiteral("T") : QStringLiteral("F");
        p->PP_CORFON = 0x800000;
        p->PP_CORFUNNULL = true;
        p->PP_TOTAL = k == FieldKind::String ? QStringLiteral("N") : QStringLiteral("S");
        p->MASCARA = k == FieldKind::Float ? QStringLiteral("###,###,##0.00") : QString();
        if (k != FieldKind::String)
            dados.addAggregate(QStringLiteral("Agg_") + nome, QStringLiteral("SUM(") + nome + QStringLiteral(")"));
    }
    quint32 semente = 12345;
    auto sorteio = [&semente] { return semente = semente * 1664525u + 1013904223u; };
    for (int c = 0; c < 10; ++c) {
        Column &col = dados.storage(c);
        for (int r = 0; r < linhas; ++r) {
            if (c < 4)
                col.appendInt(sorteio() % (c == 0 ? 100 : 100000));
            else if (c < 8)
                col.appendFloat((sorteio() % 10000000) / 100.0);
            else
                col.appendText(QString::fromLatin1(kRegioes[sorteio() % 8]));
        }
    }
    dados.commitAppendedRows();
    dados.open();
    propriedades.Consulta.ZEBRADO = true;
    propriedades.Consulta.CORZEBRADO = 0xe0e0e0;
    propriedades.Consulta.QTDCOLUNASCONGELADAS = 1;
    std::printf("%-28s = %10d\n", "rows", linhas);

    // The program builds its pictures (the titles' sort images among them) as it starts.
    TfrmImage::Instancia();

    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    TPaginaGrid pagina(&dados, &propriedades);
    struct Regras : TRegrasGrid {
        void EstiloCelula(const Dataset &ds, int linha, int campo, CellStyle &s) override
        {
            if (campo == 0 && ds.asInteger(linha, 0) < 5)
                s.background = Qt::yellow;
        }
        QString Explicacao(const Dataset &, int, int) override { return {}; }
        bool RegistroComRegra(const Dataset &, int) override { return false; }
    };
    pagina.DefinaRegras(std::make_unique<Regras>());
    TGrid *grade = pagina.findChild<TGrid *>(QStringLiteral("Grid"));
    pagina.resize(1280, 800);
    const double montada = t.nsecsElapsed() / 1e6, cpuMontada = cpuMs();
    pagina.Entra(TIdPagina::pgGroup);
    const double vestida = t.nsecsElapsed() / 1e6, cpuVestida = cpuMs();
    pagina.show();
    QApplication::processEvents();
    grade->viewport()->repaint();
    const double primeiraPagina = t.nsecsElapsed() / 1e6, cpuPagina = cpuMs();
    // Where the first page's time goes: the widgets and the model, the columns dressed
    // (plan, totals, order), then showing and painting.
    linha("  page and model built", montada, 0);
    linha("  columns dressed", vestida - montada, 0);
    linha("show page", primeiraPagina, 0);
    cpuLinha("  page and model built", cpuMontada - cpu0);
    cpuLinha("  columns dressed", cpuVestida - cpuMontada);
    cpuLinha("  shown and painted", cpuPagina - cpuVestida);
    cpuLinha("show page", cpuPagina - cpu0);

    t.restart();
    propriedades.Colunas.Find(QStringLiteral("COLUNA1"))->PP_ORDERBY = QStringLiteral("C1");
    propriedades.Colunas.Find(QStringLiteral("COLUNA5"))->PP_ORDERBY = QStringLiteral("D2");
    pagina.OrdeneGrid();
    grade->viewport()->repaint();
    linha("two-level sort", t.nsecsElapsed() / 1e6, 1000);

    struct Busca : TBuscaFiltroGrid {
        QString ObtemFiltro() override { return QStringLiteral("COLUNA2 < 50000 and COLUNA9 = 'Norte'"); }
    };
    pagina.DefinaBusca(std::make_unique<Busca>());
    t.restart();
    double cpuFiltro = cpuMs();
    pagina.AplicaFiltroDinamico(true);
    grade->viewport()->repaint();
    const double filtro = t.nsecsElapsed() / 1e6;
    cpuFiltro = cpuMs() - cpuFiltro;
    linha("dynamic filter", filtro, 0);
    cpuLinha("dynamic filter", cpuFiltro);
    std::printf("%-28s = %10d\n", "filtered rows", dados.recordCount());
    pagina.AplicaFiltroDinamico(false);

    // A full screen of cells, painted again (each repaint asks the style hook per cell).
    grade->viewport()->repaint();
    const int vezes = 20;
    t.restart();
    for (int i = 0; i < vezes; ++i) {
        pagina.RedesenheGrid();
        grade->viewport()->repaint();
    }
    linha("paint full screen", t.nsecsElapsed() / 1e6 / vezes, 16);

    t.restart();
    grade->scrollToBottom();
    grade->viewport()->repaint();
    linha("scroll to last row", t.nsecsElapsed() / 1e6, 0);

    const QByteArray n = QByteArray::number(linhas);
    ombrix::bench::cabecalhoComparacao();
    ombrix::bench::comparacao(("grade: primeira página, " + n + " linhas").constData(), primeiraPagina, 150, "ms", 1,
                              "≤ 150 ms");
    ombrix::bench::comparacao(("grade: filtro dinâmico, " + n + " linhas").constData(), filtro, 250, "ms", 1,
                              "≤ 250 ms");
    std::printf("pico de memória: %.0f MiB\n", ombrix::bench::picoMemoriaMb());
    return ombrix::bench::limitesCumpridos() ? 0 : 1;
}
