// The import (Tarnel), the export (Quiros), the dictionary editor's save (Mendrel) and the
// user administration's save (Pellux) while one of their statements waits on a lock another
// session holds: the system's end signal (SIGTERM) ends the wait within seconds, the
// import's change is undone whole (the dictionary as it was before, although the folder
// differs from it), the export leaves the folder's previous export as it was, and the saves
// write nothing, not even once the lock is given back.
// Each case runs the tool's work in a child process of its own, set up as the tool sets
// itself up (its end on the signal, a time limit far beyond the test's), since a process
// hears the signal once.
#include "core/qvuesperabanco.h"
#include "platform/sinais.h"
#include "tests/common/espera.h"
#include "tests/common/testdb.h"
#include "tests/common/trava.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvdconfi.h"
#include "tools/qvfprograma.h"
#include "tools/qvumetadados.h"
#include "tools/qvusenha.h"
#include "tools/qvuusuario.h"

#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

using ombrix::test::Server;

namespace {

const char *kTabelas[] = {"OX_ARQ", "OX_GRU", "OX_SQL", "OX_LAY", "OX_DOM", "TP_LAY", "OX_IDF"};

// The child: logs in as the tool does and runs the import or the export; prints the
// outcome ("estado" and the message) and ends normally.
int filho()
{
    const auto v = [](const char *n) { return qEnvironmentVariable(n); };
    InstalaEncerramentoFerramenta();
    DefineLimiteEsperaBanco(3600);
    TSessaoFerramenta sessao(QStringLiteral("filho"));
    sessao.SetValores(v("T_PREFIXO"), false);
    if (sessao.Entra({v("T_FONTE"), v("T_SERVIDOR"), v("T_USUARIO"), v("T_SENHA")}) != TResultadoSenha::Ok) {
        std::fprintf(stdout, "login: %s\n", qPrintable(sessao.Mensagem()));
        return 2;
    }
    ReinstalaEncerramentoFerramenta();
    // The user administration names OX_USU without a prefix: its session looks in the
    // scratch place first.
    if (v("T_MODO") == QLatin1String("pellux") && !v("T_PREFIXO").isEmpty()) {
        const QString nome = v("T_PREFIXO").chopped(1);
        QSqlQuery(sessao.Conexao()).exec(sessao.Dialeto() == TCodigoDialeto::MySQL ? QStringLiteral("USE ") + nome
                                                                                  : QStringLiteral("SET search_path TO ") + nome);
    }
    // MariaDB would give up a row lock by itself after a while.
    if (sessao.Dialeto() == TCodigoDialeto::MySQL)
        QSqlQuery(sessao.Conexao()).exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 3600"));
    // The other session takes its lock now (the login reads the locked table too).
    std::fprintf(stdout, "pronto\n");
    std::fflush(stdout);
    char linha[8];
    if (!std::fgets(linha, sizeof linha, stdin))
        return 3;
    int estado = 0;
    QString mensagem;
    if (v("T_MODO") == QLatin1String("mendrel")) {
        TdmQVConfig d(sessao);
        try {
            d.AbreTabela(QStringLiteral("CLI"));
            d.qrArq.setValue(0, QStringLiteral("NOMTAB"), QStringLiteral("Mudado"));
            d.Salva();
        } catch (const ombrix::Erro &e) {
            estado = 1;
            mensagem = e.mensagem();
        }
    } else if (v("T_MODO") == QLatin1String("pellux")) {
        // User 002 as the window read it, with a new name.
        TEntradaUsuario e = ombrix::test::usuarioEscolhido(sessao.Conexao(), QStringLiteral("002"));
        e.Nome = QStringLiteral("Nome mudado");
        QString erro;
        estado = GravaUsuario(sessao.Conexao(), sessao.Dialeto(), QStringLiteral("001"), e, &erro) ? 0 : 1;
        mensagem = erro;
    } else if (v("T_MODO") == QLatin1String("importa")) {
        // The folder brings only the exported tables: the administrator agrees to lose the rest.
        const auto r = ImportaMetadados(sessao.Conexao(), sessao.Dialeto(), sessao.Schema(), v("T_PASTA"), {},
                                        [](const QString &) { return true; });
        estado = int(r.Situacao);
        mensagem = r.Mensagem;
    } else {
        estado = ExportaMetadados(sessao.Conexao(), sessao.Schema(), v("T_PASTA"), &mensagem) ? 0 : 1;
    }
    std::fprintf(stdout, "estado=%d\n%s\n", estado, qPrintable(mensagem));
    return 0;
}

QMap<QString, QByteArray> arquivos(const QString &pasta)
{
    QMap<QString, QByteArray> r;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString a = it.next();
        QFile f(a);
        r.insert(QDir(pasta).relativeFilePath(a), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
    }
    return r;
}

// Starts the child of a case on the scratch place: it logs in and says "pronto".
void iniciaFilho(QProcess &filho, ombrix::test::Rascunho &r, const QString &modo, const QString &pasta)
{
    auto env = QProcessEnvironment::systemEnvironment();
    const TEntradaSenha e = r.Entrada();
    env.insert(QStringLiteral("OMBRIX_TST_FILHO"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("T_MODO"), modo);
    env.insert(QStringLiteral("T_PASTA"), pasta);
    env.insert(QStringLiteral("T_PREFIXO"), r.Prefixo);
    env.insert(QStringLiteral("T_FONTE"), e.Fonte);
    env.insert(QStringLiteral("T_SERVIDOR"), e.Servidor);
    env.insert(QStringLiteral("T_USUARIO"), e.Usuario);
    env.insert(QStringLiteral("T_SENHA"), e.Senha);
    filho.setProcessEnvironment(env);
    filho.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY2(filho.waitForStarted(), qPrintable(filho.errorString()));
    // Every wait of the case has a limit of its own, together far below the test's.
    QVERIFY2(ombrix::test::esperaAte([&] { return filho.canReadLine() || filho.state() == QProcess::NotRunning; }, 60000),
             "the child did not log in within a minute");
    QCOMPARE(filho.readLine(), QByteArray("pronto\n"));
}

} // namespace

class TstEsperaMetadados : public QObject
{
    Q_OBJECT
private slots:
    void sinal_data()
    {
        QTest::addColumn<int>("servidor");
        QTest::addColumn<QString>("modo");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s) + QStringLiteral(" importa"))) << int(s) << "importa";
        // A reading waits on a lock of the whole table (Firebird's readers never wait).
        for (Server s : {Server::PostgreSQL, Server::MariaDB})
            QTest::newRow(qPrintable(ombrix::test::serverName(s) + QStringLiteral(" exporta"))) << int(s) << "exporta";
        for (Server s : ombrix::test::allServers()) {
            QTest::newRow(qPrintable(ombrix::test::serverName(s) + QStringLiteral(" mendrel"))) << int(s) << "mendrel";
            QTest::newRow(qPrintable(ombrix::test::serverName(s) + QStringLiteral(" pellux"))) << int(s) << "pellux";
        }
    }

    void sinal()
    {
        QFETCH(int, servidor);
        QFETCH(QString, modo);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("sig_") + modo.left(3));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        const QString p = r.Prefixo;
        const bool pellux = modo == QLatin1String("pellux");
        // The user administration works where OX_USU keeps its own passwords.
        if (pellux)
            QVERIFY2(r.Roda({QStringLiteral("ALTER TABLE OX_USU ADD SENHA VARCHAR(200)")}), qPrintable(r.Erro));

        // The folder: this dictionary's own export, with one change the import would bring.
        QTemporaryDir pasta;
        QString erro;
        QVERIFY2(ExportaMetadados(r.Db, p, pasta.path(), &erro), qPrintable(erro));
        if (modo == QLatin1String("importa")) {
            QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t_troca"));
            f.setDatabaseName(pasta.filePath(QStringLiteral("OX_GRU.dat")));
            QVERIFY(f.open());
            QVERIFY(QSqlQuery(f).exec(QStringLiteral("UPDATE OX_GRU SET DESGRU = 'Mudado'")));
            f.close();
            f = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("t_troca"));
        }
        const auto pastaAntes = arquivos(pasta.path());
        QMap<QString, QStringList> antes;
        for (const char *t : kTabelas)
            antes.insert(QLatin1String(t), ombrix::test::todasAsLinhas(r.Db, p + QLatin1String(t)));
        antes.insert(QStringLiteral("OX_USU"), ombrix::test::todasAsLinhas(r.Db, p + QStringLiteral("OX_USU")));

        QProcess filho;
        iniciaFilho(filho, r, modo, pasta.path());
        if (QTest::currentTestFailed())
            return;

        // Another session holds a row of OX_USU (user save), of OX_ARQ (import, dictionary save) or
        // the whole table (export).
        const QString bloqueio =
            pellux ? QStringLiteral("UPDATE %1OX_USU SET NOMUSU = NOMUSU WHERE FILUSU = '001' AND CODUSU = '002'").arg(p)
            : modo == QLatin1String("importa") || modo == QLatin1String("mendrel")
                ? QStringLiteral("UPDATE %1OX_ARQ SET NOMTAB = NOMTAB WHERE CODTAB = 'CLI'").arg(p)
                : ombrix::test::Trava::tabelaInteira(s, p + QStringLiteral("OX_ARQ"));
        ombrix::test::Trava trava(r.Db, bloqueio);
        QVERIFY2(trava.erro().isEmpty(), qPrintable(trava.erro()));

        filho.write("\n");
        filho.closeWriteChannel();
        // Once the child's statement waits on the lock, the signal.
        const bool espera = ombrix::test::esperaAte(
            [&] { return trava.esperando() > 0 || filho.state() == QProcess::NotRunning; }, 60000, 250);
        QElapsedTimer relogio;
        relogio.start();
        if (filho.state() == QProcess::Running)
            ::kill(pid_t(filho.processId()), SIGTERM);
        const bool terminou = filho.waitForFinished(30000);
        const qint64 ate = relogio.elapsed();
        // The lock is given back only now: a child that did not hear the signal would
        // finish its work here.
        trava.solta();
        if (!terminou) {
            filho.kill();
            filho.waitForFinished(30000);
            QFAIL("the child did not end on the signal while its statement waited");
        }
        const QString saida = QString::fromUtf8(filho.readAllStandardOutput());
        QVERIFY2(espera, qPrintable(QStringLiteral("the child's statement was not seen waiting on the lock: ") + saida));
        QCOMPARE(filho.exitStatus(), QProcess::NormalExit);
        QVERIFY2(filho.exitCode() == 0, qPrintable(saida + QString::fromUtf8(filho.readAllStandardError())));
        QVERIFY2(saida.contains(QStringLiteral("encerramento do programa")), qPrintable(saida));
        if (modo == QLatin1String("importa"))
            QVERIFY2(saida.contains(QStringLiteral("estado=%1").arg(int(TResultadoImportacao::Estado::ErroUpgrade))),
                     qPrintable(saida));
        else
            QVERIFY2(saida.contains(QStringLiteral("estado=1")), qPrintable(saida));
        // Within seconds of the signal (the watcher cancels the statement at once).
        qInfo("%s: ended %lld ms after the signal", qPrintable(modo), ate);
        QVERIFY2(ate < 15000, qPrintable(QString::number(ate)));

        // Nothing half changed, nothing written after the lock went.
        for (const char *tb : kTabelas)
            QCOMPARE(ombrix::test::todasAsLinhas(r.Db, p + QLatin1String(tb)), antes.value(QLatin1String(tb)));
        QCOMPARE(ombrix::test::todasAsLinhas(r.Db, p + QStringLiteral("OX_USU")), antes.value(QStringLiteral("OX_USU")));
        QCOMPARE(arquivos(pasta.path()), pastaAntes);
    }

    // SIGTERM while the import writes a large legal table (490,000 domain rows): heard
    // between two rows, the import ends within moments, its work undone, nothing written.
    void sinalNaEscritaGrande_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void sinalNaEscritaGrande()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("sig_grande"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        const QString p = r.Prefixo;
        QTemporaryDir pasta;
        QString erro;
        QVERIFY2(ExportaMetadados(r.Db, p, pasta.path(), &erro), qPrintable(erro));
        {
            QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t_troca_grande"));
            f.setDatabaseName(pasta.filePath(QStringLiteral("OX_DOM.dat")));
            QVERIFY(f.open());
            QSqlQuery q(f);
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO OX_DOM (CODARQ, NOMCPO, CODINT, CODCHR, CODSTR, DESDOM, SEQUEN, ESTREL) "
                                           "WITH RECURSIVE n(x) AS (SELECT 1000 UNION ALL SELECT x + 1 FROM n WHERE x < 490999) "
                                           "SELECT 'CLI', 'SITUAC', x, ' ', ' ', 'Situação ' || x, x, 'F' FROM n")),
                     qPrintable(q.lastError().text()));
            q.finish();
            f.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("t_troca_grande"));
        QMap<QString, QStringList> antes;
        for (const char *t : kTabelas)
            antes.insert(QLatin1String(t), ombrix::test::todasAsLinhas(r.Db, p + QLatin1String(t)));

        QProcess filho;
        iniciaFilho(filho, r, QStringLiteral("importa"), pasta.path());
        if (QTest::currentTestFailed())
            return;
        const TEntradaSenha e = r.Entrada();
        filho.write("\n");
        filho.closeWriteChannel();
        // Once the child writes the domain rows (its statement seen by the server), the signal.
        const QString escrevendo =
            s == Server::PostgreSQL ? QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE query LIKE 'INSERT INTO %OY_DOM%'")
            : s == Server::MariaDB  ? QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                                     "'INSERT INTO %OY_DOM%'")
                                    : QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$SQL_TEXT LIKE "
                                                     "'INSERT INTO %OY_DOM%'");
        QSqlDatabase olha = ombrix::test::openServer(s, QStringLiteral("t_sig_grande_olha"), &erro, true,
                                                     s == Server::Firebird ? e.Servidor.mid(e.Servidor.indexOf(u'/') + 1)
                                                                           : QString());
        QVERIFY2(olha.isOpen(), qPrintable(erro));
        const bool escreve = ombrix::test::esperaAte(
            [&] {
                QSqlQuery q(olha);
                return (q.exec(escrevendo) && q.next() && q.value(0).toInt() > 0) || filho.state() == QProcess::NotRunning;
            },
            120000, 20);
        QElapsedTimer relogio;
        relogio.start();
        if (filho.state() == QProcess::Running)
            ::kill(pid_t(filho.processId()), SIGTERM);
        const bool terminou = filho.waitForFinished(30000);
        const qint64 ate = relogio.elapsed();
        olha.close();
        olha = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("t_sig_grande_olha"));
        if (!terminou) {
            filho.kill();
            filho.waitForFinished(30000);
            QFAIL("the child did not end on the signal while it wrote");
        }
        const QString saida = QString::fromUtf8(filho.readAllStandardOutput());
        QVERIFY2(escreve, qPrintable(QStringLiteral("the child was not seen writing the domain rows: ") + saida));
        QCOMPARE(filho.exitStatus(), QProcess::NormalExit);
        QVERIFY2(saida.contains(QStringLiteral("estado=%1").arg(int(TResultadoImportacao::Estado::ErroUpgrade))) &&
                     saida.contains(QStringLiteral("encerra")),
                 qPrintable(saida));
        qInfo("ended %lld ms after the signal", ate);
        QVERIFY2(ate < 5000, qPrintable(QString::number(ate)));
        for (const char *tb : kTabelas)
            QCOMPARE(ombrix::test::todasAsLinhas(r.Db, p + QLatin1String(tb)), antes.value(QLatin1String(tb)));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("OMBRIX_TST_FILHO")) {
        QApplication app(argc, argv);
        return filho();
    }
    QCoreApplication app(argc, argv);
    TstEsperaMetadados t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_esperametadados.moc"
