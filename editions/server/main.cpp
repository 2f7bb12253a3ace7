// Dravik: the server edition of the workstation.
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/estacao.h"

#include <QTextStream>
#include <cstdlib>

int main(int argc, char *argv[])
{
    DefineEdicao(TEdicao::Dravik);
    // The console of the unattended program holds its own lines (the run, the reasons it
    // ends): what the libraries say (a driver's notice, a platform without windows) goes
    // to its log once the log is this instance's own; before that (a second instance never
    // gets that far) it stays on the standard error.
    qInstallMessageHandler([](QtMsgType Tipo, const QMessageLogContext &, const QString &Mensagem) {
        if (Tipo != QtFatalMsg && LogIniciado()) {
            GravaLog(QStringLiteral("Qt - ") + Mensagem, true, Tipo != QtDebugMsg);
            return;
        }
        QTextStream(stderr) << Mensagem << Qt::endl;
        if (Tipo == QtFatalMsg)
            std::abort();
    });
    return ExecutaEstacao(argc, argv);
}
