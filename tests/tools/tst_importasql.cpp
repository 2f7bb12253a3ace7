// A dictionary exchange folder with a hostile SQL text (a filter, a join rule, an
// expression ending the statement and running one of its own) is refused by the import,
// naming table, row and column, and nothing in the database changes, the user table byte
// for byte; keys that the folder holds apart and the server takes as one (case and accents on
// MariaDB) stop the import naming the values. On the three servers.
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tests/tools/hostis.h"
#include "tools/qvumetadados.h"
#include "tools/qvusenha.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TstImportaSql)
#include "tst_importasql.moc"
