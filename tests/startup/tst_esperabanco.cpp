// The watched waits of the main thread on the database (core/qvuesperabanco.h):
// - a host that takes the connection and never answers: the opening fails once the limit
//   has passed, for each driver (Firebird's client has no limit of its own: the watcher
//   shuts the socket down);
// - a statement that waits on a row someone else holds: the limit cancels it on the server
//   (PostgreSQL, MariaDB, Firebird), nothing is left waiting there, and the connection
//   stays usable;
// - a server that falls silent in the middle of a statement: the caller is back about a
//   second after the limit, not held by the stop's own connection;
// - a caller's steps under the one watch routine (ombrix::vigiado) with a limit of their
//   own: the limit cuts the step that waits on a locked row, and the failure is told as the
//   caller asks (its own class of error, or a cancel with the reason before the server's
//   error); a failure of a wait not cut goes on as it came.
#include "core/qvuesperabanco.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvusessao.h"
#include "tests/common/repasse.h"
#include "tests/common/testdb.h"
#include "tests/common/trava.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;

namespace {
// A caller's own class of error (the tools' failed statement, say).
struct TErroProprio : ombrix::Erro {
    explicit TErroProprio(const QString &Mensagem) : Erro(Mensagem, ombrix::TipoErro::Banco) {}
};
} // namespace

class TstEsperaBanco : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
    }

    void cleanup() { DefineLimiteEsperaBanco(LimiteEsperaBancoPadrao); }

    void limiteDaConfiguracao()
    {
        const QString ini = m_home.filePath(QStringLiteral("limite.ini"));
        LeLimiteEsperaBanco(ini);
        QCOMPARE(LimiteEsperaBanco(), 30);
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[GERAL]\r\nTEMPO_LIMITE_BANCO=7\r\n");
        f.close();
        LeLimiteEsperaBanco(ini);
        QCOMPARE(LimiteEsperaBanco(), 7);
        QCOMPARE(OpcoesLimiteConexao(QStringLiteral("QPSQL"), 7), QStringLiteral("connect_timeout=7"));
        QCOMPARE(OpcoesLimiteConexao(QStringLiteral("QMYSQL"), 7), QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=7"));
        QVERIFY(OpcoesLimiteConexao(QStringLiteral("QIBASE"), 7).isEmpty());
    }

    void hostSemResposta_data()
    {
        QTest::addColumn<int>("dialeto");
        QTest::newRow("PostgreSQL") << int(TCodigoDialeto::PostgreSQL);
        QTest::newRow("MariaDB") << int(TCodigoDialeto::MySQL);
        QTest::newRow("Firebird") << int(TCodigoDialeto::InterBase);
    }
    // The port takes connections (the system's backlog) and nobody ever answers.
    void hostSemResposta()
    {
        QFETCH(int, dialeto);
        QTcpServer mudo;
        QVERIFY(mudo.listen(QHostAddress::LocalHost, 0));
        DefineLimiteEsperaBanco(2);
        TEnderecoBanco end;
        end.Host = QStringLiteral("127.0.0.1");
        end.Porta = mudo.serverPort();
        end.Banco = QStringLiteral("/nenhum/banco.fdb");
        QSqlError erro;
        QVERIFY(!AbreConexaoBanco(QStringLiteral("mudo"), CodigoDialeto(dialeto), end, QStringLiteral("U"),
                                  QStringLiteral("senha"), &erro));
        QVERIFY2(!erro.text().trimmed().isEmpty(), "the reason is told");
        QSqlDatabase::removeDatabase(QStringLiteral("mudo"));
    }

    // The stop of a statement goes through a connection of its own: against a host that
    // never answers, that connection's watch ends it with the reason, whatever the driver.
    void paradaComHostSemResposta_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("dialeto");
        QTest::newRow("PostgreSQL") << QStringLiteral("QPSQL") << int(TCodigoDialeto::PostgreSQL);
        QTest::newRow("MariaDB") << QStringLiteral("QMYSQL") << int(TCodigoDialeto::MySQL);
        QTest::newRow("Firebird") << QStringLiteral("QIBASE") << int(TCodigoDialeto::InterBase);
    }
    void paradaComHostSemResposta()
    {
        QFETCH(QString, driver);
        QFETCH(int, dialeto);
        QTcpServer mudo;
        QVERIFY(mudo.listen(QHostAddress::LocalHost, 0));
        TSessaoParada s;
        s.Driver = driver;
        s.Host = QStringLiteral("127.0.0.1");
        s.Porta = mudo.serverPort();
        s.Banco = QStringLiteral("/nenhum/banco.fdb");
        s.Usuario = QStringLiteral("U");
        s.Senha = QStringLiteral("senha");
        s.Dialeto = CodigoDialeto(dialeto);
        s.Id = QStringLiteral("12345");
        QString erro;
        bool semConexao = false;
        QVERIFY(!ParaInstrucaoNoServidor(s, &erro, &semConexao, 2));
        QVERIFY(semConexao);
        QVERIFY2(!erro.trimmed().isEmpty(), "the reason is told");
    }

    // A server that falls silent in the middle of a statement (the relay between them
    // mutes): the limit cuts the wait, the stop's own connection does not open, so the
    // statement's connection is shut down a second later, and the wait's end does not wait
    // on the stop's own opening: with a 2 s limit the caller is back within about 3 s.
    void servidorMudoNoComando_data() { ombrix::test::umaLinhaPorServidor(); }
    void servidorMudoNoComando()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        const auto p = ombrix::test::serverParams(s);
        ombrix::test::Repasse repasse;
        QVERIFY(repasse.inicia() != 0);
        repasse.defineDestino(quint16(p.port));
        // Opened with the usual limit: the stop's connection takes its options, so only the
        // watcher ends its opening.
        QSqlError erro;
        QVERIFY2(AbreConexaoBanco(QStringLiteral("muda"), ombrix::test::dialectCode(s),
                                  TEnderecoBanco{p.host, repasse.porta(), p.database}, p.user, p.password, &erro),
                 qPrintable(erro.text()));
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("muda"), false);
            DefineLimiteEsperaBanco(2);
            repasse.defineMudo(true);
            QElapsedTimer relogio;
            relogio.start();
            qint64 retorno = 0;
            {
                TEsperaBanco espera(db);
                QSqlQuery q(db);
                QVERIFY(!q.exec(s == Server::Firebird ? QStringLiteral("SELECT 1 FROM RDB$DATABASE")
                                                      : QStringLiteral("SELECT 1")));
                retorno = relogio.elapsed();
                QVERIFY(espera.Interrompida());
                QVERIFY2(espera.Motivo().contains(QStringLiteral("TEMPO_LIMITE_BANCO")), qPrintable(espera.Motivo()));
            }
            const qint64 fim = relogio.elapsed();
            qInfo("back after %lld ms, the wait ended after %lld ms", retorno, fim);
            QVERIFY2(retorno >= 2000 && retorno < 4500, qPrintable(QString::number(retorno)));
            // The wait's end: no longer the stop's own opening on the silent server.
            QVERIFY2(fim - retorno < 1500, qPrintable(QStringLiteral("%1 ms after %2 ms").arg(fim - retorno).arg(retorno)));
            repasse.defineMudo(false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("muda"));
    }

    void linhaPresa_data()
    {
        QTest::addColumn<Server>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << s;
    }
    // Another session holds the only row of OX_IDF: the watched update waits, the limit
    // cancels it on the server, and the connection goes on.
    void linhaPresa()
    {
        QFETCH(Server, servidor);
        if (!ombrix::test::serverConfigured(servidor)) {
            if (ombrix::test::serversRequired())
                QFAIL("the test servers are required");
            QSKIP("no test server");
        }
        ombrix::test::Trava trava(servidor, QStringLiteral("UPDATE OX_IDF SET VERMET = VERMET"));
        QVERIFY2(trava.erro().isEmpty(), qPrintable(trava.erro()));

        const auto p = ombrix::test::serverParams(servidor);
        TEnderecoBanco end{p.host, p.port, p.database};
        QSqlError erro;
        QVERIFY2(AbreConexaoBanco(QStringLiteral("vigiada"), ombrix::test::dialectCode(servidor), end, p.user, p.password,
                                  &erro),
                 qPrintable(erro.text()));
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("vigiada"));
            DefineLimiteEsperaBanco(2);
            {
                TEsperaBanco espera(db);
                QVERIFY(db.transaction());
                QSqlQuery q(db);
                QVERIFY(!q.exec(QStringLiteral("UPDATE OX_IDF SET VERMET = VERMET")));
                QVERIFY(espera.Interrompida());
                QVERIFY2(espera.Motivo().contains(QStringLiteral("TEMPO_LIMITE_BANCO")), qPrintable(espera.Motivo()));
                // Named as a lock on every server (MariaDB: a lock, or a silent server, where the
                // account may not read its InnoDB transactions).
                QVERIFY2(espera.Motivo().contains(QStringLiteral("bloqueado por outra sessão")), qPrintable(espera.Motivo()));
                db.rollback();
            }
            // Nothing of it waits on the server any more.
            QCOMPARE(trava.esperando(), 0);
            trava.solta();
            // The session itself is still there.
            QSqlQuery q(db);
            QVERIFY2(q.exec(TextoIdSessaoTeste(servidor)) && q.next(), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("vigiada"));
    }

    void passosVigiados_data()
    {
        QTest::addColumn<Server>("servidor");
        QTest::addColumn<bool>("erroProprio");
        for (Server s : ombrix::test::allServers()) {
            QTest::newRow(qPrintable(ombrix::test::serverName(s) + QStringLiteral(", a cancel"))) << s << false;
            QTest::newRow(qPrintable(ombrix::test::serverName(s) + QStringLiteral(", the caller's error"))) << s << true;
        }
    }
    void passosVigiados()
    {
        QFETCH(Server, servidor);
        QFETCH(bool, erroProprio);
        OMBRIX_SERVER_OR_SKIP(servidor);
        ombrix::test::Trava trava(servidor, QStringLiteral("UPDATE OX_IDF SET VERMET = VERMET"));
        QVERIFY2(trava.erro().isEmpty(), qPrintable(trava.erro()));

        const auto p = ombrix::test::serverParams(servidor);
        QSqlError erro;
        QVERIFY2(AbreConexaoBanco(QStringLiteral("passos"), ombrix::test::dialectCode(servidor),
                                  TEnderecoBanco{p.host, p.port, p.database}, p.user, p.password, &erro),
                 qPrintable(erro.text()));
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("passos"), false);
            // The program's limit stays far above the steps' own.
            DefineLimiteEsperaBanco(120);
            QString motivo, doServidor;
            const auto passo = [&](const TEsperaBanco &Espera) {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("UPDATE OX_IDF SET VERMET = VERMET"))) {
                    motivo = Espera.Motivo();
                    doServidor = q.lastError().text().trimmed();
                    throw ombrix::Erro(doServidor, ombrix::TipoErro::Banco);
                }
            };
            int falhas = 0;
            const auto falha = [&](const QString &Motivo, const ombrix::Erro *Passo) {
                ++falhas;
                return TErroProprio(Passo ? Motivo : QStringLiteral("sem passo"));
            };
            QVERIFY(db.transaction());
            QElapsedTimer relogio;
            relogio.start();
            QString mensagem;
            ombrix::TipoErro tipo = ombrix::TipoErro::Geral;
            bool proprio = false;
            try {
                if (erroProprio)
                    ombrix::vigiado(db, passo, {.Limite = 2, .SeEncerrado = {}}, falha);
                else
                    ombrix::vigiado(db, passo, {.Limite = 2, .SeEncerrado = {}});
            } catch (const TErroProprio &e) {
                proprio = true;
                mensagem = e.mensagem();
                tipo = e.tipo();
            } catch (const ombrix::Erro &e) {
                mensagem = e.mensagem();
                tipo = e.tipo();
            }
            const qint64 ms = relogio.elapsed();
            db.rollback();
            QVERIFY2(!mensagem.isEmpty(), "the step did not fail");
            // Cut by the steps' own limit, not the program's.
            QVERIFY2(ms >= 2000 && ms < 20000, qPrintable(QString::number(ms)));
            QVERIFY2(motivo.contains(QStringLiteral(" 2 s (limite TEMPO_LIMITE_BANCO")), qPrintable(motivo));
            QCOMPARE(proprio, erroProprio);
            if (erroProprio) {
                QCOMPARE(mensagem, motivo);
                QCOMPARE(tipo, ombrix::TipoErro::Banco);
                QCOMPARE(falhas, 1);
            } else {
                QCOMPARE(mensagem, motivo + QLatin1Char(' ') + doServidor);
                QCOMPARE(tipo, ombrix::TipoErro::Cancelado);
            }
            // Nothing of the session waits on the server any more (other sessions of the
            // account may run at the same time).
            const QString sessao = IdSessaoMarcada(db);
            QVERIFY(!sessao.isEmpty());
            QCOMPARE(trava.esperando(sessao), 0);
            trava.solta();

            // A failure of a wait that was not cut is the step's own, whoever tells the cut ones.
            try {
                ombrix::vigiado(db, [] { throw ombrix::Erro(QStringLiteral("do passo"), ombrix::TipoErro::Dados); },
                                {.Limite = 2, .SeEncerrado = {}}, falha);
                QFAIL("the step did not fail");
            } catch (const TErroProprio &) {
                QFAIL("a failure not cut was told as a cut one");
            } catch (const ombrix::Erro &e) {
                QCOMPARE(e.mensagem(), QStringLiteral("do passo"));
                QCOMPARE(e.tipo(), ombrix::TipoErro::Dados);
            }
            QCOMPARE(falhas, erroProprio ? 1 : 0);
            // What the steps answer is the run's answer.
            QCOMPARE(ombrix::vigiado(db, [] { return 7; }), 7);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("passos"));
    }

private:
    static QString TextoIdSessaoTeste(Server S)
    {
        return S == Server::Firebird ? QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")
                                     : QStringLiteral("SELECT 1");
    }
};

QTEST_GUILESS_MAIN(TstEsperaBanco)
#include "tst_esperabanco.moc"
