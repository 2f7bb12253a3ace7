// The facts of a pivot cell on screen: a double-click on a data cell (or the data-cell menu
// of the cube page) opens the fact-table editor with exactly the facts of that cell; cells
// without facts and calculated summaries open nothing; values can be changed only with key
// fields and a handler, and an accepted change shows in the grid.
#include "cube/qvcfatos.h"
#include "cube/qvcgradepivo.h"
#include "cube/qvctextoscubo.h"
#include "cube/qvfpaginadecisor.h"
#include "tests/common/componentes.h"
#include "tests/cubeui/fixturecubo.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::test;

namespace {

// The cube page over the sales fixture: region on rows, month on columns.
struct Pagina {
    MemoryRowSource fonte;
    TPaginaDecisor pagina;
    // What the editor showed each time it opened: the captions, then one line per fact.
    QList<QStringList> mostrados;
    bool editavel = false;
    explicit Pagina(const QString &Chaves = {})
    {
        preencheVendas(fonte);
        mapeiaVendas(pagina.Cubo(), fonte);
        pagina.Cubo().KeyFields = Chaves;
        pagina.resize(900, 600);
        pagina.PrepareGrafico({});
        pagina.show();
        grade().RespostaEditorFatos = [this](TEditorFatos &d) {
            QAbstractItemModel *m = d.Tabela->model();
            QStringList linhas, legendas;
            for (int c = 0; c < m->columnCount(); ++c)
                legendas << m->headerData(c, Qt::Horizontal).toString();
            linhas << legendas.join("|");
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList valores;
                for (int c = 0; c < m->columnCount(); ++c)
                    valores << m->index(r, c).data().toString();
                linhas << valores.join("|");
            }
            mostrados << linhas;
            editavel = d.Tabela->editTriggers() != QAbstractItemView::NoEditTriggers &&
                       (m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
            for (int c = 1; c < m->columnCount(); ++c)
                if (m->flags(m->index(0, c)) & Qt::ItemIsEditable)
                    editavel = false, mostrados.last() << "dimension editable";
            return edita ? edita(d) : int(QDialog::Rejected);
        };
    }
    TGridInfo &m() { return pagina.Modelo(); }
    TGradePivo &grade() { return *ombrix::test::componente<TGradePivo>(pagina, "CubeGrid"); }
    TLabelNode *rotulo(const QString &legenda)
    {
        for (const auto &l : m().RowTree())
            if (m().LabelCaption(l.get()) == legenda)
                return l.get();
        return nullptr;
    }
    void duploClique(int Coluna, int Linha)
    {
        const QPoint p = grade().RetanguloCelula(grade().ColunasCabecalho() + Coluna, grade().LinhasCabecalho() + Linha).center();
        QTest::mouseDClick(grade().viewport(), Qt::LeftButton, {}, p);
    }
    std::function<int(TEditorFatos &)> edita;
};

QAction *acao(QMenu *m, const QString &texto)
{
    for (QAction *a : m->actions())
        if (a->text() == texto)
            return a;
    return nullptr;
}

} // namespace

class TstFatosCelula : public QObject
{
    Q_OBJECT
private slots:
    void duploCliqueListaOsFatos_data();
    void duploCliqueListaOsFatos();
    void semFatosNadaAbre();
    void edicao_data();
    void edicao();
};

void TstFatosCelula::duploCliqueListaOsFatos_data()
{
    QTest::addColumn<int>("coluna");   // data column: 01, 02, Total
    QTest::addColumn<int>("linha");    // row leaf: Norte, Sul, Leste, Total
    QTest::addColumn<QStringList>("fatos");
    QTest::newRow("Norte in 01") << 0 << 0 << QStringList{"10,00|Norte|A|01", "5,00|Norte|B|01"};
    QTest::newRow("total of Sul") << 2 << 1 << QStringList{"3,00|Sul|A|01", "4,00|Sul|A|02"};
    QTest::newRow("total of 02") << 1 << 3
                                 << QStringList{"7,00|Norte|A|02", "4,00|Sul|A|02", "8,00|Leste|C|02", "2,00|Norte|B|02"};
    QTest::newRow("grand total") << 2 << 3
                                 << QStringList{"10,00|Norte|A|01", "5,00|Norte|B|01", "7,00|Norte|A|02", "3,00|Sul|A|01",
                                                "4,00|Sul|A|02", "8,00|Leste|C|02", "1,00|Leste|A|01", "2,00|Norte|B|02"};
}

void TstFatosCelula::duploCliqueListaOsFatos()
{
    QFETCH(int, coluna);
    QFETCH(int, linha);
    QFETCH(QStringList, fatos);
    Pagina p;
    p.duploClique(coluna, linha);
    QCOMPARE(p.mostrados.size(), 1);
    QCOMPARE(p.mostrados[0], QStringList{"Valor|Região|Produto|Mês"} + fatos);
    QVERIFY(!p.editavel);   // no key fields, no handler
    // The data-cell menu of the page opens the same list.
    QMenu *menu = p.pagina.MenuDados(coluna, false, {}, linha);
    QAction *item = acao(menu, TextosCubo::RegistrosCelula);
    QVERIFY(item && item->isEnabled());
    item->trigger();
    QCOMPARE(p.mostrados.size(), 2);
    QCOMPARE(p.mostrados[1], p.mostrados[0]);
    delete menu;
    // A double-click on a label still opens it, and lists nothing.
    QTest::mouseDClick(p.grade().viewport(), Qt::LeftButton, {},
                       p.grade().RetanguloCelula(0, p.grade().LinhasCabecalho()).center());
    QVERIFY(p.rotulo("Norte")->IsExpanded());
    QCOMPARE(p.mostrados.size(), 2);
}

void TstFatosCelula::semFatosNadaAbre()
{
    Pagina p;
    // Leste opened into products: Leste/C has no fact in 01.
    p.m().ExpandNode(p.rotulo("Leste"), false, false);
    int lesteC = -1;
    for (int r = 0; r < p.m().RowLeafCount(); ++r)
        if (p.m().LabelCaption(p.m().RowLeaf(r)) == "C")
            lesteC = r;
    QVERIFY(lesteC >= 0);
    QCOMPARE(p.grade().TextoDado(lesteC, 0), QString());
    p.duploClique(0, lesteC);
    QMenu *menu = p.pagina.MenuDados(0, false, {}, lesteC);
    QVERIFY(!acao(menu, TextosCubo::RegistrosCelula)->isEnabled());
    delete menu;
    // A calculated summary has no facts of its own.
    p.m().SummarySettings().AddCalculated("Dobro", "\"Valor\"*2");
    int dobro = -1;
    for (int c = 0; c < p.m().DataColumnCount() && dobro < 0; ++c)
        if (p.grade().LegendaDados(c, 0) == "Dobro")
            dobro = c;
    QVERIFY(dobro >= 0);
    QCOMPARE(p.grade().TextoDado(0, dobro), QString("30,00"));
    p.duploClique(dobro, 0);
    menu = p.pagina.MenuDados(dobro, false, {}, 0);
    QVERIFY(!acao(menu, TextosCubo::RegistrosCelula)->isEnabled());
    delete menu;
    // A caption of a data column lists nothing either.
    QVERIFY(!acao(p.pagina.MenuDados(0, false), TextosCubo::RegistrosCelula));
    QVERIFY(p.mostrados.isEmpty());
}

void TstFatosCelula::edicao_data()
{
    QTest::addColumn<QString>("chaves");
    QTest::addColumn<int>("tratador");   // 0 none, 1 accepts, 2 refuses
    QTest::addColumn<bool>("editavel");
    QTest::addColumn<QString>("norte01");
    QTest::newRow("keys, accepting handler") << "REGIAO;PRODUTO;MES" << 1 << true << "35,50";
    QTest::newRow("keys, refusing handler") << "REGIAO;PRODUTO;MES" << 2 << true << "15,00";
    QTest::newRow("keys, no handler") << "REGIAO;PRODUTO;MES" << 0 << false << "15,00";
    QTest::newRow("no keys, accepting handler") << "" << 1 << false << "15,00";
}

// Norte in 01 holds 10 (Norte A) and 5 (Norte B); B's 5 is typed over with 25,5 and OK'd.
void TstFatosCelula::edicao()
{
    QFETCH(QString, chaves);
    QFETCH(int, tratador);
    QFETCH(bool, editavel);
    Pagina p(chaves);
    QStringList recebido;
    if (tratador)
        p.m().OnEditFactTable = [&](MemoryRowSource *k, bool &aceita) {
            if (k)
                for (qint64 r = 0; r < k->rowCount(); ++r)
                    recebido << k->text(r, 0) + k->text(r, 1) + k->text(r, 2) + "=" +
                              QString::number(k->asFloat(r, k->fieldCount() - 1));
            aceita = tratador == 1;
        };
    bool mudouSomenteLeitura = false;
    p.edita = [&mudouSomenteLeitura](TEditorFatos &d) {
        const QModelIndex i = d.Tabela->model()->index(1, 0);
        d.Tabela->setCurrentIndex(i);
        // A read-only table takes no edit (nor any value set from outside).
        if (!(i.flags() & Qt::ItemIsEditable))
            mudouSomenteLeitura = d.Tabela->model()->setData(i, "99");
        else
            d.Tabela->edit(i);
        if (QWidget *editor = d.Tabela->indexWidget(i)) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, "25,5");
        }
        d.Botoes->button(QDialogButtonBox::Ok)->click();
        return d.result();
    };
    p.duploClique(0, 0);
    QCOMPARE(p.mostrados.size(), 1);
    QCOMPARE(p.editavel, editavel);
    QVERIFY(!mudouSomenteLeitura);
    QCOMPARE(recebido, (editavel && tratador ? QStringList{"NorteB01=25.5"} : QStringList{}));
    QTEST(p.grade().TextoDado(0, 0), "norte01");
}

QTEST_MAIN(TstFatosCelula)
#include "tst_fatoscelula.moc"
