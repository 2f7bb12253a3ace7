// The query pages in the workstation's main form: one query shared by the pages, and the
// reset that "Novo" runs, reading the dictionary of the cache that the login filled (the
// sample dictionary on the PostgreSQL test server) and offering its tables.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/grade.h"
#include "output/qvfpaginas_saida.h"
#include "platform/interaction.h"
#include "query/qvfpaginacampos.h"
#include "query/qvfpaginas_assistente.h"
#include "query/qvumontaconsulta.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"
#include "tests/common/componentes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

QStringList textos(const QComboBox *Combo)
{
    QStringList r;
    for (int i = 0; i < Combo->count(); ++i)
        r << Combo->itemText(i);
    return r;
}

} // namespace

class TstPaginasConsulta : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    // The grid page follows the menu's "Ver totais em tela" tick, and a new result shows
    // its filter description in the memo.
    void gradeNoFormulario()
    {
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        ombrix::test::Estacao estacao;
        TfrmLogoAppForm form(nullptr, &dm, estacao.Extensoes);
        ombrix::test::componente<QAction>(form, "MnTotaisColVirtual")->setChecked(true);
        auto *grade = dynamic_cast<TPaginaGrid *>(form.Pagina(TIdPagina::pgGrid));
        QVERIFY(grade);
        QVERIFY(grade->TotaisColVirtual());
        ombrix::test::componente<QAction>(form, "MnTotaisColVirtual")->setChecked(false);
        QVERIFY(!grade->TotaisColVirtual());

        TConsultaMontada consulta;
        consulta.DescricaoFiltros << QStringLiteral(" Cliente: Inicia com \"ab\"") << QStringLiteral(" Cidade: Vazio");
        MostreResultado(form, estacao.analise(form), consulta);
        QCOMPARE(grade->TextoFiltros(),
                 QStringLiteral(" Cliente: Inicia com \"ab\"\n Cidade: Vazio"));
    }

    // The form hands out the parts of the data module the start-up gave it, or of its own
    // (which goes with the form); the result is the open analysis' own, which the form
    // hands out too and the grid page shows, and it goes with the form's analysis.
    void moduloDoFormulario()
    {
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        QPointer<QObject> resultado;
        {
            ombrix::test::Estacao estacao;
            TfrmLogoAppForm form(nullptr, &dm, estacao.Extensoes);
            QCOMPARE(&form.DadosSessao(), &dm.Sessao);
            QCOMPARE(&form.TabelasCache(), &dm.Cache);
            TAnalise &analise = estacao.analise(form);
            QCOMPARE(form.ResultadoAberto(), &analise.Resultado);
            QCOMPARE(&form.Alteracoes(), &analise.Alteracoes);
            QCOMPARE(estacao.analise(form).Resultado.parent(), static_cast<QObject *>(&analise));
            auto *g = form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
            QVERIFY(g);
            QCOMPARE(g->Dados(), analise.Resultado.qr_SQLGrid);
            resultado = form.ResultadoAberto();
        }
        QVERIFY(resultado.isNull());

        QPointer<QObject> proprio;
        {
            TfrmLogoAppForm form(nullptr, nullptr, ExtensoesEstacao());
            QVERIFY(&form.DadosSessao() != &dm.Sessao);
            auto *g = form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
            QVERIFY(g);
            QCOMPARE(g->Dados(), form.ResultadoAberto()->qr_SQLGrid);
            proprio = form.DadosSessao().parent();
            QCOMPARE(proprio->parent(), static_cast<QObject *>(&form));
        }
        QVERIFY(proprio.isNull());
    }

    void novaConsultaNoFormulario()
    {
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        ombrix::test::Estacao estacao;
        TfrmLogoAppForm form(nullptr, &dm, estacao.Extensoes);
        auto *opcoes = dynamic_cast<TPaginaExistente *>(form.Pagina(TIdPagina::pgExistente));
        auto *fontes = dynamic_cast<TPaginaNova *>(form.Pagina(TIdPagina::pgNova));
        QVERIFY(opcoes && fontes);
        QVERIFY(dynamic_cast<TPaginaEscolheCampos *>(form.Pagina(TIdPagina::pgEscolheCampos)));

        // the pages share one query: a choice on page 2 is the query's, "Novo" resets it
        QTest::mouseClick(ombrix::test::componente<QCheckBox>(*opcoes, "ck_BloquearCartesiano"), Qt::LeftButton);
        QVERIFY(ombrix::test::componente<QPlainTextEdit>(*opcoes, "me_AvisoCartesiano")->isEnabled());
        form.Assistente.MostraTodasTabelas = true;
        form.ComecaNovaConsulta();
        QVERIFY(ombrix::test::componente<QCheckBox>(*opcoes, "ck_BloquearCartesiano")->isChecked());
        QVERIFY(!ombrix::test::componente<QPlainTextEdit>(*opcoes, "me_AvisoCartesiano")->isEnabled());
        QVERIFY(!form.Assistente.MostraTodasTabelas);
        // no login, no dictionary: nothing to offer, and the page says so
        QCOMPARE(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")->count(), 0);
        QVERIFY(!fontes->Avanca());
        QCOMPARE(resposta.messages.size(), 1);

        const auto s = ombrix::test::Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        form.Sessao().Ganchos.GravaConexao = [] { return true; };
        QCOMPARE(int(form.Sessao().Autentica(ombrix::test::entradaAna(s))), int(TResultadoLogin::Ok));
        form.ComecaNovaConsulta();
        // the starting tables of the sample dictionary, alphabetical
        QCOMPARE(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")->count(), 4);
        QCOMPARE(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")->itemText(0), QStringLiteral("Clientes (CLIENTES)"));
        QCOMPARE(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")->itemData(0).toString(), QStringLiteral("CLI"));
        QCOMPARE(textos(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")), (QStringList{"Clientes (CLIENTES)", "Itens de Pedido (ITENS)",
                                                       "Pedidos de Venda (PEDIDOS)", "Produtos (PRODUTOS)"}));

        auto *a = estacao.analise(form).Assistente;
        QVERIFY(a);
        const TDicionario &d = a->Dicionario;
        QCOMPARE(d.Tabelas().size(), 7);
        QVERIFY(d.TemRelonDes());
        const TRelacaoDicionario *nxn = d.RelacoesDeOrigem(QStringLiteral("FIL")).value(3);
        QVERIFY(nxn && nxn->CODDES == QStringLiteral("PRO") && nxn->MuitosParaMuitos());
        QCOMPARE(nxn->RELNXN, QStringLiteral("EST"));
        QCOMPARE(nxn->RELON_DES, QStringLiteral("EST.CODPRO = PRO.CODPRO"));
        QVERIFY(!d.Colunas(QStringLiteral("PED")).isEmpty());
        QCOMPARE(d.Dominios(QStringLiteral("PED"), QStringLiteral("STATUS")).size(), 3);

        QVERIFY(a->IncluaFonte(QStringLiteral("Clientes (CLIENTES)\tCLI")));
        QCOMPARE(textos(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")), (QStringList{"Filiais (FILIAIS)", "Pedidos de Venda (PEDIDOS)"}));
        QVERIFY(a->IncluaFonte(QStringLiteral("PED")));
        QCOMPARE(textos(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")), (QStringList{"Filiais (FILIAIS)", "Itens de Pedido (ITENS)"}));

        // every table after Shift; from Filiais with Clientes chosen, the other tables on
        // its many sides would multiply the clients: only Pedidos (through Clientes) stays
        form.Assistente.MostraTodasTabelas = true;
        form.ComecaNovaConsulta();
        QCOMPARE(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")->count(), 7);
        QVERIFY(a->IncluaFonte(QStringLiteral("FIL")));
        QCOMPARE(textos(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")), (QStringList{"Clientes (CLIENTES)", "Metas de Venda (TP0001)",
                                                       "Pedidos de Venda (PEDIDOS)", "Produtos (PRODUTOS)"}));
        QVERIFY(a->IncluaFonte(QStringLiteral("CLI")));
        QCOMPARE(textos(ombrix::test::componente<QComboBox>(*fontes, "cbNovos")), QStringList{"Pedidos de Venda (PEDIDOS)"});
        QCOMPARE(a->Modelo.cTabelas, QStringLiteral(" FIL- CLI-"));
        QCOMPARE(ombrix::test::componentes<QLabel>(*fontes, "FONSHAPE").size(), 2);
        QCOMPARE(resposta.messages.size(), 1);
        form.Sessao().Desconecta();
    }

    // The grid's record filter is a value set on the result the page shows: the rules
    // filter and the dynamic filter narrow the rows; a new analysis (whose result holds
    // no rows) and a new result show every row again with both filter buttons released.
    void filtroDaGrade()
    {
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        TfrmLogoAppForm form(nullptr, &dm, ExtensoesEstacao());
        auto *grade = dynamic_cast<TPaginaGrid *>(form.Pagina(TIdPagina::pgGrid));
        QVERIFY(grade);
        ombrix::dataset::Dataset &dados = *form.ResultadoAberto()->qr_SQLGrid;
        QCOMPARE(grade->Dados(), &dados);
        auto *regras = grade->findChild<QToolButton *>(QStringLiteral("bt_FiltroRegras"));
        auto *aplicar = grade->findChild<QToolButton *>(QStringLiteral("bt_AplicarFiltro"));
        QVERIFY(regras && aplicar);
        auto abra = [&dados] {
            dados.close();
            dados.clearFields();
            dados.addField(ombrix::dataset::Field(QStringLiteral("COLUNA1"), ombrix::dataset::FieldKind::Integer));
            for (int i = 1; i <= 6; ++i)
                dados.appendRow({i});
            dados.open();
        };
        abra();
        // Even records have rules; the search form asks for values above 2 and the
        // evaluator keeps every record.
        struct Regras : TRegrasGrid {
            void EstiloCelula(const ombrix::dataset::Dataset &, int, int, ombrix::dataset::CellStyle &) override {}
            QString Explicacao(const ombrix::dataset::Dataset &, int, int) override { return {}; }
            bool RegistroComRegra(const ombrix::dataset::Dataset &d, int Linha) override { return d.asInteger(Linha, 0) % 2 == 0; }
        };
        struct Busca : TBuscaFiltroGrid {
            int Liberados = 0;
            QString ObtemFiltro() override { return QStringLiteral("COLUNA1 > 2"); }
            bool CompilaFiltroVirtual(const QString &) override { return true; }
            void LiberaFiltroVirtual() override { ++Liberados; }
        };
        grade->DefinaRegras(std::make_unique<Regras>());
        auto *busca = new Busca;
        grade->DefinaBusca(std::unique_ptr<TBuscaFiltroGrid>(busca));
        const int &liberados = busca->Liberados;
        auto filtre = [&] {
            regras->setEnabled(true);
            regras->click();
            aplicar->setChecked(true);
            grade->AplicaFiltroDinamico(true);
        };
        auto semFiltro = [&](int Linhas) {
            QVERIFY(grade->FiltroGrid().Vazio());
            QVERIFY(!dados.filtered());
            QCOMPARE(dados.recordCount(), Linhas);
            QVERIFY(!regras->isChecked() && !aplicar->isChecked());
        };

        filtre();
        QCOMPARE(grade->FiltroGrid(), (TFiltroGrid{true, true, QStringLiteral("COLUNA1 > 2")}));
        QCOMPARE(dados.recordCount(), 2);  // 4 and 6
        QCOMPARE(dados.filterText(), QStringLiteral("COLUNA1 > 2"));

        // "Novo": a fresh analysis, with an empty result.
        form.ComecaNovaConsulta();
        semFiltro(0);
        QCOMPARE(liberados, 1);

        // A new result (a run, an opened analysis) is shown unfiltered too.
        abra();
        filtre();
        QCOMPARE(dados.recordCount(), 2);
        abra();
        semFiltro(6);
        QCOMPARE(liberados, 2);
    }
};

QTEST_MAIN(TstPaginasConsulta)
#include "tst_paginasconsulta.moc"
