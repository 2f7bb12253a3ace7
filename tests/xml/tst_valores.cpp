// Stored values of the formats read by the formats' own rules, never the locale's.
#include "platform/xml/erros.h"
#include "platform/xml/valores.h"

#include <QTest>

// Runs the stored-value readers over table-driven rows. Each _data slot lists texts with the
// result expected, and its paired slot fetches one row and checks both the defaulting reader and
// the strict or optional one on it. Integers accept leading blanks and a sign but must fit in int.
// Decimals take a comma and an exponent. Dates are day first. The flag readers and the semicolon
// field reader are checked on fixed cases, and no slot shares state with another.
class TstValores : public QObject {
    Q_OBJECT
private slots:
    void inteiros_data();
    void inteiros();
    void decimais_data();
    void decimais();
    void datas_data();
    void datas();
    void flags();
    void leLinhaFormato_data();
    void leLinhaFormato();
};

void TstValores::inteiros_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<int>("valor");
    QTest::newRow("simples") << "42" << true << 42;
    QTest::newRow("negativo") << "-200" << true << -200;
    QTest::newRow("sinal mais") << "+7" << true << 7;
    // Leading blanks are accepted, while a trailing blank ("branco depois") makes the whole text
    // invalid.
    QTest::newRow("alinhado com brancos") << "  3" << true << 3;
    QTest::newRow("cor de sistema") << "-2147483643" << true << -2147483643;
    // 2147483647 is the largest int and reads; one more, in "estouro", must be refused rather than
    // wrap around.
    QTest::newRow("limite") << "2147483647" << true << 2147483647;
    QTest::newRow("vazio") << "" << false << 0;
    QTest::newRow("so brancos") << "   " << false << 0;
    QTest::newRow("branco depois") << "1 " << false << 0;
    // An integer accepts neither a comma nor a dot, so "1.234" is not taken as 1234 with a
    // thousands mark.
    QTest::newRow("virgula") << "1,0" << false << 0;
    QTest::newRow("milhar") << "1.234" << false << 0;
    QTest::newRow("texto") << "abc" << false << 0;
    QTest::newRow("so sinal") << "-" << false << 0;
    QTest::newRow("estouro") << "2147483648" << false << 0;
    QTest::newRow("muito longo") << "99999999999999999999999" << false << 0;
}

void TstValores::inteiros()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(int, valor);
    // No valid row's value is -99, so getting the default back shows the text was refused; in that
    // case the strict reader must throw ErroConversao instead of returning.
    QCOMPARE(LeInteiroPadrao(texto, -99), valido ? valor : -99);
    if (valido) {
        QCOMPARE(LeInteiroEstrito(texto), valor);
    } else {
        QVERIFY_THROWS_EXCEPTION(ombrix::ErroConversao, LeInteiroEstrito(texto));
    }
}

void TstValores::decimais_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<double>("valor");
    // The comma is the only decimal separator among these rows; a dot is refused both as decimal
    // point ("12.5") and as thousands mark ("1.234").
    QTest::newRow("virgula") << "12,5" << true << 12.5;
    QTest::newRow("inteiro") << "70" << true << 70.0;
    QTest::newRow("zero fracao") << "1234,0" << true << 1234.0;
    QTest::newRow("negativo") << "-0,25" << true << -0.25;
    QTest::newRow("so fracao") << ",5" << true << 0.5;
    // The exponent letter may be either case: "1,5E3" gives 1500 and "2e-2" gives 0.02.
    QTest::newRow("expoente") << "1,5E3" << true << 1500.0;
    QTest::newRow("expoente negativo") << "2e-2" << true << 0.02;
    // Unlike integers, blanks on both sides are accepted here.
    QTest::newRow("brancos") << " 7 " << true << 7.0;
    QTest::newRow("ponto decimal") << "12.5" << false << 0.0;
    QTest::newRow("ponto de milhar") << "1.234" << false << 0.0;
    QTest::newRow("milhar e virgula") << "1.234,5" << false << 0.0;
    QTest::newRow("vazio") << "" << false << 0.0;
    QTest::newRow("texto") << "abc" << false << 0.0;
    QTest::newRow("duas virgulas") << "1,2,3" << false << 0.0;
    // "1E999" is too large for a double and counts as invalid, so the default comes back instead
    // of an infinite value.
    QTest::newRow("fora do alcance") << "1E999" << false << 0.0;
}

void TstValores::decimais()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(double, valor);
    // The default 70 equals the "inteiro" row's value, so that row cannot tell a read from a
    // fallback by this check alone; the has_value check below settles it.
    QCOMPARE(LeDecimalPadrao(texto, 70), valido ? valor : 70.0);
    QCOMPARE(LeDecimal(texto).has_value(), valido);
}

void TstValores::datas_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QTime>("hora");
    // The day comes first: "02/01/2024" is 2 January, and with no time part the time reads as
    // midnight.
    QTest::newRow("data") << "02/01/2024" << QDate(2024, 1, 2) << QTime(0, 0);
    QTest::newRow("data e hora") << "31/12/2023 23:59:58" << QDate(2023, 12, 31) << QTime(23, 59, 58);
    // Single-digit day, month and hour are accepted, and the seconds may be left out.
    QTest::newRow("sem segundos") << "5/3/2024 8:07" << QDate(2024, 3, 5) << QTime(8, 7);
    // The ".5" after the seconds is a fraction of a second: 500 milliseconds.
    QTest::newRow("milissegundos") << "01/02/2024 10:00:00.5" << QDate(2024, 2, 1) << QTime(10, 0, 0, 500);
    QTest::newRow("dia inexistente") << "30/02/2024" << QDate() << QTime();
    // "12/31/2023" fails because 31 is no month; day and month are not swapped to make a valid
    // date.
    QTest::newRow("ordem americana") << "12/31/2023" << QDate() << QTime();
    QTest::newRow("iso") << "2024-01-02" << QDate() << QTime();
    QTest::newRow("hora invalida") << "01/01/2024 25:00" << QDate() << QTime();
    QTest::newRow("vazio") << "" << QDate() << QTime();
}

void TstValores::datas()
{
    QFETCH(QString, texto);
    QFETCH(QDate, data);
    QFETCH(QTime, hora);
    // The outputs start at values no row expects, so the failing branch can show the date was left
    // alone.
    QDate d(1999, 9, 9);
    QTime t(9, 9);
    const bool ok = LeDataHora(texto, &d, &t);
    QCOMPARE(ok, data.isValid());
    if (ok) {
        QCOMPARE(d, data);
        QCOMPARE(t, hora);
    } else {
        QCOMPARE(d, QDate(1999, 9, 9)); // untouched
    }
}

void TstValores::flags()
{
    // An upper-case "S" reads as yes; a lower-case "s" and an empty text read as no.
    QVERIFY(LeFlagS("S"));
    QVERIFY(!LeFlagS("s"));
    QVERIFY(!LeFlagS(""));
    QVERIFY(LeFlagNaoN("")); // an absent element reads as yes
    QVERIFY(LeFlagNaoN("S"));
    // Of these three texts, "N" alone gives no.
    QVERIFY(!LeFlagNaoN("N"));
}

void TstValores::leLinhaFormato_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<int>("posicao");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("novaPosicao");
    // Positions count from 1. In "30;CLIE;NOME;1;A;B", position 4 is the C after the first
    // semicolon, and the field runs up to the ';' at 8. The new position, 9, is just past that
    // ';'.
    QTest::newRow("primeiro campo") << "30;CLIE;NOME;1;A;B" << 4 << "CLIE" << 9;
    QTest::newRow("campo do meio") << "30;CLIE;NOME;1;A;B" << 9 << "NOME" << 14;
    QTest::newRow("ultimo campo") << "30;CLIE;NOME;1;A;B" << 18 << "B" << 19;
    // An empty field between two semicolons gives an empty text and still moves past its ';' (from
    // 9 to 10).
    QTest::newRow("campo vazio") << "30;CLIE;;X" << 9 << "" << 10;
    // Past the end (length 7, position 9), the output is emptied and the position is kept.
    QTest::newRow("depois do fim") << "30;CLIE" << 9 << "" << 9;
    // Position 0 reads from the line's start: it returns "ab", and the position lands at 4, past
    // the ';' at 3.
    QTest::newRow("posicao zero recomeca") << "ab;cd" << 0 << "ab" << 4;
    // A trailing ';' ends the last field: "A" at 4 gives new position 6, one past the length of 5.
    // Reading from 6 then gives an empty field.
    QTest::newRow("ponto e virgula final") << "20;A;" << 4 << "A" << 6;
    QTest::newRow("apos ponto e virgula final") << "20;A;" << 6 << "" << 6;
}

void TstValores::leLinhaFormato()
{
    QFETCH(QString, linha);
    QFETCH(int, posicao);
    QFETCH(QString, campo);
    QFETCH(int, novaPosicao);
    // The output starts as "lixo", so the rows expecting an empty field prove it is cleared rather
    // than left as it was.
    QString saida = QStringLiteral("lixo");
    int p = posicao;
    LeLinhaFormato(linha, p, saida);
    QCOMPARE(saida, campo);
    QCOMPARE(p, novaPosicao);
}

QTEST_GUILESS_MAIN(TstValores)
#include "tst_valores.moc"
