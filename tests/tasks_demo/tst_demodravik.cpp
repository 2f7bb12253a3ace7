// The headless demo path of the server edition end to end: "./scripts/demo dravik EXT=T"
// with no screen starts its own PostgreSQL sample server, logs in as the sample user, runs
// the due sample tasks (their saved analyses from the sample format library), writes their
// files into the working folder, records the runs (OX_HND) and queues their mail (OX_MAI),
// then exits and stops its servers.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class tst_DemoDravik : public QObject
{
    Q_OBJECT
private slots:
    void executaTarefasSemTela();
};

void tst_DemoDravik::executaTarefasSemTela()
{
    if (QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pg_ctl"), {QStringLiteral("/usr/lib/postgresql/15/bin")}).isEmpty()) {
        if (qEnvironmentVariableIntValue("OMBRIX_REQUIRE_SERVERS"))
            QFAIL("PostgreSQL is required");
        QSKIP("no PostgreSQL on this machine");
    }
    const QDir fontes(QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../..")));
    const QString build = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).canonicalPath();
    QVERIFY(QFileInfo(build + QStringLiteral("/editions/server/Dravik")).isExecutable());
    QTemporaryDir execucao;
    QVERIFY(execucao.isValid());
    const QString run = execucao.path();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the demo chooses it itself
    env.insert(QStringLiteral("OMBRIX_BUILD_DIR"), build);
    env.insert(QStringLiteral("OMBRIX_DEMO_RUN_DIR"), run);
    env.insert(QStringLiteral("OMBRIX_DEMO_SERVER"), QStringLiteral("pg"));
    // Counted while the demo's server still runs.
    env.insert(QStringLiteral("OMBRIX_DEMO_AFTER"),
               QStringLiteral("for t in OX_HND OX_MAI; do psql -h \"$OMBRIX_RUN_DIR/pg\" -p \"$OMBRIX_PG_PORT\" "
                              "-U postgres -d \"$OMBRIX_PG_DB\" -Atc \"SELECT COUNT(*) FROM ombrix.$t\"; done "
                              "> \"$OMBRIX_RUN_DIR/contagens.txt\""));
    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral("bash"), {fontes.filePath(QStringLiteral("scripts/demo")), QStringLiteral("dravik"),
                                        QStringLiteral("EXT=T")});
    QVERIFY(demo.waitForStarted());
    QVERIFY2(demo.waitForFinished(480000), "the demo did not end");
    const QString saida = QString::fromUtf8(demo.readAll());
    QVERIFY2(demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0, qPrintable(saida));

    const QString trabalho = run + QStringLiteral("/work");
    QVERIFY2(saida.contains(QStringLiteral("Pasta de trabalho: ") + trabalho), qPrintable(saida));
    for (const char *arquivo : {"Relatorios/VendasDia (Consulta).PDF", "Relatorios/Estoque (Consulta).TXT"}) {
        const QFileInfo f(trabalho + u'/' + QString::fromLatin1(arquivo));
        QVERIFY2(f.isFile() && f.size() > 0, arquivo);
    }
    QFile pdf(trabalho + QStringLiteral("/Relatorios/VendasDia (Consulta).PDF"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY2(!saida.contains(QStringLiteral("não está disponível")), qPrintable(saida));

    QFile contagens(run + QStringLiteral("/contagens.txt"));
    QVERIFY2(contagens.open(QIODevice::ReadOnly), qPrintable(saida));
    const QStringList n = QString::fromLatin1(contagens.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(n.size(), 2);
    QCOMPARE(n.at(0).toInt(), 2); // both sample tasks ran and logged
    QCOMPARE(n.at(1).toInt(), 2); // one mail each
    // The demo stopped its servers.
    QVERIFY(!QFileInfo::exists(run + QStringLiteral("/pg.pid")));
}

QTEST_GUILESS_MAIN(tst_DemoDravik)
#include "tst_demodravik.moc"
