// ombrix_consulta: builds a query with the wizard's logic and runs it, printing the
// statement and the rows (see query/qvuconsultacli.h for the options).
#include "core/qvufnger_tipos.h"
#include "editions/consulta/consulta.h"
#include "platform/paths.h"
#include "platform/traducaoqt.h"
#include "query/qvuconsultacli.h"

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    // An output closed early (`| head -1`) is a write refused, as a full disk is: the run
    // ends as a failure, its statement stopped and its temporary folder removed, instead
    // of the process being killed halfway.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    ombrix::installQtTranslations();
    // Work folders that killed runs of any program left behind.
    ombrix::paths::removeAbandonedWorkFolders();
    DefineEdicao(TEdicao::OmbrixBI);
    QTextStream saida(stdout);
    QTextStream erros(stderr);
    QStringList argumentos = QCoreApplication::arguments();
    argumentos.removeFirst();
    return ExecutaConsultaCli(argumentos, saida, erros, [] { return QTextStream(stdin).readLine(); });
}
