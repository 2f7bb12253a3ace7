// A dictionary exchange folder with a hostile SQL text (a filter, a join rule, an
// expression ending the statement and running one of its own) is refused by the import,
// naming table, row and column, and nothing in the database changes, the user table byte
// for byte; keys that the folder holds apart and the server takes as one (case and accents on
// MariaDB) stop the import naming the values. On the three servers.
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tests/tools/hostis.h"
#include "platform/dataset/tabelaestranha.h"
#include "platform/erro.h"
#include "tools/qvumetadados.h"
#include "tools/qvusenha.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QtTest>

#include <sys/stat.h>

using ombrix::test::Hostil;
using ombrix::test::Server;
using ombrix::test::hostis;
using ombrix::test::usuarios;

namespace {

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

class TstImportaSql : public QObject
{
    Q_OBJECT

private slots:
    void servidores_data() { ombrix::test::umaLinhaPorServidor(); }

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
        {
            // Exported and imported through connections of their own, each closed before the
            // next step: Firebird's import changes the relation numbering's definition, which
            // an attachment that read the tables would hold.
            const QString servidor = r.Entrada().Servidor;
            const auto abre = [&](const QString &nome) {
                return s == Server::Firebird
                           ? ombrix::test::openServer(s, nome, &erro, false, servidor.mid(servidor.indexOf(QLatin1Char('/')) + 1))
                           : ombrix::test::openServer(s, nome, &erro, true);
            };
            {
                QSqlDatabase exporta = abre(QStringLiteral("t_importasql_exp"));
                QVERIFY2(exporta.isOpen(), qPrintable(erro));
                QVERIFY2(ExportaMetadados(exporta, r.Prefixo, limpa.path(), &erro), qPrintable(erro));
                exporta.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("t_importasql_exp"));
            // The sample's own texts pass.
            {
                QSqlDatabase importa = abre(QStringLiteral("t_importasql_imp"));
                QVERIFY2(importa.isOpen(), qPrintable(erro));
                const auto ok = ImportaMetadados(importa, d, r.Prefixo, limpa.path());
                importa.close();
                QVERIFY2(ok.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(ok.Mensagem));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("t_importasql_imp"));
        }
        const QStringList antes = dicionario(r.Db, r.Prefixo), usuariosAntes = usuarios(r.Db, r.Prefixo);
        QVERIFY(!usuariosAntes.isEmpty());
        // The texts that would end the statement, in a filter, a join rule and an
        // expression; and those one statement would still turn against the users' table,
        // the server or the statement's shape, each in its column.
        QList<ombrix::test::HostilColuna> casos;
        for (const auto &[tabela, coluna] : {std::pair{"OX_ARQ", "FILBAS"}, std::pair{"OX_SQL", "REL_ON"},
                                             std::pair{"OX_LAY", "EXPRES"}})
            for (const Hostil &h : hostis(r.Prefixo))
                casos.append({h.nome, tabela, coluna, h.texto, h.problema});
        for (const ombrix::test::HostilColuna &h : ombrix::test::hostisColunas(r.Prefixo))
            if (ombrix::test::recusadoEm(h, d))
                casos << h;
        for (const ombrix::test::HostilColuna &h : std::as_const(casos)) {
            const QString caso = QStringLiteral("%1.%2, %3").arg(QLatin1String(h.tabela), QLatin1String(h.coluna),
                                                                 QString::fromUtf8(h.nome));
            QTemporaryDir pasta;
            QVERIFY(copiaPasta(limpa.path(), pasta.path()));
            QString chave;
            QVERIFY2(alteraTroca(pasta.path(), QLatin1String(h.tabela), QLatin1String(h.coluna), h.texto, &chave),
                     qPrintable(caso));
            const auto res = ImportaMetadados(r.Db, d, r.Prefixo, pasta.path());
            QVERIFY2(res.Situacao == TResultadoImportacao::Estado::Recusada, qPrintable(caso + QStringLiteral(": ") + res.Mensagem));
            const QString nomeado = QStringLiteral("%1.%2 (%3").arg(QLatin1String(h.tabela), QLatin1String(h.coluna),
                                                                    h.tabela == QLatin1String("OX_SQL") ? QStringLiteral("relação ")
                                                                                                        : QStringLiteral("tabela "));
            QVERIFY2(res.Mensagem.contains(nomeado) && res.Mensagem.contains(h.problema) &&
                         res.Mensagem.contains(QStringLiteral("Nada foi alterado.")),
                     qPrintable(caso + QStringLiteral(": ") + res.Mensagem));
            QCOMPARE(dicionario(r.Db, r.Prefixo), antes);
            QCOMPARE(usuarios(r.Db, r.Prefixo), usuariosAntes);
        }
        // Domain codes that differ only by case and accent: a server that compares texts
        // without them (MariaDB) cannot keep both under the key; the import stops naming both
        // values, and the dictionary stays as it was. The others import both.
        if (s == Server::Firebird)
            return;  // compares with case and accents: nothing to name
        {
            QTemporaryDir pasta;
            QVERIFY(copiaPasta(limpa.path(), pasta.path()));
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
            const QStringList antesChaves = dicionario(r.Db, r.Prefixo);
            const auto chaves = ImportaMetadados(r.Db, ombrix::test::dialectCode(s), r.Prefixo, pasta.path());
            if (s == Server::MariaDB) {
                QCOMPARE(chaves.Situacao, TResultadoImportacao::Estado::ErroUpgrade);
                QVERIFY2(chaves.Mensagem.contains(QStringLiteral("toma como iguais")) && chaves.Mensagem.contains(QStringLiteral("'ZZC'")) &&
                             chaves.Mensagem.contains(QStringLiteral("'zzç'")) && chaves.Mensagem.contains(QStringLiteral("OX_DOM (CODARQ")),
                         qPrintable(chaves.Mensagem));
                QCOMPARE(dicionario(r.Db, r.Prefixo), antesChaves);
            } else {
                QVERIFY2(chaves.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(chaves.Mensagem));
            }
        }
    }

    // Exchange files are strangers' files: a view (a recursive one would be read without
    // end), a pipe (its opening would wait for ever), a trigger, a virtual table, a folder
    // in place of a table file, a column the export never makes, are each refused at once,
    // naming the file, and nothing in the database changes.
    void arquivosHostis_data() { servidores_data(); }
    void arquivosHostis()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("textosql_arq"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        QTemporaryDir limpa;
        QString erro;
        QVERIFY2(ExportaMetadados(r.Db, r.Prefixo, limpa.path(), &erro), qPrintable(erro));
        const QStringList antes = dicionario(r.Db, r.Prefixo), usuariosAntes = usuarios(r.Db, r.Prefixo);
        // Makes the table file Arquivo anew with the statements given.
        const auto refaz = [](const QString &Arquivo, const QStringList &Comandos) {
            QFile::remove(Arquivo);
            bool ok = true;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t_hostil"));
                db.setDatabaseName(Arquivo);
                ok = db.open();
                for (const QString &c : Comandos) {
                    QSqlQuery q(db);
                    if (ok && !q.exec(c)) {
                        qWarning() << c << q.lastError().text();
                        ok = false;
                    }
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("t_hostil"));
            return ok;
        };
        const struct {
            const char *nome, *arquivo;
            QString motivo;
        } casos[] = {
            {"visão recursiva", "OX_GRU", QStringLiteral("objeto que a exportação não grava (view")},
            {"pipe", "OX_DOM", QStringLiteral("não é um arquivo comum (é um pipe)")},
            {"gatilho", "OX_LAY", QStringLiteral("objeto que a exportação não grava (trigger")},
            {"tabela virtual", "OX_SQL", QStringLiteral("objeto que a exportação não grava (table")},
            {"pasta", "OX_IDF", QStringLiteral("não é um arquivo comum (é uma pasta)")},
            {"ligação para dispositivo", "OX_DOM", QStringLiteral("não é um arquivo comum (é um dispositivo)")},
            {"coluna calculada", "OX_ARQ", QStringLiteral("calculada ou oculta")},
            {"sem a chave", "OX_GRU", QStringLiteral("não tem a coluna CODGRU")},
        };
        for (const auto &c : casos) {
            QTemporaryDir pasta;
            QVERIFY(copiaPasta(limpa.path(), pasta.path()));
            const QString arquivo = QDir(pasta.path()).filePath(QLatin1String(c.arquivo) + QStringLiteral(".dat"));
            const QString nome = QString::fromUtf8(c.nome);
            if (nome == u"visão recursiva") {
                QVERIFY(refaz(arquivo, {QStringLiteral("CREATE VIEW OX_GRU AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL "
                                                       "SELECT x + 1 FROM r) SELECT x AS CODTAB, x AS CODGRU, x AS DESGRU FROM r")}));
            } else if (nome == u"pipe") {
                QFile::remove(arquivo);
                QCOMPARE(::mkfifo(QFile::encodeName(arquivo).constData(), 0600), 0);
            } else if (nome == u"gatilho") {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t_gatilho"));
                db.setDatabaseName(arquivo);
                QVERIFY(db.open());
                QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TRIGGER T_LAY AFTER UPDATE ON OX_LAY BEGIN SELECT 1; END")));
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("t_gatilho"));
            } else if (nome == u"tabela virtual") {
                QVERIFY(refaz(arquivo, {QStringLiteral("CREATE VIRTUAL TABLE OX_SQL USING fts5(CODORI, CODDES)")}));
            } else if (nome == u"pasta") {
                QFile::remove(arquivo);
                QVERIFY(QDir().mkdir(arquivo));
            } else if (nome == u"ligação para dispositivo") {
                QFile::remove(arquivo);
                QVERIFY(QFile::link(QStringLiteral("/dev/zero"), arquivo));
            } else if (nome == u"coluna calculada") {
                QVERIFY(refaz(arquivo, {QStringLiteral("CREATE TABLE OX_ARQ (CODTAB TEXT, NOMTAB TEXT, PATH TEXT GENERATED "
                                                       "ALWAYS AS (CODTAB) VIRTUAL)")}));
            } else {
                QVERIFY(refaz(arquivo, {QStringLiteral("CREATE TABLE OX_GRU (CODTAB TEXT, DESGRU TEXT)")}));
            }
            QElapsedTimer relogio;
            relogio.start();
            const auto res = ImportaMetadados(r.Db, ombrix::test::dialectCode(s), r.Prefixo, pasta.path());
            QVERIFY2(relogio.elapsed() < 10000, qPrintable(nome));
            QVERIFY2(res.Situacao == TResultadoImportacao::Estado::ErroArquivo, qPrintable(nome + QStringLiteral(": ") + res.Mensagem));
            QVERIFY2(res.Mensagem.contains(QLatin1String(c.arquivo) + QStringLiteral(".dat")) && res.Mensagem.contains(c.motivo) &&
                         res.Mensagem.contains(QStringLiteral("Nada foi alterado.")),
                     qPrintable(nome + QStringLiteral(": ") + res.Mensagem));
            QCOMPARE(dicionario(r.Db, r.Prefixo), antes);
            QCOMPARE(usuarios(r.Db, r.Prefixo), usuariosAntes);
        }
        // A table with more rows than the reading allows, and a file larger than it allows.
        const QString grupos = QDir(limpa.path()).filePath(QStringLiteral("OX_GRU.dat"));
        try {
            ombrix::dataset::LeiaTabelaEstranha(grupos, QStringLiteral("OX_GRU"), {}, {}, {qint64(1) << 30, 2});
            QFAIL("a table of more rows than the limit was read");
        } catch (const ombrix::Erro &e) {
            QVERIFY2(e.mensagem().contains(QStringLiteral("OX_GRU.dat")) && e.mensagem().contains(QStringLiteral("o máximo é 2")),
                     qPrintable(e.mensagem()));
        }
        try {
            ombrix::dataset::LeiaTabelaEstranha(grupos, QStringLiteral("OX_GRU"), {}, {}, {100, 1000});
            QFAIL("a file larger than the limit was read");
        } catch (const ombrix::Erro &e) {
            QVERIFY2(e.mensagem().contains(QStringLiteral("o máximo é 100")), qPrintable(e.mensagem()));
        }
        // The end asked while a file is read stops the reading.
        try {
            ombrix::dataset::LeiaTabelaEstranha(grupos, QStringLiteral("OX_GRU"), {}, [] { return true; });
            QFAIL("the reading went on after the end was asked");
        } catch (const ombrix::Erro &e) {
            QVERIFY2(e.mensagem().contains(QStringLiteral("interrompida")), qPrintable(e.mensagem()));
        }
    }
};

QTEST_GUILESS_MAIN(TstImportaSql)
#include "tst_importasql.moc"
