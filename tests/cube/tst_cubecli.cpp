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
    QFile f(dir.filePath("d.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(Csv) == Csv.size());
    f.close();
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
    QFile f(dir.filePath("t.csv"));
    const QByteArray csv = "\xEF\xBB\xBF" "COD,QTD,VAL\r\n"
                           "01,1,2\r\n"
                           "02,,2.5\r\n"
                           "\r\n"
                           "x3,3,1e1\r\n"
                           "A\xC3\xA7\xC3\xA3o,4,-0.5";
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(csv) == csv.size());
    f.close();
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

QTEST_GUILESS_MAIN(TstCubeCli)
#include "tst_cubecli.moc"
