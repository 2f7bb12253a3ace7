// The archive packer from the command line (the usage text below explains every option).
// Exit codes: 0 done, 1 a file or the archive failed, 2 the command line is wrong.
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

// Both streams are function-local statics built on first use and shared by every command; main
// flushes them before returning its code.
QTextStream &saida()
{
    static QTextStream s(stdout);
    return s;
}

// uso flushes this stream at once so the usage text is not held in the buffer.
QTextStream &erros()
{
    static QTextStream s(stderr);
    return s;
}

// Sent to standard error with exit 2 after a wrong command line, and to standard output with exit
// 0 for --help, -h or ajuda.
const char *const TextoUso =
    "Uso:\n"
    "  ombrix_compactar compactar [-m 0|1] [-n base=novo]... PACOTE arquivo...\n"
    "      Grava os arquivos no PACOTE (substitui um pacote existente).\n"
    "      -m 0|1      método: 0 guarda os dados como estão, 1 compacta com o preditor\n"
    "                  (padrão: 1).\n"
    "      -n base=novo  guarda o arquivo de nome base \"base\" com o nome \"novo\"; a\n"
    "                  extensão é sempre a do arquivo (-n vendas=V01 ou -n vendas.DAT=V01.DAT\n"
    "                  guardam vendas.DAT como V01.DAT). Pode ser repetido. Sem -n, o nome\n"
    "                  guardado é o caminho completo do arquivo, sem a \"/\" inicial.\n"
    "  ombrix_compactar listar PACOTE\n"
    "      Mostra as entradas do PACOTE: tamanho, tamanho compactado, método, data, CRC e nome.\n"
    "  ombrix_compactar extrair [-o] PACOTE PASTA\n"
    "      Extrai o PACOTE na PASTA (criada se faltar). Cada arquivo recebe um nome\n"
    "      temporário novo (t<número>.<extensão>).\n"
    "      -o          mantém os nomes guardados no pacote (substitui arquivos de mesmo nome).\n"
    "  ombrix_compactar medir [MB]\n"
    "      Mede a velocidade de compactação e extração com MB megabytes gerados (padrão: 32).\n"
    "  ombrix_compactar --help\n"
    "      Mostra este texto.\n"
    "Saída: 0 quando tudo deu certo, 1 quando um arquivo ou o pacote falhou, 2 quando a\n"
    "linha de comando está errada.\n";

// Every command-line mistake ends here, so exit code 2 always comes with the usage text.
int uso()
{
    erros() << QString::fromUtf8(TextoUso);
    erros().flush();
    return 2;
}

// A wrong command line: says what is wrong, then how to call the program.
int usoErrado(const QString &problema)
{
    erros() << "Erro: " << problema << "\n\n";
    return uso();
}

// The engine's message, with the archive named when it was not found.
QString mensagemPacote(const TCompactFile &c, const QString &pacote)
{
    // Only the engine's not-found text gains the archive's path in quotes; any other message
    // passes through unchanged.
    if (c.MensagemErro() == TCompactFile::TextoNaoEncontrado())
        return QStringLiteral("%1: \"%2\"").arg(c.MensagemErro(), pacote);
    return c.MensagemErro();
}

// Splits the file-name part (folders dropped) at its last dot, keeping the dot with the extension:
// "dir/vendas.DAT" gives "vendas" and ".DAT", "a.b.c" gives "a.b" and ".c", a name with no dot
// gives an empty extension.
void separeExtensao(const QString &nome, QString &base, QString &extensao)
{
    const QString arquivo = QFileInfo(nome).fileName();
    const qsizetype ponto = arquivo.lastIndexOf(QLatin1Char('.'));
    base = ponto < 0 ? arquivo : arquivo.left(ponto);
    extensao = ponto < 0 ? QString() : arquivo.mid(ponto);
}

// Checks one "-n base=novo" against the input files and gives the pair the packer takes
// (base names without extension); empty with `problema` set when it cannot be used.
QString renomeacao(const QString &par, const QStringList &arquivos, QString &problema)
{
    // The "=" needs text on both sides: no "=" (index -1), "=x" (index 0) and "x=" (last
    // character) are all refused.
    const qsizetype igual = par.indexOf(QLatin1Char('='));
    if (igual <= 0 || igual == par.size() - 1) {
        problema = QStringLiteral("-n %1: use -n base=novo.").arg(par);
        return QString();
    }
    QString base, extBase, novo, extNovo;
    separeExtensao(par.left(igual), base, extBase);
    separeExtensao(par.mid(igual + 1), novo, extNovo);
    // Checked on the raw text after "=", because separeExtensao keeps only the file-name part and
    // would hide the folders.
    if (par.mid(igual + 1).contains(QLatin1Char('/')) || par.mid(igual + 1).contains(QLatin1Char('\\'))) {
        problema = QStringLiteral("-n %1: o novo nome não pode ter pastas.").arg(par);
        return QString();
    }
    bool achou = false;
    for (const QString &a : arquivos) {
        QString b, e;
        separeExtensao(a, b, e);
        // Base names match without regard to case; when the pair gave an extension it must match
        // too, so "-n vendas.TXT=V01" skips vendas.DAT.
        if (b.compare(base, Qt::CaseInsensitive) != 0)
            continue;
        if (!extBase.isEmpty() && e.compare(extBase, Qt::CaseInsensitive) != 0)
            continue;
        // Every matching file is checked, so one base with two extensions can fail on either of
        // them.
        achou = true;
        // The stored name keeps the file's extension: a new name may repeat it, not change it.
        if (!extNovo.isEmpty() && e.compare(extNovo, Qt::CaseInsensitive) != 0) {
            // The message proposes the pair with the file's own extension: for vendas.DAT and "-n
            // vendas=V01.TXT" it suggests "-n vendas=V01.DAT".
            problema = QStringLiteral("-n %1: a extensão de \"%2\" não pode ser trocada; use -n %3=%4%5.")
                           .arg(par, QFileInfo(a).fileName(), base, novo, e);
            return QString();
        }
    }
    if (!achou) {
        problema = QStringLiteral("-n %1: nenhum arquivo a compactar se chama \"%2\".").arg(par, par.left(igual));
        return QString();
    }
    // Extensions are dropped from the returned pair: "-n vendas.DAT=V01.DAT" yields "vendas=V01".
    return base + QLatin1Char('=') + novo;
}

// Used by extrair: successes go to standard output, failures to standard error under the name
// NomeVisivel gives.
void mostreInfo(TCompactFile &c)
{
    c.OnFileInfo = [](TCompactFile *, const QString &nome, const QString &erro) {
        if (erro.isEmpty())
            saida() << "  " << nome << "\n";
        else
            erros() << "  " << TCompactFile::NomeVisivel(nome) << ": " << erro << "\n";
    };
}

// Unpacks an MS-DOS packed date and time: the top 7 bits are years since 1980, then 4 bits of
// month and 5 of day; the low half holds 5 bits of hour, 6 of minute and 5 of seconds halved,
// hence the doubling.
QString dataDos(quint32 d)
{
    const QDate data(int(d >> 25) + 1980, int((d >> 21) & 0xF), int((d >> 16) & 0x1F));
    const QTime hora(int((d >> 11) & 0x1F), int((d >> 5) & 0x3F), int(d & 0x1F) * 2);
    return data.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + hora.toString(QStringLiteral("hh:mm:ss"));
}

// Options come first and end at the first argument without a leading "-"; the archive and at least
// one file follow.
int compactar(QStringList args)
{
    TCompactFile c;
    int metodo = TCompactFile::MetodoPreditor;
    QStringList renomeacoes;
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString op = args.takeFirst();
        // Each option takes the next argument as its value, so a trailing "-m" or "-n" is refused,
        // not read as empty.
        if (op != QLatin1String("-m") && op != QLatin1String("-n"))
            return usoErrado(QStringLiteral("opção desconhecida: %1").arg(op));
        if (args.isEmpty())
            return usoErrado(QStringLiteral("falta o valor de %1.").arg(op));
        const QString valor = args.takeFirst();
        if (op == QLatin1String("-m")) {
            if (valor != QLatin1String("0") && valor != QLatin1String("1"))
                return usoErrado(QStringLiteral("-m %1: o método é 0 ou 1.").arg(valor));
            // Only "0" and "1" get here, so toInt cannot fail.
            metodo = valor.toInt();
        } else {
            renomeacoes << valor;
        }
    }
    if (args.size() < 2)
        return usoErrado(args.isEmpty() ? QStringLiteral("faltam o pacote e os arquivos a compactar.")
                                        : QStringLiteral("faltam os arquivos a compactar."));
    // The first remaining argument is the archive; all the others are inputs, and renomeacao
    // checks against them as typed.
    const QString arquivo = args.takeFirst();
    // Every input is checked before the archive is touched: a missing file is an error,
    // not an entry quietly left out.
    QStringList faltando;
    for (const QString &a : args) {
        const QFileInfo fi(a);
        if (!fi.exists())
            faltando << QStringLiteral("Arquivo não encontrado: \"%1\"").arg(a);
        else if (!fi.isFile())
            faltando << QStringLiteral("Não é um arquivo: \"%1\"").arg(a);
        // Appended even when missing, keeping Files in step with the arguments; nothing is
        // written, because the missing list returns first.
        c.Files << fi.absoluteFilePath();
    }
    // A bad "-n" pair stops with exit 2 before the missing-file report, so a usage error wins over
    // exit 1.
    for (const QString &par : renomeacoes) {
        QString problema;
        const QString pronto = renomeacao(par, args, problema);
        if (pronto.isEmpty())
            return usoErrado(problema);
        c.FilesNovoNome << pronto;
    }
    if (!faltando.isEmpty()) {
        for (const QString &f : faltando)
            erros() << f << "\n";
        erros() << "Nenhum pacote foi gravado.\n";
        return 1;
    }
    // Counts the files the engine reports with an error; the archive can still be written without
    // them, and that run still exits 1.
    int falhas = 0;
    c.OnFileInfo = [&falhas](TCompactFile *, const QString &nome, const QString &erro) {
        if (erro.isEmpty()) {
            saida() << "  " << nome << "\n";
        } else {
            ++falhas;
            erros() << "  " << nome << ": " << erro << "\n";
        }
    };
    const bool ok = c.CompactarArquivosMetodo(metodo, arquivo);
    if (!ok)
        erros() << c.MensagemErro() << "\n";
    else if (falhas > 0)
        erros() << "Pacote gravado sem " << falhas << " arquivo(s): " << arquivo << "\n";
    else
        saida() << "Arquivo gerado: " << arquivo << " (" << QFileInfo(arquivo).size() << " bytes)\n";
    // Exit 0 only when the archive was written and no file was left out.
    return ok && falhas == 0 ? 0 : 1;
}

int listar(const QStringList &args)
{
    if (args.size() != 1)
        return usoErrado(QStringLiteral("listar pede só o PACOTE."));
    TCompactFile c;
    QList<TCompactFile::Entrada> lista;
    // A failed listing may still have read some entries: those are printed and the error follows,
    // so the readable part of the archive is shown.
    const bool ok = c.ListarArquivos(args.first(), lista);
    if (!ok && lista.isEmpty()) {
        erros() << mensagemPacote(c, args.first()) << "\n";
        return 1;
    }
    // Negative widths left-align; the header uses the same widths as the rows, so the columns line
    // up.
    saida() << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg("Tamanho", 10)
                   .arg("Compactado", 10)
                   .arg("Met", 3)
                   .arg("Data", -19)
                   .arg("CRC", 8)
                   .arg("Nome");
    // The CRC prints as eight hex digits with leading zeros.
    for (const auto &e : lista)
        saida() << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                       .arg(e.tamanho, 10)
                       .arg(e.tamanhoCompactado, 10)
                       .arg(e.metodo, 3)
                       .arg(dataDos(e.dataDos), -19)
                       .arg(e.crc, 8, 16, QLatin1Char('0'))
                       .arg(TCompactFile::NomeVisivel(e.nome));
    if (!ok)
        erros() << mensagemPacote(c, args.first()) << "\n";
    return ok ? 0 : 1;
}

int extrair(QStringList args)
{
    TCompactFile c;
    // "-o" counts only as the first argument; it turns off CriarAquivoTMP so the stored names are
    // kept.
    if (!args.isEmpty() && args.first() == QLatin1String("-o")) {
        args.removeFirst();
        c.CriarAquivoTMP = false;
    }
    if (args.size() != 2)
        return usoErrado(QStringLiteral("extrair pede o PACOTE e a PASTA."));
    // Checked before mkpath so that a missing archive does not create the folder and the message
    // names the archive.
    if (!QFileInfo::exists(args[0])) {
        erros() << TCompactFile::TextoNaoEncontrado() << ": \"" << args[0] << "\"\n";
        return 1;
    }
    if (!QDir().mkpath(args[1])) {
        erros() << "Não foi possível criar a pasta \"" << args[1] << "\".\n";
        return 1;
    }
    mostreInfo(c);
    const bool ok = c.ExtrairArquivos(args[0], args[1]);
    // The origin and destination lists are walked by the destination's size, pairing each stored
    // name with the file written, even when extraction stopped part-way.
    for (qsizetype i = 0; i < c.FilesExtractDestino.size(); ++i)
        saida() << c.FilesExtractOrigem[i] << " -> " << c.FilesExtractDestino[i] << "\n";
    if (!ok)
        erros() << mensagemPacote(c, args[0]) << "\n";
    return ok ? 0 : 1;
}

// Packs and extracts generated data (text-like and random) and prints the rates.
int medir(const QStringList &args)
{
    // No argument means 32; zero, negative or non-numeric text (toInt gives 0) becomes 1.
    const int mb = args.isEmpty() ? 32 : std::max(1, args.first().toInt());
    QTemporaryDir dir;
    QByteArray texto;
    texto.reserve(mb * 1024 * 1024);
    // A fixed seed makes the generated data the same on every run, so rates compare between runs.
    QRandomGenerator g(7);
    // Whole lines are appended until the size is reached, so the text ends a little past mb MiB;
    // the reserve avoids regrowth on the way.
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
    // Method 1 is the predictor and 0 stores the data as is, matching -m.
    const Caso casos[] = {{"texto, preditor", &texto, 1}, {"aleatorio, preditor", &aleatorio, 1},
                          {"texto, armazenado", &texto, 0}};
    saida() << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg("caso", -22)
                   .arg("MB", 5)
                   .arg("razao", 7)
                   .arg("compactar MB/s", 15)
                   .arg("extrair MB/s", 13);
    for (const Caso &k : casos) {
        // Every case rewrites the same source file and the same archive in the temporary folder.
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
        // Extracts into the temporary folder itself; the extracted files are removed at the end of
        // the case so the next one starts clean.
        if (!c.ExtrairArquivos(dir.filePath("a.QVD"), dir.path()))
            return 1;
        const double te = double(t.nsecsElapsed()) / 1e9;
        // Archive size over input size: below 1 means the archive is smaller. Rates are mb over
        // seconds, e.g. 32 MB packed in 0.5 s prints 64.0.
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
    // The first argument is the program's path, so it is dropped.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return uso();
    const QString cmd = args.takeFirst();
    int r;
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h") || cmd == QLatin1String("ajuda")) {
        saida() << QString::fromUtf8(TextoUso);
        r = 0;
    } else if (cmd == QLatin1String("compactar"))
        r = compactar(args);
    else if (cmd == QLatin1String("listar"))
        r = listar(args);
    else if (cmd == QLatin1String("extrair"))
        r = extrair(args);
    else if (cmd == QLatin1String("medir"))
        r = medir(args);
    else
        r = usoErrado(QStringLiteral("comando desconhecido: %1").arg(cmd));
    // Flushed here so text still held in either buffer is written before the exit code is
    // returned.
    saida().flush();
    erros().flush();
    return r;
}
