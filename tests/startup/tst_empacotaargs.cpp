// ombrix_empacota's arguments: the two files apart from the login, and a password that
// need not be on the command line (environment or standard input).
#include "editions/workstation/empacota.h"

#include <QTest>

class TstEmpacotaArgs : public QObject {
    Q_OBJECT
private slots:
    void argumentos_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("ambiente");  // OMBRIX_SENHA; null: unset
        QTest::addColumn<QStringList>("login");
        // On the command line, PAS=x is kept over the environment's "outra", and USU between the
        // files does not change their order.
        QTest::newRow("na linha") << QStringList{"a.QVF", "USU=ANA", "b.QVD", "PAS=x"} << QString("outra")
                                  << QStringList{"USU=ANA", "PAS=x"};
        // With no PAS on the command line, the environment's value becomes PAS=Ana#2026, placed
        // after USU.
        QTest::newRow("do ambiente") << QStringList{"a.QVF", "b.QVD", "USU=ANA"} << QString("Ana#2026")
                                     << QStringList{"USU=ANA", "PAS=Ana#2026"};
        // "PAS=-" takes the password from the reader's callback, not from the environment.
        QTest::newRow("da entrada") << QStringList{"a.QVF", "b.QVD", "USU=ANA", "PAS=-"} << QString("outra")
                                    << QStringList{"USU=ANA", "PAS=lida da entrada"};
        // No PAS and OMBRIX_SENHA unset: the login keeps only USU, with no password entry.
        QTest::newRow("sem senha") << QStringList{"a.QVF", "b.QVD", "USU=ANA"} << QString()
                                   << QStringList{"USU=ANA"};
    }
    void argumentos()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, ambiente);
        QFETCH(QStringList, login);
        if (ambiente.isNull())
            qunsetenv("OMBRIX_SENHA");
        else
            qputenv("OMBRIX_SENHA", ambiente.toUtf8());
        int lidas = 0;
        // The lambda stands in for reading standard input, and lidas counts its calls.
        const TArgumentosEmpacota a = LeArgumentosEmpacota(argumentos, [&] {
            ++lidas;
            return QStringLiteral("lida da entrada");
        });
        // Unset at once so the value cannot reach later rows.
        qunsetenv("OMBRIX_SENHA");
        QCOMPARE(a.Arquivos, (QStringList{"a.QVF", "b.QVD"}));
        QCOMPARE(a.Login, login);
        // The callback is called exactly once for "PAS=-" and never otherwise.
        QCOMPARE(lidas, argumentos.contains("PAS=-") ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TstEmpacotaArgs)
#include "tst_empacotaargs.moc"
