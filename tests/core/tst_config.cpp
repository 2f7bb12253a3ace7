// The configuration file (section "GERAL") and its dialog.
#include "core/qvfcfini.h"
#include "core/qvuconfig.h"
#include "core/qvufnger_cripto.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/inifile.h"
#include "platform/interaction.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TstConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Path of the configuration file for the current case, set in init.
    QString m_ini;

    // Truncates and writes raw bytes, so each case controls line ends and key order exactly.
    void writeIni(const QByteArray &bytes)
    {
        QFile f(m_ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readIni() const
    {
        QFile f(m_ini);
        // An empty array when the file is missing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The scrambled form as it is stored in the file, taken as Latin-1 bytes for writing and
    // comparison.
    static QByteArray scr(const QString &s) { return Criptograr(s).toLatin1(); }

private slots:
    void initTestCase()
    {
        // Home is the temporary folder and logging stays on for all cases, so okWritesAndRereads
        // can read the log.
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        DefineLogAtivo(true);
    }
    void init()
    {
        m_ini = m_home.filePath(QStringLiteral("Dravik.Ini"));
        // Removed so each case starts with no file; DefineArquivoConfiguracao points both reading
        // and writing at this path.
        QFile::remove(m_ini);
        DefineArquivoConfiguracao(m_ini);
        // Each case starts with this edition; dialogShowsTheValues switches edition to check the
        // logon group.
        DefineEdicao(TEdicao::Dravik);
        // The global settings are reset so values read by an earlier case do not leak into the
        // next.
        puConfiguracoes = TConfiguracoes();
    }

    void missingFileGivesDefaults()
    {
        // A missing file reads as incomplete but leaves the defaults: CheckNT, UsaBTM and
        // CompactaUsandoSegur on, the other switches off, the texts empty.
        QVERIFY(!LeiaConfiguracoes());
        const TConfiguracoes &c = puConfiguracoes;
        QVERIFY(c.UsuarioKill.isEmpty() && c.SenhaKill.isEmpty() && c.Schema.isEmpty());
        QVERIFY(c.CheckNT && c.UsaBTM && c.CompactaUsandoSegur);
        QVERIFY(!c.WTS && !c.CacheLocal && !c.UsaFormatoData && !c.LembrarSenha && !c.LogarAutomaticamente);
    }

    void reader_data()
    {
        QTest::addColumn<QByteArray>("geral");  // lines after the kill-session keys
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("prefix");
        // The expected Schema: the schema name followed by a dot, or empty.
        QTest::addColumn<bool>("wts");
        QTest::newRow("complete") << QByteArray("SCHEMA=VENDAS\nWTS=1\n") << "sa" << true << "VENDAS." << true;
        // An empty schema gives an empty prefix, never a lone ".".
        QTest::newRow("empty schema, no lone dot") << QByteArray("SCHEMA=\n") << "sa" << true << "" << false;
        QTest::newRow("database.owner") << QByteArray("SCHEMA=ERP.dbo\n") << "sa" << true << "ERP.dbo." << false;
        // A schema with spaces or ";" makes the read incomplete and leaves the prefix empty.
        QTest::newRow("schema that is no name") << QByteArray("SCHEMA=X; DROP TABLE Y\n") << "sa" << false << ""
                                                << false;
        // A blank user makes the read incomplete, yet the user is kept as written and the schema
        // still applies.
        QTest::newRow("blank user") << QByteArray("SCHEMA=X\n") << "   " << false << "X." << false;
        // Any nonzero number reads as true, and the key matches in lower case too.
        QTest::newRow("wts 2 is true") << QByteArray("wts=2\n") << "sa" << true << "" << true;
        // A value that is not a number keeps the default false.
        QTest::newRow("wts abc is default") << QByteArray("WTS=abc\n") << "sa" << true << "" << false;
        // A line without "=" or with an empty key is skipped without failing the read.
        QTest::newRow("broken lines are skipped") << QByteArray("garbage line\n=x\nWTS=1\n") << "sa" << true << ""
                                                  << true;
    }
    void reader()
    {
        QFETCH(QByteArray, geral);
        QFETCH(QString, user);
        QFETCH(bool, complete);
        QFETCH(QString, prefix);
        QFETCH(bool, wts);
        // Every row writes the same scrambled kill-session keys, then its own lines.
        writeIni("[GERAL]\nUSUARIO_KILL=" + scr(user) + "\nSENHA_KILL=" + scr("segredo") + "\n" + geral);
        QCOMPARE(LeiaConfiguracoes(), complete);
        QCOMPARE(puConfiguracoes.UsuarioKill, user);
        QCOMPARE(puConfiguracoes.SenhaKill, QString("segredo"));
        QCOMPARE(puConfiguracoes.Schema, prefix);
        QCOMPARE(puConfiguracoes.WTS, wts);
    }

    // A kill-session value that was not scrambled by us is not taken as clear text.
    void foreignKillValueIsRefused()
    {
        writeIni("[GERAL]\nUSUARIO_KILL=sa\nSENHA_KILL=" + scr("x") + "\n");
        // The whole read counts as incomplete and the user stays empty.
        QVERIFY(!LeiaConfiguracoes());
        QVERIFY(puConfiguracoes.UsuarioKill.isEmpty());
    }

    void dialogShowsTheValues()
    {
        writeIni("[GERAL]\nUSUARIO_KILL=" + scr("sa") + "\nSENHA_KILL=" + scr("pw")
                 + "\nSCHEMA=VENDAS\nUSA_FORMATO_DATA=0\nFORMATO_DATA=DD/MM/YYYY\nLOGAR_AUTOMATICAMENTE=1\n");
        LeiaConfiguracoes();
        TfrmConfigFileIni dlg;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("Configurações"));
        QCOMPARE(dlg.height(), 410);
        QCOMPARE(dlg.findChild<QLineEdit *>("ed_SCHEMA")->text(), QString("VENDAS"));
        QCOMPARE(dlg.findChild<QLineEdit *>("ed_SenhaKill")->echoMode(), QLineEdit::Password);
        QVERIFY(dlg.findChild<QCheckBox *>("ck_LogarAutomaticamente")->isChecked());
        // The file has no COMPACTA key, so the default, on, is shown.
        QVERIFY(dlg.findChild<QCheckBox *>("ck_CompactaPelaSegur")->isChecked());
        auto *ed = dlg.findChild<QLineEdit *>("ed_DateFormat");
        // The date-format field follows its check box; it starts disabled because
        // USA_FORMATO_DATA=0.
        QVERIFY(!ed->isEnabled());
        QTest::mouseClick(dlg.findChild<QCheckBox *>("ck_DateFormat"), Qt::LeftButton);
        QVERIFY(ed->isEnabled());
        // The logon group is shown for the edition set in init and hidden after DefineEdicao
        // switches edition.
        QVERIFY(dlg.findChild<QGroupBox *>("pnLogon")->isVisible());
        dlg.reject();

        DefineEdicao(TEdicao::OmbrixBI);
        TfrmConfigFileIni cliente;
        cliente.show();
        QVERIFY(!cliente.findChild<QGroupBox *>("pnLogon")->isVisible());
    }

    void okRefusesMissingOrUnsafeInput_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("message");
        // Each row has one bad input; blanks count as missing, and the schema and date format are
        // checked for their characters.
        QTest::newRow("no user") << "  " << "pw" << "" << "" << "Informe o Usuário (Kill Session)!";
        QTest::newRow("no password") << "sa" << " " << "" << "" << "Informe a Senha (Kill Session)!";
        QTest::newRow("schema") << "sa" << "pw" << "a b" << "" << "SCHEMA inválido! Use apenas letras, números e os caracteres _ $ #.";
        // A date format carrying a quote and a comment marker is refused.
        QTest::newRow("date format") << "sa" << "pw" << "" << "DD/MM/YYYY' --" << "Formato de data inválido! Ex: DD/MM/YYYY";
    }
    void okRefusesMissingOrUnsafeInput()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, schema);
        QFETCH(QString, dateFormat);
        QFETCH(QString, message);
        ombrix::TestResponder responder;
        TfrmConfigFileIni dlg;
        dlg.show();
        dlg.ed_UsuarioKill->setText(user);
        dlg.ed_SenhaKill->setText(password);
        dlg.ed_SCHEMA->setText(schema);
        dlg.ck_DateFormat->setChecked(!dateFormat.isEmpty());
        dlg.ed_DateFormat->setText(dateFormat);
        // A refused OK shows one "Erro" message, keeps the dialog open and unaccepted, and writes
        // no file.
        QTest::mouseClick(dlg.bt_OK, Qt::LeftButton);
        QCOMPARE(responder.messages.size(), 1);
        QCOMPARE(responder.messages[0].text, message);
        QCOMPARE(responder.messages[0].title, QString("Erro"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(m_ini));
    }

    // OK writes the dialog's keys (kill account scrambled as typed), keeps what it does not
    // know, re-reads the file, and the new schema applies at once.
    void okWritesAndRereads()
    {
        // A hand-written file with a comment, keys the dialog does not edit and a second section,
        // all with CRLF.
        writeIni("; feito a mao\r\n[GERAL]\r\nCHECKNT=0\r\nUSABTM=0\r\nUSER NAME=MARIA\r\nSCHEMA=OLD\r\n[EMAIL]\r\nSMTP=mail\r\n");
        LeiaConfiguracoes();
        QCOMPARE(puConfiguracoes.Schema, QString("OLD."));
        ombrix::TestResponder responder;
        TfrmConfigFileIni dlg;
        // The timer runs inside exec's event loop, fills the fields and clicks OK, so exec returns
        // Accepted.
        QTimer::singleShot(0, &dlg, [&dlg] {
            dlg.findChild<QLineEdit *>("ed_UsuarioKill")->setText(" sa ");
            dlg.findChild<QLineEdit *>("ed_SenhaKill")->setText("s3nh@");
            dlg.findChild<QLineEdit *>("ed_SCHEMA")->setText("NOVO");
            dlg.findChild<QCheckBox *>("ck_WTS")->setChecked(true);
            dlg.findChild<QCheckBox *>("ck_CompactaPelaSegur")->setChecked(false);
            QTest::mouseClick(dlg.findChild<QPushButton *>("bt_OK"), Qt::LeftButton);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY(responder.messages.isEmpty());

        // The comment, the unknown keys and the [EMAIL] section survive; the dialog's keys are
        // written inside [GERAL] before [EMAIL], in a fixed order with CRLF.
        QCOMPARE(readIni(), QByteArray("; feito a mao\r\n[GERAL]\r\nCHECKNT=0\r\nUSABTM=0\r\nUSER NAME=MARIA\r\n"
                                       "SCHEMA=NOVO\r\nUSUARIO_KILL=")
                                + scr(" sa ") + "\r\nSENHA_KILL=" + scr("s3nh@")
                                + "\r\nWTS=1\r\nCACHE_LOCAL=0\r\nCOMPACTA_USANDO_SEGUR=0\r\nUSA_FORMATO_DATA=0\r\n"
                                  "FORMATO_DATA=\r\nLEMBRAR_SENHA=0\r\nLOGAR_AUTOMATICAMENTE=0\r\n[EMAIL]\r\nSMTP=mail\r\n");
        // The re-read applies the new schema, with its dot, straight away.
        QCOMPARE(puConfiguracoes.Schema, QString("NOVO."));
        // The user is kept with its spaces, exactly as typed.
        QCOMPARE(puConfiguracoes.UsuarioKill, QString(" sa "));
        // CHECKNT and USABTM come from the re-read file, since the dialog does not change them.
        QVERIFY(!puConfiguracoes.CheckNT && !puConfiguracoes.UsaBTM);

        // The log names the file but never the account.
        QFile log(ArquivoLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("Configuracoes salvas em: " + m_ini.toUtf8()));
        // Neither the password nor either scrambled value reaches the log.
        QVERIFY(!text.contains("s3nh@") && !text.contains(scr("s3nh@")) && !text.contains(scr(" sa ")));
    }

    void newFileIsPrivate()
    {
        TValoresConfiguracao v;
        v.UsuarioKill = "sa";
        v.SenhaKill = "pw";
        QVERIFY(GravaConfiguracoes(v));
        const auto p = QFile::permissions(m_ini);
        // A newly created file gets no read permission for group or others.
        QVERIFY(!(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
        QVERIFY(LeiaConfiguracoes());
    }

    void cancelWritesNothing()
    {
        TfrmConfigFileIni dlg;
        QTimer::singleShot(0, &dlg, [&dlg] {
            dlg.findChild<QLineEdit *>("ed_UsuarioKill")->setText("sa");
            dlg.findChild<QLineEdit *>("ed_SenhaKill")->setText("pw");
            QTest::mouseClick(dlg.findChild<QPushButton *>("bt_Cancel"), Qt::LeftButton);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(m_ini));
    }

    // A file that cannot be written is said, and the dialog stays open.
    void writeErrorKeepsTheDialogOpen()
    {
        QDir().mkpath(m_ini); // a folder where the file should be
        ombrix::TestResponder responder;
        TfrmConfigFileIni dlg;
        dlg.show();
        dlg.ed_UsuarioKill->setText("sa");
        dlg.ed_SenhaKill->setText("pw");
        QTest::mouseClick(dlg.bt_OK, Qt::LeftButton);
        QCOMPARE(responder.messages.size(), 1);
        QVERIFY(responder.messages[0].text.startsWith("Não foi possível salvar as configurações:"));
        QVERIFY(dlg.isVisible());
        // The folder is removed so that later cases can create the file.
        QDir().rmdir(m_ini);
    }

    void unscramblableAccountIsRefused()
    {
        TValoresConfiguracao v;
        // A user with characters the scrambler cannot handle is refused with an error text, and no
        // file is written.
        v.UsuarioKill = QString::fromUtf8("usuário✓");
        v.SenhaKill = "pw";
        QString erro;
        QVERIFY(!GravaConfiguracoes(v, &erro));
        QVERIFY(!erro.isEmpty());
        QVERIFY(!QFile::exists(m_ini));
    }
};

QTEST_MAIN(TstConfig)
#include "tst_config.moc"
