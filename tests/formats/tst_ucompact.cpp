// The archive packer: exact bytes, round trips, and every damaged or hostile archive
// reported as a failure, never as success.
#include "formats/ucompact.h"

#include "arquivoteste.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The time is set after the file is closed and reopened, so writing the data cannot move it again.
void grave(const QString &caminho, const QByteArray &dados, const QDateTime &quando = {})
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
    f.close();
    if (quando.isValid())
        QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(quando, QFileDevice::FileModificationTime));
}

QByteArray leia(const QString &caminho)
{
    QFile f(caminho);
    // A file that cannot be opened reads as empty, so checks on a missing file compare against an
    // empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A fixed modification time, so the date bytes stored in an archive are the same on every run.
const QDateTime Quando(QDate(2024, 1, 2), QTime(3, 4, 6));

// Turns each progress call into a line of text, so the order and arguments of the calls can be
// compared as one list.
struct Progresso : ProgressoCompactacao {
    QStringList chamadas;
    void Abrir(int m) override { chamadas << QStringLiteral("abrir %1").arg(m); }
    void DefinaMaximo(int m) override { chamadas << QStringLiteral("maximo %1").arg(m); }
    void Avance() override { chamadas << QStringLiteral("avance"); }
    void Fechar() override { chamadas << QStringLiteral("fechar"); }
};

// Every file below a folder, relative paths.
QStringList arvore(const QString &pasta)
{
    QStringList r;
    QDir d(pasta);
    // Hidden and system entries are listed too, so any stray file left behind by a run shows up in
    // the tree.
    for (const QFileInfo &fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        r << fi.fileName();
        // Symbolic links to folders are listed but not entered, which keeps the walk inside the
        // temporary folder.
        if (fi.isDir() && !fi.isSymLink())
            for (const QString &s : arvore(fi.filePath()))
                r << fi.fileName() + "/" + s;
    }
    return r;
}

} // namespace

// Covers the archive class from its predictor coding up to whole archives: byte-exact output,
// round trips, refused and hostile input, progress and events, and refused targets.
class TstUCompact : public QObject {
    Q_OBJECT
private slots:
    void preditor_data();
    void preditor();
    void arquivoSemArquivos();
    void umArquivoByteExato();
    void variosArquivosByteExato();
    void idaEVolta_data();
    void idaEVolta();
    void nomesArmazenados_data();
    void nomesArmazenados();
    void nomesTemporariosCompartilhados();
    void extracaoSemTemporario();
    void arquivoDanificado_data();
    void arquivoDanificado();
    void nomeHostilNaoSaiDaPasta_data();
    void nomeHostilNaoSaiDaPasta();
    void pacoteHostil_data();
    void pacoteHostil();
    void versaoDiferenteParaNaEntrada();
    void crcErradoFalhaEApaga();
    void progressoEEventos();
    void compactacaoComFalhas();
    void listagem();
    void gerarNomeTemporario();
    void muitosMembrosVazios();
    void gravacaoRecusadaDizPorque_data();
    void gravacaoRecusadaDizPorque();
    void destinoRecusado_data();
    void destinoRecusado();
};

// Each row is checked both ways in preditor, packing and then unpacking, and empty input gives
// empty output.
void TstUCompact::preditor_data()
{
    QTest::addColumn<QByteArray>("dados");
    QTest::addColumn<QByteArray>("compactado");
    QTest::newRow("dez brancos") << QByteArray(10, ' ') << QByteArray("\xff\x03");
    QTest::newRow("oito brancos") << QByteArray(8, ' ') << QByteArray("\xff");
    QTest::newRow("oito zeros") << QByteArray(8, '\0') << QByteArray("\xfe\x00", 2);
    QTest::newRow("dez a") << QByteArray("aaaaaaaaaa") << QByteArray("\xf8" "aaa" "\x03");
    QTest::newRow("ABC repetido") << QByteArray("ABCABCABCABC") << QByteArray("\xe0" "ABCAB" "\x0f");
    QTest::newRow("vazio") << QByteArray() << QByteArray();
}

void TstUCompact::preditor()
{
    QFETCH(QByteArray, dados);
    QFETCH(QByteArray, compactado);
    QCOMPARE(TCompactFile::CompactePreditor(dados), compactado);
    QCOMPARE(TCompactFile::DescompactePreditor(compactado), dados);
}

void TstUCompact::arquivoSemArquivos()
{
    QTemporaryDir dir;
    TCompactFile c;
    const QString arq = dir.filePath("vazio.QVD");
    QVERIFY(c.CompactarArquivos(arq));
    // An archive with no files is only its six header bytes.
    QCOMPARE(leia(arq), QByteArray("QVD\xff\x00\x00", 6));
    // The stale "antigo" entry must be gone after the extraction, so each run clears its result
    // lists first.
    c.FilesExtractDestino << "antigo";
    QVERIFY(c.ExtrairArquivos(arq, dir.filePath("saida")));
    QVERIFY(c.FilesExtractDestino.isEmpty());
    QVERIFY(c.FilesExtractOrigem.isEmpty());
}

void TstUCompact::umArquivoByteExato()
{
    QTemporaryDir dir;
    grave(dir.filePath("A.TXT"), "aaaaaaaaaa", Quando);
    TCompactFile c;
    c.Files << dir.filePath("A.TXT");
    // "A=A" renames the base name A to itself, so the stored name is the file's own name.
    c.FilesNovoNome << "A=A";
    const QString arq = dir.filePath("um.QVD");
    QVERIFY(c.CompactarArquivos(arq));
    // The published vector of this archive, field by field.
    QByteArray vetor = QByteArray::fromHex(
        "515644ff0000ffaa464c00000000770105000000" "0a000000" "83182258" "01000000" "f0cd114c" "0600"
        "412e54585400" "0b31323334353637383930" "00" "0430303300" "0000" "f861616103");
    // The expected archive is 68 bytes: the six header bytes plus a single entry.
    QCOMPARE(vetor.size(), 68);
    QCOMPARE(leia(arq), vetor);
    // CRC-32 of the standard check text.
    grave(dir.filePath("B.TXT"), "123456789");
    c.Files = {dir.filePath("B.TXT")};
    // Method 0 stores the bytes as they are, and the four bytes at offset 6 + 26, inside the first
    // entry header, must hold the CRC.
    QVERIFY(c.CompactarArquivosMetodo(0, arq));
    QCOMPARE(leia(arq).mid(6 + 26, 4), teste::u32(0xCBF43926));
}

void TstUCompact::variosArquivosByteExato()
{
    // Three files (one empty, one with an accented stored name, one stored whole), built
    // from the layout rules by hand.
    QTemporaryDir dir;
    grave(dir.filePath("t1.DAT"), "ABCABCABCABC", Quando);
    grave(dir.filePath("vazio.IDX"), "", Quando);
    grave(dir.filePath("rel.TXT"), QByteArray(10, ' '), Quando);
    TCompactFile c;
    c.Files << dir.filePath("t1.DAT") << dir.filePath("vazio.IDX") << dir.filePath("rel.TXT");
    // Base names match without regard to case, so "VAZIO" renames "vazio.IDX", and the accented
    // new names are stored one byte per character, as the expected names below are written.
    c.FilesNovoNome << "t1=OX_SQL" << "VAZIO=Índice" << QString::fromUtf8("REL=Relatório Ção");
    const QString arq = dir.filePath("varios.QVD");
    QVERIFY(c.CompactarArquivos(arq));

    QByteArray esperado = teste::cabecalhoArquivo();
    teste::Entrada e;
    // Every entry carries the number of files in the run, here 3.
    e.quantidade = 3;
    e.nome = "OX_SQL.DAT";
    e.dados = QByteArray("\xe0" "ABCAB" "\x0f");
    e.tamanho = 12;
    e.crc = teste::crc("ABCABCABCABC");
    esperado += teste::entrada(e);
    e.nome = "\xcdndice.IDX";
    // An empty file is stored with no data bytes and a CRC of 0.
    e.dados.clear();
    e.tamanho = 0;
    e.crc = 0;
    esperado += teste::entrada(e);
    e.nome = "Relat\xf3rio \xc7\xe3o.TXT";
    e.dados = QByteArray("\xff\x03");
    e.tamanho = 10;
    e.crc = teste::crc(QByteArray(10, ' '));
    esperado += teste::entrada(e);
    // Comparing as spaced hex makes a failure show the first byte that differs.
    QCOMPARE(leia(arq).toHex(' '), esperado.toHex(' '));

    // The same files stored (method 0).
    QVERIFY(c.CompactarArquivosMetodo(0, arq));
    QByteArray armazenado = teste::cabecalhoArquivo();
    // Only the first stored entry is rebuilt by hand, so only that many leading bytes are
    // compared.
    e.metodo = 0;
    e.nome = "OX_SQL.DAT";
    e.dados = "ABCABCABCABC";
    e.tamanho = 12;
    e.crc = teste::crc(e.dados);
    armazenado += teste::entrada(e);
    QCOMPARE(leia(arq).left(armazenado.size()).toHex(' '), armazenado.toHex(' '));

    // And they come back under their stored names.
    QVERIFY(c.CompactarArquivos(arq));
    // Without temporary names the files are written under their stored names, and the accented
    // names have to come back intact.
    c.CriarAquivoTMP = false;
    QVERIFY(QDir(dir.path()).mkdir("x"));
    QVERIFY(c.ExtrairArquivos(arq, dir.filePath("x")));
    QCOMPARE(c.FilesExtractOrigem, QStringList({"OX_SQL.DAT", QString::fromUtf8("Índice.IDX"),
                                                QString::fromUtf8("Relatório Ção.TXT")}));
    QCOMPARE(leia(dir.filePath(QString::fromUtf8("x/Relatório Ção.TXT"))), QByteArray(10, ' '));
    QCOMPARE(QFileInfo(dir.filePath(QString::fromUtf8("x/Índice.IDX"))).size(), 0);
}

// The sizes are chosen around the 8-byte group and the 32768-byte block: a single byte, exactly 8,
// a multiple and a non-multiple of 8, one exact block, more than one block, and 100 KiB of seeded
// random bytes that barely compress. Each row runs with method 0 and method 1.
void TstUCompact::idaEVolta_data()
{
    QTest::addColumn<int>("metodo");
    QTest::addColumn<QByteArray>("dados");
    QByteArray aleatorio(100 * 1024, Qt::Uninitialized);
    QRandomGenerator g(42);
    for (auto &b : aleatorio)
        b = char(g.bounded(256));
    QByteArray texto;
    while (texto.size() < 70000)
        texto += "SELECT COLUNA1, COLUNA2 FROM CLIENTES WHERE CODIGO = 42;\r\n";
    for (int m : {0, 1}) {
        QTest::addRow("vazio m%d", m) << m << QByteArray();
        QTest::addRow("um byte m%d", m) << m << QByteArray("x");
        QTest::addRow("oito previstos m%d", m) << m << QByteArray(8, ' ');
        QTest::addRow("multiplo de 8 m%d", m) << m << QByteArray(64, 'z');
        QTest::addRow("nao multiplo m%d", m) << m << QByteArray("0123456789abcdefghi");
        QTest::addRow("aleatorio 100K m%d", m) << m << aleatorio;
        QTest::addRow("texto maior que um bloco m%d", m) << m << texto;
        QTest::addRow("bloco exato m%d", m) << m << QByteArray(32768, 'q');
    }
}

void TstUCompact::idaEVolta()
{
    QFETCH(int, metodo);
    QFETCH(QByteArray, dados);
    QTemporaryDir dir;
    grave(dir.filePath("f.bin"), dados);
    grave(dir.filePath("g.txt"), "segundo");
    TCompactFile c;
    c.Files << dir.filePath("f.bin") << dir.filePath("g.txt");
    QVERIFY(c.CompactarArquivosMetodo(metodo, dir.filePath("a.QVD")));
    QVERIFY(QDir(dir.path()).mkdir("saida"));
    QVERIFY2(c.ExtrairArquivos(dir.filePath("a.QVD"), dir.filePath("saida")), qPrintable(c.MensagemErro()));
    QCOMPARE(c.FilesExtractOrigem, QStringList({"f.bin", "g.txt"}));
    QCOMPARE(c.FilesExtractDestino.size(), 2);
    // With temporary names on, which is the default, each output is named "t" plus digits inside
    // the target folder and keeps its extension.
    QVERIFY(c.FilesExtractDestino[0].startsWith(dir.filePath("saida/t")));
    QVERIFY(c.FilesExtractDestino[0].endsWith(".bin"));
    QCOMPARE(leia(c.FilesExtractDestino[0]), dados);
    QCOMPARE(leia(c.FilesExtractDestino[1]), QByteArray("segundo"));
}

// A drive prefix and a leading slash are removed, and a rename replaces the base name, matched
// without regard to case, while keeping the extension. Any drive or folder in the new name is
// dropped, so "a=X:\b" gives "b.DAT", and a rename that matches nothing is ignored.
void TstUCompact::nomesArmazenados_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QStringList>("novos");
    QTest::addColumn<QString>("armazenado");
    QTest::newRow("novo nome") << "/tmp/x/t123.DAT" << QStringList{"t123=OX_SQL"} << "OX_SQL.DAT";
    QTest::newRow("novo nome sem caixa") << "C:\\TEMP\\T123.DAT" << QStringList{"t123=OX_SQL"} << "OX_SQL.DAT";
    QTest::newRow("drive") << "D:\\x\\y.dat" << QStringList{} << "x\\y.dat";
    QTest::newRow("drive C") << "C:\\TEMP\\a.DAT" << QStringList{"b=c"} << "TEMP\\a.DAT";
    QTest::newRow("sem dois pontos") << "TEMP\\a.DAT" << QStringList{} << "TEMP\\a.DAT";
    QTest::newRow("caminho absoluto daqui") << "/tmp/p/a.DAT" << QStringList{} << "tmp/p/a.DAT";
    QTest::newRow("novo nome com drive") << "/tmp/a.DAT" << QStringList{"a=X:\\b"} << "b.DAT";
}

void TstUCompact::nomesArmazenados()
{
    QFETCH(QString, caminho);
    QFETCH(QStringList, novos);
    QFETCH(QString, armazenado);
    TCompactFile c;
    c.FilesNovoNome = novos;
    QCOMPARE(c.NomeArmazenado(caminho), armazenado);
}

// Three hand-built stored entries, each holding its own name as data, so each output can be traced
// back to its entry.
void TstUCompact::nomesTemporariosCompartilhados()
{
    QTemporaryDir dir;
    QByteArray a = teste::cabecalhoArquivo();
    for (const QByteArray &nome : {QByteArray("TEMP\\a.DAT"), QByteArray("TEMP\\a.IDX"), QByteArray("b.DAT")}) {
        teste::Entrada e;
        e.metodo = 0;
        e.nome = nome;
        e.dados = nome;
        e.tamanho = quint32(nome.size());
        e.crc = teste::crc(nome);
        a += teste::entrada(e);
    }
    grave(dir.filePath("p.QVD"), a);
    QVERIFY(QDir(dir.path()).mkdir("s"));
    TCompactFile c;
    QStringList info;
    c.OnFileInfo = [&](TCompactFile *, const QString &n, const QString &m) { info << n + "|" + m; };
    QVERIFY(c.ExtrairArquivos(dir.filePath("p.QVD"), dir.filePath("s")));
    // The folder part of a stored name is dropped in the list of extracted names.
    QCOMPARE(c.FilesExtractOrigem, QStringList({"a.DAT", "a.IDX", "b.DAT"}));
    // OnFileInfo gets the stored name and an empty message for each entry that extracts cleanly.
    QCOMPARE(info, QStringList({"a.DAT|", "a.IDX|", "b.DAT|"}));
    const QString d0 = QFileInfo(c.FilesExtractDestino[0]).completeBaseName();
    QVERIFY(QRegularExpression("^t[0-9]+$").match(d0).hasMatch());
    // Entries that share a base name, a.DAT and a.IDX, get the same temporary base with their own
    // extensions, and b.DAT gets a different one.
    QCOMPARE(QFileInfo(c.FilesExtractDestino[1]).completeBaseName(), d0);
    QCOMPARE(QFileInfo(c.FilesExtractDestino[1]).suffix(), QStringLiteral("IDX"));
    QVERIFY(QFileInfo(c.FilesExtractDestino[2]).completeBaseName() != d0);
    QCOMPARE(leia(c.FilesExtractDestino[1]), QByteArray("TEMP\\a.IDX"));
}

void TstUCompact::extracaoSemTemporario()
{
    QTemporaryDir dir;
    grave(dir.filePath("x.txt"), "conteudo");
    TCompactFile c;
    c.Files << dir.filePath("x.txt");
    QVERIFY(c.CompactarArquivos(dir.filePath("a.QVD")));
    QVERIFY(QDir(dir.path()).mkdir("s"));
    c.CriarAquivoTMP = false;
    // The folder may be given with either separator and with or without a final one.
    QVERIFY(c.ExtrairArquivos(dir.filePath("a.QVD"), dir.filePath("s")));
    // The destination recorded is the stored name inside the target folder.
    QCOMPARE(c.FilesExtractDestino, QStringList({dir.filePath("s/x.txt")}));
    QCOMPARE(leia(dir.filePath("s/x.txt")), QByteArray("conteudo"));
}

// Two texts are expected: TextoInvalido for bytes that are not this format or have fields out of
// range, and the truncation text when the bytes run out early. extraidos is how many files must
// exist in the target folder afterwards.
void TstUCompact::arquivoDanificado_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("extraidos");

    teste::Entrada bom;
    bom.nome = "a.txt";
    bom.dados = QByteArray("\xf8" "aaa" "\x03");
    bom.tamanho = 10;
    bom.crc = teste::crc("aaaaaaaaaa");
    const QByteArray cab = teste::cabecalhoArquivo();
    const QByteArray valido = cab + teste::entrada(bom);
    const QString invalido = TCompactFile::TextoInvalido();
    const QString truncado = QStringLiteral("Pacote danificado: o arquivo termina antes do fim dos dados.");

    QTest::newRow("magica errada") << QByteArray("PK\x03\x04\0\0", 6) << invalido << 0;
    QTest::newRow("curto demais") << QByteArray("QV") << invalido << 0;
    // The four magic bytes are accepted, but the size field of the extra block that follows them
    // is missing.
    QTest::newRow("sem extra") << QByteArray("QVD\xff", 4) << truncado << 0;
    QTest::newRow("extra alem do fim") << QByteArray("QVD\xff\xff\x00", 6) << truncado << 0;
    // Cutting at 20 and at 35 bytes ends the data inside the entry header and inside the stored
    // name.
    QTest::newRow("cabecalho truncado") << valido.left(20) << truncado << 0;
    QTest::newRow("nome truncado") << valido.left(35) << truncado << 0;
    QTest::newRow("dados truncados") << valido.left(valido.size() - 1) << truncado << 0;
    // A good first entry stays extracted when a later one is cut short, so 1 file is expected.
    QTest::newRow("segunda entrada truncada") << valido + teste::entrada(bom).left(40) << truncado << 1;
    // Two trailing bytes are too few for another entry header and are reported as truncation,
    // after the good entry.
    QTest::newRow("lixo no fim") << valido + "xx" << truncado << 1;
    QByteArray assinatura = valido;
    // Byte 6 is the first byte of the entry header, so changing it makes the entry invalid rather
    // than short.
    assinatura[6] = 'X';
    QTest::newRow("assinatura errada") << assinatura << invalido << 0;

    teste::Entrada e = bom;
    e.dados += QByteArray(100, '\0');
    QByteArray longo = cab + teste::entrada(e);
    longo.chop(100); // packed size says 105, 5 bytes are there
    QTest::newRow("tamanho compactado alem do fim") << longo << truncado << 0;
    e = bom;
    e.tamanho = 0xFFFFFFFF;
    // A size of 0xFFFFFFFF cannot come from a 5-byte packed entry of method 1, so the entry is
    // refused by name.
    QTest::newRow("tamanho impossivel") << cab + teste::entrada(e)
                                        << QStringLiteral("Pacote danificado: tamanhos impossíveis na entrada \"a.txt\".")
                                        << 0;
    e = bom;
    // A stored entry must have equal sizes, and here it has 10 and 5.
    e.metodo = 0;
    QTest::newRow("armazenado com tamanhos diferentes")
        << cab + teste::entrada(e) << QStringLiteral("Pacote danificado: tamanhos impossíveis na entrada \"a.txt\".") << 0;
    e = bom;
    // A name length of 0, one of 300, and one of 5, where the terminator would fall outside the
    // name, are all refused as invalid.
    e.tamanhoNome = 0;
    QTest::newRow("nome de tamanho zero") << cab + teste::entrada(e) << invalido << 0;
    e = bom;
    e.tamanhoNome = 300;
    QTest::newRow("nome longo demais") << cab + teste::entrada(e) << invalido << 0;
    e = bom;
    e.tamanhoNome = 5; // the terminator falls outside
    QTest::newRow("nome sem terminador") << cab + teste::entrada(e) << invalido << 0;
    e = bom;
    // The version field holds three characters, and "0030" is one too many.
    e.versao = "0030";
    QTest::newRow("versao longa demais") << cab + teste::entrada(e) << invalido << 0;
    e = bom;
    // An extra block with length 1 is refused. With length 60000 the block runs past the end of
    // the file. With length 5, which covers its own 2 length bytes plus "abc", it is skipped and
    // the entry extracts.
    e.extras = teste::u16(1);
    QTest::newRow("bloco extra de tamanho 1") << cab + teste::entrada(e) << invalido << 0;
    e = bom;
    e.extras = teste::u16(60000);
    QTest::newRow("bloco extra alem do fim") << cab + teste::entrada(e) << truncado << 0;
    e = bom;
    e.extras = teste::u16(5) + "abc";
    QTest::newRow("bloco extra pulado") << cab + teste::entrada(e) << QString() << 1;
}

void TstUCompact::arquivoDanificado()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mensagem);
    QFETCH(int, extraidos);
    QTemporaryDir dir;
    grave(dir.filePath("d.QVD"), bytes);
    QVERIFY(QDir(dir.path()).mkdir("s"));
    TCompactFile c;
    int inicio = 0, fim = 0;
    // OnInicio and OnFim are counted so that every failure path can be checked to still pair the
    // start event with an end event.
    c.OnInicio = [&](TCompactFile *) { ++inicio; };
    c.OnFim = [&](TCompactFile *) { ++fim; };
    const bool ok = c.ExtrairArquivos(dir.filePath("d.QVD"), dir.filePath("s"));
    QCOMPARE(ok, mensagem.isEmpty());
    QCOMPARE(c.MensagemErro(), mensagem);
    QCOMPARE(c.FilesExtractDestino.size(), extraidos);
    QCOMPARE(inicio, fim);
    QCOMPARE(QDir(dir.filePath("s")).entryList(QDir::Files).size(), extraidos);
    QList<TCompactFile::Entrada> lista;
    // The listing must pass or fail on the same bytes as the extraction.
    QCOMPARE(c.ListarArquivos(dir.filePath("d.QVD"), lista), mensagem.isEmpty());
}

void TstUCompact::nomeHostilNaoSaiDaPasta_data()
{
    QTest::addColumn<QByteArray>("nome");
    QTest::addColumn<bool>("comTemporario");
    // Each unsafe name is tried both with temporary names and with stored names, since only the
    // stored names decide where the file lands in the second case.
    for (bool tmp : {true, false}) {
        const char *s = tmp ? "tmp" : "direto";
        QTest::addRow("sobe %s", s) << QByteArray("../fora.txt") << tmp;
        QTest::addRow("sobe no meio %s", s) << QByteArray("a/../../fora.txt") << tmp;
        QTest::addRow("sobe com barra invertida %s", s) << QByteArray("..\\..\\fora.txt") << tmp;
        QTest::addRow("absoluto %s", s) << QByteArray("/tmp/fora.txt") << tmp;
        QTest::addRow("absoluto windows %s", s) << QByteArray("\\fora.txt") << tmp;
        QTest::addRow("drive %s", s) << QByteArray("C:fora.txt") << tmp;
        QTest::addRow("ponto ponto %s", s) << QByteArray("..") << tmp;
        QTest::addRow("pasta vazia %s", s) << QByteArray("sub/") << tmp;
        QTest::addRow("vazio %s", s) << QByteArray("") << tmp;
        QTest::addRow("controle %s", s) << QByteArray("a\nb.txt") << tmp;
    }
    // An extension holding "*" or longer than allowed is refused when temporary names carry the
    // extension.
    QTest::newRow("extensao estranha tmp") << QByteArray("a.t*x") << true;
    QTest::newRow("extensao longa tmp") << QByteArray("a.abcdefghijklmnopqrstuvwxyz") << true;
}

void TstUCompact::nomeHostilNaoSaiDaPasta()
{
    QFETCH(QByteArray, nome);
    QFETCH(bool, comTemporario);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("alvo/s"));
    teste::Entrada e;
    e.metodo = 0;
    e.nome = nome;
    e.dados = "x";
    e.tamanho = 1;
    e.crc = teste::crc("x");
    grave(dir.filePath("h.QVD"), teste::cabecalhoArquivo() + teste::entrada(e));
    TCompactFile c;
    c.CriarAquivoTMP = comTemporario;
    QVERIFY(!c.ExtrairArquivos(dir.filePath("h.QVD"), dir.filePath("alvo/s")));
    QVERIFY(c.MensagemErro().startsWith(QStringLiteral("Nome de arquivo inválido no pacote")));
    QVERIFY(c.FilesExtractDestino.isEmpty());
    // The whole tree is compared, so any file created outside the target folder, or left inside
    // it, would show.
    QCOMPARE(arvore(dir.path()), QStringList({"alvo", "alvo/s", "h.QVD"}));
}

// Where the archive and the files around the target folder "s" sit before an extraction.
enum class Arredor {
    Nada,            // the archive beside "s"
    PacoteNaPasta,   // the archive inside "s", under the name of an entry
    EloAoPacote,     // "s/x.txt" is a hard link to the archive
    EloParaFora,     // "s/x.txt" is a hard link to "fora.txt" beside "s"
};

void TstUCompact::pacoteHostil_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("arredor");
    QTest::addColumn<bool>("comTemporario");
    QTest::addColumn<QString>("mensagem"); // %1 stands for the target folder
    QTest::addColumn<QStringList>("arquivos");

    // teste::armazenada builds a stored entry, method 0, for the given name and data.
    const teste::Entrada x = teste::armazenada("x.txt", "novo");
    const teste::Entrada b = teste::armazenada("b.txt", "novo");
    const QByteArray cab = teste::cabecalhoArquivo();
    const QString proprio = QStringLiteral("O destino \"%1/x.txt\" é o próprio pacote; a extração foi interrompida.");

    // The archive sits in "s" as x.txt, so writing the first entry would overwrite it. The run
    // stops there, b.txt is never written, and the only file left in "s" is the archive itself.
    QTest::newRow("saida sobre o pacote") << cab + teste::entrada(x) + teste::entrada(b)
                                          << int(Arredor::PacoteNaPasta) << false << proprio
                                          << QStringList({"x.txt"});
    // A hard link reaches the archive under another name and must be caught just the same.
    QTest::newRow("saida por elo ao pacote") << cab + teste::entrada(x) + teste::entrada(b)
                                             << int(Arredor::EloAoPacote) << false << proprio
                                             << QStringList({"x.txt"});
    // The link is replaced by a new file instead of being written through, so fora.txt keeps
    // "segredo" while s/x.txt holds "novo".
    QTest::newRow("elo para fora e substituido, nao escrito")
        << cab + teste::entrada(x) << int(Arredor::EloParaFora) << false << QString() << QStringList({"x.txt"});

    // Methods 2, 7 and 255 are unknown; in the second form a good entry comes first and stays
    // extracted.
    for (int metodo : {2, 7, 255}) {
        teste::Entrada e = x;
        e.metodo = metodo;
        e.dados.clear();
        e.tamanho = 0;
        e.crc = 0;
        const QString msg = QStringLiteral("Pacote danificado: método de compactação desconhecido (%1) na entrada \"x.txt\".")
                                .arg(metodo);
        QTest::addRow("metodo %d vazio", metodo) << cab + teste::entrada(e) << int(Arredor::Nada) << true << msg
                                                 << QStringList();
        QTest::addRow("metodo %d depois de uma boa", metodo)
            << cab + teste::entrada(b) + teste::entrada(e) << int(Arredor::Nada) << false << msg
            << QStringList({"b.txt"});
    }

    teste::Entrada e = x;
    // Control characters in a stored name appear in the message as \x and two uppercase hex
    // digits, so the message itself holds none.
    e.nome = "\x1b[2J\x1b]0;x\x07.txt";
    QTest::newRow("nome com sequencia de escape")
        << cab + teste::entrada(e) << int(Arredor::Nada) << true
        << QStringLiteral("Nome de arquivo inválido no pacote: \"\\x1B[2J\\x1B]0;x\\x07.txt\".") << QStringList();
    e.nome = "a\x7f\r.txt";
    QTest::newRow("nome com DEL e CR") << cab + teste::entrada(e) << int(Arredor::Nada) << false
                                       << QStringLiteral("Nome de arquivo inválido no pacote: \"a\\x7F\\x0D.txt\".")
                                       << QStringList();
    // The size check also names the entry in its escaped form.
    e.tamanho = 9;
    QTest::newRow("tamanho impossivel com controle no nome")
        << cab + teste::entrada(e) << int(Arredor::Nada) << true
        << QStringLiteral("Pacote danificado: tamanhos impossíveis na entrada \"a\\x7F\\x0D.txt\".") << QStringList();
    e = x;
    e.nome = "\x1b.txt";
    e.metodo = 9;
    QTest::newRow("metodo desconhecido com controle no nome")
        << cab + teste::entrada(e) << int(Arredor::Nada) << true
        << QStringLiteral("Pacote danificado: método de compactação desconhecido (9) na entrada \"\\x1B.txt\".")
        << QStringList();
    e = x;
    // A version field with control characters is escaped in the version message too.
    e.versao = "\x1b[m";
    QTest::newRow("versao com controle")
        << cab + teste::entrada(e) << int(Arredor::Nada) << true
        << QStringLiteral("Este formato foi salvo com uma versão: \\x1B[m, diferente da atual: 003") << QStringList();
}

// Hostile archives: the run fails with its own text (stored names shown with control
// characters escaped), the archive itself is never written, no file outside "s" changes and
// no partial or temporary file is left in "s".
void TstUCompact::pacoteHostil()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, arredor);
    QFETCH(bool, comTemporario);
    QFETCH(QString, mensagem);
    QFETCH(QStringList, arquivos);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("s"));
    const QString s = dir.filePath("s");
    QString pacote = dir.filePath("p.QVD");
    grave(dir.filePath("fora.txt"), "segredo");
    switch (Arredor(arredor)) {
    case Arredor::Nada:
        break;
    case Arredor::PacoteNaPasta:
        // Here the archive is placed inside "s" under the name of its first entry.
        pacote = s + "/x.txt";
        break;
    case Arredor::EloAoPacote:
        // The archive has to exist before it can be linked. The later write goes through the same
        // file, so the link sees the same bytes.
        grave(pacote, bytes);
        QCOMPARE(::link(QFile::encodeName(pacote).constData(), QFile::encodeName(s + "/x.txt").constData()), 0);
        break;
    case Arredor::EloParaFora:
        QCOMPARE(::link(QFile::encodeName(dir.filePath("fora.txt")).constData(),
                        QFile::encodeName(s + "/x.txt").constData()),
                 0);
        break;
    }
    grave(pacote, bytes);

    TCompactFile c;
    c.CriarAquivoTMP = comTemporario;
    const bool ok = c.ExtrairArquivos(pacote, s);
    QCOMPARE(c.MensagemErro(), mensagem.isEmpty() ? QString() : mensagem.arg(s));
    QCOMPARE(ok, mensagem.isEmpty());
    // No character below 0x20 and no DEL may reach the message.
    for (const QChar ch : c.MensagemErro())
        QVERIFY(ch.unicode() >= 0x20 && ch.unicode() != 0x7F);
    // The archive is left byte for byte as it was, even when it lies inside the target folder.
    QCOMPARE(leia(pacote), bytes);
    QCOMPARE(leia(dir.filePath("fora.txt")), QByteArray("segredo"));
    // Stored names give a known list of files, while with temporary names only the count can be
    // checked.
    if (!comTemporario)
        QCOMPARE(QDir(s).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), arquivos);
    else
        QCOMPARE(QDir(s).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), arquivos.size());
    if (Arredor(arredor) == Arredor::EloParaFora)
        QCOMPARE(leia(s + "/x.txt"), QByteArray("novo"));

    QList<TCompactFile::Entrada> lista;
    // The listing refuses, with the same text, what the entry headers alone show to be damaged.
    const bool danificado = mensagem.startsWith(QStringLiteral("Pacote danificado"));
    QCOMPARE(c.ListarArquivos(pacote, lista), !danificado);
    QCOMPARE(c.MensagemErro(), danificado ? mensagem : QString());
}

void TstUCompact::versaoDiferenteParaNaEntrada()
{
    QTemporaryDir dir;
    QByteArray a = teste::cabecalhoArquivo();
    teste::Entrada e;
    e.metodo = 0;
    e.nome = "um.txt";
    e.dados = "1";
    e.tamanho = 1;
    e.crc = teste::crc("1");
    a += teste::entrada(e);
    e.nome = "dois.txt";
    e.versao = "002";
    a += teste::entrada(e);
    e.nome = "tres.txt";
    e.versao = "003";
    a += teste::entrada(e);
    grave(dir.filePath("v.QVD"), a);
    QVERIFY(QDir(dir.path()).mkdir("s"));
    TCompactFile c;
    // The first entry is extracted, the version 002 entry stops the run, and the third entry is
    // never reached.
    QVERIFY(!c.ExtrairArquivos(dir.filePath("v.QVD"), dir.filePath("s")));
    QCOMPARE(c.MensagemErro(), QStringLiteral("Este formato foi salvo com uma versão: 002, diferente da atual: 003"));
    QCOMPARE(c.FilesExtractOrigem, QStringList({"um.txt"}));
    QCOMPARE(QDir(dir.filePath("s")).entryList(QDir::Files).size(), 1); // no file made for the refused entry
}

void TstUCompact::crcErradoFalhaEApaga()
{
    QTemporaryDir dir;
    grave(dir.filePath("a.txt"), "aaaaaaaaaa");
    grave(dir.filePath("b.txt"), "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    TCompactFile c;
    c.Files << dir.filePath("a.txt") << dir.filePath("b.txt");
    QVERIFY(c.CompactarArquivos(dir.filePath("c.QVD")));
    QByteArray bytes = leia(dir.filePath("c.QVD"));
    // The data of the first entry start after the six archive header bytes, the 51-byte entry
    // header, the stored name and its terminator; for a stored name of n bytes that is 58 + n.
    const int dadosA = 6 + 51 + int(c.NomeArmazenado(dir.filePath("a.txt")).size()) + 1;
    bytes[dadosA + 1] = 'A'; // a literal of the first entry
    grave(dir.filePath("c.QVD"), bytes);
    QVERIFY(QDir(dir.path()).mkdir("s"));
    QStringList info;
    c.OnFileInfo = [&](TCompactFile *, const QString &, const QString &m) { info << m; };
    c.CriarAquivoTMP = false;
    QVERIFY(!c.ExtrairArquivos(dir.filePath("c.QVD"), dir.filePath("s")));
    // The bad entry reports "Crc ERROR!!!" and extraction carries on, so b.txt still extracts with
    // an empty message, but the run as a whole fails.
    QCOMPARE(info, QStringList({"Crc ERROR!!!", ""}));
    QVERIFY(c.MensagemErro().contains("Crc ERROR!!!"));
    QCOMPARE(c.FilesExtractOrigem, QStringList({"b.txt"}));
    // The file with the bad CRC is removed and only b.txt is left.
    QCOMPARE(QDir(dir.filePath("s")).entryList(QDir::Files), QStringList({"b.txt"}));
}

void TstUCompact::progressoEEventos()
{
    QTemporaryDir dir;
    grave(dir.filePath("a.txt"), "a");
    grave(dir.filePath("b.txt"), "b");
    Progresso p;
    TCompactFile c;
    c.DefinaProgresso(&p);
    QStringList eventos;
    c.OnInicio = [&](TCompactFile *) { eventos << "inicio"; };
    c.OnFim = [&](TCompactFile *) { eventos << "fim"; };
    c.OnFileInfo = [&](TCompactFile *, const QString &, const QString &) { eventos << "info"; };
    c.Files << dir.filePath("a.txt") << dir.filePath("b.txt");
    QVERIFY(c.CompactarArquivos(dir.filePath("p.QVD")));
    QCOMPARE(eventos, QStringList({"inicio", "info", "info", "fim"}));
    // The maximum is set once per file, after the first step; for two files it is 4.
    QCOMPARE(p.chamadas, QStringList({"abrir 0", "avance", "maximo 4", "avance", "maximo 4", "fechar"}));

    p.chamadas.clear();
    // With MostreProgresso off, no progress call is made at all.
    c.MostreProgresso = false;
    QVERIFY(c.ExtrairArquivos(dir.filePath("p.QVD"), dir.path()));
    QVERIFY(p.chamadas.isEmpty());
}

void TstUCompact::compactacaoComFalhas()
{
    QTemporaryDir dir;
    grave(dir.filePath("a.txt"), "a");
    TCompactFile c;
    QStringList info;
    c.OnFileInfo = [&](TCompactFile *, const QString &n, const QString &m) { info << QFileInfo(n).fileName() + "|" + m; };
    c.Files << dir.filePath("nao-existe.txt") << dir.filePath("a.txt");
    QVERIFY(c.CompactarArquivos(dir.filePath("p.QVD")));
    QCOMPARE(info.size(), 2);
    // A missing source is reported through OnFileInfo with a message and skipped, while the run
    // itself succeeds.
    QVERIFY(info[0].startsWith("nao-existe.txt|") && info[0].size() > 16);
    QCOMPARE(info[1], QStringLiteral("a.txt|"));
    QList<TCompactFile::Entrada> lista;
    QVERIFY(c.ListarArquivos(dir.filePath("p.QVD"), lista));
    QCOMPARE(lista.size(), 1);
    // The file count stored in each entry is the number of files given to the run, 2, even though
    // only 1 was packed.
    QCOMPARE(lista[0].quantidadeArquivos, 2u); // the count of files given to the run

    // A name that the archive's code page cannot hold is left out and reported.
    info.clear();
    grave(dir.filePath("x.txt"), "x");
    c.Files = {dir.filePath("x.txt")};
    c.FilesNovoNome = {QString::fromUtf8("x=名前")};
    QVERIFY(c.CompactarArquivos(dir.filePath("p.QVD")));
    // The name that cannot be stored gets a message, so the text after "|" is not empty.
    QVERIFY(!info[0].endsWith("|"));

    // A file whose sizes would not fit the 32-bit fields is left out before it is read
    // (the file is sparse: nothing is written to the disk).
    info.clear();
    QFile enorme(dir.filePath("enorme.DAT"));
    // 5 << 30 is 5368709120 bytes, above the largest value of 4294967295 that a 32-bit size field
    // can hold.
    QVERIFY(enorme.open(QIODevice::WriteOnly) && enorme.resize(qint64(5) << 30));
    enorme.close();
    c.Files = {enorme.fileName()};
    c.FilesNovoNome.clear();
    QVERIFY(c.CompactarArquivos(dir.filePath("p.QVD")));
    QCOMPARE(info.size(), 1);
    QVERIFY2(info[0].startsWith("enorme.DAT|Arquivo grande demais para o pacote: 5368709120 bytes; o máximo é "),
             qPrintable(info[0]));
    QVERIFY(c.ListarArquivos(dir.filePath("p.QVD"), lista));
    QVERIFY(lista.isEmpty());
    // A caller whose reader needs every file has the run fail instead, the file there kept.
    const QByteArray antes = leia(dir.filePath("p.QVD"));
    // With RecusaArquivoIgnorado on, a skipped file fails the whole run, and the archive already
    // at that path stays byte for byte.
    c.RecusaArquivoIgnorado = true;
    QVERIFY(!c.CompactarArquivos(dir.filePath("p.QVD")));
    QVERIFY2(c.MensagemErro().contains("enorme.DAT") && c.MensagemErro().contains("o máximo é"),
             qPrintable(c.MensagemErro()));
    QCOMPARE(leia(dir.filePath("p.QVD")), antes);
    c.RecusaArquivoIgnorado = false;

    // Unknown methods and unwritable targets fail and leave no archive behind.
    QVERIFY(!c.CompactarArquivosMetodo(2, dir.filePath("m.QVD")));
    QVERIFY(!QFile::exists(dir.filePath("m.QVD")));
    QVERIFY(!c.CompactarArquivos(dir.filePath("nao/existe/p.QVD")));
    QVERIFY(!c.MensagemErro().isEmpty());

    // Missing archive.
    QVERIFY(!c.ExtrairArquivos(dir.filePath("nenhum.QVD"), dir.path()));
    QCOMPARE(c.MensagemErro(), QStringLiteral("Arquivo não encontrado"));
}

void TstUCompact::listagem()
{
    QTemporaryDir dir;
    grave(dir.filePath("a.txt"), "aaaaaaaaaa", Quando);
    TCompactFile c;
    c.Files << dir.filePath("a.txt");
    c.FilesNovoNome << "a=OX_COL";
    QVERIFY(c.CompactarArquivos(dir.filePath("p.QVD")));
    QList<TCompactFile::Entrada> lista;
    QVERIFY(c.ListarArquivos(dir.filePath("p.QVD"), lista));
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista[0].nome, QStringLiteral("OX_COL.txt"));
    QCOMPARE(lista[0].tamanho, 10u);
    // Ten "a" bytes pack into 5 bytes, the same length as in the "dez a" predictor row.
    QCOMPARE(lista[0].tamanhoCompactado, 5u);
    QCOMPARE(lista[0].dataDos, 0x58221883u);
    QCOMPARE(lista[0].versao, QStringLiteral("003"));
}

void TstUCompact::gerarNomeTemporario()
{
    QTemporaryDir dir;
    const QString p = TCompactFile::GerarNomeTemporario(dir.path(), ".DAT");
    // The name is "t" plus one to seven digits, with the given extension appended.
    QVERIFY(QRegularExpression("/t[0-9]{1,7}\\.DAT$").match(p).hasMatch());
    QVERIFY(QFileInfo(p).exists());
    // The file is created empty, so a second call cannot return the same name.
    QCOMPARE(QFileInfo(p).size(), 0);
    const QString q = TCompactFile::GerarNomeTemporario(dir.path(), ".DAT");
    QVERIFY(q != p);
    // For a folder that does not exist the result is an empty string.
    QVERIFY(TCompactFile::GerarNomeTemporario(dir.filePath("nao-existe"), ".DAT").isEmpty());
}

// Thousands of empty entries, each under a base name of its own: every one gets a fresh
// temporary name, a file already in the folder is left as it was, and nothing but the
// extracted files is left behind.
void TstUCompact::muitosMembrosVazios()
{
    QTemporaryDir dir;
    constexpr int N = 2000;
    QByteArray a = teste::cabecalhoArquivo();
    for (int i = 0; i < N; ++i)
        a += teste::entrada(teste::armazenada("M" + QByteArray::number(i) + ".DAT", QByteArray()));
    grave(dir.filePath("p.QVD"), a);
    QVERIFY(QDir(dir.path()).mkdir("s"));
    // A file already in the folder keeps its name and its bytes.
    grave(dir.filePath("s/t1.txt"), "meu");
    TCompactFile c;
    QVERIFY2(c.ExtrairArquivos(dir.filePath("p.QVD"), dir.filePath("s")), qPrintable(c.MensagemErro()));
    QCOMPARE(c.FilesExtractDestino.size(), N);
    QSet<QString> bases;
    for (const QString &d : c.FilesExtractDestino) {
        QCOMPARE(QFileInfo(d).size(), 0);
        bases.insert(QFileInfo(d).completeBaseName());
    }
    QCOMPARE(bases.size(), N);
    const QStringList naPasta = QDir(dir.filePath("s")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // One more than N because the existing t1.txt stays, even though its name has the same "t"
    // plus digits form as the temporary names.
    QCOMPARE(naPasta.size(), N + 1);
    QCOMPARE(leia(dir.filePath("s/t1.txt")), QByteArray("meu"));
}

// A write that the system refuses (here past a file-size limit, as a full disk refuses
// it) fails the run with the system's reason, wherever in the archive it falls (in the
// middle, in its last bytes), and leaves neither the archive nor a partial file.
void TstUCompact::gravacaoRecusadaDizPorque_data()
{
    QTest::addColumn<int>("falta"); // bytes of the whole archive that no longer fit
    // A negative value divides the full size, so -2 sets the limit to half of it; a positive value
    // is taken off the end, so 40 sets it 40 bytes short of the full size.
    QTest::newRow("no meio") << -2;
    QTest::newRow("no último byte") << 1;
    QTest::newRow("na última entrada") << 40;
}

void TstUCompact::gravacaoRecusadaDizPorque()
{
    QFETCH(int, falta);
    QTemporaryDir dir;
    QByteArray dados(300000, Qt::Uninitialized);
    QRandomGenerator gerador(73);
    for (char &c : dados)
        c = char(gerador.generate() & 0xff);
    grave(dir.filePath("a.bin"), dados);
    grave(dir.filePath("b.txt"), "bbbbbbbbbb");
    TCompactFile c;
    c.Files << dir.filePath("a.bin") << dir.filePath("b.txt");
    QVERIFY(c.CompactarArquivos(dir.filePath("inteiro.QVD")));
    const qint64 tamanho = QFileInfo(dir.filePath("inteiro.QVD")).size();
    // For an archive of 300100 bytes, -2 gives a limit of 150050 and 40 gives 300060.
    const rlim_t limite = rlim_t(falta < 0 ? tamanho / -falta : tamanho - falta);

    const QString arq = dir.filePath("p.QVD");
    rlimit antes{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &antes), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit agora = antes;
    agora.rlim_cur = limite;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &agora), 0);
    const bool ok = c.CompactarArquivos(arq);
    ::setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, sinal);

    QVERIFY(!ok);
    const QString motivo = QString::fromLocal8Bit(std::strerror(EFBIG));
    QVERIFY2(c.MensagemErro().contains(motivo), qPrintable(c.MensagemErro()));
    QVERIFY(!QFile::exists(arq));
    // Only the three files written by the test remain, so neither the archive nor a temporary
    // partial file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"a.bin", "b.txt", "inteiro.QVD"}));
}

// An archive is never written over something that is not a regular file (a device, a
// pipe, a folder: the archive would replace it), nor over one of its own sources or a
// protected file, however it is named; the thing there is left as it was.
void TstUCompact::destinoRecusado_data()
{
    QTest::addColumn<QString>("destino");   // relative to the folder
    QTest::addColumn<bool>("protegido");    // the analysis "a.txt" is protected
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("dispositivo") << "full" << false << "não é um arquivo comum";
    QTest::newRow("fila") << "fila" << false << "não é um arquivo comum";
    QTest::newRow("pasta") << "pasta" << false << "não é um arquivo comum";
    QTest::newRow("ligação para dispositivo") << "liga-full" << false << "não é um arquivo comum";
    QTest::newRow("a própria fonte") << "a.txt" << false << "é o próprio arquivo";
    QTest::newRow("outro caminho da fonte") << "pasta/../a.txt" << false << "é o próprio arquivo";
    QTest::newRow("ligação simbólica da fonte") << "liga-a" << false << "é o próprio arquivo";
    QTest::newRow("ligação física do protegido") << "fisica-p" << true << "é o próprio arquivo";
}

void TstUCompact::destinoRecusado()
{
    QFETCH(QString, destino);
    QFETCH(bool, protegido);
    QFETCH(QString, mensagem);
    QTemporaryDir dir;
    grave(dir.filePath("a.txt"), "aaaa");
    grave(dir.filePath("p.QVF"), "<analise/>");
    QVERIFY(QDir(dir.path()).mkdir("pasta"));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fila")).constData(), 0600), 0);
    // A device of its own where it may (a full disk's: every write refused); /dev/full
    // itself otherwise, which a user other than root cannot replace.
    const QByteArray full = QFile::encodeName(dir.filePath("full"));
    if (::mknod(full.constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), dir.filePath("full")));
    QVERIFY(QFile::link(dir.filePath("full"), dir.filePath("liga-full")));
    QVERIFY(QFile::link(dir.filePath("a.txt"), dir.filePath("liga-a")));
    QCOMPARE(::link(QFile::encodeName(dir.filePath("p.QVF")).constData(),
                    QFile::encodeName(dir.filePath("fisica-p")).constData()),
             0);
    struct stat antes {};
    // The inode and mode are taken first, so a replacement, even one with equal contents, is seen
    // afterwards.
    QCOMPARE(::stat(QFile::encodeName(dir.filePath(destino)).constData(), &antes), 0);

    TCompactFile c;
    c.Files << dir.filePath("a.txt");
    const QString arq = dir.filePath(destino);
    if (protegido) {
        // A hard link to the protected file is refused only when that file is in the protected
        // list, and without the list the same target is accepted.
        QVERIFY(TCompactFile::DestinoRecusado(arq, {dir.filePath("p.QVF")}).contains(mensagem));
        QVERIFY(TCompactFile::DestinoRecusado(arq).isEmpty());
    } else {
        QVERIFY(!c.CompactarArquivos(arq));
        QVERIFY2(c.MensagemErro().contains(mensagem), qPrintable(c.MensagemErro()));
    }
    struct stat depois {};
    QCOMPARE(::stat(QFile::encodeName(arq).constData(), &depois), 0);
    // The same inode and mode show that the entry at the target was not replaced.
    QCOMPARE(depois.st_ino, antes.st_ino);
    QCOMPARE(depois.st_mode, antes.st_mode);
    QCOMPARE(leia(dir.filePath("a.txt")), QByteArray("aaaa"));
    QCOMPARE(leia(dir.filePath("p.QVF")), QByteArray("<analise/>"));
}

QTEST_GUILESS_MAIN(TstUCompact)
#include "tst_ucompact.moc"
