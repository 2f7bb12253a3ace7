// The headless demo path of the server edition end to end: "./scripts/demo dravik EXT=T"
// with no screen starts its own sample server (PostgreSQL, then MariaDB), logs in as the sample user, runs
// the due sample tasks (their saved analyses from the sample format library), writes their
// files into the working folder, records the runs (OX_HND) and queues their mail (OX_MAI)
// with its attachments filed in the company's public folder (OX_ANX), then exits and stops
// its servers.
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
    void executaTarefasSemTela_data();
    void executaTarefasSemTela();
};

void tst_DemoDravik::executaTarefasSemTela_data()
{
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<bool>("instalado");
    QTest::addColumn<QString>("contagem");
    QTest::newRow("PostgreSQL")
        << "pg"
        << (!QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty() &&
            !QStandardPaths::findExecutable(QStringLiteral("pg_ctl"), {QStringLiteral("/usr/lib/postgresql/15/bin")})
                 .isEmpty())
        << "psql -h \"$OMBRIX_RUN_DIR/pg\" -p \"$OMBRIX_PG_PORT\" -U postgres -d \"$OMBRIX_PG_DB\" -Atc "
           "\"SELECT COUNT(*) FROM ombrix.$t\"";
    QTest::newRow("MariaDB")
        << "my"
        << (!QStandardPaths::findExecutable(QStringLiteral("mariadb")).isEmpty() &&
            !QStandardPaths::findExecutable(QStringLiteral("mariadbd"), {QStringLiteral("/usr/sbin")}).isEmpty())
        << "MYSQL_PWD=\"$OMBRIX_DB_PASSWORD\" mariadb --no-defaults -h 127.0.0.1 -P \"$OMBRIX_MY_PORT\" "
           "-u \"$OMBRIX_DB_USER\" -N -B \"$OMBRIX_MY_DB\" -e \"SELECT COUNT(*) FROM $t\"";
}

void tst_DemoDravik::executaTarefasSemTela()
{
    QFETCH(QString, servidor);
    QFETCH(bool, instalado);
    QFETCH(QString, contagem);
    if (!instalado) {
        if (qEnvironmentVariableIntValue("OMBRIX_REQUIRE_SERVERS"))
            QFAIL("the sample server is required");
        QSKIP("the sample server is not installed on this machine");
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
    env.insert(QStringLiteral("OMBRIX_DEMO_SERVER"), servidor);
    // Counted while the demo's server still runs.
    env.insert(QStringLiteral("OMBRIX_DEMO_AFTER"), QStringLiteral("for t in OX_HND OX_MAI OX_ANX; do ") + contagem +
                                                        QStringLiteral("; done > \"$OMBRIX_RUN_DIR/contagens.txt\""));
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
    QVERIFY2(!saida.contains(QStringLiteral("Informe um caminho público")), qPrintable(saida));

    QFile contagens(run + QStringLiteral("/contagens.txt"));
    QVERIFY2(contagens.open(QIODevice::ReadOnly), qPrintable(saida));
    const QStringList n = QString::fromLatin1(contagens.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(n.size(), 3);
    QCOMPARE(n.at(0).toInt(), 2); // both sample tasks ran and logged
    QCOMPARE(n.at(1).toInt(), 2); // one mail each
    QVERIFY2(n.at(2).toInt() >= 2, qPrintable(saida)); // their attachments, filed
    QVERIFY(!QDir(trabalho + QStringLiteral("/Publico/Emails")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // The demo stopped its servers.
    QVERIFY(!QFileInfo::exists(run + u'/' + servidor + QStringLiteral(".pid")));
}

QTEST_GUILESS_MAIN(tst_DemoDravik)
#include "tst_demodravik.moc"
