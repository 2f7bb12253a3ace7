// The grid listing laid out for a result with an ABC classification (value, share and
// class columns narrower in the grid than what they print) and a break level with
// subtotals and percentages: on every page no two texts share any ground, every
// single-line text fits the rectangle it is drawn in, and a value column followed by a
// number column (titles and values) prints its texts apart. Table of the title positions
// and of how wide the grid shows the columns.
#include "output/qvulistagem.h"

#include <QGuiApplication>
#include <QTest>

using namespace ombrix::relatorio;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;
using ombrix::dataset::MemoryRows;

namespace {

void pedidos(MemoryRows &r)
{
    r.addField(Field(QStringLiteral("COLUNA0"), FieldKind::String, 2));    // UF
    r.addField(Field(QStringLiteral("COLUNA1"), FieldKind::String, 40));   // customer
    Field valor(QStringLiteral("COLUNA2"), FieldKind::FMTBcd);
    valor.displayFormat = QStringLiteral("###,###,##0.00");
    r.addField(valor);
    Field part(QStringLiteral("COLUNAPER3"), FieldKind::Float);
    part.displayFormat = QStringLiteral("##0.00%");
    r.addField(part);
    r.addField(Field(QStringLiteral("COLUNA4"), FieldKind::String, 1));    // ABC class
    r.addField(Field(QStringLiteral("COLUNA5"), FieldKind::Integer));      // order number
    const struct {
        const char *uf, *cliente, *valor;
        double part;
        const char *classe;
        int pedido;
    } linhas[] = {{"PE", "Comércio São João", "57628.20", 52.5, "A", 30},
                  {"PE", "Ção & Filhos", "20484.00", 18.66, "A", 5078},
                  {"PE", "Zé Mercado", "-3.10", -0.01, "C", 7},
                  {"SP", "Grande Atacado", "9999999999.99", 28.9, "B", 123456},
                  {"SP", "Pequeno", "5078.60", 0.0, "C", 30}};
    for (const auto &l : linhas)
        r.appendRow({QString::fromUtf8(l.uf), QString::fromUtf8(l.cliente), QString::fromLatin1(l.valor), l.part,
                     QString::fromLatin1(l.classe), l.pedido});
}

TEntradaListagem entrada(TPosicaoTitulo Titulos, int Largura)
{
    TEntradaListagem e;
    e.Titulo = QStringLiteral("Pedidos de Venda");
    e.Empresa = QStringLiteral("Comércio Ação Ltda.");
    e.Versao = QStringLiteral("OmbrixBI - Versão 3.3a - R3");
    e.DataHora = QStringLiteral("14/12/2026 08:00");
    e.Filtros = {QStringLiteral("UF = PE ou SP")};
    auto col = [&](int campo, const char *rotulo, int largura) {
        TColunaListagem c;
        c.Campo = campo;
        c.Nome = campo == 3 ? QStringLiteral("COLUNAPER3") : QStringLiteral("COLUNA%1").arg(campo);
        c.Rotulo = QString::fromUtf8(rotulo);
        c.Largura = largura;
        c.Qualificado = QStringLiteral("PED.C%1").arg(campo);
        c.CodTab = QStringLiteral("PED");
        return c;
    };
    // a right-aligned value followed by a left-aligned number (the order's)
    e.Colunas = {col(0, "UF", 20), col(1, "Cliente", 120), col(2, "Valor~Total", Largura),
                 col(5, "Número do Pedido", Largura / 2), col(3, "Participação", Largura / 2), col(4, "ABC", Largura / 4)};
    e.Colunas[2].Rodape = QStringLiteral("10.000.103.191,74");
    e.Colunas[2].TotalGrid = 10000103191.74;
    e.Colunas[2].CampoSoma = 2;
    e.Colunas[2].Mascara = QStringLiteral("###,###,##0.00");
    e.Colunas[2].Alinhamento = Qt::AlignRight;
    e.Colunas[4].Rodape = QStringLiteral("100,00%");
    e.Colunas[4].TotalGrid = 100;
    e.Colunas[4].CampoSoma = 3;
    e.Colunas[4].Mascara = QStringLiteral("##0.00%");
    e.Colunas[4].Alinhamento = Qt::AlignRight;
    e.Niveis = {TNivelListagem{QStringLiteral("PED.C0"), false, {}, {0}}};
    e.Opcoes.PosicaoTitulo = Titulos;
    e.Opcoes.MostrarPercentual = true;
    return e;
}

TFonteRelatorio fonte(const TPrimitivo &p)
{
    TFonteRelatorio f;
    f.Familia = p.Fonte;
    f.Tamanho = p.TamanhoFonte;
    f.Negrito = p.Negrito;
    f.Italico = p.Italico;
    return f;
}

// Where a text is drawn across: its widest line placed by its alignment in its rectangle.
std::pair<double, double> extensao(const TPrimitivo &p)
{
    double w = 0;
    for (const QString &linha : p.Texto.split(QLatin1Char('\n')))
        w = std::max(w, LarguraTextoMm(fonte(p), linha));
    if (p.Alinhamento & Qt::AlignRight)
        return {p.Ret.right() - w, p.Ret.right()};
    if (p.Alinhamento & Qt::AlignHCenter)
        return {p.Ret.center().x() - w / 2, p.Ret.center().x() + w / 2};
    return {p.Ret.left(), p.Ret.left() + w};
}

QString descreve(const TPrimitivo &p)
{
    return QStringLiteral("\"%1\" (%2, %3 %4x%5)")
        .arg(p.Texto)
        .arg(p.Ret.x(), 0, 'f', 1)
        .arg(p.Ret.y(), 0, 'f', 1)
        .arg(p.Ret.width(), 0, 'f', 1)
        .arg(p.Ret.height(), 0, 'f', 1);
}

} // namespace

class TstLayoutListagem : public QObject
{
    Q_OBJECT
private slots:
    void semSobreposicao_data()
    {
        QTest::addColumn<int>("titulos");
        QTest::addColumn<int>("largura");
        for (int t : {0, 1})
            for (int l : {8, 40, 120})
                QTest::newRow(qPrintable(QStringLiteral("titulos %1, largura %2").arg(t).arg(l))) << t << l;
    }

    void semSobreposicao()
    {
        QFETCH(int, titulos);
        QFETCH(int, largura);
        MemoryRows r;
        pedidos(r);
        const TDocumentoRelatorio d = MontaListagem(entrada(TPosicaoTitulo(titulos), largura), r);
        QVERIFY(!d.Paginas.empty());
        int textos = 0;
        for (const TPagina &p : d.Paginas) {
            std::vector<const TPrimitivo *> t;
            for (const TPrimitivo &i : p.Itens)
                if (i.Tipo == TTipoPrimitivo::Texto && !i.Texto.trimmed().isEmpty())
                    t.push_back(&i);
            textos += int(t.size());
            for (size_t a = 0; a < t.size(); ++a) {
                // A line fits its rectangle (wrapped texts wrap inside theirs).
                if (!t[a]->QuebraLinha)
                    for (const QString &linha : t[a]->Texto.split(QLatin1Char('\n')))
                        QVERIFY2(LarguraTextoMm(fonte(*t[a]), linha) <= t[a]->Ret.width() + 0.2,
                                 qPrintable(QStringLiteral("wider than its rectangle: ") + descreve(*t[a])));
                for (size_t b = a + 1; b < t.size(); ++b) {
                    const QRectF comum = t[a]->Ret.intersected(t[b]->Ret);
                    QVERIFY2(comum.width() * comum.height() < 0.05,
                             qPrintable(QStringLiteral("page %1: %2 over %3").arg(p.Numero).arg(descreve(*t[a]), descreve(*t[b]))));
                    // Neighbours on one line of the titles or of the detail (a value aligned
                    // to the right, then a number aligned to the left) are drawn apart.
                    const bool colunas = [](TTipoBanda x) {
                        return x == TTipoBanda::Detalhe || x == TTipoBanda::CabecalhoColunas;
                    }(t[a]->Banda) && t[a]->Banda == t[b]->Banda;
                    const double alto = std::min(t[a]->Ret.bottom(), t[b]->Ret.bottom()) -
                                        std::max(t[a]->Ret.top(), t[b]->Ret.top());
                    if (colunas && alto > 0.5 * std::min(t[a]->Ret.height(), t[b]->Ret.height())) {
                        const auto [a0, a1] = extensao(*t[a]);
                        const auto [b0, b1] = extensao(*t[b]);
                        QVERIFY2(std::max(b0 - a1, a0 - b1) >= 1.2,
                                 qPrintable(QStringLiteral("page %1: %2 runs into %3").arg(p.Numero).arg(descreve(*t[a]), descreve(*t[b]))));
                    }
                }
            }
        }
        QVERIFY(textos > 30);
    }

    void umaLinhaPorRegistro_data()
    {
        QTest::addColumn<int>("largura");
        QTest::addColumn<int>("texto");
        QTest::addColumn<bool>("umaLinha");
        QTest::newRow("grade larga, textos curtos") << 180 << 8 << true;
        QTest::newRow("grade estreita") << 60 << 8 << true;
        QTest::newRow("textos que não cabem") << 180 << 40 << false;
    }
    // Seven columns on portrait A4 with titles by page: the columns are laid across the
    // page before a record wraps. The grid's widths give way down to what each column
    // prints; a line whose texts cannot fit wraps as before.
    void umaLinhaPorRegistro()
    {
        QFETCH(int, largura);
        QFETCH(int, texto);
        QFETCH(bool, umaLinha);
        MemoryRows r;
        for (int c = 0; c < 7; ++c)
            r.addField(Field(QStringLiteral("COLUNA%1").arg(c), FieldKind::String, 60));
        for (int l = 0; l < 3; ++l) {
            QVariantList v;
            for (int c = 0; c < 7; ++c)
                v << QString(texto, QLatin1Char('a' + c));
            r.appendRow(v);
        }
        TEntradaListagem e;
        e.Titulo = QStringLiteral("Pedidos");
        for (int c = 0; c < 7; ++c) {
            TColunaListagem col;
            col.Campo = c;
            col.Nome = QStringLiteral("COLUNA%1").arg(c);
            col.Rotulo = QStringLiteral("Título %1").arg(c);
            col.Largura = largura;
            e.Colunas.push_back(col);
        }
        e.Opcoes.PosicaoTitulo = TPosicaoTitulo::Pagina;
        TListagem det;
        const TDocumentoRelatorio d = MontaListagem(e, r, &det);
        QVERIFY(!d.Paginas.empty());
        QList<double> topos;
        double direita = 0;
        for (const TItemBanda &i : det.Layout.Detalhe.Itens)
            if (i.Conteudo == TConteudoItem::Campo) {
                if (!topos.contains(i.Ret.top()))
                    topos << i.Ret.top();
                direita = std::max(direita, i.Ret.right());
            }
        QVERIFY2((topos.size() == 1) == umaLinha, qPrintable(QString::number(topos.size())));
        QVERIFY2(direita <= det.Layout.LarguraColuna(), qPrintable(QString::number(direita)));
    }
};

QTEST_MAIN(TstLayoutListagem)
#include "tst_layout_listagem.moc"
