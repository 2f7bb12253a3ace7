// The "Propriedades da Consulta" dialog driven offscreen: OK writes registry, rules and
// settings back, Cancel leaves them as they were, refused rules and totals show their
// boxes, and the "Nr" title renumbers the rules.
#include "core/qvupropcol.h"
#include "output/qvfpropriedade.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// The column registry of the query the cases build.
TRegistroPropColuna registroColunas;
} // namespace


using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;

namespace {

// Builds the column dictionary the dialog reads: one row per field, VALOR (TOTAL "S") and CLIENTE
// (TOTAL "N", with the MSGTOT text that totalComMotivo expects in its box).
void montaOxCol(Dataset &ds)
{
    // The appended values go in field order, so the nine string fields take the first nine values
    // and TAMCPO, added last, takes 15 and 40.
    for (const char *n : {"CODTAB", "NOMCPO", "NOMTAB", "NOMUSU", "TIPFIL", "TIPCPO", "TOTAL", "MSGTOT", "VIRTUAL"})
        ds.addField(Field(QLatin1String(n), FieldKind::String, 255));
    ds.addField(Field(QStringLiteral("TAMCPO"), FieldKind::Integer));
    ds.appendRow({"VEN", "VALOR", "VENDAS", "Valor", "AI", "F", "S", "", "F", 15});
    ds.appendRow({"VEN", "CLIENTE", "VENDAS", "Cliente", "AI", "C", "N", "Texto não se totaliza", "F", 40});
    // Opened only after both rows are in, so the dialog sees both.
    ds.open();
}

// Adds the registry entry under `chave` with fixed settings. PP_NOMUSU starts equal to `nomcpo`,
// so column 1 of the attribute grid first reads "VALOR" or "CLIENTE". Both null flags start true,
// which is what okAplica sees turned false once a colour is set.
void registra(const QString &chave, const QString &nomcpo, int indcol)
{
    TPropriedadesColuna *p = registroColunas.Novo(chave);
    p->CODTAB = QStringLiteral("VEN");
    p->NOMCPO = nomcpo;
    p->PP_NOMUSU = nomcpo;
    p->PP_LARGURA = 10;
    p->PP_ALINHA = QStringLiteral("E");
    p->PP_CORFONNULL = p->PP_CORFUNNULL = true;
    p->PP_ITALICO = p->PP_NEGRITO = QStringLiteral("F");
    p->PP_TOTAL = QStringLiteral("N");
    p->PP_VISIVEL = QStringLiteral("S");
    p->PP_INDCOL = indcol;
}

// A value rule on COLUNA1 whose compared value and background colour are both `cor`. For example,
// regra(1) shows "1,00" in the value cell, and renumera tells the rules apart by ACAO_CORFON after
// they are reordered.
TRegras regra(int cor)
{
    TRegras r;
    r.REGRA_COLUNA = QStringLiteral("COLUNA1");
    r.REGRA_OPERADOR = QStringLiteral(">");
    r.REGRA_VC_VALOR = cor;
    r.ACAO_COLUNA = QStringLiteral("Todos");
    r.ACAO_CORFON = cor;
    r.ACAO_CORFONNULL = false;
    return r;
}

} // namespace

class TestFPropriedade : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each case and rebuilds every fixture, so the cases do not depend on each other's
    // edits.
    void init();
    // Empties the shared registry; the next init fills it again with registra.
    void cleanup();
    void okAplica();
    void cancelaRestaura();
    void validacaoRegra();
    void totalComMotivo();
    void renumera();

private:
    // Runs the dialog; `passo` acts on it once it is shown.
    bool execute(const std::function<void(TfrmPropriedadeConsulta &)> &passo);
    // Both model accessors read the dialog in m_dlg, so they are valid only inside a `passo`,
    // after execute has created it.
    QAbstractItemModel *regras() { return m_dlg->gd_Regras->model(); }
    QAbstractItemModel *atributos() { return m_dlg->gd_PropriedadeColuna->model(); }

    Dataset m_oxcol, m_resultado;
    TListaRegras m_lista;
    TGeralConsulta m_geral;
    // Starts disabled in init; okAplica checks that OK enables it and cancelaRestaura checks that
    // Cancel leaves it off.
    QToolButton m_botao;
    // Counts the calls of ctx.FormatoAlterado: one after OK, none after Cancel.
    int m_alteracoes = 0;
    // One dialog for every case, as the grid page keeps its own.
    std::unique_ptr<TfrmPropriedadeConsulta> m_dlg;
};

void TestFPropriedade::init()
{
    m_oxcol.clearFields();
    montaOxCol(m_oxcol);
    m_resultado.clearFields();
    Field valor(QStringLiteral("COLUNA1"), FieldKind::Float);
    valor.displayLabel = QStringLiteral("Valor");
    m_resultado.addField(valor);
    m_resultado.addField(Field(QStringLiteral("COLUNA2"), FieldKind::String, 40));
    registra(QStringLiteral("COLUNA1"), QStringLiteral("VALOR"), 0);
    registra(QStringLiteral("COLUNA2"), QStringLiteral("CLIENTE"), 1);
    m_lista.Clear();
    // Three rules numbered in this order, with colours 1, 2 and 3.
    m_lista.Add(QStringLiteral("Todos"), regra(1));
    m_lista.Add(QStringLiteral("Todos"), regra(2));
    m_lista.Add(QStringLiteral("Todos"), regra(3));
    m_geral = TGeralConsulta();
    m_geral.TITULO = QStringLiteral("Vendas");
    m_botao.setEnabled(false);
    m_alteracoes = 0;
}

void TestFPropriedade::cleanup() { registroColunas.Clear(); }

bool TestFPropriedade::execute(const std::function<void(TfrmPropriedadeConsulta &)> &passo)
{
    // Created once and reused, so cancelaRestaura can check that a second Execute reloads from the
    // registry and the list, not from the earlier edits.
    if (!m_dlg)
        m_dlg = std::make_unique<TfrmPropriedadeConsulta>();
    // Queued before the modal Execute and run by its event loop once the dialog shows. If `passo`
    // leaves the dialog open, Cancel closes it so that Execute returns.
    QTimer::singleShot(0, m_dlg.get(), [this, passo] {
        QVERIFY(m_dlg->isVisible());
        passo(*m_dlg);
        if (m_dlg->isVisible())
            m_dlg->bt_Cancel->click();
    });
    // Points at the members, so OK writes straight into m_geral, registroColunas and m_lista.
    TContextoPropriedades ctx;
    ctx.OxCol = &m_oxcol;
    ctx.Colunas = &registroColunas;
    ctx.Resultado = &m_resultado;
    ctx.Geral = &m_geral;
    ctx.FormatoAlterado = [this] { ++m_alteracoes; };
    return m_dlg->Execute(m_lista, &m_botao, ctx);
}

void TestFPropriedade::okAplica()
{
    // Compares against a column (REGRA_VAL_COL "C") rather than a value. This makes the fourth row
    // show the caption of COLUNA1 and the column header change when that row becomes current.
    TRegras porColuna = regra(4);
    porColuna.REGRA_VAL_COL = QStringLiteral("C");
    porColuna.REGRA_VC_COLUNA = QStringLiteral("COLUNA1");
    m_lista.Add(QStringLiteral("Todos"), porColuna);
    const bool ok = execute([this](TfrmPropriedadeConsulta &d) {
        QAbstractItemModelTester testeAtributos(atributos());
        QAbstractItemModelTester testeRegras(regras());
        QCOMPARE(d.windowTitle(), QStringLiteral("Propriedades da Consulta"));
        QCOMPARE(d.ed_Titulo->text(), QStringLiteral("Vendas"));
        QCOMPARE(atributos()->rowCount(), 2);
        d.ed_Titulo->setText(QStringLiteral("Vendas do mês"));
        // Column 1 edits the user name and column 4 the background colour of the column's registry
        // entry.
        QVERIFY(atributos()->setData(atributos()->index(0, 1), QStringLiteral("Faturado"), Qt::EditRole));
        QVERIFY(atributos()->setData(atributos()->index(0, 4), 0x0000FF, Qt::EditRole));
        // Delete empties a colour cell.
        atributos()->setData(atributos()->index(1, 5), 0x00FFFF, Qt::EditRole);
        d.pc_Paginas->setCurrentWidget(d.gd_PropriedadeColuna);
        d.gd_PropriedadeColuna->setCurrentIndex(atributos()->index(1, 5));
        QTest::keyClick(d.gd_PropriedadeColuna, Qt::Key_Delete);
        QVERIFY(atributos()->index(1, 5).data(Qt::EditRole).isNull());

        // Each rule row shows its own comparison, whichever variant the place edits.
        QCOMPARE(regras()->rowCount(), 4);
        // The title of column 3 follows the current rule row; here it is the value variant.
        QCOMPARE(regras()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Regra\nValor"));
        QCOMPARE(regras()->index(0, 3).data().toString(), QStringLiteral("1,00"));
        QCOMPARE(regras()->index(3, 3).data().toString(), QStringLiteral("Valor"));
        d.gd_Regras->setCurrentIndex(regras()->index(3, 1));
        QCOMPARE(regras()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Regra\nColuna"));
        QCOMPARE(regras()->index(3, 3).data(Qt::EditRole).toString(), QStringLiteral("COLUNA1"));
        d.bt_Ok->click();
    });
    QVERIFY(ok);
    QCOMPARE(m_geral.TITULO, QStringLiteral("Vendas do mês"));
    const TPropriedadesColuna *c1 = registroColunas.Find(QStringLiteral("COLUNA1"));
    QCOMPARE(c1->PP_NOMUSU, QStringLiteral("Faturado"));
    // Setting a colour clears its null flag.
    QVERIFY(!c1->PP_CORFONNULL);
    QCOMPARE(c1->PP_CORFON, 0x0000FF);
    // After Delete emptied the cell, COLUNA2 keeps its null flag.
    QVERIFY(registroColunas.Find(QStringLiteral("COLUNA2"))->PP_CORFUNNULL);
    QCOMPARE(m_lista.Count(), 4);
    QCOMPARE(m_lista.Objects(3), porColuna);
    QVERIFY(m_botao.isEnabled());
    QCOMPARE(m_alteracoes, 1);
}

void TestFPropriedade::cancelaRestaura()
{
    const bool ok = execute([this](TfrmPropriedadeConsulta &d) {
        d.ed_Titulo->setText(QStringLiteral("Outro"));
        atributos()->setData(atributos()->index(0, 1), QStringLiteral("Faturado"), Qt::EditRole);
        d.pc_Paginas->setCurrentWidget(d.gd_Regras);
        // Clearing removes every rule row, yet after Cancel the list still has its three rules.
        d.bt_Limpar->click();
        QCOMPARE(regras()->rowCount(), 0);
        d.bt_Cancel->click();
    });
    QVERIFY(!ok);
    QCOMPARE(m_geral.TITULO, QStringLiteral("Vendas"));
    QCOMPARE(registroColunas.Find(QStringLiteral("COLUNA1"))->PP_NOMUSU, QStringLiteral("VALOR"));
    QCOMPARE(m_lista.Count(), 3);
    QCOMPARE(m_alteracoes, 0);
    QVERIFY(!m_botao.isEnabled());

    // The next opening starts again from the registry and the rules.
    execute([this](TfrmPropriedadeConsulta &) {
        QCOMPARE(atributos()->index(0, 1).data().toString(), QStringLiteral("VALOR"));
        QCOMPARE(regras()->rowCount(), 3);
    });
}

// A new rule without a value is refused on OK with the error box; the dialog stays open.
void TestFPropriedade::validacaoRegra()
{
    // Collects the message boxes in order, so the three refusals below can be read back by index.
    ombrix::TestResponder respostas;
    bool abertoDepois = false;
    const bool ok = execute([&](TfrmPropriedadeConsulta &d) {
        d.pc_Paginas->setCurrentWidget(d.gd_Regras);
        // The new rule takes the number after the last one, 40 after 30.
        d.NovaRegra();
        QCOMPARE(regras()->rowCount(), 4);
        QCOMPARE(regras()->index(3, 0).data().toInt(), 40);
        regras()->setData(regras()->index(3, 1), QStringLiteral("COLUNA1"), Qt::EditRole);
        regras()->setData(regras()->index(3, 2), QStringLiteral(">="), Qt::EditRole);
        // First refusal: no value yet. The current cell moves to the value column.
        d.bt_Ok->click();
        abertoDepois = d.isVisible();
        QCOMPARE(d.gd_Regras->currentIndex().column(), 3);
        // A text that is not a number is refused too.
        QVERIFY(!regras()->setData(regras()->index(3, 3), QStringLiteral("mil"), Qt::EditRole));
        QVERIFY(regras()->setData(regras()->index(3, 3), QStringLiteral("1000,5"), Qt::EditRole));
        regras()->setData(regras()->index(3, 4), QStringLiteral("COLUNA2"), Qt::EditRole);
        // Second refusal: a value and a compared column, but no action.
        d.bt_Ok->click();  // no action yet
        abertoDepois = abertoDepois && d.isVisible();
        // Column 8 is the bold action, which OK stores as ACAO_NEGRITO "T".
        regras()->setData(regras()->index(3, 8), Qt::Checked, Qt::CheckStateRole);
        d.bt_Ok->click();
    });
    // True only if the dialog stayed open after both refused OKs.
    QVERIFY(abertoDepois);
    QVERIFY(ok);
    QCOMPARE(respostas.messages.size(), 3);
    QCOMPARE(respostas.messages[1].text, QStringLiteral("'mil' não é um valor numérico válido"));
    QCOMPARE(respostas.messages[0].title, QStringLiteral("Erro"));
    QCOMPARE(respostas.messages[0].text, QStringLiteral("Informe um valor para a regra!"));
    QCOMPARE(respostas.messages[2].text, QStringLiteral("Informe ao menos uma ação!"));
    QCOMPARE(m_lista.Count(), 4);
    QCOMPARE(m_lista.Objects(3).REGRA_VC_VALOR, 1000.5);
    QCOMPARE(m_lista.Objects(3).ACAO_NEGRITO, QStringLiteral("T"));
}

void TestFPropriedade::totalComMotivo()
{
    ombrix::TestResponder respostas;
    execute([this](TfrmPropriedadeConsulta &) {
        // Row 1 is CLIENTE, whose dictionary row says TOTAL "N". Checking its total is undone, and
        // MSGTOT is shown as an information box.
        const QModelIndex total = atributos()->index(1, 8);
        atributos()->setData(total, Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(total.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    });
    QCOMPARE(respostas.messages.size(), 1);
    QCOMPARE(respostas.messages[0].title, QStringLiteral("Aviso"));
    QCOMPARE(respostas.messages[0].text, QStringLiteral("Texto não se totaliza"));
    QCOMPARE(respostas.messages[0].icon, QMessageBox::Information);
}

// Rule 30 becomes 15; the "Nr" title numbers them 10, 20, 30 with it second, and OK keeps
// that order in the list.
void TestFPropriedade::renumera()
{
    const bool ok = execute([this](TfrmPropriedadeConsulta &d) {
        d.pc_Paginas->setCurrentWidget(d.gd_Regras);
        // Rule 30 (colour 3) becomes 15. Clicking the "Nr" title sorts by number, giving 10, 15,
        // 20, then renumbers them 10, 20, 30.
        regras()->setData(regras()->index(2, 0), QStringLiteral("15"), Qt::EditRole);
        emit d.gd_Regras->horizontalHeader()->sectionClicked(0);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(regras()->index(r, 0).data().toInt(), 10 * (r + 1));
        d.bt_Ok->click();
    });
    QVERIFY(ok);
    // After OK the list keeps the new order: colours 1, 3, 2.
    QCOMPARE(m_lista.Objects(0).ACAO_CORFON, 1);
    QCOMPARE(m_lista.Objects(1).ACAO_CORFON, 3);
    QCOMPARE(m_lista.Objects(2).ACAO_CORFON, 2);
}

QTEST_MAIN(TestFPropriedade)
#include "tst_fpropriedade.moc"

