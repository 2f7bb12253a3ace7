// Hostile typed values in filter rows, run on PostgreSQL, MariaDB and Firebird: the values
// are bound, never written into the statement. A scratch table holds each hostile value as
// a row; the count of the built condition must equal the count of a hand-written
// statement with the same value bound directly, the statement text must be the same as
// for a harmless value of the same kind, and a number interval refuses a non-number
// before anything reaches the server.
#include "core/qvucontexto.h"
#include "platform/erro.h"
#include "query/qvucondicoes.h"
#include "query/qvufrom.h"
#include "query/qvuoperadores.h"
#include "tests/common/testdb.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using ombrix::test::Server;

Q_DECLARE_METATYPE(ombrix::test::Server)

namespace {

const QString kTabela = QStringLiteral("HOSTIS_TESTE");

QStringList hostis()
{
    return {QStringLiteral("O'Brien"),
            QStringLiteral("aspas \"duplas\" e 'simples'"),
            QStringLiteral("circunflexo ^ e ^^"),
            QStringLiteral("barra \\ e \\\\ e \\'"),
            QStringLiteral("x'; DROP TABLE HOSTIS_TESTE; --"),
            QStringLiteral("comentário -- fim"),
            QStringLiteral("/* aberto"),
            QStringLiteral("100% certo_sim"),
            QStringLiteral("😀 emoji 🇧🇷"),
            QStringLiteral("São João, açaí, Ñandú"),
            QString(4000, QLatin1Char('z'))};
}

// The filter kinds: the row's TipoFiltro|Filtro|TipoCampo, its operator, and the
// hand-written condition (its markers bound with the values of `valores`).
struct Tipo {
    QString linha;
    int operador;
    QString manual;
};

// The like-patterns name an escape character that no hostile value holds, so a backslash
// is a plain character on every server (PostgreSQL and MariaDB read it as their default
// escape otherwise).
QMap<QString, Tipo> tipos()
{
    return {{QStringLiteral("inicia com"), {QStringLiteral("A|A|A"), 1, QStringLiteral("upper(TEXTO) like ? escape '!'")}},
            {QStringLiteral("só se contém"), {QStringLiteral("A|A|A"), 2, QStringLiteral("upper(TEXTO) like ? escape '!'")}},
            {QStringLiteral("igual"), {QStringLiteral("I|A|A"), 3, QStringLiteral("TEXTO = ?")}},
            {QStringLiteral("intervalo"), {QStringLiteral("I|A|A"), 3, QStringLiteral("TEXTO between ? and ?")}}};
}

// What the hand-written statement binds for a value of the kind.
QVariantList valores(const QString &tipo, const QString &v)
{
    if (tipo == u"inicia com") return {v.toUpper() + u'%'};
    if (tipo == u"só se contém") return {u'%' + v.toUpper() + u'%'};
    if (tipo == u"igual") return {v};
    return {v, v + u'~'};
}

TLinhaFiltro linha(const QString &tipo, const QString &valor)
{
    const Tipo t = tipos().value(tipo);
    const QStringList k = t.linha.split(u'|');
    TLinhaFiltro l;
    l.TipoFiltro = k[0];
    l.Filtro = k[1];
    l.TipoCampo = k[2];
    l.Arquivo = kTabela;
    l.Campo = QStringLiteral("TEXTO");
    l.NomCpo = l.Campo;
    l.Label = QStringLiteral("Texto");
    l.TamCpo = 4100;
    l.Operadores = OperadoresDaLinha({l.TipoFiltro, l.Filtro});
    l.Operador = t.operador;
    l.ValorDe = valor;
    if (tipo == u"igual") l.ValorAte = valor;
    if (tipo == u"intervalo") l.ValorAte = valor + u'~';
    l.MostraAte = MostraAte(l.Filtro, l.OperadorEscolhido());
    return l;
}

TContextoSessao sessao(Server s)
{
    TContextoSessao c;
    c.DefineConexao(ombrix::test::dialectCode(s), false, {});
    return c;
}

QString conexao(Server s) { return QStringLiteral("hostis_") + ombrix::test::serverName(s); }

int conta(QSqlDatabase db, const QString &sql, const QVariantList &binds, QString *erro)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        *erro = q.lastError().text();
        return -1;
    }
    for (const QVariant &b : binds) q.addBindValue(b);
    if (!q.exec() || !q.next()) {
        *erro = q.lastError().text();
        return -1;
    }
    return q.value(0).toInt();
}

} // namespace

class TstValoresHostis : public QObject
{
    Q_OBJECT

    QMap<Server, bool> m_prontos;

private slots:
    void initTestCase()
    {
        for (Server s : ombrix::test::allServers()) {
            if (!ombrix::test::serverConfigured(s)) continue;
            QString erro;
            QSqlDatabase db = ombrix::test::openServer(s, conexao(s), &erro);
            QVERIFY2(db.isOpen(), qPrintable(erro));
            QSqlQuery q(db);
            q.exec(QStringLiteral("DROP TABLE ") + kTabela);  // left by an interrupted run
            QVERIFY2(q.exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER, TEXTO VARCHAR(4100))").arg(kTabela)),
                     qPrintable(q.lastError().text()));
            const QStringList vs = QStringList{QStringLiteral("abc"), QStringLiteral("ABC"), QString()} + hostis();
            for (int i = 0; i < vs.size(); ++i) {
                QVERIFY(q.prepare(QStringLiteral("INSERT INTO %1 (ID, TEXTO) VALUES (?, ?)").arg(kTabela)));
                q.addBindValue(i);
                q.addBindValue(vs[i].isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(vs[i]));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            m_prontos[s] = true;
        }
    }

    void cleanupTestCase()
    {
        for (Server s : m_prontos.keys()) {
            {
                QSqlDatabase db = QSqlDatabase::database(conexao(s));
                QSqlQuery q(db);
                q.exec(QStringLiteral("DROP TABLE ") + kTabela);
            }
            QSqlDatabase::removeDatabase(conexao(s));
        }
    }

    void condicao_data()
    {
        QTest::addColumn<Server>("servidor");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("valor");
        const QStringList vs = hostis();
        for (Server s : ombrix::test::allServers())
            for (const QString &tipo : tipos().keys())
                for (const QString &v : vs)
                    QTest::addRow("%s, %s, %s", qPrintable(ombrix::test::serverName(s)), qPrintable(tipo),
                                  qPrintable(v.left(24)))
                        << s << tipo << v;
    }
    void condicao()
    {
        QFETCH(Server, servidor);
        QFETCH(QString, tipo);
        QFETCH(QString, valor);
        OMBRIX_SERVER_OR_SKIP(servidor);
        QVERIFY(m_prontos.value(servidor));
        QSqlDatabase db = QSqlDatabase::database(conexao(servidor));
        const TContextoSessao ctx = sessao(servidor);

        TDicionario d;
        TTabelaDicionario t;
        t.CODTAB = kTabela;
        t.NOMTAB = QStringLiteral("Hostis");
        d.Inclui(t);
        d.Conclui();
        const QString from = MontaFrom(d, QStringList{kTabela}, ombrix::test::dialectCode(servidor), false).cFrom;
        QVERIFY(from.contains(kTabela));

        const auto comando = [&](const QString &v) {
            return (TFragmentoSQL(QStringLiteral("select count(*) from ") + from + QStringLiteral(" where ")) +
                    MontaCondicaoFiltro(linha(tipo, v), ctx).Condicao)
                .Comando();
        };
        const TComandoSQL hostil = comando(valor);
        // Only the width that Firebird's text parameters are cast to follows the value.
        static const QRegularExpression largura(QStringLiteral("VARCHAR\\(\\d+\\)"));
        QCOMPARE(QString(hostil.Texto).replace(largura, QStringLiteral("VARCHAR(n)")),
                 QString(comando(QStringLiteral("abc")).Texto).replace(largura, QStringLiteral("VARCHAR(n)")));

        QString erro;
        const int obtido = conta(db, hostil.Texto, hostil.Parametros, &erro);
        QVERIFY2(obtido >= 0, qPrintable(erro));
        const int esperado = conta(db, QStringLiteral("select count(*) from %1 where %2").arg(kTabela, tipos()[tipo].manual),
                                   valores(tipo, valor), &erro);
        QVERIFY2(esperado >= 0, qPrintable(erro));
        QCOMPARE(obtido, esperado);
        // Each value finds its own row, on every server (a backslash too).
        QVERIFY(obtido > 0);
        // the table is still whole
        QCOMPARE(conta(db, QStringLiteral("select count(*) from ") + kTabela, {}, &erro), hostis().size() + 3);
    }

    // A number interval refuses a value that is no number while building the condition.
    void numeroInvalido_data()
    {
        QTest::addColumn<QString>("valor");
        for (const QString &v : hostis())
            QTest::newRow(qPrintable(v.left(24))) << v;
    }
    void numeroInvalido()
    {
        QFETCH(QString, valor);
        TLinhaFiltro l = linha(QStringLiteral("intervalo"), QStringLiteral("1"));
        l.Filtro = QStringLiteral("N");
        l.TipoCampo = QStringLiteral("N");
        l.ValorAte = valor;
        try {
            MontaCondicaoFiltro(l, sessao(Server::PostgreSQL));
            QFAIL("no refusal");
        } catch (const ombrix::Erro &e) {
            QCOMPARE(e.tipo(), ombrix::TipoErro::Conversao);
            QCOMPARE(e.mensagem(), QStringLiteral("Número inválido em \"Texto\" (HOSTIS_TESTE.TEXTO): \"%1\"").arg(valor.trimmed()));
        }
    }
};

QTEST_GUILESS_MAIN(TstValoresHostis)
#include "tst_valoreshostis.moc"
