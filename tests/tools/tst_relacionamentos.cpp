// The dictionary editor's "Relacionamentos" lists over the sample's catalogue: the parent
// and child tables of CLIENTES, read with the editor's own statements and parameters, are
// the same on PostgreSQL and Firebird (names trimmed, in upper case).
#include "platform/dataset/cachedrows.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvdconfi.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using ombrix::test::Server;

namespace {
// The rows as "PARENT.COLUMN>CHILD.COLUMN", sorted, whatever the order of the columns.
QStringList pares(QSqlDatabase db, const QString &sql, const QVariantMap &valores, QString *erro)
{
    QSqlQuery q(db);
    if (!ombrix::dataset::prepareNamed(q, sql, [&](const QString &n) { return valores.value(n.toUpper()); }) || !q.exec()) {
        *erro = q.lastError().text();
        return {};
    }
    const int pai = q.record().indexOf(QStringLiteral("COLUNA_PAI"));
    const int filho = pai == 0 ? 1 : 0;
    QStringList r;
    while (q.next())
        r << q.value(pai).toString().trimmed() + QLatin1Char('>') + q.value(filho).toString().trimmed();
    r.sort();
    return r;
}
} // namespace

class TstRelacionamentos : public QObject
{
    Q_OBJECT
private slots:
    void clientes_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : {Server::PostgreSQL, Server::Firebird})
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void clientes()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        QSqlDatabase db = ombrix::test::abreAdministrador(s, false, QStringLiteral("t_relac_%1").arg(servidor));
        QVERIFY(db.isOpen());
        const TCodigoDialeto d = ombrix::test::dialectCode(s);
        const QString dono = QStringLiteral("ombrix");  // the sample's schema (no schemas on Firebird)
        QString erro;
        const QStringList pais = pares(db, TdmQVConfig::SqlPais(d), TdmQVConfig::ValoresPais(d, QStringLiteral("clientes"), dono), &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(pais, QStringList{QStringLiteral("FILIAIS.CODFIL>CLIENTES.CODFIL")});
        const QStringList filhas =
            pares(db, TdmQVConfig::SqlFilhas(d), TdmQVConfig::ValoresFilhas(d, QStringLiteral("clientes"), dono), &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(filhas, QStringList{QStringLiteral("CLIENTES.CODCLI>PEDIDOS.CODCLI")});
    }
};

QTEST_GUILESS_MAIN(TstRelacionamentos)
#include "tst_relacionamentos.moc"
