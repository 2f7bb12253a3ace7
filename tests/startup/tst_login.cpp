// Login on the real servers (PostgreSQL, MariaDB, Firebird), in both password generations:
// the sample database "ombrix" keeps MD5 digests in OX_USU.CSENHA, "ombrix_a" scrambled
// passwords in OX_USU.SENHA.
#include "core/qvufnger_tipos.h"
#include "core/qvusessao.h"
#include "platform/interaction.h"
#include "tests/common/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;

namespace {
// Prefix of this server's environment variables; a value outside the three gives an empty prefix.
QString prefixoEnv(Server s)
{
    switch (s) {
    case Server::PostgreSQL: return QStringLiteral("OMBRIX_PG_");
    case Server::MariaDB: return QStringLiteral("OMBRIX_MY_");
    case Server::Firebird: return QStringLiteral("OMBRIX_FB_");
    }
    return {};
}

QString bancoDe(Server s, bool geracaoA)
{
    // PostgreSQL with geracaoA reads OMBRIX_PG_DB_A, otherwise OMBRIX_PG_DB; an unset variable
    // gives an empty name.
    return qEnvironmentVariable(qPrintable(prefixoEnv(s) + (geracaoA ? QStringLiteral("DB_A") : QStringLiteral("DB"))));
}

// The login page's address: host:port/database (Firebird: the database's path).
QString enderecoDe(Server s, bool geracaoA)
{
    return QStringLiteral("127.0.0.1:") + qEnvironmentVariable(qPrintable(prefixoEnv(s) + QStringLiteral("PORT"))) +
           QLatin1Char('/') + bancoDe(s, geracaoA);
}

// An administrator's connection to the database of one generation.
QSqlDatabase abreAdmin(Server s, bool geracaoA, const QString &nome)
{
    // Host, port, user and password come from the server's parameters; the database is the one of
    // the requested generation.
    const auto p = ombrix::test::serverParams(s, true);
    QSqlDatabase db = QSqlDatabase::addDatabase(p.driver, nome);
    db.setHostName(p.host);
    db.setPort(p.port);
    db.setDatabaseName(bancoDe(s, geracaoA));
    db.setUserName(p.user);
    db.setPassword(p.password);
    // ISC_DPB_LC_CTYPE sets Firebird's client character set to UTF8.
    if (s == Server::Firebird)
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    // The open result is not checked here; callers check isOpen or fail on their first statement.
    db.open();
    return db;
}

// Each printer becomes "CODTAB=PATH" in code order, such as "0=PDF". A failing query gives a
// one-item list holding the error text, so comparisons fail and show it.
QStringList impressoras(QSqlDatabase db)
{
    QSqlQuery q(db);
    QStringList r;
    if (!q.exec(QStringLiteral("SELECT CODTAB, PATH FROM OX_IMP ORDER BY CODTAB")))
        return {q.lastError().text()};
    while (q.next())
        r << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString().trimmed();
    return r;
}

bool servidorPronto(Server s)
{
    // A server counts as ready only when it is configured and the scrambled-password database is
    // named as well.
    return ombrix::test::serverConfigured(s) && !bancoDe(s, true).isEmpty();
}
} // namespace

class TstLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endereco_data();
    void endereco();
    void puros();
    void login_data();
    void login();
    void plugin();
    void recusasAntesDoServidor();
    void dicionarioAntigo();

private:
    // The temporary home is created in initTestCase and lives until the test object is destroyed.
    std::unique_ptr<QTemporaryDir> m_home;
    // Counter shared by all tests, used to build connection names that are never reused within a
    // run.
    int m_conexao = 0;
};

void TstLogin::initTestCase()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("OMBRIX_HOME", m_home->path().toUtf8());
}

void TstLogin::endereco_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("porta");
    QTest::addColumn<QString>("banco");
    // A port of -1 means that no port was given.
    QTest::newRow("host/banco") << "srv/vendas" << "srv" << -1 << "vendas";
    QTest::newRow("host:porta/banco") << "10.0.0.1:5433/vendas" << "10.0.0.1" << 5433 << "vendas";
    // Only the first slash splits host from database; the rest stays in the database name.
    QTest::newRow("so a primeira barra") << "srv/a/b" << "srv" << -1 << "a/b";
    QTest::newRow("firebird caminho") << "127.0.0.1:3050//srv/dados/x.fdb" << "127.0.0.1" << 3050 << "/srv/dados/x.fdb";
    QTest::newRow("host:banco") << "srv:vendas" << "srv" << -1 << "vendas";
    // After a colon, digits are read as a port ("srv:3306") and anything else as the database
    // ("srv:vendas").
    QTest::newRow("host:porta") << "srv:3306" << "srv" << 3306 << "";
    // With neither separator, the whole text is the database and the host is empty.
    QTest::newRow("apelido") << "ORCL" << "" << -1 << "ORCL";
    // Surrounding blanks are trimmed before splitting.
    QTest::newRow("brancos") << "  srv/db " << "srv" << -1 << "db";
}

void TstLogin::endereco()
{
    QFETCH(QString, texto);
    const TEnderecoBanco e = InterpretaEndereco(texto);
    QTEST(e.Host, "host");
    QTEST(e.Porta, "porta");
    QTEST(e.Banco, "banco");
}

// Checks that need no server: the digest, recognising login refusals, and the session-table
// statements per dialect.
void TstLogin::puros()
{
    // The digest is upper-case hexadecimal MD5; "abc" gives the well-known test vector.
    QCOMPARE(DigestoMD5(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // "ç" must hash as its single Latin-1 byte 0xE7, so the digest is over Latin-1 and not UTF-8.
    QCOMPARE(DigestoMD5(QStringLiteral("ç")), QString::fromLatin1(QCryptographicHash::hash("\xE7", QCryptographicHash::Md5).toHex().toUpper()));
    QVERIFY(EhRecusaDeLogin(QStringLiteral("FATAL:  password authentication failed for user \"X\" QPSQL: Unable to connect")));
    QVERIFY(EhRecusaDeLogin(QStringLiteral("Access denied for user 'x'@'localhost' (using password: YES)")));
    QVERIFY(EhRecusaDeLogin(QStringLiteral("Your user name and password are not defined. Ask your database administrator")));
    QVERIFY(EhRecusaDeLogin(QStringLiteral("ORA-01017: invalid username/password; logon denied")));
    QVERIFY(EhRecusaDeLogin(QStringLiteral("Login failed for user 'sa'.")));
    // A refused connection is not a refused login.
    QVERIFY(!EhRecusaDeLogin(QStringLiteral("could not connect to server: Connection refused")));
    // The session table: Oracle keeps its own statements, SQL Server a "#" table.
    QVERIFY(TSessaoBanco::ComandosTmpUID(TCodigoDialeto::Oracle).at(1).startsWith(QLatin1String("CREATE GLOBAL TEMPORARY TABLE TMP_UID (CODUID Number")));
    QCOMPARE(TSessaoBanco::TabelaTmpUID(TCodigoDialeto::SQLServer), QStringLiteral("#TMP_UID"));
}

void TstLogin::login_data()
{
    QTest::addColumn<int>("servidor");
    QTest::addColumn<bool>("geracaoA");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("usuarioBanco");
    QTest::addColumn<QString>("senhaBanco");
    // The expected result is held as an int, since the columns carry TResultadoLogin values cast
    // to int.
    QTest::addColumn<int>("esperado");
    // Each account falls back to the shown default when its variable is unset.
    const QString dbu = qEnvironmentVariable("OMBRIX_DB_USER", QStringLiteral("OMBRIX"));
    const QString dbp = qEnvironmentVariable("OMBRIX_DB_PASSWORD", QStringLiteral("ombrix"));
    const QString dbau = qEnvironmentVariable("OMBRIX_DBA_USER", QStringLiteral("SYSDBA"));
    const QString dbap = qEnvironmentVariable("OMBRIX_DBA_PASSWORD", QStringLiteral("masterkey"));
    const int ok = int(TResultadoLogin::Ok), senha = int(TResultadoLogin::SenhaIncorreta),
              perm = int(TResultadoLogin::SemPermissao), recusa = int(TResultadoLogin::ConexaoRecusada);
    // One block of rows per server and generation; a row is named like "<server> CSENHA ok".
    for (Server s : ombrix::test::allServers()) {
        for (bool a : {false, true}) {
            const QString n = ombrix::test::serverName(s) + (a ? QStringLiteral(" SENHA ") : QStringLiteral(" CSENHA "));
            // Each row's name is the block's prefix followed by the case.
            auto linha = [&](const char *caso) -> QTestData & { return QTest::newRow(qPrintable(n + QLatin1String(caso))); };
            linha("ok") << int(s) << a << "ANA" << "Ana#2026" << dbu << dbp << ok;
            // The database user is upper-cased except on MySQL, where its case is kept.
            linha("usuario minusculo") << int(s) << a << "ana" << "Ana#2026"
                                       << (s == Server::MariaDB ? dbu : dbu.toLower()) << dbp << ok;
            // Scrambled passwords compare upper-cased, digests exactly.
            linha("caixa da senha") << int(s) << a << "ANA" << "ANA#2026" << dbu << dbp << (a ? ok : senha);
            linha("senha errada") << int(s) << a << "ANA" << "errada" << dbu << dbp << senha;
            linha("sem direito de uso") << int(s) << a << "CARLA" << "carla" << dbu << dbp << perm;
            // An unknown user gets SemPermissao, the same result as a user without the right of
            // use.
            linha("usuario desconhecido") << int(s) << a << "ZECA" << "x" << dbu << dbp << perm;
            // A name shaped like SQL must be treated as an unknown user, never as a login.
            linha("nome com SQL") << int(s) << a << "X' OR 'A'='A" << "x" << dbu << dbp << perm;
            // The program's password is right but the database account's is wrong, so the server
            // refuses the connection.
            linha("banco recusa a senha") << int(s) << a << "ANA" << "Ana#2026" << dbu << "errada" << recusa;
            // The owner cases are built only for the digest generation.
            if (!a) {
                linha("dono do esquema") << int(s) << a << dbu << dbp << dbu << dbp << ok;
                // The owner's name with another account's password is no owner login.
                linha("dono por outra conta") << int(s) << a << dbu << dbap << dbau << dbap << senha;
            }
        }
    }
}

// Each row authenticates against the real server, then checks what the session and the database
// show for that result.
void TstLogin::login()
{
    QFETCH(int, servidor);
    QFETCH(bool, geracaoA);
    const Server s = Server(servidor);
    // An unready server skips the row, unless servers are required, in which case the row fails.
    if (!servidorPronto(s)) {
        if (ombrix::test::serversRequired())
            QFAIL("servidor não configurado");
        QSKIP("servidor de teste não configurado");
    }
    QFETCH(QString, usuario);
    QFETCH(QString, senha);
    QFETCH(QString, usuarioBanco);
    QFETCH(QString, senhaBanco);
    QFETCH(int, esperado);

    DefineEdicao(TEdicao::Dravik); // publishes the printers
    ombrix::TestResponder r;
    // The names include an apostrophe and a non-ASCII letter, and must come back exactly in OX_IMP
    // after an Ok login.
    r.printers = {QStringLiteral("PDF"), QStringLiteral("Sala d'Água")};
    // Every row uses new admin and session connection names, since names still registered must not
    // be reused.
    const QString nomeAdmin = QStringLiteral("admin%1").arg(++m_conexao);
    {
        QSqlDatabase admin = abreAdmin(s, geracaoA, nomeAdmin);
        QVERIFY2(admin.isOpen(), qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM OX_IMP")));
        // A marker row: an Ok login must replace it with the published printers, and any other
        // result must leave it alone.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO OX_IMP (CODTAB, PATH) VALUES (99, 'marca')")));

        TSessaoBanco sessao(QStringLiteral("sessao%1").arg(m_conexao));
        bool gravou = false;
        // The hook only records that it was called and reports success.
        sessao.Ganchos.GravaConexao = [&] { return gravou = true; };
        // The last field marks the database fields as already shown, which decides whether
        // FaltaBanco sets a message (see recusasAntesDoServidor).
        TEntradaLogin e{usuario, senha, ombrix::test::loginKind(s), enderecoDe(s, geracaoA), usuarioBanco, senhaBanco, true};
        const TResultadoLogin res = sessao.Autentica(e);
        // On a mismatch, the result's number and the session's message are both shown.
        QVERIFY2(int(res) == esperado, qPrintable(QStringLiteral("resultado %1: %2").arg(int(res)).arg(sessao.Mensagem())));

        switch (res) {
        case TResultadoLogin::Ok:
            QVERIFY(sessao.Conectado());
            QVERIFY(gravou);
            // The digest scheme is in use exactly in the CSENHA generation.
            QCOMPARE(sessao.EsquemaDigesto(), !geracaoA);
            QVERIFY(sessao.PodeUsar());
            // MariaDB keeps the user's case; the other servers upper-case it.
            QCOMPARE(sessao.UsuarioLogado(), s == Server::MariaDB ? usuario : usuario.toUpper());
            QVERIFY(!sessao.VersaoServidor().isEmpty());
            QCOMPARE(impressoras(admin), (QStringList{QStringLiteral("0=PDF"), QStringLiteral("1=Sala d'Água")}));
            if (usuario.toUpper() == QLatin1String("ANA")) {
                // The codes this account has in the test databases.
                QCOMPARE(sessao.FILUSU(), QStringLiteral("001"));
                QCOMPARE(sessao.CODUSU(), QStringLiteral("002"));
            }
            {
                // The session table holds the user in the digest generation only.
                QSqlQuery t(sessao.Conexao());
                if (!geracaoA) {
                    QVERIFY2(t.exec(QStringLiteral("SELECT APEUSU FROM TMP_UID")), qPrintable(t.lastError().text()));
                    QVERIFY(t.next());
                    QCOMPARE(t.value(0).toString().trimmed(), usuario.toUpper());
                }
            }
            if (!geracaoA) {
                // A query worker's own connection holds the user once as well, whichever
                // program runs the query (the set-up that the session gives them all).
                const QString nomeTrabalho = QStringLiteral("trabalho%1").arg(m_conexao);
                {
                    // The clone copies the session connection's parameters under a new name; it
                    // must be opened on its own.
                    QSqlDatabase w = QSqlDatabase::cloneDatabase(sessao.Conexao(), nomeTrabalho);
                    QVERIFY2(w.open(), qPrintable(w.lastError().text()));
                    QString erro;
                    // PreparaSessaoTrabalho returns a callable that sets up any worker connection;
                    // it must succeed on this one.
                    QVERIFY(sessao.PreparaSessaoTrabalho()(w, &erro));
                    QSqlQuery u(w);
                    QVERIFY2(u.exec(QStringLiteral("SELECT APEUSU FROM TMP_UID")), qPrintable(u.lastError().text()));
                    QVERIFY(u.next());
                    QCOMPARE(u.value(0).toString().trimmed(), usuario.toUpper());
                    // The user must appear exactly once in the worker's session table.
                    QVERIFY(!u.next());
                }
                // Removed only after the block has closed w and u, since the connection must no
                // longer be in use.
                QSqlDatabase::removeDatabase(nomeTrabalho);
            }
            break;
        case TResultadoLogin::SenhaIncorreta:
            QCOMPARE(sessao.Mensagem(), QStringLiteral("Senha incorreta para este usuário!"));
            QVERIFY(!sessao.Conectado());
            break;
        case TResultadoLogin::SemPermissao:
            QCOMPARE(sessao.Mensagem(), QStringLiteral("Usuário não tem permissão para usar o OMBRIX BI!"));
            QVERIFY(!sessao.Conectado());
            break;
        case TResultadoLogin::ConexaoRecusada:
            QCOMPARE(sessao.Mensagem(), QStringLiteral("Dados de conexão incorretos. Verifique o usuário e senha do banco de dados."));
            QCOMPARE(sessao.TipoMensagem(), TTipoMensagem::Aviso);
            QVERIFY(!gravou); // the key file is saved only after a connection that worked
            break;
        default:
            break;
        }
        // For every result except Ok, the printer table must still hold only the marker.
        if (res != TResultadoLogin::Ok)
            QCOMPARE(impressoras(admin), QStringList{QStringLiteral("99=marca")});
        // Cleanup; the result is not checked.
        q.exec(QStringLiteral("DELETE FROM OX_IMP"));
    }
    // Removed after the block, once the admin handle and its query are gone.
    QSqlDatabase::removeDatabase(nomeAdmin);
}

// The plug-in is copied under its expected file name and loaded. Then every ready server must log
// in with database fields holding junk, using the account the plug-in gives.
void TstLogin::plugin()
{
    // The plug-in gives the database account; the typed database fields do not matter.
    QTemporaryDir dir;
    const QString destino = dir.filePath(TPluginCliente::NomeArquivo());
    QVERIFY(QFile::copy(QString::fromUtf8(PLUGIN_COM), destino));
    QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The plug-in's account falls back to the same defaults as login_data.
    qputenv("OMBRIX_PLUGIN_DB_USER", qgetenv("OMBRIX_DB_USER").isEmpty() ? QByteArray("OMBRIX") : qgetenv("OMBRIX_DB_USER"));
    qputenv("OMBRIX_PLUGIN_DB_PASSWORD",
            qgetenv("OMBRIX_DB_PASSWORD").isEmpty() ? QByteArray("ombrix") : qgetenv("OMBRIX_DB_PASSWORD"));
    TPluginCliente plugin;
    QCOMPARE(plugin.Carrega(dir.path()), TPluginCliente::Estado::Pronto);
    DefineEdicao(TEdicao::OmbrixBI);
    ombrix::TestResponder r;
    int testados = 0;
    for (Server s : ombrix::test::allServers()) {
        if (!servidorPronto(s))
            continue;
        TSessaoBanco sessao(QStringLiteral("plugin%1").arg(++m_conexao));
        sessao.DefinePlugin(&plugin);
        TEntradaLogin e{QStringLiteral("ana"), QStringLiteral("Ana#2026"), ombrix::test::loginKind(s), enderecoDe(s, false),
                        QStringLiteral("qualquer"), QStringLiteral("coisa"), false};
        QCOMPARE(sessao.Autentica(e), TResultadoLogin::Ok);
        // The session's database user must be the plug-in's account, not the typed "qualquer".
        QCOMPARE(sessao.UsuarioBancoSessao(), QString::fromUtf8(qgetenv("OMBRIX_PLUGIN_DB_USER")));
        QCOMPARE(sessao.FlagServidor(), QStringLiteral("F"));
        ++testados;
    }
    // Removed so that later tests do not see them.
    qunsetenv("OMBRIX_PLUGIN_DB_USER");
    qunsetenv("OMBRIX_PLUGIN_DB_PASSWORD");
    // The test skips only when no server was ready and servers are not required.
    if (!testados && !ombrix::test::serversRequired())
        QSKIP("servidores de teste não configurados");
    QVERIFY(testados > 0);
}

// Each case is refused on its input alone, or fails on a server that is not there, without
// reaching a login.
void TstLogin::recusasAntesDoServidor()
{
    ombrix::TestResponder r;
    TSessaoBanco sessao(QStringLiteral("recusas"));
    // Missing fields
    QCOMPARE(sessao.Autentica({QString(), QString(), QStringLiteral("PostgreSQL"), QStringLiteral("h/d"), QStringLiteral("u"),
                               QStringLiteral("p"), false}),
             TResultadoLogin::FaltaSistema);
    QVERIFY(sessao.Mensagem().isEmpty());
    // Empty database fields give FaltaBanco, with a message while the fields were not shown yet.
    QCOMPARE(sessao.Autentica({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("PostgreSQL"), QString(), QString(),
                               QStringLiteral("p"), false}),
             TResultadoLogin::FaltaBanco);
    QCOMPARE(sessao.Mensagem(), QStringLiteral("Informe o usuário e a senha do banco de dados!"));
    QCOMPARE(sessao.Autentica({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("PostgreSQL"), QString(), QString(),
                               QStringLiteral("p"), true}),
             TResultadoLogin::FaltaBanco);
    QVERIFY(sessao.Mensagem().isEmpty()); // the fields were already shown
    // A kind outside the five names
    QCOMPARE(sessao.Autentica({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Sybase"), QStringLiteral("h/d"),
                               QStringLiteral("u"), QStringLiteral("p"), false}),
             TResultadoLogin::TipoDesconhecido);
    // Oracle without its driver
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"))) {
        QCOMPARE(sessao.Autentica({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Oracle"), QStringLiteral("h/orcl"),
                                   QStringLiteral("u"), QStringLiteral("p"), false}),
                 TResultadoLogin::DriverAusente);
        QVERIFY(sessao.Mensagem().contains(QLatin1String("QOCI")));
    }
    // A server that is not there: the error itself, not a login refusal
    QCOMPARE(sessao.Autentica({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("PostgreSQL"), QStringLiteral("127.0.0.1:1/x"),
                               QStringLiteral("u"), QStringLiteral("p"), false}),
             TResultadoLogin::ErroConexao);
    QVERIFY(sessao.Mensagem().startsWith(QStringLiteral("Não foi possível conectar o banco de dados:\r\n")));
    // After this error the database fields are to be shown.
    QVERIFY(sessao.MostrarCamposBanco());
}

// A dictionary whose OX_ARQ has only CODTAB must give VersaoAntiga, with an error title.
void TstLogin::dicionarioAntigo()
{
    if (!servidorPronto(Server::PostgreSQL)) {
        if (ombrix::test::serversRequired())
            QFAIL("servidor não configurado");
        QSKIP("servidor de teste não configurado");
    }
    // A dictionary without OX_ARQ.APELID, in a schema of its own.
    const QString nome = QStringLiteral("antigo%1").arg(++m_conexao);
    {
        QSqlDatabase admin = abreAdmin(Server::PostgreSQL, false, nome);
        QSqlQuery q(admin);
        // Drops what a run stopped half-way left behind; the result is ignored.
        q.exec(QStringLiteral("DROP SCHEMA IF EXISTS tst_antigo CASCADE"));
        QVERIFY(q.exec(QStringLiteral("CREATE SCHEMA tst_antigo")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE tst_antigo.OX_ARQ (CODTAB VARCHAR(4))")));
        // The grants let the login's own account, not only the admin, read the old table.
        QVERIFY(q.exec(QStringLiteral("GRANT USAGE ON SCHEMA tst_antigo TO PUBLIC")));
        QVERIFY(q.exec(QStringLiteral("GRANT SELECT ON tst_antigo.OX_ARQ TO PUBLIC")));
        TSessaoBanco sessao(nome + QStringLiteral("s"));
        // With this prefix the session reads the dictionary from tst_antigo instead of the usual
        // tables.
        sessao.DefinePrefixo(QStringLiteral("tst_antigo."));
        const QString dbu = qEnvironmentVariable("OMBRIX_DB_USER", QStringLiteral("OMBRIX"));
        const QString dbp = qEnvironmentVariable("OMBRIX_DB_PASSWORD", QStringLiteral("ombrix"));
        QCOMPARE(sessao.Autentica({QStringLiteral("ANA"), QStringLiteral("Ana#2026"), QStringLiteral("PostgreSQL"),
                                   enderecoDe(Server::PostgreSQL, false), dbu, dbp, true}),
                 TResultadoLogin::VersaoAntiga);
        QCOMPARE(sessao.TituloMensagem(), QStringLiteral("Erro"));
        QVERIFY(sessao.Mensagem().startsWith(QStringLiteral("Base de Dados, está numa versão mais antiga")));
        // The schema is dropped while the admin connection is still open; removeDatabase follows
        // once the block has closed it.
        q.exec(QStringLiteral("DROP SCHEMA tst_antigo CASCADE"));
    }
    QSqlDatabase::removeDatabase(nome);
}

QTEST_GUILESS_MAIN(TstLogin)
#include "tst_login.moc"
