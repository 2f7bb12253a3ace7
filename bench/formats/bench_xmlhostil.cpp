// The XML reader of saved analyses against files made to slow it down or fill memory:
// an element with 100,000 attributes (goal: answered within 500 ms) and 60 MB of empty
// elements (goal: within 500 ms, and the process's memory at most four times the file).
// Both are refused; the figures are the time to refuse (processor time of the reading
// thread, best of three) and the memory used, with their ratio to the goal. Exits 1 when a goal is missed.
#include "bench/figuras.h"
#include "platform/xml/xmltree.h"

#include <QByteArray>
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
    return limitesCumpridos() ? 0 : 1;
}
