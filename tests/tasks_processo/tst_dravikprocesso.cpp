// Dravik as its users meet it, against a PostgreSQL server that this test starts for
// itself (it stops and starts it, so no other test may share it). Dravik and the test
// reach it through a relay of the test's own, whose port stays held: the server starts
// again on whatever port is free then, and the relay counts the connection attempts
// made while it is down.
// - the command-line run (EXT=T) ends with 0 when its due tasks ran, 1 when one failed
//   (its error mail tells the cause), and with a status of its own, a message and no
//   task run while another Dravik of the user holds the lock;
// - names that the analysis gives (its title, a cube view) never lead a file out of the
//   task's folder;
// - killed in the middle of a run and started again, it tells the interrupted run in the
//   run log and by mail, keeps the killed run's log, and runs the task again;
// - the database server stopped and started while it waits: the loss is logged once with
//   its cause, the connection comes back, and a task due then runs;
// - started while the database server is down: the command-line run ends with 1 and the
//   reason, the waiting one logs in by itself once the server is back and runs its task;
// - SIGTERM ends it in order on PostgreSQL, MariaDB and Firebird (servers of its own too),
//   its lock released; during a task whose query waits on the server (PostgreSQL,
//   MariaDB), the query is stopped there and the run told interrupted; and within
//   seconds with the server frozen meanwhile (the next start tells the run);
// - nothing waits without an end: no default printer, a host that takes the connection and
//   never answers, a remembered password that no longer holds: the command-line run ends
//   with 1 and the reason; SIGTERM while the login or the claim of a task (its write of
//   OX_TAR) waits on a lock someone else holds ends it in order on the three servers, the
//   statement no longer waiting there (a task whose claim was cut runs at the next start);
// - only the session of a task's query ended by an administrator on each server: the run
//   is told interrupted once and runs again at the next pass, its report queued once.
#include "tasks/qvuacoestarefa.h"
#include "tasks/qvudadostarefas.h"
#include "tasks/qvuexecutortarefas.h"
#include "tests/common/espera.h"
#include "tests/common/repasse.h"
#include "tests/common/trava.h"
#include "tests/tasks/apoiotarefas.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <sys/time.h>

namespace {
const QString Fontes = QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../.."));

QString leArquivo(const QString &Caminho)
{
    QFile f(Caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A Dravik of the test, killed and waited for at the end of its scope whatever happened.
struct DravikDoTeste : QProcess {
    ~DravikDoTeste() override
    {
        kill();
        waitForFinished();
    }
};

} // namespace

class TstDravikProcesso : public QObject
{
    Q_OBJECT

    QTemporaryDir m_run;
    ombrix::test::Repasse m_repasse;
    // The lock a connection of the test holds (prende), until soltaClientes.
    std::unique_ptr<ombrix::test::Trava> m_trava;
    QProcessEnvironment m_env;
    QString m_dravik, m_trabalho, m_log;
    QSqlDatabase m_db;
    const TContextoSessao m_ctx = ContextoDoDialeto(TCodigoDialeto::PostgreSQL);
    bool m_servidor = false;

    // bash with the servers' library and environment; answers its exit status.
    int bash(const QString &Script, QString *Saida = nullptr, int Segundos = 300)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(Fontes);
        p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("source scripts/lib/servers.sh; ") + Script});
        if (!p.waitForFinished(Segundos * 1000)) {
            p.kill();
            p.waitForFinished();
        }
        const QString s = QString::fromUtf8(p.readAll());
        if (Saida)
            *Saida = s;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    void configura(QProcess &p)
    {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_trabalho);
        p.setProgram(m_dravik);
    }

    // Dravik on one of the test's servers: its environment, home, working folder and log,
    // and the test's connection to that server's database.
    struct Ambiente {
        QProcessEnvironment Env;
        QString Home, Trabalho, Log;
        QSqlDatabase Db;
        TContextoSessao Ctx;
        bool MariaDB = false;
        bool Firebird = false;
        // Where the test's locks are held (none: on Db's parameters).
        QSqlDatabase Modelo;
    };
    // Dravik EXT=T to its end (in A's environment, or the PostgreSQL one): its exit
    // status, its output in *Saida (standard error too), its standard error in *Erros.
    // Durante runs while it runs (false: it is killed, and the status is -1).
    int executaEXT(QString *Saida, QString *Erros = nullptr,
                   const std::function<void(QProcessEnvironment &)> &Ajusta = {}, const Ambiente *A = nullptr,
                   const std::function<bool()> &Durante = {})
    {
        QProcess p;
        if (A)
            configura(p, *A);
        else
            configura(p);
        // With no display the command-line run chooses the offscreen platform itself.
        QProcessEnvironment env = p.processEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (Ajusta)
            Ajusta(env);
        p.setProcessEnvironment(env);
        p.setArguments({QStringLiteral("EXT=T")});
        p.start();
        if (!p.waitForStarted() || (Durante && !Durante()) || !p.waitForFinished(240000)) {
            p.kill();
            p.waitForFinished();
            *Saida = QStringLiteral("Dravik não terminou:\n") + QString::fromUtf8(p.readAll());
            return -1;
        }
        *Saida = QString::fromUtf8(p.readAllStandardOutput());
        const QString erros = QString::fromUtf8(p.readAllStandardError());
        if (Erros)
            *Erros = erros;
        *Saida += erros;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    bool conecta()
    {
        if (m_db.isOpen())
            m_db.close();
        return m_db.open();
    }

    static int conta(QSqlDatabase &Db, const QString &Sql)
    {
        QSqlQuery q(Db);
        return q.exec(Sql) && q.next() ? q.value(0).toInt() : -1;
    }
    int conta(const QString &Sql) { return conta(m_db, Sql); }

    static bool executa(QSqlDatabase &Db, const QString &Sql)
    {
        QSqlQuery q(Db);
        if (q.exec(Sql))
            return true;
        qWarning() << Sql << q.lastError().text();
        return false;
    }
    bool executa(const QString &Sql) { return executa(m_db, Sql); }

    // Only the given tasks are active; each due now, owned by ANA (formats in Formatos/ANA).
    static QVariant tarefa(QSqlDatabase &Db, const TContextoSessao &Ctx, const QString &Titulo, const QVariantMap &Valores)
    {
        QVariantMap v = Valores;
        v[QStringLiteral("TITTAR")] = Titulo;
        v[QStringLiteral("DATHOR")] = QDateTime(QDate(2026, 1, 1), QTime(6, 0));
        v[QStringLiteral("FILUSU")] = QStringLiteral("001");
        v[QStringLiteral("CODUSU")] = QStringLiteral("002");
        return insereTarefa(Db, Ctx, v);
    }
    QVariant tarefa(const QString &Titulo, const QVariantMap &Valores) { return tarefa(m_db, m_ctx, Titulo, Valores); }
    static bool soEstas(QSqlDatabase &Db) { return executa(Db, QStringLiteral("UPDATE OX_TAR SET FLGEST = 1")); }
    bool soEstas() { return soEstas(m_db); }

    Ambiente ambientePg()
    {
        return {m_env, m_run.filePath(QStringLiteral("home")), m_trabalho, m_log, m_db, m_ctx, false};
    }
    // A home and a working folder of its own on server Servidor ("my", "fb"), prepared as
    // the demo does (Sufixo tells apart two on one server); for MariaDB and Firebird, the
    // test's connection too.
    bool ambiente(const QString &Servidor, Ambiente *A, const QString &Sufixo = {})
    {
        A->Home = m_run.filePath(QStringLiteral("home-") + Servidor + Sufixo);
        A->Trabalho = m_run.filePath(QStringLiteral("work-") + Servidor + Sufixo);
        A->Log = A->Home + QStringLiteral("/tmp/Dravik.lbi");
        if (!QDir().mkpath(A->Trabalho))
            return false;
        A->Env = m_env;
        A->Env.insert(QStringLiteral("OMBRIX_HOME"), A->Home);
        A->Env.insert(QStringLiteral("OMBRIX_DEMO_SERVER"), Servidor);
        QProcess prepara;
        prepara.setProcessEnvironment(A->Env);
        prepara.setProcessChannelMode(QProcess::MergedChannels);
        prepara.setWorkingDirectory(A->Trabalho);
        prepara.start(Fontes + QStringLiteral("/scripts/lib/demo-prepare"), {QStringLiteral("dravik")});
        if (!prepara.waitForFinished(300000) || prepara.exitCode() != 0) {
            qInfo().noquote() << QString::fromUtf8(prepara.readAll());
            return false;
        }
        if (Servidor != QLatin1String("my") && Servidor != QLatin1String("fb"))
            return true;
        // The test's connection to that server's database.
        A->MariaDB = Servidor == QLatin1String("my");
        A->Firebird = !A->MariaDB;
        A->Ctx = ContextoDoDialeto(A->MariaDB ? TCodigoDialeto::MySQL : TCodigoDialeto::InterBase);
        const QString nome = QStringLiteral("processo-") + Servidor;
        const QString env = A->MariaDB ? QStringLiteral("OMBRIX_MY_") : QStringLiteral("OMBRIX_FB_");
        A->Db = QSqlDatabase::contains(nome)
                    ? QSqlDatabase::database(nome, false)
                    : QSqlDatabase::addDatabase(A->MariaDB ? QStringLiteral("QMYSQL") : QStringLiteral("QIBASE"), nome);
        A->Db.setHostName(QStringLiteral("127.0.0.1"));
        A->Db.setPort(m_env.value(env + QStringLiteral("PORT")).toInt());
        A->Db.setDatabaseName(m_env.value(env + QStringLiteral("DB")));
        A->Db.setUserName(m_env.value(QStringLiteral("OMBRIX_DB_USER")));
        A->Db.setPassword(m_env.value(QStringLiteral("OMBRIX_DB_PASSWORD")));
        if (A->Firebird)
            A->Db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!A->Db.isOpen() && !A->Db.open()) {
            qInfo().noquote() << A->Db.lastError().text();
            return false;
        }
        return true;
    }
    void configura(QProcess &p, const Ambiente &A)
    {
        configura(p);
        QProcessEnvironment env = A.Env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(A.Trabalho);
    }

    // The test's PostgreSQL server stopped and started again (on a free port: another
    // program may have taken the one it had), always behind the relay.
    bool paraPg()
    {
        m_repasse.defineDestino(0);
        QString pg;
        const bool ok = bash(QStringLiteral("d=$(readlink -f \"$OMBRIX_RUN_DIR/pg\"); _ombrix_as postgres "
                                            "\"$OMBRIX_PG_BIN/pg_ctl\" -D \"$d/data\" -w -t 60 -m fast stop"),
                             &pg) == 0;
        if (!ok)
            qInfo().noquote() << pg;
        return ok;
    }
    bool iniciaPg()
    {
        QString pg;
        const bool ok =
            bash(QStringLiteral("d=$(readlink -f \"$OMBRIX_RUN_DIR/pg\"); for i in 1 2 3 4 5; do "
                                "p=$(_ombrix_free_ports 1); _ombrix_as postgres \"$OMBRIX_PG_BIN/pg_ctl\" "
                                "-D \"$d/data\" -l \"$d/server.log\" -w -t 60 -o \"-p $p -k $d -c "
                                "listen_addresses=127.0.0.1 -c fsync=off\" start || continue; "
                                "head -n1 \"$d/data/postmaster.pid\" > \"$OMBRIX_RUN_DIR/pg.pid\"; "
                                "echo \"porta=$p\"; exit 0; done; exit 1"),
                 &pg) == 0;
        const QRegularExpressionMatch porta = QRegularExpression(QStringLiteral("porta=(\\d+)")).match(pg);
        if (!ok || !porta.hasMatch()) {
            qInfo().noquote() << pg;
            return false;
        }
        m_repasse.defineDestino(quint16(porta.captured(1).toUInt()));
        return conecta();
    }

    // The lock file of the Dravik whose home is Home.
    static QString trava(const QString &Home) { return Home + QStringLiteral("/run/OmbrixQuorviaServer.lock"); }

    // SIGTERM to a running Dravik: it ends by itself, in order (its closing logged, its
    // lock released). The bound is generous; the program answers at once.
    bool terminaEmOrdem(QProcess &Dravik, const QString &Log, const QString &Home)
    {
        Dravik.terminate();
        if (!Dravik.waitForFinished(60000)) {
            qInfo().noquote() << "Dravik não terminou com SIGTERM:" << leArquivo(Log).right(3000);
            return false;
        }
        const bool ordem = Dravik.exitStatus() == QProcess::NormalExit &&
                           leArquivo(Log).contains(QStringLiteral("Encerramento pedido pelo sistema (SIGTERM)")) &&
                           !QFileInfo::exists(trava(Home));
        if (!ordem)
            qInfo().noquote() << Dravik.exitStatus() << Dravik.exitCode() << QFileInfo::exists(trava(Home))
                              << QString::fromUtf8(Dravik.readAll()) << leArquivo(Log).right(3000);
        return ordem;
    }

    // Starts Dravik without EXT (it waits for its tasks) and waits until it has logged in
    // and stepped aside (a log of its own: the earlier ones are removed first).
    bool iniciaEsperando(QProcess &Dravik, const QString &Log)
    {
        QFile::remove(Log);
        QFile::remove(Log + QStringLiteral(".1"));
        Dravik.start();
        if (!Dravik.waitForStarted())
            return false;
        const bool pronto = ombrix::test::esperaAte([&] { return leArquivo(Log).contains(QStringLiteral("janela minimizada")); }, 120000);
        if (!pronto)
            qInfo().noquote() << QString::fromUtf8(Dravik.readAll()) << leArquivo(Log).right(3000);
        return pronto;
    }
    bool iniciaEsperando(QProcess &Dravik) { return iniciaEsperando(Dravik, m_log); }
    // Dravik set up in A's environment (or the PostgreSQL one), its output and errors merged.
    void configuraMesclado(QProcess &Dravik, const Ambiente *A)
    {
        if (A)
            configura(Dravik, *A);
        else
            configura(Dravik);
        Dravik.setProcessChannelMode(QProcess::MergedChannels);
    }
    // So set up, started as iniciaEsperando starts it.
    bool iniciaConfigurado(QProcess &Dravik, const Ambiente *A = nullptr)
    {
        configuraMesclado(Dravik, A);
        return iniciaEsperando(Dravik, A ? A->Log : m_log);
    }

    // Statements that wait on a lock on the server of A.
    static int esperandoTrava(Ambiente &A) { return ombrix::test::esperandoTrava(A.Db); }
    // A connection of the test (until soltaClientes) that holds what Sql locks, like A's.
    bool prende(Ambiente &A, const QString &Sql)
    {
        m_trava = std::make_unique<ombrix::test::Trava>(A.Modelo.isValid() ? A.Modelo : A.Db, Sql);
        if (!m_trava->erro().isEmpty())
            qWarning() << m_trava->erro();
        return m_trava->erro().isEmpty();
    }

    // Dravik started waiting, then task Seq made active while a connection of the test
    // holds CLIENTES locked (until soltaClientes): true once the task's run has begun and
    // its query waits on that lock.
    bool tarefaPresa(QProcess &Dravik, Ambiente &A, const QVariant &Seq)
    {
        // Logged in first: its login reads the table that the lock holds.
        if (!iniciaConfigurado(Dravik, &A))
            return false;
        if (!prende(A, A.MariaDB ? QStringLiteral("LOCK TABLES CLIENTES WRITE")
                                 : QStringLiteral("LOCK TABLE CLIENTES IN ACCESS EXCLUSIVE MODE")))
            return false;
        if (!executa(A.Db, QStringLiteral("UPDATE OX_TAR SET FLGEST = 0 WHERE SEQUEN = ") + Seq.toString()))
            return false;
        const bool presa =
            ombrix::test::esperaAte([&] { return conta(A.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1")) == 1; }, 120000) &&
            ombrix::test::esperaAte([&] { return esperandoTrava(A) > 0; }, 60000);
        if (!presa)
            qInfo().noquote() << leArquivo(A.Log).right(3000);
        return presa;
    }
    bool tarefaPresa(QProcess &Dravik, const QVariant &Seq)
    {
        Ambiente a = ambientePg();
        return tarefaPresa(Dravik, a, Seq);
    }
    void soltaClientes() { m_trava.reset(); }

    // The sessions on A's server of its account that are none of the test's own
    // connections: Dravik's (the login's connection, its query's). Encerra: ended from outside, as an
    // administrator does (PostgreSQL pg_terminate_backend, MariaDB KILL CONNECTION);
    // answers how many there were.
    static int sessoesDravik(Ambiente &A, bool Encerra)
    {
        QStringList proprias;
        for (const QString &nome : QSqlDatabase::connectionNames()) {
            QSqlDatabase db = QSqlDatabase::database(nome, false);
            if (!db.isOpen() || db.driverName() != A.Db.driverName())
                continue;
            QSqlQuery q(db);
            if (q.exec(A.MariaDB ? QStringLiteral("SELECT CONNECTION_ID()") : QStringLiteral("SELECT pg_backend_pid()")) &&
                q.next())
                proprias << q.value(0).toString();
        }
        QSqlQuery q(A.Db);
        if (!q.exec(A.MariaDB ? QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = '") +
                                    A.Db.userName() + QStringLiteral("' AND ID NOT IN (") + proprias.join(u',') +
                                    QLatin1Char(')')
                              : QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                               "AND pid NOT IN (") +
                                    proprias.join(u',') + QLatin1Char(')'))) {
            qWarning() << q.lastError().text();
            return -1;
        }
        QStringList outras;
        while (q.next())
            outras << q.value(0).toString();
        if (Encerra)
            for (const QString &id : std::as_const(outras))
                executa(A.Db, A.MariaDB ? QStringLiteral("KILL CONNECTION ") + id
                                        : QStringLiteral("SELECT pg_terminate_backend(") + id + QLatin1Char(')'));
        return int(outras.size());
    }

    // EXT=T ends with 1 and Motivo on standard error and in the log, nothing locked.
    bool recusaEXT(const QString &Motivo, const std::function<void(QProcessEnvironment &)> &Ajusta = {})
    {
        QFile::remove(m_log);
        QString saida, erros;
        const int status = executaEXT(&saida, &erros, Ajusta);
        const bool ok = status == 1 && erros.contains(Motivo) && leArquivo(m_log).contains(Motivo) &&
                        !QFileInfo::exists(trava(m_run.filePath(QStringLiteral("home"))));
        if (!ok)
            qInfo().noquote() << status << saida << leArquivo(m_log).right(3000);
        return ok;
    }

    // A connection of the test holds what Trava locks, Dravik starts (in A's environment)
    // and comes to wait on it; SIGTERM then ends it in order, the lock still held, and its
    // statement no longer waits on the server (cancelled there).
    void terminaNaTrava(QProcess &Dravik, Ambiente &A, const QString &Trava)
    {
        QVERIFY(prende(A, Trava));
        QVERIFY(iniciaDravik(Dravik, &A));
        const bool presa = ombrix::test::esperaAte([&] { return esperandoTrava(A) > 0; }, 180000);
        if (!presa)
            qInfo().noquote() << QString::fromUtf8(Dravik.readAll()) << leArquivo(A.Log).right(3000);
        QVERIFY(presa);
        QVERIFY(terminaEmOrdem(Dravik, A.Log, A.Home));
        QCOMPARE(esperandoTrava(A), 0);
        QVERIFY(leArquivo(A.Log).contains(QStringLiteral("Espera no banco de dados interrompida: encerramento pedido pelo sistema.")));
    }

    // The rows of a test that runs on each server (column "servidor": pg, my, fb).
    static void linhasDosServidores()
    {
        QTest::addColumn<QString>("servidor");
        QTest::newRow("PostgreSQL") << QStringLiteral("pg");
        QTest::newRow("MariaDB") << QStringLiteral("my");
        QTest::newRow("Firebird") << QStringLiteral("fb");
    }

    // Dravik started without EXT (in A's environment, or the PostgreSQL one), its earlier
    // log removed.
    bool iniciaDravik(QProcess &Dravik, const Ambiente *A = nullptr)
    {
        configuraMesclado(Dravik, A);
        const QString log = A ? A->Log : m_log;
        QFile::remove(log);
        Dravik.start();
        return Dravik.waitForStarted();
    }
    // The automatic login failed Vezes times, each failure logged with a new attempt
    // (nothing waits on a box).
    bool tentaDeNovo(QProcess &Dravik, int Vezes)
    {
        const QString nova = QStringLiteral("TrataSenha - Nova tentativa de login em ");
        const bool ok = ombrix::test::esperaAte([&] { return leArquivo(m_log).count(nova) >= Vezes; }, 120000);
        if (!ok)
            qInfo().noquote() << QString::fromUtf8(Dravik.readAll()) << leArquivo(m_log).right(3000);
        return ok;
    }

    // Chave of section GERAL of A's configuration set to Valor (empty: removed).
    static bool defineGeral(const Ambiente &A, const QString &Chave, const QString &Valor)
    {
        QFile f(A.Home + QStringLiteral("/config/Dravik.Ini"));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QStringList linhas;
        for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n')) {
            if (l.startsWith(Chave + QLatin1Char('=')))
                continue;
            linhas << l;
            if (!Valor.isEmpty() && l.trimmed() == QLatin1String("[GERAL]"))
                linhas << Chave + QLatin1Char('=') + Valor;
        }
        f.close();
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(linhas.join(u'\n').toUtf8()) >= 0;
    }
    // TEMPO_LIMITE_BANCO of A's configuration (0: the default).
    static bool defineLimite(const Ambiente &A, int Segundos)
    {
        return defineGeral(A, QStringLiteral("TEMPO_LIMITE_BANCO"), Segundos > 0 ? QString::number(Segundos) : QString());
    }
    // A's computer named Nome in its records, and its runs taken over by another computer
    // after Segundos without a sign of life (empty, 0: the defaults).
    static bool defineComputador(const Ambiente &A, const QString &Nome, int Segundos)
    {
        return defineGeral(A, QStringLiteral("NOME_COMPUTADOR"), Nome) &&
               defineGeral(A, QStringLiteral("TEMPO_EXECUCAO_ABANDONADA"),
                           Segundos > 0 ? QString::number(Segundos) : QString());
    }

    // The environment of server Servidor with only task Titulo active and due (its run
    // writes a text file; its error address is suporte@aurora.example), no run log and
    // no mail: false when that could not be prepared.
    bool soATarefa(const QString &Servidor, const QString &Titulo, Ambiente *A, QVariant *Seq)
    {
        *A = ambientePg();
        if (Servidor != QLatin1String("pg") && !ambiente(Servidor, A))
            return false;
        if (!soEstas(A->Db) || !executa(A->Db, QStringLiteral("DELETE FROM OX_HND")) ||
            !executa(A->Db, QStringLiteral("DELETE FROM OX_MAI")))
            return false;
        *Seq = tarefa(A->Db, A->Ctx, Titulo,
                      {{"NOMCON", "Exemplos/Clientes por UF.QVF"}, {"CONSUL", "T"}, {"FORSAL", "T"},
                       {"SALVAR", QStringLiteral("Relatorios/") + Titulo + QStringLiteral(".txt")},
                       {"EMAERR", "suporte@aurora.example"}});
        return Seq->isValid();
    }
    // The mails of the reports that the tasks send (comRelatorio).
    static QString relatorios()
    {
        return QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE MAI_TO = 'relatorio@aurora.example'");
    }
    // Task Seq also mails its report to relatorio@aurora.example.
    static bool comRelatorio(Ambiente &A, const QVariant &Seq)
    {
        return executa(A.Db, QStringLiteral("UPDATE OX_TAR SET E_MAIL = 'relatorio@aurora.example', FORMAI = 'T' "
                                            "WHERE SEQUEN = ") +
                                 Seq.toString());
    }
    // Within Segundos: the report of task Titulo queued once, its run recorded with its
    // rows, no start record left (the log of Log told when not).
    static bool relatorioUmaVez(Ambiente &A, const QString &Titulo, const QString &Log, int Segundos)
    {
        const QString feitas = QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN > 0 AND LOGCON LIKE '") + Titulo +
                               QStringLiteral(" (%'");
        const bool ok = ombrix::test::esperaAte(
            [&] {
                return conta(A.Db, relatorios()) == 1 && conta(A.Db, feitas) == 1 &&
                       conta(A.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1")) == 0;
            },
            Segundos * 1000);
        if (!ok)
            qInfo().noquote() << leArquivo(Log).right(4000);
        return ok;
    }

    // The run of task Titulo (Seq) was told interrupted at once: the run log, one mail to
    // the error address, no start record left, the next run not stored.
    void confereInterrompida(Ambiente &A, const QString &Titulo, const QVariant &Seq)
    {
        const QString log = leArquivo(A.Log);
        QVERIFY2(log.contains(QStringLiteral("Execução interrompida: a tarefa ") + Titulo + QStringLiteral(" começou em ")),
                 qPrintable(log.right(3000)));
        QCOMPARE(conta(A.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1")), 0);
        QCOMPARE(conta(A.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE LOGCON LIKE 'Execução interrompida: a tarefa ") +
                                 Titulo + QStringLiteral(" %'")),
                 1);
        QCOMPARE(conta(A.Db, QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE MAI_TO = 'suporte@aurora.example'")), 1);
        QCOMPARE(conta(A.Db, QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE ASSUNT = 'Erro: Execução interrompida da tarefa ") +
                                 Titulo + QLatin1Char('\'')),
                 1);
        QSqlQuery q(A.Db);
        QVERIFY(q.exec(QStringLiteral("SELECT DATHOR FROM OX_TAR WHERE SEQUEN = ") + Seq.toString()) && q.next());
        QCOMPARE(q.value(0).toDateTime(), QDateTime(QDate(2026, 1, 1), QTime(6, 0)));
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pg_ctl"), {QStringLiteral("/usr/lib/postgresql/15/bin")})
                .isEmpty()) {
            if (qEnvironmentVariableIntValue("OMBRIX_REQUIRE_SERVERS"))
                QFAIL("PostgreSQL 15 is required");
            QSKIP("PostgreSQL 15 is not installed on this machine");
        }
        QVERIFY(m_run.isValid());
        const QString build = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).canonicalPath();
        m_dravik = build + QStringLiteral("/editions/server/Dravik");
        QVERIFY(QFileInfo(m_dravik).isExecutable());
        m_env = QProcessEnvironment::systemEnvironment();
        // Nothing of another run's servers: this test's own.
        for (const QString &k : m_env.keys())
            if (k.startsWith(QLatin1String("OMBRIX_")) && k != QLatin1String("OMBRIX_REQUIRE_SERVERS"))
                m_env.remove(k);
        m_env.insert(QStringLiteral("OMBRIX_BUILD_DIR"), build);
        m_env.insert(QStringLiteral("OMBRIX_HOME"), m_run.filePath(QStringLiteral("home")));
        m_env.insert(QStringLiteral("OMBRIX_DEMO_SERVER"), QStringLiteral("pg"));
        m_env.insert(QStringLiteral("OMBRIX_DEFAULT_PRINTER"), QStringLiteral("PDF"));
        const QString run = m_run.filePath(QStringLiteral("srv"));
        QString saida;
        QVERIFY2(bash(QStringLiteral("ombrix_start_servers \"%1\" pg my fb").arg(run), &saida, 900) == 0,
                 qPrintable(saida));
        m_servidor = true;
        // The servers' environment, as env.sh exports it.
        QVERIFY2(bash(QStringLiteral("source \"%1/env.sh\" && env | grep '^OMBRIX_'").arg(run), &saida) == 0,
                 qPrintable(saida));
        for (const QString &l : saida.split(u'\n', Qt::SkipEmptyParts))
            m_env.insert(l.section(u'=', 0, 0), l.section(u'=', 1));
        QVERIFY(!m_env.value(QStringLiteral("OMBRIX_PG_PORT")).isEmpty());
        // Dravik and the test go through the relay.
        const quint16 repasse = m_repasse.inicia();
        QVERIFY(repasse != 0);
        m_repasse.defineDestino(quint16(m_env.value(QStringLiteral("OMBRIX_PG_PORT")).toUInt()));
        m_env.insert(QStringLiteral("OMBRIX_PG_PORT"), QString::number(repasse));

        // The demo's configuration: Dravik logs in by itself as ANA; the sample analyses in
        // the users' format folders; the public folder of the mail attachments.
        m_trabalho = m_run.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(m_trabalho));
        QVERIFY2(bash(QStringLiteral("cd \"%1\" && \"$OLDPWD/scripts/lib/demo-prepare\" dravik").arg(m_trabalho), &saida) == 0,
                 qPrintable(saida));
        m_log = m_run.filePath(QStringLiteral("home/tmp/Dravik.lbi"));

        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("processo"));
        m_db.setHostName(QStringLiteral("127.0.0.1"));
        m_db.setPort(m_env.value(QStringLiteral("OMBRIX_PG_PORT")).toInt());
        m_db.setDatabaseName(m_env.value(QStringLiteral("OMBRIX_PG_DB")));
        m_db.setUserName(m_env.value(QStringLiteral("OMBRIX_DB_USER")));
        m_db.setPassword(m_env.value(QStringLiteral("OMBRIX_DB_PASSWORD")));
        QVERIFY2(conecta(), qPrintable(m_db.lastError().text()));
        // The demo's public folder: its preparation writes it through the server's local
        // socket, which knows the server's port, not the relay's.
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("UPDATE OX_CFG SET PATH_ARQUIVOS = ?"));
        q.addBindValue(m_trabalho + QStringLiteral("/Publico"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    void cleanupTestCase()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("processo"));
        for (const QString &nome : {QStringLiteral("processo-my"), QStringLiteral("processo-fb")})
            if (QSqlDatabase::contains(nome)) {
                QSqlDatabase::database(nome, false).close();
                QSqlDatabase::removeDatabase(nome);
            }
        if (m_servidor)
            bash(QStringLiteral("ombrix_stop_servers"));
    }

    // EXT=T: the sample task runs and the status is 0 (what a killed run's export left aside
    // in its folder goes); a task whose analysis is missing makes it 1, and its error mail
    // says why, without the success text.
    void statusDaExecucao()
    {
        QVERIFY(soEstas());
        QVERIFY(tarefa(QStringLiteral("Certa"), {{"NOMCON", "Exemplos/Clientes por UF.QVF"}, {"CONSUL", "T"},
                                                 {"FORSAL", "T"}, {"SALVAR", "Relatorios/Certa.txt"}})
                    .isValid());
        // What an export of a killed run left aside in the task's folder (its folder aside,
        // marked as an output's own), and a user's folder of a like name, which stays.
        const QString morta = m_trabalho + QStringLiteral("/Relatorios/.ombrix-Mk7qZ2");
        const QString doUsuario = m_trabalho + QStringLiteral("/Relatorios/.ombrix-fotos");
        QVERIFY(QDir().mkpath(morta) && QDir().mkpath(doUsuario));
        {
            QFile parcial(morta + QStringLiteral("/Certa (Consulta).TXT"));
            QVERIFY(parcial.open(QIODevice::WriteOnly) && parcial.write("UF\t") == 3);
            QFile marca(morta + QStringLiteral("/.ombrix-saida"));
            QVERIFY(marca.open(QIODevice::WriteOnly));
        }
        const timeval antes{::time(nullptr) - 30, 0};
        const timeval tempos[2] = {antes, antes};
        QCOMPARE(::utimes(QFile::encodeName(doUsuario).constData(), tempos), 0);
        QCOMPARE(::utimes(QFile::encodeName(morta).constData(), tempos), 0);
        QString saida;
        QCOMPARE(executaEXT(&saida), 0);
        QVERIFY2(QFileInfo(m_trabalho + QStringLiteral("/Relatorios/Certa (Consulta).TXT")).size() > 0, qPrintable(saida));
        QVERIFY(!QFileInfo::exists(morta));
        QVERIFY(QFileInfo::exists(doUsuario));
        // The console holds the program's own lines: no window is raised on a platform
        // without windows.
        QVERIFY2(!saida.contains(QStringLiteral("This plugin does not support")), qPrintable(saida));

        QVERIFY(soEstas());
        QVERIFY(tarefa(QStringLiteral("Sumida"), {{"NOMCON", "Exemplos/NaoExiste.QVF"}, {"CONSUL", "T"}, {"FORSAL", "T"},
                                                  {"SALVAR", "Relatorios/Sumida.txt"}, {"EMAERR", "suporte@aurora.example"}})
                    .isValid());
        QString erros;
        QCOMPARE(executaEXT(&saida, &erros), 1);
        QVERIFY2(saida.contains(QStringLiteral("NaoExiste.QVF\" não foi encontrado!")), qPrintable(saida));
        // Standard error names the failed run once, with its cause, on one line.
        const QRegularExpression falha(QStringLiteral("^Falha na tarefa Sumida: Não foi possível executar esta tarefa pois o "
                                                      "arquivo \"[^\n]*NaoExiste.QVF\" não foi encontrado!$"),
                                       QRegularExpression::MultilineOption);
        QCOMPARE(int(erros.count(falha)), 1);
        QCOMPARE(int(erros.count(QStringLiteral("Falha na tarefa"))), 1);
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT MAI_TO, TEXTOS FROM OX_MAI WHERE ASSUNT = 'Erro: Sumida'")));
        QVERIFY2(q.next(), "no error mail");
        QCOMPARE(q.value(0).toString(), QStringLiteral("suporte@aurora.example"));
        QVERIFY2(q.value(1).toString().contains(QStringLiteral("NaoExiste.QVF&quot; não foi encontrado!")),
                 qPrintable(q.value(1).toString()));
        QVERIFY(!q.value(1).toString().contains(QStringLiteral("Segue")));
    }

    // EXT=T, a task whose analysis has a calculated column that fails on its records (a
    // zero divisor): the run goes on (its file written, status 0), and the column is named
    // in the log, in the run's row of the run log and in a mail to the error address
    // ("Aviso: <task>"), as the window and ombrix_consulta name it.
    void colunaCalculadaComFalha()
    {
        QVERIFY(soEstas());
        QVERIFY(executa(QStringLiteral("DELETE FROM OX_HND")));
        QVERIFY(executa(QStringLiteral("DELETE FROM OX_MAI")));
        QFile exemplo(Fontes + QStringLiteral("/sample/formatos/Exemplos/Pedidos com coluna virtual.QVF"));
        QVERIFY(exemplo.open(QIODevice::ReadOnly));
        QByteArray analise = exemplo.readAll();
        const QByteArray metade = "\"PED.VALTOT\" / 2";
        QCOMPARE(int(analise.count(metade)), 1);
        analise.replace(metade, "\"PED.VALTOT\" / (\"PED.VALTOT\" - \"PED.VALTOT\")");
        {
            QFile f(m_trabalho + QStringLiteral("/Formatos/ANA/Exemplos/Calculada com falha.QVF"));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(analise) == analise.size());
        }
        const QString arquivo = m_trabalho + QStringLiteral("/Relatorios/Calculada (Consulta).TXT");
        QFile::remove(arquivo);
        QVERIFY(tarefa(QStringLiteral("Calculada"), {{"NOMCON", "Exemplos/Calculada com falha.QVF"}, {"CONSUL", "T"},
                                                     {"FORSAL", "T"}, {"SALVAR", "Relatorios/Calculada.txt"},
                                                     {"EMAERR", "suporte@aurora.example"}})
                    .isValid());
        QFile::remove(m_log);
        QString saida;
        QCOMPARE(executaEXT(&saida), 0);
        QVERIFY2(QFileInfo(arquivo).size() > 0, qPrintable(saida));
        const QString aviso = QStringLiteral("Ocorreu um erro ao apresentar a coluna virtual \"Metade do valor\"");
        QVERIFY2(leArquivo(m_log).contains(aviso), qPrintable(leArquivo(m_log).right(3000)));
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN > 0 AND LOGCON LIKE 'Calculada (%' AND "
                                      "LOGCON LIKE '%Ocorreu um erro ao apresentar a coluna virtual %Metade do valor%'")),
                 1);
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT MAI_TO, TEXTOS FROM OX_MAI WHERE ASSUNT = 'Aviso: Calculada'")));
        QVERIFY2(q.next(), "no warning mail");
        QCOMPARE(q.value(0).toString(), QStringLiteral("suporte@aurora.example"));
        QVERIFY2(q.value(1).toString().contains(QStringLiteral("Metade do valor")), qPrintable(q.value(1).toString()));
        QVERIFY(!q.next());
        QVERIFY(soEstas());
    }

    // An analysis whose title and cube view name are paths out of every folder: the files
    // are written under neutral names in the task's folders, nothing outside them.
    void nomesHostis()
    {
        const QString fora = m_run.filePath(QStringLiteral("fora"));
        const QString subida = QStringLiteral("../../../../../../../../../../../..") + fora;
        QByteArray analise = leArquivo(Fontes + QStringLiteral("/sample/formatos/Exemplos/Clientes por UF.QVF")).toUtf8();
        QVERIFY(analise.contains("<TITULO>Clientes por UF</TITULO>"));
        analise.replace("<TITULO>Clientes por UF</TITULO>", "<TITULO>" + (subida + QStringLiteral("/titulo")).toUtf8() +
                                                                "</TITULO>");
        const QByteArray cubo = "  <CUBO>\n    <VISOES>\n      <VISAOSELECIONADA>B</VISAOSELECIONADA>\n" +
                                QByteArray("      <VISAO>\n        <NOME>") + (subida + QStringLiteral("/v1")).toUtf8() +
                                "</NOME>\n        <COLUNAS>\n"
                                "          <COLUNA><NOME>CLI.UF</NOME><TIPO>LINHA</TIPO><VERTOTAL>S</VERTOTAL><ORDEM>1</ORDEM></COLUNA>\n"
                                "          <COLUNA><NOME>CLI.LIMCRE</NOME><TIPO>SUMARIO</TIPO><FUNCAO>0</FUNCAO><SUBFUNCAO>0</SUBFUNCAO></COLUNA>\n"
                                "        </COLUNAS>\n        <DIM_COLUNAS_ABERTA>+;</DIM_COLUNAS_ABERTA>\n"
                                "        <DIM_LINHAS_ABERTA>+;</DIM_LINHAS_ABERTA>\n      </VISAO>\n"
                                "      <VISAO>\n        <NOME>B</NOME>\n        <COLUNAS>\n"
                                "          <COLUNA><NOME>CLI.CIDADE</NOME><TIPO>LINHA</TIPO><VERTOTAL>S</VERTOTAL><ORDEM>1</ORDEM></COLUNA>\n"
                                "          <COLUNA><NOME>CLI.LIMCRE</NOME><TIPO>SUMARIO</TIPO><FUNCAO>0</FUNCAO><SUBFUNCAO>0</SUBFUNCAO></COLUNA>\n"
                                "        </COLUNAS>\n        <DIM_COLUNAS_ABERTA>+;</DIM_COLUNAS_ABERTA>\n"
                                "        <DIM_LINHAS_ABERTA>+;</DIM_LINHAS_ABERTA>\n      </VISAO>\n    </VISOES>\n  </CUBO>\n";
        QVERIFY(analise.contains("  <ABC>"));
        analise.replace("  <ABC>", cubo + "  <ABC>");
        {
            QFile f(m_trabalho + QStringLiteral("/Formatos/ANA/Hostil.QVF"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(analise) == analise.size());
        }
        QVERIFY(soEstas());
        QVERIFY(tarefa(QStringLiteral("Hostil cubo"), {{"NOMCON", "Hostil.QVF"}, {"DECISO", "T"}, {"FORSAL", "E"},
                                                       {"SALVAR", "Relatorios/Hostil.xls"}})
                    .isValid());
        QVERIFY(tarefa(QStringLiteral("Hostil e-mail"), {{"NOMCON", "Hostil.QVF"}, {"CONSUL", "T"}, {"FORMAI", "T"},
                                                         {"E_MAIL", "a@aurora.example"}})
                    .isValid());
        QString saida;
        const int status = executaEXT(&saida);
        if (status != 0 || QFileInfo::exists(fora))
            qInfo().noquote() << saida;
        QVERIFY(!QFileInfo::exists(fora));
        QCOMPARE(status, 0);
        const QString neutro = NomeArquivoSaida(subida + QStringLiteral("/v1"));
        QVERIFY2(QFileInfo(m_trabalho + QStringLiteral("/Relatorios/Hostil (Cubo) (Visão - ") + neutro +
                           QStringLiteral(").XLS"))
                     .size() > 0,
                 qPrintable(saida));
        // The mailed file, named by the title, was filed in the public folder.
        QDirIterator it(m_trabalho + QStringLiteral("/Publico/Emails"), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        QStringList arquivados;
        while (it.hasNext())
            arquivados << QFileInfo(it.next()).fileName();
        const QString titulo = NomeArquivoSaida(subida + QStringLiteral("/titulo"));
        QVERIFY2(arquivados.filter(titulo).size() > 0, qPrintable(arquivados.join(u'\n') + u'\n' + saida));
    }

    // Killed while its task's query waits: at the next start the interrupted run is in the
    // run log and in a mail to the error address, the killed run's log is kept, and the
    // task, whose next run was not stored, runs again.
    void execucaoInterrompida()
    {
        QVERIFY(soEstas());
        QVERIFY(executa(QStringLiteral("DELETE FROM OX_HND")));
        const QVariant seq = tarefa(QStringLiteral("Noturna"), {{"NOMCON", "Exemplos/Clientes por UF.QVF"},
                                                                {"CONSUL", "T"}, {"FORSAL", "T"},
                                                                {"SALVAR", "Relatorios/Noturna.txt"},
                                                                {"EMAERR", "suporte@aurora.example"}});
        QVERIFY(seq.isValid());
        QFile::remove(m_trabalho + QStringLiteral("/Relatorios/Noturna (Consulta).TXT"));
        QVERIFY(soEstas());
        // Killed while the task's query waits on a lock this test holds.
        QProcess dravik;
        const bool presa = tarefaPresa(dravik, seq);
        dravik.kill();
        dravik.waitForFinished();
        soltaClientes();
        QVERIFY2(presa, qPrintable(QString::fromUtf8(dravik.readAll())));
        QVERIFY(!QFileInfo::exists(m_trabalho + QStringLiteral("/Relatorios/Noturna (Consulta).TXT")));

        // The start record names this computer.
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1 AND NOMCOM = '") +
                       QSysInfo::machineHostName() + QLatin1Char('\'')),
                 1);
        QString saida, erros;
        QCOMPARE(executaEXT(&saida, &erros), 0);
        QVERIFY2(saida.contains(QStringLiteral("Execução interrompida: a tarefa Noturna começou em ")), qPrintable(saida));
        // Standard error tells the interrupted run once, on one line.
        QCOMPARE(int(erros.count(QRegularExpression(QStringLiteral("^Execução interrompida: a tarefa Noturna começou em [^\n]*$"),
                                                    QRegularExpression::MultilineOption))),
                 1);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1")), 0);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE LOGCON LIKE 'Execução interrompida: a tarefa Noturna %'")), 1);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE ASSUNT = 'Erro: Execução interrompida da tarefa "
                                      "Noturna' AND MAI_TO = 'suporte@aurora.example'")),
                 1);
        // Run again: its file, its run log, its next run.
        QVERIFY2(QFileInfo(m_trabalho + QStringLiteral("/Relatorios/Noturna (Consulta).TXT")).size() > 0, qPrintable(saida));
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE NOMCON = 'Clientes por UF.QVF' AND QTDLIN > 0")), 1);
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT DATHOR FROM OX_TAR WHERE SEQUEN = ") + seq.toString()) && q.next());
        QVERIFY(q.value(0).toDateTime() > QDateTime(QDate(2026, 1, 1), QTime(6, 0)));
        // The killed run's log was kept beside the new one.
        const QString anterior = leArquivo(m_log + QStringLiteral(".1"));
        QVERIFY2(anterior.contains(QStringLiteral("Execução iniciada da tarefa Noturna")), qPrintable(anterior.right(2000)));
        QVERIFY(!anterior.contains(QStringLiteral("Execução interrompida")));
        QVERIFY(leArquivo(m_log).contains(QStringLiteral("Execução interrompida")));
    }

    // SIGTERM while its task's query waits on the server: the query is stopped there (the
    // lock this test holds is never released meanwhile), Dravik ends in order, and the run
    // is told interrupted at once: the run log, one mail, no start record left, the next
    // run not stored (it runs at the next start).
    void sigtermCancelaConsulta_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::newRow("PostgreSQL") << QStringLiteral("pg");
        QTest::newRow("MariaDB") << QStringLiteral("my");
    }
    void sigtermCancelaConsulta()
    {
        QFETCH(QString, servidor);
        Ambiente a;
        QVariant seq;
        QVERIFY(soATarefa(servidor, QStringLiteral("Presa"), &a, &seq));
        QVERIFY(soEstas(a.Db));
        QProcess dravik;
        const auto fim = qScopeGuard([&] {
            dravik.kill();
            dravik.waitForFinished();
            soltaClientes();
        });
        QVERIFY(tarefaPresa(dravik, a, seq));

        QVERIFY(terminaEmOrdem(dravik, a.Log, a.Home));
        // The cancelled query is told once in what it printed (its run tree).
        const QString saida = QString::fromUtf8(dravik.readAll());
        QVERIFY2(saida.count(QStringLiteral("A consulta ao banco de dados foi cancelada!")) == 1, qPrintable(saida));
        // Ended with the lock still held: its statement was stopped on the server.
        QCOMPARE(esperandoTrava(a), 0);
        // The kill went to the log before it ran.
        QVERIFY(leArquivo(a.Log).contains(a.MariaDB ? QStringLiteral("KILL QUERY ")
                                                     : QStringLiteral("SELECT pg_cancel_backend(")));
        confereInterrompida(a, QStringLiteral("Presa"), seq);
        if (QTest::currentTestFailed())
            return;
        // The task is still active (held back again, so that the other tests run alone).
        QVERIFY(soEstas(a.Db));
    }

    // The processes of server Servidor of this test ("pg": the postmaster and its
    // backends) stopped (SIGSTOP) or let go on (SIGCONT), as a frozen host would be.
    bool congela(const QString &Servidor, bool Congela)
    {
        QString saida;
        const bool ok =
            bash(QStringLiteral("p=$(head -n1 \"%1/%2.pid\") && [ -n \"$p\" ] && for q in $p $(pgrep -P \"$p\"); do "
                                "kill -%3 \"$q\" || exit 1; done")
                     .arg(m_run.filePath(QStringLiteral("srv")), Servidor,
                          Congela ? QStringLiteral("STOP") : QStringLiteral("CONT")),
                 &saida) == 0;
        if (!ok)
            qInfo().noquote() << saida;
        return ok;
    }

    // SIGTERM while its task's query waits on a server that is frozen meanwhile (no answer
    // to anything, the cancel included): Dravik ends in order within seconds, with the
    // first signal, its connections to that server shut down. The run's start record,
    // which the frozen server could not take back, is told interrupted by the next start,
    // which runs the task again.
    void sigtermServidorCongelado_data()
    {
        sigtermCancelaConsulta_data();
    }
    void sigtermServidorCongelado()
    {
        QFETCH(QString, servidor);
        Ambiente a;
        QVariant seq;
        QVERIFY(soATarefa(servidor, QStringLiteral("Congelada"), &a, &seq));
        QVERIFY(soEstas(a.Db));
        QProcess dravik;
        bool congelado = false;
        const auto fim = qScopeGuard([&] {
            if (congelado)
                congela(servidor, false);
            dravik.kill();
            dravik.waitForFinished();
            soltaClientes();
        });
        QVERIFY(tarefaPresa(dravik, a, seq));
        QVERIFY(congelado = congela(servidor, true));

        // It ends in about two seconds; without the watch of the task's own connection it
        // never did. The bound is wide.
        QElapsedTimer t;
        t.start();
        dravik.terminate();
        const bool terminou = dravik.waitForFinished(60000);
        const qint64 ms = t.elapsed();
        congelado = !congela(servidor, false);
        QVERIFY2(terminou, qPrintable(leArquivo(a.Log).right(3000)));
        QVERIFY2(ms < 20000, qPrintable(QString::number(ms)));
        QCOMPARE(dravik.exitStatus(), QProcess::NormalExit);
        const QString log = leArquivo(a.Log);
        QVERIFY2(log.contains(QStringLiteral("Encerramento pedido pelo sistema (SIGTERM)")), qPrintable(log.right(3000)));
        QVERIFY(log.contains(QStringLiteral("Espera no banco de dados interrompida: encerramento pedido pelo sistema.")));
        QVERIFY(!QFileInfo::exists(trava(a.Home)));
        soltaClientes();

        QVERIFY(soEstas(a.Db));
        QVERIFY(executa(a.Db, QStringLiteral("UPDATE OX_TAR SET FLGEST = 0 WHERE SEQUEN = ") + seq.toString()));
        QString saida;
        QCOMPARE(executaEXT(&saida, nullptr, {}, &a), 0);
        QVERIFY2(saida.contains(QStringLiteral("Execução interrompida: a tarefa Congelada começou em ")), qPrintable(saida));
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1")), 0);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE NOMCON = 'Clientes por UF.QVF' AND QTDLIN > 0")),
                 1);
        QVERIFY(soEstas(a.Db));
    }

    // A Dravik waits for its tasks. A second, EXT=T, finds the lock held: status 2, a
    // message, nothing run. The database server stops and starts: the waiting one logs
    // the loss once with its cause, comes back, and runs a task that is due then.
    void bloqueioEReconexao()
    {
        QVERIFY(soEstas());
        DravikDoTeste dravik;
        QVERIFY(iniciaConfigurado(dravik));
        const QString logAntes = leArquivo(m_log);

        QString saida, erros;
        QElapsedTimer t;
        t.start();
        QCOMPARE(executaEXT(&saida, &erros), 2);
        QVERIFY2(erros.contains(QStringLiteral("já está em execução")), qPrintable(saida));
        // The running instance's log is its own still.
        QVERIFY(leArquivo(m_log).startsWith(logAntes.left(200)));

        // The server stops while Dravik waits.
        QVERIFY(paraPg());
        const QString perdida = QStringLiteral("Conexão com o banco de dados perdida: ");
        QVERIFY2(ombrix::test::esperaAte([&] { return leArquivo(m_log).contains(perdida); }, 60000), qPrintable(leArquivo(m_log).right(3000)));
        // Several attempts fail meanwhile, silently (each one a connection or two: without
        // SSL, then with it).
        QVERIFY2(ombrix::test::esperaAte([&] { return m_repasse.recusadas() >= 3; }, 180000), qPrintable(leArquivo(m_log).right(3000)));
        QVERIFY(iniciaPg());
        QVERIFY(tarefa(QStringLiteral("Depois da volta"), {{"NOMCON", "Exemplos/Clientes por UF.QVF"}, {"CONSUL", "T"},
                                                           {"FORSAL", "T"}, {"SALVAR", "Relatorios/Volta.txt"}})
                    .isValid());
        const QString arquivo = m_trabalho + QStringLiteral("/Relatorios/Volta (Consulta).TXT");
        QVERIFY2(ombrix::test::esperaAte([&] { return QFileInfo(arquivo).size() > 0; }, 180000), qPrintable(leArquivo(m_log).right(3000)));
        const QString log = leArquivo(m_log);
        QCOMPARE(log.count(perdida), 1);
        QVERIFY(log.contains(QStringLiteral("Conexão com o banco de dados restabelecida.")));
        // The loss's cause is the driver's, not an empty text.
        const QString linha = log.mid(log.indexOf(perdida)).section(u'\n', 0, 0).trimmed();
        QVERIFY2(linha.size() > perdida.size() + 3, qPrintable(linha));
        QVERIFY(!log.contains(QStringLiteral("TimerServerTimer - \r\n")));
    }

    // Started while the database server is down: the command-line run ends with 1 and
    // the reason on standard error, its lock released; the waiting one logs the failure,
    // tries again, logs in by itself once the server is back and runs the task due.
    void semBancoNoInicio()
    {
        QVERIFY(soEstas());
        QVERIFY(tarefa(QStringLiteral("Depois do início"), {{"NOMCON", "Exemplos/Clientes por UF.QVF"}, {"CONSUL", "T"},
                                                            {"FORSAL", "T"}, {"SALVAR", "Relatorios/Inicio.txt"}})
                    .isValid());
        const QString arquivo = m_trabalho + QStringLiteral("/Relatorios/Inicio (Consulta).TXT");
        QFile::remove(arquivo);
        const QString home = m_run.filePath(QStringLiteral("home"));
        QVERIFY(paraPg());
        bool voltou = false;
        const auto volta = qScopeGuard([&] {
            if (!voltou)
                iniciaPg();
        });

        QVERIFY(recusaEXT(QStringLiteral("Não foi possível conectar o banco de dados:")));

        DravikDoTeste dravik;
        QVERIFY(iniciaDravik(dravik));
        QVERIFY(tentaDeNovo(dravik, 2));
        QVERIFY(leArquivo(m_log).contains(QStringLiteral("TrataSenha - Não foi possível conectar o banco de dados:")));
        QVERIFY(iniciaPg());
        voltou = true;
        QVERIFY2(ombrix::test::esperaAte([&] { return QFileInfo(arquivo).size() > 0; }, 180000),
                 qPrintable(QString::fromUtf8(dravik.readAll()) + leArquivo(m_log).right(3000)));
        QVERIFY(leArquivo(m_log).contains(QStringLiteral("janela minimizada")));
        QVERIFY(terminaEmOrdem(dravik, m_log, home));
    }

    // SIGTERM ends a waiting Dravik in order on each server (the Firebird client takes the
    // signal over when it connects).
    void sigtermEmCadaServidor_data()
    {
        linhasDosServidores();
    }
    void sigtermEmCadaServidor()
    {
        QFETCH(QString, servidor);
        // A home and a working folder of its own, prepared as the demo does.
        Ambiente a;
        QVERIFY(ambiente(servidor, &a));
        const QString &home = a.Home, &log = a.Log;
        DravikDoTeste dravik;
        QVERIFY(iniciaConfigurado(dravik, &a));
        QVERIFY(terminaEmOrdem(dravik, log, home));
        QVERIFY(!leArquivo(log).contains(QStringLiteral("Conexão com o banco de dados perdida")));
    }

    // Two servers (two Dravik, each with a home and a working folder of its own) on one
    // database, both waiting, three tasks made due: each task runs once, on one of them:
    // one run-log row and one mail to its recipients per task, its next run moved, no
    // start record and no error mail. One analysis has a 300-character title with
    // accents: its mail is queued (the subject cut to its column, whole in the body) and
    // its attachment, filed encrypted under a name the column holds, decrypts to the file
    // the task saved.
    void doisServidores_data()
    {
        linhasDosServidores();
    }
    void doisServidores()
    {
        QFETCH(QString, servidor);
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        QVERIFY2(!openssl.isEmpty(), "openssl is missing; scripts/lib/deps.sh installs it");
        Ambiente a, b;
        if (servidor == QLatin1String("pg")) {
            a = ambientePg();
            QVERIFY(ambiente(servidor, &b));
            b.Db = m_db;
            b.Ctx = m_ctx;
        } else {
            QVERIFY(ambiente(servidor, &a));
            QVERIFY(ambiente(servidor, &b, QStringLiteral("-2")));
        }
        QSqlDatabase &db = a.Db;
        const auto fimPg = qScopeGuard([&] {
            soEstas(db);
            // The public folder of the other tests.
            if (servidor == QLatin1String("pg")) {
                QSqlQuery q(m_db);
                q.prepare(QStringLiteral("UPDATE OX_CFG SET PATH_ARQUIVOS = ?"));
                q.addBindValue(m_trabalho + QStringLiteral("/Publico"));
                q.exec();
            }
        });
        QString publica;
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT PATH_ARQUIVOS FROM OX_CFG")) && q.next());
            publica = q.value(0).toString().trimmed();
        }
        QVERIFY(!publica.isEmpty());
        QVERIFY(soEstas(db));
        for (const char *t : {"OX_HND", "OX_MAI", "OX_ANX"})
            QVERIFY(executa(db, QStringLiteral("DELETE FROM ") + QLatin1String(t)));
        // The sample analysis under a 300-character title, in both working folders.
        const QString titulo = QStringLiteral("Relação de preços e condições ").repeated(10).left(299) + u'é';
        QCOMPARE(titulo.size(), 300);
        for (const Ambiente *x : {&a, &b}) {
            QFile origem(x->Trabalho + QStringLiteral("/Formatos/ANA/Exemplos/Clientes por UF.QVF"));
            QVERIFY(origem.open(QIODevice::ReadOnly));
            QByteArray dados = origem.readAll();
            const QByteArray antes = "<TITULO>Clientes por UF</TITULO>";
            QVERIFY(dados.contains(antes));
            dados.replace(antes, "<TITULO>" + titulo.toLatin1() + "</TITULO>");
            QFile destino(x->Trabalho + QStringLiteral("/Formatos/ANA/Exemplos/Longo.QVF"));
            QVERIFY(destino.open(QIODevice::WriteOnly) && destino.write(dados) == dados.size());
            QFile::remove(x->Trabalho + QStringLiteral("/Relatorios/Longo (Consulta).TXT"));
        }
        const QString para = QStringLiteral("a@aurora.example;b@aurora.example");
        QList<QVariant> tarefas;
        for (int i = 1; i <= 3; ++i) {
            QVariantMap v{{"NOMCON", i == 3 ? "Exemplos/Longo.QVF" : "Exemplos/Clientes por UF.QVF"},
                          {"CONSUL", "T"},
                          {"FORMAI", "T"},
                          {"E_MAIL", "a@aurora.example\nb@aurora.example"},
                          {"EMAERR", "suporte@aurora.example"}};
            if (i == 3) {
                v[QStringLiteral("FORSAL")] = QStringLiteral("T");
                v[QStringLiteral("SALVAR")] = QStringLiteral("Relatorios/Longo.txt");
            }
            v[QStringLiteral("FLGEST")] = 1; // made active once both servers wait
            tarefas << tarefa(db, a.Ctx, QStringLiteral("Dupla %1").arg(i), v);
            QVERIFY(tarefas.last().isValid());
        }

        // Both wait for their tasks, logged in (the login reads the table locked below).
        QProcess pa, pb;
        bool presos = false;
        const auto fim = qScopeGuard([&] {
            for (QProcess *p : {&pa, &pb}) {
                p->kill();
                p->waitForFinished();
            }
            if (presos)
                soltaClientes();
        });
        for (const auto &[p, x] : {std::pair{&pa, &a}, std::pair{&pb, &b}})
            QVERIFY(iniciaConfigurado(*p, x));
        const QString inicios = QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1");
        // Where the server can hold a table, the first runs wait on it: each server has
        // claimed a task and is in its run while the other reads the agenda, which still
        // shows the first task due by the time the other claimed it.
        if (servidor != QLatin1String("fb")) {
            presos = true;
            QVERIFY(prende(a, a.MariaDB ? QStringLiteral("LOCK TABLES CLIENTES WRITE")
                                        : QStringLiteral("LOCK TABLE CLIENTES IN ACCESS EXCLUSIVE MODE")));
        }
        QVERIFY(executa(db, QStringLiteral("UPDATE OX_TAR SET FLGEST = 0 WHERE TITTAR LIKE 'Dupla %'")));
        if (presos) {
            QVERIFY2(ombrix::test::esperaAte([&] { return conta(db, inicios) == 2; }, 120000),
                     qPrintable(leArquivo(a.Log).right(2000) + leArquivo(b.Log).right(2000)));
            soltaClientes();
            presos = false;
        }
        // Each task ran once and was ended.
        const bool prontas = ombrix::test::esperaAte(
            [&] {
                return conta(db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN > 0")) >= 3 &&
                       conta(db, inicios) == 0;
            }, 240000);
        if (!prontas) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT QTDLIN, LOGCON FROM OX_HND"));
            while (q.next())
                qInfo().noquote() << q.value(0).toInt() << q.value(1).toString().left(300);
        }
        QVERIFY2(prontas, qPrintable(leArquivo(a.Log).right(1500) + QStringLiteral("\n----\n") +
                                     leArquivo(b.Log).right(1500)));
        QVERIFY(terminaEmOrdem(pa, a.Log, a.Home));
        QVERIFY(terminaEmOrdem(pb, b.Log, b.Home));

        // Each task once; nothing else in the run log (no failure, no start record).
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN > 0 AND LOGCON LIKE 'Dupla %1 (%'")
                                   .arg(i)),
                     1);
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT DATHOR FROM OX_TAR WHERE SEQUEN = ") + tarefas.at(i - 1).toString()) &&
                    q.next());
            QVERIFY(q.value(0).toDateTime() > QDateTime(QDate(2026, 1, 1), QTime(6, 0)));
        }
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM OX_HND")), 3);
        // One mail per task to its recipients, and no error mail.
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE MAI_TO = '") + para + QLatin1Char('\'')), 3);
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM OX_MAI")), 3);

        // The long title's mail and its attachment.
        QSqlQuery m(db);
        QVERIFY(m.exec(QStringLiteral("SELECT M.ASSUNT, M.TEXTOS, A.ANEXO FROM OX_MAI M JOIN OX_ANX A ON "
                                      "A.SEQMAI = M.SEQUEN WHERE M.ASSUNT <> 'Consulta: Clientes por UF'")));
        QVERIFY(m.next());
        const QString assunto = m.value(0).toString();
        QCOMPARE(assunto.size(), 254);
        QVERIFY((QStringLiteral("Consulta: ") + titulo).startsWith(assunto));
        QVERIFY(m.value(1).toString().contains(titulo));
        const QString anexo = m.value(2).toString();
        QVERIFY2(anexo.size() <= 254 && anexo.endsWith(QStringLiteral(".TXT.cps")), qPrintable(anexo));
        QVERIFY(!m.next());
        QProcess decifra;
        decifra.start(openssl, {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-128-ecb"),
                                QStringLiteral("-K"), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"),
                                QStringLiteral("-in"), QDir(publica).filePath(anexo)});
        QVERIFY(decifra.waitForFinished(60000));
        QCOMPARE(decifra.exitCode(), 0);
        const QByteArray conteudo = decifra.readAllStandardOutput();
        QByteArray salvo;
        for (const Ambiente *x : {&a, &b}) {
            QFile f(x->Trabalho + QStringLiteral("/Relatorios/Longo (Consulta).TXT"));
            if (f.open(QIODevice::ReadOnly))
                salvo = f.readAll();
        }
        QVERIFY(!salvo.isEmpty());
        QCOMPARE(conteudo, salvo);
    }

    // EXT=T on a machine without a default printer: no box waits for anyone; the reason
    // goes to standard error and to the log, the status is 1 and nothing is locked.
    void semImpressoraPadrao()
    {
        QVERIFY(recusaEXT(QStringLiteral("Nenhuma impressora padrão foi detectada."), [this](QProcessEnvironment &Env) {
            Env.remove(QStringLiteral("OMBRIX_DEFAULT_PRINTER"));
            // No print server either.
            Env.insert(QStringLiteral("CUPS_SERVER"), m_run.filePath(QStringLiteral("sem-cups.sock")));
        }));
    }

    // A host that takes the connection and never answers (the relay holds it): EXT=T ends
    // with 1 once the connection's limit has passed (TEMPO_LIMITE_BANCO, 30 s by default),
    // the reason on standard error and in the log, nothing locked.
    void hostSemResposta()
    {
        m_repasse.defineSilencio(true);
        const auto fala = qScopeGuard([this] { m_repasse.defineSilencio(false); });
        QVERIFY(recusaEXT(QStringLiteral("Não foi possível conectar o banco de dados:")));
        QVERIFY(m_repasse.silenciadas() > 0);
    }

    // The remembered password no longer holds (changed after the server was set up):
    // EXT=T ends with 1 and the reason; the waiting one shows no box, logs the reason,
    // tries again later, and hears the first SIGTERM.
    void senhaLembradaRecusada()
    {
        const QString home = m_run.filePath(QStringLiteral("home"));
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT CSENHA FROM OX_USU WHERE APEUSU = 'ANA'")) && q.next());
        const QVariant senha = q.value(0);
        QVERIFY(executa(QStringLiteral("UPDATE OX_USU SET CSENHA = 'OUTRA' WHERE APEUSU = 'ANA'")));
        const auto volta = qScopeGuard([this, senha] {
            QSqlQuery u(m_db);
            u.prepare(QStringLiteral("UPDATE OX_USU SET CSENHA = ? WHERE APEUSU = 'ANA'"));
            u.addBindValue(senha);
            if (!u.exec())
                qWarning() << u.lastError().text();
        });
        const QString motivo = QStringLiteral("Login recusado: Senha incorreta para este usuário!");
        QVERIFY(recusaEXT(motivo));

        DravikDoTeste dravik;
        QVERIFY(iniciaDravik(dravik));
        QVERIFY(tentaDeNovo(dravik, 1));
        QVERIFY(leArquivo(m_log).contains(motivo));
        QVERIFY(terminaEmOrdem(dravik, m_log, home));
        // It never logged in: no pass could run.
        QCOMPARE(dravik.exitCode(), 1);
    }

    // SIGTERM while the login waits on a lock that someone else holds (PostgreSQL and
    // MariaDB: the table of the metadata's version, or a list whose rows the metadata
    // cache counts, both read at login; Firebird, where
    // readers never wait: a row of the printer list, which the server's login replaces):
    // Dravik ends in order within the signal's grace, and its statement is no longer
    // waiting on the server (the lock is still held).
    void sigtermNaTravaDoLogin_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("trava");
        QTest::newRow("PostgreSQL") << QStringLiteral("pg") << QStringLiteral("LOCK TABLE OX_IDF IN ACCESS EXCLUSIVE MODE");
        QTest::newRow("MariaDB") << QStringLiteral("my") << QStringLiteral("LOCK TABLES OX_IDF WRITE");
        // The row count of a list that the metadata cache reads at each login.
        QTest::newRow("PostgreSQL, contagem") << QStringLiteral("pg")
                                              << QStringLiteral("LOCK TABLE CLIENTES IN ACCESS EXCLUSIVE MODE");
        QTest::newRow("MariaDB, contagem") << QStringLiteral("my") << QStringLiteral("LOCK TABLES CLIENTES WRITE");
        QTest::newRow("Firebird") << QStringLiteral("fb") << QStringLiteral("UPDATE OX_IMP SET PATH = PATH");
    }
    void sigtermNaTravaDoLogin()
    {
        QFETCH(QString, servidor);
        QFETCH(QString, trava);
        Ambiente a = ambientePg();
        if (servidor != QLatin1String("pg"))
            QVERIFY(ambiente(servidor, &a));
        if (a.Firebird) {
            QVERIFY(executa(a.Db, QStringLiteral("DELETE FROM OX_IMP")));
            QVERIFY(executa(a.Db, QStringLiteral("INSERT INTO OX_IMP (CODTAB, PATH) VALUES (1, 'Outra')")));
        }
        QProcess dravik;
        const auto fim = qScopeGuard([&] {
            dravik.kill();
            dravik.waitForFinished();
            soltaClientes();
        });
        terminaNaTrava(dravik, a, trava);
    }

    // The waiting edition's status tells whether the last run of each task failed: a task
    // whose analysis is missing fails; set right (or not) and due again, it runs again;
    // SIGTERM then ends Dravik with 0 (or 1).
    void codigoSaidaDaUltimaExecucao_data()
    {
        QTest::addColumn<QString>("depois");
        QTest::addColumn<int>("codigo");
        QTest::newRow("corrigida") << QStringLiteral("Exemplos/Clientes por UF.QVF") << 0;
        QTest::newRow("ainda sem consulta") << QStringLiteral("Outra inexistente.QVF") << 1;
    }
    void codigoSaidaDaUltimaExecucao()
    {
        QFETCH(QString, depois);
        QFETCH(int, codigo);
        QVERIFY(soEstas());
        QVERIFY(executa(QStringLiteral("DELETE FROM OX_HND")));
        const QVariant seq = tarefa(tituloUnico(QStringLiteral("Corrigida")), {{"NOMCON", "Inexistente.QVF"}, {"CONSUL", "T"},
                                                                              {"FORSAL", "T"}, {"SALVAR", "Relatorios/Corrigida.txt"}});
        QVERIFY(seq.isValid());
        QProcess dravik;
        const auto fim = qScopeGuard([&] {
            dravik.kill();
            dravik.waitForFinished();
            soEstas();
        });
        QVERIFY(iniciaDravik(dravik));
        const QString falhas = QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = 0");
        // The first run is over: its failure in the run log, its next run stored.
        const QString seguinte = QStringLiteral("SELECT COUNT(*) FROM OX_TAR WHERE DATHOR > '2026-01-01 06:00:00' AND SEQUEN = ") +
                                 seq.toString();
        QVERIFY2(ombrix::test::esperaAte([&] { return conta(falhas) == 1 && conta(seguinte) == 1; }, 120000),
                 qPrintable(leArquivo(m_log).right(3000)));
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("UPDATE OX_TAR SET NOMCON = ?, DATHOR = ? WHERE SEQUEN = ") + seq.toString());
        q.addBindValue(depois);
        q.addBindValue(QDateTime(QDate(2026, 1, 1), QTime(6, 0)));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        // The second run is over: its row in the run log, no start record left.
        const QString feitas = QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN <> -1");
        const bool feita =
            ombrix::test::esperaAte([&] { return conta(feitas) == 2 && conta(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1")) == 0; }, 120000);
        if (!feita)
            qInfo().noquote() << leArquivo(m_log).right(3000);
        QVERIFY(feita);
        QVERIFY(terminaEmOrdem(dravik, m_log, m_run.filePath(QStringLiteral("home"))));
        QCOMPARE(dravik.exitCode(), codigo);
    }

    // SIGTERM while the claim of a due task (the write of its next run) waits on the task's
    // row of OX_TAR, which someone else holds (editing the task): Dravik ends in order
    // within seconds with 1 (the task did not run), its statement no longer waits on the
    // server, and nothing of the run was written (no run log, no mail, the next run not
    // stored, no box). Started again once the row is free, it runs the task, still due,
    // once.
    void sigtermNaTravaDaTarefa_data()
    {
        linhasDosServidores();
    }
    void sigtermNaTravaDaTarefa()
    {
        QFETCH(QString, servidor);
        Ambiente a;
        QVariant seq;
        QVERIFY(soATarefa(servidor, QStringLiteral("Retida"), &a, &seq));
        QProcess dravik;
        const auto fim = qScopeGuard([&] {
            dravik.kill();
            dravik.waitForFinished();
            soltaClientes();
            soEstas(a.Db);
        });
        terminaNaTrava(dravik, a, QStringLiteral("UPDATE OX_TAR SET FLGEST = 0 WHERE SEQUEN = ") + seq.toString());
        if (QTest::currentTestFailed())
            return;
        // The task, due, did not run: the status says so.
        QCOMPARE(dravik.exitCode(), 1);
        // The cut claim's statement was freed after its rollback, not refused on the console.
        const QString console = QString::fromUtf8(dravik.readAll());
        QVERIFY2(!console.contains(QStringLiteral("Unable to free statement")), qPrintable(console));
        soltaClientes();
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND")), 0);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_MAI")), 0);
        const QDateTime devida(QDate(2026, 1, 1), QTime(6, 0));
        const auto proxima = [&] {
            QSqlQuery q(a.Db);
            return q.exec(QStringLiteral("SELECT DATHOR FROM OX_TAR WHERE SEQUEN = ") + seq.toString()) && q.next()
                       ? q.value(0).toDateTime()
                       : QDateTime();
        };
        QCOMPARE(proxima(), devida);
        QVERIFY(!leArquivo(a.Log).contains(QStringLiteral("Execução interrompida")));

        // Started again: the task runs once, its next run stored, no start record left.
        QVERIFY(iniciaDravik(dravik, &a));
        const QString feita = QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN > 0 AND LOGCON LIKE 'Retida (%'");
        const bool rodou = ombrix::test::esperaAte(
            [&] {
                return conta(a.Db, feita) == 1 && proxima() > devida &&
                       conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1")) == 0;
            }, 180000);
        if (!rodou)
            qInfo().noquote() << leArquivo(a.Log).right(3000);
        QVERIFY(rodou);
        QVERIFY(terminaEmOrdem(dravik, a.Log, a.Home));
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND")), 1);
        QCOMPARE(dravik.exitCode(), 0);
    }

    // The mail queue held locked by someone else (PostgreSQL LOCK TABLE, MariaDB LOCK
    // TABLES; Firebird: a trigger of the queue that waits on a row the test holds, or a
    // transaction that reserves the queue for itself, whose wait Firebird does not end on
    // the cancel) while a task queues its report: past the limit, or on SIGTERM, the run
    // kept nothing (no mail, its claim given back, told interrupted) and Dravik ends within
    // seconds without a second signal; started again once the queue is free, it runs the
    // task and queues the report once.
    void filaDeEmailPresa_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<bool>("sinal");
        QTest::addColumn<bool>("reserva");
        for (const char *s : {"pg", "my", "fb"}) {
            QTest::addRow("%s, limite", s) << QString::fromLatin1(s) << false << false;
            QTest::addRow("%s, SIGTERM", s) << QString::fromLatin1(s) << true << false;
        }
        QTest::newRow("fb reservada, limite") << QStringLiteral("fb") << false << true;
        QTest::newRow("fb reservada, SIGTERM") << QStringLiteral("fb") << true << true;
    }
    void filaDeEmailPresa()
    {
        QFETCH(QString, servidor);
        QFETCH(bool, sinal);
        QFETCH(bool, reserva);
        Ambiente a;
        QVariant seq;
        const QString titulo = tituloUnico(QStringLiteral("Fila presa"));
        QVERIFY(soATarefa(servidor, titulo, &a, &seq));
        QVERIFY(comRelatorio(a, seq));
        QProcess dravik, reservada;
        const auto solta = [&] {
            soltaClientes();
            if (reservada.state() != QProcess::NotRunning) {
                reservada.write("ROLLBACK;\nQUIT;\n");
                reservada.closeWriteChannel();
                if (!reservada.waitForFinished(30000))
                    reservada.kill();
                reservada.waitForFinished();
            }
        };
        const bool gatilho = a.Firebird && !reserva;
        const auto fim = qScopeGuard([&] {
            dravik.kill();
            dravik.waitForFinished();
            solta();
            if (gatilho)
                executa(a.Db, QStringLiteral("DROP TRIGGER OX_MAI_TRAVA_TESTE"));
            defineLimite(a, 0);
            soEstas(a.Db);
        });
        if (gatilho) {
            QVERIFY(executa(a.Db, QStringLiteral("CREATE TRIGGER OX_MAI_TRAVA_TESTE FOR OX_MAI BEFORE INSERT AS "
                                                 "BEGIN UPDATE OX_IDF SET CODLOJ = CODLOJ; END")));
            QVERIFY(prende(a, QStringLiteral("UPDATE OX_IDF SET CODLOJ = CODLOJ")));
        } else if (reserva) {
            // Firebird's own client holds the reservation (the driver starts transactions
            // of its own kind), its answers unbuffered.
            reservada.setProcessEnvironment(m_env);
            reservada.setProcessChannelMode(QProcess::MergedChannels);
            reservada.start(QStringLiteral("stdbuf"),
                            {QStringLiteral("-o0"), QStringLiteral("isql-fb"), QStringLiteral("-u"), a.Db.userName(),
                             QStringLiteral("-p"), a.Db.password(),
                             QStringLiteral("127.0.0.1/") + QString::number(a.Db.port()) + QLatin1Char(':') +
                                 a.Db.databaseName()});
            QVERIFY(reservada.waitForStarted());
            reservada.write("SET TRANSACTION WAIT RESERVING OX_MAI FOR PROTECTED WRITE;\n"
                            "SELECT 'reservada' FROM RDB$DATABASE;\n");
            QVERIFY2(ombrix::test::esperaAte([&] { return reservada.peek(1 << 16).contains("\nreservada"); }, 60000),
                     qPrintable(QString::fromUtf8(reservada.readAll())));
        } else {
            QVERIFY(prende(a, a.MariaDB ? QStringLiteral("LOCK TABLES OX_MAI WRITE")
                                        : QStringLiteral("LOCK TABLE OX_MAI IN ACCESS EXCLUSIVE MODE")));
        }
        const QString interrompida = QStringLiteral("Execução interrompida: a tarefa ") + titulo + QStringLiteral(" começou em ");
        if (sinal) {
            QVERIFY(iniciaDravik(dravik, &a));
            const bool presa = ombrix::test::esperaAte([&] { return esperandoTrava(a) > 0; }, 180000);
            if (!presa)
                qInfo().noquote() << QString::fromUtf8(dravik.readAll()) << leArquivo(a.Log).right(3000);
            QVERIFY(presa);
            QVERIFY(terminaEmOrdem(dravik, a.Log, a.Home));
            QVERIFY2(leArquivo(a.Log).contains(interrompida), qPrintable(leArquivo(a.Log).right(3000)));
            QCOMPARE(dravik.exitCode(), 1);
        } else {
            QVERIFY(defineLimite(a, 5));
            QString saida, erros;
            QCOMPARE(executaEXT(&saida, &erros, {}, &a), 1);
            QVERIFY2(saida.contains(interrompida), qPrintable(saida));
            // A lock is named as one where the server tells it (Firebird: a row of the
            // trigger, a reserved table).
            QVERIFY2(saida.contains(QStringLiteral("Um registro ou tabela está bloqueado por outra sessão")),
                     qPrintable(saida));
            QVERIFY(defineLimite(a, 0));
        }
        if (reserva) {
            // A wait that the cancel does not end is ended at its socket a moment after,
            // not after a cancel every second for ten seconds.
            const QString log = leArquivo(a.Log);
            QVERIFY2(log.count(QStringLiteral("DELETE FROM MON$STATEMENTS")) <= 3, qPrintable(log.right(3000)));
            QVERIFY(log.contains(QStringLiteral("EsperaBanco - Conexão com o banco de dados fechada")));
            // The server drops the statement of the connection shut down once the queue is free.
            solta();
            QVERIFY(ombrix::test::esperaAte([&] { return esperandoTrava(a) == 0; }, 60000));
        }
        QCOMPARE(esperandoTrava(a), 0);
        solta();
        // Nothing of the run was kept: no mail, no start record, the claim given back.
        QCOMPARE(conta(a.Db, relatorios()), 0);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1")), 0);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN >= 0 AND LOGCON LIKE "
                                            "'Execução interrompida: a tarefa ") +
                                 titulo + QStringLiteral(" %'")),
                 1);
        const QDateTime devida(QDate(2026, 1, 1), QTime(6, 0));
        {
            QSqlQuery q(a.Db);
            QVERIFY(q.exec(QStringLiteral("SELECT DATHOR FROM OX_TAR WHERE SEQUEN = ") + seq.toString()) && q.next());
            QCOMPARE(q.value(0).toDateTime(), devida);
        }
        // Started again with the queue free: the report once.
        QString saida, erros;
        QCOMPARE(executaEXT(&saida, &erros, {}, &a), 0);
        QCOMPARE(conta(a.Db, relatorios()), 1);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN > 0")), 1);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1")), 0);
    }

    // OX_CFG held locked by someone else (PostgreSQL LOCK TABLE; MariaDB LOCK TABLES, whose
    // metadata lock holds every statement on the table) while a run files its report's
    // attachment, which reads the public folder there. The task becomes due only once the
    // lock is held (Dravik's login reads OX_CFG too). Past the limit the run ends, told as
    // a failure that names the lock, its report not queued, nothing of it left waiting on
    // the server; with a long limit, SIGTERM ends Dravik within seconds, the run told
    // interrupted. Firebird's readers never wait on a writer: no row of its own.
    void configuracaoPresaNoArquivamento_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<bool>("sinal");
        for (const char *s : {"pg", "my"}) {
            QTest::addRow("%s, limite", s) << QString::fromLatin1(s) << false;
            QTest::addRow("%s, SIGTERM", s) << QString::fromLatin1(s) << true;
        }
    }
    void configuracaoPresaNoArquivamento()
    {
        QFETCH(QString, servidor);
        QFETCH(bool, sinal);
        Ambiente a;
        QVariant seq;
        const QString titulo = tituloUnico(QStringLiteral("Arquivo preso"));
        QVERIFY(soATarefa(servidor, titulo, &a, &seq));
        QVERIFY(comRelatorio(a, seq));
        const QString ativa = QStringLiteral("UPDATE OX_TAR SET FLGEST = %1 WHERE SEQUEN = ") + seq.toString();
        QVERIFY(executa(a.Db, ativa.arg(1)));
        QProcess dravik;
        const auto fim = qScopeGuard([&] {
            dravik.kill();
            dravik.waitForFinished();
            soltaClientes();
            defineLimite(a, 0);
            soEstas(a.Db);
        });
        QVERIFY(defineLimite(a, sinal ? 600 : 5));
        QVERIFY(iniciaConfigurado(dravik, &a));
        QVERIFY(prende(a, a.MariaDB ? QStringLiteral("LOCK TABLES OX_CFG WRITE")
                                    : QStringLiteral("LOCK TABLE OX_CFG IN ACCESS EXCLUSIVE MODE")));
        QVERIFY(executa(a.Db, ativa.arg(0)));
        const QString inicios = QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1");
        if (sinal) {
            // Its reading of OX_CFG waits on the lock (not its query, which may take a second).
            const QString naConfiguracao =
                a.MariaDB ? QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> "
                                           "CONNECTION_ID() AND STATE LIKE 'Waiting for%lock%' AND INFO LIKE '%OX_CFG%'")
                          : QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
                                           "wait_event_type = 'Lock' AND query LIKE '%OX_CFG%'");
            const bool presa = ombrix::test::esperaAte(
                [&] { return conta(a.Db, inicios) == 1 && conta(a.Db, naConfiguracao) > 0; }, 180000);
            if (!presa)
                qInfo().noquote() << leArquivo(a.Log).right(3000);
            QVERIFY(presa);
            QElapsedTimer t;
            t.start();
            QVERIFY(terminaEmOrdem(dravik, a.Log, a.Home));
            qInfo("Dravik terminou %lld ms depois do SIGTERM", t.elapsed());
            // Heard at once (a frozen wait took the whole limit).
            QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
            const QString log = leArquivo(a.Log);
            QVERIFY2(log.contains(QStringLiteral("Execução interrompida: a tarefa ") + titulo +
                                  QStringLiteral(" começou em ")),
                     qPrintable(log.right(3000)));
            QVERIFY(log.contains(QStringLiteral("Espera no banco de dados interrompida: encerramento pedido pelo sistema.")));
            QCOMPARE(dravik.exitCode(), 1);
        } else {
            QElapsedTimer t;
            t.start();
            const QString falha = QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = 0 AND LOGCON LIKE '") + titulo +
                                  QStringLiteral("%Erro ao salvar arquivo: %bloqueado por outra sess%'");
            const bool terminou =
                ombrix::test::esperaAte([&] { return conta(a.Db, falha) == 1 && conta(a.Db, inicios) == 0; }, 180000);
            if (!terminou)
                qInfo().noquote() << leArquivo(a.Log).right(3000);
            QVERIFY(terminou);
            qInfo("execução terminada %lld ms depois de devida", t.elapsed());
            QCOMPARE(dravik.state(), QProcess::Running);
        }
        // Nothing of Dravik's waits on the lock, still held; the report was not queued.
        QCOMPARE(esperandoTrava(a), 0);
        QCOMPARE(conta(a.Db, relatorios()), 0);
        if (!sinal) {
            QVERIFY(terminaEmOrdem(dravik, a.Log, a.Home));
            QCOMPARE(dravik.exitCode(), 1);
        }
    }

    // A claim that the database refuses (a trigger, the right to update taken away, a
    // constraint) is no claim of another server: nothing of that run is written, and the
    // other due task runs in the same pass where the database lets it (a trigger that
    // refuses one task). EXT=T ends with 1 naming each refused task, the reason on standard
    // error and in the log.
    void reservaRecusada_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QStringList>("prepara");
        QTest::addColumn<QStringList>("desfaz");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<bool>("outraRoda");
        QTest::newRow("PostgreSQL, gatilho")
            << QStringLiteral("pg")
            << QStringList{QStringLiteral("CREATE FUNCTION OX_TAR_RECUSA() RETURNS trigger AS $$ BEGIN RAISE "
                                          "EXCEPTION 'Reserva recusada pelo teste'; END $$ LANGUAGE plpgsql"),
                           QStringLiteral("CREATE TRIGGER OX_TAR_RECUSA BEFORE UPDATE ON OX_TAR FOR EACH ROW WHEN "
                                          "(OLD.TITTAR = 'Recusada') EXECUTE FUNCTION OX_TAR_RECUSA()")}
            << QStringList{QStringLiteral("DROP TRIGGER OX_TAR_RECUSA ON OX_TAR"),
                           QStringLiteral("DROP FUNCTION OX_TAR_RECUSA()")}
            << QStringLiteral("Reserva recusada pelo teste") << true;
        QTest::newRow("PostgreSQL, sem direito")
            << QStringLiteral("pg") << QStringList{QStringLiteral("REVOKE UPDATE ON OX_TAR FROM CURRENT_USER")}
            << QStringList{QStringLiteral("GRANT UPDATE ON OX_TAR TO CURRENT_USER")}
            << QStringLiteral("permission denied") << false;
        QTest::newRow("PostgreSQL, restrição")
            << QStringLiteral("pg")
            << QStringList{QStringLiteral("ALTER TABLE OX_TAR ADD CONSTRAINT OX_TAR_TESTE CHECK (DATHOR < TIMESTAMP "
                                          "'2026-01-02 00:00:00') NOT VALID")}
            << QStringList{QStringLiteral("ALTER TABLE OX_TAR DROP CONSTRAINT OX_TAR_TESTE")}
            << QStringLiteral("ox_tar_teste") << false;
        QTest::newRow("MariaDB, gatilho")
            << QStringLiteral("my")
            << QStringList{QStringLiteral("CREATE TRIGGER OX_TAR_RECUSA BEFORE UPDATE ON OX_TAR FOR EACH ROW BEGIN IF "
                                          "OLD.TITTAR = 'Recusada' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                                          "'Reserva recusada pelo teste'; END IF; END")}
            << QStringList{QStringLiteral("DROP TRIGGER OX_TAR_RECUSA")} << QStringLiteral("Reserva recusada pelo teste")
            << true;
        QTest::newRow("Firebird, gatilho")
            << QStringLiteral("fb")
            << QStringList{QStringLiteral("CREATE EXCEPTION OX_TAR_RECUSA 'Reserva recusada pelo teste'"),
                           QStringLiteral("CREATE TRIGGER OX_TAR_RECUSA FOR OX_TAR BEFORE UPDATE AS BEGIN IF "
                                          "(OLD.TITTAR = 'Recusada') THEN EXCEPTION OX_TAR_RECUSA; END")}
            << QStringList{QStringLiteral("DROP TRIGGER OX_TAR_RECUSA"), QStringLiteral("DROP EXCEPTION OX_TAR_RECUSA")}
            << QStringLiteral("Reserva recusada pelo teste") << true;
    }
    void reservaRecusada()
    {
        QFETCH(QString, servidor);
        QFETCH(QStringList, prepara);
        QFETCH(QStringList, desfaz);
        QFETCH(QString, motivo);
        QFETCH(bool, outraRoda);
        Ambiente a;
        QVariant seq;
        QVERIFY(soATarefa(servidor, QStringLiteral("Recusada"), &a, &seq));
        // The other due task, after the refused one.
        const QVariant outra = tarefa(a.Db, a.Ctx, QStringLiteral("Seguinte"),
                                      {{"NOMCON", "Exemplos/Clientes por UF.QVF"}, {"CONSUL", "T"}, {"FORSAL", "T"},
                                       {"SALVAR", "Relatorios/Seguinte.txt"}});
        QVERIFY(outra.isValid());
        QVERIFY(executa(a.Db, QStringLiteral("UPDATE OX_TAR SET DATHOR = ") +
                                  QStringLiteral("'2026-01-01 06:30:00'") +
                                  QStringLiteral(" WHERE SEQUEN = ") + outra.toString()));
        const QString arquivo = a.Trabalho + QStringLiteral("/Relatorios/Seguinte (Consulta).TXT");
        QFile::remove(arquivo);
        const auto fim = qScopeGuard([&] {
            for (const QString &d : desfaz)
                executa(a.Db, d);
            soEstas(a.Db);
        });
        for (const QString &p : prepara)
            QVERIFY(executa(a.Db, p));
        QFile::remove(a.Log);
        QString saida, erros;
        QCOMPARE(executaEXT(&saida, &erros, {}, &a), 1);
        const QString reserva = QStringLiteral("Não foi possível reservar a tarefa Recusada para a execução: ");
        QVERIFY2(erros.contains(reserva), qPrintable(saida));
        QVERIFY2(erros.contains(motivo, Qt::CaseInsensitive), qPrintable(erros));
        QVERIFY(leArquivo(a.Log).contains(reserva));
        const QString outraRecusada = QStringLiteral("Não foi possível reservar a tarefa Seguinte para a execução: ");
        QCOMPARE(erros.contains(outraRecusada), !outraRoda);
        // Nothing of the refused run; the other one ran (where the database let it).
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND")), outraRoda ? 1 : 0);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN > 0 AND LOGCON LIKE 'Seguinte (%'")),
                 outraRoda ? 1 : 0);
        QCOMPARE(QFileInfo(arquivo).size() > 0, outraRoda);
        QSqlQuery q(a.Db);
        QVERIFY(q.exec(QStringLiteral("SELECT DATHOR FROM OX_TAR WHERE SEQUEN = ") + seq.toString()) && q.next());
        QCOMPARE(q.value(0).toDateTime(), QDateTime(QDate(2026, 1, 1), QTime(6, 0)));
    }

    // The task's row held locked by someone else past the limit: EXT=T ends with 1, and
    // standard error names the task and the lock (where the server tells it).
    void linhaDaTarefaPresa_data()
    {
        linhasDosServidores();
    }
    void linhaDaTarefaPresa()
    {
        QFETCH(QString, servidor);
        Ambiente a;
        QVariant seq;
        QVERIFY(soATarefa(servidor, QStringLiteral("Travada"), &a, &seq));
        const auto fim = qScopeGuard([&] {
            soltaClientes();
            defineLimite(a, 0);
            soEstas(a.Db);
        });
        QVERIFY(prende(a, QStringLiteral("UPDATE OX_TAR SET FLGEST = 0 WHERE SEQUEN = ") + seq.toString()));
        QVERIFY(defineLimite(a, 5));
        QString saida, erros;
        QCOMPARE(executaEXT(&saida, &erros, {}, &a), 1);
        QVERIFY2(erros.contains(QStringLiteral("Não foi possível reservar a tarefa Travada para a execução: ")),
                 qPrintable(saida));
        // A row's lock is named where the server tells it to this account (PostgreSQL;
        // Firebird, by the record waits of the statement); where the account may not see it
        // (MariaDB without the right to read its InnoDB transactions), the message names
        // both a lock and a silent server.
        QVERIFY2(erros.contains(a.MariaDB ? QStringLiteral("Um registro ou tabela está bloqueado por outra sessão do "
                                                             "banco de dados, ou o banco de dados não respondeu, há mais "
                                                             "de 5 s")
                                            : QStringLiteral("Um registro ou tabela está bloqueado por outra sessão do "
                                                             "banco de dados há mais de 5 s")),
                 qPrintable(erros));
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND")), 0);
    }

    // A claim that meets another transaction's change of the task's row, EXT=T, on each
    // server:
    // - the row held by another transaction (the editor saving the task) that then commits:
    //   the task runs in that pass (Firebird refuses the claim with an update conflict: the
    //   row is read again and claimed; the others wait and claim it);
    // - the row claimed by another server meanwhile (its DATHOR moved on, committed): the
    //   task is left to it, nothing of it runs here, status 0, nothing on standard error;
    // - a conflict at every try (a trigger that raises the server's own conflict or
    //   deadlock error): the task is left aside, named once on standard error, status 1.
    void reservaEmConflito_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("caso");
        for (const char *s : {"pg", "my", "fb"})
            for (const char *c : {"presa e solta", "reservada por outro", "conflito a cada vez"})
                QTest::addRow("%s, %s", s, c) << QString::fromLatin1(s) << QString::fromLatin1(c);
    }
    void reservaEmConflito()
    {
        QFETCH(QString, servidor);
        QFETCH(QString, caso);
        Ambiente a;
        QVariant seq;
        const QString titulo = tituloUnico(QStringLiteral("Conflito"));
        QVERIFY(soATarefa(servidor, titulo, &a, &seq));
        const QString arquivo = a.Trabalho + QStringLiteral("/Relatorios/") + titulo + QStringLiteral(" (Consulta).TXT");
        QFile::remove(arquivo);
        QStringList desfaz;
        const auto fim = qScopeGuard([&] {
            soltaClientes();
            for (const QString &d : std::as_const(desfaz))
                executa(a.Db, d);
            soEstas(a.Db);
        });
        const QString chave = QStringLiteral(" WHERE SEQUEN = ") + seq.toString();
        const bool roda = caso == QLatin1String("presa e solta");
        const bool conflito = caso == QLatin1String("conflito a cada vez");
        QString saida, erros;
        int status = -1;
        if (conflito) {
            // Each claim (a change of DATHOR) of this task meets the server's own conflict.
            QStringList prepara;
            if (a.Firebird) {
                // Another transaction changes the row and commits before the claim writes it.
                prepara << QStringLiteral("CREATE TRIGGER OX_TAR_CONFLITO FOR OX_TAR BEFORE UPDATE AS BEGIN IF "
                                          "(OLD.TITTAR = '%1' AND NEW.DATHOR IS DISTINCT FROM OLD.DATHOR) THEN "
                                          "IN AUTONOMOUS TRANSACTION DO UPDATE OX_TAR SET TITTAR = TITTAR WHERE "
                                          "SEQUEN = OLD.SEQUEN; END")
                               .arg(titulo);
                desfaz << QStringLiteral("DROP TRIGGER OX_TAR_CONFLITO");
            } else if (a.MariaDB) {
                prepara << QStringLiteral("CREATE TRIGGER OX_TAR_CONFLITO BEFORE UPDATE ON OX_TAR FOR EACH ROW BEGIN IF "
                                          "OLD.TITTAR = '%1' AND NOT (NEW.DATHOR <=> OLD.DATHOR) THEN SIGNAL "
                                          "SQLSTATE '40001' SET MYSQL_ERRNO = 1213, MESSAGE_TEXT = 'Deadlock found "
                                          "when trying to get lock'; END IF; END")
                               .arg(titulo);
                desfaz << QStringLiteral("DROP TRIGGER OX_TAR_CONFLITO");
            } else {
                prepara << QStringLiteral("CREATE FUNCTION OX_TAR_CONFLITO() RETURNS trigger AS $$ BEGIN RAISE "
                                          "EXCEPTION 'could not serialize access due to concurrent update' USING "
                                          "ERRCODE = 'serialization_failure'; END $$ LANGUAGE plpgsql")
                        << QStringLiteral("CREATE TRIGGER OX_TAR_CONFLITO BEFORE UPDATE ON OX_TAR FOR EACH ROW WHEN "
                                          "(OLD.TITTAR = '%1' AND NEW.DATHOR IS DISTINCT FROM OLD.DATHOR) "
                                          "EXECUTE FUNCTION OX_TAR_CONFLITO()")
                               .arg(titulo);
                desfaz << QStringLiteral("DROP TRIGGER OX_TAR_CONFLITO ON OX_TAR")
                       << QStringLiteral("DROP FUNCTION OX_TAR_CONFLITO()");
            }
            for (const QString &p : std::as_const(prepara))
                QVERIFY(executa(a.Db, p));
            status = executaEXT(&saida, &erros, {}, &a);
        } else {
            // Another transaction holds the row: the editor's save of the task, or the claim
            // of another server (its next run). It commits once Dravik's claim waits on it.
            QVERIFY(prende(a, roda ? QStringLiteral("UPDATE OX_TAR SET TITTAR = TITTAR") + chave
                                   : QStringLiteral("UPDATE OX_TAR SET DATHOR = '2026-01-02 06:00:00'") + chave));
            status = executaEXT(&saida, &erros, {}, &a, [&] {
                if (!ombrix::test::esperaAte([&] { return m_trava->esperando() > 0; }, 60000)) {
                    qInfo().noquote() << "a reserva não esperou pela linha:" << leArquivo(a.Log).right(3000);
                    return false;
                }
                return m_trava->confirma();
            });
        }
        QVERIFY2(status == (conflito ? 1 : 0), qPrintable(QString::number(status) + u'\n' + saida + leArquivo(a.Log).right(3000)));
        const QString reserva = QStringLiteral("Não foi possível reservar a tarefa ") + titulo + QStringLiteral(" para a execução: ");
        QCOMPARE(int(erros.count(reserva)), conflito ? 1 : 0);
        if (conflito)
            QVERIFY2(erros.contains(QStringLiteral("3 tentativas seguidas")), qPrintable(erros));
        QCOMPARE(QFileInfo(arquivo).size() > 0, roda);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND")), roda ? 1 : 0);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN > 0 AND LOGCON LIKE '") + titulo + QStringLiteral(" (%'")),
                 roda ? 1 : 0);
        QSqlQuery q(a.Db);
        QVERIFY(q.exec(QStringLiteral("SELECT DATHOR FROM OX_TAR") + chave) && q.next());
        const QDateTime dathor = q.value(0).toDateTime();
        if (roda)
            QVERIFY2(dathor > QDateTime(QDate(2026, 1, 2), QTime(6, 0)), qPrintable(dathor.toString(Qt::ISODate)));
        else
            QCOMPARE(dathor, conflito ? QDateTime(QDate(2026, 1, 1), QTime(6, 0)) : QDateTime(QDate(2026, 1, 2), QTime(6, 0)));
    }

    // A claim that the database keeps refusing, in the waiting edition: told in the log once
    // while the fault lasts, though every pass tries it again.
    void reservaRecusadaUmaVezNoLog()
    {
        Ambiente a;
        QVariant seq;
        QVERIFY(soATarefa(QStringLiteral("pg"), QStringLiteral("Recusada"), &a, &seq));
        const QStringList desfaz{QStringLiteral("DROP TRIGGER OX_TAR_RECUSA ON OX_TAR"),
                                 QStringLiteral("DROP FUNCTION OX_TAR_RECUSA()")};
        QProcess dravik;
        const auto fim = qScopeGuard([&] {
            dravik.kill();
            dravik.waitForFinished();
            for (const QString &d : desfaz)
                executa(a.Db, d);
            soEstas(a.Db);
        });
        QVERIFY(executa(a.Db, QStringLiteral("CREATE FUNCTION OX_TAR_RECUSA() RETURNS trigger AS $$ BEGIN RAISE "
                                             "EXCEPTION 'Reserva recusada pelo teste'; END $$ LANGUAGE plpgsql")));
        QVERIFY(executa(a.Db, QStringLiteral("CREATE TRIGGER OX_TAR_RECUSA BEFORE UPDATE ON OX_TAR FOR EACH ROW WHEN "
                                             "(OLD.TITTAR = 'Recusada') EXECUTE FUNCTION OX_TAR_RECUSA()")));
        QVERIFY(iniciaConfigurado(dravik, &a));
        // Three passes tried the claim (its statement is logged each time).
        const QString tentativa = QStringLiteral("UPDATE OX_TAR SET DATHOR = ");
        QVERIFY2(ombrix::test::esperaAte([&] { return leArquivo(a.Log).count(tentativa) >= 3; }, 120000),
                 qPrintable(leArquivo(a.Log).right(3000)));
        const QString log = leArquivo(a.Log);
        QVERIFY2(log.count(QStringLiteral("Não foi possível reservar a tarefa Recusada para a execução: ")) == 1,
                 qPrintable(log.right(4000)));
        QCOMPARE(int(log.count(QStringLiteral("Reserva recusada pelo teste"))), 1);
        QVERIFY(terminaEmOrdem(dravik, a.Log, a.Home));
        QCOMPARE(dravik.exitCode(), 1);
    }

    // Dravik's connections lost while its task's query waits, on PostgreSQL and MariaDB,
    // in the window edition, without a restart:
    // - its sessions ended from outside (PostgreSQL pg_terminate_backend, MariaDB KILL
    //   CONNECTION), the query's too: the run is told interrupted with that cause and runs
    //   again at the next pass;
    // - the server ends its sessions idle for a few seconds (PostgreSQL
    //   idle_session_timeout, MariaDB wait_timeout), a limit shorter than the task: its own
    //   connection, idle while the query waits, is ended; the run's end goes on a
    //   connection opened again, and nothing is told interrupted.
    // Either way, within a minute the report is queued once and the run recorded with its
    // rows, no start record left.
    void conexaoPerdidaNaTarefa_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<bool>("ociosa");
        for (const char *s : {"pg", "my"}) {
            QTest::addRow("%s, sessões encerradas", s) << QString::fromLatin1(s) << false;
            QTest::addRow("%s, limite de ociosidade", s) << QString::fromLatin1(s) << true;
        }
    }
    void conexaoPerdidaNaTarefa()
    {
        QFETCH(QString, servidor);
        QFETCH(bool, ociosa);
        Ambiente a;
        QVariant seq;
        const QString titulo = tituloUnico(QStringLiteral("Cortada"));
        QVERIFY(soATarefa(servidor, titulo, &a, &seq));
        QVERIFY(comRelatorio(a, seq));
        QVERIFY(soEstas(a.Db));
        // The idle limit: PostgreSQL takes it for Dravik's sessions alone; on MariaDB the
        // administrator's account sets it for the new sessions of the sample's account
        // (init_connect; the administrator's own are spared, the test's lock among them).
        QSqlDatabase dba;
        if (ociosa && a.MariaDB) {
            dba = QSqlDatabase::cloneDatabase(a.Db, QStringLiteral("dba"));
            dba.setUserName(m_env.value(QStringLiteral("OMBRIX_DBA_USER")));
            dba.setPassword(m_env.value(QStringLiteral("OMBRIX_DBA_PASSWORD")));
            QVERIFY2(dba.open(), qPrintable(dba.lastError().text()));
            QVERIFY(executa(dba, QStringLiteral("SET GLOBAL init_connect = 'SET SESSION wait_timeout = 4'")));
            a.Modelo = dba;
        } else if (ociosa) {
            a.Env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c idle_session_timeout=4000"));
        }
        QProcess dravik;
        const auto fim = qScopeGuard([&] {
            dravik.kill();
            dravik.waitForFinished();
            soltaClientes();
            if (dba.isOpen())
                executa(dba, QStringLiteral("SET GLOBAL init_connect = ''"));
            a.Modelo = QSqlDatabase();
            dba.close();
            dba = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("dba"));
            soEstas(a.Db);
        });
        QVERIFY(tarefaPresa(dravik, a, seq));
        if (ociosa) {
            // Its own connection ended by the server while the query waits: only the
            // query's is left.
            QVERIFY2(ombrix::test::esperaAte([&] { return sessoesDravik(a, false) == 1; }, 60000),
                     qPrintable(leArquivo(a.Log).right(3000)));
        } else {
            const int encerradas = sessoesDravik(a, true);
            QVERIFY2(encerradas >= 2, qPrintable(QString::number(encerradas)));
        }
        soltaClientes();
        QElapsedTimer t;
        t.start();
        QVERIFY(relatorioUmaVez(a, titulo, a.Log, 90));
        qInfo("relatório na fila %lld ms depois da conexão perdida", t.elapsed());
        QCOMPARE(dravik.state(), QProcess::Running);
        const QString log = leArquivo(a.Log);
        QVERIFY(log.contains(QStringLiteral("Conexão com o banco de dados perdida: ")));
        QVERIFY(log.contains(QStringLiteral("Conexão com o banco de dados restabelecida.")));
        QVERIFY(!log.contains(QStringLiteral("o programa foi encerrado durante a execução")));
        // The run that the ended sessions cut: told once, with its cause.
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE LOGCON LIKE 'Execução interrompida: a "
                                            "tarefa ") +
                                 titulo + QStringLiteral(" %A conexão com o banco de dados foi perdida%'")),
                 ociosa ? 0 : 1);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE LOGCON LIKE 'Execução interrompida%'")),
                 ociosa ? 0 : 1);
        QVERIFY(terminaEmOrdem(dravik, a.Log, a.Home));
        QCOMPARE(dravik.exitCode(), 0);
        QCOMPARE(conta(a.Db, relatorios()), 1);
    }

    // The session of A's server that runs the task's query (the one waiting on the lock
    // the test holds; on Firebird, the attachment whose statement reads the slow filter's
    // table): its id, when there is exactly one; empty otherwise.
    static QString sessaoDaConsulta(Ambiente &A)
    {
        QSqlQuery q(A.Db);
        const QString sql =
            A.MariaDB ? QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND "
                                       "USER = '") + A.Db.userName() +
                            QStringLiteral("' AND COMMAND IN ('Query', 'Execute') AND STATE LIKE 'Waiting for%lock%'")
            : A.Firebird ? QStringLiteral("SELECT MON$ATTACHMENT_ID FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                          "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING 'LENTA'")
                         : QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                                          "pid <> pg_backend_pid() AND state = 'active' AND wait_event_type = 'Lock'");
        if (!q.exec(sql)) {
            qWarning() << q.lastError().text();
            return {};
        }
        QStringList ids;
        while (q.next())
            ids << q.value(0).toString().trimmed();
        return ids.size() == 1 ? ids.first() : QString();
    }
    // Ends session Id of A's server from outside, as an administrator does.
    static bool encerraSessao(Ambiente &A, const QString &Id)
    {
        return executa(A.Db, A.MariaDB    ? QStringLiteral("KILL CONNECTION ") + Id
                             : A.Firebird ? QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ") + Id
                                          : QStringLiteral("SELECT pg_terminate_backend(") + Id + QLatin1Char(')'));
    }
    // Firebird's readers never wait on a lock: there the clients' table gets a base filter
    // that counts a cross join of a table of the test's own (LENTA, empty until filled), so
    // that the task's query runs long while it holds rows. Liga false takes it all away.
    // The dictionary's version moves, so that the next login reads the filter.
    static bool consultaLenta(Ambiente &A, bool Liga)
    {
        if (Liga) {
            QSqlQuery q(A.Db);
            if (!q.exec(QStringLiteral("CREATE TABLE LENTA (N INTEGER)")) && !executa(A.Db, QStringLiteral("DELETE FROM LENTA")))
                return false;
        }
        const bool ok =
            executa(A.Db, Liga ? QStringLiteral("UPDATE OX_ARQ SET FILBAS = '(SELECT COUNT(*) FROM LENTA A, LENTA B, "
                                                "LENTA C) >= 0' WHERE CODTAB = 'CLI'")
                               : QStringLiteral("UPDATE OX_ARQ SET FILBAS = NULL WHERE CODTAB = 'CLI'")) &&
            executa(A.Db, QStringLiteral("UPDATE OX_IDF SET VERMET = VERMET + 1"));
        return ok && (Liga || executa(A.Db, QStringLiteral("DROP TABLE LENTA")));
    }

    // Only the session of a task's query ended from outside while the query runs, as an
    // administrator does (PostgreSQL pg_terminate_backend of its backend, MariaDB KILL
    // CONNECTION of it, Firebird DELETE FROM MON$ATTACHMENTS of its attachment), Dravik's
    // own connection still answering: the run is told interrupted with that cause, once,
    // its claim given back, and it runs again at the next pass without a restart; within
    // a minute its report is queued once and the run recorded with its rows. The query
    // waits on a lock that the test holds (PostgreSQL, MariaDB), or on Firebird runs long
    // (consultaLenta), the slow table emptied before the session is ended.
    void sessaoDaConsultaEncerrada_data() { linhasDosServidores(); }
    void sessaoDaConsultaEncerrada()
    {
        QFETCH(QString, servidor);
        Ambiente a;
        QVariant seq;
        const QString titulo = tituloUnico(QStringLiteral("Consulta cortada"));
        QVERIFY(soATarefa(servidor, titulo, &a, &seq));
        QVERIFY(comRelatorio(a, seq));
        QVERIFY(soEstas(a.Db));
        QProcess dravik;
        const auto fim = qScopeGuard([&] {
            dravik.kill();
            dravik.waitForFinished();
            soltaClientes();
            if (a.Firebird)
                consultaLenta(a, false);
            soEstas(a.Db);
        });
        if (a.Firebird) {
            QVERIFY(consultaLenta(a, true));
            QVERIFY(iniciaConfigurado(dravik, &a));
            QVERIFY(executa(a.Db, QStringLiteral("INSERT INTO LENTA (N) SELECT 1 FROM RDB$TYPES A, RDB$TYPES B ROWS 1000")));
            QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM LENTA")), 1000);
            QVERIFY(executa(a.Db, QStringLiteral("UPDATE OX_TAR SET FLGEST = 0 WHERE SEQUEN = ") + seq.toString()));
        } else {
            QVERIFY(tarefaPresa(dravik, a, seq));
        }
        QString id;
        QVERIFY2(ombrix::test::esperaAte([&] { return !(id = sessaoDaConsulta(a)).isEmpty(); }, 120000),
                 qPrintable(leArquivo(a.Log).right(3000)));
        // Whatever runs next is quick: the lock given back, the slow table emptied (the
        // statement that runs keeps reading the rows it began with).
        if (a.Firebird)
            QVERIFY(executa(a.Db, QStringLiteral("DELETE FROM LENTA")));
        QVERIFY(encerraSessao(a, id));
        soltaClientes();
        QElapsedTimer t;
        t.start();
        QVERIFY(relatorioUmaVez(a, titulo, a.Log, 60));
        qInfo("relatório na fila %lld ms depois da sessão da consulta encerrada", t.elapsed());
        QCOMPARE(dravik.state(), QProcess::Running);
        const QString log = leArquivo(a.Log);
        QVERIFY2(log.contains(QStringLiteral("Sessão da ação perdida (a conexão principal responde): ")),
                 qPrintable(log.right(3000)));
        // Dravik's own connection was never lost.
        QVERIFY2(!log.contains(QStringLiteral("Conexão com o banco de dados perdida: ")), qPrintable(log.right(3000)));
        // The run that the ended session cut: told once, with its cause, and to the error
        // address once.
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE LOGCON LIKE 'Execução interrompida: a "
                                            "tarefa ") +
                                 titulo + QStringLiteral(" %A conexão com o banco de dados foi perdida durante a execução%'")),
                 1);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE LOGCON LIKE 'Execução interrompida%'")), 1);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE ASSUNT = 'Erro: Execução interrompida da "
                                            "tarefa ") +
                                 titulo + QLatin1Char('\'')),
                 1);
        QVERIFY(terminaEmOrdem(dravik, a.Log, a.Home));
        QCOMPARE(dravik.exitCode(), 0);
        QCOMPARE(conta(a.Db, relatorios()), 1);
    }

    // Dravik run in a time zone other than the servers' (UTC here): the run log, the mail
    // queue and the start record hold its local time on every server.
    void horaLocal_data() { linhasDosServidores(); }
    void horaLocal()
    {
        QFETCH(QString, servidor);
        Ambiente a;
        QVariant seq;
        const QString titulo = tituloUnico(QStringLiteral("Fuso"));
        QVERIFY(soATarefa(servidor, titulo, &a, &seq));
        QVERIFY(comRelatorio(a, seq));
        const auto fim = qScopeGuard([&] { soEstas(a.Db); });
        const QTimeZone fuso(QByteArrayLiteral("America/Sao_Paulo"));
        QVERIFY(fuso.isValid());
        const auto agora = [&fuso] {
            const QDateTime l = QDateTime::currentDateTime().toTimeZone(fuso);
            // The parts of the local time there, seconds whole.
            return QDateTime(l.date(), QTime(l.time().hour(), l.time().minute(), l.time().second()));
        };
        const QDateTime antes = agora();
        QString saida;
        QCOMPARE(executaEXT(&saida, nullptr, [](QProcessEnvironment &Env) {
                     Env.insert(QStringLiteral("TZ"), QStringLiteral("America/Sao_Paulo"));
                 }, &a),
                 0);
        const QDateTime depois = agora();
        const auto momentos = [&](const QString &Coluna, const QString &Tabela) {
            QList<QDateTime> l;
            QSqlQuery q(a.Db);
            if (!q.exec(QStringLiteral("SELECT ") + TextoMomentoColuna(a.Ctx.codigo(), Coluna) + QStringLiteral(" FROM ") +
                        Tabela))
                qWarning() << q.lastError().text();
            while (q.next()) {
                const QString v = q.value(0).toString().trimmed();
                l << QDateTime(QDate::fromString(v.left(10), QStringLiteral("yyyy-MM-dd")),
                               QTime::fromString(v.mid(11, 8), QStringLiteral("HH:mm:ss")));
            }
            return l;
        };
        const QList<QDateTime> execucoes = momentos(QStringLiteral("DATHOR"), QStringLiteral("OX_HND"));
        const QList<QDateTime> emails = momentos(QStringLiteral("DATSOL"), QStringLiteral("OX_MAI"));
        QCOMPARE(execucoes.size(), 1);
        QCOMPARE(emails.size(), 1);
        for (const QDateTime &m : execucoes + emails)
            QVERIFY2(m >= antes.addSecs(-1) && m <= depois.addSecs(1),
                     qPrintable(m.toString(Qt::ISODate) + QLatin1Char(' ') + antes.toString(Qt::ISODate) +
                                QLatin1Char(' ') + depois.toString(Qt::ISODate)));
    }

    // Two Dravik wait on one database; the one whose run is in progress is killed
    // (SIGKILL): the other takes that run over as a new start would, within about a
    // minute: it tells it interrupted, gives the claim back and runs the task; the report
    // is queued once and the run recorded once.
    void outroAssumeExecucao()
    {
        Ambiente a = ambientePg(), b;
        QVERIFY(ambiente(QStringLiteral("pg"), &b, QStringLiteral("-assume")));
        b.Db = m_db;
        b.Ctx = m_ctx;
        QVERIFY(soEstas());
        QVERIFY(executa(QStringLiteral("DELETE FROM OX_HND")));
        QVERIFY(executa(QStringLiteral("DELETE FROM OX_MAI")));
        const QString titulo = tituloUnico(QStringLiteral("Assumida"));
        const QVariant seq = tarefa(titulo, {{"NOMCON", "Exemplos/Clientes por UF.QVF"}, {"CONSUL", "T"},
                                             {"FORMAI", "T"}, {"E_MAIL", "relatorio@aurora.example"},
                                             {"EMAERR", "suporte@aurora.example"}, {"FLGEST", 1}});
        QVERIFY(seq.isValid());
        QProcess pa, pb;
        const auto fim = qScopeGuard([&] {
            for (QProcess *p : {&pa, &pb}) {
                p->kill();
                p->waitForFinished();
            }
            soltaClientes();
            soEstas();
        });
        for (const auto &[p, x] : {std::pair{&pa, &a}, std::pair{&pb, &b}})
            QVERIFY(iniciaConfigurado(*p, x));
        QVERIFY(prende(a, QStringLiteral("LOCK TABLE CLIENTES IN ACCESS EXCLUSIVE MODE")));
        QVERIFY(executa(QStringLiteral("UPDATE OX_TAR SET FLGEST = 0 WHERE SEQUEN = ") + seq.toString()));
        const QString inicios = QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1");
        QVERIFY2(ombrix::test::esperaAte([&] { return conta(inicios) == 1 && esperandoTrava(a) > 0; }, 120000),
                 qPrintable(leArquivo(a.Log).right(2000) + leArquivo(b.Log).right(2000)));
        // The one that runs it, by the process its start record names.
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT SQLTXT FROM OX_HND WHERE QTDLIN = -1")) && q.next());
        const qint64 pid = q.value(0).toString().section(u' ', 1, 1).toLongLong();
        q.finish();
        QProcess &morto = pa.processId() == pid ? pa : pb;
        QProcess &vivo = pa.processId() == pid ? pb : pa;
        const Ambiente &x = pa.processId() == pid ? b : a;
        QVERIFY2(morto.processId() == pid, qPrintable(QString::number(pid)));
        morto.kill();
        morto.waitForFinished();
        soltaClientes();
        QVERIFY(relatorioUmaVez(a, titulo, x.Log, 180));
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE LOGCON LIKE 'Execução interrompida: a tarefa ") +
                       titulo + QStringLiteral(" %o programa foi encerrado durante a execução%'")),
                 1);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE MAI_TO = 'suporte@aurora.example'")), 1);
        QVERIFY(terminaEmOrdem(vivo, x.Log, x.Home));
        QCOMPARE(conta(relatorios()), 1);
    }

    // A Dravik on one computer is killed (SIGKILL) in the middle of a run; a Dravik on
    // another computer that shares the database (another computer's name in its
    // configuration) takes the run over once its sign of life is older than
    // TEMPO_EXECUCAO_ABANDONADA: it tells it once (run log, log, one mail to the error
    // address), gives the claim back and runs the task; the report is queued once. While
    // the run's query waits on the server (PostgreSQL, MariaDB: a table the test holds),
    // the sign goes on.
    void outroComputadorAssume_data() { linhasDosServidores(); }
    void outroComputadorAssume()
    {
        QFETCH(QString, servidor);
        Ambiente a, b;
        QVariant seq;
        const QString titulo = tituloUnico(QStringLiteral("Abandonada"));
        QVERIFY(soATarefa(servidor, titulo, &a, &seq));
        QVERIFY(ambiente(servidor, &b, QStringLiteral("-outro")));
        if (!b.Db.isValid()) {
            b.Db = a.Db;
            b.Ctx = a.Ctx;
        }
        QVERIFY(comRelatorio(a, seq));
        DravikDoTeste pa, pb;
        const auto fim = qScopeGuard([&] {
            for (QProcess *p : {static_cast<QProcess *>(&pa), static_cast<QProcess *>(&pb)}) {
                p->kill();
                p->waitForFinished();
            }
            soltaClientes();
            if (a.Firebird)
                executa(a.Db, QStringLiteral("DROP TRIGGER OX_MAI_TRAVA_TESTE"));
            defineComputador(a, {}, 0);
            defineComputador(b, {}, 0);
            soEstas(a.Db);
        });
        QVERIFY(defineComputador(a, QStringLiteral("computador-a"), 5));
        QVERIFY(defineComputador(b, QStringLiteral("computador-b"), 5));
        // The run waits on the server: its query (a table held) where the server can hold
        // one, else its report's mail.
        if (a.Firebird) {
            QVERIFY(executa(a.Db, QStringLiteral("CREATE TRIGGER OX_MAI_TRAVA_TESTE FOR OX_MAI BEFORE INSERT AS "
                                                 "BEGIN UPDATE OX_IDF SET CODLOJ = CODLOJ; END")));
            QVERIFY(prende(a, QStringLiteral("UPDATE OX_IDF SET CODLOJ = CODLOJ")));
        } else {
            QVERIFY(prende(a, a.MariaDB ? QStringLiteral("LOCK TABLES CLIENTES WRITE")
                                        : QStringLiteral("LOCK TABLE CLIENTES IN ACCESS EXCLUSIVE MODE")));
        }
        QVERIFY(iniciaDravik(pa, &a));
        const QString inicios = QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1");
        QVERIFY2(ombrix::test::esperaAte([&] { return conta(a.Db, inicios) == 1 && esperandoTrava(a) > 0; }, 180000),
                 qPrintable(QString::fromUtf8(pa.readAll()) + leArquivo(a.Log).right(3000)));
        // The start record names its computer; while the query waits, its sign goes on (a
        // few seconds after its start).
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1 AND NOMCOM = 'computador-a'")),
                 1);
        if (!a.Firebird)
            QVERIFY2(ombrix::test::esperaAte(
                         [&] { return conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDMIN < -3")) == 1; },
                         60000),
                     qPrintable(leArquivo(a.Log).right(3000)));
        pa.kill();
        pa.waitForFinished();
        soltaClientes();
        QCOMPARE(conta(a.Db, inicios), 1);

        QVERIFY(iniciaConfigurado(pb, &b));
        QVERIFY(relatorioUmaVez(a, titulo, b.Log, 180));
        const QString abandonada = QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE NOMCOM = 'computador-b' AND LOGCON LIKE "
                                                  "'Execução interrompida: a tarefa ") +
                                   titulo +
                                   QStringLiteral(" começou em % e não terminou: O Dravik do computador computador-a "
                                                  "deixou de dar sinal de vida durante a execução (último sinal em %'");
        QCOMPARE(conta(a.Db, abandonada), 1);
        QVERIFY(leArquivo(b.Log).contains(QStringLiteral("O Dravik do computador computador-a deixou de dar sinal de vida")));
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE MAI_TO = 'suporte@aurora.example' AND "
                                            "ASSUNT = 'Erro: Execução interrompida da tarefa ") +
                                 titulo + QLatin1Char('\'')),
                 1);
        // Once: the run told, and run again on computador-b; nothing else.
        QVERIFY(terminaEmOrdem(pb, b.Log, b.Home));
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND")), 2);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN > 0 AND NOMCOM = 'computador-b'")),
                 1);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_MAI")), 2);
        QCOMPARE(conta(a.Db, relatorios()), 1);
    }

    // The terminal of a console run closed (SIGHUP): Dravik ends in order, as with SIGTERM.
    void sighupTermina()
    {
        QVERIFY(soEstas());
        DravikDoTeste dravik;
        QVERIFY(iniciaConfigurado(dravik));
        QCOMPARE(::kill(pid_t(dravik.processId()), SIGHUP), 0);
        QVERIFY2(dravik.waitForFinished(60000), qPrintable(leArquivo(m_log).right(3000)));
        QCOMPARE(dravik.exitStatus(), QProcess::NormalExit);
        QCOMPARE(dravik.exitCode(), 0);
        QVERIFY(leArquivo(m_log).contains(QStringLiteral("Encerramento pedido pelo sistema (SIGHUP)")));
        QVERIFY(!QFileInfo::exists(trava(m_run.filePath(QStringLiteral("home")))));
    }

    // A start record left by a run whose process id another program uses now (after a
    // reboot, say): the run is told interrupted and the task runs again.
    void inicioComProcessoAlheio()
    {
        Ambiente a;
        QVariant seq;
        QVERIFY(soATarefa(QStringLiteral("pg"), QStringLiteral("Alheia"), &a, &seq));
        const auto fim = qScopeGuard([&] { soEstas(a.Db); });
        QProcess outro;
        outro.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(outro.waitForStarted());
        const auto mata = qScopeGuard([&] {
            outro.kill();
            outro.waitForFinished();
        });
        // The claim the crashed run made: the next run stored, its start record beside it,
        // naming the live process under an identity of its own.
        QVERIFY(executa(a.Db, QStringLiteral("UPDATE OX_TAR SET DATHOR = '2026-01-02 06:00:00' WHERE SEQUEN = ") +
                                  seq.toString()));
        QSqlQuery i(a.Db);
        QVERIFY(i.prepare(QStringLiteral("INSERT INTO OX_HND (CODFIL, DATHOR, NOMCON, QTDMIN, QTDLIN, FILUSU, CODUSU, "
                                         "SERVER, NOMCOM, SQLTXT, LOGCON) SELECT CODLOJ, ?, ?, 0, '-1', '001', '002', "
                                         "'T', ?, ?, ? FROM OX_IDF")));
        i.addBindValue(QDateTime(QDate(2026, 1, 1), QTime(6, 0, 1)));
        i.addBindValue(QStringLiteral("Clientes por UF.QVF"));
        i.addBindValue(QSysInfo::machineHostName());
        i.addBindValue(QStringLiteral("PID %1 INSTANCIA outro-boot/12 DEVIDA 2026-01-01T06:00:00 PROXIMA "
                                      "2026-01-02T06:00:00")
                           .arg(outro.processId()));
        QSqlQuery c(a.Db);
        QVERIFY(c.exec(QStringLiteral("SELECT CODFIL FROM OX_TAR WHERE SEQUEN = ") + seq.toString()) && c.next());
        i.addBindValue(QStringLiteral("Execução iniciada da tarefa Alheia (") + c.value(0).toString().trimmed() +
                       QLatin1Char('/') + seq.toString() + QLatin1Char(')'));
        QVERIFY2(i.exec(), qPrintable(i.lastError().text()));
        QString saida, erros;
        const int status = executaEXT(&saida, &erros, {}, &a);
        QVERIFY2(saida.contains(QStringLiteral("Execução interrompida: a tarefa Alheia começou em ")), qPrintable(saida));
        QCOMPARE(status, 0);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = -1")), 0);
        QCOMPARE(conta(a.Db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN > 0")), 1);
        QSqlQuery q(a.Db);
        QVERIFY(q.exec(QStringLiteral("SELECT DATHOR FROM OX_TAR WHERE SEQUEN = ") + seq.toString()) && q.next());
        QVERIFY(q.value(0).toDateTime() > QDateTime(QDate(2026, 1, 2), QTime(6, 0)));
    }
};

QTEST_GUILESS_MAIN(TstDravikProcesso)
#include "tst_dravikprocesso.moc"
