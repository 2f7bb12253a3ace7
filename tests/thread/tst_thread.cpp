// The cancellable query: statement texts, the Cancel's place on a panel, the runner on the
// real servers (open, error, cancel, refused cancel, a server fallen silent) and the wait
// form and panel that observe it.
#include "core/qvfthred.h"
#include "core/qvuexecconsulta.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_tipos.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "tests/common/repasse.h"
#include "tests/common/testdb.h"
#include "tests/common/trava.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using ombrix::TipoErro;
using ombrix::dataset::Dataset;
using ombrix::test::Server;

namespace {

// A message sink that records what logic tells it.
class MensageiroGravador : public TMensageiro
{
public:
    struct Item {
        TTipoMensagem tipo;
        QString texto, titulo;
    };
    QList<Item> itens;
    bool Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo) override
    {
        itens.append({Tipo, Texto, Titulo});
        return true;
    }
};

// A request on `db` for the sample database's owner, with the administrator as the kill
// account.
TPedidoConsulta pedido(const QSqlDatabase &db, TCodigoDialeto dialeto, const QString &sql, TMensageiro *mensagens = nullptr)
{
    TPedidoConsulta p;
    p.Conexao = db;
    p.Sql = sql;
    p.Contexto.Dialeto = &DialetoSQL(dialeto);
    p.Contexto.Mensagens = mensagens;
    p.UsuarioBanco = QStringLiteral("OMBRIX");
    const auto kill = ombrix::test::serverParams(Server::PostgreSQL, true);
    p.UsuarioKill = kill.user;
    p.SenhaKill = kill.password;
    return p;
}

bool existeDialogo()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w))
            return true;
    return false;
}

} // namespace

class TstThread : public QObject
{
    Q_OBJECT

private:
    bool m_cancelarVisivel = false;

    // Calls `cancela` once the worker's statement (session `pid()`) sleeps on the server
    // (pg_stat_activity).
    void cancelaQuandoRodando(const QSqlDatabase &db, std::function<QString()> pid, std::function<void()> cancela,
                              bool *cancelou)
    {
        auto *timer = new QTimer(this);
        timer->setInterval(30);
        connect(timer, &QTimer::timeout, this, [=]() {
            const QString id = pid();
            if (id.isEmpty())
                return;
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ? AND state = 'active' "
                                     "AND wait_event = 'PgSleep'"));
            q.addBindValue(id.toInt());
            if (!q.exec() || !q.next())
                return;
            timer->stop();
            timer->deleteLater();
            *cancelou = true;
            cancela();
        });
        timer->start();
    }

    // Runs `sql` through the blocking call and clicks the wait
    // form's Cancel once the statement sleeps on the server; returns the result text.
    QString rodaClicandoCancelar(const QSqlDatabase &db, Dataset &ds, const QString &sql, bool *clicou,
                                 const QString &senhaKill = QString())
    {
        *clicou = false;
        m_cancelarVisivel = false;
        cancelaQuandoRodando(
            db,
            []() {
                return frmThreadQueryOpen && frmThreadQueryOpen->Executor()
                           ? frmThreadQueryOpen->Executor()->idSessao()
                           : QString();
            },
            [this]() {
                m_cancelarVisivel = !frmThreadQueryOpen->bt_Cancel->isHidden();
                frmThreadQueryOpen->bt_Cancel->click();
            },
            clicou);
        TPedidoConsulta p = pedido(db, TCodigoDialeto::PostgreSQL, sql);
        if (!senhaKill.isNull())
            p.SenhaKill = senhaKill;
        return AbreQueryThread(ds, p);
    }

    // Waits until the server has no session `pid` any more (a generous bound: the
    // server ends a killed backend in moments, but a busy machine may take a while).
    static bool sessaoEncerrada(const QSqlDatabase &db, const QString &pid)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"));
            q.addBindValue(pid.toInt());
            if (q.exec() && q.next() && q.value(0).toInt() == 0)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

private slots:
    void initTestCase() { DefineEdicao(TEdicao::OmbrixBI); }

    void textosKill_data()
    {
        QTest::addColumn<int>("dialeto");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("oracle") << 0 << "57" << "1234" << "ALTER SYSTEM KILL SESSION '57, 1234'";
        QTest::newRow("oracle serial ruim") << 0 << "57" << "1234') --" << "";
        QTest::newRow("oracle sid vazio") << 0 << "" << "1" << "";
        QTest::newRow("sqlserver") << 2 << "57" << "" << "KILL 57";
        QTest::newRow("sqlserver id ruim") << 2 << "57; DROP TABLE X" << "" << "";
        QTest::newRow("sqlserver negativo") << 2 << "-1" << "" << "";
        QTest::newRow("postgresql") << 3 << "4242" << "" << "SELECT pg_cancel_backend(4242)";
        QTest::newRow("postgresql id ruim") << 3 << "4242)" << "" << "";
        QTest::newRow("mysql") << 4 << "17" << "" << "KILL QUERY 17";
        QTest::newRow("mysql id ruim") << 4 << "17; DROP" << "" << "";
        QTest::newRow("firebird") << 1 << "31" << ""
                                  << "DELETE FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = 31 AND MON$STATE <> 0";
        QTest::newRow("firebird id ruim") << 1 << "31 OR 1=1" << "" << "";
    }
    void textosKill()
    {
        QFETCH(int, dialeto);
        QFETCH(QString, id);
        QFETCH(QString, serial);
        QFETCH(QString, esperado);
        const QString t = dialeto == 0   ? TextoKillOracle(id, serial)
                          : dialeto == 1 ? TextoCancelaFirebird(id)
                          : dialeto == 2 ? TextoKillSQLServer(id)
                          : dialeto == 4 ? TextoCancelaMySQL(id)
                                         : TextoCancelaPostgreSQL(id);
        QCOMPARE(t, esperado);
    }

    void sessaoOracle()
    {
        // The user goes as a bound value, so an apostrophe cannot change the statement.
        const TComandoSQL c = TextoSessaoOracle(QStringLiteral("57"), QStringLiteral("o'brien"));
        QCOMPARE(c.Texto, QStringLiteral("SELECT SID, SERIAL#, USERNAME\r\n  FROM V$SESSION\r\n"
                                         " WHERE (SID = ?)\r\n   AND (UPPER(USERNAME) = ?)"));
        QCOMPARE(c.Parametros, (QVariantList{qlonglong(57), QStringLiteral("O'BRIEN")}));
        QCOMPARE(TextoIdSessao(TCodigoDialeto::Oracle), QStringLiteral("SELECT SYS_CONTEXT('USERENV', 'SID') AS ID FROM DUAL"));
        QCOMPARE(TextoIdSessao(TCodigoDialeto::SQLServer), QStringLiteral("SELECT @@SPID AS 'ID'"));
    }

    void cancelavel()
    {
        for (TCodigoDialeto d : {TCodigoDialeto::Oracle, TCodigoDialeto::SQLServer, TCodigoDialeto::PostgreSQL,
                                 TCodigoDialeto::MySQL}) {
            QVERIFY(ServidorCancelavel(d));
            QVERIFY(!ServidorCancelavel(d, TModoCancelamento::Nenhum));
        }
        for (TCodigoDialeto d : {TCodigoDialeto::InterBase, TCodigoDialeto::Outro})
            QVERIFY(!ServidorCancelavel(d));
        // The program's end stops a statement on Firebird too.
        for (TCodigoDialeto d : {TCodigoDialeto::Oracle, TCodigoDialeto::SQLServer, TCodigoDialeto::PostgreSQL,
                                 TCodigoDialeto::MySQL, TCodigoDialeto::InterBase})
            QVERIFY(ServidorCancelavelNoEncerramento(d));
        QVERIFY(!ServidorCancelavelNoEncerramento(TCodigoDialeto::Outro));
    }

    void geometriaPainel_data()
    {
        QTest::addColumn<QSize>("painel");
        QTest::addColumn<int>("altura");
        QTest::addColumn<QRect>("esperado");
        QTest::newRow("20 px") << QSize(100, 20) << 25 << QRect(2, 2, 96, 16);
        QTest::newRow("20 px botao 16") << QSize(100, 20) << 16 << QRect(2, 2, 96, 16);
        QTest::newRow("topo 3") << QSize(80, 31) << 25 << QRect(2, 3, 76, 25);
        QTest::newRow("alto") << QSize(80, 45) << 25 << QRect(2, 10, 76, 25);
    }
    void geometriaPainel()
    {
        QFETCH(QSize, painel);
        QFETCH(int, altura);
        QFETCH(QRect, esperado);
        QCOMPARE(GeometriaBotaoPainel(painel, altura), esperado);
    }

    // The worker opens the result; the after-open handler runs once, on the GUI thread,
    // after the wait form has closed, with the Cancel hidden (turned off for the query).
    void abreNoPostgreSQL()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("pg_abre"));
        Dataset ds;
        ds.setObjectName(QStringLiteral("qr_SQLGrid"));
        int aberturas = 0;
        bool threadGui = false, cancelOculto = false, formVisivel = true;
        ds.afterOpen = [&](Dataset &) {
            ++aberturas;
            threadGui = QThread::currentThread() == qApp->thread();
            cancelOculto = frmThreadQueryOpen && frmThreadQueryOpen->bt_Cancel->isHidden();
            formVisivel = frmThreadQueryOpen && frmThreadQueryOpen->isVisible();
        };
        TPedidoConsulta p = pedido(db, TCodigoDialeto::PostgreSQL,
                                   QStringLiteral("SELECT g AS COLUNA1, 'v' || g AS COLUNA2 "
                                                  "FROM generate_series(1, 500) g WHERE g > ? ORDER BY g"));
        p.Parametros = {100};
        p.ModoCancelamento = TModoCancelamento::Nenhum;
        QCOMPARE(AbreQueryThread(ds, p), QString());
        QCOMPARE(aberturas, 1);
        QVERIFY(threadGui);
        QVERIFY(cancelOculto);
        QVERIFY(!formVisivel);
        QVERIFY(ds.isActive());
        QCOMPARE(ds.recordCount(), 400);
        QCOMPARE(ds.fieldCount(), 2);
        ds.first();
        QCOMPARE(ds.fieldValue(QStringLiteral("coluna1")).toInt(), 101);
        QCOMPARE(ds.fieldValue(QStringLiteral("coluna2")).toString(), QStringLiteral("v101"));
        QVERIFY(!frmThreadQueryOpen);
    }

    void erroDeSintaxe()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("pg_erro"));
        Dataset ds;
        int aberturas = 0;
        ds.afterOpen = [&](Dataset &) { ++aberturas; };
        const QString res = AbreQueryThread(ds, pedido(db, TCodigoDialeto::PostgreSQL, QStringLiteral("SELEC 1")));
        QVERIFY2(res.contains(QStringLiteral("syntax error")), qPrintable(res));
        QVERIFY(res != TextoConsultaCancelada());
        QCOMPARE(aberturas, 0);
        QVERIFY(!ds.isActive());
    }

    // Cancel during a long statement: confirmation, kill of exactly the worker's session,
    // the cancel text; the caller's connection goes on working.
    void cancelaNoPostgreSQL()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("pg_cancela"));
        ombrix::TestResponder resp;
        resp.messageAnswers = {QMessageBox::Yes};
        Dataset ds;
        bool clicou = false;
        const QString res = rodaClicandoCancelar(db, ds, QStringLiteral("SELECT pg_sleep(30)"), &clicou);
        QVERIFY(clicou);
        QVERIFY(m_cancelarVisivel); // PostgreSQL offers Cancel
        QCOMPARE(res, TextoConsultaCancelada());
        QCOMPARE(resp.messages.size(), 1);
        QCOMPARE(resp.messages.at(0).text, QStringLiteral("Confirma cancelar consulta?"));
        QCOMPARE(resp.messages.at(0).title, QStringLiteral("Interrogação"));
        QVERIFY(!ds.isActive());
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("SELECT 41 + 1")) && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toInt(), 42);
    }

    // No to the question: nothing is cancelled, the statement ends normally.
    void respostaNaoNaoCancela()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("pg_nao"));
        ombrix::TestResponder resp;
        resp.messageAnswers = {QMessageBox::No};
        Dataset ds;
        bool clicou = false;
        const QString res =
            rodaClicandoCancelar(db, ds, QStringLiteral("SELECT pg_sleep(4) AS ESPERA, 7 AS COLUNA1"), &clicou);
        QVERIFY(clicou);
        QCOMPARE(resp.messages.size(), 1);
        QCOMPARE(res, QString());
        QVERIFY(ds.isActive());
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(ds.fieldValue(QStringLiteral("coluna1")).toInt(), 7);
    }

    // A kill that cannot be done is reported (without the account's secrets) and the
    // statement is neither stopped nor reported as cancelled. The blocking call's sink
    // shows a box when the session has none.
    void killRecusadoEhInformado()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("pg_recusa"));
        ombrix::TestResponder resp;
        resp.messageAnswers = {QMessageBox::Yes, QMessageBox::Ok};
        const QString senhaErrada = QStringLiteral("SenhaErrada#123");
        const QString usuarioKill = ombrix::test::serverParams(Server::PostgreSQL, true).user;
        Dataset ds;
        bool clicou = false;
        const QString res =
            rodaClicandoCancelar(db, ds, QStringLiteral("SELECT pg_sleep(4) AS ESPERA"), &clicou, senhaErrada);
        QVERIFY(clicou);
        QCOMPARE(res, QString());
        QVERIFY(ds.isActive());
        QCOMPARE(resp.messages.size(), 2);
        const ombrix::MessageBoxRequest aviso = resp.messages.at(1);
        QCOMPARE(aviso.icon, QMessageBox::Warning);
        QCOMPARE(aviso.title, QStringLiteral("Consultando banco de dados..."));
        QVERIFY2(aviso.text.startsWith(QStringLiteral("Não foi possível cancelar a consulta!")), qPrintable(aviso.text));
        QVERIFY(!aviso.text.contains(senhaErrada));
        QVERIFY(!aviso.text.contains(usuarioKill, Qt::CaseInsensitive));
    }

    // The runner on every server: start returns at once, the rows arrive in the target
    // (after-open once, on the GUI thread) or in a handed-over dataset, and the worker
    // read its own session id.
    void executorTermina_data()
    {
        QTest::addColumn<Server>("servidor");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("comDestino");
        const QString pg = QStringLiteral("SELECT g AS COLUNA1 FROM generate_series(1, 30) g WHERE g > ? ORDER BY g");
        const QString my = QStringLiteral("SELECT seq AS COLUNA1 FROM seq_1_to_30 WHERE seq > ? ORDER BY seq");
        const QString fb = QStringLiteral("WITH RECURSIVE G (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
                                          "SELECT N + 1 FROM G WHERE N < 30) SELECT N AS COLUNA1 FROM G "
                                          "WHERE N > ? ORDER BY N");
        QTest::newRow("postgresql destino") << Server::PostgreSQL << pg << true;
        QTest::newRow("postgresql entregue") << Server::PostgreSQL << pg << false;
        QTest::newRow("mariadb destino") << Server::MariaDB << my << true;
        QTest::newRow("firebird destino") << Server::Firebird << fb << true;
    }
    void executorTermina()
    {
        QFETCH(Server, servidor);
        QFETCH(QString, sql);
        QFETCH(bool, comDestino);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QString::fromLatin1(QTest::currentDataTag()));
        Dataset ds;
        ds.setObjectName(QStringLiteral("qr_SQLGrid"));
        int aberturas = 0;
        bool threadGui = false;
        ds.afterOpen = [&](Dataset &) {
            ++aberturas;
            threadGui = QThread::currentThread() == qApp->thread();
        };
        TPedidoConsulta p = pedido(db, ombrix::test::dialectCode(servidor), sql);
        p.Parametros = {10};
        p.Destino = comDestino ? &ds : nullptr;
        TExecutorConsulta executor;
        QSignalSpy conectado(&executor, &TExecutorConsulta::conectado);
        QSignalSpy falhou(&executor, &TExecutorConsulta::failed);
        TResultadoConsulta resultado;
        int fins = 0;
        connect(&executor, &TExecutorConsulta::finished, this, [&](const TResultadoConsulta &r) {
            ++fins;
            resultado = r;
        });
        QSignalSpy terminou(&executor, &TExecutorConsulta::finished);
        QVERIFY(executor.start(p));
        QVERIFY(executor.emExecucao());
        QVERIFY(!executor.start(p)); // one query at a time
        QVERIFY(terminou.wait(30000));
        QCOMPARE(falhou.count(), 0);
        QCOMPARE(fins, 1);
        QVERIFY(!executor.emExecucao());
        QCOMPARE(conectado.count(), 1);
        QVERIFY(IdSessaoValido(conectado.at(0).at(0).toString()));
        if (comDestino) {
            QCOMPARE(resultado.DataSet, &ds);
            QVERIFY(!resultado.Entregue);
            QCOMPARE(aberturas, 1);
            QVERIFY(threadGui);
        } else {
            QVERIFY(resultado.Entregue);
            QCOMPARE(resultado.DataSet, resultado.Entregue.get());
            QCOMPARE(resultado.DataSet->thread(), qApp->thread());
            QCOMPARE(aberturas, 0);
            QVERIFY(!ds.isActive());
        }
        Dataset &linhas = *resultado.DataSet;
        QVERIFY(linhas.isActive());
        QCOMPARE(linhas.recordCount(), 20);
        linhas.first();
        QCOMPARE(linhas.fieldValue(QStringLiteral("coluna1")).toInt(), 11);
        // The caller's connection was never the worker's.
        QSqlQuery q(db);
        QVERIFY2(q.exec(TextoIdSessao(p.dialeto())) && q.next(), qPrintable(q.lastError().text()));
        QVERIFY(q.value(0).toString().trimmed() != conectado.at(0).at(0).toString());
    }

    // A connection opened ahead serves the query that names it, set up once; a later query,
    // or one on another connection, opens its own, and one that no query took is closed.
    void conexaoAntecipada_data()
    {
        QTest::addColumn<Server>("servidor");
        QTest::newRow("postgresql") << Server::PostgreSQL;
        QTest::newRow("mariadb") << Server::MariaDB;
        QTest::newRow("firebird") << Server::Firebird;
    }
    void conexaoAntecipada()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QString::fromLatin1(QTest::currentDataTag()));
        const TCodigoDialeto dialeto = ombrix::test::dialectCode(servidor);
        const auto trabalho = [] {
            QStringList r = QSqlDatabase::connectionNames();
            r.removeIf([](const QString &n) { return !n.startsWith(QStringLiteral("ombrix_consulta_thread_")); });
            return r;
        };
        QMutex m;
        QStringList preparadas; // the session ids that the set-up ran on
        const auto prepara = [&](QSqlDatabase &c, QString *) {
            QSqlQuery q(c);
            const bool ok = q.exec(TextoIdSessao(dialeto)) && q.next();
            QMutexLocker l(&m);
            preparadas << (ok ? q.value(0).toString().trimmed() : QStringLiteral("?"));
            return true;
        };
        const auto roda = [&](const QString &sql, TConexaoAntecipada *antecipada, const QSqlDatabase &origem) {
            TPedidoConsulta p = pedido(origem, dialeto, sql);
            p.PreparaSessao = prepara;
            p.Antecipada = antecipada;
            TExecutorConsulta executor;
            QSignalSpy conectado(&executor, &TExecutorConsulta::conectado);
            QSignalSpy terminou(&executor, &TExecutorConsulta::finished);
            if (!executor.start(p) || !terminou.wait(30000) || conectado.count() != 1)
                return QString();
            return conectado.at(0).at(0).toString();
        };
        const QString sql = servidor == Server::Firebird ? QStringLiteral("SELECT 1 AS COLUNA1 FROM RDB$DATABASE")
                                                         : QStringLiteral("SELECT 1 AS COLUNA1");
        {
            TConexaoAntecipada antecipada(db, dialeto, prepara);
            const QString primeira = roda(sql, &antecipada, db);
            QVERIFY(IdSessaoValido(primeira));
            QCOMPARE(preparadas, QStringList{primeira});
            const QString segunda = roda(sql, &antecipada, db);
            QVERIFY(IdSessaoValido(segunda));
            QVERIFY(segunda != primeira);
            QCOMPARE(preparadas, (QStringList{primeira, segunda}));
        }
        QVERIFY(trabalho().isEmpty());
        // A query on another connection opens its own.
        const QString outra = QStringLiteral("conexao_antecipada_outra");
        QString id;
        {
            TConexaoAntecipada antecipada(db, dialeto, prepara);
            id = roda(sql, &antecipada, QSqlDatabase::cloneDatabase(db, outra));
        } // waits for the opening ahead, then closes it
        QSqlDatabase::removeDatabase(outra);
        QVERIFY(IdSessaoValido(id));
        QCOMPARE(preparadas.size(), 4);
        QVERIFY(preparadas.contains(id));
        QVERIFY(trabalho().isEmpty());
    }

    // A server error comes back as failed, kind Banco, with the server's message.
    void executorFalha()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("executor_falha"));
        Dataset ds;
        int aberturas = 0;
        ds.afterOpen = [&](Dataset &) { ++aberturas; };
        TPedidoConsulta p = pedido(db, TCodigoDialeto::PostgreSQL, QStringLiteral("SELECT * FROM tabela_que_nao_existe"));
        p.Destino = &ds;
        TExecutorConsulta executor;
        QSignalSpy terminou(&executor, &TExecutorConsulta::finished);
        QList<ombrix::Erro> erros;
        connect(&executor, &TExecutorConsulta::failed, this, [&](const ombrix::Erro &e) { erros.append(e); });
        QSignalSpy falhou(&executor, &TExecutorConsulta::failed);
        QVERIFY(executor.start(p));
        QVERIFY(falhou.wait(30000));
        QCOMPARE(erros.size(), 1);
        QCOMPARE(erros.at(0).tipo(), TipoErro::Banco);
        QVERIFY2(erros.at(0).mensagem().contains(QStringLiteral("tabela_que_nao_existe")),
                 qPrintable(erros.at(0).mensagem()));
        QCOMPARE(terminou.count(), 0);
        QCOMPARE(aberturas, 0);
        QVERIFY(!ds.isActive());
    }

    // cancel() asks nothing and kills the worker's own session (the one that runs the
    // statement, not the caller's); the failure comes back as kind Cancelado.
    void executorCancela()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("executor_cancela"));
        ombrix::TestResponder resp;
        MensageiroGravador sink;
        Dataset ds;
        TPedidoConsulta p = pedido(db, TCodigoDialeto::PostgreSQL, QStringLiteral("SELECT pg_sleep(30)"), &sink);
        p.Destino = &ds;
        TExecutorConsulta executor;
        QVERIFY(!executor.cancel()); // nothing runs yet
        QList<ombrix::Erro> erros;
        connect(&executor, &TExecutorConsulta::failed, this, [&](const ombrix::Erro &e) { erros.append(e); });
        QSignalSpy falhou(&executor, &TExecutorConsulta::failed);
        QSignalSpy terminou(&executor, &TExecutorConsulta::finished);
        bool cancelou = false, aceito = false;
        QString pid;
        cancelaQuandoRodando(
            db, [&]() { return executor.idSessao(); },
            [&]() {
                pid = executor.idSessao();
                aceito = executor.cancel();
            },
            &cancelou);
        QVERIFY(executor.start(p));
        QVERIFY(falhou.wait(30000));
        QVERIFY(cancelou);
        QVERIFY(aceito);
        QCOMPARE(erros.size(), 1);
        QCOMPARE(erros.at(0).tipo(), TipoErro::Cancelado);
        QCOMPARE(erros.at(0).mensagem(), TextoConsultaCancelada());
        QCOMPARE(terminou.count(), 0);
        QCOMPARE(resp.messages.size(), 0);
        QCOMPARE(sink.itens.size(), 0);
        QVERIFY(!ds.isActive());
        QVERIFY(!executor.cancel()); // nothing runs any more
        QVERIFY(sessaoEncerrada(db, pid));
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next(), qPrintable(q.lastError().text()));
        QVERIFY(q.value(0).toString() != pid);
    }

    // The program's end while the worker's statement waits on a lock that this test holds
    // (taken while the statement is prepared, on PostgreSQL and MariaDB): the statement
    // is stopped on the server, also on Firebird, whose user Cancel is off, and also with
    // Cancel turned off; the lock is still held when the query comes back cancelled.
    void encerraConsultaPresa_data()
    {
        QTest::addColumn<int>("servidor");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("valores");
        QTest::addColumn<bool>("semCancelar");
        const QString conta = QStringLiteral("SELECT COUNT(*) AS N FROM CLIENTES");
        const QString valor = QStringLiteral("SELECT COUNT(*) AS N FROM CLIENTES WHERE CODCLI > ?");
        QTest::newRow("PostgreSQL") << int(Server::PostgreSQL) << conta << QVariantList() << false;
        QTest::newRow("PostgreSQL com valor") << int(Server::PostgreSQL) << valor << QVariantList{0} << false;
        QTest::newRow("PostgreSQL sem Cancelar") << int(Server::PostgreSQL) << conta << QVariantList() << true;
        QTest::newRow("MariaDB") << int(Server::MariaDB) << conta << QVariantList() << false;
        QTest::newRow("MariaDB com valor") << int(Server::MariaDB) << valor << QVariantList{0} << false;
        // A Firebird query reads in a read-only snapshot and never waits on a row (a WITH
        // LOCK is refused there): a statement that runs long stands in for the wait.
        QTest::newRow("Firebird") << int(Server::Firebird)
                                  << QStringLiteral("SELECT COUNT(*) AS N FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, "
                                                    "RDB$FIELDS D WHERE CHAR_LENGTH(A.RDB$FIELD_NAME) > ?")
                                  << QVariantList{0} << false;
    }
    void encerraConsultaPresa()
    {
        QFETCH(int, servidor);
        QFETCH(QString, sql);
        QFETCH(QVariantList, valores);
        QFETCH(bool, semCancelar);
        const Server s = Server(servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("encerra_consulta"));
        ombrix::test::Trava trava(s, s == Server::Firebird
                                         ? QStringLiteral("UPDATE CLIENTES SET CIDADE = CIDADE WHERE CODCLI = 1")
                                         : ombrix::test::Trava::tabelaInteira(s, QStringLiteral("CLIENTES")));
        QVERIFY2(trava.erro().isEmpty(), qPrintable(trava.erro()));
        // The worker's statement waits on the lock.
        auto esperando = [&](const QString &id) { return ombrix::test::esperandoTrava(db, id); };
        MensageiroGravador sink;
        TPedidoConsulta p = pedido(db, ombrix::test::dialectCode(s), sql, &sink);
        p.Parametros = valores;
        p.UsuarioKill.clear();
        p.SenhaKill.clear();
        if (semCancelar)
            p.ModoCancelamento = TModoCancelamento::Nenhum;
        TExecutorConsulta executor;
        QList<ombrix::Erro> erros;
        connect(&executor, &TExecutorConsulta::failed, this, [&](const ombrix::Erro &e) { erros.append(e); });
        QSignalSpy falhou(&executor, &TExecutorConsulta::failed);
        QSignalSpy terminou(&executor, &TExecutorConsulta::finished);
        QString id;
        bool encerrou = false, usuarioCancelou = false;
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, this, [&] {
            id = executor.idSessao();
            if (id.isEmpty() || esperando(id) < 1)
                return;
            vigia.stop();
            // The user's Cancel is not there on Firebird or when turned off.
            if (s == Server::Firebird || semCancelar)
                usuarioCancelou = executor.cancel();
            encerrou = executor.encerra();
        });
        vigia.start(30);
        QVERIFY(executor.start(p));
        QVERIFY(falhou.wait(120000));
        QVERIFY(encerrou);
        QVERIFY(!usuarioCancelou);
        QCOMPARE(erros.size(), 1);
        QCOMPARE(erros.at(0).tipo(), TipoErro::Cancelado);
        QCOMPARE(terminou.count(), 0);
        QCOMPARE(sink.itens.size(), 0);
        // Nothing of it waits on the server any more, with the lock still held.
        QCOMPARE(esperando(id), 0);
    }

    // A cancel before the worker has its session: the statement never runs, and the
    // extra session set-up ran on the worker's own connection.
    void executorCancelaAntesDeConectar()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("executor_antes"));
        QSemaphore liberado;
        bool conexaoPropria = false;
        TPedidoConsulta p = pedido(db, TCodigoDialeto::PostgreSQL, QStringLiteral("SELECT pg_sleep(30)"));
        p.PreparaSessao = [&](QSqlDatabase &c, QString *) {
            conexaoPropria = c.connectionName() != db.connectionName() && c.isOpen();
            liberado.acquire();
            return true;
        };
        TExecutorConsulta executor;
        QList<ombrix::Erro> erros;
        connect(&executor, &TExecutorConsulta::failed, this, [&](const ombrix::Erro &e) { erros.append(e); });
        QSignalSpy falhou(&executor, &TExecutorConsulta::failed);
        QSignalSpy conectado(&executor, &TExecutorConsulta::conectado);
        QVERIFY(executor.start(p));
        QVERIFY(executor.cancel());
        QVERIFY(!executor.cancel()); // once is enough
        liberado.release();
        QVERIFY(falhou.wait(30000));
        QVERIFY(conexaoPropria);
        QCOMPARE(conectado.count(), 0);
        QCOMPARE(erros.size(), 1);
        QCOMPARE(erros.at(0).tipo(), TipoErro::Cancelado);
        QCOMPARE(erros.at(0).mensagem(), TextoConsultaCancelada());
    }

    // A kill that the server refuses goes to the session's sink as a warning (no box), and
    // the query ends normally: cancel() only asked for it.
    void executorKillRecusadoVaiAoMensageiro()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("executor_recusa"));
        ombrix::TestResponder resp;
        MensageiroGravador sink;
        const QString senhaErrada = QStringLiteral("SenhaErrada#123");
        Dataset ds;
        TPedidoConsulta p = pedido(db, TCodigoDialeto::PostgreSQL, QStringLiteral("SELECT pg_sleep(4) AS ESPERA"), &sink);
        p.SenhaKill = senhaErrada;
        p.Destino = &ds;
        TExecutorConsulta executor;
        QSignalSpy terminou(&executor, &TExecutorConsulta::finished);
        QSignalSpy falhou(&executor, &TExecutorConsulta::failed);
        bool cancelou = false, aceito = false;
        cancelaQuandoRodando(db, [&]() { return executor.idSessao(); }, [&]() { aceito = executor.cancel(); },
                             &cancelou);
        QVERIFY(executor.start(p));
        QVERIFY(terminou.wait(30000));
        QVERIFY(cancelou);
        QVERIFY(aceito);
        QCOMPARE(falhou.count(), 0);
        QVERIFY(ds.isActive());
        QCOMPARE(resp.messages.size(), 0);
        QCOMPARE(sink.itens.size(), 1);
        QCOMPARE(sink.itens.at(0).tipo, TTipoMensagem::Aviso);
        QCOMPARE(sink.itens.at(0).titulo, QStringLiteral("Consultando banco de dados..."));
        const QString texto = sink.itens.at(0).texto;
        QVERIFY2(texto.startsWith(QStringLiteral("Não foi possível cancelar a consulta!")), qPrintable(texto));
        QVERIFY(texto.endsWith(QStringLiteral("A consulta continua em execução.")));
        QVERIFY(!texto.contains(senhaErrada));
        QVERIFY(!texto.contains(p.UsuarioKill, Qt::CaseInsensitive));
    }

    // The Cancel button while the server has fallen silent (the relay between them mutes):
    // the click comes back at once (the stop runs on the watcher's thread, whose own
    // connection cannot reach the server), the window's loop goes on meanwhile, and the
    // query ends as cancelled about a second later, once the stop's connection has not opened
    // and the worker's connection is shut down.
    void cancelarComServidorMudo()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("pg_mudo"));
        const auto par = ombrix::test::serverParams(Server::PostgreSQL);
        ombrix::test::Repasse repasse;
        QVERIFY(repasse.inicia() != 0);
        repasse.defineDestino(quint16(par.port));
        QSqlDatabase pelaRede = QSqlDatabase::cloneDatabase(db, QStringLiteral("pg_mudo_rede"));
        pelaRede.setPort(repasse.porta());
        ombrix::TestResponder resp;
        resp.messageAnswers = {QMessageBox::Yes};
        qint64 clique = -1;
        QElapsedTimer desdeOClique;
        int tiques = 0;
        QTimer tique;
        connect(&tique, &QTimer::timeout, this, [&] { ++tiques; });
        bool clicou = false;
        cancelaQuandoRodando(
            db,
            [] {
                return frmThreadQueryOpen && frmThreadQueryOpen->Executor() ? frmThreadQueryOpen->Executor()->idSessao()
                                                                            : QString();
            },
            [&] {
                repasse.defineMudo(true);
                QElapsedTimer t;
                t.start();
                frmThreadQueryOpen->bt_Cancel->click();
                clique = t.elapsed();
                desdeOClique.start();
                tique.start(100);
            },
            &clicou);
        Dataset ds;
        QElapsedTimer relogio;
        relogio.start();
        const QString res = AbreQueryThread(ds, pedido(pelaRede, TCodigoDialeto::PostgreSQL, QStringLiteral("SELECT pg_sleep(20)")));
        tique.stop();
        const qint64 ateOFim = desdeOClique.isValid() ? desdeOClique.elapsed() : -1;
        QVERIFY(clicou);
        QVERIFY2(clique >= 0 && clique < 1000, qPrintable(QString::number(clique)));
        QCOMPARE(res, TextoConsultaCancelada());
        qInfo("cancelled %lld ms after the click", ateOFim);
        QVERIFY2(ateOFim >= 0 && ateOFim < 5000, qPrintable(QString::number(ateOFim)));
        // The window's loop ran while the stop waited on the silent server.
        QVERIFY2(tiques >= 5 && tiques >= ateOFim / 200, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(tiques).arg(ateOFim)));
        QCOMPARE(resp.messages.size(), 1); // the question, no warning
        repasse.defineMudo(false);
        pelaRede = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("pg_mudo_rede"));
    }

    // Dravik: no form and no event loop of the runner's own. The test's own loop drives
    // the query; Cancel sits on the panel while it runs, and the panel is hidden again
    // afterwards.
    void painelDoServidor()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("pg_painel"));
        DefineEdicao(TEdicao::Dravik);
        QWidget janela;
        auto *painel = new QWidget(&janela);
        painel->setObjectName(QStringLiteral("paCancelaThread"));
        painel->setGeometry(0, 0, 120, 20);
        painel->hide();
        janela.show();
        Dataset ds;
        TPedidoConsulta p = pedido(db, TCodigoDialeto::PostgreSQL, QStringLiteral("SELECT pg_sleep(0.3) AS ESPERA"));
        p.Destino = &ds;
        TExecutorConsulta executor;
        const int nivel = QThread::currentThread()->loopLevel();
        int nivelNoFim = -1;
        bool dialogoNoFim = true, painelNoFim = false;
        connect(&executor, &TExecutorConsulta::finished, this, [&]() {
            nivelNoFim = QThread::currentThread()->loopLevel();
            dialogoNoFim = existeDialogo();
            painelNoFim = painel->isVisible();
        });
        bool dialogoDurante = false, ticou = false;
        QTimer tique;
        connect(&tique, &QTimer::timeout, this, [&]() {
            ticou = true;
            dialogoDurante = dialogoDurante || existeDialogo();
        });
        tique.start(20);
        QSignalSpy terminou(&executor, &TExecutorConsulta::finished);
        QToolButton *bt = ColocaCancelarNoPainel(painel, &executor);
        QVERIFY(executor.start(p));
        // start() came back at once; the button is on the panel while the query runs.
        QVERIFY(executor.emExecucao());
        QVERIFY(painel->isVisible());
        QCOMPARE(bt->parentWidget(), painel);
        QVERIFY(!bt->isHidden());
        QCOMPARE(bt->geometry(), QRect(2, 2, 116, 16));
        QVERIFY(!existeDialogo());
        QVERIFY(terminou.wait(30000));
        tique.stop();
        DefineEdicao(TEdicao::OmbrixBI);
        QVERIFY(ticou);
        QVERIFY(!dialogoDurante);
        QVERIFY(!dialogoNoFim);
        QVERIFY(painelNoFim); // still shown when the result arrives
        // The spy's wait is the only loop above the test's: the runner added none.
        QCOMPARE(nivelNoFim, nivel + 1);
        QVERIFY(ds.isActive());
        QVERIFY(!painel->isVisible());
        QTRY_COMPARE(painel->findChildren<QToolButton *>().size(), 0);
    }
};

QTEST_MAIN(TstThread)
#include "tst_thread.moc"
