// The data-access check before the dBase export: the SQLite driver present and loadable,
// the help window of the interactive editions, and the text of the unattended server.
#include "shell/qvfmain.h"
#include "core/qvfmdac.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvumdac.h"
#include "editions/workstation/exportacao.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/paginas.h"
#include "platform/interaction.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Expected text for every missing-driver case, shared by the rows of several tests.
const QString kAusente = QStringLiteral("Driver QSQLITE do Qt não encontrado (pacote libqt6sql6-sqlite)");

// Replaces both hooks of DriversAcessoDados with lambdas that capture by value; Carrega ignores
// the driver name and returns ErroCarga, where an empty text stands for a successful load, as the
// rows show. cleanup restores the hooks after each test.
void defineDrivers(const QStringList &Drivers, const QString &ErroCarga)
{
    DriversAcessoDados().Disponiveis = [Drivers] { return Drivers; };
    DriversAcessoDados().Carrega = [ErroCarga](const QString &) { return ErroCarga; };
}
} // namespace

class TstAcessoDados : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void verificacao_data();
    void verificacao();
    void driversDaMaquina();
    void edicoes_data();
    void edicoes();
    void exportacaoDbf_data();
    void exportacaoDbf();

private:
    // Closes the help window when it comes; what it showed, or empty when none came.
    void fecheAjudaQuandoVier();
    void procureAjuda();
    // Filled by procureAjuda with the window title, the page count, the current page, the two link
    // texts and the close button's text.
    QStringList m_ajuda;
    // Polling continues only while this is true; it is cleared once the window is handled and
    // again in cleanup.
    bool m_esperando = false;
    QTemporaryDir m_home;
};

void TstAcessoDados::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before any test, so everything the program writes under its home goes to the temporary
    // folder, which lives as long as the suite.
    qputenv("OMBRIX_HOME", m_home.path().toUtf8());
}

void TstAcessoDados::cleanup()
{
    m_esperando = false;
    RestauraDriversAcessoDados();
    m_ajuda.clear();
}

void TstAcessoDados::fecheAjudaQuandoVier()
{
    m_esperando = true;
    // The zero-delay timer only fires when an event loop runs, such as the modal help window's
    // loop while the checking call is still blocked inside it.
    QTimer::singleShot(0, this, &TstAcessoDados::procureAjuda);
}

void TstAcessoDados::procureAjuda()
{
    if (!m_esperando)
        return;
    {
        QWidget *w = QApplication::activeModalWidget();
        // Polls every 10 ms until the active modal widget is the one named frmMDAC.
        if (!w || w->objectName() != QLatin1String("frmMDAC")) {
            QTimer::singleShot(10, this, &TstAcessoDados::procureAjuda);
            return;
        }
        auto *paginas = w->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        m_ajuda << w->windowTitle() << QString::number(paginas->count()) << QString::number(paginas->currentIndex());
        for (const char *link : {"lb_LinkDCOM98", "lb_LinkMDAC"}) {
            auto *l = w->findChild<QLabel *>(QLatin1String(link));
            // A label counts as a link only with the pointing-hand cursor; otherwise an empty text
            // is recorded, so the comparison checks both the text and the clickability.
            m_ajuda << (l->cursor().shape() == Qt::PointingHandCursor ? l->text() : QString());
        }
        auto *fechar = w->findChild<QPushButton *>(QStringLiteral("bt_Fechar"));
        m_ajuda << fechar->text();
        // Cleared before the click, so no further poll runs after the window closes.
        m_esperando = false;
        fechar->click();
    }
}

void TstAcessoDados::verificacao_data()
{
    QTest::addColumn<QStringList>("drivers");
    QTest::addColumn<QString>("erroCarga");
    QTest::addColumn<int>("situacao");
    QTest::addColumn<QString>("texto");
    QTest::newRow("ok") << QStringList{"QPSQL", "QSQLITE"} << QString() << int(TSituacaoAcessoDados::Ok)
                        << QStringLiteral("Ok");
    QTest::newRow("sem sqlite") << QStringList{"QPSQL", "QMYSQL", "QIBASE"} << QString()
                                << int(TSituacaoAcessoDados::DriverAusente) << kAusente;
    QTest::newRow("nenhum driver") << QStringList{} << QString() << int(TSituacaoAcessoDados::DriverAusente) << kAusente;
    // The driver name is matched case-sensitively: "qsqlite" counts as missing.
    QTest::newRow("nome em minusculas") << QStringList{"qsqlite"} << QString()
                                        << int(TSituacaoAcessoDados::DriverAusente) << kAusente;
    // The load error follows the fixed prefix after "\r\n".
    QTest::newRow("nao carrega") << QStringList{"QSQLITE"} << QStringLiteral("libsqlite3.so.0: não encontrada")
                                 << int(TSituacaoAcessoDados::DriverNaoCarrega)
                                 << QStringLiteral("O driver QSQLITE do Qt não pôde ser carregado: \r\n"
                                                   "libsqlite3.so.0: não encontrada");
}

void TstAcessoDados::verificacao()
{
    QFETCH(QStringList, drivers);
    QFETCH(QString, erroCarga);
    QFETCH(int, situacao);
    QFETCH(QString, texto);
    defineDrivers(drivers, erroCarga);
    const TVerificacaoAcessoDados v = VerificaAcessoDados();
    QCOMPARE(int(v.Situacao), situacao);
    QCOMPARE(v.Texto, texto);
    // The plain-text check must agree with the structured one.
    QCOMPARE(VerificaMDAC(), texto);
}

// The suite's dependencies install the SQLite driver: the real check passes.
void TstAcessoDados::driversDaMaquina() { QCOMPARE(VerificaMDAC(), QStringLiteral("Ok")); }

void TstAcessoDados::edicoes_data()
{
    QTest::addColumn<int>("edicao");
    QTest::addColumn<QString>("erroCarga");
    QTest::addColumn<QString>("resposta");
    QTest::addColumn<bool>("ajuda");
    // OmbrixBI and Selvane show the help window and return empty text; Dravik returns the text
    // without a window; a load failure returns the text without a window even in OmbrixBI.
    QTest::newRow("OmbrixBI ausente") << int(TEdicao::OmbrixBI) << QString() << QString() << true;
    QTest::newRow("Selvane ausente") << int(TEdicao::Selvane) << QString() << QString() << true;
    QTest::newRow("Dravik ausente") << int(TEdicao::Dravik) << QString() << kAusente << false;
    QTest::newRow("OmbrixBI nao carrega") << int(TEdicao::OmbrixBI) << QStringLiteral("sem biblioteca")
                                          << QStringLiteral("O driver QSQLITE do Qt não pôde ser carregado: \r\n"
                                                            "sem biblioteca")
                                          << false;
}

void TstAcessoDados::edicoes()
{
    QFETCH(int, edicao);
    QFETCH(QString, erroCarga);
    QFETCH(QString, resposta);
    QFETCH(bool, ajuda);
    DefineEdicao(TEdicao(edicao));
    // An empty load error selects the missing-driver case (only QPSQL); otherwise QSQLITE is
    // listed but fails to load.
    defineDrivers(erroCarga.isEmpty() ? QStringList{"QPSQL"} : QStringList{"QSQLITE"}, erroCarga);
    fecheAjudaQuandoVier();
    QCOMPARE(VerifiqueMDAC(), resposta);
    // Lets any queued events run before m_ajuda is inspected.
    QCoreApplication::processEvents();
    if (!ajuda) {
        QVERIFY(m_ajuda.isEmpty());
        return;
    }
    // Two pages, the first in front.
    QCOMPARE(m_ajuda, (QStringList{QStringLiteral("Drivers de acesso a dados do Qt"), "2", "0",
                                   QStringLiteral("https://packages.debian.org/bookworm/libqt6sql6-sqlite"),
                                   QStringLiteral("https://packages.debian.org/search?keywords=libqt6sql6"),
                                   QStringLiteral("&Fechar")}));
}

// The export of the page in front (the task runner's save) stops before writing: with the
// help window closed and no further message, or with the server edition's text.
void TstAcessoDados::exportacaoDbf_data()
{
    QTest::addColumn<int>("edicao");
    QTest::addColumn<QString>("erro");
    QTest::newRow("OmbrixBI") << int(TEdicao::OmbrixBI) << QString();
    QTest::newRow("Dravik") << int(TEdicao::Dravik) << kAusente;
}

void TstAcessoDados::exportacaoDbf()
{
    QFETCH(int, edicao);
    QFETCH(QString, erro);
    DefineEdicao(TEdicao(edicao));
    // The log is reset and the responder records every message box, so the check below proves none
    // was shown.
    ombrix::log::reiniciaParaTeste();
    ombrix::TestResponder r;
    const auto analises = std::make_shared<TAnalisesAbertas>();
    TfrmLogoAppForm f(nullptr, nullptr, ExtensoesEstacao(analises));
    // Set after the form is built, with only QPSQL listed: the missing-driver path.
    defineDrivers({QStringLiteral("QPSQL")}, QString());
    fecheAjudaQuandoVier();
    const QString destino = m_home.filePath(QStringLiteral("saida.DBF"));
    // A sentinel that proves the call overwrote the reason: empty for OmbrixBI, kAusente for
    // Dravik.
    QString motivo = QStringLiteral("não tocado");
    QVERIFY(ExportePaginaAtual(f, analises->De(f), destino, &motivo).isEmpty());
    QCOMPARE(motivo, erro);
    // The help window appears exactly when no error text comes back.
    QCOMPARE(m_ajuda.isEmpty(), !erro.isEmpty());
    QVERIFY(r.messages.isEmpty());
    // The export stops before the destination file is created.
    QVERIFY(!QFile::exists(destino));
}

QTEST_MAIN(TstAcessoDados)
#include "tst_acessodados.moc"
