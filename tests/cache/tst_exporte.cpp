// The local-table export row by row: awkward values come back as they went, empty texts
// give the table's default, the source keeps its record, errors are logged and raised.
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "output/qvuexporte.h"
#include "platform/dataset/localtable.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace ombrix::dataset;

// Exports a dataset with ExecuteExporteParaTabelaLocal, then reopens the written ".DAT" with
// LocalTable or reads the log file to check the result.
class TstExporte : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // The home is set before the log is reset, so the file ArquivoLog names lies in the
        // temporary folder.
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        ombrix::log::reiniciaParaTeste();
        // Logging is switched on; two slots look for export lines in that file.
        DefineLogAtivo(true);
    }

    void idaEVolta()
    {
        Dataset d;
        d.addField(Field("TEXTO", FieldKind::String, 40));
        d.addField(Field("MEMO", FieldKind::Memo));
        d.addField(Field("VALOR", FieldKind::FMTBcd, 12, 2));
        d.addField(Field("QTD", FieldKind::Integer));
        d.addField(Field("DATA", FieldKind::Date));
        d.addField(Field("MOMENTO", FieldKind::TimeStamp));
        // The value of a calculated field comes from its calculator: twice column 3 (QTD), so row
        // 0 with 7 reads back as 14.0.
        Field calc("DOBRO", FieldKind::Float);
        calc.calculated = true;
        calc.calculator = [](const Dataset &ds, int r) { return QVariant(ds.asFloat(r, 3) * 2); };
        d.addField(calc);
        // Row 0 holds quotes, a backslash, 1000 accented characters and a leap day; row 1 leading
        // zeros, a negative decimal and an empty memo; row 2 is mostly null.
        const QList<QVariantList> linhas = {
            {"d'água \"x\" \\ fim", QString(1000, u'á'), "1234.56", 7, QDate(2024, 12, 25), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58))},
            {"00123", "", "-0.01", 0, QVariant(), QVariant()},
            {"", QVariant(), QVariant(), QVariant(), QDate(1999, 1, 1), QVariant()},
        };
        // Null values are skipped, so those cells are never set.
        for (const QVariantList &l : linhas) {
            const int r = d.appendRow();
            for (int f = 0; f < l.size(); ++f)
                if (!l[f].isNull())
                    d.setValue(r, f, l[f]);
        }
        d.open();
        // A record position and disabled controls are set first; the checks after the export show
        // it leaves both as they were.
        d.setRecNo(2);
        d.disableControls();
        const QString caminho = m_home.path() + QStringLiteral("/RESULTADO");
        QVERIFY(ExecuteExporteParaTabelaLocal(d, caminho));
        QCOMPARE(d.recNo(), 2);
        QVERIFY(d.controlsDisabled());
        d.enableControls();

        LocalTable t;
        t.setFileName(caminho + QStringLiteral(".DAT"));
        t.open();
        QCOMPARE(t.rowCount(), 3);
        QCOMPARE(t.fieldNames(), QStringList({"TEXTO", "MEMO", "VALOR", "QTD", "DATA", "MOMENTO", "DOBRO"}));
        // FMTBcd comes back as Float and TimeStamp as DateTime.
        QCOMPARE(t.field(2).kind, FieldKind::Float);
        QCOMPARE(t.field(5).kind, FieldKind::DateTime);
        QCOMPARE(t.value(0, 0).toString(), QStringLiteral("d'água \"x\" \\ fim"));
        QCOMPARE(t.value(0, 1).toString(), QString(1000, u'á'));
        QCOMPARE(t.value(0, 2).toDouble(), 1234.56);
        QCOMPARE(t.value(0, 4).toDate(), QDate(2024, 12, 25));
        QCOMPARE(t.value(0, 5).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
        QCOMPARE(t.value(0, 6).toDouble(), 14.0);
        // "00123" keeps its zeros, so it is stored as text.
        QCOMPARE(t.value(1, 0).toString(), QStringLiteral("00123"));
        // The empty memo of row 1 reads back null, like the unset cells of row 2.
        QVERIFY(t.isNull(1, 1));
        QVERIFY(t.isNull(2, 0));
        QVERIFY(t.isNull(2, 2));
    }

    // Result columns named like keywords, with blanks or quotes, or written to close the
    // column list early, stay one column each, in the statement and in the log.
    void nomesDeColunaEstranhos_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("espaco") << "VALOR TOTAL";
        QTest::newRow("palavra reservada") << "ORDER";
        QTest::newRow("aspas") << "A\"B";
        QTest::newRow("fecha a lista") << "X) VALUES (1, 2) --";
        QTest::newRow("minusculas") << "select";
    }
    void nomesDeColunaEstranhos()
    {
        QFETCH(QString, nome);
        Dataset d;
        d.addField(Field("ID", FieldKind::Integer));
        d.addField(Field(nome, FieldKind::String, 20));
        for (int i = 1; i <= 2; ++i) {
            const int r = d.appendRow();
            d.setValue(r, 0, i);
            d.setValue(r, 1, QStringLiteral("v%1").arg(i));
        }
        d.open();
        // The data tag is part of the file name, so each row writes its own table.
        const QString caminho = m_home.path() + QStringLiteral("/ESTRANHO_") + QTest::currentDataTag();
        QVERIFY(ExecuteExporteParaTabelaLocal(d, caminho));

        LocalTable t;
        t.setFileName(caminho + QStringLiteral(".DAT"));
        t.open();
        // Column names are stored upper case, blanks and quotes kept.
        QCOMPARE(t.fieldNames(), QStringList({"ID", nome.toUpper()}));
        QCOMPARE(t.rowCount(), 2);
        QCOMPARE(t.value(0, 0).toInt(), 1);
        QCOMPARE(t.value(1, 1).toString(), QStringLiteral("v2"));

        QFile f(ArquivoLog());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(f.readAll());
        QString citado = nome.toUpper();
        // In the log every name sits in double quotes with inner quotes doubled: A"B becomes
        // "A""B".
        citado.replace(u'"', QStringLiteral("\"\""));
        // The table is named by the file name alone, without the folder.
        const QString tabela = QFileInfo(caminho).fileName();
        QVERIFY2(log.contains(QStringLiteral("INSERT INTO \"%1\" (\"ID\",\"%2\") values (1,'v1')").arg(tabela, citado)),
                 qPrintable(log.right(600)));
    }

    // An error leaves the source where it was and reaches the caller, logged.
    void erroRepassado()
    {
        Dataset d;
        d.addField(Field("A", FieldKind::Integer));
        for (int i = 0; i < 3; ++i)
            d.setValue(d.appendRow(), 0, i);
        d.open();
        d.setRecNo(3);
        // The path cannot be created, so the export throws DatasetError.
        QVERIFY_THROWS_EXCEPTION(DatasetError, ExecuteExporteParaTabelaLocal(d, QStringLiteral("/proc/nao/existe/T")));
        // After the failure the record is still 3 and the controls are enabled again.
        QCOMPARE(d.recNo(), 3);
        QVERIFY(!d.controlsDisabled());
        QFile f(ArquivoLog());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Exporte - ")));
    }
};

QTEST_GUILESS_MAIN(TstExporte)
#include "tst_exporte.moc"
