#pragma once
// Runs one of the suite's command-line programs as a user does and keeps what it said.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace teste {

struct Execucao {
    int codigo = -1;   // exit code; -1 when the program did not start, crashed or hung
    QString saida;     // standard output (UTF-8)
    QString erros;     // standard error (UTF-8)
};

inline Execucao execute(const QString &programa, const QStringList &args, const QString &pasta = QString())
{
    QProcess p;
    if (!pasta.isEmpty())
        p.setWorkingDirectory(pasta);
    p.start(programa, args);
    Execucao r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.codigo = p.exitCode();
    r.saida = QString::fromUtf8(p.readAllStandardOutput());
    r.erros = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The columns of a table of runs: arguments, exit code, texts the standard output and the
// standard error must hold.
inline void colunasDeExecucao()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QStringList>("naSaida");
    QTest::addColumn<QStringList>("nosErros");
}

// Checks a run against one row of such a table (the caller stops on QTest::currentTestFailed()).
inline void confira(const Execucao &r, int codigo, const QStringList &naSaida, const QStringList &nosErros)
{
    QCOMPARE(r.codigo, codigo);
    for (const QString &t : naSaida)
        QVERIFY2(r.saida.contains(t), qPrintable(t + " em:\n" + r.saida));
    for (const QString &t : nosErros)
        QVERIFY2(r.erros.contains(t), qPrintable(t + " em:\n" + r.erros));
}

} // namespace teste
