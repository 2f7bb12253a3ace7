// The connection-key file and the login page it fills.
#include "shell/qvfmain.h"
#include "shell/qvfmain_inicio.h"
#include "core/qvuautenticacaodb.h"
#include "core/qvufnger_cripto.h"
#include "core/qvufnger_tipos.h"
#include "core/qvujsonutil.h"
#include "platform/inifile.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "tests/common/componentes.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// Checks the connection-key file and the login page that reads it. SalvaConexao writes a scrambled
// one-line JSON text and CarregaConexao reads it back tolerantly: unknown shapes load nothing, and
// broken contents throw EConexaoArquivo with a Portuguese message. Before each test, init sets a
// fresh temporary folder as OMBRIX_HOME, so the key path and the program ini land there. The form
// tests build TfrmLogoAppForm, whose construction reads the key file. They check which database
// fields are shown, what messages the TestResponder collects, and that with per-user files on,
// saving writes the user's own copy, which the next form opens.
class TstChaveConexao : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void filtro();
    void idaEVolta();
    void leituraTolerante_data();
    void leituraTolerante();
    void conteudoEstragado_data();
    void conteudoEstragado();
    void arquivoPrivado();
    void paginaLoginCarregada();
    void paginaLoginEstragada();
    void arquivosPorUsuario();

private:
    static void gravaJson(const QString &arquivo, const QByteArray &json, bool duasLinhas = false);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString arquivo() const { return m_dir->filePath(QStringLiteral("db_conn_ombrix_bi.key")); }
};

void TstChaveConexao::init()
{
    // init runs before every test function, and replacing the unique_ptr deletes the previous
    // folder, so no key file or ini from one test reaches the next.
    m_dir = std::make_unique<QTemporaryDir>();
    // arquivoPrivado shows where this leads: NomeArquivoConexao resolves to this folder plus
    // "/config/db_conn_ombrix_bi.key".
    qputenv("OMBRIX_HOME", m_dir->path().toUtf8());
}

void TstChaveConexao::gravaJson(const QString &arquivo, const QByteArray &json, bool duasLinhas)
{
    // Scrambles the JSON the same way the saved file holds it. With duasLinhas a CRLF is inserted
    // after the 12th character, and the "duas linhas" row expects such a split file to still load.
    QString t = Criptograr(QString::fromUtf8(json));
    if (duasLinhas)
        t.insert(12, QStringLiteral("\r\n"));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The scrambled text is written as Latin-1 and ends with CRLF, which matches the file shape
    // idaEVolta checks on a real save.
    f.write(t.toLatin1() + "\r\n");
}

void TstChaveConexao::filtro()
{
    // Tab, CR, LF and "€" are dropped, while accented letters, "§" and "~" stay: "a\tb\r\nçÃo€§~"
    // becomes "abçÃo§~".
    QCOMPARE(TJSONUtil::FiltraCaracteres(QStringLiteral("a\tb\r\nçÃo€§~")), QStringLiteral("abçÃo§~"));
    // With the flag set, NovoTexto turns CRLF into a backslash and "n". ObtemTexto matches "nota"
    // to "NOTA" without regard to case and turns the escape back into CRLF.
    QCOMPARE(TJSONUtil::NovoTexto(QStringLiteral("x\r\ny"), true).toString(), QStringLiteral("x\\ny"));
    QJsonObject o{{QStringLiteral("NOTA"), QStringLiteral("x\\ny")}};
    QCOMPARE(TJSONUtil::ObtemTexto(o, QStringLiteral("nota"), {}, true), QStringLiteral("x\r\ny"));
}

void TstChaveConexao::idaEVolta()
{
    // The password mixes a tab, quotes, a backslash and "€", so one value goes through both the
    // character filter and JSON escaping.
    TAutenticacaoDB::SalvaConexao(QStringLiteral("PostgreSQL"), QStringLiteral("srv:5432/vendas"), QStringLiteral("ana"),
                                  QStringLiteral("Ação\t\"x\"\\€"), arquivo());
    QFile f(arquivo());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    QVERIFY(conteudo.endsWith("\r\n"));
    // The whole key is one line, with its only newline at the end.
    QCOMPARE(conteudo.count('\n'), 1);
    // The JSON text in its member order, before scrambling.
    QCOMPARE(Descriptograr(QString::fromLatin1(conteudo.trimmed())),
             QStringLiteral("{\"db_conn\":{\"server_type\":\"PostgreSQL\",\"server\":\"srv:5432/vendas\",\"user\":\"ana\","
                            "\"pass\":\"Ação\\\"x\\\"\\\\\"}}"));
    const TDadosConexao d = TAutenticacaoDB::CarregaConexao(arquivo());
    QVERIFY(d.Carregado);
    QCOMPARE(d.server_type, QStringLiteral("PostgreSQL"));
    QCOMPARE(d.server, QStringLiteral("srv:5432/vendas"));
    QCOMPARE(d.user, QStringLiteral("ana"));
    QCOMPARE(d.pass, QStringLiteral("Ação\"x\"\\")); // the tab and "€" are dropped
}

void TstChaveConexao::leituraTolerante_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("duasLinhas");
    QTest::addColumn<bool>("carregado");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    // Upper-case member names still load.
    QTest::newRow("maiusculas") << QByteArray(R"({"DB_CONN":{"SERVER_TYPE":"MySQL","SERVER":"h/d","USER":"u","PASS":"p"}})")
                                << false << true << "u" << "p";
    // A missing pass reads as empty and the key still counts as loaded.
    QTest::newRow("sem pass") << QByteArray(R"({"db_conn":{"server_type":"MySQL","server":"h","user":"u"}})") << false
                              << true << "u" << "";
    // A number where text is expected reads as empty, not as "12".
    QTest::newRow("numero") << QByteArray(R"({"db_conn":{"user":12,"pass":"p"}})") << false << true << "" << "p";
    QTest::newRow("duas linhas") << QByteArray(R"({"db_conn":{"user":"u","pass":"p"}})") << true << true << "u" << "p";
    // This row and the next read without throwing: a missing db_conn object or a top-level array
    // just leave Carregado false.
    QTest::newRow("sem db_conn") << QByteArray(R"({"outro":{"user":"u"}})") << false << false << "" << "";
    QTest::newRow("nao objeto") << QByteArray(R"(["db_conn"])") << false << false << "" << "";
}

void TstChaveConexao::leituraTolerante()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, duasLinhas);
    gravaJson(arquivo(), json, duasLinhas);
    const TDadosConexao d = TAutenticacaoDB::CarregaConexao(arquivo());
    QTEST(d.Carregado, "carregado");
    QTEST(d.user, "user");
    QTEST(d.pass, "pass");
}

void TstChaveConexao::conteudoEstragado_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<bool>("erro");
    // Content that is only whitespace loads nothing quietly. The other three rows must throw:
    // plain JSON, a hex string that does not unscramble, and scrambled text that is not JSON.
    QTest::newRow("vazio") << QByteArray("  \r\n") << false;
    QTest::newRow("texto comum") << QByteArray("{\"db_conn\":{}}\r\n") << true;
    QTest::newRow("hexa que nao desembaralha") << QByteArray("FFFFFFFFFFFF\r\n") << true;
    QTest::newRow("embaralhado mas nao JSON") << Criptograr(QStringLiteral("não é json")).toLatin1() << true;
}

void TstChaveConexao::conteudoEstragado()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(bool, erro);
    QFile f(arquivo());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();
    // Both outcomes are checked. Returning requires a row without erro and an unloaded result;
    // throwing requires erro and the fixed message prefix.
    try {
        const TDadosConexao d = TAutenticacaoDB::CarregaConexao(arquivo());
        QVERIFY(!erro);
        QVERIFY(!d.Carregado);
    } catch (const EConexaoArquivo &e) {
        QVERIFY(erro);
        QVERIFY(e.mensagem().startsWith(QStringLiteral("Ocorreu um erro ao carregar os dados de conexão: ")));
    }
}

void TstChaveConexao::arquivoPrivado()
{
    TAutenticacaoDB::SalvaConexao(QStringLiteral("MySQL"), QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"),
                                  arquivo());
    // After a save, none of the group-read, other-read or other-write permission bits may be set.
    QCOMPARE(QFile::permissions(arquivo()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    // Without a file beside the program, the per-user configuration folder holds it.
    QCOMPARE(TAutenticacaoDB::NomeArquivoConexao(), m_dir->path() + QStringLiteral("/config/db_conn_ombrix_bi.key"));
}

void TstChaveConexao::paginaLoginCarregada()
{
    // In the TEdicao::Dravik edition, a loaded key hides every database field of the login page.
    DefineEdicao(TEdicao::Dravik);
    ombrix::TestResponder r;
    TAutenticacaoDB::SalvaConexao(QStringLiteral("InterBase"), QStringLiteral("h:3050//d.fdb"), QStringLiteral("SYSDBA"),
                                  QStringLiteral("x"), TAutenticacaoDB::NomeArquivoConexao());
    // Construction reads the key at NomeArquivoConexao and fills the combo and edits from it,
    // without any message.
    TfrmLogoAppForm f;
    QCOMPARE(ombrix::test::componente<QComboBox>(f, "cb_BancoDados")->currentText(), QStringLiteral("InterBase"));
    QCOMPARE(ombrix::test::componente<QLineEdit>(f, "ed_Endereco")->text(), QStringLiteral("h:3050//d.fdb"));
    QCOMPARE(ombrix::test::componente<QLineEdit>(f, "ed_NomeUsuDB")->text(), QStringLiteral("SYSDBA"));
    QVERIFY(!f.CamposBancoVisiveis());
    for (const char *n : {"lb_BancoDados", "cb_BancoDados", "lb_Endereco", "ed_Endereco", "lb_AutenticaBD",
                          "lb_AutenticaBD2", "lb_NomeUsuDB", "ed_NomeUsuDB", "lb_SenhaUsuDB", "ed_SenhaUsuDB"})
        QVERIFY2(f.findChild<QWidget *>(QLatin1String(n))->isHidden(), n);
    QVERIFY(r.messages.isEmpty());

    // A kind outside the five names is kept for the login to refuse.
    TAutenticacaoDB::SalvaConexao(QStringLiteral("Sybase"), QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"),
                                  TAutenticacaoDB::NomeArquivoConexao());
    f.CarregueDadosConexao();
    QCOMPARE(ombrix::test::componente<QComboBox>(f, "cb_BancoDados")->currentText(), QStringLiteral("Sybase"));
    // TrataSenha refuses quietly while the system user and password are empty. Once both are
    // filled, it refuses with one message naming the kind.
    QVERIFY(!f.TrataSenha()); // system fields empty: silent
    ombrix::test::componente<QLineEdit>(f, "ed_NomeUsuSis")->setText(QStringLiteral("ANA"));
    ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuSis")->setText(QStringLiteral("x"));
    QVERIFY(!f.TrataSenha());
    QCOMPARE(r.messages.size(), 1);
    QVERIFY(r.messages.first().text.contains(QLatin1String("Sybase")));

    // Without the file, the fields are emptied and shown.
    QFile::remove(TAutenticacaoDB::NomeArquivoConexao());
    // With the file gone, reloading empties the fields and shows them again.
    f.CarregueDadosConexao();
    QCOMPARE(ombrix::test::componente<QLineEdit>(f, "ed_Endereco")->text(), QString());
    QCOMPARE(ombrix::test::componente<QLineEdit>(f, "ed_SenhaUsuDB")->text(), QString());
    QVERIFY(f.CamposBancoVisiveis());
}

void TstChaveConexao::paginaLoginEstragada()
{
    DefineEdicao(TEdicao::OmbrixBI);
    ombrix::TestResponder r;
    // The config folder does not exist yet in a fresh home, and the file open below needs it.
    QDir().mkpath(m_dir->path() + QStringLiteral("/config"));
    QFile f(TAutenticacaoDB::NomeArquivoConexao());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("isto não é um arquivo de conexão\r\n");
    f.close();
    // The broken file gives one Critical message during construction, and the page is left empty
    // with no kind selected.
    TfrmLogoAppForm form;
    // One clear message, an empty login page with the database fields shown.
    QCOMPARE(r.messages.size(), 1);
    QVERIFY(r.messages.first().text.startsWith(QStringLiteral("Ocorreu um erro ao carregar os dados de conexão: ")));
    QCOMPARE(r.messages.first().icon, QMessageBox::Critical);
    QVERIFY(form.CamposBancoVisiveis());
    QCOMPARE(ombrix::test::componente<QLineEdit>(form, "ed_NomeUsuDB")->text(), QString());
    QCOMPARE(ombrix::test::componente<QComboBox>(form, "cb_BancoDados")->currentIndex(), -1);
    // Reloading the same broken file adds no second message.
    form.CarregueDadosConexao();
    QCOMPARE(r.messages.size(), 1);
}

void TstChaveConexao::arquivosPorUsuario()
{
    // Client edition with per-user files switched on: the key file of the login is the
    // user's own, made from the shared one; the next start uses it.
    DefineEdicao(TEdicao::OmbrixBI);
    ombrix::TestResponder r;
    QDir().mkpath(m_dir->path() + QStringLiteral("/config"));
    {
        // The WTS switch in the GERAL section turns on per-user key files. The block ends the
        // IniFile's life after UpdateFile, before any form is built.
        ombrix::IniFile ini(ombrix::paths::programIniPath());
        ini.WriteBool(QStringLiteral("GERAL"), QStringLiteral("WTS"), true);
        QVERIFY(ini.UpdateFile());
    }
    const QString compartilhado = TAutenticacaoDB::NomeArquivoConexao();
    TAutenticacaoDB::SalvaConexao(QStringLiteral("MySQL"), QStringLiteral("h/d"), QStringLiteral("u"), QStringLiteral("p"),
                                  compartilhado);
    // This is the expected name of the user's own key, built from the base name and the Windows
    // user name.
    const QString proprio = m_dir->path() + QStringLiteral("/config/") +
                            NomeArquivoPorUsuario(TAutenticacaoDB::NomeBaseArquivo(), ObtemUsuarioWindows());
    {
        // The user's own file does not exist yet, so this form reads the shared one.
        // GraveDadosConexao then writes the edited user only to the own file, and the shared file
        // keeps "u".
        TfrmLogoAppForm f;
        QCOMPARE(f.ArquivoConexao(), compartilhado);
        ombrix::test::componente<QLineEdit>(f, "ed_NomeUsuDB")->setText(QStringLiteral("outro"));
        f.GraveDadosConexao();
    }
    QCOMPARE(TAutenticacaoDB::CarregaConexao(compartilhado).user, QStringLiteral("u"));
    QCOMPARE(TAutenticacaoDB::CarregaConexao(proprio).user, QStringLiteral("outro"));
    // Now that the own file exists, a new form opens it instead of the shared one.
    TfrmLogoAppForm f;
    QCOMPARE(f.ArquivoConexao(), proprio);
    QCOMPARE(ombrix::test::componente<QLineEdit>(f, "ed_NomeUsuDB")->text(), QStringLiteral("outro"));
}

QTEST_MAIN(TstChaveConexao)
#include "tst_chaveconexao.moc"
