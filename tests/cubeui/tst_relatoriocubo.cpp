// The cube report: the pivot copied into the text matrix, the page geometry, strips and
// tiles with their labels, the hidden function header, the header and filter memo, the
// chart band, and the PDF read back with pdftotext.
#include "tests/common/leitores.h"
#include "cube/qvcrelatoriocubo.h"
#include "cube/xhgridinfo.h"
#include "output/qvuimpressao.h"
#include "tests/cubeui/fixturecubo.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::test;
using namespace ombrix::relatorio;

namespace {

constexpr double MmPorPixel = 25.4 / 96.0;

struct Vendas {
    MemoryRowSource fonte;
    TPivotCube cubo;
    TGridInfo modelo;
    Vendas()
    {
        preencheVendas(fonte);
        mapeiaVendas(cubo, fonte);
        cubo.SetActive(true);
        modelo.SetCube(&cubo);
    }
};

// A pivot of Linhas x Colunas members ("L0001" on rows, "C01" on columns), value 1 each.
struct Grande {
    MemoryRowSource fonte;
    TPivotCube cubo;
    TGridInfo modelo;
    Grande(int Linhas, int Colunas, bool DoisSumarios = false, const QString &LegendaColuna = QStringLiteral("Coluna"),
           const QString &PrefixoLinha = QStringLiteral("L"))
    {
        fonte.addColumn("LIN", ftString, "Linha");
        fonte.addColumn("COL", ftString, "Coluna");
        fonte.addColumn("V", ftFloat, "V");
        fonte.addColumn("W", ftFloat, "W");
        for (int l = 0; l < Linhas; ++l)
            for (int c = 0; c < Colunas; ++c)
                fonte.appendRow({PrefixoLinha + QStringLiteral("%1").arg(l, 4, 10, QLatin1Char('0')),
                                 QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0')), 1.0, 2.0});
        TPivotCubeOptions o;
        o.ShowProgressBar = false;
        cubo.SetOptions(o);
        cubo.SetDataSet(&fonte);
        cubo.DimensionMap().Clear();
        cubo.SyncDimensionMap();
        cubo.SetFieldAsDimension("LIN", dgRow)->DisplayName = "Linha";
        cubo.SetFieldAsDimension("COL", dgCol)->DisplayName = LegendaColuna;
        cubo.SetFieldAsSummary("V")->DisplayName = "V";
        if (DoisSumarios)
            cubo.SetFieldAsSummary("W")->DisplayName = "W";
        cubo.SetActive(true);
        modelo.SetCube(&cubo);
    }
};

QStringList rotulosPagina(const TDocumentoRelatorio &d)
{
    QStringList out;
    for (const TPagina &p : d.Paginas)
        for (const TPrimitivo &t : p.Itens)
            if (t.Banda == TTipoBanda::RodapePagina)
                out << t.Texto;
    return out;
}

const TPrimitivo *texto(const TPagina &p, const QString &Texto)
{
    for (const TPrimitivo &t : p.Itens)
        if (t.Texto.trimmed() == Texto)
            return &t;
    return nullptr;
}

} // namespace

class TestRelatorioCubo : public QObject
{
    Q_OBJECT
private slots:
    void matriz();
    void geometria_data();
    void geometria();
    void faixasEPaginas();
    void continuacaoDeRotulo();
    void legendasInteiras();
    void rotulosCortados();
    void cabecalhoDeFuncoesEscondido();
    void filtroComExcecoes();
    void grafico();
    void pdf();
};

void TestRelatorioCubo::matriz()
{
    Vendas v;
    const TMatrizCubo m = MontaMatrizCubo(v.modelo);
    QCOMPARE(m.Fc, 1);  // Região, closed: Produto is not shown yet
    QCOMPARE(m.Fr, 4);  // one column label row + three data caption rows
    QCOMPARE(m.Celula(0, 0), QStringLiteral("1Mês"));
    QCOMPARE(m.Celula(0, 1), QStringLiteral("2Região"));
    QCOMPARE(m.Celula(m.Fc, 0), QStringLiteral("301"));
    QCOMPARE(m.Celula(m.Fc, 1), QStringLiteral("5Valor"));
    QCOMPARE(m.Celula(0, m.Fr), QStringLiteral("4Norte"));
    // North, January: 10 + 5; the grand total in the last cell is a total value.
    QCOMPARE(m.Celula(m.Fc, m.Fr), QStringLiteral("615,00"));
    QCOMPARE(m.Celula(m.Colunas - 1, m.Linhas - 1), QStringLiteral("740,00"));
    QCOMPARE(m.Celula(0, m.Linhas - 1), QStringLiteral("4Total"));
    QCOMPARE(m.Celula(m.Fc, m.Fr - 2), QStringLiteral("5Soma"));
    QVERIFY(m.Log.isEmpty());
    // Opening the regions shows their products and the second row caption.
    std::vector<TLabelNode *> regioes;
    for (const auto &n : v.modelo.RowTree())
        if (!n->IsTotal())
            regioes.push_back(n.get());
    for (TLabelNode *n : regioes)
        v.modelo.ExpandNode(n, false, false);
    const TMatrizCubo aberto = MontaMatrizCubo(v.modelo);
    QCOMPARE(aberto.Fc, 2);
    QCOMPARE(aberto.Celula(1, 1), QStringLiteral("2Produto"));
    QCOMPARE(aberto.Celula(1, aberto.Fr), QStringLiteral("4A"));
    // A cell without data prints nothing (an average of nothing is no zero).
    int vazias = 0;
    for (int i = 0; i < v.modelo.DataColumnCount(); ++i)
        for (int j = 0; j < v.modelo.RowLeafCount(); ++j) {
            double valor = 0;
            const bool tem = v.modelo.GetDataCellValue(j, i, valor);
            QCOMPARE(aberto.Celula(aberto.Fc + i, aberto.Fr + j).isEmpty(), !tem);
            vazias += tem ? 0 : 1;
        }
    QVERIFY(vazias > 0);
}

void TestRelatorioCubo::geometria_data()
{
    QTest::addColumn<double>("razao");
    QTest::addColumn<double>("extra");
    QTest::addColumn<int>("largura120");
    QTest::addColumn<int>("p");
    QTest::newRow("fontes iguais") << 1.0 << 0.2 << 100 << 16;
    QTest::newRow("celula 30% mais estreita") << 1 / 0.7 << 0.25 << 71 << 11;
    QTest::newRow("celula larga") << 0.5 << 0.1 << 200 << 32;
}

void TestRelatorioCubo::geometria()
{
    QFETCH(double, razao);
    QFETCH(double, extra);
    QFETCH(int, largura120);
    QFETCH(int, p);
    const TGeometriaCubo g = GeometriaCubo(razao, QSizeF(210, 297));
    QCOMPARE(g.Extra, extra);
    QCOMPARE(int(std::nearbyint(120 / (g.Razao + g.Extra))), largura120);
    QCOMPARE(g.P, p);
    QCOMPARE(g.U, 718);  // 190 mm at 96 dots per inch
    QCOMPARE(g.H, 1047 - p);
}

void TestRelatorioCubo::faixasEPaginas()
{
    // 150 rows need more than one page; 20 data columns of 96 px need two strips.
    Grande gr(150, 19);
    TOpcoesRelatorioCubo o;
    o.Titulo = QStringLiteral("Vendas");
    o.Versao = QStringLiteral("OmbrixBI - Versão 3.3a - R3");
    const TMatrizCubo m = MontaMatrizCubo(gr.modelo);
    const TDocumentoRelatorio d = MontaRelatorioCubo(m, o, GeometriaCubo(1.0, QSizeF(210, 297)));
    const QStringList rotulos = rotulosPagina(d);
    QCOMPARE(rotulos, (QStringList{"1/A", "2/A", "3/A", "1/B", "2/B", "3/B", "1/C", "2/C", "3/C"}));
    QCOMPARE(int(d.Paginas.size()), rotulos.size());
    // The header only on the first page; the row labels and the dimension captions on
    // every strip, so each page reads by itself.
    QVERIFY(texto(d.Paginas[0], QStringLiteral("Criado por:")));
    QVERIFY(texto(d.Paginas[0], QStringLiteral("Vendas")));
    for (size_t i = 1; i < d.Paginas.size(); ++i)
        QVERIFY(!texto(d.Paginas[i], QStringLiteral("Criado por:")));
    for (size_t i : {size_t(0), size_t(3), size_t(6)}) {
        QVERIFY(texto(d.Paginas[i], QStringLiteral("L0000")));
        QVERIFY(texto(d.Paginas[i], QStringLiteral("Coluna")));
        QVERIFY(texto(d.Paginas[i], QStringLiteral("Linha")));
        const TPrimitivo *l = texto(d.Paginas[i], QStringLiteral("L0000"));
        QCOMPARE(l->Ret.left(), 10.0);
    }
    QVERIFY(texto(d.Paginas[4], QStringLiteral("L0100")) || texto(d.Paginas[4], QStringLiteral("L0080")));
    // Strip B starts with the first data column strip A did not print.
    QVERIFY(!texto(d.Paginas[3], m.Celula(m.Fc, 0).mid(1)));
    // Every row of the matrix printed once per strip: the grand total is on the last page.
    const QString total = m.Celula(m.Colunas - 1, m.Linhas - 1);
    QCOMPARE(QString(total).remove(QLatin1Char('.')), QStringLiteral("72850,00"));
    QVERIFY(texto(d.Paginas.back(), total.mid(1)));
    // Every box keeps inside the page.
    for (const TPagina &p : d.Paginas)
        for (const TPrimitivo &t : p.Itens)
            QVERIFY(t.Ret.bottom() <= 297 && t.Ret.right() <= 210.5);
}

void TestRelatorioCubo::continuacaoDeRotulo()
{
    // Two summaries under each month; a data column wider than half the page makes each
    // strip one column, so every month label crosses into the next strip.
    Grande gr(3, 2, true);
    TOpcoesRelatorioCubo o;
    o.LarguraColuna = [](int) { return 500; };
    const TMatrizCubo m = MontaMatrizCubo(gr.modelo);
    QCOMPARE(m.Celula(m.Fc, 0), QStringLiteral("3C00"));
    QVERIFY(m.Vazia(m.Fc + 1, 0));
    const TDocumentoRelatorio d = MontaRelatorioCubo(m, o, GeometriaCubo(1.0, QSizeF(210, 297)));
    auto caixaLinha0 = [&](const TPagina &p) -> const TPrimitivo * {
        for (const TPrimitivo &t : p.Itens)
            if (t.Banda == TTipoBanda::CabecalhoColunas && t.CorTexto == QColor(0, 0, 255) && std::abs(t.Ret.top() - 10) < 0.01)
                return &t;
        return nullptr;
    };
    // Strips: the row-label column (A), then C00/V (B), C00/W (C)...
    const QStringList rotulos = rotulosPagina(d);
    QCOMPARE(rotulos.first(), QStringLiteral("1/A"));
    int pc = rotulos.indexOf(QStringLiteral("1/B")), pd = rotulos.indexOf(QStringLiteral("1/C"));
    QVERIFY(pc > 0 && pd > pc);
    const TPrimitivo *inicio = caixaLinha0(d.Paginas[size_t(pc)]);
    const TPrimitivo *resto = caixaLinha0(d.Paginas[size_t(pd)]);
    QVERIFY(inicio && resto);
    QCOMPARE(inicio->Texto, QStringLiteral(" C00"));
    QVERIFY(!inicio->Moldura.Direita);
    // The rest of the box names its member again.
    QCOMPARE(resto->Texto, QStringLiteral(" C00"));
    QVERIFY(resto->Moldura.Direita);
}

void TestRelatorioCubo::legendasInteiras()
{
    // A long dimension caption over narrow row labels: the row-label column widens so
    // that the whole caption shows, on every strip.
    Grande gr(3, 12, false, QStringLiteral("Data do Pedido (mes)"));
    TOpcoesRelatorioCubo o;
    o.LarguraColuna = [](int c) { return c == 0 ? 40 : 160; };
    const TMatrizCubo m = MontaMatrizCubo(gr.modelo);
    const TDocumentoRelatorio d = MontaRelatorioCubo(m, o, GeometriaCubo(1.0, QSizeF(210, 297)));
    QVERIFY(rotulosPagina(d).contains(QStringLiteral("1/B")));
    QFont f = o.FonteCelula.ParaQFont(96);
    QImage tela(1, 1, QImage::Format_RGB32);
    tela.setDotsPerMeterX(3780);
    tela.setDotsPerMeterY(3780);
    const double precisa = QFontMetricsF(f, &tela).horizontalAdvance(QStringLiteral("Data do Pedido (mes)  ")) * MmPorPixel;
    int paginas = 0;
    for (const TPagina &p : d.Paginas) {
        const TPrimitivo *t = texto(p, QStringLiteral("Data do Pedido (mes)"));
        if (!t)
            continue;
        ++paginas;
        QVERIFY2(t->Ret.width() >= precisa, qPrintable(QString::number(t->Ret.width())));
        QVERIFY(texto(p, QStringLiteral("L0000")));
    }
    QCOMPARE(paginas, rotulosPagina(d).size());
    // OMBRIX_PNG_DIR=folder keeps the report as PDF for a human look.
    if (const QString pasta = qEnvironmentVariable("OMBRIX_PNG_DIR"); !pasta.isEmpty())
        QVERIFY(GravePdf(d, QDir(pasta).filePath(QStringLiteral("relatoriocubo_faixas.pdf"))));
}

void TestRelatorioCubo::rotulosCortados()
{
    // Member captions wider than their boxes end in "…" and fit the box; those that fit
    // are whole.
    Grande gr(3, 2, false, QStringLiteral("Coluna"), QStringLiteral("Farmácia Pereira & Filhos Ltda "));
    TOpcoesRelatorioCubo o;
    o.LarguraColuna = [](int c) { return c == 0 ? 70 : 96; };
    const TMatrizCubo m = MontaMatrizCubo(gr.modelo);
    const TDocumentoRelatorio d = MontaRelatorioCubo(m, o, GeometriaCubo(1.0, QSizeF(210, 297)));
    QFont f = o.FonteCelula.ParaQFont(96);
    QImage tela(1, 1, QImage::Format_RGB32);
    tela.setDotsPerMeterX(3780);
    tela.setDotsPerMeterY(3780);
    int cortados = 0, inteiros = 0;
    for (const TPagina &p : d.Paginas)
        for (const TPrimitivo &t : p.Itens) {
            if (t.Banda != TTipoBanda::Detalhe && t.Banda != TTipoBanda::CabecalhoColunas)
                continue;
            if (t.Texto.contains(QStringLiteral("Farm"))) {
                QVERIFY2(t.Texto.endsWith(QChar(0x2026)), qPrintable(t.Texto));
                const double largura = QFontMetricsF(f, &tela).horizontalAdvance(t.Texto) * MmPorPixel;
                QVERIFY2(largura <= t.Ret.width(), qPrintable(t.Texto));
                ++cortados;
            } else if (t.Texto.trimmed() == QStringLiteral("C00")) {
                ++inteiros;
            }
        }
    QStringList vistos;
    for (const TPagina &p : d.Paginas)
        for (const TPrimitivo &t : p.Itens)
            vistos << t.Texto + QStringLiteral("@%1").arg(t.Ret.width());
    QVERIFY2(cortados >= 3, qPrintable(vistos.join(u'|')));
    QVERIFY(inteiros >= 1);
}

void TestRelatorioCubo::cabecalhoDeFuncoesEscondido()
{
    Vendas v;
    const TMatrizCubo m = MontaMatrizCubo(v.modelo);
    const TGeometriaCubo g = GeometriaCubo(1.0, QSizeF(210, 297));
    TOpcoesRelatorioCubo o;
    const TDocumentoRelatorio visivel = MontaRelatorioCubo(m, o, g);
    o.EscondeCabecalhoFuncoes = true;
    const TDocumentoRelatorio escondido = MontaRelatorioCubo(m, o, g);
    const TPrimitivo *a = texto(visivel.Paginas[0], QStringLiteral("Norte"));
    const TPrimitivo *b = texto(escondido.Paginas[0], QStringLiteral("Norte"));
    QVERIFY(a && b);
    QCOMPARE(a->Ret.top() - b->Ret.top(), 2 * g.P * MmPorPixel);
    const TPrimitivo *ca = texto(visivel.Paginas[0], QStringLiteral("Região"));
    const TPrimitivo *cb = texto(escondido.Paginas[0], QStringLiteral("Região"));
    QCOMPARE(ca->Ret.height(), 3 * g.P * MmPorPixel);
    QCOMPARE(cb->Ret.height(), g.P * MmPorPixel);
    // The column label stays where it is.
    QCOMPARE(texto(visivel.Paginas[0], QStringLiteral("01"))->Ret, texto(escondido.Paginas[0], QStringLiteral("01"))->Ret);
}

void TestRelatorioCubo::filtroComExcecoes()
{
    Vendas v;
    TDimensionState *regiao = v.modelo.DimStates().FindByName(QStringLiteral("REGIAO"));
    QVERIFY(regiao);
    int ocultos = 0;
    for (const auto &mb : regiao->MemberTree())
        if (mb->Caption != QStringLiteral("Norte")) {
            mb->Visible = false;
            ++ocultos;
        }
    QCOMPARE(ocultos, 2);
    const QString filtro = AdicioneExcecoesFiltro(v.modelo, QStringLiteral("Ano = 2026"),
                                                  [](const QString &c) { return c == "REGIAO" ? QString("Região") : c; });
    QCOMPARE(filtro, QStringLiteral("Ano = 2026\r\r Região Exceto: Sul, Leste"));
    QCOMPARE(AdicioneExcecoesFiltro(v.modelo, QString(), {}), QStringLiteral(" Região Exceto: Sul, Leste"));

    TOpcoesRelatorioCubo o;
    o.Filtro = filtro;
    const TGeometriaCubo g = GeometriaCubo(1.0, QSizeF(210, 297));
    const TDocumentoRelatorio d = MontaRelatorioCubo(MontaMatrizCubo(v.modelo), o, g);
    const TPrimitivo *memo = nullptr;
    for (const TPrimitivo &t : d.Paginas[0].Itens)
        if (t.Texto.startsWith(QStringLiteral("Ano")))
            memo = &t;
    QVERIFY(memo);
    QCOMPARE(memo->Ret.height(), 48 * MmPorPixel);
    // The first grid row starts below the memo: 79 + 48 px from the top margin.
    QCOMPARE(texto(d.Paginas[0], QStringLiteral("Mês"))->Ret.top(), 10 + (79 + 48) * MmPorPixel);
}

void TestRelatorioCubo::grafico()
{
    Vendas v;
    const TMatrizCubo m = MontaMatrizCubo(v.modelo);
    const TGeometriaCubo g = GeometriaCubo(1.0, QSizeF(210, 297));
    TOpcoesRelatorioCubo o;
    QSize pedido;
    o.Grafico = [&pedido](QSize s) {
        pedido = s;
        QImage i(s, QImage::Format_RGB32);
        i.fill(Qt::green);
        return i;
    };
    auto imagens = [](const TDocumentoRelatorio &d) {
        int n = 0;
        for (const TPagina &p : d.Paginas)
            for (const TPrimitivo &t : p.Itens)
                n += t.Tipo == TTipoPrimitivo::Imagem;
        return n;
    };
    o.Modo = 0;
    TDocumentoRelatorio d = MontaRelatorioCubo(m, o, g);
    QCOMPARE(int(d.Paginas.size()), 1);
    QCOMPARE(imagens(d), 0);
    o.Modo = 1;
    d = MontaRelatorioCubo(m, o, g);
    QCOMPARE(int(d.Paginas.size()), 2);
    QCOMPARE(imagens(d), 1);
    QCOMPARE(pedido, QSize(g.U, g.Comprimento - 79));
    o.Modo = 2;
    d = MontaRelatorioCubo(m, o, g);
    QCOMPARE(int(d.Paginas.size()), 1);
    QVERIFY(texto(d.Paginas[0], QStringLiteral("Criado por:")));
    // No chart to draw: the band is left out and the report says so.
    o.Grafico = nullptr;
    d = MontaRelatorioCubo(m, o, g);
    QCOMPARE(int(d.Paginas.size()), 0);
    QCOMPARE(d.Avisos.size(), 1);
}

void TestRelatorioCubo::pdf()
{
    OMBRIX_REQUIRE_PROGRAM("pdftotext", "poppler-utils");
    Grande gr(60, 3);
    TOpcoesRelatorioCubo o;
    o.Titulo = QStringLiteral("Relatório de linhas");
    QStringList log;
    const TDocumentoRelatorio d = MontaRelatorioCubo(gr.modelo, o, &log);
    QVERIFY(log.isEmpty());
    QCOMPARE(rotulosPagina(d), (QStringList{"1/A", "2/A"}));
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("cubo.pdf"));
    QString erro;
    QVERIFY2(GravePdf(d, arquivo, &erro), qPrintable(erro));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString t = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *s : {"Relatório de linhas", "Criado por:", "1/A", "2/A", "L0000", "L0059", "C02", "Total", "180,00"})
        QVERIFY2(t.contains(QString::fromUtf8(s)), s);
    QCOMPARE(t.count(QLatin1Char('\f')), 2);
}

QTEST_MAIN(TestRelatorioCubo)
#include "tst_relatoriocubo.moc"
