// What a new start forgets in the workstation: a login, accepted or refused, forgets the
// mail password typed in the session; "Novo" brings the cube chart back to its defaults
// without the summaries that the previous analysis charted.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvudadossessao.h"
#include "cube/qvfgraficocubo.h"
#include "editions/workstation/email.h"
#include "editions/workstation/graficocubo.h"
#include "editions/workstation/paginas.h"
#include "platform/interaction.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using ombrix::test::Server;
using namespace ombrix::cube;

class TstRecomeco : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

    static TExtensoesForm extensoes()
    {
        TExtensoesForm e = ExtensoesEstacao();
        AcrescenteEmail(e);
        return e;
    }

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void loginEsqueceSenhaEmail_data()
    {
        QTest::addColumn<QString>("senhaSistema");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("aceito") << QStringLiteral("Ana#2026") << true;
        QTest::newRow("senha errada") << QStringLiteral("errada") << false;
        QTest::newRow("sem senha") << QString() << false;
    }
    void loginEsqueceSenhaEmail()
    {
        QFETCH(QString, senhaSistema);
        QFETCH(bool, aceito);
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        TfrmLogoAppForm form(nullptr, &dm, extensoes());
        TConfiguracaoSMTP &smtp = form.DadosSessao().ServidorEmail;
        smtp.HostSMTP = QStringLiteral("smtp.exemplo");
        smtp.SenhaSMTP = QStringLiteral("segredo");
        TEntradaLogin e = ombrix::test::entradaAna(s);
        e.SenhaSistema = senhaSistema;
        form.Sessao().Ganchos.GravaConexao = [] { return true; };
        QCOMPARE(form.Sessao().Autentica(e) == TResultadoLogin::Ok, aceito);
        QCOMPARE(smtp.SenhaSMTP, QString());
        QCOMPARE(smtp.HostSMTP, QStringLiteral("smtp.exemplo")); // the rest of the server stays
        form.Sessao().Desconecta();
    }

    void novoReiniciaGraficoDoCubo()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        ombrix::test::Estacao estacao;
        TfrmLogoAppForm form(nullptr, &dm, estacao.Extensoes);
        QVERIFY(ombrix::test::entraNaEstacao(form, s));
        TConfiguracaoGraficoCubo *c = estacao.analise(form).GraficoCubo;
        QVERIFY(c);
        const TConfiguracaoGraficoCubo padrao;
        // What an analysis left in the chart: its look, its charted summaries, the notices of
        // its reading.
        c->Gerais.Zoom = padrao.Gerais.Zoom + 30;
        c->Serie(TTipoGrafico::Pizza).Rotacao = padrao.Serie(TTipoGrafico::Pizza).Rotacao + 45;
        c->SumariosGrafico = QStringList{QStringLiteral("VALOR;0"), QStringLiteral("QTD;0")};
        c->EstilosSumario = QStringList{QStringLiteral("1"), QStringLiteral("2")};
        c->AvisosLeitura = QStringList{QStringLiteral("DIMENSAO=500")};

        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbNovo")));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgExistente);
        QCOMPARE(estacao.analise(form).GraficoCubo, c);
        QCOMPARE(c->Gerais.Zoom, padrao.Gerais.Zoom);
        QCOMPARE(c->Serie(TTipoGrafico::Pizza).Rotacao, padrao.Serie(TTipoGrafico::Pizza).Rotacao);
        QCOMPARE(c->SumariosGrafico, QStringList());
        QCOMPARE(c->EstilosSumario, QStringList());
        QCOMPARE(c->AvisosLeitura, QStringList());
        QVERIFY2(resposta.messages.isEmpty(), qPrintable(ombrix::test::ultimaMensagem(resposta)));
        form.Sessao().Desconecta();
    }
};

QTEST_MAIN(TstRecomeco)
#include "tst_recomeco.moc"
