// ombrix_consulta as scripts meet it, on PostgreSQL, MariaDB and Firebird: runs of one
// user that start together on an empty metadata cache, the system's end signal while its
// statement waits for a lock, an output closed early, the order saved on a column of an
// analysis.
#include "tests/common/espera.h"
#include "tests/common/programa.h"
#include "tests/common/repasse.h"
#include "tests/common/testdb.h"
#include "tests/common/trava.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <memory>

using ombrix::test::Server;

namespace {

const QString Fontes = QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../.."));

// The stock of the sample: a table that neither the login nor its value lists read.
const QStringList Estoque = {"--fonte", "EST", "--campo", "EST.CODFIL", "--campo", "EST.CODPRO", "--campo", "EST.QTDEST"};

QProcessEnvironment ambiente(const QTemporaryDir &Casa)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMBRIX_HOME"), Casa.path());
    env.insert(QStringLiteral("OMBRIX_SENHA"), QStringLiteral("Ana#2026"));
    return env;
}

// A run of the program that does not outlive its test.
class Consulta : public QProcess
{
public:
    ~Consulta() override
    {
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished();
        }
    }
};

// The user's metadata cache built by a first run, so that a later run waits in its query
// only.
bool cacheFeito(Server S, const QTemporaryDir &Casa)
{
    Consulta p;
    p.setProcessEnvironment(ambiente(Casa));
    p.start(QStringLiteral(OMBRIX_CONSULTA), ombrix::test::consultaLogin(S) + Estoque);
    return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The work folders of runs (ox_col_*) left in the home's private temporary folder.
QStringList pastasDeTrabalho(const QTemporaryDir &Casa)
{
    return QDir(Casa.filePath(QStringLiteral("tmp"))).entryList({QStringLiteral("ox_col_*")}, QDir::AllEntries | QDir::Hidden);
}

// The sample analysis "Pedidos com coluna virtual", changed by Muda, written in the home as
// Nome; empty when it could not be.
QString analiseDeExemplo(const QTemporaryDir &Casa, const QString &Nome, const std::function<bool(QByteArray &)> &Muda)
{
    QFile modelo(Fontes + QStringLiteral("/sample/formatos/Exemplos/Pedidos com coluna virtual.QVF"));
    if (!modelo.open(QIODevice::ReadOnly))
        return {};
    QByteArray xml = modelo.readAll();
    if (!Muda(xml))
        return {};
    const QString analise = Casa.filePath(Nome);
    QFile f(analise);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
        return {};
    return analise;
}

} // namespace

class TstProcessos : public QObject
{
    Q_OBJECT

private slots:
    void servidores_data() { ombrix::test::umaLinhaPorServidor(); }

    // Four runs of one user started together on an empty cache: one builds the cache, the
    // others wait for it and read it; all four give the same rows.
    void primeirasExecucoesJuntas_data() { servidores_data(); }
    void primeirasExecucoesJuntas()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        QTemporaryDir casa;
        std::vector<std::unique_ptr<QProcess>> processos;
        for (int i = 0; i < 4; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(ambiente(casa));
            p->start(QStringLiteral(OMBRIX_CONSULTA), ombrix::test::consultaLogin(s) + Estoque);
            processos.push_back(std::move(p));
        }
        QString primeira;
        for (auto &p : processos) {
            QVERIFY(p->waitForFinished(180000));
            const QString erros = QString::fromUtf8(p->readAllStandardError());
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(erros));
            const QString saida = QString::fromUtf8(p->readAllStandardOutput());
            // The statement, a blank line, the header and the 200 rows of the stock.
            QCOMPARE(saida.mid(saida.indexOf(QStringLiteral("\n\n")) + 2).count(u'\n'), 1 + 200);
            if (primeira.isEmpty())
                primeira = saida;
            QCOMPARE(saida, primeira);
        }
        QVERIFY(pastasDeTrabalho(casa).isEmpty());
    }

    // SIGTERM while the statement waits for a lock held by another session: the statement
    // is cancelled on the server (nothing of it waits there any more, the lock still held),
    // the program ends with exit status 1 saying why, and leaves no work folder behind.
    void sinalCancelaConsultaPresa_data()
    {
        QTest::addColumn<int>("servidor");
        QTest::newRow("PostgreSQL") << int(Server::PostgreSQL);
        QTest::newRow("MariaDB") << int(Server::MariaDB);
    }
    void sinalCancelaConsultaPresa()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        QTemporaryDir casa;
        QVERIFY(cacheFeito(s, casa));

        ombrix::test::Trava trava(s, ombrix::test::Trava::tabelaInteira(s, QStringLiteral("ESTOQUE")));
        QVERIFY2(trava.erro().isEmpty(), qPrintable(trava.erro()));
        Consulta p;
        p.setProcessEnvironment(ambiente(casa));
        p.start(QStringLiteral(OMBRIX_CONSULTA), ombrix::test::consultaLogin(s) + Estoque);
        QVERIFY2(ombrix::test::esperaAte([&] { return trava.esperando() == 1; }, 120000), qPrintable(QString::fromUtf8(p.readAllStandardError())));
        QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
        QVERIFY(p.waitForFinished(120000));
        const QString erros = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 1, qPrintable(erros));
        QVERIFY2(erros.contains(QStringLiteral("SIGTERM")) && erros.contains(QStringLiteral("cancelada")), qPrintable(erros));
        QVERIFY(ombrix::test::esperaAte([&] { return trava.esperando() == 0; }, 30000));
        QVERIFY(pastasDeTrabalho(casa).isEmpty());
    }

    // A Firebird host that answers the login and then falls silent (the connection the
    // program opens ahead for its query, on a thread of its own, never gets an answer; the
    // client has no time limit of its own): SIGTERM ends the program within seconds, with
    // exit status 1 and no work folder left.
    void sinalComServidorMudo()
    {
        const Server s = Server::Firebird;
        OMBRIX_SERVER_OR_SKIP(s);
        QTemporaryDir casa;
        QVERIFY(cacheFeito(s, casa));

        const auto parametros = ombrix::test::serverParams(s);
        ombrix::test::Repasse mudo;
        QVERIFY(mudo.inicia() != 0);
        mudo.defineDestino(quint16(parametros.port));
        mudo.relayApenas(1);
        QStringList argumentos = ombrix::test::consultaLogin(s);
        argumentos[int(argumentos.indexOf(QStringLiteral("--endereco"))) + 1] =
            QStringLiteral("127.0.0.1:%1/%2").arg(mudo.porta()).arg(parametros.database);
        Consulta p;
        p.setProcessEnvironment(ambiente(casa));
        p.start(QStringLiteral(OMBRIX_CONSULTA), argumentos + Estoque);
        QString saida;
        // The statement is out once the login is done: the query is about to start.
        QVERIFY2(ombrix::test::esperaAte([&] {
                     saida += QString::fromUtf8(p.readAllStandardOutput());
                     return mudo.silenciadas() > 0 && saida.contains(QStringLiteral("ESTOQUE"));
                 }, 120000),
                 qPrintable(QString::fromUtf8(p.readAllStandardError())));
        QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(ombrix::test::esperaAte([&] { return p.state() == QProcess::NotRunning; }, 60000));
        QVERIFY2(relogio.elapsed() < 30000, qPrintable(QString::number(relogio.elapsed())));
        const QString erros = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 1, qPrintable(erros));
        QVERIFY2(erros.contains(QStringLiteral("SIGTERM")), qPrintable(erros));
        QVERIFY(pastasDeTrabalho(casa).isEmpty());
    }

    // An output closed before the rows come (`| head -1`): the run ends as a refused
    // write, exit status 1 with the system's reason, and leaves no work folder behind.
    void saidaFechadaCedo()
    {
        const Server s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        QTemporaryDir casa;
        QVERIFY(cacheFeito(s, casa));

        // The output is a pipe that this test reads and closes; the rows wait for the
        // lock until it is closed.
        const QString fila = casa.filePath(QStringLiteral("saida"));
        QCOMPARE(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
        int leitura = ::open(QFile::encodeName(fila).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(leitura >= 0);
        const auto fechaLeitura = qScopeGuard([&leitura] {
            if (leitura >= 0)
                ::close(leitura);
        });
        ombrix::test::Trava trava(s, ombrix::test::Trava::tabelaInteira(s, QStringLiteral("ESTOQUE")));
        QVERIFY2(trava.erro().isEmpty(), qPrintable(trava.erro()));
        Consulta p;
        p.setProcessEnvironment(ambiente(casa));
        p.setStandardOutputFile(fila);
        p.start(QStringLiteral(OMBRIX_CONSULTA), ombrix::test::consultaLogin(s) + Estoque);
        QByteArray lido;
        QVERIFY(ombrix::test::esperaAte([&] {
            char b[4096];
            for (ssize_t n; (n = ::read(leitura, b, sizeof b)) > 0;)
                lido.append(b, n);
            return lido.contains("ESTOQUE") && trava.esperando() == 1;
        }, 120000));
        ::close(leitura);
        leitura = -1;
        trava.solta();
        QVERIFY(p.waitForFinished(120000));
        const QString erros = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 1, qPrintable(QString::number(p.exitStatus()) + " " + QString::number(p.exitCode()) + " " + erros));
        QVERIFY2(erros.contains(QStringLiteral("Não foi possível escrever o resultado")), qPrintable(erros));
        QVERIFY(pastasDeTrabalho(casa).isEmpty());
    }

    // SIGTERM while the virtual columns of a saved analysis are built (tens of thousands of
    // them, after the statement has run): the program stops between two columns and ends
    // with exit status 1, saying why, without printing rows.
    void sinalDuranteColunasVirtuais()
    {
        const Server s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        QTemporaryDir casa;
        QVERIFY(cacheFeito(s, casa));
        const QString analise = analiseDeExemplo(casa, QStringLiteral("Muitas.QVF"), [](QByteArray &xml) {
            const qsizetype de = xml.indexOf("<NOME>EXPSAVE4</NOME>");
            const qsizetype ate = xml.indexOf("</COLUNAS>", de);
            if (de < 0 || ate < de)
                return false;
            QByteArray virtuais;
            for (int i = 1; i <= 30000; ++i)
                virtuais += "<NOME>EXPSAVE" + QByteArray::number(i + 3) + "</NOME><DESCRICAO>V" + QByteArray::number(i)
                            + "</DESCRICAO><EXPRESSAO>\"PED.VALTOT\" * " + QByteArray::number(i)
                            + "</EXPRESSAO><DECIMAL>2</DECIMAL></COLUNA><COLUNA>";
            virtuais.chop(int(qstrlen("</COLUNA><COLUNA>")));
            xml.replace(de, ate - de - qsizetype(qstrlen("</COLUNA>\r\n      ")), virtuais);
            return true;
        });
        QVERIFY(!analise.isEmpty());

        Consulta p;
        p.setProcessEnvironment(ambiente(casa));
        p.start(QStringLiteral(OMBRIX_CONSULTA), ombrix::test::consultaLogin(s) + QStringList{"--analise", analise});
        // The question of a query without filters comes just before its statement runs;
        // the columns are built once it has.
        QString erros;
        QVERIFY2(ombrix::test::esperaAte([&] {
                     erros += QString::fromUtf8(p.readAllStandardError());
                     return erros.contains(QStringLiteral("nenhum filtro")) || p.state() == QProcess::NotRunning;
                 }, 180000, 20),
                 qPrintable(erros));
        QVERIFY2(p.state() != QProcess::NotRunning, qPrintable(erros));
        QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(ombrix::test::esperaAte([&] { return p.state() == QProcess::NotRunning; }, 60000));
        QVERIFY2(relogio.elapsed() < 30000, qPrintable(QString::number(relogio.elapsed())));
        erros += QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 1, qPrintable(erros));
        QVERIFY2(erros.contains(QStringLiteral("Encerramento pedido pelo sistema")), qPrintable(erros));
        QVERIFY(!QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("\tV30000")));
        QVERIFY(pastasDeTrabalho(casa).isEmpty());
    }

    // The sort saved on a column of an analysis (here descending on the virtual column
    // "Metade do valor") orders the rows the run prints, as the grid shows them.
    void ordemSalvaNaColunaVirtual_data() { servidores_data(); }
    void ordemSalvaNaColunaVirtual()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        QTemporaryDir casa;
        const QString analise = analiseDeExemplo(casa, QStringLiteral("Ordenada.QVF"), [](QByteArray &xml) {
            const QByteArray salva = "<POSICAO>1</POSICAO>\r\n            <DIRECAO>C</DIRECAO>";
            if (xml.count(salva) != 1)
                return false;
            xml.replace(salva, "<POSICAO>1</POSICAO>\r\n            <DIRECAO>D</DIRECAO>");
            return true;
        });
        QVERIFY(!analise.isEmpty());

        Consulta p;
        p.setProcessEnvironment(ambiente(casa));
        p.start(QStringLiteral(OMBRIX_CONSULTA), ombrix::test::consultaLogin(s) + QStringList{"--analise", analise});
        QVERIFY(p.waitForFinished(180000));
        const QString erros = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(erros));
        QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const int cabecalho = int(linhas.indexOf(QRegularExpression(QStringLiteral(".*\tMetade do valor.*"))));
        QVERIFY2(cabecalho >= 0, qPrintable(linhas.join(u'\n')));
        const int coluna = int(linhas[cabecalho].split(u'\t').indexOf(QStringLiteral("Metade do valor")));
        QList<double> valores;
        for (int i = cabecalho + 1; i < linhas.size(); ++i)
            valores << linhas[i].split(u'\t').value(coluna).toDouble();
        QVERIFY(valores.size() > 10);
        QVERIFY2(std::is_sorted(valores.crbegin(), valores.crend()), qPrintable(linhas.join(u'\n')));
        QVERIFY(valores.first() > valores.last());
    }
};

QTEST_GUILESS_MAIN(TstProcessos)
#include "tst_processos.moc"
