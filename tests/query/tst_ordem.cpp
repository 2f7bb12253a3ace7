// The order, synthesis and ABC choices over a real OX_COL work table: the rows made for
// the checked fields, the moves between the views, the counters and the ABC checks.
#include "colunasfixture.h"
#include "dicionariofixture.h"
#include "query/qvfpaginaordem.h"
#include "query/qvuordem.h"
#include "core/qvupropcol.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using ombrix::dataset::LocalTable;

namespace {
using colunas::campo;

// The rows of a view as "CODTAB.CAMPO POSITION FLAG" for a list.
QStringList linhas(const LocalTable &v, const char *Posicao, const char *Marca, bool ComDirecao = false)
{
    QStringList r;
    for (int p = 0; p < v.recordCount(); ++p) {
        const int l = v.rowAt(p);
        QString s = v.value(l, "CODTAB").toString().trimmed() + '.' + v.value(l, "CAMPO").toString().trimmed() + ' '
                    + v.value(l, Posicao).toString() + ' ' + v.value(l, Marca).toString().trimmed();
        if (ComDirecao)
            s += ' ' + v.value(l, "ORDERBY").toString().trimmed();
        r << s;
    }
    r.sort();
    return r;
}

// A data module with a fresh OX_COL and the choices over it, for one dialect.
struct Ambiente : colunas::TabelaColunas {
    TModeloConsulta modelo;
    TDicionario dic = fixture::dicionario(QStringLiteral("CLI=Clientes PED=Pedidos"));

    explicit Ambiente(TCodigoDialeto Dialeto = TCodigoDialeto::PostgreSQL) : TabelaColunas(Dialeto) { dic.Conclui(); }
    // Sources CLI (fields A, B, C and the summable VALOR) and PED (TOTAL, summable).
    void fontes()
    {
        TFonteConsulta &c = modelo.IncluaFonte(QStringLiteral("CLI"), QStringLiteral("Clientes (CLIENTES)"));
        for (const char *n : {"A", "B", "C"})
            c.Campos << campo(QStringLiteral("CLI"), QString::fromLatin1(n));
        c.Campos << campo(QStringLiteral("CLI"), QStringLiteral("VALOR"), true, QStringLiteral("F"));
        TFonteConsulta &p = modelo.IncluaFonte(QStringLiteral("PED"), QStringLiteral("Pedidos (PEDIDOS)"));
        p.Campos << campo(QStringLiteral("PED"), QStringLiteral("TOTAL"), true, QStringLiteral("F"));
        QVERIFY(o.FimEscolhaFiltros(modelo, dic));
    }
    int posicao(const LocalTable &v, const QString &Campo)
    {
        for (int p = 0; p < v.recordCount(); ++p)
            if (v.value(v.rowAt(p), "CAMPO").toString().trimmed() == Campo)
                return p;
        return -1;
    }
    QString valor(const QString &CodTab, const QString &Campo, const char *Coluna)
    {
        const LocalTable &t = *dm.Cache.tb_TodosCampos;
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.value(r, "CODTAB").toString().trimmed() == CodTab && t.value(r, "CAMPO").toString().trimmed() == Campo)
                return t.value(r, Coluna).toString().trimmed();
        return QStringLiteral("<nenhuma>");
    }
};
} // namespace

class TstOrdem : public QObject
{
    Q_OBJECT

private slots:
    void msgTot_data()
    {
        QTest::addColumn<QString>("tipoCampo");
        QTest::addColumn<QString>("tipoFiltro");
        QTest::addColumn<bool>("comTexto");
        QTest::newRow("N") << "N" << "" << true;
        QTest::newRow("I dominio") << "I" << "D" << true;
        QTest::newRow("S lista") << "S" << "V" << true;
        QTest::newRow("I sem filtro") << "I" << "" << false;
        QTest::newRow("f minusculo, intervalo") << "f" << "I" << false;
        QTest::newRow("vazio") << "" << "" << true;
    }
    void msgTot()
    {
        QFETCH(QString, tipoCampo);
        QFETCH(QString, tipoFiltro);
        QFETCH(bool, comTexto);
        const QString t = TOrdemConsulta::MsgTotCampo(tipoCampo, tipoFiltro);
        QCOMPARE(t, comTexto ? QStringLiteral("Não foi possível totalizar esta consulta!\r\nSomente colunas contendo "
                                              "valores numéricos podem ser do tipo totalizável.")
                             : QString());
    }

    void expressao_data()
    {
        QTest::addColumn<int>("dialeto");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<bool>("totaliza");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("SQL Server coluna") << 2 << "VALOR" << true << "COALESCE(CLI.VALOR,0)";
        QTest::newRow("SQL Server funcao") << 2 << "SUM(X)" << true << "COALESCE(SUM(X),0)";
        QTest::newRow("SQL Server nao totaliza") << 2 << "VALOR" << false << "VALOR";
        QTest::newRow("InterBase") << 1 << "VALOR" << true << "VALOR";
    }
    void expressao()
    {
        QFETCH(int, dialeto);
        QFETCH(QString, campo);
        QFETCH(bool, totaliza);
        QFETCH(QString, esperado);
        QCOMPARE(TOrdemConsulta::ExpressaoCampo(DialetoSQL(CodigoDialeto(dialeto)), campo, QStringLiteral("CLI"),
                                                totaliza),
                 esperado);
    }

    // The rows made for the checked fields, the counters combo and "Analisar por:".
    void linhasDosCampos()
    {
        Ambiente a(TCodigoDialeto::SQLServer);
        TFonteConsulta &c = a.modelo.IncluaFonte("CLI", "Clientes (CLIENTES)");
        c.Campos << campo("CLI", "A") << campo("CLI", "VALOR", true, "F") << campo("CLI", "FORA");
        c.Campos.last().Checked = false;
        a.modelo.IncluaFonte("PED", "Pedidos (PEDIDOS)").Campos << campo("PED", "TOTAL", true, "F");
        QVERIFY(a.o.FimEscolhaFiltros(a.modelo, a.dic));
        QCOMPARE(a.valor("CLI", "VALOR", "EXPRESSAO"), QStringLiteral("COALESCE(CLI.VALOR,0)"));
        QCOMPARE(a.valor("CLI", "VALOR", "MSGTOT"), QString());
        QCOMPARE(a.valor("CLI", "A", "MSGTOT").left(10), QStringLiteral("Não foi po"));
        QCOMPARE(a.valor("CLI", "A", "NOMTAB"), QStringLiteral("Clientes"));
        QCOMPARE(a.valor("CLI", "FORA", "ID"), QStringLiteral("<nenhuma>"));
        QCOMPARE(a.o.ItensContadores,
                 QStringList({"\"Contador Geral\"\t_CON", "Clientes\tCLI", "Pedidos\tPED"}));
        QCOMPARE(a.o.ItensAnalisarABC, QStringList({"\"Clientes\".valor\tCLI.VALOR", "\"Pedidos\".total\tPED.TOTAL"}));
        // the general counter row exists, parked off every page
        QCOMPARE(a.valor("_CON", "BI_CONTADOR", "ORDEM"), QStringLiteral("-900000"));
        QCOMPARE(a.dm.Cache.tb_OrdemOrigem->recordCount(), 3);
        QCOMPARE(a.dm.Cache.tb_ABCOrigem->recordCount(), 1);  // only what is not summed classifies
    }

    // Three selected rows take consecutive positions in selection order; out again, 0/"F".
    void moverEmOrdemDeSelecao()
    {
        Ambiente a;
        a.fontes();
        LocalTable &origem = *a.dm.Cache.tb_OrdemOrigem;
        const QList<int> sel = {a.posicao(origem, "C"), a.posicao(origem, "A"), a.posicao(origem, "B")};
        a.o.MovaLinhas(TListaColuna::Ordem, true, sel);
        QCOMPARE(linhas(*a.dm.Cache.tb_OrdemDestino, "ORDEM", "IS_ORDEM"),
                 QStringList({"CLI.A 2 T", "CLI.B 3 T", "CLI.C 1 T"}));
        QCOMPARE(a.o.ProximaOrdem, 4);
        a.o.MovaTodas(TListaColuna::Ordem, false);
        QCOMPARE(a.dm.Cache.tb_OrdemDestino->recordCount(), 0);
        QCOMPARE(a.valor("CLI", "C", "ORDEM") + a.valor("CLI", "C", "IS_ORDEM"), QStringLiteral("0F"));
        // no selection: the current row moves
        a.dm.Cache.tb_GrupoOrigem->setRecNo(a.posicao(*a.dm.Cache.tb_GrupoOrigem, "B") + 1);
        a.o.MovaLinhas(TListaColuna::Sintese, true, {});
        QCOMPARE(linhas(*a.dm.Cache.tb_GrupoDestino, "SINTEZE", "IS_SINTEZE"), QStringList({"CLI.B 1 T"}));
    }

    // Choices survive going back to the filter page and forward: positions given anew,
    // ascending ones first.
    void voltarEAvancar()
    {
        Ambiente a;
        a.fontes();
        LocalTable &origem = *a.dm.Cache.tb_OrdemOrigem;
        for (const char *c : {"A", "B", "C"})
            a.o.MovaLinhas(TListaColuna::Ordem, true, {a.posicao(origem, c)});
        a.o.DefineDirecao(a.posicao(*a.dm.Cache.tb_OrdemDestino, "B"), "DESC");
        a.o.MovaLinhas(TListaColuna::ABC, true, {a.posicao(*a.dm.Cache.tb_ABCOrigem, "A")});
        a.o.IndiceAnalisarABC = 1;
        QVERIFY(a.o.FimEscolhaFiltros(a.modelo, a.dic));
        QCOMPARE(linhas(*a.dm.Cache.tb_OrdemDestino, "ORDEM", "IS_ORDEM", true),
                 QStringList({"CLI.A 1 T ASC", "CLI.B 3 T DESC", "CLI.C 2 T ASC"}));
        QCOMPARE(linhas(*a.dm.Cache.tb_ABCDestino, "ABC", "IS_ABC"), QStringList({"CLI.A 1 T"}));
        QCOMPARE(a.o.ProximaOrdem, 4);
        QCOMPARE(a.o.IndiceAnalisarABC, 1);
        // a field no longer checked loses its place silently
        a.modelo.Fontes()[0].Campos[0].Checked = false;
        QVERIFY(a.o.FimEscolhaFiltros(a.modelo, a.dic));
        QCOMPARE(linhas(*a.dm.Cache.tb_OrdemDestino, "ORDEM", "IS_ORDEM", true),
                 QStringList({"CLI.B 2 T DESC", "CLI.C 1 T ASC"}));
    }

    // Counters stay off the order page until a column is grouped; "Analisar por:" offers
    // a table's counter, never the general one.
    void contadores()
    {
        Ambiente a;
        a.fontes();
        a.o.IncluaContador({"_CON", "PED"});
        QCOMPARE(a.valor("PED", "BI_CONTADOR", "NOMUSU"), QStringLiteral("Contador~Pedidos"));
        QCOMPARE(a.valor("_CON", "BI_CONTADOR", "NOMTAB"), QStringLiteral("\"Geral\""));
        QCOMPARE(a.valor("_CON", "BI_CONTADOR", "EXPRESSAO"), QStringLiteral("COUNT(*)"));
        QCOMPARE(a.o.ItensAnalisarABC.last(), QStringLiteral("\"Pedidos\".<Contador>\tPED.BI_CONTADOR"));
        for (const QString &e : a.o.ItensAnalisarABC)
            QVERIFY2(!TOrdemConsulta::ValorEntrada(e).startsWith("_CON.") && !e.contains("Geral"), qPrintable(e));
        QCOMPARE(a.posicao(*a.dm.Cache.tb_OrdemOrigem, "BI_CONTADOR"), -1);

        a.o.MovaLinhas(TListaColuna::Sintese, true, {a.posicao(*a.dm.Cache.tb_GrupoOrigem, "A")});
        QCOMPARE(a.valor("PED", "BI_CONTADOR", "ORDEM"), QStringLiteral("0"));
        QVERIFY(a.posicao(*a.dm.Cache.tb_OrdemOrigem, "BI_CONTADOR") >= 0);
        // an ordered counter is parked as its negative and comes back to its place
        a.o.MovaTodas(TListaColuna::Ordem, true);
        const QString ordem = a.valor("_CON", "BI_CONTADOR", "ORDEM");
        QVERIFY(ordem.toInt() > 0);
        a.o.MovaTodas(TListaColuna::Sintese, false);
        QCOMPARE(a.valor("_CON", "BI_CONTADOR", "ORDEM"), '-' + ordem);
        a.o.MovaLinhas(TListaColuna::Sintese, true, {0});
        QCOMPARE(a.valor("_CON", "BI_CONTADOR", "ORDEM"), ordem);
    }

    void interBaseRecusaSinteseDeFuncao()
    {
        Ambiente a(TCodigoDialeto::InterBase);
        TFonteConsulta &c = a.modelo.IncluaFonte("CLI", "Clientes (CLIENTES)");
        c.Campos << campo("CLI", "A");
        c.Campos.last().Campo = "UPPER(A)";
        c.Campos << campo("CLI", "D");
        c.Campos.last().TipoFiltro = "@";
        c.Campos.last().TipoCampo = "";
        QVERIFY(a.o.FimEscolhaFiltros(a.modelo, a.dic));
        for (const char *n : {"A", "D"}) {
            const int p = a.posicao(*a.dm.Cache.tb_GrupoOrigem, n);
            QVERIFY(!a.o.AceitaSinteseUm(p));
        }
        QCOMPARE(a.mensagens.Textos(TTipoMensagem::Erro),
                 QStringList(2, QStringLiteral("Opção não suportada por esta versão do InterBase!")));
        Ambiente pg;
        pg.fontes();
        QVERIFY(pg.o.AceitaSinteseUm(0));
    }

    void oracleQuebra()
    {
        Ambiente a(TCodigoDialeto::Oracle);
        a.fontes();
        a.o.MovaLinhas(TListaColuna::Ordem, true, {a.posicao(*a.dm.Cache.tb_OrdemOrigem, "B")});
        a.o.MovaLinhas(TListaColuna::Ordem, true, {a.posicao(*a.dm.Cache.tb_OrdemOrigem, "C")});
        QCOMPARE(a.o.ItensQuebra, QStringList({"Nenhum", "Clientes.b", "Clientes.c"}));
        a.o.IndiceQuebra = 1;
        a.o.MovaLinhas(TListaColuna::Ordem, false, {a.posicao(*a.dm.Cache.tb_OrdemDestino, "B")});
        QCOMPARE(a.o.ItensQuebra, QStringList({"Nenhum", "Clientes.c"}));
        QCOMPARE(a.o.IndiceQuebra, 0);
    }

    // The grid keeps the click order of a multiple selection (Ctrl+click C, then A): the
    // rows move in that order; a row deselected again does not move.
    void gradeMoveNaOrdemDoClique()
    {
        Ambiente a;
        a.fontes();
        TPainelListas painel(a.o, TListaColuna::Ordem, QStringLiteral("Ord"), true);
        QItemSelectionModel &sel = *painel.GridOrigem->selectionModel();
        const auto linha = [&](const char *c) { return painel.GridOrigem->model()->index(a.posicao(*a.dm.Cache.tb_OrdemOrigem, c), 0); };
        const auto f = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        sel.select(linha("C"), f);
        sel.select(linha("B"), f);
        sel.select(linha("A"), f);
        sel.select(linha("B"), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        QTest::mouseClick(painel.IncluiUm, Qt::LeftButton);
        QCOMPARE(linhas(*a.dm.Cache.tb_OrdemDestino, "ORDEM", "IS_ORDEM"), QStringList({"CLI.A 2 T", "CLI.C 1 T"}));
        QCOMPARE(painel.GridDestino->model()->rowCount(), 2);
        QVERIFY(painel.GridDestino->Selecionadas().isEmpty() && painel.GridOrigem->Selecionadas().isEmpty());
        // the direction cell writes the row's ORDERBY
        const QModelIndex d = painel.GridDestino->model()->index(0, 2);
        QCOMPARE(d.data().toString(), QStringLiteral("Crescente"));
        QVERIFY(painel.GridDestino->model()->setData(d, QStringLiteral("DESC")));
        QCOMPARE(painel.GridDestino->model()->index(0, 2).data().toString(), QStringLiteral("Decrescente"));
    }

    void faixas_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("c");
        QTest::addColumn<bool>("valido");
        QTest::newRow("70/20/10") << "70" << "20" << "10" << true;
        QTest::newRow("33,4+33,3+33,3") << "33,4" << "33,3" << "33,3" << true;
        QTest::newRow("33,3 x3") << "33,3" << "33,3" << "33,3" << false;
        QTest::newRow("70/20/9") << "70" << "20" << "9" << false;
        QTest::newRow("texto") << "x" << "20" << "80" << false;
    }
    // The bands are checked only with an ABC list; each failing check is shown.
    void faixas()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, c);
        QFETCH(bool, valido);
        Ambiente e;
        e.fontes();
        e.o.Opcoes.FaixaA = a;
        e.o.Opcoes.FaixaB = b;
        e.o.Opcoes.FaixaC = c;
        QCOMPARE(e.o.FaixasValidas(), valido);
        QVERIFY(e.o.VerifiqueABC());
        e.o.MovaLinhas(TListaColuna::ABC, true, {0});
        QCOMPARE(e.o.VerifiqueABC(), valido);
        QCOMPARE(e.mensagens.Textos(TTipoMensagem::Erro),
                 valido ? QStringList() : QStringList({"A soma das faixas têm que ser igual a 100%"}));
    }

    void opcoesPadrao()
    {
        Ambiente a;
        a.o.Opcoes.FaixaA = "50";
        a.o.Opcoes.FiltroB = false;
        a.o.RankingEscolhido(1);
        QVERIFY(a.o.Opcoes.RankingHabilitado);
        a.o.ColunaABCSalva = "CLI.VALOR";
        a.o.RestaureOpcoesPadrao();
        QCOMPARE(a.o.Opcoes.FaixaA + a.o.Opcoes.FaixaB + a.o.Opcoes.FaixaC, QStringLiteral("702010"));
        QVERIFY(a.o.Opcoes.FiltroA && a.o.Opcoes.FiltroB && a.o.Opcoes.FiltroC && a.o.Opcoes.OrdemABC);
        QCOMPARE(a.o.Opcoes.Ranking, 0);
        QCOMPARE(a.o.Opcoes.QtdRanking, 10);
        QVERIFY(!a.o.Opcoes.RankingHabilitado);
        QCOMPARE(a.o.Opcoes.CorQuebra, 12632256);
        QVERIFY(a.o.ColunaABCSalva.isEmpty());
    }

    // An ABC result not ordered by ABC follows the order list: the result's field names in
    // the list's order with their directions; a column the result lacks is left out.
    void ordemDoABCPelasColunas()
    {
        Ambiente a;
        a.fontes();
        LocalTable &origem = *a.dm.Cache.tb_OrdemOrigem;
        for (const char *c : {"B", "C", "A"})
            a.o.MovaLinhas(TListaColuna::Ordem, true, {a.posicao(origem, c)});
        a.o.DefineDirecao(a.posicao(*a.dm.Cache.tb_OrdemDestino, "B"), "DESC");
        puPropConsulta.Clear();
        const auto limpa = qScopeGuard([] { puPropConsulta.Clear(); });
        for (const auto &[campo, nome] : {std::pair{"A", "COLUNA0"}, std::pair{"B", "COLUNA1"}}) {
            TPropriedadesColuna *p = puPropConsulta.Novo(QString::fromLatin1(nome));
            p->CODTAB = QStringLiteral("CLI");
            p->NOMCPO = QString::fromLatin1(campo);
        }
        QCOMPARE(a.o.OrdemColunasABC(), QStringLiteral("COLUNA1 DESC, COLUNA0 ASC"));
    }
};

QTEST_MAIN(TstOrdem)
#include "tst_ordem.moc"
