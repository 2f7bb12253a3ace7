// The e-mail form: remembered fields of section "EMAIL", the password kept for the run,
// the check of the three required fields, the port, the attachment list, the keys, and a confirmed
// message sent to a sink the test starts.
#include "tests/common/leitores.h"
#include "core/qvufnger_email.h"
#include "output/qvfemail.h"
#include "output/qvuemail.h"
#include "platform/inifile.h"
#include "platform/interaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {
// Runs Acao on the form once it is shown modally.
void quandoAberto(std::function<void(TfrmEMail &)> Acao)
{
    QTimer::singleShot(0, [Acao] {
        auto *f = qobject_cast<TfrmEMail *>(QApplication::activeModalWidget());
        if (!f) {
            quandoAberto(Acao);
            return;
        }
        Acao(*f);
    });
}
} // namespace

class TstEmailForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_ini;
    // The session's SMTP server and the message the form confirmed.
    TConfiguracaoSMTP m_servidor;
    TMensagemConfirmada m_mensagem;

    void iniCom(const QString &Host)
    {
        QFile::remove(m_ini);
        ombrix::IniFile ini(m_ini);
        ini.WriteString(QStringLiteral("EMAIL"), QStringLiteral("HOST"), Host);
        ini.WriteString(QStringLiteral("EMAIL"), QStringLiteral("ID"), QStringLiteral("ana"));
        ini.WriteString(QStringLiteral("EMAIL"), QStringLiteral("EMAIL"), QStringLiteral("ana@ombrix.test"));
        ini.WriteString(QStringLiteral("EMAIL"), QStringLiteral("DENOME"), QStringLiteral("Ana"));
        ini.UpdateFile();
    }

private slots:
    void init()
    {
        m_ini = m_dir.filePath(QStringLiteral("OmbrixBI.Ini"));
        QFile::remove(m_ini);
        m_servidor = TConfiguracaoSMTP();
        m_mensagem = {};
        qunsetenv("OMBRIX_SMTP_PADRAO");
    }

    // First message: the password is asked (focus on it when the server is known); the
    // second shows it and goes to the recipient; a login in between forgets it.
    void senhaDaExecucao()
    {
        iniCom(QStringLiteral("smtp.ombrix.test"));
        bool foco = false;
        quandoAberto([&](TfrmEMail &f) {
            foco = f.focusWidget() == f.EditPassword;
            QCOMPARE(f.edHost->text(), QStringLiteral("smtp.ombrix.test"));
            QCOMPARE(f.ed_DeMail->text(), QStringLiteral("ana@ombrix.test"));
            QVERIFY(f.EditPassword->text().isEmpty());
            f.EditPassword->setText(QStringLiteral("segredo"));
            f.EditPorta->setText(QStringLiteral("abc"));
            f.ed_ParaEmail->setText(QStringLiteral("bia@x.test"));
            f.btEnvia->click();
        });
        QVERIFY(PrepareMensagem(m_servidor, m_mensagem, nullptr, {}, {}, QStringLiteral("Assunto"), QStringLiteral("Texto"), {}, false, {}, m_ini));
        QVERIFY(foco);
        QCOMPARE(m_servidor.PortaSMTP, 25);
        QCOMPARE(m_servidor.SenhaSMTP, QStringLiteral("segredo"));
        QCOMPARE(m_mensagem.Para, QStringLiteral("bia@x.test"));
        // The password and the port are never written.
        QFile f(m_ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray conteudo = f.readAll();
        QVERIFY(!conteudo.contains("segredo"));
        QVERIFY(!conteudo.contains("abc"));

        bool preenchida = false;
        quandoAberto([&](TfrmEMail &f) {
            preenchida = f.EditPassword->text() == QLatin1String("segredo") && f.focusWidget() == f.ed_ParaEmail;
            QCOMPARE(f.EditPorta->text(), QStringLiteral("25"));
            f.btSair->click();
        });
        QVERIFY(!PrepareMensagem(m_servidor, m_mensagem, nullptr, {}, {}, {}, {}, {}, false, {}, m_ini));
        QVERIFY(preenchida);

        m_servidor.SenhaSMTP.clear();  // a login
        bool vazia = false;
        quandoAberto([&](TfrmEMail &f) {
            vazia = f.EditPassword->text().isEmpty();
            f.reject();
        });
        PrepareMensagem(m_servidor, m_mensagem, nullptr, {}, {}, {}, {}, {}, false, {}, m_ini);
        QVERIFY(vazia);
    }

    // The port typed for a message stays on the form shown again after its send failed
    // (the session's server keeps it), as long as the server is the same.
    void portaMantida()
    {
        iniCom(QStringLiteral("smtp.ombrix.test"));
        quandoAberto([](TfrmEMail &f) {
            QCOMPARE(f.EditPorta->text(), QStringLiteral("25"));
            f.EditPassword->setText(QStringLiteral("segredo"));
            f.EditPorta->setText(QStringLiteral("2626"));
            f.ed_ParaEmail->setText(QStringLiteral("bia@x.test"));
            f.btEnvia->click();
        });
        QVERIFY(PrepareMensagem(m_servidor, m_mensagem, nullptr, {}, {}, {}, {}, {}, false, {}, m_ini));
        QCOMPARE(m_servidor.PortaSMTP, 2626);
        for (const auto &[host, porta] : {std::pair{"smtp.ombrix.test", "2626"}, std::pair{"outro.ombrix.test", "25"}}) {
            iniCom(QString::fromLatin1(host));
            QString mostrada;
            quandoAberto([&mostrada](TfrmEMail &f) {
                mostrada = f.EditPorta->text();
                f.reject();
            });
            QVERIFY(!PrepareMensagem(m_servidor, m_mensagem, nullptr, {}, {}, {}, {}, {}, false, {}, m_ini));
            QCOMPARE(mostrada, QString::fromLatin1(porta));
        }
    }

    // Every required field empty: one box, three lines in order (the account is not
    // required); the form stays open; nothing is written.
    void camposObrigatorios()
    {
        ombrix::TestResponder respostas;
        bool abertoDepois = false;
        quandoAberto([&](TfrmEMail &f) {
            QCOMPARE(f.focusWidget(), static_cast<QWidget *>(f.edHost));
            f.btEnvia->click();
            abertoDepois = f.isVisible();
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        QVERIFY(!PrepareMensagem(m_servidor, m_mensagem, nullptr, {}, {}, {}, {}, {}, false, {}, m_ini));
        QVERIFY(abertoDepois);
        QCOMPARE(respostas.messages.size(), 1);
        QCOMPARE(respostas.messages.first().text,
                 QStringLiteral("* Informe o Nome ou IP do servidor.\r"
                                "* Informe o seu e-mail.\r* Informe o e-mail destino.\r"));
        QVERIFY(!QFile::exists(m_ini) || !ombrix::IniFile(m_ini).SectionExists(QStringLiteral("EMAIL")));
    }

    // Esc does nothing while "Sair" is disabled; F12 sends like the button; Enter moves on.
    void teclas()
    {
        iniCom(QStringLiteral("smtp.ombrix.test"));
        bool aindaAberto = false, enterAvanca = false;
        quandoAberto([&](TfrmEMail &f) {
            f.btSair->setEnabled(false);
            QTest::keyClick(&f, Qt::Key_Escape);
            aindaAberto = f.isVisible();
            f.ed_ParaEmail->setFocus();
            QTest::keyClick(f.ed_ParaEmail, Qt::Key_Return);
            enterAvanca = QApplication::focusWidget() != f.ed_ParaEmail;
            f.ed_ParaEmail->setText(QStringLiteral("bia@x.test"));
            QTest::keyClick(f.ed_ParaEmail, Qt::Key_F12);
        });
        QVERIFY(PrepareMensagem(m_servidor, m_mensagem, nullptr, {}, {}, {}, {}, {}, false, {}, m_ini));
        QVERIFY(aindaAberto);
        QVERIFY(enterAvanca);
    }

    // File names only in the list; the full paths are what is kept to send; the
    // attachments reach a sink without login (no SMTP account given), and the remembered
    // fields are written on OK.
    void enviaAoReceptor()
    {
        OMBRIX_REQUIRE_PYTHON_MODULE("aiosmtpd", "python3-aiosmtpd");
        // The sink chooses its port itself and tells it: "PRONTO <port>".
        QTemporaryDir caixa;
        QProcess receptor;
        receptor.start(QStringLiteral("/usr/bin/python3"),
                       {QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../core/data/receptor_smtp.py")), QStringLiteral("0"),
                        caixa.path()});
        QVERIFY(receptor.waitForStarted());
        // Until its first line, or its end.
        QByteArray saida;
        while (!saida.contains('\n') && receptor.state() == QProcess::Running) {
            receptor.waitForReadyRead(1000);
            saida += receptor.readAllStandardOutput();
        }
        QVERIFY2(saida.startsWith("PRONTO "), receptor.readAllStandardError().constData());
        const int porta = saida.mid(7).trimmed().toInt();
        QVERIFY(porta > 0);
        // The demo's sink as the default server.
        qputenv("OMBRIX_SMTP_PADRAO", QStringLiteral("127.0.0.1:%1").arg(porta).toUtf8());

        const QString anexo = m_dir.filePath(QStringLiteral("Vendas.csv"));
        QFile a(anexo);
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("x;y\r\n");
        a.close();
        QString lista;
        quandoAberto([&](TfrmEMail &f) {
            lista = f.me_Anexo->toPlainText();
            // the sink asks for no login: the account stays empty
            f.EditId->clear();
            f.ed_DeMail->setText(QStringLiteral("ana@ombrix.test"));
            f.ed_ParaEmail->setText(QStringLiteral("bia@x.test"));
            f.ed_Texto->setPlainText(QStringLiteral("Segue.\nAté mais"));
            f.btEnvia->click();
        });
        QVERIFY(PrepareMensagem(m_servidor, m_mensagem, nullptr, {}, {}, QStringLiteral("Relatório: Vendas"), {}, {anexo}, false, {}, m_ini));
        QCOMPARE(lista, QStringLiteral("Vendas.csv"));
        QCOMPARE(m_mensagem.Anexos, QStringList{anexo});
        EnvieMensagem(m_servidor, m_mensagem);
        QVERIFY(m_mensagem.Anexos.isEmpty());
        receptor.closeWriteChannel();
        receptor.waitForFinished(5000);

        const QStringList arquivos = QDir(caixa.path()).entryList({QStringLiteral("*.json")});
        QCOMPARE(arquivos.size(), 1);
        QFile j(caixa.filePath(arquivos.first()));
        QVERIFY(j.open(QIODevice::ReadOnly));
        const QJsonObject m = QJsonDocument::fromJson(j.readAll()).object();
        QCOMPARE(m.value("subject").toString(), QStringLiteral("Relatório: Vendas"));
        QCOMPARE(m.value("texto").toString(), QStringLiteral("Segue.\r\nAté mais"));
        QCOMPARE(m.value("anexos").toArray().size(), 1);
        ombrix::IniFile ini(m_ini);
        QCOMPARE(ini.ReadString(QStringLiteral("EMAIL"), QStringLiteral("HOST")), QStringLiteral("127.0.0.1"));
        QCOMPARE(ini.ReadString(QStringLiteral("EMAIL"), QStringLiteral("EMAIL")), QStringLiteral("ana@ombrix.test"));
        QCOMPARE(ini.ReadString(QStringLiteral("EMAIL"), QStringLiteral("ID")), QString());
    }

    void portaDoTexto_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("porta");
        QTest::newRow("vazia") << "" << 25;
        QTest::newRow("letras") << "abc" << 25;
        QTest::newRow("número") << " 2525 " << 2525;
    }
    void portaDoTexto()
    {
        QFETCH(QString, texto);
        QFETCH(int, porta);
        QCOMPARE(PortaDoTexto(texto), porta);
    }
};

QTEST_MAIN(TstEmailForm)
#include "tst_email_form.moc"
