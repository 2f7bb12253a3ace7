// The dictionary's SQL texts (filters, join rules, expressions) stay pieces of one statement:
// a text with a statement separator, a comment mark or an open quote is refused by the one
// check that the import, the editor and the metadata cache use; the suite's connections run
// one statement a text on every server. A hostile text in an exchange folder changes
// nothing; one already in the dictionary is left out of the cache build and never runs,
// neither there nor in a query: the user table stays byte for byte as it was.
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
#include "tools/qvumetadados.h"
#include "tools/qvusenha.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::dataset::RegrasSQL;
using ombrix::test::Server;

namespace {

// The hostile texts: each would, pasted into a statement, end it and run one of its own (or
// hide the rest of the statement).
struct Hostil {
    const char *nome;
    QString texto;
    QString problema;  // the check's reason, in part
};
QList<Hostil> hostis(const QString &Prefixo)
{
    const QString apaga = QStringLiteral("DELETE FROM ") + Prefixo + QStringLiteral("OX_USU WHERE CODUSU='003'");
    return {
        {"separador", QStringLiteral("1=1; ") + apaga + QStringLiteral("; --"), QStringLiteral("(;)")},
        {"comentário de linha", QStringLiteral("1=1 -- x\n; ") + apaga, QStringLiteral("(--)")},
        {"comentário de bloco", QStringLiteral("1=1 /* x */; ") + apaga, QStringLiteral("(/*)")},
        {"aspas abertas", QStringLiteral("CODTAB = '; ") + apaga + QStringLiteral("; --"), QStringLiteral("aspas")},
    };
}

QStringList usuarios(QSqlDatabase db, const QString &Prefixo)
{
    return ombrix::test::todasAsLinhas(db, Prefixo + QStringLiteral("OX_USU"));
}

QStringList dicionario(QSqlDatabase db, const QString &Prefixo)
{
    QStringList r;
    for (const char *t : {"OX_ARQ", "OX_SQL", "OX_LAY", "OX_GRU", "OX_DOM", "OX_IDF"})
        r << ombrix::test::todasAsLinhas(db, Prefixo + QLatin1String(t));
    return r;
}

// Sets one column of the first row of an exchange file's table.
bool alteraTroca(const QString &Pasta, const QString &Tabela, const QString &Coluna, const QString &Texto, QString *Chave)
{
    const QString nome = QStringLiteral("t_textosql_troca");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(QDir(Pasta).filePath(Tabela + QStringLiteral(".dat")));
        QSqlQuery q(db);
        const QString chave = Tabela == u"OX_SQL" ? QStringLiteral("NUMSEQ") : QStringLiteral("CODTAB");
        if (db.open() && q.exec(QStringLiteral("SELECT MIN(rowid) FROM ") + Tabela) && q.next()) {
            const qint64 linha = q.value(0).toLongLong();
            q.finish();
            QSqlQuery u(db);
            u.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(Tabela, Coluna));
            u.addBindValue(Texto);
            u.addBindValue(linha);
            ok = u.exec() && u.numRowsAffected() == 1;
            QSqlQuery c(db);
            if (ok && c.exec(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = %3").arg(chave, Tabela).arg(linha)) && c.next())
                *Chave = c.value(0).toString().trimmed();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

bool copiaPasta(const QString &De, const QString &Para)
{
    for (const QString &f : QDir(De).entryList(QDir::Files))
        if (!QFile::copy(QDir(De).filePath(f), QDir(Para).filePath(f)))
            return false;
    return true;
}

} // namespace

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

    // A folder with a hostile text in a filter, a join rule or an expression is refused,
    // naming the table, the row and the column, and nothing in the database changes.
    void importacao_data() { servidores_data(); }
    void importacao()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("textosql_imp"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        const TCodigoDialeto d = ombrix::test::dialectCode(s);
        // The whole dictionary goes into the folder, so that importing it takes nothing away.
        QVERIFY2(r.Roda({QStringLiteral("UPDATE ") + r.Prefixo + QStringLiteral("OX_ARQ SET EXPQUO = 'T'")}), qPrintable(r.Erro));
        QTemporaryDir limpa;
        QString erro;
        QVERIFY2(ExportaMetadados(r.Db, r.Prefixo, limpa.path(), &erro), qPrintable(erro));
        // The sample's own texts pass.
        const auto ok = ImportaMetadados(r.Db, d, r.Prefixo, limpa.path());
        QVERIFY2(ok.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(ok.Mensagem));
        const QStringList antes = dicionario(r.Db, r.Prefixo), usuariosAntes = usuarios(r.Db, r.Prefixo);
        QVERIFY(!usuariosAntes.isEmpty());
        const struct {
            const char *tabela, *coluna, *linha;
        } lugares[] = {{"OX_ARQ", "FILBAS", "tabela "}, {"OX_SQL", "REL_ON", "relação "}, {"OX_LAY", "EXPRES", "tabela "}};
        for (const auto &l : lugares) {
            for (const Hostil &h : hostis(r.Prefixo)) {
                const QString caso = QStringLiteral("%1.%2, %3").arg(QLatin1String(l.tabela), QLatin1String(l.coluna),
                                                                     QLatin1String(h.nome));
                QTemporaryDir pasta;
                QVERIFY(copiaPasta(limpa.path(), pasta.path()));
                QString chave;
                QVERIFY2(alteraTroca(pasta.path(), QLatin1String(l.tabela), QLatin1String(l.coluna), h.texto, &chave),
                         qPrintable(caso));
                const auto res = ImportaMetadados(r.Db, d, r.Prefixo, pasta.path());
                QVERIFY2(res.Situacao == TResultadoImportacao::Estado::Recusada, qPrintable(caso + QStringLiteral(": ") + res.Mensagem));
                const QString nomeado = QStringLiteral("%1.%2 (%3").arg(QLatin1String(l.tabela), QLatin1String(l.coluna),
                                                                        QString::fromUtf8(l.linha));
                QVERIFY2(res.Mensagem.contains(nomeado) && res.Mensagem.contains(h.problema) &&
                             res.Mensagem.contains(QStringLiteral("Nada foi alterado.")),
                         qPrintable(caso + QStringLiteral(": ") + res.Mensagem));
                QCOMPARE(dicionario(r.Db, r.Prefixo), antes);
                QCOMPARE(usuarios(r.Db, r.Prefixo), usuariosAntes);
            }
        }
    }

    // Domain codes that differ only by case and accent: a server that compares texts
    // without them (MariaDB) cannot keep both under the key; the import stops naming both
    // values, and the dictionary stays as it was. The others import both.
    void chavesIguaisNoBanco_data() { servidores_data(); }
    void chavesIguaisNoBanco()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("textosql_chave"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        QVERIFY2(r.Roda({QStringLiteral("UPDATE ") + r.Prefixo + QStringLiteral("OX_ARQ SET EXPQUO = 'T'")}), qPrintable(r.Erro));
        QTemporaryDir pasta;
        QString erro;
        QVERIFY2(ExportaMetadados(r.Db, r.Prefixo, pasta.path(), &erro), qPrintable(erro));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t_textosql_dom"));
            db.setDatabaseName(QDir(pasta.path()).filePath(QStringLiteral("OX_DOM.dat")));
            QVERIFY(db.open());
            for (const QString &codigo : {QStringLiteral("ZZC"), QStringLiteral("zzç")}) {
                QSqlQuery q(db);
                QVERIFY2(q.exec(QStringLiteral("INSERT INTO OX_DOM (CODARQ, NOMCPO, CODINT, CODCHR, CODSTR, DESDOM) SELECT "
                                               "CODARQ, NOMCPO, CODINT, CODCHR, '%1', 'Teste' FROM OX_DOM LIMIT 1")
                                    .arg(codigo)),
                         qPrintable(q.lastError().text()));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("t_textosql_dom"));
        const QStringList antes = dicionario(r.Db, r.Prefixo);
        const auto res = ImportaMetadados(r.Db, ombrix::test::dialectCode(s), r.Prefixo, pasta.path());
        if (s == Server::MariaDB) {
            QCOMPARE(res.Situacao, TResultadoImportacao::Estado::ErroUpgrade);
            QVERIFY2(res.Mensagem.contains(QStringLiteral("toma como iguais")) && res.Mensagem.contains(QStringLiteral("'ZZC'")) &&
                         res.Mensagem.contains(QStringLiteral("'zzç'")) && res.Mensagem.contains(QStringLiteral("OX_DOM (CODARQ")),
                     qPrintable(res.Mensagem));
            QCOMPARE(dicionario(r.Db, r.Prefixo), antes);
        } else {
            QVERIFY2(res.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(res.Mensagem));
        }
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
