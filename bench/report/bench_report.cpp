// Speed of the grid listing, offscreen: laying out 10,000 rows with two break levels and
// totals into pages (limit 2 s), writing 200 of those pages as a PDF (3 s), and showing
// the first page in the preview once the report is there (300 ms). Prints one
// "name = value" line per figure and ok/FAIL per limit; exits 1 when a limit is missed.
//   bench_report [rows]
#include "output/qvfpreview.h"
#include "output/qvuimpressao.h"
#include "output/qvulistagem.h"

#include "bench/figuras.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace ombrix::relatorio;
using namespace ombrix::dataset;
using ombrix::bench::linha;

namespace {

const char *kRegioes[] = {"Norte", "Sul", "Leste", "Oeste", "Centro"};
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int linhas = argc > 1 ? std::atoi(argv[1]) : 10000;

    MemoryRows r;
    r.addField(Field(QStringLiteral("COLUNA1"), FieldKind::String, 20));
    r.addField(Field(QStringLiteral("COLUNA2"), FieldKind::Integer));
    r.addField(Field(QStringLiteral("COLUNA3"), FieldKind::String, 40));
    r.addField(Field(QStringLiteral("COLUNA4"), FieldKind::Float));
    r.addField(Field(QStringLiteral("COLUNA5"), FieldKind::Float));
    for (int i = 0; i < linhas; ++i)
        r.appendRow({QString::fromLatin1(kRegioes[i * 5 / linhas]), i / 50, QStringLiteral("Cliente número %1").arg(i),
                     i * 1.25, double(i % 97)});

    TEntradaListagem e;
    e.Titulo = QStringLiteral("Vendas por região e loja");
    e.Empresa = QStringLiteral("Comércio Ação Ltda.");
    const char *rotulos[] = {"Região", "Loja", "Cliente", "Valor", "Quantidade"};
    for (int c = 0; c < 5; ++c) {
        TColunaListagem col;
        col.Campo = c;
        col.Nome = QStringLiteral("COLUNA%1").arg(c + 1);
        col.Rotulo = QString::fromUtf8(rotulos[c]);
        col.Qualificado = QStringLiteral("V.C%1").arg(c);
        col.Largura = c == 2 ? 200 : 90;
        if (c >= 3) {
            col.Rodape = QStringLiteral("1");
            col.TotalGrid = 1;
            col.CampoSoma = c;
            col.Mascara = QStringLiteral("###,###,##0.00");
            col.Alinhamento = Qt::AlignRight;
        }
        e.Colunas.push_back(col);
    }
    e.Niveis = {TNivelListagem{QStringLiteral("V.C0"), false, {}, {0}}, TNivelListagem{QStringLiteral("V.C1"), false, {}, {1}}};
    e.Zebrado = true;
    e.CorZebra = QColor(230, 230, 250);

    QElapsedTimer t;
    t.start();
    auto doc = std::make_shared<TDocumentoRelatorio>(MontaListagem(e, r));
    linha("layout 10000 rows, 2 levels", t.nsecsElapsed() / 1e6, 2000);
    std::printf("%-28s = %10d\n", "pages", int(doc->Paginas.size()));

    TDocumentoRelatorio pdf = *doc;
    while (pdf.Paginas.size() < 200)
        pdf.Paginas.insert(pdf.Paginas.end(), doc->Paginas.begin(), doc->Paginas.end());
    pdf.Paginas.resize(200);
    QTemporaryDir dir;
    t.restart();
    GravePdf(pdf, dir.filePath(QStringLiteral("bench.pdf")));
    linha("pdf 200 pages", t.nsecsElapsed() / 1e6, 3000);

    TPaginaPreview p;
    p.resize(1000, 800);
    p.show();
    t.restart();
    p.Mostre(doc);
    QApplication::processEvents();
    linha("first preview page", t.nsecsElapsed() / 1e6, 300);
    return ombrix::bench::limitesCumpridos() ? 0 : 1;
}
