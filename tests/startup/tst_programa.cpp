// The program block: printer check, second instance without an answer, creation order,
// window handles and the configuration check.
#include "core/qvdmain.h"
#include "core/qvfcfini.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_cripto.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/estacao.h"
#include "editions/workstation/paginas.h"
#include "platform/inifile.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/singleinstance/singleinstance.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Drives IniciaEstacao against a fresh temporary home, with a TestResponder recording message
// boxes instead of showing them. A missing default printer gives exit code 1 and one critical box,
// or, with EXT=T among the arguments, only a log line and a lock left free. A lock already held
// gives code 0 and one box. With a complete configuration, the data module comes before the main
// form and the registered creation callbacks run in a fixed order per edition, and the edition's
// INI gets the process id and a Main value. Cancelling the configuration dialog gives code 0.
class TstPrograma : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void semImpressora();
    void semImpressoraSemJanela();
    void instanciaSemResposta();
    void ordemECabos_data();
    void ordemECabos();
    void configuracaoCancelada();

private:
    void gravaConfiguracaoCompleta();
    static QString log();
    std::unique_ptr<QTemporaryDir> m_home;
};

// Runs before every case: a new temporary folder becomes OMBRIX_HOME and the log is restarted, so
// one case's configuration files do not reach the next case.
void TstPrograma::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("OMBRIX_HOME", m_home->path().toUtf8());
    ombrix::log::reiniciaParaTeste();
}

// The config folder is made first because the home is a new, empty folder. Without these two
// encrypted GERAL entries the start opens TfrmConfigFileIni, which configuracaoCancelada relies
// on.
void TstPrograma::gravaConfiguracaoCompleta()
{
    QDir().mkpath(m_home->filePath(QStringLiteral("config")));
    ombrix::IniFile ini(ombrix::paths::programIniPath());
    ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("USUARIO_KILL"), Criptograr(QStringLiteral("SYSDBA")));
    ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("SENHA_KILL"), Criptograr(QStringLiteral("masterkey")));
    QVERIFY(ini.UpdateFile());
}

// Returns the whole log as UTF-8 text, or an empty string when the file cannot be opened, so the
// contains and indexOf checks then fail instead of reading stale text.
QString TstPrograma::log()
{
    QFile f(ArquivoLog());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void TstPrograma::semImpressora()
{
    DefineEdicao(TEdicao::Dravik);
    ombrix::TestResponder r;
    // An empty printer in the responder is what makes the start find no default printer.
    r.printer.clear();
    ombrix::SingleInstance instancia(NomesEdicao().Trava);
    int codigo = -1;
    QVERIFY(!IniciaEstacao(instancia, ExtensoesEstacao(), &codigo));
    QCOMPARE(codigo, 1);
    QCOMPARE(r.messages.size(), 1);
    QVERIFY(r.messages.first().text.startsWith(QStringLiteral("Nenhuma impressora padrão foi detectada.")));
    QCOMPARE(r.messages.first().title, QStringLiteral("Erro"));
    QCOMPARE(r.messages.first().icon, QMessageBox::Critical);
}

// The server edition's command-line run shows no box: the reason goes to the log, and
// nothing is locked.
void TstPrograma::semImpressoraSemJanela()
{
    DefineEdicao(TEdicao::Dravik);
    ombrix::TestResponder r;
    r.printer.clear();
    ombrix::SingleInstance instancia(NomesEdicao().Trava);
    TExtensoesForm extensoes = ExtensoesEstacao();
    extensoes.Argumentos = {QStringLiteral("EXT=T")};
    int codigo = -1;
    QVERIFY(!IniciaEstacao(instancia, extensoes, &codigo));
    QCOMPARE(codigo, 1);
    QVERIFY(r.messages.isEmpty());
    QVERIFY(log().contains(QStringLiteral("Nenhuma impressora padrão foi detectada.")));
    // A new lock on the same name succeeds only if the failed start released its lock, or never
    // took it.
    ombrix::SingleInstance outra(NomesEdicao().Trava);
    QVERIFY(outra.tryLock());
}

void TstPrograma::instanciaSemResposta()
{
    DefineEdicao(TEdicao::OmbrixBI);
    ombrix::TestResponder r;
    ombrix::SingleInstance primeira(NomesEdicao().Trava);
    QVERIFY(primeira.tryLock()); // held, but nobody answers and no handle is stored
    ombrix::SingleInstance segunda(NomesEdicao().Trava);
    int codigo = -1;
    QVERIFY(!IniciaEstacao(segunda, ExtensoesEstacao(), &codigo));
    QCOMPARE(codigo, 0);
    QCOMPARE(r.messages.size(), 1);
    QCOMPARE(r.messages.first().text,
             QStringLiteral("Não foi possível carregar o Ombrix BI.\r\nFeche um ou mais aplicativos e tente novamente."));
    QCOMPARE(r.messages.first().title, QStringLiteral("OmbrixBI"));
    QVERIFY(log().contains(QLatin1String("Project - Ombrix BI ja foi carregado em memoria")));
}

void TstPrograma::ordemECabos_data()
{
    QTest::addColumn<bool>("servidor");
    QTest::addColumn<QStringList>("ordem");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("secao");
    // Both rows register all four creation callbacks, but only the server row expects TfrmSuporte
    // to run, so the edition decides which callbacks are called.
    QTest::newRow("Dravik") << true << QStringList{"TdmLogoAppForm", "TfrmImage", "TdmTarefas", "TfrmBusca", "TfrmSuporte"}
                            << "OMBRIXKELD.INI" << "QuorviaServer";
    QTest::newRow("OmbrixBI") << false << QStringList{"TdmLogoAppForm", "TfrmImage", "TdmTarefas", "TfrmBusca"}
                              << "OMBRIXBI.INI" << "OmbrixBI";
}

void TstPrograma::ordemECabos()
{
    QFETCH(bool, servidor);
    QFETCH(QStringList, ordem);
    QFETCH(QString, chave);
    QFETCH(QString, secao);
    DefineEdicao(servidor ? TEdicao::Dravik : TEdicao::OmbrixBI);
    ombrix::TestResponder r;
    gravaConfiguracaoCompleta();
    QStringList criados;
    bool principalAntesDoModulo = false;
    // The data module is made as the workstation makes it (a child of the application);
    // it outlives the form that it is handed to.
    std::unique_ptr<TdmLogoAppForm> modulo;
    TExtensoesForm extensoes = ExtensoesEstacao();
    // Records whether the global frmLogoAppForm already existed when the module was requested; the
    // test later requires that it did not.
    extensoes.Modulo = [&criados, &principalAntesDoModulo, &modulo] {
        principalAntesDoModulo = frmLogoAppForm != nullptr;
        modulo.reset(new TdmLogoAppForm(qApp));
        criados << QStringLiteral("TdmLogoAppForm");
        return modulo.get();
    };
    for (const QString &c : QStringList{"TfrmImage", "TdmTarefas", "TfrmBusca", "TfrmSuporte"})
        extensoes.Criacoes.insert(c, [&criados, c](QWidget *principal) {
            QVERIFY(principal);
            criados << c;
        });
    ombrix::SingleInstance instancia(NomesEdicao().Trava);
    int codigo = -1;
    auto principal = IniciaEstacao(instancia, extensoes, &codigo);
    QVERIFY(principal);
    QCOMPARE(criados, ordem);
    QVERIFY(!principalAntesDoModulo);
    QVERIFY(modulo);
    // The form must hold the module's own session and cache objects, compared by address, so that
    // both share one state.
    QCOMPARE(&principal->DadosSessao(), &modulo->Sessao);
    QCOMPARE(&principal->TabelasCache(), &modulo->Cache);
    ombrix::IniFile chaves(ombrix::paths::configDir() + chave);
    // The edition's INI in the config folder must hold this process's id under Handle and a
    // nonzero Main value.
    QCOMPARE(chaves.ReadInteger(secao, QStringLiteral("Handle")), int(QCoreApplication::applicationPid()));
    QVERIFY(chaves.ReadString(secao, QStringLiteral("Main")).toULongLong() != 0);
    QVERIFY(principal->isVisible());
    if (!servidor) {
        // The client edition logs each creation; the image holder comes before the tasks.
        const QString l = log();
        QVERIFY(l.indexOf(QLatin1String("Project - Criando DataModule")) <
                l.indexOf(QLatin1String("Project - Criando Form principal")));
        QVERIFY(l.indexOf(QLatin1String("Project - Criando Repositorio de imagens")) <
                l.indexOf(QLatin1String("Project - Criando DataModule de Tarefas Agendadas")));
    }
    // (The test's own arguments, when a function is named, are invalid for the program.)
    for (const auto &m : r.messages)
        QVERIFY2(m.text.startsWith(QStringLiteral("Parâmetro inválido: ")), qPrintable(m.text));
}

void TstPrograma::configuracaoCancelada()
{
    DefineEdicao(TEdicao::OmbrixBI);
    ombrix::TestResponder r;
    bool mostrado = false;
    // The real dialog, answered with Cancel.
    QTimer espera;
    // Polls every 20 ms because IniciaEstacao blocks inside the dialog's modal loop, where timers
    // still fire. Ticks before the dialog is active return early; the first tick that finds it
    // stops the timer and clicks bt_Cancel.
    connect(&espera, &QTimer::timeout, this, [&mostrado, &espera] {
        auto *d = qobject_cast<TfrmConfigFileIni *>(QApplication::activeModalWidget());
        if (!d)
            return;
        espera.stop();
        mostrado = true;
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bt_Cancel")), Qt::LeftButton);
    });
    espera.start(20);
    ombrix::SingleInstance instancia(NomesEdicao().Trava);
    int codigo = -1;
    QVERIFY(!IniciaEstacao(instancia, ExtensoesEstacao(), &codigo));
    // Shows that the dialog really appeared, so the false return comes from the cancel and not
    // from some earlier check.
    QVERIFY(mostrado);
    QCOMPARE(codigo, 0);
    QVERIFY(log().contains(QLatin1String("Project - Cancelar configuracoes INI e fechar Ombrix BI")));
}

QTEST_MAIN(TstPrograma)
#include "tst_programa.moc"
