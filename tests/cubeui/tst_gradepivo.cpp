// The pivot grid over a fixture pivot: the header trees in cells, hit tests of labels,
// buttons and data cells, the data captions, opening a label with its button, the
// dimension areas' drop, and the look of total cells.
#include "cube/qvcgradepivo.h"
#include "cube/qvfpaginadecisor.h"
#include "tests/common/componentes.h"
#include "tests/cubeui/fixturecubo.h"

#include <QMimeData>
#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::test;

namespace {

struct Fixture {
    MemoryRowSource fonte;
    TPivotCube cubo;
    TGridInfo modelo;
    TGradePivo grade;
    Fixture()
    {
        preencheVendas(fonte);
        mapeiaVendas(cubo, fonte);
        cubo.SetActive(true);
        modelo.SetCube(&cubo);
        grade.SetModelo(&modelo);
        grade.resize(800, 400);
        grade.show();
    }
    TLabelNode *rotulo(const QString &legenda, bool colunas = false)
    {
        std::function<TLabelNode *(const TLabelNodes &)> acha = [&](const TLabelNodes &nos) -> TLabelNode * {
            for (const auto &l : nos) {
                if (modelo.LabelCaption(l.get()) == legenda)
                    return l.get();
                if (TLabelNode *f = acha(l->Children))
                    return f;
            }
            return nullptr;
        };
        return acha(colunas ? modelo.ColumnTree() : modelo.RowTree());
    }
    QPoint centro(int coluna, int linha) const { return grade.RetanguloCelula(coluna, linha).center(); }
    QString rotuloEm(int coluna, int linha)
    {
        bool colunas = false;
        TLabelNode *l = grade.RotuloEm(centro(coluna, linha), colunas);
        return l ? modelo.LabelCaption(l) + (colunas ? "|c" : "|l") : QString("-");
    }
};

QRect celulas(const TLabelNode *l) { return QRect(QPoint(l->Left, l->Top), QPoint(l->Right, l->Bottom)); }

} // namespace

class TstGradePivo : public QObject
{
    Q_OBJECT
private slots:
    void cabecalhos();
    void acertos_data();
    void acertos();
    void botaoAbreEFecha();
    void soltaDimensao();
    void fundoDosTotais();
};

void TstGradePivo::cabecalhos()
{
    Fixture f;
    // One row-label column (Região), one column-label row (Mês) and the three caption
    // rows of the data columns (summary, function, sub-function).
    QCOMPARE(f.grade.ColunasCabecalho(), 1);
    QCOMPARE(f.grade.LinhasRotuloColuna(), 1);
    QCOMPARE(f.grade.LinhasCabecalho(), 4);
    QCOMPARE(f.grade.ColCount(), 1 + 3);
    QCOMPARE(f.grade.RowCount(), 4 + 4);   // Norte, Sul, Leste, Total
    QCOMPARE(celulas(f.rotulo("Norte")), QRect(QPoint(0, 4), QPoint(0, 4)));
    QCOMPARE(celulas(f.rotulo("Leste")), QRect(QPoint(0, 6), QPoint(0, 6)));
    QCOMPARE(celulas(f.rotulo("02", true)), QRect(QPoint(2, 0), QPoint(2, 0)));
    QCOMPARE(f.grade.LegendaDados(0, 0), QString("Valor"));
    QCOMPARE(f.grade.LegendaDados(0, 1), QString("Soma"));
    QCOMPARE(f.grade.TextoDado(0, 0), QString("15,00"));   // Norte in 01
    QCOMPARE(f.grade.TextoDado(3, 2), QString("40,00"));   // the grand total

    // Opening Norte into products: a second row-label column; Norte spans its three rows.
    f.modelo.ExpandNode(f.rotulo("Norte"), false, false);
    QCOMPARE(f.grade.ColunasCabecalho(), 2);
    QCOMPARE(celulas(f.rotulo("Norte")), QRect(QPoint(0, 4), QPoint(0, 6)));
    const TLabelNode *a = f.rotulo("A");
    QCOMPARE(celulas(a), QRect(QPoint(1, 4), QPoint(1, 4)));
    QCOMPARE(a->Parent, f.rotulo("Norte"));
    QCOMPARE(celulas(f.rotulo("Sul")), QRect(QPoint(0, 7), QPoint(1, 7)));   // a closed label spans to the data
    QCOMPARE(f.modelo.RowCaptions().size(), size_t(2));
    QCOMPARE(f.modelo.RowCaptions()[1].Left, 1);
    QCOMPARE(f.grade.TextoDado(1, 0), QString("5,00"));   // Norte B in 01
}

void TstGradePivo::acertos_data()
{
    QTest::addColumn<int>("coluna");
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("row label") << 0 << 5 << "Sul|l";
    QTest::newRow("grand total row") << 0 << 7 << "Total|l";
    QTest::newRow("column label") << 2 << 0 << "02|c";
    QTest::newRow("total column") << 3 << 0 << "Total|c";
    QTest::newRow("data cell") << 1 << 4 << "-";
    QTest::newRow("data caption") << 1 << 2 << "-";
    QTest::newRow("corner") << 0 << 0 << "-";
}

void TstGradePivo::acertos()
{
    QFETCH(int, coluna);
    QFETCH(int, linha);
    QFETCH(QString, esperado);
    Fixture f;
    QCOMPARE(f.rotuloEm(coluna, linha), esperado);
    int c = -1, r = -1;
    QVERIFY(f.grade.CelulaEm(f.centro(coluna, linha), c, r));
    QCOMPARE(c, coluna);
    QCOMPARE(r, linha);
    int ld = -1, cd = -1;
    QCOMPARE(f.grade.DadoEm(f.centro(coluna, linha), ld, cd), coluna >= 1 && linha >= 4);
    // The model's own hit test answers in the same cells.
    if (esperado.endsWith("|l"))
        QCOMPARE(f.modelo.LabelCaption(f.modelo.NodeAt(false, coluna, linha)), esperado.chopped(2));
}

void TstGradePivo::botaoAbreEFecha()
{
    Fixture f;
    TLabelNode *norte = f.rotulo("Norte");
    const QRect botao = f.grade.RetanguloBotao(norte, false);
    QVERIFY(!botao.isEmpty());
    bool colunas = true, noBotao = false;
    QCOMPARE(f.grade.RotuloEm(botao.center(), colunas, &noBotao), norte);
    QVERIFY(noBotao && !colunas);
    // Beside the button the label is hit, not its button.
    f.grade.RotuloEm(f.grade.RetanguloCelula(0, 4).center() + QPoint(30, 0), colunas, &noBotao);
    QVERIFY(!noBotao);
    QTest::mouseClick(f.grade.viewport(), Qt::LeftButton, {}, botao.center());
    QVERIFY(norte->IsExpanded());
    QCOMPARE(f.modelo.RowLeafCount(), 3 + 3);
    // The button of the grand total does not exist; the one of Norte closes it again.
    QVERIFY(f.grade.RetanguloBotao(f.rotulo("Total"), false).isEmpty());
    QTest::mouseClick(f.grade.viewport(), Qt::LeftButton, {}, f.grade.RetanguloBotao(norte, false).center());
    QVERIFY(!norte->IsExpanded());
    QCOMPARE(f.modelo.RowLeafCount(), 4);
}

void TstGradePivo::soltaDimensao()
{
    Fixture f;
    TAreasDimensoes areas;
    areas.SetModelo(&f.modelo);
    areas.resize(600, areas.sizeHint().height());
    areas.show();
    const int mes = f.modelo.ColumnDims().front();
    QVERIFY(!areas.RetanguloChip(mes).isEmpty());
    // Month dropped before the first row dimension.
    const QRect regiao = areas.RetanguloChip(f.modelo.RowDims().front());
    const QPoint alvo(regiao.left() + 2, regiao.center().y());
    TDimGroup area = dgNone;
    int pos = -1;
    QVERIFY(areas.DestinoEm(alvo, area, pos));
    QCOMPARE(int(area), int(dgRow));
    QCOMPARE(pos, 0);
    QMimeData mime;
    mime.setData("application/x-ombrix-dimensao", QByteArray::number(mes));
    QVERIFY(areas.Solta(&mime, alvo));
    QMimeData outra;
    outra.setText("REGIAO");
    QVERIFY(!areas.Solta(&outra, alvo));   // only dragged dimensions are taken
    QCOMPARE(f.modelo.RowDims().size(), size_t(3));
    QCOMPARE(f.modelo.RowDims().front(), mes);
    QVERIFY(f.modelo.ColumnDims().empty());
    // The chip moved with it; the grid follows: one data column (the virtual column leaf).
    QVERIFY(areas.RetanguloChip(mes).top() > regiao.top() - 1);
    QCOMPARE(f.grade.ColCount(), f.grade.ColunasCabecalho() + 1);
    // Dropped at the end of the page area.
    areas.Move(mes, dgPage, 0);
    QCOMPARE(f.modelo.PageDims(), std::vector<int>{mes});
}

void TstGradePivo::fundoDosTotais()
{
    MemoryRowSource fonte;
    preencheVendas(fonte);
    TPaginaDecisor pagina;
    mapeiaVendas(pagina.Cubo(), fonte);
    pagina.PrepareGrafico({});
    pagina.resize(900, 600);
    pagina.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pagina));
    TGradePivo &g = *ombrix::test::componente<TGradePivo>(pagina, "CubeGrid");
    const QImage imagem = g.viewport()->grab().toImage();
    auto pixel = [&](int coluna, int linha) {
        const QRect r = g.RetanguloCelula(coluna, linha);
        return imagem.pixelColor(r.left() + 3, r.top() + 3);
    };
    const QColor total(248, 244, 214);
    QCOMPARE(pixel(3, 4), total);                  // Norte in the total column
    QCOMPARE(pixel(1, 7), total);                  // the total row in 01
    QVERIFY(pixel(1, 4) != total);                 // Norte in 01
    QVERIFY(g.UltimaPintura() >= 0);
}

QTEST_MAIN(TstGradePivo)
#include "tst_gradepivo.moc"
