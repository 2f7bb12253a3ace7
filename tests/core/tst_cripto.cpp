// The text scrambler of stored passwords.
#include "core/qvufnger_cripto.h"

#include <QRegularExpression>
#include <QTest>

class TstCripto : public QObject
{
    Q_OBJECT

private slots:
    // Stored values depend on the fixed permutations: a change must fail here.
    void goldenValues_data()
    {
        // Each row pins the exact scrambled form of a plain text. The rows cover zero, one, two
        // and three characters, so the two-character block and the odd tail are both fixed, and a
        // row with accented letters is included.
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("scrambled");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one") << "A" << "3C0032";
        QTest::newRow("two") << "AB" << "410042";
        QTest::newRow("three") << "ABC" << "4100423C0046";
        QTest::newRow("accents") << "Ação" << "231410110C0C";
    }
    void goldenValues()
    {
        QFETCH(QString, plain);
        QFETCH(QString, scrambled);
        // Both directions are checked on every row, so a change to either routine alone fails
        // here.
        QCOMPARE(Criptograr(plain), scrambled);
        QCOMPARE(Descriptograr(scrambled), plain);
    }

    void lengthAndAlphabet_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("length");
        // The output grows by six hex digits per started pair of characters. One or two characters
        // give 6 digits, and three or four give 12.
        QTest::newRow("1") << "x" << 6;
        QTest::newRow("2") << "xy" << 6;
        QTest::newRow("3") << "xyz" << 12;
        QTest::newRow("4") << "wxyz" << 12;
        // Characters above code 127 that lie in the same code page still take the same room: four
        // of them give 12 digits.
        QTest::newRow("high codes") << QString::fromUtf8("ÿ€žŸ") << 12;
    }
    void lengthAndAlphabet()
    {
        QFETCH(QString, plain);
        QFETCH(int, length);
        const QString s = Criptograr(plain);
        QCOMPARE(s.size(), length);
        QCOMPARE(Criptograr(plain), s); // deterministic
        // Only upper-case hex digits may appear, and the empty output also matches.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]*$")).match(s).hasMatch());
        // Each two-digit group, read as hex, must be at most 0x63, which is 99.
        for (int i = 0; i < s.size(); i += 2)
            QVERIFY(HexParaInteiro(s.mid(i, 2)) <= 0x63);
    }

    // Every code 1..255 comes back, as the first and as the second of a pair, and alone.
    void everyCodeRoundTrips()
    {
        using namespace ombrix::texto;
        QString all;
        for (int c = 1; c <= 255; ++c) {
            // The round trips below only prove something if caractereAnsi and codigoAnsi undo each
            // other for every code 1..255.
            const QChar ch = caractereAnsi(c);
            QCOMPARE(codigoAnsi(ch), c);
            all += ch;
        }
        QCOMPARE(Descriptograr(Criptograr(all)), all);           // 255 chars: pairs and a tail
        // Dropping the first character leaves 254 characters, which is 127 pairs and no tail.
        // Every character lands in the other position of its pair.
        QCOMPARE(Descriptograr(Criptograr(all.mid(1))), all.mid(1)); // shifted pairs
        for (int c = 1; c <= 255; ++c) {
            const QString one(caractereAnsi(c));
            QCOMPARE(Descriptograr(Criptograr(one)), one);
        }
    }

    void refusesWhatItCannotScramble_data()
    {
        QTest::addColumn<QString>("plain");
        // Code 0 is refused both as the first and as the second character of a pair.
        QTest::newRow("code 0") << QString(QChar(0)) + "a";
        QTest::newRow("code 0 second") << "a" + QString(QChar(0));
        QTest::newRow("outside cp1252") << QString::fromUtf8("senha✓");
        QTest::newRow("cjk") << QString::fromUtf8("密码");
    }
    void refusesWhatItCannotScramble()
    {
        QFETCH(QString, plain);
        // ok starts true, so the check below proves the call set it to false.
        bool ok = true;
        // The two error modes are checked together. Given a flag, the call returns empty and
        // clears the flag. Without one, it throws ECriptografia.
        QVERIFY(Criptograr(plain, &ok).isEmpty());
        QVERIFY(!ok);
        QVERIFY_THROWS_EXCEPTION(ECriptografia, Criptograr(plain));
    }

    // A text that Criptograr cannot have produced is an error, never garbage.
    void refusesForeignText_data()
    {
        QTest::addColumn<QString>("scrambled");
        // Each row is a text that no output of Criptograr can equal, so decoding it must fail.
        QTest::newRow("length not a multiple of 6") << "0C004";
        QTest::newRow("lower-case hex") << "0c0042";
        QTest::newRow("not hex") << "0C00G2";
        QTest::newRow("pair above 0x63") << "640042";
        QTest::newRow("code above 255") << "090913"; // first code 999
        // A six-digit block that holds one character may appear only at the end. Here it is
        // followed by a second block.
        QTest::newRow("single char block not last") << "3C00323C0032";
        QTest::newRow("all zeros") << "000000";
        // Six characters pass the length rule, but lower-case letters fail the alphabet check.
        QTest::newRow("plain text") << "senha1";
    }
    void refusesForeignText()
    {
        QFETCH(QString, scrambled);
        bool ok = true;
        QVERIFY(Descriptograr(scrambled, &ok).isEmpty());
        QVERIFY(!ok);
        QVERIFY_THROWS_EXCEPTION(ECriptografia, Descriptograr(scrambled));
    }

    void hexParaInteiro_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // Only the first two characters are read. A character that is not an upper-case hex digit
        // counts as 0: "FFx" gives 255, "ab" gives 0, and "1g" gives 1*16+0 = 16.
        QTest::newRow("63") << "63" << 99;
        QTest::newRow("FF and more") << "FFx" << 255;
        QTest::newRow("lower case counts 0") << "ab" << 0;
        QTest::newRow("mixed") << "1g" << 16;
    }
    void hexParaInteiro()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(HexParaInteiro(text), value);
    }
};

QTEST_GUILESS_MAIN(TstCripto)
#include "tst_cripto.moc"
