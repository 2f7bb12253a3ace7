// The text and dBase exports read a dataset's typed columns straight from their storage and keeps
// the texts of repeated values; rows without typed columns go cell by cell through the
// Rows interface. Both must write the same bytes: the same rows are written once from a
// dataset and once through a view that hides its columns, and the files compared.
#include "output/qvuexportagrade.h"
#include "output/qvuformatosexportacao.h"
#include "output/qvusaida.h"
#include "platform/dataset/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>
#include <QTime>

using namespace ombrix::dataset;

namespace {

// The same rows, read value by value: no typed column is handed out.
class SemColunas : public Rows
{
public:
    explicit SemColunas(const Rows &r) : m_r(r) {}
    int fieldCount() const override { return m_r.fieldCount(); }
    const Field &field(int f) const override { return m_r.field(f); }
    qint64 rowCount() const override { return m_r.rowCount(); }
    QVariant value(qint64 r, int f) const override { return m_r.value(r, f); }
    bool isNull(qint64 r, int f) const override { return m_r.isNull(r, f); }
    double asFloat(qint64 r, int f) const override { return m_r.asFloat(r, f); }
    qint64 asInteger(qint64 r, int f) const override { return m_r.asInteger(r, f); }
    QString text(qint64 r, int f) const override { return m_r.text(r, f); }
    QString displayText(qint64 r, int f) const override { return m_r.displayText(r, f); }

private:
    const Rows &m_r;
};

// Nulls in every column, masks on numbers and dates, accents and quotes, big numbers;
// `linhas` rows, the values of some columns repeating and of others never.
void preencha(MemoryRows &m, int linhas)
{
    m.addField(Field(QStringLiteral("NOME"), FieldKind::String, 40));
    m.addField(Field(QStringLiteral("QTD"), FieldKind::Integer));
    m.addField(Field(QStringLiteral("QTD_MASC"), FieldKind::Integer));
    m.addField(Field(QStringLiteral("VALOR"), FieldKind::Float));
    m.addField(Field(QStringLiteral("PRECO"), FieldKind::Float));
    m.addField(Field(QStringLiteral("GRANDE"), FieldKind::LargeInt));
    m.addField(Field(QStringLiteral("DEC"), FieldKind::FMTBcd, 18, 2));
    m.addField(Field(QStringLiteral("DATA"), FieldKind::Date));
    m.addField(Field(QStringLiteral("DATA_MASC"), FieldKind::Date));
    m.addField(Field(QStringLiteral("QUANDO"), FieldKind::DateTime));
    m.addField(Field(QStringLiteral("HORA"), FieldKind::Time));
    m.addField(Field(QStringLiteral("ATIVO"), FieldKind::Boolean));
    m.addField(Field(QStringLiteral("OBS"), FieldKind::Memo));
    m.addField(Field(QStringLiteral("ESCONDIDO"), FieldKind::String, 10));
    m.fieldRef(2).displayFormat = QStringLiteral("#,##0");
    m.fieldRef(3).displayFormat = QStringLiteral("###,###,##0.00");
    m.fieldRef(6).displayFormat = QStringLiteral("0.000;(0.000);zero");
    m.fieldRef(8).displayFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    m.fieldRef(9).displayFormat = QStringLiteral("dd/mm/yy hh:nn");
    m.fieldRef(13).visible = false;
    const QString nomes[] = {QStringLiteral("São Paulo – Ação “já” € ç"), QStringLiteral("O'Brien \"aspas\""),
                             QString(), QStringLiteral("Zé;x"), QStringLiteral("plain")};
    for (int r = 0; r < linhas; ++r) {
        const bool nulo = r % 11 == 3;
        auto ou = [&](const QVariant &v) { return nulo ? QVariant() : v; };
        const QString nome = nomes[r % 5];
        m.appendRow({r % 13 == 0 ? QVariant() : QVariant(nome), ou(r - 5000), ou(r * 7919),
                     ou(r % 2 ? double(r) * 1234567.891 : -double(r) / 3.0), ou(double(r % 97) / 8.0 + 1e15 * (r % 3 == 0)),
                     ou(qint64(r) * 922337203685477LL), ou(QStringLiteral("%1.%2").arg(r % 200 - 100).arg(r % 100, 2, 10, QChar(u'0'))),
                     ou(QDate(1899, 12, 30).addDays(r % 300 * 150)), ou(QDate(2026, 1, 1).addDays(r)),
                     ou(QDateTime(QDate(2000, 2, 29).addDays(r % 40), QTime(r % 24, r % 60, r % 7))),
                     ou(QTime(r % 24, r % 60, 0)), ou(r % 2 == 0), QStringLiteral("linha\r\n%1 \"ç\"").arg(r),
                     QStringLiteral("x")});
    }
}

QByteArray escreva(const Rows &r, const TOpcoesExportacaoTexto &opcoes, const QString &sep, const QString &caminho)
{
    QString erro;
    if (ExporteTexto(r, caminho, opcoes, &erro, sep).isEmpty())
        qWarning() << erro;
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestExporteTexto : public QObject
{
    Q_OBJECT
private slots:
    void igualPorCelula_data();
    void igualPorCelula();
    void dbfIgualPorCelula();
    void textoEmUtf8_data();
    void textoEmUtf8();
    void opcoesDaFonte_data();
    void opcoesDaFonte();
};

// The text kind of the save-as dispatch writes by the options its source carries (those
// of the analysis the rows come from).
void TestExporteTexto::opcoesDaFonte_data()
{
    QTest::addColumn<bool>("cabecalho");
    QTest::addColumn<bool>("numero");
    QTest::addColumn<QByteArray>("esperado");
    QTest::newRow("nenhuma") << false << false << QByteArray("\"a\";7\r\n\"b\";\r\n");
    QTest::newRow("cabecalho") << true << false << QByteArray("\"NOME\";\"QTD\"\r\n\"a\";7\r\n\"b\";\r\n");
    QTest::newRow("numero") << false << true << QByteArray("1;\"a\";7\r\n2;\"b\";\r\n");
    QTest::newRow("ambas") << true << true << QByteArray("\"#\";\"NOME\";\"QTD\"\r\n1;\"a\";7\r\n2;\"b\";\r\n");
}

void TestExporteTexto::opcoesDaFonte()
{
    QFETCH(bool, cabecalho);
    QFETCH(bool, numero);
    QFETCH(QByteArray, esperado);
    MemoryRows m;
    m.addField(Field(QStringLiteral("NOME"), FieldKind::String, 10));
    m.addField(Field(QStringLiteral("QTD"), FieldKind::Integer));
    m.appendRow({QStringLiteral("a"), 7});
    m.appendRow({QStringLiteral("b"), QVariant()});
    TFonteExportacao fonte;
    fonte.OpcoesTexto = {cabecalho, numero};
    fonte.Resultado = const_cast<Dataset *>(&m.dataset());
    QTemporaryDir dir;
    const QString alvo = dir.filePath(QStringLiteral("r.TXT"));
    QString erro;
    QCOMPARE(ExporteArquivos(8, alvo, fonte, &erro), QStringList{alvo});
    QFile f(alvo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), esperado);
}

// The texts go to the file as Qt's codec writes them, quotes doubled: two- and
// three-byte characters, a pair of surrogates and a lone one.
void TestExporteTexto::textoEmUtf8_data()
{
    QTest::addColumn<QString>("texto");
    QTest::newRow("ascii") << QStringLiteral("plain \"q\"");
    QTest::newRow("acentos") << QStringLiteral("São Paulo – Ação “já” € ç \"");
    QTest::newRow("par") << QString::fromUtf16(u"a\U0001F600b\"");
    QTest::newRow("solto") << QString::fromUtf16(u"a\xD800" u"b\"c\xDC00");
}

void TestExporteTexto::textoEmUtf8()
{
    QFETCH(QString, texto);
    MemoryRows m;
    m.addField(Field(QStringLiteral("NOME"), FieldKind::String, 40));
    m.appendRow({texto});
    QTemporaryDir dir;
    QString esperado = texto;
    esperado.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    const QByteArray linha = '"' + esperado.toUtf8() + "\"\r\n";
    QCOMPARE(escreva(m, {false, false}, QStringLiteral(";"), dir.filePath(QStringLiteral("a.txt"))), linha);
    QCOMPARE(escreva(SemColunas(m), {false, false}, QStringLiteral(";"), dir.filePath(QStringLiteral("b.txt"))), linha);
}

void TestExporteTexto::igualPorCelula_data()
{
    QTest::addColumn<int>("linhas");
    QTest::addColumn<bool>("cabecalho");
    QTest::addColumn<bool>("numero");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<bool>("vista");
    QTest::newRow("vazia") << 0 << true << true << QStringLiteral(";") << false;
    QTest::newRow("poucas") << 40 << false << false << QStringLiteral(";") << false;
    QTest::newRow("poucas, cabecalho, numero, tab") << 40 << true << true << QStringLiteral("\t") << false;
    // enough rows for the caches to fill, give up on non-repeating columns and start over
    QTest::newRow("muitas") << 70000 << true << false << QStringLiteral("|") << false;
    // the rows of a view in another order than the columns hold them, a computed field
    QTest::newRow("vista") << 3000 << true << true << QStringLiteral(";") << true;
}

void TestExporteTexto::igualPorCelula()
{
    QFETCH(int, linhas);
    QFETCH(bool, cabecalho);
    QFETCH(bool, numero);
    QFETCH(QString, sep);
    QFETCH(bool, vista);
    MemoryRows m;
    preencha(m, linhas);
    if (vista) {
        // Ordered by QTD_MASC descending, a row in four hidden, and the double of QTD
        // computed per row with a mask.
        Dataset &ds = const_cast<Dataset &>(m.dataset());
        Field dobro(QStringLiteral("DOBRO"), FieldKind::Float);
        dobro.calculated = true;
        dobro.displayFormat = QStringLiteral("#,##0.0");
        const int campoDobro = m.addField(dobro);
        ds.onCalcFields = [campoDobro](Dataset &d, int r) {
            if (!d.isNull(r, 1))
                d.setCalcValue(campoDobro, double(d.asInteger(r, 1)) * 2.5);
        };
        ds.onFilterRecord = [](const Dataset &, int r) { return r % 4 != 1; };
        ds.setFiltered(true);
        IndexDef ordem;
        ordem.name = QStringLiteral("ORDEM");
        ordem.fields = {QStringLiteral("QTD_MASC")};
        ordem.descending = true;
        ds.addIndex(ordem);
        ds.setIndexName(ordem.name);
        QCOMPARE(m.rowCount(), qint64(linhas - linhas / 4));
        QVERIFY(m.physicalRow(0) != 0);
    }
    QTemporaryDir dir;
    const TOpcoesExportacaoTexto opcoes{cabecalho, numero};
    const QByteArray tipado = escreva(m, opcoes, sep, dir.filePath(QStringLiteral("a.txt")));
    const QByteArray porCelula = escreva(SemColunas(m), opcoes, sep, dir.filePath(QStringLiteral("b.txt")));
    QVERIFY(!porCelula.isEmpty() || (linhas == 0 && !cabecalho));
    // one line per row and the header, and the line break inside each memo
    QCOMPARE(tipado.count("\r\n"), qsizetype(2 * m.rowCount() + (cabecalho ? 1 : 0)));
    if (tipado != porCelula) {
        const QList<QByteArray> a = tipado.split('\n'), b = porCelula.split('\n');
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            QCOMPARE(a[i], b[i]);
        QCOMPARE(a.size(), b.size());
    }
}

// dBase reads integers, booleans and dates from the typed columns too.
void TestExporteTexto::dbfIgualPorCelula()
{
    MemoryRows m;
    preencha(m, 500);
    QTemporaryDir dir;
    auto leia = [](const QString &caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // one folder each: the memo file carries the table's name
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")) && QDir(dir.path()).mkpath(QStringLiteral("b")));
    QString erro;
    QCOMPARE(ExporteDBF(m, dir.filePath(QStringLiteral("a/t.dbf")), &erro).size(), 2);
    QCOMPARE(ExporteDBF(SemColunas(m), dir.filePath(QStringLiteral("b/t.dbf")), &erro).size(), 2);
    const QByteArray a = leia(dir.filePath(QStringLiteral("a/t.dbf")));
    QVERIFY(a.size() > 500 * 100);
    QCOMPARE(a, leia(dir.filePath(QStringLiteral("b/t.dbf"))));
    // QTD (after NOME's 40 characters) right-aligned in 11 as "%11.0f" writes it; blank when
    // null. The hidden field is not in the file (as in the other exports of the grid).
    QCOMPARE(qFromLittleEndian<quint16>(a.constData() + 8), quint16(32 + 32 * (m.fieldCount() - 1) + 1));
    const int inicio = 32 + 32 * (m.fieldCount() - 1) + 1, registro = int(a.size() - 1 - inicio) / 500;
    for (int r : {0, 3, 250, 499}) {
        const QByteArray qtd = a.mid(inicio + r * registro + 1 + 40, 11);
        QCOMPARE(qtd, r % 11 == 3 ? QByteArray(11, ' ') : QString::asprintf("%11.0f", double(r - 5000)).toLatin1());
    }
    QCOMPARE(leia(dir.filePath(QStringLiteral("a/t.dbt"))), leia(dir.filePath(QStringLiteral("b/t.dbt"))));
}

QTEST_GUILESS_MAIN(TestExporteTexto)
#include "tst_exportetexto.moc"
