// The run page of a saved format offscreen: the saved rows and the parameters on its
// scroll box, the order panels moved into its tabs and back, and its checks before the
// query runs (and those of the ABC page).
#include "colunasfixture.h"
#include "core/qvufnger_log.h"
#include "dicionariofixture.h"
#include "filtrosfixture.h"
#include "platform/erro.h"
#include "query/qvffiltros.h"
#include "query/qvfpaginaabc.h"
#include "query/qvfpaginaexecuta.h"
#include "query/qvfpaginafiltros.h"
#include "query/qvfpaginaordem.h"
#include "query/qvucampos.h"
#include "query/qvufiltros.h"
#include "tests/common/componentes.h"

#include <QFile>
#include <QGroupBox>
#include <QLayout>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
// The pages of a query over a fresh OX_COL, under one window as on the main form.
struct Ambiente : colunas::TabelaColunas {
    TAssistenteConsulta a;
    TEstadoAssistente estado;
    QStringList avisos;  // the messages of the pages themselves
    QWidget raiz;
    TPaginaFiltros *filtros = nullptr;
    TPaginaOrdem *ordem = nullptr;
    TPaginaSintese *sintese = nullptr;
    TPaginaABC *abc = nullptr;
    TPaginaExecutaFormato *executa = nullptr;

    // Execucao: the run the last two pages end with (none: not available).
    explicit Ambiente(const TDicionario &Dicionario, TExecucaoFinal *Execucao = nullptr)
    {
        a.DefineDicionario(Dicionario);
        const TAmbienteConsulta amb{&a, &estado, [this](const QString &m, TTipoMensagem) { avisos << m; }};
        filtros = new TPaginaFiltros(amb);
        ordem = new TPaginaOrdem(amb, o);
        sintese = new TPaginaSintese(amb, o);
        abc = new TPaginaABC(amb, o, Execucao);
        executa = new TPaginaExecutaFormato(amb, o, Execucao);
        for (QWidget *p : QList<QWidget *>{filtros, ordem, sintese, abc, executa})
            p->setParent(&raiz);
    }
};

QByteArray logDesde(qint64 Inicio)
{
    QFile f(ArquivoLog());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    f.seek(Inicio);
    return f.readAll();
}
} // namespace

class TstPaginaExecuta : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        GravaLog(QStringLiteral("inicio"), true, true);
    }

    // A format run builds only its saved rows and the parameters, all on ScrollFiltros,
    // each group captioned with its table.
    void linhasDeExecucao()
    {
        Ambiente e(filtros::dicionario());
        TContextoFiltro execucao;
        execucao.Edicao = false;
        execucao.Situacao = 2;
        e.a.CriaFiltros = [&e, execucao](TFonteConsulta &Fonte) {
            CriaFiltrosFonte(e.a.Dicionario, Fonte, execucao, [](const TColunaDicionario &c) {
                return FiltroDaLinha(c.NOMCPO == u"NOME" ? QStringLiteral("30;CLI;NOME;2;ABC;") : QString());
            });
        };
        QVERIFY(e.a.IncluaFonte(QStringLiteral("CLI")));
        e.executa->Entra(TIdPagina::pgAbreFormato);

        QCOMPARE(e.executa->findChildren<TFichaFiltros *>().size(), 1);
        TFichaFiltros &ficha = *e.executa->findChildren<TFichaFiltros *>().first();
        QStringList linhas;
        for (const TLinhaFiltro &l : ficha.Fonte().Filtros)
            linhas << l.NomCpo;
        QCOMPARE(linhas, QStringList({"NOME", "DIA"}));
        QCOMPARE(ficha.Fonte().Filtros.first().Operador, 2);
        for (const auto &w : ficha.Linhas)
            QVERIFY(ombrix::test::componente<QScrollArea>(*e.executa, "ScrollFiltros")->widget()->isAncestorOf(w.Combo));
        QStringList grupos;
        for (QGroupBox *g : ficha.Grupos)
            grupos << g->title();
        QVERIFY2(!grupos.isEmpty() && std::all_of(grupos.cbegin(), grupos.cend(), [](const QString &t) {
                     return t.startsWith(u"Clientes: ") || t == u"Funcões";
                 }),
                 qPrintable(grupos.join(u'|')));
        QVERIFY(grupos.contains(QStringLiteral("Clientes: Cadastro")));
        QVERIFY(ombrix::test::componente<QLabel>(*e.executa, "LabelSeparador")->isHidden());
    }

    // The format reader moves the panels into the tabs; entering the filter page puts them
    // back and clears the mark.
    void paineisIdaEVolta()
    {
        Ambiente e(fixture::dicionario(QStringLiteral("CLI=Clientes")));
        using ombrix::test::componente;
        const QList<std::pair<QWidget *, QWidget *>> casa = {
            {componente<QWidget>(*e.ordem, "PanelOrdem"), componente<QWidget>(*e.ordem, "PanelOrdemPai")},
            {componente<QWidget>(*e.sintese, "PanelSintese"), componente<QWidget>(*e.sintese, "PanelSintesePai")},
            {componente<QWidget>(*e.abc, "PanelABC"), componente<QWidget>(*e.abc, "PanelABCPai")}};
        const QList<QWidget *> abas = {ombrix::test::componente<QWidget>(*e.executa, "TabOrdem"), ombrix::test::componente<QWidget>(*e.executa, "TabSintese"), ombrix::test::componente<QWidget>(*e.executa, "TabABC")};

        MovePaineisParaExecucao(e.raiz, &e.estado);
        QCOMPARE(e.estado.CaptionOrdemPai, QStringLiteral("VAZIO"));
        for (int i = 0; i < casa.size(); ++i) {
            QCOMPARE(casa.at(i).first->parentWidget(), abas.at(i));
            QVERIFY(abas.at(i)->layout()->indexOf(casa.at(i).first) >= 0);
            QCOMPARE(casa.at(i).second->layout()->indexOf(casa.at(i).first), -1);
        }

        e.filtros->Entra(TIdPagina::pgExecutaFormato);
        QVERIFY(e.estado.CaptionOrdemPai.isEmpty());
        for (const auto &[painel, pai] : casa) {
            QCOMPARE(painel->parentWidget(), pai);
            QVERIFY(pai->layout()->indexOf(painel) >= 0);
            QCOMPARE(painel->x(), 0);
        }
    }

    void avanca_data()
    {
        QTest::addColumn<bool>("paginaABC");
        QTest::addColumn<bool>("listaABC");
        QTest::addColumn<QString>("faixaC");
        QTest::addColumn<bool>("semClasse");
        QTest::addColumn<QStringList>("erros");
        const QString soma = QStringLiteral("A soma das faixas têm que ser igual a 100%");
        const QString classe = QStringLiteral("No mínimo um filtro ABC deve ser escolhido!");
        QTest::newRow("faixas 70/20/9") << false << true << "9" << false << QStringList{soma};
        QTest::newRow("duas falhas") << false << true << "9" << true << QStringList{soma, classe};
        QTest::newRow("faixas certas") << false << true << "10" << false << QStringList();
        QTest::newRow("sem lista ABC") << false << false << "9" << true << QStringList();
        QTest::newRow("página ABC sem faixas") << true << true << "9" << true << QStringList();
    }
    // Failing checks stay without running; passing ones reach the statement, which this
    // version does not run (it says so and stays).
    void avanca()
    {
        QFETCH(bool, paginaABC);
        QFETCH(bool, listaABC);
        QFETCH(QString, faixaC);
        QFETCH(bool, semClasse);
        QFETCH(QStringList, erros);
        Ambiente e(fixture::dicionario(QStringLiteral("CLI=Clientes")));
        TFonteConsulta &f = e.a.Modelo.IncluaFonte(QStringLiteral("CLI"), QStringLiteral("Clientes (CLIENTES)"));
        f.Campos << colunas::campo(QStringLiteral("CLI"), QStringLiteral("NOME"))
                 << colunas::campo(QStringLiteral("CLI"), QStringLiteral("VALOR"), true, QStringLiteral("F"));
        QVERIFY(e.o.FimEscolhaFiltros(e.a.Modelo, e.a.Dicionario));
        if (listaABC)
            e.o.MovaTodas(TListaColuna::ABC, true);
        QCOMPARE(e.o.TamanhoLista(TListaColuna::ABC) > 0, listaABC);
        e.o.Opcoes.FaixaC = faixaC;
        if (semClasse)
            e.o.Opcoes.FiltroA = e.o.Opcoes.FiltroB = e.o.Opcoes.FiltroC = false;

        TPagina *p = paginaABC ? static_cast<TPagina *>(e.abc) : e.executa;
        QCOMPARE(p->Avanca(), std::nullopt);
        QCOMPARE(e.mensagens.Textos(TTipoMensagem::Erro), erros);
        QCOMPARE(e.avisos.size(), erros.isEmpty() ? 1 : 0);
    }

    // A table saved with its unique search on (a saved analysis keeps that it was on, not
    // the records chosen): the run page offers the search, on, even without a saved row of
    // the table, and locks the table's rows; it does not go on until records are chosen in
    // "Busca único(a)" (or "Único" is unticked): the table never gives every record.
    void buscaUnicaSalva_data()
    {
        QTest::addColumn<bool>("escolhe");  // records chosen; else "Único" unticked
        QTest::newRow("registros escolhidos") << true;
        QTest::newRow("único desmarcado") << false;
    }
    void buscaUnicaSalva()
    {
        QFETCH(bool, escolhe);
        TDicionario d = filtros::dicionario();
        d.Inclui(filtros::coluna(QStringLiteral("APELIDO"), QStringLiteral("L"), QStringLiteral("A"), QStringLiteral("A")));
        Ambiente e(d);
        TContextoFiltro execucao;
        execucao.Edicao = false;
        execucao.Situacao = 2;
        e.a.CriaFiltros = [&e, execucao](TFonteConsulta &Fonte) {
            CriaFiltrosFonte(e.a.Dicionario, Fonte, execucao, [](const TColunaDicionario &) { return std::nullopt; });
        };
        QVERIFY(e.a.IncluaFonte(QStringLiteral("CLI")));
        e.a.Modelo.Fontes().first().BuscaUnica.Checked = true;
        e.executa->Entra(TIdPagina::pgAbreFormato);
        QCOMPARE(e.executa->findChildren<TFichaFiltros *>().size(), 1);
        TFichaFiltros &ficha = *e.executa->findChildren<TFichaFiltros *>().first();
        QVERIFY(ficha.Unico->isChecked() && ficha.BuscaUnico->isEnabled());
        QVERIFY(ombrix::test::componente<QLabel>(*e.executa, "LabelSeparador")->isHidden());
        for (const TLinhaFiltro &l : ficha.Fonte().Filtros)
            QVERIFY(!l.Enabled);

        QCOMPARE(e.executa->Avanca(), std::nullopt);
        const QString vazia = QStringLiteral("Escolha em \"Busca único(a)\" os registros da busca única de \"Clientes\" (CLI), "
                                             "ou desmarque \"Único\".");
        QCOMPARE(e.avisos, QStringList{vazia});
        QVERIFY(ficha.BuscaRegistros);
        if (escolhe) {
            ficha.BuscaRegistros = [](TFonteConsulta &Fonte) {
                Fonte.BuscaUnica.Fragmento = QStringLiteral("(CLI.ID = 7)\r\n or (CLI.ID = 9)\r\n");
                Fonte.BuscaUnica.Descricao = QStringLiteral("Cliente 7\nCliente 9");
                Fonte.BuscaUnica.Quantidade = 2;
                return true;
            };
            ficha.BuscaUnico->click();
            // The page shown again keeps the records chosen.
            e.executa->Entra(TIdPagina::pgGrid);
            QCOMPARE(e.executa->findChildren<TFichaFiltros *>().first()->MemoUnico->toPlainText(),
                     QStringLiteral("Cliente 7\nCliente 9"));
        } else {
            ficha.Unico->click();
        }
        e.avisos.clear();
        // On to the statement, which this version does not run (it says so and stays).
        QCOMPARE(e.executa->Avanca(), std::nullopt);
        QCOMPARE(e.avisos, QStringList{QStringLiteral("A execução da consulta ainda não está disponível nesta versão.")});
    }

    // A fault in the parameters stops the run with one message titled "Erro".
    void parametroInvalido()
    {
        Ambiente e(filtros::dicionario());
        e.a.CriaCampos = [&e](TFonteConsulta &Fonte) { CriaCampos(e.a.Dicionario, Fonte); };
        InstalaCriaFiltros(e.a);
        QVERIFY(e.a.IncluaFonte(QStringLiteral("CLI")));
        TFonteConsulta &f = e.a.Modelo.Fontes().first();
        const auto venda = std::find_if(f.Campos.begin(), f.Campos.end(),
                                        [](const TItemCampo &c) { return c.NomCpoFis == u"VENDAS"; });
        QVERIFY(venda != f.Campos.end());
        venda->Checked = true;
        QCOMPARE(e.executa->Avanca(), std::nullopt);
        QCOMPARE(e.mensagens.Registros.size(), 1);
        QCOMPARE(e.mensagens.Registros.first().Titulo, QStringLiteral("Erro"));
        QVERIFY(e.avisos.isEmpty());
    }

    // An error on the way is logged as a forced line and the page stays.
    void erroRegistrado()
    {
        struct Falha : TExecucaoFinal {
            std::optional<TIdPagina> ConsultaFinal() override { throw ombrix::Erro(QStringLiteral("conexão perdida")); }
        } falha;
        Ambiente e(fixture::dicionario(QStringLiteral("CLI=Clientes")), &falha);
        const qint64 inicio = QFile(ArquivoLog()).size();
        QCOMPARE(e.executa->Avanca(), std::nullopt);
        QVERIFY(QString::fromUtf8(logDesde(inicio)).contains(u"Avançar - Executa Formato - conexão perdida"));
    }
};

QTEST_MAIN(TstPaginaExecuta)
#include "tst_paginaexecuta.moc"
