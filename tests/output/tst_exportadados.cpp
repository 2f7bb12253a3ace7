// The grid's SYLK and XML data-packet exports, written and read back: the SYLK cells by
// row and column (titles, numbers, texts with ";"), the packet's field definitions and
// row attributes (nulls left out, dates and decimals in the packet's forms, UTF-8).
#include "output/qvuexportadados.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace ombrix::dataset;

namespace {

// Fills a MemoryRows with the fixture both exports read; each slot then writes it to a file in the
// shared temporary folder and parses it back. The SYLK slot parses through celulasSylk, which keys
// each C record by its Y and X numbers. The XML slot uses QXmlStreamReader to collect the FIELD
// types and ROW attributes. The fixture has five fields, the fifth hidden, and two rows, the
// second mostly null. This shows where the formats part: the SYLK grid drops the hidden column and
// null cells, while the packet keeps the hidden field and drops only null attributes.
void preencha(MemoryRows &m)
{
    Field nome(QStringLiteral("COLUNA1"), FieldKind::String, 40);
    nome.displayLabel = QStringLiteral("Nome;~Cliente");
    m.addField(nome);
    m.addField(Field(QStringLiteral("COLUNA2"), FieldKind::Integer));
    m.addField(Field(QStringLiteral("COLUNA3"), FieldKind::FMTBcd, 18, 2));
    m.addField(Field(QStringLiteral("COLUNA4"), FieldKind::Date));
    Field oculto(QStringLiteral("COLUNA5"), FieldKind::String, 5);
    oculto.visible = false;
    m.addField(oculto);
    m.appendRow({QStringLiteral("São Paulo; €"), 42, QStringLiteral("1234.25"), QDate(2026, 3, 31), QStringLiteral("x")});
    m.appendRow({QStringLiteral("Zé \"aspas\""), QVariant(), QStringLiteral("-0.50"), QVariant(), QVariant()});
}

// The cells of a SYLK file by "row,column", their values as written after K.
QHash<QString, QString> celulasSylk(const QByteArray &b, QStringList *registros)
{
    QHash<QString, QString> r;
    const QString t = QString::fromUtf8(b);
    // Records split on CRLF, and the text of each before its first ';' is kept in order, so the
    // caller can check the first (ID) and last (E) records and look for P and F; registros is
    // written through unchecked, so callers must pass a list.
    for (const QString &linha : t.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        *registros << linha.section(QLatin1Char(';'), 0, 0);
        // Only C records carry cell values; the others were recorded above and are skipped here.
        if (!linha.startsWith(QLatin1String("C;")))
            continue;
        // The first ';K' ends the position part, and everything after it is the value as written,
        // quotes and doubled ';' included.
        const int k = int(linha.indexOf(QLatin1String(";K")));
        // The part before K splits into C, Y<row> and X<column>, and mid(1) cuts the letter, so
        // C;Y2;X3;K1234.25 becomes key 2,3 with value 1234.25; the row must come before the
        // column.
        const QStringList partes = linha.left(k).split(QLatin1Char(';'));
        r.insert(partes[1].mid(1) + QLatin1Char(',') + partes[2].mid(1), linha.mid(k + 2));
    }
    return r;
}

} // namespace

// m_dir is one temporary folder shared by both slots and removed with the test object.
class TstExportaDados : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void sylk()
    {
        MemoryRows m;
        preencha(m);
        const QString alvo = m_dir.filePath(QStringLiteral("Resultado.XLS"));
        QString erro;
        QCOMPARE(ExporteSylkGrade(m, alvo, &erro), QStringList{alvo});
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList registros;
        const auto c = celulasSylk(f.readAll(), &registros);
        QCOMPARE(registros.first(), QStringLiteral("ID"));
        QCOMPARE(registros.last(), QStringLiteral("E"));
        // The title comes from displayLabel, not the field name: its ';' doubled and its '~'
        // written as a space, inside quotes.
        QCOMPARE(c.value(QStringLiteral("1,1")), QStringLiteral("\"Nome;; Cliente\""));
        QCOMPARE(c.value(QStringLiteral("1,4")), QStringLiteral("\"COLUNA4\""));
        QVERIFY(!c.contains(QStringLiteral("1,5")));  // the hidden field
        QCOMPARE(c.value(QStringLiteral("2,1")), QStringLiteral("\"São Paulo;; €\""));
        QCOMPARE(c.value(QStringLiteral("2,2")), QStringLiteral("42"));
        QCOMPARE(c.value(QStringLiteral("2,3")), QStringLiteral("1234.25"));
        // -0.50 is written as the number -0.5, unquoted, its trailing zero dropped.
        QCOMPARE(c.value(QStringLiteral("3,3")), QStringLiteral("-0.5"));
        QCOMPARE(c.value(QStringLiteral("2,4")), QStringLiteral("46112"));  // a date serial with a date picture
        QVERIFY(registros.contains(QStringLiteral("P")) && registros.contains(QStringLiteral("F")));
        QVERIFY(!c.contains(QStringLiteral("3,2")));  // a null cell is left empty
        // Four visible titles in row 1, four cells in row 2, and in row 3 only the name and -0.5,
        // since its integer and date are null.
        QCOMPARE(c.size(), 4 + 4 + 2);
    }

    void pacoteXml()
    {
        MemoryRows m;
        preencha(m);
        const QString alvo = m_dir.filePath(QStringLiteral("Resultado.XML"));
        QString erro;
        QCOMPARE(ExporteXmlDados(m, alvo, &erro), QStringList{alvo});
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The declaration must say UTF-8, since the row texts hold São, € and Zé.
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
        QXmlStreamReader x(bytes);
        QStringList tipos;
        QList<QXmlStreamAttributes> linhas;
        QString raiz;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            // The root is the first start element met.
            if (raiz.isEmpty())
                raiz = x.name().toString();
            // Each FIELD gives attrname:fieldtype in document order, so the comparison below
            // checks the order too.
            if (x.name() == QLatin1String("FIELD"))
                tipos << x.attributes().value(QStringLiteral("attrname")).toString() + QLatin1Char(':')
                             + x.attributes().value(QStringLiteral("fieldtype")).toString();
            else if (x.name() == QLatin1String("ROW"))
                linhas << x.attributes();
        }
        QVERIFY2(!x.hasError(), qPrintable(x.errorString()));
        QCOMPARE(raiz, QStringLiteral("DATAPACKET"));
        // Integer is written i4 and FMTBcd fixed; the hidden COLUNA5 stays in the packet, unlike
        // the SYLK grid.
        QCOMPARE(tipos, (QStringList{QStringLiteral("COLUNA1:string"), QStringLiteral("COLUNA2:i4"),
                                     QStringLiteral("COLUNA3:fixed"), QStringLiteral("COLUNA4:date"),
                                     QStringLiteral("COLUNA5:string")}));
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(linhas[0].value(QStringLiteral("COLUNA1")).toString(), QStringLiteral("São Paulo; €"));
        QCOMPARE(linhas[0].value(QStringLiteral("COLUNA3")).toString(), QStringLiteral("1234.25"));
        // Dates take the form yyyyMMdd: 31 March 2026 becomes 20260331.
        QCOMPARE(linhas[0].value(QStringLiteral("COLUNA4")).toString(), QStringLiteral("20260331"));
        QCOMPARE(linhas[1].value(QStringLiteral("COLUNA1")).toString(), QStringLiteral("Zé \"aspas\""));
        QVERIFY(!linhas[1].hasAttribute(QStringLiteral("COLUNA2")));
        // The second row carries only COLUNA1 and COLUNA3; its null integer, date and COLUNA5 are
        // left out as attributes.
        QCOMPARE(linhas[1].size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstExportaDados)
#include "tst_exportadados.moc"
