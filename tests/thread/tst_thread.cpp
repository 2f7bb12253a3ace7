// The cancellable query: statement texts, the Cancel's place on a panel, and the worker
// on the real PostgreSQL server (open, error, cancel, refused cancel, panel mode).
#include "core/qvfthred.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_tipos.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "tests/common/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using ombrix::dataset::Dataset;
using ombrix::test::Server;

class TstThread : public QObject
{
    Q_OBJECT

private:
    // Clicks Cancel once the worker's statement sleeps on the server (pg_stat_activity).
    void clicaCancelarQuandoRodando(const QSqlDatabase &db, bool *clicou)
    {
        auto *timer = new QTimer(this);
        timer->setInterval(30);
        connect(timer, &QTimer::timeout, this, [=]() {
            if (!frmThreadQueryOpen || !frmThreadQueryOpen->Thread())
                return;
            const QString pid = frmThreadQueryOpen->Thread()->IdSessao();
            if (pid.isEmpty())
                return;
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ? AND state = 'active' "
                                     "AND wait_event = 'PgSleep'"));
            q.addBindValue(pid.toInt());
            if (!q.exec() || !q.next())
                return;
            timer->stop();
            timer->deleteLater();
            *clicou = true;
            frmThreadQueryOpen->bt_Cancel->click();
        });
        timer->start();
    }

    // Runs `sql` through the thread in the test cancel mode and clicks Cancel once the
    // statement sleeps on the server; returns the result text.
    QString rodaClicandoCancelar(const QSqlDatabase &db, Dataset &ds, const QString &sql, bool *clicou,
                                 const QString &senhaKill = QString())
    {
        const auto kill = ombrix::test::serverParams(Server::PostgreSQL, true);
        *clicou = false;
        clicaCancelarQuandoRodando(db, clicou);
        QString res = QStringLiteral("x");
        TOpcoesConsultaThread op;
        op.ModoCancelamento = TModoCancelamento::TestePostgreSQL;
        AbreQueryThread(db, ds, sql, QStringLiteral("OMBRIX"), res, TCodigoDialeto::PostgreSQL, nullptr,
                        senhaKill.isNull() ? kill.password : senhaKill, kill.user, op);
        return res;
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
    }
    void textosKill()
    {
        QFETCH(int, dialeto);
        QFETCH(QString, id);
        QFETCH(QString, serial);
        QFETCH(QString, esperado);
        const QString t = dialeto == 0   ? TextoKillOracle(id, serial)
                          : dialeto == 2 ? TextoKillSQLServer(id)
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
        QVERIFY(ServidorCancelavel(TCodigoDialeto::Oracle));
        QVERIFY(ServidorCancelavel(TCodigoDialeto::SQLServer));
        for (TCodigoDialeto d : {TCodigoDialeto::InterBase, TCodigoDialeto::PostgreSQL, TCodigoDialeto::MySQL, TCodigoDialeto::Outro})
            QVERIFY(!ServidorCancelavel(d));
        QVERIFY(ServidorCancelavel(TCodigoDialeto::PostgreSQL, TModoCancelamento::TestePostgreSQL));
        QVERIFY(!ServidorCancelavel(TCodigoDialeto::MySQL, TModoCancelamento::TestePostgreSQL));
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
    // with the Cancel hidden (PostgreSQL offers none).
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
        QString res = QStringLiteral("x");
        const QString r = AbreQueryThread(db, ds,
                                          QStringLiteral("SELECT g AS COLUNA1, 'v' || g AS COLUNA2 "
                                                         "FROM generate_series(1, 500) g WHERE g > ? ORDER BY g"),
                                          QStringLiteral("OMBRIX"), res, TCodigoDialeto::PostgreSQL, nullptr, QString(), QString(),
                                          TOpcoesConsultaThread{{100}, TModoCancelamento::Padrao, {}, nullptr});
        QCOMPARE(r, QString());
        QCOMPARE(res, QString());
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
        QString res;
        AbreQueryThread(db, ds, QStringLiteral("SELEC 1"), QStringLiteral("OMBRIX"), res, TCodigoDialeto::PostgreSQL, nullptr,
                        QString(), QString());
        QVERIFY2(res.contains(QStringLiteral("syntax error")), qPrintable(res));
        QVERIFY(res != TextoConsultaCancelada());
        QCOMPARE(ResultadoQueryThread, res);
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
        QElapsedTimer t;
        t.start();
        const QString res = rodaClicandoCancelar(db, ds, QStringLiteral("SELECT pg_sleep(30)"), &clicou);
        QVERIFY(clicou);
        QCOMPARE(res, TextoConsultaCancelada());
        QVERIFY2(t.elapsed() < 15000, qPrintable(QString::number(t.elapsed())));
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
            rodaClicandoCancelar(db, ds, QStringLiteral("SELECT pg_sleep(1.5) AS ESPERA, 7 AS COLUNA1"), &clicou);
        QVERIFY(clicou);
        QCOMPARE(resp.messages.size(), 1);
        QCOMPARE(res, QString());
        QVERIFY(ds.isActive());
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(ds.fieldValue(QStringLiteral("coluna1")).toInt(), 7);
    }

    // A kill that cannot be done is reported (without the account's secrets) and the
    // statement is neither stopped nor reported as cancelled.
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
            rodaClicandoCancelar(db, ds, QStringLiteral("SELECT pg_sleep(2) AS ESPERA"), &clicou, senhaErrada);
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

    // Dravik: the form stays hidden, Cancel sits on the panel while the call runs, and the
    // panel is hidden again afterwards.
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
        QRect geometria;
        bool noPainel = false, formOculto = false;
        ds.afterOpen = [&](Dataset &) {
            QToolButton *bt = frmThreadQueryOpen->bt_Cancel;
            noPainel = bt->parentWidget() == painel;
            geometria = bt->geometry();
            formOculto = !frmThreadQueryOpen->isVisible();
        };
        bool ticou = false;
        QTimer::singleShot(100, this, [&]() { ticou = true; }); // the event loop runs meanwhile
        QString res = QStringLiteral("x");
        TOpcoesConsultaThread op;
        op.ModoCancelamento = TModoCancelamento::TestePostgreSQL;
        AbreQueryThread(db, ds, QStringLiteral("SELECT pg_sleep(0.3) AS ESPERA"), QStringLiteral("OMBRIX"), res,
                        TCodigoDialeto::PostgreSQL, painel, QString(), QString(), op);
        DefineEdicao(TEdicao::OmbrixBI);
        QCOMPARE(res, QString());
        QVERIFY(ticou);
        QVERIFY(noPainel);
        QCOMPARE(geometria, QRect(2, 2, 116, 16));
        QVERIFY(formOculto);
        QVERIFY(!painel->isVisible());
        QCOMPARE(painel->findChildren<QToolButton *>().size(), 0);
    }
};

QTEST_MAIN(TstThread)
#include "tst_thread.moc"
