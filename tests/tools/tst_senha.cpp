// The tools' login: the dialog's rules as a case table, and real logins on the three
// servers with each refusal.
#include "platform/interaction.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvfsenha.h"
#include "tools/qvusenha.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;

// Each private slot is one Qt Test case, and each `_data` slot fills the table that QFETCH reads
// row by row in the slot of the same name. The cases share no state: each builds its own session
// under its own connection name. comVersao is the only helper, and login uses it to set the
// dictionary version each login must meet.
class TstSenha : public QObject
{
    Q_OBJECT
    const QString CRLF = QStringLiteral("\r\n");

    // Runs f with OX_IDF.VERBAS set to `versao`, then restores it.
    template <class F>
    void comVersao(Server s, bool geracaoA, int versao, F f)
    {
        // The administrator works through a connection of its own, separate from the session under
        // test, so changing VERBAS never touches the login's connection; the name is removed again
        // at the end.
        const QString nome = QStringLiteral("adm_versao");
        QSqlDatabase adm = ombrix::test::abreAdministrador(s, geracaoA, nome);
        QVERIFY2(adm.isOpen(), qPrintable(adm.lastError().text()));
        // PostgreSQL keeps the dictionary in the schema ombrix, the same prefix login hands to
        // SetValores, while the other servers take the bare table name.
        const QString tab = s == Server::PostgreSQL ? QStringLiteral("ombrix.OX_IDF") : QStringLiteral("OX_IDF");
        QSqlQuery q(adm);
        // OX_IDF is read as a single row: an empty table fails here, and since QVERIFY returns at
        // once, nothing has been changed yet.
        QVERIFY(q.exec(QStringLiteral("SELECT VERBAS FROM ") + tab) && q.next());
        const int original = q.value(0).toInt();
        // The new value is an int formatted with QString::number, so the statement holds only
        // digits; a failure returns before f runs and before anything needs restoring.
        QVERIFY2(q.exec(QStringLiteral("UPDATE ") + tab + QStringLiteral(" SET VERBAS = ") + QString::number(versao)),
                 qPrintable(q.lastError().text()));
        // A failing check inside f returns only from the lambda, so the restore below still runs
        // and the next server row sees the original version.
        f();
        // The restore is not checked: a failure here is not reported and leaves the changed
        // version in the dictionary.
        q.exec(QStringLiteral("UPDATE ") + tab + QStringLiteral(" SET VERBAS = ") + QString::number(original));
        // The query and the handle are released before removeDatabase, which otherwise reports the
        // connection as still in use.
        q = QSqlQuery();
        adm.close();
        adm = QSqlDatabase();
        QSqlDatabase::removeDatabase(nome);
    }

private slots:
    // The column caso picks the function that regras calls; after "usuario:" or "erro:" comes the
    // argument that regras cuts off and passes on, the server name or the native error code, e.g.
    // "erro:1045" gives the code "1045" and a bare "erro:" an empty code.
    void regras_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("esperado");
        // An empty name selects index 1 (SQL Server) and an unknown one -1, no entry; configuracao
        // relies on that -1 to leave the source combo empty.
        QTest::newRow("empty source selects SQL Server") << "indice" << "" << "1";
        QTest::newRow("Oracle") << "indice" << "Oracle" << "0";
        QTest::newRow("MySQL") << "indice" << "MySQL" << "4";
        QTest::newRow("unknown source selects none") << "indice" << "Sybase" << "-1";
        // Only the first slash becomes a colon: "host/base/x" gives "host:base/x", and a text
        // without a slash comes back unchanged.
        QTest::newRow("two slashes") << "endereco" << "host/base/x" << "host:base/x";
        QTest::newRow("no slash") << "endereco" << "host" << "host";
        // The user name is upper-cased for PostgreSQL and InterBase and kept as typed for MySQL.
        QTest::newRow("MySQL user as typed") << "usuario:MySQL" << "Ana" << "Ana";
        QTest::newRow("PostgreSQL user upper") << "usuario:PostgreSQL" << "Ana" << "ANA";
        QTest::newRow("InterBase user upper") << "usuario:InterBase" << "Ana" << "ANA";
        // Each known source maps to its dialect number 0 to 4; any other name, such as Access
        // here, gets 5.
        QTest::newRow("dialect Oracle") << "dialeto" << "Oracle" << "0";
        QTest::newRow("dialect InterBase") << "dialeto" << "InterBase" << "1";
        QTest::newRow("dialect SQL Server") << "dialeto" << "SQL Server" << "2";
        QTest::newRow("dialect PostgreSQL") << "dialeto" << "PostgreSQL" << "3";
        QTest::newRow("dialect MySQL") << "dialeto" << "MySQL" << "4";
        QTest::newRow("dialect other") << "dialeto" << "Access" << "5";
        // The label over the address field follows each source's address form: a bare server,
        // server:database or server/database.
        QTest::newRow("label Oracle") << "rotulo" << "Oracle" << "Servidor:";
        QTest::newRow("label MySQL") << "rotulo" << "MySQL" << "Servidor:Database:";
        QTest::newRow("label InterBase") << "rotulo" << "InterBase" << "Servidor/Database:";
        // The rows without a code are judged by the message text alone, in each server's wording;
        // the rows with a code carry a translated text or a bare word, so only the code marks them
        // as a bad password, and "08001" with an unmatched text stays a data-source error.
        QTest::newRow("ORA-01017") << "erro:" << "ORA-01017: invalid username/password; logon denied" << "senha";
        QTest::newRow("PostgreSQL text") << "erro:" << "FATAL: password authentication failed for user" << "senha";
        QTest::newRow("MariaDB text") << "erro:" << "Access denied for user 'X'@'localhost'" << "senha";
        QTest::newRow("SQL Server text") << "erro:" << "Login failed for user 'sa'." << "senha";
        QTest::newRow("Firebird text") << "erro:" << "Your user name and password are not defined." << "senha";
        QTest::newRow("translated PostgreSQL") << "erro:28P01" << "FATAL: autenticação falhou" << "senha";
        QTest::newRow("translated MariaDB") << "erro:1045" << "Acesso negado" << "senha";
        QTest::newRow("Firebird code") << "erro:335544472" << "Erro" << "senha";
        QTest::newRow("unknown host") << "erro:" << "could not translate host name" << "fonte";
        QTest::newRow("other code") << "erro:08001" << "connection refused" << "fonte";
    }
    void regras()
    {
        QFETCH(QString, caso);
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        QString r;
        if (caso == QLatin1String("indice"))
            r = QString::number(IndiceFonteDados(entrada));
        else if (caso == QLatin1String("endereco"))
            r = EnderecoRemoto(entrada);
        else if (caso.startsWith(QLatin1String("usuario:")))
            r = UsuarioBancoDe(caso.mid(8), entrada);
        else if (caso == QLatin1String("dialeto"))
            r = QString::number(NumeroDialeto(DialetoDaFonte(entrada)));
        else if (caso == QLatin1String("rotulo"))
            r = RotuloEndereco(entrada);
        else
            r = EhUsuarioSenhaInvalida(QSqlError(QString(), entrada, QSqlError::ConnectionError, caso.mid(5)))
                    ? QStringLiteral("senha")
                    : QStringLiteral("fonte");
        QCOMPARE(r, esperado);
    }

    // "BANCO_DADOS": missing reads "Oracle", present but empty selects "SQL Server", an
    // unknown name selects nothing and stops the login at the first check.
    void configuracao()
    {
        // The folder starts empty, so the first read finds no ini file at all and must fall back
        // to "Oracle".
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Mendrel.Ini"));
        QCOMPARE(LeConfigFerramenta(ini).FonteDados, QStringLiteral("Oracle"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The ini is written by hand with CRLF line ends: BANCO_DADOS present but empty, a schema
        // without its dot and a server address.
        f.write("[GERAL]\r\nBANCO_DADOS=\r\nSCHEMA=dic\r\nSERVIDOR=h/b\r\n");
        f.close();
        const TConfigFerramenta c = LeConfigFerramenta(ini);
        QCOMPARE(IndiceFonteDados(c.FonteDados), 1);
        // The schema comes back with a dot appended, "dic" giving "dic.", ready to prefix table
        // names; with false as second argument it is not read at all.
        QCOMPARE(c.Schema, QStringLiteral("dic."));
        QVERIFY(LeConfigFerramenta(ini, false).Schema.isEmpty());
        // GravaConfigFerramenta stores an unknown source, so the next read, d, carries "Sybase"
        // into the dialog.
        QVERIFY(GravaConfigFerramenta(ini, QStringLiteral("Sybase"), QStringLiteral("u"), QStringLiteral("s")));
        const TConfigFerramenta d = LeConfigFerramenta(ini);
        QCOMPARE(d.Schema, QStringLiteral("dic."));  // never written back

        // resp records the message boxes instead of showing them, so the test reads the warning's
        // text and title from resp.messages.
        ombrix::TestResponder resp;
        TSessaoFerramenta sessao(QStringLiteral("t_config"));
        TfrmSenha dlg(sessao, d);
        // "Sybase" has index -1, so the dialog opens with no source selected.
        QCOMPARE(dlg.cb_FonteDados->currentIndex(), -1);
        dlg.show();
        // With the other fields filled from the file the focus is expected on the password; focus
        // only exists in an active window, which an offscreen platform may never give, hence the
        // second alternative.
        QVERIFY(dlg.ed_Senha->hasFocus() || !dlg.isActiveWindow());
        // OK with no source stops at the first check: a single warning, no login, and the dialog
        // stays open.
        dlg.bt_OKClick();
        QCOMPARE(resp.messages.size(), 1);
        QCOMPARE(resp.messages[0].text, QStringLiteral("Informe Fonte de Dados!"));
        QCOMPARE(resp.messages[0].title, QStringLiteral("Aviso"));
        QVERIFY(dlg.isVisible());
    }

    void login_data()
    {
        // The server is kept as int and turned back into Server in login.
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    // The owner logs in; a wrong password, a user without an OX_USU row and a dictionary
    // of an older LGPD version are refused with their texts and leave no connection.
    void login()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        TSessaoFerramenta sessao(QStringLiteral("t_login"));
        // The empty prefix serves MariaDB and Firebird; true marks the dictionary editor's
        // session, the only kind that compares the LGPD version, as the second session further on
        // shows.
        sessao.SetValores(s == Server::PostgreSQL ? QStringLiteral("ombrix.") : QString(), true);

        TEntradaSenha e = ombrix::test::entradaDono(s);
        // The owner's login must open the connection, allow metadata changes, see the newer
        // generation and report the dialect that dialectCode gives for this server.
        QCOMPARE(sessao.Entra(e), TResultadoSenha::Ok);
        QVERIFY(sessao.Conectado());
        QVERIFY(sessao.PodeAlterarMetadados());
        QVERIFY(sessao.GeracaoNova());
        QCOMPARE(sessao.Dialeto(), ombrix::test::dialectCode(s));

        // The copy differs only by a trailing "x" on the password; the refusal also drops the
        // connection the first login left open, as the Conectado check shows.
        TEntradaSenha errada = e;
        errada.Senha += QStringLiteral("x");
        QCOMPARE(sessao.Entra(errada), TResultadoSenha::SenhaInvalida);
        QCOMPARE(sessao.Mensagem(), QStringLiteral("Usuário ou senha inválida. Conexão cancelada!"));
        QCOMPARE(sessao.Titulo(), QStringLiteral("Atenção"));
        QVERIFY(!sessao.Conectado());

        // The administrator's credentials log in to the server but have no OX_USU row, so the
        // refusal comes from the permission check, not from the server.
        const auto adm = ombrix::test::serverParams(s, true);
        TEntradaSenha semLinha = e;
        semLinha.Usuario = adm.user;
        semLinha.Senha = adm.password;
        QCOMPARE(sessao.Entra(semLinha), TResultadoSenha::SemPermissao);
        QCOMPARE(sessao.Mensagem(), QStringLiteral("Usuário não tem permissão para alterar o MetaDados!"));
        QVERIFY(!sessao.Conectado());

        // Only the version in the message's head changes between cases; the minimum 240 stays
        // fixed in this tail.
        const QString lgpd = QStringLiteral("] não compatível com as novas regras da LGPD.") + CRLF + CRLF +
                             QStringLiteral("Favor solicite um executável antigo do Mendrel ou migre a base de dados para a "
                                            "versão mínima [240]!");
        // false keeps the newer generation; 239 is one below the minimum 240 that the message
        // names, so the editor's session is refused.
        comVersao(s, false, 239, [&] {
            QCOMPARE(sessao.Entra(e), TResultadoSenha::VersaoLGPD);
            QCOMPARE(sessao.Mensagem(), QStringLiteral("Versão da base [239") + lgpd);
            QVERIFY(!sessao.Conectado());
            // Only the dictionary editor checks the version.
            TSessaoFerramenta outra(QStringLiteral("t_login_outra"));
            outra.SetValores(s == Server::PostgreSQL ? QStringLiteral("ombrix.") : QString(), false);
            QCOMPARE(outra.Entra(e), TResultadoSenha::Ok);
        });
        // 240 equals the minimum, so the editor's login passes.
        comVersao(s, false, 240, [&] { QCOMPARE(sessao.Entra(e), TResultadoSenha::Ok); });
        // The older generation (OX_USU with SENHA) skips the version check.
        comVersao(s, true, 239, [&] {
            QCOMPARE(sessao.Entra(ombrix::test::entradaDono(s, true)), TResultadoSenha::Ok);
            QVERIFY(!sessao.GeracaoNova());
        });
        // The last login inside comVersao left the session connected, so it is closed here.
        sessao.Desconecta();
    }

    // A dictionary whose OX_ARQ lacks GERAL is of a version older than the tools support.
    void dicionarioAntigo()
    {
        OMBRIX_SERVER_OR_SKIP(Server::PostgreSQL);
        QSqlDatabase adm = ombrix::test::abreAdministrador(Server::PostgreSQL, false, QStringLiteral("adm_antigo"));
        QSqlQuery q(adm);
        const auto dono = ombrix::test::serverParams(Server::PostgreSQL).user;
        // Dropping first keeps a schema left by an interrupted run from failing the CREATE.
        QVERIFY(q.exec(QStringLiteral("DROP SCHEMA IF EXISTS velho CASCADE")));
        QVERIFY(q.exec(QStringLiteral("CREATE SCHEMA velho AUTHORIZATION \"%1\"").arg(dono)));
        // Copies of the real users and identification rows let the login's earlier checks pass, so
        // only the reduced OX_ARQ, with CODTAB but no GERAL, decides the result.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE velho.OX_USU AS SELECT * FROM ombrix.OX_USU")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE velho.OX_IDF AS SELECT * FROM ombrix.OX_IDF")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE velho.OX_ARQ (CODTAB VARCHAR(4))")));
        // The owner logs in as the session's user and must be able to read the copies.
        QVERIFY(q.exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA velho TO \"%1\"").arg(dono)));
        TSessaoFerramenta sessao(QStringLiteral("t_antigo"));
        sessao.SetValores(QStringLiteral("velho."), true);
        const TResultadoSenha r = sessao.Entra(ombrix::test::entradaDono(Server::PostgreSQL));
        // The schema goes before any check, so a failing QCOMPARE leaves nothing behind on the
        // shared server.
        q.exec(QStringLiteral("DROP SCHEMA velho CASCADE"));
        QCOMPARE(r, TResultadoSenha::VersaoAntiga);
        QCOMPARE(sessao.Mensagem(), QStringLiteral("Base de Dados, está numa versão mais antiga do que a suportada por "
                                                   "essa versão!\r\nUtilize a versão 3.2a nessa Base de Dados ou migre a "
                                                   "Base de Dados!"));
        QVERIFY(!sessao.Conectado());
    }

    // The dialog: an empty server field has the focus; Enter in the password logs in.
    void dialogo()
    {
        // Runs on MariaDB only; the source "MySQL" in c is the dialog's entry for it.
        OMBRIX_SERVER_OR_SKIP(Server::MariaDB);
        ombrix::TestResponder resp;
        TSessaoFerramenta sessao(QStringLiteral("t_dialogo"));
        TConfigFerramenta c;
        c.FonteDados = QStringLiteral("MySQL");
        TfrmSenha dlg(sessao, c);
        dlg.show();
        // Focus is only meaningful once the window is active, so this waits for activation.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // An empty config leaves the server field blank, and the dialog puts the focus there
        // first.
        QVERIFY(dlg.ed_Servidor->hasFocus());
        const TEntradaSenha e = ombrix::test::entradaDono(Server::MariaDB);
        dlg.ed_Servidor->setText(e.Servidor);
        dlg.ed_Usuario->setText(e.Usuario);
        dlg.ed_Senha->setText(e.Senha + QStringLiteral("x"));
        dlg.ed_Senha->setFocus();
        // Return in the password field logs in, here with the wrong password: one message and the
        // session refused.
        QTest::keyClick(dlg.ed_Senha, Qt::Key_Return);
        QCOMPARE(resp.messages.size(), 1);
        QCOMPARE(resp.messages[0].text, QStringLiteral("Usuário ou senha inválida. Conexão cancelada!"));
        // After the refusal the focus goes to the user field.
        QVERIFY(dlg.ed_Usuario->hasFocus());
        dlg.ed_Senha->setText(e.Senha);
        QTest::keyClick(dlg.ed_Senha, Qt::Key_Return);
        // With the right password the dialog closes as Accepted and the session stays connected.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(sessao.Conectado());
    }
};

QTEST_MAIN(TstSenha)
#include "tst_senha.moc"
