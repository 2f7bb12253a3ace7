// The archive packer from the command line.
//
//   ombrix_compactar compactar [-m 0|1] [-n base=novo]... ARQUIVO arquivo...
//   ombrix_compactar listar ARQUIVO
//   ombrix_compactar extrair [-o] ARQUIVO PASTA     (-o: keep the stored names)
//   ombrix_compactar medir [MB]                      (times packing and extraction)
#include "formats/ucompact.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QTextStream &saida()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &erros()
{
    static QTextStream s(stderr);
    return s;
}

int uso()
{
    erros() << "Uso:\n"
               "  ombrix_compactar compactar [-m 0|1] [-n base=novo]... ARQUIVO arquivo...\n"
               "  ombrix_compactar listar ARQUIVO\n"
               "  ombrix_compactar extrair [-o] ARQUIVO PASTA\n"
               "  ombrix_compactar medir [MB]\n";
    erros().flush();
    return 2;
}

void mostreInfo(TCompactFile &c)
{
    c.OnFileInfo = [](TCompactFile *, const QString &nome, const QString &erro) {
        if (erro.isEmpty())
            saida() << "  " << nome << "\n";
        else
            erros() << "  " << nome << ": " << erro << "\n";
    };
}

QString dataDos(quint32 d)
{
    const QDate data(int(d >> 25) + 1980, int((d >> 21) & 0xF), int((d >> 16) & 0x1F));
    const QTime hora(int((d >> 11) & 0x1F), int((d >> 5) & 0x3F), int(d & 0x1F) * 2);
    return data.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + hora.toString(QStringLiteral("hh:mm:ss"));
}

int compactar(QStringList args)
{
    TCompactFile c;
    int metodo = TCompactFile::MetodoPreditor;
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString op = args.takeFirst();
        if (args.isEmpty())
            return uso();
        if (op == QLatin1String("-m"))
            metodo = args.takeFirst().toInt();
        else if (op == QLatin1String("-n"))
            c.FilesNovoNome << args.takeFirst();
        else
            return uso();
    }
    if (args.size() < 1)
        return uso();
    const QString arquivo = args.takeFirst();
    for (const QString &a : args)
        c.Files << QFileInfo(a).absoluteFilePath();
    mostreInfo(c);
    const bool ok = c.CompactarArquivosMetodo(metodo, arquivo);
    if (!ok)
        erros() << c.MensagemErro() << "\n";
    else
        saida() << "Arquivo gerado: " << arquivo << " (" << QFileInfo(arquivo).size() << " bytes)\n";
    return ok ? 0 : 1;
}

int listar(const QStringList &args)
{
    if (args.size() != 1)
        return uso();
    TCompactFile c;
    QList<TCompactFile::Entrada> lista;
    const bool ok = c.ListarArquivos(args.first(), lista);
    saida() << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg("Tamanho", 10)
                   .arg("Compactado", 10)
                   .arg("Met", 3)
                   .arg("Data", -19)
                   .arg("CRC", 8)
                   .arg("Nome");
    for (const auto &e : lista)
        saida() << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                       .arg(e.tamanho, 10)
                       .arg(e.tamanhoCompactado, 10)
                       .arg(e.metodo, 3)
                       .arg(dataDos(e.dataDos), -19)
                       .arg(e.crc, 8, 16, QLatin1Char('0'))
                       .arg(e.nome);
    if (!ok)
        erros() << c.MensagemErro() << "\n";
    return ok ? 0 : 1;
}

int extrair(QStringList args)
{
    TCompactFile c;
    if (!args.isEmpty() && args.first() == QLatin1String("-o")) {
        args.removeFirst();
        c.CriarAquivoTMP = false;
    }
    if (args.size() != 2)
        return uso();
    QDir().mkpath(args[1]);
    mostreInfo(c);
    const bool ok = c.ExtrairArquivos(args[0], args[1]);
    for (qsizetype i = 0; i < c.FilesExtractDestino.size(); ++i)
        saida() << c.FilesExtractOrigem[i] << " -> " << c.FilesExtractDestino[i] << "\n";
    if (!ok)
        erros() << c.MensagemErro() << "\n";
    return ok ? 0 : 1;
}

// Packs and extracts generated data (text-like and random) and prints the rates.
int medir(const QStringList &args)
{
    const int mb = args.isEmpty() ? 32 : std::max(1, args.first().toInt());
    QTemporaryDir dir;
    QByteArray texto;
    texto.reserve(mb * 1024 * 1024);
    QRandomGenerator g(7);
    while (texto.size() < mb * 1024 * 1024)
        texto += "CLIE;" + QByteArray::number(g.bounded(100000)) + ";Cliente " + QByteArray::number(g.bounded(5000))
            + ";SP;1234,56\r\n";
    QByteArray aleatorio(mb * 1024 * 1024, Qt::Uninitialized);
    for (auto &b : aleatorio)
        b = char(g.bounded(256));
    struct Caso {
        const char *nome;
        const QByteArray *dados;
        int metodo;
    };
    const Caso casos[] = {{"texto, preditor", &texto, 1}, {"aleatorio, preditor", &aleatorio, 1},
                          {"texto, armazenado", &texto, 0}};
    saida() << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg("caso", -22)
                   .arg("MB", 5)
                   .arg("razao", 7)
                   .arg("compactar MB/s", 15)
                   .arg("extrair MB/s", 13);
    for (const Caso &k : casos) {
        const QString fonte = dir.filePath("fonte.bin");
        QFile f(fonte);
        if (!f.open(QIODevice::WriteOnly) || f.write(*k.dados) != k.dados->size())
            return 1;
        f.close();
        TCompactFile c;
        c.Files << fonte;
        QElapsedTimer t;
        t.start();
        if (!c.CompactarArquivosMetodo(k.metodo, dir.filePath("a.QVD")))
            return 1;
        const double tc = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        if (!c.ExtrairArquivos(dir.filePath("a.QVD"), dir.path()))
            return 1;
        const double te = double(t.nsecsElapsed()) / 1e9;
        const double razao = double(QFileInfo(dir.filePath("a.QVD")).size()) / double(k.dados->size());
        saida() << QStringLiteral("%1 %2 %3 %4 %5\n")
                       .arg(QString::fromLatin1(k.nome), -22)
                       .arg(mb, 5)
                       .arg(razao, 7, 'f', 3)
                       .arg(mb / tc, 15, 'f', 1)
                       .arg(mb / te, 13, 'f', 1);
        for (const QString &p : c.FilesExtractDestino)
            QFile::remove(p);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return uso();
    const QString cmd = args.takeFirst();
    int r;
    if (cmd == QLatin1String("compactar"))
        r = compactar(args);
    else if (cmd == QLatin1String("listar"))
        r = listar(args);
    else if (cmd == QLatin1String("extrair"))
        r = extrair(args);
    else if (cmd == QLatin1String("medir"))
        r = medir(args);
    else
        r = uso();
    saida().flush();
    erros().flush();
    return r;
}
