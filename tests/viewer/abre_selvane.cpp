// Selvane as a user starts it with a package on its command line: the program's own start-up
// and extensions on an offscreen screen, every message box answered by the test responder.
// It shows the package, draws the window once, quits as the user does (closing the main
// window, each question answered yes) and reports on standard output:
//   abre_selvane PACOTE MAXIMO_MB [espera]
//   -> "ABERTO" or "RECUSADO<tab>message"; when open, "AVISOS<tab>how many messages the
//      opening showed<tab>the last of them", "ESTREITAS<tab>the titles of the
//      result's columns too narrow to show them" (none: empty) and "PERGUNTAS<tab>questions
//      asked on quit"; then "PICO<tab>peak resident KB".
// With "espera" it stays open after "ABERTO" until it is killed or asked to end
// (SIGTERM), and then ends as the program does.
#include "core/qvfalha.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/estacao.h"
#include "editions/workstation/visualizador.h"
#include "platform/inifile.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "output/qvfgrid.h"
#include "shell/qvfmain.h"

#include <QFile>
#include <QTextStream>

namespace {
qint64 picoKB()
{
    // VmHWM: the peak resident size of this process alone.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &l : status.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    DefineEdicao(TEdicao::Selvane);
    TAplicacaoOmbrix app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    PreparaEstacao();
    {
        ombrix::IniFile ini(ombrix::paths::programIniPath());
        ini.WriteInteger(QStringLiteral("GERAL"), QStringLiteral("PACOTE_MAXIMO_MB"), args[2].toInt());
        if (!ini.UpdateFile())
            return 3;
    }
    ombrix::TestResponder resposta;
    TExtensoesForm extensoes = ExtensoesPrograma();
    extensoes.Argumentos = QStringList{args[1]};
    int codigo = 0;
    std::unique_ptr<TfrmLogoAppForm> principal = IniciaVisualizador(extensoes, &codigo);
    QTextStream saida(stdout);
    if (!principal) {
        const QString msg = resposta.messages.isEmpty() ? QStringLiteral("(sem mensagem)") : resposta.messages.last().text;
        saida << "RECUSADO\t" << QString(msg).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '))
              << '\n';
    } else {
        saida << "ABERTO\n";
        // The messages shown on the way: how many, and the last.
        saida << "AVISOS\t" << resposta.messages.size() << '\t'
              << (resposta.messages.isEmpty() ? QString() : QString(resposta.messages.last().text))
                     .replace(QLatin1Char('\n'), QLatin1Char(' '))
                     .replace(QLatin1Char('\r'), QLatin1Char(' '))
              << '\n';
        saida.flush();
        QCoreApplication::processEvents();
        principal->grab();
        QStringList estreitas;
        for (const TGrid *g : principal->findChildren<TGrid *>())
            if (g->isVisible() && g->model())
                for (int c = 0; c < g->model()->columnCount(); ++c)
                    if (!g->isColumnHidden(c)
                        && g->columnWidth(c) < std::min(g->LarguraConteudo(c, 0), g->PixelsDeCaracteres(60)))
                        estreitas << g->Cabecalho()->TextoSecao(c);
        saida << "ESTREITAS\t" << estreitas.join(QLatin1Char(',')) << '\n';
        saida.flush();
        // Waiting, the program runs its event loop until it is killed or asked to end.
        if (args.value(3) == QLatin1String("espera")) {
            const int fim = app.exec();
            principal.reset();
            return fim;
        }
        const qsizetype antes = resposta.messages.size();
        principal->close();
        QCoreApplication::processEvents();
        saida << "PERGUNTAS\t" << (resposta.messages.size() - antes) << '\n';
        principal.reset();
    }
    saida << "PICO\t" << picoKB() << '\n';
    return 0;
}
