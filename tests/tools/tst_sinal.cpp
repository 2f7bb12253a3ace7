// Each administration tool, started as a user starts it (its login on the screen), ends by
// itself on SIGTERM as closing its window does: a normal exit with status 0, not a death by
// the signal. The signal is sent once the tool has taken it over (its handler installed).
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// True when the process handles SIGTERM itself (its caught-signals mask has the bit).
bool trataSigterm(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mascara = l.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mascara & (1ULL << (SIGTERM - 1)));
        }
    return false;
}
} // namespace

class TstSinal : public QObject
{
    Q_OBJECT
private slots:
    void termina_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::newRow("Mendrel") << QStringLiteral(OMBRIX_MENDREL);
        QTest::newRow("Quiros") << QStringLiteral(OMBRIX_QUIROS);
        QTest::newRow("Tarnel") << QStringLiteral(OMBRIX_TARNEL);
        QTest::newRow("Pellux") << QStringLiteral(OMBRIX_PELLUX);
    }
    void termina()
    {
        QFETCH(QString, programa);
        QTemporaryDir casa;
        QVERIFY(casa.isValid());
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("OMBRIX_HOME"), casa.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(casa.path());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(programa, {});
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(trataSigterm(p.processId()) || p.state() == QProcess::NotRunning, 60000);
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), SIGTERM);
        const bool terminou = p.waitForFinished(30000);
        if (!terminou) {
            p.kill();
            p.waitForFinished();
        }
        QVERIFY2(terminou, "the tool did not end on SIGTERM");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TstSinal)
#include "tst_sinal.moc"
