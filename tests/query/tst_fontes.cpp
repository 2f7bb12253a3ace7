// The sources of a query on a dictionary built in code: the tables offered, the cartesian
// guard, adding and removing sources, and dictionaries with faults.
#include "dicionariofixture.h"
#include "platform/dataset/dataset.h"
#include "query/qvuassistente.h"

#include <QSignalSpy>
#include <QTest>

using fixture::relacao;
using fixture::tabela;
using fixture::textos;

namespace {

// A starts queries; A 1-N B and A 1-N C; B N-1 F and B N-01 E. Names mix case and
// accents so that the list's order is not the plain character order.
TDicionario cartesiano()
{
    return fixture::dicionario(QStringLiteral("A=Alvo* B=bravo C=Charlie E=Ébano F=Fox"),
                               QStringLiteral("B N E 01, B N F 1, A 1 C N, A 1 B 0N, B N A 1"));
}

struct Ambiente {
    TMensageiroGravador mensagens;
    TContextoSessao contexto;
    bool mostraTodas = false;
    TAssistenteConsulta a;

    explicit Ambiente(const TDicionario &d)
    {
        contexto.Mensagens = &mensagens;
        a.Contexto = &contexto;
        a.MostraTodasTabelas = &mostraTodas;
        a.DefineDicionario(d);
        a.NovaConsulta();
    }
    QStringList erros() const { return mensagens.Textos(TTipoMensagem::Erro); }
    QStringList avisos() const { return mensagens.Textos(TTipoMensagem::Aviso); }
};

} // namespace

class TstFontes : public QObject
{
    Q_OBJECT
private slots:
    void guardaCartesiana_data()
    {
        QTest::addColumn<bool>("bloqueia");
        QTest::addColumn<QStringList>("oferecidas");
        // C hangs on a many side of A, as B does: blocked, only the "1" and "01" sides stay.
        QTest::newRow("bloqueado") << true << QStringList{"Ébano (ÉBANO)", "Fox (FOX)"};
        QTest::newRow("livre") << false << QStringList{"Charlie (CHARLIE)", "Ébano (ÉBANO)", "Fox (FOX)"};
    }
    void guardaCartesiana()
    {
        QFETCH(bool, bloqueia);
        QFETCH(QStringList, oferecidas);
        Ambiente e(cartesiano());
        QCOMPARE(textos(e.a.Disponiveis()), QStringList{"Alvo (ALVO)"});
        e.a.Modelo.BLOQUEARCARTESIANO = bloqueia;
        QVERIFY(e.a.IncluaFonte(e.a.Disponiveis().first()));
        // B is related to A both ways and listed once; case is ignored in the order
        QCOMPARE(e.a.Disponiveis(), (QStringList{"bravo (BRAVO)\tB", "Charlie (CHARLIE)\tC"}));
        QVERIFY(e.a.IncluaFonte(QStringLiteral("bravo (BRAVO)\tB")));
        QCOMPARE(textos(e.a.Disponiveis()), oferecidas);
        QCOMPARE(e.a.Modelo.CodigosFontes(), (QStringList{"A", "B"}));
        QCOMPARE(e.a.Modelo.TextosFontes(), (QStringList{"Alvo (ALVO)", "bravo (BRAVO)"}));
        QVERIFY(e.mensagens.Registros.isEmpty());
    }

    // The walk evaluates each candidate once per relation; the result does not depend on
    // the order in which the relations were read.
    void ordemIndependeDasRelacoes()
    {
        TDicionario d;
        tabela(d, QStringLiteral("X"), QStringLiteral("Centro"), true);
        const QStringList nomes{"zeta", "Ágata", "beta", "Alfa", "ômega", "Delta"};
        for (int i = 0; i < nomes.size(); ++i)
            tabela(d, QStringLiteral("T%1").arg(i), nomes[i]);
        for (int i = nomes.size() - 1; i >= 0; --i) {
            relacao(d, QStringLiteral("X"), QStringLiteral("N"), QStringLiteral("T%1").arg(i), QStringLiteral("1"));
            relacao(d, QStringLiteral("T%1").arg(i), QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("N"));
        }
        Ambiente e(d);
        QVERIFY(e.a.IncluaFonte(QStringLiteral("X")));
        QCOMPARE(textos(e.a.Disponiveis()), (QStringList{"Ágata (ÁGATA)", "Alfa (ALFA)", "beta (BETA)", "Delta (DELTA)",
                                                         "ômega (ÔMEGA)", "zeta (ZETA)"}));
    }

    // Shift on "Novo" offers every table once; the next list is the starting tables again.
    void todasAsTabelasUmaVez()
    {
        Ambiente e(fixture::dicionario(QStringLiteral("A=Alvo* B=Base C=Cota"), QStringLiteral("A 1 B N")));
        e.mostraTodas = true;
        e.a.NovaConsulta();
        QVERIFY(!e.mostraTodas);
        QCOMPARE(textos(e.a.Disponiveis()), (QStringList{"Alvo (ALVO)", "Base (BASE)", "Cota (COTA)"}));
        QVERIFY(e.a.IncluaFonte(QStringLiteral("Cota (COTA)\tC")));
        QVERIFY(e.a.Disponiveis().isEmpty());
        QVERIFY(e.a.ExcluaFonte());
        QCOMPARE(textos(e.a.Disponiveis()), QStringList{"Alvo (ALVO)"});
        QVERIFY(!e.a.ExcluaFonte());
    }

    void fontesETabelas()
    {
        Ambiente e(fixture::dicionario(QStringLiteral("A=Alvo* BB=Base CCCC=Cota"), QStringLiteral("A 1 BB 1, BB 1 CCCC 1")));
        QList<QString> criadas;
        e.a.CriaListaCampos = [&](TFonteConsulta &f) { criadas << f.Codigo; };
        QVERIFY(e.a.IncluaFonte(QStringLiteral("A")));
        QVERIFY(e.a.IncluaFonte(QStringLiteral("BB")));
        QVERIFY(e.a.IncluaFonte(QStringLiteral("CCCC"), false));
        QCOMPARE(e.a.Modelo.cTabelas, QStringLiteral("   A-  BB-CCCC-"));
        QCOMPARE(criadas, (QStringList{"A", "BB"}));
        QVERIFY(!e.a.Modelo.Fontes().last().CriaFichas);
        // only the last source goes, and the list is the reach of those left
        QVERIFY(e.a.ExcluaFonte());
        QCOMPARE(e.a.Modelo.cTabelas, QStringLiteral("   A-  BB-"));
        QCOMPARE(e.a.Modelo.CodigosFontes(), (QStringList{"A", "BB"}));
        QCOMPARE(textos(e.a.Disponiveis()), QStringList{"Cota (COTA)"});
        QVERIFY(e.a.ExcluaFonte());
        QCOMPARE(e.a.Modelo.cTabelas, QStringLiteral("   A-"));
    }

    void alinhamento_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("largura");
        QTest::addColumn<QString>("caractere");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("curto") << "AB" << 4 << " " << "  AB";
        QTest::newRow("longo") << "ABCDE" << 4 << " " << "ABCDE";
        QTest::newRow("exato") << "ABCD" << 4 << " " << "ABCD";
        QTest::newRow("zeros") << "7" << 3 << "0" << "007";
        // the length counts the blanks that are then removed
        QTest::newRow("brancos") << " AB " << 6 << "*" << "**AB";
    }
    void alinhamento()
    {
        QFETCH(QString, texto);
        QFETCH(int, largura);
        QFETCH(QString, caractere);
        QFETCH(QString, resultado);
        QCOMPARE(Alinhamento(texto, largura, caractere.at(0)), resultado);
    }

    // Relations to a table missing from OX_ARQ or of a table with itself offer nothing
    // and are reported once; a cycle through several tables is an ordinary shape.
    void relacoesInvalidas()
    {
        const TDicionario d = fixture::dicionario(QStringLiteral("A=Alvo* B=Base C=Cota"),
                                                  QStringLiteral("A 1 XYZ N, A 1 A N, A 1 B N, B 1 C N, C 1 A N"));
        Ambiente e(d);
        QCOMPARE(e.avisos().size(), 1);
        QVERIFY(e.avisos().first().contains(QStringLiteral("A - XYZ ignorado: a tabela XYZ não existe")));
        QVERIFY(e.avisos().first().contains(QStringLiteral("A - A ignorado: a tabela está relacionada com ela mesma")));
        QCOMPARE(e.a.Dicionario.RelacoesDeOrigem(QStringLiteral("A")).size(), 1);
        // the same faults read again are not reported again
        e.a.DefineDicionario(d);
        QCOMPARE(e.avisos().size(), 1);

        QVERIFY(e.a.IncluaFonte(QStringLiteral("A")));
        QCOMPARE(textos(e.a.Disponiveis()), (QStringList{"Base (BASE)", "Cota (COTA)"}));
        QVERIFY(e.a.IncluaFonte(QStringLiteral("B")));
        QVERIFY(e.a.IncluaFonte(QStringLiteral("C")));
        QVERIFY(e.a.Disponiveis().isEmpty());
        QVERIFY(e.erros().isEmpty());
    }

    // A table without columns and a code the dictionary does not know are refused with a
    // message naming them; the query stays as it was and goes on.
    void fontesRecusadas_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("sem colunas") << "Vazia (VAZIA)\tV"
                                     << "A tabela Vazia (V) não tem colunas no dicionário de dados e não pode ser usada na consulta.";
        QTest::newRow("desconhecida") << "Fantasma\tZZZ"
                                      << "A tabela ZZZ não existe no dicionário de dados e não pode ser usada na consulta.";
        QTest::newRow("repetida") << "Alvo (ALVO)\tA" << "A tabela Alvo (A) já faz parte da consulta.";
    }
    void fontesRecusadas()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, mensagem);
        Ambiente e(fixture::dicionario(QStringLiteral("A=Alvo* B=Base V=Vazia-"), QStringLiteral("A 1 V N, A 1 B N")));
        QVERIFY(e.a.IncluaFonte(QStringLiteral("A")));
        const QStringList antes = e.a.Disponiveis();
        QVERIFY(!e.a.IncluaFonte(entrada));
        QCOMPARE(e.erros(), QStringList{mensagem});
        QCOMPARE(e.a.Modelo.CodigosFontes(), QStringList{"A"});
        QCOMPARE(e.a.Modelo.cTabelas, QStringLiteral("   A-"));
        QCOMPARE(e.a.Disponiveis(), antes);
        QVERIFY(e.a.IncluaFonte(QStringLiteral("B")));
    }

    void fimEscolhaCampos()
    {
        Ambiente e(fixture::dicionario(QStringLiteral("A=Alvo*")));
        bool marca = false;
        e.a.CriaListaCampos = [&](TFonteConsulta &f) {
            f.Campos.append(TItemCampo{});
            f.Campos.append(TItemCampo{});
            f.Campos.last().Checked = marca;
        };
        QVERIFY(!e.a.FimEscolhaCampos());
        QVERIFY(e.a.IncluaFonte(QStringLiteral("A")));
        QVERIFY(!e.a.FimEscolhaCampos());
        QCOMPARE(e.erros(), (QStringList{"Escolha no mínimo um campo.", "Escolha no mínimo um campo."}));
        e.a.ExcluaFonte();
        marca = true;
        QVERIFY(e.a.IncluaFonte(QStringLiteral("A")));
        QVERIFY(e.a.FimEscolhaCampos());
        QCOMPARE(e.erros().size(), 2);
    }

    void novaConsultaReinicia()
    {
        Ambiente e(fixture::dicionario(QStringLiteral("A=Alvo* B=Base"), QStringLiteral("A 1 B N")));
        int recargas = 0;
        e.a.OrigemDicionario = [&] {
            ++recargas;
            return TDicionario::TOrigem{};
        };
        e.a.Modelo.BLOQUEARCARTESIANO = false;
        e.a.Modelo.DOMINIOOUTERJOIN = false;
        e.a.Modelo.MSGCARTESIANO = QStringLiteral("Cuidado");
        QVERIFY(e.a.IncluaFonte(QStringLiteral("A")));
        QSignalSpy opcoes(&e.a, &TAssistenteConsulta::OpcoesMudaram);
        e.a.NovaConsulta();
        QCOMPARE(recargas, 1);
        QCOMPARE(opcoes.size(), 1);
        QVERIFY(e.a.Modelo.BLOQUEARCARTESIANO);
        QVERIFY(e.a.Modelo.DOMINIOOUTERJOIN);
        QVERIFY(e.a.Modelo.MSGCARTESIANO.isEmpty());
        QVERIFY(e.a.Modelo.Fontes().isEmpty());
        QVERIFY(e.a.Modelo.cTabelas.isEmpty());
        // the dictionary read again was empty: nothing to offer
        QVERIFY(e.a.Disponiveis().isEmpty());
    }

    // The snapshot read from datasets with the cache's columns: every physical row, the
    // lookups in the indexes' orders, booleans as the dictionary writes them.
    void carregaDeDatasets()
    {
        using ombrix::dataset::Dataset;
        using ombrix::dataset::Field;
        using ombrix::dataset::FieldKind;
        auto campos = [](Dataset &ds, const QStringList &nomes) {
            for (const QString &n : nomes)
                ds.addField(Field(n, n == "SEQUEN" || n == "CODINT" ? FieldKind::Float : FieldKind::String, 40));
        };
        Dataset arq, sql, lay, gru, dom, lis;
        campos(arq, {"CODTAB", "NOMTAB", "PATH", "GERAL"});
        arq.appendRow({"PED ", "Pedidos", "PEDIDOS", "T"});
        arq.appendRow({"CLI", "Clientes", "CLIENTES", "F"});
        campos(sql, {"CODORI", "RELORI", "CODDES", "RELDES", "REL_ON"});
        sql.appendRow({"CLI", "1", "PED", "0N", "CLI.CODCLI = PED.CODCLI"});
        campos(lay, {"CODTAB", "CODGRU", "SEQUEN", "NOMUSU", "NOMCPO"});
        lay.appendRow({"PED", "02", "10", "Data", "DATPED"});
        lay.appendRow({"PED", "01", "20", "Cliente", "CODCLI"});
        lay.appendRow({"PED", "01", "10", "Número", "NUMPED"});
        campos(gru, {"CODTAB", "CODGRU", "DESGRU"});
        gru.appendRow({"PED", "02", "Datas"});
        gru.appendRow({"PED", "01", "Identificação"});
        campos(dom, {"CODARQ", "NOMCPO", "CODINT", "CODCHR", "CODSTR", "DESDOM"});
        dom.appendRow({"PED", "STATUS", "0", "F", " ", "Faturado"});
        dom.appendRow({"PED", "STATUS", "0", "A", " ", "Aberto"});
        campos(lis, {"ARQUIVO", "NOME", "CODIGO"});
        lis.appendRow({"FAIXAS  ", "Grande", ";1;"});
        lis.appendRow({"FAIXAS  ", "Fraca", ";2;"});
        arq.open();
        // a view that hides rows does not hide them from the snapshot
        QVERIFY(arq.setFilterText(QStringLiteral("CODTAB = 'CLI'")));
        arq.setFiltered(true);

        TDicionario d;
        QVERIFY(d.Carrega(TDicionario::TOrigem{&arq, &sql, &lay, &gru, &dom, &lis}).isEmpty());
        QVERIFY(!d.TemRelonDes());
        QCOMPARE(d.Tabelas().size(), 2);
        QVERIFY(d.Tabela(QStringLiteral("PED")) && d.Tabela(QStringLiteral("PED"))->GERAL);
        QVERIFY(!d.Tabela(QStringLiteral("CLI"))->GERAL);
        QCOMPARE(d.Tabela(QStringLiteral("PED"))->Entrada(), QStringLiteral("Pedidos (PEDIDOS)\tPED"));
        QCOMPARE(d.RelacoesDeDestino(QStringLiteral("PED")).size(), 1);
        QCOMPARE(d.RelacoesDeDestino(QStringLiteral("PED")).first()->RELDES, QStringLiteral("0N"));
        QStringList colunas;
        for (const TColunaDicionario *c : d.Colunas(QStringLiteral("PED")))
            colunas << c->NOMCPO;
        QCOMPARE(colunas, (QStringList{"NUMPED", "CODCLI", "DATPED"}));
        QCOMPARE(d.Coluna(QStringLiteral("PED"), QStringLiteral("codcli"))->NOMUSU, QStringLiteral("Cliente"));
        QCOMPARE(d.Grupos(QStringLiteral("PED")).first()->DESGRU, QStringLiteral("Identificação"));
        QCOMPARE(d.Dominios(QStringLiteral("PED"), QStringLiteral("STATUS")).first()->DESDOM, QStringLiteral("Aberto"));
        QCOMPARE(d.ItensLista(QStringLiteral("FAIXAS")).size(), 2);
        QCOMPARE(d.ItensLista(QStringLiteral("FAIXAS")).first()->NOME, QStringLiteral("Fraca"));
        QVERIFY(!d.TemColunas(QStringLiteral("CLI")));
    }
};

QTEST_GUILESS_MAIN(TstFontes)
#include "tst_fontes.moc"
