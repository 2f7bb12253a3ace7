// The image holder: its lists, their sizes and numbering, and the main tool bar's images.
#include "core/qvfimage.h"

#include <QToolButton>
#include <QtTest>

namespace {
// Renders the icon at the given size and mode and converts it to ARGB32, so images taken from
// different icons can be compared pixel by pixel with QImage equality, whatever their source
// format.
QImage imagem(const QIcon &i, const QSize &tamanho, QIcon::Mode modo = QIcon::Normal)
{
    return i.pixmap(tamanho, modo).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Returns true at the first pixel with nonzero alpha. A fully transparent image gives false, and
// so does a 0×0 image. This is how an icon slot that draws nothing is caught.
bool temDesenho(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                return true;
    return false;
}

// Every entry has exactly that size, shows something and differs from the others.
void confereLista(const QList<QIcon> &lista, const QSize &tamanho)
{
    // Holds the images already checked. contains() uses QImage equality, so two entries that draw
    // the same pixels fail, even if they are distinct QIcon objects.
    QList<QImage> vistas;
    for (int i = 0; i < lista.size(); ++i) {
        QVERIFY2(!lista[i].isNull(), qPrintable(QString::number(i)));
        // availableSizes must hold exactly one size, so an icon that also carries a second size
        // fails here, just as a wrong single size does.
        QCOMPARE(lista[i].availableSizes(), QList<QSize>{tamanho});
        const QImage img = imagem(lista[i], tamanho);
        QVERIFY2(temDesenho(img), qPrintable(QString::number(i)));
        QVERIFY2(!vistas.contains(img), qPrintable(QStringLiteral("%1 repeats an earlier image").arg(i)));
        vistas << img;
    }
}
} // namespace

class TstImagens : public QObject
{
    Q_OBJECT
private slots:
    void listas_data();
    void listas();
    void figurasDoAssistente();
    void inativasSaoCinzentas();
    void ordemDosBotoes();
    void iconeComSelecionada();
    void barraPrincipal();
};

// Each row names a list by key, gives bounds on its count and the size every entry must have.
// Equal bounds pin an exact count: for example, the buttons list must hold exactly 15 entries of
// 32×16.
void TstImagens::listas_data()
{
    QTest::addColumn<QString>("lista");
    QTest::addColumn<int>("minimo");
    QTest::addColumn<int>("maximo");
    QTest::addColumn<QSize>("tamanho");
    // The active list reaches the comparison column's image 36; the library uses 0 to 5.
    QTest::newRow("il_ImagensAtivas") << "ativas" << 37 << 1000 << QSize(16, 16);
    QTest::newRow("il_Icones") << "icones" << 6 << 1000 << QSize(16, 16);
    QTest::newRow("il_Botoes") << "botoes" << 15 << 15 << QSize(32, 16);
    QTest::newRow("il_TituloGrid") << "titulo" << 18 << 18 << QSize(16, 16);
}

void TstImagens::listas()
{
    QFETCH(QString, lista);
    QFETCH(int, minimo);
    QFETCH(int, maximo);
    QFETCH(QSize, tamanho);
    const TfrmImage &im = TfrmImage::Instancia();
    const QHash<QString, QList<QIcon>> listas{{"ativas", im.il_ImagensAtivas},
                                              {"icones", im.il_Icones},
                                              {"botoes", im.il_Botoes},
                                              {"titulo", im.il_TituloGrid}};
    // value() on a key missing from the hash gives an empty list. That list then fails the minimum
    // check instead of indexing out of range.
    const QList<QIcon> l = listas.value(lista);
    QVERIFY(l.size() >= minimo && l.size() <= maximo);
    confereLista(l, tamanho);
}

void TstImagens::figurasDoAssistente()
{
    // The wizard figures are plain pixmaps, not icons. There must be exactly six of them, each
    // 137×118 and each different from the rest.
    const QList<QPixmap> &l = TfrmImage::Instancia().il_ImageListWizard;
    QCOMPARE(l.size(), 6);
    QList<QImage> vistas;
    for (const QPixmap &px : l) {
        QCOMPARE(px.size(), QSize(137, 118));
        const QImage img = px.toImage();
        QVERIFY(!vistas.contains(img));
        vistas << img;
    }
}

void TstImagens::inativasSaoCinzentas()
{
    const TfrmImage &im = TfrmImage::Instancia();
    // The inactive list matches the active one index by index, so the two must have the same
    // length for the grey test and the bar test to pair them.
    QCOMPARE(im.il_ImagesInativas.size(), im.il_ImagensAtivas.size());
    for (int i = 0; i < im.il_ImagesInativas.size(); ++i) {
        QCOMPARE(im.il_ImagesInativas[i].availableSizes(), QList<QSize>{QSize(16, 16)});
        const QImage img = imagem(im.il_ImagesInativas[i], QSize(16, 16));
        QVERIFY(temDesenho(img));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QColor c = img.pixelColor(x, y);
                // Fully transparent pixels are skipped. Only drawn pixels must be grey, meaning
                // red, green and blue are equal.
                if (c.alpha() > 0)
                    QVERIFY2(c.red() == c.green() && c.green() == c.blue(), qPrintable(QString::number(i)));
            }
    }
}

void TstImagens::ordemDosBotoes()
{
    const QStringList nomes{"ABRE",   "MAIS",     "SALVA",    "NOVO",   "AVANCA", "ESQUERDA", "DIREITA",   "ACIMA",
                            "ABAIXO", "GRAFICO1", "GRAFICO2", "INICIO", "CHAVE",  "BINOCULOS", "EDITA"};
    // NomesBotoes fixes the order of the names. Botao(name) must return the il_Botoes entry at
    // that name's index; for example, "SALVA" is index 2.
    QCOMPARE(TfrmImage::NomesBotoes(), nomes);
    const TfrmImage &im = TfrmImage::Instancia();
    for (int i = 0; i < nomes.size(); ++i)
        QCOMPARE(imagem(im.Botao(nomes[i]), QSize(32, 16)), imagem(im.il_Botoes[i], QSize(32, 16)));
    // A name not in the list gives a null icon rather than a default image.
    QVERIFY(im.Botao(QStringLiteral("OUTRO")).isNull());
}

void TstImagens::iconeComSelecionada()
{
    const TfrmImage &im = TfrmImage::Instancia();
    // Icone joins two il_Icones entries: Normal mode draws the first, and Selected mode draws the
    // second.
    const QIcon pasta = im.Icone(ImagemIcone::Pasta, ImagemIcone::PastaAberta);
    QCOMPARE(imagem(pasta, QSize(16, 16)), imagem(im.il_Icones[ImagemIcone::Pasta], QSize(16, 16)));
    QCOMPARE(imagem(pasta, QSize(16, 16), QIcon::Selected), imagem(im.il_Icones[ImagemIcone::PastaAberta], QSize(16, 16)));
    // An index past Quantidade gives a null icon instead of reading outside the list.
    QVERIFY(im.Icone(ImagemIcone::Quantidade + 5, 0).isNull());
}

void TstImagens::barraPrincipal()
{
    // The bar as the main form hands it, in the order of the images; a missing button
    // (null) is skipped, and a button not handed keeps its text alone.
    const QStringList nomes{"tbNovo",   "tbEditar",  "tbSalvar",  "tbEmail",   "TbIniciar",
                            "tbVoltar", "bt_Wizard", "tbAvancar", "tbImprimir"};
    QWidget form;
    QList<QToolButton *> botoes;
    // An extra "outro" button is created but never handed to the bar. It shows that a button left
    // out keeps no icon and stays text-only.
    for (const QString &n : nomes + QStringList{"outro"}) {
        auto *b = new QToolButton(&form);
        b->setObjectName(n);
        b->setText(n + QStringLiteral(" texto"));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        botoes << b;
    }
    // The list starts with nullptr to exercise the skip of missing buttons. The nine real buttons
    // follow, so barra holds ten entries while the images still start at the first real button.
    QList<QAbstractButton *> barra{nullptr};
    for (int i = 0; i < nomes.size(); ++i)
        barra << botoes[i];
    ColocaImagensBarra(barra);
    const TfrmImage &im = TfrmImage::Instancia();
    QList<QImage> vistas;
    for (int i = 0; i < nomes.size(); ++i) {
        QToolButton *b = botoes[i];
        QCOMPARE(b->text(), nomes[i] + QStringLiteral(" texto"));
        // Each handed button switches to text beside icon, and its text stays unchanged.
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        const QImage ativa = imagem(b->icon(), QSize(16, 16));
        QVERIFY(!vistas.contains(ativa));
        vistas << ativa;
        // Disabled, the button shows the inactive twin of its image.
        const int n = ImagemAtiva::Novo + i;
        QCOMPARE(ativa, imagem(im.il_ImagensAtivas[n], QSize(16, 16)));
        QCOMPARE(imagem(b->icon(), QSize(16, 16), QIcon::Disabled), imagem(im.il_ImagesInativas[n], QSize(16, 16)));
    }
    QVERIFY(botoes.last()->icon().isNull());
    QCOMPARE(botoes.last()->toolButtonStyle(), Qt::ToolButtonTextOnly);
}

// QTEST_MAIN creates a full application object, which the pixmaps and tool buttons here require.
QTEST_MAIN(TstImagens)
#include "tst_imagens.moc"
