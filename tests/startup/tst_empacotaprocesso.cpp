// ombrix_empacota as a scheduled job meets it: no display at all. It chooses the offscreen
// platform by itself and packs each sample analysis from the sample database, and Selvane
// opens every package it made; a platform the user named stays the one it uses.
#include "formats/qvupacote.h"
#include "platform/dataset/dataset.h"
#include "platform/inifile.h"
#include "tests/common/analisepedidos.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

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

// The packer, in the home that preparaCasa made, packs Analise into Pacote as the demo's
// user, the user's password in its environment (Env keeps it).
TSaida empacota(const QTemporaryDir &Home, QProcessEnvironment &Env, const QString &Analise, const QString &Pacote)
{
    Env.insert(QStringLiteral("OMBRIX_SENHA"), qEnvironmentVariable("OMBRIX_DEMO_PASSWORD", QStringLiteral("Ana#2026")));
    return executa(QStringLiteral(PROGRAMA_EMPACOTA),
                   {Analise, Pacote, QStringLiteral("USU=") + qEnvironmentVariable("OMBRIX_DEMO_USER", QStringLiteral("ANA"))},
                   Env, Home.path());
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
    void destinoRecusadoAntesDoLogin_data();
    void destinoRecusadoAntesDoLogin();
    void analiseAlemDoLimiteDoLeitor_data();
    void analiseAlemDoLimiteDoLeitor();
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

    const QString pacote = home.filePath(analise + QStringLiteral(".QVD"));
    TSaida s = empacota(home, env, Fontes + QStringLiteral("/sample/formatos/Exemplos/") + analise + QStringLiteral(".QVF"),
                        pacote);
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
    const QString pacote = home.filePath(QStringLiteral("Recusada.QVD"));
    const TSaida s = empacota(home, env, analise, pacote);
    QVERIFY2(s.Terminou && s.Status == QProcess::NormalExit, qPrintable(s.Texto));
    QCOMPARE(s.Codigo, 1);
    QVERIFY2(s.Texto.contains(mensagem), qPrintable(s.Texto));
    QVERIFY(!QFile::exists(pacote));
}

// A package that may not be written where it is asked is refused at once, before any
// login (none is set up here), with exit status 1: a device such as /dev/full (the
// package would replace it, and the run end as if it were written), the analysis itself
// under any of its names. What was there is left as it was.
void TstEmpacotaProcesso::destinoRecusadoAntesDoLogin_data()
{
    QTest::addColumn<QString>("destino"); // relative to the home; "@full": a full disk's device
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("dispositivo") << "@full" << "não é um arquivo comum";
    QTest::newRow("a própria análise") << "A.QVF" << "é o próprio arquivo";
    QTest::newRow("outro caminho da análise") << "sub/../A.QVF" << "é o próprio arquivo";
    QTest::newRow("ligação para a análise") << "liga.QVD" << "é o próprio arquivo";
}

void TstEmpacotaProcesso::destinoRecusadoAntesDoLogin()
{
    QFETCH(QString, destino);
    QFETCH(QString, mensagem);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString analise = home.filePath(QStringLiteral("A.QVF"));
    QVERIFY(QFile::copy(Fontes + QStringLiteral("/sample/formatos/Exemplos/Pedidos de venda.QVF"), analise));
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(analise, home.filePath(QStringLiteral("liga.QVD"))));
    QString alvo = home.filePath(destino);
    if (destino == QLatin1String("@full")) {
        // A device of its own where it may (root); /dev/full itself otherwise, which a
        // user other than root cannot replace.
        alvo = home.filePath(QStringLiteral("full"));
        if (::mknod(QFile::encodeName(alvo).constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
            alvo = QStringLiteral("/dev/full");
    }
    QFile original(analise);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    struct stat antes {};
    QCOMPARE(::stat(QFile::encodeName(alvo).constData(), &antes), 0);

    QProcessEnvironment env = semTela();
    env.insert(QStringLiteral("OMBRIX_HOME"), home.path());
    env.insert(QStringLiteral("OMBRIX_SENHA"), QStringLiteral("Ana#2026"));
    const TSaida s = executa(QStringLiteral(PROGRAMA_EMPACOTA), {analise, alvo, QStringLiteral("USU=ANA")}, env, home.path());
    QVERIFY2(s.Terminou && s.Status == QProcess::NormalExit, qPrintable(s.Texto));
    QCOMPARE(s.Codigo, 1);
    QVERIFY2(s.Texto.contains(mensagem), qPrintable(s.Texto));
    QVERIFY2(!s.Texto.contains(QStringLiteral("Pacote gerado")), qPrintable(s.Texto));
    struct stat depois {};
    QCOMPARE(::stat(QFile::encodeName(alvo).constData(), &depois), 0);
    QCOMPARE(depois.st_ino, antes.st_ino);
    QCOMPARE(depois.st_mode, antes.st_mode);
    QFile agora(analise);
    QVERIFY(agora.open(QIODevice::ReadOnly));
    QCOMPARE(agora.readAll(), bytes);
}


// Analyses its reader takes whose package would hold what the viewer refuses: texts that
// grow when written again ("&gt;" for ">" kept in CDATA, "&#8364;" for "€" of a UTF-8
// file) past the XML reader's size, short rules written whole past its count of elements,
// virtual columns past the result columns a package holds, the values of virtual columns
// the viewer would build again past its memory limit.
// The packer refuses each with exit status 1 naming the limit, and writes nothing.
void TstEmpacotaProcesso::analiseAlemDoLimiteDoLeitor_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("limite");
    QTest::newRow("20 milhões de >") << "maiores" << "67.108.864";
    QTest::newRow("10 milhões de €") << "euros" << "67.108.864";
    QTest::newRow("49.000 regras curtas") << "regras" << "200.000 elementos";
    QTest::newRow("2.000 colunas virtuais") << "virtuais" << "um pacote guarda no máximo 2000";
    QTest::newRow("1.500 colunas virtuais além da memória") << "memoria" << "os valores das suas 150";
}

void TstEmpacotaProcesso::analiseAlemDoLimiteDoLeitor()
{
    QFETCH(QString, caso);
    QFETCH(QString, limite);
    QTemporaryDir home;
    QProcessEnvironment env;
    preparaCasa(home, env);
    if (QTest::currentTestFailed() || !env.contains(QStringLiteral("OMBRIX_HOME")))
        return;

    const bool virtuais = caso == QLatin1String("virtuais") || caso == QLatin1String("memoria");
    QFile modelo(Fontes + QStringLiteral("/sample/formatos/Exemplos/") +
                 (virtuais ? QStringLiteral("Pedidos com coluna virtual.QVF") : QStringLiteral("Clientes por UF.QVF")));
    QVERIFY(modelo.open(QIODevice::ReadOnly));
    QByteArray xml = modelo.readAll();
    const qsizetype i = xml.indexOf("<COMENTARIO>"), j = xml.indexOf("</COMENTARIO>");
    QVERIFY(i > 0 && j > i);
    if (caso == QLatin1String("maiores")) {
        xml.replace(i, j - i, "<COMENTARIO><![CDATA[" + QByteArray(20'000'000, '>') + "]]>");
    } else if (caso == QLatin1String("euros")) {
        QString texto = QString::fromLatin1(xml);
        texto.replace(QStringLiteral("encoding=\"ISO-8859-1\""), QStringLiteral("encoding=\"UTF-8\""));
        const qsizetype k = texto.indexOf(QStringLiteral("<COMENTARIO>")), l = texto.indexOf(QStringLiteral("</COMENTARIO>"));
        texto.replace(k, l - k, QStringLiteral("<COMENTARIO>") + QString(10'000'000, QChar(0x20AC)));
        xml = texto.toUtf8();
    } else if (caso == QLatin1String("regras")) {
        xml.replace("<REGRAS>", "<REGRAS>" + QByteArray("<REGRA><REGRA_COLUNA>CLI.LIMCRE</REGRA_COLUNA></REGRA>").repeated(49'000));
    } else {
        // The virtual table's columns: 2,000 (or 1,500, with a memory limit of 2 MB) more, each
        // half the order's value.
        const qsizetype v = xml.indexOf("<NOME>VIRTUAL</NOME>");
        const qsizetype c = xml.indexOf("<COLUNAS>", v) + 9;
        QVERIFY(v > 0 && c > v);
        if (caso == QLatin1String("memoria")) {
            ombrix::IniFile ini(home.filePath(QStringLiteral("config/ombrix_empacota.Ini")));
            ini.WriteInteger(QStringLiteral("GERAL"), QStringLiteral("PACOTE_MAXIMO_MB"), 2);
            QVERIFY(ini.UpdateFile());
        }
        QByteArray colunas;
        for (int n = 1, ate = caso == QLatin1String("memoria") ? 1500 : 2000; n <= ate; ++n)
            colunas += "<COLUNA><NOME>EXPSAVE" + QByteArray::number(100 + n) + "</NOME><DESCRICAO>V" + QByteArray::number(n)
                       + "</DESCRICAO><EXPRESSAO>\"PED.VALTOT\" / 2</EXPRESSAO><DECIMAL>2</DECIMAL></COLUNA>";
        xml.insert(c, colunas);
    }
    const QString analise = home.filePath(QStringLiteral("Limite.QVF"));
    {
        QFile f(analise);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(xml) == xml.size());
    }
    const QString pacote = home.filePath(QStringLiteral("Limite.QVD"));
    const TSaida s = empacota(home, env, analise, pacote);
    QVERIFY2(s.Terminou && s.Status == QProcess::NormalExit, qPrintable(s.Texto.left(2000)));
    QCOMPARE(s.Codigo, 1);
    QVERIFY2(s.Texto.contains(limite) && s.Texto.contains(QStringLiteral("Nada foi gravado")), qPrintable(s.Texto.left(2000)));
    QVERIFY(!s.Texto.contains(QStringLiteral("Pacote gerado")));
    QVERIFY(!QFile::exists(pacote));
}

QTEST_GUILESS_MAIN(TstEmpacotaProcesso)
#include "tst_empacotaprocesso.moc"
