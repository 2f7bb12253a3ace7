// The main form's close and its preference handlers.
#include "core/qvufnger_alteracoes.h"
#include "core/qvufnger_arquivos.h"
#include "core/qvufnger_log.h"
#include "core/qvuresultado.h"
#include "core/qvfcfini.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_cripto.h"
#include "core/qvufnger_tipos.h"
#include "platform/inifile.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "tests/common/testdb.h"
#include "tests/common/componentes.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Each slot builds a fresh main form with a TestResponder answering its questions, then checks
// visibility, messages and the program ini.
class TstFechaForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;

    // Writes GERAL keys and user ANA's preference section, then flushes to disk.
    void gravaIni(const QMap<QString, QString> &geral, const QMap<QString, QString> &pref = {})
    {
        ombrix::IniFile ini(ombrix::paths::programIniPath());
        for (auto it = geral.begin(); it != geral.end(); ++it)
            ini.WriteString(QStringLiteral("GERAL"), it.key(), it.value());
        for (auto it = pref.begin(); it != pref.end(); ++it)
            ini.WriteString(QStringLiteral("PREFERENCIAS(ANA)"), it.key(), it.value());
        QVERIFY(ini.UpdateFile());
    }
    // An ini that cannot be opened counts as empty, so a before and after comparison still works.
    static QByteArray conteudoIni()
    {
        QFile f(ombrix::paths::programIniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Runs before every slot: a new home with its config folder means each slot starts without an
    // ini; the edition is the one the question text names.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("OMBRIX_HOME", m_home->path().toUtf8());
        QDir().mkpath(m_home->filePath(QStringLiteral("config")));
        DefineEdicao(TEdicao::Dravik);
    }

    // From the login page: the question, and nothing written.
    void fechaDaPaginaDeLogin()
    {
        gravaIni({{"USER NAME", "ANA"}, {"LEMBRAR_SENHA", "0"}, {"PASSWORD", "ABC"}});
        const QByteArray antes = conteudoIni();
        ombrix::TestResponder r;
        // Answers are used in order: No keeps the form open, then Yes lets it close.
        r.messageAnswers = {QMessageBox::No, QMessageBox::Yes};
        TfrmLogoAppForm f;
        f.show();
        ombrix::test::componente<QAction>(f, "MenuSair")->trigger();
        QVERIFY(f.isVisible());
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages.at(0).text, QStringLiteral("Confirma sair do OMBRIX Dravik?"));
        ombrix::test::componente<QPushButton>(f, "bt_Sair")->click();
        QVERIFY(!f.isVisible());
        QCOMPARE(r.messages.size(), 2);
        // The bytes are identical: closing from the login page writes nothing.
        QCOMPARE(conteudoIni(), antes);
    }

    // The server window in the notification area closes without a question.
    void janelaOcultaFechaSemPergunta()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f;
        int fechamentos = 0;
        // The close step is replaced by a counter, so the test sees it run once.
        f.Fechamento.Passos[TPassoFechamento::FechaResultado] = [&] { ++fechamentos; };
        // Never shown: mi_Fechar closes without asking.
        QVERIFY(!f.isVisible());
        ombrix::test::componente<QAction>(f, "mi_Fechar")->trigger();
        QCOMPARE(fechamentos, 1);
        QVERIFY(r.messages.isEmpty());
    }

    // The temporary files of the open analysis' result go with the form's closing.
    void fechaApagaArquivosDoResultado()
    {
        ombrix::TestResponder r;
        TAlteracoes marcas;
        TfrmLogoAppForm f;
        auto *resultado = new TResultadoAnalise(f.DadosSessao(), &f);
        f.LigueAnalise(resultado, &marcas);
        // The file is recorded in ArquivosExtraidos; closing must delete it and empty the list.
        const QString tabela = CriaArquivoTemporario(QStringLiteral(".DAT"), resultado->ArquivosExtraidos);
        QVERIFY(!tabela.isEmpty());
        ombrix::test::componente<QAction>(f, "mi_Fechar")->trigger();
        QVERIFY(!QFile::exists(tabela));
        QVERIFY(resultado->ArquivosExtraidos.isEmpty());
        QVERIFY(r.messages.isEmpty());
    }

    void chaveDeLog()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f;
        f.show();
        // The log is off first, so clicking the label turns both the check box and the log on.
        DefineLogAtivo(false);
        QTest::mouseClick(ombrix::test::componente<QLabel>(f, "lb_AtivaLog"), Qt::LeftButton);
        QVERIFY(ombrix::test::componente<QCheckBox>(f, "ck_AtivaLog")->isChecked());
        QVERIFY(LogAtivo());
        QTest::mouseClick(ombrix::test::componente<QCheckBox>(f, "ck_AtivaLog"), Qt::LeftButton);
        QVERIFY(!ombrix::test::componente<QCheckBox>(f, "ck_AtivaLog")->isChecked());
        QVERIFY(!LogAtivo());

        const bool marca = ombrix::test::componente<QAction>(f, "MnDiferenciar")->isChecked();
        f.MnDiferenciarClick();
        QCOMPARE(ombrix::test::componente<QAction>(f, "MnDiferenciar")->isChecked(), !marca);
        // A disabled QAction ignores trigger(), so it is enabled before triggering; each way flips
        // the mark once.
        ombrix::test::componente<QAction>(f, "MnDiferenciar")->setEnabled(true);
        ombrix::test::componente<QAction>(f, "MnDiferenciar")->trigger();
        QCOMPARE(ombrix::test::componente<QAction>(f, "MnDiferenciar")->isChecked(), marca);
    }

    void dialogoDeConfiguracao()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f;
        bool abriu = false;
        // The dialog runs modally and blocks trigger(); the zero-delay timer runs inside its loop,
        // records that it opened and rejects it.
        QTimer::singleShot(0, this, [&] {
            auto *d = qobject_cast<TfrmConfigFileIni *>(QApplication::activeModalWidget());
            abriu = d != nullptr;
            if (d)
                d->reject();
        });
        ombrix::test::componente<QAction>(f, "mnConfiguracao")->trigger();
        QVERIFY(abriu);
        // After rejection no configuration dialog is left as a child.
        QVERIFY(f.findChildren<TfrmConfigFileIni *>().isEmpty());
    }

    // After a real login: the preferences were read into the menu, and the close writes
    // them back with the last user, removing the old password ("LEMBRAR_SENHA" off).
    void gravaAposLogin()
    {
        // Without a PostgreSQL server the test skips, or fails when servers are required.
        if (!ombrix::test::serverConfigured(ombrix::test::Server::PostgreSQL)) {
            if (ombrix::test::serversRequired())
                QFAIL("servidor não configurado");
            QSKIP("servidor de teste não configurado");
        }
        const auto p = ombrix::test::serverParams(ombrix::test::Server::PostgreSQL);
        // The saved connection lets the automatic login reach the server.
        TAutenticacaoDB::SalvaConexao(QStringLiteral("PostgreSQL"),
                                      QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database), p.user,
                                      p.password);
        // Remembered encrypted password and automatic login for ANA, with MnDiferenciar stored
        // off.
        gravaIni({{"USER NAME", "ANA"},
                  {"LEMBRAR_SENHA", "1"},
                  {"PASSWORD", Criptograr(QStringLiteral("Ana#2026"))},
                  {"LOGAR_AUTOMATICAMENTE", "1"}},
                 {{"MnDiferenciar", "0"}});
        ombrix::TestResponder r;
        r.messageAnswers = {QMessageBox::Yes};
        TfrmLogoAppForm f;
        f.show();
        f.PulePrimeiraPagina();
        QVERIFY(f.Sessao().Conectado());
        QVERIFY(ombrix::test::componente<QStackedWidget>(f, "PagPassos")->currentIndex() != int(TIdPagina::pgSenha));
        QVERIFY(!ombrix::test::componente<QAction>(f, "MnDiferenciar")->isChecked());
        // MnCancelarConsultas is not in the ini yet comes out checked.
        QVERIFY(ombrix::test::componente<QAction>(f, "MnCancelarConsultas")->isChecked());
        QVERIFY(!ombrix::test::componente<QAction>(f, "MnTotaisColVirtual")->isChecked());
        ombrix::test::componente<QAction>(f, "MnTotaisColVirtual")->setChecked(true);
        // The remembered password is switched off meanwhile (as the configuration dialog does).
        {
            ombrix::IniFile ini(ombrix::paths::programIniPath());
            // Written straight to the file while the form is open; the close has to honour this
            // current value.
            ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("LEMBRAR_SENHA"), QStringLiteral("0"));
            QVERIFY(ini.UpdateFile());
        }
        QVERIFY(f.close());
        QCOMPARE(r.messages.size(), 1);
        const ombrix::IniFile ini(ombrix::paths::programIniPath());
        const QString s = QStringLiteral("PREFERENCIAS(ANA)");
        QCOMPARE(ini.ReadString(s, QStringLiteral("MnCancelarConsultas")), QStringLiteral("1"));
        QCOMPARE(ini.ReadString(s, QStringLiteral("MnTotaisColVirtual")), QStringLiteral("1"));
        QCOMPARE(ini.ReadString(s, QStringLiteral("MnDiferenciar")), QStringLiteral("0"));
        QCOMPARE(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("USER NAME")), QStringLiteral("ANA"));
        // With LEMBRAR_SENHA now 0, the close removes PASSWORD from GERAL.
        QVERIFY(!ini.ValueExists(QStringLiteral("GERAL"), QStringLiteral("PASSWORD")));
    }
};

QTEST_MAIN(TstFechaForm)
#include "tst_fechaform.moc"
