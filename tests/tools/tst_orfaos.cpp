// No administration tool leaves a dictionary row that names a missing table or column, on
// each server, over a scratch copy of the sample dictionary (EST is the link table of the
// N x N relation FIL - PRO; MET is described only in TP_LAY):
// - the export leaves out a relation whose link table it does not export;
// - Mendrel's delete takes the relations through the table and its TP_LAY columns along,
//   and refuses, naming them, when other tables' columns take their variable list from it;
// - Duplicar copies every column of every row: the copy equals its source but for the code;
// - the scripts of every table, run on an empty dictionary, give every row back;
// - Tarnel's accepted import takes the TP_LAY columns of the tables it removes along.
#include "platform/erro.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvdconfi.h"
#include "tools/qvumetadados.h"
#include "tools/qvuscript.h"
#include "tools/qvusenha.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;

namespace {
const char *const kTabelas[] = {"OX_ARQ", "OX_GRU", "OX_SQL", "OX_LAY", "OX_DOM", "TP_LAY"};
const char *const kChaves[] = {"CODTAB", "CODTAB", "CODORI", "CODTAB", "CODARQ", "CODTAB"};

// The rows of one definition in every dictionary table, with its code written as Como
// (in the code columns and in the "CODE." of its rules); the relation numbers left out.
QStringList definicao(QSqlDatabase db, const QString &p, const QString &codigo, const QString &como)
{
    static const QRegularExpression numero(QStringLiteral("(^|\\|)NUMSEQ=[^|]*"));
    const QRegularExpression codigoInteiro(QStringLiteral("=") + codigo + QStringLiteral("(\\||$)"));
    QStringList r;
    for (int i = 0; i < 6; ++i)
        for (QString l : ombrix::test::todasAsLinhas(db, p + QLatin1String(kTabelas[i]),
                                                     QStringLiteral(" WHERE %1 = '%2'").arg(QLatin1String(kChaves[i]), codigo))) {
            l.remove(numero);
            l.replace(codigoInteiro, QStringLiteral("=") + como + QStringLiteral("\\1"));
            l.replace(codigo + QLatin1Char('.'), como + QLatin1Char('.'));
            r << QLatin1String(kTabelas[i]) + QLatin1Char(':') + l;
        }
    return r;
}
} // namespace

class TstOrfaos : public QObject
{
    Q_OBJECT
private slots:
    void ferramentas_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void ferramentas()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        const TCodigoDialeto dialeto = ombrix::test::dialectCode(s);
        ombrix::test::Rascunho r(s, QStringLiteral("orfaos"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        const QString p = r.Prefixo;
        const auto pendencias = [](QSqlDatabase db, const QString &prefixo) {
            return PendenciasDicionario(db, prefixo).join(QLatin1Char('\n'));
        };
        QCOMPARE(pendencias(r.Db, p), QString());
        // Every column of the copied rows holds something.
        QVERIFY2(r.Roda({QStringLiteral("UPDATE %1OX_ARQ SET SUBSQL = 'SELECT 1', PERSON = 'P' WHERE CODTAB = 'PED'").arg(p),
                         QStringLiteral("UPDATE %1OX_LAY SET USOCPO = 'U' WHERE CODTAB = 'PED'").arg(p),
                         QStringLiteral("UPDATE %1OX_DOM SET ESTREL = 'T' WHERE CODARQ = 'PED'").arg(p)}),
                 qPrintable(r.Erro));

        // The export: EST is not exported, so neither is the relation through it.
        QTemporaryDir pasta;
        QString erro;
        QVERIFY2(ExportaMetadados(r.Db, p, pasta.path(), &erro), qPrintable(erro));
        {
            const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("OX_SQL.dat"));
            QSqlDatabase local = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("orfaos_troca"));
            local.setDatabaseName(arquivo);
            QVERIFY(local.open());
            QSqlQuery q(local);
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM OX_SQL WHERE RELNXN = 'EST'")) && q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM OX_SQL")) && q.next());
            QVERIFY(q.value(0).toInt() > 0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("orfaos_troca"));

        TSessaoFerramenta sessao(QStringLiteral("t_orfaos"));
        sessao.SetValores(p, true);
        QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
        {
            TdmQVConfig d(sessao);
            // FIL is the variable list of other tables' columns: refused, naming them.
            const QStringList antes = definicao(r.Db, p, QStringLiteral("FIL"), QStringLiteral("FIL"));
            try {
                d.ExcluiTabela(QStringLiteral("FIL"));
                QFAIL("FIL was deleted");
            } catch (const ombrix::Erro &e) {
                QVERIFY2(e.mensagem().contains(QStringLiteral("CLI.CODFIL")) && e.mensagem().contains(QStringLiteral("PED.CODFIL")),
                         qPrintable(e.mensagem()));
            }
            QCOMPARE(definicao(r.Db, p, QStringLiteral("FIL"), QStringLiteral("FIL")), antes);
            // EST goes with the relation through it; MET with its own columns.
            try {
                d.ExcluiTabela(QStringLiteral("EST"));
                d.ExcluiTabela(QStringLiteral("MET"));
            } catch (const ombrix::Erro &e) {
                QFAIL(qPrintable(e.mensagem()));
            }
            QCOMPARE(ombrix::test::todasAsLinhas(r.Db, p + QStringLiteral("OX_SQL"), QStringLiteral(" WHERE RELNXN = 'EST'")),
                     QStringList());
            QCOMPARE(pendencias(r.Db, p), QString());
            // A definition no longer there: refused.
            QVERIFY_THROWS_EXCEPTION(ombrix::Erro, d.ExcluiTabela(QStringLiteral("EST")));

            // Duplicar: the copy is its source but for the code.
            try {
                d.Duplica(QStringLiteral("PED"), QStringLiteral("PDX"));
            } catch (const ombrix::Erro &e) {
                QFAIL(qPrintable(e.mensagem()));
            }
            QCOMPARE(definicao(r.Db, p, QStringLiteral("PDX"), QStringLiteral("X")),
                     definicao(r.Db, p, QStringLiteral("PED"), QStringLiteral("X")));
            QVERIFY(definicao(r.Db, p, QStringLiteral("PDX"), QStringLiteral("X")).filter(QStringLiteral("ESTREL=T")).size() > 0);
            QCOMPARE(pendencias(r.Db, p), QString());
        }
        // TP_LAY's own table, copied.
        QVERIFY2(r.Roda({QStringLiteral("INSERT INTO %1OX_ARQ (CODTAB, CODFIS, NOMTAB, PATH, GERAL, EXPQUO) VALUES "
                                        "('MET', 'MET', 'Metas de Venda', 'TP0001', 'F', 'F')")
                             .arg(p),
                         QStringLiteral("INSERT INTO %1OX_GRU (CODTAB, CODGRU, DESGRU) VALUES ('MET', '01', 'Metas')").arg(p),
                         QStringLiteral("INSERT INTO %1TP_LAY (CODTAB, CODGRU, SEQUEN, NOMUSU, TAMCPO, NOMCPO, TIPCPO, NUMDEC, "
                                        "TIPFIL, OMBRIX, TIPDAD, PODNUL) VALUES ('MET', '01', 10, 'Meta', 12, 'VALMET', 'F', 2, "
                                        "'I', 'T', 'N', 'F')")
                             .arg(p)}),
                 qPrintable(r.Erro));
        {
            TdmQVConfig d(sessao);
            try {
                d.Duplica(QStringLiteral("MET"), QStringLiteral("MTX"));
            } catch (const ombrix::Erro &e) {
                QFAIL(qPrintable(e.mensagem()));
            }
        }
        QCOMPARE(definicao(r.Db, p, QStringLiteral("MTX"), QStringLiteral("X")),
                 definicao(r.Db, p, QStringLiteral("MET"), QStringLiteral("X")));
        QCOMPARE(ombrix::test::todasAsLinhas(r.Db, p + QStringLiteral("TP_LAY"), QStringLiteral(" WHERE CODTAB = 'MTX'")).size(), 1);

        // The scripts of every table rebuild the whole dictionary elsewhere.
        {
            ombrix::test::Rascunho destino(s, QStringLiteral("orfaos_d"));
            QVERIFY2(destino.Aberto() && destino.CarregaDicionario(false), qPrintable(destino.Erro));
            for (const QString &c : ComandosSessao(dialeto))
                QSqlQuery(destino.Db).exec(c);
            QTemporaryDir scripts;
            QStringList arquivos;
            try {
                arquivos = GeraScriptTodas(r.Db, p, dialeto, scripts.path() + QLatin1Char('/'));
            } catch (const ombrix::Erro &e) {
                QFAIL(qPrintable(e.mensagem()));
            }
            for (const QString &a : arquivos) {
                QFile f(a);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QVERIFY2(ombrix::test::RodaScript(destino.Db, QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                                                  &erro),
                         qPrintable(erro));
            }
            for (const char *t : kTabelas)
                QCOMPARE(ombrix::test::todasAsLinhas(destino.Db, destino.Prefixo + QLatin1String(t)),
                         ombrix::test::todasAsLinhas(r.Db, p + QLatin1String(t)));
            QCOMPARE(pendencias(destino.Db, destino.Prefixo), QString());
        }

        // Tarnel: the folder lacks MET (and the copies); accepted, their TP_LAY columns go too.
        QString lista;
        const auto res = ImportaMetadados(r.Db, dialeto, p, pasta.path(), {}, [&](const QString &l) {
            lista = l;
            return true;
        });
        QVERIFY2(res.Situacao == TResultadoImportacao::Estado::Ok, qPrintable(res.Mensagem));
        QVERIFY2(lista.contains(QStringLiteral("Tabela MET - Metas de Venda")) &&
                     lista.contains(QStringLiteral("Coluna própria (TP_LAY) MET.VALMET")) &&
                     lista.contains(QStringLiteral("Coluna própria (TP_LAY) MTX.VALMET")),
                 qPrintable(lista));
        QCOMPARE(ombrix::test::todasAsLinhas(r.Db, p + QStringLiteral("TP_LAY")), QStringList());
        QCOMPARE(pendencias(r.Db, p), QString());
    }
};

QTEST_MAIN(TstOrfaos)
#include "tst_orfaos.moc"
