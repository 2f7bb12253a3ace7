// The element tree keeps what the formats store (whitespace-only texts, CR LF, characters
// outside the declared encoding) and refuses what an outside file must not do.
#include "platform/xml/erros.h"
#include "platform/xml/xmltree.h"
#include "platform/xml/xmlwriter.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using ombrix::xml::XDocument;
using ombrix::xml::XNode;

// Tests XDocument and XNode: loading bytes into an element tree, reading texts and values,
// building a tree and writing it back with salve. Most slots make a round trip: build or load,
// write, load the bytes again, compare the texts, then compare the bytes of a second write, so
// writing must give the same bytes each time. Other slots feed malformed or hostile input and
// check that carregue returns false with a message while the document loaded before stays as it
// was. They also check the limits ProfundidadeMaxima, AtributosMaximos, ElementosMaximos and
// TamanhoMaximoArquivo. The file variants work inside a QTemporaryDir.
class TstXmlTree : public QObject {
    Q_OBJECT
private slots:
    void leituraMantemTextos();
    void idaEVolta_data();
    void idaEVolta();
    void escritaExata();
    void encodingDeclaradoMantido();
    void encodingSemAsciiGravaUtf8_data();
    void encodingSemAsciiGravaUtf8();
    void sementesDoFuzzIdaEVolta();
    void malformadoNaoMudaODocumento_data();
    void malformadoNaoMudaODocumento();
    void posicaoDosBytesInvalidos_data();
    void posicaoDosBytesInvalidos();
    void valorDeElementoComFilhosLevanta();
    void irmaosEArquivo();
};

void TstXmlTree::leituraMantemTextos()
{
    // The input has CR LF breaks and indentation between elements; the checks below show such
    // layout dropped around children but kept when it is an element's whole text, as in VIEW3D.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                           "<R>\r\n  <VIEW3D> </VIEW3D>\r\n  <VAZIO></VAZIO>\r\n  <CURTO/>\r\n"
                           "  <T>a &amp; b &lt;c&gt; &#8364; \xe9</T>\r\n"
                           "  <CD><![CDATA[<x>]]></CD>\r\n  <G>\r\n    <F>1</F>\r\n  </G>\r\n</R>\r\n";
    XDocument doc;
    QString erro;
    QVERIFY2(doc.carregue(xml, &erro), qPrintable(erro));
    const XNode *r = doc.root();
    QCOMPARE(r->name(), QStringLiteral("R"));
    QCOMPARE(r->firstChild("VIEW3D")->text(), QStringLiteral(" "));
    QCOMPARE(r->firstChild("VAZIO")->text(), QString());
    QCOMPARE(r->firstChild("CURTO")->text(), QString());
    // The entity references, the numeric reference and the Latin-1 byte all decode to the expected
    // Unicode text.
    QCOMPARE(r->firstChild("T")->text(), QStringLiteral("a & b <c> \u20ac \u00e9"));
    // CDATA content comes back as plain text, with its markup characters unescaped.
    QCOMPARE(r->firstChild("CD")->text(), QStringLiteral("<x>"));
    QCOMPARE(r->firstChild("G")->text(), QString()); // layout between children is no value
    QCOMPARE(r->firstChild("G")->firstChild("F")->valor(), QStringLiteral("1"));
    // The encoding named in the declaration is kept, so the document is written back in it.
    QCOMPARE(doc.encoding(), QStringLiteral("ISO-8859-1"));
}

void TstXmlTree::idaEVolta_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("texto");
    // The text mixes characters that each encoding can and cannot carry, markup characters, both
    // quote kinds, CR LF and lone LF, a tab and a character above U+FFFF. Each encoding row must
    // therefore escape what it cannot encode and still read back the same text.
    const QString dificil = QStringLiteral("Relat\u00f3rio \u20ac 5 \u2013 A<B & \"c\" 'd'\r\nlinha 2\nlinha 3\r\n\t\U0001D11E");
    QTest::newRow("latin1 fora do latin1") << "ISO-8859-1" << dificil;
    QTest::newRow("utf8") << "UTF-8" << dificil;
    QTest::newRow("windows-1252") << "windows-1252" << dificil;
    QTest::newRow("iso-8859-15") << "ISO-8859-15" << dificil;
    QTest::newRow("so brancos") << "ISO-8859-1" << "   ";
    QTest::newRow("so CR LF") << "ISO-8859-1" << "\r\n";
    QTest::newRow("branco nas pontas") << "UTF-8" << "  x  ";
}

void TstXmlTree::idaEVolta()
{
    QFETCH(QString, encoding);
    QFETCH(QString, texto);
    XDocument doc;
    doc.setEncoding(encoding);
    XNode *r = doc.createRoot("OMBRIXBI");
    r->appendChild("PROPCONSULTA")->appendChild("COMENTARIO", texto);
    r->appendChild("VAZIO");
    const QByteArray bytes = doc.salve();
    // The declaration repeats the encoding as it was set.
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"" + encoding.toLatin1() + "\"?>"));

    XDocument lido;
    QString erro;
    QVERIFY2(lido.carregue(bytes, &erro), qPrintable(erro + "\n" + QString::fromLatin1(bytes)));
    QCOMPARE(lido.root()->firstChild("PROPCONSULTA")->firstChild("COMENTARIO")->text(), texto);
    QCOMPARE(lido.root()->firstChild("VAZIO")->text(), QString());
    // The encoding read back may differ in letter case, so both sides are upper-cased before
    // comparing.
    QCOMPARE(lido.encoding().toUpper(), encoding.toUpper());
    QCOMPARE(lido.salve(), bytes); // writing again gives the same bytes
}

void TstXmlTree::escritaExata()
{
    XDocument doc;
    XNode *r = doc.createRoot("R");
    r->appendChild("TITULO", QStringLiteral("Pre\u00e7o \u20ac"));
    XNode *g = r->appendChild("G");
    g->appendChild("A", "1");
    g->appendChild("B");
    // The expected bytes fix the layout: ISO-8859-1 when no encoding is set, CR LF after every
    // line, two spaces per level and an empty element as <B/>. The ç is written as a single byte,
    // while the euro, outside Latin-1, becomes the reference &#8364;.
    QCOMPARE(doc.salve(), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                     "<R>\r\n"
                                     "  <TITULO>Pre\xe7o &#8364;</TITULO>\r\n"
                                     "  <G>\r\n"
                                     "    <A>1</A>\r\n"
                                     "    <B/>\r\n"
                                     "  </G>\r\n"
                                     "</R>\r\n"));
    // Characters XML cannot carry are left out rather than making the file unreadable.
    QCOMPARE(ombrix::xml::EscapeTextoXml(QStringLiteral("a\x01" "b\x1f" "c"), "UTF-8"), QByteArray("abc"));
    // windows-1252 has a single byte for the euro sign, so no reference is needed; U+0100, which
    // windows-1252 cannot encode, falls back to the decimal reference &#256;.
    QCOMPARE(ombrix::xml::EscapeTextoXml(QStringLiteral("\u20ac"), "windows-1252"), QByteArray("\x80"));
    QCOMPARE(ombrix::xml::EscapeTextoXml(QStringLiteral("\u0100"), "windows-1252"), QByteArray("&#256;"));
}

void TstXmlTree::encodingDeclaradoMantido()
{
    // A file read in one encoding is written back in the same encoding.
    XDocument doc;
    QVERIFY(doc.carregue("<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><A>\xe2\x82\xac</A></R>"));
    QCOMPARE(doc.encoding(), QStringLiteral("UTF-8"));
    QVERIFY(doc.salve().contains("<A>\xe2\x82\xac</A>"));
    QVERIFY(doc.carregue("<?xml version=\"1.0\" encoding=\"windows-1252\"?><R><A>\x80\xe9</A></R>"));
    QCOMPARE(doc.root()->firstChild("A")->text(), QStringLiteral("\u20ac\u00e9"));
    QVERIFY(doc.salve().contains("<A>\x80\xe9</A>"));
    // With no declaration, the document is taken as UTF-8.
    QVERIFY(doc.carregue("<R><A>x</A></R>"));
    QCOMPARE(doc.encoding(), QStringLiteral("UTF-8"));
}

void TstXmlTree::encodingSemAsciiGravaUtf8_data()
{
    QTest::addColumn<QByteArray>("lido");      // a document to read, or empty for a new one
    QTest::addColumn<QString>("encoding");     // the encoding set on a new document

    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n<R>\r\n  <A>Pre\u00e7o \u20ac &amp; x</A>\r\n</R>\r\n");
    // Builds the same document as UTF-16 in the chosen byte order, with or without a BOM, with the
    // given name in its declaration.
    auto utf16 = [&](const char *nome, bool bom, QSysInfo::Endian ordem) {
        QStringEncoder enc(ordem == QSysInfo::BigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(enc.encode(xml.arg(QLatin1String(nome))));
    };
    QTest::newRow("lido UTF-16 com BOM") << utf16("UTF-16", true, QSysInfo::LittleEndian) << QString();
    QTest::newRow("lido UTF-16BE com BOM") << utf16("UTF-16", true, QSysInfo::BigEndian) << QString();
    QTest::newRow("lido UTF-16LE sem BOM") << utf16("UTF-16LE", false, QSysInfo::LittleEndian) << QString();
    QStringEncoder enc32(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("lido UTF-32 com BOM") << QByteArray(enc32.encode(xml.arg(QLatin1String("UTF-32")))) << QString();
    // New documents set to any of these UTF-16 or UTF-32 names, in either letter case, must also
    // be written as UTF-8.
    for (const char *nome : {"UTF-16", "utf-16le", "UTF-16BE", "UTF-32", "UTF-32BE"})
        QTest::addRow("novo %s", nome) << QByteArray() << QString::fromLatin1(nome);
}

// Encodings whose bytes for "<" and the markup are not ASCII (UTF-16, UTF-32) are written
// as UTF-8 and so declared: the document reads back unchanged.
void TstXmlTree::encodingSemAsciiGravaUtf8()
{
    QFETCH(QByteArray, lido);
    QFETCH(QString, encoding);
    const QString texto = QStringLiteral("Pre\u00e7o \u20ac & x");
    XDocument doc;
    QString erro;
    // An empty row means building a new document with the row's encoding; otherwise the bytes are
    // loaded and their text is checked before writing.
    if (lido.isEmpty()) {
        doc.setEncoding(encoding);
        doc.createRoot("R")->appendChild("A", texto);
    } else {
        QVERIFY2(doc.carregue(lido, &erro), qPrintable(erro));
        QCOMPARE(doc.root()->firstChild("A")->text(), texto);
    }
    const QByteArray escrito = doc.salve();
    QVERIFY2(escrito.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"), escrito.constData());
    XDocument relido;
    QVERIFY2(relido.carregue(escrito, &erro), qPrintable(erro));
    QCOMPARE(relido.root()->firstChild("A")->text(), texto);
    QCOMPARE(relido.salve(), escrito);

    // Writing to a file and reading it back must follow the same rule as salve and carregue do in
    // memory.
    QTemporaryDir dir;
    QVERIFY(doc.salveArquivo(dir.filePath("d.xml"), &erro));
    XDocument doArquivo;
    QVERIFY2(doArquivo.carregueArquivo(dir.filePath("d.xml"), &erro), qPrintable(erro));
    QCOMPARE(doArquivo.root()->firstChild("A")->text(), texto);
}

// Every XML seed of the fuzz corpus that reads writes out, reads again to the same
// document and writes the same bytes again (the fuzz target's own property).
void TstXmlTree::sementesDoFuzzIdaEVolta()
{
    // The seed directory is found relative to the OMBRIX_TEST_DATA_DIR macro, and at least two
    // files must be there.
    const QDir sementes(QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../../fuzz/seeds/xml")));
    const QStringList arquivos = sementes.entryList(QDir::Files);
    QVERIFY(arquivos.size() >= 2);
    int idaEVolta = 0;
    for (const QString &nome : arquivos) {
        QFile f(sementes.filePath(nome));
        QVERIFY(f.open(QIODevice::ReadOnly));
        XDocument doc;
        QString erro;
        // Seeds that do not load are skipped and are not counted.
        if (!doc.carregue(f.readAll(), &erro))
            continue;
        const QByteArray escrito = doc.salve();
        XDocument relido;
        QVERIFY2(relido.carregue(escrito, &erro), qPrintable(nome + ": " + erro));
        QCOMPARE(relido.salve(), escrito);
        ++idaEVolta;
    }
    // A corpus whose seeds no longer read would check nothing at all.
    QVERIFY2(idaEVolta >= 2, qPrintable(QString::number(idaEVolta)));
}

void TstXmlTree::malformadoNaoMudaODocumento_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("vazio") << QByteArray();
    QTest::newRow("nao fechado") << QByteArray("<R><A>x</A>");
    QTest::newRow("cruzado") << QByteArray("<R><A></R></A>");
    QTest::newRow("duas raizes") << QByteArray("<R/><S/>");
    QTest::newRow("entidade nao declarada") << QByteArray("<R>&foo;</R>");
    QTest::newRow("bilhao de risadas") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]><lolz>&lol3;</lolz>");
    QTest::newRow("entidade externa") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>");
    QTest::newRow("aninhado demais") << QByteArray("<a>").repeated(XDocument::ProfundidadeMaxima + 1);
    QTest::newRow("caractere invalido") << QByteArray("<R>&#1;</R>");
    // i runs from 0 to AtributosMaximos inclusive, one attribute past the limit; the '>' inside
    // each quoted value must not be taken as the end of the tag.
    QByteArray atributos = "<R";
    for (int i = 0; i <= XDocument::AtributosMaximos; ++i)
        atributos += " a" + QByteArray::number(i) + "='>'";
    QTest::newRow("atributos demais") << atributos + "/>";
    // ElementosMaximos children plus the root R make ElementosMaximos + 1 elements in all.
    QTest::newRow("elementos demais") << "<R>" + QByteArray("<a/>").repeated(XDocument::ElementosMaximos) + "</R>";
}

void TstXmlTree::malformadoNaoMudaODocumento()
{
    QFETCH(QByteArray, bytes);
    XDocument doc;
    // A valid document is loaded first, so each failing load can be shown to leave its root, text
    // and encoding unchanged.
    QVERIFY(doc.carregue("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ANTES><A>1</A></ANTES>"));
    QString erro;
    QVERIFY(!doc.carregue(bytes, &erro));
    QVERIFY(!erro.isEmpty());
    QCOMPARE(doc.root()->name(), QStringLiteral("ANTES"));
    QCOMPARE(doc.root()->firstChild("A")->text(), QStringLiteral("1"));
    QCOMPARE(doc.encoding(), QStringLiteral("ISO-8859-1"));
}

// Bytes that are no UTF-8 in a UTF-8 document: the message gives their line and column,
// not where the parser stood when it decoded ahead.
void TstXmlTree::posicaoDosBytesInvalidos_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("inicio");
    QByteArray linhas = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>\n";
    for (int i = 0; i < 12; ++i)
        linhas += "  <A>texto</A>\n";
    QTest::newRow("linha 15") << linhas + "  <A>ma\xE7\xE3</A>\n</R>\n" << QStringLiteral("Linha 15, coluna 8:");
    QTest::newRow("sem declaração") << QByteArray("<R>\n<A>\xFF</A></R>") << QStringLiteral("Linha 2, coluna 4:");
}

void TstXmlTree::posicaoDosBytesInvalidos()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, inicio);
    XDocument doc;
    QString erro;
    QVERIFY(!doc.carregue(bytes, &erro));
    QVERIFY2(erro.startsWith(inicio), qPrintable(erro));
}

void TstXmlTree::valorDeElementoComFilhosLevanta()
{
    XDocument doc;
    // B holds both text and a child, so its valor throws, while the leaf C still gives its value.
    QVERIFY(doc.carregue("<R><B>x<C>y</C></B></R>"));
    QVERIFY_THROWS_EXCEPTION(ombrix::ErroXml, doc.root()->firstChild("B")->valor());
    QCOMPARE(doc.root()->firstChild("B")->firstChild("C")->valor(), QStringLiteral("y"));
}

void TstXmlTree::irmaosEArquivo()
{
    XDocument doc;
    QVERIFY(doc.carregue("<R><COLUNAS><COLUNA>1</COLUNA><COLUNA>2</COLUNA><OUTRO>3</OUTRO></COLUNAS></R>"));
    QStringList vistos;
    // nextSibling is not limited to the same name: walking from the first COLUNA also reaches
    // OUTRO, giving 1, 2 and 3.
    for (const XNode *n = doc.root()->firstChild("COLUNAS")->firstChild("COLUNA"); n; n = n->nextSibling())
        vistos << n->text();
    QCOMPARE(vistos, QStringList({"1", "2", "3"}));

    XNode *colunas = doc.root()->firstChild("COLUNAS");
    // removeChild(0) drops the first COLUNA, so firstChild now finds the former second one, whose
    // next sibling is OUTRO.
    colunas->removeChild(0);
    QCOMPARE(colunas->firstChild("COLUNA")->text(), QStringLiteral("2"));
    QCOMPARE(colunas->firstChild("COLUNA")->nextSibling()->text(), QStringLiteral("3"));
    // The clone holds the two children left after the removal.
    auto copia = colunas->clone();
    QCOMPARE(copia->childCount(), 2);

    QTemporaryDir dir;
    const QString caminho = dir.filePath("f.QVF");
    QVERIFY(doc.salveArquivo(caminho));
    XDocument lido;
    QVERIFY(lido.carregueArquivo(caminho));
    QCOMPARE(lido.salve(), doc.salve());
    QString erro;
    // A missing file fails and fills in the message.
    QVERIFY(!lido.carregueArquivo(dir.filePath("nao-existe.QVF"), &erro));
    QVERIFY(!erro.isEmpty());
    // An oversized file is refused before it is read (the file is sparse: nothing is written).
    QFile grande(dir.filePath("grande.QVF"));
    QVERIFY(grande.open(QIODevice::WriteOnly) && grande.resize(XDocument::TamanhoMaximoArquivo + 1));
    grande.close();
    QVERIFY(!lido.carregueArquivo(grande.fileName(), &erro));
    QVERIFY2(erro.contains(QStringLiteral("o máximo é %1").arg(XDocument::TamanhoMaximoArquivo)), qPrintable(erro));
    // Both failed loads, of a missing file and of an oversized one, left lido as it was loaded
    // from caminho.
    QCOMPARE(lido.salve(), doc.salve());
}

QTEST_GUILESS_MAIN(TstXmlTree)
#include "tst_xmltree.moc"
