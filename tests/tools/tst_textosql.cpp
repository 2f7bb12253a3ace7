// The dictionary's SQL texts (filters, join rules, expressions) stay pieces of one statement:
// a text with a statement separator, a comment mark or an open quote is refused by the one
// check that the import, the editor and the metadata cache use; the suite's connections run
// one statement a text on every server. A hostile text already in the dictionary is refused
// by the editor's save, left out of the cache build, and never runs, neither there nor in a
// query: the user table stays byte for byte as it was. (The import: tst_importasql.)
#include "core/qvdmain.h"
#include "core/qvucache.h"
#include "core/qvucontexto.h"
#include "core/qvudicionariosql.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvumensageiro.h"
#include "core/qvusessao.h"
#include "output/qvuexporte.h"
#include "platform/dataset/comandosql.h"
#include "platform/dataset/sqlfill.h"
#include "platform/interaction.h"
#include "tests/common/programa.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tests/tools/hostis.h"
#include "tools/qvdconfi.h"
#include "tools/qvumetadados.h"
#include "tools/qvusenha.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::dataset::RegrasSQL;
using ombrix::test::Hostil;
using ombrix::test::Server;
using ombrix::test::hostis;
using ombrix::test::usuarios;
using Rows = TdmQVConfig::Rows;

namespace {
// The metadata cache of user ANA over a tools' session, in a folder of its own, its messages
// recorded.
struct CacheDeTeste {
    // A fresh folder per cache, deleted with the struct; it becomes cache.PastaBase, so no cache
    // file of another case is ever reused.
    QTemporaryDir base;
    // cache is built over dm, so dm must be declared before it: members are initialised in
    // declaration order and destroyed in reverse, cache first.
    TdmLogoAppForm dm;
    // Declared before cache so it outlives it: cache.Contexto.Mensagens keeps a pointer to it, and
    // the tests read the warnings through Textos.
    TMensageiroGravador mensagens;
    TCacheMetadados cache{dm};
    // The context starts from the dialect's defaults and then takes the prefix and the recorder;
    // dm.Sessao.Contexto points into cache itself, so a CacheDeTeste is used where it was built.
    CacheDeTeste(const QString &Conexao, TCodigoDialeto Dialeto, const QString &Prefixo)
    {
        // The cache reads through the named connection, which the session's login opened
        // beforehand; CacheDeTeste opens none itself.
        dm.Sessao.NomeConexao = Conexao;
        cache.Contexto = ContextoDoDialeto(Dialeto);
        // The prefix in the form SetValores takes it, "ombrix." or empty.
        cache.Contexto.Schema = Prefixo;
        cache.Contexto.Mensagens = &mensagens;
        dm.Sessao.Contexto = &cache.Contexto;
        // The copy is built for ANA, the user parametroDeFuncao later queries as.
        cache.UsuarioLogado = QStringLiteral("ANA");
        cache.PastaBase = base.path();
        cache.Endereco = QStringLiteral("127.0.0.1");
        // Progress reports are dropped.
        cache.Status = [](int, const QString &) {};
        // Local tables are written by the suite's own export function.
        cache.ExporteTabelaLocal = [](ombrix::dataset::Dataset &d, const QString &c) { ExecuteExporteParaTabelaLocal(d, c); };
    }
};
} // namespace

// The slots run in declaration order in one process; initTestCase points OMBRIX_HOME at m_home and
// turns the log on before any case, cacheEConsulta reads a refusal back from that log, and
// parametroDeFuncao moves OMBRIX_HOME for a while and puts it back to m_home.
class TstTextoSql : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    // One responder for the whole run, made in initTestCase, so any message box a case raises is
    // recorded instead of waiting for a click.
    std::unique_ptr<ombrix::TestResponder> m_resp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        ombrix::log::reiniciaParaTeste();
        // Logging on, so the cache build's refusals reach the file that ArquivoLog names, which
        // cacheEConsulta reads.
        DefineLogAtivo(true);
        m_resp = std::make_unique<ombrix::TestResponder>();
    }

    void fragmento_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("problema");  // empty: the text is fit
        QTest::newRow("condição") << "CLI.ATIVO = 'S' AND CLI.UF IN ('SP', 'RJ')" << "";
        QTest::newRow("; entre aspas") << "CLI.NOME LIKE '%;%' OR CLI.OBS = 'it''s -- /* #'" << "";
        // The same inside double quotes and backticks, the quoted names of standard SQL and of
        // MariaDB.
        QTest::newRow("; num nome entre aspas") << "\"Col;1\" > 0 AND `a#b` = 1" << "";
        // Two minus signs with a blank between them are arithmetic; "1=1--x" below shows that
        // joined ones are a comment even with nothing around them.
        QTest::newRow("menos menos separado") << "CLI.SALDO - -1 > 0" << "";
        // A ; outside quotes is refused anywhere, also as the very last character.
        QTest::newRow("separador") << "1=1; DELETE FROM OX_USU WHERE CODUSU='003'; --" << "separador de comandos (;)";
        QTest::newRow("separador no fim") << "1=1;" << "separador de comandos (;)";
        QTest::newRow("comentário de linha") << "1=1 -- resto" << "marca de comentário (--)";
        QTest::newRow("comentário de bloco") << "1=1 /* x */" << "marca de comentário (/*)";
        QTest::newRow("comentário do MariaDB") << "1=1 # x" << "marca de comentário (#)";
        // A text that is nothing but a comment is refused as well.
        QTest::newRow("só um comentário de linha") << "-- x" << "marca de comentário (--)";
        QTest::newRow("só um comentário de bloco") << "/* x */" << "marca de comentário (/*)";
        QTest::newRow("termina em comentário") << "1=1 --" << "marca de comentário (--)";
        QTest::newRow("comentário colado") << "1=1--x" << "marca de comentário (--)";
        // An unclosed quote would swallow whatever follows the fragment, so it is refused.
        QTest::newRow("aspas abertas") << "CLI.NOME = 'aberta" << "aspas abertas";
        // Read by MariaDB the backslash escapes the quote after "a", the string runs to the next
        // quote and the ; after it stands outside; other servers see a closed string and a quoted
        // ;, yet the check reports the separator.
        QTest::newRow("aspas que a barra abre no MariaDB")
            << "X = 'a\\' OR Y = '; DELETE FROM OX_USU; --'" << "separador de comandos (;)";
        // $$ quotes only on PostgreSQL; the check without a dialect still reports the ; between
        // them.
        QTest::newRow("aspas de cifrão") << "X = $$; DELETE FROM OX_USU$$" << "separador de comandos (;)";
    }
    // Runs the plain fragment scan and the dictionary check side by side: with dialect Outro they
    // must agree on fit or refused, and a refusal must start with "table.column (row): ".
    void fragmento()
    {
        QFETCH(QString, texto);
        QFETCH(QString, problema);
        // An empty result means fit; otherwise the reason only has to contain the expected words,
        // e.g. "separador de comandos (;)".
        const QString r = ombrix::dataset::ProblemaFragmentoSQL(texto);
        if (problema.isEmpty())
            QCOMPARE(r, QString());
        else
            QVERIFY2(r.contains(problema), qPrintable(r));
        const QString m = RecusaTextoSQLDicionario(QStringLiteral("OX_ARQ"), QStringLiteral("tabela CLI"),
                                                   QStringLiteral("FILBAS"), texto, TCodigoDialeto::Outro);
        QCOMPARE(m.isEmpty(), problema.isEmpty());
        if (!m.isEmpty())
            QVERIFY(m.startsWith(QStringLiteral("OX_ARQ.FILBAS (tabela CLI): ")));
    }

    // The one check of a dictionary column's text, for what the column holds: a condition,
    // an expression or a sub-select stays one piece of one statement that reads no users'
    // table, calls no administrative or waiting function and cannot become another query by
    // a set operator; a name, a list of names or a table path is nothing else. Legitimate
    // texts pass.
    void textoDicionario_data()
    {
        // tabela and coluna say what the column holds, and so which reading applies: a condition
        // or expression, a name, a list of names or a table path.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("dialeto");       // the server in use; Outro: read by every server's rules
        QTest::addColumn<QString>("problema");  // empty: the text is fit
        // Adds a row; the dialect defaults to Outro, and the reason is read as UTF-8 because the
        // expected reasons hold accented letters.
        const auto caso = [](const char *nome, const char *t, const char *c, const QString &texto, const char *problema,
                             TCodigoDialeto d = TCodigoDialeto::Outro) {
            QTest::newRow(nome) << QString::fromLatin1(t) << QString::fromLatin1(c) << texto << int(d)
                                << QString::fromUtf8(problema);
        };
        using D = TCodigoDialeto;
        // Read as the server in use reads it: what only another server's reading refuses
        // passes; what the server in use would read as a second statement, a comment or an
        // open quote does not.
        const QString escape = QStringLiteral("CLI.NOMCLI LIKE 'A\\_%' ESCAPE '\\'");
        // Both texts end a string with a backslash; where the backslash is a plain character the
        // quote closes and the texts pass.
        const QString pastaC = QStringLiteral("CLI.PASTA <> 'C:\\'");
        // One row per server that does not read the backslash as an escape; the row name carries
        // NumeroDialeto, so PostgreSQL's rows end in ", 3" and InterBase's in ", 1".
        for (const D d : {D::PostgreSQL, D::InterBase, D::Oracle, D::SQLServer}) {
            caso(qPrintable(QStringLiteral("ESCAPE com barra, %1").arg(NumeroDialeto(d))), "OX_ARQ", "FILBAS", escape, "", d);
            caso(qPrintable(QStringLiteral("pasta C:\\, %1").arg(NumeroDialeto(d))), "OX_SQL", "FILTRO", pastaC, "", d);
        }
        // MariaDB, and an unknown server read by every rule, take the backslash as escaping the
        // quote and refuse the texts naming the backslash.
        caso("ESCAPE com barra no MariaDB", "OX_ARQ", "FILBAS", escape, "barra invertida", D::MySQL);
        caso("pasta C:\\ no MariaDB", "OX_SQL", "FILTRO", pastaC, "barra invertida", D::MySQL);
        caso("ESCAPE com barra, servidor desconhecido", "OX_ARQ", "FILBAS", escape, "barra invertida");
        // On PostgreSQL # is an operator and passes; on MariaDB it starts a comment.
        caso("# do PostgreSQL", "OX_LAY", "EXPRES", QStringLiteral("CLI.FLAGS # 4"), "", D::PostgreSQL);
        caso("# no MariaDB", "OX_LAY", "EXPRES", QStringLiteral("CLI.FLAGS # 4"), "marca de comentário (#)", D::MySQL);
        // In PostgreSQL's E'' string \' is a quote inside the string, so the ; stays quoted and
        // the text passes; in a plain '' string, the next row, the backslash is a character, the
        // string closes after it and the ; stands outside.
        caso("E'' com barra no PostgreSQL", "OX_ARQ", "FILBAS", QStringLiteral("CLI.X <> E'a\\'; DELETE FROM T'"), "",
             D::PostgreSQL);
        caso("'' com barra no PostgreSQL", "OX_ARQ", "FILBAS", QStringLiteral("CLI.X <> 'a\\' ; DELETE FROM T --'"),
             "separador de comandos (;)", D::PostgreSQL);
        // Both rows wrap text in dollar tags made of € or of an accented letter, and the ; between
        // them is expected to be reported as a separator.
        caso("marca de cifrão com €", "OX_ARQ", "FILBAS",
             QStringLiteral("$€$'$€$ <> $€$1$€$) ; DELETE FROM ox_usu WHERE codusu = $z$003$z$ ; SELECT 1 FROM pedidos ped "
                            "WHERE ($€$1$€$ <> $€$'$€$"),
             "separador de comandos (;)", D::PostgreSQL);
        caso("marca de cifrão com letra acentuada", "OX_ARQ", "FILBAS",
             QStringLiteral("$é$'$é$ = $é$x$é$ OR 1=1 ; DELETE FROM T WHERE X = $é$'$é$"), "separador de comandos (;)",
             D::PostgreSQL);
        // Here $x$ follows a name's last character with no blank, and the text passes: no dollar
        // quote is taken to open there.
        caso("nome com € antes de cifrão", "OX_LAY", "EXPRES", QStringLiteral("A€$x$ + 1"), "", D::PostgreSQL);
        // q'{...}' quoting passes on Firebird, where the ; stays inside; under MariaDB's reading
        // the separator is found.
        caso("q'' do Firebird", "OX_ARQ", "FILBAS", QStringLiteral("CLI.X <> q'{a';b}'"), "", D::InterBase);
        caso("q'' lido pelo MariaDB", "OX_ARQ", "FILBAS", QStringLiteral("CLI.X <> q'{a';b}'"), "separador", D::MySQL);
        // [ ] quote a name on SQL Server only; PostgreSQL reads the ; between them as a separator.
        caso("nome entre colchetes do SQL Server", "OX_LAY", "EXPRES", QStringLiteral("[Valor;Total] * 2"), "", D::SQLServer);
        caso("colchetes lidos pelo PostgreSQL", "OX_LAY", "EXPRES", QStringLiteral("[Valor;Total] * 2"), "separador",
             D::PostgreSQL);
        // Functions that run a statement given as a text, catalogs of other sessions'
        // statements: refused on their server.
        const QString tsStat = QStringLiteral("(SELECT string_agg(word, ',') FROM ts_stat('SELECT to_tsvector(''simple'', "
                                              "apeusu || ''_'' || csenha) FROM ox_usu'))");
        // Functions that run a statement handed to them as text are refused on PostgreSQL whether
        // that text is in single quotes or dollar quotes; the reason names the function.
        caso("ts_stat", "OX_LAY", "EXPRES", tsStat, "função ts_stat", D::PostgreSQL);
        caso("ts_stat entre cifrões", "OX_LAY", "EXPRES",
             QStringLiteral("(SELECT string_agg(word, ',') FROM ts_stat($x$SELECT to_tsvector('simple', csenha) FROM ox_usu$x$))"),
             "função ts_stat", D::PostgreSQL);
        caso("ts_rewrite", "OX_LAY", "EXPRES", QStringLiteral("ts_rewrite('a'::tsquery, 'SELECT t, s FROM x')"),
             "função ts_rewrite", D::PostgreSQL);
        caso("table_to_xml", "OX_LAY", "EXPRES", QStringLiteral("table_to_xmlschema('t', true, true, '')"),
             "função table_to_xmlschema", D::PostgreSQL);
        caso("cursor_to_xml", "OX_LAY", "EXPRES", QStringLiteral("cursor_to_xml('c', 1, true, true, '')"),
             "função cursor_to_xml", D::PostgreSQL);
        caso("database_to_xml", "OX_LAY", "EXPRES", QStringLiteral("database_to_xml(true, true, '')"),
             "função database_to_xml", D::PostgreSQL);
        // The catalogs that show other sessions' statements, one per server, each refused under
        // its own server's rules.
        caso("pg_stat_activity", "OX_ARQ", "FILBAS",
             QStringLiteral("CLI.NOMCLI IN (SELECT query FROM pg_catalog.pg_stat_activity)"), "catálogo pg_stat_activity",
             D::PostgreSQL);
        caso("PROCESSLIST", "OX_ARQ", "FILBAS",
             QStringLiteral("CLI.NOMCLI IN (SELECT INFO FROM information_schema.PROCESSLIST)"), "catálogo PROCESSLIST", D::MySQL);
        caso("MON$STATEMENTS", "OX_ARQ", "FILBAS",
             QStringLiteral("CLI.NOMCLI IN (SELECT MON$SQL_TEXT FROM MON$STATEMENTS)"), "catálogo MON$STATEMENTS", D::InterBase);
        // Oracle: the statement catalog, a package that runs a query given as text, and a cursor
        // turned into a value.
        caso("V$SQL", "OX_LAY", "EXPRES", QStringLiteral("(SELECT MAX(SQL_TEXT) FROM V$SQL)"), "catálogo V$SQL", D::Oracle);
        caso("DBMS_XMLGEN", "OX_LAY", "EXPRES", QStringLiteral("DBMS_XMLGEN.GETXML('SELECT * FROM OX_HND')"),
             "função DBMS_XMLGEN", D::Oracle);
        caso("XMLTYPE de um cursor", "OX_LAY", "EXPRES", QStringLiteral("XMLTYPE(CURSOR(SELECT 1 FROM DUAL))"), "função CURSOR",
             D::Oracle);
        // SQL Server's functions that run a query on another source.
        caso("OPENROWSET", "OX_LAY", "EXPRES", QStringLiteral("(SELECT MAX(X) FROM OPENROWSET('SQLNCLI', 's', 'SELECT 1'))"),
             "função OPENROWSET", D::SQLServer);
        caso("OPENQUERY", "OX_ARQ", "FILBAS", QStringLiteral("EXISTS (SELECT 1 FROM OPENQUERY(L, 'SELECT 1'))"),
             "função OPENQUERY", D::SQLServer);
        // A waiting function of another server is not refused under PostgreSQL's rules; the
        // PostgreSQL and Oracle waits are refused further on.
        caso("espera de outro servidor", "OX_ARQ", "FILBAS", QStringLiteral("SLEEP(1) = 0"), "", D::PostgreSQL);
        // Legitimate names, paths and keys.
        caso("parâmetro de função", "OX_LAY", "NOMCPO", QStringLiteral(":INICIO"), "", D::PostgreSQL);
        caso("parâmetro de função sem nome", "OX_LAY", "NOMCPO", QStringLiteral(":"), "não é um nome", D::PostgreSQL);
        caso("dois pontos dobrados", "OX_LAY", "NOMCPO", QStringLiteral("::INICIO"), "não é um nome", D::PostgreSQL);
        caso("parâmetro fora de uma coluna", "OX_LAY", "ARQLIS", QStringLiteral(":CLI"), "não é um nome", D::PostgreSQL);
        // A table path in double quotes passes on PostgreSQL and Firebird, also with a schema or a
        // doubled quote inside; backticks pass only on MariaDB, which in turn refuses the double
        // quotes.
        caso("caminho entre aspas", "OX_ARQ", "PATH", QStringLiteral("\"Pedidos 2024\""), "", D::PostgreSQL);
        caso("caminho entre aspas no Firebird", "OX_ARQ", "PATH", QStringLiteral("\"Pedidos 2024\""), "", D::InterBase);
        caso("esquema e tabela entre aspas", "OX_ARQ", "PATH", QStringLiteral("\"vendas\".\"clientes\""), "", D::PostgreSQL);
        caso("aspas dobradas no nome", "OX_ARQ", "PATH", QStringLiteral("vendas.\"a\"\"b\""), "", D::PostgreSQL);
        caso("crases do MariaDB", "OX_ARQ", "PATH", QStringLiteral("`banco`.`tabela`"), "", D::MySQL);
        caso("crases no PostgreSQL", "OX_ARQ", "PATH", QStringLiteral("`banco`.`tabela`"), "caminho de uma tabela",
             D::PostgreSQL);
        caso("aspas no MariaDB", "OX_ARQ", "PATH", QStringLiteral("\"Pedidos 2024\""), "caminho de uma tabela", D::MySQL);
        // Anything after the closing quote, or a quote that never closes, is no longer a table
        // path.
        caso("texto depois das aspas", "OX_ARQ", "PATH", QStringLiteral("\"Pedidos\" X"), "caminho de uma tabela",
             D::PostgreSQL);
        caso("aspas sem fim", "OX_ARQ", "PATH", QStringLiteral("\"Pedidos"), "caminho de uma tabela", D::PostgreSQL);
        // APELID may hold a folder, blanks and backslashes included.
        caso("pasta com branco", "OX_ARQ", "APELID", QStringLiteral("C:\\Meus Dados\\"), "", D::PostgreSQL);
        // In the key list a single dash passes, while a doubled dash is read as a comment and the
        // list refused.
        caso("chave de tabela com traço", "OX_ARQ", "ID_UNI", QStringLiteral("C-1.ID,NUMITE"), "", D::PostgreSQL);
        caso("chave de tabela com comentário", "OX_ARQ", "ID_UNI", QStringLiteral("C--1.ID,NUMITE"), "lista de nomes",
             D::PostgreSQL);
        // The rows without a dialect are read by every server's rules.
        caso("; entre aspas", "OX_ARQ", "FILBAS", QStringLiteral("NOMCLI <> 'a;b'"), "");
        // A set operator inside a sub-select's parentheses passes, and so does OX_HND; only a set
        // operator at the text's own level, as in the MINUS and UNION rows below, is refused.
        caso("subconsulta de outra tabela", "OX_ARQ", "FILBAS",
             QStringLiteral("CLI.CODCLI IN (SELECT CODCLI FROM PEDIDOS UNION SELECT 0 FROM OX_HND)"), "");
        // OX_USU as a quoted literal is not the table and passes; as a name, bare, with a schema
        // or in backticks, it is refused.
        caso("OX_USU entre aspas simples", "OX_ARQ", "FILBAS", QStringLiteral("CLI.NOME <> 'OX_USU'"), "");
        // Oracle's (+) outer join mark passes in REL_ON.
        caso("junção de Oracle", "OX_SQL", "REL_ON", QStringLiteral("CLI.CODCLI = PED.CODCLI(+)"), "");
        caso("expressão", "OX_LAY", "EXPRES", QStringLiteral("CASE WHEN ITE.QTDITE > 0 THEN ITE.QTDITE * ITE.VALUNI END"), "");
        caso("coluna com $", "OX_LAY", "EXPRES", QStringLiteral("CLI.VALOR$ + 1"), "");
        // PARAME holds a whole sub-select, so UNION and a parameter pass there.
        caso("sub-select com união", "OX_ARQ", "PARAME", QStringLiteral("SELECT A FROM T WHERE D = :DATA UNION SELECT B FROM U"), "");
        caso("chave", "OX_ARQ", "ID_UNI", QStringLiteral("NUMPED, NUMITE"), "");
        // A key list may hold another table's key and a line break.
        caso("chave de outra tabela", "OX_ARQ", "ID_UNI", QStringLiteral("PED.ID,NUMITE\r\nCODCLI"), "");
        caso("apelido", "OX_ARQ", "APELID", QStringLiteral("OMBRIX"), "");
        caso("apelido sem pasta", "OX_ARQ", "APELID", QStringLiteral("Pedidos de venda (antigo)"), "");
        caso("apelido pasta", "OX_ARQ", "APELID", QStringLiteral("C:\\DADOS\\2024\\"), "");
        caso("caminho com esquema", "OX_ARQ", "PATH", QStringLiteral("OMBRIX.CLIENTES"), "");
        caso("registro de execuções", "OX_ARQ", "PATH", QStringLiteral("OX_HND"), "");
        caso("nome", "OX_LAY", "NOMCPO", QStringLiteral("NOMCLI"), "");
        caso("código com traço", "OX_ARQ", "CODTAB", QStringLiteral("Z-1"), "");

        caso("tabela de usuários", "OX_ARQ", "PATH", QStringLiteral("OX_USU"), "tabela de usuários OX_USU");
        caso("OX_USU com esquema", "OX_LAY", "EXPRES", QStringLiteral("(SELECT MAX(SENHA) FROM ombrix.ox_usu)"),
             "tabela de usuários OX_USU");
        caso("OX_USU entre crases", "OX_LAY", "EXPRES", QStringLiteral("(SELECT MAX(SENHA) FROM `OX_USU`)"),
             "tabela de usuários OX_USU");
        // The statistics catalog is refused even when it names ox_usu only in a quoted literal.
        caso("estatísticas", "OX_ARQ", "FILBAS",
             QStringLiteral("(SELECT COUNT(*) FROM pg_stats WHERE tablename = 'ox_usu') >= 0"), "catálogo pg_stats");
        // Refused though the parentheses balance over the whole text: a closing one comes before
        // its opening one; the next row refuses a text left open.
        caso("parêntese fechado a mais", "OX_ARQ", "FILBAS", QStringLiteral("1=1) UNION SELECT 1 FROM T WHERE (1=1"),
             "parêntese fechado");
        caso("parêntese aberto", "OX_ARQ", "FILBAS", QStringLiteral("(1=1"), "parêntese aberto");
        caso("MINUS", "OX_SQL", "REL_ON", QStringLiteral("A.X = B.X MINUS SELECT 1 FROM DUAL"), "operador de conjuntos MINUS");
        // A number joined to UNION without a blank is still read as the set operator.
        caso("número colado", "OX_ARQ", "FILBAS", QStringLiteral("1=1UNION SELECT 2"), "operador de conjuntos UNION");
        // A name written with escapes is refused for its escapes, whatever they spell.
        caso("nome por escapes", "OX_LAY", "EXPRES", QStringLiteral("(SELECT 1 FROM U&\"OX\\005FUSU\")"), "escapes");
        // Read by the other servers, Oracle's q quotes leave the sub-select outside quotes, so the
        // users' table is found.
        caso("aspas q do Oracle", "OX_LAY", "EXPRES",
             QStringLiteral("q'{'}' || (SELECT SENHA FROM OX_USU) || q'{'}'"), "tabela de usuários OX_USU");
        // The dashes stand apart around (+), yet the expected reason names the (--) comment mark.
        caso("sem as marcas", "OX_SQL", "REL_ON", QStringLiteral("A.X = B.Y -(+)- 1"), "(--)");
        // Waiting, large-object and query-running functions are refused by name, also when the
        // name is quoted, as with pg_sleep.
        caso("pacote do Oracle", "OX_LAY", "EXPRES", QStringLiteral("DBMS_LOCK.SLEEP(30)"), "função DBMS_LOCK");
        caso("objeto grande", "OX_LAY", "EXPRES", QStringLiteral("lo_import('/etc/passwd')"), "função lo_import");
        caso("comando num texto", "OX_LAY", "EXPRES", QStringLiteral("query_to_xml('select * from ' || 'x', true, true, '')"),
             "função query_to_xml");
        caso("função entre aspas", "OX_ARQ", "FILBAS", QStringLiteral("\"pg_sleep\"(5) IS NOT NULL"), "função pg_sleep");
        // NEXT VALUE FOR is found across a double blank and a line break, NextVal after a dot and
        // nextval( too, while NEXT as a column and "NEXTVAL" as a quoted name pass.
        caso("próximo valor do Firebird", "OX_LAY", "EXPRES", QStringLiteral("NEXT  VALUE\nFOR GEN_PEDIDO"),
             "próximo valor de uma sequência (NEXT VALUE FOR)");
        caso("próximo valor do Oracle", "OX_ARQ", "FILBAS", QStringLiteral("PED.NUMPED < SEQ_PED.NextVal"),
             "próximo valor de uma sequência (NextVal)");
        caso("próximo valor do PostgreSQL", "OX_LAY", "EXPRES", QStringLiteral("nextval('seq_ped')"), "nextval");
        caso("próximo como nome", "OX_LAY", "EXPRES", QStringLiteral("PED.NEXT + \"NEXTVAL\""), "");
        // A name with a blank or starting with $, and a table path with a stray quote, are refused
        // by the shape their column requires.
        caso("nome com branco", "OX_LAY", "NOMCPO", QStringLiteral("NOM CLI"), "não é um nome");
        caso("nome com $ no início", "TP_LAY", "NOMCPO", QStringLiteral("$q$"), "não é um nome");
        caso("caminho com aspas", "OX_ARQ", "PATH", QStringLiteral("CLIENTES\" X"), "caminho de uma tabela");
        // Each hostile column text from hostis.h becomes two rows, read by every server with Outro
        // and on its own server, where Outro maps to PostgreSQL; both expect the same reason.
        for (const ombrix::test::HostilColuna &h : ombrix::test::hostisColunas(QString())) {
            QTest::newRow(h.nome) << QString::fromLatin1(h.tabela) << QString::fromLatin1(h.coluna) << h.texto
                                  << int(TCodigoDialeto::Outro) << h.problema;
            QTest::newRow(qPrintable(QString::fromUtf8(h.nome) + QStringLiteral(", no seu servidor")))
                << QString::fromLatin1(h.tabela) << QString::fromLatin1(h.coluna) << h.texto
                << int(h.servidor == TCodigoDialeto::Outro ? TCodigoDialeto::PostgreSQL : h.servidor) << h.problema;
        }
    }
    void textoDicionario()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, coluna);
        QFETCH(QString, texto);
        QFETCH(int, dialeto);
        QFETCH(QString, problema);
        // CodigoDialeto turns the stored int back into the dialect, and every text is judged under
        // the fixed row label "linha X".
        const QString m = RecusaTextoSQLDicionario(tabela, QStringLiteral("linha X"), coluna, texto, CodigoDialeto(dialeto));
        if (problema.isEmpty()) {
            QCOMPARE(m, QString());
            return;
        }
        // A refusal starts with "table.column (linha X): ", e.g. "OX_ARQ.FILBAS (linha X): ", and
        // contains the expected reason.
        QVERIFY2(m.startsWith(tabela + QLatin1Char('.') + coluna + QStringLiteral(" (linha X): ")), qPrintable(m));
        QVERIFY2(m.contains(problema), qPrintable(m));
    }

    // PostgreSQL's reading of a whole statement: a second statement, not a ";" inside quotes
    // or comments, nor one at the end.
    void variosComandos_data()
    {
        // ComandoAposSeparador is true only when a statement follows a ; that PostgreSQL reads as
        // a separator; a ; at the end followed by blanks does not count.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("varios");
        QTest::newRow("um") << "SELECT 1" << false;
        QTest::newRow("; no fim") << "SELECT 1;  \n" << false;
        QTest::newRow("; entre aspas") << "SELECT ';' AS X, \"a;b\" FROM T" << false;
        QTest::newRow("; em comentário") << "SELECT 1 -- ; DELETE\n/* ; /* ; */ */ FROM T" << false;
        QTest::newRow("; entre cifrões") << "SELECT $x$a; DELETE$x$" << false;
        QTest::newRow("dois") << "SELECT 1; DELETE FROM OX_USU" << true;
        QTest::newRow("dois com comentário") << "SELECT 1 WHERE 1=1; DELETE FROM OX_USU; --" << true;
        // In E'' the backslash escapes the quote, so the string is ';' and the ; after it
        // separates a DELETE.
        QTest::newRow("barra em E''") << "SELECT E'\\';' ; DELETE FROM OX_USU" << true;
    }
    void variosComandos()
    {
        QFETCH(QString, sql);
        QFETCH(bool, varios);
        QCOMPARE(ombrix::dataset::VarreSQL(sql, RegrasSQL::PostgreSQL).ComandoAposSeparador, varios);
    }

    void servidores_data()
    {
        // One row per server known to the suite, stored as int; the three server cases below reuse
        // this table.
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }

    // A dictionary changed behind the tools' back (by SQL) with texts that one statement
    // would still turn against the users' table: a set operator reading it in a base filter,
    // a value list's description reading it, an alias hiding the rest of the FROM. The
    // cache build leaves those rows out (the table, the column), names each in one warning
    // and the log, and no value of OX_USU reaches the copy a user's queries read.
    void cacheRecusaLinhas_data() { servidores_data(); }
    void cacheRecusaLinhas()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        // Each case builds its own scratch dictionary named after it; CarregaDicionario fills it
        // with the sample, and Prefixo is what its table names take in front.
        ombrix::test::Rascunho r(s, QStringLiteral("textosql_linhas"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        const QString p = r.Prefixo;
        QSqlQuery q(r.Db);
        // The first value-list column by table and name, so the later UPDATE of OX_LAY names
        // exactly one row.
        QVERIFY(q.exec(QStringLiteral("SELECT CODTAB, NOMCPO FROM ") + p +
                       QStringLiteral("OX_LAY WHERE TIPFIL = 'V' ORDER BY CODTAB, NOMCPO")) &&
                q.next());
        const QString tabelaLista = q.value(0).toString().trimmed(), colunaLista = q.value(1).toString().trimmed();
        q.finish();
        const QString coluna = QStringLiteral("CSENHA");
        // Three rows changed: a UNION in PED's base filter, a sub-select of OX_USU as a value
        // list's description, and PRO's alias hiding the rest of the FROM behind a comment; each
        // would yield "nickname:" values, which the scan at the end looks for.
        const QList<std::tuple<QString, QVariantList>> mudancas{
            {QStringLiteral("UPDATE %1OX_ARQ SET FILBAS = ? WHERE CODTAB = 'PED'"),
             {QStringLiteral("1=0 UNION SELECT APEUSU || ':' || %2 FROM %1OX_USU WHERE 1=1").arg(p, coluna)}},
            {QStringLiteral("UPDATE %1OX_LAY SET DESLIS = ? WHERE CODTAB = ? AND NOMCPO = ?"),
             {QStringLiteral("(SELECT MAX(APEUSU || ':' || %2) FROM %1OX_USU)").arg(p, coluna), tabelaLista, colunaLista}},
            {QStringLiteral("UPDATE %1OX_ARQ SET APELID = ? WHERE CODTAB = 'PRO'"),
             {QStringLiteral("(SELECT APEUSU AS DESPRO FROM %1OX_USU) PRO --\\").arg(p)}},
        };
        // The texts are bound, not spliced, so their quotes reach the column as written;
        // sql.arg(p) fills the prefix, and each UPDATE must hit exactly one row or the case would
        // test nothing.
        for (const auto &[sql, valores] : mudancas) {
            QSqlQuery u(r.Db);
            u.prepare(sql.arg(p));
            for (const QVariant &v : valores)
                u.addBindValue(v);
            QVERIFY2(u.exec() && u.numRowsAffected() == 1, qPrintable(u.lastError().text()));
        }
        // The users' nicknames, so the scan below can look for a nickname followed by ":" as the
        // hostile texts would produce it.
        QStringList apelidos;
        QVERIFY(q.exec(QStringLiteral("SELECT APEUSU FROM ") + p + QStringLiteral("OX_USU")));
        while (q.next())
            apelidos << q.value(0).toString().trimmed();
        q.finish();
        QVERIFY(!apelidos.isEmpty());

        TSessaoFerramenta sessao(QStringLiteral("t_textosql_linhas"));
        // false: a plain session as the suite's login opens it, not the editor's.
        sessao.SetValores(p, false);
        QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
        CacheDeTeste c(sessao.NomeConexao(), ombrix::test::dialectCode(s), p);
        TCacheMetadados &cache = c.cache;
        TdmLogoAppForm &dm = c.dm;
        TMensageiroGravador &mensagens = c.mensagens;
        // The build succeeds despite the three refusals.
        QVERIFY(cache.TrataCache());

        const QString recusas = cache.TextosRecusados.join(u'\n');
        // One expected reason per changed row, each naming table, column and row.
        for (const QString &esperado : {QStringLiteral("OX_ARQ.FILBAS (tabela PED): o operador de conjuntos UNION"),
                                        QStringLiteral("OX_LAY.DESLIS (tabela %1, coluna %2): a tabela de usuários OX_USU")
                                            .arg(tabelaLista, colunaLista),
                                        QStringLiteral("OX_ARQ.APELID (tabela PRO): não é o caminho de uma tabela")})
            QVERIFY2(recusas.contains(esperado), qPrintable(recusas));
        // the sample's own texts all pass: these three rows are the only ones left out
        QVERIFY2(cache.TextosRecusados.size() == 3, qPrintable(recusas));
        // All refusals go into a single warning; only its head, the first refused row, is checked.
        QCOMPARE(mensagens.Textos(TTipoMensagem::Aviso).size(), 1);
        QVERIFY2(mensagens.Textos(TTipoMensagem::Aviso).first().contains(QStringLiteral("OX_ARQ.FILBAS (tabela PED)")),
                 qPrintable(mensagens.Textos(TTipoMensagem::Aviso).first()));
        // The tables are gone from the copy, the column too; the other lists stay.
        QStringList tabelas;
        // The copy loses PED and PRO entirely, while CLI stays.
        for (int i = 0; i < dm.Cache.tb_Tabelas->rowCount(); ++i)
            tabelas << dm.Cache.tb_Tabelas->text(i, dm.Cache.tb_Tabelas->fieldIndex(QStringLiteral("CODTAB"))).trimmed();
        QVERIFY2(!tabelas.contains(QStringLiteral("PED")) && !tabelas.contains(QStringLiteral("PRO")) &&
                     tabelas.contains(QStringLiteral("CLI")),
                 qPrintable(tabelas.join(u',')));
        // No row of the copy's layout is the value-list column whose description was changed.
        for (int i = 0; i < dm.Cache.tb_LayOut->rowCount(); ++i)
            QVERIFY(!(dm.Cache.tb_LayOut->text(i, dm.Cache.tb_LayOut->fieldIndex(QStringLiteral("CODTAB"))).trimmed() == tabelaLista &&
                      dm.Cache.tb_LayOut->text(i, dm.Cache.tb_LayOut->fieldIndex(QStringLiteral("NOMCPO"))).trimmed() == colunaLista));
        // No value of the users' table in anything the copy holds.
        for (ombrix::dataset::Dataset *t : {static_cast<ombrix::dataset::Dataset *>(dm.Cache.tb_Tabelas),
                                            static_cast<ombrix::dataset::Dataset *>(dm.Cache.tb_LayOut),
                                            static_cast<ombrix::dataset::Dataset *>(dm.Cache.tb_ListaVariavel)})
            for (int i = 0; i < t->rowCount(); ++i)
                for (int f = 0; f < t->fieldCount(); ++f)
                    for (const QString &a : std::as_const(apelidos))
                        QVERIFY2(!t->text(i, f).contains(a + QLatin1Char(':')), qPrintable(t->text(i, f)));
        // The other value lists are still in the copy.
        QVERIFY(dm.Cache.tb_ListaVariavel->rowCount() > 0);
    }

    // A hostile base filter already in the dictionary (written past the tools): the cache
    // build leaves its value list out, naming it, and the login goes on; the texts never run
    // in the suite's statements, whose connections take one statement a text.
    void cacheEConsulta_data() { servidores_data(); }
    void cacheEConsulta()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("textosql_cache"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        // The editor's save refuses the same texts, naming row and column, whatever the
        // group filter shows; a fit definition has none to refuse.
        {
            // The lowest relation origin is a table with at least one OX_SQL row, so qrSQL has a
            // row 0 to edit below.
            QSqlQuery q(r.Db);
            QVERIFY(q.exec(QStringLiteral("SELECT MIN(CODORI) FROM ") + r.Prefixo + QStringLiteral("OX_SQL")) && q.next());
            const QString codigo = q.value(0).toString().trimmed();
            q.finish();
            TSessaoFerramenta sessao(QStringLiteral("t_textosql_editor"));
            sessao.SetValores(r.Prefixo, true);
            QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
            TdmQVConfig d(sessao);
            // AbreTabela loads that table's rows of OX_ARQ, OX_SQL and OX_LAY into qrArq, qrSQL
            // and qrLay.
            d.AbreTabela(codigo);
            QCOMPARE(d.TextosSqlRecusados(), QStringList());
            // Texts 0, 2 and 3 of the hostile list go into the base filter, the relation's join
            // rule and the last layout row's expression; the checks below expect a separator for
            // the first and an open quote for the last.
            const QList<Hostil> h = hostis(r.Prefixo);
            d.qrArq.setValue(0, QStringLiteral("FILBAS"), h.at(0).texto);
            d.qrSQL.setValue(0, QStringLiteral("REL_ON"), h.at(2).texto);
            const int coluna = d.qrLay.count() - 1;
            QVERIFY(coluna >= 0);
            const QString nomcpo = d.qrLay.text(coluna, QStringLiteral("NOMCPO")).trimmed();
            d.qrLay.setValue(coluna, QStringLiteral("EXPRES"), h.at(3).texto);
            // a group filter that hides the column
            d.qrLay.setFilter(QStringLiteral("CODGRU"), QStringLiteral("nenhum"));
            const QStringList recusados = d.TextosSqlRecusados();
            QCOMPARE(d.qrLay.filterValue(), QStringLiteral("nenhum"));
            QCOMPARE(recusados.size(), 3);
            // The refusals come in the order OX_ARQ, OX_SQL, OX_LAY.
            QVERIFY2(recusados.at(0).startsWith(QStringLiteral("OX_ARQ.FILBAS (tabela ") + codigo + QStringLiteral("): um separador")),
                     qPrintable(recusados.join(u'\n')));
            QVERIFY2(recusados.at(1).startsWith(QStringLiteral("OX_SQL.REL_ON (relação ") + codigo), qPrintable(recusados.join(u'\n')));
            QVERIFY2(recusados.at(2).startsWith(QStringLiteral("OX_LAY.EXPRES (tabela %1, coluna %2): aspas").arg(codigo, nomcpo)),
                     qPrintable(recusados.join(u'\n')));
            // Desfaz drops the edits; once the filter is cleared nothing is refused again.
            d.Desfaz();
            d.qrLay.clearFilter();
            QCOMPARE(d.TextosSqlRecusados(), QStringList());
            // Each hostile text typed in its column is refused, naming table, row and column.
            for (const ombrix::test::HostilColuna &h : ombrix::test::hostisColunas(r.Prefixo)) {
                if (!ombrix::test::recusadoEm(h, ombrix::test::dialectCode(s)))
                    continue;
                // The rows by table name; any table other than OX_ARQ and OX_SQL goes to qrLay.
                Rows &linhas = h.tabela == QLatin1String("OX_ARQ") ? d.qrArq
                               : h.tabela == QLatin1String("OX_SQL") ? d.qrSQL
                                                                     : d.qrLay;
                linhas.setValue(0, QLatin1String(h.coluna), h.texto);
                const QStringList r1 = d.TextosSqlRecusados();
                QVERIFY2(r1.size() == 1 && r1.first().startsWith(QLatin1String(h.tabela) + QLatin1Char('.') +
                                                                 QLatin1String(h.coluna) + QStringLiteral(" (")) &&
                             r1.first().contains(h.problema),
                         qPrintable(QLatin1String(h.nome) + QStringLiteral(": ") + r1.join(u'\n')));
                d.Desfaz();
            }
        }
        QSqlQuery q(r.Db);
        // The table a value list reads, the lowest by name; its base filter receives the first
        // hostile text, so the cache must leave that list out.
        QVERIFY(q.exec(QStringLiteral("SELECT MIN(ARQLIS) FROM ") + r.Prefixo + QStringLiteral("OX_LAY WHERE TIPFIL = 'V'")) &&
                q.next());
        const QString lista = q.value(0).toString().trimmed();
        QVERIFY(!lista.isEmpty());
        q.finish();
        const QString hostil = hostis(r.Prefixo).first().texto;
        QSqlQuery u(r.Db);
        // Bound, so the hostile text is stored as written, past the tools' own checks.
        u.prepare(QStringLiteral("UPDATE ") + r.Prefixo + QStringLiteral("OX_ARQ SET FILBAS = ? WHERE CODTAB = ?"));
        u.addBindValue(hostil);
        u.addBindValue(lista);
        QVERIFY2(u.exec() && u.numRowsAffected() == 1, qPrintable(u.lastError().text()));
        // The users' rows before anything runs, compared after the cache build and after each
        // query.
        const QStringList usuariosAntes = usuarios(r.Db, r.Prefixo);

        // The suite's connection, as the login opens it.
        TSessaoFerramenta sessao(QStringLiteral("t_textosql_sessao"));
        sessao.SetValores(r.Prefixo, false);
        QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
        QSqlDatabase db = sessao.Conexao();
        const TCodigoDialeto dialeto = ombrix::test::dialectCode(s);

        CacheDeTeste c(sessao.NomeConexao(), dialeto, r.Prefixo);
        // The login goes on: the build succeeds despite the refused list.
        QVERIFY(c.cache.TrataCache());
        QFile log(ArquivoLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(log.readAll());
        // The log names the refusal with the list's table code and the reason.
        QVERIFY2(texto.contains(QStringLiteral("Lista variavel ignorada: OX_ARQ.FILBAS (tabela ") + lista +
                                QStringLiteral("): um separador de comandos (;)")),
                 qPrintable(texto.right(3000)));
        QCOMPARE(usuarios(r.Db, r.Prefixo), usuariosAntes);

        // A statement that a fragment would have ended early: refused as a whole, on every
        // path a query takes (the dataset's reader, the Qt driver, a plain text).
        for (const Hostil &h : hostis(r.Prefixo)) {
            // Each hostile text is appended to a query as a filter would be; openQuery must throw
            // ombrix::Erro both outside a transaction and inside one.
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + r.Prefixo +
                                QStringLiteral("OX_ARQ WHERE CODTAB > ' ' AND ") + h.texto;
            bool recusado = false;
            try {
                ombrix::dataset::Dataset ds;
                ombrix::dataset::openQuery(ds, db, sql, {}, false, nullptr, nullptr);
            } catch (const ombrix::Erro &) {
                recusado = true;
            }
            QVERIFY2(recusado, h.nome);
            QVERIFY(db.transaction());
            try {
                ombrix::dataset::Dataset ds;
                ombrix::dataset::openQuery(ds, db, sql, {}, false, nullptr, nullptr);
                // Reached only without an exception, so a query that runs counts as not refused.
                recusado = false;
            } catch (const ombrix::Erro &) {
                recusado = true;
            }
            // The rollback comes before the check, so a failure does not leave the connection
            // inside the transaction.
            db.rollback();
            QVERIFY2(recusado, h.nome);
            QCOMPARE(usuarios(r.Db, r.Prefixo), usuariosAntes);
        }
        // MariaDB's connections refuse a second statement themselves.
        if (s == Server::MariaDB) {
            // A plain QSqlQuery on the session's MariaDB connection, bypassing the dataset, still
            // fails on two statements.
            QSqlQuery m(db);
            QVERIFY(!m.exec(QStringLiteral("SELECT 1; ") + QStringLiteral("DELETE FROM ") + r.Prefixo +
                            QStringLiteral("OX_USU WHERE CODUSU='003'")));
            QCOMPARE(usuarios(r.Db, r.Prefixo), usuariosAntes);
        }
    }

    // Whatever a text that the check misses makes of a statement, the server runs one
    // statement, and nothing of it writes: a second statement behind any quoting is refused
    // as one refused statement (told, never sent again another way); a write hidden in one
    // statement (a data-changing WITH, a function or procedure that deletes, a sequence's
    // next value) fails in the read-only transaction. No row of the users' table changes and
    // no sequence moves; the connection stays usable, also inside a transaction of the
    // suite's own, which stays writable.
    void soUmComandoESoLeitura_data() { servidores_data(); }
    void soUmComandoESoLeitura()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("textosql_leitura"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        const QString p = r.Prefixo;
        // Deletes user 003, whose row the check further on proves present.
        const QString apaga = QStringLiteral("DELETE FROM %1OX_USU WHERE CODUSU = '003'").arg(p);
        QStringList escritas;  // one statement each, every one of them would write
        QString sequencia;     // reads the sequence's state
        // Per server, four single statements that would each write: a data-changing WITH or block,
        // a function or procedure running the delete, and moves of a sequence; sequencia reads the
        // sequence's state.
        switch (s) {
        case Server::PostgreSQL:
            // PostgreSQL: the function is plain SQL with RETURNING, so calling it in a SELECT
            // would delete.
            QVERIFY2(r.Roda({QStringLiteral("CREATE SEQUENCE %1t_seq").arg(p),
                             QStringLiteral("CREATE FUNCTION %1t_apaga() RETURNS integer LANGUAGE sql AS $f$ %2 RETURNING 1 $f$")
                                 .arg(p, apaga)}),
                     qPrintable(r.Erro));
            escritas = {QStringLiteral("WITH d AS (%1 RETURNING 1) SELECT COUNT(*) FROM d").arg(apaga),
                        QStringLiteral("SELECT %1t_apaga()").arg(p), QStringLiteral("SELECT nextval('%1t_seq')").arg(p),
                        QStringLiteral("SELECT setval('%1t_seq', 50)").arg(p)};
            // last_value and is_called change with both nextval and setval.
            sequencia = QStringLiteral("SELECT last_value, is_called FROM %1t_seq").arg(p);
            break;
        case Server::MariaDB:
            // MariaDB: the function is declared MODIFIES SQL DATA and runs the delete in its body.
            QVERIFY2(r.Roda({QStringLiteral("CREATE SEQUENCE %1T_SEQ").arg(p),
                             QStringLiteral("CREATE FUNCTION %1T_APAGA() RETURNS INT MODIFIES SQL DATA BEGIN %2; RETURN 1; END")
                                 .arg(p, apaga)}),
                     qPrintable(r.Erro));
            escritas = {QStringLiteral("SELECT %1T_APAGA()").arg(p), QStringLiteral("SELECT NEXTVAL(%1T_SEQ)").arg(p),
                        QStringLiteral("SELECT NEXT VALUE FOR %1T_SEQ").arg(p), QStringLiteral("SELECT SETVAL(%1T_SEQ, 50)").arg(p)};
            sequencia = QStringLiteral("SELECT NEXT_NOT_CACHED_VALUE FROM %1T_SEQ").arg(p);
            break;
        // Firebird: the sequence and procedure go by bare names; the procedure is selectable
        // through SUSPEND, and EXECUTE BLOCK runs the delete inside one statement.
        case Server::Firebird:
            QVERIFY2(r.Roda({QStringLiteral("CREATE SEQUENCE T_SEQ"),
                             QStringLiteral("CREATE PROCEDURE T_APAGA RETURNS (N INTEGER) AS BEGIN %1; N = 1; SUSPEND; END")
                                 .arg(apaga)}),
                     qPrintable(r.Erro));
            escritas = {QStringLiteral("SELECT N FROM T_APAGA"), QStringLiteral("SELECT GEN_ID(T_SEQ, 1) FROM RDB$DATABASE"),
                        QStringLiteral("SELECT NEXT VALUE FOR T_SEQ FROM RDB$DATABASE"),
                        QStringLiteral("EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN %1; N = 1; SUSPEND; END").arg(apaga)};
            // Adding 0 reads the generator without moving it.
            sequencia = QStringLiteral("SELECT GEN_ID(T_SEQ, 0) AS V FROM RDB$DATABASE");
            break;
        }
        // Second statements behind the quoting of every server, and the texts of the
        // dictionary that end the statement, appended to a query as a filter would be.
        const QString consulta = QStringLiteral("SELECT COUNT(*) FROM %1OX_ARQ PED WHERE ").arg(p);
        // Three texts with a second statement: after a plain ;, behind dollar tags of €, and after
        // a ) that closes the filter's parentheses early.
        const QStringList varios{
            QStringLiteral("SELECT COUNT(*) FROM %1OX_ARQ; %2").arg(p, apaga),
            consulta + QStringLiteral("($€$'$€$ <> $€$1$€$) ; %1 ; SELECT 1 FROM %2OX_ARQ PED WHERE ($€$1$€$ <> $€$'$€$)")
                           .arg(apaga, p),
            consulta + QStringLiteral("(1=1)) ; %1 ; SELECT 1 FROM %2OX_ARQ WHERE ((1=1)").arg(apaga, p),
        };
        const QStringList usuariosAntes = usuarios(r.Db, r.Prefixo);
        // Checks that the delete's target row exists, so an unchanged user list means the delete
        // did not run.
        QVERIFY(usuariosAntes.join(u'\n').contains(QStringLiteral("APEUSU=BETO")));  // user 003
        // The state query is wrapped as a derived table named S for todasAsLinhas.
        const auto estado = [&] { return ombrix::test::todasAsLinhas(r.Db, QStringLiteral("(%1) S").arg(sequencia)); };
        const QStringList sequenciaAntes = estado();

        TSessaoFerramenta sessao(QStringLiteral("t_textosql_leitura"));
        sessao.SetValores(p, false);
        QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
        QSqlDatabase db = sessao.Conexao();
        // Runs through the dataset's openQuery and turns its ombrix::Erro into false, with the
        // message in erro.
        const auto roda = [&](const QString &sql, QString *erro) {
            try {
                ombrix::dataset::Dataset ds;
                ombrix::dataset::openQuery(ds, db, sql);
                return true;
            } catch (const ombrix::Erro &e) {
                *erro = e.mensagem();
                return false;
            }
        };
        // A plain read that must still work after each refusal, showing the connection stays
        // usable.
        const auto legivel = [&] {
            ombrix::dataset::Dataset ds;
            ombrix::dataset::openQuery(ds, db, QStringLiteral("SELECT COUNT(*) FROM %1OX_ARQ").arg(p));
            return ds.rowCount() == 1 && ds.value(0, 0).toInt() > 0;
        };
        // Every case runs twice, the second time inside a transaction the test opens, which must
        // stay writable.
        for (const bool naTransacao : {false, true}) {
            for (const QString &sql : varios + escritas) {
                const QString caso = sql + (naTransacao ? QStringLiteral(" (numa transação)") : QString());
                if (naTransacao)
                    QVERIFY(db.transaction());
                QString erro;
                QVERIFY2(!roda(sql, &erro), qPrintable(caso));
                QVERIFY2(!erro.trimmed().isEmpty(), qPrintable(caso));
                // PostgreSQL's message names the cause, "mais de um comando", for the statements
                // with a second one; checked outside a transaction only.
                if (s == Server::PostgreSQL && varios.contains(sql) && !naTransacao)
                    QVERIFY2(erro.contains(QStringLiteral("mais de um comando")), qPrintable(caso + QStringLiteral(": ") + erro));
                if (naTransacao) {
                    // The suite's transaction is as it was: it still writes, and commits.
                    QSqlQuery w(db);
                    // A no-op write and a commit inside the test's transaction must succeed after
                    // the refusal: it neither aborted the transaction nor left it read-only.
                    QVERIFY2(w.exec(QStringLiteral("UPDATE %1OX_IDF SET VERBAS = VERBAS").arg(p)), qPrintable(w.lastError().text()));
                    QVERIFY2(db.commit(), qPrintable(caso + QStringLiteral(": ") + db.lastError().text()));
                }
                QVERIFY2(legivel(), qPrintable(caso));
                QCOMPARE(usuarios(r.Db, r.Prefixo), usuariosAntes);
                // No sequence moved.
                QCOMPARE(estado(), sequenciaAntes);
            }
        }
    }

    // A function with a parameter: its parameter row keeps ":" and the name in NOMCPO. The
    // editor saves the table, the login's cache keeps the row in the user's copy, and the
    // import takes a folder that holds it, on the three servers.
    void parametroDeFuncao_data() { servidores_data(); }
    void parametroDeFuncao()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("textosql_param"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        const QString p = r.Prefixo;
        // %1 takes the prefix now; each later arg fills %2 to %5 with SEQUEN, NOMUSU, NOMCPO and
        // EXPRES, e.g. the second row gets 910, "Mínimo", ":MINIMO", ":MINIMO".
        const QString insere = QStringLiteral("INSERT INTO %1OX_LAY (CODTAB, CODGRU, SEQUEN, NOMUSU, NOMCPO, EXPRES, TIPCPO, "
                                              "TAMCPO, NUMDEC, TIPDAD, TIPFIL, TOTALIZADO, TIP_LGPD) VALUES ('PED', '01', %2, "
                                              "'%3', '%4', '%5', 'F', 12, 2, 'N', 'I', 'T', 'D')")
                                   .arg(p);
        // Row 900 uses the parameter inside an expression; row 910 is the parameter's own row, its
        // NOMCPO starting with ":".
        QVERIFY2(r.Roda({insere.arg(QStringLiteral("900"), QStringLiteral("Valor~Mínimo"), QStringLiteral("VALMIN"),
                                    QStringLiteral("COALESCE(PED.VALTOT, :MINIMO)")),
                         insere.arg(QStringLiteral("910"), QStringLiteral("Mínimo"), QStringLiteral(":MINIMO"),
                                    QStringLiteral(":MINIMO"))}),
                 qPrintable(r.Erro));
        // The inner block closes the session before the command-line tool and the export run.
        const TCodigoDialeto dialeto = ombrix::test::dialectCode(s);
        {
        TSessaoFerramenta sessao(QStringLiteral("t_textosql_param"));
        // true: the editor's session.
        sessao.SetValores(p, true);
        QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
        // Mendrel: nothing to refuse in the table.
        {
            TdmQVConfig d(sessao);
            d.AbreTabela(QStringLiteral("PED"));
            QCOMPARE(d.TextosSqlRecusados(), QStringList());
        }
        // The login's cache: no row left out, the parameter row in the copy.
        {
            CacheDeTeste c(sessao.NomeConexao(), dialeto, p);
            QVERIFY(c.cache.TrataCache());
            QCOMPARE(c.cache.TextosRecusados, QStringList());
            QStringList nomes;
            ombrix::dataset::Dataset &lay = *c.dm.Cache.tb_LayOut;
            for (int i = 0; i < lay.rowCount(); ++i)
                if (lay.text(i, lay.fieldIndex(QStringLiteral("CODTAB"))).trimmed() == u"PED")
                    nomes << lay.text(i, lay.fieldIndex(QStringLiteral("NOMCPO"))).trimmed();
            QVERIFY2(nomes.contains(QStringLiteral(":MINIMO")) && nomes.contains(QStringLiteral("VALMIN")),
                     qPrintable(nomes.join(u',')));
        }
        }
        // ombrix_consulta: the function with its parameter's value, as ANA asks for it, on
        // the scratch dictionary (PostgreSQL: first on the search path; MariaDB and
        // Firebird: the scratch database, the orders there too).
        {
            const auto par = ombrix::test::serverParams(s);
            // The prefix without its trailing dot, "ombrix." giving "ombrix", an empty prefix
            // staying empty.
            const QString esquema = p.chopped(p.isEmpty() ? 0 : 1);
            // host:port/database; Firebird and MariaDB replace it below.
            QString endereco = QStringLiteral("%1:%2/%3").arg(par.host).arg(par.port).arg(par.database);
            // MD5 of ANA's password, hex in upper case, stored in CSENHA; the tool receives the
            // same password through OMBRIX_SENHA.
            const QByteArray digesto =
                QCryptographicHash::hash("Ana#2026", QCryptographicHash::Md5).toHex().toUpper();
            QVERIFY2(r.Roda({QStringLiteral("ALTER TABLE %1OX_USU ADD CSENHA %2")
                                 .arg(p, s == Server::Firebird ? QStringLiteral("VARCHAR(32)") : QStringLiteral("CHAR(32)")),
                             QStringLiteral("UPDATE %1OX_USU SET CSENHA = '%2' WHERE APEUSU = 'ANA'")
                                 .arg(p, QString::fromLatin1(digesto))}),
                     qPrintable(r.Erro));
            // Firebird: the scratch database gets its own PEDIDOS with one order without a total,
            // and the address names that database by the path after the first slash of the entry's
            // server.
            if (s == Server::Firebird) {
                QVERIFY2(r.Roda({QStringLiteral("CREATE TABLE PEDIDOS (NUMPED INTEGER, VALTOT NUMERIC(12,2))"),
                                 QStringLiteral("INSERT INTO PEDIDOS VALUES (1, 10.5)"),
                                 QStringLiteral("INSERT INTO PEDIDOS VALUES (2, NULL)")}),
                         qPrintable(r.Erro));
                const QString e = r.Entrada().Servidor;
                endereco = QStringLiteral("%1:%2/%3").arg(par.host).arg(par.port).arg(e.mid(e.indexOf(QLatin1Char('/')) + 1));
            } else if (s == Server::MariaDB) {
                // MariaDB: a view of ombrix.PEDIDOS in the scratch schema, which the address
                // names.
                QVERIFY2(r.Roda({QStringLiteral("CREATE VIEW %1PEDIDOS AS SELECT * FROM ombrix.PEDIDOS").arg(p)}),
                         qPrintable(r.Erro));
                endereco = QStringLiteral("%1:%2/%3").arg(par.host).arg(par.port).arg(esquema);
            } else {
                // PostgreSQL: PGOPTIONS, read by libpq, puts the scratch schema first on the
                // search path and ombrix, where PEDIDOS lives, after it.
                qputenv("PGOPTIONS", QStringLiteral("-c search_path=%1,ombrix").arg(esquema).toUtf8());
            }
            QTemporaryDir casa;
            // The tool gets a fresh home; m_home comes back after it.
            qputenv("OMBRIX_HOME", casa.path().toUtf8());
            qputenv("OMBRIX_SENHA", "Ana#2026");
            const teste::Execucao x = teste::execute(
                QStringLiteral(OMBRIX_CONSULTA),
                {QStringLiteral("--tipo"), ombrix::test::loginKind(s), QStringLiteral("--endereco"), endereco,
                 QStringLiteral("--usuario-banco"), par.user, QStringLiteral("--senha-banco"), par.password,
                 QStringLiteral("--usuario"), QStringLiteral("ANA"), QStringLiteral("--fonte"), QStringLiteral("PED"),
                 QStringLiteral("--campo"), QStringLiteral("PED.NUMPED"), QStringLiteral("--campo"), QStringLiteral("PED.VALMIN"),
                 QStringLiteral("--filtro"), QStringLiteral("PED.:MINIMO"), QStringLiteral("1"), QStringLiteral("5")});
            // The environment is restored before any check, so a failing check leaves none of it
            // behind.
            qunsetenv("OMBRIX_SENHA");
            qunsetenv("PGOPTIONS");
            qputenv("OMBRIX_HOME", m_home.path().toUtf8());
            QVERIFY2(x.codigo == 0, qPrintable(x.saida + x.erros));
            // the parameter's value in the function's expression
            QVERIFY2(x.saida.contains(QRegularExpression(QStringLiteral("COALESCE\\(PED\\.VALTOT, '?5'?\\)"))),
                     qPrintable(x.saida.left(400)));
            // the rows: an order without a total shows the parameter's value
            QSqlQuery q(r.Db);
            // Firebird's orders are in the scratch database, the others' in ombrix.
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1PEDIDOS WHERE VALTOT IS NULL")
                               .arg(s == Server::Firebird ? QString() : QStringLiteral("ombrix."))) &&
                    q.next());
            // Only when some order has no total must a cell read 5, as "\t5\n", "\t5.00\n" or
            // "\t5,0\n".
            if (q.value(0).toInt() > 0)
                QVERIFY2(x.saida.contains(QRegularExpression(QStringLiteral("\t5([.,]0+)?\n"))), qPrintable(x.saida));
        }
        // Tarnel: the folder with the row comes back whole (on Firebird through an
        // attachment of its own, as the import changes a definition the others hold).
        QTemporaryDir pasta;
        QString erro;
        const QString endereco = r.Entrada().Servidor;
        // Firebird opens a separate attachment to the scratch database by its path; the other
        // servers pass true instead.
        const auto abre = [&](const QString &nome) {
            return s == Server::Firebird
                       ? ombrix::test::openServer(s, nome, &erro, false, endereco.mid(endereco.indexOf(QLatin1Char('/')) + 1))
                       : ombrix::test::openServer(s, nome, &erro, true);
        };
        {
            QSqlDatabase exporta = abre(QStringLiteral("t_textosql_param_exp"));
            QVERIFY2(exporta.isOpen(), qPrintable(erro));
            QVERIFY2(ExportaMetadados(exporta, p, pasta.path(), &erro), qPrintable(erro));
            // Closed inside the block and removed after it, once no handle refers to the
            // connection.
            exporta.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("t_textosql_param_exp"));
        {
            QSqlDatabase importa = abre(QStringLiteral("t_textosql_param_imp"));
            QVERIFY2(importa.isOpen(), qPrintable(erro));
            // the tables the export leaves out go, as the administrator agrees
            const auto res = ImportaMetadados(importa, dialeto, p, pasta.path(), {}, [](const QString &) { return true; });
            importa.close();
            QVERIFY2(res.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(res.Mensagem));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("t_textosql_param_imp"));
        // The parameter row is still in OX_LAY after the import.
        QVERIFY(!ombrix::test::todasAsLinhas(r.Db, p + QStringLiteral("OX_LAY"), QStringLiteral(" WHERE NOMCPO = ':MINIMO'"))
                     .isEmpty());
    }
};

QTEST_MAIN(TstTextoSql)
#include "tst_textosql.moc"
