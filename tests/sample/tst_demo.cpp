// scripts/demo as a new user meets it, with the package and build tools replaced by
// stand-ins that record their calls: without a screen it explains how to run it and
// touches nothing; with one it builds only the program it starts.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Climbs three directories above the build-time test data directory to reach the checkout root.
// The demo script path is built from this root.
QString repoDir() { return QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../..")); }

// Writes a shell stub and makes it executable by its owner only. It returns false if the file
// cannot be opened or the permissions cannot be set, and each caller wraps the result in QVERIFY.
bool writeTool(const QString &path, const QByteArray &body)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("#!/bin/sh\n" + body);
    f.close();
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

class TstDemo : public QObject
{
    Q_OBJECT

private slots:
    void startsOnlyWhatItShows_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("edition");
        // The expected tail of the only "cmake --build" line in the log. For example, the "dravik"
        // row expects the Dravik target, while both plain rows expect OmbrixBI.
        QTest::addColumn<QString>("build"); // the build call recorded; empty: none at all
        QTest::newRow("sem tela") << "" << "" << "" << "";
        QTest::newRow("sem tela, dravik") << "" << "" << "dravik" << "";
        QTest::newRow("cliente") << ":77" << "" << "" << "--target OmbrixBI ombrix_demo_prepare";
        QTest::newRow("dravik") << ":77" << "" << "dravik" << "--target Dravik ombrix_demo_prepare";
        // Only WAYLAND_DISPLAY is set here, and it counts as a screen just as DISPLAY does.
        QTest::newRow("wayland") << "" << "wayland-9" << "" << "--target OmbrixBI ombrix_demo_prepare";
    }
    void startsOnlyWhatItShows()
    {
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, edition);
        QFETCH(QString, build);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString bin = tmp.filePath("bin");
        const QString log = tmp.filePath("calls.log");
        QVERIFY(QDir().mkpath(bin));
        // Every stub starts with this line, so each call appends "toolname args" to the log before
        // the stub acts.
        const QByteArray record = "echo \"$(basename \"$0\") $*\" >> '" + log.toUtf8() + "'\n";
        // Every package counts as installed; the build stops with an error, so nothing
        // after it runs.
        QVERIFY(writeTool(bin + "/dpkg-query", record + "echo 'install ok installed'\n"));
        // Configure calls succeed and only "--build" fails. That makes the build the last step the
        // script reaches, and its non-zero exit is checked below.
        QVERIFY(writeTool(bin + "/cmake", record + "[ \"$1\" = --build ] && exit 1\nexit 0\n"));
        // Any attempt to install packages, raise privileges or start a virtual screen is logged
        // and fails.
        for (const char *tool : {"apt-get", "sudo", "xvfb-run"})
            QVERIFY(writeTool(bin + "/" + tool, record + "exit 1\n"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Putting bin first lets the stubs shadow the real tools.
        env.insert("PATH", bin + ":" + env.value("PATH"));
        env.insert("OMBRIX_BUILD_DIR", tmp.filePath("build"));
        // Both variables are cleared first, so only the row's values decide whether a screen
        // exists.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        if (!display.isEmpty())
            env.insert("DISPLAY", display);
        if (!wayland.isEmpty())
            env.insert("WAYLAND_DISPLAY", wayland);
        QProcess demo;
        demo.setProcessEnvironment(env);
        demo.setProcessChannelMode(QProcess::MergedChannels);
        // With stdin at the null device, any prompt reads end-of-file instead of waiting.
        demo.setStandardInputFile(QProcess::nullDevice());
        QStringList args;
        if (!edition.isEmpty())
            args << edition;
        demo.start(repoDir() + "/scripts/demo", args);
        QVERIFY(demo.waitForFinished(60000));
        const QString out = QString::fromUtf8(demo.readAll());
        QFile f(log);
        // The log exists only if some stub ran, so a missing file means no calls.
        const QString calls = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        // Every row ends in failure: either the script refuses for lack of a screen, or the stub
        // build fails.
        QVERIFY2(demo.exitCode() != 0, qPrintable(out));

        if (build.isEmpty()) {
            QVERIFY2(out.contains(QStringLiteral("nenhuma tela disponível")), qPrintable(out));
            QVERIFY2(out.contains(QLatin1String("xvfb-run")), qPrintable(out));
            QVERIFY2(out.contains(QLatin1String("VNC")), qPrintable(out));
            // Not even the dpkg-query package check may run when there is no screen.
            QVERIFY2(calls.isEmpty(), qPrintable(calls));
            return;
        }
        const QStringList lines = calls.split(u'\n', Qt::SkipEmptyParts);
        QStringList builds;
        for (const QString &l : lines)
            if (l.startsWith(QLatin1String("cmake --build")))
                builds << l;
        // Exactly one build call, whatever configure calls came before it.
        QCOMPARE(builds.size(), 1);
        // The check uses endsWith because the arguments before the target include the temporary
        // build directory.
        QVERIFY2(builds[0].endsWith(build), qPrintable(builds[0]));
        QVERIFY2(!out.contains(QLatin1String("nenhuma tela")), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TstDemo)
#include "tst_demo.moc"
