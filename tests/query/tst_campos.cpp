// The field side of the sources: the fields built from the dictionary (captions, hints,
// value-list fields, masks, disabled and memo columns) and the field page offscreen (one
// sheet per source, the boxes in rows of four inside their groups or on the sheet, the
// boxes ticking the query's fields, the sheets going with their sources).
#include "dicionariofixture.h"
#include "core/qvcfnger.h"
#include "core/qvcmenuselecao.h"
#include "query/qvfpaginacampos.h"
#include "query/qvucampos.h"
#include "tests/common/componentes.h"

#include <QGroupBox>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

namespace {

// Builds a dictionary column whose caption is its name and whose type and filter kind are "A".
// With no expression given, it becomes table dot name, so coluna("T", "01", 1, "NOME") gets EXPRES
// "T.NOME".
TColunaDicionario coluna(const QString &CodTab, const QString &CodGru, double Sequen, const QString &NomCpo,
                         const QString &Expres = {})
{
    TColunaDicionario c;
    c.CODTAB = CodTab;
    c.CODGRU = CodGru;
    c.SEQUEN = Sequen;
    c.NOMCPO = NomCpo;
    c.NOMUSU = NomCpo;
    c.EXPRES = Expres.isEmpty() ? CodTab + QLatin1Char('.') + NomCpo : Expres;
    c.TIPCPO = QStringLiteral("A");
    c.TIPFIL = QStringLiteral("A");
    return c;
}

// CLI: nine columns in group "__" ("Cadastro", ordered before "--"), then two outside groups ("--").
// PED: two columns in a group without OX_GRU row.
TDicionario dicionarioFichas()
{
    TDicionario d = fixture::dicionario(QStringLiteral("CLI=Clientes- PED=Pedidos-"),
                                        QStringLiteral("CLI 1 PED N"));
    // Nine columns C1..C9 with sequences 1 to 9: one more than two rows of four, which is what
    // disposicao measures.
    for (int i = 1; i <= 9; ++i)
        d.Inclui(coluna(QStringLiteral("CLI"), QStringLiteral("__"), i, QStringLiteral("C%1").arg(i)));
    d.Inclui(coluna(QStringLiteral("CLI"), QStringLiteral("--"), 1, QStringLiteral("L1")));
    d.Inclui(coluna(QStringLiteral("CLI"), QStringLiteral("--"), 2, QStringLiteral("L2")));
    // Only group "__" of CLI gets a caption row, so PED's group "05" has none, as
    // fichasSeguemFontes expects.
    d.Inclui(TGrupoDicionario{QStringLiteral("CLI"), QStringLiteral("__"), QStringLiteral("Cadastro")});
    d.Inclui(coluna(QStringLiteral("PED"), QStringLiteral("05"), 1, QStringLiteral("NUMPED")));
    d.Inclui(coluna(QStringLiteral("PED"), QStringLiteral("05"), 2, QStringLiteral("DATA")));
    return d;
}

} // namespace

class TstCampos : public QObject
{
    Q_OBJECT

    TAssistenteConsulta m_assistente;
    TEstadoAssistente m_estado;

    // Pages built from this environment share the assistant and state the test drives, so changes
    // to sources show up on the page.
    TAmbienteConsulta ambiente() { return TAmbienteConsulta{&m_assistente, &m_estado, {}}; }

private slots:
    // Qt Test runs init before each case, so every case starts from the same dictionary and an
    // empty query.
    void init()
    {
        m_assistente.DefineDicionario(dicionarioFichas());
        // The hook builds a source's fields from the assistant's own dictionary when the source is
        // included.
        m_assistente.CriaCampos = [this](TFonteConsulta &f) { CriaCampos(m_assistente.Dicionario, f); };
        m_assistente.NovaConsulta();
    }

    // One row per column kind. TipoFiltro is the filter kind followed by the domain number, e.g.
    // "A" and 0 give "A0".
    void propriedades_data()
    {
        QTest::addColumn<TColunaDicionario>("col");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("nomCpo");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tipoFiltro");
        QTest::addColumn<QString>("mascara");

        TColunaDicionario c = coluna("T", "01", 1, "NOME");
        // Tildes in the user name become spaces in Caption, while CaptionFmt keeps the raw text.
        c.NOMUSU = "Nome~do~Cliente";
        c.DESCPO = "Razão social";
        QTest::newRow("til") << c << "Nome do Cliente" << "T.NOME" << "NOME" << "Razão social" << true << "A0" << "";

        c = coluna("T", "01", 1, "SITUAC");
        c.TIPFIL = "V";
        c.NUMDOM = 4;
        // The trailing spaces of the list file are dropped. Campo and NomCpo join expression or
        // name with file, code and description field by ';'.
        c.ARQLIS = "SITUACOES  ";
        c.CODLIS = "COD";
        c.DESLIS = "DES";
        QTest::newRow("lista de valores") << c << "SITUAC" << "T.SITUAC;SITUACOES;COD;DES"
                                          << "SITUAC;SITUACOES;COD;DES" << "" << true << "V4" << "";

        c = coluna("T", "01", 1, "VALOR");
        c.TIPCPO = "F";
        c.NUMDEC = 2;
        // A totalized float appends "\r(Totalizável)" to the hint. Its mask is the decimal count,
        // ';', then a pattern with two decimals.
        c.TOTALIZADO = "T";
        c.DESCPO = "Valor do pedido";
        c.TIPFIL = "I";
        QTest::newRow("totalizável") << c << "VALOR" << "T.VALOR" << "VALOR" << "Valor do pedido\r(Totalizável)"
                                     << true << "I0" << "2;###,###,###,###,###,##0.00";

        c = coluna("T", "01", 1, "QTDE");
        // An integer column that is not totalized gets no mask and an empty hint.
        c.TIPCPO = "I";
        QTest::newRow("inteiro sem total") << c << "QTDE" << "T.QTDE" << "QTDE" << "" << true << "A0" << "";

        c = coluna("T", "01", 1, "OBS");
        c.TIPCPO = "M";
        c.NUMDOM = 7;
        // A memo column gets the filter kind in lower case, so "A" with domain 7 gives "a7".
        QTest::newRow("memo") << c << "OBS" << "T.OBS" << "OBS" << "" << true << "a7" << "";

        c = coluna("T", "01", 1, "SENHA");
        c.TIPCPO = "P";
        // Filter kind "L" on this column leaves the box disabled.
        c.TIPFIL = "L";
        QTest::newRow("só filtra") << c << "SENHA" << "T.SENHA" << "SENHA" << "" << false << "L0" << "";

        c = coluna("T", "01", 1, "CODIGO");
        // With no filter kind, TipoFiltro is just the domain number.
        c.TIPFIL.clear();
        QTest::newRow("sem filtro") << c << "CODIGO" << "T.CODIGO" << "CODIGO" << "" << true << "0" << "";
    }

    void propriedades()
    {
        QFETCH(TColunaDicionario, col);
        TDicionario d = fixture::dicionario(QStringLiteral("T=Tabela-"));
        d.Inclui(col);
        // The dictionary is concluded before the sheet is built, as in every case here.
        d.Conclui();
        const TFichaCampos f = MonteFichaCampos(d, QStringLiteral("T"));
        QCOMPARE(f.Campos.size(), 1);
        const TItemCampo &i = f.Campos[0];
        QTEST(i.Caption, "caption");
        QCOMPARE(i.CaptionFmt, col.NOMUSU);
        QTEST(i.Campo, "campo");
        QTEST(i.NomCpo, "nomCpo");
        QCOMPARE(i.Expres, col.EXPRES);
        QCOMPARE(i.NomCpoFis, col.NOMCPO);
        QTEST(i.Hint, "hint");
        QTEST(i.Enabled, "enabled");
        QTEST(i.TipoFiltro, "tipoFiltro");
        QTEST(i.Mascara, "mascara");
        // Arquivo is the table code passed to MonteFichaCampos.
        QCOMPARE(i.Arquivo, QStringLiteral("T"));
        // Tag numbers the kept items from 1.
        QCOMPARE(i.Tag, 1);
        // With no saved format, no item starts ticked.
        QVERIFY(!i.Checked);
    }

    // A function's parameters get no field; their domain number goes to the function's.
    // Rows without expression or caption are left out. A saved format checks its columns.
    void funcoesEMarcadas()
    {
        TDicionario d = fixture::dicionario(QStringLiteral("T=Tabela-"));
        // The function's filter code becomes "I03": the parameter's domain 3 is appended, where a
        // plain column would give "I0".
        TColunaDicionario f = coluna("T", "01", 1, "FN", "FN(:INICIO)");
        f.IS_FUNCAO = 1;
        f.TIPFIL = "I";
        TColunaDicionario p = coluna("T", "01", 2, ":INICIO", ":INICIO");
        p.TIPFIL = "I";
        p.NUMDOM = 3;
        TColunaDicionario semNome = coluna("T", "01", 3, "X");
        semNome.NOMUSU.clear();
        d.Inclui(f);
        d.Inclui(p);
        d.Inclui(semNome);
        d.Inclui(coluna("T", "01", 4, "NOME"));
        d.Conclui();
        // Of the two saved entries, only the one naming NOME matches a kept column, so FN stays
        // unticked.
        const TFichaCampos ficha = MonteFichaCampos(d, QStringLiteral("T"), MarcadasV1({"10;T", "20;T;NOME"}));
        QCOMPARE(ficha.Campos.size(), 2);
        QCOMPARE(ficha.Campos[0].NomCpo, QStringLiteral("FN"));
        QCOMPARE(ficha.Campos[0].TipoFiltro, QStringLiteral("I03"));
        QVERIFY(!ficha.Campos[0].Checked);
        QCOMPARE(ficha.Campos[1].NomCpo, QStringLiteral("NOME"));
        // NOME has sequence 4 but is the second kept item, so its Tag is 2.
        QCOMPARE(ficha.Campos[1].Tag, 2);
        QVERIFY(ficha.Campos[1].Checked);
        // A bare parameter gives 0, a function call 1, and a table column 2.
        QCOMPARE(TipoExpressao(QStringLiteral(":A")), 0);
        QCOMPARE(TipoExpressao(QStringLiteral("F(:A)")), 1);
        QCOMPARE(TipoExpressao(QStringLiteral("T.A")), 2);
    }

    // Nine boxes in one group fill two rows of four and the ninth starts the third; the
    // group "--" that follows puts its boxes on the sheet, three rows further down.
    void disposicao()
    {
        // The page exists before the source is included, so the tab and boxes come from its
        // reaction to the assistant.
        TPaginaEscolheCampos pagina(ambiente());
        QVERIFY(m_assistente.IncluaFonte(QStringLiteral("CLI")));
        QCOMPARE(ombrix::test::componente<QTabWidget>(pagina, "PageCampos")->count(), 1);
        QCOMPARE(ombrix::test::componente<QTabWidget>(pagina, "PageCampos")->tabText(0), QStringLiteral("Clientes"));
        const auto &ficha = pagina.Fichas().at(0);
        QVERIFY(ficha.Sheet->objectName().startsWith(QLatin1String("CamSHEET")));
        QVERIFY(ficha.Box->objectName().startsWith(QLatin1String("CamBOX")));
        // Eleven boxes: nine in the "Cadastro" group and two from group "--".
        QCOMPARE(ficha.Caixas.size(), 11);

        QGroupBox *grupo = qobject_cast<QGroupBox *>(ficha.Caixas[0]->parentWidget());
        QVERIFY(grupo);
        QVERIFY(grupo->objectName().startsWith(QLatin1String("GROUPCPO")));
        QCOMPARE(grupo->title(), QStringLiteral("Cadastro"));
        // The group starts at y 30 and is 90 high, enough for three rows 20 apart starting at y
        // 25.
        QCOMPARE(grupo->geometry(), QRect(10, 30, 740, 90));
        // Columns step 180 from x 20 inside the group. The ungrouped boxes sit on the sheet at y
        // 130, just below the group's bottom edge at 120, and at x 30, which is the group's x of
        // 10 plus 20.
        const QList<QPoint> esperado{{20, 25}, {200, 25}, {380, 25}, {560, 25}, {20, 45},
                                     {200, 45}, {380, 45}, {560, 45}, {20, 65}, {30, 130}, {210, 130}};
        for (int i = 0; i < ficha.Caixas.size(); ++i) {
            TMaisCheckBox *k = ficha.Caixas[i];
            QVERIFY(k->objectName().startsWith(QLatin1String("QVCHECK")));
            QCOMPARE(k->pos(), esperado[i]);
            QCOMPARE(k->width(), 165);
            // Only the first nine boxes belong to the group.
            QCOMPARE(k->parentWidget() == grupo, i < 9);
        }
        QCOMPARE(ficha.Caixas[9]->parentWidget(), ficha.Box->widget());
        QCOMPARE(ficha.Caixas[9]->text(), QStringLiteral("L1"));

        // the selection menu of the group ticks its nine fields in the query
        TDUMMY::Executa(grupo, TDUMMY::MarcarTodos);
        // The group's "tick all" reaches the query model, not just the boxes.
        QCOMPARE(m_assistente.Modelo.CamposMarcados(), 9);
        TDUMMY::Executa(grupo, TDUMMY::InverterSelecao);
        // Inverting when all nine are ticked leaves none ticked.
        QCOMPARE(m_assistente.Modelo.CamposMarcados(), 0);
    }

    // A sheet per source, removed from the last; a field ticked on a sheet lets the page
    // pass.
    void fichasSeguemFontes()
    {
        TPaginaEscolheCampos pagina(ambiente());
        QVERIFY(m_assistente.IncluaFonte(QStringLiteral("CLI")));
        // The first sheet is kept to check that it survives the removal of the second source.
        QWidget *primeira = pagina.Fichas().at(0).Sheet;
        QVERIFY(m_assistente.IncluaFonte(QStringLiteral("PED")));
        QCOMPARE(ombrix::test::componente<QTabWidget>(pagina, "PageCampos")->count(), 2);
        QCOMPARE(ombrix::test::componente<QTabWidget>(pagina, "PageCampos")->tabText(1), QStringLiteral("Pedidos"));
        const auto &ped = pagina.Fichas().at(1);
        QCOMPARE(ped.Caixas.size(), 2);
        // a group code without OX_GRU row: a "Dados" frame stays empty, the boxes sit
        // on the sheet
        QCOMPARE(ped.Caixas[0]->parentWidget(), ped.Box->widget());
        // PED's boxes are placed directly on the sheet, below the empty frame, starting at x 30.
        QCOMPARE(ped.Caixas[0]->pos(), QPoint(30, 90));
        auto *dados = ped.Box->widget()->findChild<QGroupBox *>();
        QVERIFY(dados && dados->title() == QStringLiteral("Dados"));

        // The page refuses to advance while no field is ticked.
        QVERIFY(!pagina.Avanca());
        ped.Caixas[1]->click();
        // The click reaches the model: second source, second field.
        QVERIFY(m_assistente.Modelo.Fontes()[1].Campos[1].Checked);
        QVERIFY(pagina.Avanca() == TIdPagina::pgFiltros);

        // ExcluaFonte removes the most recent source, so the PED tab goes and the CLI sheet stays
        // the same widget.
        QVERIFY(m_assistente.ExcluaFonte());
        QCOMPARE(ombrix::test::componente<QTabWidget>(pagina, "PageCampos")->count(), 1);
        QCOMPARE(pagina.Fichas().at(0).Sheet, primeira);
        QVERIFY(m_assistente.ExcluaFonte());
        QCOMPARE(ombrix::test::componente<QTabWidget>(pagina, "PageCampos")->count(), 0);
        QVERIFY(pagina.Fichas().isEmpty());
    }
};

// QTEST_MAIN supplies main and runs every private slot, each preceded by init.
QTEST_MAIN(TstCampos)
#include "tst_campos.moc"
