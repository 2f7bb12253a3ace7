// The dictionary snapshot read from the cache that a login fills, on the sample
// dictionary of the PostgreSQL test server, and the sources offered from it.
#include "dicionariofixture.h"
#include "core/qvdmain.h"
#include "core/qvfmain.h"
#include "core/qvfmain_cache.h"
#include "core/qvufnger_tipos.h"
#include "platform/interaction.h"
#include "query/qvuassistente.h"
#include "tests/common/testdb.h"

#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;

using fixture::textos;

// The temporary directory is a member, so it exists for the whole run and is removed with the test
// object.
class TstDicionarioCache : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // OMBRIX_HOME is set before any login, so whatever is kept under that home lands in the
        // temporary directory.
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        DefineEdicao(TEdicao::OmbrixBI);
        // The edition and the cache registration are set once for the run, ahead of the login in
        // the slot.
        RegistraCacheMetadados();
    }

    void fontesDoDicionarioExemplo()
    {
        const Server s = Server::PostgreSQL;
        // Without a configured PostgreSQL server the slot is skipped, unless servers are marked as
        // required, when it fails instead.
        if (!ombrix::test::serverConfigured(s)) {
            if (ombrix::test::serversRequired())
                QFAIL("servidor não configurado");
            QSKIP("servidor de teste não configurado");
        }
        ombrix::TestResponder resposta;
        const auto p = ombrix::test::serverParams(s);
        const QString endereco = QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database);
        TdmLogoAppForm dm;
        TfrmLogoAppForm form;
        // The hook that saves the connection is replaced by one reporting success, so the login
        // does not depend on it.
        form.Sessao().Ganchos.GravaConexao = [] { return true; };
        const TEntradaLogin e{QStringLiteral("ANA"), QStringLiteral("Ana#2026"), QStringLiteral("PostgreSQL"),
                              endereco, p.user, p.password, true};
        // The enum values are compared as int so that QCOMPARE can print them on failure.
        QCOMPARE(int(form.Sessao().Autentica(e)), int(TResultadoLogin::Ok));

        TMensageiroGravador mensagens;
        TContextoSessao contexto = form.Contexto();
        // The context copy gets a recording messenger, so the end of the slot can check that
        // nothing was reported.
        contexto.Mensagens = &mensagens;
        bool mostraTodas = false;
        TAssistenteConsulta a;
        a.Contexto = &contexto;
        a.MostraTodasTabelas = &mostraTodas;
        // The assistant takes its dictionary from the data module dm through this lambda.
        a.OrigemDicionario = [&dm] { return TDicionario::DoModulo(dm); };
        a.NovaConsulta();

        const TDicionario &d = a.Dicionario;
        QCOMPARE(d.Tabelas().size(), 7);
        QVERIFY(d.TemRelonDes());
        // value(3) yields a null pointer when fewer than four relations start at FIL, so the
        // pointer is checked before its fields are read.
        const TRelacaoDicionario *nxn = d.RelacoesDeOrigem(QStringLiteral("FIL")).value(3);
        QVERIFY(nxn && nxn->CODDES == QStringLiteral("PRO") && nxn->MuitosParaMuitos());
        QCOMPARE(nxn->RELNXN, QStringLiteral("EST"));
        QCOMPARE(nxn->RELON_DES, QStringLiteral("EST.CODPRO = PRO.CODPRO"));
        QVERIFY(!d.Colunas(QStringLiteral("PED")).isEmpty());
        QCOMPARE(d.Dominios(QStringLiteral("PED"), QStringLiteral("STATUS")).size(), 3);

        // the starting tables, alphabetical
        QCOMPARE(textos(a.Disponiveis()), (QStringList{"Clientes (CLIENTES)", "Itens de Pedido (ITENS)",
                                                       "Pedidos de Venda (PEDIDOS)", "Produtos (PRODUTOS)"}));
        // A source can be named by its display text followed by a tab and its code; once Clientes
        // is chosen, only related tables are offered.
        QVERIFY(a.IncluaFonte(QStringLiteral("Clientes (CLIENTES)\tCLI")));
        QCOMPARE(textos(a.Disponiveis()), (QStringList{"Filiais (FILIAIS)", "Pedidos de Venda (PEDIDOS)"}));
        // value(1) is the second offered entry, Pedidos de Venda, passed by its text alone.
        QVERIFY(a.IncluaFonte(a.Disponiveis().value(1)));
        QCOMPARE(textos(a.Disponiveis()), (QStringList{"Filiais (FILIAIS)", "Itens de Pedido (ITENS)"}));

        // every table after Shift; from Filiais with Clientes chosen, the other tables on
        // its many sides would multiply the clients: only Pedidos (through Clientes) stays
        mostraTodas = true;
        // The assistant reads mostraTodas through the pointer set earlier, so changing the flag
        // before NovaConsulta widens the list to all seven tables.
        a.NovaConsulta();
        QCOMPARE(a.Disponiveis().size(), 7);
        // Here a source is named by its bare code.
        QVERIFY(a.IncluaFonte(QStringLiteral("FIL")));
        QCOMPARE(textos(a.Disponiveis()), (QStringList{"Clientes (CLIENTES)", "Metas de Venda (TP0001)",
                                                       "Pedidos de Venda (PEDIDOS)", "Produtos (PRODUTOS)"}));
        QVERIFY(a.IncluaFonte(QStringLiteral("CLI")));
        QCOMPARE(textos(a.Disponiveis()), QStringList{"Pedidos de Venda (PEDIDOS)"});
        // The chosen codes are kept in order, each with a leading space and a trailing dash.
        QCOMPARE(a.Modelo.cTabelas, QStringLiteral(" FIL- CLI-"));
        QVERIFY(mensagens.Registros.isEmpty());
        QVERIFY(resposta.messages.isEmpty());
        // Closes the session that Autentica opened.
        form.Sessao().Desconecta();
    }
};

QTEST_MAIN(TstDicionarioCache)
#include "tst_dicionariocache.moc"
