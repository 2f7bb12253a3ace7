// A server session has one home (core/qvuesperabanco.h): one routine opens a connection to
// a server, and no unit of the session family is part of an include cycle. Fails on a
// second opener (a watched opening elsewhere, a connection opened by hand, a connection
// fetched open), and on a cycle through the family.
#include "tests/structure/fontes.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

using estrutura::semComentarios;
using estrutura::TFontes;

// The session family: the files of its units may open a connection; the units of the
// family and their users may sit in no include cycle.
const QStringList kFamilia = {"core/qvuesperabanco", "core/qvusessaotextos", "core/qvucomandosql",
                              "core/qvuexecconsulta", "core/qvusessao"};

// The unit of a file: its header's path without the extension. A source without a header
// of its own ("x_parte.cpp") belongs to the unit whose name it extends ("x").
QString unidade(const TFontes &Fontes, const QString &Caminho)
{
    const QString semExtensao = Caminho.left(Caminho.lastIndexOf(QLatin1Char('.')));
    QString raiz = semExtensao;
    for (;;) {
        if (Fontes.contains(raiz + QStringLiteral(".h")))
            return raiz;
        const qsizetype barra = raiz.lastIndexOf(QLatin1Char('/'));
        const qsizetype sub = raiz.lastIndexOf(QLatin1Char('_'));
        if (sub <= barra)
            return semExtensao;
        raiz = raiz.left(sub);
    }
}

// The unit whose routine opens a connection to a server.
bool daAbertura(const TFontes &Fontes, const QString &Caminho)
{
    return unidade(Fontes, Caminho) == QLatin1String("core/qvuesperabanco");
}

// The openings of a connection to a server outside the family's opening routine.
QStringList aberturasForaDaFamilia(const TFontes &Fontes)
{
    QStringList erros;
    static const QRegularExpression abertura(QStringLiteral("TEsperaBanco::Tipo::Abertura"));
    static const QRegularExpression declaracao(QStringLiteral("QSqlDatabase\\s*&?\\s*(\\w+)\\s*[=;({,)]"));
    static const QRegularExpression buscaAberta(QStringLiteral("QSqlDatabase::database\\(([^()]|\\([^()]*\\))*\\)"));
    for (auto it = Fontes.cbegin(); it != Fontes.cend(); ++it) {
        if (daAbertura(Fontes, it.key()))
            continue;
        const QString t = semComentarios(it.value());
        if (abertura.match(t).hasMatch())
            erros << it.key() + QStringLiteral(": watches an opening of its own (AbraConexaoVigiada opens)");
        // A local table file (SQLite) is no server.
        const bool local = t.contains(QLatin1String("QSQLITE"));
        QSet<QString> nomes;
        for (auto m = declaracao.globalMatch(t); m.hasNext();)
            nomes.insert(m.next().captured(1));
        for (const QString &n : std::as_const(nomes)) {
            const QRegularExpression abre(QStringLiteral("\\b%1\\s*(\\.|->)\\s*open\\s*\\(\\s*\\)").arg(n));
            if (!local && abre.match(t).hasMatch())
                erros << it.key() + QStringLiteral(": opens ") + n + QStringLiteral(" by hand (AbraConexaoVigiada opens)");
        }
        for (auto m = buscaAberta.globalMatch(t); m.hasNext();) {
            const QString chamada = m.next().captured(0);
            if (!chamada.contains(QRegularExpression(QStringLiteral(",\\s*false\\s*\\)$"))))
                erros << it.key() + QStringLiteral(": ") + chamada +
                             QStringLiteral(" opens a closed connection unwatched (pass false)");
        }
    }
    return erros;
}

// The include cycles (strongly connected units) that hold a unit of the family.
QStringList ciclosDaFamilia(const TFontes &Fontes)
{
    static const QRegularExpression inclusao(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                             QRegularExpression::MultilineOption);
    QMap<QString, QSet<QString>> grafo;
    for (auto it = Fontes.cbegin(); it != Fontes.cend(); ++it) {
        const QString u = unidade(Fontes, it.key());
        QSet<QString> &usa = grafo[u];
        for (auto m = inclusao.globalMatch(it.value()); m.hasNext();) {
            const QString incluido = m.next().captured(1);
            if (!Fontes.contains(incluido))
                continue;
            const QString v = unidade(Fontes, incluido);
            if (v != u)
                usa.insert(v);
        }
    }
    // The units that a family unit reaches, and those that reach it back.
    QStringList erros;
    for (const QString &u : kFamilia) {
        if (!grafo.contains(u))
            continue;
        QSet<QString> vistos;
        QStringList fila{u};
        QMap<QString, QString> veioDe;
        while (!fila.isEmpty()) {
            const QString a = fila.takeFirst();
            for (const QString &b : grafo.value(a)) {
                if (b == u) {
                    QStringList caminho{u};
                    for (QString p = a; p != u; p = veioDe.value(p))
                        caminho.insert(1, p);
                    erros << caminho.join(QStringLiteral(" -> ")) + QStringLiteral(" -> ") + u;
                    fila.clear();
                    break;
                }
                if (!vistos.contains(b)) {
                    vistos.insert(b);
                    veioDe.insert(b, a);
                    fila << b;
                }
            }
        }
    }
    return erros;
}

} // namespace

class TstSessao : public QObject
{
    Q_OBJECT
    TFontes m_fontes;

private slots:
    void initTestCase()
    {
        m_fontes = estrutura::leFontes();
        QVERIFY(m_fontes.contains(QStringLiteral("core/qvuesperabanco.h")));
        QVERIFY(m_fontes.contains(QStringLiteral("core/qvuesperabanco_conexao.cpp")));
    }

    void umaAbertura()
    {
        const QStringList erros = aberturasForaDaFamilia(m_fontes);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }

    void semCicloNaFamilia()
    {
        const QStringList erros = ciclosDaFamilia(m_fontes);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }

    // The checks refuse what they are there for.
    void aberturaPlantada_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("recusa");
        QTest::newRow("watched opening") << QStringLiteral("TEsperaBanco e(db, TEsperaBanco::Tipo::Abertura);\nbool ok = db.open();") << true;
        QTest::newRow("by hand") << QStringLiteral("QSqlDatabase db = QSqlDatabase::addDatabase(\"QPSQL\", n);\ndb.open();") << true;
        QTest::newRow("by hand, reference") << QStringLiteral("void f(QSqlDatabase &k) { k.open(); }") << true;
        QTest::newRow("fetched open") << QStringLiteral("QSqlDatabase db = QSqlDatabase::database(nome);") << true;
        QTest::newRow("fetched open, default") << QStringLiteral("QSqlDatabase::database(Nome(x));") << true;
        QTest::newRow("fetched closed") << QStringLiteral("QSqlDatabase db = QSqlDatabase::database(Nome(x), false);") << false;
        QTest::newRow("local table") << QStringLiteral("QSqlDatabase db = QSqlDatabase::addDatabase(\"QSQLITE\", n);\ndb.open();") << false;
        QTest::newRow("named in a comment") << QStringLiteral("// never QSqlDatabase db; db.open();\nint x;") << false;
        QTest::newRow("the opener") << QStringLiteral("QSqlError e;\nAbraConexaoVigiada(db, d, &e);") << false;
    }
    void aberturaPlantada()
    {
        QFETCH(QString, texto);
        QFETCH(bool, recusa);
        TFontes f{{QStringLiteral("tasks/qvuplantada.cpp"), texto}};
        QCOMPARE(!aberturasForaDaFamilia(f).isEmpty(), recusa);
    }

    void cicloPlantado()
    {
        TFontes f{{QStringLiteral("core/qvuesperabanco.h"), QString()},
                  {QStringLiteral("core/qvuesperabanco.cpp"), QStringLiteral("#include \"core/qvuexecconsulta.h\"")},
                  {QStringLiteral("core/qvuexecconsulta.h"), QStringLiteral("#include \"core/qvuesperabanco.h\"")}};
        QVERIFY(!ciclosDaFamilia(f).isEmpty());
        // A part of the unit in a file of its own is the unit.
        f.remove(QStringLiteral("core/qvuesperabanco.cpp"));
        f.insert(QStringLiteral("core/qvuesperabanco_conexao.cpp"), QStringLiteral("#include \"core/qvuexecconsulta.h\""));
        QVERIFY(!ciclosDaFamilia(f).isEmpty());
        f.insert(QStringLiteral("core/qvuexecconsulta.h"), QString());
        QVERIFY(ciclosDaFamilia(f).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstSessao)
#include "tst_sessao.moc"
