// Reads one file as the programs read a file from a stranger, and reports on standard
// output what came of it and the process's peak memory: the hostile-file test runs it in a
// process of its own, under a memory limit, and looks at what it leaves on disk.
//   leitor_hostil pacote|analise ARQUIVO
//   -> "LIDO" or "RECUSADO<tab>message", then "PICO<tab>peak resident KB", then
//      "TEMPO<tab>milliseconds the reading took"
#include "formats/qvuanalise.h"
#include "formats/qvupacote.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    QString erro;
    bool lido = false;
    QElapsedTimer relogio;
    relogio.start();
    if (args[1] == QLatin1String("pacote")) {
        ombrix::pacote::TConteudoPacote c;
        lido = ombrix::pacote::LeiaPacote(args[2], c, &erro);
    } else {
        OpcoesLeituraAnalise op;
        op.caminho = args[2];
        TDocumentoAnalise doc;
        lido = LeiaArquivoAnalise(args[2], op, doc, &erro) == ResultadoAnalise::Ok;
    }
    const qint64 tempo = relogio.elapsed();
    // The peak of this program alone (VmHWM: the peak resident size of its own memory;
    // getrusage would count the test that started it, whose peak survives the exec).
    qint64 pico = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &l : status.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                pico = l.mid(6).trimmed().split(' ').value(0).toLongLong();
    QTextStream saida(stdout);
    if (lido)
        saida << "LIDO\n";
    else
        saida << "RECUSADO\t" << erro.replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
    saida << "PICO\t" << pico << '\n';
    saida << "TEMPO\t" << tempo << '\n';
    return 0;
}
