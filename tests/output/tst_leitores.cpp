// One small result (exact decimals with two places under the grid's mask, accents, a date,
// nulls) written by every writer of the grid and of the report, and read back by the
// program a user opens it with: dbfread, Python's XML, CSV and HTML parsers, LibreOffice
// (the grid's SYLK ".XLS", the report's BIFF8 ".XLS" and its RTF), pdftotext. Each reader
// must give back the same names, values with their two decimals, and dates; the RTF must
// keep the report's pages. A reader that is missing or fails is a failure.
#include "output/qvudocumento.h"
#include "output/qvuexportadados.h"
#include "output/qvuexportagrade.h"
#include "output/qvulistagem.h"
#include "platform/dataset/rows.h"
#include "tests/common/programa.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace ombrix::dataset;
using namespace ombrix::relatorio;

namespace {

// name, value with two decimals ("" for null), ISO date ("" for null)
using Linha = QStringList;
const QList<Linha> kEsperado{
    {QStringLiteral("São Paulo"), QStringLiteral("1485.12"), QStringLiteral("2026-03-31")},
    {QStringLiteral("Ção"), QStringLiteral("0.05"), QStringLiteral("1999-12-31")},
    {QStringLiteral("Zé"), QStringLiteral("-3.10"), QString()},
    {QStringLiteral("Grande"), QStringLiteral("9999999999.99"), QStringLiteral("2000-01-01")},
    {QStringLiteral("Nulo"), QString(), QStringLiteral("2024-02-29")},
};
// Rows after the fixture so that the report runs over several pages.
constexpr int kEnchimento = 140;

void preencha(MemoryRows &m, bool Enchimento)
{
    Field nome(QStringLiteral("NOME"), FieldKind::String, 30);
    nome.displayLabel = QStringLiteral("Nome");
    m.addField(nome);
    // A server's NUMERIC sum: no declared precision or scale; the grid's mask has two places.
    Field valor(QStringLiteral("VALOR"), FieldKind::FMTBcd);
    valor.displayLabel = QStringLiteral("Valor Total");
    valor.displayFormat = QStringLiteral("###,###,##0.00");
    m.addField(valor);
    Field data(QStringLiteral("DATA"), FieldKind::Date);
    data.displayLabel = QStringLiteral("Data");
    m.addField(data);
    for (const Linha &l : kEsperado)
        m.appendRow({l[0], l[1].isEmpty() ? QVariant() : QVariant(l[1]),
                     l[2].isEmpty() ? QVariant() : QVariant(QDate::fromString(l[2], Qt::ISODate))});
    if (Enchimento)
        for (int i = 0; i < kEnchimento; ++i)
            m.appendRow({QStringLiteral("Linha %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("1.00"),
                         QDate(2020, 1, 1)});
}

TDocumentoRelatorio relatorio(const Rows &r)
{
    TEntradaListagem e;
    e.Titulo = QStringLiteral("Pedidos de Venda");
    e.Empresa = QStringLiteral("Comércio Ação Ltda.");
    e.Versao = QStringLiteral("OmbrixBI - Versão 3.3a - R3");
    for (int c = 0; c < 3; ++c) {
        TColunaListagem col;
        col.Campo = c;
        col.Nome = r.field(c).name;
        col.Rotulo = r.field(c).label();
        col.Largura = 80;
        col.Mascara = r.field(c).displayFormat;
        if (c == 1)
            col.Alinhamento = Qt::AlignRight;
        e.Colunas.push_back(col);
    }
    return MontaListagem(e, r);
}

QString python(const QString &Script, const QStringList &Args)
{
    const teste::Execucao r = teste::execute(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), Script} + Args);
    return r.codigo == 0 ? r.saida : QStringLiteral("FALHOU: ") + r.saida + r.erros;
}

// Rows printed by a reader as JSON lists, one per line.
QList<Linha> linhasJson(const QString &Saida)
{
    QList<Linha> r;
    for (const QString &l : Saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        Linha linha;
        for (const QJsonValue &v : QJsonDocument::fromJson(l.toUtf8()).array())
            linha << v.toString();
        r << linha;
    }
    return r;
}

// A display text of the grid's mask or a date "dd/mm/yyyy" in the reader's form.
QString valorDeTexto(QString t)
{
    t = t.trimmed();
    if (t.isEmpty())
        return t;
    return t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
}
QString dataDeTexto(const QString &t)
{
    const QDate d = QDate::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? d.toString(Qt::ISODate) : t.trimmed();
}

// The spreadsheet LibreOffice made, its first sheet's rows below the titles: texts as they
// are, numbers with two decimals, dates as ISO dates (a date stored as text fails). With a
// third argument "todas" every filled cell of a row, else its first three.
const char *kLeiaPlanilha =
    "import sys,json,datetime,openpyxl\n"
    "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
    "for r in ws.iter_rows(min_row=int(sys.argv[2])):\n"
    "  v=[]\n"
    "  for c in (r if len(sys.argv)>3 else r[:3]):\n"
    "    x=c.value\n"
    "    if x is None: v.append('')\n"
    "    elif isinstance(x,datetime.datetime): v.append(x.date().isoformat())\n"
    "    elif isinstance(x,(int,float)): v.append('%.2f'%x)\n"
    "    else: v.append('TEXTO:'+str(x))\n"
    "  if len(sys.argv)>3: v=[x for x in v if x]\n"
    "  if any(v): print(json.dumps(v,ensure_ascii=False))\n";

} // namespace

class TstLeitores : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_convertidos;  // LibreOffice's output folder
    QString m_erroConversao;
    int m_paginasRelatorio = 0;

    QString arquivo(const QString &Nome) const { return m_dir.filePath(Nome); }

private slots:
    void initTestCase();
    void leitura_data();
    void leitura();
    void paginasDoRtf();
};

// Every file is written first; LibreOffice then converts its three in one batch per target
// kind, with a profile folder of its own.
void TstLeitores::initTestCase()
{
    QVERIFY(m_dir.isValid());
    MemoryRows grade;
    preencha(grade, false);
    QString erro;
    QVERIFY2(!ExporteDBF(grade, arquivo(QStringLiteral("grade.dbf")), &erro).isEmpty(), qPrintable(erro));
    QVERIFY2(!ExporteXmlDados(grade, arquivo(QStringLiteral("grade.xml")), &erro).isEmpty(), qPrintable(erro));
    QVERIFY2(!ExporteSylkGrade(grade, arquivo(QStringLiteral("grade.xls")), &erro).isEmpty(), qPrintable(erro));
    QVERIFY2(!ExporteTexto(grade, arquivo(QStringLiteral("grade.txt")), {true, false}, &erro).isEmpty(), qPrintable(erro));
    QVERIFY2(!ExporteHtmlGrade(grade, arquivo(QStringLiteral("grade.htm")), QStringLiteral("Pedidos"), &erro).isEmpty(),
             qPrintable(erro));

    MemoryRows longa;
    preencha(longa, true);
    const TDocumentoRelatorio doc = relatorio(longa);
    m_paginasRelatorio = int(doc.Paginas.size());
    QVERIFY2(m_paginasRelatorio >= 3, "the report should run over several pages");
    for (const char *ext : {"pdf", "rtf", "xls"}) {
        const QString alvo = arquivo(QStringLiteral("relatorio.") + QLatin1String(ext));
        QVERIFY2(!GraveDocumento(doc, alvo, MotorDocumento(QLatin1String(ext)), {}, &erro).isEmpty(), qPrintable(erro));
    }
    TOpcoesDocumento umArquivo;
    umArquivo.HtmlArquivoUnico = true;
    QVERIFY2(!GraveDocumento(doc, arquivo(QStringLiteral("relatorio.htm")), MotorDocumento(QStringLiteral("HTM")),
                             umArquivo, &erro)
                  .isEmpty(),
             qPrintable(erro));

    // LibreOffice: the spreadsheets to ".xlsx", the rich text to ".pdf". The grid's SYLK
    // is read in the system's encoding: a UTF-8 system's.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    QVERIFY2(!soffice.isEmpty(), "LibreOffice (soffice) is not installed");
    // The SYLK form is told apart by its content, not by the ".xls" name: a copy named
    // ".slk" keeps LibreOffice from trying its BIFF filter first.
    QFile::copy(arquivo(QStringLiteral("grade.xls")), arquivo(QStringLiteral("grade.slk")));
    m_convertidos = m_dir.filePath(QStringLiteral("lo"));
    const QString perfil = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("perfil"))).toString();
    for (const auto &[destino, fontes] :
         {std::pair{QStringLiteral("xlsx"), QStringList{arquivo(QStringLiteral("grade.slk")), arquivo(QStringLiteral("relatorio.xls"))}},
          std::pair{QStringLiteral("pdf"), QStringList{arquivo(QStringLiteral("relatorio.rtf"))}}}) {
        const teste::Execucao r = teste::execute(
            soffice, QStringList{QStringLiteral("-env:UserInstallation=") + perfil, QStringLiteral("--headless"),
                                 QStringLiteral("--norestore"), QStringLiteral("--convert-to"), destino,
                                 QStringLiteral("--outdir"), m_convertidos} +
                         fontes);
        QVERIFY2(r.codigo == 0, qPrintable(r.saida + r.erros));
    }
}

void TstLeitores::leitura_data()
{
    QTest::addColumn<QString>("tipo");
    for (const char *t : {"dbf", "xml", "sylk", "texto", "html", "pdf", "rtf", "xls relatorio", "html relatorio"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void TstLeitores::leitura()
{
    QFETCH(QString, tipo);
    QList<Linha> lido;
    QString bruto;
    if (tipo == QLatin1String("dbf")) {
        // The file declares the column N with two decimals, and every value keeps its cents.
        bruto = python(QStringLiteral(
                           "import sys,json,dbfread\n"
                           "t=dbfread.DBF(sys.argv[1],char_decode_errors='strict')\n"
                           "d={f.name:f for f in t.fields}\n"
                           "print(json.dumps([d['VALOR'].type,str(d['VALOR'].decimal_count)]))\n"
                           "for r in t:\n"
                           "  v=r['VALOR']\n"
                           "  print(json.dumps([r['NOME'] or '', '' if v is None else '%.*f'%(d['VALOR'].decimal_count,v),"
                           " r['DATA'].isoformat() if r['DATA'] else ''],ensure_ascii=False))\n"),
                       {arquivo(QStringLiteral("grade.dbf"))});
        lido = linhasJson(bruto);
        QVERIFY2(!lido.isEmpty(), qPrintable(bruto));
        QCOMPARE(lido.takeFirst(), (Linha{QStringLiteral("N"), QStringLiteral("2")}));
    } else if (tipo == QLatin1String("xml")) {
        bruto = python(QStringLiteral(
                           "import sys,json,datetime,xml.etree.ElementTree as E\n"
                           "r=E.parse(sys.argv[1]).getroot()\n"
                           "f={x.get('attrname'):x for x in r.iter('FIELD')}\n"
                           "print(json.dumps([f['VALOR'].get('DECIMALS'),f['VALOR'].get('WIDTH')]))\n"
                           "for x in r.iter('ROW'):\n"
                           "  d=x.get('DATA','')\n"
                           "  print(json.dumps([x.get('NOME',''),x.get('VALOR',''),"
                           " datetime.datetime.strptime(d,'%Y%m%d').date().isoformat() if d else ''],ensure_ascii=False))\n"),
                       {arquivo(QStringLiteral("grade.xml"))});
        lido = linhasJson(bruto);
        QVERIFY2(!lido.isEmpty(), qPrintable(bruto));
        const Linha campo = lido.takeFirst();
        QCOMPARE(campo.value(0), QStringLiteral("2"));
        QVERIFY2(campo.value(1).toInt() >= 12, qPrintable(campo.join(u',')));  // 9999999999.99 fits
        for (Linha &l : lido)  // the packet writes the exact decimal
            if (!l[1].isEmpty())
                l[1] = QString::number(l[1].toDouble(), 'f', 2);
    } else if (tipo == QLatin1String("sylk") || tipo == QLatin1String("xls relatorio")) {
        const bool grade = tipo == QLatin1String("sylk");
        const QString xlsx = m_convertidos + (grade ? QStringLiteral("/grade.xlsx") : QStringLiteral("/relatorio.xlsx"));
        QVERIFY2(QFile::exists(xlsx), qPrintable(xlsx));
        bruto = python(QString::fromLatin1(kLeiaPlanilha),
                       grade ? QStringList{xlsx, QStringLiteral("2")} : QStringList{xlsx, QStringLiteral("1"), QStringLiteral("todas")});
        for (Linha l : linhasJson(bruto)) {
            if (grade) {
                l[0].remove(QStringLiteral("TEXTO:"));
                lido << l;
            } else {
                // The report's sheet holds its header and footer too: the rows are those
                // whose first cell is a fixture name; a date may be a text there.
                for (QString &c : l)
                    c.remove(QStringLiteral("TEXTO:"));
                if (std::none_of(kEsperado.begin(), kEsperado.end(), [&](const Linha &e) { return e[0] == l[0]; }))
                    continue;
                QString valor, data;
                for (const QString &c : l.mid(1))
                    (c.contains(QLatin1Char('/')) || (c.contains(QLatin1Char('-')) && c.size() == 10) ? data : valor) = c;
                lido << Linha{l[0], valor, dataDeTexto(data)};
            }
        }
    } else if (tipo == QLatin1String("texto")) {
        bruto = python(QStringLiteral(
                           "import sys,csv,json\n"
                           "for r in list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''),delimiter=';'))[1:]:\n"
                           "  print(json.dumps(r,ensure_ascii=False))\n"),
                       {arquivo(QStringLiteral("grade.txt"))});
        for (const Linha &l : linhasJson(bruto))
            lido << Linha{l.value(0), valorDeTexto(l.value(1)), dataDeTexto(l.value(2))};
    } else if (tipo == QLatin1String("html") || tipo == QLatin1String("html relatorio")) {
        const bool grade = tipo == QLatin1String("html");
        // The grid's table cells by row; the report's texts in document order.
        bruto = python(QStringLiteral(
                           "import sys,json,html.parser\n"
                           "class P(html.parser.HTMLParser):\n"
                           "  def __init__(s): super().__init__(); s.l=[]; s.c=None\n"
                           "  def handle_starttag(s,t,a):\n"
                           "    if t=='tr': s.l.append([])\n"
                           "    if t in ('td','th'): s.c=''\n"
                           "  def handle_endtag(s,t):\n"
                           "    if t in ('td','th') and s.c is not None: s.l[-1].append(s.c.strip()); s.c=None\n"
                           "  def handle_data(s,d):\n"
                           "    if s.c is not None: s.c+=d\n"
                           "    elif sys.argv[2]=='r' and d.strip(): s.l.append([d.strip()])\n"
                           "p=P(); p.feed(open(sys.argv[1],encoding='utf-8').read())\n"
                           "for r in p.l: print(json.dumps(r,ensure_ascii=False))\n"),
                       {arquivo(grade ? QStringLiteral("grade.htm") : QStringLiteral("relatorio.htm")),
                        grade ? QStringLiteral("g") : QStringLiteral("r")});
        const QList<Linha> l = linhasJson(bruto);
        if (grade) {
            for (const Linha &r : l)
                if (r.size() >= 3 && r[0] != QLatin1String("Nome"))
                    lido << Linha{r[0], valorDeTexto(r[1]), dataDeTexto(r[2])};
        } else {
            // A row's texts follow each other: its name, then its value and date.
            for (qsizetype i = 0; i < l.size(); ++i)
                for (const Linha &e : kEsperado)
                    if (l[i].value(0) == e[0]) {
                        // the value and the date that follow, up to the next name
                        static const QRegularExpression numero(QStringLiteral("^-?[\\d.]+,\\d+$"));
                        static const QRegularExpression dia(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
                        QString valor, data;
                        for (qsizetype k = i + 1; k < l.size() && k <= i + 2; ++k) {
                            const QString t = l[k].value(0);
                            if (numero.match(t).hasMatch())
                                valor = t;
                            else if (dia.match(t).hasMatch())
                                data = t;
                            else
                                break;
                        }
                        lido << Linha{e[0], valorDeTexto(valor), dataDeTexto(data)};
                    }
        }
    } else {
        // The PDF and the RTF (through LibreOffice's PDF) as pdftotext lays them out: one
        // line per row, its name first.
        const QString pdf = tipo == QLatin1String("pdf") ? arquivo(QStringLiteral("relatorio.pdf"))
                                                         : m_convertidos + QStringLiteral("/relatorio.pdf");
        const teste::Execucao r = teste::execute(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));
        bruto = r.saida;
        static const QRegularExpression valor(QStringLiteral("(?:^|\\s)(-?[\\d.]+,\\d+)(?:\\s|$)"));
        static const QRegularExpression data(QStringLiteral("\\d{2}/\\d{2}/\\d{4}"));
        for (const QString &linha : bruto.split(QLatin1Char('\n'))) {
            const QString t = linha.trimmed();
            for (const Linha &e : kEsperado)
                if (t.startsWith(e[0] + QStringLiteral("  ")) || t.startsWith(e[0] + QLatin1Char(' ')) || t == e[0]) {
                    const QString resto = t.mid(e[0].size());
                    lido << Linha{e[0], valorDeTexto(valor.match(resto).captured(1)), dataDeTexto(data.match(resto).captured())};
                }
        }
    }
    QCOMPARE(lido, kEsperado);
}

// LibreOffice lays the RTF out page by page as the report was: as many pages, each with
// its own page number and nothing of another page.
void TstLeitores::paginasDoRtf()
{
    const QString pdf = m_convertidos + QStringLiteral("/relatorio.pdf");
    const teste::Execucao info = teste::execute(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.codigo == 0, qPrintable(info.erros));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.saida);
    QVERIFY(m.hasMatch());
    QCOMPARE(m.captured(1).toInt(), m_paginasRelatorio);
    const teste::Execucao texto = teste::execute(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QStringList paginas = texto.saida.split(QLatin1Char('\f'));
    for (int p = 1; p <= m_paginasRelatorio; ++p) {
        const QString &t = paginas.at(p - 1);
        QVERIFY2(t.contains(QStringLiteral("Página %1").arg(p)), qPrintable(t));
        QVERIFY2(t.contains(QStringLiteral("Pedidos de Venda")), qPrintable(t));  // the title, whole, on every page
        QCOMPARE(t.count(QRegularExpression(QStringLiteral("Página \\d+"))), 1);
    }
}

QTEST_MAIN(TstLeitores)
#include "tst_leitores.moc"
