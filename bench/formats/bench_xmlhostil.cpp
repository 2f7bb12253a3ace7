// The XML reader of saved analyses against files made to slow it down or fill memory:
// an element with 100,000 attributes (goal: answered within 500 ms) and 60 MB of empty
// elements (goal: within 500 ms, and the process's memory at most four times the file).
// Both are refused; the figures are the time to refuse (processor time of the reading
// thread, best of three) and the memory used, with their ratio to the goal. The same
// attributes are then read the way the program opens an analysis (a .QVF file on disk,
// through the analysis reader): a 24 MB file whose element has 100,000 attributes, the
// same element at the end of a long valid file, and 100,000 attributes spread over 2,000
// elements of 50 (each within the reader's limit); each line says whether the file was
// refused and with what message. Exits 1 when a goal is missed.
#include "bench/figuras.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_grava.h"
#include "platform/xml/xmltree.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>

namespace {

double picoMB()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024.0;
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The processor time of the reader's thread (the machine may be busy with other work),
// the best of three runs.
double tempoCarga(const QByteArray &bytes, bool *recusado)
{
    double melhor = 1e300;
    for (int i = 0; i < 3; ++i) {
        ombrix::xml::XDocument doc;
        QString erro;
        const double antes = cpuMs();
        *recusado = !doc.carregue(bytes, &erro);
        melhor = std::min(melhor, cpuMs() - antes);
    }
    return melhor;
}

// A saved analysis with `extra` placed as the first child of its root element.
QByteArray analiseCom(const QByteArray &extra, int colunas = 0)
{
    TDocumentoAnalise d = NovaAnalise(TEdicaoFormato::Lumera);
    TTabelaAnalise &t = d.TabelaOuNova(QStringLiteral("T001"));
    for (int c = 0; c < colunas; ++c) {
        TColunaAnalise col;
        col.Nome = QStringLiteral("CAMPO%1").arg(c);
        t.Colunas << col;
    }
    QByteArray bytes = EscrevaAnaliseXml(d);
    const qsizetype raiz = bytes.indexOf("<OMBRIXBI");
    const qsizetype fim = bytes.indexOf('>', raiz) + 1;
    bytes.insert(fim, extra);
    return bytes;
}

QByteArray elemento(int atributos, int tamanhoValor, int primeiro = 0)
{
    QByteArray e = "<EXTRA";
    const QByteArray valor(tamanhoValor, 'v');
    for (int i = primeiro; i < primeiro + atributos; ++i)
        e += " a" + QByteArray::number(i) + "=\"" + valor + "\"";
    return e + "/>";
}

// Opens the file as the program opens an analysis; prints the wall time (best of three),
// the file's size, and whether it was refused (with the message); gives the time.
double abraComoPrograma(const char *nome, const QString &caminho)
{
    double melhor = 1e300;
    ResultadoAnalise r = ResultadoAnalise::Ok;
    QString mensagem;
    for (int i = 0; i < 3; ++i) {
        TDocumentoAnalise d;
        QElapsedTimer t;
        t.start();
        r = LeiaArquivoAnalise(caminho, {}, d, &mensagem);
        melhor = std::min(melhor, t.nsecsElapsed() / 1e6);
    }
    ombrix::bench::meta(nome, melhor, "ms", 500);
    const QString resumo = mensagem.simplified().left(160);
    std::printf("  %.1f MB, %s%s%s\n", double(QFile(caminho).size()) / (1024.0 * 1024.0),
                r == ResultadoAnalise::Ok ? "aceito" : "recusado: ", qPrintable(resumo), "");
    return melhor;
}

} // namespace

int main()
{
    using namespace ombrix::bench;
    const QByteArray cabecalho = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    bool recusado = false;
    {
        QByteArray atributos = cabecalho + "<FORMATO";
        for (int i = 0; i < 100000; ++i)
            atributos += " a" + QByteArray::number(i) + "=\"\"";
        atributos += "/>\n";
        meta("xml 100000 atributos", tempoCarga(atributos, &recusado), "ms", 500);
        if (!recusado)
            std::printf("xml 100000 atributos: o documento foi aceito\n"), limitesCumpridos() = false;
    }
    const double antes = picoMB();
    QByteArray elementos = cabecalho + "<FORMATO>";
    elementos += QByteArray(60 * 1024 * 1024, 'x').replace("xxxx", "<a/>");
    elementos += "</FORMATO>\n";
    const double arquivoMB = double(elementos.size()) / (1024.0 * 1024.0);
    meta("xml 60 MB elementos vazios", tempoCarga(elementos, &recusado), "ms", 500);
    if (!recusado)
        std::printf("xml 60 MB elementos vazios: o documento foi aceito\n"), limitesCumpridos() = false;
    meta("xml 60 MB memoria / arquivo", (picoMB() - antes) / arquivoMB, "x", 4);
    elementos.clear();
    elementos.squeeze();

    QTemporaryDir dir;
    auto grave = [&dir](const char *nome, const QByteArray &bytes) {
        const QString caminho = dir.filePath(QString::fromLatin1(nome));
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::abort();
        return caminho;
    };
    // About 240 bytes per attribute: 24 MB in one element.
    const double umElemento =
        abraComoPrograma("qvf 100000 atributos", grave("atributos.QVF", analiseCom(elemento(100000, 230))));
    QByteArray depois = analiseCom(QByteArray(), 20000);
    depois.insert(depois.lastIndexOf("</OMBRIXBI>"), elemento(100000, 10));
    abraComoPrograma("qvf atributos no fim", grave("fim.QVF", depois));
    QByteArray espalhados;
    for (int e = 0; e < 2000; ++e)
        espalhados += elemento(50, 10, e * 50);
    const double espalhadosMs =
        abraComoPrograma("qvf 2000 x 50 atributos", grave("espalhados.QVF", analiseCom(espalhados)));
    cabecalhoComparacao();
    comparacao(".QVF de 24 MB, 100000 atributos num elemento (abrir)", umElemento, 500, "ms", 1, "≤ 500 ms");
    comparacao(".QVF, 100000 atributos em 2000 elementos (abrir)", espalhadosMs, 500, "ms", 1, "≤ 500 ms");
    return limitesCumpridos() ? 0 : 1;
}
