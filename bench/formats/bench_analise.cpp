// Speed of the saved-analysis format: an analysis of 200 columns over 10 tables, 50
// filter rows, 20 colouring rules and 10 cube views (each with 6 dimensions of 50 members
// and full chart options) is written to XML (limit 100 ms) and read back (limit 100 ms).
// Prints "name = value" lines and ok/FAIL per limit; exits 1 when a limit is missed.
#include "formats/qvuanalise_grava.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {
// Cleared by any missed limit and read by main for the exit code; it starts true, so a limit that
// is met leaves it untouched.
bool g_ok = true;

// The test is inclusive: a best time of exactly 100.000 ms against a limit of 100 still prints ok.
void linha(const char *nome, double ms, double limite)
{
    const bool ok = ms <= limite;
    g_ok = g_ok && ok;
    std::printf("%-28s = %10.3f ms  (limit %.0f ms) %s\n", nome, ms, limite, ok ? "ok" : "FAIL");
}

// Builds the large document: tables T000 to T009 (the table number padded to three digits), 20
// columns each, so 200 columns with positions 0 to 199.
TDocumentoAnalise grande()
{
    TDocumentoAnalise d = NovaAnalise(TEdicaoFormato::Lumera);
    d.Consulta.Titulo = QStringLiteral("Análise grande");
    int filtros = 0;
    for (int t = 0; t < 10; ++t) {
        TTabelaAnalise &tab = d.TabelaOuNova(QStringLiteral("T%1").arg(t, 3, 10, QLatin1Char('0')));
        for (int c = 0; c < 20; ++c) {
            TColunaAnalise col;
            col.Nome = QStringLiteral("CAMPO%1").arg(c);
            TPropriedadesAnalise p;
            p.Descricao = QStringLiteral("Coluna %1 da tabela %2").arg(c).arg(t);
            p.Alinhamento = QStringLiteral("D");
            p.Negrito = p.Italico = QStringLiteral("F");
            p.Posicao = QString::number(t * 20 + c);
            p.Largura = QStringLiteral("12");
            p.NumDec = QStringLiteral("2");
            p.Totalizavel = QStringLiteral("S");
            p.Visivel = QStringLiteral("S");
            col.Propriedades = p;
            // Columns 0, 4, 8, 12 and 16 of each table take a filter, five per table, so ten
            // tables reach exactly 50 and the counter never has to cut one off.
            if (filtros < 50 && c % 4 == 0) {
                col.Filtros << TFiltroAnalise{{}, QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("20")};
                ++filtros;
            }
            tab.Colunas << col;
        }
    }
    for (int r = 0; r < 20; ++r) {
        TRegraAnalise g;
        // All twenty rules point at columns of table T000, CAMPO0 to CAMPO19.
        g.Coluna = QStringLiteral("T000.CAMPO%1").arg(r);
        g.Operador = QStringLiteral(">");
        g.Valor = r * 1.5;
        g.CorFonte = 255;
        d.Regras << g;
    }
    TCuboAnalise cubo;
    for (int v = 0; v < 10; ++v) {
        TVisaoAnalise vi;
        vi.Nome = QStringLiteral("Visão %1").arg(v);
        for (int k = 0; k < 6; ++k) {
            TColunaCuboAnalise dim;
            // k runs 0 to 5, so the dimensions are T000.CAMPO0 to T005.CAMPO5; the first three are
            // rows, the last three columns.
            dim.Nome = QStringLiteral("T00%1.CAMPO%2").arg(k % 10).arg(k);
            dim.Tipo = k < 3 ? QStringLiteral("LINHA") : QStringLiteral("COLUNA");
            dim.VerTotal = true;
            dim.Ordem = QStringLiteral("0");
            QStringList ms;
            for (int m = 0; m < 50; ++m)
                ms << QStringLiteral("Membro %1").arg(m);
            dim.MembrosVisiveis = ms;
            vi.Colunas << dim;
        }
        vi.GraficoSerie = OpcoesSerieCuboPadrao();
        vi.GraficoGeral = OpcoesGeraisCuboPadrao();
        vi.MultSumarios = false;
        cubo.Visoes << vi;
    }
    d.Cubo = cubo;
    return d;
}

// Runs f the given number of times and keeps the fastest in milliseconds, so one slow run on a
// busy machine does not miss a limit; the 1e18 start is replaced by the first run.
template<typename F>
double melhorDe(int vezes, F f)
{
    double melhor = 1e18;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        melhor = std::min(melhor, t.nsecsElapsed() / 1e6);
    }
    return melhor;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const TDocumentoAnalise d = grande();
    QByteArray bytes;
    const double escrita = melhorDe(5, [&] { bytes = EscrevaAnaliseXml(d); });
    std::printf("%-28s = %10lld bytes\n", "tamanho do arquivo", qlonglong(bytes.size()));
    linha("escrita (XML)", escrita, 100);
    TDocumentoAnalise lido;
    const double leitura = melhorDe(5, [&] {
        // Reset before each read so every run parses into an empty document, not on top of the
        // previous result; a failed read aborts, since its timing would mean nothing.
        lido = TDocumentoAnalise{};
        if (LeiaAnaliseXml(bytes, {}, lido) != ResultadoAnalise::Ok)
            std::abort();
    });
    linha("leitura (XML)", leitura, 100);
    // Writing back what was read must give the same bytes; a mismatch exits 1 whatever the timings
    // were.
    if (EscrevaAnaliseXml(lido) != bytes) {
        std::printf("ida e volta: FAIL\n");
        return 1;
    }
    return g_ok ? 0 : 1;
}
