// The band layer and the grid listing, checked through the page primitives they lay out:
// band order, break sums that reset, grand totals, page numbers, and the rules around the
// listing (comment wrapping, zoom steps, break levels, subtotal texts, legend), plus input
// that must still give a report (wide column, huge memo, null breaks, bad logo).
#include "output/qvubandas.h"
#include "output/qvulistagem.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace ombrix::relatorio;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;
using ombrix::dataset::MemoryRows;

namespace {
// Turns each band type into the two-letter tag that textos writes, so the expected dumps stay
// short; any other value, such as Nenhuma, becomes "--".
const char *nomeBanda(TTipoBanda b)
{
    switch (b) {
    case TTipoBanda::CabecalhoPagina: return "CP";
    case TTipoBanda::Titulo: return "TI";
    case TTipoBanda::CabecalhoColunas: return "CC";
    case TTipoBanda::CabecalhoGrupo: return "CG";
    case TTipoBanda::Detalhe: return "DE";
    case TTipoBanda::RodapeGrupo: return "RG";
    case TTipoBanda::Sumario: return "SU";
    case TTipoBanda::RodapePagina: return "RP";
    default: return "--";
    }
}

// Every text of the document, one line per text: "page band text", in layout order.
QString textos(const TDocumentoRelatorio &d)
{
    // Walks the pages in order and, on each, the items in layout order, keeping only text
    // primitives with a text. Blank texts stay out, such as the empty detail primitives that
    // listagem reads as row backgrounds. The lines are joined without a trailing newline, so
    // endsWith checks can match the last line exactly.
    QStringList l;
    for (const TPagina &p : d.Paginas)
        for (const TPrimitivo &t : p.Itens)
            if (t.Tipo == TTipoPrimitivo::Texto && !t.Texto.isEmpty())
                l << QStringLiteral("%1 %2 %3").arg(p.Numero).arg(QLatin1String(nomeBanda(t.Banda)), t.Texto);
    return l.join(QLatin1Char('\n'));
}

// Builds one band item 5 mm high at x, y and width w in millimetres; campo -1 marks a fixed text.
// Only sums get the mask "#,##0.00", which is why the footers print 15,50 while the detail fields
// print their bare value (10, 5,5).
TItemBanda texto(TConteudoItem c, const QString &t, int campo, double x, double y = 0, double w = 30)
{
    TItemBanda i;
    i.Conteudo = c;
    i.Texto = t;
    i.Campo = campo;
    i.Mascara = c == TConteudoItem::Soma ? QStringLiteral("#,##0.00") : QString();
    i.Ret = QRectF(x, y, w, 5);
    return i;
}

void vendas(MemoryRows &r)
{
    r.addField(Field(QStringLiteral("REGIAO"), FieldKind::String, 10));
    r.addField(Field(QStringLiteral("CIDADE"), FieldKind::String, 10));
    r.addField(Field(QStringLiteral("VALOR"), FieldKind::Float));
    r.appendRow({QStringLiteral("Norte"), QStringLiteral("Acará"), 10.0});
    r.appendRow({QStringLiteral("Norte"), QStringLiteral("Acará"), 5.5});
    r.appendRow({QStringLiteral("Norte"), QStringLiteral("Belém"), 1.0});
    r.appendRow({QStringLiteral("Sul"), QStringLiteral("Canoas"), 2.25});
}

// Two break levels with a sum in each footer and in the summary.
TLayoutRelatorio layoutVendas()
{
    TLayoutRelatorio l;
    l.Titulo = QStringLiteral("Vendas");
    l.CabecalhoPagina.Altura = 10;
    l.CabecalhoPagina.Adicione(texto(TConteudoItem::Fixo, QStringLiteral("Vendas por região"), -1, 0, 0, 80));
    l.CabecalhoColunas.Altura = 6;
    l.CabecalhoColunas.Adicione(texto(TConteudoItem::Fixo, QStringLiteral("Valor"), -1, 40));
    // Level n breaks on field n: level 0 on REGIAO and level 1 on CIDADE. Each header prints its
    // key indented 2 + 5n mm, and each footer sums VALOR (field 2).
    for (int n = 0; n < 2; ++n) {
        TNivelQuebra q;
        q.Campos = {n};
        q.Cabecalho.Altura = 6;
        q.Cabecalho.Adicione(texto(TConteudoItem::Campo, {}, n, 2 + 5 * n));
        q.Rodape.Altura = 6;
        q.Rodape.Adicione(texto(TConteudoItem::Soma, {}, 2, 40));
        l.Niveis.push_back(q);
    }
    l.Detalhe.Altura = 5;
    l.Detalhe.Adicione(texto(TConteudoItem::Campo, {}, 2, 40));
    l.Sumario.Altura = 8;
    // The summary sums VALOR over every row, so it prints 18,75 whatever the breaks do.
    l.Sumario.Adicione(texto(TConteudoItem::Soma, {}, 2, 40));
    l.RodapePagina.Altura = 6;
    // [PAGINA] and [PAGINAS] are filled in per page; the one-page report below prints "Página 1 de
    // 1".
    l.RodapePagina.Adicione(texto(TConteudoItem::Fixo, QStringLiteral("Página [PAGINA] de [PAGINAS]"), -1, 100, 0, 60));
    return l;
}
} // namespace

// Each slot builds a layout or listing input, runs MonteRelatorio or MontaListagem (or one of the
// helpers they rely on), and checks the primitives or values that come out.
class TstRelatorioBandas : public QObject
{
    Q_OBJECT
private slots:
    void ordemDasBandasESomas()
    {
        MemoryRows r;
        vendas(r);
        QList<QPair<int, QString>> grupos;
        TLayoutRelatorio l = layoutVendas();
        // The callback records the level and key of each group as it is printed; an inner key
        // joins the outer one with " - ", as in "Norte - Acará".
        l.AoImprimirGrupo = [&](int Nivel, const QString &Chave, int) { grupos.append({Nivel, Chave}); };
        const TDocumentoRelatorio d = MonteRelatorio(l, r);
        // Inner footers come before outer ones, and each sum covers only its own group. Belém's
        // footer is 1,00, not 16,50, and Sul's two footers both show 2,25.
        QCOMPARE(textos(d), QStringLiteral("1 CP Vendas por região\n"
                                           "1 CC Valor\n"
                                           "1 CG Norte\n"
                                           "1 CG Acará\n"
                                           "1 DE 10\n"
                                           "1 DE 5,5\n"
                                           "1 RG 15,50\n"
                                           "1 CG Belém\n"
                                           "1 DE 1\n"
                                           "1 RG 1,00\n"
                                           "1 RG 16,50\n"
                                           "1 CG Sul\n"
                                           "1 CG Canoas\n"
                                           "1 DE 2,25\n"
                                           "1 RG 2,25\n"
                                           "1 RG 2,25\n"
                                           "1 SU 18,75\n"
                                           "1 RP Página 1 de 1"));
        const QList<QPair<int, QString>> esperado{{0, QStringLiteral("Norte")},
                                                  {1, QStringLiteral("Norte - Acará")},
                                                  {1, QStringLiteral("Norte - Belém")},
                                                  {0, QStringLiteral("Sul")},
                                                  {1, QStringLiteral("Sul - Canoas")}};
        QCOMPARE(grupos, esperado);
        QVERIFY(d.Avisos.isEmpty());
    }

    // A group's headers go to the next page with its first record: for every height of
    // the detail between 60 and 100 mm (the groups then fall on every place of the page),
    // no page ends with a group header.
    void cabecalhoDeGrupoComSeuPrimeiroRegistro()
    {
        MemoryRows r;
        vendas(r);
        // Each extra millimetre of detail shifts where the groups land, so across the 41 heights a
        // header meets the page end at many different offsets.
        for (int altura = 60; altura <= 100; ++altura) {
            TLayoutRelatorio l = layoutVendas();
            l.Detalhe.Altura = altura;
            const TDocumentoRelatorio d = MonteRelatorio(l, r);
            QVERIFY(d.Paginas.size() > 1);
            for (const TPagina &p : d.Paginas) {
                // The page footer is left out, since it always closes the page; the last band
                // before it must not be a group header.
                TTipoBanda ultima = TTipoBanda::Nenhuma;
                for (const TPrimitivo &t : p.Itens)
                    if (t.Tipo == TTipoPrimitivo::Texto && !t.Texto.isEmpty() && t.Banda != TTipoBanda::RodapePagina)
                        ultima = t.Banda;
                QVERIFY2(ultima != TTipoBanda::CabecalhoGrupo,
                         qPrintable(QStringLiteral("detail %1 mm, page %2 ends with a group header").arg(altura).arg(p.Numero)));
            }
            // Two regions and three cities give five headers. Moving a header to the next page
            // must neither repeat it nor drop it.
            QVERIFY2(textos(d).count(QStringLiteral(" CG ")) == 5, qPrintable(textos(d)));
        }
    }

    // Page columns: the column header and the rows flow down one column, then the next,
    // 5 mm apart; the page header and footer keep the whole width; 999 columns on A4
    // become as many as fit.
    void colunasDePagina_data()
    {
        QTest::addColumn<int>("colunas");
        QTest::addColumn<int>("efetivas");
        QTest::newRow("uma") << 1 << 1;
        QTest::newRow("duas") << 2 << 2;
        QTest::newRow("três") << 3 << 3;
        // Asking for 999 columns is cut down by ColunasEfetivas to the 13 the layout allows.
        QTest::newRow("999") << 999 << 13;
    }
    void colunasDePagina()
    {
        QFETCH(int, colunas);
        QFETCH(int, efetivas);
        MemoryRows r;
        r.addField(Field(QStringLiteral("N"), FieldKind::Integer));
        for (int i = 1; i <= 120; ++i)
            r.appendRow({i});
        TLayoutRelatorio l;
        l.Colunas = colunas;
        l.EspacoColunas = colunas > 1 ? 5 : 0;
        l.CabecalhoPagina.Altura = 10;
        l.CabecalhoPagina.Adicione(texto(TConteudoItem::Fixo, QStringLiteral("Números"), -1, 0, 0, 80));
        l.CabecalhoColunas.Altura = 6;
        l.CabecalhoColunas.Adicione(texto(TConteudoItem::Fixo, QStringLiteral("Número"), -1, 0, 0, 8));
        l.Detalhe.Altura = 5;
        l.Detalhe.Adicione(texto(TConteudoItem::Campo, {}, 0, 0, 0, 8));
        l.Sumario.Altura = 5;
        l.Sumario.Adicione(texto(TConteudoItem::Fixo, QStringLiteral("Fim"), -1, 0, 0, 8));
        l.RodapePagina.Altura = 6;
        l.RodapePagina.Adicione(texto(TConteudoItem::Fixo, QStringLiteral("Página [PAGINA]"), -1, 150, 0, 40));
        QCOMPARE(l.ColunasEfetivas(), efetivas);
        // The usable width is 190 mm (A4's 210 less 10 mm on each side), shared by the columns
        // after the gaps. For 3 columns that is (190 - 2 * 5) / 3 = 60 mm each.
        const double largura = (190.0 - (efetivas - 1) * l.EspacoColunas) / efetivas;
        QVERIFY(qAbs(l.LarguraColuna() - largura) < 1e-9);
        const TDocumentoRelatorio d = MonteRelatorio(l, r);

        // 297 - 20 mm of margins - 10 of header - 6 of footer - 6 of column header: 51 rows
        // of 5 mm per column.
        const int porColuna = 51;
        // 120 rows fill three columns (51 + 51 + 18), so the page count rounds 3 / efetivas up: 1
        // column gives 3 pages, 2 give 2, and 3 or 13 give 1.
        const int paginas = (3 + efetivas - 1) / efetivas;
        QCOMPARE(int(d.Paginas.size()), paginas);
        QList<double> esquerdas;
        int numero = 0, cabecalhosTotal = 0;
        for (const TPagina &p : d.Paginas) {
            int cabecalhos = 0;
            for (const TPrimitivo &t : p.Itens) {
                if (t.Banda == TTipoBanda::CabecalhoPagina || t.Banda == TTipoBanda::RodapePagina)
                    QCOMPARE(t.Ret.left(), t.Banda == TTipoBanda::CabecalhoPagina ? 10.0 : 160.0);
                if (t.Banda == TTipoBanda::CabecalhoColunas)
                    ++cabecalhos;
                if (t.Banda != TTipoBanda::Detalhe)
                    continue;
                // The rows in order, each in its column, every column starting under the header.
                QCOMPARE(t.Texto.toInt(), ++numero);
                // k is the row's column on its page and linha its line in that column. Row 60 with
                // 2 columns gives k = (59 % 102) / 51 = 1 and linha = 59 % 51 = 8.
                const int k = ((numero - 1) % (porColuna * efetivas)) / porColuna;
                const int linha = (numero - 1) % porColuna;
                QCOMPARE(t.Ret.left(), l.EsquerdaColuna(k));
                // The top is 10 mm of margin, 10 of page header and 6 of column header, then 5 mm
                // per line.
                QVERIFY(qAbs(t.Ret.top() - (10 + 10 + 6 + 5 * linha)) < 1e-6);
                QVERIFY(t.Ret.right() <= l.EsquerdaColuna(k) + l.LarguraColuna() + 1e-6);
                if (!esquerdas.contains(t.Ret.left()))
                    esquerdas << t.Ret.left();
            }
            cabecalhosTotal += cabecalhos;
        }
        // 51 + 51 + 18 rows and the summary: three columns, each under its own header.
        QCOMPARE(cabecalhosTotal, 3);
        QCOMPARE(numero, 120);
        QCOMPARE(int(esquerdas.size()), std::min(efetivas, 3));
        // With one column, 1 % 1 is 0 and the left edge is the 10 mm margin. Otherwise the second
        // column starts one width plus the 5 mm gap further right.
        QVERIFY(qAbs(l.EsquerdaColuna(1 % efetivas) - (efetivas > 1 ? 10 + largura + 5 : 10)) < 1e-9);
        // The summary is the last text before the closing page footer, and the last page prints
        // its own number.
        QVERIFY(textos(d).endsWith(QStringLiteral("SU Fim\n%1 RP Página %1").arg(d.Paginas.size())));
    }

    // The total levels: the grid's own sort levels when it has any, else the query's sort
    // columns in the order of the order table.
    void niveisTotalizar()
    {
        MemoryRows ordem;
        ordem.addField(Field(QStringLiteral("ID"), FieldKind::Integer));
        ordem.addField(Field(QStringLiteral("CAPTION"), FieldKind::String, 40));
        ordem.addField(Field(QStringLiteral("NOMTAB"), FieldKind::String, 40));
        ordem.appendRow({7, QStringLiteral("Região"), QStringLiteral("VENDAS")});
        ordem.appendRow({3, QStringLiteral("Cidade"), QStringLiteral("VENDAS")});
        // banco reports whether the levels came from the order table.
        bool banco = false;
        const QList<QPair<QString, int>> doBanco = NiveisTotalizar({}, &ordem, &banco);
        QVERIFY(banco);
        // Each level is "CAPTION(NOMTAB)" with the row's ID, kept in table order (7 before 3), not
        // sorted by ID.
        QCOMPARE(doBanco, (QList<QPair<QString, int>>{{QStringLiteral("Região(VENDAS)"), 7},
                                                      {QStringLiteral("Cidade(VENDAS)"), 3}}));
        const QList<QPair<QString, int>> dinamicos{{QStringLiteral("Valor(VENDAS)"), 9}};
        // Levels given by the grid are returned unchanged, and the flag is cleared.
        QCOMPARE(NiveisTotalizar(dinamicos, &ordem, &banco), dinamicos);
        QVERIFY(!banco);
        QVERIFY(NiveisTotalizar({}, nullptr).isEmpty());
    }

    void paginasNumeradasComCabecalhoPorPagina()
    {
        MemoryRows r;
        r.addField(Field(QStringLiteral("N"), FieldKind::Integer));
        for (int i = 1; i <= 100; ++i)
            r.appendRow({i});
        TLayoutRelatorio l = layoutVendas();
        // Without breaks or a summary, only the page header, the column header, the detail and the
        // page footer are left, so every page has the same bands.
        l.Niveis.clear();
        l.Sumario.Itens.clear();
        l.Detalhe.Itens = {texto(TConteudoItem::Campo, {}, 0, 40)};
        l.Papel = QSizeF(100, 100);  // 80 mm inside the margins: 10 + 6 + 6 for the bands
        const TDocumentoRelatorio d = MonteRelatorio(l, r);
        // (80 - 10 - 6 - 6) / 5 = 11 rows per page.
        QCOMPARE(int(d.Paginas.size()), 10);
        for (const TPagina &p : d.Paginas) {
            QStringList t;
            for (const TPrimitivo &i : p.Itens)
                t << i.Texto;
            // "Valor" is the column header, repeated on every page.
            QVERIFY(t.contains(QStringLiteral("Valor")));
            QVERIFY(t.contains(QStringLiteral("Página %1 de 10").arg(p.Numero)));
            for (const TPrimitivo &i : p.Itens)
                QVERIFY2(i.Ret.bottom() <= 90.0 + 1e-6, qPrintable(i.Texto));
        }
        // Pages 1 and 2 are both full, with 11 rows and the same bands, so they hold the same
        // number of items.
        QCOMPARE(d.Paginas[1].Itens.size(), d.Paginas[0].Itens.size());
    }

    void entradaRuimAindaDaRelatorio_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("coluna larga") << "larga" << "mais larga que a página";
        QTest::newRow("memo enorme") << "memo" << "não cabe na página";
        // A null break key is not an error: it must give no warning at all.
        QTest::newRow("quebra nula") << "nula" << "";
    }
    void entradaRuimAindaDaRelatorio()
    {
        QFETCH(QString, caso);
        QFETCH(QString, aviso);
        MemoryRows r;
        r.addField(Field(QStringLiteral("G"), FieldKind::String, 10));
        r.addField(Field(QStringLiteral("T"), FieldKind::Memo));
        r.addField(Field(QStringLiteral("V"), FieldKind::Float));
        // 12500 repeats of the 8-character word make 100,000 characters, far more than a page can
        // hold even when the item stretches.
        const QString enorme = QStringLiteral("palavra ").repeated(12500);  // 100.000 characters
        // Both rows have a null key in the break field G.
        r.appendRow({QVariant(), caso == QLatin1String("memo") ? enorme : QStringLiteral("curto"), 1.0});
        r.appendRow({QVariant(), QStringLiteral("x"), 2.0});
        TLayoutRelatorio l;
        TNivelQuebra q;
        q.Campos = {0};
        q.Rodape.Altura = 5;
        q.Rodape.Adicione(texto(TConteudoItem::Soma, {}, 2, 0));
        l.Niveis.push_back(q);
        l.Detalhe.Altura = 5;
        // 500 mm is wider than the page, which is what triggers the width warning in the "larga"
        // case; 120 mm fits.
        TItemBanda m = texto(TConteudoItem::Campo, {}, 1, 0, 0, caso == QLatin1String("larga") ? 500 : 120);
        // Estica lets the item grow with its text; with the huge memo the report must warn and
        // still clip to the page.
        m.Estica = true;
        l.Detalhe.Adicione(m);
        const TDocumentoRelatorio d = MonteRelatorio(l, r);
        QVERIFY(!d.Paginas.empty());
        if (aviso.isEmpty()) {
            QVERIFY(d.Avisos.isEmpty());
            // The null keys make one group: one footer with the sum of both rows.
            QVERIFY(textos(d).endsWith(QStringLiteral("RG 3,00")));
        } else {
            QVERIFY2(d.Avisos.join(QLatin1Char(' ')).contains(aviso), qPrintable(d.Avisos.join(QLatin1Char(' '))));
        }
        for (const TPagina &p : d.Paginas)
            for (const TPrimitivo &i : p.Itens)
                QVERIFY(i.Ret.right() <= 200.0 + 1e-6 && i.Ret.bottom() <= 287.0 + 1e-6);
    }

    // As the cases show, a line only breaks at the first blank at or after the 120th character,
    // and that blank is dropped. Blanks earlier in the line never split it, and an empty text
    // gives no lines.
    void comentario_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("linhas");
        const QString a120 = QStringLiteral("a").repeated(120);
        QTest::newRow("vazio") << QString() << QStringList{};
        QTest::newRow("120") << a120 << QStringList{a120};
        QTest::newRow("sem branco depois de 120") << QStringLiteral("b ") + a120 << QStringList{QStringLiteral("b ") + a120};
        QTest::newRow("quebra no primeiro branco")
            << a120 + QStringLiteral("xy resto da frase") << QStringList{a120 + QStringLiteral("xy"), QStringLiteral("resto da frase")};
        // The blank sits at index 119, the 120th character, so the break falls right there.
        QTest::newRow("branco na posicao 120") << QStringLiteral("c").repeated(119) + QStringLiteral(" fim")
                                              << QStringList{QStringLiteral("c").repeated(119), QStringLiteral("fim")};
    }
    void comentario()
    {
        QFETCH(QString, texto);
        QFETCH(QStringList, linhas);
        QCOMPARE(QuebreComentario(texto), linhas);
    }

    void zoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("mais");
        QTest::addColumn<int>("menos");
        QTest::newRow("77") << 77 << 80 << 70;
        QTest::newRow("75") << 75 << 80 << 70;
        QTest::newRow("5") << 5 << 10 << 0;
        QTest::newRow("meio par") << 12 << 15 << 5;  // 2,4 rounds to 2
    }
    void zoom()
    {
        QFETCH(int, zoom);
        QFETCH(int, mais);
        QFETCH(int, menos);
        QCOMPARE(ZoomMais(zoom), mais);
        QCOMPARE(ZoomMenos(zoom), menos);
        // ZoomMenos(5) gives 0, as the "5" row shows, and ZoomValido rejects it.
        QVERIFY(!ZoomValido(ZoomMenos(5)));
    }

    void papel()
    {
        // TipoPapel maps an index of the 28 paper names to a paper code, and -1, a name not in the
        // list, maps to 0.
        QCOMPARE(NomesPapel().size(), 28);
        QCOMPARE(TipoPapel(int(NomesPapel().indexOf(QStringLiteral("A4")))), 9);
        QCOMPARE(TipoPapel(-1), 0);
        QCOMPARE(TamanhoPapel(9).id(), QPageSize::A4);
        QCOMPARE(TamanhoPapel(17).id(), QPageSize::Tabloid);
        QCOMPARE(TamanhoPapel(20).id(), QPageSize::Envelope10);
        // Every code from 0 to 27 must give a valid QPageSize.
        for (int i = 0; i < 28; ++i)
            QVERIFY(TamanhoPapel(i).isValid());
    }

    void niveis_data()
    {
        QTest::addColumn<QStringList>("colunas");  // CODTAB.CAMPO
        QTest::addColumn<QString>("chaves");       // ID_UNI of table "P"
        QTest::addColumn<QStringList>("niveis");
        // Chaves holds the key lines of table P, one key per line with its fields joined by
        // commas. Other tables have no keys.
        QTest::newRow("simples") << QStringList{"C.NOME", "P.DATA"} << QString("P.NUM")
                                 << QStringList{"C.NOME", "P.DATA"};
        // When every field of a key line is among the columns, the expected result is one combined
        // level, "P..ID..,<key fields>...<fields>", in place of the listed columns.
        QTest::newRow("chave coberta") << QStringList{"P.FIL", "P.NUM", "P.DATA"} << QString("P.FIL,P.NUM")
                                       << QStringList{"P..ID..,P.FIL,P.NUM...P.FIL,P.NUM"};
        // P.NUM is missing, so the key is not covered and the columns stay separate levels.
        QTest::newRow("chave incompleta") << QStringList{"P.FIL", "C.NOME"} << QString("P.FIL,P.NUM")
                                          << QStringList{"P.FIL", "C.NOME"};
        // A key on a later line counts as well: P.COD alone covers the second key.
        QTest::newRow("segunda linha da chave") << QStringList{"P.COD"} << QString("P.FIL,P.NUM\nP.COD")
                                                << QStringList{"P..ID..,P.FIL,P.NUM...P.COD"};
    }
    void niveis()
    {
        QFETCH(QStringList, colunas);
        QFETCH(QString, chaves);
        QFETCH(QStringList, niveis);
        std::vector<TColunaNivel> c;
        for (const QString &q : colunas)
            c.push_back({q.section('.', 0, 0), q.section('.', 1)});
        QCOMPARE(NiveisQuebra(c, [&](const QString &t) { return t == QLatin1String("P") ? chaves : QString(); }), niveis);
    }

    void podaECamposDoNivel()
    {
        // The fields of a combined level are its key fields followed by those after "...". A plain
        // level is its own single field.
        QCOMPARE(CamposNivel(QStringLiteral("P..ID..,P.FIL,P.NUM...P.COD")),
                 (QStringList{"P.FIL", "P.NUM", "P.COD"}));
        QCOMPARE(CamposNivel(QStringLiteral("C.NOME")), QStringList{"C.NOME"});
        // Levels that cover every data column lose the innermost.
        QCOMPARE(NiveisMantidos({"C.NOME", "P.DATA"}, {"C.NOME", "P.DATA"}), 1);
        QCOMPARE(NiveisMantidos({"C.NOME", "P.DATA"}, {"C.NOME", "P.DATA", "P.VALOR"}), 2);
        QCOMPARE(NiveisMantidos({"P..ID..,P.FIL...P.FIL"}, {"P.FIL", "P.VALOR"}), 0);
    }

    void subtotal_data()
    {
        QTest::addColumn<bool>("percentual");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("texto");
        // The mask "###,###,##0.00" prints 617.25 as 617,25.
        QTest::newRow("sem %") << false << 1234.5 << "617,25";
        // 617.25 / 1234.5 is 50%, printed in parentheses before the value with two blanks between.
        QTest::newRow("com %") << true << 1234.5 << "(50,00)%  617,25";
        // With a zero total no share is shown, only the value.
        QTest::newRow("total zero") << true << 0.0 << "617,25";
    }
    void subtotal()
    {
        QFETCH(bool, percentual);
        QFETCH(double, total);
        QFETCH(QString, texto);
        QCOMPARE(TextoSubtotal(617.25, QStringLiteral("###,###,##0.00"), percentual, total), texto);
    }

    void legenda()
    {
        TListaRegras regras;
        TRegras a;
        a.REGRA_COLUNA = QStringLiteral("COLUNA1");
        a.REGRA_OPERADOR = QStringLiteral(">");
        a.REGRA_VC_VALOR = 1000;
        a.ACAO_COLUNA = QStringLiteral("Todos");
        a.ACAO_CORFUNNULL = false;
        // ACAO_CORFUN is the cell background colour; with its null flag cleared and bold on, the
        // rule yields two legend lines.
        a.ACAO_CORFUN = 0x0000FF;
        a.ACAO_NEGRITO = QStringLiteral("T");
        regras.Add(a.ACAO_COLUNA, a);
        // The lambda turns the rule's column name into its caption, which is why the text says
        // "Valor" and not COLUNA1.
        const QString l = LegendaRegras(regras, [](const QString &c) { return c == QLatin1String("COLUNA1") ? QStringLiteral("Valor") : c; });
        // The legend joins its lines with '\r'.
        const QStringList linhas = l.split(QLatin1Char('\r'));
        QCOMPARE(linhas.size(), 2);
        // Only the start and end of the colour line are checked; the colour's name lies between
        // them.
        QVERIFY2(linhas[0].startsWith(QStringLiteral("Pinte o fundo da linha  com a cor ")), qPrintable(linhas[0]));
        QVERIFY(linhas[0].endsWith(QStringLiteral(" quando \"Valor\" > 1.000,00")));
        QCOMPARE(linhas[1], QStringLiteral("Destaque em NEGRITO a linha  quando \"Valor\" > 1.000,00"));
    }

    // The listing of a small grid: titles, subtotals per group, the grand-total block,
    // zebra and the property colours.
    void listagem()
    {
        MemoryRows r;
        vendas(r);
        TEntradaListagem e;
        e.Titulo = QStringLiteral("Vendas do mês");
        e.Empresa = QStringLiteral("Ombrix Comércio");
        e.Versao = QStringLiteral("OmbrixBI - Versão 3.3a - R3");
        e.Filtros = {QStringLiteral("Região = Norte ou Sul")};
        e.Logotipo = QStringLiteral("/nao/existe.png");
        e.Zebrado = true;
        e.CorZebra = QColor(200, 220, 255);
        // Builds one grid column; CodTab is the table part of the qualified name, such as "V" from
        // "V.REGIAO".
        auto col = [](int campo, const char *rotulo, const char *q) {
            TColunaListagem c;
            c.Campo = campo;
            c.Nome = QStringLiteral("COLUNA%1").arg(campo);
            c.Rotulo = QString::fromUtf8(rotulo);
            c.Qualificado = QString::fromLatin1(q);
            c.CodTab = c.Qualificado.section('.', 0, 0);
            return c;
        };
        // The "~" in "Valor~Total" becomes a line break in the column header, which is checked
        // below as "Valor\nTotal".
        e.Colunas = {col(0, "Região", "V.REGIAO"), col(1, "Cidade", "V.CIDADE"), col(2, "Valor~Total", "V.VALOR")};
        e.Colunas[2].Rodape = QStringLiteral("18,75");
        // TotalGrid is the whole the percentages are taken from: Norte shows 16.5 / 18.75 = 88%
        // and Sul 2.25 / 18.75 = 12%.
        e.Colunas[2].TotalGrid = 18.75;
        e.Colunas[2].CampoSoma = 2;
        e.Colunas[2].Mascara = QStringLiteral("###,##0.00");
        e.Colunas[2].Alinhamento = Qt::AlignRight;
        // The property colours only apply to columns with TemPropriedades set; here the city is
        // drawn in red.
        e.Colunas[1].TemPropriedades = true;
        e.Colunas[1].CorFonte = Qt::red;
        e.Niveis = {TNivelListagem{QStringLiteral("V.REGIAO"), false, {}, {0}}};
        e.Opcoes.MostrarPercentual = true;
        TListagem det;
        const TDocumentoRelatorio d = MontaListagem(e, r, &det);
        const QString t = textos(d);
        QVERIFY2(t.contains(QStringLiteral("1 CP Vendas do mês")), qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("1 TI Região = Norte ou Sul")));
        QVERIFY(t.contains(QStringLiteral("1 CC Valor\nTotal")));
        QVERIFY(t.contains(QStringLiteral("1 CG Região: ")));
        QVERIFY(t.contains(QStringLiteral("1 RG (88,00)%  16,50")));
        QVERIFY(t.contains(QStringLiteral("1 RG (12,00)%  2,25")));
        QVERIFY(t.contains(QStringLiteral("1 SU T O T A L   G E R A L")));
        QVERIFY(t.contains(QStringLiteral("1 SU 18,75")));
        QVERIFY(t.contains(QStringLiteral("1 RP Página 1")));
        // The missing logo does not stop the listing; it only adds this exact line to the log.
        QCOMPARE(det.Log, QStringList{QStringLiteral("MontaListagem - Nao encontrado logotipo em: /nao/existe.png")});
        // Zebra: the first row white, the second shaded; the property colour on the city.
        QList<QColor> fundos, cidades;
        // In the detail band a row's background is a text primitive with no text, and the city
        // names carry the property colour.
        for (const TPrimitivo &p : d.Paginas[0].Itens)
            if (p.Banda == TTipoBanda::Detalhe && p.Texto.isEmpty() && p.Tipo == TTipoPrimitivo::Texto)
                fundos << p.CorFundo;
            else if (p.Banda == TTipoBanda::Detalhe && (p.Texto == QStringLiteral("Acará") || p.Texto == QStringLiteral("Belém")))
                cidades << p.CorTexto;
        // Zebra shading starts on the second row: the first stays white and the second takes
        // CorZebra.
        QCOMPARE(fundos.value(0), QColor(Qt::white));
        QCOMPARE(fundos.value(1), QColor(200, 220, 255));
        QCOMPARE(cidades.value(0), QColor(Qt::red));
    }

    void logotipoQueNaoEImagem()
    {
        QTemporaryDir dir;
        const QString arq = dir.filePath(QStringLiteral("logo.png"));
        QFile f(arq);
        // The file exists under the .png name but holds plain text, so the image load fails,
        // unlike the missing path in listagem.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("isto nao e uma imagem");
        f.close();
        MemoryRows r;
        vendas(r);
        TEntradaListagem e;
        e.Logotipo = arq;
        TColunaListagem c;
        c.Campo = 0;
        c.Rotulo = QStringLiteral("Região");
        e.Colunas = {c};
        const TDocumentoRelatorio d = MontaListagem(e, r);
        QVERIFY(!d.Paginas.empty());
        // Unlike a missing logo, a file that is not an image raises a warning in Avisos, and the
        // listing is still built.
        QVERIFY(d.Avisos.join(' ').contains(QStringLiteral("não é uma imagem")));
    }
};

QTEST_MAIN(TstRelatorioBandas)
#include "tst_relatorio_bandas.moc"
