/*
 * Unit tests for the general helper functions: padding and searching in text, number and date
 * conversion with a comma as the decimal separator, numeric masks, colour names, the private
 * temporary folder, file and folder helpers, unique-key expansion and change flags. Qt Test runs
 * every private slot in turn. The class points OMBRIX_HOME at one temporary directory before any
 * test, so every path the helpers build lands inside it. Tests that swap the random draw or the
 * environment put them back themselves. The cleanup slot resets the draw after each test.
 */
#include "core/qvufnger_geral.h"
#include "core/qvufnger_alteracoes.h"
#include "core/qvufnger_tipos.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

#include <cmath>
#include <ctime>
#include <limits>

// One QTemporaryDir, home, lives as long as the test object and serves as OMBRIX_HOME for every
// test. Files the tests leave behind there are removed along with it when the run ends.
class TestGeral : public QObject
{
    Q_OBJECT
    QTemporaryDir home;

    // Reads a whole file as raw bytes. A file that cannot be opened returns a marker text instead,
    // so a missing file never compares equal to an empty one.
    static QByteArray conteudo(const QString &caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sem arquivo>");
    }
    // Creates or truncates a file with no content. QVERIFY inside this helper returns only from
    // the helper, but the failure is still recorded for the running test.
    static void cria(const QString &caminho)
    {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    // Runs once before all tests. The temporary directory must be valid before its path is
    // exported, because every later path check starts from it.
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("OMBRIX_HOME", home.path().toUtf8());
        // Regional settings with a decimal point: the conversions must not follow them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Runs after every test. Some tests install draw functions whose lambdas capture their own
    // local variables by reference. Resetting to an empty function here keeps later tests from
    // calling into captures that no longer exist.
    void cleanup() { ombrix::geral::defineSorteioParaTeste({}); }

    // ----- texts ---------------------------------------------------------------------

    void preenchimento_data()
    {
        // Each row computes its result while the table is built. The test body only compares the
        // two strings.
        QTest::addColumn<QString>("obtido");
        QTest::addColumn<QString>("esperado");
        // The spaces are trimmed first and zeros are then added on the left up to the width. " 12
        // " becomes "12", then "00012" at width 5.
        QTest::newRow("esquerda apara e preenche") << PreencheEsquerda(QStringLiteral(" 12 "), u'0', 5) << "00012";
        // A width smaller than the trimmed text does not cut it.
        QTest::newRow("esquerda mais curto") << PreencheEsquerda(QStringLiteral(" 12 "), u'0', 1) << "12";
        QTest::newRow("esquerda tabulacao") << PreencheEsquerda(QStringLiteral("\t7\n"), u' ', 3) << "  7";
        QTest::newRow("alias esquerda") << CompletaEsquerda(QStringLiteral("5"), u'0', 3) << "005";
        QTest::newRow("direita") << CompletaDireita(QStringLiteral(" 12"), u'0', 5) << "12000";
        QTest::newRow("texto a direita") << CompletaTexto(false, QStringLiteral("12"), u'0', 5) << "12000";
        // With the first argument true, CompletaTexto pads on the left and keeps the leading
        // blank. With false it pads on the right, as the rows above show.
        QTest::newRow("texto a esquerda sem aparar") << CompletaTexto(true, QStringLiteral(" 1"), u'x', 4) << "xx 1";
        QTest::newRow("texto longo") << CompletaTexto(false, QStringLiteral("123456"), u'0', 5) << "123456";
        // Only ASCII digits are kept. The final Arabic-Indic digit and the letters are dropped.
        QTest::newRow("somente numeros") << SomenteNumeros(QStringLiteral("(11) 9876-5432 ab٣")) << "1198765432";
    }
    void preenchimento()
    {
        QFETCH(QString, obtido);
        QFETCH(QString, esperado);
        QCOMPARE(obtido, esperado);
    }

    void contagemEComparacao()
    {
        // Counts occurrences of the pattern. The expected results give 0 for a two-character
        // pattern and for a null text.
        QCOMPARE(ContaCaracter(QStringLiteral("a;b;"), QStringLiteral(";")), 2);
        QCOMPARE(ContaCaracter(QStringLiteral(";"), QStringLiteral(";")), 1);
        QCOMPARE(ContaCaracter(QStringLiteral("a;;b"), QStringLiteral(";;")), 0);
        QCOMPARE(ContaCaracter(QString(), QStringLiteral(";")), 0);
        // Compares the first n characters without regard to case. With n = 0 the whole strings
        // must match, so "abc" against "abcd" is false.
        QVERIFY(ComparaInicio(QStringLiteral("abcdef"), QStringLiteral("ABCxyz"), 3));
        QVERIFY(!ComparaInicio(QStringLiteral("abcdef"), QStringLiteral("ABCxyz"), 4));
        QVERIFY(ComparaInicio(QStringLiteral("ação"), QStringLiteral("AÇÃO"), 0));
        QVERIFY(!ComparaInicio(QStringLiteral("abc"), QStringLiteral("abcd"), 0));
        // Asking for more characters than the shorter text holds gives false.
        QVERIFY(!ComparaInicio(QStringLiteral("ab"), QStringLiteral("abc"), 3));
    }

    // Positions are 1-based and 0 means not found. In "a;b;c" the separators sit at 2 and 4. A
    // positive start searches forward from that position. Zero or a negative start searches
    // backward from the end, with -1 the last character. So -3 starts at position 3 and finds 2.
    void posicoes_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<int>("inicio");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("esperado");
        // n = 1 is PosicaoDesde as well (checked in the test body).
        QTest::newRow("frente 1") << "a;b;c" << ";" << 1 << 1 << 2;
        QTest::newRow("frente 3") << "a;b;c" << ";" << 3 << 1 << 4;
        QTest::newRow("frente depois do ultimo") << "a;b;c" << ";" << 5 << 1 << 0;
        QTest::newRow("frente alem do fim") << "a;b;c" << ";" << 10 << 1 << 0;
        QTest::newRow("tras 0") << "a;b;c" << ";" << 0 << 1 << 4;
        QTest::newRow("tras -1") << "a;b;c" << ";" << -1 << 1 << 4;
        QTest::newRow("tras -2") << "a;b;c" << ";" << -2 << 1 << 4;
        QTest::newRow("tras -3") << "a;b;c" << ";" << -3 << 1 << 2;
        QTest::newRow("tras -5") << "a;b;c" << ";" << -5 << 1 << 0;
        // Matches may overlap. "aa" occurs in "aaaa" at 1, 2 and 3, so the fourth occurrence is 0.
        QTest::newRow("sobrepostas 2") << "aaaa" << "aa" << 1 << 2 << 2;
        QTest::newRow("sobrepostas 3") << "aaaa" << "aa" << 1 << 3 << 3;
        QTest::newRow("sobrepostas 4") << "aaaa" << "aa" << 1 << 4 << 0;
        QTest::newRow("tras n1") << "abcab" << "ab" << -1 << 1 << 4;
        // Searching backward, the second "ab" in "abcab" is the one at 1.
        QTest::newRow("tras n2") << "abcab" << "ab" << -1 << 2 << 1;
        QTest::newRow("tras n3") << "abcab" << "ab" << -1 << 3 << 0;
        QTest::newRow("tras 0 nao cabe") << "abcab" << "ab" << 0 << 1 << 4;
        // A zero or negative occurrence count, an empty pattern or a pattern longer than the text
        // all give 0.
        QTest::newRow("n zero") << "abcab" << "ab" << 1 << 0 << 0;
        QTest::newRow("n negativo") << "abcab" << "ab" << -1 << -1 << 0;
        QTest::newRow("sub vazio") << "abc" << "" << 1 << 1 << 0;
        QTest::newRow("sub vazio tras") << "abc" << "" << 0 << 1 << 0;
        QTest::newRow("sub maior") << "abc" << "abcd" << 0 << 1 << 0;
    }
    void posicoes()
    {
        QFETCH(QString, texto);
        QFETCH(QString, sub);
        QFETCH(int, inicio);
        QFETCH(int, n);
        QFETCH(int, esperado);
        // PosicaoDesde takes no count, so it is checked only on rows where n is 1.
        QCOMPARE(PosicaoOcorrencia(texto, sub, inicio, n), esperado);
        if (n == 1)
            QCOMPARE(PosicaoDesde(texto, sub, inicio), esperado);
    }

    void proximaParte()
    {
        // The position is kept by the caller and passed by reference between calls. Passing true
        // restarts from the beginning of the text.
        int posicao = 0;
        const QString t = QStringLiteral("A;B;");
        QCOMPARE(ProximaParte(t, QStringLiteral(";"), true, posicao), QStringLiteral("A"));
        QCOMPARE(ProximaParte(t, QStringLiteral(";"), false, posicao), QStringLiteral("B"));
        // After the last part the calls keep returning an empty string rather than failing.
        QCOMPARE(ProximaParte(t, QStringLiteral(";"), false, posicao), QString());
        QCOMPARE(ProximaParte(t, QStringLiteral(";"), false, posicao), QString());
        // True rewinds the same position variable, so the first part comes back again.
        QCOMPARE(ProximaParte(t, QStringLiteral(";"), true, posicao), QStringLiteral("A"));

        const QString u = QStringLiteral("x;;yz");
        QStringList partes{ProximaParte(u, QStringLiteral(";"), true, posicao)};
        // Once the last part is consumed, the position moves past the text's length. For "abc" it
        // ends at 4, which is what stops this loop. An empty field between two separators yields
        // an empty part.
        while (posicao <= u.size())
            partes << ProximaParte(u, QStringLiteral(";"), false, posicao);
        QCOMPARE(partes, (QStringList{"x", "", "yz"}));
        QCOMPARE(ProximaParte(QStringLiteral("abc"), QStringLiteral(";"), true, posicao), QStringLiteral("abc"));
        QCOMPARE(posicao, 4);
    }

    void iif()
    {
        QCOMPARE(IIf(true, 1, 2), 1);
        // Mixed argument types resolve to a common type. Here 1 and 2.5 give a double, and a C
        // string with a QString gives a QString.
        QCOMPARE(IIf(false, 1, 2.5), 2.5);
        QCOMPARE(Condicional(false, "a", QStringLiteral("b")), QStringLiteral("b"));
        QCOMPARE(IIf(true, QStringLiteral("S"), "N"), QStringLiteral("S"));
    }

    // ----- numbers and dates ---------------------------------------------------------

    void textoParaNumero_data()
    {
        // Rows marked invalid must throw EConvertError; their expected value is ignored.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<double>("esperado");
        // The comma is the only decimal separator. A point, whether read as a thousands mark or as
        // a decimal point, is rejected.
        QTest::newRow("virgula") << "1234,5" << true << 1234.5;
        // Empty or blank text converts to zero instead of raising.
        QTest::newRow("vazio") << "" << true << 0.0;
        QTest::newRow("brancos") << "   " << true << 0.0;
        QTest::newRow("sinal e brancos") << "  -0,25 " << true << -0.25;
        QTest::newRow("mais") << "+3" << true << 3.0;
        QTest::newRow("sem inteiros") << ",5" << true << 0.5;
        QTest::newRow("virgula final") << "5," << true << 5.0;
        QTest::newRow("expoente") << "1,5E3" << true << 1500.0;
        QTest::newRow("expoente negativo") << "1e-2" << true << 0.01;
        // Underflow goes to zero, while overflow past the double range ("1E400") raises. "INF" is
        // not accepted either.
        QTest::newRow("muito pequeno") << "1E-400" << true << 0.0;
        QTest::newRow("milhar") << "1.234,5" << false << 0.0;
        QTest::newRow("ponto") << "1.5" << false << 0.0;
        QTest::newRow("letras") << "abc" << false << 0.0;
        QTest::newRow("duas virgulas") << "1,2,3" << false << 0.0;
        QTest::newRow("so sinal") << "-" << false << 0.0;
        QTest::newRow("so virgula") << "," << false << 0.0;
        QTest::newRow("expoente vazio") << "1E" << false << 0.0;
        QTest::newRow("branco no meio") << "1 2" << false << 0.0;
        QTest::newRow("grande demais") << "1E400" << false << 0.0;
        QTest::newRow("inf") << "INF" << false << 0.0;
    }
    void textoParaNumero()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QFETCH(double, esperado);
        if (!valido) {
            QVERIFY_THROWS_EXCEPTION(EConvertError, TextoParaNumero(texto));
            return;
        }
        QCOMPARE(TextoParaNumero(texto), esperado);
    }

    void numeroParaTexto_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("esperado");
        // The output uses a comma and up to 15 significant digits. 0.1 + 0.2 is
        // 0.30000000000000004 in binary; at 15 digits that prints as "0,3".
        QTest::newRow("decimal") << 1234.5 << "1234,5";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negativo inteiro") << -200.0 << "-200";
        QTest::newRow("soma inexata") << 0.1 + 0.2 << "0,3";
        QTest::newRow("um terco") << 1.0 / 3 << "0,333333333333333";
        QTest::newRow("dois tercos") << 2.0 / 3 << "0,666666666666667";
        QTest::newRow("15 digitos") << 999999999999999.0 << "999999999999999";
        QTest::newRow("1E14") << 1e14 << "100000000000000";
        // Plain notation is used up to 15 integer digits. From 1E15 upward the result switches to
        // mantissa-and-exponent form.
        QTest::newRow("1E15") << 1e15 << "1E15";
        // Rounding to 15 digits carries 9999999999999999 up to 1E16.
        QTest::newRow("arredonda para 1E16") << 9999999999999999.0 << "1E16";
        QTest::newRow("mantissa") << 123456789012345678.0 << "1,23456789012346E17";
        QTest::newRow("negativo cientifico") << -1.5e20 << "-1,5E20";
        // 0,0001 is still printed in plain form, but 0,00001 and smaller switch to the exponent
        // form.
        QTest::newRow("0,0001") << 0.0001 << "0,0001";
        QTest::newRow("1E-5") << 0.00001 << "1E-5";
        QTest::newRow("1,5E-7") << 1.5e-7 << "1,5E-7";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "NAN";
        QTest::newRow("inf") << -std::numeric_limits<double>::infinity() << "-INF";
    }
    void numeroParaTexto()
    {
        QFETCH(double, valor);
        QFETCH(QString, esperado);
        QCOMPARE(NumeroParaTexto(valor), esperado);
    }

    void numeroIdaEVolta()
    {
        // Each value must survive conversion to text and back exactly. This holds for these values
        // because 15 significant digits recover them.
        for (double v : {1234.5, -0.001, 3.14159265358979, 1e-10, 6.02e23, 42.0})
            QCOMPARE(TextoParaNumero(NumeroParaTexto(v)), v);
    }

    void textoParaInteiro_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<int>("esperado");
        QTest::newRow("vazio") << "" << true << 0;
        QTest::newRow("brancos") << " 42 " << true << 42;
        QTest::newRow("negativo") << "-7" << true << -7;
        QTest::newRow("mais") << "+7" << true << 7;
        // Both ends of the 32-bit int range are accepted exactly. One past the maximum, or any
        // longer digit string, raises.
        QTest::newRow("maximo") << "2147483647" << true << 2147483647;
        QTest::newRow("minimo") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("estouro") << "2147483648" << false << 0;
        QTest::newRow("estouro longo") << "99999999999999999999" << false << 0;
        QTest::newRow("decimal") << "1,5" << false << 0;
        QTest::newRow("letra") << "12a" << false << 0;
        QTest::newRow("so sinal") << "-" << false << 0;
    }
    void textoParaInteiro()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QFETCH(int, esperado);
        if (!valido) {
            QVERIFY_THROWS_EXCEPTION(EConvertError, TextoParaInteiro(texto));
            return;
        }
        QCOMPARE(TextoParaInteiro(texto), esperado);
    }

    void arredondaETrunca_data()
    {
        QTest::addColumn<double>("obtido");
        QTest::addColumn<double>("esperado");
        // Halves go to the even neighbour (2.5 → 2, 3.5 → 4, -2.5 → -2). With two places, 7.125 →
        // 7.12 and 7.375 → 7.38.
        QTest::newRow("meio par abaixo") << ArredondaDec(2.5, 0) << 2.0;
        QTest::newRow("meio par acima") << ArredondaDec(3.5, 0) << 4.0;
        QTest::newRow("meio negativo") << ArredondaDec(-2.5, 0) << -2.0;
        QTest::newRow("meio negativo impar") << ArredondaDec(-3.5, 0) << -4.0;
        QTest::newRow("meio par 2 casas") << ArredondaDec(7.125, 2) << 7.12;
        QTest::newRow("meio impar 2 casas") << ArredondaDec(7.375, 2) << 7.38;
        QTest::newRow("meio exato 1 casa") << ArredondaDec(1.25, 1) << 1.2;
        QTest::newRow("acima do meio") << ArredondaDec(10.126, 2) << 10.13;
        QTest::newRow("inteiro") << ArredondaDec(2.0, 2) << 2.0;
        QTest::newRow("trunca") << TruncaDec(2.999, 2) << 2.99;
        QTest::newRow("trunca negativo") << TruncaDec(-2.999, 2) << -2.99;
        QTest::newRow("trunca zero casas") << TruncaDec(5.5, 0) << 5.0;
        // Very large or extreme place counts must not overflow the scaling. Such values come back
        // unchanged.
        QTest::newRow("arredonda 400 casas") << ArredondaDec(1.5, 400) << 1.5;
        QTest::newRow("arredonda 309 casas") << ArredondaDec(-2.25, 309) << -2.25;
        QTest::newRow("arredonda 30 casas") << ArredondaDec(1.5, 30) << 1.5;
        QTest::newRow("arredonda maximo") << ArredondaDec(0.125, INT_MAX) << 0.125;
        // For very negative place counts the expected results drop the fraction toward zero: 1.5 →
        // 1, -7.75 → -7.
        QTest::newRow("arredonda -400 casas") << ArredondaDec(1.5, -400) << 1.0;
        QTest::newRow("arredonda minimo") << ArredondaDec(-7.75, INT_MIN) << -7.0;
        QTest::newRow("arredonda minusculo") << ArredondaDec(1e-300, 400) << 1e-300;
        QTest::newRow("trunca 400 casas") << TruncaDec(1.5, 400) << 1.5;
        QTest::newRow("trunca maximo") << TruncaDec(-0.125, INT_MAX) << -0.125;
        QTest::newRow("trunca -400 casas") << TruncaDec(2.75, -400) << 2.0;
        QTest::newRow("trunca minimo") << TruncaDec(-2.75, INT_MIN) << -2.0;
    }
    void arredondaETrunca()
    {
        QFETCH(double, obtido);
        QFETCH(double, esperado);
        // A tolerance is used because results like 7.12 have no exact binary form. The failure
        // message prints 17 digits to show the real value.
        QVERIFY2(std::abs(obtido - esperado) < 1e-12, qPrintable(QString::number(obtido, 'g', 17)));
    }

    void textoParaDataHora_data()
    {
        QTest::addColumn<QString>("texto");
        // The expected date is day/month/year with an optional time.
        QTest::addColumn<QDateTime>("esperado"); // invalid: raises
        QTest::newRow("data") << "25/12/2020" << QDateTime(QDate(2020, 12, 25), QTime(0, 0));
        QTest::newRow("data e hora") << "25/12/2020 13:45:10" << QDateTime(QDate(2020, 12, 25), QTime(13, 45, 10));
        QTest::newRow("um digito, sem segundos") << "1/2/2020 3:04" << QDateTime(QDate(2020, 2, 1), QTime(3, 4));
        QTest::newRow("milissegundos") << "25/12/2020 13:45:10.5" << QDateTime(QDate(2020, 12, 25), QTime(13, 45, 10, 500));
        // Text with only a time gets 30/12/1899 as its date.
        QTest::newRow("so hora") << "10:30:00" << QDateTime(QDate(1899, 12, 30), QTime(10, 30));
        // Two-digit years expand as shown here: 20 becomes 2020 and 99 becomes 1999.
        QTest::newRow("ano de dois digitos") << "01/01/20" << QDateTime(QDate(2020, 1, 1), QTime(0, 0));
        QTest::newRow("ano 99") << "01/01/99" << QDateTime(QDate(1999, 1, 1), QTime(0, 0));
        // An ISO date, an impossible day or hour, trailing text, a missing year or an hour without
        // minutes must all raise.
        QTest::newRow("iso") << "2020-12-25" << QDateTime();
        QTest::newRow("dia invalido") << "31/02/2020" << QDateTime();
        QTest::newRow("hora invalida") << "25/12/2020 25:00:00" << QDateTime();
        QTest::newRow("vazio") << "" << QDateTime();
        QTest::newRow("sem ano") << "25/12" << QDateTime();
        QTest::newRow("lixo depois") << "25/12/2020x" << QDateTime();
        QTest::newRow("hora sem minutos") << "25/12/2020 13" << QDateTime();
        QTest::newRow("mes 13") << "01/13/2020" << QDateTime();
    }
    void textoParaDataHora()
    {
        QFETCH(QString, texto);
        QFETCH(QDateTime, esperado);
        if (!esperado.isValid()) {
            QVERIFY_THROWS_EXCEPTION(EConvertError, TextoParaDataHora(texto));
            return;
        }
        QCOMPARE(TextoParaDataHora(texto), esperado);
    }

    void dataHoraParaTexto()
    {
        QCOMPARE(DataHoraParaTexto(QDateTime(QDate(2020, 12, 5), QTime(0, 0))), QStringLiteral("05/12/2020"));
        // Midnight prints only the date. Any other time adds it with seconds and zero-padded
        // fields.
        QCOMPARE(DataHoraParaTexto(QDateTime(QDate(2020, 12, 5), QTime(7, 5, 9))), QStringLiteral("05/12/2020 07:05:09"));
        QCOMPARE(DataHoraParaTexto(QDate(1999, 1, 31)), QStringLiteral("31/01/1999"));
        const QString t = QStringLiteral("29/02/2024 23:59:58");
        // A leap-day timestamp must survive a round trip through both conversions unchanged.
        QCOMPARE(DataHoraParaTexto(TextoParaDataHora(t)), t);
        QCOMPARE(MesDaData(QDate(2024, 2, 29)), 2);
        QCOMPARE(AnoDaData(QDateTime(QDate(2024, 2, 29), QTime(1, 0))), 2024);
    }

    void dataNoHorarioDeVerao()
    {
        // 04/11/2018 00:00 does not exist in São Paulo's local time (clocks went forward).
        const QByteArray tzAntes = qgetenv("TZ");
        // tzset makes the C runtime reread TZ, so the local-time conversions below use the São
        // Paulo rules.
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
        const QDateTime dt = TextoParaDataHora(QStringLiteral("04/11/2018"));
        const QString texto = DataHoraParaTexto(dt);
        // TZ is restored before any check, because a failing QVERIFY returns at once and would
        // otherwise leave the changed zone for the tests that follow.
        if (tzAntes.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", tzAntes);
        tzset();
        // Even though that midnight is skipped, the parse must still give a valid value that
        // prints back as the same day.
        QVERIFY(dt.isValid());
        QCOMPARE(texto, QStringLiteral("04/11/2018"));
    }

    // ----- masks and colours -----------------------------------------------------------

    void mascaras_data()
    {
        QTest::addColumn<bool>("edicao");
        QTest::addColumn<int>("decimais");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("esperado");
        // Display masks have a fixed total number of digit places. More decimals leave fewer '#'
        // groups before the point, as F 2 and F 4 show.
        QTest::newRow("F 2") << false << 2 << "F" << "###,###,###,###,###,##0.00";
        QTest::newRow("I 0") << false << 0 << "I" << "#,##0";
        QTest::newRow("S 0") << false << 0 << "S" << "#,##0";
        QTest::newRow("I 2") << false << 2 << "I" << "0.00";
        QTest::newRow("N 0") << false << 0 << "N" << "#,###,###,###,###,###,###,##0";
        QTest::newRow("F 4") << false << 4 << "F" << "##,###,###,###,###,##0.0000";
        QTest::newRow("edicao F 2") << true << 2 << "F"
                                    << "{[+,-]*19#,*18#,*17#,*16#,*15#,*14#,*13#,*12#,*11#,*10#,*9#,*8#,"
                                       "*7#,*6#,*5#,*4#,*3#,*2#,*1#}[;,{*2#,*1#}]";
        QTest::newRow("edicao I 0") << true << 0 << "I" << "{[+,-]*5#,*4#,*3#,*2#,*1#}";
        QTest::newRow("edicao S 1") << true << 1 << "S" << "{[+,-]*3#,*2#,*1#}[;,{*1#}]";
    }
    void mascaras()
    {
        QFETCH(bool, edicao);
        QFETCH(int, decimais);
        QFETCH(QString, tipo);
        QFETCH(QString, esperado);
        QCOMPARE(MontaMascaraNumerica(edicao, decimais, tipo), esperado);
    }

    void nomesDeCores_data()
    {
        QTest::addColumn<int>("cor");
        QTest::addColumn<QString>("nome");
        // Each known value must give its exact name. The last three rows, one unlisted value and
        // two outside the range, must give an empty string.
        const QList<QPair<int, const char *>> tabela{
            {0x000000, "Preto"}, {0x000080, "Marron"}, {0x008000, "Verde"}, {0x008080, "Verde Oliva"},
            {0x800000, "Azul Escuro"}, {0x800080, "Roxo"}, {0x808000, "Verde Mar"},
            {0x808080, "Cinza Escuro"}, {0xC0C0C0, "Cinza Claro"}, {0xA4A0A0, "Cinza Médio"},
            {0x0000FF, "Vermelho"}, {0x00FF00, "Verde Limão"}, {0x00FFFF, "Amarelo"},
            {0xFF0000, "Azul"}, {0xFF00FF, "Rosa"}, {0xFFFF00, "Azul-Piscina"}, {0xFFFFFF, "Branco"},
            {0xC0DCC0, "Verde Dinheiro"}, {0xF0CAA6, "Azul-Céu"}, {0xF0FBFF, "Creme"},
            {0x123456, ""}, {-1, ""}, {0x1000000, ""}};
        // Each row is named after its value in hexadecimal so a failure shows which value it was.
        for (const auto &[cor, nome] : tabela)
            QTest::newRow(qPrintable(QString::number(cor, 16))) << cor << QString::fromUtf8(nome);
    }
    void nomesDeCores()
    {
        QFETCH(int, cor);
        QFETCH(QString, nome);
        QCOMPARE(NomeCor(0x808080), QStringLiteral("Cinza Escuro")); // a hit just before
        QCOMPARE(NomeCor(cor), nome);
    }

    // ----- files and paths -------------------------------------------------------------

    void pastaTemporaria()
    {
        // The helper's folder must be the platform's private temporary folder under OMBRIX_HOME,
        // ending in '/'.
        const QString dir = DiretorioTemporario();
        QCOMPARE(dir, ombrix::paths::privateTempDir());
        QVERIFY(dir.startsWith(home.path()));
        QVERIFY(dir.endsWith(QLatin1Char('/')));
        QCOMPARE(PastaTemporaria(), dir);
        // Access must be limited to the owner. Qt reports the User flags alongside the Owner flags
        // when the current user owns the file.
        QCOMPARE(QFileInfo(dir).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                     | QFileDevice::WriteUser | QFileDevice::ExeUser);
    }

    void pastaTemporariaIndisponivel()
    {
        // A file stands where the private temporary folder should be.
        QTemporaryDir outra;
        // The file named tmp in the substitute home blocks creation of the private folder there.
        cria(outra.filePath(QStringLiteral("tmp")));
        qputenv("OMBRIX_HOME", outra.path().toUtf8());
        const QString dir = DiretorioTemporario();
        const QString pasta = PastaTemporaria();
        // OMBRIX_HOME is restored before the checks, so a failed comparison cannot leave the other
        // home in place for later tests.
        qputenv("OMBRIX_HOME", home.path().toUtf8());
        // When the private folder cannot be made, PastaTemporaria returns empty.
        // DiretorioTemporario instead falls back to cache/tmp/ under the home, still owner-only.
        QCOMPARE(pasta, QString());
        QCOMPARE(dir, outra.path() + QStringLiteral("/cache/tmp/"));
        QCOMPARE(QFileInfo(dir).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                     | QFileDevice::WriteUser | QFileDevice::ExeUser);
    }

    void criaArquivoTemporario()
    {
        QStringList extraidos;
        // Names are "t" followed by one to seven digits and the extension.
        const QRegularExpression nome(QStringLiteral("^t\\d{1,7}\\.tmp$"));
        QSet<QString> vistos;
        for (int i = 0; i < 30; ++i) {
            // Each call creates an empty file and appends its path without the extension to the
            // list. That list is later handed to ApagaArquivosExtraidos.
            const QString p = CriaArquivoTemporario(QStringLiteral(".tmp"), extraidos);
            const QFileInfo fi(p);
            QCOMPARE(fi.absolutePath() + QLatin1Char('/'), DiretorioTemporario());
            QVERIFY2(nome.match(fi.fileName()).hasMatch(), qPrintable(p));
            QVERIFY(fi.isFile());
            QCOMPARE(fi.size(), 0);
            QVERIFY(!vistos.contains(p));
            vistos.insert(p);
            QCOMPARE(extraidos.last() + QStringLiteral(".tmp"), p);
        }
        QCOMPARE(extraidos.size(), 30);
        // An extension containing a path separator or "..", in either slash style, gives an empty
        // result and adds nothing to the list.
        QCOMPARE(CriaArquivoTemporario(QStringLiteral("/../x"), extraidos), QString());
        QCOMPARE(CriaArquivoTemporario(QStringLiteral("\\x"), extraidos), QString());
        QCOMPARE(extraidos.size(), 30);
        // At least the 30 files must go; the count may include other files sharing those bases.
        QVERIFY(ApagaArquivosExtraidos(extraidos) >= 30);
    }

    void criaArquivoTemporarioExclusivo()
    {
        QStringList extraidos;
        const QString dir = DiretorioTemporario();
        QTemporaryDir fora;
        const QString alvo = fora.filePath(QStringLiteral("alvo"));
        cria(alvo);
        // A planted link and an existing file under the first names drawn.
        QVERIFY(QFile::link(alvo, dir + QStringLiteral("t11.dat")));
        cria(dir + QStringLiteral("t12.dat"));
        // The draw function is stubbed to hand out 11, 12, then 13 in order. The first two names
        // are already taken.
        QList<quint32> sorteios{11, 12, 13};
        ombrix::geral::defineSorteioParaTeste([&sorteios]() { return sorteios.takeFirst(); });
        QCOMPARE(CriaArquivoTemporario(QStringLiteral(".dat"), extraidos), dir + QStringLiteral("t13.dat"));
        // The target outside the folder stays empty, so the existing link was neither followed nor
        // replaced.
        QCOMPARE(QFileInfo(alvo).size(), 0);
        QVERIFY(QFileInfo(dir + QStringLiteral("t11.dat")).isSymLink());
        QCOMPARE(extraidos, QStringList{dir + QStringLiteral("t13")});

        // Every name taken: 501 tries, then an empty answer.
        int tentativas = 0;
        // The stub keeps returning a taken number and counts how often it is asked.
        ombrix::geral::defineSorteioParaTeste([&tentativas]() { ++tentativas; return 12u; });
        QCOMPARE(CriaArquivoTemporario(QStringLiteral(".dat"), extraidos), QString());
        // The helper gives up after 501 draws and returns empty, without adding to the list.
        QCOMPARE(tentativas, 501);
        QCOMPARE(extraidos.size(), 1);
        ApagaArquivosExtraidos(extraidos);
        // The planted link and file are removed here because later tests list the folder's
        // contents.
        QFile::remove(dir + QStringLiteral("t11.dat"));
        QFile::remove(dir + QStringLiteral("t12.dat"));
    }

    void apagaArquivosExtraidos()
    {
        QStringList extraidos;
        const QString dir = DiretorioTemporario();
        // A fixed draw makes the base name t123 predictable.
        ombrix::geral::defineSorteioParaTeste([]() { return 123u; });
        QCOMPARE(CriaArquivoTemporario(QStringLiteral(".tmp"), extraidos), dir + QStringLiteral("t123.tmp"));
        // Files that share the base followed by a dot or underscore must be deleted. t1234.tmp,
        // t123x and outro.tmp only look similar and must stay.
        for (const char *n : {"t123.idx", "t123_1.dat", "t123.", "t1234.tmp", "t123x", "outro.tmp"})
            cria(dir + QString::fromLatin1(n));
        QTemporaryDir fora;
        cria(fora.filePath(QStringLiteral("pacote.dat")));
        // A base outside the private folder must not be deleted.
        extraidos << fora.filePath(QStringLiteral("pacote"));
        // A base that leads out of the private folder through "..".
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/fora")));
        cria(home.path() + QStringLiteral("/fora/vizinho.dat"));
        // This base resolves through ".." to a folder next to the private one, and must also be
        // left alone.
        extraidos << dir + QStringLiteral("../fora/vizinho");

        // 4 counts t123.tmp, t123.idx, t123_1.dat and "t123.". The list is emptied whatever was
        // deleted.
        QCOMPARE(ApagaArquivosExtraidos(extraidos), 4);
        QVERIFY(extraidos.isEmpty());
        QStringList restam = QDir(dir).entryList(QDir::Files);
        restam.sort();
        QCOMPARE(restam, (QStringList{"outro.tmp", "t1234.tmp", "t123x"}));
        QVERIFY(QFile::exists(fora.filePath(QStringLiteral("pacote.dat"))));
        QVERIFY(QFile::exists(home.path() + QStringLiteral("/fora/vizinho.dat")));
        // The survivors are removed so the folder stays clean for other tests.
        for (const QString &f : restam)
            QFile::remove(dir + f);
    }

    void caminhos_data()
    {
        QTest::addColumn<QString>("obtido");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("barra") << IncluiBarra(QStringLiteral("/a")) << "/a/";
        QTest::newRow("ja tem barra") << IncluiBarra(QStringLiteral("/a/")) << "/a/";
        // A path already ending in a backslash gets no forward slash added.
        QTest::newRow("barra invertida") << IncluiBarra(QStringLiteral("C:\\x\\")) << "C:\\x\\";
        QTest::newRow("alias") << FinalizaComBarra(QStringLiteral("rel")) << "rel/";
        // Only the last extension is removed. Both slash styles count as separators, and a dot in
        // a folder name is ignored.
        QTest::newRow("sem extensao") << NomeSemExtensao(QStringLiteral("/p/q/arq.tar.gz")) << "arq.tar";
        QTest::newRow("windows") << NomeSemExtensao(QStringLiteral("C:\\X\\Arq.QVF")) << "Arq";
        QTest::newRow("sem ponto") << NomeSemExtensao(QStringLiteral("/p.d/arq")) << "arq";
        QTest::newRow("so nome") << NomeSemExtensao(QStringLiteral("sem")) << "sem";
        QTest::newRow("ini") << NomeArquivoIni() << ombrix::paths::programIniPath();
    }
    void caminhos()
    {
        QFETCH(QString, obtido);
        QFETCH(QString, esperado);
        QCOMPARE(obtido, esperado);
    }

    void criaPastas()
    {
        // Nested folders are created in one call, and a second call on an existing folder still
        // succeeds.
        const QString alvo = home.path() + QStringLiteral("/a/b/c");
        QVERIFY(CriaPastas(alvo));
        QVERIFY(QFileInfo(alvo).isDir());
        QVERIFY(CriaPastas(alvo)); // already there
        // Backslashes in the path are taken as separators, creating d/e.
        QVERIFY(CriaPastas(home.path() + QStringLiteral("\\d\\e")));
        QVERIFY(QFileInfo(home.path() + QStringLiteral("/d/e")).isDir());
        const QString antes = QDir::currentPath();
        // The current directory is moved into the test home so that any wrongly accepted relative
        // path would land there and be caught by the checks below.
        QDir::setCurrent(home.path());
        // Relative paths, drive-letter paths and an empty path are refused.
        QVERIFY(!CriaPastas(QStringLiteral("rel/dir")));
        QVERIFY(!CriaPastas(QStringLiteral("P:\\Publico")));
        QVERIFY(!CriaPastas(QString()));
        QDir::setCurrent(antes);
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/rel")));
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/P:")));
        cria(home.path() + QStringLiteral("/arquivo"));
        // A regular file in the middle of the path makes creation fail.
        QVERIFY(!CriaPastas(home.path() + QStringLiteral("/arquivo/sub")));
    }

    void gravaTextoEmArquivo()
    {
        const QString p = home.filePath(QStringLiteral("saida.sql"));
        // Every line ending (LF, CRLF, lone CR) is written as CRLF, and a final CRLF is added when
        // missing.
        QVERIFY(GravaTextoEmArquivo(QStringLiteral("a\nb\r\nc\rd"), p));
        QCOMPARE(conteudo(p), QByteArray("a\r\nb\r\nc\r\nd\r\n"));
        // Non-ASCII text is written as UTF-8. A text already ending in a line break gets no extra
        // one.
        QVERIFY(GravaTextoEmArquivo(QStringLiteral("ção\n\nx\n"), p));
        QCOMPARE(conteudo(p), QByteArray("ção\r\n\r\nx\r\n"));
        // An empty text produces an empty file.
        QVERIFY(GravaTextoEmArquivo(QString(), p));
        QCOMPARE(conteudo(p), QByteArray());
        // Missing parent folders are not created, so writing there fails.
        QVERIFY(!GravaTextoEmArquivo(QStringLiteral("x"), home.filePath(QStringLiteral("nao/existe/f.txt"))));
    }

    // ----- unique keys ---------------------------------------------------------------

    void leIdUnico()
    {
        // Each line becomes its text followed by "~!", including blank lines. A text with no line
        // break becomes one such entry, and an empty text gives "~!".
        QCOMPARE(LeIdUnico(QStringLiteral("A\r\nB\r\n\r\nD")), QStringLiteral("A~!B~!~!D~!"));
        // "\n\r" is taken as one line break, so "C\n\rD" yields two entries, not three.
        QCOMPARE(LeIdUnico(QStringLiteral("A\nB\rC\n\rD")), QStringLiteral("A~!B~!C~!D~!"));
        QCOMPARE(LeIdUnico(QStringLiteral("CODCLI")), QStringLiteral("CODCLI~!"));
        QCOMPARE(LeIdUnico(QString()), QStringLiteral("~!"));
    }

    void expandeIdUnico()
    {
        const QHash<QString, QString> oxArq{
            {"CLI", "CODCLI\r\nsegunda linha"},
            {"PED", "CLI.ID,NUMERO"},
            {"ITE", "PED.ID,ITEM"},
            {"VAZ", "  \r\nCOD"},
            {"A", "B.ID,X"},
            {"B", "A.ID,Y"},
            {"EU", "EU.ID,Z"},
            {"FALTA", "NAO.ID,W"},
        };
        // The lookup gives nullopt for an unknown code. Otherwise it returns the stored text,
        // whose first line holds the key definition.
        const TBuscaIdUnico busca = [&oxArq](const QString &cod) -> std::optional<QString> {
            if (!oxArq.contains(cod))
                return std::nullopt;
            return oxArq.value(cod);
        };
        // A "CODE.ID" reference is replaced by that code's key. Parts without ".ID" pass through
        // unchanged.
        QCOMPARE(ExpandeIdUnico(busca, QStringLiteral("CLI.ID,NUMERO")), QStringLiteral("CODCLI,NUMERO"));
        QCOMPARE(ExpandeIdUnico(busca, QStringLiteral("CODX,Y")), QStringLiteral("CODX,Y"));
        QCOMPARE(ObtemIdUnico(busca, QStringLiteral("CLI")), QStringLiteral("CODCLI"));
        // References expand recursively: ITE → PED.ID,ITEM → CLI.ID,NUMERO,ITEM →
        // CODCLI,NUMERO,ITEM.
        QCOMPARE(ObtemIdUnico(busca, QStringLiteral("ITE")), QStringLiteral("CODCLI,NUMERO,ITEM"));

        // Each must raise EIdUnicoInvalido with a message: an unknown code, a blank first line, a
        // cycle between A and B, a code referring to itself, and a reference to an unknown code.
        for (const char *erro : {"ZZZ", "VAZ", "A", "EU", "FALTA"}) {
            try {
                ObtemIdUnico(busca, QString::fromLatin1(erro));
                QFAIL(erro);
            } catch (const EIdUnicoInvalido &e) {
                QVERIFY(!e.mensagem().isEmpty());
            }
        }
        // The message for a missing reference must name the code that was not found.
        try {
            ObtemIdUnico(busca, QStringLiteral("FALTA"));
        } catch (const EIdUnicoInvalido &e) {
            QVERIFY2(e.mensagem().contains(QStringLiteral("NAO")), qPrintable(e.mensagem()));
        }
    }

    // ----- change flags --------------------------------------------------------------

    void marcasDeAlteracao()
    {
        TAlteracoes a;
        // Marking the cube changed marks the format changed too. Clearing the cube leaves the
        // format mark set.
        a.MarcaCuboAlterado(true);
        QVERIFY(a.CuboAlterado() && a.FormatoAlterado());
        a.MarcaCuboAlterado(false);
        QVERIFY(!a.CuboAlterado() && a.FormatoAlterado());

        // While Suspensas is true, marking as changed is ignored, but clearing still takes effect.
        a.Suspensas = true;
        a.MarcaFormatoAlterado(false);
        QVERIFY(!a.FormatoAlterado());
        a.MarcaFormatoAlterado(true);
        a.MarcaCuboAlterado(true);
        QVERIFY(!a.FormatoAlterado() && !a.CuboAlterado());
        a.Suspensas = false;
        a.MarcaCuboAlterado(true);
        a.Suspensas = true;
        a.MarcaCuboAlterado(false); // clearing is never held back
        QVERIFY(!a.CuboAlterado() && a.FormatoAlterado());
    }
};

// Creates a QCoreApplication without GUI support and runs every test slot of the class.
QTEST_GUILESS_MAIN(TestGeral)
#include "tst_geral.moc"
