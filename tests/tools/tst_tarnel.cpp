// The dictionary import into Firebird: a scratch database with the dictionary schema of
// sample/ receives the export of the sample dictionary; the relations keep their numbers and
// a relation added afterwards gets the next one (the identity continues after them).
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvumetadados.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;

namespace {
QStringList numeros(QSqlDatabase db)
{
    QSqlQuery q(db);
    QStringList l;
    if (q.exec(QStringLiteral("SELECT NUMSEQ, CODORI, CODDES FROM OX_SQL ORDER BY NUMSEQ")))
        while (q.next())
            l << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString().trimmed() + QLatin1Char('|') +
                     q.value(2).toString().trimmed();
    return l;
}
} // namespace

class TstTarnel : public QObject
{
    Q_OBJECT
private slots:
    // The exchange folder offered by default is a private folder below the per-user data
    // folder, which OMBRIX_HOME moves.
    void pastaPadrao()
    {
        QTemporaryDir casa;
        QVERIFY(casa.isValid());
        const QByteArray antes = qgetenv("OMBRIX_HOME");
        qputenv("OMBRIX_HOME", casa.path().toUtf8());
        const QString pasta = PastaTrocaPadrao();
        qputenv("OMBRIX_HOME", antes);
        QCOMPARE(QDir(pasta).canonicalPath(), QDir(casa.path() + QStringLiteral("/data/metadados")).canonicalPath());
        QVERIFY(QFileInfo(pasta).isDir());
        QCOMPARE(QFileInfo(pasta).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void importaNoFirebird()
    {
        OMBRIX_SERVER_OR_SKIP(Server::Firebird);
        QString erro;
        QSqlDatabase origem = ombrix::test::openServer(Server::Firebird, QStringLiteral("t_tarnel_origem"), &erro);
        QVERIFY2(origem.isOpen(), qPrintable(erro));
        QTemporaryDir pasta;
        QVERIFY(pasta.isValid());
        QVERIFY2(ExportaMetadados(origem, QString(), pasta.path(), &erro), qPrintable(erro));

        ombrix::test::Rascunho r(Server::Firebird, QStringLiteral("tarnel"));
        QVERIFY2(r.Aberto(), qPrintable(r.Erro));
        // The dictionary schema brings its own DUAL.
        QVERIFY2(r.Roda({QStringLiteral("DROP VIEW DUAL")}), qPrintable(r.Erro));
        QVERIFY2(r.RodaArquivo(QStringLiteral(OMBRIX_SOURCE_DIR "/sample/firebird/schema.sql")), qPrintable(r.Erro));
        QVERIFY2(r.Roda({QStringLiteral("INSERT INTO OX_IDF (CODLOJ, VERMET, VERBAS) VALUES ('001', 0, 240)")}),
                 qPrintable(r.Erro));

        const auto res = ImportaMetadados(r.Db, TCodigoDialeto::InterBase, QString(), pasta.path());
        QVERIFY2(res.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(res.Mensagem));
        const QStringList importadas = numeros(r.Db);
        QVERIFY(!importadas.isEmpty());
        QSqlQuery q(r.Db);
        QVERIFY(q.exec(QStringLiteral("SELECT MAX(NUMSEQ) FROM OX_SQL")) && q.next());
        const qint64 maximo = q.value(0).toLongLong();
        QVERIFY(maximo >= importadas.size());

        // A new relation: no clash with the imported numbers, the next number after them.
        QVERIFY2(r.Roda({QStringLiteral("INSERT INTO OX_SQL (CODORI, CODDES) VALUES ('TZ1', 'TZ2')")}), qPrintable(r.Erro));
        QVERIFY(q.exec(QStringLiteral("SELECT NUMSEQ FROM OX_SQL WHERE CODORI = 'TZ1'")) && q.next());
        QCOMPARE(q.value(0).toLongLong(), maximo + 1);
        q.finish();
        // Importing again removes the added relation, which the folder lacks: refused unless
        // told to delete; then the numbers are kept and the identity still continues after them.
        const auto recusada = ImportaMetadados(r.Db, TCodigoDialeto::InterBase, QString(), pasta.path());
        QCOMPARE(recusada.Situacao, TResultadoImportacao::Estado::Recusada);
        QVERIFY2(recusada.Mensagem.contains(QStringLiteral("Relação TZ1 - TZ2")), qPrintable(recusada.Mensagem));
        QVERIFY(ImportaMetadados(r.Db, TCodigoDialeto::InterBase, QString(), pasta.path(), {}, [](const QString &) {
                    return true;
                }).Situacao == TResultadoImportacao::Estado::Ok);
        QCOMPARE(numeros(r.Db), importadas);
        QVERIFY2(r.Roda({QStringLiteral("INSERT INTO OX_SQL (CODORI, CODDES) VALUES ('TZ3', 'TZ4')")}), qPrintable(r.Erro));
        QVERIFY(q.exec(QStringLiteral("SELECT NUMSEQ FROM OX_SQL WHERE CODORI = 'TZ3'")) && q.next());
        QCOMPARE(q.value(0).toLongLong(), maximo + 1);
    }
};

QTEST_GUILESS_MAIN(TstTarnel)
#include "tst_tarnel.moc"
