// The login of the main form fills the cache and OX_COL on each server, and the next
// login reuses the cache.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "shell/qvfmain_cache.h"
#include "shell/qvfmain_fecha.h"
#include "core/qvucache.h"
#include "core/qvuresultado.h"
#include "core/qvufnger_tipos.h"
#include "platform/interaction.h"
#include "tests/common/testdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;

class TstLoginCache : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        DefineEdicao(TEdicao::OmbrixBI);
    }

    void loginPreencheEReusa_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void loginPreencheEReusa()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        // a home of its own: the cache is per user, so each server starts without one
        QTemporaryDir casa;
        qputenv("OMBRIX_HOME", casa.path().toUtf8());
        ombrix::TestResponder resposta;
        const auto p = ombrix::test::serverParams(s);
        const QString tipo = ombrix::test::loginKind(s);
        const QString endereco = QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database);
        TdmLogoAppForm dm;
        TExtensoesForm extensoes;
        AcrescenteCacheMetadados(extensoes);
        TfrmLogoAppForm form(nullptr, &dm, extensoes);
        form.Sessao().Ganchos.GravaConexao = [] { return true; };
        const TEntradaLogin e{QStringLiteral("ANA"), QStringLiteral("Ana#2026"), tipo, endereco, p.user, p.password, true};

        QCOMPARE(int(form.Sessao().Autentica(e)), int(TResultadoLogin::Ok));
        TCacheMetadados *cache = CacheMetadados(form);
        QVERIFY(cache);
        QVERIFY(cache->Reconstruido);
        QCOMPARE(dm.Sessao.NomeConexao, form.Sessao().NomeConexao());
        QVERIFY(cache->DiretorioCache().startsWith(form.PastaCache()));
        QVERIFY(QFile::exists(cache->DiretorioCache() + QStringLiteral("/OX_COL.DAT")));
        QVERIFY(dm.Cache.tb_LayOut->isActive());
        QCOMPARE(cache->RepEmpresa, QStringLiteral("Comercial Aurora Ltda."));
        // the session keeps what the cache read: the version is read once per login
        QCOMPARE(form.Sessao().NomeEmpresa(), cache->RepEmpresa);
        QVERIFY(!form.Sessao().VersaoServidor().isEmpty());
        QCOMPARE(form.Sessao().VersaoServidor(), cache->VersaoServidor);
        QVERIFY(resposta.messages.isEmpty());
        // the login filled the form's session context, which the cache and the data module read
        QCOMPARE(form.Contexto().codigo(), ombrix::test::dialectCode(s));
        QCOMPARE(form.Contexto().Schema, puConfiguracoes.Schema);
        QCOMPARE(cache->Contexto.codigo(), form.Contexto().codigo());
        QCOMPARE(dm.Sessao.Contexto, &form.Contexto());
        QVERIFY(form.Contexto().Mensagens);

        form.Sessao().Desconecta();
        QCOMPARE(int(form.Sessao().Autentica(e)), int(TResultadoLogin::Ok));
        QVERIFY(!CacheMetadados(form)->Reconstruido);
        QVERIFY(dm.Cache.tb_Tabelas->isActive());
        form.Sessao().Desconecta();

        // closing: the result set of the analysis open in the form and every table of the
        // module are closed
        TResultadoAnalise resultado(dm.Sessao);
        TAlteracoes marcas;
        form.LigueAnalise(&resultado, &marcas);
        resultado.qr_SQLGrid->open();
        form.Fechamento.Passos[TPassoFechamento::FechaResultado]();
        QVERIFY(!resultado.qr_SQLGrid->isActive());
        form.Fechamento.Passos[TPassoFechamento::FechaTabelas]();
        for (const auto *t : dm.findChildren<ombrix::dataset::Dataset *>())
            QVERIFY2(!t->isActive(), qPrintable(t->objectName()));
    }
};

QTEST_MAIN(TstLoginCache)
#include "tst_logincache.moc"
