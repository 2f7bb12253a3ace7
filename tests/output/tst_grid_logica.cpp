// The result grid's logic without widgets: the work-table defaults, the column plan from
// a fixture registry (captions, masks, widths, positions, frozen columns, title lines,
// the proportion swap of grouped queries, bad entries skipped), the footer totals and
// the sort levels with their index, title images and title menu, and the record filter set
// on the grid's dataset as one value.
#include "output/qvugrid.h"

#include <QSignalSpy>
#include <QTest>

using namespace ombrix::dataset;

namespace {

const TPrefixosColuna kPrefixos{QStringLiteral("COLUNA"), QStringLiteral("EXPRES"), QStringLiteral("PROPOR")};
// The column registry the cases fill and read.
TRegistroPropColuna registroColunas;

TPropriedadesColuna *entrada(const QString &Nome, const QString &Rotulo = {}, int Largura = 0, int Indice = 0)
{
    TPropriedadesColuna *p = registroColunas.Novo(Nome);
    p->PP_NOMUSU = Rotulo;
    p->PP_LARGURA = Largura;
    p->PP_INDCOL = Indice;
    return p;
}

// COLUNA1 text, COLUNA2 and PROPOR2 floats, COLUNA3 integer, EXPRES1 = COLUNA2 * 2.
void monteResultado(Dataset &d)
{
    d.addField(Field(QStringLiteral("COLUNA1"), FieldKind::String, 20));
    d.addField(Field(QStringLiteral("COLUNA2"), FieldKind::Float));
    d.addField(Field(QStringLiteral("PROPOR2"), FieldKind::Float));
    d.addField(Field(QStringLiteral("COLUNA3"), FieldKind::Integer));
    Field e(QStringLiteral("EXPRES1"), FieldKind::Float);
    e.calculated = true;
    e.calculator = [](const Dataset &ds, int linha) { return ds.asFloat(linha, 1) * 2; };
    d.addField(e);
    d.appendRow({QStringLiteral("Norte"), 1000.5, 0.25, 3});
    d.appendRow({QStringLiteral("Sul"), 2000.0, 0.5, 1});
    d.appendRow({QStringLiteral("Leste"), QVariant(), 0.25, 2});
    d.addAggregate(QStringLiteral("Agg_COLUNA2"), QStringLiteral("SUM(COLUNA2)"));
    d.addAggregate(QStringLiteral("Agg_COLUNA3"), QStringLiteral("SUM(COLUNA3)"));
    d.open();
}

const TColunaPlano &coluna(const TPlanoColunas &p, const QString &Nome)
{
    for (const TColunaPlano &c : p.Colunas)
        if (c.Campo == Nome)
            return c;
    static TColunaPlano nada;
    return nada;
}

QStringList ordem(const TPlanoColunas &p)
{
    QStringList l;
    for (const TColunaPlano &c : p.Colunas)
        l << c.Campo;
    return l;
}

} // namespace

class TestGridLogica : public QObject
{
    Q_OBJECT
private slots:
    void init() { registroColunas.Clear(); }
    void padroes_data();
    void padroes();
    void plano();
    void posicoesSalvas_data();
    void posicoesSalvas();
    void proporcaoAgrupada();
    void escalaDoDicionario();
    void entradasRuins();
    void totais();
    void niveisOrdem();
    void menuOrdem();
    void filtroGrid_data();
    void filtroGrid();
};

void TestGridLogica::padroes_data()
{
    QTest::addColumn<QString>("tipfil");
    QTest::addColumn<QString>("tipcpo");
    QTest::addColumn<int>("alinha");
    QTest::addColumn<int>("largura");
    QTest::newRow("domain") << "Cd" << "F" << int(Qt::AlignLeft) << 20;
    QTest::newRow("value list") << "AV" << "I" << int(Qt::AlignLeft) << 20;
    for (const char *t : {"F", "G", "I", "S", "f"})
        QTest::newRow(t) << "CA" << t << int(Qt::AlignRight) << 12;
    for (const char *t : {"@", "D"})
        QTest::newRow(t) << "CA" << t << int(Qt::AlignHCenter) << 12;
    for (const char *t : {"N", "C", ""})
        QTest::newRow(*t ? t : "empty") << "CA" << t << int(Qt::AlignLeft) << 12;
}

void TestGridLogica::padroes()
{
    QFETCH(QString, tipfil);
    QFETCH(QString, tipcpo);
    const TAtributosPadrao a = AtributosPadraoColuna({tipfil, tipcpo, QString(), 12});
    QFETCH(int, alinha);
    QFETCH(int, largura);
    QCOMPARE(int(a.Alinhamento), alinha);
    QCOMPARE(a.Largura, largura);
}

void TestGridLogica::plano()
{
    Dataset d;
    monteResultado(d);
    auto *c1 = entrada(QStringLiteral("COLUNA1"), QStringLiteral("Região~de venda"), 15, 2);
    c1->CODTAB = QStringLiteral("CLI");
    c1->NOMCPO = QStringLiteral("REGIAO");
    c1->PP_VISIVEL = QStringLiteral("S");
    c1->PP_ALINHA = QStringLiteral("C");
    auto *c2 = entrada(QStringLiteral("COLUNA2"), QStringLiteral("Valor"), 10, 0);
    c2->MASCARA = QStringLiteral("###,##0.00");
    c2->PP_VISIVEL = QStringLiteral("T");
    auto *c3 = entrada(QStringLiteral("COLUNA3"), QStringLiteral("Qtd"));
    c3->PP_VISIVEL = QStringLiteral("N");

    TEntradaPlano e;
    e.Registro = &registroColunas;
    e.Prefixos = kPrefixos;
    e.Consulta.QTDCOLUNASCONGELADAS = 2;
    e.Consulta.TITULO = QStringLiteral("Vendas");
    e.Consulta.MOSTRARORIGEM = true;
    e.BuscaLinha = [](const QString &c, const QString &n) -> std::optional<TLinhaPlano> {
        if (c == QLatin1String("CLI") && n == QLatin1String("REGIAO"))
            return TLinhaPlano{QStringLiteral("CA"), QStringLiteral("C"), QStringLiteral("CLIENTES"), 30};
        return std::nullopt;
    };
    const TPlanoColunas p = CalculePlanoColunas(d, e);
    // Registered positions: COLUNA2 first, COLUNA1 third.
    QCOMPARE(ordem(p), (QStringList{"COLUNA2", "PROPOR2", "COLUNA1", "COLUNA3", "EXPRES1"}));
    QCOMPARE(coluna(p, "COLUNA1").Rotulo, QStringLiteral("Região~de venda~(CLIENTES)"));
    QCOMPARE(coluna(p, "COLUNA1").Largura, 15);
    QCOMPARE(int(coluna(p, "COLUNA1").Alinhamento), int(Qt::AlignHCenter));
    QCOMPARE(coluna(p, "COLUNA2").Mascara, QStringLiteral("###,##0.00"));
    QCOMPARE(int(coluna(p, "COLUNA2").Alinhamento & Qt::AlignHorizontal_Mask), int(Qt::AlignRight));
    // A proportion column of an ungrouped query takes the caption and the mask.
    QCOMPARE(coluna(p, "PROPOR2").Rotulo, QStringLiteral("Valor~Proporcional"));
    QCOMPARE(coluna(p, "PROPOR2").Mascara, QStringLiteral("###,##0.00"));
    QVERIFY(coluna(p, "COLUNA2").Visivel);
    QVERIFY(!coluna(p, "COLUNA3").Visivel);
    QCOMPARE(p.LinhasTitulo, 3);
    QCOMPARE(p.Congeladas, 2);
    QCOMPARE(p.Titulo, QStringLiteral("Vendas"));
    QVERIFY(p.Avisos.isEmpty());

    AplicaPlanoColunas(d, p);
    QCOMPARE(d.fieldNames(), ordem(p));
    QCOMPARE(d.field(2).label(), QStringLiteral("Região~de venda~(CLIENTES)"));
    QCOMPARE(d.displayText(0, 0), QStringLiteral("1.000,50"));
}

// Saved positions place their columns in turn, as if the user moved each there: a column
// moved to a later place pulls back those placed before it. The grid's fields take the
// plan's order.
void TestGridLogica::posicoesSalvas_data()
{
    QTest::addColumn<QStringList>("posicoes");
    QTest::addColumn<QStringList>("esperada");
    QTest::newRow("every column") << QStringList{"EXPRES1", "COLUNA3", "PROPOR2", "COLUNA2", "COLUNA1"}
                                  << QStringList{"EXPRES1", "COLUNA3", "PROPOR2", "COLUNA2", "COLUNA1"};
    QTest::newRow("a gap, then a column from before it")
        << QStringList{"", "COLUNA3", "COLUNA1"} << QStringList{"COLUNA3", "COLUNA2", "COLUNA1", "PROPOR2", "EXPRES1"};
    QTest::newRow("only the last place") << QStringList{"", "", "", "", "COLUNA1"}
                                         << QStringList{"COLUNA2", "PROPOR2", "COLUNA3", "EXPRES1", "COLUNA1"};
}

void TestGridLogica::posicoesSalvas()
{
    QFETCH(QStringList, posicoes);
    QFETCH(QStringList, esperada);
    Dataset d;
    monteResultado(d);
    for (int i = 0; i < posicoes.size(); ++i)
        if (!posicoes[i].isEmpty())
            entrada(posicoes[i], {}, 10, i);
    TEntradaPlano e;
    e.Registro = &registroColunas;
    e.Prefixos = kPrefixos;
    const TPlanoColunas p = CalculePlanoColunas(d, e);
    QCOMPARE(ordem(p), esperada);
    AplicaPlanoColunas(d, p);
    QCOMPARE(d.fieldNames(), esperada);
    QCOMPARE(d.asFloat(0, d.fieldIndex(QStringLiteral("COLUNA2"))), 1000.5);
    QCOMPARE(d.value(1, d.fieldIndex(QStringLiteral("COLUNA1"))).toString(), QStringLiteral("Sul"));
}

void TestGridLogica::proporcaoAgrupada()
{
    Dataset d;
    monteResultado(d);
    auto *c2 = entrada(QStringLiteral("COLUNA2"), QStringLiteral("Valor"), 10, 0);
    c2->PP_VISIVEL = QStringLiteral("S");
    c2->PP_TOTAL = QStringLiteral("S");
    c2->MASCARA = QStringLiteral("#0.00");
    TEntradaPlano e;
    e.Registro = &registroColunas;
    e.Prefixos = kPrefixos;
    e.GroupBy = QStringLiteral("T1.REGIAO");
    const TPlanoColunas p = CalculePlanoColunas(d, e);
    QVERIFY(!coluna(p, "COLUNA2").Visivel);
    QVERIFY(coluna(p, "PROPOR2").Visivel);
    QCOMPARE(coluna(p, "PROPOR2").Rotulo, QStringLiteral("Valor~Proporcional"));
    QCOMPARE(ordem(p).first(), QStringLiteral("PROPOR2"));

    // The footer of PROPOR2 is the sum of COLUNA2.
    AplicaPlanoColunas(d, p);
    const TTotaisGrid t = CalculeTotais(d, registroColunas, kPrefixos, false);
    QCOMPARE(t.Rodape.value(QStringLiteral("PROPOR2")), QStringLiteral("3000,50"));
    QVERIFY(!t.Rodape.contains(QStringLiteral("COLUNA2")));
    QVERIFY(t.MostraRodape);
}

// A server decimal without scale (PostgreSQL's sums and COALESCE) takes its dictionary's
// decimals when every value fits them; one whose values have more keeps none.
void TestGridLogica::escalaDoDicionario()
{
    Dataset d;
    d.addField(Field(QStringLiteral("COLUNA1"), FieldKind::FMTBcd, 0, 0));
    d.addField(Field(QStringLiteral("COLUNA2"), FieldKind::FMTBcd, 0, 0));
    d.appendRow({QStringLiteral("17000"), QStringLiteral("15.495")});
    d.appendRow({QStringLiteral("12.5"), QVariant()});
    d.open();
    for (const char *c : {"COLUNA1", "COLUNA2"}) {
        TPropriedadesColuna *p = entrada(QString::fromLatin1(c));
        p->CODTAB = QStringLiteral("CLI");
        p->NUMDEC = 2;
    }
    TEntradaPlano e;
    e.Registro = &registroColunas;
    e.Prefixos = kPrefixos;
    AplicaPlanoColunas(d, CalculePlanoColunas(d, e));
    QCOMPARE(d.field(d.fieldIndex(QStringLiteral("COLUNA1"))).decimals, 2);
    QCOMPARE(d.field(d.fieldIndex(QStringLiteral("COLUNA2"))).decimals, 0);
}

void TestGridLogica::entradasRuins()
{
    Dataset d;
    monteResultado(d);
    entrada(QStringLiteral("COLUNA9"), QStringLiteral("Ausente"), 10, 0);
    auto *neg = entrada(QStringLiteral("COLUNA1"), QStringLiteral("Região"), -5, 3);
    neg->PP_VISIVEL = QStringLiteral("S");
    auto *longe = entrada(QStringLiteral("COLUNA3"), QStringLiteral("Qtd"), 8, 40);
    longe->PP_VISIVEL = QStringLiteral("S");
    TEntradaPlano e;
    e.Registro = &registroColunas;
    e.Prefixos = kPrefixos;
    const TPlanoColunas p = CalculePlanoColunas(d, e);
    QCOMPARE(p.Avisos.size(), 3);
    QVERIFY(p.Avisos.at(0).contains(QStringLiteral("COLUNA1")));  // registry order: COLUNA1, COLUNA3, COLUNA9
    QVERIFY(p.Avisos.at(1).startsWith(QStringLiteral("TrataColunas: Erro interno - Reordenando")));
    QVERIFY(p.Avisos.at(2).contains(QStringLiteral("COLUNA9")));
    // Everything else still applies and nothing moves.
    QCOMPARE(ordem(p), d.fieldNames());
    QCOMPARE(coluna(p, "COLUNA1").Rotulo, QStringLiteral("Região"));
    QCOMPARE(coluna(p, "COLUNA1").Largura, 0);
    QCOMPARE(coluna(p, "COLUNA3").Largura, 8);

    // Many entries of no column: the first twenty are named, the rest counted in one line;
    // the columns found still take theirs (a name in another case included).
    for (int i = 0; i < 25; ++i)
        entrada(QStringLiteral("COLUNA%1").arg(100 + i), QStringLiteral("Ausente"), 10, 0);
    entrada(QStringLiteral("coluna2"), QStringLiteral("Valor"), 12, 0);
    const TPlanoColunas muitas = CalculePlanoColunas(d, e);
    const QStringList ausentes = muitas.Avisos.filter(QStringLiteral("Coluna ausente do resultado: "));
    QCOMPARE(ausentes.size(), 20);
    QCOMPARE(muitas.Avisos.last(), QStringLiteral("TrataColunas - Mais 6 colunas ausentes do resultado"));
    QCOMPARE(coluna(muitas, "COLUNA2").Rotulo, QStringLiteral("Valor"));
}

void TestGridLogica::totais()
{
    Dataset d;
    monteResultado(d);
    d.setFilterText(QStringLiteral("COLUNA3 > 1"));
    d.setFiltered(true);
    auto *c3 = entrada(QStringLiteral("COLUNA3"));
    c3->PP_TOTAL = QStringLiteral("S");
    c3->MASCARA = QStringLiteral("#,##0");
    auto *e1 = entrada(QStringLiteral("EXPRES1"));
    e1->PP_TOTAL = QStringLiteral("S");
    e1->MASCARA = QStringLiteral("#0.0");
    entrada(QStringLiteral("COLUNA1"))->PP_TOTAL = QStringLiteral("N");

    TTotaisGrid t = CalculeTotais(d, registroColunas, kPrefixos, false);
    QCOMPARE(t.Rodape.value(QStringLiteral("COLUNA3")), QStringLiteral("5"));
    QCOMPARE(t.Rodape.value(QStringLiteral("EXPRES1")), QStringLiteral("Não Calculado"));
    QVERIFY(!t.Rodape.contains(QStringLiteral("COLUNA1")));
    QVERIFY(t.TotaisVirtuais);
    // Summed over the shown records (rows 0 and 2; the null counts as 0).
    t = CalculeTotais(d, registroColunas, kPrefixos, true);
    QCOMPARE(t.Rodape.value(QStringLiteral("EXPRES1")), QStringLiteral("2001,0"));

    // A null aggregate shows 0 with the mask.
    d.setFilterText(QStringLiteral("COLUNA1 = 'Leste'"));
    auto *c2 = entrada(QStringLiteral("COLUNA2"));
    c2->PP_TOTAL = QStringLiteral("S");
    c2->MASCARA = QStringLiteral("#,##0.00");
    t = CalculeTotais(d, registroColunas, kPrefixos, false);
    QCOMPARE(t.Rodape.value(QStringLiteral("COLUNA2")), QStringLiteral("0,00"));
}

void TestGridLogica::niveisOrdem()
{
    Dataset d;
    monteResultado(d);
    auto *c1 = entrada(QStringLiteral("COLUNA1"));
    auto *c2 = entrada(QStringLiteral("COLUNA2"));
    auto *c3 = entrada(QStringLiteral("COLUNA3"));
    QVERIFY(IncluaOrdenacao(registroColunas, *c3, QLatin1Char('D')));
    QVERIFY(IncluaOrdenacao(registroColunas, *c1, QLatin1Char('C')));
    QVERIFY(IncluaOrdenacao(registroColunas, *c2, QLatin1Char('C')));
    QCOMPARE(OrdeneDados(d, registroColunas), QStringLiteral("D3C1C2"));
    QCOMPARE(d.text(d.rowAt(0), 0), QStringLiteral("Norte"));  // COLUNA3 = 3 first

    RemovaOrdenacao(registroColunas, *c1);
    QCOMPARE(c3->PP_ORDERBY, QStringLiteral("D1"));
    QCOMPARE(c2->PP_ORDERBY, QStringLiteral("C2"));
    const IndexDef def = IndiceOrdenacao(registroColunas, &d);
    QCOMPARE(def.name, QStringLiteral("D3C2"));
    QCOMPARE(def.fields, (QStringList{"COLUNA3", "COLUNA2"}));
    QCOMPARE(def.descFields, QStringList{"COLUNA3"});
    QCOMPARE(ImagemTituloOrdem(c3->PP_ORDERBY), 9);
    QCOMPARE(ImagemTituloOrdem(c2->PP_ORDERBY), 1);
    QCOMPARE(ImagemTituloOrdem(c1->PP_ORDERBY), -1);

    AlterneOrdenacao(*c3);
    QCOMPARE(c3->PP_ORDERBY, QStringLiteral("C1"));
    QCOMPARE(ImagemTituloOrdem(c3->PP_ORDERBY), 0);
    QCOMPARE(OrdeneDados(d, registroColunas), QStringLiteral("C3C2"));
    QCOMPARE(d.text(d.rowAt(0), 0), QStringLiteral("Sul"));

    // The order the records already have reads nothing again; a new one resets the views.
    QSignalSpy reinicios(&d, &Dataset::viewReset);
    QCOMPARE(OrdeneDados(d, registroColunas), QStringLiteral("C3C2"));
    QCOMPARE(reinicios.count(), 0);
    LimpeOrdenacao(registroColunas);
    QCOMPARE(OrdeneDados(d, registroColunas), QString());
    QCOMPARE(d.text(d.rowAt(0), 0), QStringLiteral("Norte"));
    QCOMPARE(reinicios.count(), 1);
    QCOMPARE(OrdeneDados(d, registroColunas), QString());
    QCOMPARE(reinicios.count(), 1);
    // Another direction, another order.
    QVERIFY(IncluaOrdenacao(registroColunas, *c3, QLatin1Char('C')));
    QCOMPARE(OrdeneDados(d, registroColunas), QStringLiteral("C3"));
    const QString primeiro = d.text(d.rowAt(0), 0);
    AlterneOrdenacao(*c3);
    QCOMPARE(OrdeneDados(d, registroColunas), QStringLiteral("D3"));
    QCOMPARE(d.text(d.rowAt(0), 0), QStringLiteral("Norte"));
    QVERIFY(primeiro != d.text(d.rowAt(0), 0));
    LimpeOrdenacao(registroColunas);

    // A key without a level, as a saved column without a sort carries it ("C0"), sorts
    // nothing and takes no level: the next sort is the first.
    c2->PP_ORDERBY = QStringLiteral("C0");
    int niveis = -1;
    NiveisOrdenacao(registroColunas, &niveis);
    QCOMPARE(niveis, 0);
    QCOMPARE(OrdeneDados(d, registroColunas), QString());
    QVERIFY(IncluaOrdenacao(registroColunas, *c3, QLatin1Char('C')));
    QCOMPARE(c3->PP_ORDERBY, QStringLiteral("C1"));
    LimpeOrdenacao(registroColunas);

    // Nine levels at most: a tenth is refused and changes nothing.
    for (int i = 1; i <= 9; ++i)
        QVERIFY(IncluaOrdenacao(registroColunas, *entrada(QStringLiteral("COLUNA1%1").arg(i)), QLatin1Char('C')));
    QVERIFY(!IncluaOrdenacao(registroColunas, *c1, QLatin1Char('C')));
    QVERIFY(c1->PP_ORDERBY.isEmpty());
}

void TestGridLogica::menuOrdem()
{
    auto *c1 = entrada(QStringLiteral("COLUNA1"), QStringLiteral("Região~Venda"));
    auto *c2 = entrada(QStringLiteral("COLUNA2"), QStringLiteral("Valor"));
    entrada(QStringLiteral("COLUNA3"), QStringLiteral("Qtd"));
    auto textos = [](const QList<TItemMenuOrdem> &itens) {
        QStringList l;
        for (const TItemMenuOrdem &i : itens)
            l << i.Texto + (i.Habilitado ? QString() : QStringLiteral("(x)")) + QLatin1Char('|') + i.Nome;
        return l;
    };
    QCOMPARE(textos(ItensMenuOrdem(registroColunas, "COLUNA3")),
             (QStringList{"         Ordenação(x)|", "-|", "Incluir como Crescente|COLUNA3_CrescGrid",
                          "Incluir como Decrescente|COLUNA3_DescrGrid"}));
    c1->PP_ORDERBY = QStringLiteral("D2");
    c2->PP_ORDERBY = QStringLiteral("C1");
    QCOMPARE(textos(ItensMenuOrdem(registroColunas, "COLUNA1")),
             (QStringList{"         Ordenação(x)|", "-|", "Alternar para Crescente|COLUNA1_AlternarOrdGrid",
                          "Remover \"Região Venda\"|COLUNA1_RemoverOrdGrid", "Limpar Ordenação|COLUNA1_LimparOrdGrid",
                          "-|", "Valor - Cresc.(x)|", "Região Venda - Descr.(x)|"}));
    // A proportion title speaks for its data column.
    QCOMPARE(ItensMenuOrdem(registroColunas, "PROPOR2").at(2).Texto, QStringLiteral("Alternar para Descrescente"));
    QCOMPARE(CampoDoItemMenu(QStringLiteral("COLUNA12_RemoverOrdGrid")), QStringLiteral("COLUNA12"));
}

// The rules test keeps the rows other than "Sul"; the dynamic test keeps the rows whose
// COLUNA3 is odd; the filter text keeps COLUNA3 > 1.
void TestGridLogica::filtroGrid_data()
{
    QTest::addColumn<bool>("soRegras");
    QTest::addColumn<bool>("dinamico");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("linhas");
    const QStringList todas{QStringLiteral("Norte"), QStringLiteral("Sul"), QStringLiteral("Leste")};
    QTest::newRow("vazio") << false << false << QString() << todas;
    QTest::newRow("regras") << true << false << QString() << QStringList{"Norte", "Leste"};
    QTest::newRow("dinamico") << false << true << QString() << QStringList{"Norte", "Sul"};
    QTest::newRow("dinamico com texto") << false << true << QStringLiteral("COLUNA3 > 1") << QStringList{"Norte"};
    QTest::newRow("ambos") << true << true << QString() << QStringList{"Norte"};
    // The text belongs to the dynamic filter: without it the text does not filter.
    QTest::newRow("texto sem dinamico") << true << false << QStringLiteral("COLUNA3 > 2") << QStringList{"Norte", "Leste"};
}

void TestGridLogica::filtroGrid()
{
    QFETCH(bool, soRegras);
    QFETCH(bool, dinamico);
    QFETCH(QString, texto);
    QFETCH(QStringList, linhas);
    Dataset d;
    monteResultado(d);
    int regras = 0;
    TTestesFiltroGrid testes;
    testes.RegistroComRegra = [&regras](const Dataset &ds, int linha) {
        ++regras;
        return ds.text(linha, 0) != QLatin1String("Sul");
    };
    testes.FiltroVirtual = [](const Dataset &ds, int linha) { return ds.asInteger(linha, 3) % 2 == 1; };
    auto vistas = [&d] {
        QStringList r;
        for (int i = 0; i < d.recordCount(); ++i)
            r << d.text(d.rowAt(i), 0);
        return r;
    };

    // Set over a dataset filtered by another value: the new value alone decides.
    QVERIFY(DefinaFiltroGrid(d, TFiltroGrid{true, true, QStringLiteral("COLUNA3 > 5")}, testes));
    QCOMPARE(d.recordCount(), 0);
    regras = 0;
    const TFiltroGrid filtro{soRegras, dinamico, texto};
    QVERIFY(DefinaFiltroGrid(d, filtro, testes));
    QCOMPARE(vistas(), linhas);
    QCOMPARE(d.filtered(), !filtro.Vazio());
    QCOMPARE(regras, soRegras ? 3 : 0);  // one pass over the rows
    qint64 soma = 0;
    for (int i = 0; i < d.recordCount(); ++i)
        soma += d.asInteger(d.rowAt(i), 3);
    QCOMPARE(d.aggregateValue(QStringLiteral("Agg_COLUNA3")).toLongLong(), soma);  // the totals follow

    // Cleared: every record, no filter left on the dataset.
    QVERIFY(DefinaFiltroGrid(d, TFiltroGrid{}, testes));
    QCOMPARE(vistas(), QStringList({"Norte", "Sul", "Leste"}));
    QVERIFY(!d.filtered() && d.filterText().isEmpty() && !d.onFilterRecord);

    // A refused text: false with the message; the tests still filter.
    QString erro;
    QVERIFY(!DefinaFiltroGrid(d, TFiltroGrid{soRegras, true, QStringLiteral("COLUNA3 >")}, testes, &erro));
    QVERIFY(erro.startsWith(QStringLiteral("Filtro inválido")));
    QVERIFY(d.filtered());
}

QTEST_GUILESS_MAIN(TestGridLogica)
#include "tst_grid_logica.moc"
