/*
 * Tests the run log. GravaLog appends CRLF lines to a file that ArquivoLog places under
 * OMBRIX_HOME/tmp, named after the executable with the ".lbi" extension. Each file opens with a
 * version line. Plain lines are written as given, and the others get a date and time stamp. Once
 * the size limit is passed, the log is set aside, and an unusable home folder leaves the log with
 * no path. init points OMBRIX_HOME at the shared temporary folder, restarts the log state as a new
 * run and switches logging off, so every test begins the same way.
 */
#include "core/qvufnger_log.h"
#include "core/qvulogtamanho.h"
#include "core/qvufnger_tipos.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestLog : public QObject
{
    Q_OBJECT
    QTemporaryDir home;

    // Reads the log as UTF-8 and splits it on CRLF. Chopping the final CRLF avoids an empty last
    // element, so the count equals the lines written. A file that cannot be opened gives an empty
    // list.
    QStringList linhas()
    {
        QFile f(ArquivoLog());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString t = QString::fromUtf8(f.readAll());
        if (t.endsWith(QStringLiteral("\r\n")))
            t.chop(2);
        return t.split(QStringLiteral("\r\n"));
    }

private slots:
    void init()
    {
        // The same home folder serves every test. Restarting the state makes each test behave as a
        // fresh run, which, as novaExecucaoRecomecaEArquivoApagado shows, starts the file over.
        qputenv("OMBRIX_HOME", home.path().toUtf8());
        ombrix::log::reiniciaParaTeste();
        DefineLogAtivo(false);
    }

    void primeiraLinhaEFormas()
    {
        GravaLog(QStringLiteral("nada"));                       // off, not forced: nothing
        QVERIFY(ArquivoLog().isEmpty() || !QFile::exists(ArquivoLog()));
        GravaLog(QStringLiteral("SELECT 1"), false);            // plain: always
        GravaLog(QStringLiteral("Erro - forçado"), true, true); // forced
        DefineLogAtivo(true);
        GravaLog(QStringLiteral("Rotina - Inicio"));
        GravaLog(QString());
        const QStringList l = linhas();
        // There are five lines: the version line plus the four writes made after "nada", which was
        // dropped because logging was off and not forced.
        QCOMPARE(l.size(), 5);
        QVERIFY(l[0].startsWith(QStringLiteral("Versao 3.3a - R3 ")));
        QCOMPARE(l[1], QStringLiteral("SELECT 1"));
        const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} - \\d\\d:\\d\\d:\\d\\d:\\d{3} : "));
        QVERIFY(stamp.match(l[2]).hasMatch());
        QVERIFY(l[2].endsWith(QStringLiteral(" : Erro - forçado")));
        QVERIFY(l[3].endsWith(QStringLiteral(" : Rotina - Inicio")));
        QVERIFY(stamp.match(l[4]).hasMatch());
        // An empty message leaves the stamp alone: "dd/mm/yyyy" (10) plus " - " (3) plus
        // "hh:mm:ss:zzz" (12) plus " : " (3) gives 28 characters.
        QCOMPARE(l[4].size(), 28);
        QCOMPARE(ArquivoLog(), home.path() + QStringLiteral("/tmp/") + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".lbi"));
    }

    void novaExecucaoRecomecaEArquivoApagado()
    {
        GravaLog(QStringLiteral("run 1"), false);
        // A new run starts the file over with its version line, so "run 1" is gone and only two
        // lines remain.
        ombrix::log::reiniciaParaTeste();
        GravaLog(QStringLiteral("run 2"), false);
        QCOMPARE(linhas().size(), 2);
        QCOMPARE(linhas().at(1), QStringLiteral("run 2"));
        // If the file disappears during a run, the next write recreates it and puts the version
        // line first again.
        QFile::remove(ArquivoLog());
        GravaLog(QStringLiteral("depois"), false);
        QStringList l = linhas();
        QCOMPARE(l.size(), 2);
        QVERIFY(l[0].startsWith(QStringLiteral("Versao ")));
    }

    // A log that reaches its size while the program runs is set aside (the one set aside
    // before is gone) and a new log begins with the version line; the previous run's log
    // stays where it was.
    void rodaPorTamanho()
    {
        // Sets a 200-byte limit so that a single 150-character line passes it.
        ombrix::log::defineTamanhoMaximoParaTeste(200);
        GravaLog(QStringLiteral("primeira"), false);
        const auto escreve = [](const QString &Caminho, const QByteArray &Texto) {
            QFile f(Caminho);
            return f.open(QIODevice::WriteOnly) && f.write(Texto) == Texto.size();
        };
        const auto le = [](const QString &Caminho) {
            QFile f(Caminho);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        // Seeds the previous run's file and an older set-aside file, to check which of the two
        // rotation replaces.
        QVERIFY(escreve(ArquivoLogAnterior(ArquivoLog()), "da execução anterior"));
        QVERIFY(escreve(ArquivoLogCheio(ArquivoLog()), "posto de lado antes"));
        const QString longa(150, u'x');
        GravaLog(longa, false); // the file is past 200 bytes now
        // Three lines remain: version, "primeira" and the long one. Rotation happens on the write
        // after the limit is passed, not on the write that crosses it.
        QCOMPARE(linhas().size(), 3);
        GravaLog(QStringLiteral("depois"), false);
        const QStringList l = linhas();
        QCOMPARE(l.size(), 2);
        QVERIFY(l[0].startsWith(QStringLiteral("Versao ")));
        QCOMPARE(l[1], QStringLiteral("depois"));
        const QString cheio = le(ArquivoLogCheio(ArquivoLog()));
        QVERIFY(cheio.contains(QStringLiteral("primeira")));
        QVERIFY(cheio.contains(longa));
        QVERIFY(!cheio.contains(QStringLiteral("posto de lado antes")));
        QCOMPARE(le(ArquivoLogAnterior(ArquivoLog())), QStringLiteral("da execução anterior"));
    }

    void pastaInutilizavelNaoInterrompe()
    {
        QTemporaryDir outro;
        QFile arq(outro.path() + QStringLiteral("/arquivo"));
        QVERIFY(arq.open(QIODevice::WriteOnly));
        arq.close();
        // OMBRIX_HOME is a file: no folder can be made below it.
        qputenv("OMBRIX_HOME", arq.fileName().toUtf8());
        ombrix::log::reiniciaParaTeste();
        GravaLog(QStringLiteral("sem pasta"), false, true);
        // With no folder that can be made, ArquivoLog is empty and the forced write returns
        // without stopping the test.
        QVERIFY(ArquivoLog().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
