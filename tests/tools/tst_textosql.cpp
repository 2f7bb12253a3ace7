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
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tests/tools/hostis.h"
#include "tools/qvdconfi.h"
#include "tools/qvusenha.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::dataset::RegrasSQL;
using ombrix::test::Hostil;
using ombrix::test::Server;
using ombrix::test::hostis;
using ombrix::test::usuarios;

class TstTextoSql : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    std::unique_ptr<ombrix::TestResponder> m_resp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        ombrix::log::reiniciaParaTeste();
        DefineLogAtivo(true);
        m_resp = std::make_unique<ombrix::TestResponder>();
    }

    void fragmento_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("problema");  // empty: the text is fit
        QTest::newRow("condição") << "CLI.ATIVO = 'S' AND CLI.UF IN ('SP', 'RJ')" << "";
        QTest::newRow("; entre aspas") << "CLI.NOME LIKE '%;%' OR CLI.OBS = 'it''s -- /* #'" << "";
        QTest::newRow("; num nome entre aspas") << "\"Col;1\" > 0 AND `a#b` = 1" << "";
        QTest::newRow("menos menos separado") << "CLI.SALDO - -1 > 0" << "";
        QTest::newRow("separador") << "1=1; DELETE FROM OX_USU WHERE CODUSU='003'; --" << "separador de comandos (;)";
        QTest::newRow("separador no fim") << "1=1;" << "separador de comandos (;)";
        QTest::newRow("comentário de linha") << "1=1 -- resto" << "marca de comentário (--)";
        QTest::newRow("comentário de bloco") << "1=1 /* x */" << "marca de comentário (/*)";
        QTest::newRow("comentário do MariaDB") << "1=1 # x" << "marca de comentário (#)";
        QTest::newRow("só um comentário de linha") << "-- x" << "marca de comentário (--)";
        QTest::newRow("só um comentário de bloco") << "/* x */" << "marca de comentário (/*)";
        QTest::newRow("termina em comentário") << "1=1 --" << "marca de comentário (--)";
        QTest::newRow("comentário colado") << "1=1--x" << "marca de comentário (--)";
        QTest::newRow("aspas abertas") << "CLI.NOME = 'aberta" << "aspas abertas";
        QTest::newRow("aspas que a barra abre no MariaDB")
            << "X = 'a\\' OR Y = '; DELETE FROM OX_USU; --'" << "separador de comandos (;)";
        QTest::newRow("aspas de cifrão") << "X = $$; DELETE FROM OX_USU$$" << "separador de comandos (;)";
    }
    void fragmento()
    {
        QFETCH(QString, texto);
        QFETCH(QString, problema);
        const QString r = ombrix::dataset::ProblemaFragmentoSQL(texto);
        if (problema.isEmpty())
            QCOMPARE(r, QString());
        else
            QVERIFY2(r.contains(problema), qPrintable(r));
        const QString m = RecusaTextoSQLDicionario(QStringLiteral("OX_ARQ"), QStringLiteral("tabela CLI"),
                                                   QStringLiteral("FILBAS"), texto);
        QCOMPARE(m.isEmpty(), problema.isEmpty());
        if (!m.isEmpty())
            QVERIFY(m.startsWith(QStringLiteral("OX_ARQ.FILBAS (tabela CLI): ")));
    }

    // PostgreSQL's reading of a whole statement: a second statement, not a ";" inside quotes
    // or comments, nor one at the end.
    void variosComandos_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("varios");
        QTest::newRow("um") << "SELECT 1" << false;
        QTest::newRow("; no fim") << "SELECT 1;  \n" << false;
        QTest::newRow("; entre aspas") << "SELECT ';' AS X, \"a;b\" FROM T" << false;
        QTest::newRow("; em comentário") << "SELECT 1 -- ; DELETE\n/* ; /* ; */ */ FROM T" << false;
        QTest::newRow("; entre cifrões") << "SELECT $x$a; DELETE$x$" << false;
        QTest::newRow("dois") << "SELECT 1; DELETE FROM OX_USU" << true;
        QTest::newRow("dois com comentário") << "SELECT 1 WHERE 1=1; DELETE FROM OX_USU; --" << true;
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
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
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
            QSqlQuery q(r.Db);
            QVERIFY(q.exec(QStringLiteral("SELECT MIN(CODORI) FROM ") + r.Prefixo + QStringLiteral("OX_SQL")) && q.next());
            const QString codigo = q.value(0).toString().trimmed();
            q.finish();
            TSessaoFerramenta sessao(QStringLiteral("t_textosql_editor"));
            sessao.SetValores(r.Prefixo, true);
            QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
            TdmQVConfig d(sessao);
            d.AbreTabela(codigo);
            QCOMPARE(d.TextosSqlRecusados(), QStringList());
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
            QVERIFY2(recusados.at(0).startsWith(QStringLiteral("OX_ARQ.FILBAS (tabela ") + codigo + QStringLiteral("): um separador")),
                     qPrintable(recusados.join(u'\n')));
            QVERIFY2(recusados.at(1).startsWith(QStringLiteral("OX_SQL.REL_ON (relação ") + codigo), qPrintable(recusados.join(u'\n')));
            QVERIFY2(recusados.at(2).startsWith(QStringLiteral("OX_LAY.EXPRES (tabela %1, coluna %2): aspas").arg(codigo, nomcpo)),
                     qPrintable(recusados.join(u'\n')));
        }
        QSqlQuery q(r.Db);
        QVERIFY(q.exec(QStringLiteral("SELECT MIN(ARQLIS) FROM ") + r.Prefixo + QStringLiteral("OX_LAY WHERE TIPFIL = 'V'")) &&
                q.next());
        const QString lista = q.value(0).toString().trimmed();
        QVERIFY(!lista.isEmpty());
        q.finish();
        const QString hostil = hostis(r.Prefixo).first().texto;
        QSqlQuery u(r.Db);
        u.prepare(QStringLiteral("UPDATE ") + r.Prefixo + QStringLiteral("OX_ARQ SET FILBAS = ? WHERE CODTAB = ?"));
        u.addBindValue(hostil);
        u.addBindValue(lista);
        QVERIFY2(u.exec() && u.numRowsAffected() == 1, qPrintable(u.lastError().text()));
        const QStringList usuariosAntes = usuarios(r.Db, r.Prefixo);

        // The suite's connection, as the login opens it.
        TSessaoFerramenta sessao(QStringLiteral("t_textosql_sessao"));
        sessao.SetValores(r.Prefixo, false);
        QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
        QSqlDatabase db = sessao.Conexao();
        const TCodigoDialeto dialeto = ombrix::test::dialectCode(s);

        QTemporaryDir base;
        TdmLogoAppForm dm;
        dm.Sessao.NomeConexao = sessao.NomeConexao();
        TCacheMetadados cache(dm);
        TMensageiroGravador mensagens;
        cache.Contexto = ContextoDoDialeto(dialeto);
        cache.Contexto.Schema = r.Prefixo;
        cache.Contexto.Mensagens = &mensagens;
        dm.Sessao.Contexto = &cache.Contexto;
        cache.UsuarioLogado = QStringLiteral("ANA");
        cache.PastaBase = base.path();
        cache.Endereco = QStringLiteral("127.0.0.1");
        cache.Status = [](int, const QString &) {};
        cache.ExporteTabelaLocal = [](ombrix::dataset::Dataset &d, const QString &c) { ExecuteExporteParaTabelaLocal(d, c); };
        QVERIFY(cache.TrataCache());
        QFile log(ArquivoLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(log.readAll());
        QVERIFY2(texto.contains(QStringLiteral("Lista variavel ignorada: OX_ARQ.FILBAS (tabela ") + lista +
                                QStringLiteral("): um separador de comandos (;)")),
                 qPrintable(texto.right(3000)));
        QCOMPARE(usuarios(r.Db, r.Prefixo), usuariosAntes);

        // A statement that a fragment would have ended early: refused as a whole, on every
        // path a query takes (the dataset's reader, the Qt driver, a plain text).
        for (const Hostil &h : hostis(r.Prefixo)) {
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
                recusado = false;
            } catch (const ombrix::Erro &) {
                recusado = true;
            }
            db.rollback();
            QVERIFY2(recusado, h.nome);
            QCOMPARE(usuarios(r.Db, r.Prefixo), usuariosAntes);
        }
        // MariaDB's connections refuse a second statement themselves.
        if (s == Server::MariaDB) {
            QSqlQuery m(db);
            QVERIFY(!m.exec(QStringLiteral("SELECT 1; ") + QStringLiteral("DELETE FROM ") + r.Prefixo +
                            QStringLiteral("OX_USU WHERE CODUSU='003'")));
            QCOMPARE(usuarios(r.Db, r.Prefixo), usuariosAntes);
        }
    }
};

QTEST_MAIN(TstTextoSql)
#include "tst_textosql.moc"
