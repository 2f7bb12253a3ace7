// The expression builder: categories, appended pieces with undo, a nested call
// asked argument by argument, the two forms of the expression, and the evaluator's
// word on a malformed expression.

#include "platform/dataset/dataset.h"
#include "query/qvfmonex.h"
#include "query/qvumonex.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace ombrix::query;
using namespace ombrix::dataset;

namespace {
// Builds a dataset with two captioned fields and a third BI_CONTADOR field, adds one row and opens
// it. The tests expect the caption "Valor~Total" to show as "Valor Total", and only the two
// captioned fields to be offered as columns.
void monteResultado(Dataset &ds)
{
    Field c0(QStringLiteral("COLUNA0"), FieldKind::Float);
    c0.displayLabel = QStringLiteral("Valor~Total");
    Field c1(QStringLiteral("COLUNA1"), FieldKind::String, 10);
    c1.displayLabel = QStringLiteral("Cliente");
    ds.addField(c0);
    ds.addField(c1);
    ds.addField(Field(QStringLiteral("BI_CONTADOR"), FieldKind::Integer));
    ds.appendRow({2.5, QStringLiteral("Ana"), 1});
    ds.open();
}

// Dereferences the library lookup without a check, so the name passed must exist in the function
// library.
const TPSLibraryEntry &entrada(const char *nome) { return *FunctionLibrary().Find(QString::fromLatin1(nome)); }
} // namespace

class TestMontaExpressao : public QObject
{
    Q_OBJECT

private slots:
    void categorias_data()
    {
        QTest::addColumn<int>("categoria");
        QTest::addColumn<int>("quantidade");
        // Category 0 is expected to list every function, 51 of them.
        QTest::newRow("Todos") << 0 << 51;
        QTest::newRow("Faixa") << 6 << 6;
    }
    void categorias()
    {
        QFETCH(int, categoria);
        QFETCH(int, quantidade);
        const auto lista = TMontadorExpressao::Funcoes(categoria);
        QCOMPARE(lista.size(), quantidade);
        QStringList nomes;
        for (const auto *e : lista)
            nomes << e->Name;
        // The list must already come back sorted by name, so it is compared with a sorted copy of
        // itself.
        QStringList ordenados = nomes;
        ordenados.sort();
        QCOMPARE(nomes, ordenados);
        if (categoria == 0)
            QVERIFY(nomes.contains(QStringLiteral("INT")) && nomes.contains(QStringLiteral("TRUNC")));
    }

    void chamadaAninhada()
    {
        TMontadorExpressao m;
        QStringList contextos;
        QStringList respostas = {QStringLiteral("2.567"), QStringLiteral("2")};
        // Stands in for the user: it records each context it is shown and hands back the next
        // prepared answer, and returning true means the argument was given.
        const auto pergunta = [&](const QString &c, QString &arg) {
            contextos << c;
            arg = respostas.takeFirst();
            return true;
        };
        QVERIFY(m.AdicioneFuncao(entrada("ROUNDDEC"), pergunta));
        // Each question shows the call built so far, with <Expr> marking the argument being asked:
        // first "ROUNDDEC(<Expr>", then with the first answer filled in.
        QCOMPARE(contextos, (QStringList{QStringLiteral("ROUNDDEC(<Expr>"), QStringLiteral("ROUNDDEC(2.567, <Expr>")}));
        QCOMPARE(m.ExpressaoInterna(), QStringLiteral("ROUNDDEC(2.567, 2)"));

        // A cancelled second argument appends nothing.
        int perguntas = 0;
        // This callback answers "1" but returns false on its second call, so ROUNDDEC asks twice
        // and the whole call is dropped, leaving the expression as it was.
        QVERIFY(!m.AdicioneFuncao(entrada("ROUNDDEC"), [&](const QString &, QString &arg) {
            arg = QStringLiteral("1");
            return ++perguntas < 2;
        }));
        QCOMPARE(perguntas, 2);
        QCOMPARE(m.ExpressaoInterna(), QStringLiteral("ROUNDDEC(2.567, 2)"));
        // Without arguments: the name alone.
        QVERIFY(m.AdicioneFuncao(entrada("TRUE"), pergunta));
        // Pieces are joined with no separator added between them.
        QCOMPARE(m.ExpressaoInterna(), QStringLiteral("ROUNDDEC(2.567, 2)TRUE"));
    }

    void pedacosEVoltar()
    {
        Dataset ds;
        monteResultado(ds);
        TMontadorExpressao m;
        m.DefinaDataSet(&ds);
        // Colunas gives the captions with "~" shown as a space and leaves out BI_CONTADOR.
        QCOMPARE(m.Colunas(), (QStringList{QStringLiteral("Valor Total"), QStringLiteral("Cliente")}));
        m.AdicioneColuna(0);
        m.AdicioneTexto(QStringLiteral(" * "));
        m.AdicioneConstante(QStringLiteral("1,5"), true);
        QCOMPARE(m.ExpressaoDisplay(), QStringLiteral("\"Valor Total\" * 1,5"));
        // A column enters the internal form as its field name with one space on each side, and the
        // display form as its quoted caption; a constant flagged true goes in as typed, "1,5".
        QCOMPARE(m.ExpressaoInterna(), QStringLiteral(" COLUNA0  * 1,5"));
        // A constant flagged false is wrapped in single quotes.
        m.AdicioneConstante(QStringLiteral("abc"), false);
        QVERIFY(m.ExpressaoInterna().endsWith(QStringLiteral("'abc'")));
        // Each Volte undoes one appended piece: 'abc', then "1,5", then " * ", leaving the column
        // alone.
        m.Volte();
        m.Volte();
        m.Volte();
        QCOMPARE(m.ExpressaoInterna(), QStringLiteral(" COLUNA0 "));
        m.Volte();
        QVERIFY(!m.PodeVoltar());
        QCOMPARE(m.ExpressaoInterna(), QString());
        // "Apagar" keeps no history: "Voltar" then brings the state before the last piece.
        m.AdicioneTexto(QStringLiteral("1"));
        m.AdicioneTexto(QStringLiteral(" + 2"));
        // Apague clears without a history entry, so the next Volte undoes " + 2" and gives "1"
        // rather than restoring the cleared text.
        m.Apague();
        m.Volte();
        QCOMPARE(m.ExpressaoInterna(), QStringLiteral("1"));
        // Typed captions in double quotes become columns.
        m.EditeDisplay(QStringLiteral("\"Cliente\" + 'x'"));
        // Editing the display text maps the quoted caption back to its padded field name and keeps
        // the single-quoted literal as it is.
        QCOMPARE(m.ExpressaoInterna(), QStringLiteral(" COLUNA1  + 'x'"));
        QCOMPARE(m.ExpressaoDisplay(), QStringLiteral("\"Cliente\" + 'x'"));
    }

    void diagnostico()
    {
        Dataset ds;
        monteResultado(ds);
        // An empty result means the evaluator accepted the expression.
        QCOMPARE(DiagnosticoExpressao(QStringLiteral(" COLUNA0  * 2"), &ds), QString());
        const QString erro = DiagnosticoExpressao(QStringLiteral(" COLUNA0  * (2 + "), &ds);
        // An unclosed parenthesis yields a message that starts with "Posição ".
        QVERIFY2(erro.startsWith(QStringLiteral("Posição ")), qPrintable(erro));
        QVERIFY(!DiagnosticoExpressao(QStringLiteral("1.2.3"), &ds).isEmpty());
    }

    void dialogoMontaChamadaAninhada()
    {
        Dataset ds;
        monteResultado(ds);
        QStringList contextos;
        // Aninhado returns a reference to a replaceable hook; the test keeps the original and puts
        // it back after the click, so later code sees the real one.
        auto &aninhado = TfrmMontaExpressao::Aninhado();
        const auto original = aninhado;
        // The nested builders answer with the first column and a constant.
        QStringList respostas = {QStringLiteral("\"Valor Total\""), QStringLiteral("2")};
        // The hook takes the place of the nested builder dialog, answering first with the quoted
        // caption and then with "2".
        aninhado = [&](const QString &c, QString &e, const Dataset *, QWidget *) {
            contextos << c;
            e = respostas.takeFirst();
            return true;
        };
        TfrmMontaExpressao f;
        f.DefinaDataSet(&ds);
        f.DefinaExpressao(QString());
        // Index 2 of FunctionType is expected to be the category that holds ROUNDDEC.
        f.FunctionType->setCurrentIndex(2);  // "Matem. & Trig."
        const auto achados = f.AvailableFunc->findItems(QStringLiteral("ROUNDDEC"), Qt::MatchExactly);
        QCOMPARE(achados.size(), 1);
        f.AvailableFunc->setCurrentItem(achados.first());
        QVERIFY(f.FunctionName->text().startsWith(QStringLiteral("ROUNDDEC(")));
        f.findChild<QPushButton *>(QStringLiteral("AddFunction"))->click();
        aninhado = original;
        QCOMPARE(contextos.size(), 2);
        // The second question shows the first argument in display form, as the hook gave it.
        QCOMPARE(contextos[1], QStringLiteral("ROUNDDEC(\"Valor Total\", <Expr>"));
        QCOMPARE(f.mmDisplayElement->toPlainText(), QStringLiteral("ROUNDDEC(\"Valor Total\", 2)"));
        // The internal form turns the caption into " COLUNA0 ".
        QCOMPARE(f.Logica().ExpressaoInterna(), QStringLiteral("ROUNDDEC( COLUNA0 , 2)"));
        QVERIFY(f.lb_Erro->text().isEmpty());
        // Removing the closing parenthesis from the display text must make lb_Erro show a
        // diagnostic; Undo is expected to stay enabled.
        f.mmDisplayElement->setPlainText(QStringLiteral("ROUNDDEC(\"Valor Total\", 2"));
        QVERIFY(!f.lb_Erro->text().isEmpty());
        QVERIFY(f.findChild<QPushButton *>(QStringLiteral("Undo"))->isEnabled());
    }
};

QTEST_MAIN(TestMontaExpressao)
#include "tst_montaexpressao.moc"
