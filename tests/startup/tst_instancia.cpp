// One instance per user: a second start raises the first and ends.
#include "core/qvufnger_cripto.h"
#include "platform/inifile.h"
#include "platform/singleinstance/singleinstance.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Three scenarios: the lock-and-activation protocol inside one process, a lock held by an instance
// that never listens, and real program starts checked through the key file's Handle entry and the
// program's log.
class TstInstancia : public QObject
{
    Q_OBJECT
private slots:
    void protocolo();
    void travaSemResposta();
    void segundaExecucao_data();
    void segundaExecucao();
};

// The first instance takes the lock and listens. A second instance on another thread fails the
// lock and asks the first to come forward, which must raise activationRequested exactly once.
void TstInstancia::protocolo()
{
    QTemporaryDir home;
    // Each test points OMBRIX_HOME at its own empty temporary directory before any SingleInstance
    // is built.
    qputenv("OMBRIX_HOME", home.path().toUtf8());
    ombrix::SingleInstance primeira(QStringLiteral("Teste"));
    QVERIFY(primeira.tryLock());
    QVERIFY(primeira.listen());
    QSignalSpy pedido(&primeira, &ombrix::SingleInstance::activationRequested);
    // The second instance runs on its own thread because activateRunning blocks the caller.
    // Meanwhile QTRY_COMPARE below keeps this thread's event loop turning, so the first instance's
    // listener can take the connection.
    QThread *t = QThread::create([] {
        ombrix::SingleInstance segunda(QStringLiteral("Teste"));
        if (!segunda.tryLock())
            segunda.activateRunning(3000);
    });
    t->start();
    QTRY_COMPARE(pedido.count(), 1);
    // The thread must have finished before it is deleted; a hang beyond 5000 ms fails here
    // instead.
    QVERIFY(t->wait(5000));
    delete t;
    // With WriteOther and ReadOther masked out, the result must be empty, so other users can
    // neither read nor write the socket file.
    QCOMPARE(QFileInfo(primeira.socketPath()).permissions() & (QFileDevice::WriteOther | QFileDevice::ReadOther),
             QFileDevice::Permissions());
}

void TstInstancia::travaSemResposta()
{
    QTemporaryDir home;
    qputenv("OMBRIX_HOME", home.path().toUtf8());
    ombrix::SingleInstance primeira(QStringLiteral("Teste"));
    QVERIFY(primeira.tryLock()); // holds the lock, never listens
    ombrix::SingleInstance segunda(QStringLiteral("Teste"));
    QVERIFY(!segunda.tryLock());
    // With nobody listening, activation gives up after 500 and returns false.
    QVERIFY(!segunda.activateRunning(500));
}

void TstInstancia::segundaExecucao_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("secao");
    QTest::addColumn<QString>("linhaSegunda");
    // The rows give the program, the key INI it writes its Handle to, the section in that INI, and
    // a line the first instance must log when a second start wakes it; an empty line skips that
    // check.
    QTest::newRow("OmbrixBI") << PROGRAMA_CLIENTE << "OMBRIXBI.INI" << "OmbrixBI"
                              << "Project - Ombrix BI ja foi carregado em memoria";
    QTest::newRow("Dravik") << PROGRAMA_SERVIDOR << "OMBRIXKELD.INI" << "QuorviaServer" << "";
}

void TstInstancia::segundaExecucao()
{
    QFETCH(QString, programa);
    QFETCH(QString, chave);
    QFETCH(QString, secao);
    QFETCH(QString, linhaSegunda);
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    // completeBaseName drops only the last suffix, so a program "ombrixbi" gives
    // config/ombrixbi.Ini and tmp/ombrixbi.lbi.
    const QString base = QFileInfo(programa).completeBaseName();
    {
        ombrix::IniFile ini(home.filePath(QStringLiteral("config/") + base + QStringLiteral(".Ini")));
        ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("USUARIO_KILL"), Criptograr(QStringLiteral("SYSDBA")));
        ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("SENHA_KILL"), Criptograr(QStringLiteral("masterkey")));
        // The block closes the IniFile before any program starts; UpdateFile must have written it
        // to disk.
        QVERIFY(ini.UpdateFile());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMBRIX_HOME"), home.path());
    env.insert(QStringLiteral("OMBRIX_DEFAULT_PRINTER"), QStringLiteral("PDF"));
    // Offscreen lets the GUI program run with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString arquivoChave = home.filePath(QStringLiteral("config/") + chave);
    const QString log = home.filePath(QStringLiteral("tmp/") + base + QStringLiteral(".lbi"));
    // The key file is read anew on each call, so polling sees the program's writes; a missing
    // entry gives 0.
    auto handle = [&] { return ombrix::IniFile(arquivoChave).ReadInteger(secao, QStringLiteral("Handle"), 0); };
    auto conteudoLog = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    QProcess primeira;
    primeira.setProcessEnvironment(env);
    primeira.start(programa, {});
    QVERIFY(primeira.waitForStarted());
    // The first instance counts as up once its own process id is stored as Handle, within 15 s.
    QTRY_COMPARE_WITH_TIMEOUT(handle(), static_cast<int>(primeira.processId()), 15000);

    QProcess segunda;
    segunda.setProcessEnvironment(env);
    segunda.start(programa, {});
    // The second start must end by itself, normally and with code 0.
    QVERIFY(segunda.waitForFinished(15000));
    QCOMPARE(segunda.exitStatus(), QProcess::NormalExit);
    QCOMPARE(segunda.exitCode(), 0);
    // The first one was asked to come to the front and is still running.
    QTRY_VERIFY_WITH_TIMEOUT(conteudoLog().contains(QLatin1String("RestaureJanela - ")), 10000);
    if (!linhaSegunda.isEmpty())
        QVERIFY(conteudoLog().contains(linhaSegunda));
    QCOMPARE(primeira.state(), QProcess::Running);
    // The second start left the Handle naming the first process.
    QCOMPARE(handle(), static_cast<int>(primeira.processId()));

    // After the first one died, the next start is a first instance again.
    primeira.kill();
    QVERIFY(primeira.waitForFinished(5000));
    QProcess terceira;
    terceira.setProcessEnvironment(env);
    terceira.start(programa, {});
    QVERIFY(terceira.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(handle(), static_cast<int>(terceira.processId()), 15000);
    // Cleanup only, so the wait result is ignored.
    terceira.kill();
    terceira.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TstInstancia)
#include "tst_instancia.moc"
