// The query pages in the workstation's main form: one query shared by the pages, and the
// reset that "Novo" runs, reading the dictionary of the cache that the login filled.
#include "core/qvdmain.h"
#include "core/qvfmain.h"
#include "core/qvfmain_cache.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/paginas.h"
#include "platform/interaction.h"
#include "query/qvfpaginas_assistente.h"
#include "tests/common/testdb.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>

class TstPaginasConsulta : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        DefineEdicao(TEdicao::OmbrixBI);
        RegistraCacheMetadados();
        RegistraPaginasEstacao();
    }

    void novaConsultaNoFormulario()
    {
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        TfrmLogoAppForm form;
        auto *opcoes = dynamic_cast<TPaginaExistente *>(form.Pagina(TIdPagina::pgExistente));
        auto *fontes = dynamic_cast<TPaginaNova *>(form.Pagina(TIdPagina::pgNova));
        QVERIFY(opcoes && fontes);
        QVERIFY(dynamic_cast<TPaginaEscolheCampos *>(form.Pagina(TIdPagina::pgEscolheCampos)));
        QCOMPARE(form.PassosNovaConsulta.size(), 1);

        // the pages share one query: a choice on page 2 is the query's, "Novo" resets it
        QTest::mouseClick(opcoes->ck_BloquearCartesiano, Qt::LeftButton);
        QVERIFY(opcoes->me_AvisoCartesiano->isEnabled());
        form.Assistente.MostraTodasTabelas = true;
        for (const auto &passo : form.PassosNovaConsulta)
            passo();
        QVERIFY(opcoes->ck_BloquearCartesiano->isChecked());
        QVERIFY(!opcoes->me_AvisoCartesiano->isEnabled());
        QVERIFY(!form.Assistente.MostraTodasTabelas);
        // no login, no dictionary: nothing to offer, and the page says so
        QCOMPARE(fontes->cbNovos->count(), 0);
        QVERIFY(!fontes->Avanca());
        QCOMPARE(resposta.messages.size(), 1);

        const auto s = ombrix::test::Server::PostgreSQL;
        if (!ombrix::test::serverConfigured(s)) {
            if (ombrix::test::serversRequired())
                QFAIL("servidor não configurado");
            QSKIP("servidor de teste não configurado");
        }
        const auto p = ombrix::test::serverParams(s);
        form.Sessao().Ganchos.GravaConexao = [] { return true; };
        const TEntradaLogin e{QStringLiteral("ANA"), QStringLiteral("Ana#2026"), QStringLiteral("PostgreSQL"),
                              QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database), p.user,
                              p.password, true};
        QCOMPARE(int(form.Sessao().Autentica(e)), int(TResultadoLogin::Ok));
        for (const auto &passo : form.PassosNovaConsulta)
            passo();
        QCOMPARE(fontes->cbNovos->count(), 4);
        QCOMPARE(fontes->cbNovos->itemText(0), QStringLiteral("Clientes (CLIENTES)"));
        QCOMPARE(fontes->cbNovos->itemData(0).toString(), QStringLiteral("CLI"));
        QCOMPARE(resposta.messages.size(), 1);
        form.Sessao().Desconecta();
    }
};

QTEST_MAIN(TstPaginasConsulta)
#include "tst_paginasconsulta.moc"
