// The order, synthesis and ABC choices over a real OX_COL work table: the rows made for
// the checked fields, the sides of the lists, the moves between them, the counters and
// the ABC checks.
#include "colunasfixture.h"
#include "dicionariofixture.h"
#include "query/qvfpaginaordem.h"
#include "query/qvuordem.h"
#include "core/qvupropcol.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
// The column registry of the query the cases build.
TRegistroPropColuna registroColunas;
} // namespace


using ombrix::dataset::LocalTable;

namespace {
using colunas::campo;

// The position and flag columns of a list.
std::pair<const char *, const char *> colunasDaLista(TListaColuna Lista)
{
    switch (Lista) {
    case TListaColuna::Ordem:
        return {"ORDEM", "IS_ORDEM"};
    case TListaColuna::Sintese:
        return {"SINTEZE", "IS_SINTEZE"};
    case TListaColuna::ABC:
        break;
    }
    return {"ABC", "IS_ABC"};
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
    // The position of a field (CAMPO) in a side of a list; -1 when not there.
    int posicao(TListaColuna Lista, bool Destino, const QString &Campo) const
    {
        const QList<TLinhaColuna> lado = o.Lista(Lista, Destino);
        for (int p = 0; p < lado.size(); ++p)
            if (lado[p].CAMPO == Campo)
                return p;
        return -1;
    }
    int origem(TListaColuna Lista, const QString &Campo) const { return posicao(Lista, false, Campo); }
    int destino(TListaColuna Lista, const QString &Campo) const { return posicao(Lista, true, Campo); }
    // The selected side of a list as "CODTAB.CAMPO POSITION FLAG", sorted, read from the
    // work table's columns.
    QStringList selecionadas(TListaColuna Lista, bool ComDirecao = false)
    {
        const auto [pos, marca] = colunasDaLista(Lista);
        QStringList r;
        for (const TLinhaColuna &l : o.Lista(Lista, true)) {
            QString s = l.CODTAB + '.' + l.CAMPO + ' ' + valor(l.CODTAB, l.CAMPO, pos) + ' ' + valor(l.CODTAB, l.CAMPO, marca);
            if (ComDirecao)
                s += ' ' + l.ORDERBY;
            r << s;
        }
        r.sort();
        return r;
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
        QCOMPARE(a.o.Lista(TListaColuna::Ordem, false).size(), 3);
        QCOMPARE(a.o.Lista(TListaColuna::ABC, false).size(), 1);  // only what is not summed classifies
    }

    // Which side of a list a row is on: position 0 available, above 0 selected, below 0
    // on neither; virtual rows on neither; a summed row is never available to classify.
    void ladosDasListas_data()
    {
        QTest::addColumn<int>("lista");
        QTest::addColumn<int>("posicao");
        QTest::addColumn<QString>("virtual_");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("lado");
        const int o = int(TListaColuna::Ordem), s = int(TListaColuna::Sintese), abc = int(TListaColuna::ABC);
        QTest::newRow("ordem disponível") << o << 0 << "F" << "N" << "origem";
        QTest::newRow("ordem escolhida") << o << 2 << "F" << "N" << "destino";
        QTest::newRow("ordem estacionada") << o << -3 << "F" << "N" << "nenhum";
        QTest::newRow("ordem virtual") << o << 0 << "T" << "N" << "nenhum";
        QTest::newRow("ordem virtual escolhida") << o << 2 << "T" << "N" << "nenhum";
        QTest::newRow("síntese somada disponível") << s << 0 << "F" << "S" << "origem";
        QTest::newRow("síntese contador fora") << s << -900000 << "F" << "N" << "nenhum";
        QTest::newRow("abc disponível") << abc << 0 << "F" << "N" << "origem";
        QTest::newRow("abc somada não classifica") << abc << 0 << "F" << "S" << "nenhum";
        QTest::newRow("abc somada escolhida") << abc << 1 << "F" << "S" << "destino";
    }
    void ladosDasListas()
    {
        QFETCH(int, lista);
        QFETCH(int, posicao);
        QFETCH(QString, virtual_);
        QFETCH(QString, total);
        QFETCH(QString, lado);
        Ambiente a;
        a.fontes();
        const auto l = TListaColuna(lista);
        LocalTable &t = *a.dm.Cache.tb_TodosCampos;
        QVERIFY(t.locate(QStringList{"CODTAB", "CAMPO"}, QVariantList{"CLI", "A"}));
        t.edit();
        t.setFieldValue(colunasDaLista(l).first, posicao);
        t.setFieldValue("VIRTUAL", virtual_);
        t.setFieldValue("TOTAL", total);
        t.post();
        const QString visto = a.origem(l, "A") >= 0 ? "origem" : a.destino(l, "A") >= 0 ? "destino" : "nenhum";
        QCOMPARE(visto, lado);
        QVERIFY(a.origem(l, "A") < 0 || a.destino(l, "A") < 0);
        QVERIFY(a.origem(l, "B") >= 0);  // the others stay available
        QCOMPARE(a.o.Posicao(l, lado == "destino", "cli", "a"), lado == "nenhum" ? -1 : 0);
    }

    // Three selected rows take consecutive positions in selection order; out again, 0/"F".
    void moverEmOrdemDeSelecao()
    {
        Ambiente a;
        a.fontes();
        const auto o = TListaColuna::Ordem;
        const QList<int> sel = {a.origem(o, "C"), a.origem(o, "A"), a.origem(o, "B")};
        a.o.MovaLinhas(o, true, sel);
        QCOMPARE(a.selecionadas(o), QStringList({"CLI.A 2 T", "CLI.B 3 T", "CLI.C 1 T"}));
        // the selected side keeps the work table's order, whatever the positions
        QCOMPARE(a.destino(o, "A"), 0);
        QCOMPARE(a.destino(o, "C"), 2);
        QCOMPARE(a.o.ProximaOrdem, 4);
        a.o.MovaTodas(o, false);
        QVERIFY(a.o.Lista(o, true).isEmpty());
        QCOMPARE(a.valor("CLI", "C", "ORDEM") + a.valor("CLI", "C", "IS_ORDEM"), QStringLiteral("0F"));
        // no selection, or positions outside the side: nothing moves
        a.o.MovaLinhas(TListaColuna::Sintese, true, {});
        a.o.MovaLinhas(TListaColuna::Sintese, true, {-1, 99});
        QVERIFY(a.o.Lista(TListaColuna::Sintese, true).isEmpty());
        a.o.MovaLinhas(TListaColuna::Sintese, true, {a.origem(TListaColuna::Sintese, "B")});
        QCOMPARE(a.selecionadas(TListaColuna::Sintese), QStringList({"CLI.B 1 T"}));
    }

    // Choices survive going back to the filter page and forward: positions given anew,
    // ascending ones first.
    void voltarEAvancar()
    {
        Ambiente a;
        a.fontes();
        const auto o = TListaColuna::Ordem;
        for (const char *c : {"A", "B", "C"})
            a.o.MovaLinhas(o, true, {a.origem(o, c)});
        a.o.DefineDirecao(a.destino(o, "B"), "DESC");
        a.o.MovaLinhas(TListaColuna::ABC, true, {a.origem(TListaColuna::ABC, "A")});
        a.o.IndiceAnalisarABC = 1;
        QVERIFY(a.o.FimEscolhaFiltros(a.modelo, a.dic));
        QCOMPARE(a.selecionadas(o, true), QStringList({"CLI.A 1 T ASC", "CLI.B 3 T DESC", "CLI.C 2 T ASC"}));
        QCOMPARE(a.selecionadas(TListaColuna::ABC), QStringList({"CLI.A 1 T"}));
        QCOMPARE(a.o.ProximaOrdem, 4);
        QCOMPARE(a.o.IndiceAnalisarABC, 1);
        // a field no longer checked loses its place silently
        a.modelo.Fontes()[0].Campos[0].Checked = false;
        QVERIFY(a.o.FimEscolhaFiltros(a.modelo, a.dic));
        QCOMPARE(a.selecionadas(o, true), QStringList({"CLI.B 2 T DESC", "CLI.C 1 T ASC"}));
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
        QCOMPARE(a.origem(TListaColuna::Ordem, "BI_CONTADOR"), -1);

        a.o.MovaLinhas(TListaColuna::Sintese, true, {a.origem(TListaColuna::Sintese, "A")});
        QCOMPARE(a.valor("PED", "BI_CONTADOR", "ORDEM"), QStringLiteral("0"));
        QVERIFY(a.origem(TListaColuna::Ordem, "BI_CONTADOR") >= 0);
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
            const int p = a.origem(TListaColuna::Sintese, n);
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
        a.o.MovaLinhas(TListaColuna::Ordem, true, {a.origem(TListaColuna::Ordem, "B")});
        a.o.MovaLinhas(TListaColuna::Ordem, true, {a.origem(TListaColuna::Ordem, "C")});
        QCOMPARE(a.o.ItensQuebra, QStringList({"Nenhum", "Clientes.b", "Clientes.c"}));
        a.o.IndiceQuebra = 1;
        a.o.MovaLinhas(TListaColuna::Ordem, false, {a.destino(TListaColuna::Ordem, "B")});
        QCOMPARE(a.o.ItensQuebra, QStringList({"Nenhum", "Clientes.c"}));
        QCOMPARE(a.o.IndiceQuebra, 0);
    }

    void quebraRecomeca_data()
    {
        QTest::addColumn<int>("passo");
        QTest::newRow("Novo") << 0;
        QTest::newRow("LimpeGridOrder") << 1;
        QTest::newRow("RestaureOpcoesPadrao") << 2;
        QTest::newRow("formato aberto") << 3;
        QTest::newRow("outra consulta") << 4;
    }
    // Whatever starts the lists over leaves the break combo as its single "Nenhum": the
    // previous query's ordered columns are no longer offered.
    void quebraRecomeca()
    {
        QFETCH(int, passo);
        Ambiente a(TCodigoDialeto::Oracle);
        a.fontes();
        a.o.MovaTodas(TListaColuna::Ordem, true);
        a.o.IndiceQuebra = 2;
        QCOMPARE(a.o.ItensQuebra.size(), 6);
        switch (passo) {
        case 0:
            a.o.RestaureOpcoesPadrao();
            a.o.LimpeGridOrder();
            break;
        case 1:
            a.o.LimpeGridOrder();
            break;
        case 2:
            a.o.RestaureOpcoesPadrao();
            break;
        case 3: {   // an analysis saved without an order nor a break
            TModeloConsulta outro;
            TFonteConsulta &p = outro.IncluaFonte(QStringLiteral("PED"), QStringLiteral("Pedidos (PEDIDOS)"));
            p.Campos << campo(QStringLiteral("PED"), QStringLiteral("NUMPED"));
            a.o.RestaureOpcoesPadrao();
            a.o.DoFormato = true;
            QVERIFY(a.o.FimEscolhaFiltros(outro, a.dic));
            a.o.DoFormato = false;
            a.o.DevolvaListaSalva(TListaColuna::Ordem, {});
            break;
        }
        default: {  // the filter page completed with other fields: none of them ordered
            TModeloConsulta outro;
            TFonteConsulta &p = outro.IncluaFonte(QStringLiteral("PED"), QStringLiteral("Pedidos (PEDIDOS)"));
            p.Campos << campo(QStringLiteral("PED"), QStringLiteral("NUMPED"));
            QVERIFY(a.o.FimEscolhaFiltros(outro, a.dic));
        }
        }
        QCOMPARE(a.o.ItensQuebra, QStringList({"Nenhum"}));
        QCOMPARE(a.o.IndiceQuebra, 0);
        QVERIFY(a.o.QuebrasEscolhidas().isEmpty());
    }

    // An opened analysis puts its saved order back and chooses its saved break among those
    // columns; a return to the filter page and forward keeps it; other dialects offer none.
    void quebraSalvaVolta()
    {
        for (const TCodigoDialeto d : {TCodigoDialeto::Oracle, TCodigoDialeto::PostgreSQL}) {
            const bool oracle = d == TCodigoDialeto::Oracle;
            Ambiente a(d);
            a.o.RestaureOpcoesPadrao();
            a.o.QuebraSalva = QStringLiteral("Clientes.c");
            a.o.DoFormato = true;
            a.fontes();
            a.o.DoFormato = false;
            a.o.DevolvaListaSalva(TListaColuna::Ordem, {{"CLI.C", "ASC"}, {"CLI.B", "DESC"}});
            QCOMPARE(a.o.ItensQuebra, oracle ? QStringList({"Nenhum", "Clientes.c", "Clientes.b"}) : QStringList({"Nenhum"}));
            QCOMPARE(a.o.IndiceQuebra, oracle ? 1 : 0);
            QCOMPARE(a.o.QuebrasEscolhidas(), oracle ? QStringList({"Clientes.c"}) : QStringList());
            QVERIFY(a.o.FimEscolhaFiltros(a.modelo, a.dic));
            // positions anew: the ascending column first
            QCOMPARE(a.o.ItensQuebra, oracle ? QStringList({"Nenhum", "Clientes.c", "Clientes.b"}) : QStringList({"Nenhum"}));
            QCOMPARE(a.o.IndiceQuebra, oracle ? 1 : 0);
            a.o.MovaLinhas(TListaColuna::Ordem, false, {a.destino(TListaColuna::Ordem, "C")});
            QCOMPARE(a.o.ItensQuebra, oracle ? QStringList({"Nenhum", "Clientes.b"}) : QStringList({"Nenhum"}));
            QCOMPARE(a.o.IndiceQuebra, 0);
        }
    }

    // An item whose column is no longer ordered (the combo kept it) never reaches the
    // statement's partition.
    void quebraVelha()
    {
        Ambiente a(TCodigoDialeto::Oracle);
        a.fontes();
        a.o.MovaLinhas(TListaColuna::Ordem, true, {a.origem(TListaColuna::Ordem, "B")});
        a.o.ItensQuebra = QStringList{"Nenhum", "Pedidos.numped", "Clientes.b"};
        a.o.IndiceQuebra = 1;
        QVERIFY(a.o.QuebrasEscolhidas().isEmpty());
        a.o.IndiceQuebra = 2;
        QCOMPARE(a.o.QuebrasEscolhidas(), QStringList({"Clientes.b"}));
    }

    // The grid keeps the click order of a multiple selection (Ctrl+click C, then A): the
    // rows move in that order; a row deselected again does not move.
    void gradeMoveNaOrdemDoClique()
    {
        Ambiente a;
        a.fontes();
        TPainelListas painel(a.o, TListaColuna::Ordem, QStringLiteral("Ord"), true);
        QItemSelectionModel &sel = *painel.GridOrigem->selectionModel();
        const auto linha = [&](const char *c) { return painel.GridOrigem->model()->index(a.origem(TListaColuna::Ordem, c), 0); };
        const auto f = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        sel.select(linha("C"), f);
        sel.select(linha("B"), f);
        sel.select(linha("A"), f);
        sel.select(linha("B"), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        QTest::mouseClick(painel.IncluiUm, Qt::LeftButton);
        QCOMPARE(a.selecionadas(TListaColuna::Ordem), QStringList({"CLI.A 2 T", "CLI.C 1 T"}));
        QCOMPARE(painel.GridDestino->model()->rowCount(), 2);
        QCOMPARE(painel.GridOrigem->model()->rowCount(), 3);
        QVERIFY(painel.IncluiUm->isEnabled() && painel.ExcluiTodos->isEnabled());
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
        QVERIFY(a.o.ColunaABCSalva.isEmpty());
    }

    // An ABC result not ordered by ABC follows the order list: the result's field names in
    // the list's order with their directions; a column the result lacks is left out.
    void ordemDoABCPelasColunas()
    {
        Ambiente a;
        a.fontes();
        for (const char *c : {"B", "C", "A"})
            a.o.MovaLinhas(TListaColuna::Ordem, true, {a.origem(TListaColuna::Ordem, c)});
        a.o.DefineDirecao(a.destino(TListaColuna::Ordem, "B"), "DESC");
        registroColunas.Clear();
        const auto limpa = qScopeGuard([] { registroColunas.Clear(); });
        for (const auto &[campo, nome] : {std::pair{"A", "COLUNA0"}, std::pair{"B", "COLUNA1"}}) {
            TPropriedadesColuna *p = registroColunas.Novo(QString::fromLatin1(nome));
            p->CODTAB = QStringLiteral("CLI");
            p->NOMCPO = QString::fromLatin1(campo);
        }
        QCOMPARE(a.o.OrdemColunasABC(registroColunas), QStringLiteral("COLUNA1 DESC, COLUNA0 ASC"));
    }
};

QTEST_MAIN(TstOrdem)
#include "tst_ordem.moc"

