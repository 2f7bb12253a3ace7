// The command-line packer, run as a user runs it: exit codes, the names in its messages,
// the usage text and the renames given on the command line.
#include "formats/ucompact.h"

#include "arquivoteste.h"

#include "tests/common/programa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the packer binary with pasta as its working directory, so relative names in args such as
// "p.QVD" resolve inside the temporary folder.
teste::Execucao execute(const QString &pasta, const QStringList &args)
{
    return teste::execute(QStringLiteral(OMBRIX_COMPACTAR), args, pasta);
}

// QVERIFY here returns only from this helper, and the caller goes on.
void grave(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

} // namespace

class TstCompactar : public QObject {
    Q_OBJECT
private slots:
    void comandos_data();
    void comandos();
    void renomeacao_data();
    void renomeacao();
    void listagemMostraControlesEscapados();
};

void TstCompactar::comandos_data()
{
    // Adds the columns args, codigo, naSaida and nosErros, which comandos fetches in that order.
    teste::colunasDeExecucao();
    QTest::addColumn<bool>("pacoteGravado"); // p.QVD exists afterwards

    // Exit codes across the rows: 1 when an input or package is missing or is a folder, 2 for
    // usage errors such as a missing argument, an unknown option or an unknown command, and 0 on
    // success.
    QTest::newRow("entrada inexistente")
        << QStringList{"compactar", "p.QVD", "a.txt", "falta.txt"} << 1 << QStringList()
        << QStringList{"falta.txt", "Arquivo não encontrado"} << false;
    QTest::newRow("entrada que e uma pasta")
        << QStringList{"compactar", "p.QVD", "a.txt", "sub"} << 1 << QStringList() << QStringList{"sub"} << false;
    QTest::newRow("compactar bom") << QStringList{"compactar", "p.QVD", "a.txt"} << 0
                                   << QStringList{"Arquivo gerado: p.QVD"} << QStringList() << true;
    QTest::newRow("compactar sem arquivos") << QStringList{"compactar", "p.QVD"} << 2 << QStringList()
                                            << QStringList{"Uso:"} << false;
    QTest::newRow("metodo invalido") << QStringList{"compactar", "-m", "7", "p.QVD", "a.txt"} << 2 << QStringList()
                                     << QStringList{"-m 7"} << false;
    QTest::newRow("opcao desconhecida") << QStringList{"compactar", "-x", "p.QVD", "a.txt"} << 2 << QStringList()
                                        << QStringList{"-x"} << false;
    QTest::newRow("listar pacote inexistente") << QStringList{"listar", "nenhum.QVD"} << 1 << QStringList()
                                               << QStringList{"nenhum.QVD", "Arquivo não encontrado"} << false;
    QTest::newRow("extrair pacote inexistente") << QStringList{"extrair", "nenhum.QVD", "s"} << 1 << QStringList()
                                                << QStringList{"nenhum.QVD", "Arquivo não encontrado"} << false;
    QTest::newRow("listar sem pacote") << QStringList{"listar"} << 2 << QStringList() << QStringList{"Uso:"} << false;
    QTest::newRow("comando desconhecido") << QStringList{"juntar"} << 2 << QStringList() << QStringList{"juntar", "Uso:"}
                                          << false;
    // Help goes to standard output and exits 0. The strings listed are the commands, options and
    // placeholders its usage text must name.
    QTest::newRow("ajuda") << QStringList{"--help"} << 0
                           << QStringList{"compactar", "listar", "extrair", "medir", "-m 0|1", "-n base=novo", "-o ",
                                          "PACOTE", "PASTA", "MB"}
                           << QStringList() << false;
}

void TstCompactar::comandos()
{
    QFETCH(QStringList, args);
    QFETCH(int, codigo);
    QFETCH(QStringList, naSaida);
    QFETCH(QStringList, nosErros);
    QFETCH(bool, pacoteGravado);
    QTemporaryDir dir;
    // Every row sees the same a.txt and the folder "sub" that the row "entrada que e uma pasta"
    // passes as an input.
    grave(dir.filePath("a.txt"), "aaaa");
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    const teste::Execucao r = execute(dir.path(), args);
    teste::confira(r, codigo, naSaida, nosErros);
    // Once confira has failed, the checks below would only repeat the failure.
    if (QTest::currentTestFailed())
        return;
    // A failed run must not claim that it generated a package.
    if (codigo != 0)
        QVERIFY2(!r.saida.contains("Arquivo gerado"), qPrintable(r.saida));
    QCOMPARE(QFile::exists(dir.filePath("p.QVD")), pacoteGravado);
}

void TstCompactar::renomeacao_data()
{
    QTest::addColumn<QString>("par");
    // Where this column is empty, the pair must be refused. Otherwise it holds the name stored for
    // vendas.DAT.
    QTest::addColumn<QString>("armazenado"); // empty: refused
    // The extension of the original file is optional on either side and compared ignoring case.
    // The stored name always ends in ".DAT", and changing the extension, naming a file not given,
    // or an empty or folder-bearing new name is refused.
    QTest::newRow("sem extensao") << "vendas=V01" << "V01.DAT";
    QTest::newRow("com a extensao dos dois lados") << "vendas.DAT=V01.DAT" << "V01.DAT";
    QTest::newRow("extensao em outra caixa") << "VENDAS.dat=V01.dat" << "V01.DAT";
    QTest::newRow("extensao so na origem") << "vendas.DAT=V01" << "V01.DAT";
    QTest::newRow("troca de extensao") << "vendas.DAT=V01.TXT" << "";
    QTest::newRow("extensao so no novo nome") << "vendas=V01.TXT" << "";
    QTest::newRow("arquivo que nao foi dado") << "outro=V01" << "";
    QTest::newRow("extensao de outro arquivo") << "vendas.TXT=V01.TXT" << "";
    QTest::newRow("sem novo nome") << "vendas=" << "";
    QTest::newRow("novo nome com pasta") << "vendas=../V01" << "";
}

void TstCompactar::renomeacao()
{
    QFETCH(QString, par);
    QFETCH(QString, armazenado);
    QTemporaryDir dir;
    grave(dir.filePath("vendas.DAT"), "dados");
    const teste::Execucao r = execute(dir.path(), {"compactar", "-n", par, "p.QVD", "vendas.DAT"});
    // A refusal exits 2, quotes the offending "-n" argument in the errors and writes no package.
    if (armazenado.isEmpty()) {
        QCOMPARE(r.codigo, 2);
        QVERIFY2(r.erros.contains("-n " + par), qPrintable(r.erros));
        QVERIFY(!QFile::exists(dir.filePath("p.QVD")));
        return;
    }
    QCOMPARE(r.codigo, 0);
    TCompactFile c;
    QList<TCompactFile::Entrada> lista;
    // The stored name is read back through TCompactFile and then through the listar command, so
    // both agree.
    QVERIFY(c.ListarArquivos(dir.filePath("p.QVD"), lista));
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista[0].nome, armazenado);
    const teste::Execucao l = execute(dir.path(), {"listar", "p.QVD"});
    QCOMPARE(l.codigo, 0);
    QVERIFY2(l.saida.contains(armazenado), qPrintable(l.saida));
}

void TstCompactar::listagemMostraControlesEscapados()
{
    QTemporaryDir dir;
    grave(dir.filePath("h.QVD"),
          teste::cabecalhoArquivo() + teste::entrada(teste::armazenada("\x1b]0;titulo\x07\x1b[2J.txt", "x")));
    const teste::Execucao r = execute(dir.path(), {"listar", "h.QVD"});
    QCOMPARE(r.codigo, 0);
    // Listing prints each control character as a "\xNN" escape, and no raw 0x1B or 0x07 reaches
    // the output.
    QVERIFY2(r.saida.contains("\\x1B]0;titulo\\x07\\x1B[2J.txt"), qPrintable(r.saida));
    QVERIFY(!r.saida.contains(QChar(0x1b)) && !r.saida.contains(QChar(0x07)));
    // Extracting this package exits with code 1, and its error text carries no raw control
    // characters either.
    const teste::Execucao x = execute(dir.path(), {"extrair", "h.QVD", "s"});
    QCOMPARE(x.codigo, 1);
    QVERIFY(!x.erros.contains(QChar(0x1b)) && !x.erros.contains(QChar(0x07)));
}

QTEST_GUILESS_MAIN(TstCompactar)
#include "tst_compactar.moc"
