// The chart option records: defaults, element lists both ways, bad saved values, and the
// analysis writer and reader carrying them unchanged.
#include "cube/qvugraficoopcoes.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_grava.h"

#include <QtTest>

using namespace ombrix::cube;

// Each private slot runs as its own test; a slot ending in _data fills the table of rows that the
// slot of the same name reads with QFETCH.
class TstGraficoOpcoes : public QObject {
    Q_OBJECT
private slots:
    void elementosNaOrdemDoFormato();
    void idaEVolta_data();
    void idaEVolta();
    void valoresRuins_data();
    void valoresRuins();
    void sumarios();
    void peloDocumento();
    void cores();
    void tiposDeGrafico_data();
    void tiposDeGrafico();
};

// Keeps only each pair's name, in order, so a comparison checks which elements are written and in
// what order, whatever their values.
static QStringList nomes(const TValoresGrafico &v)
{
    QStringList r;
    for (const auto &p : v)
        r << p.first;
    return r;
}

void TstGraficoOpcoes::elementosNaOrdemDoFormato()
{
    // A default-constructed record must write the same names, in the same order, as the format's
    // default list for each chart and section.
    QCOMPARE(nomes(TGraficoOpcaoSerie{}.ValoresCubo()), nomes(OpcoesSerieCuboPadrao()));
    QCOMPARE(nomes(TGraficoOpcaoSerie{}.ValoresAbc()), nomes(OpcoesSerieAbcPadrao()));
    QCOMPARE(nomes(TGraficoOpcaoGerais{}.ValoresCubo()), nomes(OpcoesGeraisCuboPadrao()));
    QCOMPARE(nomes(TGraficoOpcaoGerais{}.ValoresAbc()), nomes(OpcoesGeraisAbcPadrao()));
    // A fresh record writes what the format's empty lists hold.
    QCOMPARE(TGraficoOpcaoSerie{}.ValoresCubo(), OpcoesSerieCuboPadrao());
}

void TstGraficoOpcoes::idaEVolta_data()
{
    // One row per kind in TiposGrafico(), so the round trip below covers every kind of the cube
    // chart.
    QTest::addColumn<TTipoGrafico>("tipo");
    for (const TTipoGraficoInfo &t : TiposGrafico())
        QTest::addRow("cubo %d", int(t.Tipo)) << t.Tipo;
}

void TstGraficoOpcoes::idaEVolta()
{
    QFETCH(TTipoGrafico, tipo);
    // Starts from the kind's cube defaults and changes a few fields, so the comparison also sees
    // values that are not defaults.
    TGraficoOpcaoSerie s = TGraficoOpcaoSerie::PadraoCubo(tipo);
    s.Coluna = 3;
    s.Animacao = true;
    s.SemOpcoes = 0;
    TGraficoOpcaoSerie lida;
    // LeiaValores returns the pairs it skipped, so an empty list means every written pair was
    // taken.
    QVERIFY(lida.LeiaValores(s.ValoresCubo()).isEmpty());
    // Reading into a default record gives the same record only if the written list carries every
    // field that the comparison looks at.
    QCOMPARE(lida, s);

    TGraficoOpcaoGerais g = TGraficoOpcaoGerais::PadraoCubo();
    g.Titulo = QStringLiteral("Vendas <b>& cia</b>");
    g.Theme = 3;
    g.PaletaCores = 10;
    g.CorSeries = qint32(0xFF000010); // a system colour stays as saved
    g.View3D = true;
    g.SemOpcoes = 0;
    TGraficoOpcaoGerais lg;
    QVERIFY(lg.LeiaValores(g.ValoresCubo()).isEmpty());
    QCOMPARE(lg, g);

    // The ABC subset keeps its fields; the others stay as they were.
    TGraficoOpcaoGerais abc = TGraficoOpcaoGerais::PadraoAbc(), la;
    // Only the ABC list is read. LegLargura and ParedeLateral come from PadraoAbc through that
    // list, and CorSeries reads back as 0.
    QVERIFY(la.LeiaValores(abc.ValoresAbc()).isEmpty());
    QCOMPARE(la.LegLargura, 10);
    QCOMPARE(la.ParedeLateral, CorAmarelaGrafico);
    QCOMPARE(la.CorSeries, 0);
}

void TstGraficoOpcoes::valoresRuins_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("valor");
    // The rows cover a flag that is not a flag value, an integer that does not parse, a byte above
    // 255, a negative byte and an unknown name.
    QTest::newRow("flag") << "SOMBRA" << "X";
    QTest::newRow("inteiro") << "LARGURA" << "abc";
    QTest::newRow("byte grande") << "ESTILOBAR" << "300";
    QTest::newRow("byte negativo") << "TIPO" << "-1";
    QTest::newRow("desconhecido") << "BRILHO" << "5";
}

void TstGraficoOpcoes::valoresRuins()
{
    QFETCH(QString, nome);
    QFETCH(QString, valor);
    TGraficoOpcaoSerie s = TGraficoOpcaoSerie::PadraoCubo(TTipoGrafico::BarrasVerticais);
    TValoresGrafico v = s.ValoresCubo();
    // The bad pair goes first, and the valid PROFBAR goes last, to show that reading goes on past
    // a rejected pair.
    v.prepend(qMakePair(nome, valor));
    v << qMakePair(QStringLiteral("PROFBAR"), QStringLiteral("40")); // read after the bad one
    TGraficoOpcaoSerie lida = TGraficoOpcaoSerie::PadraoCubo(TTipoGrafico::BarrasVerticais);
    const QStringList omitidos = lida.LeiaValores(v);
    // The skipped list names exactly the bad pair as "name=value": "ESTILOBAR=300" for the third
    // row.
    QCOMPARE(omitidos, QStringList{nome + QLatin1Char('=') + valor});
    // The expected record is the original with only ProfBar changed.
    s.ProfBar = 40;
    s.SemOpcoes = 0;
    QCOMPARE(lida, s);
}

void TstGraficoOpcoes::sumarios()
{
    TGraficoOpcaoGerais g;
    g.MultSumarios = true;
    // Each entry is column;function;type;subfunction, and the first has an empty subfunction.
    const QStringList multi{QStringLiteral("PEDI.VALOR;10;0;"), QStringLiteral("PEDI.QTD;0;8;%col")};
    const QList<TValoresGrafico> xml = g.SumariosXml(multi);
    QCOMPARE(xml.size(), 2);
    // The empty subfunction leaves out the SUBFUNCAO element, so the first summary has three
    // elements and the second has four.
    QCOMPARE(nomes(xml[0]), (QStringList{"COLUNA", "FUNCAO", "TIPOGRAFICO"}));
    QCOMPARE(nomes(xml[1]), (QStringList{"COLUNA", "FUNCAO", "TIPOGRAFICO", "SUBFUNCAO"}));
    TGraficoOpcaoGerais l;
    QStringList lidos;
    QVERIFY(l.LeiaSumarios(true, xml, lidos).isEmpty());
    QVERIFY(l.MultSumarios);
    // On reading back, the trailing empty field is dropped: "PEDI.VALOR;10;0;" comes back as
    // "PEDI.VALOR;10;0".
    QCOMPARE(lidos, (QStringList{"PEDI.VALOR;10;0", "PEDI.QTD;0;8;%col"}));

    // Single mode: "Mediano" (10) with percent of column.
    g = {};
    g.SumarioColuna = QStringLiteral("PEDI.VALOR");
    g.SumarioFuncao = 10;
    g.SumarioSubFuncao = QStringLiteral("%col");
    l = {};
    // In single mode the list passed in is empty, and the summary comes from the record's own
    // SumarioColuna, SumarioFuncao and SumarioSubFuncao fields.
    QVERIFY(l.LeiaSumarios(false, g.SumariosXml({}), lidos).isEmpty());
    // Single mode fills the record's fields, not the list.
    QVERIFY(lidos.isEmpty());
    QCOMPARE(l.SumarioFuncao, 10);
    QCOMPARE(l.SumarioColuna, g.SumarioColuna);
    QCOMPARE(l.SumarioSubFuncao, g.SumarioSubFuncao);

    // A function that is no number is left out and named.
    QList<TValoresGrafico> ruim{{{"COLUNA", "X"}, {"FUNCAO", "dez"}}};
    // The skipped summary is named as SUMARIO=column;function.
    QCOMPARE(l.LeiaSumarios(false, ruim, lidos), QStringList{"SUMARIO=X;dez"});
    // The rejected summary leaves SumarioFuncao at the 10 read just before.
    QCOMPARE(l.SumarioFuncao, 10);
}

void TstGraficoOpcoes::peloDocumento()
{
    TGraficoOpcaoSerie s = TGraficoOpcaoSerie::PadraoCubo(TTipoGrafico::Rosca);
    s.Percentual = 60;
    s.SemOpcoes = 0;
    TGraficoOpcaoGerais g = TGraficoOpcaoGerais::PadraoCubo();
    g.Titulo = QStringLiteral("Título & <teste>");
    g.EstiloMarca = 4;
    g.MultSumarios = false;
    g.SumarioColuna = QStringLiteral("PEDI.VALOR");
    g.SumarioFuncao = 10;
    g.SemOpcoes = 0;

    // A whole analysis document goes through EscrevaAnaliseXml and LeiaAnaliseXml, with one view
    // carrying the cube chart's lists and summaries, and with the ABC chart's lists.
    TDocumentoAnalise d = NovaAnalise(TEdicaoFormato::Lumera);
    TCuboAnalise cubo;
    TVisaoAnalise vi;
    vi.Nome = QStringLiteral("V");
    vi.GraficoSerie = s.ValoresCubo();
    vi.GraficoGeral = g.ValoresCubo();
    vi.MultSumarios = g.MultSumarios;
    vi.Sumarios = g.SumariosXml({});
    cubo.Visoes << vi;
    d.Cubo = cubo;
    // The ABC chart's records go under ABC.
    d.Abc.GraficoSerie = TGraficoOpcaoSerie::PadraoAbc(TTipoGrafico::BarrasVerticais).ValoresAbc();
    d.Abc.GraficoGeral = TGraficoOpcaoGerais::PadraoAbc().ValoresAbc();
    d.Abc.TemGrafico = true;

    TDocumentoAnalise lido;
    QString msg;
    QCOMPARE(LeiaAnaliseXml(EscrevaAnaliseXml(d), {}, lido, &msg), ResultadoAnalise::Ok);
    // On failure, the reader's message is shown.
    QVERIFY2(lido.Cubo && lido.Cubo->Visoes.size() == 1, qPrintable(msg));
    const TVisaoAnalise &lv = lido.Cubo->Visoes[0];
    TGraficoOpcaoSerie ls;
    TGraficoOpcaoGerais lg;
    QStringList multi;
    QVERIFY(ls.LeiaValores(*lv.GraficoSerie).isEmpty());
    QVERIFY(lg.LeiaValores(*lv.GraficoGeral).isEmpty());
    // When the document has no MultSumarios, single mode is used.
    QVERIFY(lg.LeiaSumarios(lv.MultSumarios.value_or(false), lv.Sumarios, multi).isEmpty());
    QCOMPARE(ls, s);
    QCOMPARE(lg, g);

    TGraficoOpcaoSerie as;
    TGraficoOpcaoGerais ag;
    QVERIFY(as.LeiaValores(*lido.Abc.GraficoSerie).isEmpty());
    QVERIFY(ag.LeiaValores(*lido.Abc.GraficoGeral).isEmpty());
    // The ABC defaults come back through the document, for example Largura 70.
    QCOMPARE(as.Largura, 70);
    QCOMPARE(ag.LegLargura, 10);
}

void TstGraficoOpcoes::cores()
{
    // The stored colour keeps red in its low byte, so the stored value 0x123456 is 0x563412 as
    // RGB, and the reverse.
    QCOMPARE(RgbDeCorGrafico(CorVermelhaGrafico), 0xFF0000u);
    QCOMPARE(RgbDeCorGrafico(CorAmarelaGrafico), 0xFFFF00u);
    QCOMPARE(CorGraficoDeRgb(0x123456u), 0x563412);
}

// One numbering of the kinds: every kind reads back from the number each chart saves
// (the ABC chart's areas are its 5), and a number of neither chart is no kind.
void TstGraficoOpcoes::tiposDeGrafico_data()
{
    QTest::addColumn<TTipoGrafico>("tipo");
    QTest::addColumn<int>("codigoCubo");
    QTest::addColumn<int>("codigoAbc");   // 0: not offered by the ABC chart
    QTest::newRow("pizza") << TTipoGrafico::Pizza << 1 << 1;
    QTest::newRow("barras verticais") << TTipoGrafico::BarrasVerticais << 2 << 2;
    QTest::newRow("barras horizontais") << TTipoGrafico::BarrasHorizontais << 3 << 3;
    QTest::newRow("linhas verticais") << TTipoGrafico::LinhasVerticais << 4 << 4;
    QTest::newRow("linhas horizontais") << TTipoGrafico::LinhasHorizontais << 5 << 0;
    QTest::newRow("areas verticais") << TTipoGrafico::AreasVerticais << 6 << 5;
    QTest::newRow("areas horizontais") << TTipoGrafico::AreasHorizontais << 7 << 0;
    QTest::newRow("rosca") << TTipoGrafico::Rosca << 8 << 0;
    QTest::newRow("bolhas") << TTipoGrafico::Bolhas << 9 << 0;
    QTest::newRow("pontos") << TTipoGrafico::Pontos << 10 << 0;
}

void TstGraficoOpcoes::tiposDeGrafico()
{
    QFETCH(TTipoGrafico, tipo);
    QFETCH(int, codigoCubo);
    QFETCH(int, codigoAbc);
    QCOMPARE(TipoGraficoDoCodigo(codigoCubo), std::optional(tipo));
    QCOMPARE(int(TGraficoOpcaoSerie::PadraoCubo(tipo).Tipo), codigoCubo);
    QCOMPARE(InfoTipoGrafico(tipo).CodigoAbc, codigoAbc);
    // A kind has an ABC position exactly when it has an ABC code.
    QCOMPARE(PosicaoGraficoAbc(tipo) >= 0, codigoAbc != 0);
    if (codigoAbc != 0) {
        QCOMPARE(TipoGraficoDoCodigoAbc(codigoAbc), std::optional(tipo));
        QCOMPARE(int(TGraficoOpcaoSerie::PadraoAbc(tipo).Tipo), codigoAbc);
        // TiposGraficoAbc is ordered by ABC code: code 1 is at index 0 and the areas, code 5, are
        // at index 4.
        QCOMPARE(TiposGraficoAbc().at(size_t(codigoAbc - 1)), tipo);
    }
    // 0, 11 and 255 are codes of neither chart.
    for (int fora : {0, 11, 255}) {
        QVERIFY(!TipoGraficoDoCodigo(fora));
        QVERIFY(!TipoGraficoDoCodigoAbc(fora));
    }
    // 6 is a cube code, for vertical areas, but not an ABC code.
    QVERIFY(!TipoGraficoDoCodigoAbc(6));
    QCOMPARE(TiposGraficoAbc().size(), size_t(5));
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TstGraficoOpcoes)
#include "tst_graficoopcoes.moc"
