// scripts/lib/servers.sh on bad input: a sample script that the server
// refuses stops the start with the server's own message and leaves no server
// running; an unknown server name is refused before anything starts.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Names a recorded process that still runs. An ended process that its parent has not
// reaped yet (state Z) does not run: it holds no port or file.
#define LIVE_CHECK                                                                                                    \
    "st=$(sed -n 's/^.*) \\(.\\).*$/\\1/p' /proc/$p/stat 2>/dev/null); "                                             \
    "[ -n \"$st\" ] && [ \"$st\" != Z ] && echo \"AINDA VIVO $p ($st)\"; "

namespace {

QString repoDir() { return QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../..")); }

struct Run {
    int exitCode = -1;
    QString output;
};

// Sources the library in a fresh bash and starts the given servers in
// <folder>/run, reading the sample from <sampleRoot>/sample.
Run startServers(const QString &folder, const QString &sampleRoot, const QString &servers)
{
    QProcess bash;
    bash.setProcessChannelMode(QProcess::MergedChannels);
    // After the start, the recorded servers are stopped and any that still
    // lives is named.
    const QString script = QStringLiteral(
        // Never touch the servers of the run that started this test.
        "unset OMBRIX_RUN_DIR; source \"$1/scripts/lib/servers.sh\"; OMBRIX_ROOT_DIR=\"$2\"; "
        "ombrix_start_servers \"$3/run\" $4; rc=$?; "
        "pids=$(cat \"$3\"/run/*.pid 2>/dev/null); echo \"servidores gravados: $pids\"; "
        "ombrix_stop_servers \"$3/run\"; for p in $pids; do " LIVE_CHECK " done; "
        "exit $rc");
    bash.start(QStringLiteral("bash"), {"-c", script, "bash", repoDir(), sampleRoot, folder, servers});
    Run r;
    if (!bash.waitForFinished(120000)) {
        bash.kill();
        bash.waitForFinished();
        r.output = QStringLiteral("tempo esgotado");
        return r;
    }
    r.exitCode = bash.exitCode();
    r.output = QString::fromUtf8(bash.readAll());
    return r;
}

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir src(from);
    for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir() ? !copyTree(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

class TstServers : public QObject
{
    Q_OBJECT

private slots:
    void failingScriptStopsWithServerMessage();
    void unknownServerRefused();
    void stopDoesNotWaitForAnUnreapedServer();
};

void TstServers::failingScriptStopsWithServerMessage()
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/firebird")) || QStandardPaths::findExecutable("isql-fb").isEmpty())
        QFAIL("Firebird is missing; scripts/lib/deps.sh installs it (firebird3.0-server, firebird3.0-utils)");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(copyTree(repoDir() + "/sample", tmp.path() + "/sample"));
    QFile schema(tmp.path() + "/sample/firebird/schema.sql");
    QVERIFY(schema.open(QIODevice::Append));
    schema.write("CREATE TABLE QUEBRADA (X TIPO_QUE_NAO_EXISTE);\n");
    schema.close();

    const Run r = startServers(tmp.path(), tmp.path(), QStringLiteral("fb"));
    QVERIFY2(r.exitCode != 0, qPrintable(r.output));
    QVERIFY2(r.output.contains(QLatin1String("falha ao carregar o banco de exemplo")), qPrintable(r.output));
    // The server's own words and the statement it refused.
    QVERIFY2(r.output.contains(QLatin1String("TIPO_QUE_NAO_EXISTE")), qPrintable(r.output));
    QVERIFY2(r.output.contains(QLatin1String("SQLSTATE")), qPrintable(r.output));
    // The server had started, and nothing of that run is left running.
    QVERIFY2(QRegularExpression(QStringLiteral("servidores gravados: \\d+")).match(r.output).hasMatch(),
             qPrintable(r.output));
    QVERIFY2(!r.output.contains(QLatin1String("AINDA VIVO")), qPrintable(r.output));
}

void TstServers::unknownServerRefused()
{
    QTemporaryDir tmp;
    const Run r = startServers(tmp.path(), repoDir(), QStringLiteral("oracle"));
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.output.contains(QLatin1String("servidor desconhecido: oracle")), qPrintable(r.output));
    QVERIFY(!QDir(tmp.path() + "/run").exists());
}

// A recorded server whose parent never reaps it stays behind as a zombie once it ends:
// the stop sees that it has ended instead of waiting for it and killing it.
void TstServers::stopDoesNotWaitForAnUnreapedServer()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QDir().mkpath(tmp.path() + "/run"));
    QProcess bash;
    bash.setProcessChannelMode(QProcess::MergedChannels);
    const QString script = QStringLiteral(
        "unset OMBRIX_RUN_DIR; source \"$1/scripts/lib/servers.sh\"; run=\"$2/run\"; "
        // The parent becomes a sleep that never waits for its child.
        "( python3 -c 'import time; time.sleep(120)' & echo $! > \"$run/smtp.pid\"; exec sleep 120 ) & holder=$!; "
        "for i in $(seq 300); do [ -s \"$run/smtp.pid\" ] && break; sleep 0.1; done; p=$(cat \"$run/smtp.pid\"); "
        "for i in $(seq 300); do [ \"$(cat /proc/$p/comm 2>/dev/null)\" = python3 ] && break; sleep 0.1; done; "
        // A forced kill, should the stop send one, is named.
        "kill() { case \"$1\" in -KILL|-9) echo \"MORTO A FORCA: ${*:2}\" ;; esac; builtin kill \"$@\"; }; "
        "ombrix_stop_servers \"$run\"; echo \"parada terminada\"; "
        // The unreaped server's wait status (field 52 of its stat): the signal that ended it.
        "echo \"sinal de termino: $(( $(sed 's/^.*) //' /proc/$p/stat | cut -d' ' -f50) & 127 ))\"; " LIVE_CHECK
        "builtin kill $holder; exit 0");
    bash.start(QStringLiteral("bash"), {"-c", script, "bash", repoDir(), tmp.path()});
    QVERIFY(bash.waitForFinished(90000));
    const QString out = QString::fromUtf8(bash.readAll());
    QVERIFY2(out.contains(QLatin1String("parada terminada")), qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("AINDA VIVO")), qPrintable(out));
    // It ended on the polite signal, and the stop saw that: it never waited out its time
    // to kill what had already ended.
    QVERIFY2(out.contains(QLatin1String("sinal de termino: 15")), qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("MORTO A FORCA")), qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("processo que não terminou")), qPrintable(out));
}

QTEST_GUILESS_MAIN(TstServers)
#include "tst_servers.moc"
