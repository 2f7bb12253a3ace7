// The local-table routine's dBase and server-table kinds: a dBase file read back by
// dbfread, the data-access check that stops it, and rows written into a real table of
// PostgreSQL, MariaDB and Firebird (awkward values bound, empty texts left to the table's
// default, only the columns the table has, the column list, the source kept on errors).
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvumdac.h"
#include "core/qvumensageiro.h"
#include "output/qvuexporte.h"
#include "output/qvusaida.h"
#include "platform/dataset/dataset.h"
#include "tests/common/testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace ombrix::dataset;
using namespace ombrix::test;

namespace {

const QString kTexto = QStringLiteral("d'água \"aspas\" \\ fim – São Paulo");

// NOME text, OBS memo, QTD integer, VALOR decimal, DIA date, ATIVO boolean; the second
// record has empty texts and nulls.
void preencha(Dataset &d)
{
    d.addField(Field(QStringLiteral("NOME"), FieldKind::String, 60));
    d.addField(Field(QStringLiteral("OBS"), FieldKind::Memo));
    d.addField(Field(QStringLiteral("QTD"), FieldKind::Integer));
    d.addField(Field(QStringLiteral("VALOR"), FieldKind::FMTBcd, 12, 2));
    d.addField(Field(QStringLiteral("DIA"), FieldKind::Date));
    d.addField(Field(QStringLiteral("ATIVO"), FieldKind::Boolean));
    d.appendRow({kTexto, QStringLiteral("Observação ") + QString(300, u'x'), 42, QStringLiteral("1234,56"),
                 QDate(2024, 12, 25), true});
    d.appendRow({QString(), QVariant(), -7, QStringLiteral("-0,50"), QVariant(), false});
    d.appendRow({QStringLiteral("00123"), QStringLiteral("curto"), 0, QVariant(), QDate(1999, 1, 31), QVariant()});
    d.open();
}

QString leiaLog()
{
    QFile f(ArquivoLog());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A table of one server made for one test and dropped at its end.
class TTabelaTeste
{
public:
    TTabelaTeste(QSqlDatabase Banco, QString Nome, const QString &Colunas) : m_banco(Banco), m_nome(std::move(Nome))
    {
        apague();
        QSqlQuery q(m_banco);
        m_erro = q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(m_nome, Colunas)) ? QString() : q.lastError().text();
    }
    ~TTabelaTeste() { apague(); }
    QString erro() const { return m_erro; }

private:
    void apague()
    {
        QSqlQuery q(m_banco);
        q.exec(QStringLiteral("DROP TABLE ") + m_nome);
    }
    QSqlDatabase m_banco;
    QString m_nome, m_erro;
};

} // namespace

class TstExporteTabela : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        ombrix::log::reiniciaParaTeste();
        DefineLogAtivo(true);
    }
    void cleanup() { RestauraDriversAcessoDados(); }

    // dBase: names, types, values, memo and accents as dbfread reads them; the source
    // keeps its record and its control state.
    void dbaseLidoPeloDbfread()
    {
        Dataset d;
        preencha(d);
        d.setRecNo(2);
        const QString caminho = m_home.path() + QStringLiteral("/RESULTADO.DBF");
        TResultadoExporte r;
        QVERIFY(ExecuteExporteParaDBF(d, caminho, &r));
        QCOMPARE(d.recNo(), 2);
        QVERIFY(!d.controlsDisabled());
        QCOMPARE(r.Registros, 3);
        QCOMPARE(r.Arquivos, QStringList({caminho, m_home.path() + QStringLiteral("/RESULTADO.DBT")}));

        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,json,datetime,dbfread\n"
                                 "t=dbfread.DBF(sys.argv[1],char_decode_errors='strict')\n"
                                 "f=lambda v: v.isoformat() if isinstance(v,datetime.date) else v\n"
                                 "print(json.dumps({'campos':[[c.name,c.type,c.length,c.decimal_count] for c in t.fields],"
                                 "'linhas':[[f(v) for v in r.values()] for r in t]}))"),
                  caminho});
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
        const QJsonArray campos = o.value(QStringLiteral("campos")).toArray();
        QCOMPARE(campos.size(), 6);
        const QStringList tipos{"C", "M", "N", "N", "D", "L"};
        const QStringList nomes{"NOME", "OBS", "QTD", "VALOR", "DIA", "ATIVO"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(campos.at(i).toArray().at(0).toString(), nomes.at(i));
            QCOMPARE(campos.at(i).toArray().at(1).toString(), tipos.at(i));
        }
        QCOMPARE(campos.at(3).toArray().at(3).toInt(), 2);
        const QJsonArray linhas = o.value(QStringLiteral("linhas")).toArray();
        QCOMPARE(linhas.size(), 3);
        const QJsonArray l0 = linhas.at(0).toArray();
        QCOMPARE(l0.at(0).toString(), kTexto);
        QCOMPARE(l0.at(1).toString(), QStringLiteral("Observação ") + QString(300, u'x'));
        QCOMPARE(l0.at(2).toInt(), 42);
        QCOMPARE(l0.at(3).toDouble(), 1234.56);
        QCOMPARE(l0.at(4).toString(), QStringLiteral("2024-12-25"));
        QCOMPARE(l0.at(5).toBool(), true);
        const QJsonArray l1 = linhas.at(1).toArray();
        QCOMPARE(l1.at(0).toString(), QString());
        QCOMPARE(l1.at(3).toDouble(), -0.5);
        QVERIFY(l1.at(4).isNull());
        QCOMPARE(linhas.at(2).toArray().at(0).toString(), QStringLiteral("00123"));
    }

    // The grid page's dBase export goes through the same routine.
    void dbaseDaPaginaGrid()
    {
        Dataset d;
        preencha(d);
        TFonteExportacao f;
        f.Resultado = &d;
        QString erro;
        const QStringList escritos = ExporteArquivos(8, m_home.path() + QStringLiteral("/GRADE.DBF"), f, &erro);
        QVERIFY2(escritos.size() == 2, qPrintable(erro));
        QVERIFY(leiaLog().contains(QStringLiteral("Tabela Destino - ") + m_home.path() + QStringLiteral("/GRADE.DBF")));
    }

    // A data-access check that does not answer "Ok" stops the dBase export: its text goes
    // to the user under "Ombrix BI", the result is false and no file is written.
    void dbaseSemAcessoDados()
    {
        DriversAcessoDados().Disponiveis = [] { return QStringList{QStringLiteral("QPSQL")}; };
        Dataset d;
        preencha(d);
        TMensageiroGravador m;
        const QString caminho = m_home.path() + QStringLiteral("/BARRADO.DBF");
        QVERIFY(!ExecuteExporteParaDBF(d, caminho, nullptr, &m));
        QCOMPARE(m.Registros.size(), 1);
        QCOMPARE(m.Registros.at(0).Titulo, QStringLiteral("Ombrix BI"));
        QCOMPARE(m.Registros.at(0).Texto, VerificaMDAC());
        QVERIFY(!QFile::exists(caminho));

        TFonteExportacao f;
        f.Resultado = &d;
        QString erro;
        QVERIFY(ExporteArquivos(8, caminho, f, &erro).isEmpty());
        QCOMPARE(erro, VerificaMDAC());
    }

    void servidor_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : allServers())
            QTest::newRow(qPrintable(serverName(s))) << int(s);
    }

    // Rows into an existing table: awkward values come back as they went (bound, nothing
    // doubled), an empty text takes the column's default, a field the table lacks is left
    // out, a column the source lacks keeps its default; names match without regard to case.
    void servidor()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("exporte_bd"));
        const QString tabela = QStringLiteral("tx_exporte_%1").arg(QCoreApplication::applicationPid());
        const QString momento = s == Server::MariaDB ? QStringLiteral("datetime") : QStringLiteral("timestamp");
        TTabelaTeste t(db, tabela,
                       QStringLiteral("id integer not null, nome varchar(80), valor numeric(12,2), momento %1, dia date, "
                                      "obs varchar(20) default 'padrao', outra integer default 5")
                           .arg(momento));
        QVERIFY2(t.erro().isEmpty(), qPrintable(t.erro()));

        Dataset d;
        d.addField(Field(QStringLiteral("ID"), FieldKind::Integer));
        d.addField(Field(QStringLiteral("Nome"), FieldKind::String, 80));
        d.addField(Field(QStringLiteral("SOBRA"), FieldKind::String, 10));
        d.addField(Field(QStringLiteral("VALOR"), FieldKind::FMTBcd, 12, 2));
        d.addField(Field(QStringLiteral("MOMENTO"), FieldKind::DateTime));
        d.addField(Field(QStringLiteral("dia"), FieldKind::Date));
        d.addField(Field(QStringLiteral("OBS"), FieldKind::String, 20));
        const QDateTime quando(QDate(2024, 2, 29), QTime(23, 59, 58));
        d.appendRow({1, kTexto, QStringLiteral("x"), QStringLiteral("1234,56"), quando, QDate(2024, 12, 25),
                     QStringLiteral("texto")});
        d.appendRow({2, QStringLiteral("00123"), QVariant(), QStringLiteral("-0,01"), QVariant(), QVariant(), QString()});
        d.appendRow({3, QStringLiteral("fim\\"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        d.open();
        d.setRecNo(3);

        // A schema prefix is used whole (Firebird has no schemas).
        QString destino = tabela;
        if (s == Server::PostgreSQL) {
            QSqlQuery esquema(db);
            QVERIFY(esquema.exec(QStringLiteral("select current_schema()")) && esquema.next());
            destino = esquema.value(0).toString() + QLatin1Char('.') + tabela;
        }
        else if (s == Server::MariaDB)
            destino = serverParams(s).database + QLatin1Char('.') + tabela;
        QString colunas;
        QVERIFY(ExecuteExporteParaBD(d, destino, db, &colunas));
        QCOMPARE(colunas, QStringLiteral("ID,Nome,VALOR,MOMENTO,dia,OBS"));
        QCOMPARE(d.recNo(), 3);
        QVERIFY(!d.controlsDisabled());

        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("select id, nome, valor, momento, dia, obs, outra from %1 order by id").arg(tabela)),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), kTexto);
        QCOMPARE(q.value(2).toDouble(), 1234.56);
        QCOMPARE(q.value(3).toDateTime(), quando);
        QCOMPARE(q.value(4).toDate(), QDate(2024, 12, 25));
        QCOMPARE(q.value(5).toString(), QStringLiteral("texto"));
        QCOMPARE(q.value(6).toInt(), 5);
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("00123"));
        QCOMPARE(q.value(2).toDouble(), -0.01);
        QVERIFY(q.value(3).isNull());
        QCOMPARE(q.value(5).toString(), QStringLiteral("padrao"));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("fim\\"));
        QVERIFY(q.value(2).isNull());
        QVERIFY(!q.next());
        q.finish();

        // An empty source writes nothing and still gives the column list.
        Dataset vazio;
        vazio.addField(Field(QStringLiteral("OBS"), FieldKind::String, 20));
        vazio.addField(Field(QStringLiteral("NADA"), FieldKind::String, 20));
        vazio.addField(Field(QStringLiteral("ID"), FieldKind::Integer));
        vazio.open();
        QVERIFY(ExecuteExporteParaBD(vazio, tabela, db, &colunas));
        QCOMPARE(colunas, QStringLiteral("OBS,ID"));

        // A row the table refuses (no id) stops the export: logged, raised, the source kept.
        Dataset falha;
        falha.addField(Field(QStringLiteral("ID"), FieldKind::Integer));
        falha.addField(Field(QStringLiteral("NOME"), FieldKind::String, 10));
        falha.appendRow({10, QStringLiteral("a")});
        falha.appendRow({QVariant(), QStringLiteral("b")});
        falha.open();
        falha.setRecNo(2);
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, ExecuteExporteParaBD(falha, tabela, db));
        QCOMPARE(falha.recNo(), 2);
        QVERIFY(!falha.controlsDisabled());
        QVERIFY(leiaLog().contains(QStringLiteral("Exporte - ")));
    }

    // Only a plain name with an optional schema prefix reaches a statement; a table that
    // shares no column with the source is refused before any row is written.
    void servidorRecusas()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("exporte_bd_recusa"));
        Dataset d;
        d.addField(Field(QStringLiteral("ID"), FieldKind::Integer));
        d.appendRow({1});
        d.open();
        for (const QString &nome : {QStringLiteral("t; drop table ox_usu"), QStringLiteral("a.b.c"), QStringLiteral("\"x\""),
                                    QString()})
            QVERIFY_THROWS_EXCEPTION(ombrix::Erro, ExecuteExporteParaBD(d, nome, db));
        const QString tabela = QStringLiteral("tx_recusa_%1").arg(QCoreApplication::applicationPid());
        TTabelaTeste t(db, tabela, QStringLiteral("outra integer"));
        QVERIFY2(t.erro().isEmpty(), qPrintable(t.erro()));
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, ExecuteExporteParaBD(d, tabela, db));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select count(*) from ") + tabela) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TstExporteTabela)
#include "tst_exportetabela.moc"
