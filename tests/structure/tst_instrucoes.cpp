// Every statement that carries the dictionary's or the user's texts (the query, the value
// lists, the cache reads, the searches, the counts, the diagnosis of the dictionary) runs
// through the one guarded reader (platform/dataset/sqlfill.h: one statement, in a read-only
// transaction). A statement run through the Qt driver (QSqlQuery's prepare or exec) is
// allowed only in the files listed here, each with the suite's own statements it runs
// (constant texts with bound values: its writes, its logs, its settings). Fails on a file
// that runs statements by the driver and is not listed, and on a listed file that no
// longer does (the list says what is true).
#include "tests/structure/fontes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

const QString kRaiz = QStringLiteral(OMBRIX_SOURCE_DIR);

const QStringList kPastas = {"platform", "core", "query", "output", "cube", "formats",
                             "tasks",    "tools", "editions", "shell"};

// The files that run the suite's own statements through the driver, and what they run.
const QMap<QString, QString> &proprias()
{
    static const QMap<QString, QString> p{
        {QStringLiteral("platform/dataset/sqlfill.cpp"),
         QStringLiteral("the reader itself: other servers' statements (SQLite, ODBC) and MariaDB's kinds that the "
                        "connector does not read, inside its read-only transaction")},
        {QStringLiteral("platform/dataset/cachedrows.cpp"), QStringLiteral("the tools' edited rows: their saves")},
        {QStringLiteral("core/qvuesperabanco.cpp"), QStringLiteral("the session id and the stop")},
        {QStringLiteral("core/qvuesperabanco_conexao.cpp"), QStringLiteral("the session statements of an opening, the stop")},
        {QStringLiteral("core/qvuexecconsulta.cpp"), QStringLiteral("the worker's session id")},
        {QStringLiteral("core/qvusessao.cpp"),
         QStringLiteral("the login: the user's row, the dictionary's probe, TMP_UID, the printers")},
        {QStringLiteral("core/qvusalvaarqservidor.cpp"), QStringLiteral("the server archive's folder (OX_CFG)")},
        {QStringLiteral("core/qvudadossessao.cpp"), QStringLiteral("the star model's rows (ExecSQL): the cache's own write")},
        {QStringLiteral("output/qvuexporte.cpp"), QStringLiteral("the export of a result into a table the user names")},
        {QStringLiteral("output/qvuexpsac.cpp"), QStringLiteral("the SAC report's row")},
        {QStringLiteral("tasks/qvftaref.cpp"), QStringLiteral("the tasks' printers and branch")},
        {QStringLiteral("tasks/qvubasetarefas.cpp"), QStringLiteral("the task list (OX_TAR): its claims and runs")},
        {QStringLiteral("tasks/qvuenviaemail.cpp"), QStringLiteral("the mail queue (OX_MAI, OX_ANX)")},
        {QStringLiteral("tasks/qvugravalogconsulta.cpp"), QStringLiteral("the query log (OX_HND)")},
        {QStringLiteral("tasks/qvuproximaexecucao.cpp"), QStringLiteral("the tasks' saves")},
        {QStringLiteral("editions/workstation/tarefas.cpp"), QStringLiteral("the session id")},
        {QStringLiteral("tools/qvdconfi.cpp"), QStringLiteral("the dictionary editor's saves")},
        {QStringLiteral("tools/qvfatualiza.cpp"), QStringLiteral("the update's scripts")},
        {QStringLiteral("tools/qvfconfi.cpp"), QStringLiteral("the dictionary editor's own reads")},
        {QStringLiteral("tools/qvfdialogos.cpp"), QStringLiteral("the editor's dialogs: their reads and saves")},
        {QStringLiteral("tools/qvfusuario.cpp"), QStringLiteral("the users' window")},
        {QStringLiteral("tools/qvuatualiza.cpp"), QStringLiteral("the update's statements")},
        {QStringLiteral("tools/qvumetadados.cpp"), QStringLiteral("the import and export of the dictionary")},
        {QStringLiteral("tools/qvuscript.cpp"), QStringLiteral("the dictionary's script")},
        {QStringLiteral("tools/qvusenha.cpp"), QStringLiteral("the tools' login")},
        {QStringLiteral("tools/qvusetor.cpp"), QStringLiteral("the sectors")},
        {QStringLiteral("tools/qvuusuario.cpp"), QStringLiteral("the users")},
    };
    return p;
}

using TFontes = QMap<QString, QString>;

TFontes leFontes()
{
    TFontes r;
    for (const QString &pasta : kPastas) {
        QDirIterator it(kRaiz + QLatin1Char('/') + pasta, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            QFile f(caminho);
            if (f.open(QIODevice::ReadOnly))
                r.insert(QDir(kRaiz).relativeFilePath(caminho), QString::fromUtf8(f.readAll()));
        }
    }
    return r;
}

using estrutura::soCodigo;

// The statements that a text runs through the driver: prepare or exec on a QSqlQuery (a
// variable, a reference, a temporary) and the rows' helper execBound.
QStringList peloDriver(const QString &Texto)
{
    const QString t = soCodigo(Texto);
    QStringList r;
    static const QRegularExpression declaracao(QStringLiteral("QSqlQuery\\s*&?\\s*(\\w+)\\s*[=;({,)]"));
    QSet<QString> nomes;
    for (auto m = declaracao.globalMatch(t); m.hasNext();)
        nomes.insert(m.next().captured(1));
    for (const QString &n : std::as_const(nomes)) {
        const QRegularExpression chamada(QStringLiteral("\\b%1\\s*(\\.|->)\\s*(prepare|exec|execBatch)\\s*\\(").arg(n));
        for (auto m = chamada.globalMatch(t); m.hasNext();)
            r << n + QLatin1Char('.') + m.next().captured(2);
    }
    static const QRegularExpression temporaria(QStringLiteral("QSqlQuery\\s*\\([^;]*\\)\\s*\\.\\s*(prepare|exec)\\s*\\("));
    for (auto m = temporaria.globalMatch(t); m.hasNext();)
        r << QStringLiteral("QSqlQuery(...).") + m.next().captured(1);
    static const QRegularExpression ajudante(QStringLiteral("\\bexecBound\\s*\\("));
    for (auto m = ajudante.globalMatch(t); m.hasNext(); m.next())
        r << QStringLiteral("execBound");
    return r;
}

} // namespace

class TstInstrucoes : public QObject
{
    Q_OBJECT
    TFontes m_fontes;

private slots:
    void initTestCase()
    {
        m_fontes = leFontes();
        QVERIFY(m_fontes.contains(QStringLiteral("platform/dataset/sqlfill.cpp")));
    }

    void soPeloLeitor()
    {
        QStringList erros;
        for (auto it = m_fontes.cbegin(); it != m_fontes.cend(); ++it) {
            // The declaration of the rows' helper is no call.
            if (it.key() == u"platform/dataset/cachedrows.h")
                continue;
            const QStringList chamadas = peloDriver(it.value());
            if (!chamadas.isEmpty() && !proprias().contains(it.key()))
                erros << it.key() + QStringLiteral(": runs statements through the Qt driver (") +
                             chamadas.join(QStringLiteral(", ")) +
                             QStringLiteral("); a statement with the dictionary's or the user's texts runs through "
                                            "ombrix::dataset::openQuery (or LeiaFragmento), the suite's own ones in a "
                                            "file listed here");
        }
        for (auto it = proprias().cbegin(); it != proprias().cend(); ++it)
            if (!m_fontes.contains(it.key()) || peloDriver(m_fontes.value(it.key())).isEmpty())
                erros << it.key() + QStringLiteral(": listed, but runs no statement through the driver");
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }

    // The check finds what it is there for.
    void plantado_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("acha");
        QTest::newRow("prepare") << QStringLiteral("QSqlQuery q(db);\nq.prepare(sql);") << true;
        QTest::newRow("exec of a text") << QStringLiteral("QSqlQuery q(db);\nif (!q.exec(Filtro)) return;") << true;
        QTest::newRow("reference") << QStringLiteral("void f(QSqlQuery &Consulta) { Consulta.exec(); }") << true;
        QTest::newRow("temporary") << QStringLiteral("QSqlQuery(db).exec(sql);") << true;
        QTest::newRow("rows' helper") << QStringLiteral("execBound(q, sql, valores);") << true;
        QTest::newRow("a dialog") << QStringLiteral("QDialog d;\nd.exec();") << false;
        QTest::newRow("in a comment") << QStringLiteral("// QSqlQuery q(db); q.exec(sql);\nint x;") << false;
        QTest::newRow("in a literal") << QStringLiteral("Log(\"QSqlQuery q(db); q.exec(sql);\");") << false;
        QTest::newRow("the reader") << QStringLiteral("ombrix::dataset::openQuery(ds, db, sql, valores);") << false;
    }
    void plantado()
    {
        QFETCH(QString, texto);
        QFETCH(bool, acha);
        QCOMPARE(!peloDriver(texto).isEmpty(), acha);
    }
};

QTEST_MAIN(TstInstrucoes)
#include "tst_instrucoes.moc"
