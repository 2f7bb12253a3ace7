// Every export kind written from one small fixture (accents, nulls, big numbers, dates)
// and read back by a reader of its own: pdftotext, xlrd, dbfread, unrtf, Python's HTML
// parser, image readers and the metafile converters. Then the refusals: a folder that
// cannot be written, a full disk and a bad file name leave no file behind.
#include "tests/common/discocheio.h"
#include "tests/common/especiais.h"
#include "tests/common/leitores.h"
#include "output/qvudocumento.h"
#include "output/qvuexportadados.h"
#include "output/qvuexportagrade.h"
#include "output/qvugravacao.h"
#include "output/qvusaida.h"
#include "core/qvumensageiro.h"
#include "platform/dataset/dataset.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ombrix::dataset;
using namespace ombrix::relatorio;

namespace {

// Writes every export kind from one fixture and reads each result back with an outside program or
// a Qt reader, so the checks judge the bytes on disk. Grid exports come from preencha's MemoryRows
// and document exports from relatorio's three-page report. rode and python run the readers and
// hand back their output, and sobras lists every entry of a folder, hidden ones included, to count
// what was left. The later slots drive TArquivosDestino directly: pages written aside and moved
// into place by Conclua, its refusals with their reasons, and RemoveSobrasDestino on folders a
// killed output left. kAcentos mixes Latin-1 letters with the dash, curly quotes and euro sign,
// which Latin-1 lacks.
const QString kAcentos = QStringLiteral("São Paulo – Ação “já” € ç");
// 338 characters: 18 for the prefix and 40 times the 8 of "coração "; the DBF export puts it in
// the memo file, and the disk-full test repeats it to grow the output fast.
const QString kMemo = QStringLiteral("Observação longa: ") + QString(QStringLiteral("coração ")).repeated(40);

// Three rows: the first fills every field kind, the second leaves all but NOME null with an
// apostrophe and double quotes in the name, and the third has a negative integer, -0.50 and false.
void preencha(MemoryRows &m)
{
    m.addField(Field(QStringLiteral("NOME"), FieldKind::String, 40));
    m.addField(Field(QStringLiteral("OBS"), FieldKind::Memo));
    m.addField(Field(QStringLiteral("QTD"), FieldKind::Integer));
    m.addField(Field(QStringLiteral("VALOR"), FieldKind::FMTBcd, 18, 2));
    m.addField(Field(QStringLiteral("DATA"), FieldKind::Date));
    m.addField(Field(QStringLiteral("ATIVO"), FieldKind::Boolean));
    // VALOR goes in as text with 11 integer digits, so the DBF reader must get back 12345678901.25
    // with both decimals.
    m.appendRow({kAcentos, kMemo, 42, QStringLiteral("12345678901.25"), QDate(2026, 3, 31), true});
    m.appendRow({QStringLiteral("O'Brien \"aspas\""), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    m.appendRow({QStringLiteral("Zé"), QStringLiteral("curto"), -7, QStringLiteral("-0.50"), QDate(1999, 12, 31), false});
}

TPrimitivo texto(double x, double y, const QString &t, bool negrito = false)
{
    TPrimitivo p;
    // Each text sits in a 60 by 6 box at the given corner, in the same units as the 210 by 297
    // pages.
    p.Ret = QRectF(x, y, 60, 6);
    p.Texto = t;
    p.TamanhoFonte = 10;
    p.Negrito = negrito;
    return p;
}

// Three pages alike but for the footer 'Página n de 3', which the readers look for in the last
// page's output; the report title is also each page's bold first text.
TDocumentoRelatorio relatorio()
{
    TDocumentoRelatorio d;
    d.Titulo = QStringLiteral("Relatório de Vendas");
    for (int n = 1; n <= 3; ++n) {
        TPagina p;
        p.Numero = n;
        p.Tamanho = QSizeF(210, 297);
        p.Itens.push_back(texto(10, 10, QStringLiteral("Relatório de Vendas"), true));
        p.Itens.push_back(texto(10, 20, kAcentos));
        p.Itens.push_back(texto(80, 20, QStringLiteral("1.234,50")));
        p.Itens.push_back(texto(10, 280, QStringLiteral("Página %1 de 3").arg(n)));
        TPrimitivo l;
        l.Tipo = TTipoPrimitivo::Linha;
        // A zero-height rectangle draws a horizontal rule at y 18, between the title row at 10 and
        // the texts at 20.
        l.Ret = QRectF(10, 18, 190, 0);
        p.Itens.push_back(l);
        TPrimitivo r;
        r.Tipo = TTipoPrimitivo::Retangulo;
        // The frame sits 5 units in from every edge: 5+200 and 5+287 leave 5 to the right and
        // bottom of 210 by 297.
        r.Ret = QRectF(5, 5, 200, 287);
        p.Itens.push_back(r);
        d.Paginas.push_back(p);
    }
    return d;
}

QString rode(const QString &programa, const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.start(programa, args);
    // Waits at most 60 seconds; ok is true only when the program finished in time, exited normally
    // and returned 0, while stdout followed by stderr is returned either way, so a failing
    // reader's message reaches the QVERIFY2 text.
    const bool terminou = p.waitForFinished(60000);
    if (ok)
        *ok = terminou && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Debian's own Python holds the readers (xlrd, dbfread).
QString python(const QString &script, const QStringList &args)
{
    bool ok = false;
    const QString saida = rode(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args, &ok);
    // A failed run gets the FALHOU prefix, so comparisons against exact expected lines fail and
    // print the reader's error.
    return ok ? saida : QStringLiteral("FALHOU: ") + saida;
}

bool temPrograma(const QString &nome) { return !QStandardPaths::findExecutable(nome).isEmpty(); }

QStringList sobras(const QString &pasta)
{
    // Hidden entries are listed too, so a dot-named folder aside such as .ombrix-* counts as a
    // leftover.
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestExportes : public QObject
{
    Q_OBJECT
private slots:
    void grade_data();
    void grade();
    void documento_data();
    void documento();
    void recusas_data();
    void recusas();
    void discoCheio();
    void paginasNaoSubstituidasPelaMetade_data();
    void paginasNaoSubstituidasPelaMetade();
    void sobrasDeSaidaMorta();
    void despacho();
    void papel();
    void arquivoPagina();
};

// Four grid writers, each picked in grade by the file's extension.
void TestExportes::grade_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::newRow("texto") << QStringLiteral("x.txt");
    QTest::newRow("dbase") << QStringLiteral("x.dbf");
    QTest::newRow("html") << QStringLiteral("x.htm");
    QTest::newRow("tabela local") << QStringLiteral("x.DAT");
}

void TestExportes::grade()
{
    QFETCH(QString, arquivo);
    // A fresh folder per row makes the leftover count below exact.
    QTemporaryDir dir;
    const QString caminho = dir.filePath(arquivo);
    MemoryRows m;
    preencha(m);
    QString erro;
    QStringList escritos;
    // The upper-cased extension chooses the writer; anything not TXT, DBF or HTM, here only DAT,
    // goes to the local table, which takes a non-const Dataset, hence the const_cast.
    const QString ext = QFileInfo(arquivo).suffix().toUpper();
    if (ext == QLatin1String("TXT"))
        escritos = ExporteTexto(m, caminho, {true, true}, &erro);
    else if (ext == QLatin1String("DBF"))
        escritos = ExporteDBF(m, caminho, &erro);
    else if (ext == QLatin1String("HTM"))
        escritos = ExporteHtmlGrade(m, caminho, QStringLiteral("Título"), &erro);
    else
        escritos = ExporteTabelaLocal(const_cast<Dataset &>(m.dataset()), caminho, &erro);
    // An empty list means failure, with the reason in erro.
    QVERIFY2(!escritos.isEmpty(), qPrintable(erro));
    // The target itself must be the first file named; any others follow it.
    QCOMPARE(escritos.first(), caminho);
    for (const QString &e : escritos)
        QVERIFY(QFile::exists(e));
    // Nothing else is left in the folder (no folder aside).
    QCOMPARE(sobras(dir.path()).size(), escritos.size());

    if (ext == QLatin1String("TXT")) {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Lines end in CRLF.
        const QStringList linhas = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        // The header starts with a '#' column for the row number, every title quoted and ';'
        // between.
        QCOMPARE(linhas.at(0), QStringLiteral("\"#\";\"NOME\";\"OBS\";\"QTD\";\"VALOR\";\"DATA\";\"ATIVO\""));
        QVERIFY2(linhas.at(1).startsWith(QStringLiteral("1;\"") + kAcentos + QStringLiteral("\";")), qPrintable(linhas.at(1)));
        QVERIFY(linhas.at(1).contains(QStringLiteral("31/03/2026")));
        // Row 2 is its number, the name with each double quote doubled, then five empty fields for
        // its five nulls.
        QCOMPARE(linhas.at(2), QStringLiteral("2;\"O'Brien \"\"aspas\"\"\";;;;;"));
    } else if (ext == QLatin1String("DBF")) {
        QCOMPARE(escritos.size(), 2);  // the memo file beside it
        QVERIFY(escritos.at(1).endsWith(QLatin1String(".dbt")));
        // The script prints the field definitions as one JSON line, then one line per record;
        // char_decode_errors='strict' makes any byte invalid in the table's encoding fail the run.
        const QString s = python(QStringLiteral(
                                     "import sys,json,dbfread\n"
                                     "t=dbfread.DBF(sys.argv[1],char_decode_errors='strict')\n"
                                     "print(json.dumps([[f.name,f.type,f.length,f.decimal_count] for f in t.fields]))\n"
                                     "for r in t: print(json.dumps(r,default=str,ensure_ascii=False))\n"),
                                 {caminho});
        const QStringList l = s.trimmed().split(QLatin1Char('\n'));
        // One line of fields plus one per fixture row.
        QVERIFY2(l.size() == 4, qPrintable(s));
        // VALOR, declared 18,2, comes out as N of width 20 with 2 decimals; OBS becomes a memo
        // field M of width 10.
        QCOMPARE(l.at(0), QStringLiteral("[[\"NOME\", \"C\", 40, 0], [\"OBS\", \"M\", 10, 0], [\"QTD\", \"N\", 11, 0], "
                                         "[\"VALOR\", \"N\", 20, 2], [\"DATA\", \"D\", 8, 0], [\"ATIVO\", \"L\", 1, 0]]"));
        QCOMPARE(l.at(1), QStringLiteral("{\"NOME\": \"%1\", \"OBS\": \"%2\", \"QTD\": 42, \"VALOR\": 12345678901.25, "
                                         "\"DATA\": \"2026-03-31\", \"ATIVO\": true}")
                              .arg(kAcentos, kMemo));
        // The null row reads back as JSON null in each field, not as empty strings or zeros.
        QCOMPARE(l.at(2), QStringLiteral("{\"NOME\": \"O'Brien \\\"aspas\\\"\", \"OBS\": null, \"QTD\": null, \"VALOR\": null, "
                                         "\"DATA\": null, \"ATIVO\": null}"));
        QCOMPARE(l.at(3), QStringLiteral("{\"NOME\": \"Zé\", \"OBS\": \"curto\", \"QTD\": -7, \"VALOR\": -0.5, "
                                         "\"DATA\": \"1999-12-31\", \"ATIVO\": false}"));
    } else if (ext == QLatin1String("HTM")) {
        // Collects the text inside every td, th and title, one entry per element in order, joined
        // by '|'.
        const QString s = python(QStringLiteral(
                                     "import sys,html.parser\n"
                                     "class P(html.parser.HTMLParser):\n"
                                     "  def __init__(s): super().__init__(); s.c=[]; s.em=False\n"
                                     "  def handle_starttag(s,t,a): s.em = t in ('td','th','title'); s.c.append('') if s.em else None\n"
                                     "  def handle_endtag(s,t): s.em=False\n"
                                     "  def handle_data(s,d):\n"
                                     "    if s.em: s.c[-1]+=d\n"
                                     "p=P(); p.feed(open(sys.argv[1],encoding='utf-8').read()); print('|'.join(p.c))\n"),
                                 {caminho});
        // The title comes first, then the six headings, then the first row's name and memo.
        QVERIFY2(s.startsWith(QStringLiteral("Título|NOME|OBS|QTD|VALOR|DATA|ATIVO|") + kAcentos + u'|' + kMemo),
                 qPrintable(s));
        // Row 2's five null cells come out empty.
        QVERIFY(s.contains(QStringLiteral("O'Brien \"aspas\"|||||")));
    } else {
        {
            // Named so the connection can be removed after this block; db and q go out of scope
            // first, since Qt warns and keeps a connection still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("leitura"));
            db.setDatabaseName(caminho);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The table is named x after the file x.DAT; rowid order is the order the rows were
            // written.
            QVERIFY(q.exec(QStringLiteral("select NOME, OBS, QTD, DATA from x order by rowid")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), kAcentos);
            QCOMPARE(q.value(1).toString(), kMemo);
            QCOMPARE(q.value(2).toInt(), 42);
            QVERIFY(q.next());
            // Row 2's null QTD must read back as SQL NULL, not 0.
            QVERIFY(q.value(2).isNull());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("leitura"));
    }
}

// arquivos is how many files a kind writes for the three-page report: 1 where one file holds all
// pages, 3 where each page has its own.
void TestExportes::documento_data()
{
    QTest::addColumn<QString>("extensao");
    QTest::addColumn<int>("arquivos");
    QTest::newRow("pdf") << QStringLiteral("PDF") << 1;
    QTest::newRow("bmp") << QStringLiteral("BMP") << 3;
    QTest::newRow("jpeg") << QStringLiteral("JPEG") << 3;
    QTest::newRow("gif") << QStringLiteral("GIF") << 3;
    QTest::newRow("html") << QStringLiteral("HTM") << 3;
    QTest::newRow("rtf") << QStringLiteral("RTF") << 1;
    QTest::newRow("xls") << QStringLiteral("XLS") << 1;
    QTest::newRow("emf") << QStringLiteral("EMF") << 3;
    QTest::newRow("wmf") << QStringLiteral("WMF") << 3;
}

void TestExportes::documento()
{
    QFETCH(QString, extensao);
    QFETCH(int, arquivos);
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("rel.") + extensao.toLower());
    QString erro;
    const QStringList escritos = GraveDocumento(relatorio(), caminho, MotorDocumento(extensao), {}, &erro);
    QVERIFY2(escritos.size() == arquivos, qPrintable(erro + escritos.join(u',')));
    QCOMPARE(sobras(dir.path()).size(), arquivos);
    // Page files are numbered with four digits before the extension: the third page of rel.bmp is
    // rel0003.bmp.
    if (arquivos > 1)
        QCOMPARE(escritos.at(2), dir.filePath(QStringLiteral("rel0003.") + extensao.toLower()));

    const QString primeiro = escritos.first();
    QString lido;
    if (extensao == QLatin1String("PDF")) {
        // pdfinfo must report 3 pages and the title in the metadata.
        QVERIFY(rode(QStringLiteral("pdfinfo"), {primeiro}).contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
        QVERIFY(rode(QStringLiteral("pdfinfo"), {primeiro}).contains(QStringLiteral("Relatório de Vendas")));
        // '-' sends the text to stdout, which rode returns.
        lido = rode(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), primeiro, QStringLiteral("-")});
        QVERIFY(lido.contains(QStringLiteral("Página 3 de 3")));
    } else if (extensao == QLatin1String("BMP") || extensao == QLatin1String("JPEG") || extensao == QLatin1String("GIF")) {
        for (const QString &e : escritos) {
            QImageReader r(e);
            // QImageReader reports JPEG files as 'jpeg' and the others by their lower-case
            // extension, so each file's contents must match its name.
            QCOMPARE(QString::fromLatin1(r.format()), extensao == QLatin1String("JPEG") ? QStringLiteral("jpeg") : extensao.toLower());
            const QImage img = r.read();
            QVERIFY2(!img.isNull(), qPrintable(r.errorString()));
            // 210 / 25.4 × 96 = 793.7 and 297 / 25.4 × 96 = 1122.5, rounded to 794 by 1123.
            QCOMPARE(img.size(), QSize(794, 1123));  // A4 at 96 dpi
            // Not blank: the page's texts leave dark pixels on the white paper (a blank or
            // an all-black page fails).
            const QImage cinza = img.convertToFormat(QImage::Format_Grayscale8);
            qint64 escuros = 0;
            for (int y = 0; y < cinza.height(); ++y) {
                const uchar *linha = cinza.constScanLine(y);
                for (int x = 0; x < cinza.width(); ++x)
                    escuros += linha[x] < 128;
            }
            const qint64 total = qint64(cinza.width()) * cinza.height();
            // 794 by 1123 is 891662 pixels, so the bound is 222915 dark ones; over 500 rules out a
            // blank page and under a quarter an all-black one.
            QVERIFY2(escuros > 500 && escuros < total / 4, qPrintable(QStringLiteral("%1 dark pixels").arg(escuros)));
        }
        // Images have no text, so the common text checks at the end are skipped.
        return;
    } else if (extensao == QLatin1String("HTM")) {
        // The third page's file is read, so its footer must be 'Página 3 de 3'; empty pieces and
        // those starting with '.' are dropped.
        lido = python(QStringLiteral("import sys,html.parser\n"
                                     "class P(html.parser.HTMLParser):\n"
                                     "  def __init__(s): super().__init__(); s.t=[]\n"
                                     "  def handle_data(s,d): s.t.append(d.strip())\n"
                                     "p=P(); p.feed(open(sys.argv[1],encoding='utf-8').read()); print('|'.join(x for x in p.t if x and not x.startswith('.')))\n"),
                      {escritos.at(2)});
        QVERIFY(lido.contains(QStringLiteral("Página 3 de 3")));
    } else if (extensao == QLatin1String("RTF")) {
        // unrtf writes its text in Latin-1 and a stand-in for what Latin-1 lacks.
        QProcess p;
        p.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), primeiro});
        QVERIFY(p.waitForFinished(60000));
        lido = QString::fromLatin1(p.readAllStandardOutput());
        QVERIFY2(lido.contains(QStringLiteral("Página 3 de 3")), qPrintable(lido));
        // Only pieces of kAcentos made of Latin-1 letters are looked for, as the dash, curly
        // quotes and euro cannot come back as themselves; the return below skips the full kAcentos
        // check at the end.
        for (const char *s : {"São Paulo ", " Ação ", "já"})
            QVERIFY2(lido.contains(QString::fromUtf8(s)), s);
        QCOMPARE(lido.count(QStringLiteral("Relatório de Vendas")), 4);  // the title and one per page
        return;
    } else if (extensao == QLatin1String("XLS")) {
        lido = python(QStringLiteral("import sys,xlrd\n"
                                     "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                     "for r in range(s.nrows): print('|'.join(repr(c.value) for c in s.row(r)))\n"),
                      {primeiro});
        // The text '1.234,50' must come back as the float 1234.5, not as a string.
        QVERIFY2(lido.contains(QStringLiteral("1234.5")), qPrintable(lido));  // a number cell
        // Text cells print as quoted repr strings.
        QVERIFY(lido.contains(QStringLiteral("'Página 3 de 3'")));
    } else if (extensao == QLatin1String("EMF")) {
        OMBRIX_REQUIRE_PROGRAM("emf2svg-conv", "emf2svg");
        const QString svg = dir.filePath(QStringLiteral("p.svg"));
        bool ok = false;
        // Converts the metafile's first page to SVG, whose text the common checks then search.
        rode(QStringLiteral("emf2svg-conv"), {QStringLiteral("-i"), primeiro, QStringLiteral("-o"), svg}, &ok);
        QVERIFY(ok);
        QFile f(svg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        lido = QString::fromUtf8(f.readAll());
    } else if (extensao == QLatin1String("WMF")) {
        OMBRIX_REQUIRE_PROGRAM("wmf2svg", "libwmf-bin");
        const QString svg = dir.filePath(QStringLiteral("p.svg"));
        bool ok = false;
        rode(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), svg, primeiro}, &ok);
        QVERIFY(ok);
        QFile f(svg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // wmf2svg copies the text's bytes as they are: code page 1252.
        lido = QStringDecoder("windows-1252").decode(f.readAll());
    }
    // Every kind that gets here must carry the title and the accented text, the latter as is or
    // HTML-escaped.
    QVERIFY2(lido.contains(QStringLiteral("Relatório de Vendas")), qPrintable(lido.left(2000)));
    QVERIFY2(lido.contains(kAcentos) || lido.contains(kAcentos.toHtmlEscaped()), qPrintable(lido.left(3000)));
}

// Refusals are tried on a single-file document, a file-per-page image kind and the two grid kinds
// with writers of their own.
void TestExportes::recusas_data()
{
    QTest::addColumn<QString>("extensao");
    QTest::newRow("pdf") << QStringLiteral("pdf");
    QTest::newRow("jpeg") << QStringLiteral("jpeg");
    QTest::newRow("dbf") << QStringLiteral("dbf");
    QTest::newRow("dat") << QStringLiteral("DAT");
}

void TestExportes::recusas()
{
    QFETCH(QString, extensao);
    QTemporaryDir dir;
    // A folder that cannot be written (root writes everywhere but in /proc).
    QString fechada = dir.filePath(QStringLiteral("fechada"));
    QDir().mkpath(fechada);
    QFile::setPermissions(fechada, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (::geteuid() == 0)
        fechada = QStringLiteral("/proc");
    MemoryRows m;
    preencha(m);
    // Each branch answers the list of files written and fills erro on failure.
    auto exporte = [&](const QString &caminho, QString *erro) {
        if (extensao == QLatin1String("dbf"))
            return ExporteDBF(m, caminho, erro);
        if (extensao == QLatin1String("DAT"))
            return ExporteTabelaLocal(const_cast<Dataset &>(m.dataset()), caminho, erro);
        return GraveDocumento(relatorio(), caminho, MotorDocumento(extensao), {}, erro);
    };
    // Four targets, each to be refused: inside the closed folder, a name with a newline, a
    // 300-character name beyond the usual 255-byte limit on a name, and a file in a folder that
    // does not exist.
    const QStringList alvos{fechada + QStringLiteral("/x.") + extensao,
                            dir.filePath(QStringLiteral("a\nb.") + extensao),
                            dir.filePath(QString(300, QLatin1Char('n')) + u'.' + extensao),
                            dir.filePath(QStringLiteral("falta/x.") + extensao)};
    for (const QString &alvo : alvos) {
        QString erro;
        QVERIFY2(exporte(alvo, &erro).isEmpty(), qPrintable(alvo));
        QVERIFY(!erro.isEmpty());
        // MensagemFalhaArquivo puts the reason under a fixed heading ending in CRLF.
        QVERIFY(MensagemFalhaArquivo(erro).startsWith(QStringLiteral("Não foi possível gerar o arquivo:\r\n")));
    }
    // After the four refusals only the closed folder is left, and it is empty.
    QCOMPARE(sobras(dir.path()), QStringList{QStringLiteral("fechada")});
    QVERIFY(sobras(dir.filePath(QStringLiteral("fechada"))).isEmpty());
    // The reason names what stands in the way: a missing folder, or a file where a folder
    // should be.
    QCOMPARE(TArquivosDestino(dir.filePath(QStringLiteral("falta/x.") + extensao)).Erro(),
             QStringLiteral("A pasta não existe: ") + dir.filePath(QStringLiteral("falta")));
    // A plain file, so that a path through it can be asked for; the reason must name that file.
    QFile arquivo(dir.filePath(QStringLiteral("arquivo")));
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    QCOMPARE(TArquivosDestino(dir.filePath(QStringLiteral("arquivo/sub/x.") + extensao)).Erro(),
             QStringLiteral("O caminho não é uma pasta, e sim um arquivo: ") + arquivo.fileName());
    QFile::remove(arquivo.fileName());
    QFile::setPermissions(dir.filePath(QStringLiteral("fechada")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                      QFileDevice::ExeOwner);
    // A pipe under the target's name is never replaced by the file: refused at once.
    // (An image gives a file per page: its first page's name is the one taken.)
    const QString fila = dir.filePath(QStringLiteral("fila.") + extensao);
    // For jpeg the pipe stands at page 1's name, such as fila0001.jpeg, since that is the first
    // file the export takes.
    const QString primeiro = extensao == QLatin1String("jpeg") ? ArquivoPagina(fila, 1) : fila;
    QCOMPARE(::mkfifo(QFile::encodeName(primeiro).constData(), 0600), 0);
    QString erro;
    // Opening a pipe for writing waits for a reader, so a writer that opened it would hang here
    // instead of answering empty.
    QVERIFY(exporte(fila, &erro).isEmpty());
    QVERIFY2(erro.contains(QStringLiteral("não é um arquivo comum (é um pipe)")), qPrintable(erro));
    struct stat no {};
    // lstat checks the entry itself: still the pipe, not replaced by a file.
    QCOMPARE(::lstat(QFile::encodeName(primeiro).constData(), &no), 0);
    QVERIFY(S_ISFIFO(no.st_mode));
}

// A page file that cannot take its place (a full disk while the pages are written, or a
// pipe that stands at a later page's name when they are renamed) fails the whole output:
// every earlier page stays as it was, and a page that had none before is not left.
void TestExportes::paginasNaoSubstituidasPelaMetade_data()
{
    QTest::addColumn<bool>("anteriores");  // the three pages exist from an earlier output
    QTest::addColumn<QString>("falha");    // "disco cheio" or "pipe na página 2"
    QTest::newRow("disco cheio sobre páginas anteriores") << true << QStringLiteral("disco cheio");
    QTest::newRow("pipe na segunda, sobre páginas anteriores") << true << QStringLiteral("pipe na página 2");
    QTest::newRow("pipe na segunda, sem páginas anteriores") << false << QStringLiteral("pipe na página 2");
}

void TestExportes::paginasNaoSubstituidasPelaMetade()
{
    QFETCH(bool, anteriores);
    QFETCH(QString, falha);
    QTemporaryDir dir;
    // ArquivoPagina names the pages R0001.JPG to R0003.JPG for this target.
    const QString alvo = dir.filePath(QStringLiteral("R.JPG"));
    QStringList paginas;
    for (int n = 1; n <= 3; ++n) {
        paginas << ArquivoPagina(alvo, n);
        if (anteriores) {
            QFile f(paginas.last());
            // Each old page starts with 'anterior n', so the checks below can tell old pages from
            // new.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("anterior " + QByteArray::number(n)) > 0);
        }
    }
    QString erro;
    if (falha == QLatin1String("disco cheio")) {
        ombrix::test::DiscoCheio cheio(20 * 1024);
        // The whole output must fail, with the system's text for EFBIG in its reason.
        QVERIFY(GraveDocumento(relatorio(), alvo, MotorDocumento(QStringLiteral("jpeg")), {}, &erro).isEmpty());
        QVERIFY2(erro.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(erro));
    } else {
        // The pages written aside, the pipe put at page 2's name before they move.
        TArquivosDestino d(alvo);
        // Each page is written to the aside path Caminho gives for its final name, with 'nova'
        // content.
        for (const QString &p : std::as_const(paginas))
            QVERIFY(d.Grave(d.Caminho(p), "nova " + p.toUtf8()));
        if (anteriores)
            QFile::remove(paginas[1]);
        QCOMPARE(::mkfifo(QFile::encodeName(paginas[1]).constData(), 0600), 0);
        // Conclua moves the pages into place and must fail on the pipe at page 2's name.
        QVERIFY(!d.Conclua());
        erro = d.Erro();
        QVERIFY2(erro.contains(QStringLiteral("(é um pipe)")), qPrintable(erro));
        // The pipe goes and page 2 leaves the list, its old content having been removed by the
        // test itself, so only pages 1 and 3 are checked.
        QFile::remove(paginas[1]);
        paginas.removeAt(1);
    }
    // With earlier pages, each still holds its 'anterior' content, page 1 included though it comes
    // before the failing page; without them, none may exist.
    for (int i = 0; i < paginas.size(); ++i) {
        QFile f(paginas[i]);
        if (!anteriores) {
            QVERIFY2(!f.exists(), qPrintable(paginas[i]));
            continue;
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(f.readAll().startsWith("anterior "), qPrintable(paginas[i]));
    }
    // Nothing of the output is left beside them.
    for (const QString &n : sobras(dir.path()))
        QVERIFY2(!n.startsWith(QLatin1String(".ombrix-")), qPrintable(n));
}

// What an output whose program was killed left aside in the folder goes at the next output
// to that folder; the folder aside of an output in progress (held) stays, and so does one
// just made, and a user's own folder whose name begins alike.
void TestExportes::sobrasDeSaidaMorta()
{
    QTemporaryDir dir;
    // Its last change half a minute ago.
    const auto envelhece = [](const QString &Pasta) {
        const timeval antes{::time(nullptr) - 30, 0};
        const timeval tempos[2] = {antes, antes};
        return ::utimes(QFile::encodeName(Pasta).constData(), tempos) == 0;
    };
    // An output killed while it wrote its file aside.
    const pid_t filho = ombrix::test::filhoQueEspera([&] {
        auto *morta = new TArquivosDestino(dir.filePath(QStringLiteral("x.pdf")));
        return morta->Grave(morta->Caminho(dir.filePath(QStringLiteral("x.pdf"))), "%PDF-");
    });
    QVERIFY(filho > 0);
    ombrix::test::mate(filho);
    const QStringList mortas = sobras(dir.path());
    // The killed child left exactly one entry: its folder aside.
    QCOMPARE(mortas.size(), 1);
    QVERIFY(envelhece(dir.filePath(mortas.first())));
    // A user's folders of like names, old.
    for (const char *n : {".ombrix-fotos", ".ombrix-AbC123"}) {
        QVERIFY(QDir(dir.path()).mkpath(QLatin1String(n) + QStringLiteral("/dentro")));
        QVERIFY(envelhece(dir.filePath(QLatin1String(n))));
    }
    // A fresh, not aged folder with the same prefix, which must stay too.
    QDir().mkpath(dir.filePath(QStringLiteral(".ombrix-nova")));
    TArquivosDestino viva(dir.filePath(QStringLiteral("y.pdf")));
    // Making this output is what clears the killed one's folder.
    QVERIFY(viva.Valido());
    // Its folder aside is the parent of the aside path it gives for y.pdf.
    const QString aside = QFileInfo(viva.Caminho(dir.filePath(QStringLiteral("y.pdf")))).path();
    // The killed output's folder went as this output began. (The new folder may bear its
    // name: a forked child draws the same random names as its parent.)
    QVERIFY(!QFileInfo::exists(dir.filePath(mortas.first() + QStringLiteral("/x.pdf"))));
    // Aged as well, so only being held keeps it from removal.
    QVERIFY(envelhece(aside));
    // Nothing is left to remove: the dead output's folder already went, and the rest must stay.
    QCOMPARE(RemoveSobrasDestino(dir.path()), 0);
    QStringList ficam{QStringLiteral(".ombrix-nova"), QStringLiteral(".ombrix-fotos"), QStringLiteral(".ombrix-AbC123"),
                      QFileInfo(aside).fileName()};
    ficam.sort();
    // The folder lists its names without regard to case; the held one's random name may
    // sort either side of the others.
    QStringList resto = sobras(dir.path());
    resto.sort();
    QCOMPARE(resto, ficam);
}

void TestExportes::discoCheio()
{
    // A limit on the file size stands for a full disk: the write fails with EFBIG.
    QTemporaryDir dir;
    MemoryRows m;
    preencha(m);
    // 3000 more rows, each with the 338-character memo, push every export far past the 64 KiB
    // limit below.
    for (int i = 0; i < 3000; ++i)
        m.appendRow({kAcentos, kMemo, i, QStringLiteral("1.5"), QDate(2026, 1, 1), true});
    // An old x.txt shows that a failed export leaves the previous file as it was.
    const QString antigo = dir.filePath(QStringLiteral("x.txt"));
    {
        QFile f(antigo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("antigo");
    }
    // SIGXFSZ would end the process when a write passes the size limit; with it ignored, the write
    // fails with EFBIG instead.
    auto *anterior = std::signal(SIGXFSZ, SIG_IGN);
    rlimit velho{};
    getrlimit(RLIMIT_FSIZE, &velho);
    rlimit novo = velho;
    // Only the soft limit is lowered, to 65536 bytes, so it can be raised back.
    novo.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &novo), 0);
    QString e1, e2, e3;
    const QStringList txt = ExporteTexto(m, antigo, {}, &e1);
    const QStringList dbf = ExporteDBF(m, dir.filePath(QStringLiteral("x.dbf")), &e2);
    const QStringList xls = ExporteSylkGrade(m, dir.filePath(QStringLiteral("x.xls")), &e3);
    // Restored before any check, since a failing QVERIFY returns at once and would leave the limit
    // and signal for the later tests.
    setrlimit(RLIMIT_FSIZE, &velho);
    std::signal(SIGXFSZ, anterior);
    QVERIFY(txt.isEmpty() && dbf.isEmpty() && xls.isEmpty());
    QVERIFY(!e1.isEmpty() && !e2.isEmpty() && !e3.isEmpty());
    // The old file is untouched and nothing else is there.
    QCOMPARE(sobras(dir.path()), QStringList{QStringLiteral("x.txt")});
    QFile f(antigo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("antigo"));
}

void TestExportes::despacho()
{
    // The same entry for the menus and the task runner: the page and the extension choose
    // the writer and answers the files written.
    QTemporaryDir dir;
    MemoryRows m;
    preencha(m);
    const TDocumentoRelatorio doc = relatorio();
    TFonteExportacao f;
    f.Resultado = const_cast<Dataset *>(&m.dataset());
    f.Documento = &doc;
    QString erro;
    // With page 8 a DBF gives two files, the table and its memo; with page 10 a JPEG gives one
    // file per report page.
    QCOMPARE(ExporteArquivos(8, dir.filePath(QStringLiteral("r.DBF")), f, &erro).size(), 2);
    QCOMPARE(ExporteArquivos(10, dir.filePath(QStringLiteral("r.JPEG")), f, &erro).size(), 3);
    QVERIFY(ExporteArquivos(8, dir.filePath(QStringLiteral("r.PDF")), f, &erro).isEmpty());  // not a grid kind
    QVERIFY(!erro.isEmpty());
    // DBF is not offered for page 10, while '.xls', leading dot and all, is for page 12.
    QVERIFY(!ExportacaoDisponivel(10, QStringLiteral("DBF"), f));
    QVERIFY(ExportacaoDisponivel(12, QStringLiteral(".xls"), f));

    // The local table: a failure is told as an error and answers false.
    TMensageiroGravador msg;
    QVERIFY(GraveResultadoTabela(*f.Resultado, dir.filePath(QStringLiteral("t.DAT")), msg));
    QVERIFY(msg.Registros.isEmpty());
    // The missing folder makes it fail with one message, of kind Erro, under the same heading
    // MensagemFalhaArquivo gives.
    QVERIFY(!GraveResultadoTabela(*f.Resultado, dir.filePath(QStringLiteral("falta/t.DAT")), msg));
    QCOMPARE(msg.Registros.size(), 1);
    QCOMPARE(msg.Registros.first().Tipo, TTipoMensagem::Erro);
    QVERIFY(msg.Registros.first().Texto.startsWith(QStringLiteral("Não foi possível gerar o arquivo:\r\n")));
}

void TestExportes::papel()
{
    // Env9 maps to Envelope10 as well; Default gives A4 and qr11X17 Tabloid.
    QCOMPARE(TamanhoPapelDocumento(QStringLiteral("Env10")), QPageSize::Envelope10);
    QCOMPARE(TamanhoPapelDocumento(QStringLiteral("Env9")), QPageSize::Envelope10);
    QCOMPARE(TamanhoPapelDocumento(QStringLiteral("Default")), QPageSize::A4);
    QCOMPARE(TamanhoPapelDocumento(QStringLiteral("qr11X17")), QPageSize::Tabloid);
    QCOMPARE(TamanhoPapelDocumento(QStringLiteral("Letter")), QPageSize::Letter);
}

void TestExportes::arquivoPagina()
{
    // The page number goes before the extension, padded to four digits.
    QCOMPARE(ArquivoPagina(QStringLiteral("/x/rel.jpeg"), 3), QStringLiteral("/x/rel0003.jpeg"));
    // The dot in the folder x.y is not taken for an extension: a name without one gets the number
    // at its end.
    QCOMPARE(ArquivoPagina(QStringLiteral("/x.y/rel"), 12), QStringLiteral("/x.y/rel0012"));
    // The extension is taken with or without a leading dot; TXT gives Nenhum, no document writer.
    QCOMPARE(MotorDocumento(QStringLiteral(".jpeg")), TMotorDocumento::JPEG);
    QCOMPARE(MotorDocumento(QStringLiteral("TXT")), TMotorDocumento::Nenhum);
}

// QTEST_MAIN makes a GUI application, which the image and PDF pages need to draw their text.
QTEST_MAIN(TestExportes)
#include "tst_exportes.moc"
