// Every file the suite reads is opened one way (platform/leitura.h): a regular file only,
// opened without waiting and checked on its descriptor, bounded, the end signal heard.
// Fails on a file opened for reading another way in the suite's code: a QFile opened to be
// read, a C or C++ stream, a copy by name, an image or settings reader given a name, an
// opening by the system's call, or a table file from anyone opened by name.
#include "tests/structure/fontes.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

using estrutura::semComentarios;
using estrutura::TFontes;

// The one reader, and the one writer (which opens its own files again to sync them and
// to sweep the temporaries of killed writers).
const QStringList kLeitor = {"platform/leitura.cpp", "platform/gravacao.cpp", "platform/dataset/sqlitebind.cpp"};

struct TProibido {
    QRegularExpression padrao;
    QString motivo;
};

const QList<TProibido> &proibidos()
{
    static const QList<TProibido> p = {
        {QRegularExpression(QStringLiteral("\\bopen\\s*\\([^;]*\\b(QIODevice|QFile|QFileDevice)::(ReadOnly|ReadWrite)\\b")),
         QStringLiteral("opens a file to read it with QFile")},
        {QRegularExpression(QStringLiteral("\\bstd::(i|)fstream\\b|\\bfopen\\s*\\(")),
         QStringLiteral("reads a file through a C or C++ stream")},
        {QRegularExpression(QStringLiteral("\\bQFile::copy\\s*\\(")),
         QStringLiteral("copies a file by name (CopieArquivo reads and writes it)")},
        {QRegularExpression(QStringLiteral("\\bQImageReader\\s+\\w+\\s*\\(\\s*(?!&)[^)\\s]")),
         QStringLiteral("gives an image reader a file name (read the bytes first)")},
        {QRegularExpression(QStringLiteral("\\bQSettings\\b")), QStringLiteral("reads settings by name (IniFile reads them)")},
        {QRegularExpression(QStringLiteral("(::|\\b)open(at)?\\s*\\((?![^;]*O_DIRECTORY)[^;]*\\bO_RDONLY\\b")),
         QStringLiteral("opens a file to read it by the system's call")},
        {QRegularExpression(QStringLiteral("immutable=1")),
         QStringLiteral("opens a table file from anyone by name (sqlite::abraLeitura reads the checked file)")},
    };
    return p;
}

// The readings of files outside the one reader.
QStringList leiturasProprias(const TFontes &Fontes, const QStringList &Permitidos)
{
    QStringList erros;
    for (auto it = Fontes.cbegin(); it != Fontes.cend(); ++it) {
        if (Permitidos.contains(it.key()))
            continue;
        const QString t = semComentarios(it.value());
        for (const TProibido &p : proibidos())
            for (auto m = p.padrao.globalMatch(t); m.hasNext();) {
                const QRegularExpressionMatch achado = m.next();
                const int linha = int(t.left(achado.capturedStart()).count(QLatin1Char('\n'))) + 1;
                erros << QStringLiteral("%1:%2: %3 (platform/leitura.h opens every file read)")
                             .arg(it.key())
                             .arg(linha)
                             .arg(p.motivo);
            }
    }
    return erros;
}

} // namespace

class TstLeitura : public QObject
{
    Q_OBJECT

private slots:
    void umaLeitura()
    {
        const TFontes fontes = estrutura::leFontes();
        QVERIFY(fontes.contains(QStringLiteral("platform/leitura.cpp")));
        const QStringList erros = leiturasProprias(fontes, kLeitor);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }

    // The check refuses what it is there for, and lets pass what it must.
    void leituraPlantada_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("recusa");
        QTest::newRow("QFile read") << QStringLiteral("QFile f(c);\nif (!f.open(QIODevice::ReadOnly)) return;") << true;
        QTest::newRow("QFile read, short") << QStringLiteral("f.open(QFile::ReadOnly | QFile::Text);") << true;
        QTest::newRow("QFile read-write") << QStringLiteral("f.open(QIODevice::ReadWrite);") << true;
        QTest::newRow("ifstream") << QStringLiteral("std::ifstream in(nome);") << true;
        QTest::newRow("fopen") << QStringLiteral("FILE *f = fopen(nome, \"rb\");") << true;
        QTest::newRow("copy") << QStringLiteral("QFile::copy(a, b);") << true;
        QTest::newRow("image by name") << QStringLiteral("QImageReader leitor(E.Logotipo);") << true;
        QTest::newRow("image from bytes") << QStringLiteral("QImageReader leitor(&buffer);") << false;
        QTest::newRow("settings") << QStringLiteral("QSettings s(nome, QSettings::IniFormat);") << true;
        QTest::newRow("system call") << QStringLiteral("const int fd = ::open(n, O_RDONLY | O_CLOEXEC);") << true;
        QTest::newRow("folder held") << QStringLiteral("::open(n, O_RDONLY | O_DIRECTORY | O_CLOEXEC);") << false;
        QTest::newRow("table file by name") << QStringLiteral("QByteArray u = \"file:\" + n + \"?immutable=1\";") << true;
        QTest::newRow("written") << QStringLiteral("f.open(QIODevice::WriteOnly | QIODevice::NewOnly);") << false;
        QTest::newRow("named in a comment") << QStringLiteral("// never f.open(QIODevice::ReadOnly)\nint x;") << false;
        QTest::newRow("the one reader") << QStringLiteral("LeituraArquivo l(c, Maximo);\nl.LeiaTudo();") << false;
    }
    void leituraPlantada()
    {
        QFETCH(QString, texto);
        QFETCH(bool, recusa);
        const TFontes f{{QStringLiteral("formats/qvuplantada.cpp"), texto}};
        QCOMPARE(!leiturasProprias(f, kLeitor).isEmpty(), recusa);
    }
};

QTEST_GUILESS_MAIN(TstLeitura)
#include "tst_leitura.moc"
