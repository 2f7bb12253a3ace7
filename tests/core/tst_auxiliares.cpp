/*
 * Qt Test cases for the helper windows and routines: the about box, the support form with its
 * last-statement and log views, the help launcher, and the failure report path. Before each case,
 * init points the home variable at a temporary folder, restarts the log, turns logging off and
 * clears the stored last statement, so no case sees another's log lines or SQL. Modal windows are
 * driven by a zero-delay single-shot timer that fires inside their nested event loop and finds the
 * window through activeModalWidget. main builds the program's own application object, because
 * TrataFalha, its hooks and the exception catching on sendEvent belong to it.
 */
#include "core/qvfabout.h"
#include "core/qvfalha.h"
#include "core/qvfsupor.h"
#include "core/qvuajuda.h"
#include "core/qvufalha.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvuultimasql.h"
#include "platform/interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

// An object whose event handler throws, as a faulty slot would.
class Lancador : public QObject
{
public:
    // Throws only for QEvent::User; every other event goes to the base handler, so events sent by
    // Qt or the test framework are still handled normally.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("falha no tratador");
        return QObject::event(e);
    }
};

class TestAuxiliares : public QObject
{
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void init()
    {
        // Set before the log restarts, so the restarted log can take the temporary folder as home;
        // the folder lives as long as the test object.
        qputenv("OMBRIX_HOME", home.path().toUtf8());
        ombrix::log::reiniciaParaTeste();
        // Every case starts with logging off; cases that need log lines turn it on or write lines
        // that are forced out.
        DefineLogAtivo(false);
        // Cleared so a statement stored by an earlier case never shows up in a later support form.
        UltimaSQL::Define({});
    }

    void sobreAntesDoLogin()
    {
        // Empty metadata version and empty company give what the box shows before login.
        TfrmAboutBox f{QString(), QString()};
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("Sobre o OMBRIX BI"));
        QCOMPARE(f.Versao->text(), QStringLiteral("Versão: 3.3a - R3 "));
        QCOMPARE(f.lb_VerMet->text(), QStringLiteral("Metadados: "));
        QCOMPARE(f.LabelEmpresa->text(), QString());
        // The system version label starts with a space before the system text.
        QCOMPARE(f.lb_VerWin->text(), QLatin1Char(' ') + VersaoWindows());
        // Only the frame of the log path is checked, since the path itself depends on the
        // temporary home.
        QVERIFY(f.lb_DirTemp->text().startsWith(QStringLiteral("Arquivo de log salvo em: (")));
        QVERIFY(f.lb_DirTemp->text().endsWith(QStringLiteral(".lbi)")));
    }

    void sobreComDadosDoLogin()
    {
        TfrmAboutBox f(QStringLiteral("7.2"), QStringLiteral("ACME Ltda"));
        f.show();
        QCOMPARE(f.lb_VerMet->text(), QStringLiteral("Metadados: 7.2"));
        QCOMPARE(f.LabelEmpresa->text(), QStringLiteral("ACME Ltda"));
    }

    void escapeFechaOSobre()
    {
        bool visto = false;
        QPointer<QWidget> aberto;
        // MostraSobre shows the box modally and returns only once it closes, so this timer runs
        // inside its event loop, records the box and presses Escape to close it.
        QTimer::singleShot(0, [&] {
            aberto = QApplication::activeModalWidget();
            visto = qobject_cast<TfrmAboutBox *>(aberto.data()) != nullptr;
            if (aberto)
                QTest::keyClick(aberto.data(), Qt::Key_Escape);
        });
        QWidget pai;
        // QTRY_VERIFY below keeps processing events until the QPointer clears, which shows the box
        // was destroyed and not merely hidden.
        MostraSobre(QString(), QString(), &pai);
        QVERIFY(visto);
        QTRY_VERIFY(aberto.isNull()); // freed on closing
    }

    void chaveDoLogMudaNaHora()
    {
        // Logging on and one line written, so the form's check box starts checked and the log has
        // content to show.
        DefineLogAtivo(true);
        GravaLog(QStringLiteral("Inicio do programa"));
        TfrmSuporte f;
        f.show();
        QVERIFY(f.ck_AtivaLog->isChecked());
        // The check box drives the global switch at once, with no OK step, so the next GravaLog
        // writes nothing.
        f.ck_AtivaLog->setChecked(false);
        QVERIFY(!LogAtivo());
        GravaLog(QStringLiteral("linha depois de desligar"));
        // Index 1 is the run history; it must hold the line from before the switch-off and not the
        // one after it.
        f.ComboBox->setCurrentIndex(1);
        QVERIFY(f.Memo->toPlainText().contains(QStringLiteral("Inicio do programa")));
        QVERIFY(!f.Memo->toPlainText().contains(QStringLiteral("linha depois de desligar")));
        f.ck_AtivaLog->setChecked(true);
        QVERIFY(LogAtivo());
    }

    void textosDoCombo()
    {
        DefineLogAtivo(true);
        GravaLog(QStringLiteral("Rotina - Inicio"));
        UltimaSQL::Define(QStringLiteral("SELECT CODCLI FROM CLIENTES"));
        TfrmSuporte f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("Suporte"));
        QCOMPARE(f.ComboBox->count(), 2);
        QCOMPARE(f.ComboBox->itemText(0), QStringLiteral("Última SQL"));
        QCOMPARE(f.ComboBox->itemText(1), QStringLiteral("Histórico de Execução"));
        // Index 0, the last statement, is the view shown first.
        QCOMPARE(f.ComboBox->currentIndex(), 0);
        QVERIFY(f.Memo->isReadOnly());
        QCOMPARE(f.Memo->toPlainText(), QStringLiteral("SELECT CODCLI FROM CLIENTES"));
        f.ComboBox->setCurrentIndex(1);
        QFile log(ArquivoLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The history view shows the log file's text with CRLF line ends turned into LF.
        QCOMPARE(f.Memo->toPlainText(), QString::fromUtf8(log.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // The first line of the log is the version header.
        QVERIFY(f.Memo->toPlainText().startsWith(QStringLiteral("Versao 3.3a - R3")));
        QVERIFY(f.ck_AtivaLog->text().contains(ArquivoLog()));
        // Going back to index 0 shows the last statement again.
        f.ComboBox->setCurrentIndex(0);
        QCOMPARE(f.Memo->toPlainText(), QStringLiteral("SELECT CODCLI FROM CLIENTES"));
    }

    void enviarEmailAindaIndisponivel()
    {
        // While r lives, message boxes are collected in r.messages instead of blocking the test.
        ombrix::TestResponder r;
        TfrmSuporte f;
        // With no e-mail function given to the form, the button only shows one information
        // message.
        f.bt_EnviarEmailClick();
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages.first().icon, QMessageBox::Information);
    }

    // With the e-mail form installed, the log goes as the attachment and the text names it
    // and carries the last statement.
    void enviarEmailComFormulario()
    {
        QStringList anexos;
        QString texto;
        UltimaSQL::Define(QStringLiteral("SELECT 1"));
        // Logging is off after init, so this call is what must create the log file that is checked
        // next.
        GravaLog(QStringLiteral("linha do teste"), true, true);
        QVERIFY(QFile::exists(ArquivoLog()));
        // The second constructor argument stands in for the e-mail form: it captures the request's
        // attachments and body and returns true, as if the mail went out.
        TfrmSuporte f(nullptr, [&](QWidget *, const TPedidoEmail &p) {
            anexos = p.Anexos;
            texto = p.Corpo;
            return true;
        });
        f.bt_EnviarEmailClick();
        QCOMPARE(anexos, QStringList{ArquivoLog()});
        // Body: two blank lines, the log's file name, then the caption of the last-statement view
        // and the statement itself, all with CRLF.
        QCOMPARE(texto, QStringLiteral("\r\n\r\nSegue arquivo ") + QFileInfo(ArquivoLog()).fileName() +
                            QStringLiteral(" em anexo: \r\n\r\nÚltima SQL\r\n\r\nSELECT 1"));
    }

    void ajudaAusenteSemErro()
    {
        ombrix::TestResponder r;
        // Help is looked for in an absolute folder path that does not exist under the test home;
        // IniciaAjuda then returns false and shows no message.
        QVERIFY(CaminhoAjuda().endsWith(QStringLiteral("/Help Ombrix BI")));
        QVERIFY(QFileInfo(CaminhoAjuda()).isAbsolute());
        QVERIFY(!QFile::exists(CaminhoAjuda()));
        QVERIFY(!IniciaAjuda());
        QVERIFY(r.messages.isEmpty());
    }

    void relatorioDeFalhaNoLog()
    {
        QCOMPARE(TextoFalha(QStringLiteral("divisão por zero")), QStringLiteral("Erro: divisão por zero"));
        const QStringList l = LinhasRelatorioFalha(QStringLiteral("x"), QString());
        QVERIFY(l.size() > 3); // the stack trace follows the three fixed lines
        QCOMPARE(l.mid(0, 3), (QStringList{QStringLiteral("Versão: 3.3a - R3"), QStringLiteral("NomeConsulta: "),
                                           QStringLiteral("Erro: x")}));
        // Forced lines: written with logging off too.
        GravaRelatorioFalha(QStringLiteral("falhou"), QStringLiteral("Vendas por mês"));
        QFile log(ArquivoLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString t = QString::fromUtf8(log.readAll());
        // Each report line is written as " : " plus the text and CRLF; what comes before it is not
        // checked.
        QVERIFY(t.contains(QStringLiteral(" : NomeConsulta: Vendas por mês\r\n")));
        QVERIFY(t.contains(QStringLiteral(" : Erro: falhou\r\n")));
    }

    void dialogoDeFalha()
    {
        // No main form: the dialog's own captions.
        auto &app = *qobject_cast<TAplicacaoOmbrix *>(QCoreApplication::instance());
        // The application object asks these hooks for the current query name and whether to skip
        // the dialog; they are cleared at the end so later cases get the defaults.
        app.NomeConsulta = [] { return QStringLiteral("Estoque"); };
        app.SemDialogo = [] { return false; };
        QStringList vistos;
        // TrataFalha shows the failure dialog modally; the timer reads its four captions and
        // clicks Continuar, which becomes TrataFalha's result.
        QTimer::singleShot(0, [&] {
            auto *f = qobject_cast<TfrmRelatorioFalha *>(QApplication::activeModalWidget());
            // If no failure dialog is up, nothing is recorded and the list comparison below fails.
            if (!f)
                return;
            vistos << f->lb_Erro->text() << f->bt_Continuar->text() << f->bt_Reiniciar->text() << f->bt_Fechar->text();
            f->bt_Continuar->click();
        });
        QCOMPARE(app.TrataFalha(QStringLiteral("índice fora do intervalo")), TfrmRelatorioFalha::Continuar);
        QCOMPARE(vistos, (QStringList{QStringLiteral("Erro: índice fora do intervalo"), QStringLiteral("Continuar"),
                                      QStringLiteral("Reiniciar"), QStringLiteral("Fechar")}));
        QFile log(ArquivoLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Even with the dialog shown, the report goes to the log, naming the query given by the
        // hook.
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral(" : NomeConsulta: Estoque\r\n")));

        // Without a dialog (unattended server after login) the report is only logged.
        app.SemDialogo = [] { return true; };
        // With the dialog skipped, TrataFalha returns Continuar at once and leaves no modal widget
        // behind.
        QCOMPARE(app.TrataFalha(QStringLiteral("outra")), TfrmRelatorioFalha::Continuar);
        QVERIFY(!QApplication::activeModalWidget());
        app.NomeConsulta = nullptr;
        app.SemDialogo = nullptr;
    }

    void excecaoNoTratadorNaoDerrubaOPrograma()
    {
        auto &app = *qobject_cast<TAplicacaoOmbrix *>(QCoreApplication::instance());
        // Skipping the dialog keeps the test from blocking on a modal window while the thrown
        // exception is reported.
        app.SemDialogo = [] { return true; };
        Lancador l;
        QEvent e(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&l, &e)); // caught by the application object
        app.SemDialogo = nullptr;
        QFile log(ArquivoLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The exception's message reaches the log as an error line.
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral(" : Erro: falha no tratador\r\n")));
    }
};

// The program's own application object, so that its exception catching is under test.
int main(int argc, char **argv)
{
    // The program's application object must exist before any widget; qExec then runs each private
    // slot with init before it.
    TAplicacaoOmbrix app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestAuxiliares t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_auxiliares.moc"
