// Memo values holding rich text print as their plain text: the RTF reader over a table of
// snippets (accents in Windows-1252, nested and skipped groups, \u with its fallback,
// hostile input), a second opinion from unrtf, and an RTF memo in the grid listing.
#include "output/qvulistagem.h"
#include "output/qvurtf.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ombrix::relatorio;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;
using ombrix::dataset::MemoryRows;

// Each private slot is a QtTest case. A slot ending in _data fills a table of rows, and the slot
// of the same name without it runs once per row.
class TstRtf : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs an input with the plain text TextoDeRtf must return for it. Input that is not
    // RTF comes back as it stands, leading spaces, braces and \par included.
    void texto_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<QString>("texto");
        QTest::newRow("não é RTF") << "  Texto {simples} \\par" << "  Texto {simples} \\par";
        // The \'hh escapes are read as Windows-1252 bytes: \'80 gives the euro sign and \'93/\'94
        // the curly quotes. The font table prints nothing, and \par gives a newline.
        QTest::newRow("acentos cp1252")
            << "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Cora\\'e7\\'e3o "
               "\\'80 \\'93x\\'94\\par}"
            << QStringLiteral("Coração € “x”\n");
        QTest::newRow("grupos aninhados") << "{\\rtf1 A{\\b B{\\i C{\\ul D}}}E}" << "ABCDE";
        // The font, colour and style tables, \info and any group opened by \* are dropped with
        // everything inside them, including the \'ed escape in the title. That leaves "Texto".
        QTest::newRow("destinos ignorados")
            << "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator Riched20;}"
               "{\\info{\\title T\\'edtulo}}{\\stylesheet{\\s0 Normal;}}{\\*\\desconhecido x}Texto}"
            << "Texto";
        QTest::newRow("\\u com substituto") << "{\\rtf1\\uc1 A\\u231?\\u227?o}" << QStringLiteral("Ação");
        QTest::newRow("\\uc2") << "{\\rtf1\\uc2\\u8364 EU x}" << QStringLiteral("€ x");
        QTest::newRow("\\uc0") << "{\\rtf1\\uc0\\u233 t\\u233}" << QStringLiteral("été");
        QTest::newRow("\\u negativo, par substituto") << "{\\rtf1\\u-10179?\\u-8704?}" << QStringLiteral("😀");
        // A fallback may be a \'hh escape, which counts as one character: \'e9 is dropped and "!"
        // is kept.
        QTest::newRow("substituto \\'hh") << "{\\rtf1\\u233\\'e9!}" << QStringLiteral("é!");
        QTest::newRow("\\uc volta com o grupo") << "{\\rtf1{\\uc3 a}\\u233 xb}" << QStringLiteral("aéb");
        // Escaped braces and backslash print as themselves. \~ gives a non-breaking space, \-
        // prints nothing and \_ prints a plain hyphen.
        QTest::newRow("símbolos") << "{\\rtf1 \\{x\\}\\\\ a\\~b c\\-d e\\_f}" << QStringLiteral("{x}\\ a\u00a0b cd e-f");
        // \line and \par give newlines and \tab a tab. The raw CR LF in the source and \pard print
        // nothing, so d and e join.
        QTest::newRow("linhas e tabulação") << "{\\rtf1 a\\line b\\tab c\\par\r\nd\\pard e}" << "a\nb\tc\nde";
        QTest::newRow("aspas e travessões") << "{\\rtf1\\lquote a\\rquote\\emdash\\endash\\bullet}"
                                             << QStringLiteral("‘a’—–•");
        // \bin3 drops the next three raw characters after its delimiter, here "}{x", leaving "b"
        // to follow "a".
        QTest::newRow("\\bin") << "{\\rtf1 a\\bin3 }{xb}" << "ab";
        // Surplus closing braces do not stop the reading: the text after them, with its leading
        // space, still comes through.
        QTest::newRow("chaves a mais") << "{\\rtf1 abc}}}} def" << "abc def";
        // Groups still open at the end of the input cost nothing; the text read so far is
        // returned.
        QTest::newRow("chaves a menos") << "{\\rtf1{{{\\b abc" << "abc";
        // An escape cut after one hex digit gives nothing, and neither does a backslash at the
        // very end (next row).
        QTest::newRow("escape cortado") << "{\\rtf1 a\\'4" << "a";
        QTest::newRow("barra no fim") << "{\\rtf1 a\\" << "a";
        // A 100-letter control word is consumed whole and prints nothing; the text after its
        // delimiter still prints.
        QTest::newRow("palavra longa") << "{\\rtf1\\" + QString(100, QLatin1Char('z')) + " ok}" << "ok";
        QTest::newRow("número enorme") << "{\\rtf1\\u99999999999999 x\\uc99999999999 y}" << "y";
    }
    void texto()
    {
        QFETCH(QString, rtf);
        QFETCH(QString, texto);
        QCOMPARE(TextoDeRtf(rtf), texto);
    }

    // Stored bytes: outside ASCII they are Windows-1252.
    void bytes()
    {
        // In the byte overload, non-ASCII bytes are Windows-1252 whether raw (\xe3, \x80) or
        // written as \'e9.
        QCOMPARE(TextoDeRtf(QByteArray("{\\rtf1 p\xe3o \x80\\'e9}")), QStringLiteral("pão €é"));
        // Bytes that are not RTF are still decoded, so \xe9 becomes é.
        QCOMPARE(TextoDeRtf(QByteArray("caf\xe9")), QStringLiteral("café"));
        // EhRtf looks past leading whitespace, CR LF included, for {\rtf. "{\rtx" is rejected.
        QVERIFY(EhRtf(QByteArray("\r\n {\\rtf1}")));
        QVERIFY(!EhRtf(QStringLiteral("{\\rtx}")));
    }

    // Hostile sizes stay linear and bounded.
    void hostil()
    {
        // 100000 nested groups around a single letter, and that letter is the whole result.
        const QString fundo = QStringLiteral("{\\rtf1") + QString(100000, QLatin1Char('{')) + QStringLiteral("x") +
                              QString(100000, QLatin1Char('}'));
        QCOMPARE(TextoDeRtf(fundo), QStringLiteral("x"));
        QString longo = QStringLiteral("{\\rtf1 ");
        for (int i = 0; i < 25000; ++i)
            longo += QStringLiteral("\\'e9b ");
        // Each "\'e9b " yields é, b and a space, three characters, so 25000 repetitions give
        // 75000.
        QCOMPARE(TextoDeRtf(longo).size(), 25000 * 3);
        // 40000 control words with no text between them leave just the text after them.
        const QString palavras = QStringLiteral("{\\rtf1") + QStringLiteral("\\b\\i0").repeated(20000) + QStringLiteral(" ok}");
        QCOMPARE(TextoDeRtf(palavras), QStringLiteral("ok"));
        // TamanhoMaximo caps the output length: set to 10, it cuts the 75000-character text to
        // exactly 10.
        TLimitesRtf limites;
        limites.TamanhoMaximo = 10;
        QCOMPARE(TextoDeRtf(longo, limites).size(), 10);
    }

    // A second opinion: unrtf reads the same text (it writes Latin-1 and knows no \u).
    void comoUnrtf()
    {
        // unrtf is looked up on the executable path. Without it this test fails rather than being
        // skipped.
        const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
        if (unrtf.isEmpty())
            QFAIL("unrtf is missing; scripts/lib/deps.sh installs it");
        // The accents come only through \'hh escapes in the Latin-1 range, so both readers can
        // agree on them.
        const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                               "{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs20 Cora\\'e7\\'e3o de "
                               "{\\b Le\\'e3o}\\par Ma\\'e7\\'e3 {\\i verde}\\par}";
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("t.rtf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(rtf);
        f.close();
        QProcess p;
        // --text asks unrtf for plain text; the test waits up to 30 seconds for it.
        p.start(unrtf, {QStringLiteral("--text"), f.fileName()});
        QVERIFY(p.waitForFinished(30000));
        QStringList linhas;
        // unrtf's marker lines starting with ### or -----, and blank lines, are dropped and the
        // rest trimmed, so only body text is compared.
        for (const QString &l : QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (!l.startsWith(QLatin1String("###")) && !l.startsWith(QLatin1String("-----")) && !l.trimmed().isEmpty())
                linhas << l.trimmed();
        QStringList nossas;
        // Our text is split on newlines without empty parts and trimmed the same way, giving one
        // entry per paragraph.
        for (const QString &l : TextoDeRtf(rtf).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            nossas << l.trimmed();
        QCOMPARE(nossas, linhas);
        // Checking the first paragraph by value keeps two equally empty lists from passing.
        QCOMPARE(nossas.value(0), QStringLiteral("Coração de Leão"));
    }

    // In the grid listing a memo field holding RTF prints as its trimmed plain text; a
    // long string column prints its text as it stands (no RTF reading), trimmed, wrapped
    // inside the column, and the row grows only by the lines of that trimmed text.
    void memoNaListagem()
    {
        // Three columns: a 10-character string, a memo and a 300-character string. Row A has RTF
        // in both the memo and the long string; row B has plain text and a long text padded with
        // spaces and CR LF.
        MemoryRows r;
        r.addField(Field(QStringLiteral("COLUNA1"), FieldKind::String, 10));
        r.addField(Field(QStringLiteral("COLUNA2"), FieldKind::Memo));
        r.addField(Field(QStringLiteral("COLUNA3"), FieldKind::String, 300));
        // The sentence is 33 characters, so eight copies trimmed of the final space give 263.
        const QString longo = QStringLiteral("Entrega combinada com o cliente; ").repeated(8).trimmed();
        QVERIFY(longo.size() >= 256);
        r.appendRow({QStringLiteral("A"), QStringLiteral("  {\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Observa\\'e7\\'e3o {\\b "
                                                         "importante}\\par}  "),
                     QStringLiteral(" \t{\\rtf1 cru}\r\n")});
        r.appendRow({QStringLiteral("B"), QStringLiteral("  texto simples  "),
                     QStringLiteral("\r\n\r\n  ") + longo + QStringLiteral("  \r\n\r\n\r\n")});
        TEntradaListagem e;
        e.Titulo = QStringLiteral("Notas");
        // Column 1 is both Memo and Rico and column 2 Memo alone, so the same kind of RTF is read
        // in the first and printed raw in the second.
        auto col = [](int campo, const QString &rotulo, bool memo, bool rico) {
            TColunaListagem c;
            c.Campo = campo;
            c.Nome = QStringLiteral("COLUNA%1").arg(campo + 1);
            c.Rotulo = rotulo;
            c.Largura = 200;
            c.Memo = memo;
            c.Rico = rico;
            return c;
        };
        e.Colunas = {col(0, QStringLiteral("Código"), false, false), col(1, QStringLiteral("Nota"), true, true),
                     col(2, QStringLiteral("Cru"), true, false)};
        e.Opcoes.PosicaoTitulo = TPosicaoTitulo::Vertical;
        const TDocumentoRelatorio d = MontaListagem(e, r);
        QStringList textos;
        // Collects the text primitives of the detail band from every page.
        for (const auto &p : d.Paginas)
            for (const TPrimitivo &t : p.Itens)
                if (t.Banda == TTipoBanda::Detalhe && t.Tipo == TTipoPrimitivo::Texto)
                    textos << t.Texto;
        QVERIFY2(textos.contains(QStringLiteral("Observação importante")), qPrintable(textos.join(u'|')));
        QVERIFY(textos.contains(QStringLiteral("texto simples")));
        // Column 3 keeps its RTF as written, trimmed of only the space, tab and CR LF around it.
        QVERIFY(textos.contains(QStringLiteral("{\\rtf1 cru}")));
        QVERIFY(textos.contains(longo));
        // The long text wraps inside its column and the row is as tall as those lines.
        const TPrimitivo *memo = nullptr;
        // Finds the primitive carrying the long text; if there were several, the last one wins.
        for (const auto &p : d.Paginas)
            for (const TPrimitivo &t : p.Itens)
                if (t.Texto == longo)
                    memo = &t;
        QVERIFY(memo && memo->QuebraLinha);
        TFonteRelatorio fonte;
        fonte.Familia = memo->Fonte;
        fonte.Tamanho = memo->TamanhoFonte;
        // Dividing the measured wrapped height by one line's height gives the line count. Above
        // 1.5 means the text took at least two lines in its column.
        const double linhas = AlturaTextoMm(fonte, longo, memo->Ret.width()) / AlturaLinhaMm(fonte);
        QVERIFY2(linhas > 1.5, qPrintable(QString::number(linhas)));
        // The box must be as tall as the trimmed text measured at its width, within 0.01 mm, so
        // the surrounding blank lines added no height.
        QVERIFY2(std::abs(memo->Ret.height() - AlturaTextoMm(fonte, longo, memo->Ret.width())) < 0.01,
                 qPrintable(QStringLiteral("%1 mm").arg(memo->Ret.height())));
    }

    // A wrapped text drawn at a coarse resolution (the preview at a small zoom) shows every
    // line measured for it: none falls out of the height the layout gave it.
    void textoQuebradoInteiro_data()
    {
        QTest::addColumn<double>("resolucao");
        // Resolutions in dots per inch, the low ones being where millimetre-to-pixel rounding is
        // coarsest.
        for (double r : {48.0, 54.0, 60.0, 72.0, 81.0, 96.0, 120.0, 150.0})
            QTest::newRow(qPrintable(QString::number(r))) << r;
    }
    void textoQuebradoInteiro()
    {
        QFETCH(double, resolucao);
        // Letters without ascenders or descenders: each line is a band of ink with blank
        // rows above and below it.
        const QString texto = QStringLiteral("nossa nova caneca roxa ").repeated(14).trimmed();
        TFonteRelatorio fonte;
        fonte.Familia = QStringLiteral("Arial");
        fonte.Tamanho = 14;
        TPrimitivo t;
        t.Texto = texto;
        t.Fonte = fonte.Familia;
        t.TamanhoFonte = fonte.Tamanho;
        t.QuebraLinha = true;
        t.Alinhamento = Qt::AlignLeft | Qt::AlignTop;
        // The box is 60 mm wide at (10,10) and exactly as tall as the measured wrapped text.
        t.Ret = QRectF(10, 10, 60, AlturaTextoMm(fonte, texto, 60));
        // Expected line count from the height; lround absorbs small measuring remainders.
        const int linhas = int(std::lround(t.Ret.height() / AlturaLinhaMm(fonte)));
        QVERIFY(linhas >= 4);
        TPagina pagina;
        pagina.Tamanho = QSizeF(80, t.Ret.bottom() + 10);
        pagina.Itens.push_back(t);
        const QImage img = ImagemPagina(pagina, resolucao);
        // Pixels per millimetre, e.g. 96 / 25.4 ≈ 3.78 at 96 dpi.
        const double pxMm = resolucao / 25.4;
        // The box bottom in pixels, rounded up. The scan goes two rows further so ink below the
        // box would still be seen.
        const int base = int(std::ceil(t.Ret.bottom() * pxMm));
        int faixas = 0, ultimaLinhaComTinta = -1;
        bool antes = false;
        // A row has ink if any pixel across the box is darker than gray 160. A band starts where
        // an inked row follows a blank one, so faixas counts the drawn lines.
        for (int y = int(t.Ret.top() * pxMm); y <= base + 2 && y < img.height(); ++y) {
            bool tinta = false;
            for (int x = int(t.Ret.left() * pxMm); x < int(t.Ret.right() * pxMm) && !tinta; ++x)
                tinta = qGray(img.pixel(x, y)) < 160;
            faixas += tinta && !antes;
            if (tinta)
                ultimaLinhaComTinta = y;
            antes = tinta;
        }
        // Every measured line must show as its own band, none clipped off or merged.
        QCOMPARE(faixas, linhas);
        // The last line is whole: its letters end above the bottom of the box.
        QVERIFY2(ultimaLinhaComTinta < int(t.Ret.bottom() * pxMm) - 1,
                 qPrintable(QStringLiteral("%1 / %2").arg(ultimaLinhaComTinta).arg(t.Ret.bottom() * pxMm)));
    }
};

// QTEST_MAIN builds the main that runs every slot, and the moc include is needed because a
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstRtf)
#include "tst_rtf.moc"
