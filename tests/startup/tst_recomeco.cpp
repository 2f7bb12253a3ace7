// What a new start forgets in the workstation: a login, accepted or refused, forgets the
// mail password typed in the session; "Novo" brings the cube chart back to its defaults
// without the summaries that the previous analysis charted; "Novo" and opening another
// analysis leave nothing of the analysis run before (its file, its rows and statement with
// their "Selecionados" text and temporary files, its change marks, its display settings, a
// package's tables, its "Wizard" target).
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvudadossessao.h"
#include "core/qvufnger_arquivos.h"
#include "core/qvupropcol.h"
#include "core/qvuresultado.h"
#include "core/qvutabelascache.h"
#include "formats/qvuanalise_aplica.h"
#include "cube/qvfgraficocubo.h"
#include "editions/workstation/email.h"
#include "editions/workstation/graficocubo.h"
#include "editions/workstation/paginas.h"
#include "platform/interaction.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"

#include <QFile>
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
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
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

    void recomecoNadaGuardaDaAnterior_data()
    {
        QTest::addColumn<QString>("outra");
        QTest::newRow("Novo") << QString();
        QTest::newRow("outra análise aberta") << QStringLiteral("Pedidos de venda");
    }
    void recomecoNadaGuardaDaAnterior()
    {
        QFETCH(QString, outra);
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        TAnalise &analise = estacao.analise(form);
        TResultadoAnalise &resultado = analise.Resultado;
        QCOMPARE(form.ResultadoAberto(), &resultado);
        QCOMPARE(&form.Alteracoes(), &analise.Alteracoes);

        // The first analysis, run to its grid and left as a user leaves one: changed and
        // not saved, shown with settings of its own, on a package's tables, with a target
        // for "Wizard".
        ombrix::test::abreEExecuta(form, resposta, ombrix::test::analiseExemplo());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(resultado.qr_SQLGrid->isActive());
        QVERIFY(resultado.qr_SQLGrid->recordCount() > 0);
        QVERIFY(!resultado.qr_SqlEXP->SQL.isEmpty());
        QVERIFY(resultado.Propriedades.Colunas.Count() > 0);
        QVERIFY2(resultado.Selecionados.startsWith(QStringLiteral("Selecionados ")), qPrintable(resultado.Selecionados));
        QCOMPARE(analise.Caminho, ombrix::test::analiseExemplo());
        // A temporary table of the result, as an ABC classification makes one.
        const QString tabela = CriaArquivoTemporario(QStringLiteral(".DAT"), resultado.ArquivosExtraidos);
        QVERIFY(QFile::exists(tabela));
        analise.Alteracoes.MarcaFormatoAlterado(true);
        analise.Alteracoes.MarcaCuboAlterado(true);
        const TPropriedadesConsulta padrao;
        TPropriedadesConsulta &exibicao = resultado.Propriedades.Consulta;
        exibicao = {QStringLiteral("Da primeira"), QStringLiteral("comentário"), 2, true, 0x123456, true, true};
        QVERIFY(!(exibicao == padrao));
        form.TabelasCache().PacoteVisualizador = true;
        form.Assistente.WIZARD = QStringLiteral("Cubo");

        TPropriedadesConsulta esperada = padrao;
        QString wizard;
        // Back to the library, where "Novo" is offered and analyses are opened.
        QVERIFY(form.MudaPagina(TIdPagina::pgAbreFormato));
        if (outra.isEmpty()) {
            QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbNovo")));
            QCOMPARE(form.PaginaAtual(), TIdPagina::pgExistente);
            QVERIFY(analise.Caminho.isEmpty());
        } else {
            // The second analysis, opened from the library onto its run page.
            const QString caminho = ombrix::test::analiseExemplo(outra);
            ombrix::test::abreDaBiblioteca(form, resposta, caminho);
            if (QTest::currentTestFailed())
                return;
            const TDocumentoAnalise segunda = ombrix::test::leiaAnalise(caminho);
            AplicaPropriedadesConsultaAnalise(segunda, esperada);
            wizard = segunda.Consulta.Wizard;
            QCOMPARE(analise.Caminho, caminho);
        }
        // Nothing of the first: no rows, no statement, no column settings, no "Selecionados"
        // text, its temporary files gone (nothing reads them any more); the marks clear;
        // the display settings a new query's (or the opened analysis'); the local tables
        // again; the opened analysis' "Wizard" target, or none.
        QVERIFY(!resultado.qr_SQLGrid->isActive());
        QCOMPARE(resultado.qr_SQLGrid->recordCount(), 0);
        QVERIFY(resultado.qr_SqlEXP->SQL.isEmpty());
        QCOMPARE(resultado.Propriedades.Colunas.Count(), 0);
        QVERIFY(resultado.Selecionados.isEmpty());
        QVERIFY(resultado.ArquivosExtraidos.isEmpty());
        QVERIFY(!QFile::exists(tabela));
        QVERIFY(!analise.Alteracoes.FormatoAlterado());
        QVERIFY(!analise.Alteracoes.CuboAlterado());
        QVERIFY(resultado.Propriedades.Consulta == esperada);
        QCOMPARE(resultado.Propriedades.Consulta.TITULO, esperada.TITULO);
        QVERIFY(!form.TabelasCache().PacoteVisualizador);
        QCOMPARE(form.Assistente.WIZARD, wizard);
        // The same analysis and result, started over in place: the pages that keep their
        // addresses see the new one.
        QCOMPARE(&estacao.analise(form), &analise);
        QCOMPARE(form.ResultadoAberto(), &resultado);
        form.Sessao().Desconecta();
    }
};

QTEST_MAIN(TstRecomeco)
#include "tst_recomeco.moc"
