// The sequential version-1 format: integrity checks with their refusal texts, the records
// read into the plain model, and the font text.
#include "formats/qvfv1.h"
#include "platform/xml/erros.h"

#include <QFile>
#include <QTest>

namespace {

// Appends the end record, with the size off by `ajuste`.
QStringList comFim(QStringList linhas, int ajuste = 0)
{
    // RegistroFinalV1 gives "99;" followed by the size, so mid(3) is the number alone; with ajuste
    // 1 a size of 20 becomes 21, a record that is still well formed but must be refused as a size
    // mismatch.
    QString fim = RegistroFinalV1(linhas);
    if (ajuste)
        fim = QStringLiteral("99;%1").arg(fim.mid(3).toLongLong() + ajuste);
    linhas << fim;
    return linhas;
}

// Builds the full refusal text for a damaged file, a fixed heading, a blank line and then the
// reason, so each data row only has to name its reason.
QString danificado(const char *motivo)
{
    return QStringLiteral("Arquivo danificado:\r\n\r\n") + QString::fromUtf8(motivo);
}

} // namespace

// Each test drives LeiaFormatoV1 or ObtemFonteTexto with lines built in memory, except
// arquivoCompleto, which reads a sample file from the test data folder.
class TstQvfV1 : public QObject {
    Q_OBJECT
private slots:
    void integridade_data();
    void integridade();
    void recusadoNaoMudaASaida();
    void arquivoCompleto();
    void ultimaLinhaSemCrLf();
    void versaoESumarios();
    void tabelaExcluida();
    void pacotePulaRegistros();
    void fonteTexto_data();
    void fonteTexto();
    void erroDeConversaoNaFonte();
};

// Each row pairs the lines given to the reader with the exact text expected back; an empty text
// means the lines must be accepted with Ok.
void TstQvfV1::integridade_data()
{
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QString>("mensagem");
    const QString fora = danificado("Registros fora de sequência.");
    // Record types may repeat or rise but not go back: a "10" after two "20" records is out of
    // sequence, while 10, 20, 20, 21 passes.
    QTest::newRow("20 20 10") << comFim({"00;A;B;0", "20;X;Y", "20;X;Z", "10;CLIE"}) << fora;
    QTest::newRow("10 20 20 21 passa") << comFim({"00;A;B;0", "10;CLIE", "20;C;D", "20;C;E", "21;N;D;E;1;0"}) << QString();
    // A leading blank is not trimmed, and the line is reported as out of sequence rather than as
    // an invalid type.
    QTest::newRow("branco no inicio") << comFim({"00;A;B;0", " 10;CLIE"}) << fora;
    // A type field that is not numeric, such as "1A", gets its own text even though records follow
    // it.
    QTest::newRow("tipo invalido") << comFim({"00;A;B;0", "10;CLIE", "1A;x", "20;C;D"})
                                   << danificado("Tipo de registro inválido.");
    // With no "99" record, and also with no lines at all, the end record is reported as missing.
    QTest::newRow("sem 99") << QStringList({"00;A;B;0", "10;CLIE"}) << danificado("Registro de finalização não encontrado.");
    QTest::newRow("vazio") << QStringList() << danificado("Registro de finalização não encontrado.");
    // The size must follow "99;" and a decimal point does not count as a size, while the comma
    // form in the row below is accepted.
    QTest::newRow("99 sem tamanho") << QStringList({"00;A;B;0", "99;"}) << danificado("Não contem o tamanho.");
    QTest::newRow("99 com ponto") << QStringList({"00;A;B;0", "99;20.0"}) << danificado("Não contem o tamanho.");
    QTest::newRow("tamanho errado") << comFim({"00;A;B;0", "10;CLIE"}, 1) << danificado("Tamanho não confere.");
    QTest::newRow("tamanho com virgula") << QStringList({"00;A;B;0", "99;19,0"}) << QString();
    QTest::newRow("versao 2") << comFim({"00;A;B;2", "10;CLIE"})
                              << QStringLiteral("Este formato não pode ser utilizado nesta versão, pois foi criado em "
                                                "uma versão mais recente do Ombrix BI!");
    // The order check is reported here even though the size "1" is also wrong, so sequence is
    // judged before the size.
    QTest::newRow("ordem antes do tamanho") << QStringList({"00;A;B;0", "10;X", "05;Y", "99;1"}) << fora;
}

void TstQvfV1::integridade()
{
    QFETCH(QStringList, linhas);
    QFETCH(QString, mensagem);
    FormatoV1 f;
    QString msg;
    // The message pointer receives the refusal text, and on Ok it is left empty.
    const ResultadoV1 r = LeiaFormatoV1(linhas, {}, f, &msg);
    QCOMPARE(r, mensagem.isEmpty() ? ResultadoV1::Ok : ResultadoV1::Recusado);
    QCOMPARE(msg, mensagem);
}

// The "70" record, which sets the title, comes before the bad "1A" record, yet a refused read
// leaves the title and the table list as they were before the call.
void TstQvfV1::recusadoNaoMudaASaida()
{
    FormatoV1 f;
    f.titulo = QStringLiteral("antes");
    f.tabelas << "ZZZZ";
    QString msg;
    QCOMPARE(LeiaFormatoV1(comFim({"00;A;B;0", "10;CLIE", "70;0;1;novo;A4", "1A"}), {}, f, &msg), ResultadoV1::Recusado);
    QCOMPARE(*f.titulo, QStringLiteral("antes"));
    QCOMPARE(f.tabelas, QStringList({"ZZZZ"}));
}

void TstQvfV1::arquivoCompleto()
{
    QFile arq(QStringLiteral(OMBRIX_TEST_DATA_DIR "/vendas_v1.QVF"));
    QVERIFY(arq.open(QIODevice::ReadOnly));
    const QStringList linhas = CarregueLinhasV1(arq.readAll());
    FormatoV1 f;
    QString msg;
    QStringList log;
    OpcoesLeituraV1 op;
    // Edition mode and a log callback are both switched on, so this read also covers the log texts
    // compared at the end.
    op.edicao = true;
    op.log = [&](const QString &l) { log << l; };
    // Single-byte accented characters count one byte each in the size record.
    QCOMPARE(LeiaFormatoV1(linhas, op, f, &msg), ResultadoV1::Ok);
    QCOMPARE(msg, QString());
    // The model keeps the lines exactly as they were given, next to the fields parsed from them.
    QCOMPARE(f.linhas, linhas);
    QCOMPARE(f.versao, 1);
    QCOMPARE(f.tabelas, QStringList({"CLIE", "PEDI"}));
    QCOMPARE(f.paginaDestino, 2);
    QCOMPARE(f.virtuais.size(), 1);
    QCOMPARE(f.virtuais[0].nome, QStringLiteral("EXPRES1"));
    QCOMPARE(f.virtuais[0].descricao, QString::fromUtf8("Preço médio – €"));
    QCOMPARE(f.virtuais[0].expressao, QStringLiteral("COLUNA1 / 2"));
    QCOMPARE(f.virtuais[0].alinhamento, 2);
    QCOMPARE(f.virtuais[0].decimais, 3);
    QCOMPARE(f.regras, QStringList({"COLUNA2;100;255;1000,5;65280"}));
    // Optional fields are read through a dereference and stay unset when their record is absent,
    // as faixaC shows below.
    QCOMPARE(*f.inicioBusca, QStringLiteral("PEDI"));
    QCOMPARE(*f.chavesSAC, QStringLiteral("COLUNA1;COLUNA2"));
    QCOMPARE(f.ordem.size(), 2);
    QVERIFY(f.ordem[0].descendente);
    QVERIFY(!f.ordem[1].descendente);
    QCOMPARE(f.ordem[1].campo, QStringLiteral("VALOR"));
    QCOMPARE(f.sinteze.size(), 1);
    QCOMPARE(*f.mostraProporcao, 0);
    QCOMPARE(*f.buscaPorRegra, true);
    QCOMPARE(f.abc.size(), 1);
    QCOMPARE(*f.faixaA, QStringLiteral("12,5"));
    QCOMPARE(*f.faixaB, QStringLiteral("abc")); // kept as written: the run refuses it
    QVERIFY(!f.faixaC);
    // The four ABC filter flags are held as a fixed array of four booleans.
    QCOMPARE(*f.filtrosABC, (std::array<bool, 4>{true, false, true, false}));
    QCOMPARE(*f.colunaABC, QStringLiteral("COLUNA2"));
    QCOMPARE(*f.ranking, 2);
    QCOMPARE(*f.valorRanking, 25);
    QCOMPARE(*f.orientacao, QStringLiteral("1"));
    QCOMPARE(*f.colunas, QStringLiteral("  2"));
    QCOMPARE(*f.titulo, QString::fromUtf8("Relatório de Vendas"));
    QCOMPARE(*f.papel, QStringLiteral("A4"));
    QCOMPARE(*f.posicaoTitulo, QStringLiteral("2"));
    QCOMPARE(*f.posicaoTotal, QStringLiteral("1"));
    QCOMPARE(*f.totalizarAte, QStringLiteral("1"));
    QCOMPARE(*f.percentual, true);
    QCOMPARE(f.fonte->nome, QStringLiteral("Arial"));
    QVERIFY(f.fonte->negrito && f.fonte->italico && !f.fonte->sublinhado);
    QCOMPARE(f.fonte->cor, 255);
    QCOMPARE(*f.corQuebra, 8421504);
    QCOMPARE(f.ordemColunas, QStringList({"COLUNA1;COLUNA2"}));
    QCOMPARE(f.largurasColunas, QStringList({"100;80"}));
    QCOMPARE(f.sumariosVisiveis, QStringList({"COLUNA2;0;"}));
    QCOMPARE(*f.largurasCubo, QStringLiteral("10;20"));
    QCOMPARE(*f.colunasCuboAbertas, QStringLiteral("1;0"));
    QCOMPARE(*f.linhasCuboAbertas, QStringLiteral("0"));
    QCOMPARE(f.sumariosFormula, QStringList({QString::fromUtf8("Média;COLUNA2/2;#,##0.00")}));
    // The log receives the reader's step texts in order; for this file the base-building step
    // appears twice.
    QCOMPARE(log, QStringList({"LeFormato -  Lendo formato QVF", "LeFormato - Execute CriaBase",
                               "LeFormato - Execute CriaBase", QString::fromUtf8("LeFormato - 98) Sumários da grid")}));
}

void TstQvfV1::ultimaLinhaSemCrLf()
{
    const QStringList linhas = comFim({"00;A;B;0", "10;CLIE"});
    // The lines are joined with CR LF but the final break is left off, which is the case this test
    // is about.
    QByteArray bytes = linhas.join("\r\n").toLatin1(); // no CR LF after the last line
    QCOMPARE(CarregueLinhasV1(bytes), linhas);
    // A trailing CR LF adds no empty last line.
    QCOMPARE(CarregueLinhasV1(bytes + "\r\n"), linhas);
    // LF, CR and CR LF each end a line, and an empty line between two breaks is kept.
    QCOMPARE(CarregueLinhasV1("a\nb\rc\r\n\r\nd"), QStringList({"a", "b", "c", "", "d"}));
    FormatoV1 f;
    QCOMPARE(LeiaFormatoV1(CarregueLinhasV1(bytes), {}, f), ResultadoV1::Ok);
    // A header plus one table record, with nothing else, gives target page 14.
    QCOMPARE(f.paginaDestino, 14);
}

void TstQvfV1::versaoESumarios()
{
    FormatoV1 f;
    // In a version-0 file the "92" summary line is not kept, and with no table record the target
    // page stays -1.
    QCOMPARE(LeiaFormatoV1(comFim({"00;A;B;0", "52;x", "90;y", "92;S;1;"}), {}, f), ResultadoV1::Ok);
    QVERIFY(f.sumariosVisiveis.isEmpty());
    QCOMPARE(f.paginaDestino, -1);
    // The same line read under version 1 keeps the summary line as written.
    QCOMPARE(LeiaFormatoV1(comFim({"00;A;B;1", "92;S;1;"}), {}, f), ResultadoV1::Ok);
    QCOMPARE(f.sumariosVisiveis, QStringList({"S;1;"}));
    // The same FormatoV1 is reused; a non-numeric version field becomes 0, and after these records
    // the fields below end with the values checked.
    QCOMPARE(LeiaFormatoV1(comFim({"00;A;B;x", "51;z", "64;XXXX", "66;", "67;a", "74;"}), {}, f), ResultadoV1::Ok);
    QCOMPARE(f.versao, 0);
    QCOMPARE(*f.filtrosABC, (std::array<bool, 4>{true, true, true, true}));
    QCOMPARE(*f.mostraProporcao, 1);
    QCOMPARE(*f.ranking, 0);
    QCOMPARE(*f.valorRanking, 10);
    QCOMPARE(*f.corQuebra, 12632256);
}

void TstQvfV1::tabelaExcluida()
{
    OpcoesLeituraV1 op;
    // tabelaExiste is asked about each table; the refusal names "PEDIDOS" by its first four
    // characters, "PEDI".
    op.tabelaExiste = [](const QString &c) { return c == QLatin1String("CLIE"); };
    FormatoV1 f;
    QString msg;
    QCOMPARE(LeiaFormatoV1(comFim({"00;A;B;0", "10;CLIE", "10;PEDIDOS"}), op, f, &msg), ResultadoV1::Recusado);
    QCOMPARE(msg, QStringLiteral("Este formato não pode ser aberto! \r\nA tabela \"PEDI\" foi excluída do metadados."));
}

void TstQvfV1::pacotePulaRegistros()
{
    OpcoesLeituraV1 op;
    op.doPacote = true;
    // Answering false for every table would refuse a normal read, so an Ok result shows that
    // package mode looks up no table.
    op.tabelaExiste = [](const QString &) { return false; }; // a package never looks tables up
    FormatoV1 f;
    QString msg;
    QCOMPARE(LeiaFormatoV1(comFim({"00;A;B;0", "10;CLIE", "35;CLIE", "51;0", "61;5", "67;3", "70;0;1;T;A4"}), op, f, &msg),
             ResultadoV1::Ok);
    // Package mode leaves the table list and the search, proportion, ABC and ranking fields unset,
    // but still takes the title from the "70" record.
    QVERIFY(f.tabelas.isEmpty());
    QVERIFY(!f.inicioBusca && !f.mostraProporcao && !f.faixaA && !f.valorRanking);
    QCOMPARE(*f.titulo, QStringLiteral("T"));
}

// Font text is name;size;styles;color. Style words may be run together or separated by spaces in
// any order, the size may carry leading blanks, and the color may be negative.
void TstQvfV1::fonteTexto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<QString>("estilos"); // b i u s
    QTest::addColumn<int>("cor");
    QTest::newRow("simples") << "Arial;10;;0" << "Arial" << 10 << "...." << 0;
    QTest::newRow("todos os estilos") << "Courier New;8;TachadoSublinhadoItalicoNegrito;-16777208"
                                      << "Courier New" << 8 << "bius" << -16777208;
    QTest::newRow("estilo por palavra") << "MS Sans Serif;  9;Negrito Tachado;255" << "MS Sans Serif" << 9 << "b..s" << 255;
}

void TstQvfV1::fonteTexto()
{
    QFETCH(QString, texto);
    QFETCH(QString, nome);
    QFETCH(int, tamanho);
    QFETCH(QString, estilos);
    QFETCH(int, cor);
    const FonteFormato f = ObtemFonteTexto(texto);
    QCOMPARE(f.nome, nome);
    QCOMPARE(f.tamanho, tamanho);
    // The four style flags are folded into one string, with a dot for each style that is off, so a
    // row can state them all at once.
    const QString vistos = QString(f.negrito ? "b" : ".") + (f.italico ? "i" : ".") + (f.sublinhado ? "u" : ".")
        + (f.tachado ? "s" : ".");
    QCOMPARE(vistos, estilos);
    QCOMPARE(f.cor, cor);
    // fonte() builds a QFont from the parsed fields, and its family, size, bold and strike-out
    // must agree with them.
    const QFont q = f.fonte();
    QCOMPARE(q.family(), nome);
    QCOMPARE(q.pointSize(), tamanho);
    QCOMPARE(q.bold(), f.negrito);
    QCOMPARE(q.strikeOut(), f.tachado);
}

void TstQvfV1::erroDeConversaoNaFonte()
{
    // A non-numeric size, an empty color and a missing color field each throw ErroConversao.
    QVERIFY_THROWS_EXCEPTION(ombrix::ErroConversao, ObtemFonteTexto("Arial;dez;;0"));
    QVERIFY_THROWS_EXCEPTION(ombrix::ErroConversao, ObtemFonteTexto("Arial;10;;"));
    QVERIFY_THROWS_EXCEPTION(ombrix::ErroConversao, ObtemFonteTexto("Arial;10"));
    FormatoV1 f;
    QString msg;
    // Inside LeiaFormatoV1 the same conversion failure becomes the ErroConversao result, with the
    // conversion text as the message, and the title from the earlier "70" record is not kept.
    QCOMPARE(LeiaFormatoV1(comFim({"00;A;B;0", "70;0;1;T;A4", "73;Arial;;;0"}), {}, f, &msg), ResultadoV1::ErroConversao);
    QCOMPARE(msg, QStringLiteral("'' não é um valor inteiro válido"));
    QVERIFY(!f.titulo); // nothing taken over
}

QTEST_GUILESS_MAIN(TstQvfV1)
#include "tst_qvfv1.moc"
