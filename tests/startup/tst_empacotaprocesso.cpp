// ombrix_empacota as a scheduled job meets it: no display at all. It chooses the offscreen
// platform by itself and packs each sample analysis from the sample database, and Selvane
// opens every package it made; a platform the user named stays the one it uses.
#include "formats/qvupacote.h"
#include "platform/dataset/dataset.h"
#include "tests/common/analisepedidos.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString Fontes = QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../.."));

// The environment with no display and no platform chosen.
QProcessEnvironment semTela()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(v));
    return env;
}

struct TSaida {
    bool Terminou = false;
    QProcess::ExitStatus Status = QProcess::NormalExit;
    int Codigo = -1;
    QString Texto;
};

TSaida executa(const QString &Programa, const QStringList &Argumentos, const QProcessEnvironment &Env,
               const QString &Pasta = {})
{
    QProcess p;
    p.setProcessEnvironment(Env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!Pasta.isEmpty())
        p.setWorkingDirectory(Pasta);
    p.start(Programa, Argumentos);
    TSaida s;
    s.Terminou = p.waitForStarted() && p.waitForFinished(300000);
    if (!s.Terminou) {
        p.kill();
        p.waitForFinished();
    }
    s.Status = p.exitStatus();
    s.Codigo = p.exitCode();
    s.Texto = QString::fromUtf8(p.readAll());
    return s;
}
// The sample database's connection and configuration in the home, as the demo writes
// them, for the packer: the environment without a display that runs it.
// Without the sample server the test is skipped (Env stays empty), or fails when the
// servers are required.
void preparaCasa(const QTemporaryDir &Home, QProcessEnvironment &Env)
{
    if (qEnvironmentVariableIsEmpty("OMBRIX_PG_PORT")) {
        if (qEnvironmentVariableIntValue("OMBRIX_REQUIRE_SERVERS"))
            QFAIL("the sample PostgreSQL server is required");
        QSKIP("no sample PostgreSQL server (run through scripts/test)");
    }
    QVERIFY(Home.isValid());
    Env = semTela();
    Env.insert(QStringLiteral("OMBRIX_HOME"), Home.path());
    Env.insert(QStringLiteral("OMBRIX_DEMO_SERVER"), QStringLiteral("pg"));
    const TSaida s = executa(QStringLiteral(PROGRAMA_PREPARA), {QStringLiteral("ombrixbi")}, Env);
    QVERIFY2(s.Terminou && s.Status == QProcess::NormalExit && s.Codigo == 0, qPrintable(s.Texto));
    const QString config = Home.path() + QStringLiteral("/config/");
    QVERIFY(QFile::copy(config + QStringLiteral("OmbrixBI.Ini"), config + QStringLiteral("ombrix_empacota.Ini")));
}
} // namespace

class TstEmpacotaProcesso : public QObject
{
    Q_OBJECT
private slots:
    void plataforma_data();
    void plataforma();
    void empacotaSemTela_data();
    void empacotaSemTela();
    void valorRecusadoSemPacote_data();
    void valorRecusadoSemPacote();
};

// Without the two files the packer shows its usage: reached only once the application
// object stands, i.e. once a platform was found.
void TstEmpacotaProcesso::plataforma_data()
{
    QTest::addColumn<QString>("plataforma");
    QTest::addColumn<bool>("mostraUso");
    QTest::newRow("sem tela nem plataforma: offscreen") << QString() << true;
    QTest::newRow("plataforma escolhida pelo usuário fica") << QStringLiteral("inexistente") << false;
}

void TstEmpacotaProcesso::plataforma()
{
    QFETCH(QString, plataforma);
    QFETCH(bool, mostraUso);
    QProcessEnvironment env = semTela();
    if (!plataforma.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), plataforma);
    const TSaida s = executa(QStringLiteral(PROGRAMA_EMPACOTA), {}, env);
    QVERIFY2(s.Terminou, qPrintable(s.Texto));
    if (mostraUso) {
        QVERIFY2(s.Status == QProcess::NormalExit && s.Codigo == 2, qPrintable(s.Texto));
        QVERIFY2(s.Texto.contains(QStringLiteral("Uso: ombrix_empacota")), qPrintable(s.Texto));
    } else {
        QVERIFY2(!(s.Status == QProcess::NormalExit && s.Codigo == 0), qPrintable(s.Texto));
        QVERIFY2(!s.Texto.contains(QStringLiteral("Uso: ombrix_empacota")), qPrintable(s.Texto));
        QVERIFY2(s.Texto.contains(plataforma), qPrintable(s.Texto));
    }
}

void TstEmpacotaProcesso::empacotaSemTela_data()
{
    QTest::addColumn<QString>("analise");
    for (const QString &a : QDir(Fontes + QStringLiteral("/sample/formatos/Exemplos")).entryList({QStringLiteral("*.QVF")}))
        QTest::newRow(qPrintable(a)) << QFileInfo(a).completeBaseName();
}

void TstEmpacotaProcesso::empacotaSemTela()
{
    QFETCH(QString, analise);
    QTemporaryDir home;
    QProcessEnvironment env;
    preparaCasa(home, env);
    if (QTest::currentTestFailed() || !env.contains(QStringLiteral("OMBRIX_HOME")))
        return;

    env.insert(QStringLiteral("OMBRIX_SENHA"), qEnvironmentVariable("OMBRIX_DEMO_PASSWORD", QStringLiteral("Ana#2026")));
    const QString pacote = home.filePath(analise + QStringLiteral(".QVD"));
    TSaida s = executa(QStringLiteral(PROGRAMA_EMPACOTA),
                {Fontes + QStringLiteral("/sample/formatos/Exemplos/") + analise + QStringLiteral(".QVF"), pacote,
                 QStringLiteral("USU=") + qEnvironmentVariable("OMBRIX_DEMO_USER", QStringLiteral("ANA"))},
                env, home.path());
    QVERIFY2(s.Terminou && s.Status == QProcess::NormalExit && s.Codigo == 0, qPrintable(s.Texto));
    QVERIFY2(s.Texto.contains(QStringLiteral("Pacote gerado: ") + pacote), qPrintable(s.Texto));

    ombrix::pacote::TConteudoPacote conteudo;
    QString erro;
    QVERIFY2(ombrix::pacote::LeiaPacote(pacote, conteudo, &erro), qPrintable(erro));
    QVERIFY(conteudo.Grade);
    QVERIFY(conteudo.Grade->recordCount() > 0);

    // Selvane, started with the package, shows it with its columns wide enough for their
    // titles and quits after one question; nothing of
    // the package stays in the private temporary folder.
    QProcessEnvironment tela = env;
    tela.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    s = executa(QStringLiteral(PROGRAMA_SELVANE), {pacote, QStringLiteral("1024")}, tela, home.path());
    QVERIFY2(s.Terminou && s.Status == QProcess::NormalExit && s.Codigo == 0, qPrintable(s.Texto));
    const QStringList linhas = s.Texto.split(u'\n');
    QVERIFY2(linhas.contains(QStringLiteral("ABERTO")), qPrintable(s.Texto));
    QVERIFY2(linhas.contains(QStringLiteral("PERGUNTAS\t1")), qPrintable(s.Texto));
    // Every column as wide as its title, as the program that made the package showed it.
    QVERIFY2(linhas.contains(QStringLiteral("ESTREITAS\t")), qPrintable(s.Texto));
    for (const QString &n : QDir(home.filePath(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QVERIFY2(!n.startsWith(QStringLiteral("pacote-")) && !n.endsWith(QStringLiteral(".DAT")), qPrintable(n));
}

// A saved filter value the column cannot hold, or a saved filter row that cannot apply as
// written: the packer says why, naming the field and the value, with exit status 1, and
// writes no package.
void TstEmpacotaProcesso::valorRecusadoSemPacote_data()
{
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("data zero") << "DATPED" << "1" << "0000-00-00"
                               << "Data inválida em \"Data do Pedido\" (PED.DATPED): \"0000-00-00\"";
    QTest::newRow("data impossível") << "DATPED" << "1" << "31/02/2026"
                                     << "Data inválida em \"Data do Pedido\" (PED.DATPED): \"31/02/2026\"";
    QTest::newRow("aspas") << "DATPED" << "1" << "01/01/2020' OR '1'='1"
                           << "Data inválida em \"Data do Pedido\" (PED.DATPED): \"01/01/2020' OR '1'='1\"";
    QTest::newRow("código que o domínio não tem") << "STATUS" << "1" << "999"
                                                  << "Valor inexistente em \"Situação do Pedido\" (PED.STATUS): \"999\"";
    QTest::newRow("operador fora da lista") << "VALTOT" << "99" << "5" << "(PED.VALTOT): \"99\"";
    QTest::newRow("valor vazio") << "VALTOT" << "1" << ""
                                 << "Valor ausente para \"Somente\" em \"Valor Total\" (PED.VALTOT)";
    QTest::newRow("campo desconhecido") << "XYZ" << "1" << "5" << "Filtro em campo desconhecido: PED.XYZ";
}

void TstEmpacotaProcesso::valorRecusadoSemPacote()
{
    QFETCH(QString, coluna);
    QFETCH(QString, operador);
    QFETCH(QString, valor);
    QFETCH(QString, mensagem);
    QTemporaryDir home;
    QProcessEnvironment env;
    preparaCasa(home, env);
    if (QTest::currentTestFailed() || !env.contains(QStringLiteral("OMBRIX_HOME")))
        return;

    const QString analise = home.filePath(QStringLiteral("Recusada.QVF"));
    {
        QFile f(analise);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ombrix::test::analisePedidos(coluna, operador, valor));
    }
    env.insert(QStringLiteral("OMBRIX_SENHA"), qEnvironmentVariable("OMBRIX_DEMO_PASSWORD", QStringLiteral("Ana#2026")));
    const QString pacote = home.filePath(QStringLiteral("Recusada.QVD"));
    const TSaida s = executa(QStringLiteral(PROGRAMA_EMPACOTA),
                {analise, pacote, QStringLiteral("USU=") + qEnvironmentVariable("OMBRIX_DEMO_USER", QStringLiteral("ANA"))},
                env, home.path());
    QVERIFY2(s.Terminou && s.Status == QProcess::NormalExit, qPrintable(s.Texto));
    QCOMPARE(s.Codigo, 1);
    QVERIFY2(s.Texto.contains(mensagem), qPrintable(s.Texto));
    QVERIFY(!QFile::exists(pacote));
}

QTEST_GUILESS_MAIN(TstEmpacotaProcesso)
#include "tst_empacotaprocesso.moc"
