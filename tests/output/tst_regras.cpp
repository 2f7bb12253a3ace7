// Colouring rules over a small result: the tests of each operator, nulls, column
// comparisons, "Todos", later rules winning, the explanation texts, the cell style, the
// rules filter and rules whose columns are gone.
#include "output/qvuregras.h"

#include <QTest>

using ombrix::dataset::CellStyle;
using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;

namespace {

constexpr int Vermelho = 0x0000FF;
constexpr int Azul = 0xFF0000;
constexpr int Amarelo = 0x00FFFF;

// COLUNA1 "Valor", COLUNA2 "Meta~Anual", COLUNA3 "Descrição" (text), EXPRES1 "Dobro",
// PROPOR1. Rows: 1500 / 1000 / "ação"; null / 5 / "pé"; 1000 / 2000 / "x".
void monta(Dataset &ds)
{
    const auto campo = [&](const QString &n, FieldKind k, const QString &legenda) {
        Field f(n, k, k == FieldKind::String ? 20 : 0);
        f.displayLabel = legenda;
        ds.addField(f);
    };
    campo(QStringLiteral("COLUNA1"), FieldKind::Float, QStringLiteral("Valor"));
    campo(QStringLiteral("COLUNA2"), FieldKind::Float, QStringLiteral("Meta~Anual"));
    campo(QStringLiteral("COLUNA3"), FieldKind::String, QStringLiteral("Descrição"));
    campo(QStringLiteral("EXPRES1"), FieldKind::Float, QStringLiteral("Dobro"));
    campo(QStringLiteral("PROPOR1"), FieldKind::Float, QStringLiteral("Valor~Proporcional"));
    ds.appendRow({1500.0, 1000.0, QStringLiteral("ação"), 0.0, 0.5});
    ds.appendRow({QVariant(), 5.0, QStringLiteral("pé"), 0.0, 0.0});
    ds.appendRow({1000.0, 2000.0, QStringLiteral("x"), 0.0, 0.5});
    ds.open();
}

TRegras regraValor(const QString &op, double valor, const QString &acao = QStringLiteral("COLUNA1"))
{
    TRegras r;
    r.REGRA_COLUNA = QStringLiteral("COLUNA1");
    r.REGRA_OPERADOR = op;
    r.REGRA_VAL_COL = QStringLiteral("V");
    r.REGRA_VC_VALOR = valor;
    r.ACAO_COLUNA = acao;
    r.ACAO_CORFON = Vermelho;
    r.ACAO_CORFONNULL = false;
    return r;
}

} // namespace

class TestRegras : public QObject
{
    Q_OBJECT
private slots:
    void testeRegra_data();
    void testeRegra();
    void operadores_data();
    void operadores();
    void explicacao();
    void combinacao();
    void todosDepoisDaColuna_data();
    void todosDepoisDaColuna();
    void somenteEstilo();
    void comparaColuna();
    void avaliaExpressoes();
    void colunaAusente();
    void estiloCelula();
    void filtroRegras();
};

void TestRegras::testeRegra_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<double>("comparacao");
    QTest::addColumn<double>("valor");
    QTest::addColumn<bool>("esperado");
    QTest::newRow("= igual") << "=" << 2.5 << 2.5 << true;
    QTest::newRow("= diferente") << "=" << 2.5 << 2.5000001 << false;
    QTest::newRow("< menor") << "<" << 10.0 << 9.0 << true;
    QTest::newRow("< igual") << "<" << 10.0 << 10.0 << false;
    QTest::newRow("<= igual") << "<=" << 10.0 << 10.0 << true;
    QTest::newRow("> coluna à esquerda") << ">" << 10.0 << 11.0 << true;
    QTest::newRow("> menor") << ">" << 10.0 << 9.0 << false;
    QTest::newRow(">= igual") << ">=" << 10.0 << 10.0 << true;
    QTest::newRow("<> desconhecido") << "<>" << 10.0 << 9.0 << false;
    QTest::newRow("vazio") << "" << 0.0 << 0.0 << false;
    QTest::newRow("=< desconhecido") << "=<" << 10.0 << 9.0 << false;
}

void TestRegras::testeRegra()
{
    QFETCH(QString, op);
    QFETCH(double, comparacao);
    QFETCH(double, valor);
    QFETCH(bool, esperado);
    QCOMPARE(TesteRegra(op, comparacao, valor), esperado);
}

// Each operator on the fixture's rows; the null of row 1 compares as 0.
void TestRegras::operadores_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QList<bool>>("linhas");
    QTest::newRow("> 1000") << ">" << 1000.0 << QList<bool>{true, false, false};
    QTest::newRow("= 1000") << "=" << 1000.0 << QList<bool>{false, false, true};
    QTest::newRow(">= 1000") << ">=" << 1000.0 << QList<bool>{true, false, true};
    QTest::newRow("< 1000 (nulo é 0)") << "<" << 1000.0 << QList<bool>{false, true, false};
    QTest::newRow("= 0 (nulo é 0)") << "=" << 0.0 << QList<bool>{false, true, false};
    QTest::newRow("<= 1000") << "<=" << 1000.0 << QList<bool>{false, true, true};
    QTest::newRow("operador desconhecido") << "!=" << 1000.0 << QList<bool>{false, false, false};
}

void TestRegras::operadores()
{
    QFETCH(QString, op);
    QFETCH(double, valor);
    QFETCH(QList<bool>, linhas);
    Dataset ds;
    monta(ds);
    TListaRegras lista;
    lista.Add(QStringLiteral("COLUNA1"), regraValor(op, valor));
    TAplicaRegras regras(lista);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(regras.ExpliqueRegras(ds, row, 0, false).has_value(), linhas[row]);
}

void TestRegras::explicacao()
{
    Dataset ds;
    monta(ds);
    TListaRegras lista;
    lista.Add(QStringLiteral("COLUNA1"), regraValor(QStringLiteral(">"), 1000));
    TAplicaRegras regras(lista);
    const auto r = regras.ExpliqueRegras(ds, 0, QStringLiteral("COLUNA1"), false);
    QVERIFY(r);
    QCOMPARE(r->ACAO_CORFON, Vermelho);
    QVERIFY(!r->ACAO_CORFONNULL);
    QVERIFY(r->ACAO_CORFUNNULL);
    QCOMPARE(r->ACAO_ITALICO, QStringLiteral("F"));
    QCOMPARE(r->REGRA_ACAO_CORFON, QStringLiteral("O texto está com a cor Vermelho porque \"Valor\" > 1.000,00"));
    QVERIFY(r->REGRA_ACAO_CORFUN.isEmpty());
    // A rule keyed on COLUNA1 draws nothing else; the proportion column counts as COLUNA1.
    QVERIFY(!regras.ExpliqueRegras(ds, 0, 1, false));
    QVERIFY(regras.ExpliqueRegras(ds, 0, QStringLiteral("PROPOR1"), false));
    QCOMPARE(regras.ExplicacaoRegras(ds, 0, 0), r->REGRA_ACAO_CORFON + QStringLiteral("; "));
    QVERIFY(regras.ExplicacaoRegras(ds, 1, 0).isEmpty());
}

// Later colours win, styles accumulate, "Todos" draws every column.
void TestRegras::combinacao()
{
    Dataset ds;
    monta(ds);
    TListaRegras lista;
    TRegras italico = regraValor(QStringLiteral(">"), 0, QStringLiteral("Todos"));
    italico.ACAO_CORFONNULL = true;
    italico.ACAO_ITALICO = QStringLiteral("T");
    lista.Add(QStringLiteral("Todos"), italico);
    TRegras azul = regraValor(QStringLiteral(">="), 1500);
    azul.ACAO_CORFON = Azul;
    azul.ACAO_CORFUN = Amarelo;
    azul.ACAO_CORFUNNULL = false;
    lista.Add(QStringLiteral("COLUNA1"), azul);
    lista.Add(QStringLiteral("COLUNA1"), regraValor(QStringLiteral(">"), 1000));
    TAplicaRegras regras(lista);

    const auto r = regras.ExpliqueRegras(ds, 0, 0, false);
    QVERIFY(r);
    QCOMPARE(r->ACAO_CORFON, Vermelho);
    QCOMPARE(r->ACAO_CORFUN, Amarelo);
    QCOMPARE(r->ACAO_ITALICO, QStringLiteral("T"));
    QCOMPARE(r->REGRA_ACAO_CORFON, QStringLiteral("O texto está com a cor Vermelho porque \"Valor\" > 1.000,00"));
    QCOMPARE(r->REGRA_ACAO_CORFUN, QStringLiteral("A célula está com a cor Amarelo porque \"Valor\" >= 1.500,00"));
    QCOMPARE(r->REGRA_ACAO_ITALICO, QStringLiteral("O texto está em ITÁLICO porque \"Valor\" > 0,00"));

    // "Todos" reaches the text column too, and only the italic rule matches there.
    const auto texto = regras.ExpliqueRegras(ds, 0, 2, false);
    QVERIFY(texto);
    QVERIFY(texto->ACAO_CORFONNULL);
    QCOMPARE(texto->ACAO_ITALICO, QStringLiteral("T"));
    // Row 2 (1000): only the italic rule; the red rule's "> 1000" is false.
    QVERIFY(regras.ExpliqueRegras(ds, 2, 0, false)->ACAO_CORFONNULL);
}

// The rules of every column are worked out once a record, apart from those of one
// column: where they meet, the later rule in the list still wins, whichever kind it is.
void TestRegras::todosDepoisDaColuna_data()
{
    QTest::addColumn<QStringList>("ordem"); // the actions of the rules, in list order
    QTest::addColumn<int>("cor");
    QTest::addColumn<QString>("porque");
    QTest::newRow("coluna, Todos") << QStringList{"COLUNA1", "Todos"} << Azul << QStringLiteral("> 2,00");
    QTest::newRow("Todos, coluna") << QStringList{"Todos", "COLUNA1"} << Vermelho << QStringLiteral("> 2,00");
    QTest::newRow("coluna, Todos, coluna") << QStringList{"COLUNA1", "Todos", "COLUNA1"} << Vermelho
                                           << QStringLiteral("> 3,00");
    QTest::newRow("Todos, coluna, Todos") << QStringList{"Todos", "COLUNA1", "Todos"} << Azul
                                          << QStringLiteral("> 3,00");
}

void TestRegras::todosDepoisDaColuna()
{
    QFETCH(QStringList, ordem);
    QFETCH(int, cor);
    QFETCH(QString, porque);
    Dataset ds;
    monta(ds);
    TListaRegras lista;
    for (int i = 0; i < ordem.size(); ++i) {
        // Rule i tests COLUNA1 > i + 1: every one holds on row 0 (1500).
        TRegras r = regraValor(QStringLiteral(">"), i + 1, ordem[i]);
        r.ACAO_CORFON = ordem[i] == QLatin1String("Todos") ? Azul : Vermelho;
        lista.Add(ordem[i], r);
    }
    TAplicaRegras regras(lista);
    for (int vez = 0; vez < 2; ++vez) { // the second time from the record's memo
        const auto r = regras.ExpliqueRegras(ds, 0, 0, false);
        QVERIFY(r);
        QCOMPARE(r->ACAO_CORFON, cor);
        QVERIFY2(r->REGRA_ACAO_CORFON.endsWith(porque), qPrintable(r->REGRA_ACAO_CORFON));
    }
    // Another column of the record takes the "Todos" rules alone.
    const auto texto = regras.ExpliqueRegras(ds, 0, 2, false);
    QVERIFY(texto);
    QCOMPARE(texto->ACAO_CORFON, Azul);
}

// A rule with only a style still gives a result; a rule with no action gives none.
void TestRegras::somenteEstilo()
{
    Dataset ds;
    monta(ds);
    TListaRegras lista;
    TRegras r = regraValor(QStringLiteral(">"), 0);
    r.ACAO_CORFONNULL = true;
    lista.Add(QStringLiteral("COLUNA1"), r);
    TAplicaRegras regras(lista);
    QVERIFY(!regras.ExpliqueRegras(ds, 0, 0, false));
    QVERIFY(!regras.RegistroComRegra(ds, 0));

    r.ACAO_TACHADO = QStringLiteral("T");
    lista.Clear();
    lista.Add(QStringLiteral("COLUNA1"), r);
    const auto res = regras.ExpliqueRegras(ds, 0, 0, false);
    QVERIFY(res);
    QCOMPARE(res->REGRA_ACAO_TACHADO, QStringLiteral("O texto está TACHADO porque \"Valor\" > 0,00"));
    QCOMPARE(regras.ExplicacaoRegras(ds, 0, 0), res->REGRA_ACAO_TACHADO);
    QVERIFY(regras.RegistroComRegra(ds, 0));
}

void TestRegras::comparaColuna()
{
    Dataset ds;
    monta(ds);
    TListaRegras lista;
    TRegras r = regraValor(QStringLiteral(">"), 0, QStringLiteral("COLUNA3"));
    r.REGRA_VAL_COL = QStringLiteral("C");
    r.REGRA_VC_COLUNA = QStringLiteral("COLUNA2");
    r.ACAO_CORFON = 0x123456;  // a colour without a name
    lista.Add(QStringLiteral("COLUNA3"), r);
    TAplicaRegras regras(lista);
    const auto res = regras.ExpliqueRegras(ds, 0, 2, false);
    QVERIFY(res);
    QCOMPARE(res->REGRA_ACAO_CORFON, QStringLiteral("O texto está com a cor  porque \"Valor\" > \"Meta Anual\""));
    QVERIFY(!regras.ExpliqueRegras(ds, 1, 2, false));  // 0 (null) > 5 is false
    QVERIFY(!regras.ExpliqueRegras(ds, 2, 2, false));
}

// With evaluation on, virtual columns (tested and compared) are read through the evaluator.
void TestRegras::avaliaExpressoes()
{
    Dataset ds;
    monta(ds);
    TListaRegras lista;
    TRegras r = regraValor(QStringLiteral(">"), 0);
    r.REGRA_COLUNA = QStringLiteral("EXPRES1");
    r.REGRA_VAL_COL = QStringLiteral("C");
    r.REGRA_VC_COLUNA = QStringLiteral("expres1");
    r.REGRA_OPERADOR = QStringLiteral("=");
    lista.Add(QStringLiteral("COLUNA1"), r);
    TAplicaRegras regras(lista);
    int chamadas = 0;
    regras.DefineAvaliador([&](const Dataset &d, int row, int field) {
        ++chamadas;
        return field == d.fieldIndex(QStringLiteral("EXPRES1")) ? 2 * d.asFloat(row, 0) : -1.0;
    });
    QVERIFY(regras.ExpliqueRegras(ds, 0, 0, false));  // stored 0 = 0
    QCOMPARE(chamadas, 0);
    QVERIFY(regras.ExpliqueRegras(ds, 0, 0, true));  // evaluated 3000 = 3000
    QCOMPARE(chamadas, 2);
    r.REGRA_OPERADOR = QStringLiteral(">");
    r.REGRA_VAL_COL = QStringLiteral("V");
    r.REGRA_VC_VALOR = 2500;
    lista.Clear();
    lista.Add(QStringLiteral("COLUNA1"), r);
    QVERIFY(regras.RegistroComRegra(ds, 0));   // 3000 > 2500
    QVERIFY(!regras.RegistroComRegra(ds, 2));  // 2000
}

// A rule whose tested or comparison column is gone is skipped; the others still apply.
void TestRegras::colunaAusente()
{
    Dataset ds;
    monta(ds);
    TListaRegras lista;
    TRegras semTeste = regraValor(QStringLiteral(">"), 0);
    semTeste.REGRA_COLUNA = QStringLiteral("EXPRES9");
    semTeste.ACAO_CORFON = Azul;
    lista.Add(QStringLiteral("COLUNA1"), semTeste);
    TRegras semComparacao = regraValor(QStringLiteral(">"), 0);
    semComparacao.REGRA_VAL_COL = QStringLiteral("C");
    semComparacao.REGRA_VC_COLUNA = QStringLiteral("EXPRES9");
    semComparacao.ACAO_CORFON = Amarelo;
    lista.Add(QStringLiteral("COLUNA1"), semComparacao);
    TRegras italico = regraValor(QStringLiteral(">"), 0);
    italico.ACAO_CORFONNULL = true;
    italico.ACAO_ITALICO = QStringLiteral("T");
    lista.Add(QStringLiteral("COLUNA1"), italico);
    TAplicaRegras regras(lista);
    const auto r = regras.ExpliqueRegras(ds, 0, 0, false);
    QVERIFY(r);
    QVERIFY(r->ACAO_CORFONNULL);
    QCOMPARE(r->ACAO_ITALICO, QStringLiteral("T"));
}

void TestRegras::estiloCelula()
{
    Dataset ds;
    monta(ds);
    TListaRegras lista;
    TRegras r = regraValor(QStringLiteral(">"), 1000);
    r.ACAO_NEGRITO = QStringLiteral("T");
    lista.Add(QStringLiteral("COLUNA1"), r);
    TAplicaRegras regras(lista);

    CellStyle estilo;
    QFont italico;
    italico.setItalic(true);
    estilo.font = italico;
    estilo.background = Qt::green;
    QVERIFY(regras.EstiloCelula(ds, 0, 0, estilo));
    QCOMPARE(estilo.foreground, QColor(255, 0, 0));
    QCOMPARE(estilo.background, QColor(Qt::green));  // the rule sets no background
    QVERIFY(estilo.font->bold());
    QVERIFY(!estilo.font->italic());  // the rules replace the font style

    CellStyle intacto;
    QVERIFY(!regras.EstiloCelula(ds, 2, 0, intacto));
    QVERIFY(!intacto.font && !intacto.foreground.isValid());

    // A changed value is seen although the row was asked before.
    ds.setValue(2, 0, 1001.0);
    QVERIFY(regras.EstiloCelula(ds, 2, 0, intacto));
}

// The rules filter walks the visible columns only; an empty list keeps nothing.
void TestRegras::filtroRegras()
{
    Dataset ds;
    monta(ds);
    TListaRegras lista;
    TAplicaRegras regras(lista);
    QVERIFY(!regras.RegistroComRegra(ds, 0));
    lista.Add(QStringLiteral("COLUNA2"), regraValor(QStringLiteral(">"), 1000, QStringLiteral("COLUNA2")));
    QVERIFY(regras.RegistroComRegra(ds, 0));
    QVERIFY(!regras.RegistroComRegra(ds, 2));
    ds.field(1).visible = false;
    regras.Compile(ds);
    QVERIFY(!regras.RegistroComRegra(ds, 0));
}

QTEST_MAIN(TestRegras)
#include "tst_regras.moc"
