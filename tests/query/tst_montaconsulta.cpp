// The final statement of a query, built from the work table, the FROM side and the filter
// rows: golden texts per dialect, the column parts' edge cases, the questions, and the
// statements run on the test servers against the sample company.
#include "core/qvupropcol.h"
#include "platform/dataset/localtable.h"
#include "query/qvumontaconsulta.h"
#include "query/qvuselecao.h"
#include "tests/common/fragmento.h"
#include "tests/common/testdb.h"
#include "tests/query/montaconsultafixture.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// The column registry of the query the cases build.
TRegistroPropColuna registroColunas;
} // namespace


using montagem::Consulta;
using ombrix::test::Server;

namespace {

const QStringList kDialetos{QStringLiteral("oracle"), QStringLiteral("interbase"), QStringLiteral("sqlserver"),
                            QStringLiteral("postgresql"), QStringLiteral("mysql"), QStringLiteral("outro")};

// What a fixture checks on a server: the statement's rows, and the sum of one result
// column, against a hand-written statement giving the row count and that sum.
struct Verificacao {
    QString ColunaSoma; // result column (alias, upper case) summed; empty: rows only
    QString Esperado;   // "select count(*), sum(...) from ..." (one row)
};

using Montagem = void (*)(Consulta &);

// One table, an ordered column, a date column and a summed column, no filter.
void umaTabela(Consulta &c)
{
    c.campo("CLI", "NOMCLI");
    c.campo("CLI", "DATCAD");
    c.campo("CLI", "LIMCRE", true);
    c.conclui();
    c.lista(TListaColuna::Ordem, {QStringLiteral("Nome do Cliente")});
}

// Customers and their orders with a filter of each kind: text, number interval, date,
// domain.
void duasTabelas(Consulta &c)
{
    c.campo("CLI", "NOMCLI");
    c.campo("PED", "NUMPED");
    c.campo("PED", "VALTOT", true);
    c.filtro("CLI", "NOMCLI", "L", "A", "A", QStringLiteral("Não Inicia com"), QStringLiteral("Z"));
    c.filtro("PED", "VALTOT", "I", "N", "F", QStringLiteral("Somente Intervalo"), QStringLiteral("10"),
             QStringLiteral("100000"));
    TLinhaFiltro &d = c.filtro("PED", "DATPED", "I", "D", "D", QString(), QDate(2000, 1, 1), QDate(2100, 12, 31));
    d.Operador = 3;
    TLinhaFiltro &s = c.filtro("PED", "STATUS", "D", "A", "A", QStringLiteral("Exceto"));
    s.Itens = QStringList{QStringLiteral("Aberto\tA"), QStringLiteral("Cancelado\tC")};
    s.ItemEscolhido = 1;
    c.conclui();
    c.lista(TListaColuna::Ordem, {QStringLiteral("Número do Pedido")});
}

// Grouped by customer: the order total summed, the order number left out, two counters.
void agrupada(Consulta &c)
{
    c.campo("CLI", "NOMCLI");
    c.campo("PED", "NUMPED");
    c.campo("PED", "VALTOT", true);
    c.conclui();
    c.lista(TListaColuna::Sintese, {QStringLiteral("Nome do Cliente")});
    c.t.o.IncluaContador({QStringLiteral("_CON"), QStringLiteral("PED")});
    c.lista(TListaColuna::Ordem, {QStringLiteral("Nome do Cliente")});
}

// A domain column grouped, with the orders' total summed.
void dominio(Consulta &c)
{
    c.campo("PED", "STATUS");
    c.campo("PED", "VALTOT", true);
    c.conclui();
    c.lista(TListaColuna::Sintese, {QStringLiteral("Situação do Pedido")});
}

// Date parts of a grouped date column and a value-list column of customers.
void datas(Consulta &c)
{
    c.campo("PED", "DATPED");
    c.campo("CLI", "CODFIL");
    c.campo("PED", "VALTOT", true);
    c.conclui();
    c.lista(TListaColuna::Sintese, {QStringLiteral("Data do Pedido"), QStringLiteral("Filial")});
}

// ABC of the customers by the orders' total, with the row count.
void abc(Consulta &c)
{
    c.campo("CLI", "NOMCLI");
    c.campo("PED", "VALTOT", true);
    c.conclui();
    c.lista(TListaColuna::ABC, {QStringLiteral("Nome do Cliente")});
    c.t.o.IncluaContador({QStringLiteral("_CON")});
    c.t.o.IndiceAnalisarABC = int(c.t.o.ItensAnalisarABC.indexOf(QStringLiteral("\"Pedidos de Venda\".Valor Total\tPED.VALTOT")));
}

// A function with a parameter (its row ":MINIMO"): the parameter's value goes into the
// function's expression.
void funcaoParametro(Consulta &c)
{
    c.campo("PED", "NUMPED");
    c.campo("PED", "COALESCE(PED.VALTOT, :MINIMO)", true);
    TLinhaFiltro &p = c.filtro("PED", ":MINIMO", "I", "N", "F", QStringLiteral("Somente"), 5);
    p.Parametro = true;
    c.conclui();
}

// Branches and products through the stock table, a product count per branch.
void filialProduto(Consulta &c)
{
    c.campo("FIL", "NOMFIL");
    c.campo("PRO", "DESPRO");
    c.conclui();
    c.lista(TListaColuna::Sintese, {QStringLiteral("Nome da Filial")});
    c.t.o.IncluaContador({QStringLiteral("PRO")});
}

struct Fixture {
    const char *Nome;
    Montagem Monta;
    bool ABC;
    Verificacao Servidor;
};

const QList<Fixture> &fixtures()
{
    static const QList<Fixture> f{
        {"uma_tabela", umaTabela, false,
         {QStringLiteral("COLUNA2"), QStringLiteral("select count(*), sum(LIMCRE) from CLIENTES")}},
        {"duas_tabelas", duasTabelas, false,
         {QStringLiteral("COLUNA2"),
          QStringLiteral("select count(*), sum(P.VALTOT) from CLIENTES C join PEDIDOS P on P.CODCLI = C.CODCLI "
                         "where upper(C.NOMCLI) not like 'Z%' and P.VALTOT between 10 and 100000 and P.STATUS <> 'C'")}},
        {"agrupada", agrupada, false,
         {QStringLiteral("COLUNA2"),
          QStringLiteral("select count(distinct C.NOMCLI), count(*) from CLIENTES C left join PEDIDOS P on "
                         "P.CODCLI = C.CODCLI")}},
        {"dominio", dominio, false,
         {QStringLiteral("COLUNA1"), QStringLiteral("select count(distinct STATUS), sum(VALTOT) from PEDIDOS")}},
        {"datas", datas, false,
         {QStringLiteral("COLUNA1"),
          QStringLiteral("select count(*), sum(s) from (select P.DATPED, F.NOMFIL, sum(P.VALTOT) s from PEDIDOS P "
                         "join CLIENTES C on C.CODCLI = P.CODCLI join FILIAIS F on F.CODFIL = C.CODFIL "
                         "group by P.DATPED, F.NOMFIL) X")}},
        {"funcao_parametro", funcaoParametro, false,
         {QStringLiteral("COLUNA1"), QStringLiteral("select count(*), sum(coalesce(VALTOT, 5)) from PEDIDOS")}},
        {"abc", abc, true,
         {QStringLiteral("COLUNA1"),
          QStringLiteral("select count(distinct C.NOMCLI), sum(P.VALTOT) from CLIENTES C left join PEDIDOS P on "
                         "P.CODCLI = C.CODCLI")}},
        {"filial_produto", filialProduto, false,
         {QStringLiteral("COLUNA1"),
          QStringLiteral("select count(distinct F.NOMFIL), count(*) from FILIAIS F join ESTOQUE E on E.CODFIL = "
                         "F.CODFIL join PRODUTOS P on P.CODPRO = E.CODPRO where P.ATIVO = 'T'")}},
    };
    return f;
}

std::optional<TConsultaMontada> monta(Consulta &c, const Fixture &f)
{
    return MontaConsultaFinal(c.a, c.t.o, c.t.contexto, f.ABC);
}

QString pastaGolden() { return QStringLiteral(OMBRIX_GOLDEN_DIR); }

// The built column of that name; none when the build has none.
const TPropriedadesColuna *coluna(const TConsultaMontada &r, const QString &Nome)
{
    for (const TPropriedadesColuna &c : r.Colunas)
        if (c.FIELDNAME == Nome)
            return &c;
    return nullptr;
}

// The work table as text, row by row, and the registry's names with their captions.
QStringList tabela(const ombrix::dataset::Dataset &t)
{
    QStringList linhas;
    for (int i = 0; i < t.rowCount(); ++i) {
        QStringList v;
        for (int f = 0; f < t.fieldCount(); ++f)
            v << t.value(i, f).toString();
        linhas << v.join(QLatin1Char('|'));
    }
    return linhas;
}
QStringList registro()
{
    QStringList r;
    for (const auto &e : registroColunas)
        r << e.Chave + QLatin1Char('=') + e.Objeto->PP_NOMUSU;
    return r;
}
int linhasPercentuais(const ombrix::dataset::Dataset &t)
{
    int n = 0;
    for (int i = 0; i < t.rowCount(); ++i)
        n += t.value(i, QStringLiteral("CODTAB")).toString().trimmed() == QLatin1String("_PER");
    return n;
}

// The work row of a column, by table code and field.
QVariant valorTrabalho(const ombrix::dataset::Dataset &t, const QString &CodTab, const QString &Campo, const QString &Coluna)
{
    for (int i = 0; i < t.rowCount(); ++i)
        if (t.value(i, QStringLiteral("CODTAB")).toString().trimmed() == CodTab
            && t.value(i, QStringLiteral("CAMPO")).toString().trimmed() == Campo)
            return t.value(i, Coluna);
    return {};
}

// A summed column of the "one" side of a relation without a proportion rule: its total
// is refused.
void totalRecusado(Consulta &c)
{
    c.campo("CLI", "NOMCLI");
    c.campo("CLI", "LIMCRE", true);
    c.campo("PED", "NUMPED");
    c.conclui();
}

// Oracle, grouped by the order state, with a break on it: two percent columns.
void quebra(Consulta &c)
{
    c.campo("PED", "STATUS");
    c.campo("PED", "VALTOT", true);
    c.campo("ITE", "QTDITE", true);
    c.conclui();
    c.lista(TListaColuna::Ordem, {QStringLiteral("Situação do Pedido")});
    c.lista(TListaColuna::Sintese, {QStringLiteral("Situação do Pedido")});
    c.t.o.IndiceQuebra = 1;
}

} // namespace

class TstMontaConsulta : public QObject
{
    Q_OBJECT

private slots:
    void golden_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::addColumn<int>("dialeto");
        for (int i = 0; i < fixtures().size(); ++i)
            for (int d = 0; d < kDialetos.size(); ++d)
                QTest::newRow(qPrintable(QString::fromLatin1(fixtures()[i].Nome) + '.' + kDialetos[d])) << i << d;
    }

    // The statement of each fixture in each dialect, as text with its values as literals.
    void golden()
    {
        QFETCH(int, fixture);
        QFETCH(int, dialeto);
        const Fixture &f = fixtures()[fixture];
        Consulta c(CodigoDialeto(dialeto));
        f.Monta(c);
        if (QTest::currentTestFailed())
            return;
        std::optional<TConsultaMontada> r = monta(c, f);
        QVERIFY(r);
        QString texto = r->Sql.Literal(c.t.contexto);
        if (f.ABC) {
            DefineTotalABC(*r, 1234.5);
            texto = r->SqlTotalABC.Literal(c.t.contexto) + QStringLiteral("\r\n;\r\n") + r->Sql.Literal(c.t.contexto);
        }
        const QString arquivo = pastaGolden() + '/' + QString::fromLatin1(f.Nome) + '.' + kDialetos[dialeto] + ".sql";
        if (qEnvironmentVariableIsSet("OMBRIX_REGENERA_GOLDEN")) {
            // scripts/golden rewrites the files; a rewritten file is not compared with
            // itself, so this run checks nothing and says so.
            QDir().mkpath(pastaGolden());
            QFile s(arquivo);
            QVERIFY(s.open(QIODevice::WriteOnly));
            s.write(texto.toUtf8());
            QSKIP("golden file rewritten, not compared");
        }
        QFile g(arquivo);
        QVERIFY2(g.open(QIODevice::ReadOnly), qPrintable(arquivo));
        QCOMPARE(texto, QString::fromUtf8(g.readAll()));
    }

    // The edge cases of the statement's columns, read from the result and the registry.
    void colunas()
    {
        {   // No grouping: bare items, ORDER BY positions from 1, then the table's key.
            Consulta c(TCodigoDialeto::MySQL);
            umaTabela(c);
            const auto r = monta(c, fixtures()[0]);
            QVERIFY(r);
            const QString t = r->Sql.Texto;
            QVERIFY(t.contains(QStringLiteral("select (CLI.NOMCLI) as COLUNA0")));
            QVERIFY(t.endsWith(QStringLiteral("order By 1 ASC, CLI.CODCLI ASC")));
            QCOMPARE(r->cGroupBy, QStringLiteral(" "));
        }
        {   // Grouping one of three, one summed: the third left out and reported; counters.
            Consulta c(TCodigoDialeto::SQLServer);
            agrupada(c);
            const auto r = monta(c, fixtures()[2]);
            QVERIFY(r);
            QCOMPARE(r->CamposIgnorados, QStringList{QStringLiteral("Número do Pedido")});
            QVERIFY(r->Sql.Texto.contains(QStringLiteral("SUM(COALESCE(PED.VALTOT,0)) as COLUNA1")));
            QVERIFY(r->Sql.Texto.contains(QStringLiteral(", COUNT(*) AS COLUNA2")));
            const TPropriedadesColuna *p = coluna(*r, QStringLiteral("COLUNA2"));
            QVERIFY(p);
            QCOMPARE(p->PP_NOMUSU, QStringLiteral("Contador"));
            QVERIFY(coluna(*r, QStringLiteral("COLUNA3")));
            QCOMPARE(coluna(*r, QStringLiteral("COLUNA3"))->PP_NOMUSU, QStringLiteral("Contador~Pedidos de Venda"));
        }
        {   // PostgreSQL: upper-case aliases, lower-case keys, the varchar cast of a text.
            Consulta c(TCodigoDialeto::PostgreSQL);
            umaTabela(c);
            const auto r = monta(c, fixtures()[0]);
            QVERIFY(r);
            QVERIFY(r->Sql.Texto.contains(QStringLiteral("(CLI.NOMCLI)::varchar(60) as COLUNA0")));
            QVERIFY(coluna(*r, QStringLiteral("coluna0")));
            AplicaConsultaMontada(*r, c.a, c.t.o, registroColunas);
            QVERIFY(registroColunas.Find(QStringLiteral("COLUNA0")));
            QCOMPARE(registroColunas.Find(QStringLiteral("COLUNA0"))->FIELDNAME, QStringLiteral("coluna0"));
        }
        {   // A domain column grouped: GROUP BY its description, SELECT the MIN of it.
            Consulta c(TCodigoDialeto::MySQL);
            dominio(c);
            const auto r = monta(c, fixtures()[3]);
            QVERIFY(r);
            QVERIFY(r->Sql.Texto.contains(QStringLiteral("group by  PEDSTATUS.DESDOM")));
            QVERIFY(r->Sql.Texto.contains(QStringLiteral("MIN(SUBSTR(PEDSTATUS.DESDOM, 1, 15)) as COLUNA0")));
        }
    }

    // Cases of the statement's steps, each checked on one dialect's text.
    void casos_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<int>("dialeto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("Oracle, Busca por Regra") << 0 << 0 << QStringLiteral("select  /*+RULE*/ (CLI.NOMCLI)");
        QTest::newRow("unique search Exceto") << 1 << 3 << QStringLiteral("where Not(CLI.CODCLI = 7)");
        QTest::newRow("trailing AND cut") << 2 << 0 << QStringLiteral("where (CLI.CODCLI = PED.CODCLI(+))\r\n\r\nand PED.NUMPED < 9");
        QTest::newRow("Firebird orders by a counter's position")
            << 3 << 1 << QStringLiteral("order By 1 ASC, 2 ASC, 3 ASC");
        QTest::newRow("PostgreSQL orders by a counter's alias")
            << 3 << 3 << QStringLiteral("order By 1 ASC NULLS FIRST, coluna1 ASC NULLS FIRST, coluna2 ASC");
        QTest::newRow("function filter on a result column")
            << 4 << 4
            << QStringLiteral("SELECT * FROM (select (COALESCE(PED.VALTOT, 5)) as COLUNA0\r\nfrom PEDIDOS PED \r\n     ) "
                              "SUBSQL WHERE COLUNA0 between 10 and 20");
        QTest::newRow("function filter under grouping goes to WHERE")
            << 5 << 4 << QStringLiteral("where COALESCE(PED.VALTOT, 5) between 10 and 20\r\ngroup by ");
        QTest::newRow("yes/no field") << 6 << 3 << QStringLiteral("where CLI.ATIVO = 'T'");
        // The dictionary writes the column qualified: it is qualified once.
        QTest::newRow("yes/no field written qualified") << 7 << 3 << QStringLiteral("where CLI.ATIVO = 'F'");
        // SQL Server refuses a column named twice in ORDER BY: the key the order holds
        // already is not added for ties.
        QTest::newRow("key ordered once, sql server") << 8 << 2 << QStringLiteral("\r\norder By 1 ASC");
    }

    void casos()
    {
        QFETCH(int, caso);
        QFETCH(int, dialeto);
        QFETCH(QString, esperado);
        Consulta c(CodigoDialeto(dialeto));
        switch (caso) {
        case 0:
            c.campo("CLI", "NOMCLI");
            c.conclui();
            c.t.o.Opcoes.Regra = true;
            break;
        case 1:
            c.campo("CLI", "NOMCLI");
            c.fonte("CLI").BuscaUnica = {true, TBuscaUnica::TModo::Exceto, QStringLiteral("CLI.CODCLI = 7"),
                                         QStringLiteral("7 - Ana"), 1};
            c.conclui();
            break;
        case 2:
            c.campo("CLI", "NOMCLI");
            c.campo("PED", "NUMPED");
            c.filtro("PED", "NUMPED", "I", "N", "N", QStringLiteral("Menor que"), QStringLiteral("9"));
            c.conclui();
            c.a.From.cJuncoes += QStringLiteral(" and");
            break;
        case 3:
            agrupada(c);
            c.t.o.IncluaContador({QStringLiteral("_CON")});
            c.t.o.MovaTodas(TListaColuna::Ordem, true);
            break;
        case 4:
        case 5: {
            c.campo("PED", "COALESCE(PED.VALTOT, :MINIMO)");
            if (caso == 5)
                c.campo("PED", "STATUS");
            c.filtro("PED", "COALESCE(PED.VALTOT, :MINIMO)", "I", "N", "F", QStringLiteral("Somente Intervalo"),
                     QStringLiteral("10"), QStringLiteral("20"));
            TLinhaFiltro &p = c.filtro("PED", ":MINIMO", "I", "N", "F", QStringLiteral("Somente"), 5);
            p.Parametro = true;
            c.conclui();
            if (caso == 5)
                c.lista(TListaColuna::Sintese, {QStringLiteral("Situação do Pedido")});
            break;
        }
        case 6:
        case 7: {
            c.campo("CLI", "NOMCLI");
            TLinhaFiltro &l = c.filtro("CLI", caso == 6 ? "ATIVO" : "CLI.ATIVO", "Y", "A", "L",
                                       caso == 6 ? QStringLiteral("Sim") : QStringLiteral("Não"));
            QCOMPARE(l.Operador, caso == 6 ? 1 : 2);
            c.conclui();
            break;
        }
        case 8:
            c.campo("CLI", "CODCLI");
            c.campo("CLI", "NOMCLI");
            c.conclui();
            c.lista(TListaColuna::Ordem, {QStringLiteral("Código do Cliente")});
            break;
        }
        if (QTest::currentTestFailed())
            return;
        const auto r = MontaConsultaFinal(c.a, c.t.o, c.t.contexto, false);
        QVERIFY(r);
        const QString texto = r->Sql.Literal(c.t.contexto);
        QVERIFY2(texto.contains(esperado), qPrintable(texto));
        QVERIFY2(!texto.contains(QLatin1String("CLI.CLI.")), qPrintable(texto));
        if (caso == 8)
            QVERIFY2(texto.endsWith(esperado), qPrintable(texto));
    }

    // The readable lines of the applied filters, in row order; a value-list parameter gives
    // its item's value to the statement and its caption to the lines.
    void descricaoFiltros()
    {
        Consulta c(CodigoDialeto(3));
        duasTabelas(c);
        auto r = MontaConsultaFinal(c.a, c.t.o, c.t.contexto, false);
        QVERIFY(r);
        QCOMPARE(r->DescricaoFiltros,
                 (QStringList{QStringLiteral(" NOMCLI: Não inicia com \"Z\""), QStringLiteral(" VALTOT: 10 a 100000"),
                              QStringLiteral(" DATPED: 01/01/2000 a 31/12/2100"),
                              QStringLiteral(" STATUS: Exceto \"Cancelado\"")}));

        Consulta u(CodigoDialeto(3));
        u.campo("PED", "COALESCE(PED.VALTOT, :MINIMO)");
        TLinhaFiltro &p = u.filtro("PED", ":MINIMO", "V", "A", "A", QString());
        p.Parametro = true;
        p.NomeFuncao = QStringLiteral("Total");
        p.Operador = 1;
        p.Itens = QStringList{QStringLiteral("Cinco\t(PED.VALTOT = 5)")};
        p.ItemEscolhido = 0;
        u.conclui();
        r = MontaConsultaFinal(u.a, u.t.o, u.t.contexto, false);
        QVERIFY(r);
        QVERIFY2(r->Sql.Literal(u.t.contexto).contains(QStringLiteral("COALESCE(PED.VALTOT, 5)")),
                 qPrintable(r->Sql.Literal(u.t.contexto)));
        QCOMPARE(r->DescricaoFiltros, QStringList{QStringLiteral(" Total:  :MINIMO: Cinco")});
    }

    // The column helpers: proportions refused and found, a missing table code.
    void proporcao()
    {
        Consulta c(TCodigoDialeto::PostgreSQL);
        c.campo("PED", "NUMPED");
        c.campo("ITE", "QTDITE", true);
        c.campo("PED", "VALTOT", true);
        c.conclui();
        c.lista(TListaColuna::Sintese, {QStringLiteral("Número do Pedido")});
        c.t.mensagens.Respostas = {true};
        const auto r = MontaConsultaFinal(c.a, c.t.o, c.t.contexto, false);
        QVERIFY(r);
        // PED is on the one side of PED-ITE, with the proportion rule: summed proportionally.
        QVERIFY2(r->Sql.Texto.contains(QStringLiteral("SUM(COALESCE(PED.VALTOT,0) * ITE.VALTOT / PED.VALTOT) as PROPOR1")),
                 qPrintable(r->Sql.Texto));
        QCOMPARE(r->cColunasProporcionais, QStringLiteral("Valor Total"));
        QVERIFY(r->MostraProporcao);
        // Firebird multiplies its NUMERICs in 64 bits: the column enters the proportion as a
        // double, so that a company's totals do not overflow.
        {
            Consulta f(TCodigoDialeto::InterBase);
            f.campo("PED", "NUMPED");
            f.campo("ITE", "QTDITE", true);
            f.campo("PED", "VALTOT", true);
            f.conclui();
            f.lista(TListaColuna::Sintese, {QStringLiteral("Número do Pedido")});
            f.t.mensagens.Respostas = {true};
            const auto rf = MontaConsultaFinal(f.a, f.t.o, f.t.contexto, false);
            QVERIFY(rf);
            QVERIFY2(rf->Sql.Texto.contains(QStringLiteral(
                         "SUM(CAST(PED.VALTOT AS DOUBLE PRECISION) * ITE.VALTOT / PED.VALTOT) as PROPOR1")),
                     qPrintable(rf->Sql.Texto));
        }
        QVERIFY(c.t.mensagens.Textos(TTipoMensagem::SimNao).value(0).endsWith(
            QStringLiteral("A(s) coluna(s) que sofrerão estes ajustes são a(s) seguinte(s): Valor Total\r\n\r\n"
                           "Deseja continuar?")));

        TAmbienteSelecao amb;
        amb.Dicionario = &c.a.Dicionario;
        amb.Contexto = &c.t.contexto;
        amb.Fontes = {QStringLiteral("CLI"), QStringLiteral("PED")};
        const TProporcao recusa = VerifiqueProporcao(amb, QStringLiteral("CLI"));
        QCOMPARE(recusa.Recusa, QStringLiteral("Existe um relacionamento de um para muitos entre \"Clientes\" e "
                                               "\"Pedidos de Venda\""));
        QVERIFY(recusa.Expressao.isEmpty());
        QCOMPARE(_ObtemNomTab(c.a.Dicionario, QStringLiteral("XYZ")), QString());
        QVERIFY(EstaNoGroupBy(c.t.contexto.dialeto(), QStringLiteral("PED"), QStringLiteral("DATENT"),
                              QStringLiteral(" A.B[§] CAST(PED.DATENT AS DATE)")));
        QVERIFY(!EstaNoGroupBy(c.t.contexto.dialeto(), QStringLiteral("PED"), QStringLiteral("DATENT"), QStringLiteral(" ")));
    }

    // The grouping item of VEN.VLRLIQ takes REC.VLRPAR only when REC is a source; an
    // expression written qualified in the dictionary is not qualified twice.
    void buscaFields()
    {
        const TDicionario d = montagem::dicionario();
        TContextoSessao ctx = ContextoDoDialeto(TCodigoDialeto::MySQL);
        DefinePrefixosColuna(ctx);
        TLinhaColuna v;
        v.CODTAB = QStringLiteral("VEN");
        v.CAMPO = v.NOMCPO = v.EXPRESSAO = QStringLiteral("VLRLIQ");
        v.TIPFIL = QStringLiteral("FI");
        v.TOTAL = QStringLiteral("S");
        TLinhaColuna q = v;
        q.CODTAB = QStringLiteral("PED");
        q.CAMPO = q.NOMCPO = QStringLiteral("VALTOT");
        q.EXPRESSAO = QStringLiteral("PED.VALTOT");
        q.TOTAL = QStringLiteral("N");
        for (const bool comRec : {false, true}) {
            TAmbienteSelecao amb;
            amb.Dicionario = &d;
            amb.Contexto = &ctx;
            amb.Fontes = comRec ? QStringList{QStringLiteral("VEN"), QStringLiteral("REC")} : QStringList{QStringLiteral("VEN")};
            amb.Grupo = {v, q};
            QList<TLinhaColuna> linhas{v, q};
            TPartesSelecao p;
            BuscaFields(p, amb, linhas, 0, 0, 1);
            QCOMPARE(p.cGroupBy, comRec ? QStringLiteral(" VEN.VLRLIQ, REC.VLRPAR[§] PED.VALTOT")
                                        : QStringLiteral(" VEN.VLRLIQ[§] PED.VALTOT"));
            QCOMPARE(BuscaFields(p, amb, linhas, 0, 0, 4), 2);
            // With REC the grouping item holds two columns, so the summed column is no item of it.
            QCOMPARE(p.cSelect, (comRec ? QStringLiteral("SUM(VEN.VLRLIQ)") : QStringLiteral("(VEN.VLRLIQ)"))
                                    + QStringLiteral(" as COLUNA0, \r\n       (PED.VALTOT) as COLUNA1"));
        }
    }

    // Oracle with a break on the first column: percent properties and work rows, added
    // when the build is applied; a second run replaces them.
    void quebraOracle()
    {
        Consulta c(TCodigoDialeto::Oracle);
        quebra(c);
        const auto &t = *c.t.o.Tabelas.Todos;
        for (int vez = 0; vez < 2; ++vez) {
            const auto r = MontaConsultaFinal(c.a, c.t.o, c.t.contexto, false);
            QVERIFY(r);
            QCOMPARE(r->ColunasQuebra, (QList<int>{1, 2}));
            for (const char *n : {"COLUNAPER1", "COLUNAPER2"}) {
                const TPropriedadesColuna *p = coluna(*r, QString::fromLatin1(n));
                QVERIFY2(p, n);
                QCOMPARE(p->MASCARA, QStringLiteral("##0.00%"));
            }
            QVERIFY(r->Sql.Texto.contains(QStringLiteral("OVER(PARTITION BY COLUNA0)")));
            QCOMPARE(linhasPercentuais(t), vez * 2);
            AplicaConsultaMontada(*r, c.a, c.t.o, registroColunas);
            QCOMPARE(linhasPercentuais(t), 2);
            QCOMPARE(registroColunas.Find(QStringLiteral("COLUNAPER2"))->PP_NOMUSU, QStringLiteral("(%) Quantidade"));
        }
    }

    // A break item whose column is no longer ordered (a combo left from another query)
    // reaches neither the partition nor the percent columns: Oracle refuses an empty
    // "OVER(PARTITION BY )".
    void quebraVelha()
    {
        Consulta c(TCodigoDialeto::Oracle);
        quebra(c);
        const QString valida = c.t.o.ItensQuebra.value(1);
        QVERIFY(!valida.isEmpty());
        for (int indice : {1, 2}) {
            c.t.o.ItensQuebra = QStringList{QStringLiteral("Nenhum"), QStringLiteral("Produtos.Descrição"), valida};
            c.t.o.IndiceQuebra = indice;
            const auto r = MontaConsultaFinal(c.a, c.t.o, c.t.contexto, false);
            QVERIFY(r);
            const QString sql = r->Sql.Texto;
            QVERIFY2(!sql.contains(QStringLiteral("PARTITION BY )")), qPrintable(sql));
            QCOMPARE(sql.contains(QStringLiteral("OVER(PARTITION BY COLUNA0)")), indice == 2);
            QCOMPARE(r->ColunasQuebra.isEmpty(), indice == 1);
        }
    }

    // Building changes neither the column registry nor the work table, and building twice
    // gives the same; applying makes the registry the built columns and edits the work
    // table: the percent rows, the synthesis of an ABC statement, a refused total.
    void puro_data()
    {
        QTest::addColumn<int>("dialeto");
        QTest::addColumn<int>("caso");
        QTest::newRow("Oracle break") << int(TCodigoDialeto::Oracle) << 0;
        QTest::newRow("ABC") << int(TCodigoDialeto::PostgreSQL) << 1;
        QTest::newRow("total refused") << int(TCodigoDialeto::InterBase) << 2;
        QTest::newRow("grouped, counters") << int(TCodigoDialeto::MySQL) << 3;
    }

    void puro()
    {
        QFETCH(int, dialeto);
        QFETCH(int, caso);
        Consulta c{TCodigoDialeto(dialeto)};
        const QList<Montagem> montagens{quebra, abc, totalRecusado, agrupada};
        montagens[caso](c);
        if (QTest::currentTestFailed())
            return;
        const bool comABC = caso == 1;
        registroColunas.Clear();
        registroColunas.Novo(QStringLiteral("ANTERIOR"))->PP_NOMUSU = QStringLiteral("Resultado anterior");
        const auto &t = *c.t.o.Tabelas.Todos;
        const QStringList trabalho = tabela(t), antes = registro();
        const TResultadoFrom from = c.a.From;
        const bool proporcao = c.t.o.Opcoes.MostraProporcao;

        const auto r1 = MontaConsultaFinal(c.a, c.t.o, c.t.contexto, comABC);
        const auto r2 = MontaConsultaFinal(c.a, c.t.o, c.t.contexto, comABC);
        QVERIFY(r1 && r2);
        QCOMPARE(r2->Sql.Literal(c.t.contexto), r1->Sql.Literal(c.t.contexto));
        QVERIFY(*r1 == *r2);
        QCOMPARE(tabela(t), trabalho);
        QCOMPARE(registro(), antes);
        QVERIFY(c.a.From == from);
        QCOMPARE(c.t.o.Opcoes.MostraProporcao, proporcao);

        AplicaConsultaMontada(*r1, c.a, c.t.o, registroColunas);
        QStringList nomes;
        for (const TPropriedadesColuna &p : r1->Colunas)
            if (!nomes.contains(p.FIELDNAME, Qt::CaseInsensitive))
                nomes << p.FIELDNAME;
        QCOMPARE(registroColunas.Count(), nomes.size());
        for (const QString &n : nomes)
            QVERIFY2(registroColunas.Find(n), qPrintable(n));
        QVERIFY(!registroColunas.Find(QStringLiteral("ANTERIOR")));
        switch (caso) {
        case 0:
            QCOMPARE(r1->Edicoes.Percentuais.size(), 2);
            QCOMPARE(linhasPercentuais(t), 2);
            break;
        case 1:
            QCOMPARE(r1->Edicoes.Sinteses.size(), 1);
            QCOMPARE(valorTrabalho(t, QStringLiteral("CLI"), QStringLiteral("NOMCLI"), QStringLiteral("SINTEZE")).toInt(), 1);
            QCOMPARE(valorTrabalho(t, QStringLiteral("CLI"), QStringLiteral("NOMCLI"), QStringLiteral("IS_SINTEZE")).toString(),
                     QStringLiteral("T"));
            break;
        case 2:
            QCOMPARE(r1->Edicoes.Recusas.size(), 1);
            QCOMPARE(valorTrabalho(t, QStringLiteral("CLI"), QStringLiteral("LIMCRE"), QStringLiteral("TOTAL")).toString(),
                     QStringLiteral("N"));
            QVERIFY(valorTrabalho(t, QStringLiteral("CLI"), QStringLiteral("LIMCRE"), QStringLiteral("MSGTOT"))
                        .toString()
                        .startsWith(QStringLiteral("Não foi possível totalizar esta consulta!")));
            break;
        default:
            break;
        }
        if (caso != 3)
            QVERIFY(tabela(t) != trabalho);
    }

    // Grouped by the order state, the customers' credit limit cannot be summed (no
    // proportion rule between the tables): left out of the statement, it is told as a
    // field that will be ignored.
    void totalRecusadoIgnorado()
    {
        Consulta c(TCodigoDialeto::PostgreSQL);
        c.campo("PED", "STATUS");
        c.campo("CLI", "LIMCRE", true);
        c.conclui();
        c.lista(TListaColuna::Sintese, {QStringLiteral("Situação do Pedido")});
        const auto r = MontaConsultaFinal(c.a, c.t.o, c.t.contexto, false);
        QVERIFY(r);
        QVERIFY2(!r->Sql.Texto.contains(QStringLiteral("LIMCRE")), qPrintable(r->Sql.Texto));
        QCOMPARE(r->Edicoes.Recusas.size(), 1);
        QCOMPARE(r->CamposIgnorados.size(), 1);
        QVERIFY2(r->CamposIgnorados.first().contains(QStringLiteral("Limite")), qPrintable(r->CamposIgnorados.first()));
    }

    // No filter: the question is asked; No gives nothing.
    void semFiltro()
    {
        Consulta c(TCodigoDialeto::PostgreSQL);
        umaTabela(c);
        c.t.mensagens.Respostas = {false};
        QVERIFY(!monta(c, fixtures()[0]));
        QCOMPARE(c.t.mensagens.Textos(TTipoMensagem::SimNao),
                 QStringList{QStringLiteral("Você não escolheu nenhum filtro, portanto esta consulta pode ser muito "
                                            "demorada.\r\n\r\nConfirma executar mesmo assim?")});
        c.t.mensagens.Registros.clear();
        c.filtro("CLI", "NOMCLI", "L", "A", "A", QStringLiteral("Só se Inicia com"), QStringLiteral("A"));
        QVERIFY(monta(c, fixtures()[0]));
        QVERIFY(c.t.mensagens.Textos(TTipoMensagem::SimNao).isEmpty());
    }

    void servidores_data()
    {
        QTest::addColumn<int>("servidor");
        QTest::addColumn<int>("fixture");
        for (Server s : ombrix::test::allServers())
            for (int i = 0; i < fixtures().size(); ++i)
                QTest::newRow(qPrintable(ombrix::test::serverName(s) + ' ' + fixtures()[i].Nome)) << int(s) << i;
    }

    // Each statement runs on the sample database; its rows and one column's sum match a
    // hand-written statement.
    void servidores()
    {
        QFETCH(int, servidor);
        QFETCH(int, fixture);
        const Server s = Server(servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("montaconsulta"));
        const Fixture &f = fixtures()[fixture];
        Consulta c(ombrix::test::dialectCode(s));
        f.Monta(c);
        if (QTest::currentTestFailed())
            return;
        std::optional<TConsultaMontada> r = monta(c, f);
        QVERIFY(r);
        // As the suite runs them: through the reader (one statement, read-only).
        if (f.ABC) {
            ombrix::dataset::Dataset total;
            LeiaFragmento(total, db, r->SqlTotalABC);
            QVERIFY(total.rowCount() == 1);
            DefineTotalABC(*r, total.value(0, 0).toDouble());
        }
        ombrix::dataset::Dataset d;
        try {
            LeiaFragmento(d, db, r->Sql);
        } catch (const ombrix::Erro &e) {
            QFAIL(qPrintable(e.mensagem() + "\n" + r->Sql.Literal(c.t.contexto)));
        }
        const auto indice = [&d](const QString &Nome) {
            for (int f = 0; f < d.fieldCount(); ++f)
                if (d.field(f).name.compare(Nome, Qt::CaseInsensitive) == 0)
                    return f;
            return -1;
        };
        const int linhas = d.rowCount();
        double soma = 0, participacao = 0;
        const int coluna = indice(AjustaCaixaNome(c.t.contexto, f.Servidor.ColunaSoma));
        QVERIFY(coluna >= 0);
        const int part = f.ABC ? indice(r->ColunasABC.CampoParticipacao) : -1;
        for (int l = 0; l < linhas; ++l) {
            soma += d.value(l, coluna).toDouble();
            if (part >= 0)
                participacao += d.value(l, part).toDouble();
        }
        QSqlQuery e(db);
        QVERIFY2(e.exec(f.Servidor.Esperado) && e.next(), qPrintable(e.lastError().text()));
        QCOMPARE(linhas, e.value(0).toInt());
        QVERIFY2(qAbs(soma - e.value(1).toDouble()) < 0.005, qPrintable(QString::number(soma)));
        if (f.ABC)
            QVERIFY2(qAbs(participacao - 100) < 0.01, qPrintable(QString::number(participacao)));
    }
};

QTEST_GUILESS_MAIN(TstMontaConsulta)
#include "tst_montaconsulta.moc"

