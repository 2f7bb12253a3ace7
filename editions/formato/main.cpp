// ombrix_formato: reads a saved analysis (XML format or version 1) and prints it as
// readable text; with --regrava SAIDA it also writes it back in the XML format.
//   ombrix_formato ARQUIVO [--regrava SAIDA]
// Exit code 0 on success, 1 when the file is refused (the reader's message on stderr) or
// the program was asked to end, 2 on wrong arguments or when the output cannot be written
// (the earlier file at SAIDA then stays as it was).
#include "formats/qvuanalise_grava.h"
#include "platform/paths.h"
#include "platform/sinais.h"
#include "platform/traducaoqt.h"
#include "platform/saidatexto.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ombrix::installQtTranslations();
    // Work folders that killed runs of any program left behind.
    ombrix::paths::removeAbandonedWorkFolders();
    // The end signal is heard from the start: the work stops before the output is written
    // (a write under way completes or leaves the earlier file), exit status 1.
    ombrix::InstalaEncerramentoPorSinal([](int) {});
    QTextStream saida(stdout);
    QTextStream erros(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QString entrada, regrava;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--regrava") && i + 1 < args.size())
            regrava = args[++i];
        else if (!args[i].startsWith(QLatin1String("--")) && entrada.isEmpty())
            entrada = args[i];
        else {
            erros << "Uso: ombrix_formato ARQUIVO [--regrava SAIDA]\n";
            return 2;
        }
    }
    if (entrada.isEmpty()) {
        erros << "Uso: ombrix_formato ARQUIVO [--regrava SAIDA]\n";
        return 2;
    }
    TDocumentoAnalise doc;
    QString msg;
    if (LeiaArquivoAnalise(entrada, {}, doc, &msg) != ResultadoAnalise::Ok) {
        erros << msg << "\n";
        return 1;
    }
    saida << DescrevaAnalise(doc);
    if (QString erro; !ombrix::EnvieTexto(saida, &erro)) {
        erros << "Não foi possível escrever a descrição: " << erro << "\n";
        return 2;
    }
    if (ombrix::EncerramentoPorSinalPedido()) {
        erros << "Encerramento pedido pelo sistema: nada foi gravado.\n";
        return 1;
    }
    if (!regrava.isEmpty()) {
        QString erro;
        if (!GraveArquivoAnalise(regrava, doc, &erro)) {
            erros << erro << "\n";
            return 2;
        }
    }
    return 0;
}
