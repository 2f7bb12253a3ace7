// The logic of the query properties dialog, without a window: filling from the registry,
// the work rows and the rule list, edits and their refusals, rule validation and
// renumbering, and writing back.
#include "core/qvufnger_geral.h"
#include "core/qvupropcol.h"
#include "output/qvupropriedade.h"
#include "platform/dataset/dataset.h"

#include <QTest>

namespace {
// The column registry of the query the cases build.
TRegistroPropColuna registroColunas;
} // namespace


using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;

namespace {

// Work rows: two data columns, a virtual column and a row without a registry entry.
void montaOxCol(Dataset &ds)
{
    // Ten string fields of width 255, then TAMCPO and NUMDEC as integers. The twelve values in
    // appendRow must follow this same field order.
    for (const char *n : {"CODTAB", "NOMCPO", "NOMTAB", "NOMUSU", "TIPFIL", "TIPCPO", "TOTAL", "MSGTOT", "VIRTUAL",
                          "PP_TIPFIL"})
        ds.addField(Field(QLatin1String(n), FieldKind::String, 255));
    ds.addField(Field(QStringLiteral("TAMCPO"), FieldKind::Integer));
    ds.addField(Field(QStringLiteral("NUMDEC"), FieldKind::Integer));
    // Every row shares the table "VENDAS", total "S", an empty PP_TIPFIL and 2 decimals. Only the
    // remaining values change from row to row.
    const auto linha = [&](const QString &codtab, const QString &nomcpo, const QString &nomusu, const QString &tipfil,
                           const QString &tipcpo, const QString &msgtot, const QString &virt, int tam) {
        ds.appendRow({codtab, nomcpo, QStringLiteral("VENDAS"), nomusu, tipfil, tipcpo, QStringLiteral("S"), msgtot,
                      virt, QString(), tam, 2});
    };
    linha(QStringLiteral("VEN"), QStringLiteral("VALOR"), QStringLiteral("Valor"), QStringLiteral("AI"),
          QStringLiteral("F"), QString(), QStringLiteral("F"), 15);
    // CLIENTE carries the message that DefinaTotal shows when asked to total this column.
    linha(QStringLiteral("VEN"), QStringLiteral("CLIENTE"), QStringLiteral("Cliente"), QStringLiteral("AD"),
          QStringLiteral("C"), QStringLiteral("Coluna de texto não pode ser totalizada"), QStringLiteral("F"), 40);
    // "T" in VIRTUAL marks EXPRES1 as the virtual column, whose filter comes from the registry and
    // not from the work row.
    linha(QStringLiteral("CALC"), QStringLiteral("EXPRES1"), QStringLiteral("Margem"), QStringLiteral("AI"),
          QStringLiteral("F"), QString(), QStringLiteral("T"), 10);
    // OUTRO has no registry entry, so the properties list leaves it out.
    linha(QStringLiteral("VEN"), QStringLiteral("OUTRO"), QStringLiteral("Outro"), QStringLiteral("AI"),
          QStringLiteral("F"), QString(), QStringLiteral("F"), 5);
    ds.open();
}

// Every entry gets the same dressing: label with "~X", width 9, a background colour, a null
// function colour, italic, totalled, visible, filter "I" and 3 decimals. PP_INDCOL sets the grid
// order: COLUNA2 0, COLUNA1 1, EXPRES1 2.
void registra(const QString &chave, const QString &codtab, const QString &nomcpo, int indcol)
{
    TPropriedadesColuna *p = registroColunas.Novo(chave);
    p->CODTAB = codtab;
    p->NOMCPO = nomcpo;
    p->PP_NOMUSU = nomcpo + QStringLiteral("~X");
    p->PP_LARGURA = 9;
    p->PP_ALINHA = QStringLiteral("E");
    p->PP_CORFON = 0x0000FF;
    // The null flag is why the filled row's PP_CORFUN comes out empty even though a colour field
    // exists.
    p->PP_CORFUNNULL = true;
    p->PP_ITALICO = QStringLiteral("T");
    p->PP_NEGRITO = QStringLiteral("F");
    p->PP_TOTAL = QStringLiteral("S");
    p->PP_VISIVEL = QStringLiteral("S");
    p->PP_TIPFIL = QStringLiteral("I");
    p->PP_NUMDEC = 3;
    p->PP_INDCOL = indcol;
}

// The result carries three labelled columns and a QV_CONTADOR counter. The "~" in "Valor~Total"
// shows up as a space in the legends that the rule combos list.
void montaResultado(Dataset &ds)
{
    Field valor(QStringLiteral("COLUNA1"), FieldKind::Float);
    valor.displayLabel = QStringLiteral("Valor~Total");
    ds.addField(valor);
    Field cliente(QStringLiteral("COLUNA2"), FieldKind::String, 40);
    cliente.displayLabel = QStringLiteral("Cliente");
    ds.addField(cliente);
    Field margem(QStringLiteral("EXPRES1"), FieldKind::Float);
    margem.displayLabel = QStringLiteral("Margem");
    ds.addField(margem);
    ds.addField(Field(QStringLiteral("QV_CONTADOR"), FieldKind::Integer));
}

// Each rule tests COLUNA1 > 10. The background colour passed in serves as a mark for following a
// rule through renumbering.
TRegras regra(const QString &acao, qint32 cor)
{
    TRegras r;
    r.REGRA_COLUNA = QStringLiteral("COLUNA1");
    r.REGRA_OPERADOR = QStringLiteral(">");
    r.REGRA_VC_VALOR = 10;
    r.ACAO_COLUNA = acao;
    r.ACAO_CORFON = cor;
    r.ACAO_CORFONNULL = false;
    return r;
}

} // namespace

class TestPropriedade : public QObject
{
    Q_OBJECT
private slots:
    void init();
    // The registry is a file-level object, so clearing it after each case lets init start the next
    // case from the same three entries.
    void cleanup() { registroColunas.Clear(); }
    void preenchaEGrave();
    void okSemMudanca();
    void padrao_data();
    void padrao();
    void restaurePadrao();
    void edicoesRecusadas();
    void validacao_data();
    void validacao();
    void novaERenumera();
    void regrasIdaEVolta();

private:
    Dataset m_oxcol, m_resultado;
};

// The datasets are members that live across test functions, so their fields are cleared before
// being rebuilt.
void TestPropriedade::init()
{
    m_oxcol.clearFields();
    m_resultado.clearFields();
    montaOxCol(m_oxcol);
    montaResultado(m_resultado);
    registra(QStringLiteral("COLUNA1"), QStringLiteral("VEN"), QStringLiteral("VALOR"), 1);
    registra(QStringLiteral("COLUNA2"), QStringLiteral("VEN"), QStringLiteral("CLIENTE"), 0);
    registra(QStringLiteral("EXPRES1"), QStringLiteral("CALC"), QStringLiteral("EXPRES1"), 2);
}

void TestPropriedade::preenchaEGrave()
{
    TMensageiroGravador msg;
    TControlePropriedades p(msg);
    p.PreenchaAtributos(registroColunas, m_oxcol);
    // In grid order; the row without an entry is not shown.
    QCOMPARE(int(p.Atributos.size()), 3);
    QCOMPARE(p.Atributos[0].PP_FIELDNAME, QStringLiteral("COLUNA2"));
    QCOMPARE(p.Atributos[1].PP_FIELDNAME, QStringLiteral("COLUNA1"));
    QCOMPARE(p.Atributos[2].PP_FIELDNAME, QStringLiteral("EXPRES1"));
    // A non-null colour in the registry becomes an engaged optional in the row.
    QCOMPARE(p.Atributos[1].PP_CORFON, std::optional<qint32>(0x0000FF));
    QVERIFY(!p.Atributos[1].PP_CORFUN);
    QCOMPARE(p.Atributos[0].PP_TOTAL, QStringLiteral("N"));  // a reason not to total it
    QCOMPARE(p.Atributos[1].PP_TOTAL, QStringLiteral("S"));
    QCOMPARE(p.Atributos[2].PP_TIPFIL, QStringLiteral("I"));  // virtual: from the registry
    QVERIFY(p.Atributos[1].PP_TIPFIL.isEmpty());              // data column: the work row's

    // The edits clear the background, set a function colour and change the decimals on both the
    // data column and the virtual column.
    p.Atributos[1].PP_NOMUSU = QStringLiteral("Faturado");
    p.Atributos[1].PP_CORFON.reset();
    p.Atributos[1].PP_CORFUN = 0x00FFFF;
    p.Atributos[1].PP_NUMDEC = 0;
    p.Atributos[2].PP_NUMDEC = 1;
    p.GraveAtributos(registroColunas);
    const TPropriedadesColuna *c1 = registroColunas.Find(QStringLiteral("COLUNA1"));
    QCOMPARE(c1->PP_NOMUSU, QStringLiteral("Faturado"));
    // Writing back an empty optional sets the registry's null flag for the background and clears
    // the null flag for the function colour.
    QVERIFY(c1->PP_CORFONNULL);
    QVERIFY(!c1->PP_CORFUNNULL);
    QCOMPARE(c1->PP_CORFUN, 0x00FFFF);
    // With 0 decimals COLUNA1 is written with an empty mask, while EXPRES1 with 1 decimal gets the
    // numeric mask followed by '%'.
    QVERIFY(c1->MASCARA.isEmpty());
    QCOMPARE(registroColunas.Find(QStringLiteral("EXPRES1"))->MASCARA,
             MontaMascaraNumerica(false, 1, QStringLiteral("F")) + QLatin1Char('%'));
}

// A result column never dressed, confirmed without a change, keeps its mask (thousands
// separator included) and its decimals.
void TestPropriedade::okSemMudanca()
{
    // This entry has only NUMDEC and MASCARA, with none of the PP_ dressing, so it is the only row
    // filled.
    registroColunas.Clear();
    TPropriedadesColuna *c = registroColunas.Novo(QStringLiteral("COLUNA1"));
    c->CODTAB = QStringLiteral("VEN");
    c->NOMCPO = QStringLiteral("VALOR");
    c->NUMDEC = 2;
    c->MASCARA = QStringLiteral("#,##0.00");
    TMensageiroGravador msg;
    TControlePropriedades p(msg);
    p.PreenchaAtributos(registroColunas, m_oxcol);
    QCOMPARE(int(p.Atributos.size()), 1);
    // The row's decimals come from NUMDEC, since PP_NUMDEC was never set.
    QCOMPARE(p.Atributos[0].PP_NUMDEC, 2);
    p.GraveAtributos(registroColunas);
    QCOMPARE(c->MASCARA, QStringLiteral("#,##0.00"));
    QCOMPARE(c->PP_NUMDEC, 2);
    // Changing the decimals makes the mask anew.
    p.PreenchaAtributos(registroColunas, m_oxcol);
    p.Atributos[0].PP_NUMDEC = 1;
    p.GraveAtributos(registroColunas);
    QCOMPARE(c->MASCARA, MontaMascaraNumerica(false, 1, QStringLiteral("F")));
}

void TestPropriedade::padrao_data()
{
    QTest::addColumn<QString>("tipfil");
    QTest::addColumn<QString>("tipcpo");
    QTest::addColumn<int>("largura");
    QTest::addColumn<QString>("alinha");
    QTest::newRow("domínio") << "AD" << "F" << 20 << "E";
    QTest::newRow("lista de valores") << "AV" << "I" << 20 << "E";
    QTest::newRow("F") << "AI" << "F" << 12 << "D";
    QTest::newRow("G") << "AI" << "G" << 12 << "D";
    QTest::newRow("I") << "AI" << "I" << 12 << "D";
    QTest::newRow("S") << "AI" << "S" << 12 << "D";
    QTest::newRow("@") << "AI" << "@" << 12 << "C";
    QTest::newRow("D") << "AI" << "D" << 12 << "C";
    QTest::newRow("N") << "AI" << "N" << 12 << "E";
    QTest::newRow("C") << "A" << "C" << 12 << "E";
}

void TestPropriedade::padrao()
{
    QFETCH(QString, tipfil);
    QFETCH(QString, tipcpo);
    QFETCH(int, largura);
    QFETCH(QString, alinha);
    int l = 0;
    QString a;
    // 12 is the width used when no domain or list applies.
    PadraoLarguraAlinhamento(tipfil, tipcpo, 12, l, a);
    QCOMPARE(l, largura);
    QCOMPARE(a, alinha);
}

void TestPropriedade::restaurePadrao()
{
    TMensageiroGravador msg;
    TControlePropriedades p(msg);
    p.PreenchaAtributos(registroColunas, m_oxcol);
    // Restoring discards the registry dressing and rebuilds each row from its work row and the
    // defaults.
    p.RestaureAtributosPadrao();
    const TLinhaAtributo &cliente = p.Atributos[0];
    // The label returns to the work row's NOMUSU instead of "CLIENTE~X". Totalling is "S" from the
    // work row, although the filled row had "N".
    QCOMPARE(cliente.PP_NOMUSU, QStringLiteral("Cliente"));
    QCOMPARE(cliente.PP_LARGURA, 20);
    QCOMPARE(cliente.PP_ALINHA, QStringLiteral("E"));
    QCOMPARE(cliente.PP_TOTAL, QStringLiteral("S"));
    const TLinhaAtributo &valor = p.Atributos[1];
    // The width becomes VALOR's TAMCPO of 15, the right alignment follows type F, and the decimals
    // return to the work row's 2.
    QCOMPARE(valor.PP_LARGURA, 15);
    QCOMPARE(valor.PP_ALINHA, QStringLiteral("D"));
    QVERIFY(!valor.PP_CORFON && !valor.PP_CORFUN);
    QCOMPARE(valor.PP_ITALICO, QStringLiteral("F"));
    QCOMPARE(valor.PP_VISIVEL, QStringLiteral("S"));
    QCOMPARE(valor.PP_NUMDEC, 2);
}

// Refused edits show a message and change nothing.
void TestPropriedade::edicoesRecusadas()
{
    TMensageiroGravador msg;
    TControlePropriedades p(msg);
    p.PreenchaAtributos(registroColunas, m_oxcol);
    // Row 0 is COLUNA2 (CLIENTE). Turning its total on is refused with the work row's message,
    // shown as a warning.
    QVERIFY(!p.DefinaTotal(0, true));
    QCOMPARE(p.Atributos[0].PP_TOTAL, QStringLiteral("N"));
    QCOMPARE(msg.Registros.size(), 1);
    QCOMPARE(msg.Registros[0].Titulo, QStringLiteral("Aviso"));
    QCOMPARE(msg.Registros[0].Texto, QStringLiteral("Coluna de texto não pode ser totalizada"));
    // Turning a total off is always accepted for this row.
    QVERIFY(p.DefinaTotal(1, false));
    QCOMPARE(p.Atributos[1].PP_TOTAL, QStringLiteral("N"));

    // Widths of zero or less are refused, and the registry's 9 remains.
    QVERIFY(!p.DefinaLargura(1, 0));
    QVERIFY(!p.DefinaLargura(1, -3));
    QCOMPARE(p.Atributos[1].PP_LARGURA, 9);
    // A colour above 0xFFFFFF is refused. Passing nullopt is accepted and clears the colour.
    QVERIFY(!p.DefinaCor(1, false, 0x1000000));
    QCOMPARE(p.Atributos[1].PP_CORFON, std::optional<qint32>(0x0000FF));
    QVERIFY(p.DefinaCor(1, false, std::nullopt));
    QVERIFY(!p.Atributos[1].PP_CORFON);

    QVERIFY(!p.DefinaFiltro(1, QStringLiteral("A")));  // not a virtual column
    QVERIFY(!p.DefinaFiltro(2, QStringLiteral("A")));  // "A" on a number
    QCOMPARE(msg.Registros.last().Texto,
             QStringLiteral("Filtro \"Alfanumético\" ou \"Domínio\" pode apenas ser usado com campos tipo \"Caracter\"!"));
    QCOMPARE(p.Atributos[2].PP_TIPFIL, QStringLiteral("I"));

    // An empty rule list, so the new rule is the only row.
    p.PreenchaRegras(TListaRegras(), m_resultado);
    const int r = p.NovaRegra();
    // The value is read with a comma as the decimal mark: "1500,5" gives 1500.5. Text that does
    // not parse keeps the previous value.
    QVERIFY(p.DefinaValorRegra(r, QStringLiteral("1500,5")));
    QCOMPARE(p.Regras[size_t(r)].REGRA_VC_VALOR, std::optional<double>(1500.5));
    QVERIFY(!p.DefinaValorRegra(r, QStringLiteral("abc")));
    QCOMPARE(p.Regras[size_t(r)].REGRA_VC_VALOR, std::optional<double>(1500.5));
    // An out-of-range function colour is refused, and the optional stays empty.
    QVERIFY(!p.DefinaCorRegra(r, true, 0x7000000));
    QVERIFY(!p.Regras[size_t(r)].ACAO_CORFUN);
}

// "estrago" names the parts of an otherwise valid rule to empty. "coluna" is the field name
// ValideRegra should report for the first failing check.
void TestPropriedade::validacao_data()
{
    QTest::addColumn<bool>("valorVisivel");
    QTest::addColumn<QString>("estrago");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("coluna");
    QTest::newRow("sem valor") << true << "valor" << "Informe um valor para a regra!" << "REGRA_VC_VALOR";
    // With the value hidden, the comparison column is checked instead of the value, under the same
    // message.
    QTest::newRow("sem coluna") << false << "coluna" << "Informe um valor para a regra!" << "REGRA_VC_COLUNA";
    QTest::newRow("sem campo da ação") << true << "acao" << "Informe o campo da ação!" << "ACAO_COLUNA";
    QTest::newRow("sem ação") << true << "estilos" << "Informe ao menos uma ação!" << "ACAO_CORFON";
    QTest::newRow("sem campo testado") << true << "campo" << "O campo 'REGRA_COLUNA' deve ter um valor"
                                       << "REGRA_COLUNA";
    // With both the value and the action column empty, the value is reported, so the value is
    // checked before the action.
    QTest::newRow("ordem: valor antes da ação") << true << "valor+acao" << "Informe um valor para a regra!"
                                                << "REGRA_VC_VALOR";
    QTest::newRow("válida") << true << "" << "" << "";
}

void TestPropriedade::validacao()
{
    QFETCH(bool, valorVisivel);
    QFETCH(QString, estrago);
    QFETCH(QString, mensagem);
    QFETCH(QString, coluna);
    TMensageiroGravador msg;
    TControlePropriedades p(msg);
    p.ValorVisivel = valorVisivel;
    TLinhaRegra r;
    r.REGRA_COLUNA = QStringLiteral("COLUNA1");
    r.REGRA_OPERADOR = QStringLiteral("=");
    r.REGRA_VC_VALOR = 1;
    r.REGRA_VC_COLUNA = QStringLiteral("EXPRES1");
    r.ACAO_COLUNA = QStringLiteral("Todos");
    r.ACAO_NEGRITO = QStringLiteral("T");
    // This uses contains, so "valor+acao" empties both the value here and the action column below.
    if (estrago.contains(QLatin1String("valor")))
        r.REGRA_VC_VALOR.reset();
    if (estrago == QLatin1String("coluna"))
        r.REGRA_VC_COLUNA.clear();
    if (estrago.contains(QLatin1String("acao")))
        r.ACAO_COLUNA.clear();
    if (estrago == QLatin1String("estilos"))
        r.ACAO_NEGRITO = QStringLiteral("F");
    if (estrago == QLatin1String("campo"))
        r.REGRA_COLUNA.clear();
    QString onde;
    // The call returns true only when nothing is reported, and "onde" stays empty in that case.
    QCOMPARE(p.ValideRegra(r, &onde), mensagem.isEmpty());
    QCOMPARE(onde, coluna);
    if (mensagem.isEmpty()) {
        QVERIFY(msg.Registros.isEmpty());
        // A valid rule gets REGRA_VAL_COL set to "V" or "C" according to ValorVisivel.
        QCOMPARE(r.REGRA_VAL_COL, valorVisivel ? QStringLiteral("V") : QStringLiteral("C"));
    } else {
        QCOMPARE(msg.Registros.size(), 1);
        QCOMPARE(msg.Registros[0].Tipo, TTipoMensagem::Erro);
        QCOMPARE(msg.Registros[0].Titulo, QStringLiteral("Erro"));
        QCOMPARE(msg.Registros[0].Texto, mensagem);
    }
}

void TestPropriedade::novaERenumera()
{
    TMensageiroGravador msg;
    TControlePropriedades p(msg);
    TListaRegras lista;
    lista.Add(QStringLiteral("COLUNA1"), regra(QStringLiteral("COLUNA1"), 1));
    lista.Add(QStringLiteral("COLUNA2"), regra(QStringLiteral("COLUNA2"), 2));
    lista.Add(QStringLiteral("Todos"), regra(QStringLiteral("Todos"), 3));
    // Filling numbers the rules in steps of 10, so the third one gets 30.
    p.PreenchaRegras(lista, m_resultado);
    QCOMPARE(p.Regras.size(), size_t(3));
    QCOMPARE(p.Regras[2].ID, 30);
    p.Regras[2].ID = 15;
    p.RenumereRegras();
    QCOMPARE(p.Regras[0].ID, 10);
    QCOMPARE(p.Regras[1].ID, 20);
    QCOMPARE(p.Regras[1].ACAO_CORFON, std::optional<qint32>(3));
    QCOMPARE(p.Regras[2].ID, 30);
    QCOMPARE(p.Regras[2].ACAO_CORFON, std::optional<qint32>(2));

    p.ValorVisivel = false;
    // A new rule takes the next step after the highest ID (40). With the value hidden it gets "C",
    // and its styles start at "F".
    const int nova = p.NovaRegra();
    QCOMPARE(p.Regras[size_t(nova)].ID, 40);
    QCOMPARE(p.Regras[size_t(nova)].REGRA_VAL_COL, QStringLiteral("C"));
    QCOMPARE(p.Regras[size_t(nova)].ACAO_TACHADO, QStringLiteral("F"));
    // After clearing, numbering starts again at 10.
    p.LimpeRegras();
    QCOMPARE(p.Regras[size_t(p.NovaRegra())].ID, 10);
}

// Rules go back to the list in ID order; combos list numeric columns and "Todos" first.
void TestPropriedade::regrasIdaEVolta()
{
    TMensageiroGravador msg;
    TControlePropriedades p(msg);
    TListaRegras lista;
    TRegras a = regra(QStringLiteral("COLUNA1"), 1);
    // Colour 0 with the null flag set must come in as an empty optional, not as colour 0.
    a.ACAO_CORFON = 0;
    a.ACAO_CORFONNULL = true;
    a.ACAO_ITALICO = QStringLiteral("T");
    lista.Add(QStringLiteral("COLUNA1"), a);
    lista.Add(QStringLiteral("Todos"), regra(QStringLiteral("Todos"), 2));
    p.PreenchaRegras(lista, m_resultado);
    QVERIFY(!p.Regras[0].ACAO_CORFON);
    QCOMPARE(p.ColunasNumericas.size(), size_t(2));
    QCOMPARE(p.ColunasNumericas[0].Legenda, QStringLiteral("Valor Total"));
    QCOMPARE(p.ColunasAcao.size(), size_t(4));
    QCOMPARE(p.ColunasAcao[0].Campo, QStringLiteral("Todos"));
    QCOMPARE(p.LegendaColuna(QStringLiteral("EXPRES1")), QStringLiteral("Margem"));

    TListaRegras volta;
    p.GraveRegras(volta);
    QCOMPARE(volta.Count(), 2);
    // The rule written back equals the original, so the null colour and the italic survive the
    // round trip.
    QCOMPARE(volta.Objects(0), a);
    QCOMPARE(volta.Strings(1), QStringLiteral("Todos"));

    p.Regras[0].ID = 25;
    p.GraveRegras(volta);
    QCOMPARE(volta.Strings(0), QStringLiteral("Todos"));
}

// The controller works with no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPropriedade)
#include "tst_propriedade.moc"

