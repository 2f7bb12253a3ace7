// The block writer: texts in UTF-8 as Qt's own encoders write them, and blocks that go out
// whole, in order, and not past a failed write.
#include "platform/blockwriter.h"

#include <QBuffer>
#include <QStringEncoder>
#include <QTest>

using ombrix::BlockWriter;

class TstBlockWriter : public QObject
{
    Q_OBJECT
private slots:
    void utf8_data();
    void utf8();
    void blocos();
    void pedacoMaiorQueBloco();
    void falhaNaEscrita();
};

void TstBlockWriter::utf8_data()
{
    QTest::addColumn<QString>("texto");
    const QChar alto(0xD83D), baixo(0xDE00);
    QTest::newRow("ascii") << QStringLiteral("abc \"x\"\t1");
    QTest::newRow("vazio") << QString();
    QTest::newRow("acentos") << QStringLiteral("ação é ü ß");
    QTest::newRow("tres bytes") << QStringLiteral("€ 中文 \uFFFD \uFFFF");
    QTest::newRow("par") << QString(alto) + baixo + QStringLiteral("x");
    QTest::newRow("alto no fim") << QStringLiteral("a") + alto;
    QTest::newRow("alto sem baixo") << QStringLiteral("a") + alto + QStringLiteral("b");
    QTest::newRow("baixo solto") << QString(baixo) + QStringLiteral("b");
    QTest::newRow("dois altos e um baixo") << QString(alto) + alto + baixo;
    QTest::newRow("baixo antes do alto") << QString(baixo) + alto;
}

void TstBlockWriter::utf8()
{
    QFETCH(QString, texto);
    QByteArray escrito;
    {
        BlockWriter b([&](QByteArrayView v) {
            escrito += v.toByteArray();
            return true;
        });
        b.appendUtf8(texto);
        b.append('|');
        char *ini = b.appendUtf8(texto, BlockWriter::LoneSurrogate::QuestionMark);
        QCOMPARE(QByteArray(ini, b.position() - ini), texto.toUtf8());
        QVERIFY(b.flush());
    }
    QStringEncoder qt(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QCOMPARE(escrito, QByteArray(qt.encode(texto)) + '|' + texto.toUtf8());
}

// What each write received, for a writer of blocks of 8 bytes.
struct TEscritas {
    QList<QByteArray> Blocos;
    BlockWriter::Sink sink()
    {
        return [this](QByteArrayView v) {
            Blocos.append(v.toByteArray());
            return true;
        };
    }
};

void TstBlockWriter::blocos()
{
    TEscritas e;
    {
        BlockWriter b(e.sink(), 8);
        b.append("abcde", 5);
        b.append("fgh", 3);   // fills the block: still held
        QVERIFY(e.Blocos.isEmpty());
        b.append('i');        // does not fit: the full block goes first
        char *p = b.reserve(6);
        std::memcpy(p, "jklmno", 6);
        b.advance(p + 4);     // only four of the six reserved are kept
        b.appendUtf8(u"çã");  // six bytes reserved, four written: no room, goes out whole
    } // the rest goes out when the writer ends
    QCOMPARE(e.Blocos, (QList<QByteArray>{"abcdefgh", "ijklm", "\xC3\xA7\xC3\xA3"}));
}

void TstBlockWriter::pedacoMaiorQueBloco()
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    const QByteArray grande(20, 'x');
    {
        BlockWriter b(buf, 8);
        b.append("ab", 2);
        b.append(grande.constData(), grande.size()); // a block of its own size
        QCOMPARE(buf.data(), QByteArray("ab"));
        b.append("cd", 2);
        QCOMPARE(buf.data(), "ab" + grande);
        QVERIFY(b.flush());
    }
    QCOMPARE(buf.data(), "ab" + grande + "cd");
}

void TstBlockWriter::falhaNaEscrita()
{
    int escritas = 0;
    BlockWriter b(
        [&](QByteArrayView) {
            ++escritas;
            return false;
        },
        4);
    b.append("abcd", 4);
    QVERIFY(b.ok());
    b.append("efgh", 4);
    QVERIFY(!b.ok());
    b.append("ijkl", 4);
    QVERIFY(!b.flush());
    QCOMPARE(escritas, 1); // nothing more is tried once a write failed
}

QTEST_GUILESS_MAIN(TstBlockWriter)
#include "tst_blockwriter.moc"
