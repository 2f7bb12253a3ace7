/*
 * Checks TGradiente, which yields shades of a base colour one call at a time, and the conversions
 * between RGB and HSV. Colours are ints with red in the low byte, as built by rgb. A gradient of n
 * colours keeps n as a byte, starts at saturation 30 and climbs by 225 / (n - 1) rounded down,
 * reaching 255 and staying there; with fewer than two colours it starts at 255 with no step. The
 * conversions are checked on primary, mixed and hueless colours, one hue per sector, and the
 * errors for a hue given with zero saturation.
 */
#include "core/qvufnger_paleta.h"

#include <QtTest>

#include <cmath>

namespace {
// Red in the low byte, blue in the high one: rgb(10, 20, 30) is 10 + 20·256 + 30·65536 = 1971210.
constexpr int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
} // namespace

class TestPaleta : public QObject
{
    Q_OBJECT

private slots:
    // The step is 225 / (n - 1) rounded down: 225 for 2, 112 for 3, 75 for 4, 25 for 10.
    void iniciaGradiente_data()
    {
        QTest::addColumn<int>("quantidade");
        QTest::addColumn<int>("saturacao");
        QTest::addColumn<int>("passo");
        QTest::newRow("0 cores") << 0 << 255 << 0;
        QTest::newRow("1 cor") << 1 << 255 << 0;
        QTest::newRow("2 cores") << 2 << 30 << 225;
        QTest::newRow("3 cores: meio para o par") << 3 << 30 << 112;
        QTest::newRow("4 cores") << 4 << 30 << 75;
        QTest::newRow("10 cores") << 10 << 30 << 25;
        QTest::newRow("256 cores: um byte") << 256 << 255 << 0;
        QTest::newRow("257 cores: um byte") << 257 << 255 << 0;
    }
    void iniciaGradiente()
    {
        QFETCH(int, quantidade);
        QFETCH(int, saturacao);
        QFETCH(int, passo);
        const TGradiente g(rgb(10, 20, 30), quantidade);
        QCOMPARE(g.CorBase(), rgb(10, 20, 30));
        // The count is kept as a byte: 256 becomes 0 and 257 becomes 1, matching the 0 and 1 rows.
        QCOMPARE(int(g.Quantidade()), quantidade % 256);
        QCOMPARE(int(g.Saturacao()), saturacao);
        QCOMPARE(g.Passo(), passo);
    }

    // Pure red at saturation s is (255, 255 - s, 255 - s): the palette's saturations can be read back.
    void saturacoesDaPaleta_data()
    {
        QTest::addColumn<int>("quantidade");
        QTest::addColumn<QList<int>>("saturacoes");
        QTest::newRow("10") << 10 << QList<int>{30, 55, 80, 105, 130, 155, 180, 205, 230, 255, 255};
        QTest::newRow("3") << 3 << QList<int>{30, 142, 254, 255};
        QTest::newRow("1") << 1 << QList<int>{255, 255};
    }
    // Calls go past the count: for 3 colours 30, 142, 254, then 254 + 112 = 366 comes out as 255.
    void saturacoesDaPaleta()
    {
        QFETCH(int, quantidade);
        QFETCH(QList<int>, saturacoes);
        TGradiente g(rgb(255, 0, 0), quantidade);
        for (int s : saturacoes)
            QCOMPARE(g.Proxima(), rgb(255, 255 - s, 255 - s));
    }

    void corDaPaleta_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("primeira");
        // Components are read blue, green, red from the value: blue stays the strongest.
        QTest::newRow("azul") << rgb(0, 0, 255) << rgb(225, 225, 255);
        // Scaled by the value: 128 · 225 / 255 ≈ 112.9, given as 113.
        QTest::newRow("azul escuro") << rgb(0, 0, 128) << rgb(113, 113, 128);
        QTest::newRow("verde-água") << rgb(0, 128, 128) << rgb(113, 128, 128);
        // Without a hue every colour is the grey itself.
        QTest::newRow("cinza") << rgb(128, 128, 128) << rgb(128, 128, 128);
        QTest::newRow("branco") << rgb(255, 255, 255) << rgb(255, 255, 255);
        QTest::newRow("preto") << 0 << 0;
        QTest::newRow("cor do sistema: face de botão") << int(0x8000000F) << rgb(240, 240, 240);
    }
    void corDaPaleta()
    {
        QFETCH(int, base);
        QFETCH(int, primeira);
        // The count only sets the step; the first colour is the one at saturation 30.
        TGradiente g(base, 5);
        QCOMPARE(g.Proxima(), primeira);
    }

    // Ties go to red, then green: yellow is 60 and cyan 180. Magenta's hue works out negative and
    // is moved up to 300. Hueless colours give a NaN hue and zero saturation.
    void rgbParaHsv_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("g");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("v");
        QTest::newRow("vermelho") << 1.0 << 0.0 << 0.0 << 0.0 << 1.0 << 1.0;
        QTest::newRow("verde") << 0.0 << 1.0 << 0.0 << 120.0 << 1.0 << 1.0;
        QTest::newRow("azul") << 0.0 << 0.0 << 1.0 << 240.0 << 1.0 << 1.0;
        QTest::newRow("amarelo: vermelho vence") << 1.0 << 1.0 << 0.0 << 60.0 << 1.0 << 1.0;
        QTest::newRow("ciano: verde vence") << 0.0 << 1.0 << 1.0 << 180.0 << 1.0 << 1.0;
        QTest::newRow("magenta: matiz negativa") << 1.0 << 0.0 << 1.0 << 300.0 << 1.0 << 1.0;
        QTest::newRow("rosa") << 1.0 << 0.5 << 0.5 << 0.0 << 0.5 << 1.0;
        QTest::newRow("cinza") << 0.5 << 0.5 << 0.5 << qQNaN() << 0.0 << 0.5;
        QTest::newRow("preto") << 0.0 << 0.0 << 0.0 << qQNaN() << 0.0 << 0.0;
    }
    void rgbParaHsv()
    {
        QFETCH(double, r);
        QFETCH(double, g);
        QFETCH(double, b);
        QFETCH(double, h);
        QFETCH(double, s);
        QFETCH(double, v);
        // The -1 seeds show that every output is written.
        double hh = -1, ss = -1, vv = -1;
        RGBParaHSV(r, g, b, hh, ss, vv);
        // NaN never compares equal, so it is checked with isnan.
        if (std::isnan(h))
            QVERIFY(std::isnan(hh));
        else
            QCOMPARE(hh, h);
        QCOMPARE(ss, s);
        QCOMPARE(vv, v);

        // And back to the same colour.
        double r2 = -1, g2 = -1, b2 = -1;
        // For grey and black this passes a NaN hue with zero saturation, which converts without
        // error.
        HSVParaRGB(hh, ss, vv, r2, g2, b2);
        // Shifted by 1 because QCOMPARE on doubles compares relatively and fails for a zero
        // against a tiny rounding error.
        QCOMPARE(r2 + 1, r + 1);
        QCOMPARE(g2 + 1, g + 1);
        QCOMPARE(b2 + 1, b + 1);
    }

    // One hue in the middle of each sector, and 360 as 0.
    void hsvParaRgb_data()
    {
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("g");
        QTest::addColumn<double>("b");
        // With s = 0.5 and v = 0.8: p = 0.4, and halfway through the sector t = 0.8 · (1 - 0.5 ·
        // 0.5) = 0.6, so 30 gives (0.8, 0.6, 0.4).
        QTest::newRow("setor 0") << 30.0 << 0.8 << 0.6 << 0.4;
        QTest::newRow("setor 1") << 90.0 << 0.6 << 0.8 << 0.4;
        QTest::newRow("setor 2") << 150.0 << 0.4 << 0.8 << 0.6;
        QTest::newRow("setor 3") << 210.0 << 0.4 << 0.6 << 0.8;
        QTest::newRow("setor 4") << 270.0 << 0.6 << 0.4 << 0.8;
        QTest::newRow("setor 5") << 330.0 << 0.8 << 0.4 << 0.6;
        QTest::newRow("360 como 0") << 360.0 << 0.8 << 0.4 << 0.4;
    }
    void hsvParaRgb()
    {
        QFETCH(double, h);
        QFETCH(double, r);
        QFETCH(double, g);
        QFETCH(double, b);
        double rr = -1, gg = -1, bb = -1;
        HSVParaRGB(h, 0.5, 0.8, rr, gg, bb);
        // Products such as 0.8 · 0.75 are not exact in binary, so an absolute tolerance is used
        // instead of QCOMPARE.
        QVERIFY2(std::abs(rr - r) < 1e-12 && std::abs(gg - g) < 1e-12 && std::abs(bb - b) < 1e-12,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(rr).arg(gg).arg(bb)));
    }

    void hsvParaRgbRecusaMatizComCinza()
    {
        double r = 0, g = 0, b = 0;
        try {
            // A real hue with zero saturation throws.
            HSVParaRGB(0.0, 0.0, 0.5, r, g, b);
            QFAIL("no error raised");
        } catch (const ombrix::Erro &e) {
            // The error is an EColorError, a kind of ombrix::Erro with the general type.
            QVERIFY(dynamic_cast<const EColorError *>(&e));
            QCOMPARE(e.mensagem(), QStringLiteral("hsvtorgb:  s = 0 and h has a value"));
            QCOMPARE(e.tipo(), ombrix::TipoErro::Geral);
        }
        // A NaN hue with nonzero saturation throws as well.
        QVERIFY_THROWS_EXCEPTION(EColorError, HSVParaRGB(qQNaN(), 0.5, 0.5, r, g, b));
    }
};

// Only colour maths is tested, so no GUI application is created.
QTEST_GUILESS_MAIN(TestPaleta)
#include "tst_paleta.moc"
