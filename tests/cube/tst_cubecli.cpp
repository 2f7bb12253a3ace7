// The cube's command-line program, run as a user runs it: usage, named errors, every value
// column printed, and formulas or fields it cannot use reported instead of blank output.
#include "tests/common/programa.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

teste::Execucao execute(const QString &pasta, const QStringList &args)
{
    return teste::execute(QStringLiteral(OMBRIX_CUBECLI), args, pasta);
}

// Writes `csv` as the file `nome` of `dir`.
bool escreva(const QTemporaryDir &dir, const QString &nome, const QByteArray &csv)
{
    QFile f(dir.filePath(nome));
    return f.open(QIODevice::WriteOnly) && f.write(csv) == csv.size();
}

// Two regions, ten value columns; V10 of "Sul" is 987 (3 + 984).
const QByteArray Csv = "REGIAO,PRODUTO,V1,V2,V3,V4,V5,V6,V7,V8,V9,V10\n"
                       "Sul,A,1,2,3,4,5,6,7,8,9,3\n"
                       "Sul,B,1,2,3,4,5,6,7,8,9,984\n"
                       "Norte,A,10,20,30,40,50,60,70,80,90,100\n";

} // namespace

class TstCubeCli : public QObject {
    Q_OBJECT
private slots:
    void execucoes_data();
    void execucoes();
    void tiposDasColunas();
    void leitura_data();
    void leitura();
};

void TstCubeCli::execucoes_data()
{
    teste::colunasDeExecucao();

    const QString dez = "V1,V2,V3,V4,V5,V6,V7,V8,V9,V10";
    QTest::newRow("ajuda") << QStringList{"--help"} << 0
                           << QStringList{"Uso: cubecli", "--rows", "--cols", "--sums", "--functions", "--subs",
                                          "--expand", "--formula", "--limit", "Soma", "% LINHA"}
                           << QStringList();
    QTest::newRow("sem argumentos") << QStringList() << 2 << QStringList() << QStringList{"Uso: cubecli"};
    QTest::newRow("csv inexistente") << QStringList{"falta.csv", "--rows", "REGIAO", "--sums", "V1"} << 1
                                     << QStringList() << QStringList{"falta.csv"};
    QTest::newRow("dez colunas de valor") << QStringList{"d.csv", "--rows", "REGIAO", "--sums", dez} << 0
                                          << QStringList{"[9] ", "987.00", "100.00"} << QStringList();
    QTest::newRow("campo de linha desconhecido") << QStringList{"d.csv", "--rows", "CIDADE", "--sums", "V1"} << 1
                                                 << QStringList() << QStringList{"CIDADE", "REGIAO"};
    QTest::newRow("campo de coluna desconhecido")
        << QStringList{"d.csv", "--rows", "REGIAO", "--cols", "MES", "--sums", "V1"} << 1 << QStringList()
        << QStringList{"MES"};
    QTest::newRow("sumario desconhecido") << QStringList{"d.csv", "--rows", "REGIAO", "--sums", "TOTAL"} << 1
                                          << QStringList() << QStringList{"TOTAL"};
    QTest::newRow("formula que nao analisa")
        << QStringList{"d.csv", "--rows", "REGIAO", "--sums", "V1", "--formula", "X=\"V1\"+(\"V2\""} << 1 << QStringList()
        << QStringList{"X=\"V1\"+(\"V2\"", "inválida"};
    QTest::newRow("formula com nome de campo sem aspas")
        << QStringList{"d.csv", "--rows", "REGIAO", "--sums", "V1,V2", "--formula", "X=V1+V2"} << 1 << QStringList()
        << QStringList{"X=V1+V2", "inválida"};
    QTest::newRow("formula sem nome") << QStringList{"d.csv", "--rows", "REGIAO", "--sums", "V1", "--formula", "V1*2"}
                                      << 2 << QStringList() << QStringList{"V1*2"};
    QTest::newRow("formula boa") << QStringList{"d.csv", "--rows", "REGIAO", "--sums", "V1,V2", "--formula", "X=\"V1\"+\"V2\""}
                                 << 0 << QStringList{"| X ", "30.00"} << QStringList();
    QTest::newRow("funcao fora da faixa")
        << QStringList{"d.csv", "--rows", "REGIAO", "--sums", "V1", "--functions", "99"} << 2 << QStringList()
        << QStringList{"99"};
    QTest::newRow("opcao desconhecida") << QStringList{"d.csv", "--linhas", "REGIAO"} << 2 << QStringList()
                                        << QStringList{"--linhas"};
}

void TstCubeCli::execucoes()
{
    QFETCH(QStringList, args);
    QFETCH(int, codigo);
    QFETCH(QStringList, naSaida);
    QFETCH(QStringList, nosErros);
    QTemporaryDir dir;
    QVERIFY(escreva(dir, "d.csv", Csv));
    const teste::Execucao r = execute(dir.path(), args);
    teste::confira(r, codigo, naSaida, nosErros);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!r.saida.contains("(todos)") || codigo == 0, qPrintable(r.saida));
    QVERIFY2(!(r.saida + r.erros).contains("usage"), qPrintable(r.erros));
}

// A column is text when any value is no number, its first values included ("01"
// stays "01"); an empty field is null; UTF-8 mark, CRLF, blank lines and a last
// line without its end are read as a user writes them.
void TstCubeCli::tiposDasColunas()
{
    QTemporaryDir dir;
    const QByteArray csv = "\xEF\xBB\xBF" "COD,QTD,VAL\r\n"
                           "01,1,2\r\n"
                           "02,,2.5\r\n"
                           "\r\n"
                           "x3,3,1e1\r\n"
                           "A\xC3\xA7\xC3\xA3o,4,-0.5";
    QVERIFY(escreva(dir, "t.csv", csv));
    const teste::Execucao r = execute(dir.path(), {"t.csv", "--rows", "COD", "--sums", "QTD,VAL"});
    teste::confira(r, 0, {"linhas: 5", "| QTD Soma", "| VAL Soma"}, {});
    const QStringList lines = r.saida.split('\n');
    auto row = [&](const QString &caption) {
        for (const QString &l : lines)
            if (l.startsWith(caption + ' '))
                return l.mid(36).simplified();
        return QString();
    };
    QCOMPARE(row("01"), QString("1.00 2.00"));
    QCOMPARE(row("02"), QString("0.00 2.50"));
    QCOMPARE(row("x3"), QString("3.00 10.00"));
    QCOMPARE(row(QString::fromUtf8("A\xC3\xA7\xC3\xA3o")), QString("4.00 -0.50"));
    QCOMPARE(row("Total"), QString("8.00 14.00"));
}

// The file is read in blocks of some megabytes and the columns typed as they go:
// lines across a block's end or longer than a block, a column that turns to number
// or to text only after thousands of rows, missing and extra fields, numbers of
// every form. Each row: the file, the fields in the rows and summed, and the lines
// the output must hold ("rótulo valores..." with single spaces).
void TstCubeCli::leitura_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("linhas");

    QByteArray muitas = "G,V\n";
    for (int i = 0; i < 400000; ++i)
        muitas += (i % 2 ? "par,1\n" : "impar,2\n");
    QTest::newRow("linhas alem de um bloco")
        << muitas << QStringList{"--rows", "G", "--sums", "V", "--functions", "0,1"}
        << QStringList{"impar 400000.00 200000.00", "par 200000.00 200000.00", "Total 600000.00 400000.00"};

    QByteArray longa = "G,X,V\na," + QByteArray(9 << 20, 'x') + ",1\nb,,2\r\nb,y,3";
    QTest::newRow("linha maior que um bloco")
        << longa << QStringList{"--rows", "G", "--sums", "V"} << QStringList{"a 1.00", "b 5.00", "Total 6.00"};

    QByteArray tarde = "K,N,V\n";
    for (int i = 0; i < 6000; ++i)
        tarde += QByteArray::number(i % 3) + "," + QByteArray::number(i % 2) + ",1\n";
    tarde += "x,0.25,1\n,,1\n";
    QTest::newRow("texto e numero depois de milhares de linhas")
        << tarde << QStringList{"--rows", "K", "--sums", "N,V"}
        << QStringList{"0 1000.00 2000.00", "1 1000.00 2000.00", "2 1000.00 2000.00", "x 0.25 1.00",
                       "0.00 1.00", "Total 3000.25 6002.00", "linhas: 6"};

    QTest::newRow("campos que faltam e que sobram")
        << QByteArray("G,V,W\na\nb,2,3,4,5\na,,7\nb,1\n") << QStringList{"--rows", "G", "--sums", "V,W", "--functions", "0,1"}
        << QStringList{"a 0.00 2.00 7.00 2.00", "b 3.00 2.00 3.00 2.00"};

    QTest::newRow("formas dos numeros")
        << QByteArray("G,V\na,0.1\na,0.2\nb,-0\nb,5.\nc,1234567890123456.7\nd,-1.5e2\ne,.5\ne,+2\nf,007.50\n")
        << QStringList{"--rows", "G", "--sums", "V", "--limit", "10"}
        << QStringList{"a 0.30", "b 5.00", "c 1234567890123456.75", "d -150.00", "e 2.50", "f 7.50"};

    QTest::newRow("inteiros longos")
        << QByteArray("G,V\na,123456789012345678\nb,-99\nb,1\n")
        << QStringList{"--rows", "G", "--sums", "V", "--functions", "3"}
        << QStringList{"a 123456789012345680.00", "b -99.00"};
}

void TstCubeCli::leitura()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, args);
    QFETCH(QStringList, linhas);
    QTemporaryDir dir;
    QVERIFY(escreva(dir, "l.csv", csv));
    const teste::Execucao r = execute(dir.path(), QStringList{"l.csv"} + args);
    QCOMPARE(r.codigo, 0);
    QStringList saida;
    for (const QString &l : r.saida.split('\n'))
        saida << l.simplified();
    for (const QString &l : linhas)
        QVERIFY2(saida.contains(l), qPrintable(l + " em:\n" + r.saida));
}

QTEST_GUILESS_MAIN(TstCubeCli)
#include "tst_cubecli.moc"
