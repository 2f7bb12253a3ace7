/*
 * Tests the operator lists of filter rows: which captions each kind of row offers, what picking an
 * index does to the row's editors, the starting operator for parameters, and how saved indexes map
 * to operators, including operators registered at run time. A row kind comes from linha, built
 * from a filter code, a data code and the parameter and calculated flags. Each expected list is
 * built by joining the shared caption blocks below, so its order is the index order the tests
 * check. The registry test removes the operator it adds, so the other tests see only the built-in
 * operators.
 */
#include "query/qvuoperadores.h"

#include <QtTest>

namespace {

// A separator is 32 dashes and takes up an index in each list like any other item.
const QString sep(32, u'-');

// Items 3 to 46 of a date row, as saved formats number them.
const QStringList periodos{
    sep,
    "Esta Semana", "Esta Quinzena", "Este Mês", "Este Bimestre", "Este Trimestre", "Este Quadrimestre",
    "Este Semestre", "Este Ano",
    sep,
    "Última Semana", "Última Quinzena", "Último Mês", "Último Bimestre", "Último Trimestre",
    "Último Quadrimestre", "Último Semestre", "Último Ano",
    sep,
    "Próxima Semana", "Próxima Quinzena", "Próximo Mês", "Próximo Bimestre", "Próximo Trimestre",
    "Próximo Quadrimestre", "Próximo Semestre", "Próximo Ano",
    sep, "Diário", sep, "Hoje", "Ontem", "Amanhã", sep, "Menor que data", "Maior que data",
    sep, "Menor que Hoje", "Menor que Ontem", "Menor que Amanhã",
    sep, "Maior que Hoje", "Maior que Ontem", "Maior que Amanhã",
};
const QStringList somente{"Todos", "Somente", "Exceto"};
const QStringList texto{"Todos", "Só se Inicia com", "Só se Contém", "Não Inicia com", "Não Contém"};
const QStringList intervalo{"Somente Intervalo", "Exceto Intervalo", "Menor que", "Maior que"};
const QStringList vazios{sep, "Preenchido", "Vazio"};
const QStringList multiplas{sep, "Múltipla Inclusão", "Múltipla Exclusão"};

// Fills TTipoLinhaFiltro in field order: filter code, data code, parameter flag, calculated flag.
TTipoLinhaFiltro linha(const QString &tipfil, const QString &tipdad, bool parametro = false, bool calculada = false)
{
    return {tipfil, tipdad, parametro, calculada};
}

} // namespace

// Needed so QTest data columns and QFETCH can hold a TTipoLinhaFiltro.
Q_DECLARE_METATYPE(TTipoLinhaFiltro)

class TestOperadores : public QObject
{
    Q_OBJECT

private slots:
    void itens_data()
    {
        QTest::addColumn<TTipoLinhaFiltro>("tipo");
        QTest::addColumn<QStringList>("itens");
        // The data code changes the blocks as well as the filter code: "A" with "9" gives the
        // somente block instead of the text block. Parameter rows drop the filled and empty items,
        // the hour row has none, and a calculated text row keeps only the text block.
        QTest::newRow("domínio") << linha("D", "A") << somente + vazios + multiplas;
        QTest::newRow("lista de valores") << linha("V", "N") << somente + vazios + multiplas;
        QTest::newRow("texto") << linha("A", "A") << texto + vazios;
        QTest::newRow("texto de busca") << linha("L", "A") << texto + vazios;
        QTest::newRow("texto de dígitos") << linha("A", "9") << somente + vazios;
        QTest::newRow("intervalo numérico") << linha("I", "N") << somente + intervalo + vazios;
        QTest::newRow("intervalo de datas") << linha("I", "D") << somente + periodos + vazios;
        QTest::newRow("intervalo de data e hora") << linha("I", "@") << somente + periodos + vazios;
        QTest::newRow("linha da hora") << linha("I", "H") << somente + intervalo;
        QTest::newRow("sim/não") << linha("Y", "A") << QStringList{"Todos", "Sim", "Não"} + vazios;
        QTest::newRow("sim/não de data") << linha("Y", "D") << QStringList{"Todos", "Sim", "Não"} + periodos + vazios;
        QTest::newRow("domínio de datas") << linha("D", "D") << somente + periodos + vazios + multiplas;
        QTest::newRow("parâmetro de data") << linha("I", "D", true) << somente + periodos;
        QTest::newRow("parâmetro numérico") << linha("I", "N", true) << somente + intervalo;
        QTest::newRow("parâmetro de lista") << linha("V", "A", true) << somente + multiplas;
        QTest::newRow("calculada no resultado") << linha("A", "A", false, true) << texto;
    }
    void itens()
    {
        QFETCH(TTipoLinhaFiltro, tipo);
        QFETCH(QStringList, itens);
        QCOMPARE(ItensOperadores(tipo), itens);
        // Valid indexes are exactly 0 to size minus 1.
        QVERIFY(IndiceOperadorValido(tipo, itens.size() - 1));
        QVERIFY(!IndiceOperadorValido(tipo, itens.size()));
        QVERIFY(!IndiceOperadorValido(tipo, -1));
    }

    void escolha_data()
    {
        QTest::addColumn<TTipoLinhaFiltro>("tipo");
        QTest::addColumn<int>("indice");
        QTest::addColumn<int>("fica");
        QTest::addColumn<bool>("editores");
        QTest::addColumn<bool>("periodo");
        QTest::addColumn<bool>("ate");
        QTest::addColumn<bool>("multipla");
        const auto data = linha("I", "D");
        const auto numero = linha("I", "N");
        const auto dominio = linha("D", "A");
        // "fica" is the index kept after the choice: a separator falls back to 0, so on a date row
        // index 12, the separator after the "Este" block, becomes 0, as does 43, the separator
        // before "Maior que Hoje".
        QTest::newRow("data: todos") << data << 0 << 0 << false << false << true << false;
        QTest::newRow("data: separador") << data << 12 << 0 << false << false << true << false;
        QTest::newRow("data: separador dos maiores") << data << 43 << 0 << false << false << true << false;
        QTest::newRow("data: esta semana") << data << 4 << 4 << false << true << true << false;
        QTest::newRow("data: menor que data") << data << 37 << 37 << true << true << false << false;
        QTest::newRow("data: maior que amanhã") << data << 46 << 46 << false << true << false << false;
        QTest::newRow("data: diário") << data << 31 << 31 << true << false << false << false;
        QTest::newRow("data: somente") << data << 1 << 1 << true << false << true << false;
        QTest::newRow("data: vazio") << data << 49 << 49 << false << true << true << false;
        QTest::newRow("data e hora: ontem") << linha("I", "@") << 34 << 34 << false << true << false << false;
        QTest::newRow("hora: menor que") << linha("I", "H") << 5 << 5 << true << false << false << false;
        // For a numeric interval row, somente takes 0 to 2 and intervalo takes 3 to 6, with "Menor
        // que" at 5, then a separator at 7 and "Preenchido" at 8.
        QTest::newRow("número: somente intervalo") << numero << 3 << 3 << true << false << true << false;
        QTest::newRow("número: menor que") << numero << 5 << 5 << true << false << false << false;
        QTest::newRow("número: preenchido") << numero << 8 << 8 << false << false << false << false;
        // On a domain row the multiple-choice items sit at 7 and 8, after the separator at 6, and
        // they are the only rows here with MultiplaEscolha set.
        QTest::newRow("domínio: múltipla inclusão") << dominio << 7 << 7 << true << false << false << true;
        QTest::newRow("domínio: múltipla exclusão") << dominio << 8 << 8 << true << false << false << true;
        QTest::newRow("domínio: separador") << dominio << 6 << 0 << false << false << false << false;
        QTest::newRow("domínio: exceto") << dominio << 2 << 2 << true << false << false << false;
    }
    void escolha()
    {
        QFETCH(TTipoLinhaFiltro, tipo);
        QFETCH(int, indice);
        const TEscolhaOperador e = EscolhaOperador(tipo, indice);
        QTEST(e.Indice, "fica");
        QTEST(e.Editores, "editores");
        QTEST(e.DefinePeriodo, "periodo");
        QTEST(e.MostraAte, "ate");
        QTEST(e.MultiplaEscolha, "multipla");
    }

    // A daily-date parameter starts on "Diário" and accepts only the one-day operators.
    void parametros_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tipoCampo");
        QTest::addColumn<int>("inicial");
        // A single date or date-time parameter starts at 31, "Diário"; a field naming two
        // parameters, or a numeric one, starts at 1, "Somente".
        QTest::newRow("data") << ":DATA" << "D" << 31;
        QTest::newRow("data e hora") << ":DATA" << "@" << 31;
        QTest::newRow("lista de datas") << ":INI,:FIM" << "D" << 1;
        QTest::newRow("número") << ":VALOR" << "N" << 1;
    }
    void parametros()
    {
        QFETCH(QString, campo);
        QFETCH(QString, tipoCampo);
        QFETCH(int, inicial);
        QCOMPARE(IndiceInicialParametro(linha("I", tipoCampo, true), campo, tipoCampo), inicial);
    }
    void parametroDiario()
    {
        QStringList aceitos;
        // Keeps the operators of a date parameter row that pass OperadorDataDiaria, in list order,
        // and expects exactly the four one-day ones.
        for (TOperadorFiltro o : OperadoresDaLinha(linha("I", "D", true)))
            if (OperadorDataDiaria(o))
                aceitos << TextoOperador(o);
        QCOMPARE(aceitos, (QStringList{"Diário", "Hoje", "Ontem", "Amanhã"}));
    }

    // Every operator of every kind of row: its saved index names it again, and the index
    // of every item but a separator names an operator whose index it is. The date periods
    // keep their period codes as indexes.
    void indicesSalvos_data()
    {
        QTest::addColumn<TTipoLinhaFiltro>("tipo");
        // Crosses 7 filter codes, 7 data codes and both flags, for 196 data rows.
        for (const char *tipfil : {"D", "V", "I", "A", "L", "AL", "Y"})
            for (const char *tipdad : {"A", "N", "0", "9", "D", "@", "H"})
                for (const bool parametro : {false, true})
                    for (const bool calculada : {false, true})
                        QTest::addRow("%s %s%s%s", tipfil, tipdad, parametro ? " parâmetro" : "",
                                      calculada ? " calculada" : "")
                            << linha(tipfil, tipdad, parametro, calculada);
    }
    void indicesSalvos()
    {
        QFETCH(TTipoLinhaFiltro, tipo);
        const QList<TOperadorFiltro> lista = OperadoresDaLinha(tipo);
        QCOMPARE(lista.value(0), TOperadorFiltro::Todos);
        for (int i = 0; i < lista.size(); ++i) {
            const TOperadorFiltro o = lista.at(i);
            QCOMPARE(OperadorDoIndice(tipo, i), std::optional<TOperadorFiltro>(o));
            QCOMPARE(ItensOperadores(tipo).at(i), TextoOperador(o));
            // Separators repeat in a list, so they own no index: IndiceDoOperador gives -1, and
            // choosing one falls back to index 0.
            if (o == TOperadorFiltro::Separador) {
                QCOMPARE(IndiceDoOperador(tipo, o), -1);
                QCOMPARE(EscolhaOperador(tipo, i).Indice, 0);
                continue;
            }
            QCOMPARE(IndiceDoOperador(tipo, o), i);
            // Apart from separators, each operator appears only once in a list, so its index is
            // unique.
            QCOMPARE(lista.count(o), 1);
            const TDefinicaoOperador *d = DefinicaoOperador(o);
            QVERIFY(d);
            // On a date filter, an operator with a period code of zero or more sits at the index
            // equal to that code, so saved date formats keep their meaning.
            if (d->Periodo >= 0 && FiltroData(tipo.Filtro))
                QCOMPARE(i, d->Periodo);
        }
        // Indexes past either end give no operator rather than a default.
        QCOMPARE(OperadorDoIndice(tipo, int(lista.size())), std::nullopt);
        QCOMPARE(OperadorDoIndice(tipo, -1), std::nullopt);
    }

    // An operator registered later goes after every list's own items, so no saved index
    // moves; it leaves the registry again.
    void operadorRegistrado()
    {
        // A value past Registrados, so it falls outside the built-in operator list.
        const auto fake = TOperadorFiltro(int(TOperadorFiltro::Registrados) + 7);
        const TTipoLinhaFiltro texto = linha("A", "A"), data = linha("I", "D"), numero = linha("I", "N");
        const QStringList antes = ItensOperadores(data);
        TDefinicaoOperador d;
        d.Operador = fake;
        d.Texto = QStringLiteral("Termina com");
        // Aparece decides which row kinds list the operator; here only rows with filter code "A".
        d.Aparece = [](const TTipoLinhaFiltro &t) { return t.Filtro == u"A"; };
        QVERIFY(RegistreOperador(d));
        // Registering the same operator a second time is refused.
        QVERIFY(!RegistreOperador(d));
        const int fim = IndiceDoOperador(texto, fake);
        // The text list had 8 items, with "Vazio" last at 7, so the new operator lands at 8, the
        // new last index.
        QCOMPARE(fim, int(ItensOperadores(texto).size()) - 1);
        QCOMPARE(OperadorDoIndice(texto, fim), std::optional<TOperadorFiltro>(fake));
        QCOMPARE(IndiceDoOperador(numero, fake), -1);
        // Date rows do not list it, so their captions are unchanged.
        QCOMPARE(ItensOperadores(data), antes);
        QCOMPARE(IndiceDoOperador(texto, TOperadorFiltro::Vazio), 7);
        RemovaOperador(fake);
        QCOMPARE(IndiceDoOperador(texto, fake), -1);
        QVERIFY(!DefinicaoOperador(fake));
        // The system's own operators stay.
        RemovaOperador(TOperadorFiltro::Vazio);
        QCOMPARE(IndiceDoOperador(texto, TOperadorFiltro::Vazio), 7);
    }
};

QTEST_GUILESS_MAIN(TestOperadores)
#include "tst_operadores.moc"
